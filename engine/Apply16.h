// The unified 16-bit apply kernel: the stages of the 8-bit kernel (levels and tint, tone curves,
// local contrast from the stored map, the V7 pass, bias, skin tone, fidelity and light diffusion)
// on one tile of a 16-bit image in place, at full depth with full scale 65280.
#pragma once

#include <cstdint>

#include "Apply.h"
#include "Calculate.h"
#include "ImageBlob.h"
#include "LMV.h"

// Parameters as ApplyImageUnifiedParam8 without the worker count; `blob`, `gridSize`,
// `blackEnhancement`, `sharpenScale`, `skinToneVersion`, `highlightAmount` and `highlightOn` are
// accepted and not used. The view's stride and column step are in bytes. 1 on success, 0 on an
// allocation failure or a cancel.
LMV_API int ApplyImageUnifiedParam16(LumivantImageTransfer* view, LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* imageParam,
                                     int tileX, int tileY, float mapScale, int gridSize, int tintOn, int tintMode,
                                     float tintScale, int vibrancyOn, int percentileIndex, int blackEnhancement,
                                     int autoStrength, int aggressiveness, int maxStrength, int* strength,
                                     int contrastOn, float contrastAmount, int sharpenOn, float sharpenScale,
                                     int skinOn, int skinToneVersion, float skinStrength, int dcfOn, int dcfMode,
                                     float dcfStrength, int lightDiffusionOn, float lightDiffusionStrength,
                                     int curveKind, int biasMode, float biasScale, int highlightAmount,
                                     int highlightOn, int dynamicRangeOn, LMVKERNELPROGRESS progress,
                                     void* progressData, const ContrastFrame* frame = nullptr);

// The chroma limit of the 16-bit level pass: a triple whose largest value exceeds 65535 is pulled
// toward its mid value until the largest is 65535; then every value is capped at 65280.
LMV_API void ChromaLimit16(int* v);
