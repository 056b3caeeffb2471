// Deep analysis: percentile and white levels, exposure strengths, tinted variants, bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "AutoStrength.h"
#include "Calculate.h"
#include "Curves.h"
#include "DeepCalc.h"
#include "analysis_pictures.h"

namespace {

struct Blob {
    std::vector<uint8_t> data;
    LUMIVANTIMAGEBLOB blob{};
    Blob(int w, int h, const std::function<void(int, int, uint8_t*)>& bgr)
    {
        const int stride = (w * 24 + 31) / 32 * 4;
        data.assign((size_t)stride * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bgr(x, y, &data[(size_t)y * stride + x * 3]);
        blob = {data.data(), 0, h, w, stride};
    }
};

std::unique_ptr<LVIMAGEPARAM> freshRecord()
{
    return std::make_unique<LVIMAGEPARAM>();
}

void grey(uint8_t* p, int level)
{
    p[0] = p[1] = p[2] = (uint8_t)level;
}

TEST(DeepAnalysis, UniformGreyImage)
{
    Blob b(40, 30, [](int, int, uint8_t* p) { grey(p, 128); });
    auto p = freshRecord();
    ASSERT_EQ(1, DeepCalcImageParam8(&b.blob, p.get(), 1, 6, nullptr, nullptr));
    for (int m = 0; m <= 200; ++m)
        ASSERT_EQ(128, p->iPercentileLevel[0][m]) << m;
    EXPECT_EQ(128, p->iWhiteLevel[0]);
}

TEST(DeepAnalysis, PercentileLevelsFollowTheSampleCounts)
{
    // 1000 pixels, four a level from 0 to 249: 12 samples a level, step 3N / 1000 = 3.
    Blob b(1000, 1, [](int x, int, uint8_t* p) { grey(p, x / 4); });
    auto p = freshRecord();
    ASSERT_EQ(1, DeepCalcImageParam8(&b.blob, p.get(), 1, 2, nullptr, nullptr));
    for (int m = 0; m <= 200; ++m)
        EXPECT_EQ((m + 1) / 4, p->iPercentileLevel[0][m]) << m;
}

TEST(DeepAnalysis, WhiteLevelNeedsMoreThanATenthOfAPercent)
{
    struct Case {
        int brightPixels, expected;
    };
    const Case cases[] = {{2, 250}, {1, 100}, {0, 100}};
    for (const Case& c : cases) {
        Blob b(1000, 1, [&](int x, int, uint8_t* p) { grey(p, x < c.brightPixels ? 250 : 100); });
        auto p = freshRecord();
        ASSERT_EQ(1, DeepCalcImageParam8(&b.blob, p.get(), 1, 6, nullptr, nullptr));
        EXPECT_EQ(c.expected, p->iWhiteLevel[0]) << c.brightPixels;
    }
}

TEST(DeepAnalysis, StrengthsRiseWithAggressivenessAndFallWithBrightness)
{
    Blob dark(64, 64, [](int x, int y, uint8_t* p) { grey(p, 20 + (x + y) % 60); });
    Blob mid(64, 64, [](int x, int y, uint8_t* p) { grey(p, 80 + (x + y) % 60); });
    auto pd = freshRecord(), pm = freshRecord();
    ASSERT_EQ(1, DeepCalcImageParam8(&dark.blob, pd.get(), 1, 6, nullptr, nullptr));
    ASSERT_EQ(1, DeepCalcImageParam8(&mid.blob, pm.get(), 1, 6, nullptr, nullptr));
    for (auto* p : {pd.get(), pm.get()}) {
        EXPECT_GT(p->iExposureStrength[0][0], 0);
        EXPECT_LT(p->iExposureStrength[0][0], p->iExposureStrength[1][0]);
        EXPECT_LT(p->iExposureStrength[1][0], p->iExposureStrength[2][0]);
        // Fading out the deepest shadows raises the weighted mean, so less strength is needed.
        EXPECT_LE(p->iExposureStrengthDark[1][0], p->iExposureStrength[1][0]);
    }
    EXPECT_GT(pd->iExposureStrength[1][0], pm->iExposureStrength[1][0]);
}

// The strengths of pictures of two grey levels, against the stated arithmetic: each level's count
// weighted by 1.5 - level / 256 (the dark table also by level / 64 below 64), targets 140, 153 and
// 165, and half of 200 x (T - a0) / (a1 - a0). The second picture is mostly black, which the curve
// cannot move, so a1 - a0 is small and the strengths show the weight of the other level closely.
TEST(DeepAnalysis, StrengthsWeighTheLevelsAsStated)
{
    float gain[256], second[256];
    ASSERT_NE(0, s_vfsp_dual_cor5_univ_1a(gain, second, 4, 1, 100, 0.0f, 256));
    struct Case {
        int lo, nLo, hi, nHi;
    };
    for (const Case& c : {Case{40, 600, 90, 400}, Case{0, 99000, 128, 1000}}) {
        SCOPED_TRACE(c.lo);
        Blob b(1000, (c.nLo + c.nHi) / 1000,
               [&](int x, int y, uint8_t* p) { grey(p, y * 1000 + x < c.nLo ? c.lo : c.hi); });
        auto p = freshRecord();
        ASSERT_EQ(1, DeepCalcImageParam8(&b.blob, p.get(), 1, 2, nullptr, nullptr));
        auto expected = [&](bool dark, int target) {
            int64_t A[256] = {}, B[256] = {};
            A[c.lo] = (int64_t)((float)c.nLo * (1.5f - (float)c.lo / 256.0f));
            A[c.hi] = (int64_t)((float)c.nHi * (1.5f - (float)c.hi / 256.0f));
            for (int level : {c.lo, c.hi})
                if (dark && level < 64)  // only levels below 64 fade
                    A[level] = (int32_t)((float)level / 64.0f * (float)A[level]);
            const float a0 = CalcWeightedAvg(A, 256);
            for (int i : {c.lo, c.hi})
                B[std::min(255, std::max(0, (int)((float)i * gain[i])))] += A[i];
            const float a1 = CalcWeightedAvg(B, 256);
            const double value = ((double)((float)target - a0) * 200.0 / (double)(a1 - a0)) / 2.0;
            return value < 0 ? 0 : (int)value;
        };
        const int targets[3] = {140, 153, 165};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(expected(false, targets[k]), p->iExposureStrength[k][0]) << k;
            EXPECT_EQ(expected(true, targets[k]), p->iExposureStrengthDark[k][0]) << k;
        }
        EXPECT_GT(p->iExposureStrength[0][0], 0);
    }
}

TEST(DeepAnalysis, CurveThatMovesNothingGivesStrengthZero)
{
    // A black image: every level maps onto itself (level 0 stays 0), so a1 = a0; the dark table is
    // all zero, so its means are undefined. Both give 0, never an undefined conversion.
    Blob b(32, 32, [](int, int, uint8_t* p) { grey(p, 0); });
    auto p = freshRecord();
    ASSERT_EQ(1, DeepCalcImageParam8(&b.blob, p.get(), 1, 6, nullptr, nullptr));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(0, p->iExposureStrength[k][0]) << k;
        EXPECT_EQ(0, p->iExposureStrengthDark[k][0]) << k;
    }
}

