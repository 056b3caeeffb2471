// Tint core: ratio coordinates, the survey functions, the sort, and whole-image verdicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Tint.h"

namespace {

TEST(TintSupport, RatioCoordinate)
{
    struct Case {
        int a, b, expected;
    };
    const Case cases[] = {{100, 100, 50}, {100, 50, 25}, {50, 100, 75}, {100, 101, 50}, {200, 100, 25}, {31, 255, 93}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, f_hist_valu_i(c.a, c.b)) << c.a << ", " << c.b;
}

TEST(TintSupport, DecayConstant)
{
    EXPECT_NEAR(0.4620981f, f_calc_dcay_cnst_1(1.5f), 1e-6f);
    EXPECT_NEAR(0.6299605f, expf(-f_calc_dcay_cnst_1(1.5f)), 1e-6f);
}

TEST(TintSupport, SmoothingSpreadsACellByTheDecayFactor)
{
    std::vector<float> plane(kTintPlaneCells, 0.0f);
    plane[50 * kTintPlaneSide + 50] = 1.0f;
    s_filt_hist_ha(plane.data(), 1.5f);
    const float a = 0.6299605f;
    const float centre = plane[50 * kTintPlaneSide + 50];
    EXPECT_NEAR(a, plane[50 * kTintPlaneSide + 49] / centre, 1e-5f);
    EXPECT_NEAR(a, plane[49 * kTintPlaneSide + 50] / centre, 1e-5f);
    EXPECT_NEAR(a * a, plane[48 * kTintPlaneSide + 50] / centre, 1e-5f);
    EXPECT_GT(plane[0], 0.0f);
}

TEST(TintSupport, ShellSortKeepsItsOwnOrderOfEqualValues)
{
    struct Case {
        std::vector<float> values;
        std::vector<int> expectedCompanion;
    };
    // The second case is where a stable sort would differ: the gap-2 round moves a 1 past another.
    const Case cases[] = {{{3, 1, 2, 1}, {1, 3, 2, 0}}, {{1, 1, 1, 0}, {3, 0, 2, 1}}, {{5, 4, 3, 2, 1}, {4, 3, 2, 1, 0}}};
    for (const Case& c : cases) {
        std::vector<float> v = c.values;
        std::vector<int> a(v.size()), b(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            a[i] = (int)i;
            b[i] = 10 * (int)i;
        }
        ShellSort(v.data(), a.data(), b.data(), (long)v.size());
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
        EXPECT_EQ(c.expectedCompanion, a);
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_EQ(10 * a[i], b[i]);
    }
}

// The sort as it first stood: each round exchanges neighbours `gap` apart that are out of order,
// pass after pass, until none is. The order it leaves equal values in is what the survey reads.
void exchangeSort(float* values, int* a, int* b, long n)
{
    for (long gap = n / 2; gap > 0; gap /= 2) {
        long limit = n - gap;
        long last;
        do {
            last = 0;
            for (long i = 0; i < limit; ++i) {
                if (values[i + gap] < values[i]) {
                    std::swap(values[i], values[i + gap]);
                    std::swap(a[i], a[i + gap]);
                    std::swap(b[i], b[i + gap]);
                    last = i + 1;
                }
            }
            limit = last - gap;
        } while (last != 0);
    }
}

// Planes of every kind the tint survey sorts (few distinct values, so many equal ones; smoothed
// ones; sorted and reversed; a NaN, which nothing passes): the same order of values and of both
// companions as the exchange sort, at the plane's size and at small ones.
TEST(TintSupport, ShellSortGivesTheExchangeSortsOrderOfEveryPlane)
{
    std::mt19937 random(20270104);
    const long sizes[] = {1, 2, 3, 7, 64, 101, 1000, kTintPlaneCells};
    for (long n : sizes)
        for (int kind = 0; kind < 6; ++kind) {
            SCOPED_TRACE(std::to_string(n) + " values, kind " + std::to_string(kind));
            std::vector<float> v(static_cast<size_t>(n));
            for (long i = 0; i < n; ++i) {
                switch (kind) {
                case 0: v[size_t(i)] = float(random() % 3); break;
                case 1: v[size_t(i)] = random() % 4 ? 0.0f : float(random() % 1000) / 7.0f; break;
                case 2: v[size_t(i)] = float(random()) / float(random.max()); break;
                case 3: v[size_t(i)] = float(i % 17); break;
                case 4: v[size_t(i)] = float(n - i) * 0.5f; break;
                default: v[size_t(i)] = float(random() % 5); break;
                }
            }
            if (kind == 5 && n > 2)
                v[size_t(n / 2)] = std::nanf("");
            if (kind == 2 && n == kTintPlaneCells) {
                // A smoothed plane, as the survey sorts it.
                for (float& x : v)
                    x = random() % 50 ? 0.0f : x * 100.0f;
                s_filt_hist_ha(v.data(), 1.5f);
            }
            std::vector<float> w = v;
            std::vector<int> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
            for (long i = 0; i < n; ++i) {
                a[size_t(i)] = int(i);
                b[size_t(i)] = int(i) * 3 + 1;
            }
            std::vector<int> ra = a, rb = b;
            ShellSort(v.data(), a.data(), b.data(), n);
            exchangeSort(w.data(), ra.data(), rb.data(), n);
            EXPECT_EQ(ra, a);
            EXPECT_EQ(rb, b);
            EXPECT_EQ(0, std::memcmp(v.data(), w.data(), v.size() * sizeof(float)));
        }
}

TEST(TintSupport, FirstQuadrantShare)
{
    std::vector<float> plane(kTintPlaneCells, 0.0f);
    plane[10 * kTintPlaneSide + 50] = 3.0f;
    plane[50 * kTintPlaneSide + 51] = 1.0f;
    EXPECT_FLOAT_EQ(0.75f, f_pcnt_1st__quad_1(plane.data()));
}

TEST(TintSupport, ClippedChannelIsUnusable)
{
    std::vector<float> smooth(256, 0.0f), clipped(256, 0.0f);
    for (int i = 40; i <= 200; ++i) {
        smooth[i] = 10.0f;
        clipped[i] = 1.0f;
    }
    clipped[255] = 1000.0f;
    EXPECT_EQ(1, f_chan_univ_f(smooth.data(), 1.3f, 30, 70, 256));
    EXPECT_EQ(0, f_chan_univ_f(clipped.data(), 1.3f, 30, 70, 256));
}

// Sorted cell lists for the survey functions: the given cells first, then every other cell.
struct CellList {
    std::vector<int> rows, columns;
    std::vector<float> values;
    explicit CellList(std::initializer_list<std::pair<int, int>> first)
    {
        std::vector<char> used(kTintPlaneCells, 0);
        float v = 1000.0f;
        for (auto [r, c] : first) {
            rows.push_back(r);
            columns.push_back(c);
            values.push_back(v--);
            used[r * kTintPlaneSide + c] = 1;
        }
        for (int k = 0; k < kTintPlaneCells; ++k)
            if (!used[k]) {
                rows.push_back(k / kTintPlaneSide);
                columns.push_back(k % kTintPlaneSide);
                values.push_back(0.0f);
            }
    }
};

TEST(TintSurvey, NearestCellMapsToGains)
{
    CellList list({{25, 75}});
    float r, g, b;
    // 0.01 % of the cells is one cell.
    SurveyMultiplier2(list.rows.data(), list.columns.data(), 0.01f, 0.01f, &r, &g, &b);
    EXPECT_EQ(1.0f, r);
    EXPECT_FLOAT_EQ(2.0f, g);
    EXPECT_FLOAT_EQ(0.5f, b);
    SurveyMultiplier7(list.values.data(), list.rows.data(), list.columns.data(), &r, &g, &b);
    EXPECT_FLOAT_EQ(2.0f, g);
    EXPECT_FLOAT_EQ(0.5f, b);
}

TEST(TintSurvey, NeutralInsideTheRegionGivesUnitGains)
{
    CellList list({{40, 45}, {60, 55}, {30, 30}});
    float r, g, b;
    SurveyMultiplier2(list.rows.data(), list.columns.data(), 0.02f, 0.03f, &r, &g, &b);
    EXPECT_EQ(1.0f, g);
    EXPECT_EQ(1.0f, b);
    // Beyond the bounding box test, the nearest of the first three cells is chosen.
    SurveyMultiplier2(list.rows.data(), list.columns.data(), 0.01f, 0.03f, &r, &g, &b);
    EXPECT_FLOAT_EQ(50.0f / 40.0f, g);
    EXPECT_FLOAT_EQ(50.0f / 45.0f, b);
}

TEST(TintSurvey, EdgeOfTheRegionNearestToNeutral)
{
    struct Case {
        std::pair<int, int> a, b;
        float green, blue;
    };
    const float one = 1.0f;
    const Case cases[] = {
        {{40, 45}, {60, 55}, one, one},                      // neutral inside
        {{30, 45}, {40, 55}, 50.0f / 40.0f, one},            // rows below, columns across
        {{60, 45}, {70, 55}, 2.0f - 60.0f / 50.0f, one},     // rows above
        {{45, 30}, {55, 40}, one, 50.0f / 40.0f},            // columns below
        {{45, 60}, {55, 70}, one, 2.0f - 60.0f / 50.0f},     // columns above
        {{30, 20}, {40, 35}, 50.0f / 40.0f, 50.0f / 35.0f},  // both below
        {{60, 65}, {70, 80}, 2.0f - 1.2f, 2.0f - 1.3f},      // both above
        {{30, 60}, {40, 70}, one, one},                      // opposite sides
    };
    for (const Case& c : cases) {
        CellList list({c.a, c.b});
        float r, g, b;
        SurveyMultiplier5(list.rows.data(), list.columns.data(), 0.02f, 0.0f, &r, &g, &b);
        EXPECT_EQ(1.0f, r);
        EXPECT_FLOAT_EQ(c.green, g) << c.a.first << "," << c.a.second;
        EXPECT_FLOAT_EQ(c.blue, b) << c.a.first << "," << c.a.second;
    }
}

// Interleaved 8-bit test images (red, green, blue a pixel).
struct Image {
    int width, height;
    std::vector<uint8_t> px;
    Image(int w, int h, const std::function<void(int, int, uint8_t*)>& fill) : width(w), height(h), px((size_t)w * h * 3)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                fill(x, y, &px[((size_t)y * w + x) * 3]);
    }
    int run(int mode, float* gains, float* share = nullptr, float* start = nullptr, bool quad = true)
    {
        float s = -1.0f, st = -1.0f;
        auto core = quad ? TintCore8Quad : TintCore8;
        const int r = core(&px[0], &px[1], &px[2], height, width, width * 3, 3, mode, 10, 0, &s, &st, &gains[0],
                           &gains[1], &gains[2]);
        if (share) *share = s;
        if (start) *start = st;
        return r;
    }
};

