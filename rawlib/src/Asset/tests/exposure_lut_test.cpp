// Exposure tone tables: identity, exposure doubling with saturation, the black point's cut,
// contrast keeping the ends, the fourteen-bit range, and the sharing key.
#include "Asset/ExposureLutAsset.h"

#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"

#include "Asset/MemoryManager.h"
#include "QtApp.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct Inputs
{
    double exposure = 0;
    double blackPoint = 0;
    int contrast = 0;
};

std::unique_ptr<SettingsLayer> layerWith(const Inputs& in)
{
    auto* options = new OptionList(true);
    if (in.exposure != 0) {
        EXPECT_TRUE(options->setDouble(OptionId::kExposureval, 0, in.exposure, false));
    }
    if (in.blackPoint != 0) {
        EXPECT_TRUE(options->setDouble(OptionId::kBlackPoint, 0, in.blackPoint, false));
    }
    if (in.contrast != 0) {
        EXPECT_TRUE(options->setInt(OptionId::kCont, 0, in.contrast, false));
    }
    return std::unique_ptr<SettingsLayer>(new SettingsLayer(options, QMap<int, SettingsRegion*>()));
}

std::unique_ptr<ExposureLutAsset> built(const Inputs& in, bool fourteenBit)
{
    auto layer = layerWith(in);
    std::unique_ptr<ExposureLutAsset> lut(
        new ExposureLutAsset(layer.get(), nullptr, fourteenBit, AssetPtr<VersionAsset>()));
    lut->build();
    return lut;
}

class ExposureLut : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApp();
        MemoryManager::instance();
        OptionList::buildFactoryDefaults();
    }
};

TEST_F(ExposureLut, NoAdjustmentIsIdentity)
{
    for (bool fourteen : {false, true}) {
        auto lut = built({}, fourteen);
        for (int i = 0; i < 65536; ++i)
            ASSERT_EQ(lut->table()[i], i) << i;
    }
}

TEST_F(ExposureLut, OneStopDoublesAndSaturates)
{
    auto lut = built({1.0, 0, 0}, false);
    for (int i = 0; i < 65536; ++i)
        ASSERT_EQ(lut->table()[i], std::min(2 * i, 65535)) << i;
    EXPECT_EQ(lut->table()[32767], 65534);
    EXPECT_EQ(lut->table()[32768], 65535);
}

TEST_F(ExposureLut, BlackPointCutsSixPercent)
{
    struct Case
    {
        bool fourteen;
        int h;
    } cases[] = {{false, 3932}, {true, 982}};
    for (const Case& c : cases) {
        auto lut = built({0, 100, 0}, c.fourteen);
        const int max = c.fourteen ? 16383 : 65535;
        for (int i = 0; i <= c.h; ++i)
            ASSERT_EQ(lut->table()[i], 0) << i;
        EXPECT_GT(lut->table()[c.h + 1], 0);
        EXPECT_EQ(lut->table()[max], max);
        // Monotonic over the range.
        for (int i = 1; i <= max; ++i)
            ASSERT_GE(lut->table()[i], lut->table()[i - 1]) << i;
    }
}

TEST_F(ExposureLut, HugeBlackPointStaysFinite)
{
    // Any black point at or beyond 1/0.06 of the range would divide by zero or flip the scale.
    for (double bp : {1666.67, 1700.0, 1e6}) {
        auto lut = built({0, bp, 0}, false);
        EXPECT_EQ(lut->table()[65534], 0) << bp;
        EXPECT_EQ(lut->table()[65535], 65535) << bp;
    }
}

TEST_F(ExposureLut, ContrastKeepsEnds)
{
    for (int contrast : {-100, -20, 30, 100}) {
        auto lut = built({0, 0, contrast}, false);
        EXPECT_EQ(lut->table()[0], 0) << contrast;
        EXPECT_EQ(lut->table()[1], 1) << contrast;
        auto lut14 = built({0, 0, contrast}, true);
        EXPECT_EQ(lut14->table()[0], 0) << contrast;
        EXPECT_EQ(lut14->table()[1], lut->table()[4] >> 2) << contrast; // values scaled by 4
    }
    // More contrast darkens a shadow value and brightens a highlight value.
    auto lut = built({0, 0, 50}, false);
    EXPECT_LT(lut->table()[1000], 1000);
    EXPECT_GT(lut->table()[50000], 50000);
}

