// The one-layer pipeline over the staged correction engine: opacity, the automatic strength
// reported to a detector, and the layer's core family switched off by opacity 0.
#include <gtest/gtest.h>

#include "Curves.h"
#include "ImageIO.h"
#include "LMVPlatformImpl.h"
#include "ParametersLV.h"
#include "ParametersLVStack.h"
#include "Pipeline.h"
#include "StackedCorrection.h"
#include "PrecalcParams.h"

#include <cstring>
#include <memory>

namespace {

class EnginePipeline : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform = static_cast<LMVPlatformImpl*>(LmvPlatformCreate(
            "test", (std::string(LMV_STAGE_DIR) + "/lib/lumivant").c_str(), nullptr, nullptr, false, false));
        ASSERT_NE(platform, nullptr);
        ASSERT_NE(platform->LMV_Apply, nullptr);
        std::string error;
        ASSERT_TRUE(lmv::imageio::readImage(std::string(LMV_TESTDATA_DIR) + "/photos/coffee.png", original, error));
        LumivantImageTransfer view = describe(original);
        precalc = std::make_unique<PrecalcParams>(platform);
        ASSERT_EQ(precalc->precalculateParams(&view, &view, nullptr, -1, "", false, nullptr, true, false, false, false,
                                              false, false, false, 0, nullptr, 0, "", nullptr),
                  0);
    }
    void TearDown() override
    {
        precalc.reset();  // before the engine goes
        platform->Release();
    }
    static LumivantImageTransfer describe(lmv::imageio::Image& img)
    {
        return describeBuffer(img.pixels.data(), int(img.stride), img.width, img.height, false, false);
    }
    ParametersLV layer(int opacity, bool automatic)
    {
        LMVParams r;
        std::memset(&r, 0, sizeof r);
        r.bGroupTone = true;
        r.exposureOn = true;
        r.ASSOn = automatic;
        r.strength = 100;
        r.contrastOn = true;
        r.contrast = 0.5f;
        r.lvOpacity = opacity;
        ParametersLV l;
        l.FromLMVParams(&r);
        return l;
    }
    lmv::imageio::Image run(ParametersLV l, LMVDetector* detector = nullptr)
    {
        lmv::imageio::Image img = original;
        EXPECT_TRUE(applyCorrectionToBuffer(describe(img), nullptr, &l, precalc.get(), detector, 0, nullptr, nullptr,
                                            0, 6, nullptr, nullptr));
        return img;
    }

    LMVPlatformImpl* platform = nullptr;
    std::unique_ptr<PrecalcParams> precalc;
    lmv::imageio::Image original;
};

TEST_F(EnginePipeline, OpacityBlendsWithTheUncorrectedPixels)
{
    const lmv::imageio::Image full = run(layer(100, false));
    ASSERT_NE(full.pixels, original.pixels) << "the engine corrected nothing";
    // Opacity p: w = 255 - p * 255 / 100, o = w * 100 / 255 (50 at 50: the mean of before and after),
    // and each sample is (before * o + after * (100 - o)) / 100; 1 still corrects, a little.
    for (const int opacity : {1, 50, 99}) {
        const int o = (255 - opacity * 255 / 100) * 100 / 255;
        const lmv::imageio::Image blended = run(layer(opacity, false));
        for (size_t i = 0; i < blended.pixels.size(); ++i)
            ASSERT_EQ(blended.pixels[i], (original.pixels[i] * o + full.pixels[i] * (100 - o)) / 100)
                << "opacity " << opacity << ", sample " << i;
        EXPECT_NE(blended.pixels, original.pixels) << opacity;
    }
    // Opacity 0 switches the core correction off.
    EXPECT_EQ(run(layer(0, false)).pixels, original.pixels);
    // A caller's copy of the uncorrected pixels is used instead of a copy of its own.
    lmv::imageio::Image img = original, grey = original;
    std::fill(grey.pixels.begin(), grey.pixels.end(), 0);
    ParametersLV l = layer(50, false);
    EXPECT_TRUE(applyCorrectionToBuffer(describe(img), grey.pixels.data(), &l, precalc.get(), nullptr, 0, nullptr,
                                        nullptr, 0, 6, nullptr, nullptr));
    for (size_t i = 0; i < img.pixels.size(); i += 101)
        ASSERT_EQ(img.pixels[i], full.pixels[i] * 50 / 100) << i;
}

TEST_F(EnginePipeline, AutomaticStrengthIsReportedToTheDetector)
{
    // The value written back is the strength the engine chose, not only the done flag: on a dark
    // copy of the photograph the engine chooses a strength above 0.
    lmv::imageio::Image dark = original;
    for (uint8_t& v : dark.pixels)
        v = uint8_t(v / 4);
    LumivantImageTransfer darkView = describe(dark);
    PrecalcParams analysed(platform);
    ASSERT_EQ(analysed.precalculateParams(&darkView, &darkView, nullptr, -1, "", false, nullptr, true, false, false,
                                          false, false, false, false, 0, nullptr, 0, "", nullptr),
              0);
    ParametersLV automatic = layer(100, true);
    automatic.governor = 100;  // the most the engine may choose
    lmv::imageio::Image img = dark;
    LumivantImageTransfer view = describe(img);
    int chosen = -1;
    ASSERT_TRUE(DoLumivant(automatic, &view, &analysed, nullptr, true, &chosen, false, false));
    ASSERT_GT(chosen, 0);
    img = dark;
    LMVDetector detector{};
    EXPECT_TRUE(applyCorrectionToBuffer(describe(img), nullptr, &automatic, &analysed, &detector, 0, nullptr, nullptr,
                                        0, 6, nullptr, nullptr));
    EXPECT_TRUE(detector.bAutoExposureDone);
    EXPECT_EQ(detector.nAutoexposure, chosen);
    LMVDetector manual{};
    run(layer(100, false), &manual);
    EXPECT_FALSE(manual.bAutoExposureDone);
    EXPECT_EQ(manual.nAutoexposure, 0);
    // Without a correction profile the engine chooses nothing: the detector still reports, with the
    // automatic layer's starting value 0 (not the layer's manual strength of 100).
    PrecalcParams none(platform);
    ASSERT_EQ(none.precalculateParams(&view, &view, nullptr, -1, "", false, nullptr, false, false, false, false, false,
                                      false, false, 0, nullptr, 0, "", nullptr),
              0);
    ASSERT_EQ(none.getLMVProfile(), nullptr);
    LMVDetector failed{};
    failed.nAutoexposure = 77;
    ParametersLV l = layer(100, true);
    EXPECT_TRUE(applyCorrectionToBuffer(describe(img), nullptr, &l, &none, &failed, 0, nullptr, nullptr, 0, 6, nullptr,
                                        nullptr));
    EXPECT_TRUE(failed.bAutoExposureDone);
    EXPECT_EQ(failed.nAutoexposure, 0);
}

