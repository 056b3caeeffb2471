// Thresholds and statistics of the backdrop mask: Otsu, percentile, Bradley, Sobel, CMC
// colour difference, backdrop sample and its statistics.
#include "Mask.h"
#include "MeasureFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

TEST(Otsu, TableOfHistograms)
{
    struct Case {
        std::vector<std::pair<int, int>> bins;  // level, count
        int w, h;
        double expected;
    };
    const std::vector<Case> cases = {
        {{{10, 50}, {200, 50}}, 10, 10, 10},             // two spikes: the lower one ends class one
        {{{20, 30}, {30, 30}, {180, 20}, {190, 20}}, 10, 10, 30},
        {{{0, 90}, {255, 10}}, 10, 10, 0},
        {{{77, 100}}, 10, 10, 0},                         // one level: no split, level 0
        {{{5, 1}, {6, 1}, {250, 1}, {251, 1}}, 2, 2, 6},
    };
    for (const Case &c : cases) {
        int hist[256] = {};
        for (auto [level, count] : c.bins)
            hist[level] = count;
        EXPECT_EQ(otsuThreshold(hist, c.w, c.h), c.expected) << c.bins.front().first;
    }
}

TEST(Percentile, FirstLevelWhoseCountExceedsTheShareOfTheBackdropSample)
{
    // 400 x 300, default rectangle left 100, top 75, width 200, height 200: sample rows 0..174,
    // columns 1..49 and 351..399.
    const int w = 400, h = 300;
    std::vector<unsigned char> map(w * h, 250);  // outside the sample: never counted
    for (int y = 0; y < 175; ++y)
        for (int x = 0; x < w; ++x)
            if ((x > 0 && x < 50) || x > 350)
                map[y * w + x] = static_cast<unsigned char>(x % 10);  // levels 0..9
    EXPECT_EQ(calcThreshPercentile(map.data(), w, h, 75, 100, 200, 200, 90), 9);
    // Level 0 falls on 8 of the 98 sampled columns, the others on 10: half is passed at 5.
    EXPECT_EQ(calcThreshPercentile(map.data(), w, h, 75, 100, 200, 200, 50), 5);
    EXPECT_EQ(calcThreshPercentile(map.data(), w, h, 75, 100, 200, 200, 0), 0);
    // A rectangle that leaves no column beside it: no sample, 0.
    EXPECT_EQ(calcThreshPercentile(map.data(), w, h, 75, 0, 400, 200, 90), 0);
}

TEST(BackdropSample, RectanglesOfTheDefaultSubject)
{
    int r0, r1, l1, rr1, l2, rr2;
    getBGrects(&r0, &r1, &l1, &rr1, &l2, &rr2, 100, 100, 200, 200, 400);
    EXPECT_EQ(r0, 0);
    EXPECT_EQ(r1, 200);
    EXPECT_EQ(l1, 0);
    EXPECT_EQ(rr1, 50);
    EXPECT_EQ(l2, 350);
    EXPECT_EQ(rr2, 400);
}

// An image more than three times as wide as tall: the default rectangle's lower half lies below
// the last row. The rows below (here a poisoned continuation of the buffer) are never read.
TEST(BackdropSample, StaysInsideImagesMoreThanThreeTimesWiderThanTall)
{
    const int w = 400, h = 100, stride = w * 3;
    // Default rectangle: left 100, top 25, width and height 200: rows 0 .. 124 requested.
    std::vector<unsigned char> pixels(static_cast<size_t>(stride) * 200, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char *p = &pixels[static_cast<size_t>(y) * stride + x * 3];
            p[0] = 10;
            p[1] = 20;
            p[2] = 30;
        }
    int R = -1, G = -1, B = -1;
    calcBgMean(&R, &G, &B, 25, 100, 200, 200, pixels.data(), w, h, stride, 3, false, nullptr);
    EXPECT_EQ(R, 10);
    EXPECT_EQ(G, 20);
    EXPECT_EQ(B, 30);

    std::vector<unsigned char> map(static_cast<size_t>(w) * 200, 200);
    std::fill(map.begin(), map.begin() + w * h, 3);
    EXPECT_EQ(calcThreshPercentile(map.data(), w, h, 25, 100, 200, 200, 99), 3);

    int hist[256] = {};
    hist[3] = w * h;
    binarizeStdev(map.data(), hist, w, h, 25, 100, 200, 200, 6.0, true);
    for (int i = 0; i < w * h; ++i)
        ASSERT_EQ(map[i], 255);
    EXPECT_EQ(map[w * h], 200) << "rows past the image are not written either";
}

