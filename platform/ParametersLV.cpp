/*
 * Holds the settings of the core stage and converts them to and from the LMVParams record. The
 * field lists below drive defaults, comparison and both conversions, so a field added to a list
 * takes part in all of them. FromLMVParams() applies the record's group switches by clearing what
 * a closed group covers, and the rest of the class looks only at the resulting fields.
 * bDefaultsOnly marks an object that has just been reset; CopyParams() lowers it, and IsEqual()
 * refuses to match while it is up.
 */
#include "ParametersLV.h"

#include <cctype>
#include <cstring>

// The int32 switches of the core group: bools in the record, 0/1 here.
#define LV_INT_SWITCHES(X) \
    X(ASSOn) X(tintOn) X(TCCOn) X(exposureOn) X(contrastOn) X(sharpenOn) \
    X(skinToneCorrectionOn) X(DCFOn) X(lightDiffusionOn) X(noiseRemovalOn)

// The exposure-strength fields, compared by the automatic-strength rule of IsEqual.
#define LV_STRENGTH_FIELDS(X) X(aggressive) X(governor) X(strength)

// Other fields of the same name and meaning in the record and here (gating comes after).
#define LV_PLAIN_FIELDS(X) \
    X(tintMethod) X(tintScale) X(TCC) X(contrast) \
    X(shrp_scal_1) X(iSkinToneReserved) X(skinToneScale) X(DCF) X(presetNumber) \
    X(noiseStrength) X(noiseDetail) X(iNoiseSensitivity) X(lvOpacity) X(contrastMode) \
    X(skinDepthOn) X(skinDepth) X(skinDepthBias) \
    X(fbSmoothOn) X(fbSmooth) X(fbSmoothMode) X(fbSmoothType) X(fbTeethOn) X(fbTeeth) \
    X(fbFaceSlimOn) X(fbFaceSlim) X(fbEyeEnhanceOn) X(fbEyeEnhance) X(fbEyeEnlargeOn) \
    X(fbEyeEnlarge) X(fbEyeCirclesOn) X(fbEyeCircles) X(fbCatchlightOn) X(fbCatchlight) \
    X(bComplexionAdjustment) X(fbBlemishOn) X(fbBlemish) X(fbDeflashOn) X(fbDeflash) \
    X(fbCatchlightMode) X(iDynamicRangeMode) X(fbSkinToningOn) X(fbSkinToning) \
    X(fbSkinToningMode) X(fbSkinToningType) X(fbBlushOn) X(fbBlush) X(fbLipSharpOn) \
    X(fbLipSharp) X(fbLipSharpType) \
    X(fbMascaraOn) X(fbMascara) X(fbEyeshadowOn) X(fbEyeshadow) X(fbEyelinerOn) \
    X(fbEyeliner) X(fbLipstickOn) X(fbLipstick) X(fbLiplinerON) X(fbLipliner) \
    X(fbMascaraType1) X(fbMascaraType2) X(fbEyeshadowType) X(fbEyelinerType) \
    X(colorEyeshadowHi) X(colorEyeshadowMed) X(colorEyeshadowLo) X(colorLipstick) \
    X(colorLipLiner) \
    X(iOutLUTstrength) X(iInLUTstrength) X(colorSkinToning) X(colorBlush) X(iBlackEnhance) \
    X(bFAE) X(bPreprocessEV) X(iPreprocessEV) X(bBuiltinOutLutVibrancy) \
    X(iBuiltinOutLutVibrancy) X(bBuiltinInLutSky) X(iBuiltinInLutSky) \
    X(bBuiltinInLutFoliage) X(iBuiltinInLutFoliageGreen) X(iBuiltinInLutFoliageBrown) \
    X(iLightDiffusion) X(iFidelity) X(bNeutralDensity) X(iNeutralDensity) \
    X(iDeltaR) X(iDeltaG) X(iDeltaB) \
    X(iFinishTemp) X(iFinishTint) X(iFinishExposure) X(iFinishBlacks) X(iFinishShadows) \
    X(iFinishHighlights) X(iFinishWhites) X(iFinishSaturation) X(iFinishVibrancy) \
    X(iFinishContrast) X(bgm_colorTarget) X(iFinishPositiveContrast) \
    X(bFinishTemp) X(bFinishTint) X(bFinishExposure) X(bFinishBlacks) X(bFinishShadows) \
    X(bFinishHighlights) X(bFinishWhites) X(bFinishSaturation) X(bFinishVibrancy) \
    X(bFinishContrast) X(bgm_bEnabled) X(bFinishPositiveContrast) \
    X(bgm_iBG) X(bgm_iFG) X(bgm_iTolerance) X(bgm_iMaskLevel) X(bgm_iExposure) \
    X(bgm_iMinRegion) X(iHighlightPreservation) X(bHighlightPreservation) X(iLocalContrast) \
    X(bLocalContrast) X(bDynamic) X(iDynamic) X(iDynamicLMVStackMode) X(iDynamicWB)

