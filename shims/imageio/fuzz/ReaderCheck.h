// One input through every read path of the image layer, judged by the libraries' strict tools run
// as programs (StrictTools.h): shared by the fuzz target and the replay of its corpus in the tests.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Codecs.h"
#include "ImageIO.h"
#include "StrictTools.h"

namespace readercheck {

// Reads the file at `path` (holding `data`) in each way the suite reads an image, with its
// metadata; returns what a read that took damage said, empty when none did.
inline std::string check(const std::string& path, const uint8_t* data, size_t size)
{
    namespace io = lmv::imageio;
    const bool jpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    static stricttools::Judge tools;
    bool judged = false;
    stricttools::Verdict verdict;
    std::string finding;
    // readImage as RGB and RGBA, and the JPEG reader in bands side by side.
    for (int way = 0; way < (jpeg ? 4 : 2) && finding.empty(); ++way) {
        io::Image image;
        io::SourceInfo info;
        std::string error;
        bool read = false;
        if (way < 2) {
            io::ReadOptions options;
            options.jpegAsRgba = way == 1;
            read = io::readImage(path, image, info, error, options);
        } else {
            read = io::detail::readJpegInBands(path, image, info, error, way == 3, way);
        }
        if (!read)
            continue;
        if (!judged) {
            verdict = tools.judge(path);
            judged = true;
        }
        if (verdict.damaged)
            finding = "read " + std::to_string(way) + " took " + std::to_string(image.width) + " x " +
                      std::to_string(image.height) + " pixels from an input the strict tools call damaged (" +
                      verdict.why + ")";
        else if (!info.iccProfile.empty())
            io::convertProfile(image, info.iccProfile, {}, error);
    }
    io::Metadata metadata;
    io::readMetadata(path, metadata);
    return finding;
}

}  // namespace readercheck
