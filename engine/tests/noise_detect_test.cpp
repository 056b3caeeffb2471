// Noise detection: gradient measures, profile refinement, detection statuses, and the verdict on
// real photographs with and without added noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "LMVNoise.h"
#include "nr.h"
#include "noise_photo.h"
#include "avx2_only.h"

using namespace noisetest;

namespace {

// Both planes are packed without padding: the pixel at column x, row y has its module and its
// direction at y * w + x.
struct Gradients {
    std::vector<uint8_t> module, direction;
};

Gradients gradientsOf(const std::vector<uint8_t>& img, int w, int h) {
    // The tables are built on the first call and reused by later ones, so the many small images of
    // these tests do not rebuild them.
    static NoiseTables* t = CreateNoiseTables();
    Gradients g{std::vector<uint8_t>(img.size()), std::vector<uint8_t>(img.size())};
    // The width is passed a second time as the stride, so the image must have no padding between
    // its rows.
    CalcModuleAndOrientationOfGradients(g.module.data(), g.direction.data(), img.data(), w, h, w,
                                        t->sqrtTable, t->directionCentre());
    return g;
}

// The shares a noise block must show, per sensitivity: strong gradients above 0.60 down to
// 0.50, one direction below 0.30 up to 0.33, then 0.35 and 0.37 (not 0.34 and 0.35).
TEST(NoiseBlockShares, PerSensitivity) {
    const double strong[6] = {0.60, 0.58, 0.56, 0.54, 0.52, 0.50};
    const double direction[6] = {0.30, 0.31, 0.32, 0.33, 0.35, 0.37};
    for (int s = 0; s < 6; ++s) {
        // Both start at -1, which no expected share equals, so a call that leaves one of them
        // unset fails.
        double c = -1, d = -1;
        NoiseBlockShares(s, &c, &d);
        EXPECT_DOUBLE_EQ(c, strong[s]) << s;
        EXPECT_DOUBLE_EQ(d, direction[s]) << s;
    }
}

// The check reads one pixel well away from the borders, where both neighbours exist on each axis.
TEST(NoiseGradients, RampsGiveModuleAndDirection) {
    const int w = 16, h = 16;
    struct Case { int ax, ay, base; int module, direction; };
    // I(x, y) = base + ax*x + ay*y; an interior pixel sees gx = 2*ax, gy = 2*ay.
    const Case cases[] = {
        {4, 0, 0, 8, 0},     // horizontal ramp: edge runs vertically
        {0, 4, 0, 8, 2},     // vertical ramp
        {4, 4, 0, 11, 1},    // gradient down-right
        {4, -4, 128, 11, 3}, // gradient up-right
        {0, 0, 77, 0, 0},    // flat
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> img(w * h);
        // The base keeps each ramp inside a byte. The one that falls with y starts at 128 and gets
        // no lower than 128 - 4 * 15 = 68; the diagonal one from 0 ends at 120.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img[y * w + x] = uint8_t(c.base + c.ax * x + c.ay * y);
        const Gradients g = gradientsOf(img, w, h);
        // The diagonal ramps have gradients of size 8 on both axes: sqrt(64 + 64) = 11.3, stored
        // as 11.
        EXPECT_EQ(g.module[5 * w + 6], c.module) << c.ax << "," << c.ay;
        EXPECT_EQ(g.direction[5 * w + 6], c.direction) << c.ax << "," << c.ay;
    }
    // At the border the centre stands in for the missing side: half the difference.
    std::vector<uint8_t> ramp(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ramp[y * w + x] = uint8_t(4 * x);
    // Column 0 sees 4 - 0 = 4, where an interior pixel of the same ramp sees 8 - 0 = 8.
    EXPECT_EQ(gradientsOf(ramp, w, h).module[3 * w + 0], 4);
    // A full-range step saturates the module at 99.
    std::vector<uint8_t> step(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) step[y * w + x] = x < 8 ? 0 : 255;
    // Column 8 has 0 on its left and 255 on its right, a difference of 255 that is held at 99.
    EXPECT_EQ(gradientsOf(step, w, h).module[4 * w + 8], 99);
}

// A 5 x 5 plane worked by hand. The background module 3 lies below the threshold 4, so just the
// pixels raised here count as strong. Index 12 is the centre, and its window is 6 to 8, 11 to 13
// and 16 to 18.
TEST(NoiseGradients, SignalProbabilityCountsNeighbours) {
    const int w = 5, h = 5;
    std::vector<uint8_t> module(w * h, 3), direction(w * h, 1), threshold(w * h, 4), strong(w * h),
        dirp(w * h);
    module[12] = 9;  // centre
    module[6] = 5;   // one neighbour above threshold
    // The other four pixels of the window, the centre among them, keep class 1, so class 2 wins by
    // 5 to 4.
    direction[6] = direction[7] = direction[8] = direction[11] = direction[13] = 2;  // 5 of class 2
    module[0] = 0;
    CalcProbSignal(strong.data(), dirp.data(), module.data(), direction.data(), w, h, w,
                   threshold.data());
    // Each pixel of the window is worth 11, so two strong ones give 22 and the five of one
    // direction below give 55.
    EXPECT_EQ(strong[12], 22);  // the centre and one neighbour reach 4
    EXPECT_EQ(dirp[12], 55);
    // The direction plane is both input and output: the centre came in as class 1 and leaves with
    // the winner of its window.
    EXPECT_EQ(direction[12], 2);
    EXPECT_EQ(strong[0], 0);
    EXPECT_EQ(dirp[0], 0);
    EXPECT_EQ(direction[0], 4);  // no gradient, no direction
}

// The window rule one pixel at a time: the 3 x 3 neighbours (clamped at the edges) that reach the
// centre's threshold, and the most frequent of the directions 0 to 3 (the last of equals).
void referenceProbSignal(std::vector<uint8_t>& strong, std::vector<uint8_t>& dirp, std::vector<uint8_t>* weak,
                         const std::vector<uint8_t>& module, std::vector<uint8_t>& direction, int w, int h,
                         int stride, const std::vector<uint8_t>& threshold) {
    // Winners go into a copy, because later pixels must still count their neighbours' original
    // classes. Writing into the input would let a result already stored change the windows to the
    // right and below. The padding columns keep their values through the copy.
    std::vector<uint8_t> dominant(direction);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * stride + x;
            // A centre without gradient gets zero shares and class 4, whatever its neighbours
            // hold. Without this early exit, a threshold of 0 would count the whole window as
            // strong.
            if (module[i] == 0) {
                strong[i] = dirp[i] = 0;
                if (weak) (*weak)[i] = 0;
                dominant[i] = 4;
                continue;
            }
            int n = 0, count[5] = {};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // Clamping repeats edge pixels, so the window has nine entries even at a
                    // corner. In a 1 x 1 plane the single pixel is counted nine times.
                    const size_t j = size_t(std::clamp(y + dy, 0, h - 1)) * stride + std::clamp(x + dx, 0, w - 1);
                    // The neighbour's module is compared with the threshold of the centre, not
                    // with the neighbour's own.
                    n += module[j] >= threshold[i];
                    // Classes from 4 up share the last slot, which keeps the index in range and
                    // which the search below does not look at.
                    ++count[std::min<int>(direction[j], 4)];
                }
            int best = 0;
            // With >= a later class wins a tie: counts 3, 3, 1, 2 give class 1. If no neighbour
            // has a class from 0 to 3, all counts are 0 and the result is class 3 with a share of
            // 0.
            for (int c = 1; c < 4; ++c)
                if (count[c] >= count[best]) best = c;
            // Nine hits give 99, so the product fits in a byte.
            strong[i] = uint8_t(11 * n);
            if (weak) (*weak)[i] = uint8_t(11 * n);
            dirp[i] = uint8_t(11 * count[best]);
            dominant[i] = uint8_t(best);
        }
    // Replaced in one go, after the last window has been read.
    direction = dominant;
}

