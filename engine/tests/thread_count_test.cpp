// The engine's output does not depend on how many threads it is given: a large photograph, whose
// analysis runs on a third of its size (so the stored map is placed at a scale that is no whole
// number), corrected with 1, 2, 4 and 8 threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "LMV.h"
#include "LMVNoise.h"
#include "test_photos.h"

namespace {

// A photograph enlarged with bilinear steps and a fixed grain, rows `bytesPerSample` wide per sample.
std::vector<uint8_t> enlarged(const testphotos::Rgb8& src, int width, int height, int bytesPerSample)
{
    std::vector<uint8_t> out(size_t(width) * height * 3 * bytesPerSample);
    uint32_t grain = 12345;
    for (int y = 0; y < height; ++y) {
        const float fy = (float(y) + 0.5f) * float(src.height) / float(height) - 0.5f;
        const int y0 = fy < 0 ? 0 : int(fy), y1 = y0 + 1 < src.height ? y0 + 1 : y0;
        const float wy = fy < 0 ? 0 : fy - float(y0);
        for (int x = 0; x < width; ++x) {
            const float fx = (float(x) + 0.5f) * float(src.width) / float(width) - 0.5f;
            const int x0 = fx < 0 ? 0 : int(fx), x1 = x0 + 1 < src.width ? x0 + 1 : x0;
            const float wx = fx < 0 ? 0 : fx - float(x0);
            grain = grain * 1664525u + 1013904223u;
            const int noise = int((grain >> 24) % 13) - 6;
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int sx, int sy) { return float(src.rgb[(size_t(sy) * src.width + sx) * 3 + c]); };
                const float v = (at(x0, y0) * (1 - wx) + at(x1, y0) * wx) * (1 - wy) +
                                (at(x0, y1) * (1 - wx) + at(x1, y1) * wx) * wy + float(noise);
                const int level = v < 0 ? 0 : v > 255 ? 255 : int(v + 0.5f);
                const size_t i = (size_t(y) * width + x) * 3 + c;
                if (bytesPerSample == 1) {
                    out[i] = uint8_t(level);
                } else {
                    const uint16_t wide = uint16_t(level * 257);
                    std::memcpy(&out[i * 2], &wide, 2);
                }
            }
        }
    }
    return out;
}

// Analysis and correction of `pixels` with `threads` engine threads; the corrected bytes.
std::vector<uint8_t> corrected(std::vector<uint8_t> pixels, int width, int height, LMVPIXELFORMAT format,
                               int bytesPerSample, int threads, bool noiseRemoval)
{
    LMVENGINE* engine = LMV_CreateEngine();
    EXPECT_NE(engine, nullptr);
    if (!engine)
        return {};
    engine->pSettings->iThreadCount = threads;
    LMVIMAGE image{width, height, int32_t(width * 3 * bytesPerSample), format, pixels.data()};
    LMVPROFILE* profile = LMV_Calc(&image, nullptr, engine, 0x83, -1, nullptr, nullptr, nullptr, 0);
    EXPECT_NE(profile, nullptr);
    LMVPARAM param;
    LMV_SetParam(&param, 7);
    param.nr.bEnabled = noiseRemoval;
    param.nr.iPreset = 4;
    if (profile) {
        EXPECT_GE(LMV_Apply(&image, engine, profile, &param, nullptr, 100, nullptr), 0);
    }
    if (noiseRemoval && profile) {
        EXPECT_EQ(profile->iNoiseStatus, 0) << "noise removal did not run";
    }
    LMV_ReleaseProfile(profile);
    LMV_DestroyEngine(engine);
    return pixels;
}

// 3,100 x 2,066: analysed at a third (1,033 pixels wide), so the map lies at a scale of 3.0009.
constexpr int kWidth = 3100, kHeight = 2066;

TEST(ThreadCount, EightBitCorrectionIsTheSameOnAnyNumberOfThreads)
{
    const testphotos::Rgb8 coffee = testphotos::photo("coffee.png");
    ASSERT_GT(coffee.width, 0);
    const std::vector<uint8_t> source = enlarged(coffee, kWidth, kHeight, 1);
    const std::vector<uint8_t> one = corrected(source, kWidth, kHeight, LMV_PF_RGB8, 1, 1, false);
    ASSERT_NE(one, source);
    for (int threads : {2, 4, 8})
        EXPECT_TRUE(corrected(source, kWidth, kHeight, LMV_PF_RGB8, 1, threads, false) == one) << threads;
}

TEST(ThreadCount, SixteenBitCorrectionIsTheSameOnAnyNumberOfThreads)
{
    const testphotos::Rgb8 coffee = testphotos::photo("coffee.png");
    ASSERT_GT(coffee.width, 0);
    const std::vector<uint8_t> source = enlarged(coffee, kWidth, kHeight, 2);
    const std::vector<uint8_t> one = corrected(source, kWidth, kHeight, LMV_PF_RGB16, 2, 1, false);
    ASSERT_NE(one, source);
    for (int threads : {2, 4, 8})
        EXPECT_TRUE(corrected(source, kWidth, kHeight, LMV_PF_RGB16, 2, threads, false) == one) << threads;
}