// Levels 40..200 in equal counts on the sampled grid, optionally scaled per channel.
Image ramp(float kr, float kg, float kb)
{
    return Image(161 * 8, 64, [=](int x, int, uint8_t* p) {
        const int level = 40 + x / 8;
        p[0] = (uint8_t)(level * kr);
        p[1] = (uint8_t)(level * kg);
        p[2] = (uint8_t)(level * kb);
    });
}

TEST(TintCore, NeutralRampHasNoCast)
{
    Image img = ramp(1, 1, 1);
    for (int mode : {0, 1, 3}) {
        float g[3];
        EXPECT_EQ(1, img.run(mode, g)) << mode;
        EXPECT_EQ(1.0f, g[0]);
        EXPECT_EQ(1.0f, g[1]) << mode;
        EXPECT_EQ(1.0f, g[2]) << mode;
    }
    // Every counted pixel sits in the first quadrant: the conservative mode's warm-image exit.
    float g[3];
    EXPECT_EQ(0, img.run(2, g));
    EXPECT_EQ(1.0f, g[1]);
    EXPECT_EQ(1.0f, g[2]);
}

TEST(TintCore, WarmCastIsMeasured)
{
    Image img = ramp(1.0f, 0.85f, 0.7f);
    for (int mode : {0, 1, 3}) {
        float g[3];
        EXPECT_EQ(1, img.run(mode, g)) << mode;
        EXPECT_EQ(1.0f, g[0]);
        EXPECT_NEAR(1.0f / 0.85f, g[1], 0.05f) << mode;
        EXPECT_NEAR(1.0f / 0.7f, g[2], 0.08f) << mode;
    }
}

