// The analysis and the correction give the same bytes whether their pieces run on threads started
// for them, on kept work threads (taken again by the next photograph, one piece's work handed out
// from inside another's), or on the calling thread when no thread can be had.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "LMV.h"
#include "LMVNoise.h"
#include "WorkPool.h"
#include "refused_threads.h"
#include "test_photos.h"

namespace {

// Astronaut (a face for the face-aware steps) three times enlarged with a fixed grain: the noise
// is measured in many bands, the statistics beside it on the threads left.
constexpr int kScale = 3;

std::vector<uint8_t> grainyPortrait(int& width, int& height)
{
    const testphotos::Rgb8 src = testphotos::photo("astronaut.png");
    width = src.width * kScale;
    height = src.height * kScale;
    std::vector<uint8_t> out(size_t(width) * height * 3);
    uint32_t grain = 2024;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                grain = grain * 1664525u + 1013904223u;
                const int v = src.rgb[(size_t(y / kScale) * src.width + x / kScale) * 3 + c] + int(grain >> 28) - 8;
                out[(size_t(y) * width + x) * 3 + c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
    return out;
}

struct Outcome {
    std::vector<uint8_t> pixels;
    LMVNProfile base{}, sensitive{};
    int noiseStatus = -1, coreStatus = -1, failures = -1;
};

// The analysis (noise beside the statistics, faces beside both, without a progress report) and the
// correction with noise removal, on `threads` engine threads.
Outcome correctedOn(const std::vector<uint8_t>& source, int width, int height, int threads)
{
    Outcome o;
    o.pixels = source;
    LMVENGINE* engine = LMV_CreateEngine();
    EXPECT_NE(engine, nullptr);
    if (!engine)
        return o;
    engine->pSettings->iThreadCount = threads;
    LMVIMAGE image{width, height, width * 3, LMV_PF_RGB8, o.pixels.data()};
    LMVPROFILE* profile = LMV_Calc(&image, nullptr, engine, 0x83, -1, nullptr, nullptr, nullptr, 0);
    EXPECT_NE(profile, nullptr);
    if (profile) {
        o.noiseStatus = profile->iNoiseStatus;
        o.coreStatus = profile->iCoreStatus;
        o.failures = profile->iFailureBits;
        EXPECT_NE(profile->pNoise, nullptr);
        if (profile->pNoise) {
            o.base = *profile->pNoise->baseProfile;
            o.sensitive = *profile->pNoise->sensitiveProfile;
        }
        LMVPARAM param;
        LMV_SetParam(&param, 7);
        param.nr.bEnabled = 1;
        param.nr.iPreset = 4;
        EXPECT_GE(LMV_Apply(&image, engine, profile, &param, nullptr, 100, nullptr), 0);
        LMV_ReleaseProfile(profile);
    }
    LMV_DestroyEngine(engine);
    return o;
}

// The analysis's results; the corrected pixels too where `pixelsToo` (noise removal on one thread
// gives other bytes than on two or more, by its own rule).
void expectSame(const Outcome& a, const Outcome& b, bool pixelsToo, const char* what)
{
    EXPECT_EQ(a.noiseStatus, b.noiseStatus) << what;
    EXPECT_EQ(a.coreStatus, b.coreStatus) << what;
    EXPECT_EQ(a.failures, b.failures) << what;
    EXPECT_EQ(std::memcmp(&a.base, &b.base, sizeof(LMVNProfile)), 0) << what;
    EXPECT_EQ(std::memcmp(&a.sensitive, &b.sensitive, sizeof(LMVNProfile)), 0) << what;
    if (pixelsToo) {
        EXPECT_TRUE(a.pixels == b.pixels) << what;
    }
}

TEST(WorkThreads, StartedKeptOrRefusedThreadsGiveTheSameBytes)
{
    int width = 0, height = 0;
    const std::vector<uint8_t> source = grainyPortrait(width, height);
    ASSERT_GT(width, 0);
    const Outcome one = correctedOn(source, width, height, 1);
    EXPECT_EQ(one.noiseStatus, 0);
    EXPECT_EQ(one.coreStatus, 0);
    // Before the program keeps threads each piece starts its own.
    const Outcome started = correctedOn(source, width, height, 8);
    EXPECT_FALSE(started.pixels == source) << "the correction changed nothing";
    expectSame(started, one, false, "started threads");
    LmvWorkKeepThreads();
    expectSame(correctedOn(source, width, height, 8), started, true, "kept threads, first photograph");
    EXPECT_GT(LmvWorkIdleThreads(), 0) << "no thread was kept";
    expectSame(correctedOn(source, width, height, 8), started, true, "kept threads, next photograph");
    if (kThreadsCanBeRefused) {
        RefusedPoolThreads refused;
        expectSame(correctedOn(source, width, height, 8), started, true, "no thread to be had");
    }
}

// The noise measure's bands side by side, on kept threads and without any, give the one-thread
// block whatever the number of workers (counts that divide the bands unevenly among them).
TEST(WorkThreads, NoiseMeasureOnKeptOrRefusedThreadsIsTheOneThreadMeasure)
{
    int width = 0, height = 0;
    std::vector<uint8_t> source = grainyPortrait(width, height);
    ASSERT_GT(width, 0);
    LMVIMAGE image{width, height, width * 3, LMV_PF_RGB8, source.data()};
    LMVNBLOCK* one = PrecalcNoiseThreaded(&image, -1, nullptr, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->baseStatus, 0);
    LmvWorkKeepThreads();
    for (bool refuse : {false, true}) {
        if (refuse && !kThreadsCanBeRefused)
            continue;
        for (int threads : {3, 7, 16}) {
            LMVNBLOCK* many;
            if (refuse) {
                RefusedPoolThreads refused;
                many = PrecalcNoiseThreaded(&image, -1, nullptr, threads);
            } else {
                many = PrecalcNoiseThreaded(&image, -1, nullptr, threads);
            }
            ASSERT_NE(many, nullptr);
            EXPECT_EQ(many->baseStatus, one->baseStatus) << threads << (refuse ? " refused" : " kept");
            EXPECT_EQ(std::memcmp(many->baseProfile, one->baseProfile, sizeof(LMVNProfile)), 0)
                << threads << (refuse ? " refused" : " kept");
            EXPECT_EQ(std::memcmp(many->sensitiveProfile, one->sensitiveProfile, sizeof(LMVNProfile)), 0)
                << threads << (refuse ? " refused" : " kept");
            ReleaseLMVNBLOCK(many);
        }
    }
    ReleaseLMVNBLOCK(one);
}

}  // namespace
