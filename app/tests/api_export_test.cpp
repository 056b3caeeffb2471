// The parameter export texts: golden files of whole exports (both current forms and the older
// block, as the export command writes them) for a few stacks, and the rules they show.
#include "ApiExport.h"
#include "QLMVParams.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Fills the sixteen bytes with consecutive values from `first`, so the exported hex shows both the
// byte order and which slot it came from: 0x10 gives 101112131415161718191a1b1c1d1e1f. The five
// looks set in everythingOn start 0x10 apart, so their byte ranges do not overlap.
LMV_GUID countingGuid(unsigned char first)
{
    LMV_GUID g;
    for (int i = 0; i < 16; ++i)
        g.bytes[i] = static_cast<unsigned char>(first + i);
    return g;
}

// A stack of `count` zeroed blocks with every mask set to distinct geometry.
std::unique_ptr<QLMVParams> zeroStack(int count = 4)
{
    auto stack = std::make_unique<QLMVParams>(count);
    for (int i = 0; i < count; ++i) {
        // Zeroing first means the text depends only on what a test sets afterwards. The mask
        // values are the same for each block except invert, which is true for block 2 alone; the
        // exports number masks from block 1, so it must appear as param.mask[1].invert.
        std::memset(stack->params(i), 0, sizeof(LMVParams));
        *stack->mask(i) = LMVMask{MASK_RADIAL, 0.25f, 0.75f, 0.5f, 0.125f, 0.3f, 0.5f, -12.5f, 0.1f, i == 2};
    }
    return stack;
}

// Every tool of the main block on with a level, the groups as `groups` says.
void everythingOn(LMVParams& p, bool groups)
{
    // Only tool switches and levels are set here. A tool whose group is off must still be dropped
    // by the export, which is what calling this with `groups` false exercises.
    p.ASSOn = p.tintOn = p.TCCOn = p.exposureOn = p.contrastOn = p.sharpenOn = p.skinToneCorrectionOn = true;
    p.DCFOn = p.lightDiffusionOn = p.noiseRemovalOn = p.skinDepthOn = true;
    p.fbSmoothOn = p.fbTeethOn = p.fbFaceSlimOn = p.fbEyeEnhanceOn = p.fbEyeEnlargeOn = p.fbEyeCirclesOn = true;
    p.fbCatchlightOn = p.fbBlemishOn = p.fbDeflashOn = p.fbSkinToningOn = p.fbBlushOn = p.fbLipSharpOn = true;
    p.binLUT = p.boutLUT = p.bPreprocessEV = p.bBuiltinOutLutVibrancy = p.bBuiltinInLutSky = true;
    p.bBuiltinInLutFoliage = p.bNeutralDensity = p.bHighlightPreservation = p.bLocalContrast = true;
    p.bFinishPositiveContrast = p.bFAE = true;
    // Neighbouring levels mostly differ, such as 11 for fbEyeEnlarge and 12 for fbEyeEnhance, so a
    // line written from the wrong field changes the text. Changing a number here changes the
    // golden files and the literal lines in the tests.
    p.tintMethod = 2, p.tintScale = 0.75f, p.TCC = 35, p.aggressive = 1, p.governor = 120, p.strength = 77;
    p.contrast = 0.5f, p.contrastMode = 1, p.iBlackEnhance = 12, p.iHighlightPreservation = 40;
    p.skinDepth = 150, p.skinDepthBias = 5, p.shrp_scal_1 = 1.25f, p.skinToneScale = 0.6f, p.DCF = 1;
    p.iFidelity = 85, p.iLightDiffusion = 30, p.iDynamicRangeMode = 1, p.iLocalContrast = 20;
    p.presetNumber = 2, p.noiseStrength = -3, p.noiseDetail = 4, p.redeye = 1, p.lvOpacity = 90;
    p.fbSmooth = 40, p.fbSmoothMode = 1, p.fbSmoothType = 7, p.fbEyeEnlarge = 11, p.fbEyeEnhance = 12;
    p.fbEyeCircles = 13, p.fbTeeth = 14, p.fbBlemish = 15, p.fbFaceSlim = 16, p.fbDeflash = 17, p.fbCatchlight = 33;
    p.fbCatchlightMode = 2, p.fbSkinToning = 18, p.fbSkinToningMode = 1, p.fbSkinToningType = 9, p.fbLipSharp = 19;
    p.fbLipSharpType = 1, p.fbBlush = 20;
    p.iPreprocessEV = 21, p.iNeutralDensity = 22, p.iBuiltinOutLutVibrancy = 23, p.inLUT = countingGuid(0);
    p.iInLUTstrength = 24, p.guidBuiltinInlutSky = countingGuid(0x10), p.iBuiltinInLutSky = 25;
    p.guidBuiltinInlutFoliageGreen = countingGuid(0x20), p.iBuiltinInLutFoliageGreen = 26;
    p.guidBuiltinInlutFoliageBrown = countingGuid(0x30), p.iBuiltinInLutFoliageBrown = 27;
    p.outLUT = countingGuid(0x40), p.iOutLUTstrength = 28, p.iFinishPositiveContrast = 29;
    p.iDeltaR = 5, p.iDeltaG = -6, p.iDeltaB = 7;
    // bGroupFinishing is not among these; finishing() sets it.
    p.bGroupTone = p.bGroupColor = p.bGroupDetails = p.bGroupFace = p.bGroupEyes = p.bGroupSkin = groups;
    p.bGroupMakeup = p.bGroupLooks = p.bGroupPreprocess = p.bGroupQuickCorrect = groups;
}

