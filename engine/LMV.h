// The correction engine's exported interface: the records that cross the library boundary and
// every LMV_ entry point. The platform layer opens the engine at run time and binds these names;
// tests and tools may also link the engine directly.
#pragma once

#include <cstddef>
#include <cstdint>

#define LMV_API __attribute__((visibility("default")))
#define LMV_EXPORT extern "C" LMV_API

// Blocks of a profile that other modules define; callers only hold pointers to them.
struct LVIMAGEPARAM;  // image statistics (core block)
struct LMVNBLOCK;     // noise analysis
struct DOCREBLOCK;    // red-eye analysis
struct DOCFBBLOCK;    // face-beautification analysis

// Pixel formats. Colour sample order in memory; the alpha sample, when present, is the fourth
// and is never changed by the engine. 16-bit samples are little-endian words.
enum LMVPIXELFORMAT : int32_t {
    LMV_PF_BGR8 = 0,     // 8-bit, 3 bytes a pixel
    LMV_PF_RGB8 = 1,     // 8-bit, 3 bytes
    LMV_PF_RGBA8 = 2,    // 8-bit, 4 bytes
    LMV_PF_BGR16 = 3,    // 16-bit, 6 bytes
    LMV_PF_BGRA16 = 4,   // 16-bit, 8 bytes
    LMV_PF_BGRA8 = 5,    // 8-bit, 4 bytes
    LMV_PF_RGB16 = 6,    // 16-bit, 6 bytes
    LMV_PF_RGBA16 = 7,   // 16-bit, 8 bytes
};
constexpr int LMV_PF_LAST = 7;

struct LMVIMAGE {
    int32_t width;          // pixels
    int32_t height;         // rows
    int32_t stride;         // bytes from one row to the next
    LMVPIXELFORMAT format;
    void* data;             // first byte of the first row
};

// Non-owning view of a three-channel image, interleaved or planar. The sample of channel c at
// (x, y) lies at c-pointer + y * iStride + x * iColumnStep.
struct LumivantImageTransfer {
    int32_t iFormat;        // 0: 8-bit samples, 1: 16-bit samples
    int32_t iWidth;
    int32_t iHeight;
    int32_t iStride;        // bytes
    int32_t iColumnStep;    // bytes
    uint8_t* pRed;
    uint8_t* pGreen;
    uint8_t* pBlue;
};

// Engine handle. The settings record holds the worker-thread count; its other words stay zero.
struct LMVENGINESETTINGS {
    int32_t iThreadCount;
    int32_t iReserved[7];
};
struct LMVENGINE {
    LMVENGINESETTINGS* pSettings;
    int32_t iFlags;         // 0 at creation, stays 0
};

// Results of the exported entry points (0 or a status word on success).
enum : int32_t {
    LMV_ERR_NO_PROFILE = -1,
    LMV_ERR_NO_ENGINE = -2,
    LMV_ERR_CANCELLED = -3,
    LMV_ERR_NO_IMAGE = -4,
    LMV_ERR_FORMAT = -5,
    LMV_ERR_NO_PARAM = -6,   // no parameter record given to an apply
};

// Failure bits of a profile.
enum : int32_t {
    LMV_FAIL_CORE = 0x1,
    LMV_FAIL_NOISE = 0x2,
    LMV_FAIL_FB = 0x4,
    LMV_FAIL_REDEYE = 0x8,
};

// Feature mask bits (the mask argument of LMV_Calc).
enum : int32_t {
    LMV_MASK_CORE = 0x1,
    LMV_MASK_NOISE = 0x2,
    LMV_MASK_FB = 0x4,
    LMV_MASK_REDEYE = 0x8,
    LMV_MASK_NO_TINT = 0x10,
    LMV_MASK_FAE_OFF = 0x20,
    LMV_MASK_FAE_SECOND = 0x40,
    LMV_MASK_V8_CLIPART = 0x80,
    LMV_MASK_SHARPNESS = 0x100,
};

// Correction profile: made by LMV_Calc, owned by the caller until LMV_ReleaseProfile.
struct LMVPROFILE {
    LVIMAGEPARAM* pCore;
    LMVNBLOCK* pNoise;
    DOCREBLOCK* pRedEye;
    DOCFBBLOCK* pFB;
    int32_t* pAnalysedSize;     // two int32: width, height of the core analysis view
    int32_t iCoreStatus;
    int32_t iNoiseStatus;
    int32_t iFBStatus;
    int32_t iRedEyeStatus;
    int32_t iFailureBits;
    int32_t iFeatureMask;
};