TEST(NoiseGradients, SignalProbabilitiesFollowTheWindowRuleAtEverySize) {
    uint32_t seed = 11;
    // A fixed seed repeats the same planes on each run. The unsigned product wraps modulo 2^32 by
    // definition, and the shift keeps the upper 16 bits, which vary better than the low ones.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (auto size : {std::pair<int, int>{1, 1}, {1, 7}, {7, 1}, {2, 3}, {33, 5}, {34, 4}, {35, 6}, {97, 41}, {130, 9}}) {
        // The stride exceeds the width by 3, so code that steps rows by w instead of the stride
        // reads the wrong pixels and fails.
        const int w = size.first, h = size.second, stride = w + 3;
        const size_t n = size_t(stride) * h;
        std::vector<uint8_t> module(n), direction(n), threshold(n);
        for (size_t i = 0; i < n; ++i) {
            // At least a fifth of the modules are forced to 0, so the branch for pixels without
            // gradient is taken often.
            module[i] = uint8_t(next() % 5 == 0 ? 0 : next() % 40);
            direction[i] = uint8_t(next() % 6);  // 4 and 5 count in no direction
            threshold[i] = uint8_t(next() % 40);
        }
        // Each side gets its own copy of the direction plane, since both overwrite it.
        std::vector<uint8_t> strong(n, 0), dirp(n, 0), weak(n, 0), expectStrong(n, 0), expectDirp(n, 0),
            expectWeak(n, 0), expectDirection = direction, gotDirection = direction;
        referenceProbSignal(expectStrong, expectDirp, &expectWeak, module, expectDirection, w, h, stride, threshold);
        CalcProbSignal(strong.data(), dirp.data(), module.data(), gotDirection.data(), w, h, stride, threshold.data());
        // The weak variant takes no direction plane; its share follows the same counting rule as
        // the strong one.
        CalcProbWeakSignal(weak.data(), module.data(), w, h, stride, threshold.data());
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * stride + x;
                ASSERT_EQ(strong[i], expectStrong[i]) << x << "," << y;
                ASSERT_EQ(dirp[i], expectDirp[i]) << x << "," << y;
                ASSERT_EQ(weak[i], expectWeak[i]) << x << "," << y;
                ASSERT_EQ(gotDirection[i], expectDirection[i]) << x << "," << y;
            }
    }
}

