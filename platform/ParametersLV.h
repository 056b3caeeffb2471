// The working form of one correction layer inside the platform layer. A layer is read from
// an LMVParams record once, applying that record's group switches, so every later step
// tests one on-flag only.
#pragma once

#include "LMVRecords.h"

#include <cstdint>
#include <string>

// Slots of ParametersLV::lutHandles: the loaded tables of one layer, filled by the platform
// object before a correction and owned by its LUT cache.
enum LMVLutSlot {
    LUT_SLOT_INPUT = 0,
    LUT_SLOT_OUTPUT,
    LUT_SLOT_SKY,
    LUT_SLOT_FOLIAGE_GREEN,
    LUT_SLOT_FOLIAGE_BROWN,
    LUT_SLOT_VIBRANCY,
    LUT_SLOT_NEUTRAL_DENSITY,
    LUT_SLOT_SATURATION_MINUS,
    LUT_SLOT_SATURATION_PLUS,
    LUT_SLOT_TEMP_MINUS,
    LUT_SLOT_TEMP_PLUS,
    LUT_SLOT_TINT_MINUS,
    LUT_SLOT_TINT_PLUS,
    LUT_SLOT_VIBRANCE_MINUS,
    LUT_SLOT_VIBRANCE_PLUS,
    LUT_SLOT_COUNT
};

// Strength placement: -100 gives `low`, 0 the value itself, 100 `high` (float arithmetic).
float Uber(float value, float low, float high, int strength);

class ParametersLV {
public:
    ParametersLV();
    explicit ParametersLV(const ParametersLV* other);

    void SetToDefault();
    void SetToDummy();
    void CopyParams(const ParametersLV* other);
    bool IsEqual(const ParametersLV* other) const;

    bool doFB() const;
    bool doLV() const;
    bool doLMVPlatform() const;

    void ToLMVParams(LMVParams* out) const;
    void FromLMVParams(const LMVParams* in);

    void CopyWithUberStrength(const ParametersLV* other, int strength);
    static float GetMax(const char* name);

    static LMV_GUID zeroGuid();
    static bool isZeroGuid(const LMV_GUID& guid);
    static std::string stringFromGuid(const LMV_GUID& guid);
    static LMV_GUID guidFromString(const std::string& text);

    static std::string GetVibrancyLutGuid();
    static std::string GetNeutralDensityLutGuid();
    static std::string GetFinishingSaturationMinusLutGuid();
    static std::string GetFinishingSaturationPlusLutGuid();
    static std::string GetFinishingTempMinusLutGuid();
    static std::string GetFinishingTempPlusLutGuid();
    static std::string GetFinishingTintMinusLutGuid();
    static std::string GetFinishingTintPlusLutGuid();
    static std::string GetFinishingVibranceMinusLutGuid();
    static std::string GetFinishingVibrancePlusLutGuid();

    // 1. core group: int32 0/1 switches and their values
    int32_t ASSOn;
    int32_t tintOn;
    int32_t tintMethod;
    float tintScale;
    int32_t TCCOn;
    int32_t TCC;
    int32_t exposureOn;
    int32_t aggressive;
    int32_t governor;
    int32_t strength;
    int32_t contrastOn;
    float contrast;
    int32_t sharpenOn;
    float shrp_scal_1;
    int32_t skinToneCorrectionOn;
    int32_t iSkinToneReserved;
    float skinToneScale;
    int32_t DCFOn;
    int32_t DCF;
    int32_t lightDiffusionOn;
    int32_t noiseRemovalOn;
    int32_t presetNumber;
    int32_t noiseStrength;
    int32_t noiseDetail;
    int32_t iNoiseSensitivity;
    // 2. ISO of the source image, -1 when unknown
    int32_t iISO;
    // 3.
    int32_t redeye;
    int32_t lvOpacity;
    int32_t contrastMode;
    bool skinDepthOn;
    int32_t skinDepth;
    int32_t skinDepthBias;
    // 4. face group
    bool fbSmoothOn;
    int32_t fbSmooth;
    int32_t fbSmoothMode;
    int32_t fbSmoothType;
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
    bool bComplexionAdjustment;
    bool fbBlemishOn;
    int32_t fbBlemish;
    bool fbDeflashOn;
    int32_t fbDeflash;
    int32_t fbCatchlightMode;
    int32_t iDynamicRangeMode;
    bool fbSkinToningOn;
    int32_t fbSkinToning;
    int32_t fbSkinToningMode;
    int32_t fbSkinToningType;
    bool fbBlushOn;
    int32_t fbBlush;
    bool fbLipSharpOn;
    int32_t fbLipSharp;
    int32_t fbLipSharpType;
    // 5. make-up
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
    // 6. looks and colour (an all-zero GUID means no table)
    LMV_GUID inLUT;
    LMV_GUID outLUT;
    int32_t iOutLUTstrength;
    int32_t iInLUTstrength;
    uint32_t colorSkinToning;
    uint32_t colorBlush;
    int32_t iBlackEnhance;
    bool bFAE;
    bool bPreprocessEV;
    int32_t iPreprocessEV;
    bool bBuiltinOutLutVibrancy;
    int32_t iBuiltinOutLutVibrancy;
    bool bBuiltinInLutSky;
    LMV_GUID guidBuiltinInlutSky;
    int32_t iBuiltinInLutSky;
    bool bBuiltinInLutFoliage;
    LMV_GUID guidBuiltinInlutFoliageGreen;
    int32_t iBuiltinInLutFoliageGreen;
    LMV_GUID guidBuiltinInlutFoliageBrown;
    int32_t iBuiltinInLutFoliageBrown;
    int32_t iLightDiffusion;
    int32_t iFidelity;
    bool bNeutralDensity;
    int32_t iNeutralDensity;
    // 7. quick corrections and finishing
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
    uint32_t bgm_colorTarget;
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
    bool bgm_bEnabled;
    bool bFinishPositiveContrast;
    // 8. background and tone
    int32_t bgm_iBG;
    int32_t bgm_iFG;
    int32_t bgm_iTolerance;
    int32_t bgm_iMaskLevel;
    int32_t bgm_iExposure;
    int32_t bgm_iMinRegion;
    int32_t iHighlightPreservation;
    bool bHighlightPreservation;
    int32_t iLocalContrast;
    bool bLocalContrast;
    bool bDynamic;
    int32_t iDynamic;
    int32_t iDynamicLMVStackMode;
    int32_t iDynamicWB;
    // 9. loaded tables, shared by copies and never freed here (see LMVLutSlot)
    void* lutHandles[LUT_SLOT_COUNT];
    // 10. set by SetToDefault, cleared by CopyParams: a defaults-only set equals nothing
    bool bDefaultsOnly;
};
