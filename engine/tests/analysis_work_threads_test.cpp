// The analysis's steps whose rows are each their own run on all the work threads (LMV_THREADS, or
// the machine's cores), its float sums in the bands of the engine's own count: the record and the
// correction are the same on any number of work threads; and the saturation and gradient
// descriptors measured from the planes the counting pass keeps are those of the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Calculate.h"
#include "Core.h"
#include "LMV.h"
#include "analysis_pictures.h"
#include "cd_detect.h"
#include "test_photos.h"

namespace {

// Holds LMV_THREADS as it was for the test's length.
class HeldThreadCount {
public:
    HeldThreadCount()
    {
        const char* held = std::getenv("LMV_THREADS");
        had_ = held != nullptr;
        if (held)
            kept_ = held;
    }
    ~HeldThreadCount()
    {
        if (had_)
            setenv("LMV_THREADS", kept_.c_str(), 1);
        else
            unsetenv("LMV_THREADS");
    }

private:
    bool had_ = false;
    std::string kept_;
};

// Astronaut (a face for the face-aware steps) three times enlarged with a fixed grain: analysed at
// full size (1,536 pixels a side), the noise measured beside the statistics.
std::vector<uint8_t> grainyPortrait(int& width, int& height)
{
    const testphotos::Rgb8 src = testphotos::photo("astronaut.png");
    width = src.width * 3;
    height = src.height * 3;
    std::vector<uint8_t> out(size_t(width) * height * 3);
    uint32_t grain = 77;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                grain = grain * 1664525u + 1013904223u;
                const int v = src.rgb[(size_t(y / 3) * src.width + x / 3) * 3 + c] + int(grain >> 28) - 8;
                out[(size_t(y) * width + x) * 3 + c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
    return out;
}

struct Outcome {
    std::vector<uint8_t> pixels;
    std::vector<float> descriptors;
    float threshold = 0, score = 0;
    int narrow = -1, statuses[4] = {-1, -1, -1, -1}, applied = -1;
};

// The analysis of an engine of four threads and the correction by the standard preset (with noise
// removal), on `threads` work threads.
Outcome correctedOn(const std::vector<uint8_t>& source, int width, int height, const char* threads)
{
    setenv("LMV_THREADS", threads, 1);
    Outcome o;
    o.pixels = source;
    LMVENGINE* engine = LMV_CreateEngine();
    EXPECT_NE(engine, nullptr);
    if (!engine)
        return o;
    LMVIMAGE image{width, height, width * 3, LMV_PF_RGB8, o.pixels.data()};
    LMVPROFILE* profile = LMV_Calc(&image, nullptr, engine, 0x83, -1, nullptr, nullptr, nullptr, 0);
    EXPECT_NE(profile, nullptr);
    if (profile) {
        o.statuses[0] = profile->iCoreStatus;
        o.statuses[1] = profile->iNoiseStatus;
        o.statuses[2] = profile->iFBStatus;
        o.statuses[3] = profile->iRedEyeStatus;
        int count = 0, valid = 0;
        LMV_GetCartoonDetectionDescriptors(profile, nullptr, &count, nullptr, nullptr, nullptr, nullptr);
        o.descriptors.resize(size_t(count));
        LMV_GetCartoonDetectionDescriptors(profile, o.descriptors.data(), &count, &o.threshold, &o.score, &o.narrow,
                                           &valid);
        LMVPARAM param;
        LMV_SetParam(&param, 7);
        param.nr.bEnabled = 1;
        param.nr.iPreset = 4;
        o.applied = LMV_Apply(&image, engine, profile, &param, nullptr, 100, nullptr);
        LMV_ReleaseProfile(profile);
    }
    LMV_DestroyEngine(engine);
    return o;
}

TEST(AnalysisOnWorkThreads, TheSameRecordAndCorrectionOnAnyNumberOfThreads)
{
    const HeldThreadCount held;
    int width = 0, height = 0;
    const std::vector<uint8_t> source = grainyPortrait(width, height);
    const Outcome one = correctedOn(source, width, height, "1");
    ASSERT_EQ(one.statuses[0], 0);
    ASSERT_EQ(one.descriptors.size(), 90u);
    ASSERT_GE(one.applied, 0);
    EXPECT_NE(one.pixels, source);
    for (const char* threads : {"2", "3", "5", "16"}) {
        SCOPED_TRACE(threads);
        const Outcome o = correctedOn(source, width, height, threads);
        EXPECT_EQ(0, memcmp(o.statuses, one.statuses, sizeof o.statuses));
        EXPECT_EQ(o.descriptors, one.descriptors);
        EXPECT_EQ(o.threshold, one.threshold);
        EXPECT_EQ(o.score, one.score);
        EXPECT_EQ(o.narrow, one.narrow);
        EXPECT_EQ(o.applied, one.applied);
        EXPECT_EQ(o.pixels, one.pixels);
    }
}

// The saturation (a float sum over each band of the engine's threads, in the band's row order) and
// the gradient descriptors (from the brightest sample of every pixel) as the pixels give them, for
// one band and for four, whatever the number of work threads that counted them.
TEST(AnalysisOnWorkThreads, TheKeptPlanesGiveThePixelsDescriptors)
{
    const HeldThreadCount held;
    analysistest::Blob b(1200, 900);
    const int W = b.blob.iWidth, H = b.blob.iHeight, S = b.blob.iStride;
    const uint8_t* px = static_cast<const uint8_t*>(b.blob.pData);
    LVIMAGEPARAM reference{};
    ASSERT_TRUE(calcGradientDescriptors(&reference, px, H, W, S));
    for (int bands : {1, 4}) {
        // The saturation of each pixel as the histogram pass defines it, summed band by band.
        double saturation = 0.0;
        const int bandRows = H / bands;
        for (int t = 0; t < bands; ++t) {
            float sum = 0.0f;
            const int rows = t == bands - 1 ? H - bandRows * (bands - 1) : bandRows;
            for (int y = t * bandRows; y < t * bandRows + rows; ++y)
                for (int x = 0; x < W; ++x) {
                    const uint8_t* p = px + size_t(y) * S + size_t(x) * 3;
                    const int B = p[0], G = p[1], R = p[2];
                    // The companion of the largest sample is blue whenever blue is not the largest.
                    const int RG = std::max(R, G), M = std::max(RG, B);
                    const int m = B <= RG ? B : std::min(R, G);
                    sum += (float)(M ? (M - m) * 255 / M : 0);
                }
            saturation += sum;
        }
        for (const char* threads : {"1", "6", "16"}) {
            SCOPED_TRACE(std::to_string(bands) + " bands, " + threads + " work threads");
            setenv("LMV_THREADS", threads, 1);
            auto* p = static_cast<LVIMAGEPARAM*>(CalcImageBlobParam(&b.blob, 0x80, 1, nullptr, nullptr, bands));
            ASSERT_GT(reinterpret_cast<uintptr_t>(p), 3u);
            EXPECT_EQ(p->dMeanSaturation, saturation / ((double)W * H * 255.0));
            EXPECT_EQ(0, memcmp(p->dGradientHistogram, reference.dGradientHistogram, sizeof p->dGradientHistogram));
            EXPECT_EQ(p->dGradientMean, reference.dGradientMean);
            EXPECT_EQ(p->dGradientDeviation, reference.dGradientDeviation);
            FreeImageParam(p);
        }
    }
}

}  // namespace
