// Histogram data: clip levels in the steps of the bin shift, sRGB-encoded binning and the
// decoding of the levels before the stretch, and the vector stretch against the plain one.
#include "Asset/HistogramAssetData.h"

#include "Utilities/Image/BImage.h"
#include "ICCManager/CGammaLut.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

std::unique_ptr<BImage> image16(int w, int h, bool planar)
{
    std::unique_ptr<BImage> img(new BImage(1, w, h, 3, 2, planar, 2));
    return img;
}

uint16_t& at(BImage& img, int x, int y, int c) { return img.row16(y)[x * img.nextPixel16 + c * img.planeWords()]; }

void fill(BImage& img, uint16_t v)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            for (int c = 0; c < 3; ++c)
                at(img, x, y, c) = v;
}

// Every sample of a planar image's block, border included.
void fillBlock(BImage& img, uint16_t v)
{
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < img.paddedHeight(); ++y) {
            auto* row = reinterpret_cast<uint16_t*>(img.data8 + size_t(c) * img.planeBytes + size_t(y) * img.rowBytes);
            for (int x = 0; x < img.paddedWidth(); ++x)
                row[x] = v;
        }
}

TEST(HistogramData, ClearedLevels)
{
    HistogramAssetData d;
    EXPECT_EQ(d.count, 0u);
    EXPECT_EQ(d.low[3], 65536);
    EXPECT_EQ(d.calculatedInLow(0), 0);
    EXPECT_EQ(d.calculatedInHigh(0), (256 << 6) - 1);
    EXPECT_EQ(d.calculatedInHigh(5), (256 << 6) - 1); // n = 0 with no pixels
}

TEST(HistogramData, ClipLevelsComeInBinSteps)
{
    struct Case
    {
        int bits, shift;
    } cases[] = {{14, 6}, {16, 8}};
    for (const Case& c : cases) {
        HistogramAssetData d;
        d.bits = c.bits;
        d.shift = c.shift;
        d.linear = true;
        d.weights[0] = d.weights[1] = d.weights[2] = 1.0 / 3;
        // 100 pixels: values in bins 10..109, one pixel per bin.
        auto img = image16(100, 1, true);
        for (int x = 0; x < 100; ++x)
            for (int ch = 0; ch < 3; ++ch)
                at(*img, x, 0, ch) = uint16_t(((x + 10) << c.shift) + 1);
        d.tabulateLinear(img.get(), QSize());
        EXPECT_EQ(d.count, 100u);
        EXPECT_EQ(d.bins[3][10], 1u);
        EXPECT_EQ(d.low[0], (10 << c.shift) + 1);
        EXPECT_EQ(d.high[0], (109 << c.shift) + 1);
        EXPECT_EQ(d.peak[0], 1u);
        // 5 %: n = 5, the sixth bin from either end.
        EXPECT_EQ(d.calculatedInLow(5), 15 << c.shift);
        EXPECT_EQ(d.calculatedInHigh(5), ((104 + 1) << c.shift) - 1);
        EXPECT_EQ(d.calculatedInLow(0.5f), 0); // n = 0
        EXPECT_EQ(d.calculatedInHigh(0.5f), (256 << c.shift) - 1);
        EXPECT_EQ(d.calculatedInLow(100), 0); // never exceeded
        EXPECT_EQ(d.calculatedInHigh(100), (256 << c.shift) - 1);
    }
}