TEST(TintCore, WarmImageExitOfTheConservativeMode)
{
    // Green and blue never above red: the whole plane lies in rows and columns 0..50.
    Image img(64 * 8, 64, [](int x, int y, uint8_t* p) {
        p[0] = (uint8_t)(60 + x / 8 * 2);
        p[1] = (uint8_t)(p[0] - (y % 5) * 3);
        p[2] = (uint8_t)(p[0] - (x % 7) * 2);
    });
    float g[3], share = -1, start = -1;
    EXPECT_EQ(0, img.run(2, g, &share, &start));
    EXPECT_EQ(1.0f, g[1]);
    EXPECT_EQ(1.0f, g[2]);
    EXPECT_EQ(-1.0f, share);  // left alone
}

// The conservative mode leaves out only pixels above the ceiling in all three channels: a cool
// highlight whose blue alone passes it still counts, and keeps a warm image from the warm exit.
TEST(TintCore, ConservativeModeCountsPixelsWithOneChannelAboveTheCeiling)
{
    // The warm picture of the exit above, beside a band of cool highlights: red and green at 150,
    // blue spread evenly over 246..250 (above the ceiling of 245, no clipping spike).
    Image img(72 * 8, 64, [](int x, int y, uint8_t* p) {
        if (x >= 64 * 8) {
            p[0] = p[1] = 150;
            p[2] = (uint8_t)(246 + (x / 8 + y / 8) % 5);
            return;
        }
        p[0] = (uint8_t)(60 + x / 8 * 2);
        p[1] = (uint8_t)(p[0] - (y % 5) * 3);
        p[2] = (uint8_t)(p[0] - (x % 7) * 2);
    });
    float g[3], share = -1, start = -1;
    EXPECT_EQ(1, img.run(TINTCORRECT_CONSERVATIVE, g, &share, &start));
    EXPECT_GT(share, 0.0f);
}

