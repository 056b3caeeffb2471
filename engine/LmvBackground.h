// Backdrop colour sync and the backdrop mask. The exported LMV_ entries (background profiles,
// LMV_BGSyncCalc, LMV_BGSyncApply, LMV_FillBGMask) are declared in LMV.h.
#pragma once

#include <cstdint>

#include "LMV.h"

// Region assumed to hold the subject, in pixels of the image.
struct LMVSUBJECTRECT {
    int32_t reserved[4];  // stay 0
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

// Backdrop colour of an image: the mean of the left and right quarters of a band at the top,
// above the faces (found here when detectFaces is set, else taken from `faces`, which may be
// NULL). Packed: red in bits 0-7, green 8-15, blue 16-23; 0 when nothing was sampled.
extern "C" LMV_API int FindBGColor(LMVIMAGE *image, int fast, int threads, LMVFACEINFO *faces, int detectFaces);

// Mean colour of the columns j < width/4 and j > 3 width/4 of a region, measured in bands of
// rows on `threads` workers. Packed as above.
extern "C" LMV_API int CalcAverageColor(const unsigned char *red, const unsigned char *green,
                                        const unsigned char *blue, int width, int height, int bytesPerPixel,
                                        float inset, int rowStride, int threads);

// Combined backdrop mask (colour distance, absence of edges, absence of adaptive-threshold
// marks); false for a format other than 0, 1, 2, 5. `settings` is not read.
extern "C" LMV_API bool FillBGMask_v7(LMVIMAGE *image, unsigned char *mask, const LMVSUBJECTRECT *rect,
                                      const LMVBGMASKPARAM *settings);

// Colour-distance mask alone; with `sampleMask` the backdrop colour is the mean over its
// non-zero pixels instead of the sample beside the rectangle.
extern "C" LMV_API bool FillBGMask_v6(LMVIMAGE *image, unsigned char *mask, const LMVSUBJECTRECT *rect,
                                      const unsigned char *sampleMask);

// 8-bit view of an image of format 0, 1, 2 or 5; -5 for other formats.
extern "C" LMV_API int LMVImageToLVIT8(const LMVIMAGE *image, LumivantImageTransfer *view);
