// Record equality as the corrections see it, the group tests, strength scaling and the text
// form of look identifiers.
#include "LmvImageState.h"
#include "ParameterHelpers.h"
#include "QLMVPlatform.h"

#include <gtest/gtest.h>

#include <cstring>

#include <functional>

namespace {

// Zeroed first, so a field the platform's initialiser leaves alone reads as zero. The tests below
// count on some of the values set: automatic strength (ASSOn) and exposureOn are on, redeye is 1,
// and the Tone and Skin switches are off.
LMVParams defaults()
{
    LMVParams p{};
    QLMVPlatform::initializeDefaultParams(&p);
    return p;
}

}  // namespace

// The last argument is a percentage of the way from the value to a limit, towards the maximum if
// positive and the minimum if negative: 50 in 0..100 with 50 gives 50 + 50 * 0.5 = 75. Past 100
// either way the result stops at the limit.
TEST(Uber, PlacesBetweenMinimumValueAndMaximum)
{
    EXPECT_FLOAT_EQ(uber(50, 0, 100, 50), 75);
    EXPECT_FLOAT_EQ(uber(50, 0, 100, -50), 25);
    EXPECT_FLOAT_EQ(uber(50, 0, 100, 150), 100);
    EXPECT_FLOAT_EQ(uber(50, 0, 100, -150), 0);
    EXPECT_FLOAT_EQ(uber(50, 0, 100, 0), 50);
}

// The offset moves the neutral point to 100 + offset, and the stretches below and above it are
// scaled separately. With offset 50, 175 lies halfway from 150 to 200 and becomes 150; with offset
// 100, 120 out of 200 becomes 60.
TEST(Uber, OffsetRecentresStrength)
{
    const struct {
        // Results are whole numbers: 130 with offset 20 lies 10/80 above the centre of 120, which
        // makes 112.5 and is expected as 112.
        int strength, offset, expected;
    } cases[] = {
        {150, 50, 100}, {175, 50, 150}, {120, 100, 60}, {200, 50, 200}, {0, 50, 0},
        {100, 0, 100}, {37, 0, 37},     {120, -100, 159}, {130, 20, 112},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uberWithOffset(c.strength, c.offset), c.expected) << c.strength << " " << c.offset;
}

TEST(Uber, ParamMaxTable)
{
    const struct {
        const char* name;
        float max;
    } cases[] = {
        {"iStrength", 150}, {"iTCC", 200},   {"fTintScale", 1.5f}, {"iNoiseSensitivity", 6},
        {"fSkinToneScale", 1}, {"fContrast", 1}, {"shrp_scal_1", 2}, {"iBlackEnhance", 25},
        {"iFinishPositiveContrast", 200}, {"iLocalContrast", 50}, {"iSkinDepth", 200},
        {"fbSmooth", 100}, {"istrength", 100},
    };
    // Names are matched by case: iStrength has the maximum 150, while istrength gets 100.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(paramMax(c.name), c.max) << c.name;
}

// No strength is set here, so the one a new UberSettings carries has to be the neutral one.
TEST(Uber, NeutralStrengthKeepsTheRecord)
{
    UberSettings s;
    s.params = defaults();
    s.params.bGroupTone = true;
    s.params.fbSmooth = 37;
    LMVParams out{};
    uberParams(&out, s);
    // Compared as bytes, because operator== passes over some differences (see the equality cases
    // below).
    EXPECT_EQ(std::memcmp(&out, &s.params, sizeof out), 0);
    EXPECT_TRUE(out.ASSOn);
}

TEST(Uber, ZeroStrengthGoesToTheMinimum)
{
    UberSettings s;
    s.params = defaults();
    // With Tone on, a strength away from neutral turns automatic strength off, as checked below.
    // In the full-strength test Tone is off and ASSOn stays on.
    s.params.bGroupTone = true;
    s.params.noiseStrength = 10;
    s.params.noiseDetail = 2;
    s.uberStrength = 0;
    LMVParams out{};
    uberParams(&out, s);
    EXPECT_EQ(out.strength, 0);
    EXPECT_EQ(out.noiseStrength, -30);
    // This field runs the other way round: 5 is its weak end and -5 its strong end, so zero
    // strength raises it from 2 to 5.
    EXPECT_EQ(out.noiseDetail, 5);
    EXPECT_FALSE(out.ASSOn);
    EXPECT_EQ(out.fbSmooth, 0);
    EXPECT_FLOAT_EQ(out.contrast, 0);
}

