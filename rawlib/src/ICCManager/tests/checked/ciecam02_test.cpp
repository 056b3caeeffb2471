// The colour-appearance maths alone, built with the address and undefined-behaviour checks: its
// three-element vectors and 3x3 matrices are walked by loops whose overrun a plain build hides
// (the neighbouring stack slot or constant is dead by then), so each function is run here under
// the checks over viewing conditions and colours that take every path.
#include "ICCManager/Ciecam02.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
struct Viewing
{
    const char* name;
    double Xw, Yw, Zw, Yb, La, F, c, Nc;
};

const Viewing kViewings[] = {
    {"average, the published example", 98.88, 90.0, 32.03, 18.0, 200.0, 1.0, 0.69, 1.0},
    {"average, D65", 95.05, 100.0, 108.88, 20.0, 64.0, 1.0, 0.69, 1.0},
    {"dim, D50", 96.42, 100.0, 82.49, 20.0, 31.83, 0.9, 0.59, 0.9},
    {"dark, illuminant A", 109.85, 100.0, 35.58, 10.0, 4.0, 0.8, 0.525, 0.8},
};

// Colours on every side of the neutral axis (hues in each quadrant, so both of the inverse's
// formulas run), a neutral and a dark one.
const double kColours[][3] = {
    {19.31, 23.93, 10.14}, {41.24, 21.26, 1.93}, {35.76, 71.52, 11.92}, {18.05, 7.22, 95.05},
    {59.29, 28.48, 96.98}, {53.81, 78.74, 106.97}, {77.0, 92.78, 13.85}, {20.0, 20.0, 40.0},
    {0.5, 0.6, 0.7},
};
} // namespace

TEST(Ciecam02Checked, EveryColourComesBackThroughTheInverse)
{
    for (const Viewing& v : kViewings)
        for (const auto& xyz : kColours) {
            SCOPED_TRACE(testing::Message() << v.name << ": " << xyz[0] << " " << xyz[1] << " " << xyz[2]);
            double J = -1, C = -1, h = -1;
            xyz2jch_ciecam02(&J, &C, &h, xyz[0], xyz[1], xyz[2], v.Xw, v.Yw, v.Zw, v.Yb, v.La, v.F, v.c, v.Nc);
            ASSERT_TRUE(std::isfinite(J) && std::isfinite(C) && std::isfinite(h));
            EXPECT_GE(h, 0.0);
            EXPECT_LT(h, 360.0);
            EXPECT_GT(J, 0.0);
            double X = -1, Y = -1, Z = -1;
            jch2xyz_ciecam02(&X, &Y, &Z, J, C, h, v.Xw, v.Yw, v.Zw, v.Yb, v.La, v.F, v.c, v.Nc);
            const double tolerance = 1e-3 * (1.0 + xyz[1]);
            EXPECT_NEAR(X, xyz[0], tolerance);
            EXPECT_NEAR(Y, xyz[1], tolerance);
            EXPECT_NEAR(Z, xyz[2], tolerance);
        }
}

TEST(Ciecam02Checked, TheLongFormGivesTheSameCorrelatesAndItsOwn)
{
    for (const Viewing& v : kViewings)
        for (const auto& xyz : kColours) {
            SCOPED_TRACE(testing::Message() << v.name << ": " << xyz[0] << " " << xyz[1] << " " << xyz[2]);
            double J, C, h, Q, M, s;
            xyz2jch_ciecam02(&J, &C, &h, xyz[0], xyz[1], xyz[2], v.Xw, v.Yw, v.Zw, v.Yb, v.La, v.F, v.c, v.Nc);
            double J2, C2, h2;
            xyz2jchqms_ciecam02(&J2, &C2, &h2, &Q, &M, &s, xyz[0], xyz[1], xyz[2], v.Xw, v.Yw, v.Zw, v.Yb, v.La, v.F,
                                v.c, v.Nc);
            EXPECT_EQ(J2, J);
            EXPECT_EQ(C2, C);
            EXPECT_EQ(h2, h);
            EXPECT_GT(Q, 0.0);
            EXPECT_GE(M, 0.0);
            EXPECT_NEAR(s, 100.0 * std::sqrt(M / Q), 1e-9);
            // Any of the outputs may be left out.
            xyz2jchqms_ciecam02(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, xyz[0], xyz[1], xyz[2], v.Xw,
                                v.Yw, v.Zw, v.Yb, v.La, v.F, v.c, v.Nc);
        }
    // The white itself is J 100.
    for (const Viewing& v : kViewings) {
        double J, C, h;
        xyz2jch_ciecam02(&J, &C, &h, v.Xw, v.Yw, v.Zw, v.Xw, v.Yw, v.Zw, v.Yb, v.La, v.F, v.c, v.Nc);
        EXPECT_NEAR(J, 100.0, 1e-6) << v.name;
    }
}

// The hue is an angle of one turn, 0 included, 360 not: also where the opponent signals cancel
// exactly (lights so far beyond the white that every cone response is the same double), which
// gives a hue of exactly 0 or 180 here.
TEST(Ciecam02Checked, TheHueStaysWithinOneTurn)
{
    const Viewing& v = kViewings[1];
    int zeros = 0;
    for (const double light : {1e20, 1e30, 1e50, 1e80, 1e100, 1e150, 1e300}) {
        double J, C, h;
        xyz2jch_ciecam02(&J, &C, &h, light, light, light, v.Xw, v.Yw, v.Zw, v.Yb, v.La, v.F, v.c, v.Nc);
        EXPECT_GE(h, 0.0) << light;
        EXPECT_LT(h, 360.0) << light;
        zeros += h == 0.0;
    }
    // At least one of them lands on the turn's start (if another libm rounds them all apart, the
    // case needs lights found anew).
    EXPECT_GT(zeros, 0);
}
