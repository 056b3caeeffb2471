// Which group a correction flag belongs to: each flag alone lights its own group and no other,
// and a face correction needs the face list only under its group's switch and with a level.
#include "LmvImageState.h"
#include "ParameterHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Ties a group name to a pointer to a bool member, so one loop can set or clear any listed flag on
// any record with p.*(m.flag). The name is a C string: the tests wrap one side in std::string,
// because == on two char pointers would compare addresses.
struct Member {
    const char* group;
    bool LMVParams::*flag;
};

// The static table is built on the first call and handed out by reference, so nested loops walk
// the same rows without copying them. A flag without a row goes untested here. QuickCorrect has no
// row because it hangs on integer channel shifts, not on a bool.
const std::vector<Member>& members()
{
    static const std::vector<Member> table = {
        {"Tone", &LMVParams::contrastOn},
        {"Tone", &LMVParams::exposureOn},
        {"Tone", &LMVParams::skinDepthOn},
        {"Tone", &LMVParams::lightDiffusionOn},
        {"Tone", &LMVParams::bFinishPositiveContrast},
        {"Tone", &LMVParams::bHighlightPreservation},
        {"Tone", &LMVParams::bLocalContrast},
        {"Color", &LMVParams::DCFOn},
        {"Color", &LMVParams::TCCOn},
        {"Color", &LMVParams::tintOn},
        {"Color", &LMVParams::bBuiltinOutLutVibrancy},
        {"Color", &LMVParams::bBuiltinInLutSky},
        {"Color", &LMVParams::bBuiltinInLutFoliage},
        {"Details", &LMVParams::noiseRemovalOn},
        {"Details", &LMVParams::sharpenOn},
        {"Face", &LMVParams::fbTeethOn},
        {"Face", &LMVParams::fbFaceSlimOn},
        {"Face", &LMVParams::fbLipSharpOn},
        {"Eyes", &LMVParams::fbEyeEnhanceOn},
        {"Eyes", &LMVParams::fbEyeEnlargeOn},
        {"Eyes", &LMVParams::fbEyeCirclesOn},
        {"Eyes", &LMVParams::fbCatchlightOn},
        {"Skin", &LMVParams::fbBlemishOn},
        {"Skin", &LMVParams::fbSmoothOn},
        {"Skin", &LMVParams::skinToneCorrectionOn},
        {"Skin", &LMVParams::fbDeflashOn},
        {"Makeup", &LMVParams::fbBlushOn},
        {"Makeup", &LMVParams::fbSkinToningOn},
        {"Looks", &LMVParams::boutLUT},
        {"Preprocess", &LMVParams::binLUT},
        {"Preprocess", &LMVParams::bPreprocessEV},
        {"Preprocess", &LMVParams::bNeutralDensity},
    };
    return table;
}

// The names asked of every record. QuickCorrect is listed although no flag belongs to it, so the
// flag tests also prove that no flag lights it. A group named in the table but left out here would
// not be asked for in the first test.
const char* const kGroups[] = {"Tone", "Color", "Details", "Face", "Eyes", "Skin",
                               "Makeup", "Looks", "Preprocess", "QuickCorrect"};

}  // namespace

TEST(GroupSwitches, EachFlagAloneLightsItsOwnGroupAndNoOther)
{
    const LMVParams none{};
    for (const char* g : kGroups)
        EXPECT_FALSE(groupIsOn(g, &none)) << g;
    for (const Member& m : members()) {
        // A fresh record for each row. If flags piled up, Tone would still answer true when the
        // first Color row is tested.
        LMVParams p{};
        p.*(m.flag) = true;
        // Checks the groups that must stay dark as well as the one that must light: for sharpenOn,
        // Details is expected true and the nine other names false.
        for (const char* g : kGroups)
            EXPECT_EQ(groupIsOn(g, &p), std::string(g) == m.group) << m.group << " flag, asked " << g;
    }
}

TEST(GroupSwitches, AGroupStaysOnWhileAnyOfItsFlagsIs)
{
    // Every flag of a group on but one: the group is still on, whichever one is off.
    for (const Member& off : members()) {
        LMVParams p{};
        for (const Member& m : members())
            if (std::string(m.group) == off.group)
                p.*(m.flag) = true;
        // Has to follow the loop, which switches on the whole group including this flag.
        p.*(off.flag) = false;
        // Counts the flags still on, which decides the expected answer. Tone has seven flags, so
        // six remain and the group stays on; Looks has one, so none remain and it must be off.
        int others = 0;
        for (const Member& m : members())
            others += std::string(m.group) == off.group && m.flag != off.flag;
        EXPECT_EQ(groupIsOn(off.group, &p), others > 0) << off.group;
    }
}

