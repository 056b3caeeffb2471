// The mask steps that work on a whole image in place keep to its bytes: the image is often a
// part of a larger buffer (the rows of the next plane follow it).
#include "Mask.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr unsigned char kGuard = 0x5a;

// w x h pixels of a ring with a hole, the guard bytes before and after.
std::vector<unsigned char> ringBetweenGuards(int w, int h, int guard)
{
    std::vector<unsigned char> b(size_t(w) * h + 2 * guard, kGuard);
    unsigned char *img = b.data() + guard;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            const bool ring = x == 1 || y == 1 || x == w - 2 || y == h - 2;
            img[y * w + x] = !edge && ring ? 255 : 0;
        }
    return b;
}

TEST(MaskInPlace, HoleFillingTouchesNoByteBesideTheImage)
{
    const int guard = 8;
    for (bool invert : {false, true})
        for (int connectivity : {4, 8}) {
            const int w = 7, h = 6;
            std::vector<unsigned char> b = ringBetweenGuards(w, h, guard);
            imfill_grey(b.data() + guard, w, h, connectivity, invert);
            for (int i = 0; i < guard; ++i) {
                EXPECT_EQ(b[i], kGuard) << "before, byte " << i << ", invert " << invert;
                EXPECT_EQ(b[b.size() - guard + i], kGuard) << "after, byte " << i << ", invert " << invert;
            }
            // The hole is filled (or, inverted, the ring's inside opened) all the same.
            const unsigned char *img = b.data() + guard;
            EXPECT_EQ(img[3 * w + 3], invert ? 0 : 255);
        }
}

TEST(MaskInPlace, ComplementFlipsExactlyTheCountedBytes)
{
    for (int size : {0, 1, 5, 64}) {
        std::vector<unsigned char> b(size_t(size) + 2, kGuard);
        for (int i = 0; i < size; ++i)
            b[1 + i] = static_cast<unsigned char>(i * 3);
        imcomplement(b.data() + 1, size);
        EXPECT_EQ(b.front(), kGuard) << "size " << size;
        EXPECT_EQ(b.back(), kGuard) << "size " << size;
        for (int i = 0; i < size; ++i)
            EXPECT_EQ(b[1 + i], 255 - i * 3) << "size " << size << ", byte " << i;
    }
}

}  // namespace