// Gives a block distinct finishing levels, with the layer's own switch and the switches of the
// single tools set separately. The levels stay nonzero even when switchesOn is false, so a 0 in
// the export shows that the switch was applied.
void finishing(LMVParams& p, bool layerOn, bool switchesOn)
{
    p.bGroupFinishing = layerOn;
    p.iFinishTemp = -12, p.iFinishTint = 5, p.iFinishExposure = 3, p.iFinishBlacks = -4, p.iFinishShadows = 6;
    p.iFinishHighlights = -7, p.iFinishWhites = 8, p.iFinishSaturation = 9, p.iFinishVibrancy = 10;
    p.iFinishContrast = 11;
    p.bFinishTemp = p.bFinishExposure = p.bFinishBlacks = p.bFinishShadows = p.bFinishHighlights = switchesOn;
    p.bFinishWhites = p.bFinishSaturation = p.bFinishVibrancy = p.bFinishContrast = switchesOn;
    // Tint stays on whatever switchesOn says. With the other switches off, the export must give
    // iFinishTemp=0 but iFinishTint=5, which shows that each value follows its own switch and not
    // the layer's.
    p.bFinishTint = true;
}

// What the export command writes for a stack.
QString exportText(const QLMVParams& stack)
{
    // The order is C and C++, then C#, then v6, and the golden files hold the three texts in that
    // order. The v6 form takes block 0 alone, so layers and masks appear only in the first two.
    return getAPIStringV7(&stack, false) + '\n' + getAPIStringV7(&stack, true) + '\n' +
           getAPIStringV6(stack.params(0)) + '\n';
}

// Compares with the golden file; LMV_UPDATE_GOLDEN=1 rewrites it instead.
void expectGolden(const QString& text, const char* name)
{
    const QString path = QStringLiteral(LMV_APP_TEST_DATA "/api_export/") + name;
    QFile file(path);
    // Only the presence of the variable counts, so LMV_UPDATE_GOLDEN=0 rewrites the files too. In
    // that mode nothing is compared here, while the literal checks in the tests still run.
    if (qEnvironmentVariableIsSet("LMV_UPDATE_GOLDEN")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return;
    }
    // A failed ASSERT leaves this helper only; the calling test goes on with its remaining checks.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(text.toUtf8().toStdString(), file.readAll().toStdString()) << name;
}

