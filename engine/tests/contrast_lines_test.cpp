// The 16-bit smoothing passes along rows and down columns, against the recursion written out in
// 64-bit arithmetic: acc = x + floor(acc A / 2^15), stored floor(acc t[k] / 2^15) as 16 bits,
// forward and then backward. Sizes that fill no whole vector step, sample extremes and a
// weight close to 1 (the largest accumulators).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Contrast.h"
#include "avx2_only.h"

namespace {

void referenceLine(int16_t* p, ptrdiff_t step, int n, const uint16_t* t, float a)
{
    if (n < 2)
        return;
    const int64_t A = (int64_t)(int32_t)(a * 32768.0f);
    auto floorShift = [](int64_t v) { return v >= 0 ? v / 32768 : -((-v + 32767) / 32768); };
    for (int pass = 0; pass < 2; ++pass) {
        auto at = [&](int k) -> int16_t& { return p[(pass == 0 ? k : n - 1 - k) * step]; };
        int64_t acc = at(0);
        for (int k = 1; k < n; ++k) {
            acc = at(k) + floorShift(acc * A);
            at(k) = (int16_t)(uint16_t)(uint64_t)floorShift(acc * t[k]);
        }
    }
}

struct Plane {
    int width, height, stride;
    std::vector<int16_t> v;
};

Plane planeOf(int width, int height, int kind)
{
    Plane p{width, height, width + 5, {}};
    p.v.assign((size_t)p.stride * height, 0x5a5a);
    uint32_t s = 99u + (uint32_t)kind;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            s = s * 1664525u + 1013904223u;
            int16_t value;
            switch (kind) {
            case 0: value = (int16_t)(s >> 16); break;                            // any 16-bit value
            case 1: value = (s >> 31) ? 32767 : -32768; break;                     // extremes only
            default: value = (int16_t)(((x * 37 + y * 11) % 256) * 128 - 16384); break;  // brightness-like
            }
            p.v[(size_t)y * p.stride + x] = value;
        }
    return p;
}

TEST(ContrastLines, RowsAndColumnsFollowTheRecursion)
{
    const int sizes[][2] = {{1, 9}, {2, 2}, {7, 13}, {8, 8}, {61, 17}, {64, 64}, {70, 9}, {131, 23}, {300, 41}};
    const float weights[] = {0.5f, 0.93f, 0.99997f};
    for (const auto& size : sizes)
        for (float a : weights)
            for (int kind = 0; kind < 3; ++kind) {
                const int w = size[0], h = size[1];
                const int n = w > h ? w : h;
                std::vector<uint16_t> table((size_t)n);
                L1NormTable(a, n, nullptr, table.data());
                const Plane source = planeOf(w, h, kind);
                const std::string what = std::to_string(w) + "x" + std::to_string(h) + " a " + std::to_string(a) +
                                         " kind " + std::to_string(kind);

                // Rows: all of them, and a band that starts inside the plane.
                for (int first : {0, h / 3}) {
                    Plane got = source, want = source;
                    const int rows = h - first;
                    L1NormFilter16H(got.v.data(), w, rows, table.data(), a, first, got.stride);
                    for (int y = first; y < h; ++y)
                        referenceLine(&want.v[(size_t)y * want.stride], 1, w, table.data(), a);
                    EXPECT_TRUE(got.v == want.v) << "rows from " << first << " " << what;
                }
                // Columns: all of them, and a band that starts inside the row.
                for (int first : {0, w / 3}) {
                    Plane got = source, want = source;
                    const int columns = w - first;
                    L1NormFilter16V(got.v.data(), columns, h, table.data(), a, first, got.stride);
                    for (int x = first; x < w; ++x)
                        referenceLine(&want.v[(size_t)x], want.stride, h, table.data(), a);
                    EXPECT_TRUE(got.v == want.v) << "columns from " << first << " " << what;
                }
            }
}

}  // namespace
