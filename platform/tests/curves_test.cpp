// Tone curves, their application to 8- and 16-bit buffers, and the threaded blend.
#include <gtest/gtest.h>

#include "Curves.h"

#include <cstdlib>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Table = std::unique_ptr<unsigned char, decltype(&std::free)>;
Table Lut(LutType type, int amount, int shape) { return Table(alloc1DLut8(type, amount, shape), &std::free); }

TEST(Curves, AmountZeroIsTheIdentityForEveryType)
{
    for (int type = 1; type <= 9; ++type) {
        Table t = Lut(LutType(type), 0, 50);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(t.get()[i], i) << type;
    }
}

TEST(Curves, GammaAndExposure)
{
    Table up = Lut(LUT_GAMMA, 20, 0), down = Lut(LUT_GAMMA, -20, 0);
    EXPECT_EQ(up.get()[128], 191);
    EXPECT_EQ(down.get()[128], 64);
    EXPECT_EQ(up.get()[0], 0);
    EXPECT_EQ(up.get()[255], 255);

    std::vector<uint8_t> px = {10, 128, 250, 7, 64, 200, 30, 99};
    const std::vector<uint8_t> orig = px;
    applyEV(px.data(), 8, 2, 1, false, false, true, 20);
    EXPECT_EQ(px, orig);
    applyEV(px.data(), 8, 2, 1, false, false, true, -20);
    EXPECT_EQ(px, orig);
    applyEV(px.data(), 8, 2, 1, false, false, true, 0);  // darkens with power 2
    EXPECT_EQ(px[1], 64);
    EXPECT_EQ(px[3], 7);  // alpha untouched
    EXPECT_EQ(px[7], 99);
}

TEST(Curves, PositiveContrast)
{
    Table t = Lut(LUT_POSITIVE_CONTRAST, 200, 0);
    EXPECT_EQ(t.get()[32], 20);
    EXPECT_EQ(t.get()[224], 234);
    Table neg = Lut(LUT_POSITIVE_CONTRAST, -50, 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(neg.get()[i], i);
}

// The full positive-contrast curve is the fixed table, entry for entry; a partial amount is its
// share of each step, truncated toward zero, and the doubled amount stays within a byte.
TEST(Curves, PositiveContrastIsTheFixedTableAndItsShares)
{
    static const int kTable[256] = {
        0, 1, 2, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 10, 11, 12,
        13, 14, 14, 15, 16, 17, 18, 19, 20, 20, 21, 22, 23, 24, 25, 25,
        26, 27, 28, 29, 30, 31, 32, 33, 34, 34, 35, 36, 37, 38, 39, 40,
        41, 42, 43, 44, 45, 46, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55,
        56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71,
        72, 73, 74, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88,
        90, 91, 92, 93, 94, 95, 96, 97, 98, 100, 101, 102, 103, 104, 105, 106,
        108, 109, 110, 111, 112, 113, 114, 116, 117, 118, 119, 120, 122, 123, 124, 125,
        126, 128, 129, 130, 131, 132, 134, 135, 136, 137, 138, 140, 141, 142, 143, 144,
        145, 147, 148, 149, 150, 151, 153, 154, 155, 156, 157, 158, 159, 161, 162, 163,
        164, 165, 166, 167, 168, 169, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180,
        181, 182, 183, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197,
        198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213,
        214, 215, 216, 217, 218, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228,
        229, 230, 230, 231, 232, 233, 234, 235, 236, 237, 237, 238, 239, 240, 241, 242,
        243, 243, 244, 245, 246, 247, 248, 248, 249, 250, 251, 252, 253, 253, 254, 255,
    };
    const Table full = Lut(LUT_POSITIVE_CONTRAST, 100, 0);
    const Table half = Lut(LUT_POSITIVE_CONTRAST, 50, 0);
    const Table twice = Lut(LUT_POSITIVE_CONTRAST, 200, 0);
    const Table capped = Lut(LUT_POSITIVE_CONTRAST, 900, 0);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(full.get()[i], kTable[i]);
        ASSERT_EQ(half.get()[i], i + 50 * (kTable[i] - i) / 100);
        ASSERT_EQ(twice.get()[i], i + 2 * (kTable[i] - i));
        ASSERT_EQ(capped.get()[i], twice.get()[i]);
    }
}

