// Dynamic correction: inert without tables; the global and local curves, their weights, the
// strength and the colour-balance pull on explicit tables.
#include <gtest/gtest.h>

#include "Curves.h"
#include "DynamicCorrection.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kOne = 65025;

struct Tables {
    std::vector<int32_t> global = std::vector<int32_t>(54), local = std::vector<int32_t>(13824),
                         weights = std::vector<int32_t>(256);
    // Every curve: gain g, offset 0.
    void gains(double globalGain, double localGain, double weight)
    {
        for (int k = 0; k < 9; ++k)
            for (int c = 0; c < 3; ++c) {
                global[size_t(k * 6 + c * 2)] = int32_t(globalGain * kOne);
                global[size_t(k * 6 + c * 2 + 1)] = 0;
            }
        for (int cell = 0; cell < 256; ++cell)
            for (int i = 0; i < 54; i += 2) {
                local[size_t(cell * 54 + i)] = int32_t(localGain * kOne);
                local[size_t(cell * 54 + i + 1)] = 0;
            }
        for (int32_t& w : weights)
            w = int32_t(weight * kOne);
    }
};

TEST(Dynamic, WithoutTablesNothingChanges)
{
    std::vector<uint8_t> px(4 * 4 * 3, 77);
    LumivantImageTransfer img = describeBuffer(px.data(), 12, 4, 4, false, false);
    EXPECT_FALSE(DoDynamic(&img, nullptr, 100, false, 100));
    EXPECT_EQ(px, std::vector<uint8_t>(4 * 4 * 3, 77));
}

// Each missing input alone (the pixels, any one table) or an empty image is refused, and the
// pixels stay as they were.
TEST(Dynamic, AnyMissingInputIsRefusedAlone)
{
    Tables t;
    t.gains(0.5, 1.0, 0.0);
    std::vector<uint8_t> px(4 * 4 * 3, 77);
    const std::vector<uint8_t> before = px;
    struct Case {
        const char* what;
        bool pixels, global, local, weights;
        int width, height;
    } cases[] = {
        {"no pixels", false, true, true, true, 4, 4},   {"no global table", true, false, true, true, 4, 4},
        {"no local table", true, true, false, true, 4, 4}, {"no weights", true, true, true, false, 4, 4},
        {"no width", true, true, true, true, 0, 4},     {"no height", true, true, true, true, 4, 0},
    };
    for (const Case& c : cases) {
        LumivantImageTransfer img = describeBuffer(px.data(), 12, c.width, c.height, false, false);
        if (!c.pixels)
            img.pRed = img.pGreen = img.pBlue = nullptr;
        EXPECT_FALSE(applyDynamicTables(&img, c.global ? t.global.data() : nullptr, c.local ? t.local.data() : nullptr,
                                        c.weights ? t.weights.data() : nullptr, 100, false, 100))
            << c.what;
        EXPECT_EQ(px, before) << c.what;
    }
    EXPECT_FALSE(applyDynamicTables(nullptr, t.global.data(), t.local.data(), t.weights.data(), 100, false, 100));
}

TEST(Dynamic, WeightsChooseGlobalOrLocalCurves)
{
    struct Case {
        double weight;
        int expected;
    } cases[] = {{0.0, 50}, {1.0, 100}};  // global halves, local keeps
    for (const Case& c : cases) {
        Tables t;
        t.gains(0.5, 1.0, c.weight);
        std::vector<uint8_t> px(8 * 5 * 3, 100);
        LumivantImageTransfer img = describeBuffer(px.data(), 24, 8, 5, false, false);
        ASSERT_TRUE(applyDynamicTables(&img, t.global.data(), t.local.data(), t.weights.data(), 100, false, 100));
        EXPECT_NEAR(px[0], c.expected, 1) << c.weight;
        EXPECT_NEAR(px.back(), c.expected, 1) << c.weight;
    }
}

// The weight of the local curves is interpolated between the 16 x 16 grid's cells over the whole
// image: with the global curve black and the local one unchanged, a pixel comes out as its value
// times the bilinear weight at its place, here a ramp over rows and columns.
TEST(Dynamic, TheLocalWeightIsInterpolatedOverTheGrid)
{
    Tables t;
    t.gains(0.0, 1.0, 0.0);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            t.weights[size_t(r * 16 + c)] = int32_t((r + 2 * c) / 45.0 * kOne);
    const int W = 31, H = 23, value = 200;
    std::vector<uint8_t> px(size_t(W) * H * 3, uint8_t(value));
    LumivantImageTransfer img = describeBuffer(px.data(), W * 3, W, H, false, false);
    ASSERT_TRUE(applyDynamicTables(&img, t.global.data(), t.local.data(), t.weights.data(), 100, false, 100));
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double gy = y * 15.0 / (H - 1), gx = x * 15.0 / (W - 1);
            const double expected = value * (gy + 2 * gx) / 45.0;
            if (std::abs(px[size_t(y * W + x) * 3 + 1] - expected) > 2 && wrong++ < 5)
                ADD_FAILURE() << x << "," << y << ": " << int(px[size_t(y * W + x) * 3 + 1]) << " for " << expected;
        }
    EXPECT_EQ(wrong, 0);
}