TEST(GroupSwitches, QuickCorrectionIsOnForAnyChannelShiftEitherWay)
{
    // Nine records, one channel moved in each. The shift of -1 catches a check that looks for
    // positive values only, and 1 is the smallest step that must count.
    for (int32_t LMVParams::*channel : {&LMVParams::iDeltaR, &LMVParams::iDeltaG, &LMVParams::iDeltaB})
        for (int shift : {-1, 1, 40}) {
            LMVParams p{};
            p.*channel = shift;
            for (const char* g : kGroups)
                EXPECT_EQ(groupIsOn(g, &p), std::string(g) == "QuickCorrect") << g;
        }
}

TEST(GroupSwitches, AFaceCorrectionNeedsTheFaceListUnderItsSwitchWithALevel)
{
    // One face correction with the three things it needs together: its group's switch, its own
    // flag and a level.
    struct Pair {
        const char* name;
        bool LMVParams::*group;
        bool LMVParams::*on;
        int32_t LMVParams::*level;
    };
    const Pair pairs[] = {
        {"smooth", &LMVParams::bGroupSkin, &LMVParams::fbSmoothOn, &LMVParams::fbSmooth},
        {"blemish", &LMVParams::bGroupSkin, &LMVParams::fbBlemishOn, &LMVParams::fbBlemish},
        {"deflash", &LMVParams::bGroupSkin, &LMVParams::fbDeflashOn, &LMVParams::fbDeflash},
        {"skin toning", &LMVParams::bGroupMakeup, &LMVParams::fbSkinToningOn, &LMVParams::fbSkinToning},
        {"blush", &LMVParams::bGroupMakeup, &LMVParams::fbBlushOn, &LMVParams::fbBlush},
        {"lip sharpening", &LMVParams::bGroupFace, &LMVParams::fbLipSharpOn, &LMVParams::fbLipSharp},
        {"teeth", &LMVParams::bGroupFace, &LMVParams::fbTeethOn, &LMVParams::fbTeeth},
        {"face slimming", &LMVParams::bGroupFace, &LMVParams::fbFaceSlimOn, &LMVParams::fbFaceSlim},
        {"eye enhancing", &LMVParams::bGroupEyes, &LMVParams::fbEyeEnhanceOn, &LMVParams::fbEyeEnhance},
        {"eye enlarging", &LMVParams::bGroupEyes, &LMVParams::fbEyeEnlargeOn, &LMVParams::fbEyeEnlarge},
        {"eye circles", &LMVParams::bGroupEyes, &LMVParams::fbEyeCirclesOn, &LMVParams::fbEyeCircles},
        {"catchlight", &LMVParams::bGroupEyes, &LMVParams::fbCatchlightOn, &LMVParams::fbCatchlight},
    };
    for (const Pair& pair : pairs) {
        LMVParams p{};
        p.*(pair.group) = true;
        p.*(pair.on) = true;
        p.*(pair.level) = 1;
        EXPECT_TRUE(dependsOnFacelist(&p)) << pair.name;
        // Each variant starts again from the passing record p, so exactly one condition is missing
        // and a wrong answer points to that condition.
        LMVParams q = p;
        q.*(pair.group) = false;
        EXPECT_FALSE(dependsOnFacelist(&q)) << pair.name << " with its group switched off";
        q = p;
        q.*(pair.on) = false;
        EXPECT_FALSE(dependsOnFacelist(&q)) << pair.name << " switched off";
        q = p;
        q.*(pair.level) = 0;
        EXPECT_FALSE(dependsOnFacelist(&q)) << pair.name << " at level 0";
        // Every other group's switch on does not stand in for the pair's own.
        q = p;
        // For smooth this leaves bGroupSkin off and turns Makeup, Face and Eyes on. Rows sharing
        // the pair's own switch are skipped, or they would turn it back on. Flag and level stay
        // set, so the missing switch alone must give false.
        q.*(pair.group) = false;
        for (const Pair& other : pairs)
            if (other.group != pair.group)
                q.*(other.group) = true;
        EXPECT_FALSE(dependsOnFacelist(&q)) << pair.name << " under another group's switch";
    }
}