// Progress callback: a percentage in; a non-zero answer cancels the running call.
typedef int (*LMVPROGRESSCALLBACK)(int percent);

// ---- Parameter record ----------------------------------------------------------------------

enum TINTCORRECTION : int32_t {
    TINTCORRECT_AGGRESSIVE = 0,
    TINTCORRECT_DEFAULT = 1,
    TINTCORRECT_CONSERVATIVE = 2,
    TINTCORRECT_STRONGEST = 3,
};
enum AGGRESSIVENESS : int32_t {
    AGGRESSIVENESS_CONSERVATIVE = 0,
    AGGRESSIVENESS_MODERATE = 1,
    AGGRESSIVENESS_AGGRESSIVE = 2,
};
enum CONTRASTMODE : int32_t { HIGH_CONTRAST = 0, HIGH_DEFINITION = 1 };
enum BIASMODE : int32_t {
    BIAS_NONE = 0,
    BIAS_ASIAN_PREFERENCE = 1,
    BIAS_AVERAGE_PREFERENCE = 2,
    BIAS_BRIGHTER_PREFERENCE = 3,
    BIAS_AUTO = 5,
};
enum DCFMODE : int32_t { DCF_STANDARD = 0, DCF_VIVID = 1 };
enum SKINMODE : int32_t { SKINMODE_FACE = 0, SKINMODE_BODY = 1 };
enum SKINSMOOTHTYPE : int32_t {
    SKINSMOOTHTYPE_SUBTLE = 0,
    SKINSMOOTHTYPE_DEFAULT = 1,
    SKINSMOOTHTYPE_SUPERSMOOTH = 2,
};
enum SKINTONINGTYPE : int32_t {
    SKINTONINGTYPE_WHITE = 0,
    SKINTONINGTYPE_PALE = 1,
    SKINTONINGTYPE_WARM = 2,
    SKINTONINGTYPE_TAN = 3,
    SKINTONINGTYPE_FOUNDATION = 4,
};
enum LIPSHARPENTYPE : int32_t {
    LIPSHARPENTYPE_FINE = 0,
    LIPSHARPENTYPE_MEDIUM = 1,
    LIPSHARPENTYPE_COARSE = 2,
};

struct LMVCOREPARAM {
    int32_t bEnabled;
    int32_t bAbnormalTintRemoval;
    TINTCORRECTION eTintMode;
    float fTintScale;
    int32_t iBlackEnhancement;
    int32_t bVibrancy;
    int32_t iVibrancy;
    int32_t iStrength;
    int32_t bContrast;
    CONTRASTMODE eContrastMode;
    int32_t iContrast;
    BIASMODE eBiasMode;
    float fBiasScale;
    int32_t iHighlightPreservation;
    int32_t bHighlightPreservation;
    int32_t bSharpen;
    float fSharpenScale;
    int32_t bUseAutomaticStrengthSelection;
    int32_t bUseFAE;
    AGGRESSIVENESS eAggressiveness;
    int32_t iMaxStrength;
    int32_t bInfrared;
    float fInfrared;
    int32_t bLightDiffusion;
    float fLightDiffusion;
    int32_t bDynamicRange;
    int32_t bDCF;
    DCFMODE eDCFMode;
    float fDCF;
    int32_t iLocalContrast;
    int32_t bLocalContrast;
};

struct LMVFBPARAM {
    int32_t bEnabled;
    int32_t bSmooth;
    int32_t iSmoothLevel;
    SKINMODE eSmoothMode;
    SKINSMOOTHTYPE eSmoothType;
    int32_t bEnlarge;
    int32_t iEnlargeLevel;
    int32_t bEnhance;
    int32_t iEnhanceLevel;
    int32_t bEyeCirc;
    int32_t iEyeCirc;
    int32_t bTeeth;
    int32_t iTeethLevel;
    int32_t bBlemish;
    int32_t iBlemish;
    int32_t bSlim;
    int32_t iSlim;
    int32_t bDeFlash;
    int32_t iDeFlash;
    int32_t bCatchLight;
    int32_t iCatchLight;
    int32_t iCatchLightMode;
    int32_t bSkinToning;
    int32_t iSkinToning;
    SKINMODE eSkinToningMode;
    SKINTONINGTYPE eSkinToningType;
    int32_t bLipSharpen;
    int32_t iLipSharpen;
    LIPSHARPENTYPE eLipSharpenType;
    int32_t bBlush;
    int32_t iBlush;
};

struct LMVNRPARAM {
    int32_t bEnabled;
    int32_t iPreset;
    int32_t iStrengthOffset;
    int32_t iDetailOffset;
};

