// An edge is measured only where both its extremes lie inside the image: a ramp that runs on to the
// first or the last row has no known width and counts for nothing.
#include "LMV.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Tall enough that a ramp of rows across the width stands out of the image's mean gradient.
constexpr int kW = 256, kH = 1600;

struct Rgb {
    std::vector<uint8_t> pixels;
    LMVIMAGE image{};
};

// Grey whose value in row y is rows(y), the same across the row.
Rgb rowsImage(const std::function<int(int)>& rows)
{
    Rgb r;
    r.pixels.resize(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c)
                r.pixels[(size_t(y) * kW + x) * 3 + c] = uint8_t(rows(y));
    r.image = {kW, kH, kW * 3, LMV_PF_RGB8, r.pixels.data()};
    return r;
}

float edgeMeasure(Rgb& r)
{
    float sharpness = -1, edge = -1, noise = -1;
    EXPECT_EQ(LMV_CalcAutoSharpness(&r.image, nullptr, &sharpness, &edge, &noise, nullptr), 0);
    return edge;
}

// A ramp of `rows` rows, 3 levels a row, from row `from` on, flat outside it.
std::function<int(int)> ramp(int from, int rows, bool brighterUp)
{
    return [=](int y) {
        const int k = std::min(std::max(y - from, 0), rows - 1);
        return brighterUp ? 240 - 3 * k : 15 + 3 * k;
    };
}

TEST(SharpnessExtent, ARampRunningOffTheImageIsNotMeasured)
{
    const struct {
        const char* what;
        int from, rows;
        bool brighterUp;
        bool measured;
    } cases[] = {
        // Rows 0-63: the ramp reaches the first row.
        {"brighter up, from the first row", 0, 64, true, false},
        {"brighter down, from the first row", 0, 64, false, false},
        {"brighter up, from row 2", 2, 64, true, true},
        {"brighter down, from row 2", 2, 64, false, true},
        // Rows 1520-1599: the ramp reaches the last row.
        {"brighter up, to the last row", 1520, 80, true, false},
        {"brighter down, to the last row", 1520, 80, false, false},
        {"brighter up, to two rows above the last", 1520, 78, true, true},
        {"brighter down, to two rows above the last", 1520, 78, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rgb image = rowsImage(ramp(c.from, c.rows, c.brighterUp));
        const float e = edgeMeasure(image);
        if (c.measured) {
            // The ramp's width is the edge's: about one over its rows.
            EXPECT_GT(e, 0.5f / c.rows);
            EXPECT_LT(e, 2.0f / c.rows);
        } else {
            EXPECT_EQ(e, 0.0f);
        }
    }
}

}  // namespace
