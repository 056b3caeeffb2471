/*
 * Pins down how a set of correction values is read from and written to an LMVParams record,
 * compared, copied, scaled by a strength and asked which steps it needs, and how GUIDs turn into
 * text and back. Record tests change fields of a record, pass it through readFrom() and
 * ToLMVParams, and look at single fields or compare whole records byte for byte. Group switches
 * act on reading: a group that is off loses its values there. A set starts out marked as defaults
 * only and equals nothing until it is copied, so equality tests work on copies of a fresh set.
 */
#include "LMVParamsDefaults.h"
#include "ParametersLV.h"
#include "ParamsFixture.h"
#include "TestFolders.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace {

LMVParams written(const ParametersLV& lv)
{
    LMVParams out;
    // ToLMVParams does not touch every byte, bSkip for one, so the record needs known contents
    // before it is written.
    std::memset(&out, 0, sizeof out);
    lv.ToLMVParams(&out);
    return out;
}

ParametersLV readFrom(const LMVParams& rec)
{
    ParametersLV lv;
    lv.FromLMVParams(&rec);
    return lv;
}

bool sameBytes(const LMVParams& a, const LMVParams& b)
{
    // Padding and the bit patterns of floats are compared as well, so both records must have had
    // their bytes set before their fields were filled.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Sixteen consecutive bytes, so a swapped or shifted byte shows: guidOf(1) holds 1 to 16,
// guidOf(0xf0) holds f0 to ff.
LMV_GUID guidOf(unsigned char first)
{
    LMV_GUID g{};
    for (int i = 0; i < 16; ++i)
        g.bytes[i] = static_cast<unsigned char>(first + i);
    return g;
}

// Every field fits a double exactly; the constructor takes each as it is declared.
struct Expect {
    // The casts let one table mix switches, integers, floats and unsigned colours; plain brace
    // initialisation of a double from a bool or int variable would be rejected as narrowing. Only
    // the pointer to the name is kept, so it has to be a literal or outlive the row.
    template <typename A, typename E>
    Expect(const char* n, A a, E e) : name(n), actual(double(a)), expected(double(e)) {}
    const char* name;
    double actual, expected;
};

}  // namespace

