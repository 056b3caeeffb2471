// The graduated bands of the primitive masks, row by row as their rule states: where the band's
// edge lies, how its fade is limited, and what the rows past the buffer's ends get when the edge
// lies beyond them.
#include <gtest/gtest.h>

#include "MaskDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using Buffer = std::unique_ptr<unsigned char, decltype(&std::free)>;

// Every row's value of a band drawn with the (already scaled) height and feather.
int topRow(int y, int n, double height, double feather)
{
    const int first = std::clamp(int(std::floor((0.5 - height) * n)), 0, n - 1);
    int fade = std::max(0, int(std::floor(n * feather)));
    if (first + fade >= n)
        fade = n - 1 - first;
    if (y < first)
        return 255;
    return y < first + fade ? 255 - (y - first) * 255 / fade : 0;
}

int bottomRow(int y, int n, double height, double feather)
{
    const int end = std::min(int(std::floor((height + 0.5) * n)), n - 1);
    const int fade = std::clamp(int(std::floor(n * feather)), 0, std::max(end, 0));
    if (y < end - fade)
        return 0;
    return y < end ? (y - (end - fade)) * 255 / fade : 255;
}

}  // namespace

TEST(MaskBands, EachRowOfATopOrBottomBandIsAsItsRuleStates)
{
    const int n = 64;
    const struct {
        float height, feather;
    } cases[] = {
        {0.0f, 0.0f},   {0.0f, 0.1f},  {0.3f, 0.05f}, {-0.3f, 0.2f},
        // edges at and past the buffer's ends (heights are scaled by 1.5 on a square canvas)
        {0.75f, 0.0f},  {0.9f, 0.1f},  {-0.75f, 0.0f}, {-0.9f, 0.3f},
        // a fade longer than the rows left
        {0.0f, 0.9f},   {0.6f, 1.2f},  {-0.6f, 1.2f},
        // a fade that reaches the last row exactly, or the first
        {0.0f, 0.75f},
    };
    for (const int type : {MASK_TOP, MASK_BOTTOM}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(type == MASK_TOP ? "top" : "bottom") + " height " + std::to_string(c.height) +
                         " feather " + std::to_string(c.feather));
            LMVMask m{};
            m.type = type;
            m.centerX = m.centerY = 0.5f;
            m.height = c.height;
            m.feather = c.feather;
            float scale = 0;
            Buffer prim(allocPrimitiveMask(&m, 1.0f, &scale, n), &std::free);
            ASSERT_NE(prim.get(), nullptr);
            ASSERT_FLOAT_EQ(scale, 1.5f);
            const double h = double(c.height / scale), f = double(c.feather / scale);
            for (int y = 0; y < n; ++y) {
                const int expected = type == MASK_TOP ? topRow(y, n, h, f) : bottomRow(y, n, h, f);
                for (int x : {0, n / 2, n - 1})
                    ASSERT_EQ(prim.get()[y * n + x], expected) << "row " << y << ", column " << x;
            }
        }
    }
}

// A view's canvas is as wide (or as tall) as its shape asks up to 16384 pixels on a side; a shape
// past that is drawn as a square view.
TEST(MaskBands, TheCanvasTakesShapesUpToItsLargestSide)
{
    const int n = 64;
    LMVMask m{};
    m.type = MASK_TOP;
    m.centerX = m.centerY = 0.5f;
    LMVCropSettings crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    const struct {
        float aspect;
        int w, h;
    } cases[] = {
        {256.0f, 16384, 64}, {1.0f / 256.0f, 64, 16384}, {257.0f, 64, 64}, {1.0f / 257.0f, 64, 64}, {2.0f, 128, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aspect);
        float scale = 0;
        Buffer prim(allocPrimitiveMask(&m, c.aspect, &scale, n), &std::free);
        int w = 0, h = 0;
        Buffer unit(allocUnitMask(&m, prim.get(), c.aspect, scale, &crop, &w, &h, n, 0), &std::free);
        ASSERT_NE(unit.get(), nullptr);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}
