// Test photographs for the noise tests, synthetic noise and image comparisons.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "test_photos.h"

namespace noisetest {

struct Rgb8 {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // interleaved R, G, B
    int stride() const { return width * 3; }
};

// A photograph of the test data folder, decoded to packed R, G, B. Empty image on failure.
inline Rgb8 loadPhoto(const std::string& name) {
    testphotos::Rgb8 p = testphotos::photo(name);
    Rgb8 img;
    img.width = p.width;
    img.height = p.height;
    img.pixels.swap(p.rgb);
    return img;
}

// Adds zero-mean Gaussian noise of the given sigma to every colour sample.
inline Rgb8 withNoise(const Rgb8& clean, double sigma, unsigned seed = 7) {
    Rgb8 noisy = clean;
    std::mt19937 rng(seed);
    std::normal_distribution<double> dist(0.0, sigma);
    for (uint8_t& v : noisy.pixels) {
        const double n = v + dist(rng);
        v = static_cast<uint8_t>(n < 0 ? 0 : n > 255 ? 255 : std::lround(n));
    }
    return noisy;
}

// The levels squeezed into [low, low + span] with a fixed uniform grain of `amplitude` levels
// (0: none): some photographs then find no bin until their levels are stretched, or measure only
// under the sensitive detection.
inline Rgb8 squeezed(const Rgb8& photo, int amplitude, int low, int span) {
    Rgb8 out = photo;
    uint32_t grain = 12345;
    for (uint8_t& v : out.pixels) {
        int level = low + v * span / 255;
        if (amplitude > 0) {
            grain = grain * 1664525u + 1013904223u;
            level += int((grain >> 24) % uint32_t(amplitude)) - amplitude / 2;
        }
        v = uint8_t(level < 0 ? 0 : level > 255 ? 255 : level);
    }
    return out;
}

inline double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double se = 0.0;
    for (size_t i = 0; i < a.size(); ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mse = se / static_cast<double>(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace noisetest