TEST(BgMean, ChannelOrderAndSampleMask)
{
    const int w = 8, h = 4;
    std::vector<unsigned char> px(w * h * 4);
    for (int i = 0; i < w * h; ++i) {
        px[i * 4 + 0] = 10;   // blue when bgr
        px[i * 4 + 1] = static_cast<unsigned char>(i);
        px[i * 4 + 2] = 90;
        px[i * 4 + 3] = 0;
    }
    std::vector<unsigned char> mask(w * h, 0);
    mask[3] = mask[5] = 1;  // greens 3 and 5: mean 4
    int R, G, B;
    calcBgMean(&R, &G, &B, 0, 0, 0, 0, px.data(), w, h, w * 4, 4, true, mask.data());
    EXPECT_EQ(R, 90);
    EXPECT_EQ(G, 4);
    EXPECT_EQ(B, 10);
    calcBgMean(&R, &G, &B, 0, 0, 0, 0, px.data(), w, h, w * 4, 4, false, mask.data());
    EXPECT_EQ(R, 10);
    EXPECT_EQ(B, 90);
}

TEST(BinarizeStdev, MaximumOfTheSampleAndPolarity)
{
    // 100 x 100, rectangle top 25, left 25, 50 x 50: sample rows 0..49, columns 1..11 and 88..99.
    const int w = 100, h = 100;
    std::vector<unsigned char> map(w * h, 100);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < w; ++x)
            if ((x > 0 && x < 12) || x > 87)
                map[y * w + x] = static_cast<unsigned char>(x % 2 ? 40 : 20);
    map[60 * w + 5] = 40;  // equal to the sample's largest value: marked
    map[60 * w + 6] = 41;
    std::vector<unsigned char> a = map;
    int hist[256] = {};
    binarizeStdev(a.data(), hist, w, h, 25, 25, 50, 50, 6.0, true);
    EXPECT_EQ(a[60 * w + 5], 255);
    EXPECT_EQ(a[60 * w + 6], 0);
    EXPECT_EQ(a[10 * w + 3], 255);
    EXPECT_EQ(a[50 * w + 50], 0);

    // When the middle of the subject's rows is marked more than the sides, the map is turned over.
    std::vector<unsigned char> b(w * h, 200);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 12; ++x)
            b[y * w + x] = 10;
    for (int y = 0; y < h; ++y)
        for (int x = 30; x < 70; ++x)
            b[y * w + x] = 0;
    std::vector<unsigned char> sample = b;
    binarizeStdev(b.data(), hist, w, h, 25, 25, 50, 50, 6.0, true);
    // Threshold 200 (columns 88..99 of the sample): everything is at or below it, all 255, so
    // inner and outer shares are equal and nothing is turned over.
    EXPECT_EQ(b[50 * w + 50], 255);
    for (int y = 0; y < h; ++y)
        for (int x = 88; x < w; ++x)
            sample[y * w + x] = 10;
    binarizeStdev(sample.data(), hist, w, h, 25, 25, 50, 50, 6.0, true);
    // Threshold 10: columns 0..11 and 30..69 and 88..99 are 255; inner part (12..87) holds the
    // 40 middle columns of 255 over 76, outer all 255: no turn.
    EXPECT_EQ(sample[50 * w + 50], 255);
    EXPECT_EQ(sample[50 * w + 20], 0);
}

TEST(BinarizeOtsu, RotatesAHistogramCrowdedAtTheEnds)
{
    const int w = 20, h = 10;
    std::vector<unsigned char> map(w * h);
    int hist[256] = {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Sides near 250 and 5 (both "ends", 120 pixels); middle 128 (80 pixels).
            const unsigned char v = x < 6 ? 250 : (x >= 14 ? 5 : 128);
            map[y * w + x] = v;
            ++hist[v];
        }
    binarizeOtsu(map.data(), hist, w, h, 2, 4, 12, 6, true);
    // After rotation: 250 -> 122, 5 -> 133, 128 -> 0. Otsu splits 0 from 122/133: the middle
    // columns are at or below the level (255), the sides above (0). The middle is inner, so
    // the map is turned over.
    EXPECT_EQ(map[5 * w + 10], 0);
    EXPECT_EQ(map[5 * w + 0], 255);
    EXPECT_EQ(map[5 * w + 19], 255);
}