TEST(TintCore, NoPixelOnTheRatioPlaneMeansNotAnalysed)
{
    // Smooth histograms (usable channels), no spike, no saturated channel, but every sample at or
    // below the dark floor: nothing reaches the plane, so no gain may be derived from it.
    Image img(30 * 8, 64, [](int x, int y, uint8_t* p) {
        p[0] = (uint8_t)(x / 8);
        p[1] = (uint8_t)((x / 8 + y / 8) % 30);
        p[2] = (uint8_t)((x / 8 + 2 * (y / 8)) % 30);
    });
    for (int mode = 0; mode < 4; ++mode) {
        float g[3] = {0, 0, 0}, share = -1, start = -1;
        EXPECT_EQ(0, img.run(mode, g, &share, &start)) << mode;
        EXPECT_EQ(1.0f, g[0]) << mode;
        EXPECT_EQ(1.0f, g[1]) << mode;
        EXPECT_EQ(1.0f, g[2]) << mode;
        EXPECT_EQ(0.0f, share) << mode;
        EXPECT_EQ(0.0f, start) << mode;
    }
}

TEST(TintCore, SaturatedRedSubjectIsNotAnalysed)
{
    // Red reaches 255, green and blue stay below 245, red has the largest mean.
    Image img(64 * 8, 64, [](int x, int, uint8_t* p) {
        const int level = 60 + x / 8 * 3;  // up to 249
        p[0] = (uint8_t)(x / 8 == 63 ? 255 : level);
        p[1] = (uint8_t)(level * 0.6);
        p[2] = (uint8_t)(level * 0.5);
    });
    for (int mode = 0; mode < 4; ++mode) {
        float g[3];
        EXPECT_EQ(0, img.run(mode, g)) << mode;
        EXPECT_EQ(1.0f, g[1]);
        EXPECT_EQ(1.0f, g[2]);
    }
}

TEST(TintCore, ShareAndStartOfTheModes)
{
    Image img = ramp(1.0f, 0.85f, 0.7f);
    float g[3], share, start;
    img.run(0, g, &share, &start);
    EXPECT_FLOAT_EQ(0.1f, start);
    const float lower = 0.3f - 0.02f * 10, upper = 0.7f + 0.02f * 10;
    EXPECT_GE(share, lower);
    EXPECT_LE(share, upper);
    // A warm image takes the conservative mode's exit; a cool one is analysed.
    Image cool = ramp(0.7f, 0.85f, 1.0f);
    EXPECT_EQ(1, cool.run(2, g, &share, &start));
    EXPECT_GT(share, 0.0f);
    EXPECT_NEAR(2.5f - (share - lower) * 2.0f / (upper - lower), start, 1e-6f);
}

