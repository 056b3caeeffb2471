// The range of every number a preset's text holds, in the file's own unit (hundredths as whole
// hundredths, one-based choices one-based): what the control that edits the field allows, or, for
// a field no control edits, how far the engine uses it. One table for the application's reader
// and the engine's own, which links no Qt. Names not listed are flags, guids or text.
#pragma once

#include <climits>
#include <cstring>

namespace lmv {

struct PresetRange {
    const char* name;  // the element
    double low;        // in the file's own unit, the number as the text writes it
    double high;
};

inline constexpr double kPresetWord = 4294967295.0;  // an ARGB colour

inline constexpr PresetRange kPresetRanges[] = {
    // The correction: its sliders, spin boxes and choices.
    {"TCC", -1, 199},  // vibrancy 0..200, written less one
    {"aggressive", 0, 2},
    {"governor", 0, 200},
    {"strength", 0, 200},
    {"contrast", 0, 100},   // hundredths
    {"tintScale", 0, 150},  // hundredths: the tint slider's 0..100 times 1.5
    {"shrp_scal_1", 0, 2},
    {"skinToneScale", 0, 1},
    {"DCF", 0, 1},
    {"iFidelity", 0, 100},
    {"presetNumber", 0, 4},
    {"noiseStrength", -30, 30},
    {"noiseDetail", -5, 5},
    {"whiteBalanceType", 0, 3},
    {"tintMethod", 0, 3},
    {"contrastMode", 0, 1},
    {"skinDepth", 0, 200},
    {"skinDepthBias", 0, 5},
    {"iLightDiffusion", 0, 100},
    {"fbSmooth", 0, 100},
    {"fbEyeEnlarge", 0, 100},
    {"fbEyeEnhance", 0, 100},
    {"fbTeeth", 0, 100},
    {"fbEyeCircles", 0, 100},
    {"fbCatchlight", 0, 100},
    {"fbFaceSlim", 0, 100},
    {"fbBlemish", 0, 100},
    {"fbDeflash", 0, 100},
    {"fbSkinToning", 0, 100},
    {"fbLipSharp", 0, 100},
    {"fbBlush", 0, 100},
    {"fbMascara", 0, 100},
    {"fbEyeshadow", 0, 100},
    {"fbEyeliner", 0, 100},
    {"fbLipstick", 0, 100},
    {"fbLipliner", 0, 100},
    // Choices written one-based; 0 is the "none" a list without a choice writes.
    {"fbSmoothMode", 0, 2},
    {"fbSkinToningMode", 0, 2},
    {"fbSmoothType", 0, 3},
    {"fbLipSharpType", 0, 3},
    {"fbSkinToningType", 0, 5},  // four types and the own colour
    {"fbCatchlightMode", 0, 5},  // five shapes
    {"fbMascaraBottomType", 0, 5},
    {"fbMascaraTopType", 0, 5},
    {"fbEyelinerType", 0, 5},
    {"fbEyeshadowType", 0, 5},
    {"lvOpacity", -1, 100},  // -1: no opacity of its own
    {"iDynamicRangeMode", INT_MIN, INT_MAX},  // only compared with 1 and 2: any other means always
    {"iBlackEnhance", 0, 25},
    {"iHighlightPreservation", 0, 100},
    {"iLocalContrast", 0, 50},
    {"iFinishPositiveContrast", 0, 200},
    {"iPreprocessEV", -120, 120},  // +-5 EV: twentieths of an EV past the first 20
    {"iNeutralDensity", 0, 200},
    {"iBuiltinOutLutVibrancy", 0, 100},
    {"iInLUTstrength", 0, 200},
    {"iOutLUTstrength", 0, 200},
    {"iBuiltinInLutSky", 0, 200},  // the colour panel's 0..100, a graduated filter's 0..200
    {"iBuiltinInLutFoliageGreen", 0, 200},
    {"iBuiltinInLutFoliageBrown", 0, 200},
    {"iDeltaR", -100, 100},
    {"iDeltaG", -100, 100},
    {"iDeltaB", -100, 100},
    {"iDynamic", 0, 100},
    {"iDynamicLMVStackMode", 0, 3},
    {"iDynamicWB", 0, 100},
    {"bgm_iBG", 0, 100},
    {"bgm_iFG", 0, 100},
    {"bgm_iTolerance", 0, 99},
    {"bgm_iExposure", -25, 25},
    {"redeye", 0, 1},
    {"colorSkinToning", 0, kPresetWord},
    {"colorBlush", 0, kPresetWord},
    {"colorEyeshadowHi", 0, kPresetWord},
    {"colorEyeshadowMed", 0, kPresetWord},
    {"colorEyeshadowLo", 0, kPresetWord},
    {"colorLipstick", 0, kPresetWord},
    {"colorLipLiner", 0, kPresetWord},
    // A correction layer: the finishing tools' -100..100 and its mask.
    {"iFinishTemp", -100, 100},
    {"iFinishTint", -100, 100},
    {"iFinishExposure", -100, 100},
    {"iFinishBlacks", -100, 100},
    {"iFinishShadows", -100, 100},
    {"iFinishHighlights", -100, 100},
    {"iFinishWhites", -100, 100},
    {"iFinishSaturation", -100, 100},
    {"iFinishVibrancy", -100, 100},
    {"iFinishContrast", -100, 100},
    {"mask.type", 0, 4},
    {"mask.centerX", 0, 1},  // a point of the picture
    {"mask.centerY", 0, 1},
    {"mask.width", 0, 2},  // a radial mask's diagonal reaches 2
    {"mask.height", 0, 2},
    {"mask.radius", 0, 2},
    {"mask.feather", 0, 1},
    {"mask.angle", -90, 90},
    {"mask.transparency", 0, 1},
};

// The range of an element; null for a name the table does not hold.
inline const PresetRange* presetRangeOf(const char* name)
{
    if (!name)
        return nullptr;
    for (const PresetRange& r : kPresetRanges)
        if (std::strcmp(r.name, name) == 0)
            return &r;
    return nullptr;
}

}  // namespace lmv
