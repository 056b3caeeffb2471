// Built-in presets, strength scaling and the recommended parameters.
#include <gtest/gtest.h>

#include <cstring>

#include "LMV.h"

namespace {

// The fixed fill makes records comparable as a whole: a byte that LMV_SetParam leaves alone is
// 0xAB in every record made here, so memcmp between two presets sees only differences the call
// wrote. The value checks in the column tests are what show a field that was never set.
LMVPARAM Preset(int n)
{
    LMVPARAM p;
    memset(&p, 0xAB, sizeof p);  // every field must be rewritten
    LMV_SetParam(&p, n);
    return p;
}

// Preset 9 serves as the reference for a number without a column. The number 7 lies between two
// known presets and still has to give the same bytes as -1 or 100.
TEST(Presets, UnknownNumbersGiveTheOtherColumn)
{
    const LMVPARAM other = Preset(9);
    for (int n : {-1, 7, 100, -100}) {
        const LMVPARAM p = Preset(n);
        EXPECT_EQ(memcmp(&p, &other, sizeof p), 0) << n;
    }
    // Preset 8 and the other column differ in two fields only. Both are patched in a copy, and the
    // whole records must then be equal, so a third difference anywhere would fail.
    const LMVPARAM eight = Preset(8);
    LMVPARAM diff = eight;
    diff.core.eBiasMode = BIAS_AUTO;
    diff.core.fBiasScale = 0.76f;
    EXPECT_EQ(memcmp(&diff, &other, sizeof diff), 0);
    EXPECT_EQ(eight.core.eBiasMode, BIAS_BRIGHTER_PREFERENCE);
    EXPECT_FLOAT_EQ(eight.core.fBiasScale, 1.05f);

    // Presets 5 and 6 are told apart by the red-eye switch alone; once it is set in five, no byte
    // may differ.
    LMVPARAM five = Preset(5), six = Preset(6);
    EXPECT_EQ(five.re.bEnabled, 0);
    EXPECT_EQ(six.re.bEnabled, 1);
    five.re.bEnabled = 1;
    EXPECT_EQ(memcmp(&five, &six, sizeof five), 0);
}

// Checks the core group field by field through pointers to members. The enum fields are cast to
// the same pointer type as the whole numbers, so that one loop can read both kinds.
TEST(Presets, ColumnsOfTheTable)
{
    struct Row {
        const char* name;
        int LMVCOREPARAM::*field;
        // The index is a column, not a preset number: v[7] belongs to preset 8 and v[8] to the
        // unknown numbers, because 7 has no column of its own.
        int v[9];  // presets 0..6, 8, other
    } rows[] = {
        {"eTintMode", reinterpret_cast<int LMVCOREPARAM::*>(&LMVCOREPARAM::eTintMode), {1, 1, 1, 1, 3, 3, 3, 3, 3}},
        {"bVibrancy", &LMVCOREPARAM::bVibrancy, {0, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"iVibrancy", &LMVCOREPARAM::iVibrancy, {13, 13, 5, 5, 0, 0, 0, 0, 0}},
        {"iStrength", &LMVCOREPARAM::iStrength, {20, 20, 100, 100, 100, 71, 71, 60, 60}},
        {"bContrast", &LMVCOREPARAM::bContrast, {1, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"iContrast", &LMVCOREPARAM::iContrast, {42, 35, 93, 93, 93, 87, 87, 87, 87}},
        {"eBiasMode", reinterpret_cast<int LMVCOREPARAM::*>(&LMVCOREPARAM::eBiasMode), {0, 0, 2, 0, 2, 2, 2, 3, 5}},
        {"iHighlightPreservation", &LMVCOREPARAM::iHighlightPreservation, {0, 0, 0, 0, 0, 66, 66, 50, 50}},
        {"bUseAutomaticStrengthSelection", &LMVCOREPARAM::bUseAutomaticStrengthSelection, {0, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"iMaxStrength", &LMVCOREPARAM::iMaxStrength, {100, 100, 100, 100, 100, 125, 125, 125, 125}},
        {"iLocalContrast", &LMVCOREPARAM::iLocalContrast, {0, 0, 0, 0, 0, 0, 0, 15, 15}},
        {"bAbnormalTintRemoval", &LMVCOREPARAM::bAbnormalTintRemoval, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"bDCF", &LMVCOREPARAM::bDCF, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Turns a column into the number to ask for. For eBiasMode, column 7 holds 3 and is checked
    // against Preset(8), column 8 holds 5 and is checked against Preset(9). It must stay in step
    // with the order of v.
    const int presets[9] = {0, 1, 2, 3, 4, 5, 6, 8, 9};
    for (const Row& r : rows)
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(Preset(presets[c]).core.*(r.field), r.v[c]) << r.name << " preset " << presets[c];

    // Spot checks outside the table above: fractions, which need a tolerant comparison, and
    // members of the other groups. A level can be set while its switch is off, as with iCatchLight
    // 75 beside bCatchLight 0.
    const LMVPARAM p0 = Preset(0), p1 = Preset(1), p2 = Preset(2);
    EXPECT_FLOAT_EQ(p0.core.fInfrared, 0.71f);
    EXPECT_FLOAT_EQ(p2.core.fLightDiffusion, 0.0f);
    EXPECT_FLOAT_EQ(p2.core.fSharpenScale, 0.6f);
    EXPECT_EQ(p1.fb.iSmoothLevel, 53);
    EXPECT_EQ(p1.fb.bSlim, 1);
    EXPECT_EQ(p0.fb.iCatchLight, 75);
    EXPECT_EQ(p0.fb.bCatchLight, 0);
    EXPECT_EQ(p0.fb.eSmoothType, SKINSMOOTHTYPE_SUPERSMOOTH);
    EXPECT_EQ(p0.nr.bEnabled, 0);
    EXPECT_EQ(p0.nr.iPreset, 0);
    EXPECT_EQ(Preset(9).fb.iBlush, 15);
}

// Pins the scaling rule the strength tests build on: 100 gives the value itself, 200 the high end,
// 0 the low end, with a straight line on either side. For value 100 in 0 to 150, strength 150
// gives 100 + 50 / 2 = 125 and strength 50 gives 50. Strengths past 0 or 200 act like those ends,
// so -50 gives the low end.
TEST(Uber, EndsAndMiddle)
{
    struct Case {
        int strength;
        float value, low, high, expected;
    } cases[] = {
        {100, 0.6f, 0, 2, 0.6f}, {100, 37, 0, 150, 37},  {0, 0.6f, 0, 2, 0},      {200, 0.6f, 0, 2, 2},
        {250, 0.6f, 0, 2, 2},    {-50, 5, -30, 30, -30}, {150, 100, 0, 150, 125}, {50, 100, 0, 150, 50},
        {100, 0, -30, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(uber(c.strength, c.value, c.low, c.high), c.expected) << c.strength << " " << c.value;
    // Compared with EXPECT_EQ and not with a tolerance: at strength 100 the value must come back
    // to the last bit, without rounding from a trip through the range.
    EXPECT_EQ(uber(100, 0.49f, 0, 1.5f), 0.49f);  // exactly unchanged
}

// Traces three strengths on one preset: above 100, at 0 and at 100, where the values stay but the
// automatic selection flag still changes.
TEST(ApplyStrength, ScalesPresetTwo)
{
    LMVPARAM p = Preset(2);
    LMV_ApplyStrengthToParam(&p, 150);
    // The range ends at 150, not 100, so the preset's 100 still has room to grow: 100 + 50 / 2 =
    // 125.
    EXPECT_EQ(p.core.iStrength, 125);
    // 0.6 + (2 - 0.6) / 2 = 1.3, a fraction that is kept and not truncated.
    EXPECT_NEAR(p.core.fSharpenScale, 1.3f, 1e-6);
    EXPECT_EQ(p.core.bUseAutomaticStrengthSelection, 0);
    EXPECT_EQ(p.core.iContrast, 96);        // 93 + 50 * 7 / 100 = 96.5, truncated
    EXPECT_EQ(p.fb.iSmoothLevel, 68);       // 36 + 32
    EXPECT_EQ(p.core.iMaxStrength, 100);    // not scaled

    // At strength 0 the fields fall to their low end, which is 0 for iStrength but -30 for the
    // noise offset, whose range lies on both sides of zero. The automatic flag stays on, since 0
    // does not count as a given strength.
    LMVPARAM q = Preset(2);
    LMV_ApplyStrengthToParam(&q, 0);
    EXPECT_EQ(q.core.bUseAutomaticStrengthSelection, 1);
    EXPECT_EQ(q.core.iStrength, 0);
    EXPECT_EQ(q.nr.iStrengthOffset, -30);

    LMVPARAM r = Preset(2);
    // Given a value of its own so that the comparison below also shows that iDetailOffset passes
    // through the call unchanged.
    r.nr.iDetailOffset = 3;
    LMV_ApplyStrengthToParam(&r, 100);
    // The expected record differs from the input in the automatic flag only: strength 100 moves no
    // value, yet it counts as a given strength and clears the flag. The lambda is called on the
    // spot so that the result can be const.
    const LMVPARAM unchanged = [] {
        LMVPARAM u = Preset(2);
        u.nr.iDetailOffset = 3;
        u.core.bUseAutomaticStrengthSelection = 0;
        return u;
    }();
    EXPECT_EQ(memcmp(&r, &unchanged, sizeof r), 0);
}

// The last scaled fields, whole numbers and fractions each in its own kind: half again towards the
// high end at strength 150, halfway to the low end at 50.
TEST(ApplyStrength, BlackEnhancementDiffusionAndLocalContrastScaleInTheirOwnKind)
{
    for (const int strength : {150, 50}) {
        SCOPED_TRACE(strength);
        LMVPARAM p = Preset(2);
        // These four are set by hand so that the expected results do not depend on the values
        // preset 2 happens to carry.
        p.core.iBlackEnhancement = 12;
        p.core.fDCF = 0.4f;
        p.core.fLightDiffusion = 0.2f;
        p.core.iLocalContrast = 20;
        LMV_ApplyStrengthToParam(&p, strength);
        const bool up = strength > 100;
        EXPECT_EQ(p.core.iBlackEnhancement, up ? 18 : 6);  // 12 + 13 / 2 = 18.5; 12 / 2
        // Upwards 0.4 + 0.6 / 2 = 0.7, downwards 0.4 / 2 = 0.2. A fraction handled as a whole
        // number would come out as 0 or 1 and miss both.
        EXPECT_NEAR(p.core.fDCF, up ? 0.7f : 0.2f, 1e-6);
        EXPECT_NEAR(p.core.fLightDiffusion, up ? 0.6f : 0.1f, 1e-6);
        EXPECT_EQ(p.core.iLocalContrast, up ? 35 : 10);  // 20 + 30 / 2; 20 / 2
    }
}

// Every scaled field with its own ends and kind (a whole number truncated, a fraction kept), at
// strengths on both sides of 100 and at both ends; every other byte of the record unchanged.
TEST(ApplyStrength, EachScaledFieldWithItsEndsAndKind)
{
    // Describes one scaled field. The accessor returns void* because the fields lie in different
    // groups and are of two types; isFloat tells the loops which type to cast back to, so a wrong
    // flag would read the bits in the wrong kind.
    struct Field {
        const char* name;
        void* (*at)(LMVPARAM&);
        bool isFloat;
        float low, high;
    };
// The path is used twice, as text for the failure message and as the member expression. The lambda
// captures nothing, which is what lets it convert to the plain function pointer in Field.
#define INT_FIELD(path, low, high) {#path, [](LMVPARAM& p) -> void* { return &p.path; }, false, low, high}
#define FLOAT_FIELD(path, low, high) {#path, [](LMVPARAM& p) -> void* { return &p.path; }, true, low, high}
    const Field fields[] = {
        FLOAT_FIELD(core.fTintScale, 0, 1.5f),   INT_FIELD(core.iVibrancy, 0, 200),
        INT_FIELD(core.iStrength, 0, 150),       INT_FIELD(core.iContrast, 0, 100),
        FLOAT_FIELD(core.fSharpenScale, 0, 2),   FLOAT_FIELD(core.fInfrared, 0, 1),
        FLOAT_FIELD(core.fBiasScale, 0, 2),      INT_FIELD(core.iHighlightPreservation, 0, 100),
        INT_FIELD(nr.iStrengthOffset, -30, 30),  INT_FIELD(fb.iSmoothLevel, 0, 100),
        INT_FIELD(fb.iTeethLevel, 0, 100),       INT_FIELD(fb.iSlim, 0, 100),
        INT_FIELD(fb.iEnhanceLevel, 0, 100),     INT_FIELD(fb.iEnlargeLevel, 0, 100),
        INT_FIELD(fb.iEyeCirc, 0, 100),          INT_FIELD(fb.iCatchLight, 0, 100),
        INT_FIELD(fb.iBlemish, 0, 100),          INT_FIELD(fb.iDeFlash, 0, 100),
        INT_FIELD(fb.iSkinToning, 0, 100),       INT_FIELD(fb.iBlush, 0, 100),
        INT_FIELD(fb.iLipSharpen, 0, 100),       INT_FIELD(core.iBlackEnhancement, 0, 25),
        FLOAT_FIELD(core.fDCF, 0, 1),            FLOAT_FIELD(core.fLightDiffusion, 0, 1),
        INT_FIELD(core.iLocalContrast, 0, 50),
    };
#undef INT_FIELD
#undef FLOAT_FIELD
    // 200 and 0 reach the ends, 150 and 50 lie halfway, and 130 and 170 are uneven steps on the
    // upper side.
    for (const int strength : {150, 50, 0, 200, 130, 170}) {
        LMVPARAM p = Preset(2);
        p.core.bEnabled = 0;  // the automatic-strength flag is not at stake here
        // Distinct starting values, none at an end, so that a field read in the wrong kind or
        // scaled with another's ends shows.
        int k = 0;
        for (const Field& f : fields) {
            ++k;
            // The 25 fields start between 13 and 85 percent of their ranges, 3 percent apart. The
            // ninth, nr.iStrengthOffset, gets -30 + 60 * 0.37 = -7.8, stored as -7; at strength
            // 150 it becomes -7 + 37 / 2 = 11.5, kept as 11.
            const float start = f.low + (f.high - f.low) * (0.1f + 0.03f * float(k));
            if (f.isFloat)
                *static_cast<float*>(f.at(p)) = start;
            else
                *static_cast<int32_t*>(f.at(p)) = int32_t(start);
        }
        // Copied after the start values are in and before the call, so that it differs from the
        // result only by what the loop below scales.
        LMVPARAM want = p;
        for (const Field& f : fields) {
            if (f.isFloat) {
                // The expected value comes from uber itself. This test therefore checks which ends
                // and which kind a field is given, while the arithmetic is checked by the Uber
                // test.
                float* v = static_cast<float*>(f.at(want));
                *v = uber(strength, *v, f.low, f.high);
            } else {
                int32_t* v = static_cast<int32_t*>(f.at(want));
                *v = int32_t(uber(strength, float(*v), f.low, f.high));
            }
        }
        LMV_ApplyStrengthToParam(&p, strength);
        // Goes through the fields one by one to name the one that is wrong; the memcmp after it
        // could only say that something differs.
        for (const Field& f : fields) {
            if (f.isFloat)
                EXPECT_FLOAT_EQ(*static_cast<float*>(f.at(p)), *static_cast<float*>(f.at(want)))
                    << f.name << " at " << strength;
            else
                EXPECT_EQ(*static_cast<int32_t*>(f.at(p)), *static_cast<int32_t*>(f.at(want)))
                    << f.name << " at " << strength;
        }
        // Stricter than the loop above: fractions must agree to the bit, and fields missing from
        // the table must still hold their value from before the call. A newly scaled field fails
        // here until it gets a row.
        EXPECT_EQ(memcmp(&p, &want, sizeof p), 0) << "a field outside the table changed at " << strength;
    }
}

// The automatic strength selection is switched off only by a strength given to an enabled record
// that has a strength of its own.
TEST(ApplyStrength, AutomaticSelectionClearedOnlyWhenAllThreeHold)
{
    // The three conditions are enabled not 0, own strength above 0 and given strength above 0. Six
    // rows break one or more of them or sit at the smallest value that passes, 1; an own strength
    // of -5 counts as none.
    struct Case { int enabled, ownStrength, strength, flagAfter; };
    const Case cases[] = {
        {1, 40, 150, 0}, {1, 40, 1, 0}, {1, 1, 100, 0}, {0, 40, 150, 1},
        {1, 0, 150, 1},  {1, 40, 0, 1}, {1, -5, 150, 1}, {0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        LMVPARAM p = Preset(2);
        p.core.bEnabled = c.enabled;
        p.core.iStrength = c.ownStrength;
        // Set again for each case, so that a 0 afterwards can only come from the call.
        p.core.bUseAutomaticStrengthSelection = 1;
        LMV_ApplyStrengthToParam(&p, c.strength);
        EXPECT_EQ(p.core.bUseAutomaticStrengthSelection, c.flagAfter)
            << c.enabled << " " << c.ownStrength << " " << c.strength;
    }
}

// Without an analysis to draw on, the input core group must come out byte for byte. A null profile
// and a profile whose members are all zero both have to take this way.
TEST(Recommended, WithoutAnalysisOnlyCopiesTheCoreGroup)
{
    const LMVPARAM in = Preset(4);
    LMVCOREPARAM out;
    memset(&out, 0x5A, sizeof out);
    LMV_GetRecommendedParam(nullptr, &out, &in.core);
    EXPECT_EQ(memcmp(&out, &in.core, sizeof out), 0);
    LMVPROFILE noCore{};
    // Filled again, or the copy left by the first call would pass for the result of the second.
    memset(&out, 0x5A, sizeof out);
    LMV_GetRecommendedParam(&noCore, &out, &in.core);
    EXPECT_EQ(memcmp(&out, &in.core, sizeof out), 0);
}

// A host that passes one of the two records as null gets nothing done: the other record is
// neither read from nor written to.
TEST(Recommended, ANullRecordIsRefusedAndTheOtherLeftAlone)
{
    const LMVPARAM in = Preset(4);
    LMVCOREPARAM out;
    memset(&out, 0x5A, sizeof out);
    LMVCOREPARAM untouched;
    memset(&untouched, 0x5A, sizeof untouched);
    LMVPROFILE noCore{};
    // Both kinds of profile are tried, since the refusal of a null record must not depend on which
    // one was given.
    for (LMVPROFILE* profile : {static_cast<LMVPROFILE*>(nullptr), &noCore}) {
        LMV_GetRecommendedParam(profile, &out, nullptr);
        EXPECT_EQ(memcmp(&out, &untouched, sizeof out), 0) << "written from no record";
        // With no output record there is nothing to compare; the call only has to return.
        LMV_GetRecommendedParam(profile, nullptr, &in.core);
    }
    // The same call with both records copies (the refusal is of the null alone).
    LMV_GetRecommendedParam(&noCore, &out, &in.core);
    EXPECT_EQ(memcmp(&out, &in.core, sizeof out), 0);
}

// Code on both sides of the boundary reads these records by position. The groups follow each other
// without gaps: core in bytes 0 to 123, fb 124 to 247, nr 248 to 263, re 264 to 267. A field added
// or resized in one group moves the groups after it.
TEST(Record, SizesAndOffsetsCrossingTheBoundary)
{
    EXPECT_EQ(sizeof(LMVPARAM), 268u);
    EXPECT_EQ(offsetof(LMVPARAM, fb), 124u);
    EXPECT_EQ(offsetof(LMVPARAM, nr), 248u);
    EXPECT_EQ(offsetof(LMVPARAM, re), 264u);
    EXPECT_EQ(offsetof(LMVCOREPARAM, bLocalContrast), 120u);
    EXPECT_EQ(offsetof(LMVCOREPARAM, fDCF), 112u);
    // Offset 120 in a group of 124 bytes: iBlush fills the last four, so a field added after it
    // would move nr and re.
    EXPECT_EQ(offsetof(LMVFBPARAM, iBlush), 120u);
    EXPECT_EQ(offsetof(LMVIMAGE, data), 16u);
    EXPECT_EQ(offsetof(LumivantImageTransfer, pRed), 24u);
}


// The face-beauty group of each built-in preset: which retouches are on, and how strong each is.
TEST(Presets, FaceBeautyColumnsOfTheTable)
{
    // Same column order as in the core table. Switch and level are separate rows because they vary
    // separately: presets 3 to 6 have bSmooth 0 and still carry an iSmoothLevel of 36, while
    // presets 8 and other carry 0.
    struct Row {
        const char* name;
        int32_t LMVFBPARAM::*field;
        int v[9];  // presets 0..6, 8, other
    } rows[] = {
        {"bEnabled", &LMVFBPARAM::bEnabled, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"bSmooth", &LMVFBPARAM::bSmooth, {1, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"iSmoothLevel", &LMVFBPARAM::iSmoothLevel, {36, 53, 36, 36, 36, 36, 36, 0, 0}},
        {"bEnlarge", &LMVFBPARAM::bEnlarge, {1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"iEnlargeLevel", &LMVFBPARAM::iEnlargeLevel, {22, 22, 25, 25, 25, 25, 25, 0, 0}},
        {"bEnhance", &LMVFBPARAM::bEnhance, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"iEnhanceLevel", &LMVFBPARAM::iEnhanceLevel, {57, 57, 50, 50, 50, 50, 50, 50, 50}},
        {"bEyeCirc", &LMVFBPARAM::bEyeCirc, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"iEyeCirc", &LMVFBPARAM::iEyeCirc, {28, 63, 28, 28, 28, 28, 28, 28, 28}},
        {"bTeeth", &LMVFBPARAM::bTeeth, {1, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"iTeethLevel", &LMVFBPARAM::iTeethLevel, {20, 45, 20, 20, 20, 20, 20, 0, 0}},
        {"bBlemish", &LMVFBPARAM::bBlemish, {1, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"iBlemish", &LMVFBPARAM::iBlemish, {39, 48, 25, 25, 25, 25, 25, 0, 0}},
        {"bSlim", &LMVFBPARAM::bSlim, {0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"iSlim", &LMVFBPARAM::iSlim, {50, 50, 50, 50, 50, 50, 50, 0, 0}},
        {"bDeFlash", &LMVFBPARAM::bDeFlash, {0, 1, 1, 1, 1, 1, 1, 0, 0}},
        {"iDeFlash", &LMVFBPARAM::iDeFlash, {8, 25, 8, 8, 8, 8, 8, 0, 0}},
        {"bCatchLight", &LMVFBPARAM::bCatchLight, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"iCatchLight", &LMVFBPARAM::iCatchLight, {75, 75, 25, 25, 25, 25, 25, 0, 0}},
        {"iCatchLightMode", &LMVFBPARAM::iCatchLightMode, {0, 0, 0, 1, 1, 1, 1, 1, 1}},
        {"iSkinToning", &LMVFBPARAM::iSkinToning, {25, 25, 25, 25, 25, 25, 25, 25, 25}},
        {"iLipSharpen", &LMVFBPARAM::iLipSharpen, {20, 20, 20, 20, 20, 20, 20, 20, 20}},
        {"iBlush", &LMVFBPARAM::iBlush, {15, 15, 15, 15, 15, 15, 15, 15, 15}},
    };
    const int presets[9] = {0, 1, 2, 3, 4, 5, 6, 8, 9};
    // Each cell is read from a freshly built record, so no check depends on the one before it.
    for (const Row& r : rows)
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(Preset(presets[c]).fb.*(r.field), r.v[c]) << r.name << " preset " << presets[c];
}

}  // namespace
