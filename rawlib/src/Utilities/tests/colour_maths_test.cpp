// Colour maths and curve splines against known values.

#include "Utilities/ColourMaths.h"
#include "Utilities/Spline.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

TEST(Spline, StraightLineAndControlPoints)
{
    // Two points make a straight line, which goes on unchanged outside them: -1 gives -1 and 2.5
    // gives 2.5.
    Spline line(2);
    const double xs[] = {0, 1}, ys[] = {0, 1};
    line.init(2, xs, ys);
    for (double v : {-1.0, 0.0, 0.3, 1.0, 2.5})
        EXPECT_DOUBLE_EQ(line.apply(v), v);

    Spline curve;
    curve.init({{0, 0}, {0.25, 0.4}, {0.5, 0.6}, {1, 1}});
    EXPECT_EQ(curve.n(), 4);
    EXPECT_DOUBLE_EQ(curve.apply(0.25), 0.4);
    EXPECT_DOUBLE_EQ(curve.apply(0.5), 0.6);
    // y2 holds the second derivatives and counts from 1, so 1 and 4 are the two ends, where a
    // natural spline has none. The chord used below runs from (0, 0) to (0.25, 0.4) and passes
    // through 0.2 at 0.125.
    EXPECT_DOUBLE_EQ(*curve.y2(1), 0.0);
    EXPECT_DOUBLE_EQ(*curve.y2(4), 0.0);
    // Smooth between the points: the natural spline is above the chord here.
    EXPECT_GT(curve.apply(0.125), 0.2);

    // Filled through the accessors, as readers do.
    Spline manual(3);
    // The accessors count from 1. initSpline has to follow the last change, since it works out the
    // second derivatives from the points.
    for (int i = 1; i <= 3; ++i) {
        *manual.x(i) = i;
        *manual.y(i) = i * i;
    }
    manual.initSpline(3);
    EXPECT_DOUBLE_EQ(manual.apply(2), 4.0);
    // y starts at -1 so that the 0.0 must have come from the call.
    double y = -1, x = 1;
    manual.applySpline(1, x, y); // a zero-width interval
    EXPECT_EQ(y, 0.0);
}

TEST(Spline, TextForm)
{
    QString xs, ys;
    // Each coordinate is multiplied by the last argument on the way out and divided by it on the
    // way back, so 0.25 is written as 25.
    Spline::dataToStrings({{0, 0}, {0.5, 0.25}, {1, 1}}, &xs, &ys, 100);
    EXPECT_EQ(xs, QString("0, 50, 100"));
    EXPECT_EQ(ys, QString("0, 25, 100"));
    const auto back = Spline::dataFromStrings(xs, ys, true, 100);
    ASSERT_EQ(back.size(), 3);
    EXPECT_DOUBLE_EQ(back[1].first, 0.5);
    EXPECT_DOUBLE_EQ(back[1].second, 0.25);

    // The text is appended to what the string holds, with six significant digits. A null pointer
    // skips that coordinate, and an empty list adds nothing.
    QString only = "pre";
    Spline::dataToStrings({{1.0 / 3, 2}}, &only, nullptr, 1);
    EXPECT_EQ(only, QString("pre0.333333"));
    Spline::dataToStrings({}, &only, nullptr, 1);
    EXPECT_EQ(only, QString("pre0.333333"));

    // With true, the missing y values are filled in as 1, giving (2, 1) and (3, 1). With false,
    // only the one complete pair is kept.
    auto p = Spline::dataFromStrings("1,2,3", "4", true, 1);
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0], qMakePair(1.0, 4.0));
    EXPECT_EQ(p[1], qMakePair(2.0, 1.0));
    EXPECT_EQ(p[2], qMakePair(3.0, 1.0));
    EXPECT_EQ(Spline::dataFromStrings("1,2,3", "4", false, 1).size(), 1);
    // Empty texts still give one point, (0, 0), and not an empty list.
    p = Spline::dataFromStrings("", "", true, 1);
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0], qMakePair(0.0, 0.0));
    // Spaces around a number are ignored, and text that is no number counts as 0.
    p = Spline::dataFromStrings(" 7 ,x", "1,2", true, 1);
    EXPECT_EQ(p[0].first, 7.0);
    EXPECT_EQ(p[1].first, 0.0);
}