TEST(LMVParams, DefaultsWrittenByAFreshSet)
{
    const LMVParams r = written(ParametersLV());
    const Expect table[] = {
        {"ASSOn", r.ASSOn, 0}, {"tintOn", r.tintOn, 0}, {"tintMethod", r.tintMethod, 1},
        {"tintScale", r.tintScale, 1.0}, {"TCCOn", r.TCCOn, 1}, {"TCC", r.TCC, 5},
        {"exposureOn", r.exposureOn, 1}, {"aggressive", r.aggressive, 1}, {"governor", r.governor, 100},
        {"strength", r.strength, 0}, {"contrastOn", r.contrastOn, 1}, {"contrast", r.contrast, 0},
        {"sharpenOn", r.sharpenOn, 1}, {"shrp_scal_1", r.shrp_scal_1, 1.0},
        {"skinToneCorrectionOn", r.skinToneCorrectionOn, 1}, {"skinToneScale", r.skinToneScale, 1.0},
        {"noiseRemovalOn", r.noiseRemovalOn, 1}, {"iNoiseSensitivity", r.iNoiseSensitivity, -1},
        {"redeye", r.redeye, 1}, {"lvOpacity", r.lvOpacity, 100}, {"skinDepth", r.skinDepth, 50},
        {"skinDepthBias", r.skinDepthBias, 2}, {"fbSmooth", r.fbSmooth, 50},
        {"fbSmoothType", r.fbSmoothType, 2}, {"fbCatchlightMode", r.fbCatchlightMode, 1},
        {"fbSkinToning", r.fbSkinToning, 20}, {"fbSkinToningType", r.fbSkinToningType, 2},
        {"fbBlush", r.fbBlush, 20}, {"fbLipSharp", r.fbLipSharp, 20}, {"fbLipSharpType", r.fbLipSharpType, 1},
        {"fbLipliner", r.fbLipliner, 50}, {"fbEyelinerType", r.fbEyelinerType, 1},
        {"iOutLUTstrength", r.iOutLUTstrength, 100}, {"iInLUTstrength", r.iInLUTstrength, 100},
        {"colorSkinToning", r.colorSkinToning, 0xfff5bca9u}, {"colorBlush", r.colorBlush, 0xfffd7171u},
        {"colorEyeshadowHi", r.colorEyeshadowHi, 0xfffacbacu}, {"colorEyeshadowLo", r.colorEyeshadowLo, 0xff401f1au},
        {"colorLipLiner", r.colorLipLiner, 0xff960000u}, {"iBlackEnhance", r.iBlackEnhance, 12},
        {"binLUT", r.binLUT, 0}, {"boutLUT", r.boutLUT, 0}, {"bgm_iBG", r.bgm_iBG, 100},
        {"bgm_iMaskLevel", r.bgm_iMaskLevel, 32}, {"bgm_iMinRegion", r.bgm_iMinRegion, 100},
        {"iDynamicWB", r.iDynamicWB, 100}, {"fbMascaraOn", r.fbMascaraOn, 0}, {"bDynamic", r.bDynamic, 0},
    };
    for (const auto& e : table)
        EXPECT_EQ(e.actual, e.expected) << e.name;
    // The record was zeroed beforehand, so these are on because ToLMVParams turns them on. If it
    // did not, reading the record back would clear every gated value.
    for (bool group : {r.bGroupTone, r.bGroupColor, r.bGroupDetails, r.bGroupFace, r.bGroupEyes,
                       r.bGroupSkin, r.bGroupMakeup, r.bGroupLooks, r.bGroupPreprocess,
                       r.bGroupQuickCorrect, r.bGroupFinishing})
        EXPECT_TRUE(group);
    EXPECT_TRUE(ParametersLV::isZeroGuid(r.inLUT));
    EXPECT_EQ(ParametersLV().iISO, -1);
    EXPECT_TRUE(ParametersLV().bDefaultsOnly);
}

TEST(LMVParams, EveryFieldSurvivesARoundTripWithAllGroupsOn)
{
    for (int parity : {0, 1}) {
        LMVParams in = distinctParams(parity);
        in.bSkip = true;  // left as the caller set it
        LMVParams out;
        std::memset(&out, 0, sizeof out);
        // The conversion does not carry bSkip across, so the target gets the same value by hand;
        // otherwise the byte comparison would fail on this field alone.
        out.bSkip = true;
        readFrom(in).ToLMVParams(&out);
        EXPECT_TRUE(sameBytes(in, out)) << "parity " << parity;
    }
}

// One row per group switch: the switches and values it gates. Reading a record with the
// switch off must clear exactly these and leave every other field as it stands.
struct GateCase {
    const char* group;
    // Pointers to members, so that one loop can apply any row to any record. Flags are expected to
    // become false and values 0; the two look identifiers have another type and are handled apart
    // in the loop.
    bool LMVParams::*groupSwitch;
    std::vector<bool LMVParams::*> flags;
    std::vector<int32_t LMVParams::*> values;
};

