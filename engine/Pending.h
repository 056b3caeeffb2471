// Steps that the drivers call and that other engine modules provide. Each one is declared here
// with the signature its module uses and has a stand-in in Pending.cpp that reports "not done"
// through the results the step defines. A module that provides a step moves its declaration into
// its own header and deletes the stand-in.
#pragma once

#include <cstdint>

#include "ImageBlob.h"
#include "LMV.h"

// ---- Statistics pass and the statistics record -------------------------------------------------

// Returns the new LVIMAGEPARAM, NULL, or one of the integers 1, 2, 3 in place of a pointer.
extern "C" LMV_API void* CalcImageBlobParam(void* blob, int options, int tintAnalysis,
                                            int (*progress)(int, int, void*), void* progressData, int threads);

// Field access to LVIMAGEPARAM for modules that only hold a pointer to it. The slot functions
// return the address of the field (NULL for a NULL record).
int32_t* LvTintFoundSlot(LVIMAGEPARAM* p);      // int32[4], one per TINTCORRECTION mode
float* LvTintGainSlot(LVIMAGEPARAM* p);         // float[4][3]
int32_t LvWidth(const LVIMAGEPARAM* p);
int32_t LvHeight(const LVIMAGEPARAM* p);
void** LvContrastMapSlot(LVIMAGEPARAM* p);      // pContrastMap
int32_t LvFAEFaceCount(const LVIMAGEPARAM* p);
LMVFACEINFO** LvFAEFacesSlot(LVIMAGEPARAM* p);  // pFAEFaces
float* LvAutoSharpnessSlot(LVIMAGEPARAM* p);    // fAutoSharpness

// ---- Automatic strength and bias ----------------------------------------------------------------
LMV_API int getAutoStrength(LVIMAGEPARAM* imageParam, int useFaceAware, AGGRESSIVENESS aggressiveness, int tintOn,
                            TINTCORRECTION tintMode, float tintScale, int maxStrength);
LMV_API void getAutoBias(LVIMAGEPARAM* imageParam, int useFaceAware, AGGRESSIVENESS aggressiveness, int tintOn,
                         TINTCORRECTION tintMode, float tintScale, int maxStrength, int* biasMode, float* biasScale);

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

// ---- Faces ----------------------------------------------------------------------------------------
extern "C" LMV_API LMVFACEINFO* FreeFaceInfoList(LMVFACEINFO* head);
extern "C" LMV_API int FaceAwareExposure(LumivantImageTransfer* image, LVIMAGEPARAM* stats, int reduced, int skip);

// ---- Clip-art check on the largest face --------------------------------------------------------
extern "C" LMV_API void detectCartoonInFaceCrop(LVIMAGEPARAM* p, LumivantImageTransfer* view, int threads);

// ---- Sharpness estimate ------------------------------------------------------------------------
extern "C" LMV_API void CalcAutoSharpness(LMVIMAGE* image, float* sharpness, float* edgeMeasure, float* noiseLevel,
                                          unsigned char* lightness, int reserved);

// ---- Face beautification -----------------------------------------------------------------------
struct LumivantImageAlphaTransfer {
    LumivantImageTransfer image;
    uint8_t* pAlpha;
};
extern "C" LMV_API DOCFBBLOCK* PrecalcSFB(LumivantImageAlphaTransfer* image, LMVENGINE* engine);
extern "C" LMV_API void ReleaseDOCFBBLOCK(void* block);
extern "C" LMV_API int GetFaceCount(DOCFBBLOCK* block);
extern "C" LMV_API bool GetFaceInfo(DOCFBBLOCK* block, LMVFBFACEINFO* info, int index);
int32_t SfbBlockStatus(const DOCFBBLOCK* block);

// ---- Noise ----------------------------------------------------------------------------------------
extern "C" LMV_API LMVNBLOCK* PrecalcNoise(LMVIMAGE* image, int iso, char* cameraModel);
extern "C" LMV_API LMVNBLOCK* PrecalcNoisePreset(LMVIMAGE* image, int preset, int iso, char* cameraModel);
extern "C" LMV_API int RemoveNoisePreset(LMVIMAGE* image, void* block, int preset, int strengthOffset,
                                         int detailOffset, int threadCount);
extern "C" LMV_API int RemoveNoise(LMVIMAGE* image, void* block, int preset, int strengthOffset, int detailOffset,
                                   int threadCount);
extern "C" LMV_API bool IsNoiseDetected(void* block, int preset);
extern "C" LMV_API void ReleaseLMVNBLOCK(void* block);
// Detector result of a noise block: sensitive 0 the normal detector, 1 the high-sensitivity one.
int32_t NoiseBlockResult(const LMVNBLOCK* block, int sensitive);

// ---- Red-eye block -------------------------------------------------------------------------------
extern "C" LMV_API DOCREBLOCK* PrecalcRedEye(int width, int height, int stride, int bytesPerPixel, void* data,
                                             int width2, int height2, int stride2, void* data2, int format);
extern "C" LMV_API void ReleaseDOCREBLOCK(void* block);

// ---- Background colour ---------------------------------------------------------------------------
// Returns the packed colour: red in bits 0-7, green 8-15, blue 16-23.
extern "C" LMV_API int FindBGColor(LMVIMAGE* image, int fast, int threads, LMVFACEINFO* faces, int detectFaces);
