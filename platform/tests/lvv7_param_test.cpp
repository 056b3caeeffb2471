/*
 * Checks how setLVV7Param turns a platform layer into the engine's parameter record. distinctLayer
 * builds the layer that both tests start from, with automatic strength off so that the manual
 * strength shows through. The first test converts it once and compares the result with a table,
 * field by field. The second alters one to three inputs per case, converts again and checks just
 * the outputs that depend on them.
 */
#include "LVV7Param.h"
#include "TestFolders.h"

#include <cmath>
#include <cstring>

namespace {

ParametersLV distinctLayer()
{
    ParametersLV p;
    p.ASSOn = 0;
    p.tintOn = 1;
    p.tintMethod = 2;
    p.tintScale = 0.75f;
    p.iBlackEnhance = 17;
    p.TCCOn = 1;
    p.TCC = 23;
    p.exposureOn = 1;
    p.strength = 61;
    p.aggressive = 2;
    p.governor = 88;
    p.contrastOn = 1;
    p.contrastMode = 1;
    // Not a whole number of hundredths, so the conversion has to drop something: 0.257 becomes
    // 25.7 on the engine's scale and is expected as 25, where rounding would give 26.
    p.contrast = 0.257f;
    p.skinDepthOn = true;
    p.skinDepthBias = 3;
    p.skinDepth = 45;
    p.iHighlightPreservation = 33;
    p.bHighlightPreservation = true;
    p.sharpenOn = 1;
    p.shrp_scal_1 = 1.25f;
    p.bFAE = true;
    p.skinToneCorrectionOn = 1;
    p.skinToneScale = 0.5f;
    p.lightDiffusionOn = 1;
    p.iLightDiffusion = 40;
    p.iDynamicRangeMode = 0;
    p.DCFOn = 1;
    p.DCF = 1;
    p.iFidelity = 70;
    p.iLocalContrast = 12;
    p.bLocalContrast = true;
    p.noiseRemovalOn = 1;
    p.presetNumber = 3;
    p.noiseStrength = -7;
    p.noiseDetail = 4;
    // Steps the platform does itself: none of these reach the engine.
    p.redeye = 1;
    p.fbSmoothOn = true;
    p.fbSmooth = 80;
    return p;
}

// Every field fits a double exactly; the constructor takes each as it is declared.
struct Row {
    // Widening a float to double keeps its value but not its decimal spelling: 0.45f widened
    // differs from the double 0.45. Expected values that binary cannot hold exactly therefore need
    // the f suffix in the table, while 0.75, 1.25 and 0.5 do not.
    template <typename A, typename E>
    Row(const char* f, A a, E e) : field(f), actual(double(a)), expected(double(e)) {}
    const char* field;
    double actual, expected;
};

}  // namespace

TEST(LVV7Param, EveryCoreAndNoiseFieldOfTheEngineRecord)
{
    LMVPARAM param;
    // The non-zero fill makes a field that the conversion leaves unwritten show up as 0x5a bytes,
    // rather than pass by chance as zero.
    std::memset(&param, 0x5a, sizeof param);
    const ParametersLV layer = distinctLayer();
    setLVV7Param(&param, &layer);
    const LMVCOREPARAM& c = param.core;
    // Some rows are rescaled rather than copied: skinDepth 45 is expected as 0.45, iLightDiffusion
    // 40 as 0.4 and iFidelity 70 as 0.7. bDynamicRange is derived too, since mode 0 gives 1.
    const Row rows[] = {
        {"bEnabled", c.bEnabled, 1}, {"bAbnormalTintRemoval", c.bAbnormalTintRemoval, 1},
        {"eTintMode", c.eTintMode, 2}, {"fTintScale", c.fTintScale, 0.75},
        {"iBlackEnhancement", c.iBlackEnhancement, 17}, {"bVibrancy", c.bVibrancy, 1},
        {"iVibrancy", c.iVibrancy, 23}, {"iStrength", c.iStrength, 61}, {"bContrast", c.bContrast, 1},
        {"eContrastMode", c.eContrastMode, 1}, {"iContrast", c.iContrast, 25},
        {"eBiasMode", c.eBiasMode, 3}, {"fBiasScale", c.fBiasScale, 0.45f},
        {"iHighlightPreservation", c.iHighlightPreservation, 33},
        {"bHighlightPreservation", c.bHighlightPreservation, 1}, {"bSharpen", c.bSharpen, 0},
        {"fSharpenScale", c.fSharpenScale, 1.25}, {"bUseAutomaticStrengthSelection", c.bUseAutomaticStrengthSelection, 0},
        {"bUseFAE", c.bUseFAE, 1}, {"eAggressiveness", c.eAggressiveness, 2}, {"iMaxStrength", c.iMaxStrength, 88},
        {"bInfrared", c.bInfrared, 1}, {"fInfrared", c.fInfrared, 0.5}, {"bLightDiffusion", c.bLightDiffusion, 1},
        {"fLightDiffusion", c.fLightDiffusion, 0.4f}, {"bDynamicRange", c.bDynamicRange, 1}, {"bDCF", c.bDCF, 1},
        {"eDCFMode", c.eDCFMode, 1}, {"fDCF", c.fDCF, 0.7f}, {"iLocalContrast", c.iLocalContrast, 12},
        {"bLocalContrast", c.bLocalContrast, 1},
        {"nr.bEnabled", param.nr.bEnabled, 1}, {"nr.iPreset", param.nr.iPreset, 3},
        {"nr.iStrengthOffset", param.nr.iStrengthOffset, -7}, {"nr.iDetailOffset", param.nr.iDetailOffset, 4},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.actual, r.expected) << r.field;

    // Compared as raw bytes, so the whole part, padding included, must have been cleared over the
    // 0x5a fill even though the layer asks for smoothing.
    LMVFBPARAM noFaces;
    std::memset(&noFaces, 0, sizeof noFaces);
    EXPECT_EQ(std::memcmp(&param.fb, &noFaces, sizeof noFaces), 0) << "face steps are the platform's";
    EXPECT_EQ(param.re.bEnabled, 0);
}

