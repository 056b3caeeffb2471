// Loads the test photographs for the analysis tests. libpng is opened at run time so that the
// engine tests need nothing linked beyond the engine.
#pragma once

#include <dlfcn.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ImageBlob.h"

namespace calctest {

struct Rgb8 {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows packed
};

inline bool loadPng(const std::string& path, Rgb8& out)
{
    void* lib = dlopen("libpng16.so.16", RTLD_LAZY | RTLD_LOCAL);
    if (!lib)
        return false;
    using Begin = int (*)(png_imagep, const char*);
    using Finish = int (*)(png_imagep, png_const_colorp, void*, png_int_32, void*);
    using Free = void (*)(png_imagep);
    auto begin = reinterpret_cast<Begin>(dlsym(lib, "png_image_begin_read_from_file"));
    auto finish = reinterpret_cast<Finish>(dlsym(lib, "png_image_finish_read"));
    auto release = reinterpret_cast<Free>(dlsym(lib, "png_image_free"));
    if (!begin || !finish || !release)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!begin(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    out.width = (int)image.width;
    out.height = (int)image.height;
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    const bool ok = finish(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    release(&image);
    return ok;
}

inline Rgb8 photo(const char* name)
{
    Rgb8 img;
    loadPng(std::string(LMV_TESTDATA_DIR) + "/photos/" + name, img);
    return img;
}

// An 8-bit blob as the analysis driver makes it: blue, green, red, rows padded to 4 bytes.
struct Blob8 {
    std::vector<uint8_t> data;
    LUMIVANTIMAGEBLOB blob{};

    explicit Blob8(const Rgb8& img, float kr = 1.0f, float kg = 1.0f, float kb = 1.0f)
    {
        const int stride = (img.width * 24 + 31) / 32 * 4;
        data.assign((size_t)stride * img.height + 1, 0);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint8_t* s = &img.rgb[((size_t)y * img.width + x) * 3];
                uint8_t* d = &data[(size_t)y * stride + x * 3];
                d[0] = (uint8_t)(s[2] * kb);
                d[1] = (uint8_t)(s[1] * kg);
                d[2] = (uint8_t)(s[0] * kr);
            }
        blob = {data.data(), 0, img.height, img.width, stride};
    }
    Blob8(int width, int height) : Blob8(Rgb8{width, height, std::vector<uint8_t>((size_t)width * height * 3)}) {}
    uint8_t* px(int x, int y) { return &data[(size_t)y * blob.iStride + x * 3]; }  // b, g, r
    void set(int x, int y, int r, int g, int b)
    {
        uint8_t* p = px(x, y);
        p[0] = (uint8_t)b;
        p[1] = (uint8_t)g;
        p[2] = (uint8_t)r;
    }
};

}  // namespace calctest