TEST(LMVParams, GroupSwitchOffClearsExactlyItsOwnFields)
{
    const std::vector<GateCase> cases = {
        {"Color", &LMVParams::bGroupColor,
         {&LMVParams::tintOn, &LMVParams::TCCOn, &LMVParams::DCFOn, &LMVParams::bBuiltinOutLutVibrancy,
          &LMVParams::bBuiltinInLutSky, &LMVParams::bBuiltinInLutFoliage}, {}},
        {"Tone", &LMVParams::bGroupTone,
         {&LMVParams::exposureOn, &LMVParams::contrastOn, &LMVParams::lightDiffusionOn, &LMVParams::skinDepthOn,
          &LMVParams::bFinishPositiveContrast, &LMVParams::bLocalContrast},
         {&LMVParams::iFinishPositiveContrast}},
        {"Details", &LMVParams::bGroupDetails, {&LMVParams::sharpenOn, &LMVParams::noiseRemovalOn}, {}},
        {"Skin", &LMVParams::bGroupSkin,
         {&LMVParams::skinToneCorrectionOn, &LMVParams::fbSmoothOn, &LMVParams::fbBlemishOn, &LMVParams::fbDeflashOn}, {}},
        {"Eyes", &LMVParams::bGroupEyes,
         {&LMVParams::fbEyeEnhanceOn, &LMVParams::fbEyeEnlargeOn, &LMVParams::fbEyeCirclesOn, &LMVParams::fbCatchlightOn},
         {&LMVParams::redeye}},
        {"Face", &LMVParams::bGroupFace, {&LMVParams::fbTeethOn, &LMVParams::fbFaceSlimOn, &LMVParams::fbLipSharpOn}, {}},
        {"Makeup", &LMVParams::bGroupMakeup, {&LMVParams::fbSkinToningOn, &LMVParams::fbBlushOn}, {}},
        {"Preprocess", &LMVParams::bGroupPreprocess, {&LMVParams::bPreprocessEV, &LMVParams::bNeutralDensity, &LMVParams::binLUT}, {}},
        {"Looks", &LMVParams::bGroupLooks, {&LMVParams::boutLUT}, {}},
        {"QuickCorrect", &LMVParams::bGroupQuickCorrect, {}, {&LMVParams::iDeltaR, &LMVParams::iDeltaG, &LMVParams::iDeltaB}},
        {"Finishing", &LMVParams::bGroupFinishing,
         {&LMVParams::bFinishTemp, &LMVParams::bFinishTint, &LMVParams::bFinishExposure, &LMVParams::bFinishBlacks,
          &LMVParams::bFinishShadows, &LMVParams::bFinishHighlights, &LMVParams::bFinishWhites,
          &LMVParams::bFinishSaturation, &LMVParams::bFinishVibrancy, &LMVParams::bFinishContrast},
         {&LMVParams::iFinishTemp, &LMVParams::iFinishTint, &LMVParams::iFinishExposure, &LMVParams::iFinishBlacks,
          &LMVParams::iFinishShadows, &LMVParams::iFinishHighlights, &LMVParams::iFinishWhites,
          &LMVParams::iFinishSaturation, &LMVParams::iFinishVibrancy, &LMVParams::iFinishContrast}},
    };
    for (const auto& c : cases) {
        LMVParams in = distinctParams(0);
        // Every flag of every group on, so a flag cleared by the wrong group shows.
        for (const auto& other : cases)
            for (auto flag : other.flags)
                in.*flag = true;
        // Any value but 1 is read as 0, so with another value red eye would be lost in every case,
        // not only when the Eyes group is off.
        in.redeye = 1;
        LMVParams expected = in;
        for (auto flag : c.flags)
            expected.*flag = false;
        for (auto value : c.values)
            expected.*value = 0;
        // An input look goes with the Preprocess group and an output look with Looks, and the
        // identifier must be cleared along with its flag.
        if (c.groupSwitch == &LMVParams::bGroupPreprocess)
            expected.inLUT = LMV_GUID{};
        if (c.groupSwitch == &LMVParams::bGroupLooks)
            expected.outLUT = LMV_GUID{};
        // Switched off only after expected was copied, so expected still has this group on. That
        // is intended: the written record has all its group switches on, whatever the record read
        // had, and only the cleared values tell that the group was off.
        in.*c.groupSwitch = false;

        LMVParams out;
        std::memset(&out, 0, sizeof out);
        readFrom(in).ToLMVParams(&out);
        EXPECT_TRUE(sameBytes(expected, out)) << c.group;
    }
}

TEST(LMVParams, VibrancyNeedsANonNegativeLevel)
{
    LMVParams in = written(ParametersLV());
    in.TCCOn = true;
    in.TCC = -1;
    EXPECT_EQ(readFrom(in).TCCOn, 0);
    // Zero is a valid level and keeps the switch on; only a negative level turns it off.
    in.TCC = 0;
    EXPECT_EQ(readFrom(in).TCCOn, 1);
}