TEST(LVV7Param, ConditionalFields)
{
    struct Case {
        const char* what;
        void (*set)(ParametersLV&);
        void (*check)(const LMVCOREPARAM&);
    };
    // The manual strength of 61 survives only with exposure on and automatic strength off. For the
    // dynamic range, mode 2 gives 0, mode 1 follows exposure or contrast, and the other modes
    // tried, 0 and 7, give 1. A contrast of -0.259 scales to -25.9 and must end as -25, which
    // flooring would make -26.
    const Case cases[] = {
        {"automatic strength", [](ParametersLV& p) { p.ASSOn = 1; },
         [](const LMVCOREPARAM& c) { EXPECT_EQ(c.iStrength, 0); EXPECT_EQ(c.bUseAutomaticStrengthSelection, 1); }},
        {"automatic strength without exposure", [](ParametersLV& p) { p.ASSOn = 1; p.exposureOn = 0; },
         [](const LMVCOREPARAM& c) { EXPECT_EQ(c.iStrength, 0); EXPECT_EQ(c.bUseAutomaticStrengthSelection, 0); }},
        {"no exposure", [](ParametersLV& p) { p.exposureOn = 0; },
         [](const LMVCOREPARAM& c) { EXPECT_EQ(c.iStrength, 0); }},
        {"bias off", [](ParametersLV& p) { p.skinDepthOn = false; },
         [](const LMVCOREPARAM& c) { EXPECT_EQ(c.eBiasMode, 0); EXPECT_EQ(c.fBiasScale, 0.0f); }},
        {"dynamic range mode 2", [](ParametersLV& p) { p.iDynamicRangeMode = 2; },
         [](const LMVCOREPARAM& c) { EXPECT_EQ(c.bDynamicRange, 0); }},
        {"mode 1 with contrast only", [](ParametersLV& p) { p.iDynamicRangeMode = 1; p.exposureOn = 0; },
         [](const LMVCOREPARAM& c) { EXPECT_EQ(c.bDynamicRange, 1); }},
        {"mode 1 without exposure or contrast",
         [](ParametersLV& p) { p.iDynamicRangeMode = 1; p.exposureOn = 0; p.contrastOn = 0; },
         [](const LMVCOREPARAM& c) { EXPECT_EQ(c.bDynamicRange, 0); }},
        {"other modes", [](ParametersLV& p) { p.iDynamicRangeMode = 7; p.exposureOn = 0; p.contrastOn = 0; },
         [](const LMVCOREPARAM& c) { EXPECT_EQ(c.bDynamicRange, 1); }},
        {"negative contrast truncates towards zero", [](ParametersLV& p) { p.contrast = -0.259f; },
         [](const LMVCOREPARAM& c) { EXPECT_EQ(c.iContrast, -25); }},
        {"contrast that is not a number", [](ParametersLV& p) { p.contrast = NAN; },
         [](const LMVCOREPARAM& c) { EXPECT_EQ(c.iContrast, 0); }},
    };
    for (const auto& k : cases) {
        // A fresh layer per case keeps one case's changes from leaking into the next.
        ParametersLV p = distinctLayer();
        k.set(p);
        LMVPARAM param;
        setLVV7Param(&param, &p);
        SCOPED_TRACE(k.what);
        k.check(param.core);
    }
}
