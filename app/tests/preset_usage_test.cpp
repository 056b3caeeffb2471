// The preset usage string: buckets, the preset field, every field's place, switch, group and
// maximum, and the fixed count of 50 fields.
#include "ParameterHelpers.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetUsage.h"
#include "QLMVParams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Every field ends with a bar, so "a|b|" gives "a" and "b". Text after the last bar is not
// returned, but it fails the check at the end.
std::vector<std::string> fields(const std::string& s)
{
    std::vector<std::string> out;
    size_t start = 0, bar;
    while ((bar = s.find('|', start)) != std::string::npos) {
        out.push_back(s.substr(start, bar - start));
        start = bar + 1;
    }
    // After the loop start is one past the last bar, which equals the length only if nothing
    // follows that bar.
    EXPECT_EQ(start, s.size()) << "the string must end with |";
    return out;
}

// A working preset with every switch and value of its main block off.
QSharedPointer<Preset> blankPreset()
{
    auto preset = QSharedPointer<Preset>::create();
    // Zeroes the switches, values and look ids of block 0 in one go, so that a test turns on just
    // what it names. This needs LMVParams to remain plain data: a member with a constructor, such
    // as a QString, would be corrupted.
    std::memset(preset->params(0), 0, sizeof(LMVParams));
    // The finishing switch of block 3 and the graduated filter switch lie outside the block
    // cleared above, and they feed fields 47 and 48, so they are turned off separately.
    preset->params(3)->bGroupFinishing = false;
    preset->paramsStack()->setGradFiltersEnabled(false);
    return preset;
}

// Numbers count from 1 as in the table below, while the vector counts from 0: field 2 is f[1].
// Tests that index the vector directly use the lower number.
std::string field(const QSharedPointer<Preset>& preset, int number, bool crop = false)
{
    const auto f = fields(getEventStringForParams(preset, crop));
    // EXPECT lets the function go on after a failure, and ASSERT cannot be used in a function that
    // returns a value. The range check below therefore has to guard the access when fields are
    // missing.
    EXPECT_EQ(f.size(), 50u);
    return number >= 1 && number <= int(f.size()) ? f[number - 1] : std::string("<none>");
}

}  // namespace