// A plane with no rows or no columns is no work: nothing is read or written, also around the
// planes' first row (a direction row written back before it would land a stride ahead of it).
TEST(NoiseGradients, SignalProbabilitiesOfAnEmptyPlaneTouchNothing) {
    // The planes start four rows into buffers of eight, so a stray write up to four rows before or
    // after the start lands inside the buffer and is seen.
    const int stride = 8, margin = 4 * stride;
    for (auto size : {std::pair<int, int>{5, 0}, {5, -1}, {0, 5}, {-1, 5}, {0, 0}}) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        // Module 9 passes threshold 3, so a pixel processed by mistake would leave a share. Shares
        // end at 99 and cannot be mistaken for the fill value 0xA5, which is 165.
        std::vector<uint8_t> strong(2 * margin, 0xA5), dirp(2 * margin, 0xA5), weak(2 * margin, 0xA5),
            module(2 * margin, 9), direction(2 * margin, 1), threshold(2 * margin, 3);
        const std::vector<uint8_t> out = strong, dir = direction;
        CalcProbSignal(strong.data() + margin, dirp.data() + margin, module.data() + margin,
                       direction.data() + margin, size.first, size.second, stride, threshold.data() + margin);
        CalcProbWeakSignal(weak.data() + margin, module.data() + margin, size.first, size.second, stride,
                           threshold.data() + margin);
        EXPECT_EQ(strong, out);
        EXPECT_EQ(dirp, out);
        EXPECT_EQ(weak, out);
        EXPECT_EQ(direction, dir);
    }
}