TEST(DeepAnalysis, UnflaggedVariantsCopyTheUntintedOne)
{
    Blob b(64, 48, [](int x, int y, uint8_t* p) {
        p[0] = (uint8_t)(x * 3);
        p[1] = (uint8_t)(y * 5);
        p[2] = (uint8_t)((x + y) * 2);
    });
    auto p = freshRecord();
    ASSERT_EQ(1, DeepCalcImageParam8(&b.blob, p.get(), 4, 6, nullptr, nullptr));
    for (int v = 1; v < 5; ++v) {
        EXPECT_EQ(0, memcmp(p->iPercentileLevel[0], p->iPercentileLevel[v], sizeof p->iPercentileLevel[0])) << v;
        EXPECT_EQ(p->iWhiteLevel[0], p->iWhiteLevel[v]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(p->iExposureStrength[k][0], p->iExposureStrength[k][v]);
            EXPECT_EQ(p->iExposureStrengthDark[k][0], p->iExposureStrengthDark[k][v]);
        }
    }
}

TEST(DeepAnalysis, FlaggedVariantMeasuresTheCorrectedImage)
{
    // A cool grey image corrected by its gains becomes neutral and brighter in red.
    Blob b(64, 48, [](int x, int, uint8_t* p) {
        const int level = 40 + x * 2;
        p[0] = (uint8_t)level;
        p[1] = (uint8_t)level;
        p[2] = (uint8_t)(level / 2);
    });
    auto p = freshRecord();
    p->bTintFound[1] = 1;
    p->fTintGain[1][0] = 2.0f;
    p->fTintGain[1][1] = 1.0f;
    p->fTintGain[1][2] = 1.0f;
    ASSERT_EQ(1, DeepCalcImageParam8(&b.blob, p.get(), 2, 6, nullptr, nullptr));
    // Factors 1333, 666, 666 (gain / mid * 1000 with mid 1.5).
    EXPECT_EQ(tintFactorPerMille(2.0f, 1.5f), 1333);
    EXPECT_EQ(tintFactorPerMille(1.0f, 1.5f), 666);
    for (int v : {0, 1, 3, 4})
        EXPECT_EQ(p->iWhiteLevel[0], p->iWhiteLevel[v]) << v;
    EXPECT_NE(p->iWhiteLevel[0], p->iWhiteLevel[2]);
    EXPECT_NE(0, memcmp(p->iPercentileLevel[0], p->iPercentileLevel[2], sizeof p->iPercentileLevel[0]));
}

