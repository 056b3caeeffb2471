// The engine's red-eye block and the bicubic B-spline scaler. The engine's own red-eye
// analysis finds nothing and its removal changes nothing: red eyes are found and corrected
// outside the engine.
#pragma once

#include <cstdint>

#include "LMV.h"

// Node of the doubly linked list of found eyes; an empty list is a head pointing to itself.
struct DOCRELISTNODE {
    DOCRELISTNODE *pNext;
    DOCRELISTNODE *pPrev;
};

struct DOCREBLOCK {
    uint32_t iResult;        // 0 = success
    DOCRELISTNODE *pEyes;    // list head
};

// A new block with result 0 and an empty list (NULL when memory is short); the images are
// not examined. `format` is the red-eye pixel-format code chosen by the caller.
extern "C" LMV_API DOCREBLOCK *PrecalcRedEye(int width, int height, int stride, int bytesPerPixel, void *data,
                                             int width2, int height2, int stride2, void *data2, int format);
// Returns 1; the image is left unchanged.
extern "C" LMV_API int RemoveRedEye(void *block, int width, int height, int stride, int bytesPerPixel, void *data,
                                    int format);
// Frees the list head and the block; NULL is ignored.
extern "C" LMV_API void ReleaseDOCREBLOCK(void *block);

// Cubic B-spline weight.
extern "C" LMV_API double BiCubicR(double x);
// Resamples src into dst (3 samples a pixel, or 4 when bytesPerPixel is 4).
extern "C" LMV_API void BiCubicScale(unsigned char *src, int srcWidth, int srcHeight, int srcStride,
                                     int bytesPerPixel, unsigned char *dst, int dstWidth, int dstHeight,
                                     int dstStride);
// The same on four threads, one a quadrant of the destination: 0, -1 when the thread records
// cannot be allocated, -2 when a thread cannot be started (those started are joined first).
extern "C" LMV_API int BiCubicScaleMT(unsigned char *src, int srcWidth, int srcHeight, int srcStride,
                                     int bytesPerPixel, unsigned char *dst, int dstWidth, int dstHeight,
                                     int dstStride);