TEST(Curves, BezierShapesAndPartialAmounts)
{
    Table full = Lut(LUT_CONTRAST, 100, 0), half = Lut(LUT_CONTRAST, 50, 0);
    // An S-curve: darker below the middle, brighter above it, ends fixed.
    EXPECT_LT(full.get()[64], 64 - 10);
    EXPECT_GT(full.get()[192], 192 + 10);
    EXPECT_LE(full.get()[0], 1);
    EXPECT_GE(full.get()[255], 254);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(half.get()[i], i + (full.get()[i] - i) / 2) << i;
    // No column falls back to the identity where the stroke crosses a pixel corner.
    for (const Table* t : {&full, &half})
        for (int i = 1; i < 256; ++i)
            ASSERT_GE(t->get()[i], t->get()[i - 1]) << i;
    Table inverse = Lut(LUT_CONTRAST, -100, 0);
    EXPECT_GT(inverse.get()[64], 64 + 10);
    EXPECT_LT(inverse.get()[192], 192 - 10);
    // Each finishing shape moves its own part of the range in the direction of its sign.
    struct Case {
        LutType type;
        int shape, at;
    } cases[] = {{LUT_BLACKS, 10, 40}, {LUT_SHADOWS, 1, 64}, {LUT_HIGHLIGHTS, 70, 192}, {LUT_WHITES, 100, 235}};
    for (const Case& c : cases) {
        Table up = Lut(c.type, 100, c.shape), down = Lut(c.type, -100, c.shape);
        EXPECT_GT(up.get()[c.at], c.at) << c.type;
        EXPECT_LT(down.get()[c.at], c.at) << c.type;
    }
}

// A partial amount moves each level that share of the way to the full curve of its own sign, down
// to an amount of 1 or -1 (which moves only levels the full curve moves by 100 or more).
TEST(Curves, APartialAmountIsItsShareOfTheFullCurveOfItsSign)
{
    for (LutType type : {LUT_CONTRAST, LUT_BLACKS, LUT_SHADOWS, LUT_HIGHLIGHTS, LUT_WHITES})
        for (int shape : {0, 100})
            for (int amount : {1, -1, 37, -37, 99, -99}) {
                SCOPED_TRACE(testing::Message() << "type " << type << ", shape " << shape << ", amount " << amount);
                Table full = Lut(type, amount > 0 ? 100 : -100, shape), part = Lut(type, amount, shape);
                const int a = std::abs(amount);
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ(part.get()[i], i + int(double(a) * (full.get()[i] - i) / 100.0)) << i;
            }
}