// A factor is a whole number of thousandths: a gain or a mid that is not a number, nothing or
// less gives 0 (no channel's factor is the integer a NaN converts to), one past the top gives the top.
TEST(DeepAnalysis, TintFactorsOfGainsThatAreNoNumberAreZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float gain, mid;
        int factor;
    } cases[] = {
        {2.0f, 1.5f, 1333}, {1.0f, 1.0f, 1000}, {nan, 1.0f, 0}, {1.0f, nan, 0}, {0.0f, 0.0f, 0},
        {-1.0f, 1.0f, 0},   {0.0f, 1.0f, 0},    {inf, 1.0f, 1000000}, {1.0f, 0.0f, 1000000},
        {1000.0f, 1.0f, 1000000}, {999.0f, 1.0f, 999000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tintFactorPerMille(c.gain, c.mid), c.factor) << c.gain << " / " << c.mid;

    // Gains with no measure at all (all zero: a mid of 0), or one that is no number.
    const struct {
        float gain[3];
        int factors[3];
    } sets[] = {
        {{0.0f, 0.0f, 0.0f}, {0, 0, 0}},
        {{nan, nan, nan}, {0, 0, 0}},
        {{nan, 1.0f, 1.0f}, {0, 1000, 1000}},
        {{2.0f, 1.0f, 1.0f}, {1333, 666, 666}},
    };
    for (const auto& s : sets) {
        int f[3] = {-7, -7, -7};
        tintFactorsPerMille(s.gain, f);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(f[c], s.factors[c]) << s.gain[0] << " " << s.gain[1] << " " << s.gain[2] << " channel " << c;
    }
}

TEST(DeepAnalysis, PullTowardsTheMiddle)
{
    struct Case {
        int in[3];
        int top;
        int out[3];
    };
    const Case cases[] = {
        {{100, 100, 325}, 255, {169, 169, 255}},
        {{300, 100, 50}, 255, {255, 127, 95}},
        {{256, 256, 256}, 255, {256, 256, 256}},  // d = 0: no spread to scale, the ceiling clamps later
        {{70000, 30000, 30000}, 65535, {65535, 34465, 34465}},  // X 50000, d 20000
    };
    for (const Case& c : cases) {
        int s[3] = {c.in[0], c.in[1], c.in[2]};
        pullTowardsMiddle(s, c.top);
        EXPECT_EQ(c.out[0], s[0]) << c.in[0];
        EXPECT_EQ(c.out[1], s[1]) << c.in[0];
        EXPECT_EQ(c.out[2], s[2]) << c.in[0];
    }
}