TEST(Uber, FullStrengthGoesToEachMaximum)
{
    UberSettings s;
    s.params = defaults();
    // The far end of a scale with its middle at 100. The limits reached agree with paramMax where
    // both tests name the field, such as 150 for strength and 25 for iBlackEnhance.
    s.uberStrength = 200;
    LMVParams out{};
    uberParams(&out, s);
    EXPECT_TRUE(out.ASSOn);  // the Tone switch is off
    EXPECT_EQ(out.strength, 150);
    EXPECT_EQ(out.TCC, 200);
    EXPECT_FLOAT_EQ(out.tintScale, 1.5f);
    EXPECT_EQ(out.skinDepth, 200);
    EXPECT_EQ(out.iBlackEnhance, 25);
    EXPECT_EQ(out.iLocalContrast, 50);
    EXPECT_EQ(out.iFinishPositiveContrast, 200);
    EXPECT_EQ(out.iFidelity, 100);
    EXPECT_FLOAT_EQ(out.shrp_scal_1, 2);
    EXPECT_EQ(out.noiseDetail, -5);
    EXPECT_EQ(out.lvOpacity, 100);  // not a strength field
    EXPECT_EQ(out.iOutLUTstrength, 100);
}

// An edit gets two equal default records, a for the left side of == and b for the right. Equality
// is not a comparison of all fields: some are passed over while the switches in force give them no
// effect, and values that come from the analysis do not count.
TEST(RecordEquality, Cases)
{
    using Edit = std::function<void(LMVParams&, LMVParams&)>;
    const struct {
        const char* what;
        Edit edit;
        bool equal;
    } cases[] = {
        {"identical", [](LMVParams&, LMVParams&) {}, true},
        {"exposureOn with both Tone switches off", [](LMVParams&, LMVParams& b) { b.exposureOn = false; }, true},
        {"exposureOn with Tone on",
         [](LMVParams& a, LMVParams& b) {
             a.bGroupTone = b.bGroupTone = true;
             b.exposureOn = false;
         },
         false},
        {"Tone switch differs", [](LMVParams& a, LMVParams&) { a.bGroupTone = true; }, false},
        {"foliage look while the first has no foliage",
         [](LMVParams&, LMVParams& b) {
             // The foliage switch of the left record decides. It is off in a, so neither the
             // switch nor the look in b counts; the next case turns it on in a, and the look does.
             // The order of the operands can therefore matter.
             b.bBuiltinInLutFoliage = true;
             b.guidBuiltinInlutFoliageGreen = guidFromString("01000000000000000000000000000000");
         },
         true},
        {"foliage look with foliage on",
         [](LMVParams& a, LMVParams& b) {
             a.bBuiltinInLutFoliage = true;
             b.guidBuiltinInlutFoliageGreen = guidFromString("01000000000000000000000000000000");
         },
         false},
        {"sky look", [](LMVParams&, LMVParams& b) { b.guidBuiltinInlutSky.bytes[3] = 1; }, false},
        {"strength under automatic strength", [](LMVParams&, LMVParams& b) { b.strength = 50; }, true},
        {"strength without automatic strength",
         [](LMVParams& a, LMVParams& b) {
             // Has to go off in both records: the defaults have it on, and then a differing
             // strength is ignored, as in the case above.
             a.ASSOn = b.ASSOn = false;
             b.strength = 50;
         },
         false},
        {"governor under automatic strength", [](LMVParams&, LMVParams& b) { b.governor = 51; }, false},
        {"red eye 1 and 2 under Eyes",
         [](LMVParams& a, LMVParams& b) {
             a.bGroupEyes = b.bGroupEyes = true;
             // The left record keeps the default of 1. Under Eyes the value 1 differs from 2,
             // while 0 and 2 in the next case are alike.
             b.redeye = 2;
         },
         false},
        {"red eye 0 and 2 under Eyes",
         [](LMVParams& a, LMVParams& b) {
             a.bGroupEyes = b.bGroupEyes = true;
             a.redeye = 0;
             b.redeye = 2;
         },
         true},
        {"quick-correct switch alone", [](LMVParams&, LMVParams& b) { b.bGroupQuickCorrect = true; }, true},
        {"quick-correct switch with a delta",
         [](LMVParams& a, LMVParams& b) {
             a.iDeltaR = b.iDeltaR = 3;
             // With a delta present the switch decides whether it applies, so it counts; in the
             // case before there is no delta and it does not.
             b.bGroupQuickCorrect = true;
         },
         false},
        {"tint scale by 1e-5", [](LMVParams&, LMVParams& b) { b.tintScale += 0.00001f; }, false},
        {"noise sensitivity (analysis value)", [](LMVParams&, LMVParams& b) { b.iNoiseSensitivity = 3; }, true},
        {"mask level (analysis value)", [](LMVParams&, LMVParams& b) { b.bgm_iMaskLevel = 3; }, true},
        {"skip flag", [](LMVParams&, LMVParams& b) { b.bSkip = true; }, false},
        {"make-up level", [](LMVParams&, LMVParams& b) { b.fbLipstick = 3; }, false},
        {"finishing switch", [](LMVParams&, LMVParams& b) { b.bGroupFinishing = true; }, false},
        {"finishing positive contrast, plain", [](LMVParams&, LMVParams& b) { b.bFinishPositiveContrast = true; },
         false},
    };
    for (const auto& c : cases) {
        LMVParams a = defaults(), b = defaults();
        c.edit(a, b);
        EXPECT_EQ(a == b, c.equal) << c.what;
        // Checked as well, so that != stays the exact opposite of == for the fields that are
        // passed over too.
        EXPECT_EQ(a != b, !c.equal) << c.what;
    }
}

