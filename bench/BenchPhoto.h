// A generated photograph for the benchmarks: a sample photograph enlarged to the asked size with
// smooth interpolation and a fixed grain, so the codecs and the analysis see photographic detail
// and every run gets the same bytes. With a noise sigma the grain is Gaussian of that deviation (in
// 8-bit levels), as a noisy photograph has: enough for the analysis to find noise and remove it.
#pragma once

#include "ImageIO.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace benchphoto {

// `sample` is any photograph the readers know; false with `error` set when it cannot be read or
// the output cannot be written.
inline bool makeJpeg(const std::string& sample, const std::string& out, int width, int height, int quality,
                     std::string& error, double noiseSigma = 0, const std::vector<uint8_t>& profile = {})
{
    namespace io = lmv::imageio;
    io::Image src;
    if (!io::readImage(sample, src, error))
        return false;
    if (src.channels < 3) {
        error = sample + " is not an RGB photograph";
        return false;
    }
    io::Image big;
    if (!big.allocate(width, height, 3, 8)) {
        error = "cannot allocate " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    const size_t sbpp = src.bytesPerPixel();
    const int sampleShift = src.bitsPerSample == 16 ? 8 : 0;
    uint32_t grain = 12345;
    uint64_t gauss = 0x9E3779B97F4A7C15ull;  // xorshift state of the Gaussian grain
    auto uniform = [&gauss] {
        gauss ^= gauss << 13;
        gauss ^= gauss >> 7;
        gauss ^= gauss << 17;
        return (double(gauss >> 11) + 0.5) / 9007199254740992.0;  // (0, 1)
    };
    // Box-Muller: one pair of normal values per two uniform ones.
    double spare = 0;
    bool haveSpare = false;
    auto normal = [&] {
        if (haveSpare) {
            haveSpare = false;
            return spare;
        }
        const double r = std::sqrt(-2.0 * std::log(uniform())), a = 6.283185307179586 * uniform();
        spare = r * std::sin(a);
        haveSpare = true;
        return r * std::cos(a);
    };
    for (int y = 0; y < height; ++y) {
        const float fy = (float(y) + 0.5f) * float(src.height) / float(height) - 0.5f;
        const int y0 = fy < 0 ? 0 : int(fy), y1 = y0 + 1 < src.height ? y0 + 1 : y0;
        const float wy = fy < 0 ? 0 : fy - float(y0);
        uint8_t* d = big.row(y);
        for (int x = 0; x < width; ++x) {
            const float fx = (float(x) + 0.5f) * float(src.width) / float(width) - 0.5f;
            const int x0 = fx < 0 ? 0 : int(fx), x1 = x0 + 1 < src.width ? x0 + 1 : x0;
            const float wx = fx < 0 ? 0 : fx - float(x0);
            grain = grain * 1664525u + 1013904223u;
            const int noise = int((grain >> 24) % 13) - 6;
            for (int c = 0; c < 3; ++c) {
                const float n = noiseSigma > 0 ? float(noiseSigma * normal()) : float(noise);
                auto at = [&](int sx, int sy) {
                    const uint8_t* p = src.row(sy) + size_t(sx) * sbpp;
                    return float(src.bitsPerSample == 16 ? (reinterpret_cast<const uint16_t*>(p)[c] >> sampleShift)
                                                         : p[c]);
                };
                const float v = (at(x0, y0) * (1 - wx) + at(x1, y0) * wx) * (1 - wy) +
                                (at(x0, y1) * (1 - wx) + at(x1, y1) * wx) * wy + n;
                d[size_t(x) * 3 + c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : int(v + 0.5f));
            }
        }
    }
    io::WriteOptions options;
    options.jpegQuality = quality;
    options.iccProfile = profile;  // the same samples, said to be in that space
    return io::writeImage(out, big, io::FileType::Jpeg, options, error);
}

}  // namespace benchphoto