template <typename Sample>
void tintedPixelCounts(const Sample px[3], int factorBlue, int ceiling, int levels, std::vector<int32_t>& all,
                       std::vector<int32_t>& bright)
{
    int result = 1;
    DeepTintedBand<Sample> band{};
    band.red = &px[2];
    band.green = &px[1];
    band.blue = &px[0];
    for (int v = 0; v < kDeepVariants; ++v) {
        band.factorRed[v] = band.factorGreen[v] = band.factorBlue[v] = 1000;
        band.all[v] = all.data();
        band.bright[v] = bright.data();
    }
    band.factorBlue[1] = factorBlue;
    band.levels = levels;
    band.ceiling = ceiling;
    band.samplesPerPixel = 3;
    band.stride = 3;
    band.rows = 1;
    band.width = 1;
    band.flags[0] = 1;
    band.result = &result;
    if (sizeof(Sample) == 1)
        DeepHistogramTintCorrectionTrue8(&band);
    else
        DeepHistogramTintCorrectionTrue16(&band);
    EXPECT_EQ(0, result);
}

TEST(DeepAnalysis, TintedPixelIsPulledAndCounted)
{
    const uint8_t px[3] = {250, 100, 100};  // blue, green, red
    std::vector<int32_t> all(256), bright(256);
    tintedPixelCounts<uint8_t>(px, 1300, 255, 256, all, bright);
    EXPECT_EQ(2, all[169]);
    EXPECT_EQ(1, all[255]);
    EXPECT_EQ(1, bright[255]);
    EXPECT_EQ(3, std::accumulate(all.begin(), all.end(), 0));
}