TEST(PresetUsage, Buckets)
{
    // The bucket comes from the share of the maximum, cut to a whole per cent and not rounded: 100
    // of 150 is 66.7 and stays in "33-66", 101 of 150 is 67.3 and moves up, and 65 of 200 is 32.5
    // and stays in "1-32". Zero or a switch that is off gives "off", a negative value the lowest
    // bucket, and a value above the maximum "100". The value -0.2 must not be cut to 0 first, or
    // it would read "off".
    struct Case {
        float value;
        bool on;
        float max;
        const char* bucket;
    } cases[] = {
        {32, true, 100, "1-32"},   {33, true, 100, "33-66"},  {66, true, 100, "33-66"}, {67, true, 100, "67-99"},
        {99, true, 100, "67-99"},  {100, true, 100, "100"},   {250, true, 100, "100"},  {0, true, 100, "off"},
        {50, false, 100, "off"},   {-5, true, 100, "1-32"},   {50, true, 150, "33-66"}, {100, true, 150, "33-66"},
        {101, true, 150, "67-99"}, {150, true, 150, "100"},   {66, true, 200, "33-66"}, {65, true, 200, "1-32"},
        {-0.2f, true, 1, "1-32"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getBucketFromValue(c.value, c.on, c.max), c.bucket) << c.value << " of " << c.max;
}

TEST(PresetUsage, AWorkingPresetWithEverythingOff)
{
    // The zeros after the first two fields stand at 16, 18, 20, 25, 26, 30 and 31, which carry
    // plain numbers instead of buckets. Fields 46 to 48 are the crop, finishing and graduated
    // filter switches. A field added or moved in the string shifts everything behind it and breaks
    // this comparison.
    const std::string expected = std::string("file|0|") + "off|off|off|off|off|off|off|off|off|off|off|off|" +
                                 "off|0|off|0|off|0|" + "off|off|off|off|" + "0|0|" + "off|off|off|" + "0|0|" +
                                 "off|off|off|off|off|off|off|off|off|off|off|off|off|off|" + "off|off|off|" +
                                 "off|off|";
    EXPECT_EQ(getEventStringForParams(blankPreset(), false), expected);
}

TEST(PresetUsage, PresetField)
{
    auto preset = blankPreset();
    preset->uid = 1234;
    // The uid is reported only for a preset that names a group. Setting the pointer is enough for
    // that; the preset need not be in the list of the group.
    EXPECT_EQ(field(preset, 2), "0");  // a working copy, whatever its uid
    PresetGroup group;
    preset->group = &group;
    EXPECT_EQ(field(preset, 2), "1234");
    preset->uid = 0;
    // A grouped preset with uid 0 is reported as 1, so 0 remains the sign of a preset without a
    // group. Other uids, negative ones included, are written as they are.
    EXPECT_EQ(field(preset, 2), "1");
    preset->uid = -7;
    EXPECT_EQ(field(preset, 2), "-7");
}

TEST(PresetUsage, EachBucketFieldHasItsSwitchGroupAndMaximum)
{
    using Set = std::function<void(LMVParams&, float)>;
    // A new bucket field needs a row here with its 1-based number, its full-scale value and a
    // setter that turns on both the switch of the tool and that of its group. If the setter misses
    // one of them, the field reads "off".
    struct Row {
        int field;
        float max;
        Set set;  // sets the value, the tool's switch and its group's switch
    } rows[] = {
        {3, 150, [](LMVParams& p, float v) { p.strength = v, p.exposureOn = p.bGroupTone = true; }},
        {4, 200, [](LMVParams& p, float v) { p.TCC = v, p.TCCOn = p.bGroupColor = true; }},
        {5, 1.5f, [](LMVParams& p, float v) { p.tintScale = v, p.tintOn = p.bGroupColor = true; }},
        {7, 1, [](LMVParams& p, float v) { p.skinToneScale = v, p.skinToneCorrectionOn = p.bGroupSkin = true; }},
        {8, 100, [](LMVParams& p, float v) { p.fbSmooth = v, p.fbSmoothOn = p.bGroupSkin = true; }},
        {9, 100, [](LMVParams& p, float v) { p.fbBlemish = v, p.fbBlemishOn = p.bGroupSkin = true; }},
        {10, 100, [](LMVParams& p, float v) { p.fbFaceSlim = v, p.fbFaceSlimOn = p.bGroupFace = true; }},
        {11, 100, [](LMVParams& p, float v) { p.fbTeeth = v, p.fbTeethOn = p.bGroupFace = true; }},
        {12, 100, [](LMVParams& p, float v) { p.fbEyeEnhance = v, p.fbEyeEnhanceOn = p.bGroupEyes = true; }},
        {13, 100, [](LMVParams& p, float v) { p.fbEyeCircles = v, p.fbEyeCirclesOn = p.bGroupEyes = true; }},
        {15, 1, [](LMVParams& p, float v) { p.contrast = v, p.contrastOn = p.bGroupTone = true; }},
        {17, 200, [](LMVParams& p, float v) { p.skinDepth = v, p.skinDepthOn = p.bGroupTone = true; }},
        {19, 100, [](LMVParams& p, float v) { p.iFidelity = v, p.DCFOn = p.bGroupColor = true; }},
        {21, 100, [](LMVParams& p, float v) { p.fbDeflash = v, p.fbDeflashOn = p.bGroupSkin = true; }},
        {22, 100, [](LMVParams& p, float v) { p.iLightDiffusion = v, p.lightDiffusionOn = p.bGroupTone = true; }},
        {23, 100, [](LMVParams& p, float v) { p.fbEyeEnlarge = v, p.fbEyeEnlargeOn = p.bGroupEyes = true; }},
        {24, 100, [](LMVParams& p, float v) { p.fbCatchlight = v, p.fbCatchlightOn = p.bGroupEyes = true; }},
        {27, 2, [](LMVParams& p, float v) { p.shrp_scal_1 = v, p.sharpenOn = p.bGroupDetails = true; }},
        {28, 100, [](LMVParams& p, float v) { p.fbLipSharp = v, p.fbLipSharpOn = p.bGroupFace = true; }},
        {29, 100, [](LMVParams& p, float v) { p.fbSkinToning = v, p.fbSkinToningOn = p.bGroupMakeup = true; }},
        {32, 100, [](LMVParams& p, float v) { p.fbBlush = v, p.fbBlushOn = p.bGroupMakeup = true; }},
        {33, 100,
         [](LMVParams& p, float v) { p.iBuiltinOutLutVibrancy = v, p.bBuiltinOutLutVibrancy = p.bGroupColor = true; }},
        {34, 100, [](LMVParams& p, float v) { p.iBuiltinInLutSky = v, p.bBuiltinInLutSky = p.bGroupColor = true; }},
        {36, 100,
         [](LMVParams& p, float v) { p.iBuiltinInLutFoliageGreen = v, p.bBuiltinInLutFoliage = p.bGroupColor = true; }},
        {37, 100,
         [](LMVParams& p, float v) { p.iBuiltinInLutFoliageBrown = v, p.bBuiltinInLutFoliage = p.bGroupColor = true; }},
        {40, 100, [](LMVParams& p, float v) { p.iOutLUTstrength = v, p.boutLUT = p.bGroupLooks = true; }},
        {42, 100, [](LMVParams& p, float v) { p.iInLUTstrength = v, p.binLUT = p.bGroupPreprocess = true; }},
        {44, 100, [](LMVParams& p, float v) { p.iPreprocessEV = v, p.bPreprocessEV = p.bGroupPreprocess = true; }},
        {45, 100, [](LMVParams& p, float v) { p.iNeutralDensity = v, p.bNeutralDensity = p.bGroupPreprocess = true; }},
        {49, 100,
         [](LMVParams& p, float v) { p.iHighlightPreservation = v, p.bHighlightPreservation = p.bGroupTone = true; }},
        {50, 50, [](LMVParams& p, float v) { p.iLocalContrast = v, p.bLocalContrast = p.bGroupTone = true; }},
    };
    for (const Row& row : rows) {
        // At the maximum "100", at half of it "33-66": together they pin the maximum.
        for (auto [share, bucket] : {std::pair<float, const char*>{1.0f, "100"}, {0.5f, "33-66"}}) {
            // A fresh preset for each step, so that no switch or value from an earlier row can
            // produce the expected bucket.
            auto preset = blankPreset();
            // For field 3 with its maximum of 150, the values are 150 and 75, giving "100" and
            // "33-66". Measured against 200, the first would be 75 per cent, and against 100, so
            // would the second; both would read "67-99" and fail.
            row.set(*preset->params(0), row.max * share);
            EXPECT_EQ(field(preset, row.field), bucket) << "field " << row.field << " at " << row.max * share;
        }
        // Every group switch off again: the tool's own switch alone gives "off".
        auto preset = blankPreset();
        LMVParams& p = *preset->params(0);
        row.set(p, row.max);
        // Leaves the value and the tool's own switch set by the row untouched. A group switch
        // added to LMVParams and used by a row has to be cleared here too, or the field would not
        // turn "off".
        p.bGroupTone = p.bGroupColor = p.bGroupDetails = p.bGroupFace = p.bGroupEyes = p.bGroupSkin = p.bGroupMakeup =
            p.bGroupLooks = p.bGroupPreprocess = false;
        EXPECT_EQ(field(preset, row.field), "off") << "field " << row.field << " without its group";
    }
}

TEST(PresetUsage, NoiseSensitivityRedEyeModesAndLooks)
{
    auto preset = blankPreset();
    LMVParams& p = *preset->params(0);
    p.noiseRemovalOn = p.bGroupDetails = true;
    // The sensitivity starts at -1 for off, so 0 is already a working value. The buckets match
    // sensitivity plus one on a scale of six: 0 is 1 of 6, 3 is 4 of 6 or 66 per cent, and 5 is
    // the full scale.
    const std::pair<int, const char*> noise[] = {{-1, "off"},  {0, "1-32"},  {1, "33-66"},
                                                 {3, "33-66"}, {4, "67-99"}, {5, "100"}};
    for (auto [sensitivity, bucket] : noise) {
        p.iNoiseSensitivity = sensitivity;
        EXPECT_EQ(field(preset, 6), bucket) << sensitivity;
    }

    // Red eye has no switch of its own here: the value 2 and the eye group are enough for "100".
    p.redeye = 2;
    EXPECT_EQ(field(preset, 14), "off");  // eye group off
    p.bGroupEyes = true;
    EXPECT_EQ(field(preset, 14), "100");

    // Modes and types are written as plain numbers even while their tools are off: the contrast
    // mode appears although neither the contrast switch nor the tone group is set. Fidelity is the
    // exception.
    p.contrastMode = 1, p.skinDepthBias = 5, p.fbCatchlightMode = 2, p.iDynamicRangeMode = -1;
    p.fbSkinToningMode = 1, p.fbSkinToningType = 3, p.DCF = 1;
    const auto f = fields(getEventStringForParams(preset, false));
    EXPECT_EQ(f[15], "1");
    EXPECT_EQ(f[17], "5");
    EXPECT_EQ(f[19], "0");  // fidelity off: 0 whatever the mode
    EXPECT_EQ(f[24], "2");
    EXPECT_EQ(f[25], "-1");
    EXPECT_EQ(f[29], "1");
    EXPECT_EQ(f[30], "3");
    // The colour group is still off at this point, so field 20 depends on the fidelity switch
    // alone, unlike the strength in field 19. Mode 1 is written as 2, while 0 is what the field
    // gives with fidelity off.
    p.DCFOn = true;
    EXPECT_EQ(field(preset, 20), "2");

    LMV_GUID g;
    // Sixteen different bytes, so a swapped order or a lost leading zero would show. Each byte
    // becomes two lower-case hex digits without separators, 32 in all.
    for (int i = 0; i < 16; ++i)
        g.bytes[i] = static_cast<unsigned char>(i);
    p.guidBuiltinInlutSky = p.guidBuiltinInlutFoliageGreen = p.guidBuiltinInlutFoliageBrown = p.outLUT = p.inLUT = g;
    // One foliage switch serves both the green and the brown look, fields 38 and 39. With the tool
    // switches on and the groups off, the ids must still be held back.
    p.bBuiltinInLutSky = p.bBuiltinInLutFoliage = p.boutLUT = p.binLUT = true;
    for (int n : {35, 38, 39, 41, 43})
        EXPECT_EQ(field(preset, n), "off") << n;  // groups off
    p.bGroupColor = p.bGroupLooks = p.bGroupPreprocess = true;
    for (int n : {35, 38, 39, 41, 43})
        EXPECT_EQ(field(preset, n), "000102030405060708090a0b0c0d0e0f") << n;
}

TEST(PresetUsage, CropFinishingAndGraduatedFilters)
{
    auto preset = blankPreset();
    // Something besides the crop has to be set, or the comparison below would run on fields that
    // are nearly all "off". Here 60 of 150 is 40 per cent, so field 3 reads "33-66".
    preset->params(0)->strength = 60;
    preset->params(0)->exposureOn = preset->params(0)->bGroupTone = true;
    const auto plain = fields(getEventStringForParams(preset, false));
    auto cropped = fields(getEventStringForParams(preset, true));
    EXPECT_EQ(cropped[45], "on");
    // Putting the crop field back and comparing the whole vector shows that the crop flag changes
    // field 46 and no other.
    cropped[45] = "off";
    EXPECT_EQ(cropped, plain);

    preset->params(3)->bGroupFinishing = true;
    EXPECT_EQ(field(preset, 47), "on");
    // The finishing switch of block 3 shows in field 47 alone; the graduated filters have their
    // own switch on the stack.
    EXPECT_EQ(field(preset, 48), "off");
    preset->paramsStack()->setGradFiltersEnabled(true);
    EXPECT_EQ(field(preset, 48), "on");
}