// Dynamic mode 3 corrects the dynamically corrected intermediate from a fresh analysis of it, so
// the analysis handed in (here one of the photograph or one of a dark copy) does not change the
// result; without the intermediate (mode 1) the handed analysis is the one used.
TEST_F(EnginePipeline, TheIntermediateIsCorrectedFromItsOwnAnalysis)
{
    lmv::imageio::Image dark = original;
    for (uint8_t& v : dark.pixels)
        v = uint8_t(v / 4);
    LumivantImageTransfer darkView = describe(dark);
    PrecalcParams darkAnalysis(platform);
    ASSERT_EQ(darkAnalysis.precalculateParams(&darkView, &darkView, nullptr, -1, "", false, nullptr, true, false,
                                              false, false, false, false, false, 0, nullptr, 0, "", nullptr),
              0);
    auto correct = [&](int mode, PrecalcParams* analysis) {
        ParametersLV l = layer(100, false);
        l.bDynamic = true;
        l.iDynamic = 60;
        l.iDynamicLMVStackMode = mode;
        lmv::imageio::Image img = original;
        EXPECT_TRUE(applyCorrectionToBuffer(describe(img), nullptr, &l, analysis, nullptr, 0, nullptr, nullptr, 0, 6,
                                            nullptr, nullptr));
        return img.pixels;
    };
    for (const int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        const auto own = correct(mode, precalc.get()), handed = correct(mode, &darkAnalysis);
        EXPECT_NE(own, original.pixels);
        if (mode == 3)
            EXPECT_EQ(own, handed) << "mode 3 read the analysis it was handed, not its intermediate's";
        else
            EXPECT_NE(own, handed) << "the test cannot tell the two analyses apart";
    }
}

TEST_F(EnginePipeline, TheStackReportsTheBackgroundColourAndSharpensOnce)
{
    ParametersLVStack stack(1);
    LMVParams off;
    std::memset(&off, 0, sizeof off);
    off.lvOpacity = 100;
    stack.layers[0].FromLMVParams(&off);
    stack.masks[0] = LMVMask{};
    stack.masks[0].type = MASK_ALL;
    stack.skip = false;
    // Balancing off: the detector still gets the background colour, the pixels stay.
    lmv::imageio::Image img = original;
    LMVDetector detector{};
    detector.bDoBGDetection = true;
    EXPECT_TRUE(applyCorrectionToBufferStacked(describe(img), nullptr, &stack, precalc.get(), &detector, 0, nullptr,
                                               nullptr, 0, 6, nullptr, nullptr));
    EXPECT_TRUE(detector.bDoneBGDetection);
    EXPECT_NE(detector.rgbBG, 0u);
    EXPECT_EQ(img.pixels, original.pixels);
    // Sharpening after the stack changes the pixels.
    stack.layers[0].sharpenOn = 1;
    stack.layers[0].shrp_scal_1 = 1.0f;
    EXPECT_TRUE(applyCorrectionToBufferStacked(describe(img), nullptr, &stack, precalc.get(), nullptr, 0, nullptr,
                                               nullptr, 0, 6, nullptr, nullptr));
    EXPECT_NE(img.pixels, original.pixels);
}

// A layer masked over the whole picture, above a base layer that changes nothing, gives the
// picture that its correction gives alone: it works on a copy of its own that is blended back in.
TEST_F(EnginePipeline, AWholePictureLayerGivesWhatItsCorrectionGivesAlone)
{
    const lmv::imageio::Image alone = run(layer(100, false));
    ASSERT_NE(alone.pixels, original.pixels) << "the engine corrected nothing";
    ParametersLVStack stack(2);
    LMVParams off;
    std::memset(&off, 0, sizeof off);
    off.lvOpacity = 100;
    stack.layers[0].FromLMVParams(&off);
    stack.layers[1] = layer(100, false);
    stack.masks[0] = stack.masks[1] = LMVMask{};
    stack.masks[0].type = MASK_NONE;
    stack.masks[1].type = MASK_ALL;
    stack.masks[1].centerX = stack.masks[1].centerY = 0.5f;
    stack.crop = LMVCropSettings{false, false, 0, 0.5f, 0.5f, 1, 1};
    stack.skip = false;
    lmv::imageio::Image img = original;
    EXPECT_TRUE(applyCorrectionToBufferStacked(describe(img), nullptr, &stack, precalc.get(), nullptr, 0, nullptr,
                                               nullptr, 0, 6, nullptr, nullptr));
    EXPECT_TRUE(img.pixels == alone.pixels);
}

}  // namespace