// Each curve has nine knots over the levels (a knot every 255 / 8 of the 8-bit range): a value
// between two knots takes their gain and offset in proportion to its place between them, for the
// global curves and the local ones alike, each channel by its own curve (blue first when the
// pixels are stored so).
TEST(Dynamic, AValueBetweenKnotsTakesTheirCurveInProportion)
{
    auto gain = [](int k, int c) { return 0.55 + 0.09 * k - 0.04 * c; };
    auto offset = [](int k, int c) { return 0.004 * k * k - 0.01 * c; };
    for (const double weight : {0.0, 1.0}) {
        for (const bool blueFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << "weight " << weight << (blueFirst ? ", blue first" : ""));
            Tables t;
            for (int k = 0; k < 9; ++k)
                for (int c = 0; c < 3; ++c) {
                    // The curves of the side that is not weighed are black: only one side shows.
                    const int32_t g = int32_t(gain(k, c) * kOne), o = int32_t(offset(k, c) * kOne);
                    t.global[size_t(k * 6 + c * 2)] = weight == 0.0 ? g : 0;
                    t.global[size_t(k * 6 + c * 2 + 1)] = weight == 0.0 ? o : 0;
                    for (int cell = 0; cell < 256; ++cell) {
                        t.local[size_t(cell * 54 + k * 6 + c * 2)] = weight == 1.0 ? g : 0;
                        t.local[size_t(cell * 54 + k * 6 + c * 2 + 1)] = weight == 1.0 ? o : 0;
                    }
                }
            for (int32_t& w : t.weights)
                w = int32_t(weight * kOne);
            // Every value once, in each channel, a different one per channel.
            const int W = 256;
            std::vector<uint8_t> px(size_t(W) * 3);
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < 3; ++c)
                    px[size_t(x) * 3 + c] = uint8_t((x + 85 * c) % 256);
            const std::vector<uint8_t> in = px;
            LumivantImageTransfer img = describeBuffer(px.data(), W * 3, W, 1, false, false);
            ASSERT_TRUE(applyDynamicTables(&img, t.global.data(), t.local.data(), t.weights.data(), 100, blueFirst, 100));
            int wrong = 0;
            for (size_t i = 0; i < px.size(); ++i) {
                const int s = in[i], c = blueFirst ? 2 - int(i % 3) : int(i % 3);
                const double level = s * 8.0 / 255.0;
                const int k = std::min(int(level), 7);
                const double f = level - k;
                const double g = gain(k, c) * (1 - f) + gain(k + 1, c) * f;
                const double o = offset(k, c) * (1 - f) + offset(k + 1, c) * f;
                const double expected = std::clamp(o * 255 + g * s, 0.0, 255.0);
                if (std::abs(px[i] - expected) > 1.01 && wrong++ < 5)
                    ADD_FAILURE() << "value " << s << " in channel " << i % 3 << ": " << int(px[i]) << " for "
                                  << expected;
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(Dynamic, StrengthZeroAndColourBalanceKeepThePixels)
{
    Tables t;
    t.gains(0.5, 0.5, 0.5);
    for (int wb : {100, 50}) {
        std::vector<uint8_t> px = {10, 200, 90, 255, 0, 30};
        const std::vector<uint8_t> orig = px;
        LumivantImageTransfer img = describeBuffer(px.data(), 6, 2, 1, false, false);
        ASSERT_TRUE(applyDynamicTables(&img, t.global.data(), t.local.data(), t.weights.data(), 0, false, wb));
        for (size_t i = 0; i < px.size(); ++i)
            EXPECT_NEAR(px[i], orig[i], 1) << wb << " " << i;
    }
    // White balance 0 on a uniform brightening keeps the hue: every channel scales alike.
    t.gains(1.5, 1.5, 0.0);
    std::vector<uint8_t> px = {40, 80, 120};
    LumivantImageTransfer img = describeBuffer(px.data(), 3, 1, 1, false, false);
    ASSERT_TRUE(applyDynamicTables(&img, t.global.data(), t.local.data(), t.weights.data(), 100, false, 0));
    EXPECT_NEAR(px[1], 2 * px[0], 2);
    EXPECT_NEAR(px[2], 3 * px[0], 3);
    EXPECT_GT(px[0], 50);
}

// The colour balance scales the uncorrected samples by (sum of the new values + 1) / (sum of the
// uncorrected ones + 1), and mixes that with the new values by the white-balance share, up to 99;
// at 100 the new values stand. Red is halved and green kept, so the ratio differs from each
// channel's own.
TEST(Dynamic, TheColourBalanceRatioCountsOneAboveBothSums)
{
    Tables t;
    t.gains(1.0, 1.0, 0.0);
    for (int k = 0; k < 9; ++k)
        t.global[size_t(k * 6)] = kOne / 2;
    const int u[3] = {27, 253, 0};
    auto corrected = [&](int wb) {
        std::vector<uint8_t> px = {uint8_t(u[0]), uint8_t(u[1]), uint8_t(u[2])};
        LumivantImageTransfer img = describeBuffer(px.data(), 3, 1, 1, false, false);
        EXPECT_TRUE(applyDynamicTables(&img, t.global.data(), t.local.data(), t.weights.data(), 100, false, wb));
        return px;
    };
    const std::vector<uint8_t> plain = corrected(100);  // no balance: the new values themselves
    ASSERT_NEAR(plain[0], 13, 1);
    ASSERT_NEAR(plain[1], 253, 1);
    ASSERT_EQ(plain[2], 0);
    const double ratio = double(plain[0] + plain[1] + plain[2] + 1) / double(u[0] + u[1] + u[2] + 1);
    for (const int wb : {0, 40, 99}) {
        const double j = wb / 100.0;
        const std::vector<uint8_t> balanced = corrected(wb);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(balanced[size_t(c)], int(plain[size_t(c)] * j + u[c] * ratio * (1 - j))) << wb << " " << c;
    }
}

TEST(Dynamic, SixteenBitAlphaIsKept)
{
    Tables t;
    t.gains(0.5, 0.5, 0.0);
    std::vector<uint16_t> px = {40000, 20000, 65535, 1234};
    LumivantImageTransfer img = describeBuffer(px.data(), 8, 1, 1, true, true);
    ASSERT_TRUE(applyDynamicTables(&img, t.global.data(), t.local.data(), t.weights.data(), 100, false, 100));
    EXPECT_NEAR(px[0], 20000, 2);
    EXPECT_NEAR(px[2], 32767, 2);
    EXPECT_EQ(px[3], 1234);
}

// The tables are read no further than their sizes (54, 13824 and 256 values): each given here
// ends where an unreadable page begins, and the result is that of the tables anywhere else.
TEST(Dynamic, TheTablesAreReadNoFurtherThanTheirEnds)
{
    // A copy of `values` whose last value is followed by a page that cannot be read.
    struct Fenced {
        void* base = MAP_FAILED;
        size_t length = 0;
        int32_t* values = nullptr;
        explicit Fenced(const std::vector<int32_t>& v)
        {
            const size_t page = size_t(sysconf(_SC_PAGESIZE));
            const size_t bytes = v.size() * sizeof(int32_t);
            const size_t data = (bytes + page - 1) / page * page;
            length = data + page;
            base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (base == MAP_FAILED)
                return;
            mprotect(static_cast<char*>(base) + data, page, PROT_NONE);
            values = reinterpret_cast<int32_t*>(static_cast<char*>(base) + data - bytes);
            std::memcpy(values, v.data(), bytes);
        }
        ~Fenced()
        {
            if (base != MAP_FAILED)
                munmap(base, length);
        }
    };
    Tables t;
    t.gains(0.7, 1.2, 0.5);
    for (int i = 0; i < 256; ++i)
        t.weights[size_t(i)] = int32_t((i % 17) / 16.0 * kOne);
    const Fenced global(t.global), local(t.local), weights(t.weights);
    ASSERT_TRUE(global.values && local.values && weights.values);
    const int W = 19, H = 13;
    std::vector<uint8_t> px(size_t(W) * H * 3), expected;
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t(40 + i * 7 % 180);
    expected = px;
    LumivantImageTransfer img = describeBuffer(px.data(), W * 3, W, H, false, false);
    LumivantImageTransfer ref = describeBuffer(expected.data(), W * 3, W, H, false, false);
    ASSERT_TRUE(applyDynamicTables(&ref, t.global.data(), t.local.data(), t.weights.data(), 80, false, 100));
    ASSERT_TRUE(applyDynamicTables(&img, global.values, local.values, weights.values, 80, false, 100));
    EXPECT_EQ(px, expected);
}

}  // namespace
