// Test photographs for the noise tests: PNG decoding (libpng's simplified reader, opened at run
// time so the engine's tests need no extra link), synthetic noise and image comparisons.
#pragma once

#include <dlfcn.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace noisetest {

struct Rgb8 {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // interleaved R, G, B
    int stride() const { return width * 3; }
};

// Copies a photograph of the test data into a temporary folder and decodes it there, so that
// the shared folder is never touched. Empty image on any failure.
inline Rgb8 loadPhoto(const std::string& name) {
    Rgb8 img;
    namespace fs = std::filesystem;
    const fs::path src = fs::path(LMV_TESTDATA_DIR) / "photos" / name;
    const fs::path dir = fs::temp_directory_path() / ("lmv_noise_" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path copy = dir / name;
    fs::copy_file(src, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) return img;

    void* lib = dlopen("libpng16.so.16", RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return img;
    auto begin = reinterpret_cast<decltype(&png_image_begin_read_from_file)>(
        dlsym(lib, "png_image_begin_read_from_file"));
    auto finish = reinterpret_cast<decltype(&png_image_finish_read)>(dlsym(lib, "png_image_finish_read"));
    auto release = reinterpret_cast<decltype(&png_image_free)>(dlsym(lib, "png_image_free"));
    if (begin && finish && release) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (begin(&image, copy.c_str())) {
            image.format = PNG_FORMAT_RGB;
            std::vector<uint8_t> buf(PNG_IMAGE_SIZE(image));
            if (finish(&image, nullptr, buf.data(), 0, nullptr)) {
                img.width = static_cast<int>(image.width);
                img.height = static_cast<int>(image.height);
                img.pixels.swap(buf);
            }
            release(&image);
        }
    }
    dlclose(lib);
    fs::remove_all(dir, ec);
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

inline double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double se = 0.0;
    for (size_t i = 0; i < a.size(); ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mse = se / static_cast<double>(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace noisetest
