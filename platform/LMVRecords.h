// Plain records that cross the platform interface and the plug-in boundary. Their field
// order and sizes are shared with separately built deliverables: never reorder a field.
#pragma once

#include <cstdint>

// A look identifier: 16 raw bytes, all zero meaning "no look".
struct LMV_GUID {
    unsigned char bytes[16];
};
static_assert(sizeof(LMV_GUID) == 16 && alignof(LMV_GUID) == 1, "LMV_GUID is 16 unaligned bytes");

// Settings of one correction layer. The group switches (bGroupTone ... bGroupFinishing) are
// applied once, when the record becomes a ParametersLV.
struct LMVParams {
    bool ASSOn;
    bool tintOn;
    int32_t tintMethod;
    float tintScale;
    bool TCCOn;
    int32_t TCC;
    bool exposureOn;
    int32_t aggressive;
    int32_t governor;
    int32_t strength;
    bool contrastOn;
    float contrast;
    bool sharpenOn;
    float shrp_scal_1;
    bool skinToneCorrectionOn;
    int32_t iSkinToneReserved;
    float skinToneScale;
    bool DCFOn;
    int32_t DCF;
    bool lightDiffusionOn;
    bool noiseRemovalOn;
    int32_t presetNumber;
    int32_t noiseStrength;
    int32_t noiseDetail;
    int32_t iNoiseSensitivity;
    int32_t redeye;
    int32_t lvOpacity;
    int32_t contrastMode;
    bool skinDepthOn;
    int32_t skinDepth;
    int32_t skinDepthBias;
    bool fbSmoothOn;
    int32_t fbSmooth;
    int32_t fbSmoothMode;
    bool fbTeethOn;
    int32_t fbTeeth;
    bool fbFaceSlimOn;
    int32_t fbFaceSlim;
    bool fbEyeEnhanceOn;
    int32_t fbEyeEnhance;
    bool fbEyeEnlargeOn;
    int32_t fbEyeEnlarge;
    bool fbEyeCirclesOn;
    int32_t fbEyeCircles;
    bool fbCatchlightOn;
    int32_t fbCatchlight;
    bool fbBlemishOn;
    int32_t fbBlemish;
    bool fbDeflashOn;
    int32_t fbDeflash;
    int32_t fbCatchlightMode;
    int32_t fbSmoothType;
    bool fbSkinToningOn;
    int32_t fbSkinToning;
    int32_t fbSkinToningMode;
    int32_t fbSkinToningType;
    bool fbBlushOn;
    int32_t fbBlush;
    bool fbLipSharpOn;
    int32_t fbLipSharp;
    int32_t fbLipSharpType;
    bool bComplexionAdjustment;
    int32_t iDynamicRangeMode;
    LMV_GUID inLUT;
    bool binLUT;
    LMV_GUID outLUT;
    bool boutLUT;
    int32_t iOutLUTstrength;
    int32_t iInLUTstrength;
    uint32_t colorSkinToning;
    uint32_t colorBlush;
    int32_t iBlackEnhance;
    bool fbMascaraOn;
    int32_t fbMascara;
    bool fbEyeshadowOn;
    int32_t fbEyeshadow;
    bool fbEyelinerOn;
    int32_t fbEyeliner;
    bool fbLipstickOn;
    int32_t fbLipstick;
    bool fbLiplinerON;
    int32_t fbLipliner;
    int32_t fbMascaraType1;
    int32_t fbMascaraType2;
    int32_t fbEyeshadowType;
    int32_t fbEyelinerType;
    uint32_t colorEyeshadowHi;
    uint32_t colorEyeshadowMed;
    uint32_t colorEyeshadowLo;
    uint32_t colorLipstick;
    uint32_t colorLipLiner;
    bool bGroupTone;
    bool bGroupColor;
    bool bGroupDetails;
    bool bGroupFace;
    bool bGroupEyes;
    bool bGroupSkin;
    bool bGroupMakeup;
    bool bGroupLooks;
    bool bGroupPreprocess;
    bool bGroupQuickCorrect;
    bool bGroupFinishing;
    bool bFAE;
    bool bPreprocessEV;
    int32_t iPreprocessEV;
    bool bBuiltinOutLutVibrancy;
    int32_t iBuiltinOutLutVibrancy;
    bool bBuiltinInLutSky;
    LMV_GUID guidBuiltinInlutSky;
    int32_t iBuiltinInLutSky;
    bool bNeutralDensity;
    int32_t iNeutralDensity;
    bool bBuiltinInLutFoliage;
    LMV_GUID guidBuiltinInlutFoliageGreen;
    int32_t iBuiltinInLutFoliageGreen;
    LMV_GUID guidBuiltinInlutFoliageBrown;
    int32_t iBuiltinInLutFoliageBrown;
    int32_t iLightDiffusion;
    int32_t iFidelity;
    int32_t iDeltaR;
    int32_t iDeltaG;
    int32_t iDeltaB;
    int32_t iFinishTemp;
    int32_t iFinishTint;
    int32_t iFinishExposure;
    int32_t iFinishBlacks;
    int32_t iFinishShadows;
    int32_t iFinishHighlights;
    int32_t iFinishWhites;
    int32_t iFinishSaturation;
    int32_t iFinishVibrancy;
    int32_t iFinishContrast;
    int32_t iFinishPositiveContrast;
    bool bFinishTemp;
    bool bFinishTint;
    bool bFinishExposure;
    bool bFinishBlacks;
    bool bFinishShadows;
    bool bFinishHighlights;
    bool bFinishWhites;
    bool bFinishSaturation;
    bool bFinishVibrancy;
    bool bFinishContrast;
    bool bFinishPositiveContrast;
    bool bgm_bEnabled;
    uint32_t bgm_colorTarget;
    int32_t bgm_iBG;
    int32_t bgm_iFG;
    int32_t bgm_iTolerance;
    int32_t bgm_iMaskLevel;
    int32_t bgm_iExposure;
    int32_t bgm_iMinRegion;
    bool bSkip;
    int32_t iHighlightPreservation;
    bool bHighlightPreservation;
    int32_t iLocalContrast;
    bool bLocalContrast;
    bool bDynamic;
    int32_t iDynamic;
    int32_t iDynamicLMVStackMode;
    int32_t iDynamicWB;
};
static_assert(sizeof(LMVParams) == 616, "LMVParams is shared with the plug-in: 616 bytes");