TEST(HistogramData, EncodedBinsAndDecodedLevels)
{
    HistogramAssetData d;
    d.bits = 16;
    d.shift = 8;
    d.linear = false;
    auto img = image16(10, 10, false);
    fill(*img, 0x2000);
    d.tabulateLinear(img.get(), QSize());
    std::unique_ptr<uint16_t[]> enc(CGammaLut::create_sRGBLut());
    const int encoded = enc[0x2000];
    EXPECT_GT(encoded, 0x2000);
    EXPECT_EQ(d.bins[0][encoded >> 8], 100u);
    EXPECT_EQ(d.bins[3][int(0.299 * encoded + 0.587 * encoded + 0.114 * encoded) >> 8], 100u);

    // The stretch decodes the clip levels: a sample at the decoded high level maps to the top.
    HistogramAssetData s;
    s.bits = 16;
    s.shift = 8;
    s.linear = false;
    auto ramp = image16(256, 1, true);
    for (int x = 0; x < 256; ++x)
        for (int c = 0; c < 3; ++c)
            at(*ramp, x, 0, c) = uint16_t(x << 8);
    s.tabulateLinear(ramp.get(), QSize());
    const int low = s.calculatedInLow(10), high = s.calculatedInHigh(10);
    std::unique_ptr<uint16_t[]> dec(CGammaLut::create_sRGBInverseLut());
    const int dlow = dec[low], dhigh = dec[high];
    auto probe = image16(2, 1, true);
    for (int c = 0; c < 3; ++c) {
        at(*probe, 0, 0, c) = uint16_t(dlow);
        at(*probe, 1, 0, c) = uint16_t(dhigh);
    }
    s.apply(probe.get(), QSize(), 10, 10);
    EXPECT_EQ(at(*probe, 0, 0, 0), 0);
    EXPECT_GE(at(*probe, 1, 0, 0), 65534);
}

TEST(HistogramData, VectorStretchEqualsPlain)
{
    std::mt19937 rng(7);
    struct Case
    {
        int low, high, bits;
        bool planar;
        int width;
    } cases[] = {{1000, 60000, 16, true, 37}, {0, 16383, 14, true, 8}, {5000, 5001, 16, false, 13},
                 {64, 15000, 14, false, 5}, {30000, 40000, 16, true, 3}};
    for (const Case& c : cases) {
        auto a = image16(c.width, 4, c.planar), b = image16(c.width, 4, c.planar);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    at(*a, x, y, ch) = at(*b, x, y, ch) = uint16_t(rng());
        HistogramAssetData::applyData(a.get(), QSize(), c.low, c.high, c.bits);
        HistogramAssetData::applyDataSIMD(b.get(), QSize(), c.low, c.high, c.bits);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(at(*a, x, y, ch), at(*b, x, y, ch)) << c.low << " " << x;
    }
}

TEST(HistogramData, StretchSaturatesAndKeepsEmptyRange)
{
    auto img = image16(3, 1, true);
    const uint16_t values[3] = {500, 1500, 65535};
    for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 3; ++c)
            at(*img, x, 0, c) = values[x];
    HistogramAssetData::applyData(img.get(), QSize(), 1000, 2000, 16);
    EXPECT_EQ(at(*img, 0, 0, 0), 0);
    EXPECT_EQ(at(*img, 1, 0, 1), uint16_t(500 * (65535.0f / 1000.0f)));
    EXPECT_EQ(at(*img, 2, 0, 2), 65535);
    // high <= low: no finite scale, the samples stay.
    for (int high : {1000, 10}) {
        for (int x = 0; x < 3; ++x)
            at(*img, x, 0, 0) = values[x];
        HistogramAssetData::applyData(img.get(), QSize(), 1000, high, 16);
        HistogramAssetData::applyDataSIMD(img.get(), QSize(), 1000, high, 16);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(at(*img, x, 0, 0), values[x]);
    }
}

