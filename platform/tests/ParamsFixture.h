// Test fixture: every field of a parameter record set to a value of its own, so a field
// that a conversion drops or swaps shows up in a byte comparison.
#pragma once

#include "LMVRecords.h"

#include <cstring>

// `parity` alternates the switches that no group gates differently (0 or 1); group
// switches and the LUT presence flags stay on so nothing is gated away.
inline LMVParams distinctParams(int parity)
{
    LMVParams p;
    // Clears the padding as well as the fields, so that a byte comparison does not trip over
    // leftover stack contents. A field this function does not set stays zero, and a conversion
    // that loses it goes unnoticed.
    std::memset(&p, 0, sizeof p);
    // The number in a switch is its place in this list. Even places are on with parity 0, odd ones
    // with parity 1: for ASSOn (1), parity 0 gives 1 % 2 = 1, so off, and parity 1 gives 2 % 2 =
    // 0, so on. Running both parities puts such a switch in both states, which catches a
    // conversion that leaves it stuck at either.
    p.ASSOn = (((1) + parity) % 2) == 0;
    p.tintOn = (((2) + parity) % 2) == 0;
    // Whole numbers are mostly 1000 plus the place, which keeps them distinct and too large for a
    // byte: 1003 cut to eight bits would come out as 235.
    p.tintMethod = 1003;
    // A quarter is exact in binary floating point, so 4.25 survives a float copy bit for bit,
    // while a detour through an integer would leave 4.
    p.tintScale = 4.25f;
    p.TCCOn = (((5) + parity) % 2) == 0;
    p.TCC = 1006;
    p.exposureOn = (((7) + parity) % 2) == 0;
    p.aggressive = 1008;
    p.governor = 1009;
    p.strength = 1010;
    p.contrastOn = (((11) + parity) % 2) == 0;
    p.contrast = 12.25f;
    p.sharpenOn = (((13) + parity) % 2) == 0;
    p.shrp_scal_1 = 14.25f;
    p.skinToneCorrectionOn = (((15) + parity) % 2) == 0;
    p.iSkinToneReserved = 1016;
    p.skinToneScale = 17.25f;
    p.DCFOn = (((18) + parity) % 2) == 0;
    p.DCF = 1019;
    p.lightDiffusionOn = (((20) + parity) % 2) == 0;
    p.noiseRemovalOn = (((21) + parity) % 2) == 0;
    p.presetNumber = 1022;
    p.noiseStrength = 1023;
    p.noiseDetail = 1024;
    p.iNoiseSensitivity = 1025;
    p.redeye = 1;
    p.lvOpacity = 1027;
    p.contrastMode = 1028;
    p.skinDepthOn = (((29) + parity) % 2) == 0;
    p.skinDepth = 1030;
    p.skinDepthBias = 1031;
    p.fbSmoothOn = (((32) + parity) % 2) == 0;
    p.fbSmooth = 1033;
    p.fbSmoothMode = 1034;
    // An amount keeps its value while its switch is off: with parity 0 fbTeethOn (35) is off and
    // fbTeeth is still 1036, so a conversion that zeroes the amounts of disabled effects shows up.
    p.fbTeethOn = (((35) + parity) % 2) == 0;
    p.fbTeeth = 1036;
    p.fbFaceSlimOn = (((37) + parity) % 2) == 0;
    p.fbFaceSlim = 1038;
    p.fbEyeEnhanceOn = (((39) + parity) % 2) == 0;
    p.fbEyeEnhance = 1040;
    p.fbEyeEnlargeOn = (((41) + parity) % 2) == 0;
    p.fbEyeEnlarge = 1042;
    p.fbEyeCirclesOn = (((43) + parity) % 2) == 0;
    p.fbEyeCircles = 1044;
    p.fbCatchlightOn = (((45) + parity) % 2) == 0;
    p.fbCatchlight = 1046;
    p.fbBlemishOn = (((47) + parity) % 2) == 0;
    p.fbBlemish = 1048;
    p.fbDeflashOn = (((49) + parity) % 2) == 0;
    p.fbDeflash = 1050;
    p.fbCatchlightMode = 1051;
    p.fbSmoothType = 1052;
    p.fbSkinToningOn = (((53) + parity) % 2) == 0;
    p.fbSkinToning = 1054;
    p.fbSkinToningMode = 1055;
    p.fbSkinToningType = 1056;
    p.fbBlushOn = (((57) + parity) % 2) == 0;
    p.fbBlush = 1058;
    p.fbLipSharpOn = (((59) + parity) % 2) == 0;
    p.fbLipSharp = 1060;
    p.fbLipSharpType = 1061;
    p.bComplexionAdjustment = (((62) + parity) % 2) == 0;
    p.iDynamicRangeMode = 1063;
    // Byte k holds 64 + k, so the bytes differ among themselves and a reordering shows. The run
    // for outLUT starts at 66 and overlaps this one, yet differs from it at every index, so
    // exchanging the two shows as well.
    for (int k = 0; k < 16; ++k)
        p.inLUT.bytes[k] = static_cast<unsigned char>(64 + k);
    p.binLUT = true;
    for (int k = 0; k < 16; ++k)
        p.outLUT.bytes[k] = static_cast<unsigned char>(66 + k);
    p.boutLUT = true;
    p.iOutLUTstrength = 1068;
    p.iInLUTstrength = 1069;
    // The top byte A0 sets the highest bit, so a colour cut to 24 bits visibly loses it. The place
    // sits in the low byte: 70 gives 0xA0000046.
    p.colorSkinToning = 0xA0000000u + 70u;
    p.colorBlush = 0xA0000000u + 71u;
    p.iBlackEnhance = 1072;
    p.fbMascaraOn = (((73) + parity) % 2) == 0;
    p.fbMascara = 1074;
    p.fbEyeshadowOn = (((75) + parity) % 2) == 0;
    p.fbEyeshadow = 1076;
    p.fbEyelinerOn = (((77) + parity) % 2) == 0;
    p.fbEyeliner = 1078;
    p.fbLipstickOn = (((79) + parity) % 2) == 0;
    p.fbLipstick = 1080;
    p.fbLiplinerON = (((81) + parity) % 2) == 0;
    p.fbLipliner = 1082;
    p.fbMascaraType1 = 1083;
    p.fbMascaraType2 = 1084;
    p.fbEyeshadowType = 1085;
    p.fbEyelinerType = 1086;
    p.colorEyeshadowHi = 0xA0000000u + 87u;
    p.colorEyeshadowMed = 0xA0000000u + 88u;
    p.colorEyeshadowLo = 0xA0000000u + 89u;
    p.colorLipstick = 0xA0000000u + 90u;
    p.colorLipLiner = 0xA0000000u + 91u;
    p.bGroupTone = true;
    p.bGroupColor = true;
    p.bGroupDetails = true;
    p.bGroupFace = true;
    p.bGroupEyes = true;
    p.bGroupSkin = true;
    p.bGroupMakeup = true;
    p.bGroupLooks = true;
    p.bGroupPreprocess = true;
    p.bGroupQuickCorrect = true;
    p.bGroupFinishing = true;
    // The group switches above take up places 92 to 102 without writing them, so the count goes on
    // at 103.
    p.bFAE = (((103) + parity) % 2) == 0;
    p.bPreprocessEV = (((104) + parity) % 2) == 0;
    p.iPreprocessEV = 1105;
    p.bBuiltinOutLutVibrancy = (((106) + parity) % 2) == 0;
    p.iBuiltinOutLutVibrancy = 1107;
    p.bBuiltinInLutSky = (((108) + parity) % 2) == 0;
    // The three built-in table identifiers start at 109, 114 and 116. The highest byte is 116 + 15
    // = 131, so the cast does not wrap.
    for (int k = 0; k < 16; ++k)
        p.guidBuiltinInlutSky.bytes[k] = static_cast<unsigned char>(109 + k);
    p.iBuiltinInLutSky = 1110;
    p.bNeutralDensity = (((111) + parity) % 2) == 0;
    p.iNeutralDensity = 1112;
    p.bBuiltinInLutFoliage = (((113) + parity) % 2) == 0;
    for (int k = 0; k < 16; ++k)
        p.guidBuiltinInlutFoliageGreen.bytes[k] = static_cast<unsigned char>(114 + k);
    p.iBuiltinInLutFoliageGreen = 1115;
    for (int k = 0; k < 16; ++k)
        p.guidBuiltinInlutFoliageBrown.bytes[k] = static_cast<unsigned char>(116 + k);
    p.iBuiltinInLutFoliageBrown = 1117;
    p.iLightDiffusion = 1118;
    p.iFidelity = 1119;
    p.iDeltaR = 1120;
    p.iDeltaG = 1121;
    p.iDeltaB = 1122;
    p.iFinishTemp = 1123;
    p.iFinishTint = 1124;
    p.iFinishExposure = 1125;
    p.iFinishBlacks = 1126;
    p.iFinishShadows = 1127;
    p.iFinishHighlights = 1128;
    p.iFinishWhites = 1129;
    p.iFinishSaturation = 1130;
    p.iFinishVibrancy = 1131;
    p.iFinishContrast = 1132;
    p.iFinishPositiveContrast = 1133;
    // These switches repeat the order of the finishing amounts above, eleven places later:
    // iFinishTemp is 1123 and bFinishTemp uses 134. Neighbours alternate, so a shift by one slot
    // changes them.
    p.bFinishTemp = (((134) + parity) % 2) == 0;
    p.bFinishTint = (((135) + parity) % 2) == 0;
    p.bFinishExposure = (((136) + parity) % 2) == 0;
    p.bFinishBlacks = (((137) + parity) % 2) == 0;
    p.bFinishShadows = (((138) + parity) % 2) == 0;
    p.bFinishHighlights = (((139) + parity) % 2) == 0;
    p.bFinishWhites = (((140) + parity) % 2) == 0;
    p.bFinishSaturation = (((141) + parity) % 2) == 0;
    p.bFinishVibrancy = (((142) + parity) % 2) == 0;
    p.bFinishContrast = (((143) + parity) % 2) == 0;
    p.bFinishPositiveContrast = (((144) + parity) % 2) == 0;
    p.bgm_bEnabled = (((145) + parity) % 2) == 0;
    p.bgm_colorTarget = 0xA0000000u + 146u;
    p.bgm_iBG = 1147;
    p.bgm_iFG = 1148;
    p.bgm_iTolerance = 1149;
    p.bgm_iMaskLevel = 1150;
    p.bgm_iExposure = 1151;
    p.bgm_iMinRegion = 1152;
    // Place 153 is skipped; the values have to differ, not to run without gaps.
    p.iHighlightPreservation = 1154;
    p.bHighlightPreservation = (((155) + parity) % 2) == 0;
    p.iLocalContrast = 1156;
    p.bLocalContrast = (((157) + parity) % 2) == 0;
    p.bDynamic = (((158) + parity) % 2) == 0;
    p.iDynamic = 1159;
    p.iDynamicLMVStackMode = 1160;
    // A field added to the record needs a line here with an unused value, such as 1162.
    p.iDynamicWB = 1161;
    return p;
}
