// A correction needs the face list when any one of the face retouches is on with a level above
// zero, and the switch of its panel is on: each retouch alone is enough, none is needed with another.
#include "ParameterHelpers.h"
#include "QLMVPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Retouch {
    const char* name;
    bool LMVParams::*on;
    int32_t LMVParams::*level;
};

struct Panel {
    const char* name;
    bool LMVParams::*group;
    std::vector<Retouch> retouches;
};

const std::vector<Panel>& panels()
{
    static const std::vector<Panel> all = {
        {"skin",
         &LMVParams::bGroupSkin,
         {{"smoothing", &LMVParams::fbSmoothOn, &LMVParams::fbSmooth},
          {"blemishes", &LMVParams::fbBlemishOn, &LMVParams::fbBlemish},
          {"flash shine", &LMVParams::fbDeflashOn, &LMVParams::fbDeflash}}},
        {"make-up",
         &LMVParams::bGroupMakeup,
         {{"skin toning", &LMVParams::fbSkinToningOn, &LMVParams::fbSkinToning},
          {"blush", &LMVParams::fbBlushOn, &LMVParams::fbBlush}}},
        {"face",
         &LMVParams::bGroupFace,
         {{"lip sharpening", &LMVParams::fbLipSharpOn, &LMVParams::fbLipSharp},
          {"teeth", &LMVParams::fbTeethOn, &LMVParams::fbTeeth},
          {"slimming", &LMVParams::fbFaceSlimOn, &LMVParams::fbFaceSlim}}},
        {"eyes",
         &LMVParams::bGroupEyes,
         {{"enhancing", &LMVParams::fbEyeEnhanceOn, &LMVParams::fbEyeEnhance},
          {"enlarging", &LMVParams::fbEyeEnlargeOn, &LMVParams::fbEyeEnlarge},
          {"dark circles", &LMVParams::fbEyeCirclesOn, &LMVParams::fbEyeCircles},
          {"catchlights", &LMVParams::fbCatchlightOn, &LMVParams::fbCatchlight}}},
    };
    return all;
}

// The defaults with every panel switched off and every face retouch (and make-up pair) off.
LMVParams noRetouch()
{
    LMVParams p{};
    QLMVPlatform::initializeDefaultParams(&p);
    disableAllProcessingGroups(&p);
    for (const Panel& panel : panels())
        for (const Retouch& r : panel.retouches)
            p.*(r.on) = false;
    for (bool LMVParams::*pair : {&LMVParams::fbMascaraOn, &LMVParams::fbEyeshadowOn, &LMVParams::fbEyelinerOn,
                                  &LMVParams::fbLipstickOn, &LMVParams::fbLiplinerON})
        p.*pair = false;
    return p;
}

}  // namespace

TEST(FaceListDependence, EachFaceRetouchAloneNeedsTheFacesOnlyWithItsPanelOnAndALevel)
{
    const LMVParams none = noRetouch();
    ASSERT_FALSE(dependsOnFacelist(&none));
    for (const Panel& panel : panels())
        for (const Retouch& r : panel.retouches) {
            SCOPED_TRACE(std::string(panel.name) + ": " + r.name);
            LMVParams p = noRetouch();
            p.*(r.on) = true;
            p.*(r.level) = 40;
            EXPECT_FALSE(dependsOnFacelist(&p)) << "its panel is off";
            p.*(panel.group) = true;
            EXPECT_TRUE(dependsOnFacelist(&p));
            p.*(r.level) = 0;
            EXPECT_FALSE(dependsOnFacelist(&p)) << "at level 0";
            p.*(r.level) = 1;
            p.*(r.on) = false;
            EXPECT_FALSE(dependsOnFacelist(&p)) << "switched off";
            // Another panel's switch does not stand for its own.
            for (const Panel& other : panels())
                if (other.group != panel.group)
                    p.*(other.group) = true;
            p.*(panel.group) = false;
            p.*(r.on) = true;
            EXPECT_FALSE(dependsOnFacelist(&p)) << "only the other panels on";
        }
}
