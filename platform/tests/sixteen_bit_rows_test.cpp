// The 8-bit view of a 16-bit picture and the 8-bit steps' changes written back: every row at its
// own stride (rows padded as frames are), the padding left alone, and a sample written back only
// where its 8-bit value was changed.
#include <gtest/gtest.h>

#include "PrecalcParams.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 3, kHeight = 4;
constexpr int kStride16 = kWidth * 3 * 2 + 6;  // bytes, padded
constexpr int kStride8 = kWidth * 3 + 5;

uint16_t Sample16(int y, int i) { return uint16_t(0x1000 * (y + 1) + 0x0123 * i + (i % 2 ? 0xFF : 0x01)); }

std::vector<uint16_t> Picture16()
{
    std::vector<uint16_t> p(kStride16 / 2 * kHeight, 0xBEEF);  // padding marked
    for (int y = 0; y < kHeight; ++y)
        for (int i = 0; i < kWidth * 3; ++i)
            p[size_t(y) * kStride16 / 2 + size_t(i)] = Sample16(y, i);
    return p;
}

TEST(SixteenBitRows, EveryRowsHighBytesOutAtItsStride)
{
    const std::vector<uint16_t> src = Picture16();
    std::vector<uint8_t> eight(size_t(kStride8) * kHeight, 0xA5);
    get8From16(src.data(), eight.data(), kWidth, kHeight, kStride8, kStride16);
    for (int y = 0; y < kHeight; ++y)
        for (int i = 0; i < kStride8; ++i) {
            const uint8_t want = i < kWidth * 3 ? uint8_t(Sample16(y, i) >> 8) : uint8_t(0xA5);
            EXPECT_EQ(eight[size_t(y) * kStride8 + size_t(i)], want) << "row " << y << " byte " << i;
        }
}

// Unchanged high bytes keep their low bits; a high byte one step off either way is written back
// as that byte over zero; the padding is the picture's own.
TEST(SixteenBitRows, OnlyTheSamplesChangedInEightBitsGoBackIntoEveryRow)
{
    const std::vector<uint16_t> src = Picture16();
    std::vector<uint8_t> eight(size_t(kStride8) * kHeight, 0);
    get8From16(src.data(), eight.data(), kWidth, kHeight, kStride8, kStride16);
    std::vector<std::vector<int>> step(kHeight, std::vector<int>(kWidth * 3, 0));
    for (int y = 0; y < kHeight; ++y) {
        step[size_t(y)][size_t((y * 2) % (kWidth * 3))] = 1;
        step[size_t(y)][size_t(kWidth * 3 - 1 - y)] = -1;  // the last sample of the first row too
        for (int i = 0; i < kWidth * 3; ++i)
            eight[size_t(y) * kStride8 + size_t(i)] = uint8_t(eight[size_t(y) * kStride8 + size_t(i)] + step[size_t(y)][size_t(i)]);
    }
    std::vector<uint16_t> dst = src;
    blend8on16ifChanged(dst.data(), eight.data(), kWidth, kHeight, kStride8, kStride16);
    for (int y = 0; y < kHeight; ++y)
        for (int i = 0; i < kStride16 / 2; ++i) {
            const uint16_t was = src[size_t(y) * kStride16 / 2 + size_t(i)];
            uint16_t want = was;
            if (i < kWidth * 3 && step[size_t(y)][size_t(i)] != 0)
                want = uint16_t(((was >> 8) + step[size_t(y)][size_t(i)]) * 256);
            EXPECT_EQ(dst[size_t(y) * kStride16 / 2 + size_t(i)], want) << "row " << y << " sample " << i;
        }
}

TEST(SixteenBitRows, NoPictureOrNoViewChangesNothing)
{
    std::vector<uint16_t> dst = Picture16();
    const std::vector<uint16_t> before = dst;
    std::vector<uint8_t> eight(size_t(kStride8) * kHeight, 0x5A);
    get8From16(nullptr, eight.data(), kWidth, kHeight, kStride8, kStride16);
    EXPECT_EQ(eight, std::vector<uint8_t>(size_t(kStride8) * kHeight, 0x5A));
    blend8on16ifChanged(dst.data(), nullptr, kWidth, kHeight, kStride8, kStride16);
    EXPECT_EQ(dst, before);
}

}  // namespace
