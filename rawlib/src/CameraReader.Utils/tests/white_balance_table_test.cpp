// The white-balance lookup table: its rows per channel (black, white, gains, bit depths, the
// switches that leave out the black, the input scale or the gains) and a tone curve over it.
#include "CameraReader.Utils/WhiteBalanceLookupTable.h"
#include "Globals/Globals.h"
#include "Utilities/ISpline.h"

#include <gtest/gtest.h>

#include <QPair>
#include <QString>
#include <QVector>

#include <algorithm>
#include <memory>
#include <vector>

TEST(WhiteBalanceLookupTable, RowsOfTheTable)
{
    // Index 0 is red and index 3 is blue; the checks below read only those two of the four
    // channels.
    const float ones[4] = {1, 1, 1, 1};
    WhiteBalanceLookupTable t;
    EXPECT_EQ(t.lut(), nullptr);
    // A 12-bit entry is widened by a shift of 2, so 1 gives 4 and 4095 gives 16380. Each channel
    // block here holds 8192 entries, and blue is the fourth block, starting at 24576.
    ASSERT_TRUE(t.init(12, 0, 4095, ones));
    EXPECT_EQ(t.maxPad(), 8192);
    EXPECT_EQ(t.blueOffset(), 3 * 8192);
    for (int j : {0, 1, 100, 4095})
        EXPECT_EQ(t.lut()[t.blueOffset() + j], 4 * j);
    for (int j : {4096, 8191})
        EXPECT_EQ(t.lut()[j], 16380);

    ASSERT_TRUE(t.init(14, 256, 4095, ones)); // levels on a 12-bit scale
    // For 14-bit input both levels are multiplied by 4: black 256 lands on index 1024 and white
    // 4095 on index 16380, so those two must map to the ends of the output scale.
    EXPECT_EQ(t.lut()[1024], 0);
    EXPECT_EQ(t.lut()[16380], 16383);

    const float redTwice[4] = {2, 1, 1, 1};
    // A gain of 2 raises red's ceiling too: 100 gives 200 << 2 = 800, and the clip sits at 4095 x
    // 2 = 8190 before the shift.
    ASSERT_TRUE(t.init(12, 0, 4095, redTwice));
    EXPECT_EQ(t.lut()[100], 800);
    EXPECT_EQ(t.lut()[8191], 8190 << 2);
    EXPECT_EQ(t.lut()[t.blueOffset() + 100], 400);

    ASSERT_TRUE(t.init(16, 0, 65535, ones));
    // 16-bit input is narrowed instead: 65535 / 4 is cut to 16383, and 400 gives 100.
    EXPECT_EQ(t.lut()[65535], 16383);
    EXPECT_EQ(t.lut()[400], 100);

    ASSERT_TRUE(t.init(12, 1000, 500, ones)); // white below black: the channel goes dark
    EXPECT_EQ(t.lut()[4000], 0);

    // The switches live in a global object, so one is lent when none exists; the pointer must be
    // cleared at the end, before own destroys it.
    std::unique_ptr<Globals> own;
    if (!globals) {
        own.reset(new Globals);
        globals = own.get();
    }
    globals->blackSub = false;
    ASSERT_TRUE(t.init(12, 100, 4095, ones));
    EXPECT_EQ(t.lut()[0], 0);
    // The scale still uses the range 4095 - 100 = 3995 although black stays in: 100 x 4095 / 3995
    // is about 102.5, cut to 102, then shifted to 408.
    EXPECT_EQ(t.lut()[100], int(100.0f * (4095.0f / 3995.0f)) << 2);
    globals->blackSub = true;
    globals->inputScale = false;
    ASSERT_TRUE(t.init(12, 100, 4095, ones));
    EXPECT_EQ(t.lut()[150], 50 << 2);
    globals->inputScale = true;
    // Gains off: the red channel as if its gain were 1, clipped at the full scale.
    globals->applyGains = false;
    const float gains[4] = {2, 1, 1, 0.5f};
    ASSERT_TRUE(t.init(12, 0, 4095, gains));
    EXPECT_EQ(t.lut()[100], 400);
    EXPECT_EQ(t.lut()[8191], 16380);
    EXPECT_EQ(t.lut()[t.blueOffset() + 4095], 16380);
    globals->applyGains = true;
    ASSERT_TRUE(t.init(12, 0, 4095, gains));
    // 4095 x 0.5 is 2047.5, cut to 2047 before the shift, hence 8188 and not 8190.
    EXPECT_EQ(t.lut()[t.blueOffset() + 4095], 2047 << 2) << "half gain: half the scale";
    if (own)
        globals = nullptr;
}

namespace {
class Identity : public ISpline
{
public:
    double* x(int) override { return nullptr; }
    double* y(int) override { return nullptr; }
    double* y2(int) override { return nullptr; }
    int n() const override { return 0; }
    void setN(int) override {}
    void applySpline(int, double&, double&) const override {}
    void initSpline(int) override {}
    void init(int, const double*, const double*) override {}
    void init(const QVector<QPair<double, double>>&) override {}
    double apply(double x) const override { return x * factor; }
    void serializeDataToStrings(const QVector<QPair<double, double>>&, QString*, QString*, double) const override {}
    QVector<QPair<double, double>> deserializeDataFromStrings(const QString&, const QString&, bool,
                                                              double) const override
    {
        return {};
    }
    double factor = 1;
};

// Keeps every value the curve is asked about.
class Recording : public Identity
{
public:
    double apply(double x) const override
    {
        seen.push_back(x);
        return x;
    }
    // Mutable because the interface makes apply const, yet it has to record its argument.
    mutable std::vector<double> seen;
};
} // namespace

TEST(WhiteBalanceLookupTable, SplineIdentityAndClamp)
{
    const float ones[4] = {1, 1, 1, 1};
    WhiteBalanceLookupTable t;
    ASSERT_TRUE(t.init(12, 0, 4095, ones));
    // Copied first, since applySpline rewrites the table in place.
    std::vector<unsigned short> before(t.lut(), t.lut() + 4 * t.maxPad());
    Identity id;
    t.applySpline(id);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), t.lut()));
    id.factor = 10; // 16380 x 10 leaves 16 bits: clamped, not wrapped
    t.applySpline(id);
    EXPECT_EQ(t.lut()[4095], 65535);
    id.factor = -1;
    // Starts from the 65535 left by the previous curve; a negative result must stop at 0.
    t.applySpline(id);
    EXPECT_EQ(t.lut()[4095], 0);
}


TEST(WhiteBalanceLookupTable, SplineIsAskedAboutEachEntryOnceAndNothingElse)
{
    const float gains[4] = {2, 1, 1, 0.5f};
    WhiteBalanceLookupTable t;
    ASSERT_TRUE(t.init(4, 1, 15, gains));
    const int n = 4 * t.maxPad();
    std::vector<unsigned short> before(t.lut(), t.lut() + n);
    Recording rec;
    t.applySpline(rec);
    // One call per entry over all four channels, in storage order.
    ASSERT_EQ(rec.seen.size(), size_t(n));
    for (int i = 0; i < n; ++i)
        EXPECT_DOUBLE_EQ(rec.seen[size_t(i)], before[size_t(i)] / 16383.0) << "entry " << i;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), t.lut()));
}
