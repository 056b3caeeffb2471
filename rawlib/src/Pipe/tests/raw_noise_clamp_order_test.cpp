// The raw noise clamp works a row at a time, eight sites at once: it must leave the mosaic as the
// site-by-site sweep does, where each site is clamped to the range of its eight nearest sites of
// its colour as they are when its turn comes (the ones above and to the left already clamped).
#include "Pipe/RawNoiseFilter.h"
#include "Utilities/Image/BImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

namespace {

constexpr int kGreen[8][2] = {{-2, 0}, {-1, -1}, {-1, 1}, {0, -2}, {0, 2}, {1, -1}, {1, 1}, {2, 0}};
constexpr int kOther[8][2] = {{-2, -2}, {-2, 0}, {-2, 2}, {0, -2}, {0, 2}, {2, -2}, {2, 0}, {2, 2}};

// The sweep one site at a time: rows from the top, the pairs of a row from the left, the red or
// blue site of a pair before its green one.
void sweep(BImage& image, int grx, int gry)
{
    uint16_t* data = image.data16;
    const size_t stride = size_t(image.rowBytes) / 2;
    const int rows = image.paddedHeight(), cols = image.paddedWidth(), parity = (grx ^ gry) & 1;
    auto at = [&](int r, int c) -> uint16_t& { return data[size_t(r) * stride + size_t(c)]; };
    auto clamp = [&](int r, int c, const int (&n)[8][2]) {
        int lo = INT_MAX, hi = INT_MIN;
        for (const auto& d : n) {
            lo = std::min(lo, int(at(r + d[0], c + d[1])));
            hi = std::max(hi, int(at(r + d[0], c + d[1])));
        }
        uint16_t& s = at(r, c);
        s = uint16_t(std::min(std::max(int(s), lo), hi));
    };
    for (int r = 2; r <= rows - 3; ++r)
        for (int c = 2; c - 2 + ((r - 2) % 2) < cols - 4; c += 2) {
            const int g = ((r + c) & 1) == parity ? c : c + 1;
            clamp(r, g == c ? c + 1 : c, kOther);
            clamp(r, g, kGreen);
        }
}

struct Case
{
    int width, height, pad;
};

TEST(RawNoiseClampOrder, RowsAtOnceEqualTheSiteBySiteSweep)
{
    // Widths on and off a multiple of eight, odd and even, each in all four phases.
    const Case cases[] = {{32, 32, 8}, {33, 29, 8}, {17, 40, 8}, {61, 7, 2}, {8, 8, 1}, {250, 12, 8}};
    std::mt19937 random(145);
    for (const Case& c : cases)
        for (int phase = 0; phase < 4; ++phase) {
            const int grx = phase & 1, gry = phase >> 1;
            BImage fast(1, c.width, c.height, 1, 2, true, c.pad);
            BImage slow(1, c.width, c.height, 1, 2, true, c.pad);
            const size_t samples = size_t(fast.rowBytes / 2) * size_t(fast.paddedHeight());
            // Noise with hot and dead sites: most sites lie outside their neighbours' range, so
            // each clamp moves what the next one compares with.
            std::uniform_int_distribution<int> level(0, 65535), kind(0, 9);
            for (size_t i = 0; i < samples; ++i) {
                const int k = kind(random);
                fast.data16[i] = uint16_t(k == 0 ? 0 : k == 1 ? 65535 : level(random));
            }
            std::copy(fast.data16, fast.data16 + samples, slow.data16);
            RawNoiseFilter::clampPass(&fast, grx, gry);
            sweep(slow, grx, gry);
            size_t differing = 0;
            for (size_t i = 0; i < samples; ++i)
                differing += fast.data16[i] != slow.data16[i];
            EXPECT_EQ(differing, 0u) << c.width << "x" << c.height << " pad " << c.pad << " phase " << phase;
        }
}

} // namespace
