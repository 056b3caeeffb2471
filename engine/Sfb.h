// Face-beautification glue: the engine's face-beautification block (empty in the engine: the
// platform layer beautifies faces with its own kit), its queries, and the kit's helpers for face
// sets, missing eye centres and RGB/UYVY 4:2:2 conversions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "LMV.h"

// An image view with an alpha channel.
struct LumivantImageAlphaTransfer {
    LumivantImageTransfer image;
    uint8_t* pAlpha;
};

// One face of the face-beautification kit (88 bytes). An eye centre of (0, 0) is a missing eye.
struct SFB_FACE {
    int32_t iValue0;
    int32_t rect[4];      // left, top, width, height
    int32_t iValue20;
    int32_t iValue24;
    int32_t eye1[2];      // x, y
    int32_t eye2[2];
    int32_t point3[2];
    int32_t iUnused52;
    int32_t* pLandmarks;  // count x (x, y)
    uint32_t nLandmarks;
    int32_t iValue68;
    int64_t lUnused72;
    uint64_t lValue80;    // copied with the landmarks
};
static_assert(sizeof(SFB_FACE) == 88 && offsetof(SFB_FACE, pLandmarks) == 56 && offsetof(SFB_FACE, lValue80) == 80,
              "the kit's face record");

struct DOCFBBLOCK {
    SFB_FACE* pFaces;
    int32_t iFaceCount;
    void* pBuffer;  // owned
    int32_t iStatus;  // 1 after PrecalcSFB
};

// The kit's configuration record (136 bytes).
struct _SFB_ENGINE_CFG {
    uint8_t bytes[136];
};
struct _SFB_ENGINE;
struct GT_IMAGE;

// Analysis and apply.
extern "C" LMV_API DOCFBBLOCK* PrecalcSFB(LumivantImageAlphaTransfer* image, LMVENGINE* engine);
extern "C" LMV_API int ApplySFB(LumivantImageAlphaTransfer* image, void* block, ...);
extern "C" LMV_API void ReleaseDOCFBBLOCK(void* block);
extern "C" LMV_API int GetFaceCount(DOCFBBLOCK* block);
extern "C" LMV_API bool GetFaceInfo(DOCFBBLOCK* block, LMVFBFACEINFO* info, int index);
// The block's status (6 for no block).
int32_t SfbBlockStatus(const DOCFBBLOCK* block);
extern "C" LMV_API int InitFaceBeautificationEngine();
extern "C" LMV_API void ReleaseFaceBeautificationEngine();
extern "C" LMV_API int SFB_InitAnalyze_YUV(_SFB_ENGINE* engine, GT_IMAGE* image, SFB_FACE** faces, int* count,
                                           _SFB_ENGINE_CFG** config, bool flag);

// Kit helpers.
extern "C" LMV_API _SFB_ENGINE_CFG* initSfbeCfg(_SFB_ENGINE_CFG* cfg);
extern "C" LMV_API int SFB_getRelativeValue(unsigned a, unsigned b);
extern "C" LMV_API void utilDestroySfbFaceSet(int n, SFB_FACE* faces);
extern "C" LMV_API bool utilScaleSfbFaceSet(const SFB_FACE* faces, int count, SFB_FACE** out, int from, int to);
extern "C" LMV_API void SFB_FillEmptyEyeCenters(SFB_FACE** faces, int* count);

// Conversions in place (0 done, -1 no temporary buffer). Packed layouts: UYVY rows of 2 x width
// bytes (U, Ya, V, Yb); the interleaved alpha form rows of 3 x width (U, Ya, Aa, V, Yb, Ab); the
// plain alpha form UYVY rows followed by the width x height alpha plane.
extern "C" LMV_API int clip(int value);
extern "C" LMV_API int RGB_To_UYVY422(LumivantImageAlphaTransfer* image, uint8_t* out);
extern "C" LMV_API int ARGB_To_UYVY422_Interleaf(LumivantImageAlphaTransfer* image);
extern "C" LMV_API int ARGB_To_UYVY422(LumivantImageAlphaTransfer* image);
extern "C" LMV_API int UYVY422_To_RGB(LumivantImageAlphaTransfer* image);
extern "C" LMV_API int UYVY422_To_ARGB_Interleaf(LumivantImageAlphaTransfer* image);
extern "C" LMV_API int UYVY422_To_ARGB(LumivantImageAlphaTransfer* image);