TEST(LMVParams, RedEyeIsOnOnlyForExactlyOne)
{
    LMVParams in = written(ParametersLV());
    // The values 2 and -1 tell a comparison with one from a mere test for non-zero.
    for (auto [value, expected] : std::vector<std::pair<int, int>>{{1, 1}, {0, 0}, {2, 0}, {-1, 0}}) {
        in.redeye = value;
        EXPECT_EQ(readFrom(in).redeye, expected) << value;
    }
}

TEST(LMVParams, LookIdentifiersNeedTheirFlagsAndFlagsNeedIdentifiers)
{
    LMVParams in = written(ParametersLV());
    in.inLUT = guidOf(1);
    // The identifier is valid but its flag is off, so reading drops it; the output look has both
    // and keeps its bytes.
    in.binLUT = false;
    in.outLUT = guidOf(50);
    in.boutLUT = true;
    ParametersLV lv = readFrom(in);
    EXPECT_TRUE(ParametersLV::isZeroGuid(lv.inLUT));
    EXPECT_EQ(std::memcmp(lv.outLUT.bytes, guidOf(50).bytes, 16), 0);

    in.binLUT = true;
    in.inLUT = LMV_GUID{};  // flag without identifier: no table
    const LMVParams out = written(readFrom(in));
    // The written flag follows the identifier: binLUT was on in the record but had nothing to
    // refer to, while boutLUT still has the identifier set above.
    EXPECT_FALSE(out.binLUT);
    EXPECT_TRUE(out.boutLUT);
}

TEST(ParametersLV, EqualityFollowsTheAutomaticStrengthRule)
{
    ParametersLV fresh;
    EXPECT_FALSE(fresh.IsEqual(&fresh)) << "a defaults-only set equals nothing";

    ParametersLV a, b;
    a.CopyParams(&fresh);
    b.CopyParams(&fresh);
    EXPECT_TRUE(a.IsEqual(&b));
    // The comparison is therefore not symmetric: a copy may equal a fresh set, but the fresh set
    // asked the same question answers false.
    EXPECT_TRUE(a.IsEqual(&fresh)) << "only this set's defaults flag counts";

    struct Case { const char* what; int ASSOn; void (*change)(ParametersLV&); bool equal; };
    // With ASSOn off, strength and governor count and aggressive is ignored; with it on, it is the
    // other way round. So strength 7 against 0 is a difference in manual mode and none in
    // automatic mode. Table handles are ignored in either mode, though a copy carries them along.
    const Case cases[] = {
        {"aggressive, manual", 0, [](ParametersLV& p) { p.aggressive = 3; }, true},
        {"strength, manual", 0, [](ParametersLV& p) { p.strength = 7; }, false},
        {"governor, manual", 0, [](ParametersLV& p) { p.governor = 80; }, false},
        {"strength, automatic", 1, [](ParametersLV& p) { p.strength = 7; }, true},
        {"governor, automatic", 1, [](ParametersLV& p) { p.governor = 80; }, true},
        {"aggressive, automatic", 1, [](ParametersLV& p) { p.aggressive = 3; }, false},
        {"ASSOn differs", 0, [](ParametersLV& p) { p.ASSOn = 1; }, false},
        {"float", 0, [](ParametersLV& p) { p.tintScale = 0.50001f; }, false},
        {"guid byte", 0, [](ParametersLV& p) { p.guidBuiltinInlutFoliageBrown.bytes[15] = 1; }, false},
        {"carried value", 0, [](ParametersLV& p) { p.iSkinToneReserved = 4; }, false},
        {"make-up colour", 0, [](ParametersLV& p) { p.colorLipLiner = 1; }, false},
        {"iISO", 0, [](ParametersLV& p) { p.iISO = 200; }, false},
        {"lut handle", 0, [](ParametersLV& p) { p.lutHandles[3] = &p; }, true},
    };
    for (const auto& c : cases) {
        ParametersLV x, y;
        x.CopyParams(&fresh);
        // Set before y is copied, so both sides share the mode and the change made to y is the
        // only difference between them.
        x.ASSOn = c.ASSOn;
        y.CopyParams(&x);
        c.change(y);
        EXPECT_EQ(x.IsEqual(&y), c.equal) << c.what;
    }

    ParametersLV n;
    n.CopyParams(&fresh);
    n.contrast = std::numeric_limits<float>::quiet_NaN();
    // The copy holds the same NaN, yet the sets differ, so the values are compared as floats and
    // not as bytes. A set with a NaN in it does not even equal its own copy.
    ParametersLV m(&n);
    EXPECT_FALSE(n.IsEqual(&m)) << "NaN never equals";
}