// The size counts from the first padded sample (the auto level passes a tile with its border of
// 2), and never reaches past the padded block: a size larger than the block stays inside it.
TEST(HistogramData, SizeLimitsTheStretchFromThePaddedCorner)
{
    const uint16_t stretched = uint16_t(1000 * (65535.0f / 2000.0f));
    for (bool vector : {false, true}) {
        auto img = image16(8, 4, true);
        fillBlock(*img, 3000);
        auto run = [&](QSize size) {
            vector ? HistogramAssetData::applyDataSIMD(img.get(), size, 2000, 4000, 16)
                   : HistogramAssetData::applyData(img.get(), size, 2000, 4000, 16);
        };
        run(QSize(5 + 4, 1 + 4)); // visible columns -2..6, rows -2..2
        EXPECT_EQ(at(*img, 6, 2, 0), stretched) << vector;
        EXPECT_EQ(at(*img, 7, 0, 0), 3000) << vector;
        EXPECT_EQ(at(*img, 0, 3, 0), 3000) << vector;
        EXPECT_EQ(img->padLine16(-2)[0], stretched) << "the padded corner";
        fillBlock(*img, 3000);
        run(QSize(1000, 1000));
        EXPECT_EQ(at(*img, 7, 3, 2), stretched) << vector;
    }
}

// A sample beyond the bit depth marks the extremes at the maximum but goes into no colour bin; a
// luminance whose weighted sum passes the maximum is counted only in the sRGB mode. Every pixel
// still counts.
TEST(HistogramData, ValuesBeyondTheScaleMarkTheExtremesButNoBin)
{
    struct Case
    {
        const char* name;
        bool linear;
        double weights[3];
        uint16_t rgb[3];
        int redBin, greenBin, lumaBin; // -1: no bin gains
        int highRed, highLuma;
    } cases[] = {
        // Weights summing to 1.5: 1.5 x 10000 stays below 16383 and is counted.
        {"luminance below the maximum", true, {0.5, 0.5, 0.5}, {10000, 10000, 10000}, 156, 156, 234, 10000, 15000},
        // 1.5 x 16383 is beyond the maximum: clamped for the extremes, in no bin.
        {"luminance beyond the maximum", true, {0.5, 0.5, 0.5}, {16383, 16383, 16383}, 255, 255, -1, 16383, 16383},
        // Truncated first: 16383.5 is 16383 and counts.
        {"luminance truncated to the maximum", true, {1.0, 0.5, 0.0}, {16383, 1, 0}, 255, 0, 255, 16383, 16383},
        // Red at 20000 is in no red bin; its luminance comes from the clamped value and counts.
        {"red beyond the maximum", true, {0.5, 0.0, 0.0}, {20000, 64, 0}, -1, 1, 127, 16383, 8191},
        {"red beyond the maximum, sRGB mode", false, {0.2126, 0.7152, 0.0722}, {20000, 0, 0}, -1, 0, -2, 16383, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HistogramAssetData d;
        d.bits = 14;
        d.shift = 6;
        d.linear = c.linear;
        for (int i = 0; i < 3; ++i)
            d.weights[i] = c.weights[i];
        auto img = image16(2, 1, true);
        for (int ch = 0; ch < 3; ++ch) {
            at(*img, 0, 0, ch) = c.rgb[ch];
            at(*img, 1, 0, ch) = c.rgb[ch];
        }
        d.tabulateLinear(img.get(), QSize());
        EXPECT_EQ(d.count, 2u);
        auto total = [&](int channel) {
            uint32_t n = 0;
            for (int i = 0; i < 256; ++i)
                n += d.bins[channel][i];
            return n;
        };
        EXPECT_EQ(total(0), c.redBin < 0 ? 0u : 2u);
        if (c.redBin >= 0) {
            EXPECT_EQ(d.bins[0][c.redBin], 2u);
        }
        EXPECT_EQ(d.peak[0], c.redBin < 0 ? 0u : 2u);
        EXPECT_EQ(d.bins[1][c.greenBin], 2u);
        EXPECT_EQ(d.high[0], c.highRed);
        EXPECT_EQ(d.low[0], c.highRed);
        if (c.lumaBin == -2) {
            EXPECT_EQ(total(3), 2u) << "the sRGB mode counts every luminance";
            continue;
        }
        EXPECT_EQ(total(3), c.lumaBin < 0 ? 0u : 2u);
        if (c.lumaBin >= 0) {
            EXPECT_EQ(d.bins[3][c.lumaBin], 2u);
        }
        EXPECT_EQ(d.high[3], c.highLuma);
    }
}

} // namespace
