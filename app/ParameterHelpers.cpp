/*
 * Compares parameter records, tests which corrections are in use and scales a whole record by one
 * overall strength. The scaling path starts in uberParams: uberWithOffset turns strength and
 * offset into a percentage, 100 is subtracted to get a signed shift, and uber moves each level
 * within its range, mostly with the upper end from paramMax. The functions keep no state between
 * calls. Except for groupIsOn, those that take a record by pointer expect it to be non-null.
 */
#include "ParameterHelpers.h"

#include "LmvImageState.h"
#include "ParametersLV.h"

#include <algorithm>
#include <cstring>

// Compares the raw bytes; the look comparisons in the LMVParams equality below rest on this.
bool operator==(const LMV_GUID& a, const LMV_GUID& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

namespace {

// A correction flag counts only where its group's switch lets it take effect.
bool effective(bool flag, bool group)
{
    return flag && group;
}

}  // namespace

// Returns at the first difference, in the numbered steps below. A new field in LMVParams takes no
// part until it is added to one of them, so two records that differ only there would count as
// equal.
bool operator==(const LMVParams& a, const LMVParams& b)
{
    // 1. the group switches
    if (a.bGroupTone != b.bGroupTone || a.bGroupColor != b.bGroupColor || a.bGroupDetails != b.bGroupDetails ||
        a.bGroupFace != b.bGroupFace || a.bGroupEyes != b.bGroupEyes || a.bGroupSkin != b.bGroupSkin ||
        a.bGroupMakeup != b.bGroupMakeup || a.bGroupLooks != b.bGroupLooks ||
        a.bGroupPreprocess != b.bGroupPreprocess || a.bGroupFinishing != b.bGroupFinishing)
        return false;

    // 2. correction flags as they take effect
#define LMV_EFFECTIVE(flag, group) \
    if (effective(a.flag, a.group) != effective(b.flag, b.group)) \
        return false;
    // The group switches are already known to match here, so a flag counts only if its group is on
    // in both records. With bGroupTone off in both, contrastOn set in one and clear in the other
    // makes no difference.
    LMV_EFFECTIVE(contrastOn, bGroupTone)
    LMV_EFFECTIVE(exposureOn, bGroupTone)
    LMV_EFFECTIVE(skinDepthOn, bGroupTone)
    LMV_EFFECTIVE(lightDiffusionOn, bGroupTone)
    LMV_EFFECTIVE(bHighlightPreservation, bGroupTone)
    LMV_EFFECTIVE(bLocalContrast, bGroupTone)
    LMV_EFFECTIVE(DCFOn, bGroupColor)
    LMV_EFFECTIVE(TCCOn, bGroupColor)
    LMV_EFFECTIVE(tintOn, bGroupColor)
    LMV_EFFECTIVE(bBuiltinOutLutVibrancy, bGroupColor)
    LMV_EFFECTIVE(bBuiltinInLutSky, bGroupColor)
    LMV_EFFECTIVE(bBuiltinInLutFoliage, bGroupColor)
    LMV_EFFECTIVE(noiseRemovalOn, bGroupDetails)
    LMV_EFFECTIVE(sharpenOn, bGroupDetails)
    LMV_EFFECTIVE(fbTeethOn, bGroupFace)
    LMV_EFFECTIVE(fbFaceSlimOn, bGroupFace)
    LMV_EFFECTIVE(fbLipSharpOn, bGroupFace)
    LMV_EFFECTIVE(fbEyeEnhanceOn, bGroupEyes)
    LMV_EFFECTIVE(fbEyeEnlargeOn, bGroupEyes)
    LMV_EFFECTIVE(fbEyeCirclesOn, bGroupEyes)
    LMV_EFFECTIVE(fbCatchlightOn, bGroupEyes)
    LMV_EFFECTIVE(fbBlemishOn, bGroupSkin)
    LMV_EFFECTIVE(fbSmoothOn, bGroupSkin)
    LMV_EFFECTIVE(skinToneCorrectionOn, bGroupSkin)
    LMV_EFFECTIVE(fbDeflashOn, bGroupSkin)
    LMV_EFFECTIVE(fbBlushOn, bGroupMakeup)
    LMV_EFFECTIVE(fbSkinToningOn, bGroupMakeup)
    LMV_EFFECTIVE(boutLUT, bGroupLooks)
    LMV_EFFECTIVE(binLUT, bGroupPreprocess)
    LMV_EFFECTIVE(bPreprocessEV, bGroupPreprocess)
    LMV_EFFECTIVE(bNeutralDensity, bGroupPreprocess)
#undef LMV_EFFECTIVE

    // 3. red eye: only whether it is 1, and only under the first record's Eyes switch
    if (a.bGroupEyes && (a.redeye == 1) != (b.redeye == 1))
        return false;

    // 4. automatic strength selection decides which strength fields count
    if (a.ASSOn != b.ASSOn)
        return false;
    // With ASSOn set in both, strengths of 50 and 80 still compare equal as long as aggressive and
    // governor match. With it clear, only strength counts and the other two are ignored.
    if (a.ASSOn) {
        if (a.aggressive != b.aggressive || a.governor != b.governor)
            return false;
    } else if (a.strength != b.strength) {
        return false;
    }

    // 5. quick corrections only when either record has one
    if (a.iDeltaR || a.iDeltaG || a.iDeltaB || b.iDeltaR || b.iDeltaG || b.iDeltaB) {
        // bGroupQuickCorrect is left out of step 1 because it counts only here: with all six
        // deltas at 0, records whose switches differ are still equal.
        if (a.bGroupQuickCorrect != b.bGroupQuickCorrect || a.iDeltaR != b.iDeltaR || a.iDeltaG != b.iDeltaG ||
            a.iDeltaB != b.iDeltaB)
            return false;
    }

    // 6. looks
    if (a.bBuiltinInLutFoliage &&
        (a.guidBuiltinInlutFoliageGreen != b.guidBuiltinInlutFoliageGreen ||
         a.guidBuiltinInlutFoliageBrown != b.guidBuiltinInlutFoliageBrown))
        return false;
    // These identifiers count whether or not their look is switched on, unlike the foliage pair
    // above.
    if (a.guidBuiltinInlutSky != b.guidBuiltinInlutSky || a.inLUT != b.inLUT || a.outLUT != b.outLUT)
        return false;

    // 7. everything else plainly (8: iNoiseSensitivity, bgm_iMaskLevel and bgm_iMinRegion are
    // working values of the analysis, not settings)
#define LMV_SAME(f) \
    if (a.f != b.f) \
        return false;
    // Levels count even while their correction is off: fbTeeth of 30 against 40 makes the records
    // differ although fbTeethOn is clear in both. The flags in this list, such as fbMascaraOn, are
    // compared as they stand, without a group switch.
    LMV_SAME(tintMethod) LMV_SAME(tintScale) LMV_SAME(TCC) LMV_SAME(contrast) LMV_SAME(shrp_scal_1)
    LMV_SAME(skinToneScale) LMV_SAME(DCF) LMV_SAME(presetNumber) LMV_SAME(noiseStrength) LMV_SAME(noiseDetail)
    LMV_SAME(lvOpacity) LMV_SAME(contrastMode) LMV_SAME(skinDepth) LMV_SAME(skinDepthBias) LMV_SAME(fbSmooth)
    LMV_SAME(fbSmoothMode) LMV_SAME(fbSmoothType) LMV_SAME(fbTeeth) LMV_SAME(fbFaceSlim) LMV_SAME(fbEyeEnhance)
    LMV_SAME(fbEyeEnlarge) LMV_SAME(fbEyeCircles) LMV_SAME(fbCatchlight) LMV_SAME(fbCatchlightMode)
    LMV_SAME(fbBlemish) LMV_SAME(fbDeflash) LMV_SAME(fbSkinToning) LMV_SAME(fbSkinToningMode)
    LMV_SAME(fbSkinToningType) LMV_SAME(fbBlush) LMV_SAME(fbLipSharp) LMV_SAME(fbLipSharpType)
    LMV_SAME(bComplexionAdjustment) LMV_SAME(iDynamicRangeMode) LMV_SAME(iOutLUTstrength)
    LMV_SAME(iInLUTstrength) LMV_SAME(colorSkinToning) LMV_SAME(colorBlush) LMV_SAME(iBlackEnhance) LMV_SAME(bFAE)
    LMV_SAME(iPreprocessEV) LMV_SAME(iBuiltinOutLutVibrancy) LMV_SAME(iBuiltinInLutSky) LMV_SAME(iNeutralDensity)
    LMV_SAME(iBuiltinInLutFoliageGreen) LMV_SAME(iBuiltinInLutFoliageBrown) LMV_SAME(iLightDiffusion)
    LMV_SAME(iFidelity)
    LMV_SAME(iFinishTemp) LMV_SAME(iFinishTint) LMV_SAME(iFinishExposure) LMV_SAME(iFinishBlacks)
    LMV_SAME(iFinishShadows) LMV_SAME(iFinishHighlights) LMV_SAME(iFinishWhites) LMV_SAME(iFinishSaturation)
    LMV_SAME(iFinishVibrancy) LMV_SAME(iFinishContrast)
    LMV_SAME(bFinishTemp) LMV_SAME(bFinishTint) LMV_SAME(bFinishExposure) LMV_SAME(bFinishBlacks)
    LMV_SAME(bFinishShadows) LMV_SAME(bFinishHighlights) LMV_SAME(bFinishWhites) LMV_SAME(bFinishSaturation)
    LMV_SAME(bFinishVibrancy) LMV_SAME(bFinishContrast)
    LMV_SAME(iFinishPositiveContrast) LMV_SAME(bFinishPositiveContrast)
    LMV_SAME(bgm_iBG) LMV_SAME(bgm_iFG) LMV_SAME(bgm_iTolerance) LMV_SAME(bgm_iExposure)
    LMV_SAME(iHighlightPreservation) LMV_SAME(iLocalContrast) LMV_SAME(iDynamic) LMV_SAME(bDynamic)
    LMV_SAME(iDynamicLMVStackMode) LMV_SAME(iDynamicWB)
    LMV_SAME(iSkinToneReserved)
    LMV_SAME(fbMascaraOn) LMV_SAME(fbMascara) LMV_SAME(fbEyeshadowOn) LMV_SAME(fbEyeshadow)
    LMV_SAME(fbEyelinerOn) LMV_SAME(fbEyeliner) LMV_SAME(fbLipstickOn) LMV_SAME(fbLipstick)
    LMV_SAME(fbLiplinerON) LMV_SAME(fbLipliner)
    LMV_SAME(fbMascaraType1) LMV_SAME(fbMascaraType2) LMV_SAME(fbEyeshadowType) LMV_SAME(fbEyelinerType)
    LMV_SAME(colorEyeshadowHi) LMV_SAME(colorEyeshadowMed) LMV_SAME(colorEyeshadowLo) LMV_SAME(colorLipstick)
    LMV_SAME(colorLipLiner)
    LMV_SAME(bgm_bEnabled) LMV_SAME(bgm_colorTarget) LMV_SAME(bSkip)
#undef LMV_SAME
    return true;
}

// Floating-point fields are compared exactly, so a value that changed slightly through rounding
// makes the records differ.
bool operator==(const LMVRAWParams& a, const LMVRAWParams& b)
{
    // iBitDepth only selects how the raw bridge delivers the pixels.
    return a.bUseParams == b.bUseParams && a.bLensCorrection == b.bLensCorrection && a.dBlacks == b.dBlacks &&
           a.bExposure == b.bExposure && a.fExposure == b.fExposure && a.bHighlights == b.bHighlights &&
           a.iHighlights == b.iHighlights && a.iHighlightRange == b.iHighlightRange &&
           a.bFillLight == b.bFillLight && a.dFillLight == b.dFillLight && a.dFillRange == b.dFillRange &&
           a.iContrast == b.iContrast && a.iSharpen == b.iSharpen && a.bWB == b.bWB && a.iWB == b.iWB &&
           a.iProfile == b.iProfile && a.iCustomWBX == b.iCustomWBX && a.iCustomWBY == b.iCustomWBY &&
           a.iTint == b.iTint && a.iTemperature == b.iTemperature && a.bPreview == b.bPreview;
}

// Only the switches are cleared. The correction flags and levels stay, so switching a group back
// on brings its earlier settings back into effect.
void disableAllProcessingGroups(LMVParams* p)
{
    p->bGroupTone = p->bGroupColor = p->bGroupDetails = p->bGroupFace = p->bGroupEyes = false;
    p->bGroupSkin = p->bGroupMakeup = p->bGroupLooks = p->bGroupPreprocess = p->bGroupQuickCorrect = false;
    p->bGroupFinishing = false;
}

bool groupIsOn(const char* group, const LMVParams* p)
{
    if (!group || !p)
        return false;
    // The match is exact and case-sensitive: "tone" is not "Tone" and ends in the final false.
    const auto is = [group](const char* name) { return std::strcmp(group, name) == 0; };
    if (is("Tone"))
        return p->contrastOn || p->exposureOn || p->skinDepthOn || p->lightDiffusionOn ||
               p->bFinishPositiveContrast || p->bHighlightPreservation || p->bLocalContrast;
    if (is("Color"))
        return p->DCFOn || p->TCCOn || p->tintOn || p->bBuiltinOutLutVibrancy || p->bBuiltinInLutSky ||
               p->bBuiltinInLutFoliage;
    if (is("Details"))
        return p->noiseRemovalOn || p->sharpenOn;
    if (is("Face"))
        return p->fbTeethOn || p->fbFaceSlimOn || p->fbLipSharpOn;
    // Red eye counts only at the value 1, as in the equality above; any other value is treated as
    // off.
    if (is("Eyes"))
        return p->fbEyeEnhanceOn || p->fbEyeEnlargeOn || p->fbEyeCirclesOn || p->fbCatchlightOn || p->redeye == 1;
    if (is("Skin"))
        return p->fbBlemishOn || p->fbSmoothOn || p->skinToneCorrectionOn || p->fbDeflashOn;
    if (is("Makeup"))
        return p->fbBlushOn || p->fbSkinToningOn;
    if (is("Looks"))
        return p->boutLUT;
    if (is("Preprocess"))
        return p->binLUT || p->bPreprocessEV || p->bNeutralDensity;
    // Quick corrections have no flags of their own, so a delta other than 0, positive or negative,
    // is what makes the group on.
    if (is("QuickCorrect"))
        return p->iDeltaR != 0 || p->iDeltaG != 0 || p->iDeltaB != 0;
    return false;
}

// Tells whether the settings include a correction from the face-related groups that would have an
// effect. In contrast to groupIsOn, the group switch must be on too, and the level must be above
// 0.
bool dependsOnFacelist(const LMVParams* p)
{
    // A correction that is ticked but set to level 0 does not count.
    const auto on = [](bool flag, int level) { return flag && level > 0; };
    if (p->bGroupSkin && (on(p->fbSmoothOn, p->fbSmooth) || on(p->fbBlemishOn, p->fbBlemish) ||
                          on(p->fbDeflashOn, p->fbDeflash)))
        return true;
    if (p->bGroupMakeup && (on(p->fbSkinToningOn, p->fbSkinToning) || on(p->fbBlushOn, p->fbBlush)))
        return true;
    if (p->bGroupFace && (on(p->fbLipSharpOn, p->fbLipSharp) || on(p->fbTeethOn, p->fbTeeth) ||
                          on(p->fbFaceSlimOn, p->fbFaceSlim)))
        return true;
    if (p->bGroupEyes && (on(p->fbEyeEnhanceOn, p->fbEyeEnhance) || on(p->fbEyeEnlargeOn, p->fbEyeEnlarge) ||
                          on(p->fbEyeCirclesOn, p->fbEyeCircles) || on(p->fbCatchlightOn, p->fbCatchlight)))
        return true;
    // These makeup corrections are tested without a group switch, so flag and level alone decide.
    return on(p->fbMascaraOn, p->fbMascara) || on(p->fbEyeshadowOn, p->fbEyeshadow) ||
           on(p->fbEyelinerOn, p->fbEyeliner) || on(p->fbLipstickOn, p->fbLipstick) ||
           on(p->fbLiplinerON, p->fbLipliner);
}

// Gives the upper end of a parameter's range; null and names not in the table give 100. The
// table's names are not always the field names (iTCC stands for the field TCC), and a misspelt
// name falls back to 100 without notice.
float paramMax(const char* name)
{
    static const struct {
        const char* name;
        float max;
    } table[] = {
        {"iStrength", 150.0f},    {"iTCC", 200.0f},          {"fTintScale", 1.5f},
        {"iNoiseSensitivity", 6.0f}, {"fSkinToneScale", 1.0f}, {"fContrast", 1.0f},
        {"shrp_scal_1", 2.0f},    {"iBlackEnhance", 25.0f},  {"iFinishPositiveContrast", 200.0f},
        {"iLocalContrast", 50.0f}, {"iSkinDepth", 200.0f},
    };
    if (name)
        for (const auto& e : table)
            if (std::strcmp(name, e.name) == 0)
                return e.max;
    return 100.0f;
}

// Limits strength to -100..100 before handing over, so callers may pass a larger shift.
float uber(float value, float minimum, float maximum, int strength)
{
    return Uber(value, minimum, maximum, std::clamp(strength, -100, 100));
}

// Rescales strength so that 100 + offset becomes 100, with 0 staying 0 and 200 staying 200. With
// an offset of 20, a strength of 120 gives 100, 60 gives 6000 / 120 = 50, and 160 gives d = 40 and
// 100 + 4000 / 80 = 150. Integer division drops fractions.
int uberWithOffset(int strength, int offset)
{
    // Keeps both divisors, 100 - offset and offset + 100, at 1 or more.
    offset = std::clamp(offset, -99, 99);
    const int d = strength - 100 - offset;
    if (d > 0)
        return 100 + (d * 100) / (100 - offset);
    return (strength * 100) / (offset + 100);
}

// Overwrites the whole of out with the settings' record and then shifts its levels in place.
// Flags, group switches and look identifiers are copied unchanged, apart from ASSOn.
void uberParams(LMVParams* out, const UberSettings& settings)
{
    // Centres the percentage on 0: a strength of 100 with offset 0 gives s = 0, and a strength of
    // 50 gives s = -50.
    int s = uberWithOffset(settings.uberStrength, settings.uberOffset) - 100;
    *out = settings.params;
    // Under automatic selection the strength field does not count, so the mode is switched off
    // once the overall strength departs from neutral. This has to follow the copy above, which
    // would otherwise bring ASSOn back.
    if (out->bGroupTone && out->exposureOn && s != 0)
        out->ASSOn = false;
    // A strength of 300 with offset 0 gives s = 200, which is cut to 100 here.
    s = std::clamp(s, -100, 100);
    // Scales an integer field through float; the cast back drops the fraction, so 37.9 is stored
    // as 37.
    const auto place = [s](int32_t& field, const char* maxName) {
        field = static_cast<int32_t>(uber(static_cast<float>(field), 0.0f, paramMax(maxName), s));
    };
    out->tintScale = uber(out->tintScale, 0.0f, paramMax("fTintScale"), s);
    place(out->TCC, "iTCC");
    place(out->strength, "iStrength");
    out->contrast = uber(out->contrast, 0.0f, paramMax("fContrast"), s);
    out->shrp_scal_1 = uber(out->shrp_scal_1, 0.0f, paramMax("shrp_scal_1"), s);
    out->skinToneScale = uber(out->skinToneScale, 0.0f, paramMax("fSkinToneScale"), s);
    place(out->skinDepth, "iSkinDepth");
    // Pointers are listed so that the loop writes to the fields of out itself and not to copies.
    for (int32_t* level : {&out->fbSmooth, &out->fbTeeth, &out->fbFaceSlim, &out->fbEyeEnhance, &out->fbEyeEnlarge,
                           &out->fbEyeCircles, &out->fbCatchlight, &out->fbBlemish, &out->fbDeflash,
                           &out->fbSkinToning, &out->fbBlush, &out->fbLipSharp, &out->iHighlightPreservation,
                           &out->iFidelity, &out->iLightDiffusion, &out->iBuiltinInLutSky,
                           &out->iBuiltinInLutFoliageGreen, &out->iBuiltinInLutFoliageBrown})
        place(*level, "");
    place(out->iBlackEnhance, "iBlackEnhance");
    place(out->iFinishPositiveContrast, "iFinishPositiveContrast");
    place(out->iLocalContrast, "iLocalContrast");
    // Noise strength ranges on both sides of 0, so it has its own limits instead of 0 up to a
    // paramMax value.
    out->noiseStrength = static_cast<int32_t>(uber(static_cast<float>(out->noiseStrength), -30.0f, 30.0f, s));
    // The shift is negated, so noise detail is moved the opposite way from the other levels: s =
    // 40 is applied as -40.
    out->noiseDetail = static_cast<int32_t>(uber(static_cast<float>(out->noiseDetail), -5.0f, 5.0f, -s));
}

// This and the two functions below forward to ParametersLV, so identifiers converted here and
// there share one text form.
LMV_GUID zeroGuid()
{
    return ParametersLV::zeroGuid();
}

std::string stringFromGuid(const LMV_GUID& guid)
{
    return ParametersLV::stringFromGuid(guid);
}

LMV_GUID guidFromString(const std::string& text)
{
    return ParametersLV::guidFromString(text);
}