TEST(ParametersLV, CopyClearsDefaultsFlagAndSharesTables)
{
    ParametersLV src;
    int table = 0;
    // The address of a local serves as a handle: the copy must hold the very same pointer, so
    // copies share a table and do not duplicate it.
    src.lutHandles[LUT_SLOT_OUTPUT] = &table;
    ParametersLV copy(&src);
    EXPECT_FALSE(copy.bDefaultsOnly);
    EXPECT_EQ(copy.lutHandles[LUT_SLOT_OUTPUT], &table);
    // A null source is accepted and leaves a default set, still marked as such.
    ParametersLV none(nullptr);
    EXPECT_TRUE(none.bDefaultsOnly);
}

TEST(ParametersLV, DummyTurnsCorrectionsOffButKeepsDynamicSettings)
{
    ParametersLV p;
    // The dynamic values are moved off their defaults, as is the governor. After the call the
    // dynamic ones must still be there, while the governor must be back at 100, which tells
    // keeping a value from resetting it.
    p.bDynamic = true;
    p.iDynamic = 40;
    p.iDynamicLMVStackMode = 3;
    p.iDynamicWB = 70;
    p.governor = 10;
    p.SetToDummy();
    EXPECT_FALSE(p.doLV());
    EXPECT_EQ(p.redeye, 0);
    EXPECT_EQ(p.governor, 100);
    EXPECT_TRUE(p.bDynamic);
    EXPECT_EQ(p.iDynamic, 40);
    EXPECT_EQ(p.iDynamicLMVStackMode, 3);
    EXPECT_EQ(p.iDynamicWB, 70);
}

TEST(ParametersLV, FamilyPredicates)
{
    ParametersLV p;
    EXPECT_FALSE(p.doFB()) << "levels are set but no face step is on";
    EXPECT_TRUE(p.doLV());
    EXPECT_FALSE(p.doLMVPlatform());

    p.fbTeethOn = true;
    p.fbTeeth = 0;
    EXPECT_FALSE(p.doFB()) << "a step with level 0 does nothing";
    p.fbTeeth = 1;
    EXPECT_TRUE(p.doFB());
    ParametersLV q;
    // The switch alone is enough here because the lip liner's level is 50 by default; the teeth
    // step above was first given level 0.
    q.fbLiplinerON = true;
    EXPECT_TRUE(q.doFB()) << "make-up counts too";

    ParametersLV off;
    // A fresh set already has corrections on, so they are cleared first and skinDepthOn alone must
    // make doLV() true.
    off.SetToDummy();
    off.skinDepthOn = true;
    EXPECT_TRUE(off.doLV());

    ParametersLV delta;
    // A negative shift counts as well, so the test must be for non-zero and not for above zero.
    delta.iDeltaB = -3;
    EXPECT_TRUE(delta.doLMVPlatform());
}

TEST(ParametersLV, UberPlacesAValueBetweenItsLimits)
{
    struct Case { float value, low, high; int strength; float expected; };
    // A positive strength covers that percentage of the way from the value up to the high limit, a
    // negative one of the way down to the low limit. From 50 between 0 and 100, strength 50 gives
    // 50 + 50 * 50 / 100 = 75, and -50 gives 0 + 50 * 50 / 100 = 25.
    const Case cases[] = {
        {50, 0, 100, 50, 75}, {50, 0, 100, -50, 25}, {50, 0, 100, 0, 50},
        {50, 0, 100, 100, 100}, {50, 0, 100, -100, 0}, {0, -30, 30, -100, -30}, {0, -5, 5, 100, 5},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Uber(c.value, c.low, c.high, c.strength), c.expected)
            << c.value << " " << c.strength;
    // To the float: strength 0 takes the lower side's formula, whose rounding can land beside the
    // value itself (0.7 + 1.2 * 100 / 100 is one step above 1.9 in float).
    const Case exact[] = {
        {1.9f, 0.7f, 5.0f, 0, 0x1.e66668p+0f}, {0.1f, -3.3f, 2.0f, 0, 0.100000143f},
        {1.9f, 0.7f, 5.0f, 1, 1.93099999f},     {1.9f, 0.7f, 5.0f, -1, 1.88800001f},
    };
    // Compared exactly, since EXPECT_FLOAT_EQ accepts a few float steps of difference and would
    // hide the rounding these rows are about.
    for (const auto& c : exact)
        EXPECT_EQ(Uber(c.value, c.low, c.high, c.strength), c.expected) << c.value << " " << c.strength;
}

