// Noise through the engine's exported entry points: analysis with the noise bit, the verdict,
// and removal inside an apply.
#include <gtest/gtest.h>

#include "LMV.h"
#include "noise_photo.h"

using namespace noisetest;

namespace {

// Takes one photo through a single engine twice, as loaded and with noise added. The clean profile
// must give a negative verdict at both settings asked and the noisy one a positive verdict; the
// noisy profile then drives an apply. Both profiles are released before the engine is destroyed.
TEST(NoiseEngine, AnalyseAskAndRemove) {
    const Rgb8 clean = loadPhoto("coffee.png");
    ASSERT_EQ(clean.width, 600);
    LMVENGINE* engine = LMV_CreateEngine();
    ASSERT_NE(engine, nullptr);

    // The view needs writable pixels, so it gets a copy and clean stays the reference for both
    // psnr calls.
    Rgb8 original = clean;
    LMVIMAGE cleanView{original.width, original.height, original.stride(), LMV_PF_RGB8, original.pixels.data()};
    LMVPROFILE* cleanProfile = LMV_Calc(&cleanView, nullptr, engine, LMV_MASK_NOISE, -1, nullptr,
                                        nullptr, nullptr, 0);
    ASSERT_NE(cleanProfile, nullptr);
    EXPECT_FALSE(LMV_IsNoiseDetected(cleanProfile, 0));
    EXPECT_FALSE(LMV_IsNoiseDetected(cleanProfile, 4));
    LMV_ReleaseProfile(cleanProfile);

    Rgb8 noisy = withNoise(clean, 8.0);
    LMVIMAGE view{noisy.width, noisy.height, noisy.stride(), LMV_PF_RGB8, noisy.pixels.data()};
    LMVPROFILE* profile = LMV_Calc(&view, nullptr, engine, LMV_MASK_NOISE, -1, nullptr, nullptr,
                                   nullptr, 0);
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(LMV_IsNoiseDetected(profile, 4));

    LMVPARAM param{};
    param.nr.bEnabled = 1;
    param.nr.iPreset = 4;
    // Measured first because view points into noisy.pixels, which the apply rewrites in place.
    const double before = psnr(noisy.pixels, clean.pixels);
    LMV_Apply(&view, engine, profile, &param, nullptr, 100, nullptr);
    EXPECT_EQ(profile->iNoiseStatus, 0);
    // The gain must exceed 1 dB, so a barely changed picture fails.
    EXPECT_GT(psnr(noisy.pixels, clean.pixels), before + 1.0);
    LMV_ReleaseProfile(profile);
    LMV_DestroyEngine(engine);
}

}  // namespace
