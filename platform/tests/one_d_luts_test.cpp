// The three per-channel tables applied to a picture: each 8-bit sample through its own channel's
// table (three- and four-byte pixels, the fourth left alone), each 16-bit sample between the two
// table entries of its high byte by its low byte, and nothing done without a picture or a table.
#include "Curves.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Tables {
    unsigned char c[3][256];
    Tables()
    {
        for (int i = 0; i < 256; ++i) {
            c[0][i] = uint8_t(255 - i);
            c[1][i] = uint8_t(i / 2);
            c[2][i] = uint8_t(i < 128 ? 2 * i : 255);
        }
    }
};

}  // namespace

TEST(OneDLuts, EightBitSamplesGoThroughTheirOwnChannelsTable)
{
    const Tables t;
    for (const int step : {3, 4}) {
        SCOPED_TRACE(step);
        const int w = 5, h = 3, stride = w * step + 2;  // rows with padding after them
        std::vector<uint8_t> px(size_t(stride) * h);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint8_t(i * 37 + 11);
        const std::vector<uint8_t> before = px;
        LumivantImageTransfer image{0, w, h, stride, step, px.data(), px.data() + 1, px.data() + 2};
        apply1DLuts(&image, t.c[0], t.c[1], t.c[2]);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < stride; ++x) {
                const size_t i = size_t(y) * stride + x;
                const int channel = x < w * step ? x % step : 3;
                const int expected = channel < 3 ? t.c[channel][before[i]] : before[i];
                ASSERT_EQ(px[i], expected) << "row " << y << ", byte " << x;
            }
    }
}

TEST(OneDLuts, SixteenBitSamplesAreInterpolatedBetweenTheirTwoEntries)
{
    const Tables t;
    for (const int step : {3, 4}) {
        SCOPED_TRACE(step);
        const uint16_t values[] = {0, 1, 255, 256, 257, 0x7F80, 0x80FF, 0xFEFF, 0xFF00, 0xFF7F, 0xFFFF, 0x1234};
        const int w = int(sizeof values / sizeof values[0]);
        std::vector<uint16_t> px(size_t(w) * step);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < step; ++c)
                px[size_t(x) * step + c] = uint16_t(values[(x + c) % w]);
        const std::vector<uint16_t> before = px;
        auto* base = reinterpret_cast<uint8_t*>(px.data());
        LumivantImageTransfer image{1, w, 1, w * step * 2, step * 2, base, base + 2, base + 4};
        apply1DLuts(&image, t.c[0], t.c[1], t.c[2]);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < step; ++c) {
                const uint16_t v = before[size_t(x) * step + c];
                int expected = v;
                if (c < 3) {
                    const int hi = v >> 8, lo = v & 0xFF;
                    const int next = hi < 255 ? t.c[c][hi + 1] : t.c[c][255];
                    expected = uint16_t(t.c[c][hi] * 256 + (next - t.c[c][hi]) * lo);
                }
                ASSERT_EQ(px[size_t(x) * step + c], expected) << "value " << v << " in channel " << c;
            }
    }
}

// Rows of 16-bit pixels with padding after each: every row is done, each sample once (a pixel
// past a row's end would be the padding, or the next row's first pixel done twice).
TEST(OneDLuts, SixteenBitRowsEndAtTheirWidth)
{
    const Tables t;
    for (const int step : {3, 4}) {
        SCOPED_TRACE(step);
        const int w = 4, h = 3, pad = 3, rowSamples = w * step + pad;
        std::vector<uint16_t> px(size_t(rowSamples) * h);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint16_t(i * 4099 + 0x0301);
        const std::vector<uint16_t> before = px;
        auto* base = reinterpret_cast<uint8_t*>(px.data());
        LumivantImageTransfer image{1, w, h, rowSamples * 2, step * 2, base, base + 2, base + 4};
        apply1DLuts(&image, t.c[0], t.c[1], t.c[2]);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < rowSamples; ++x) {
                const size_t i = size_t(y) * rowSamples + x;
                const int channel = x < w * step ? x % step : 3;
                const uint16_t v = before[i];
                int expected = v;
                if (channel < 3) {
                    const int hi = v >> 8, lo = v & 0xFF;
                    const int next = hi < 255 ? t.c[channel][hi + 1] : t.c[channel][255];
                    expected = uint16_t(t.c[channel][hi] * 256 + (next - t.c[channel][hi]) * lo);
                }
                ASSERT_EQ(px[i], expected) << "row " << y << ", sample " << x;
            }
    }
}

// The same with rows that follow each other without padding: the first pixel of each row is
// done once, not again as the one past the row before.
TEST(OneDLuts, SixteenBitRowsWithoutPaddingAreEachDoneOnce)
{
    const Tables t;
    const int w = 3, h = 4, step = 3;
    std::vector<uint16_t> px(size_t(w) * step * h + step);  // room for a sample past the last row
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint16_t(i * 2053 + 0x1010);
    const std::vector<uint16_t> before = px;
    auto* base = reinterpret_cast<uint8_t*>(px.data());
    LumivantImageTransfer image{1, w, h, w * step * 2, step * 2, base, base + 2, base + 4};
    apply1DLuts(&image, t.c[0], t.c[1], t.c[2]);
    for (size_t i = 0; i < px.size(); ++i) {
        const uint16_t v = before[i];
        int expected = v;
        if (i < size_t(w) * step * h) {
            const int c = int(i % step), hi = v >> 8, lo = v & 0xFF;
            const int next = hi < 255 ? t.c[c][hi + 1] : t.c[c][255];
            expected = uint16_t(t.c[c][hi] * 256 + (next - t.c[c][hi]) * lo);
        }
        ASSERT_EQ(px[i], expected) << "sample " << i;
    }
}

TEST(OneDLuts, NothingIsDoneWithoutAPictureOrATable)
{
    const Tables t;
    std::vector<uint8_t> px(12, 100);
    LumivantImageTransfer image{0, 4, 1, 12, 3, px.data(), px.data() + 1, px.data() + 2};
    apply1DLuts(nullptr, t.c[0], t.c[1], t.c[2]);
    LumivantImageTransfer none = image;
    none.pRed = nullptr;
    apply1DLuts(&none, t.c[0], t.c[1], t.c[2]);
    apply1DLuts(&image, nullptr, t.c[1], t.c[2]);
    apply1DLuts(&image, t.c[0], nullptr, t.c[2]);
    apply1DLuts(&image, t.c[0], t.c[1], nullptr);
    EXPECT_EQ(px, std::vector<uint8_t>(12, 100));
    // An unknown depth is left alone too.
    LumivantImageTransfer odd = image;
    odd.iFormat = 2;
    apply1DLuts(&odd, t.c[0], t.c[1], t.c[2]);
    EXPECT_EQ(px, std::vector<uint8_t>(12, 100));
}
