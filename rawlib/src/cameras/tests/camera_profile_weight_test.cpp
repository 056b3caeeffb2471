// Outside its two calibration lights a white takes the nearer light's matrix alone: the weight
// between the two matrices never leaves 0..1, however warm or cool the white.
#include "cameras/CameraProfileBuilder.h"

#include <gtest/gtest.h>

TEST(CameraProfileWeight, WhitesBeyondBothLightsTakeTheNearerMatrixAlone)
{
    CameraProfileBuilder::Input in;
    in.colorMatrix1 = {2, 0, 0, 0, 1, 0, 0, 0, 1};  // under standard light A (2856 K)
    in.illuminant1 = 17;
    in.colorMatrix2 = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // under D65
    in.illuminant2 = 21;
    struct Case {
        const char* what;
        double x, y;     // the white's chromaticity
        double redScale; // the red row of the matrix that must be used
    } cases[] = {
        {"candle light, about 1900 K", 0.5330, 0.4150, 2.0},
        {"warmer than A, about 2400 K", 0.4860, 0.4140, 2.0},
        {"blue sky, about 12000 K", 0.2710, 0.2790, 1.0},
        {"bluer still, about 20000 K", 0.2570, 0.2570, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double n[3];
        ASSERT_TRUE(CameraProfileBuilder::neutralForWhite(in, c.x, c.y, n));
        EXPECT_NEAR(n[0], c.redScale * c.x / c.y, 1e-9);
        EXPECT_DOUBLE_EQ(n[1], 1.0);
        EXPECT_NEAR(n[2], (1 - c.x - c.y) / c.y, 1e-9);
    }
}
