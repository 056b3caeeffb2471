// Analysis and apply drivers between the exported entry points and the passes they run.
#pragma once

#include "LMV.h"
#include "EngineModules.h"

// Byte layout of a pixel format.
struct LmvPixelLayout {
    int bytesPerPixel;
    int bytesPerSample;   // 1 or 2
    int redByte, greenByte, blueByte;
    int alphaByte;        // -1 without alpha
};
// false for a format outside 0..7.
bool LmvLayoutOf(int format, LmvPixelLayout* layout);

// The 8-bit analysis view of an 8-bit image, subsampled by factor f (formats 1 and 2 read as RGB,
// every other format as BGR; 4 bytes a pixel for formats 2 and 5).
void LmvAnalysisView(const LMVIMAGE* image, int f, LumivantImageTransfer* view);
// The full-resolution apply view of an image of any of the eight formats.
void LmvApplyView(const LMVIMAGE* image, LumivantImageTransfer* view);
// The apply status word of a profile's statuses.
int LmvStatusWord(const LMVPROFILE* profile);
// Blends a corrected image with its input pixels (same layout): every colour sample becomes
// (1 - s) * input + s * corrected with s = strength / 100, in single precision, truncated.
void LmvBlend(LMVIMAGE* image, const uint8_t* input, int strength);
// An 8-bit copy (3 bytes a pixel, rows padded to 4 bytes) of a 16-bit image's high bytes, in the
// pixel layout of layoutFormat; format 0 for layouts 3 and 4, else 1. The caller frees data.
bool LmvRepack16To8(const LMVIMAGE* source, int layoutFormat, LMVIMAGE* result);
// Thread count of an engine (1 without settings).
int LmvEngineThreads(const LMVENGINE* engine);

extern "C" {
LMV_API LMVPROFILE* Calc(LMVIMAGE* image, LMVIMAGE* reduced, LMVENGINE* engine, int mask, int noisePreset, int iso,
                         const char* cameraModel, LMVPROFILE* reuse, LMVPROGRESSCALLBACK callback, int options);
LMV_API LVIMAGEPARAM* PrecalcLMV(LumivantImageTransfer* view, int options, bool tintAnalysis, int faeMode,
                                 bool faceClipArt, int threads);
LMV_API int PrecalcCorvaneVibDr(LumivantImageTransfer* view, LVIMAGEPARAM* block);
LMV_API void ReleaseLMVBlock(LVIMAGEPARAM* block);
LMV_API int Apply(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* profile, LMVPARAM* param,
                  LMVPROGRESSCALLBACK callback, bool flag, int value);
LMV_API int ApplySingleLayer(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* profile, LMVPARAM* param,
                             LMVPROGRESSCALLBACK callback, bool presetNoise, int strength, int layerIndex,
                             int layerCount);
LMV_API int ApplyLocal(LMVIMAGE* tile, int left, int top, int fullWidth, int fullHeight, LMVENGINE* engine,
                       LMVPROFILE* profile, LMVPARAM* param, int strength);
LMV_API int ApplyLMV(LumivantImageTransfer* view, LVIMAGEPARAM* block, float scale, int tint,
                     TINTCORRECTION tintMode, float tintScale, int blackEnhancement, int vibrancy, int vibrancyIndex,
                     int* strength, int contrast, CONTRASTMODE contrastMode, int contrastAmount, BIASMODE biasMode,
                     float biasScale, int highlightAmount, int highlightOn, int sharpen, float sharpenScale,
                     int autoStrength, int useFAE, AGGRESSIVENESS aggressiveness, int maxStrength, int infrared,
                     float infraredStrength, int lightDiffusion, float lightDiffusionStrength, int dynamicRange,
                     int dcf, DCFMODE dcfMode, float dcfStrength, int threads);
LMV_API int ApplyLMVLocal(LumivantImageTransfer* view, LVIMAGEPARAM* block, int left, int top, float scale, int tint,
                          TINTCORRECTION tintMode, float tintScale, int blackEnhancement, int vibrancy,
                          int vibrancyIndex, int* strength, int contrast, CONTRASTMODE contrastMode,
                          int contrastAmount, BIASMODE biasMode, float biasScale, int highlightAmount,
                          int highlightOn, int sharpen, float sharpenScale, int autoStrength, int useFAE,
                          AGGRESSIVENESS aggressiveness, int maxStrength, int infrared, float infraredStrength,
                          int lightDiffusion, float lightDiffusionStrength, int dynamicRange, int dcf,
                          DCFMODE dcfMode, float dcfStrength, int threads);
LMV_API int AutoCorrect(LMVIMAGE* image, LMVIMAGE* reduced, LMVPARAM* param, int iso, const char* cameraModel,
                        bool faeSecondMode, LMVPROGRESSCALLBACK callback);
}
