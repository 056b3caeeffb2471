// Automatic strength and bias from the stored strength tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "AutoStrength.h"
#include "Calculate.h"

namespace {

// Checks how strength and bias are derived from a record, without analysing an image. Each case
// starts from a value-initialised LVIMAGEPARAM with one five-entry strength row filled in, adds
// the face fields it needs, and passes the record to getAutoStrength or getAutoBias. The last two
// tests give CalcWeightedAvg and exposureStrength plain numbers, including the ones that lead to a
// division by zero or NaN.
std::unique_ptr<LVIMAGEPARAM> recordWithRow(int aggressiveness, const int (&row)[5])
{
    auto p = std::make_unique<LVIMAGEPARAM>();
    for (int v = 0; v < 5; ++v)
        p->iExposureStrength[aggressiveness][v] = row[v];
    return p;
}

TEST(AutoStrength, Table)
{
    struct Case {
        int useFae, faces, tintOn, tintMode;
        float tintScale;
        int maxStrength, expected;
    };
    // Row (40, 60, 70, 50, 45) at moderate aggressiveness; face table row (90, 91, 92, 93, 94).
    const Case cases[] = {
        {0, 0, 0, TINTCORRECT_DEFAULT, 0.7f, 100, 40},    // tint off: the untinted entry, whatever the mode
        {0, 0, 1, TINTCORRECT_DEFAULT, 0.5f, 100, 55},    // 40 + (70 - 40) * 0.5
        {0, 0, 1, TINTCORRECT_DEFAULT, 0.5f, 50, 50},     // capped
        {0, 0, 1, TINTCORRECT_STRONGEST, 1.0f, 100, 45},
        {0, 0, 1, TINTCORRECT_AGGRESSIVE, 0.25f, 100, 45},  // 40 + 20 * 0.25
        {1, 0, 1, TINTCORRECT_DEFAULT, 0.5f, 100, 55},    // face-aware without faces: ordinary table
        {1, 2, 0, TINTCORRECT_DEFAULT, 0.5f, 50, 90},     // faces, tint off: not capped
        {1, 2, 1, TINTCORRECT_CONSERVATIVE, 0.0f, 50, 93},
        {0, 2, 1, TINTCORRECT_CONSERVATIVE, 1.0f, 100, 50},
    };
    for (const Case& c : cases) {
        // Row 1 must be the one AGGRESSIVENESS_MODERATE reads. Ordinary entries are blended from
        // entry 0, so conservative at full scale gives 40 + (50 - 40) * 1 = 50. Face entries are
        // taken whole: the same mode at scale 0 gives 93, past the cap of 50. The face table needs
        // both the flag and a face count above zero.
        auto p = recordWithRow(1, {40, 60, 70, 50, 45});
        const int faceRow[5] = {90, 91, 92, 93, 94};
        for (int v = 0; v < 5; ++v)
            p->iFAEStrength[1][v] = faceRow[v];
        p->iFAEFaceCount = c.faces;
        EXPECT_EQ(c.expected, getAutoStrength(p.get(), c.useFae, AGGRESSIVENESS_MODERATE, c.tintOn,
                                              TINTCORRECTION(c.tintMode), c.tintScale, c.maxStrength))
            << c.useFae << c.faces << c.tintOn << c.tintMode << " " << c.tintScale << " " << c.maxStrength;
    }
}

TEST(AutoStrength, TruncatesTowardZeroAndHasNoLowerBound)
{
    // The blend is -10 + (5 + 10) * 0.5 = -2.5, which a floor would turn into -3.
    auto p = recordWithRow(0, {-10, 0, 5, 0, 0});
    EXPECT_EQ(-2, getAutoStrength(p.get(), 0, AGGRESSIVENESS_CONSERVATIVE, 1, TINTCORRECT_DEFAULT, 0.5f, 100));
    EXPECT_EQ(-10, getAutoStrength(p.get(), 0, AGGRESSIVENESS_CONSERVATIVE, 0, TINTCORRECT_DEFAULT, 0.5f, 100));
}

TEST(AutoBias, Table)
{
    struct Case {
        int strength, faceClass;
        float confidence, requested;
        int mode;
        float scale;
    };
    // The expected scales fit a ramp that begins above strength 60: 70 gives (70 - 60) / 20 * 0.8
    // = 0.4 and 61 gives 1 / 20 = 0.05. At 95 the factor has stopped at 1, so the request of 0.6
    // comes back whole. Face class 0 or confidence 0 switches the bias off at the same strength.
    const Case cases[] = {
        {60, 1, 0.9f, 0.8f, BIAS_NONE, 0.0f},
        {70, 1, 0.9f, 0.8f, BIAS_BRIGHTER_PREFERENCE, 0.4f},
        {61, 1, 0.9f, 1.0f, BIAS_BRIGHTER_PREFERENCE, 0.05f},
        {95, 1, 0.9f, 0.6f, BIAS_BRIGHTER_PREFERENCE, 0.6f},
        {95, 0, 0.9f, 0.6f, BIAS_NONE, 0.0f},
        {95, 1, 0.0f, 0.6f, BIAS_NONE, 0.0f},
    };
    for (const Case& c : cases) {
        auto p = recordWithRow(1, {c.strength, 0, 0, 0, 0});
        p->iFAEFaceClass = c.faceClass;
        p->fFAEFaceClassConfidence = c.confidence;
        int mode = -1;
        // The scale is both input and output: it carries the request in and the result out.
        float scale = c.requested;
        getAutoBias(p.get(), 0, AGGRESSIVENESS_MODERATE, 0, TINTCORRECT_DEFAULT, 1.0f, 100, &mode, &scale);
        EXPECT_EQ(c.mode, mode) << c.strength;
        EXPECT_NEAR(c.scale, scale, 1e-6f) << c.strength;
    }
}

TEST(WeightedAverage, CountsFromOne)
{
    // Bin 0 has weight 1, so seven counts there average 1, not 0. An empty histogram divides zero
    // by zero, and callers get NaN.
    int64_t allInZero[4] = {7, 0, 0, 0};
    EXPECT_FLOAT_EQ(1.0f, CalcWeightedAvg(allInZero, 4));
    int64_t spread[4] = {1, 1, 0, 2};
    EXPECT_FLOAT_EQ((1 + 2 + 4 * 2) / 4.0f, CalcWeightedAvg(spread, 4));
    int64_t empty[4] = {0, 0, 0, 0};
    EXPECT_TRUE(std::isnan(CalcWeightedAvg(empty, 4)));
}

TEST(ExposureStrength, ZeroSpanAndUndefinedMeansGiveZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float targetMinusA0, a1MinusA0;
        int expected;
    };
    // The result is a truncated percentage, 40 / 50 giving 80, with negative ratios held at 0. The
    // last ratio is far beyond int, where a plain float conversion would be undefined, so it must
    // saturate.
    const Case cases[] = {
        {40.0f, 50.0f, 80}, {40.0f, 0.0f, 0}, {-40.0f, 50.0f, 0}, {nan, 10.0f, 0},
        {10.0f, nan, 0},    {1e9f, 1e-6f, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, exposureStrength(c.targetMinusA0, c.a1MinusA0)) << c.targetMinusA0 << " / " << c.a1MinusA0;
}

}  // namespace