// Listed apart because they are compared through sameGuid(). FromLMVParams() does not use this
// list: inLUT and outLUT depend on switches there, so a new identifier needs its own line in that
// method.
#define LV_GUID_FIELDS(X) \
    X(inLUT) X(outLUT) X(guidBuiltinInlutSky) X(guidBuiltinInlutFoliageGreen) \
    X(guidBuiltinInlutFoliageBrown)

namespace {

bool sameGuid(const LMV_GUID& a, const LMV_GUID& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// Returns -1 for anything but a hexadecimal digit, which ends a number in guidFromString().
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// Moves a value toward high for a positive strength and toward low for a negative one. With value
// 50 in 0 to 100, strength 50 gives 75, -50 gives 25, 100 gives high, -100 gives low and 0 gives
// the value back. Nothing is clamped, so a strength beyond 100 either way leaves the range.
float Uber(float value, float low, float high, int strength)
{
    if (strength > 0)
        return value + (high - value) * static_cast<float>(strength) / 100.0f;
    return low + (value - low) * static_cast<float>(strength + 100) / 100.0f;
}

ParametersLV::ParametersLV()
{
    SetToDefault();
}

// A null source leaves the defaults in place, and only then is the object still marked
// bDefaultsOnly.
ParametersLV::ParametersLV(const ParametersLV* other)
{
    SetToDefault();
    if (other)
        CopyParams(other);
}

void ParametersLV::SetToDefault()
{
// Every listed field is zeroed first, so a new one starts at zero unless it is also set further
// down. iISO, redeye and lutHandles are in no list and are set by hand.
#define LV_ZERO(f) f = {};
    LV_INT_SWITCHES(LV_ZERO)
    LV_STRENGTH_FIELDS(LV_ZERO)
    LV_PLAIN_FIELDS(LV_ZERO)
    LV_GUID_FIELDS(LV_ZERO)
#undef LV_ZERO
    iISO = -1;
    redeye = 0;
    for (auto& h : lutHandles)
        h = nullptr;

    // From here on come the defaults that differ from zero; they must follow the zeroing above.
    tintMethod = 1;
    tintScale = 1.0f;
    TCCOn = 1;
    TCC = 5;
    exposureOn = 1;
    aggressive = 1;
    governor = 100;
    contrastOn = 1;
    sharpenOn = 1;
    shrp_scal_1 = 1.0f;
    skinToneCorrectionOn = 1;
    skinToneScale = 1.0f;
    noiseRemovalOn = 1;
    iNoiseSensitivity = -1;
    redeye = 1;
    lvOpacity = 100;
    skinDepth = 50;
    skinDepthBias = 2;
    fbSmoothType = 2;
    fbCatchlightMode = 1;
    fbSkinToningType = 2;
    fbLipSharpType = 1;
    // These amounts are preset while their switches stay off, so doFB() is false for the defaults,
    // and turning a switch on takes effect at once with a usable amount.
    fbSmooth = fbTeeth = fbFaceSlim = fbEyeEnhance = fbEyeEnlarge = fbEyeCircles = 50;
    fbCatchlight = fbBlemish = fbDeflash = 50;
    fbMascara = fbEyeshadow = fbEyeliner = fbLipstick = fbLipliner = 50;
    fbSkinToning = fbBlush = fbLipSharp = 20;
    fbMascaraType1 = fbMascaraType2 = fbEyeshadowType = fbEyelinerType = 1;
    colorEyeshadowHi = 0xFFFACBAC;
    colorEyeshadowMed = 0xFFFF8284;
    colorEyeshadowLo = 0xFF401F1A;
    colorLipstick = 0xFFFF5655;
    colorLipLiner = 0xFF960000;
    iOutLUTstrength = 100;
    iInLUTstrength = 100;
    colorSkinToning = 0xFFF5BCA9;
    colorBlush = 0xFFFD7171;
    iBlackEnhance = 12;
    bgm_iBG = 100;
    bgm_iMaskLevel = 32;
    bgm_iMinRegion = 100;
    iDynamicWB = 100;
    bDefaultsOnly = true;
}

// Gives settings for which doLV(), doFB() and doLMVPlatform() are all false, while the four
// dynamic fields survive. Only the switches that default to on need clearing, as the others are
// already zero.
void ParametersLV::SetToDummy()
{
    // Read before SetToDefault(), which zeroes them or resets them.
    const bool keepDynamic = bDynamic;
    const int32_t keepAmount = iDynamic, keepMode = iDynamicLMVStackMode, keepWB = iDynamicWB;
    SetToDefault();
    TCCOn = exposureOn = contrastOn = sharpenOn = skinToneCorrectionOn = noiseRemovalOn = 0;
    redeye = 0;
    bDynamic = keepDynamic;
    iDynamic = keepAmount;
    iDynamicLMVStackMode = keepMode;
    iDynamicWB = keepWB;
}

void ParametersLV::CopyParams(const ParametersLV* other)
{
    if (!other)
        return;
    *this = *other;
    // Must come after the assignment, which also copies the source's flag. A copy of a
    // defaults-only object can therefore be matched by IsEqual().
    bDefaultsOnly = false;
}

// Not symmetric: only this object's bDefaultsOnly is looked at, and an object with the flag up
// does not even equal itself. lutHandles take no part.
bool ParametersLV::IsEqual(const ParametersLV* other) const
{
    if (bDefaultsOnly || !other)
        return false;
    // With automatic strength off, governor and strength count and aggressive is ignored; with it
    // on, only aggressive counts. Two automatic settings that differ just in strength are thus
    // equal, which is why these three fields are kept out of the lists compared below.
    if (ASSOn == 0) {
        if (other->ASSOn != 0 || governor != other->governor || strength != other->strength)
            return false;
    } else if (other->ASSOn != ASSOn || aggressive != other->aggressive) {
        return false;
    }
#define LV_SAME(f) \
    if (!(f == other->f)) \
        return false;
    LV_INT_SWITCHES(LV_SAME)
    LV_PLAIN_FIELDS(LV_SAME)
#undef LV_SAME
#define LV_SAME_GUID(f) \
    if (!sameGuid(f, other->f)) \
        return false;
    LV_GUID_FIELDS(LV_SAME_GUID)
#undef LV_SAME_GUID
    return iISO == other->iISO && redeye == other->redeye;
}

// An effect counts only when its switch is on and its amount is above zero, so a switch with
// amount 0 does not ask for work.
bool ParametersLV::doFB() const
{
    return (fbSmoothOn && fbSmooth > 0) || (fbSkinToningOn && fbSkinToning > 0) ||
           (fbBlushOn && fbBlush > 0) || (fbLipSharpOn && fbLipSharp > 0) ||
           (fbTeethOn && fbTeeth > 0) || (fbFaceSlimOn && fbFaceSlim > 0) ||
           (fbEyeEnhanceOn && fbEyeEnhance > 0) || (fbEyeEnlargeOn && fbEyeEnlarge > 0) ||
           (fbEyeCirclesOn && fbEyeCircles > 0) || (fbCatchlightOn && fbCatchlight > 0) ||
           (fbBlemishOn && fbBlemish > 0) || (fbDeflashOn && fbDeflash > 0) ||
           (fbMascaraOn && fbMascara > 0) || (fbEyeshadowOn && fbEyeshadow > 0) ||
           (fbEyelinerOn && fbEyeliner > 0) || (fbLipstickOn && fbLipstick > 0) ||
           (fbLiplinerON && fbLipliner > 0);
}

// Looks at switches alone: a correction that is on counts even if its amount is zero. On the
// defaults this is true.
bool ParametersLV::doLV() const
{
    return tintOn || exposureOn || contrastOn || TCCOn || DCFOn || sharpenOn ||
           lightDiffusionOn || skinToneCorrectionOn || skinDepthOn || noiseRemovalOn;
}

// The three deltas have no switch, so a value other than zero, negative included, counts as on.
bool ParametersLV::doLMVPlatform() const
{
    return bPreprocessEV || bBuiltinInLutSky || bBuiltinInLutFoliage || bBuiltinOutLutVibrancy ||
           iDeltaR != 0 || iDeltaG != 0 || iDeltaB != 0;
}

// Fields in no list, such as iISO, are not written, so the caller must have the rest of the record
// set up.
void ParametersLV::ToLMVParams(LMVParams* out) const
{
    if (!out)
        return;
// Only the value 1 becomes true; any other nonzero number becomes false.
#define LV_TO_BOOL(f) out->f = (f == 1);
    LV_INT_SWITCHES(LV_TO_BOOL)
#undef LV_TO_BOOL
#define LV_TO(f) out->f = f;
    LV_STRENGTH_FIELDS(LV_TO)
    LV_PLAIN_FIELDS(LV_TO)
    LV_GUID_FIELDS(LV_TO)
#undef LV_TO
    out->redeye = redeye;
    // The record's look switches are derived: an identifier of all zeros means no look.
    out->binLUT = !isZeroGuid(inLUT);
    out->boutLUT = !isZeroGuid(outLUT);
    // Closed groups were already folded into the fields by FromLMVParams(), so all groups are
    // opened here. A record that goes through both conversions keeps its effective settings but
    // loses which groups were closed and the values they hid.
    out->bGroupTone = out->bGroupColor = out->bGroupDetails = out->bGroupFace = true;
    out->bGroupEyes = out->bGroupSkin = out->bGroupMakeup = out->bGroupLooks = true;
    out->bGroupPreprocess = out->bGroupQuickCorrect = out->bGroupFinishing = true;
}

// Copies everything first and then clears what closed groups cover, so the gating has to stay
// after the copies. For most effects only the switch is cleared and the amount remains.
void ParametersLV::FromLMVParams(const LMVParams* in)
{
    if (!in)
        return;
#define LV_FROM_BOOL(f) f = in->f ? 1 : 0;
    LV_INT_SWITCHES(LV_FROM_BOOL)
#undef LV_FROM_BOOL
#define LV_FROM(f) f = in->f;
    LV_STRENGTH_FIELDS(LV_FROM)
    LV_PLAIN_FIELDS(LV_FROM)
    guidBuiltinInlutSky = in->guidBuiltinInlutSky;
    guidBuiltinInlutFoliageGreen = in->guidBuiltinInlutFoliageGreen;
    guidBuiltinInlutFoliageBrown = in->guidBuiltinInlutFoliageBrown;
#undef LV_FROM

    if (!in->bGroupColor) {
        tintOn = DCFOn = 0;
        bBuiltinOutLutVibrancy = bBuiltinInLutSky = bBuiltinInLutFoliage = false;
    }
    // Set again in full after the plain copy, since a negative TCC also turns it off.
    TCCOn = (in->TCCOn && in->bGroupColor && in->TCC >= 0) ? 1 : 0;
    // iFinishPositiveContrast follows the tone group, not the finishing group, and loses its
    // amount as well as its switch.
    if (!in->bGroupTone) {
        exposureOn = contrastOn = lightDiffusionOn = 0;
        skinDepthOn = bFinishPositiveContrast = bLocalContrast = false;
        iFinishPositiveContrast = 0;
    }
    if (!in->bGroupDetails)
        sharpenOn = noiseRemovalOn = 0;
    if (!in->bGroupSkin) {
        skinToneCorrectionOn = 0;
        fbSmoothOn = fbBlemishOn = fbDeflashOn = false;
    }
    // Only a record value of exactly 1 turns it on, and only while the eyes group is open.
    redeye = (in->bGroupEyes && in->redeye == 1) ? 1 : 0;
    if (!in->bGroupEyes)
        fbEyeEnhanceOn = fbEyeEnlargeOn = fbEyeCirclesOn = fbCatchlightOn = false;
    if (!in->bGroupFace)
        fbTeethOn = fbFaceSlimOn = fbLipSharpOn = false;
    if (!in->bGroupMakeup)
        fbSkinToningOn = fbBlushOn = false;
    if (!in->bGroupPreprocess)
        bPreprocessEV = bNeutralDensity = false;
    // With no switch to clear, zero amounts are what make doLMVPlatform() see them as off.
    if (!in->bGroupQuickCorrect)
        iDeltaR = iDeltaG = iDeltaB = 0;
    if (!in->bGroupFinishing) {
        iFinishTemp = iFinishTint = iFinishExposure = iFinishBlacks = iFinishShadows = 0;
        iFinishHighlights = iFinishWhites = iFinishSaturation = iFinishVibrancy = 0;
        iFinishContrast = 0;
        bFinishTemp = bFinishTint = bFinishExposure = bFinishBlacks = bFinishShadows = false;
        bFinishHighlights = bFinishWhites = bFinishSaturation = bFinishVibrancy = false;
        bFinishContrast = false;
    }
    // A look needs both its group and its own switch; otherwise the zero identifier stands for
    // none, which is also how ToLMVParams() reads it back.
    inLUT = (in->bGroupPreprocess && in->binLUT) ? in->inLUT : zeroGuid();
    outLUT = (in->bGroupLooks && in->boutLUT) ? in->outLUT : zeroGuid();
}

// The names are the table's own, not the member names: TCC is looked up as iTCC. A null, unknown
// or misspelt name quietly gives 100.
float ParametersLV::GetMax(const char* name)
{
    static const struct {
        const char* name;
        float max;
    } table[] = {
        {"iStrength", 150.0f},   {"iTCC", 200.0f},    {"fTintScale", 1.5f},
        {"iNoiseSensitivity", 6.0f}, {"fSkinToneScale", 1.0f}, {"fContrast", 1.0f},
        {"iSkinDepth", 100.0f},  {"shrp_scal_1", 2.0f},
    };
    if (name) {
        for (const auto& e : table)
            if (std::strcmp(name, e.name) == 0)
                return e.max;
    }
    return 100.0f;
}

// Takes over another object's settings and pushes their amounts up or down together by s, meant to
// run from -100 to 100. With s = 0 the result is a plain CopyParams(). Effect switches are not
// changed, apart from ASSOn.
void ParametersLV::CopyWithUberStrength(const ParametersLV* other, int s)
{
    if (!other)
        return;
    CopyParams(other);
    // Turns automatic strength off, so that the strength scaled below is the one IsEqual()
    // compares.
    if (s != 0 && exposureOn)
        ASSOn = 0;
    auto scaleInt = [s](int32_t& field, float low, float high) {
        // The conversion drops the fraction: TCC 5 with s = 10 gives 24.5 and is stored as 24.
        field = static_cast<int32_t>(Uber(static_cast<float>(field), low, high, s));
    };
    tintScale = Uber(tintScale, 0.0f, GetMax("fTintScale"), s);
    scaleInt(TCC, 0.0f, GetMax("iTCC"));
    scaleInt(strength, 0.0f, GetMax("iStrength"));
    contrast = Uber(contrast, 0.0f, GetMax("fContrast"), s);
    shrp_scal_1 = Uber(shrp_scal_1, 0.0f, GetMax("shrp_scal_1"), s);
    skinToneScale = Uber(skinToneScale, 0.0f, GetMax("fSkinToneScale"), s);

    noiseStrength = static_cast<int32_t>(Uber(static_cast<float>(noiseStrength), -30.0f, 30.0f, s));
    // Detail moves against strength, hence -s. With s = 50, a noiseStrength of 0 rises to 15 while
    // a noiseDetail of 0 goes to -2.5 and is stored as -2.
    noiseDetail = static_cast<int32_t>(Uber(static_cast<float>(noiseDetail), -5.0f, 5.0f, -s));
    // Between -25 and 75 the copied preset is kept.
    if (s >= 76)
        presetNumber = 4;
    else if (s <= -26)
        presetNumber = 0;
    if (s != 0)
        lvOpacity = 100;

    // Includes every amount that doFB() tests, so s = -100 brings them all to 0 and makes doFB()
    // false whatever the switches say.
    for (int32_t* level : {&skinDepth, &fbSmooth, &fbTeeth, &fbFaceSlim, &fbEyeEnhance,
                           &fbEyeEnlarge, &fbEyeCircles, &fbCatchlight, &fbBlemish, &fbDeflash,
                           &fbSkinToning, &fbBlush, &fbLipSharp, &fbMascara, &fbEyeshadow,
                           &fbEyeliner, &fbLipstick, &fbLipliner})
        scaleInt(*level, 0.0f, 100.0f);
}

LMV_GUID ParametersLV::zeroGuid()
{
    return LMV_GUID{};
}

bool ParametersLV::isZeroGuid(const LMV_GUID& guid)
{
    return sameGuid(guid, LMV_GUID{});
}

// Two lowercase digits a byte, in byte order; guidFromString() reads the text back to the same
// identifier.
std::string ParametersLV::stringFromGuid(const LMV_GUID& guid)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (unsigned char b : guid.bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0f];
    }
    return text;
}