TEST(ParametersLV, FullStrengthValues)
{
    // Names are matched with their case: iStrength gives 150, but istrength is unknown and gets
    // the general 100, as does a null name.
    const std::pair<const char*, float> cases[] = {
        {"iStrength", 150}, {"iTCC", 200}, {"fTintScale", 1.5f}, {"iNoiseSensitivity", 6},
        {"fSkinToneScale", 1}, {"fContrast", 1}, {"iSkinDepth", 100}, {"shrp_scal_1", 2},
        {"istrength", 100}, {"anything", 100},
    };
    for (const auto& [name, value] : cases)
        EXPECT_EQ(ParametersLV::GetMax(name), value) << name;
    EXPECT_EQ(ParametersLV::GetMax(nullptr), 100);
}

TEST(ParametersLV, StrengthScalingOfAWholeSet)
{
    ParametersLV base;
    // Automatic strength is on in the source, so the checks below can show that strength 0 keeps
    // it and strength 100 turns it off.
    base.ASSOn = 1;
    base.noiseStrength = 10;
    base.noiseDetail = 2;
    base.presetNumber = 2;
    base.lvOpacity = 40;

    ParametersLV same;
    same.CopyWithUberStrength(&base, 0);
    ParametersLV baseCopy(&base);
    EXPECT_TRUE(same.IsEqual(&baseCopy)) << "strength 0 reproduces the source";
    EXPECT_EQ(same.ASSOn, 1);

    ParametersLV up;
    up.CopyWithUberStrength(&base, 100);
    EXPECT_EQ(up.ASSOn, 0);
    // At 100 a value lands on its upper limit wherever it started, here 200 from a default of 5,
    // and the limits of TCC, strength, tintScale and shrp_scal_1 agree with GetMax.
    EXPECT_EQ(up.TCC, 200);
    EXPECT_EQ(up.strength, 150);
    EXPECT_FLOAT_EQ(up.tintScale, 1.5f);
    EXPECT_FLOAT_EQ(up.shrp_scal_1, 2.0f);
    EXPECT_EQ(up.presetNumber, 4);
    // The end points are absolute, not offsets from the source's 10: 30 at full strength and -30
    // at the lowest. Detail runs the opposite way, from 2 down to -5 at full strength and up to 5
    // at the lowest.
    EXPECT_EQ(up.noiseStrength, 30);
    EXPECT_EQ(up.noiseDetail, -5);
    EXPECT_EQ(up.lvOpacity, 100);
    // These levels start from different defaults, such as 50 for skinDepth and 20 for fbBlush, and
    // must all arrive at 100.
    for (int level : {up.skinDepth, up.fbSmooth, up.fbBlush, up.fbLipSharp, up.fbLipliner})
        EXPECT_EQ(level, 100);

    ParametersLV down;
    down.CopyWithUberStrength(&base, -100);
    EXPECT_EQ(down.TCC, 0);
    EXPECT_EQ(down.noiseStrength, -30);
    EXPECT_EQ(down.noiseDetail, 5);
    EXPECT_EQ(down.presetNumber, 0);
    for (int level : {down.skinDepth, down.fbSmooth, down.fbTeeth, down.fbMascara})
        EXPECT_EQ(level, 0);

    ParametersLV half;
    half.CopyWithUberStrength(&base, 50);
    EXPECT_EQ(half.TCC, 102) << "5 + 195 / 2 truncated";
    EXPECT_EQ(half.presetNumber, 2) << "only 76 and above choose preset 4";

    ParametersLV nothing;
    // Without a source the target stays as constructed, and the strength has no effect.
    nothing.CopyWithUberStrength(nullptr, 100);
    EXPECT_TRUE(nothing.bDefaultsOnly);
}