TEST(ColourMaths, QuickSelectMatchesSorting)
{
    unsigned short one[] = {5};
    EXPECT_EQ(quick_select(one, 1), 5);
    // For an even count the lower of the two middle values is taken: sorted this is 1, 2, 3, 4,
    // and index (4 - 1) / 2 = 1 gives 2.
    unsigned short four[] = {4, 1, 3, 2};
    EXPECT_EQ(quick_select(four, 4), 2);
    // The fixed seed gives the same numbers on every run. Keeping them below 50 forces many
    // duplicates in the longer arrays.
    std::mt19937 rng(7);
    for (int n : {2, 3, 5, 10, 101, 1000}) {
        std::vector<unsigned short> v(n);
        for (auto& s : v)
            s = rng() % 50;
        // Copied before the call, because quick_select works on the caller's array and may reorder
        // it.
        std::vector<unsigned short> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(quick_select(v.data(), n), sorted[(n - 1) / 2]) << n;
    }
}

TEST(ColourMaths, Temperature)
{
    double x, y, u, v;
    calcXYFromTemp(6500, x, y);
    // The tolerance is half a unit in the sixth decimal, the precision of the expected values.
    EXPECT_NEAR(x, 0.312779, 5e-7);
    EXPECT_NEAR(y, 0.329183, 5e-7);
    calcUVFromTemp(6500, u, v);
    EXPECT_NEAR(u, 0.197816, 5e-7);
    EXPECT_NEAR(v, 0.312286, 5e-7);
    // Zero must not lead to a division that leaves x infinite or NaN.
    calcXYFromTemp(0, x, y);
    EXPECT_TRUE(std::isfinite(x));
}

TEST(ColourMaths, HsvAndHsl)
{
    double h, s, v;
    RGBtoHSV(1, 0, 0, &h, &s, &v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(v, 1);
    RGBtoHSV(0, 0, 1, &h, &s, &v);
    EXPECT_DOUBLE_EQ(h, 240);
    double r, g, b;
    // A hue of 360 is not wrapped round to 0, so the result is magenta and not red.
    HSVtoRGB(&r, &g, &b, 360, 1, 1);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 1); // the last sector's assignment (v, p, q) with f = 0

    // These include two equal largest channels and a grey, whose hue is undefined; each must still
    // return to the same colour.
    const double cases[][3] = {{0.2, 0.4, 0.6}, {0.9, 0.1, 0.3}, {0.5, 0.5, 0.2}, {0.3, 0.3, 0.3}};
    for (const auto& c : cases) {
        double l;
        RGBtoHSV(c[0], c[1], c[2], &h, &s, &v);
        HSVtoRGB(&r, &g, &b, h, s, v);
        EXPECT_NEAR(r, c[0], 1e-12);
        EXPECT_NEAR(g, c[1], 1e-12);
        EXPECT_NEAR(b, c[2], 1e-12);
        RGBtoHSL(c[0], c[1], c[2], &h, &s, &l);
        HSLtoRGB(&r, &g, &b, h, s, l);
        EXPECT_NEAR(r, c[0], 1e-12);
        EXPECT_NEAR(g, c[1], 1e-12);
        EXPECT_NEAR(b, c[2], 1e-12);
    }
    // Unwanted results may be passed as null. Lightness is the mean of the largest and smallest
    // channel: (0.6 + 0.2) / 2 = 0.4.
    RGBtoHSL(0.2, 0.4, 0.6, nullptr, nullptr, &v);
    EXPECT_DOUBLE_EQ(v, 0.4);
    HSLtoRGB(nullptr, &g, nullptr, 0, 0, 0.5);
    EXPECT_DOUBLE_EQ(g, 0.5);
}