// Matches a whole line, not a part of one, so "iStrength=0;" cannot be satisfied by a longer line
// that contains it. Lines are split at the newline alone, so a carriage return would make each
// match fail.
bool hasLine(const QString& text, const char* line) { return text.split('\n').contains(QString::fromUtf8(line)); }

}  // namespace

// The tools are on in block 0 but their groups are off, so strength 77 must come out as 0 and the
// output look's GUID as zeros. Values that no group clears stay: fTintScale 0.75, neutral density
// 22, opacity 90, and fDCF 0.85 from a fidelity of 85.
TEST(ApiExport, EveryGroupOff)
{
    auto stack = zeroStack();
    everythingOn(*stack->params(0), false);
    finishing(*stack->params(1), true, false);
    const QString c = getAPIStringV7(stack.get(), false);
    expectGolden(exportText(*stack), "groups_off.txt");
    EXPECT_TRUE(c.startsWith("//BEGIN C and C++"));  // no note: the filter left no newer tool on
    for (const char* line : {"param.core.bEnabled=false;", "param.core.iStrength=0;", "param.core.eBiasMode=BIAS_NONE;",
                             "param.core.fBiasScale=0.0f;", "param.core.fTintScale=0.75f;", "param.core.fDCF=0.85f;",
                             "param.core.bUseFAE=true;", "param.core.bDynamicRange=false;", "param.re.bEnabled=false;",
                             "param.fb.bEnabled=false;", "param.v3.iNeutralDensity=22;",
                             "strcpy(param.v3.lutOutput.guid,\"00000000000000000000000000000000\");",
                             "param.v3.iDeltaR=0;", "param.layer[0].iFinishTemp=0;", "param.layer[0].iFinishTint=5;"})
        EXPECT_TRUE(hasLine(c, line)) << line;
    const QString v6 = getAPIStringV6(stack->params(0));
    for (const char* line : {"bTintCorrection=false", "bASS=false", "piExposureStrength=0", "bDepth=false",
                             "fDepth=0.50", "eBias=BIAS_NONE", "fBiasScale=0.0", "fSharpen=0.0", "fSkinToneScale=0.0f",
                             "bNoiseRemoval=false", "eRedEye=0", "catchlightLevel=0", "iOpacity=90", "iGovernor=120"})
        EXPECT_TRUE(hasLine(v6, line)) << line;
}