TEST(RawEquality, BitDepthIsNotCompared)
{
    // Both are copies, so the edits below do not reach the shared default record.
    LMVRAWParams a = *LMV::DEFAULT_RAW_PARAMS, b = a;
    b.iBitDepth = 1;
    EXPECT_TRUE(a == b);
    b.iTint = a.iTint + 1;
    EXPECT_TRUE(a != b);
}

// Every field but the bit depth counts, each alone, from either side of the comparison.
TEST(RawEquality, EachFieldAloneMakesTwoSettingsDiffer)
{
    // A change flips a flag or moves a number by a step, so the rows need not know the default
    // values.
    const struct {
        const char* field;
        std::function<void(LMVRAWParams&)> change;
    } cases[] = {
        {"bUseParams", [](LMVRAWParams& r) { r.bUseParams = !r.bUseParams; }},
        {"bLensCorrection", [](LMVRAWParams& r) { r.bLensCorrection = !r.bLensCorrection; }},
        {"dBlacks", [](LMVRAWParams& r) { r.dBlacks += 0.5; }},
        {"bExposure", [](LMVRAWParams& r) { r.bExposure = !r.bExposure; }},
        {"fExposure", [](LMVRAWParams& r) { r.fExposure += 0.5f; }},
        {"bHighlights", [](LMVRAWParams& r) { r.bHighlights = !r.bHighlights; }},
        {"iHighlights", [](LMVRAWParams& r) { ++r.iHighlights; }},
        {"iHighlightRange", [](LMVRAWParams& r) { ++r.iHighlightRange; }},
        {"bFillLight", [](LMVRAWParams& r) { r.bFillLight = !r.bFillLight; }},
        {"dFillLight", [](LMVRAWParams& r) { r.dFillLight += 0.5; }},
        {"dFillRange", [](LMVRAWParams& r) { r.dFillRange += 0.5; }},
        {"iContrast", [](LMVRAWParams& r) { ++r.iContrast; }},
        {"iSharpen", [](LMVRAWParams& r) { ++r.iSharpen; }},
        {"bWB", [](LMVRAWParams& r) { r.bWB = !r.bWB; }},
        {"iWB", [](LMVRAWParams& r) { ++r.iWB; }},
        {"iProfile", [](LMVRAWParams& r) { ++r.iProfile; }},
        {"iCustomWBX", [](LMVRAWParams& r) { ++r.iCustomWBX; }},
        {"iCustomWBY", [](LMVRAWParams& r) { ++r.iCustomWBY; }},
        {"iTint", [](LMVRAWParams& r) { ++r.iTint; }},
        {"iTemperature", [](LMVRAWParams& r) { ++r.iTemperature; }},
        {"bPreview", [](LMVRAWParams& r) { r.bPreview = !r.bPreview; }},
    };
    const LMVRAWParams a = *LMV::DEFAULT_RAW_PARAMS;
    EXPECT_TRUE(a == a);
    for (const auto& c : cases) {
        // A fresh copy for each row, so that one field differs at a time and one left out of the
        // comparison fails under its own name.
        LMVRAWParams b = a;
        c.change(b);
        EXPECT_FALSE(a == b) << c.field;
        EXPECT_FALSE(b == a) << c.field;
        EXPECT_TRUE(a != b) << c.field;
    }
}