// The ends are the levels 0..63 and 193..255: one more pixel at a level of an end than in the
// middle turns the map over (its histogram halves swap), as many or one at a level of the middle
// does not. Each level at a border of the ends tips the balance on its own.
TEST(BinarizeOtsu, TheEndsStopAt63AndStartAt193)
{
    const struct {
        int level, count;  // beside `middle` pixels at 128
        int middle;
        bool rotated;
    } cases[] = {{63, 5, 4, true},  {64, 5, 4, false}, {192, 5, 4, false}, {193, 5, 4, true},
                 {0, 5, 4, true},   {255, 5, 4, true}, {0, 5, 5, false},   {193, 4, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " at " << c.level << ", " << c.middle << " at 128");
        const int w = c.count + c.middle, h = 1;
        std::vector<unsigned char> map(size_t(w), 128);
        std::fill(map.begin(), map.begin() + c.count, static_cast<unsigned char>(c.level));
        int hist[256] = {};
        for (unsigned char v : map)
            ++hist[v];
        binarizeOtsu(map.data(), hist, w, h, 0, 0, w, h, true);
        const int at = c.rotated ? (c.level + 128) & 255 : c.level;
        EXPECT_EQ(hist[at], c.count) << (c.rotated ? "turned over" : "not turned over");
        EXPECT_EQ(hist[c.rotated ? 0 : 128], c.middle);
    }
}

TEST(Bradley, BoxMeanThresholdAndAutomaticModes)
{
    // Window 1, no threshold: unchanged.
    std::vector<unsigned char> img = {10, 200, 30, 40, 50, 60, 70, 80, 90};
    std::vector<unsigned char> copy = img;
    bradley_grey(copy.data(), 3, 3, 1, 0, false, false, 0, 0, 0, 0);
    EXPECT_EQ(copy, img);

    // Window 3 box mean with mirrored borders: the centre is the plain mean.
    copy = img;
    bradley_grey(copy.data(), 3, 3, 3, 0, false, false, 0, 0, 0, 0);
    EXPECT_EQ(copy[4], (10 + 200 + 30 + 40 + 50 + 60 + 70 + 80 + 90) / 9);

    // A dark dot on a bright field is marked (255), the field not (0); invert swaps them.
    const int w = 30, h = 30;
    std::vector<unsigned char> field(w * h, 180);
    field[15 * w + 15] = 60;
    for (bool invert : {false, true}) {
        std::vector<unsigned char> f = field;
        bradley_grey(f.data(), w, h, 9, 10, invert, false, 0, 0, 0, 0);
        EXPECT_EQ(f[15 * w + 15], invert ? 0 : 255);
        EXPECT_EQ(f[2 * w + 2], invert ? 255 : 0);
        // The automatic mode with window 20 (threshold 1 %) marks it too.
        f = field;
        bradley_grey(f.data(), w, h, 20, 7, invert, true, 5, 5, 20, 20);
        EXPECT_EQ(f[15 * w + 15], invert ? 0 : 255);
        EXPECT_EQ(f[29 * w + 29], invert ? 255 : 0);
    }

    // Even and odd windows alike reach every row and column (a ramp keeps its order).
    for (int window : {4, 5, 28}) {
        std::vector<unsigned char> ramp(37 * 23);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                ramp[y * 37 + x] = static_cast<unsigned char>(x * 6);
        bradley_grey(ramp.data(), 37, 23, window, 0, false, false, 0, 0, 0, 0);
        for (int y = 0; y < 23; ++y)
            for (int x = 1; x < 37; ++x)
                ASSERT_GE(ramp[y * 37 + x], ramp[y * 37 + x - 1]) << window;
    }
}

