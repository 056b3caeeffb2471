// Colour conversions between ICC profiles that run on the caller's threads, and the test of
// whether a profile describes sRGB.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ImageIO.h"

namespace lmv::imageio {

// The caller's threads: run(count, job) runs job(0) .. job(count - 1), side by side or not, and
// returns when all have; `threads` is how many run at once.
struct ParallelJobs {
    int threads = 1;
    std::function<void(int count, const std::function<void(int)>& job)> run;
};

// convertProfile of ImageIO.h, the rows in bands on `jobs`: the same pixels on any number of
// threads, and the same as the conversion row by row.
bool convertProfile(Image& image, const std::vector<uint8_t>& fromIcc, const std::vector<uint8_t>& toIcc,
                    std::string& error, const ParallelJobs& jobs);

// Makes and keeps what convertProfile between the two profiles needs for images of the layout,
// so that a conversion later finds it made (this may run on another thread meanwhile). Nothing
// when it cannot be made: the conversion then says why.
void prepareConversion(const std::vector<uint8_t>& fromIcc, const std::vector<uint8_t>& toIcc, int channels,
                       int bitsPerSample);

// An 8-bit three-sample image converted into `into`, of its size with four 8-bit samples (the
// caller's, written whole): the bytes of convertProfile of the image followed by its widening with
// an opaque alpha, in one pass over the pixels. False with the reason when the profiles cannot be
// used (`into` is then undefined).
bool convertProfileWidened(const Image& image, Image& into, const std::vector<uint8_t>& fromIcc,
                           const std::vector<uint8_t>& toIcc, std::string& error, const ParallelJobs& jobs);

// Whether the profile describes sRGB: an RGB matrix-and-curves profile whose colorants, white
// point and curves are sRGB's (within what the ICC numbers' rounding leaves), whatever its bytes.
// An empty profile stands for sRGB.
bool describesSrgb(const std::vector<uint8_t>& icc);

}  // namespace lmv::imageio
