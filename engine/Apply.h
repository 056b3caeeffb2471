// The unified 8-bit apply kernel and its local-layer variant: levels and tint, tone curves (global,
// or blended by the cached local-contrast map), the V7 vibrancy and dynamic range, the bias stage,
// skin tone, fidelity and light diffusion, in that order, on one image or tile in place.
#pragma once

#include <cstdint>

#include "Calculate.h"
#include "Contrast.h"
#include "ImageBlob.h"
#include "LMV.h"

// Called with (stage 1..6, 6, data); a non-zero answer cancels the call.
typedef int (*LMVKERNELPROGRESS)(int stage, int stages, void* data);

// 1 on success, 0 on an allocation failure or a cancel.
// The 1 % and 99 % points of a local-contrast map's histogram (2551 bins of map value >> 5, from
// -1275), in those keys; the kernel stores them times 32.
void ContrastMapBounds(const int64_t* histogram, int64_t total, int64_t* low, int64_t* high);

LMV_API int ApplyImageUnifiedParam8(LumivantImageTransfer* view, LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* imageParam,
                                    int tileX, int tileY, float mapScale, int gridSize, int tintOn, int tintMode,
                                    float tintScale, int vibrancyOn, int percentileIndex, int blackEnhancement,
                                    int autoStrength, int aggressiveness, int maxStrength, int* strength,
                                    int contrastOn, float contrastAmount, int sharpenOn, float sharpenScale,
                                    int skinOn, int skinToneVersion, float skinStrength, int dcfOn, int dcfMode,
                                    float dcfStrength, int lightDiffusionOn, float lightDiffusionStrength,
                                    int curveKind, int biasMode, float biasScale, int highlightAmount,
                                    int highlightOn, int dynamicRangeOn, int workerCount, LMVKERNELPROGRESS progress,
                                    void* progressData, const ContrastFrame* frame = nullptr);

// A window of a larger image: the source is the blob's rectangle at (sourceX, sourceY) (or the view
// itself without a blob) and the stored map is sampled at the window's position.
LMV_API int ApplyImageUnifiedParamLocal8(LumivantImageTransfer* view, LUMIVANTIMAGEBLOB* blob,
                                         LVIMAGEPARAM* imageParam, int tileX, int tileY, float mapScale,
                                         int sourceY, int unused8, int sourceX, int unused10, int unused11,
                                         int tintOn, int tintMode, float tintScale, int vibrancyOn,
                                         int percentileIndex, int unused17, int autoStrength, int aggressiveness,
                                         int maxStrength, int* strength, int contrastOn, float contrastAmount,
                                         int sharpenOn, float sharpenScale, int skinOn, int skinToneVersion,
                                         float skinStrength, int dcfOn, int dcfMode, float dcfStrength,
                                         int lightDiffusionOn, float lightDiffusionStrength, int curveKind,
                                         int biasMode, float biasScale, int dynamicRangeOn, int workerCount,
                                         LMVKERNELPROGRESS progress, void* progressData);

// Stores the local-contrast map of a whole 8-bit image in the record when it has none, exactly as
// a single-tile apply with these level settings would, so that tiles running at once only read it.
// 1 when the record has a map afterwards (or cannot take one for this image's size), 0 when out of
// memory.
int PrepareContrastMap8(const LumivantImageTransfer* view, LVIMAGEPARAM* imageParam, int tintOn, int tintMode,
                        float tintScale, int vibrancyOn, int percentileIndex, int dynamicRangeOn);

// Whether the 8-bit kernel (without a blob or local window) corrects each row from that row alone:
// with a stored map or without local contrast (a map of its own would be smoothed over the tile).
// Rows of a tile may then be corrected apart, on any split, with the same bytes.
bool KernelRowsIndependent8(const LVIMAGEPARAM* imageParam, int contrastOn);

// The chroma limit of the level pass: a triple whose largest value exceeds 255 is pulled toward
// its mid value until the largest is 255.
void ChromaLimit(int* v);