// Noise removal cuts the image into its eight strips whenever it has two threads or more (one
// thread filters the image in one piece): 2, 4 and 8 threads give the same bytes.
TEST(ThreadCount, NoiseRemovalIsTheSameOnTwoOrMoreThreads)
{
    const testphotos::Rgb8 coffee = testphotos::photo("coffee.png");
    ASSERT_GT(coffee.width, 0);
    const std::vector<uint8_t> source = enlarged(coffee, kWidth, kHeight, 1);
    const std::vector<uint8_t> two = corrected(source, kWidth, kHeight, LMV_PF_RGB8, 1, 2, true);
    ASSERT_NE(two, corrected(source, kWidth, kHeight, LMV_PF_RGB8, 1, 2, false));
    for (int threads : {4, 8})
        EXPECT_TRUE(corrected(source, kWidth, kHeight, LMV_PF_RGB8, 1, threads, true) == two) << threads;
}

// The noise analysis's two detections (side by side on two threads or more) measure what they
// measure one after the other on one thread.
TEST(ThreadCount, NoiseAnalysisIsTheSameOnAnyNumberOfThreads)
{
    const testphotos::Rgb8 coffee = testphotos::photo("coffee.png");
    ASSERT_GT(coffee.width, 0);
    std::vector<uint8_t> source = enlarged(coffee, kWidth, kHeight, 1);
    LMVIMAGE image{kWidth, kHeight, kWidth * 3, LMV_PF_RGB8, source.data()};
    LMVNBLOCK* one = PrecalcNoiseThreaded(&image, -1, nullptr, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->baseStatus, 0);
    for (int threads : {2, 3, 4, 8}) {
        LMVNBLOCK* many = PrecalcNoiseThreaded(&image, -1, nullptr, threads);
        ASSERT_NE(many, nullptr);
        EXPECT_EQ(many->baseStatus, one->baseStatus) << threads;
        EXPECT_EQ(many->sensitiveStatus, one->sensitiveStatus) << threads;
        EXPECT_EQ(std::memcmp(many->baseProfile, one->baseProfile, sizeof(LMVNProfile)), 0) << threads;
        EXPECT_EQ(std::memcmp(many->sensitiveProfile, one->sensitiveProfile, sizeof(LMVNProfile)), 0) << threads;
        ReleaseLMVNBLOCK(many);
    }
    ReleaseLMVNBLOCK(one);
}

int NoProgressStop(int) { return 0; }

// Without a progress callback the noise analysis runs beside the core analysis; with one the steps
// run one after the other. Both give the same profile and the same corrected bytes.
TEST(ThreadCount, NoiseBesideTheCoreAnalysisGivesTheStepByStepProfile)
{
    const testphotos::Rgb8 coffee = testphotos::photo("coffee.png");
    ASSERT_GT(coffee.width, 0);
    const std::vector<uint8_t> source = enlarged(coffee, kWidth, kHeight, 1);
    LMVENGINE* engine = LMV_CreateEngine();
    ASSERT_NE(engine, nullptr);
    engine->pSettings->iThreadCount = 4;
    std::vector<uint8_t> pixels[2] = {source, source};
    LMVPROFILE* profiles[2];
    for (int i = 0; i < 2; ++i) {
        LMVIMAGE image{kWidth, kHeight, kWidth * 3, LMV_PF_RGB8, pixels[i].data()};
        profiles[i] = LMV_Calc(&image, nullptr, engine, 0x83, -1, nullptr, nullptr, i ? NoProgressStop : nullptr, 0);
        ASSERT_NE(profiles[i], nullptr);
        ASSERT_NE(profiles[i]->pNoise, nullptr) << i;
        ASSERT_NE(profiles[i]->pCore, nullptr) << i;
    }
    const LMVPROFILE &beside = *profiles[0], &inTurn = *profiles[1];
    EXPECT_EQ(beside.iNoiseStatus, inTurn.iNoiseStatus);
    EXPECT_EQ(beside.iCoreStatus, inTurn.iCoreStatus);
    EXPECT_EQ(beside.iFailureBits, inTurn.iFailureBits);
    EXPECT_EQ(beside.pNoise->baseStatus, inTurn.pNoise->baseStatus);
    EXPECT_EQ(beside.pNoise->sensitiveStatus, inTurn.pNoise->sensitiveStatus);
    EXPECT_EQ(std::memcmp(beside.pNoise->baseProfile, inTurn.pNoise->baseProfile, sizeof(LMVNProfile)), 0);
    EXPECT_EQ(std::memcmp(beside.pNoise->sensitiveProfile, inTurn.pNoise->sensitiveProfile, sizeof(LMVNProfile)), 0);
    for (int i = 0; i < 2; ++i) {
        LMVIMAGE image{kWidth, kHeight, kWidth * 3, LMV_PF_RGB8, pixels[i].data()};
        LMVPARAM param;
        LMV_SetParam(&param, 7);
        param.nr.bEnabled = 1;
        param.nr.iPreset = 4;
        EXPECT_GE(LMV_Apply(&image, engine, profiles[i], &param, nullptr, 100, nullptr), 0);
        EXPECT_EQ(profiles[i]->iNoiseStatus, 0) << "noise removal did not run";
        LMV_ReleaseProfile(profiles[i]);
    }
    EXPECT_TRUE(pixels[0] == pixels[1]);
    LMV_DestroyEngine(engine);
}

}  // namespace