// The shared tables may be computed instead of looked up (the AVX2 build does); a private copy of
// the tables is always looked up. Both must give the same module and direction everywhere, also
// for the steepest gradients.
TEST(NoiseGradients, SharedTablesGiveWhatAPrivateCopyGives) {
    NoiseTables* own = CreateNoiseTables();
    ASSERT_NE(own, nullptr);
    // A reference to tables this test does not own; the private copy alone is released at the end.
    const NoiseTables& shared = SharedNoiseTables();
    uint32_t seed = 5;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (auto size : {std::pair<int, int>{33, 4}, {34, 3}, {35, 1}, {50, 2}, {97, 37}, {300, 20}})
        for (int kind = 0; kind < 3; ++kind) {
            const int w = size.first, h = size.second, stride = w + 5;
            std::vector<uint8_t> img(size_t(stride) * h);
            // Kind 0 spans the full range, kind 1 holds just 0 and 255 for the steepest steps, and
            // kind 2 stays within 125 to 131 for the faintest.
            for (size_t i = 0; i < img.size(); ++i)
                img[i] = kind == 0 ? uint8_t(next()) : kind == 1 ? uint8_t(next() % 2 ? 255 : 0)
                                                                 : uint8_t(128 + int(next() % 7) - 3);
            // The outputs are packed at width w although the input has a stride of w + 5, so whole
            // vectors can be compared without padding in between.
            std::vector<uint8_t> m1(size_t(w) * h), d1(m1.size()), m2(m1.size()), d2(m1.size());
            CalcModuleAndOrientationOfGradients(m1.data(), d1.data(), img.data(), w, h, stride, shared.sqrtTable,
                                                shared.directionCentre());
            CalcModuleAndOrientationOfGradients(m2.data(), d2.data(), img.data(), w, h, stride, own->sqrtTable,
                                                own->directionCentre());
            SCOPED_TRACE(testing::Message() << w << " x " << h << ", kind " << kind);
            ASSERT_EQ(m1, m2);
            ASSERT_EQ(d1, d2);
        }
    ReleaseNoiseTables(own);
}

// A block's shares: of the pixels with a gradient, those reaching floor(a sigma + 0.5) and those of
// the most frequent direction class below `directions`.
TEST(NoiseBlocks, SharesCountThePixelsWithAGradient) {
    uint32_t seed = 9;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const int stride = 100;
    // Blocks start at column 39 and row 29 at most and are up to 32 wide and high, so they end by
    // column 70 and row 60, inside this 100 x 70 plane.
    std::vector<uint8_t> module(size_t(stride) * 70), direction(module.size());
    for (int round = 0; round < 40; ++round) {
        for (size_t i = 0; i < module.size(); ++i) {
            // The first 20 rounds keep modules below 30, near the usual sigmas; later ones use the
            // full byte range.
            module[i] = uint8_t(next() % 3 == 0 ? 0 : next() % (round < 20 ? 30 : 256));
            direction[i] = uint8_t(next() % (round % 2 ? 9 : 5));
        }
        const int size = round % 4 == 3 ? 16 : 32, directions = round % 5 == 4 ? 8 : 4;
        const int x = int(next() % 40), y = int(next() % 30);
        // Two rounds force the extremes. Sigma 300 gives a limit no byte reaches, so the strong
        // share is 0; sigma 0.2 gives floor(0.7) = 0, so each counted pixel is strong.
        const double sigma = round == 7 ? 300.0 : round == 8 ? 0.2 : double(next() % 400) / 10.0;
        const int limit = int(std::floor(sigma + 0.5));
        int counted = 0, strong = 0, perClass[8] = {};
        for (int r = 0; r < size; ++r)
            for (int c = 0; c < size; ++c) {
                const size_t i = size_t(y + r) * stride + x + c;
                // Pixels without gradient leave both the counts and the divisor, so a mostly flat
                // block is judged by its few edges.
                if (module[i] == 0) continue;
                ++counted;
                strong += module[i] >= limit;
                // A class at or above `directions` adds to no class but has already been counted
                // in the divisor, so it lowers the direction share.
                if (direction[i] < directions) ++perClass[direction[i]];
            }
        const int most = *std::max_element(perClass, perClass + directions);
        double s1, s2, s3, s4;
        bool flat = false;
        // Of the bounds passed here, 0.5 and 0.4 decide the noise verdict, and the last two, 0.3
        // and 0.5, decide `flat`.
        const bool noise = IsNoiseOrSignalBlock(size, directions, s1, s2, s3, s4, module.data(), direction.data(),
                                                stride, x, y, 1.0, sigma, 0.5, 0.4, 0.0, 0.3, 0.5, flat);
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Checked first because the expected shares divide by this count.
        ASSERT_GT(counted, 0);
        // Exact equality is intended: both sides divide the same two whole numbers, so they round
        // alike.
        EXPECT_EQ(s1, double(strong) / counted);
        EXPECT_EQ(s2, double(most) / counted);
        EXPECT_EQ(s3, s1);
        EXPECT_EQ(s4, s2);
        // Both noise bounds are strict while the flat bounds include their limits. A block with a
        // strong share of 0.4 is neither noise nor flat.
        EXPECT_EQ(noise, s1 > 0.5 && s2 < 0.4);
        EXPECT_EQ(flat, s1 <= 0.3 && s2 >= 0.5);
    }
}