// In 8 bits the top is 255: a pixel whose brightest sample is tinted to 256 or more is pulled back
// towards its middle (all three samples, then counted); one tinted to 255 is counted as it is.
TEST(DeepAnalysis, EightBitPixelTintedPastTheTopIsPulledBackFromExactly256)
{
    struct Case {
        uint8_t blue;
        int factorBlue;
        int tinted;  // blue's tinted level, before any pull
        int counted[3];  // red, green, blue as counted
    };
    const Case cases[] = {
        {255, 1000, 255, {0, 128, 255}},
        {200, 1280, 256, {1, 128, 255}},
        {199, 1290, 256, {1, 128, 255}},
        {201, 1280, 257, {1, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tinted);
        ASSERT_EQ(c.blue * c.factorBlue / 1000, c.tinted);
        const uint8_t px[3] = {c.blue, 128, 0};  // blue, green, red
        std::vector<int32_t> all(256), bright(256);
        tintedPixelCounts<uint8_t>(px, c.factorBlue, 255, 256, all, bright);
        std::vector<int32_t> expected(256);
        for (int level : c.counted)
            expected[size_t(level)]++;
        EXPECT_EQ(all, expected);
        EXPECT_EQ(bright[255], 1);
        EXPECT_EQ(std::accumulate(bright.begin(), bright.end(), 0), 1);
    }
}

// The 8-bit worker's looked-up products are the products the generic form computes per pixel
// (the 16-bit worker, given 8-bit samples and the 8-bit range; factors that never overflow).
TEST(DeepAnalysis, EightBitTintedCountsAreThoseOfThePerPixelForm)
{
    const int W = 256, H = 7;
    std::vector<uint8_t> narrow((size_t)W * H * 3);
    std::vector<uint16_t> wide(narrow.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = &narrow[((size_t)y * W + x) * 3];
            p[0] = (uint8_t)x;
            p[1] = (uint8_t)((x * 7 + y * 31) & 255);
            p[2] = (uint8_t)((255 - x + y * 13) & 255);
        }
    std::copy(narrow.begin(), narrow.end(), wide.begin());
    const int32_t factors[kDeepVariants][3] = {
        {1000, 1000, 1000}, {999, 1000, 1000}, {437, 998, 1000}, {730, 501, 997}, {1000, 1, 853}};
    std::vector<std::vector<int32_t>> all8(kDeepVariants, std::vector<int32_t>(256)), bright8 = all8,
                                                                                      all16 = all8, bright16 = all8;
    int result = 1;
    auto fill = [&](auto& band, const auto* samples, std::vector<std::vector<int32_t>>& all,
                    std::vector<std::vector<int32_t>>& bright) {
        band.red = samples + 2;
        band.green = samples + 1;
        band.blue = samples;
        for (int v = 0; v < kDeepVariants; ++v) {
            band.factorRed[v] = factors[v][0];
            band.factorGreen[v] = factors[v][1];
            band.factorBlue[v] = factors[v][2];
            band.all[v] = all[v].data();
            band.bright[v] = bright[v].data();
        }
        band.levels = 256;
        band.ceiling = 255;
        band.samplesPerPixel = 3;
        band.stride = W * 3;
        band.rows = H;
        band.width = W;
        band.flags[0] = band.flags[1] = band.flags[3] = 1;  // variant 3 is left out
        band.result = &result;
    };
    DeepTintedBand<uint8_t> b8{};
    fill(b8, narrow.data(), all8, bright8);
    DeepHistogramTintCorrectionTrue8(&b8);
    DeepTintedBand<uint16_t> b16{};
    fill(b16, wide.data(), all16, bright16);
    DeepHistogramTintCorrectionTrue16(&b16);
    EXPECT_EQ(0, result);
    for (int v = 0; v < kDeepVariants; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(all8[v], all16[v]);
        EXPECT_EQ(bright8[v], bright16[v]);
        const int expected = (v == 0 || v == 3) ? 0 : 3 * W * H;
        EXPECT_EQ(expected, std::accumulate(all8[v].begin(), all8[v].end(), 0));
    }
}

TEST(DeepAnalysis, SixteenBitTintedSampleIsCappedBelowFullScale)
{
    const uint16_t px[3] = {60000, 30000, 30000};
    std::vector<int32_t> all(65536), bright(65536);
    tintedPixelCounts<uint16_t>(px, 1300, 65280, 65536, all, bright);  // blue 78000: pulled to 65535, capped
    EXPECT_EQ(1, bright[65280]);
    EXPECT_EQ(1, all[65280]);
    EXPECT_EQ(0, all[65535]);
}

TEST(DeepAnalysis, OneAndFourBandsAgree)
{
    Blob b(97, 83, [](int x, int y, uint8_t* p) {
        p[0] = (uint8_t)(x * 2 + y);
        p[1] = (uint8_t)(y * 3);
        p[2] = (uint8_t)((x * y) % 251);
    });
    auto one = freshRecord(), four = freshRecord();
    for (auto* p : {one.get(), four.get()}) {
        p->bTintFound[0] = p->bTintFound[3] = 1;
        p->fTintGain[0][0] = 1.0f;
        p->fTintGain[0][1] = 1.2f;
        p->fTintGain[0][2] = 1.4f;
        p->fTintGain[3][0] = 1.0f;
        p->fTintGain[3][1] = 0.9f;
        p->fTintGain[3][2] = 1.1f;
    }
    ASSERT_EQ(1, DeepCalcImageParam8(&b.blob, one.get(), 1, 6, nullptr, nullptr));
    ASSERT_EQ(1, DeepCalcImageParam8(&b.blob, four.get(), 4, 6, nullptr, nullptr));
    EXPECT_EQ(0, memcmp(one->iPercentileLevel, four->iPercentileLevel, sizeof one->iPercentileLevel));
    EXPECT_EQ(0, memcmp(one->iWhiteLevel, four->iWhiteLevel, sizeof one->iWhiteLevel));
    EXPECT_EQ(0, memcmp(one->iExposureStrength, four->iExposureStrength, sizeof one->iExposureStrength));
    EXPECT_EQ(0, memcmp(one->iExposureStrengthDark, four->iExposureStrengthDark, sizeof one->iExposureStrengthDark));
}

TEST(DeepAnalysis, ProgressCallbackStopsTheAnalysis)
{
    Blob b(16, 16, [](int x, int, uint8_t* p) { grey(p, x * 10); });
    auto p = freshRecord();
    int calls = 0;
    auto stop = [](int, int, void* data) { return ++*static_cast<int*>(data) >= 2 ? 1 : 0; };
    EXPECT_EQ(0, DeepCalcImageParam8(&b.blob, p.get(), 1, 6, stop, &calls));
    EXPECT_EQ(2, calls);  // variant 0 analysed, stopped before variant 1
    EXPECT_NE(0, p->iWhiteLevel[0]);
    EXPECT_EQ(0, p->iWhiteLevel[1]);
}

TEST(DeepAnalysis, SixteenBitTwinMeasuresOnItsOwnScale)
{
    std::vector<uint16_t> data(40 * 30 * 3);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = 128 * 256;
    LUMIVANTIMAGEBLOB blob{data.data(), 1, 30, 40, 40 * 6};
    auto p = freshRecord();
    ASSERT_EQ(1, DeepCalcImageParam16(&blob, p.get(), 2, 6, nullptr, nullptr));
    EXPECT_EQ(128 * 256, p->iPercentileLevel[0][0]);
    EXPECT_EQ(128 * 256, p->iWhiteLevel[0]);
    EXPECT_GT(p->iExposureStrength[1][0], 0);
    EXPECT_EQ(0, p->iExposureStrengthDark[1][0]);
}

}  // namespace