TEST(Sobel, TableOfRampsGivesModuleAndDirection)
{
    struct Case {
        int dxStep, dyStep;  // grey = 100 + dxStep * x + dyStep * y
        int module;
        int direction;
    };
    // gx = 2 dxStep and gy = 2 dyStep away from the border.
    const Case cases[] = {
        {10, 0, 20, 7},  {-10, 0, 20, 4}, {0, 10, 20, 2}, {0, -10, 20, 5},
        {5, 10, 22, 1},  {10, 5, 22, 0},  {-10, 5, 22, 3}, {-5, 10, 22, 2},
        {-5, -10, 22, 5}, {10, -5, 22, 7}, {5, -10, 22, 6}, {0, 0, 0, 4},
        {60, 0, 99, 7},  // the module saturates at 99
    };
    const int w = 9, h = 9;
    for (const Case &c : cases) {
        std::vector<unsigned char> grey(w * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                grey[y * w + x] = static_cast<unsigned char>(std::clamp(100 + c.dxStep * (x - 4) + c.dyStep * (y - 4), 0, 255));
        std::vector<unsigned char> module(w * h), direction(w * h);
        fillSobel(module.data(), grey.data(), w, h, direction.data());
        EXPECT_EQ(module[4 * w + 4], c.module) << c.dxStep << "," << c.dyStep;
        EXPECT_EQ(direction[4 * w + 4], c.direction) << c.dxStep << "," << c.dyStep;
        // Without a direction plane the module is the same.
        std::vector<unsigned char> again(w * h);
        fillSobel(again.data(), grey.data(), w, h, nullptr);
        EXPECT_EQ(again, module);
    }
}

TEST(Sobel, BorderUsesTheEdgeSample)
{
    // A horizontal ramp 0, 40, 80, ...: at column 0 the missing left sample is the centre, so
    // gx = (V(1) - V(0)) / 4 = 40 instead of 80 inside.
    const int w = 5, h = 3;
    std::vector<unsigned char> grey(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey[y * w + x] = static_cast<unsigned char>(40 * x);
    std::vector<unsigned char> module(w * h);
    fillSobel(module.data(), grey.data(), w, h, nullptr);
    EXPECT_EQ(module[1 * w + 0], 40);
    EXPECT_EQ(module[1 * w + 2], 80);
    EXPECT_EQ(module[1 * w + 4], 40);
}

// Percentile levels of a flat histogram of 101 levels: the first level past 1 % of the total and
// the highest below 99 % bound the range, and each level k between is the first whose share of
// that range passes k %. A histogram with nothing in it leaves both bounds as they were given.
TEST(Quintile, LevelsOfAFlatHistogramAndBoundsThatNothingPasses)
{
    const int count = 101;
    std::vector<int> histogram(count, 1), levels(count, -1);
    int histMin = -7, histMax = -9;
    calcQuintile(levels.data(), histogram.data(), &histMin, &histMax, count);
    EXPECT_EQ(histMin, 1);   // 2 of 101 > 1.01
    EXPECT_EQ(histMax, 98);  // 99 of 101 < 99.99
    EXPECT_EQ(levels[0], 1);
    EXPECT_EQ(levels[count - 1], 98);
    // Level i has (i - 1) x 100 / 97 % of the range below it.
    for (int k = 1; k < count - 1; ++k) {
        int expected = 98;
        for (int i = 1; i <= 98; ++i)
            if ((i - 1) * 100.0 / 97.0 > k) {
                expected = i;
                break;
            }
        EXPECT_EQ(levels[size_t(k)], expected) << k;
    }
    std::vector<int> empty(count, 0);
    histMin = 7;
    histMax = 9;
    calcQuintile(levels.data(), empty.data(), &histMin, &histMax, count);
    EXPECT_EQ(histMin, 7);
    EXPECT_EQ(histMax, 9);
}

TEST(EdgeThreshold, FourTimesTheRootMeanSquare)
{
    std::vector<unsigned char> flat(50 * 40, 20);
    EXPECT_FLOAT_EQ(calcEdgeThreshold(flat.data(), 50, 40), 80.0f);
    // Wider than 300: every (w / 300)-th pixel of every (w / 300)-th row; here the odd
    // columns and rows (never sampled) hold 99.
    std::vector<unsigned char> wide(600 * 10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 600; ++x)
            if (x % 2 || y % 2)
                wide[y * 600 + x] = 99;
    EXPECT_FLOAT_EQ(calcEdgeThreshold(wide.data(), 600, 10), 40.0f);
}

TEST(NoiseMeasure, MeanBlockDeviationOfInnerBlocks)
{
    // 5 x 5 blocks; checkerboard 100/110: each block has 13 of one and 12 of the other.
    const int w = 50, h = 50;
    std::vector<unsigned char> grey(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey[y * w + x] = (x + y) % 2 ? 110 : 100;
    const double mean = (13 * 100.0 + 12 * 110.0) / 25;
    const double squares = 13 * (100 - mean) * (100 - mean) + 12 * (110 - mean) * (110 - mean);
    EXPECT_NEAR(stdev_grey(grey.data(), w, h, 5), std::sqrt(squares / 26) / 255, 1e-12);
    std::vector<unsigned char> flat(w * h, 70);
    EXPECT_EQ(stdev_grey(flat.data(), w, h, 5), 0.0);
    // Fewer than five blocks a side: no inner block, no noise.
    EXPECT_EQ(stdev_grey(grey.data(), 19, 50, 5), 0.0);
}

TEST(ColourDifference, CmcMapScalesToTheLargestDifference)
{
    // Reference grey 128; pixels: the reference, a lighter grey, a red, a green.
    const unsigned char px[] = {128, 128, 128, 180, 180, 180, 200, 60, 60, 60, 160, 60};
    unsigned char out[4];
    int hist[256] = {};
    fillDeltaCMCDE(out, hist, 128, 128, 128, const_cast<unsigned char *>(px), 4, 1, 12, 3, false, false);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(std::max({out[1], out[2], out[3]}), 255);
    EXPECT_EQ(std::accumulate(hist, hist + 256, 0), 4);
    EXPECT_EQ(hist[0], 1);
    EXPECT_EQ(hist[255], 1);

    // Ignoring lightness, a lighter grey of the same (zero) chroma is no difference at all.
    int hist2[256] = {};
    unsigned char out2[4];
    fillDeltaCMCDE(out2, hist2, 128, 128, 128, const_cast<unsigned char *>(px), 4, 1, 12, 3, false, true);
    EXPECT_EQ(out2[1], 0);
    EXPECT_GT(out2[2], 0);

    // Blue-first order reads the same pixels swapped.
    const unsigned char swapped[] = {128, 128, 128, 180, 180, 180, 60, 60, 200, 60, 160, 60};
    unsigned char out3[4];
    int hist3[256] = {};
    fillDeltaCMCDE(out3, hist3, 128, 128, 128, const_cast<unsigned char *>(swapped), 4, 1, 12, 3, true, false);
    EXPECT_EQ(std::vector<int>(out3, out3 + 4), std::vector<int>(out, out + 4));

    // Every pixel the reference colour: the largest difference is 0 and the map is 0.
    unsigned char same[] = {50, 90, 130, 50, 90, 130};
    unsigned char out4[2] = {9, 9};
    int hist4[256] = {};
    fillDeltaCMCDE(out4, hist4, 50, 90, 130, same, 2, 1, 6, 3, false, false);
    EXPECT_EQ(out4[0], 0);
    EXPECT_EQ(out4[1], 0);
    EXPECT_EQ(hist4[0], 2);
}

TEST(ColourDifference, CmcFollowsThePublishedFormula)
{
    // Known CMC(2:1) difference of two L*a*b* colours, recomputed from their sRGB values:
    // the ratio of two differences in one map does not depend on the scaling.
    double L1, a1, b1, L2, a2, b2, L3, a3, b3;
    RGB2Lab(200, 60, 60, &L1, &a1, &b1);
    RGB2Lab(180, 70, 70, &L2, &a2, &b2);
    RGB2Lab(200, 100, 60, &L3, &a3, &b3);
    auto cmc = [&](double La, double aa, double ba, double Lb, double ab, double bb) {
        const double C1 = std::hypot(aa, ba), C2 = std::hypot(ab, bb);
        const double dC = C1 - C2, dL = La - Lb;
        const double dH = std::sqrt(std::fabs((aa - ab) * (aa - ab) + (ba - bb) * (ba - bb) - dC * dC));
        const double SL = La < 16 ? 0.511 : 0.040975 * La / (1 + 0.01765 * La);
        const double SC = 0.0638 * C1 / (1 + 0.0131 * C1) + 0.638;
        const double F = std::sqrt(std::pow(C1, 4) / (std::pow(C1, 4) + 1900));
        double H = std::atan2(ba, aa) * 180 / M_PI;
        if (H < 0)
            H += 360;
        const double T = (H >= 164 && H <= 345) ? 0.56 + std::fabs(0.2 * std::cos((H + 168) * M_PI / 180))
                                                : 0.36 + std::fabs(0.4 * std::cos((H + 35) * M_PI / 180));
        const double SH = SC * (F * T + 1 - F);
        return std::sqrt(std::pow(dL / (2 * SL), 2) + std::pow(dC / SC, 2) + std::pow(dH / SH, 2));
    };
    const double d2 = cmc(L1, a1, b1, L2, a2, b2), d3 = cmc(L1, a1, b1, L3, a3, b3);
    const unsigned char px[] = {180, 70, 70, 200, 100, 60};
    unsigned char out[2];
    int hist[256] = {};
    fillDeltaCMCDE(out, hist, 200, 60, 60, const_cast<unsigned char *>(px), 2, 1, 6, 3, false, false);
    const double larger = std::max(d2, d3);
    EXPECT_EQ(out[0], static_cast<int>(255 / larger * d2));
    EXPECT_EQ(out[1], static_cast<int>(255 / larger * d3));
    EXPECT_NE(out[0], out[1]);
}

} // namespace
