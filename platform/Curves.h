// Tone curves of the platform layer: 256-entry tables built from gamma, Bezier and
// positive-contrast shapes, composed into a layer's finishing curve and applied to 8- or 16-bit
// buffers; and DoBlend, the threaded blend of two buffers by a strength or through a mask.
#pragma once

#include "LMV.h"
#include "LMVPlatform.h"

enum LutType {
    LUT_GAMMA = 1,
    LUT_CONTRAST = 2,
    LUT_BLACKS = 3,
    LUT_SHADOWS = 4,
    LUT_HIGHLIGHTS = 5,
    LUT_WHITES = 6,
    LUT_WHITEPOINT = 7,
    LUT_POSITIVE_CONTRAST = 8,
};

extern const unsigned char gPositiveContrast[256];

// New tables of 256 entries (malloc; the caller frees them).
unsigned char* alloc1DLut8(LutType type, int amount, int shape);
unsigned char* allocFinishing1DLut8(const LMVParams* params, int, int, int highlightShape, int);
void drawBezierCurve(unsigned char* table, float x0, float y0, float x3, float y3, float x1, float y1, float x2,
                     float y2);

bool applyFinishingCurves(void* pixels, int stride, int width, int height, bool is16, bool, bool hasAlpha,
                          int exposure, int contrast, int shadows, int blacks, int whites, int highlights,
                          int positiveContrast);
bool applyEV(void* pixels, int stride, int width, int height, bool is16, bool, bool hasAlpha, int ev);
void apply1DLuts(LumivantImageTransfer* image, const unsigned char* curve0, const unsigned char* curve1,
                 const unsigned char* curve2);

// Blends `first` into `second` in place: by `strength` percent of `second` kept, or, with a
// one-byte-a-pixel mask, 255 (after `invert`) taking `first` and 0 keeping `second`.
void DoBlend(LumivantImageTransfer* first, LumivantImageTransfer* second, int strength, LumivantImageTransfer* mask,
             bool invert);

// A description of an interleaved buffer: 8 or 16 bits a sample, 3 or 4 samples a pixel.
LumivantImageTransfer describeBuffer(void* pixels, int stride, int width, int height, bool is16, bool hasAlpha);

extern "C" {
LMV_PLATFORM_API unsigned char* Alloc1DLut8(int type, int amount, int shape);
LMV_PLATFORM_API void Apply1DLuts(void* pixels, int stride, int width, int height, bool is16, bool, bool hasAlpha,
                                  const unsigned char* curve0, const unsigned char* curve1,
                                  const unsigned char* curve2);
}