enum LMVMASKTYPE : int32_t {
    MASK_NONE = 0,
    MASK_ALL = 1,
    MASK_RADIAL = 2,
    MASK_TOP = 3,
    MASK_BOTTOM = 4,
    MASK_ROUNDRECT = 5,
};

// The local mask of one layer, in the units of the mask renderer.
struct LMVMask {
    int32_t type;  // LMVMASKTYPE
    float centerX;
    float centerY;
    float width;
    float height;
    float radius;
    float feather;
    float angle;
    float transparency;
    bool invert;
};
static_assert(sizeof(LMVMask) == 40, "LMVMask layout");

// A crop as the interface carries it: mirrored first, then turned (quarter turns only) and
// cropped on the mirrored image. All fractions are of the image size.
struct LMVCropSettings {
    bool bFlipX;
    bool bFlipY;
    float crop_alpha;
    float crop_center_x;
    float crop_center_y;
    float crop_w;
    float crop_h;
};
static_assert(sizeof(LMVCropSettings) == 24, "LMVCropSettings layout");

enum LMVRESIZEMODE : int32_t {
    LMVRESIZE_10MP = 0,
    LMVRESIZE_5MP = 1,
    LMVRESIZE_2MP = 2,
    LMVRESIZE_1MP = 3,
    LMVRESIZE_LONG_2048 = 4,
    LMVRESIZE_LONG_1024 = 5,
    LMVRESIZE_CUSTOM_FILL = 6,
    LMVRESIZE_CUSTOM_FIT = 7,
};

// Options of one save as the application hands them to the platform object.
struct LMVSaveSettings {
    bool bResize;
    int32_t iResizeMode;  // LMVRESIZEMODE
    float fJpegQuality;   // 0.1 .. 1, anything else: the default of the mode
    int32_t iColorSpace;
    int32_t iCustomW;
    int32_t iCustomH;
    bool bSharpen;
    bool bAutoShapren;
    int32_t iSharpen;
    int32_t iCalcValue;
};
static_assert(sizeof(LMVSaveSettings) == 36, "LMVSaveSettings layout");

// One face as the application and the face tools exchange it.
struct LMV_FACE {
    int32_t id;
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    int32_t angle;
    int32_t reserved;
    int32_t eye1X;
    int32_t eye1Y;
    int32_t eye2X;
    int32_t eye2Y;
    unsigned char detectorData[36];
};
static_assert(sizeof(LMV_FACE) == 80, "LMV_FACE layout");

// One correction request. The caller owns every array; a receiver copies what it keeps.
struct LMVParamsStack {
    int32_t count;
    LMVParams* params;
    LMVMask* masks;
    LMVCropSettings* crop;
    LMV_FACE* faces;
    int32_t faceCount;
};