struct LMVREPARAM {
    int32_t bEnabled;
};

struct LMVPARAM {
    LMVCOREPARAM core;
    LMVFBPARAM fb;
    LMVNRPARAM nr;
    LMVREPARAM re;
};
static_assert(sizeof(LMVCOREPARAM) == 31 * 4, "LMVCOREPARAM crosses the library boundary");
static_assert(sizeof(LMVFBPARAM) == 31 * 4, "LMVFBPARAM crosses the library boundary");
static_assert(sizeof(LMVPARAM) == 67 * 4, "LMVPARAM crosses the library boundary");

// ---- Faces and background records -------------------------------------------------------

// One face of a face list, in pixels of the image the faces were found in.
struct LMVFACEINFO {
    int32_t face[4];            // left, top, width, height
    int32_t eye1[4];
    int32_t eye2[4];
    int32_t rect3[4];
    int32_t points[4];          // x, y of two detector points
    int32_t iValueA;
    int32_t iBlinkScore;
    int32_t iValueB;
    int32_t iValueC;
    int32_t iValueD;
    int32_t iValueE;
    int32_t iSmileScore;
    int32_t iValueF;
    int32_t iFaceStrength[3];   // per AGGRESSIVENESS level
    int32_t iAnalysedWidth;
    int32_t iAnalysedHeight;
    LMVFACEINFO* pNext;
};

// One face of the face-beautification block as copied out to the caller.
struct LMVFBFACEINFO {
    int32_t iEye1X, iEye1Y;
    int32_t iEye2X, iEye2Y;
    int32_t iLeft, iTop, iWidth, iHeight;
};

// Background profile: sums of backdrop colours and their count.
struct LMVBGPROFILE {
    double dRed;
    double dGreen;
    double dBlue;
    int32_t iCount;
};

// Background mask settings.
struct LMVBGMASKPARAM {
    int32_t iVersion;           // must be 7
    int32_t iReserved[5];
    bool bRemoveEnclosedBackdrop;
    bool bRemoveSmallBackdrop;
    int32_t iMinBackdropArea;   // hundredths of a percent of the image area
    bool bRemoveSmallSubject;
    int32_t iMinSubjectArea;
    int32_t iConnectivity;      // 4 or 8
};

// ---- Engine lifecycle ---------------------------------------------------------------------
LMV_EXPORT LMVENGINE* LMV_CreateEngine();
LMV_EXPORT void LMV_DestroyEngine(LMVENGINE* engine);
LMV_EXPORT void LMV_SetSingleThreadedEngine(LMVENGINE* engine, bool single);

// ---- Analysis and apply -------------------------------------------------------------------
LMV_EXPORT LMVPROFILE* LMV_Calc(LMVIMAGE* image, LMVIMAGE* reduced, LMVENGINE* engine, int mask, int iso,
                                const char* cameraModel, LMVPROFILE* reuse, LMVPROGRESSCALLBACK callback,
                                int options);
LMV_EXPORT int LMV_Apply(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* profile, LMVPARAM* param,
                         LMVPROGRESSCALLBACK callback, int strength, LMVBGPROFILE* background);
LMV_EXPORT int LMV_ApplyLocal(LMVIMAGE* tile, int left, int top, int fullWidth, int fullHeight,
                              LMVENGINE* engine, LMVPROFILE* profile, LMVPARAM* param, int strength);
LMV_EXPORT int LMV_AutoCorrect(LMVIMAGE* image, LMVIMAGE* reduced, LMVPARAM* param, int iso,
                               const char* cameraModel, bool faeSecondMode, LMVPROGRESSCALLBACK callback);
LMV_EXPORT int LMV_AutoCorrectPreset(LMVIMAGE* image, LMVIMAGE* reduced, int preset, int iso,
                                     const char* cameraModel, bool faeSecondMode, LMVPROGRESSCALLBACK callback);
LMV_EXPORT void LMV_ReleaseProfile(LMVPROFILE* profile);

// ---- Queries ------------------------------------------------------------------------------
LMV_EXPORT bool LMV_HasFaceBeautification(LMVENGINE* engine);
LMV_EXPORT int LMV_FBFaceCount(LMVPROFILE* profile);
LMV_EXPORT bool LMV_GetFaceInfo(LMVPROFILE* profile, LMVFBFACEINFO* info, int index);
LMV_EXPORT bool LMV_AbnormalTintDetected(LMVPROFILE* profile, int tintMode);
LMV_EXPORT int LMV_FAEFaceCount(LMVPROFILE* profile);
LMV_EXPORT LMVFACEINFO* LMV_EnumFAEFaceRect(LMVPROFILE* profile, LMVFACEINFO* previous);
LMV_EXPORT bool LMV_IsNoiseDetected(LMVPROFILE* profile, int preset);

