// The interleaved copy of an image that the statistics pass reads: three samples a pixel in the
// order blue, green, red, 8 or 16 bits a sample.
#pragma once

#include <cstdint>

struct LUMIVANTIMAGEBLOB {
    void* pData;        // sample 0 blue, 1 green, 2 red
    int32_t iFormat;    // 0: 8 bits a sample, 1: 16 bits a sample
    int32_t iHeight;    // rows
    int32_t iWidth;     // pixels a row
    int32_t iStride;    // bytes a row: (width * 24 + 31) / 32 * 4 for 8-bit, width * 6 for 16-bit
};
