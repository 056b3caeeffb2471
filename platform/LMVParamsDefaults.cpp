/*
 * Fills a caller's LMVParams record with one of two starting states: a full set of correction
 * values, or a record that is zero but for one field. Both functions replace the whole record and
 * ignore a null pointer. Changes on top must therefore come after the call, as
 * DefaultCorrectionStack does with its group switches.
 */
#include "LMVParamsDefaults.h"

#include "ParametersLV.h"

#include <cstring>

void initializeDefaultParams(LMVParams* params)
{
    if (!params)
        return;
    // Value-initialised, so a field not assigned below ends up zero, false or null. The caller's
    // record stays untouched until the final copy, after both GUID texts have been parsed.
    LMVParams d{};
    d.ASSOn = true;
    d.tintMethod = 1;
    d.exposureOn = true;
    d.governor = 50;
    d.strength = 100;
    d.contrastOn = true;
    d.contrast = 0.5f;
    d.sharpenOn = true;
    d.shrp_scal_1 = 0.5f;
    d.skinToneScale = 1.0f;
    d.noiseRemovalOn = true;
    // Must be written out: the zeroed record would hold 0, a different value from -1.
    d.iNoiseSensitivity = -1;
    d.redeye = 1;
    d.lvOpacity = 100;
    d.skinDepth = 100;
    d.skinDepthBias = 2;
    d.fbSmoothOn = true;
    d.fbSmooth = 50;
    d.fbSmoothMode = 1;
    d.fbTeeth = d.fbFaceSlim = d.fbEyeEnhance = d.fbEyeEnlarge = d.fbEyeCircles = 50;
    d.fbCatchlight = d.fbBlemish = d.fbDeflash = 50;
    d.fbCatchlightMode = 1;
    d.fbSmoothType = 1;
    d.fbSkinToning = 50;
    d.fbSkinToningMode = 1;
    d.fbSkinToningType = 2;
    d.fbBlush = 50;
    d.fbLipSharp = 50;
    d.fbLipSharpType = 1;
    d.iDynamicRangeMode = 1;
    d.iOutLUTstrength = 100;
    d.iInLUTstrength = 100;
    d.colorSkinToning = 0xfff5bca9;
    d.colorBlush = 0xfffd7171;
    d.iBlackEnhance = 12;
    d.fbMascara = d.fbEyeshadow = d.fbEyeliner = d.fbLipstick = d.fbLipliner = 50;
    d.fbMascaraType1 = d.fbMascaraType2 = d.fbEyeshadowType = d.fbEyelinerType = 1;
    d.colorEyeshadowHi = 0xfffacbac;
    d.colorEyeshadowMed = 0xffff8284;
    d.colorEyeshadowLo = 0xff401f1a;
    d.colorLipstick = 0xffff5655;
    d.colorLipLiner = 0xff960000;
    d.bFAE = true;
    d.iBuiltinOutLutVibrancy = 10;
    d.iBuiltinInLutSky = 50;
    d.iNeutralDensity = 70;
    d.guidBuiltinInlutFoliageGreen = ParametersLV::guidFromString("7215dd55be396c262099798f7d37f084");
    d.iBuiltinInLutFoliageGreen = 10;
    d.guidBuiltinInlutFoliageBrown = ParametersLV::guidFromString("a5dc5b180d3e730407cdf780dd7e3a8c");
    d.iBuiltinInLutFoliageBrown = 10;
    d.iLightDiffusion = 50;
    d.iFidelity = 50;
    d.bgm_iBG = 90;
    d.bgm_iFG = 20;
    d.bgm_iTolerance = 8;
    d.bgm_iMaskLevel = 32;
    d.bgm_iMinRegion = 100;
    d.iHighlightPreservation = 50;
    d.iLocalContrast = 20;
    d.iDynamicWB = 100;
    *params = d;
}

void initializeEmptyParams(LMVParams* params)
{
    if (!params)
        return;
    std::memset(params, 0, sizeof *params);
    // Has to follow the memset, which would set it back to 0; an empty record thus shares its
    // lvOpacity of 100 with the default one.
    params->lvOpacity = 100;
}
