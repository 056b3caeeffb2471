#pragma once
// The demosaics work on the square roots of the samples (scaled back to 0..65535). Photon noise
// is even across levels there, so one threshold means the same in shadows and highlights, and a
// colour difference carried over an edge stays in proportion to the level: a dark channel next
// to a bright one is not swamped by the bright one's error.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace DemosaicRoots {

// The root of every 16-bit sample, made once a process.
inline const float* rootTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(65536);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = float(std::sqrt(double(i) * 65535.0));
        return t;
    }();
    return table.data();
}

// A root back to its sample, rounded and held to 0..65535.
inline uint16_t fromRoot(float p)
{
    if (!(p > 0))
        return 0;
    const double v = double(p) * double(p) / 65535.0 + 0.5;
    return v >= 65535.0 ? uint16_t(65535) : uint16_t(v);
}

} // namespace DemosaicRoots
