// Describing one interleaved pixel buffer to the engine (LMVPIXELFORMAT) and to the red-eye
// library (its RE_IMAGE record and format codes), and the two channel swaps the callers need.
#pragma once

#include "LMV.h"
#include "LMVPlatform.h"
#include "RedEye.h"

// Four samples a pixel: the stride has room for them (depth 0: 4 bytes, depth 1: 8 bytes a pixel).
extern "C" LMV_PLATFORM_API bool hasAlpha(const LumivantImageTransfer* image);
extern "C" LMV_PLATFORM_API int getLVFmt(const LumivantImageTransfer* image, bool blueFirst);
extern "C" LMV_PLATFORM_API int getReFmt(const LumivantImageTransfer* image, bool blueFirst);
extern "C" LMV_PLATFORM_API void lmvimagePropertiesFromFormat(int format, bool* is16, bool* isBlueFirst,
                                                              bool* alpha);
// 16-bit blue-first buffers with alpha: swaps samples 0 and 2 of every pixel (the red-eye library
// has no code for them). Does nothing for any other buffer.
extern "C" LMV_PLATFORM_API void swapRBinBGRA16(LumivantImageTransfer* image, bool blueFirst);
// An 8-bit transfer not yet blue first becomes blue first.
extern "C" LMV_PLATFORM_API void BGR8from8(LMVImageTransfer* image);

// The red-eye record of a buffer: size, width, height, format code, stride and pixels.
void fillReImage(RE_IMAGE* record, const LumivantImageTransfer* image, bool blueFirst);