// The answer comes from the settings inside a group: no bGroup switch is set in this test, yet
// bLocalContrast alone makes Tone count as on. Group names are matched by case.
TEST(Groups, GroupIsOnByName)
{
    LMVParams p{};
    EXPECT_FALSE(groupIsOn("Tone", &p));
    p.bLocalContrast = true;
    EXPECT_TRUE(groupIsOn("Tone", &p));
    EXPECT_FALSE(groupIsOn("tone", &p));
    EXPECT_FALSE(groupIsOn("Finishing", &p));
    p = LMVParams{};
    p.redeye = 1;
    EXPECT_TRUE(groupIsOn("Eyes", &p));
    // As in the equality cases, 2 does not count as on although it is not zero.
    p.redeye = 2;
    EXPECT_FALSE(groupIsOn("Eyes", &p));
    // A delta below zero counts too, so a test for greater than zero would not do.
    p.iDeltaB = -5;
    EXPECT_TRUE(groupIsOn("QuickCorrect", &p));
    p = LMVParams{};
    p.bBuiltinInLutFoliage = true;
    EXPECT_TRUE(groupIsOn("Color", &p));
    p = LMVParams{};
    p.bNeutralDensity = true;
    EXPECT_TRUE(groupIsOn("Preprocess", &p));
}

TEST(Groups, DisableAllClearsElevenSwitches)
{
    LMVParams p{};
    // Each byte becomes 1, so a bool reads as true wherever it lies in the record. A fill such as
    // 0xff would give bools a value that is not valid.
    std::memset(&p, 1, sizeof p);
    disableAllProcessingGroups(&p);
    EXPECT_FALSE(p.bGroupTone || p.bGroupColor || p.bGroupDetails || p.bGroupFace || p.bGroupEyes ||
                 p.bGroupSkin || p.bGroupMakeup || p.bGroupLooks || p.bGroupPreprocess || p.bGroupQuickCorrect ||
                 p.bGroupFinishing);
    // Settings inside the groups must keep their values; tintOn stands for them here.
    EXPECT_TRUE(p.tintOn);
}

// Smoothing needs faces when the Skin switch is on and its level is not zero. A make-up pair needs
// its own flag and a level other than zero.
TEST(Groups, DependsOnFacelist)
{
    LMVParams p = defaults();  // smoothing on at 50, but the Skin switch is off
    EXPECT_FALSE(dependsOnFacelist(&p));
    p.bGroupSkin = true;
    EXPECT_TRUE(dependsOnFacelist(&p));
    p.fbSmooth = 0;
    EXPECT_FALSE(dependsOnFacelist(&p));
    p.fbLipstickOn = true;  // make-up pairs need no switch
    EXPECT_TRUE(dependsOnFacelist(&p));

    // each of the five make-up pairs on its own, with and without a level
    struct Pair {
        const char* name;
        bool LMVParams::*on;
        int32_t LMVParams::*level;
    };
    const Pair pairs[] = {{"mascara", &LMVParams::fbMascaraOn, &LMVParams::fbMascara},
                          {"eyeshadow", &LMVParams::fbEyeshadowOn, &LMVParams::fbEyeshadow},
                          {"eyeliner", &LMVParams::fbEyelinerOn, &LMVParams::fbEyeliner},
                          {"lipstick", &LMVParams::fbLipstickOn, &LMVParams::fbLipstick},
                          {"lipliner", &LMVParams::fbLiplinerON, &LMVParams::fbLipliner}};
    for (const Pair& pair : pairs) {
        LMVParams q = defaults();
        // With the groups off and the other four flags cleared below, a positive answer can come
        // from this pair alone.
        disableAllProcessingGroups(&q);
        for (const Pair& other : pairs)
            q.*(other.on) = false;
        q.*(pair.on) = true;
        q.*(pair.level) = 30;
        EXPECT_TRUE(dependsOnFacelist(&q)) << pair.name;
        q.*(pair.level) = 0;
        EXPECT_FALSE(dependsOnFacelist(&q)) << pair.name;
    }
}

// The text has two hex digits to a byte, byte 0 first, so "00ff" gives 0 and 255. Upper case is
// read but written back in lower case.
TEST(Guids, TextForms)
{
    EXPECT_EQ(stringFromGuid(zeroGuid()), std::string(32, '0'));
    const LMV_GUID g = guidFromString("00ff" + std::string(28, '0'));
    EXPECT_EQ(g.bytes[0], 0);
    EXPECT_EQ(g.bytes[1], 255);
    EXPECT_EQ(stringFromGuid(guidFromString("00FF" + std::string(28, '0'))), "00ff" + std::string(28, '0'));
    // Unreadable text gives the zero identifier: here 30 digits are too few, and in the next check
    // a character that is not hex spoils a text of full length.
    EXPECT_TRUE(guidFromString(std::string(30, 'a')) == zeroGuid());
    EXPECT_TRUE(guidFromString("00x" + std::string(29, '0')) == zeroGuid());
    // 31 digits are still accepted: the last byte takes its single digit as the value 7, not 0x70.
    const LMV_GUID odd = guidFromString(std::string(30, '0') + "7");
    EXPECT_EQ(odd.bytes[15], 7);
    EXPECT_TRUE(guidFromString("7215dd55be396c262099798f7d37f084") != zeroGuid());
}