// The preset follows the strength only beyond its two bounds: 76 and above chooses 4, -26 and
// below 0; in between the source's stays. Any strength but 0 makes the layer opaque.
TEST(ParametersLV, StrengthChoosesThePresetOnlyBeyondItsBounds)
{
    ParametersLV base;
    // The source's 2 and 40 differ from every value the scaling can choose (4, 0 and 100), so a
    // kept value cannot be mistaken for a chosen one.
    base.presetNumber = 2;
    base.lvOpacity = 40;
    const struct {
        int strength, preset, opacity;
    } cases[] = {{100, 4, 100}, {76, 4, 100}, {75, 2, 100}, {1, 2, 100},  {0, 2, 40},
                 {-1, 2, 100},  {-25, 2, 100}, {-26, 0, 100}, {-100, 0, 100}};
    for (const auto& c : cases) {
        ParametersLV scaled;
        scaled.CopyWithUberStrength(&base, c.strength);
        EXPECT_EQ(scaled.presetNumber, c.preset) << c.strength;
        EXPECT_EQ(scaled.lvOpacity, c.opacity) << c.strength;
    }
}

TEST(Guid, TextForms)
{
    EXPECT_EQ(ParametersLV::stringFromGuid(ParametersLV::zeroGuid()), std::string(32, '0'));
    const LMV_GUID g = guidOf(0xf0);
    EXPECT_EQ(ParametersLV::stringFromGuid(g), "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");

    struct Case { std::string text; std::vector<int> bytes; };  // empty: the zero GUID
    const std::string zeros28(28, '0');
    // Each of the sixteen numbers takes at most two hex digits of either case. If one cannot be
    // read, the whole result is zero, not partly filled: thirty ones would fill fifteen bytes with
    // 0x11, yet the zero GUID is expected. A last number of one digit is enough, so thirty zeros
    // and a 7 end in byte 7.
    const Case cases[] = {
        {"00ff" + zeros28, {0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF", {0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff}},
        {std::string(30, '1'), {}},
        {"00g" + std::string(29, '0'), {}},
        {std::string(30, '0') + "7", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {"", {}},
        {"zz" + std::string(30, '0'), {}},
        // every digit's edge of each range, and the characters just outside them
        {"0919a0afA0AF" + std::string(20, '0'), {0x09, 0x19, 0xa0, 0xaf, 0xa0, 0xaf, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"00/" + std::string(29, '0'), {}},
        {"00:" + std::string(29, '0'), {}},
        {"00@" + std::string(29, '0'), {}},
        {"00G" + std::string(29, '0'), {}},
        {"00`" + std::string(29, '0'), {}},
        // blanks of every kind before a number are skipped; a blank ends a number early
        {"  \tf0 f1\nf2\vf3\ff4\rf5 f6f7f8f9fafbfcfdfeff", {0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff}},
        {"1 2 3 4 5 6 7 8 9 a b c d e f 0", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}},
        {"f f1f2f3f4f5f6f7f8f9fafbfcfdfeff", {0x0f, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff}},
        {std::string(30, '0') + "   ", {}},  // blanks after fifteen numbers are no sixteenth
        {std::string(30, '0') + " - 7", {}},
    };
    for (const auto& c : cases) {
        const LMV_GUID parsed = ParametersLV::guidFromString(c.text);
        if (c.bytes.empty()) {
            EXPECT_TRUE(ParametersLV::isZeroGuid(parsed)) << c.text;
            // The row has no bytes to compare with, so the loop below would read past the end of
            // an empty vector.
            continue;
        }
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(parsed.bytes[i], c.bytes[i]) << c.text << " byte " << i;
    }
}

TEST(Guid, BuiltInLookIdentifiersAreDistinctCanonicalTexts)
{
    const std::string ids[] = {
        ParametersLV::GetVibrancyLutGuid(), ParametersLV::GetNeutralDensityLutGuid(),
        ParametersLV::GetFinishingSaturationMinusLutGuid(), ParametersLV::GetFinishingSaturationPlusLutGuid(),
        ParametersLV::GetFinishingTempMinusLutGuid(), ParametersLV::GetFinishingTempPlusLutGuid(),
        ParametersLV::GetFinishingTintMinusLutGuid(), ParametersLV::GetFinishingTintPlusLutGuid(),
        ParametersLV::GetFinishingVibranceMinusLutGuid(), ParametersLV::GetFinishingVibrancePlusLutGuid(),
    };
    std::set<std::string> seen;
    for (const auto& id : ids) {
        // A mistyped identifier would parse to the zero GUID, and one with capitals or blanks
        // would come back in another form, so either fails here. The set then catches two looks
        // sharing one identifier.
        EXPECT_EQ(ParametersLV::stringFromGuid(ParametersLV::guidFromString(id)), id);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), std::size(ids));
}

TEST(LMVParams, ApplicationDefaultAndEmptyRecords)
{
    LMVParams d;
    // Filled with a non-zero pattern, so that a field the initialiser forgets does not pass for a
    // zero.
    std::memset(&d, 0x77, sizeof d);
    initializeDefaultParams(&d);
    EXPECT_TRUE(d.ASSOn);
    // These defaults are not those of a fresh ParametersLV, which has governor 100, strength 0,
    // contrast 0 and ASSOn off, so the two must not be used in place of each other.
    EXPECT_EQ(d.governor, 50);
    EXPECT_EQ(d.strength, 100);
    EXPECT_FLOAT_EQ(d.contrast, 0.5f);
    EXPECT_FLOAT_EQ(d.shrp_scal_1, 0.5f);
    EXPECT_FALSE(d.TCCOn);
    EXPECT_EQ(d.TCC, 0);
    EXPECT_TRUE(d.fbSmoothOn);
    EXPECT_EQ(d.fbSmoothMode, 1);
    EXPECT_EQ(d.iNeutralDensity, 70);
    EXPECT_EQ(d.bgm_iTolerance, 8);
    EXPECT_EQ(d.iLocalContrast, 20);
    EXPECT_EQ(ParametersLV::stringFromGuid(d.guidBuiltinInlutFoliageBrown), "a5dc5b180d3e730407cdf780dd7e3a8c");
    EXPECT_EQ(ParametersLV::stringFromGuid(d.guidBuiltinInlutFoliageGreen), "7215dd55be396c262099798f7d37f084");
    EXPECT_TRUE(ParametersLV::isZeroGuid(d.guidBuiltinInlutSky));
    EXPECT_FALSE(d.bSkip);
    EXPECT_EQ(d.iFinishTemp, 0);
    for (bool group : {d.bGroupTone, d.bGroupColor, d.bGroupDetails, d.bGroupFace, d.bGroupEyes, d.bGroupSkin,
                       d.bGroupMakeup, d.bGroupLooks, d.bGroupPreprocess, d.bGroupQuickCorrect, d.bGroupFinishing})
        EXPECT_FALSE(group);
    // With every group off, the default record corrects nothing until a panel turns one on.
    const ParametersLV lv = readFrom(d);
    EXPECT_FALSE(lv.doLV());
    // The record has fbSmoothOn set, but the Skin group is off, so the step is cleared on reading.
    EXPECT_FALSE(lv.doFB());
    EXPECT_EQ(lv.redeye, 0);
    EXPECT_TRUE(lv.ASSOn) << "automatic strength is not gated";

    LMVParams e;
    std::memset(&e, 0x77, sizeof e);
    // The byte comparison below covers the whole record, so the initialiser must overwrite all of
    // the pattern, padding included; lvOpacity is the only field that ends up other than zero.
    initializeEmptyParams(&e);
    LMVParams zero;
    std::memset(&zero, 0, sizeof zero);
    zero.lvOpacity = 100;
    EXPECT_TRUE(sameBytes(e, zero));
}
