// The golden tests' pixel hash and their tables of expected hashes ("photo run hash" per line).
#pragma once

#include "ImageIO.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace golden {

// FNV-1a over the geometry and the rows, so padding or metadata never count.
inline std::string pixelHash(const lmv::imageio::Image& img)
{
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };
    const int geometry[4] = {img.width, img.height, img.channels, img.bitsPerSample};
    add(reinterpret_cast<const uint8_t*>(geometry), sizeof geometry);
    for (int y = 0; y < img.height; ++y)
        add(img.row(y), size_t(img.width) * img.bytesPerPixel());
    char text[17];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The table keyed by "photo run".
inline std::map<std::string, std::string> readTable(const std::string& file)
{
    std::map<std::string, std::string> table;
    std::ifstream f(file);
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream words(line);
        std::string photo, run, hash;
        if (words >> photo >> run >> hash)
            table[photo + " " + run] = hash;
    }
    return table;
}

} // namespace golden