// The natural cubic spline through four points (second derivative 0 at both ends), the cubic of the
// nearest end interval outside them: the contrast curve as written out by hand.
double naturalSpline(const double (&xs)[4], const double (&ys)[4], double x)
{
    double h[3], m[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i)
        h[i] = xs[i + 1] - xs[i];
    // The two inner second derivatives from their two equations.
    const double a11 = 2 * (h[0] + h[1]), a12 = h[1], a21 = h[1], a22 = 2 * (h[1] + h[2]);
    const double b1 = 6 * ((ys[2] - ys[1]) / h[1] - (ys[1] - ys[0]) / h[0]);
    const double b2 = 6 * ((ys[3] - ys[2]) / h[2] - (ys[2] - ys[1]) / h[1]);
    const double det = a11 * a22 - a12 * a21;
    m[1] = (b1 * a22 - a12 * b2) / det;
    m[2] = (a11 * b2 - a21 * b1) / det;
    const int i = x < xs[1] ? 0 : x < xs[2] ? 1 : 2;
    const double d = h[i], l = xs[i + 1] - x, r = x - xs[i];
    return m[i] * l * l * l / (6 * d) + m[i + 1] * r * r * r / (6 * d) + (ys[i] / d - m[i] * d / 6) * l +
           (ys[i + 1] / d - m[i + 1] * d / 6) * r;
}

// Every entry of the contrast curve lies on the spline through (0, 0), (0.15 - c / 100 x 0.025,
// 0.15), (0.85 + c / 100 x 0.05, 0.85) and (1, 1) on the logarithmic scale of 4096, for 16-bit
// values and for fourteen-bit ones (taken times 4), not only its ends.
TEST_F(ExposureLut, ContrastFollowsItsCurveThroughTheWholeRange)
{
    for (int contrast : {-100, -35, 20, 100}) {
        const double xs[4] = {0, 0.15 - contrast / 100.0 * 0.025, 0.85 + contrast / 100.0 * 0.05, 1};
        const double ys[4] = {0, 0.15, 0.85, 1};
        for (bool fourteenBit : {false, true}) {
            SCOPED_TRACE(testing::Message() << "contrast " << contrast << (fourteenBit ? ", 14 bit" : ", 16 bit"));
            auto lut = built({0, 0, contrast}, fourteenBit);
            const int k = fourteenBit ? 2 : 0;
            int wrong = 0;
            for (int v = 1; v < 65536; v += (v < 256 ? 1 : 37)) {
                const float r = float(std::min(v << k, 65535));
                const float x = std::log10(r) / 3.61236f;
                const double out = std::min(65535.0, std::max(0.0, std::pow(10.0, naturalSpline(xs, ys, x) * 3.612359917344075)));
                const int want = int(out) >> k;
                if (std::abs(int(lut->table()[v]) - want) > 1 && wrong++ < 5)
                    ADD_FAILURE() << "entry " << v << ": " << lut->table()[v] << " for " << want;
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_F(ExposureLut, StepsApplyInOrder)
{
    // Exposure first, then the black point: 1000 doubled is 2000, under the cut of 3932.
    auto lut = built({1.0, 100, 0}, false);
    EXPECT_EQ(lut->table()[1000], 0);
    EXPECT_EQ(lut->table()[32768], 65535);
}

TEST_F(ExposureLut, IdenticalComparesEveryInput)
{
    auto layer = layerWith({0.5, 10, 20});
    ExposureLutAsset lut(layer.get(), nullptr, false, AssetPtr<VersionAsset>());
    EXPECT_TRUE(lut.isIdentical(layer.get(), nullptr, false));
    EXPECT_FALSE(lut.isIdentical(layer.get(), nullptr, true));
    EXPECT_FALSE(lut.isIdentical(layerWith({0.5000001, 10, 20}).get(), nullptr, false));
    EXPECT_FALSE(lut.isIdentical(layerWith({0.5, 11, 20}).get(), nullptr, false));
    EXPECT_FALSE(lut.isIdentical(layerWith({0.5, 10, 21}).get(), nullptr, false));
    EXPECT_TRUE(exposureLutIsIdentical(&lut, layer.get(), nullptr, false));
    EXPECT_FALSE(exposureLutIsIdentical(nullptr, layer.get(), nullptr, false));
}

TEST_F(ExposureLut, RunBuildsTheTableAndBecomesValid)
{
    ensureResources();
    auto layer = layerWith({1.0, 0, 0});
    AssetPtr<ExposureLutAsset> lut(new ExposureLutAsset(layer.get(), nullptr, false, AssetPtr<VersionAsset>()));
    EXPECT_FALSE(lut->valid());
    EXPECT_EQ(lut->table(), nullptr);
    AutoUser u;
    ASSERT_EQ(lut->waitBlock(u), 0);
    EXPECT_TRUE(lut->valid());
    ASSERT_NE(lut->table(), nullptr);
    EXPECT_EQ(lut->table()[1000], 2000);
}

} // namespace