TEST(Curves, FinishingCurvesSkipAllZeroAndApplyTo16Bit)
{
    std::vector<uint16_t> px = {1000, 30000, 65535, 1234, 0, 50000, 40000, 4321};
    const std::vector<uint16_t> orig = px;
    EXPECT_TRUE(applyFinishingCurves(px.data(), 16, 2, 1, true, false, true, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(px, orig);
    EXPECT_TRUE(applyFinishingCurves(px.data(), 16, 2, 1, true, false, true, 20, 0, 0, 0, 0, 0, 0));
    EXPECT_GT(px[1], orig[1]);
    EXPECT_EQ(px[3], 1234);  // alpha
    EXPECT_EQ(px[7], 4321);
    EXPECT_EQ(px[2], 255 * 256);  // the top segment of the expanded table is flat
}

TEST(Curves, SixteenBitExpansionInterpolatesFallingCurves)
{
    unsigned char falling[256];
    for (int i = 0; i < 256; ++i)
        falling[i] = uint8_t(255 - i);
    std::vector<uint16_t> px = {0x1080, 0x10FF, 0x0000};
    Apply1DLuts(px.data(), 6, 1, 1, true, false, false, falling, falling, falling);
    // c[16] = 239, c[17] = 238: 239 * 256 - 0x80 and - 0xFF, not wrapped.
    EXPECT_EQ(px[0], 239 * 256 - 0x80);
    EXPECT_EQ(px[1], 239 * 256 - 0xFF);
    EXPECT_EQ(px[2], 255 * 256);
}

TEST(Curves, BlendByStrengthAndMask)
{
    const int w = 3, h = 300;
    std::vector<uint8_t> first(size_t(w) * h * 4, 200), second(size_t(w) * h * 4, 100);
    for (size_t i = 3; i < second.size(); i += 4)
        second[i] = 7;
    LumivantImageTransfer a = describeBuffer(first.data(), w * 4, w, h, false, true);
    LumivantImageTransfer b = describeBuffer(second.data(), w * 4, w, h, false, true);
    DoBlend(&a, &b, 70, nullptr, false);
    // w = 255 - 178 = 77, o = 30: (200 * 30 + 100 * 70) / 100 = 130
    EXPECT_EQ(second[0], 130);
    EXPECT_EQ(second[size_t(w) * (h - 1) * 4 + 2], 130);
    EXPECT_EQ(second[3], 7);

    std::vector<uint8_t> mask(size_t(w) * h, 0);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w; ++x)
            mask[size_t(y) * w + x] = 255;
    std::fill(second.begin(), second.end(), 100);
    LumivantImageTransfer m = describeBuffer(mask.data(), w, w, h, false, false);
    DoBlend(&a, &b, 100, &m, false);
    EXPECT_EQ(second[0], 200);
    EXPECT_EQ(second[size_t(w) * (h - 1) * 4], 100);
    std::fill(second.begin(), second.end(), 100);
    DoBlend(&a, &b, 100, &m, true);
    EXPECT_EQ(second[0], 100);
    EXPECT_EQ(second[size_t(w) * (h - 1) * 4], 200);
}

// Every layout blends pixel by pixel: 8 and 16 bits, with and without a fourth sample (left as
// it was), rows exactly as wide as their pixels or padded; the mask weighs each pixel by its own
// value.
TEST(Curves, BlendWeighsEveryPixelOfEveryLayout)
{
    struct Layout {
        bool is16, alpha;
        int padding;  // bytes after each row's pixels
    } const layouts[] = {{false, false, 0}, {false, true, 0}, {true, false, 0}, {true, true, 0},
                         {false, false, 5}, {true, false, 4}, {true, true, 6}};
    const int w = 7, h = 5;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << (l.is16 ? 16 : 8) << " bits, " << (l.alpha ? 4 : 3) << " samples, padding "
                                        << l.padding);
        const int samples = l.alpha ? 4 : 3, bytes = l.is16 ? 2 : 1;
        const int stride = w * samples * bytes + l.padding;
        std::vector<uint8_t> first(size_t(stride) * h), second(size_t(stride) * h);
        auto at = [&](std::vector<uint8_t>& v, int x, int y, int c) -> int64_t {
            const size_t i = size_t(y) * stride + (size_t(x) * samples + c) * bytes;
            if (l.is16) {
                uint16_t s;
                std::memcpy(&s, &v[i], 2);
                return s;
            }
            return v[i];
        };
        auto put = [&](std::vector<uint8_t>& v, int x, int y, int c, int value) {
            const size_t i = size_t(y) * stride + (size_t(x) * samples + c) * bytes;
            if (l.is16) {
                const uint16_t s = uint16_t(value);
                std::memcpy(&v[i], &s, 2);
            } else {
                v[i] = uint8_t(value);
            }
        };
        const int scale = l.is16 ? 251 : 1;
        auto firstValue = [&](int x, int y, int c) { return (10 + 30 * x + 7 * y + 3 * c) * scale; };
        auto secondValue = [&](int x, int y, int c) { return (250 - 20 * x - 9 * y - 5 * c) * scale; };
        auto fill = [&] {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < samples; ++c) {
                        put(first, x, y, c, firstValue(x, y, c));
                        put(second, x, y, c, secondValue(x, y, c));
                    }
        };
        std::vector<uint8_t> maskBytes(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                maskBytes[size_t(y) * w + x] = uint8_t(255 * ((x + 2 * y) % 4) / 3);
        LumivantImageTransfer a = describeBuffer(first.data(), stride, w, h, l.is16, l.alpha);
        LumivantImageTransfer b = describeBuffer(second.data(), stride, w, h, l.is16, l.alpha);
        LumivantImageTransfer m = describeBuffer(maskBytes.data(), w, w, h, false, false);
        struct Run {
            int strength;
            bool masked, invert;
        } const runs[] = {{70, false, false}, {0, false, false}, {100, true, false}, {100, true, true}};
        for (const Run& r : runs) {
            SCOPED_TRACE(testing::Message() << "strength " << r.strength << (r.masked ? ", masked" : "")
                                            << (r.invert ? ", inverted" : ""));
            fill();
            DoBlend(&a, &b, r.strength, r.masked ? &m : nullptr, r.invert);
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int weight = 255 - r.strength * 255 / 100;
                    if (r.masked)
                        weight = r.invert ? 255 - maskBytes[size_t(y) * w + x] : maskBytes[size_t(y) * w + x];
                    const int o = weight * 100 / 255;
                    for (int c = 0; c < samples; ++c) {
                        const int64_t expected =
                            c == 3 ? secondValue(x, y, c)
                                   : (int64_t(firstValue(x, y, c)) * o + int64_t(secondValue(x, y, c)) * (100 - o)) / 100;
                        if (at(second, x, y, c) != expected && wrong++ < 4)
                            ADD_FAILURE() << "pixel " << x << "," << y << " sample " << c << ": " << at(second, x, y, c)
                                          << " instead of " << expected;
                    }
                }
            EXPECT_EQ(wrong, 0);
            for (int y = 0; y < h; ++y)  // the padding is not the picture's
                for (int i = stride - l.padding; i < stride; ++i)
                    ASSERT_EQ(second[size_t(y) * stride + i], 0) << y << " " << i;
        }
    }
}

