// Gradient octants: the rows computed from the shared tables give what private copies of the
// same tables give through the table lookups, at widths around the vector step.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "nr.h"
#include "test_photos.h"
#include "avx2_only.h"

namespace {

TEST(GradientOctants, SharedTablesGiveWhatPrivateCopiesGive)
{
    const NoiseTables& shared = SharedNoiseTables();
    std::vector<uint8_t> sqrtCopy(shared.sqrtTable, shared.sqrtTable + 10000), octants(512 * 512);
    FillOctantTable(octants.data());
    // The centre sits at row 255, column 255, so a lookup at dx + 512 * dy stays inside the table
    // for differences from -255 to 255: dx = dy = -255 lands on index 0.
    const uint8_t* octantCopy = octants.data() + 255 * 512 + 255;
    // Were the two pointers equal, both calls below would take the same octant table and the
    // comparison would prove nothing.
    ASSERT_NE(octantCopy, SharedOctantCentre());

    const testphotos::Rgb8 photo = testphotos::photo("chelsea.png");
    // The photo's width and height are divisors in the wrap-around below, so an empty photo has to
    // stop the test here.
    ASSERT_GT(photo.width, 0);
    for (int kind = 0; kind < 3; ++kind)
        for (int width : {1, 2, 33, 34, 35, 50, 51, 300}) {
            // The three extra bytes a row make the stride differ from the width, while the outputs
            // are sized without padding.
            const int height = 37, stride = width + 3;
            std::vector<uint8_t> image((size_t)stride * height);
            uint32_t s = 7u + (uint32_t)kind;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Unsigned arithmetic wraps modulo 2^32, and the seed depends only on the
                    // kind, so a failing image can be reproduced.
                    s = s * 1664525u + 1013904223u;
                    uint8_t v;
                    if (kind == 0)
                        v = (uint8_t)(s >> 24);                           // every gradient, large ones too
                    else if (kind == 1)
                        v = (s >> 31) ? 255 : 0;                            // the largest gradients
                    else
                        v = photo.rgb[((size_t)(y % photo.height) * photo.width + (x % photo.width)) * 3 + 1];
                    image[(size_t)y * stride + x] = v;
                }
            const size_t n = (size_t)width * height;
            // Both pairs start zeroed, so an element that neither call writes compares equal.
            std::vector<uint8_t> m1(n), d1(n), m2(n), d2(n);
            CalcModuleAndOctantOfGradients(m1.data(), d1.data(), image.data(), width, height, stride, shared.sqrtTable,
                                           SharedOctantCentre());
            CalcModuleAndOctantOfGradients(m2.data(), d2.data(), image.data(), width, height, stride, sqrtCopy.data(),
                                           octantCopy);
            const std::string what = "kind " + std::to_string(kind) + " width " + std::to_string(width);
            EXPECT_TRUE(m1 == m2) << what;
            EXPECT_TRUE(d1 == d2) << what;
        }
}

// The octants of the eight compass steps and of the boundaries between them.
TEST(GradientOctants, TheTableSplitsTheCircleCounterClockwise)
{
    const uint8_t* o = SharedOctantCentre();
    auto at = [&](int dx, int dy) { return o[dx + 512 * dy]; };
    struct Case {
        int dx, dy, octant;
    };
    // Exact diagonals and axes pin which side owns a boundary: (5, 5) is still 0, (0, 5) already
    // 2, and (5, 0) belongs to 7, not 0. A zero gradient reads 4.
    const Case cases[] = {{5, 1, 0}, {5, 5, 0}, {1, 5, 1}, {0, 5, 2}, {-1, 5, 2}, {-5, 5, 3}, {-5, 1, 3},
                          {-5, 0, 4}, {-5, -5, 4}, {-1, -5, 5}, {0, 0, 4}, {1, -5, 6}, {5, -5, 7}, {5, 0, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(at(c.dx, c.dy), c.octant) << c.dx << "," << c.dy;
}

}  // namespace