TEST(NoiseRefine, RowsAreCompletedAndCapped) {
    struct Case { double in[9]; double mult; bool chroma; double out[9]; };
    // The luminance rows follow a curve of 1 for bins 0 to 3, then 0.9 down to 0.5. The value 1.4
    // in bin 6 stands at 0.7, so the top is 1.4 / 0.7 = 2. The chroma row scales 2 and 4 to 3.5
    // and 7, puts 3.5 + 3.5 / 3 = 14 / 3 between them, and fills the tail with their mean, 5.25.
    const Case cases[] = {
        // One luminance value spreads to all bins, capped by the reference curve.
        {{0, 0, 3, 0, 0, 0, 0, 0, 0}, 1, false, {3, 3, 3, 3, 2.7, 2.4, 2.1, 1.8, 1.5}},
        {{0, 0, 0, 0, 0, 0, 1.4, 0, 0}, 1, false, {2, 2, 2, 2, 1.8, 1.6, 1.4, 1.2, 1.0}},
        // Too small to trust: no noise anywhere.
        {{0, 0, 0.2, 0, 0, 0, 0, 0, 0}, 1, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Chroma: scaled, gaps filled from the next measured bin, the tail from the mean.
        {{0, 2, 0, 0, 4, 0, 0, 0, 0}, 1.75, true,
         {3.5, 3.5, 14.0 / 3, 7 * 5.0 / 6, 7, 5.25, 5.25, 5.25, 5.25}},
    };
    for (const Case& c : cases) {
        double bins[9];
        // The refinement overwrites its row, so it works on a copy and the table stays constant.
        std::memcpy(bins, c.in, sizeof(bins));
        RefineSigmaProfile(bins, c.mult, c.chroma, 60);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(bins[i], c.out[i], 1e-9) << "bin " << i;
    }
}

TEST(NoiseDetectStatus, BuiltInPhonesNeverReadThePixels) {
    struct Case { const char* model; int iso; int index; int detail; };
    // The model name is matched without regard to case, and the ISO value picks the profile: for
    // the same model, 150 leads to index 2 and 800 to index 6.
    const Case cases[] = {{"iphone", 100, 0, 15}, {"IPHONE 3GS", 800, 6, 12}, {"iPhone 3GS", 150, 2, 17}};
    for (const Case& c : cases) {
        LMVNParams params{c.iso, 0, 0, 0, const_cast<char*>(c.model)};
        LMVNProfile out, expected;
        GetProfileParams(c.index, &expected);
        // Null pixels and zero sizes are passed on purpose: status 0 shows that the profile came
        // from the model name and the ISO value alone.
        ASSERT_EQ(NoiseDetect(&params, nullptr, 1, 0, 0, 0, nullptr, nullptr, &out), 0) << c.model;
        // Strength and detail went in as 0, so the values read here were written by the call: the
        // parameters are an output too.
        EXPECT_EQ(params.iStrength, 60);
        EXPECT_EQ(params.iDetail, c.detail) << c.model;
        for (int p = 0; p < 3; ++p) {
            // Factor 3 is expected to be 1.0 whatever the stored profile says, while factor 0 must
            // arrive unchanged.
            EXPECT_EQ(out.levelFactor[p][3], 1.0);
            EXPECT_EQ(out.levelFactor[p][0], expected.levelFactor[p][0]);
        }
        EXPECT_EQ(std::memcmp(out.sigma, expected.sigma, sizeof(out.sigma)), 0);
    }
}

TEST(NoiseDetectStatus, BadParametersAndFeaturelessImages) {
    std::vector<uint8_t> grey(64 * 64 * 3, 90);
    LMVNProfile out;
    struct Case { int iso, sensitivity, height, status; };
    // Status 3 refuses a parameter and status 4 means that nothing could be measured. ISO -1 is
    // accepted as unknown, whereas -2 is refused, and the sensitivities 6 and -1 lie outside the
    // range 0 to 5.
    const Case cases[] = {
        {3201, 0, 64, 3}, {-2, 0, 64, 3}, {100, 6, 64, 3}, {100, -1, 64, 3},
        {100, 0, 64, 4},   // uniform grey: no gradient anywhere
        {-1, 5, 32, 4},    // 32 rows: no band to read
    };
    for (const Case& c : cases) {
        LMVNParams params{c.iso, c.sensitivity, 60, 10, nullptr};
        EXPECT_EQ(NoiseDetect(&params, grey.data(), 1, 64, c.height, 64 * 3, nullptr, nullptr, &out),
                  c.status) << c.iso << " " << c.sensitivity << " " << c.height;
    }
}

TEST(NoiseDetectStatus, UnknownIsoMeasuresLikeIso800) {
    Rgb8 ramp{256, 256, std::vector<uint8_t>(256 * 256 * 3)};
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c) ramp.pixels[(y * 256 + x) * 3 + c] = uint8_t(100 + x / 40);
    Rgb8 noisy = withNoise(ramp, 1.0);
    LMVNProfile unknown, iso800;
    // The two sets differ in the ISO value alone, so a difference between the profiles could come
    // from nothing else.
    LMVNParams a{-1, 5, 60, 10, nullptr}, b{800, 5, 60, 10, nullptr};
    ASSERT_EQ(NoiseDetect(&a, noisy.pixels.data(), 1, 256, 256, 768, nullptr, nullptr, &unknown), 0);
    ASSERT_EQ(NoiseDetect(&b, noisy.pixels.data(), 1, 256, 256, 768, nullptr, nullptr, &iso800), 0);
    EXPECT_EQ(std::memcmp(&unknown, &iso800, sizeof(unknown)), 0);
    // Wide bounds around the added strength of 1.0: the estimate has to be of the right size, not
    // exact.
    EXPECT_GT(unknown.sigma[0][3][3], 0.3);
    EXPECT_LT(unknown.sigma[0][3][3], 1.5);
}

