// The test photographs as packed 8-bit R, G, B rows, read through the suite's image layer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ImageIO.h"

namespace testphotos {

struct Rgb8 {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows packed
};

// Reads any file the image layer decodes (the test data is only read, never written).
// Empty image on failure.
inline Rgb8 load(const std::string& path)
{
    Rgb8 out;
    lmv::imageio::Image image;
    std::string error;
    if (!lmv::imageio::readImage(path, image, error) || image.bitsPerSample != 8)
        return out;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(size_t(image.width) * image.height * 3);
    const size_t step = image.bytesPerPixel();
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* s = image.row(y);
        uint8_t* d = &out.rgb[size_t(y) * image.width * 3];
        for (int x = 0; x < image.width; ++x, s += step, d += 3)
            std::memcpy(d, s, 3);
    }
    return out;
}

// A photograph of the test data folder by file name.
inline Rgb8 photo(const std::string& name)
{
    return load(std::string(LMV_TESTDATA_DIR) + "/photos/" + name);
}

}  // namespace testphotos
