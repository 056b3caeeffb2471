// The test photographs and blob copies of them for the analysis tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ImageBlob.h"
#include "test_photos.h"

namespace calctest {

using Rgb8 = testphotos::Rgb8;

inline Rgb8 photo(const char* name) { return testphotos::photo(name); }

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