// Returning true asks the detection to stop; both arguments are ignored.
bool cancelAlways(int, int) { return true; }

TEST(NoiseDetectStatus, CancelReportsCancelled) {
    // Noise is added because a uniform picture has no gradient and would end with status 4 instead
    // of the cancelled status 1.
    Rgb8 noisy = withNoise(Rgb8{64, 64, std::vector<uint8_t>(64 * 64 * 3, 120)}, 6);
    LMVNParams params{-1, 5, 60, 10, nullptr};
    LMVNProfile out;
    EXPECT_EQ(NoiseDetect(&params, noisy.pixels.data(), 1, 64, 64, 64 * 3, cancelAlways, nullptr, &out), 1);
}

class NoisePhoto : public ::testing::Test {
protected:
    // The view borrows the pixels, so the image must outlive it, and noise removal through the
    // view changes that image in place.
    static LMVIMAGE view(Rgb8& img) {
        return LMVIMAGE{img.width, img.height, img.stride(), LMV_PF_RGB8, img.pixels.data()};
    }
};

TEST_F(NoisePhoto, AddedNoiseIsFoundAndRemovedCleanPhotoIsNotFlagged) {
    const Rgb8 clean = loadPhoto("coffee.png");
    ASSERT_EQ(clean.width, 600);

    // Removal works in place, so it gets a copy and `clean` stays the reference for the
    // comparisons below.
    Rgb8 original = clean;
    LMVIMAGE cleanView = view(original);
    LMVNBLOCK* cleanBlock = PrecalcNoise(&cleanView, -1, nullptr);
    ASSERT_NE(cleanBlock, nullptr);
    EXPECT_FALSE(IsNoiseDetected(cleanBlock, 0));
    EXPECT_FALSE(IsNoiseDetected(cleanBlock, 4));
    // Status 7 is the answer when the block shows no noise at this sensitivity, and the next check
    // confirms that the pixels were left alone.
    EXPECT_EQ(RemoveNoisePreset(&cleanView, cleanBlock, 4, 0, 0, 8), 7);
    EXPECT_EQ(original.pixels, clean.pixels);
    ReleaseLMVNBLOCK(cleanBlock);

    Rgb8 noisy = withNoise(clean, 8.0);
    LMVIMAGE noisyView = view(noisy);
    LMVNBLOCK* block = PrecalcNoise(&noisyView, -1, nullptr);
    ASSERT_NE(block, nullptr);
    // Equal to the photograph's own width, so the analysis did not run on a reduced picture.
    EXPECT_EQ(block->analysisWidth, 600);
    EXPECT_TRUE(IsNoiseDetected(block, 4));
    // The measured luminance noise of the finest band is of the order of the added noise.
    const double sigma = block->sensitiveProfile->sigma[0][3][4];
    EXPECT_GT(sigma, 2.0);
    EXPECT_LT(sigma, 12.0);

    // This has to be measured before the removal, which overwrites the noisy pixels.
    const double before = psnr(noisy.pixels, clean.pixels);
    ASSERT_EQ(RemoveNoisePreset(&noisyView, block, 4, 0, 0, 8), 0);
    const double after = psnr(noisy.pixels, clean.pixels);
    // A gain of 1 dB means that the mean squared error against the clean photograph falls by about
    // a fifth, as 10^-0.1 is 0.79.
    EXPECT_GT(after, before + 1.0) << before << " -> " << after;
    ReleaseLMVNBLOCK(block);
}

TEST_F(NoisePhoto, GreyPhotographWithNoise) {
    const Rgb8 clean = loadPhoto("camera.png");
    ASSERT_EQ(clean.width, 512);
    Rgb8 noisy = withNoise(clean, 8.0);
    LMVIMAGE v = view(noisy);
    // Here the ISO value is given instead of -1, and the block must carry it along.
    LMVNBLOCK* block = PrecalcNoise(&v, 1600, nullptr);
    EXPECT_EQ(block->iISO, 1600);
    EXPECT_TRUE(IsNoiseDetected(block, 4));
    const double before = psnr(noisy.pixels, clean.pixels);
    // The same preset as for the colour photograph, but with 1 instead of 8 as the last argument;
    // the gain required is the same.
    ASSERT_EQ(RemoveNoisePreset(&v, block, 4, 0, 0, 1), 0);
    EXPECT_GT(psnr(noisy.pixels, clean.pixels), before + 1.0);
    ReleaseLMVNBLOCK(block);
}

}  // namespace
