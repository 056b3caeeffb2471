// Steps that the drivers call and that other engine modules provide. Each one is declared here
// with the signature its module uses and has a stand-in in Pending.cpp that reports "not done"
// through the results the step defines. A module that provides a step moves its declaration into
// its own header and deletes the stand-in.
#pragma once

#include <cstdint>

#include "ImageBlob.h"
#include "LMV.h"
#include "LmvBackground.h"
#include "LmvSharpness.h"
#include "re.h"

// The statistics pass, the record's accessors and the automatic strength are provided by their
// own modules; included here for the drivers that reach them through this header.
#include "AutoStrength.h"
#include "Calculate.h"

// ---- Unified apply kernels (result: non-zero on success, 0 on failure or cancel) -----------------
typedef int (*LMVKERNELPROGRESS)(int stage, int stages, void* data);
LMV_API int ApplyImageUnifiedParam8(LumivantImageTransfer* view, LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* imageParam,
                                    int tileX, int tileY, float mapScale, int gridSize, int tintOn, int tintMode,
                                    float tintScale, int vibrancyOn, int percentileIndex, int blackEnhancement,
                                    int autoStrength, int aggressiveness, int maxStrength, int* strength,
                                    int contrastOn, float contrastAmount, int sharpenOn, float sharpenScale,
                                    int skinOn, int skinToneVersion, float skinStrength, int dcfOn, int dcfMode,
                                    float dcfStrength, int lightDiffusionOn, float lightDiffusionStrength,
                                    int curveKind, int biasMode, float biasScale, int highlightAmount,
                                    int highlightOn, int dynamicRangeOn, int workerCount, LMVKERNELPROGRESS progress,
                                    void* progressData);
LMV_API int ApplyImageUnifiedParam16(LumivantImageTransfer* view, LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* imageParam,
                                     int tileX, int tileY, float mapScale, int gridSize, int tintOn, int tintMode,
                                     float tintScale, int vibrancyOn, int percentileIndex, int blackEnhancement,
                                     int autoStrength, int aggressiveness, int maxStrength, int* strength,
                                     int contrastOn, float contrastAmount, int sharpenOn, float sharpenScale,
                                     int skinOn, int skinToneVersion, float skinStrength, int dcfOn, int dcfMode,
                                     float dcfStrength, int lightDiffusionOn, float lightDiffusionStrength,
                                     int curveKind, int biasMode, float biasScale, int highlightAmount,
                                     int highlightOn, int dynamicRangeOn, LMVKERNELPROGRESS progress,
                                     void* progressData);

// True while ApplyImageUnifiedParam8 above is the stand-in: the statistics pass then returns its
// record without the cached local-contrast map (bContrastMapReady stays 0) instead of failing on
// a kernel that does not exist yet. Delete together with the stand-in.
constexpr bool kUnifiedKernel8StandIn = true;

// ---- Clip-art descriptors, faces, face-aware exposure, face beautification ---------------------
#include "LmvFAE.h"
#include "LmvFaces.h"
#include "Sfb.h"
#include "cd_detect.h"

// ---- V7/V8 precalculation ----------------------------------------------------------------------
struct LumivantImageData {
    uint32_t depth;     // 0: 8-bit, 1: 16-bit samples
    int32_t channels;   // 3
    int32_t width;
    int32_t height;
    int32_t stride;     // bytes
    int32_t step;       // bytes
    uint8_t* red;
    uint8_t* green;
    uint8_t* blue;
};
LMV_API void s_pre__calc_vibr_dynr_v7___adpt(LumivantImageData* image, LumivantImageData* faceImage,
                                             LVIMAGEPARAM* imageParam);

// ---- Noise ----------------------------------------------------------------------------------------
// Provided by the noise module.
#include "LMVNoise.h"