// Block 0 is the main block, and blocks 1 to 3 become layer[0] to layer[2] with mask[0] to
// mask[2]. Block 1 is disabled, so its radial mask must be written as MASK_NONE although its
// centerX is still exported.
TEST(ApiExport, EveryGroupOnWithLayersAndMasks)
{
    auto stack = zeroStack();
    LMVParams& p = *stack->params(0);
    everythingOn(p, true);
    p.exposureOn = false;        // strength and automatic selection follow the exposure switch
    p.contrast = 0.53f;          // 52.999996 in single precision
    finishing(*stack->params(1), false, true);  // a disabled layer with a radial mask
    finishing(*stack->params(2), true, true);
    stack->mask(2)->type = MASK_TOP;
    finishing(*stack->params(3), true, false);
    stack->mask(3)->type = 7;                  // no constant: no type line
    const QString c = getAPIStringV7(stack.get(), false);
    const QString cs = getAPIStringV7(stack.get(), true);
    const QString v6 = getAPIStringV6(stack->params(0));
    expectGolden(exportText(*stack), "groups_on.txt");

    EXPECT_TRUE(c.startsWith("//NOTE: exported parameters contains parameters not available in v.7 LMV SDK\n\n"));
    EXPECT_TRUE(v6.startsWith("//NOTE: original preset contains parameters not available through LMV v6 SDK.  "));
    // Contrast is truncated to a whole number in v7, so 0.53 becomes 52, while v6 prints 0.53 as
    // fDepth. A skinDepth of 150 becomes a bias scale of 1.50.
    for (const char* line : {"param.core.iContrast=52;", "param.core.eBiasMode=BIAS_AUTO;", "param.core.fBiasScale=1.50f;",
                             "param.core.iStrength=0;", "param.core.bUseAutomaticStrengthSelection=false;",
                             "param.core.eTintMode=TINTCORRECT_CONSERVATIVE;", "param.re.bEnabled=true;",
                             "param.fb.eSmoothType=SKINSMOOTHTYPE_SUPERSMOOTH;", "param.fb.iCatchLight=33;",
                             "strcpy(param.v3.lutInputCorrective.guid,\"000102030405060708090a0b0c0d0e0f\");",
                             "param.mask[0].type=MASK_NONE;", "param.layer[1].iFinishTint=5;",
                             "param.mask[1].type=MASK_TOP;", "param.mask[0].centerX=0.25000000f;",
                             "param.mask[1].invert=true;"})
        EXPECT_TRUE(hasLine(c, line)) << line;
    for (const char* line : {"Lmv.m_Param.core.eBiasMode=BIASMODE.BIAS_AUTO;", "Lmv.m_Param.layer1.iFinishTint=5;",
                             "Lmv.m_Param.mask1.type=LMVCORE_MASK_TYPE.LMVCORE_MASK_TOP;",
                             "Lmv.m_Param.core.eAggressiveness=AGGRESSIVENESS.MODERATE;",
                             "Lmv.m_Param.core.eDCFMode=DCFMODE.FIDELITY_VIVID;",
                             "Lmv.m_Param.v3.lutInputSky.guid = \"101112131415161718191a1b1c1d1e1f\";"})
        EXPECT_TRUE(hasLine(cs, line)) << line;
    // The catchlight level of 33 that v7 writes unchanged appears in v6 multiplied by 2.55, which
    // is 84.15.
    for (const char* line : {"catchlightLevel=84.15", "fDepth=0.53", "fBiasScale=1.50", "eBias=BIAS_AUTO",
                             "piExposureStrength=0", "eRedEye=1", "fSkinToneScale=0.60f"})
        EXPECT_TRUE(hasLine(v6, line)) << line;
    // Layer 2 (the finishing layer) carries no looks; its mask has no type line.
    const QString layer2 = c.mid(c.indexOf("//This layer is ENABLED", c.indexOf("param.mask[1].invert")));
    EXPECT_FALSE(layer2.contains("lutInput"));
    // A type line would stand between these two lines, so finding them adjacent proves that it was
    // left out for mask type 7. The contrast is 0 because block 3 has its tool switches off.
    EXPECT_TRUE(layer2.contains("param.layer[2].iFinishContrast=0;\nparam.mask[2].centerX="));
    EXPECT_TRUE(c.contains("//This layer is DISABLED.  Ignore this set of params if you wish\n"));
}