// A channel whose top level holds at least 1.3 times each of the four levels below it has a
// clipping spike, and its ceiling drops 27 levels below the top: the pixels above it leave the
// ratio plane. Here they carry a warm cast over a neutral ramp, so the centre mode reads neutral
// exactly when the spike is seen. 13 counts are 1.3 times 10 exactly in floats: still a spike;
// one level of the four below that holds more than top / 1.3 (the farthest) takes it away.
TEST(TintCore, ATopOfExactlyOnePointThreeTimesItsNeighboursIsASpike)
{
    const struct {
        int topCount, fourthBelow;
        bool spike;
    } cases[] = {{12, 10, false}, {13, 10, true}, {14, 10, true}, {14, 11, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.topCount << " over " << c.fourthBelow);
        std::vector<int> levels;
        for (int level = 40; level <= 205; ++level)
            for (int i = 0; i < (level == 205 ? c.topCount : level == 201 ? c.fourthBelow : 10); ++i)
                levels.push_back(level);
        Image img((int)levels.size(), 1, [&](int x, int, uint8_t* p) {
            const int level = levels[(size_t)x];
            const bool warm = level > 205 - 27;
            p[0] = (uint8_t)level;
            p[1] = (uint8_t)(warm ? level * 3 / 4 : level);
            p[2] = (uint8_t)(warm ? level * 3 / 5 : level);
        });
        float g[3];
        EXPECT_EQ(1, img.run(3, g, nullptr, nullptr, false));
        EXPECT_EQ(1.0f, g[0]);
        if (c.spike) {
            EXPECT_EQ(1.0f, g[1]);
            EXPECT_EQ(1.0f, g[2]);
        } else {
            EXPECT_GT(g[1], 1.0f);
            EXPECT_GT(g[2], 1.0f);
        }
    }
}

TEST(TintCore, FullDensityAndSixteenBitAgreeOnANeutralRamp)
{
    Image img = ramp(1, 1, 1);
    float g[3];
    EXPECT_EQ(1, img.run(1, g, nullptr, nullptr, false));
    EXPECT_EQ(1.0f, g[1]);

    std::vector<uint16_t> wide(img.px.size());
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = (uint16_t)(img.px[i] * 256 * 0.98);
    for (int mode : {0, 1, 3}) {
        float s, st;
        EXPECT_EQ(1, TintCore16Quad(&wide[0], &wide[1], &wide[2], img.height, img.width, img.width * 3, 3, mode, 10,
                                    0, &s, &st, &g[0], &g[1], &g[2]))
            << mode;
        EXPECT_EQ(1.0f, g[1]) << mode;
        EXPECT_EQ(1.0f, g[2]) << mode;
    }
}


// A candidate is close to neutral only when green and blue both are: most of the picture lacks blue
// (its densest cells give a blue gain and no green one) while its neutral highlights leave no
// tolerance, so the first candidate whose area reaches neutral in both directions is taken, not
// the first one whose green alone is neutral. And the other way round: with the cast in green
// alone, the blue gain of 1 does not make the cast neutral either.
TEST(TintCore, ACandidateIsNeutralOnlyWhenGreenAndBlueBothAre)
{
    const int kSubject = 161 * 8;  // columns of the subject's ramp, eight a level
    for (bool blueShort : {true, false}) {
        SCOPED_TRACE(blueShort ? "blue short" : "green short");
        Image img(kSubject + 4 * 30, 64, [=](int x, int, uint8_t* p) {
            if (x < kSubject) {
                const int level = 40 + x / 8;
                p[0] = (uint8_t)level;
                p[1] = (uint8_t)(blueShort ? level : level * 4 / 5);
                p[2] = (uint8_t)(blueShort ? level * 4 / 5 : level);
            } else {
                p[0] = p[1] = p[2] = (uint8_t)(201 + (x - kSubject) / 4);  // neutral highlights, four columns a level
            }
        });
        float g[3];
        ASSERT_EQ(1, img.run(1, g));
        EXPECT_EQ(1.0f, g[0]);
        EXPECT_EQ(1.0f, g[1]);
        EXPECT_EQ(1.0f, g[2]);
    }
}

}  // namespace
