// Stand-alone colour analysis: the tint core at full density for each tint mode, and for each mode
// the exposure strength the image would need after that mode's cast correction, with pixels near
// the centre weighing more.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ImageBlob.h"
#include "LMV.h"

// The caller's colour-analysis record; its byte offsets are part of the exported interface.
struct LMVCOLORANALYSIS {
    int32_t iReserved0[2];
    int32_t iStaticWhite;     // in: black offset taken off every sample during the analysis
    int32_t iReserved1[54];
    int32_t bAnalysed[4];     // out, per mode: the tint core analysed the image
    float fGainRed[4];        // out, per mode
    float fGainGreen[4];
    float fGainBlue[4];
    int32_t iReserved2[7];
    int32_t iStrength[4][3];  // out: [mode][aggressiveness], percent, never below 0
};
static_assert(offsetof(LMVCOLORANALYSIS, iStaticWhite) == 8, "colour record layout");
static_assert(offsetof(LMVCOLORANALYSIS, bAnalysed) == 228, "colour record layout");
static_assert(offsetof(LMVCOLORANALYSIS, fGainRed) == 244, "colour record layout");
static_assert(offsetof(LMVCOLORANALYSIS, fGainGreen) == 260, "colour record layout");
static_assert(offsetof(LMVCOLORANALYSIS, fGainBlue) == 276, "colour record layout");
static_assert(offsetof(LMVCOLORANALYSIS, iStrength) == 320, "colour record layout");
static_assert(sizeof(LMVCOLORANALYSIS) == 368, "colour record size");

// 8-bit blob; returns 1.
extern "C" LMV_API int ColorCalc8(LUMIVANTIMAGEBLOB* blob, void* record);
// 16-bit blob; returns 1, or 0 when a working buffer cannot be had (flags and gains are written,
// strengths are not). The samples hold their entry values again on return either way.
extern "C" LMV_API int ColorCalc16(LUMIVANTIMAGEBLOB* blob, void* record);

// Weight of the pixel at (row y, column x) of an image of H rows and W columns: 4 at the centre
// 64 x 64 block, falling linearly to the edges; 0 in the partial blocks at the right and bottom.
float colorCentreWeight(int y, int x, int H, int W);
