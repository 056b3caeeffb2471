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
// The 8-bit kernel is provided by the apply module.
#include "Apply.h"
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

// ---- Fidelity correction and light diffusion (8-bit) -------------------------------------------
// Both correct the channels in place; step and stride in bytes.
LMV_API void DCF_correction8(int mode, float strength, int lightDiffusionOn, float lightDiffusionStrength,
                             uint8_t* red, uint8_t* green, uint8_t* blue, int width, int height, int pixelStep,
                             int rowStride);
LMV_API void LightDiffusion8(float strength, uint8_t* red, uint8_t* green, uint8_t* blue, int width, int height,
                             int pixelStep, int rowStride);

// ---- Clip-art descriptors, faces, face-aware exposure, face beautification ---------------------
#include "LmvFAE.h"
#include "LmvFaces.h"
#include "Sfb.h"
#include "cd_detect.h"

// ---- V7/V8 precalculation and apply: provided by the V8 modules ---------------------------------
#include "VibDrCVX.h"

// ---- Noise ----------------------------------------------------------------------------------------
// Provided by the noise module.
#include "LMVNoise.h"