// Sixteen hexadecimal numbers of at most two digits each, one after the other, as a
// scanner of "%2x" reads them (blanks before a number are skipped). Anything that does not
// give all sixteen yields the zero identifier.
LMV_GUID ParametersLV::guidFromString(const std::string& text)
{
    LMV_GUID guid{};
    size_t pos = 0;
    for (unsigned char& byte : guid.bytes) {
        // Blanks are skipped only before a number. One after a single digit ends it, so "a b"
        // gives the two bytes 0x0a and 0x0b.
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        int value = 0, digits = 0;
        while (digits < 2 && pos < text.size()) {
            const int d = hexDigit(text[pos]);
            if (d < 0)
                break;
            value = value * 16 + d;
            ++digits;
            ++pos;
        }
        // Reached at the end of the text or at a foreign character, so an identifier written with
        // dashes gives zero. Text after the sixteenth number is not looked at.
        if (digits == 0)
            return LMV_GUID{};
        byte = static_cast<unsigned char>(value);
    }
    return guid;
}

// This and the functions below return fixed identifiers in the form stringFromGuid() writes;
// guidFromString() turns them into an LMV_GUID.
std::string ParametersLV::GetVibrancyLutGuid() { return "a6a3452137ae3e0e5bb2bbf6baacce92"; }
std::string ParametersLV::GetNeutralDensityLutGuid() { return "9797fcf45953921075dfb2d373c1e8fd"; }
std::string ParametersLV::GetFinishingSaturationMinusLutGuid() { return "ce27d4546def1065c939f91a3f50f939"; }
std::string ParametersLV::GetFinishingSaturationPlusLutGuid() { return "c9349a16c36319d67d3e379f87b1bd75"; }
std::string ParametersLV::GetFinishingTempMinusLutGuid() { return "8e3a0b3100c52d0fd831ecc197cc1d31"; }
std::string ParametersLV::GetFinishingTempPlusLutGuid() { return "a41b6ff52b78417c80598886fb483013"; }
std::string ParametersLV::GetFinishingTintMinusLutGuid() { return "dfc07639510386f5efe7d0820184f2ab"; }
std::string ParametersLV::GetFinishingTintPlusLutGuid() { return "aad5d9869cf2ad59c079e375cc4f8231"; }
std::string ParametersLV::GetFinishingVibranceMinusLutGuid() { return "ef0f6b5a6499e293fd67902dff4ccbd0"; }
std::string ParametersLV::GetFinishingVibrancePlusLutGuid() { return "184b5ad4e50a0ef7fcbe7b0de53a1905"; }