TEST(ApiExport, NeutralDensityAloneWritesNoNote)
{
    auto stack = zeroStack();
    LMVParams& p = *stack->params(0);
    p.bNeutralDensity = true, p.iNeutralDensity = 40;
    p.bGroupEyes = true, p.redeye = 2;                       // only mode 1 enables red eyes
    p.fbSmoothOn = p.bGroupSkin = true, p.fbSmooth = 0;       // on, at level 0
    p.fbLipstickOn = true, p.fbLipstick = 30;                // make-up no group governs
    p.iDynamicRangeMode = 0;
    p.strength = 40, p.exposureOn = p.bGroupTone = true;
    // 0.35f lies slightly below 0.35, but multiplied by 100 in single precision it rounds to
    // exactly 35, so truncation keeps 35. The same product in double precision would truncate to
    // 34.
    p.contrast = 0.35f;
    const QString c = getAPIStringV7(stack.get(), false);
    const QString v6 = getAPIStringV6(stack->params(0));
    expectGolden(exportText(*stack), "neutral_density.txt");
    EXPECT_TRUE(c.startsWith("//BEGIN"));
    EXPECT_TRUE(v6.startsWith("//BEGIN V6 SDK PARAMS\n//vvvvvvvvvvvvvvvvvvv\n"));
    for (const char* line : {"param.v3.iNeutralDensity=40;", "param.re.bEnabled=false;", "param.fb.bSmooth=true;",
                             "param.fb.iSmoothLevel=0;", "param.fb.bEnabled=true;", "param.core.bDynamicRange=true;",
                             "param.core.iContrast=35;", "param.core.iStrength=40;"})
        EXPECT_TRUE(hasLine(c, line)) << line;
    for (const char* line : {"piExposureStrength=40", "fDepth=0.35", "eRedEye=0"})
        EXPECT_TRUE(hasLine(v6, line)) << line;
}

// The rows of marks are as long as the title beside them without its slashes: 52 for the C and C++
// banner, 54 for the C# one, 13 for "END OF PARAMS" and 17 for the v6 footer. Rewording a title
// therefore means changing its count too.
TEST(ApiExport, FooterAndBanners)
{
    auto stack = zeroStack();
    const QString c = getAPIStringV7(stack.get(), false);
    const QString cs = getAPIStringV7(stack.get(), true);
    const QString v6 = getAPIStringV6(stack->params(0));
    const QString footer = QStringLiteral("\n//") + QString(13, QChar(0x2227)) + "\n//END OF PARAMS\n";
    EXPECT_TRUE(c.endsWith("\n" + footer));
    EXPECT_TRUE(cs.endsWith("\n" + footer));
    EXPECT_TRUE(v6.endsWith(QStringLiteral("\n\n//") + QString(17, QChar(0x2227)) + "\n//END V6 SDK PARAMS\n"));
    EXPECT_TRUE(c.startsWith("//BEGIN C and C++ code for Image Correction Parameters\n//" + QString(52, 'v') +
                             "\n// LMVCOREPARAM\n"));
    EXPECT_TRUE(cs.startsWith("//BEGIN C# and .NET code for Image Correction Parameters\n//" + QString(54, 'v') +
                              "\n// LMVCOREPARAM\n"));
    EXPECT_FALSE(c.contains('\r'));
}

TEST(ApiExport, ValuesWithoutAConstant)
{
    auto stack = zeroStack();
    LMVParams& p = *stack->params(0);
    // The depth switch and the tone group must both be on for bias 4 to reach the text; with the
    // group off the bias is written as BIAS_NONE. The tint method and aggressiveness are written
    // without their tools being on.
    p.tintMethod = 4, p.aggressive = -1, p.skinDepthOn = p.bGroupTone = true, p.skinDepthBias = 4;
    const QString c = getAPIStringV7(stack.get(), false);
    const QString cs = getAPIStringV7(stack.get(), true);
    EXPECT_TRUE(hasLine(c, "param.core.eTintMode=(TINTCORRECTION)4;"));
    EXPECT_TRUE(hasLine(c, "param.core.eAggressiveness=(AGGRESSIVENESS)-1;"));
    EXPECT_TRUE(hasLine(cs, "Lmv.m_Param.core.eBiasMode=(BIASMODE)4;"));
    EXPECT_TRUE(hasLine(getAPIStringV6(&p), "eTintMethod=(TINTCORRECTION)4"));
}