// ---- Version and add-on path ----------------------------------------------------------------
LMV_EXPORT void LMV_GetVersion(char* buffer, int* size, bool keyValue);
LMV_EXPORT void LMV_SetAddonPath();
LMV_EXPORT void LMV_ReleaseAddonPath();
extern "C" LMV_API char** _addonPath;
LMV_EXPORT int myCallBack(int percent);

// ---- Parameters and presets ---------------------------------------------------------------
LMV_EXPORT void LMV_SetParam(LMVPARAM* param, int preset);
LMV_EXPORT void LMV_GetRecommendedParam(LMVPROFILE* profile, LMVCOREPARAM* out, const LMVCOREPARAM* in);
LMV_EXPORT float uber(int strength, float value, float low, float high);
LMV_EXPORT void LMV_ApplyStrengthToParam(LMVPARAM* param, int strength);

// ---- Preset files -------------------------------------------------------------------------
LMV_EXPORT int LMV_ReadPresets(LMVPARAM* param, const char* path);
LMV_EXPORT int LMV_ReadPresetsFromStream(LMVPARAM* param, const char* xmlText);

// ---- Image utilities ----------------------------------------------------------------------
LMV_EXPORT int LMV_Resize(LMVIMAGE* source, LMVIMAGE* target);
LMV_EXPORT int LMV_TransposeExif(LMVIMAGE* image, int orientation);
LMV_EXPORT int LMV_Sharpen(LMVIMAGE* image, int percent, int threshold, float radius);
LMV_EXPORT int LMV_CropToFill(LMVIMAGE* source, LMVIMAGE* target, int* aspectWidth, int* aspectHeight);

// ---- Sharpness estimate -------------------------------------------------------------------
LMV_EXPORT int LMV_CalcAutoSharpness(LMVIMAGE* image, LMVPROFILE* profile, float* sharpness, float* edgeMeasure,
                                     float* noiseLevel, unsigned char* lightness);

// ---- Clip-art detection -------------------------------------------------------------------
LMV_EXPORT void LMV_GetCartoonDetectionDescriptors(LMVPROFILE* profile, float* values, int* count, float* threshold,
                                                   float* score, int* narrowHistogram, int* valid);

// ---- Background colour --------------------------------------------------------------------
LMV_EXPORT LMVBGPROFILE* LMV_CreateBGProfile();
LMV_EXPORT void LMV_ReleaseBGProfile(LMVBGPROFILE* profile);
LMV_EXPORT void LMV_ResetBGProfile(LMVBGPROFILE* profile);
LMV_EXPORT void LMV_CombineBGProfile(LMVBGPROFILE* into, const LMVBGPROFILE* from);
LMV_EXPORT void LMV_ScaleBGProfile(LMVBGPROFILE* profile, double red, double green, double blue);
LMV_EXPORT void LMV_RGBFromBGProfile(const LMVBGPROFILE* profile, double* red, double* green, double* blue);
LMV_EXPORT int LMV_BGSyncCalc(LMVIMAGE* image, LMVENGINE* engine, LMVBGPROFILE* profile, int fast);
LMV_EXPORT int LMV_BGSyncApply(LMVIMAGE* image, const unsigned char* mask, LMVENGINE* engine,
                               const LMVBGPROFILE* profile, double targetRed, double targetGreen, double targetBlue,
                               int strength, double backgroundRed, double backgroundGreen, double backgroundBlue,
                               int tolerance, int maskHigh, int maskLow);

// ---- Background mask ----------------------------------------------------------------------
LMV_EXPORT int LMV_FillBGMask(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* profile, unsigned char* mask,
                              const LMVBGMASKPARAM* settings);

// ---- Image-transfer and pixel-format helpers -------------------------------------------------
LMV_EXPORT int DupLMVImageTransfer(const LumivantImageTransfer* source, LumivantImageTransfer* copy);
LMV_EXPORT int DownSampleLMVImageTransfer(const LumivantImageTransfer* source, LumivantImageTransfer* copy,
                                          int targetSize);
LMV_EXPORT void FreeLMVImageTransfer(LumivantImageTransfer* copy);
LMV_EXPORT void getPropertiesFromFormat(int format, int* is16Bit, int* isBGR, int* hasAlpha);
LMV_EXPORT int ARGB2ABGR(LMVIMAGE* image);
LMV_EXPORT int ABGR2ARGB(LMVIMAGE* image);
