// The bias stage: carries the tone-mapped brightness of each pixel back into its colour channels,
// optionally through a preference tone curve that treats red-dominant (skin-like) pixels apart.
#pragma once

#include <cstdint>

#include "LMV.h"

// Modes 1 to 3 over an interleaved 8-bit tile; `target` holds level x 128 per pixel, rows
// targetPitch elements apart. 1 when done, 0 when a table cannot be had (nothing changed). Mode 0
// (and any mode outside 1..3) changes nothing and returns 1.
LMV_API int Bias8S(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* target, int width, int height,
                   int targetPitch, int pixelStep, int rowStride, int mode, float scale);
// 16 pixels from firstPixel of one interleaved row (pixelStep 3 or 4), in place. `base` is the
// lower of the row's red and blue pointers; blueFirst when the pixels are stored blue first.
LMV_API void Bias8S_BIAS_notNONE_one_vec(uint8_t* base, const int16_t* targetRow, int firstPixel, int pixelStep,
                                         bool blueFirst, int mode, const float* S, const float* T);
LMV_API void Bias8S_BIAS_NONE_one_vec(uint8_t* base, const int16_t* targetRow, int firstPixel, int pixelStep,
                                      bool blueFirst);
// The pass-through of mode 0 over a whole tile: every channel scaled by target / brightest.
LMV_API void BiasNone8(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* target, int width, int height,
                       int targetPitch, int pixelStep, int rowStride);

// 16-bit forms: samples of full scale 65280, targets as floats rows `width` apart; step and stride
// in samples.
LMV_API int Bias16S(uint16_t* red, uint16_t* green, uint16_t* blue, const float* target, int width, int height,
                    int pixelStep, int rowStride, int mode, float scale);
LMV_API void BiasNone16(uint16_t* red, uint16_t* green, uint16_t* blue, const float* target, int width, int height,
                        int pixelStep, int rowStride);
LMV_API float Interpolate(const float* table, int v);

// The bias tables of one call (S: skin saturation factor, T: tone curve), as Bias8S builds them
// (fade toward the identity in the bright half included when `fade` is set).
LMV_API void BiasTables(int mode, float scale, bool fade, float* S, float* T);