TEST(ColourMaths, Transfers)
{
    const double eps = 216.0 / 24389.0;
    // Negative input is mirrored, so the sign survives the power function.
    EXPECT_EQ(DtoY(-0.5), -DtoY(0.5));
    EXPECT_DOUBLE_EQ(DtoY(0.5), std::pow((0.5 + 0.055) / 1.055, 2.4));
    // The two branches of the curve meet at eps. L runs from 0 to 1 here, not to 100, hence 0.08.
    EXPECT_DOUBLE_EQ(YtoL(eps), 0.08);
    EXPECT_DOUBLE_EQ(LtoY(0.08), eps);
    EXPECT_DOUBLE_EQ(YtoL(1), 1.0);
    EXPECT_DOUBLE_EQ(LtoY(1), 1.0);
    // The samples take in a negative value and, with 0.001, one below eps, so the straight and the
    // curved part are both inverted.
    for (double v : {-0.7, 0.001, 0.02, 0.18, 0.5, 0.99}) {
        EXPECT_NEAR(YtoD(DtoY(v)), v, 1e-12) << v;
        EXPECT_NEAR(LtoY(YtoL(v)), v, 1e-12) << v;
        EXPECT_NEAR(LtoD(DtoL(v)), v, 1e-12) << v;
    }
    double R, G, B;
    RGBDtoRGBL(1, 0, -1, R, G, B);
    EXPECT_DOUBLE_EQ(R, 1);
    EXPECT_EQ(G, 0);
    EXPECT_DOUBLE_EQ(B, -1);
}

TEST(ColourMaths, LabAndChroma)
{
    double L, a, b;
    RGBYtoLab(1, 1, 1, L, a, b);
    // White and greys are compared exactly: a neutral colour must not pick up even a rounding
    // error in a or b.
    EXPECT_EQ(L, 100);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(RGBYGetC(0.3, 0.3, 0.3), 0.0);
    // The luminance weights add up to 65534/65536, so white comes out slightly below 1. RGBLGetL
    // below starts from the same sum.
    EXPECT_DOUBLE_EQ(RGBYGetY(1, 1, 1), 65534 / 65536.0);
    EXPECT_GT(RGBYGetC(1, 0, 0), 50);
    EXPECT_DOUBLE_EQ(RGBLGetL(1, 1, 1), YtoL(65534 / 65536.0));

    // The last colour is dark enough for the straight part of the lightness curve, which has an
    // inverse of its own.
    for (const auto& c : {std::array<double, 3>{0.2, 0.5, 0.8}, {0.9, 0.05, 0.1}, {0.001, 0.002, 0.003}}) {
        double R, G, B;
        RGBYtoLab(c[0], c[1], c[2], L, a, b);
        LabtoRGBY(L, a, b, R, G, B);
        EXPECT_NEAR(R, c[0], 1e-9);
        EXPECT_NEAR(G, c[1], 1e-9);
        EXPECT_NEAR(B, c[2], 1e-9);
    }
    double X, Y, Z, r, g, bb;
    RGBYtoXYZ(0.1, 0.7, 0.3, X, Y, Z);
    XYZtoRGBY(X, Y, Z, r, g, bb);
    EXPECT_NEAR(r, 0.1, 1e-12);
    EXPECT_NEAR(g, 0.7, 1e-12);
    EXPECT_NEAR(bb, 0.3, 1e-12);
}

TEST(ColourMaths, ByteEncodings)
{
    unsigned char Lb, ab, bb;
    // L from 0 to 100 is spread over 0 to 255, while a and b are shifted so that neutral is 128.
    EncodeLab(100, 0, 0, Lb, ab, bb, true);
    EXPECT_EQ(Lb, 255);
    EXPECT_EQ(ab, 128);
    EXPECT_EQ(bb, 128);
    // Values outside the byte range stop at 0 or 255 and do not wrap round.
    EncodeLab(-5, -200, 300, Lb, ab, bb, false);
    EXPECT_EQ(Lb, 0);
    EXPECT_EQ(ab, 0);
    EXPECT_EQ(bb, 255);
    double L, a, b;
    DecodeLab(255, 128, 128, L, a, b, true);
    EXPECT_DOUBLE_EQ(L, 100);
    EXPECT_DOUBLE_EQ(a, 0);
    EXPECT_DOUBLE_EQ(b, 0);
    // The fraction is cut off, not rounded: 0.5 * 255 = 127.5 gives 127.
    EXPECT_EQ(CastReal64toFF(0.5), 127);
    EXPECT_EQ(CastReal64toFF(1.0), 255);
    EXPECT_EQ(CastReal64toFF(-1.0), 0);
    EXPECT_EQ(CastReal64toFF(7.0), 255);
    EXPECT_DOUBLE_EQ(CastFFtoReal64(255), 1.0);
}