// A blend without either image, or without the pixels of either, or of a mask without pixels,
// changes nothing.
TEST(Curves, BlendWithoutAnImageOrItsPixelsChangesNothing)
{
    std::vector<uint8_t> first(12, 200), second(12, 100);
    LumivantImageTransfer a = describeBuffer(first.data(), 12, 4, 1, false, false);
    LumivantImageTransfer b = describeBuffer(second.data(), 12, 4, 1, false, false);
    LumivantImageTransfer noPixels = describeBuffer(nullptr, 12, 4, 1, false, false);
    DoBlend(nullptr, &b, 50, nullptr, false);
    DoBlend(&noPixels, &b, 50, nullptr, false);
    DoBlend(&a, &b, 50, &noPixels, false);
    EXPECT_EQ(second, std::vector<uint8_t>(12, 100));
    DoBlend(&a, nullptr, 50, nullptr, false);
    DoBlend(&a, &noPixels, 50, nullptr, false);
    EXPECT_EQ(first, std::vector<uint8_t>(12, 200));
    DoBlend(&a, &b, 50, nullptr, false);  // with both: blended
    EXPECT_EQ(second[0], 150);
}

TEST(Curves, BlendCoversEveryBandOfTallImages)
{
    // 4000 rows: eight bands of 500; 2100 rows: eight bands with a remainder in the last.
    for (int h : {4000, 2100, 511}) {
        const int w = 2;
        std::vector<uint16_t> first(size_t(w) * h * 3, 60000), second(size_t(w) * h * 3, 0);
        LumivantImageTransfer a = describeBuffer(first.data(), w * 6, w, h, true, false);
        LumivantImageTransfer b = describeBuffer(second.data(), w * 6, w, h, true, false);
        DoBlend(&a, &b, 0, nullptr, false);
        for (size_t i = 0; i < second.size(); ++i)
            ASSERT_EQ(second[i], 60000) << h << " " << i;
    }
}

}  // namespace

// A column the curve passes above the canvas reads 255 once the curve has reached the top row
// in an earlier column; a column it passes above before reaching the top keeps its entry.
TEST(Curves, ColumnsAboveTheTopAreWhiteOnlyAfterTheCurveReachedIt)
{
    const unsigned char kept = 77;
    {
        // Straight up the first column, then arching above the canvas to the right edge.
        unsigned char t[256];
        std::memset(t, kept, sizeof t);
        drawBezierCurve(t, 0.002f, 1.5f, 1.0f, 1.2f, 0.3f, 1.8f, 0.7f, 1.8f);
        for (int x = 1; x < 256; ++x)
            ASSERT_EQ(t[x], 255) << x;
    }
    {
        // Starting above the top left of the canvas, coming down into it near x = 145 (of 256)
        // and falling to the middle at x = 192.
        unsigned char t[256];
        std::memset(t, kept, sizeof t);
        drawBezierCurve(t, -0.2f, 1.5f, 0.75f, 0.5f, 0.0f, 1.5f, 0.5f, 1.5f);
        int entry = 1;
        while (entry < 256 && t[entry] == kept)
            ++entry;
        EXPECT_GT(entry, 135);
        EXPECT_LT(entry, 155);
        ASSERT_LT(entry, 256);
        EXPECT_GE(t[entry], 250);
        EXPECT_NEAR(t[192], 128, 2);
        for (int x = entry + 1; x < 256; ++x)
            ASSERT_NE(t[x], kept) << x;
    }
}