namespace {

// Threads lent by another pass are never waited for: the pass runs on all the work threads, however
// soon the lent ones would be free (or never). The record is the one the statistics give on their
// own thread alone, and the image comes back as it was.
TEST(DeepAnalysis, ThreadsLentToTheDeepPassChangeNoMeasurement)
{
    Blob b(1800, 1200, [](int x, int y, uint8_t* p) {
        p[0] = (uint8_t)((x * 3 + y) % 200 + 20);
        p[1] = (uint8_t)((y * 5 + x / 3) % 180 + 30);
        p[2] = (uint8_t)(((x * y) >> 4) % 230 + 10);
    });
    Blob copy = b;
    copy.blob.pData = copy.data.data();
    auto* alone = static_cast<LVIMAGEPARAM*>(CalcImageBlobParam(&b.blob, 1, 1, nullptr, nullptr, 1));
    ASSERT_GT(reinterpret_cast<uintptr_t>(alone), 3u);
    // A cast the tint analysis finds, so the deep pass measures tinted variants too.
    EXPECT_TRUE(alone->bTintFound[0] || alone->bTintFound[1] || alone->bTintFound[2] || alone->bTintFound[3]);
    const struct {
        const char* name;
        int count;
        int busyAnswers;  // answers "not yet" this many times, then "free"; -1 never free
    } cases[] = {{"free at once", 3, 0}, {"free at its first wait", 2, 1}, {"free after some waits", 3, 4},
                 {"never free", 3, -1}, {"more than the slots", 9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> asked{0};
        LaterThreads later;
        later.count = c.count;
        later.freeWithin = [&asked, &c](int ms) {
            const int n = asked.fetch_add(1);
            if (ms > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            return c.busyAnswers >= 0 && n >= c.busyAnswers;
        };
        std::memcpy(copy.data.data(), b.data.data(), b.data.size());
        auto* helped =
            static_cast<LVIMAGEPARAM*>(CalcImageBlobParamLent(&copy.blob, 1, 1, nullptr, nullptr, 1, {}, later));
        ASSERT_GT(reinterpret_cast<uintptr_t>(helped), 3u);
        EXPECT_EQ(asked.load(), 0);
        EXPECT_EQ(0, memcmp(alone->bTintFound, helped->bTintFound, sizeof alone->bTintFound));
        EXPECT_EQ(0, memcmp(alone->iPercentileLevel, helped->iPercentileLevel, sizeof alone->iPercentileLevel));
        EXPECT_EQ(0, memcmp(alone->iWhiteLevel, helped->iWhiteLevel, sizeof alone->iWhiteLevel));
        EXPECT_EQ(0, memcmp(alone->iExposureStrength, helped->iExposureStrength, sizeof alone->iExposureStrength));
        EXPECT_EQ(0, memcmp(alone->iExposureStrengthDark, helped->iExposureStrengthDark,
                            sizeof alone->iExposureStrengthDark));
        // The static white the lent threads helped take off is back on every sample.
        EXPECT_EQ(0, memcmp(copy.data.data(), b.data.data(), b.data.size()));
        FreeImageParam(helped);
    }
    FreeImageParam(alone);
}

}  // namespace