// Two blocks make one layer, so layer[0] is written and nothing with index 1, yet the footer still
// follows. With a single block there is no layer at all; that check looks for the C# spelling,
// layer0.
TEST(ApiExport, AShortStackWritesOnlyTheLayersItHas)
{
    auto stack = zeroStack(2);
    finishing(*stack->params(1), true, true);
    const QString c = getAPIStringV7(stack.get(), false);
    EXPECT_TRUE(c.contains("param.layer[0].iFinishTemp=-12;"));
    EXPECT_FALSE(c.contains("layer[1]"));
    EXPECT_FALSE(c.contains("mask[1]"));
    EXPECT_TRUE(c.endsWith("//END OF PARAMS\n"));
    auto single = zeroStack(1);
    EXPECT_FALSE(getAPIStringV7(single.get(), true).contains("layer0"));
}

TEST(ApiExport, GroupFilter)
{
    LMVParams source;
    // Zeroes the padding as well as the fields, because the memcmp below compares whole
    // structures.
    std::memset(&source, 0, sizeof source);
    everythingOn(source, false);
    finishing(source, true, false);
    LMVParams copy;
    EXPECT_TRUE(getAPIParams(&copy, &source));
    LMVParams expected = source;
    // The filter clears switches and mostly leaves levels alone, so strength stays 77 in the copy.
    // ASSOn, bNeutralDensity and bFAE are not cleared either; that bASS still reads false in the
    // v6 text is the text writer's doing, not the filter's.
    expected.exposureOn = expected.contrastOn = expected.skinDepthOn = expected.lightDiffusionOn = false;
    expected.bFinishPositiveContrast = expected.bHighlightPreservation = expected.bLocalContrast = false;
    expected.tintOn = expected.TCCOn = expected.DCFOn = expected.bBuiltinOutLutVibrancy = false;
    expected.bBuiltinInLutSky = expected.bBuiltinInLutFoliage = false;
    expected.sharpenOn = expected.noiseRemovalOn = false;
    expected.fbTeethOn = expected.fbFaceSlimOn = expected.fbLipSharpOn = false;
    // Red eye, the three deltas and the finishing values are set to 0 themselves, unlike the other
    // levels.
    expected.redeye = 0;
    expected.fbEyeEnhanceOn = expected.fbEyeEnlargeOn = expected.fbEyeCirclesOn = expected.fbCatchlightOn = false;
    expected.skinToneCorrectionOn = expected.fbSmoothOn = expected.fbBlemishOn = expected.fbDeflashOn = false;
    expected.fbSkinToningOn = expected.fbBlushOn = expected.boutLUT = expected.binLUT = expected.bPreprocessEV = false;
    expected.iFinishTemp = expected.iFinishExposure = expected.iFinishBlacks = expected.iFinishShadows = 0;
    expected.iFinishHighlights = expected.iFinishWhites = expected.iFinishSaturation = expected.iFinishVibrancy = 0;
    expected.iFinishContrast = 0;  // iFinishTint keeps its value: its switch is on
    expected.iDeltaR = expected.iDeltaG = expected.iDeltaB = 0;
    EXPECT_EQ(std::memcmp(&copy, &expected, sizeof copy), 0);

    everythingOn(source, true);
    EXPECT_FALSE(getAPIParams(&copy, &source));
    // Each of the six newer tools must turn the result false by itself. The groups are on in
    // `source`, since a group that is off would clear the tool before it could count.
    for (bool LMVParams::*tool : {&LMVParams::bBuiltinOutLutVibrancy, &LMVParams::bBuiltinInLutSky,
                                  &LMVParams::bBuiltinInLutFoliage, &LMVParams::boutLUT, &LMVParams::binLUT,
                                  &LMVParams::bPreprocessEV}) {
        LMVParams one = source;
        one.bBuiltinOutLutVibrancy = one.bBuiltinInLutSky = one.bBuiltinInLutFoliage = one.boutLUT = one.binLUT =
            one.bPreprocessEV = false;
        // True here although neutral density is still on from everythingOn, so that tool does not
        // count as a newer one.
        EXPECT_TRUE(getAPIParams(&copy, &one));
        one.*tool = true;
        EXPECT_FALSE(getAPIParams(&copy, &one));
    }
}
