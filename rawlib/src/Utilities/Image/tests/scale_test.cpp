/*
 * Checks image scaling and rotation on small 16-bit images whose expected samples can be worked
 * out by hand. Most tests fill a source with a linear ramp, run one operation into a destination
 * of chosen size, and compare single samples through a shared accessor. The destination's size
 * selects the scaling method, and a rectangle selects the part of the source, with an empty one
 * standing for the whole.
 */
#include <gtest/gtest.h>

#include "Utilities/Image/BImage.h"

namespace {
// Pixel and channel steps come from the image itself, so the same call reads images of different
// layout. Coordinates are not checked against the size.
uint16_t& at(BImage& img, int x, int y, int c = 0)
{
    return reinterpret_cast<uint16_t*>(img.rowTable[0] + ptrdiff_t(y) * img.rowBytes)[x * img.nextPixel16 + c * img.planeWords()];
}
// Up to a width of 10 each pixel of a channel has its own value, so a shifted copy shows: (4, 4)
// holds 4400 and (5, 5) holds 5500 in channel 0.
void pattern(BImage& img)
{
    img.clear(0, 0, 0);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            for (int c = 0; c < 3; ++c)
                at(img, x, y, c) = uint16_t(100 * x + 1000 * y + 7 * c);
}
} // namespace

TEST(Scaling, SameSizeIsAnExactCopyAndFillsTheRect)
{
    BImage src(1, 6, 5, 3, 2, true, 2), dst(1, 6, 5, 3, 2, false, 2);
    pattern(src);
    QRect rect;
    ASSERT_TRUE(dst.scale(&src, rect));
    EXPECT_EQ(rect, QRect(0, 0, 6, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(at(dst, x, y, 2), at(src, x, y, 2));
}

TEST(Scaling, HalvingAveragesBlocks)
{
    BImage src(1, 4, 4, 3, 2, true, 2), dst(1, 2, 2, 3, 2, true, 2);
    src.clear(0, 0, 0);
    // Each 2 x 2 block has the mean (100 + 200 + 300 + 400) / 4 = 250, while plain subsampling
    // would return one of the four values.
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx) {
            at(src, 2 * bx, 2 * by) = 100;
            at(src, 2 * bx + 1, 2 * by) = 200;
            at(src, 2 * bx, 2 * by + 1) = 300;
            at(src, 2 * bx + 1, 2 * by + 1) = 400;
        }
    QRect rect;
    ASSERT_TRUE(dst.scale(&src, rect));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(at(dst, x, y), 250);
}

TEST(Scaling, AreaAveragingKeepsFlatAndRespectsTheRect)
{
    BImage src(1, 3000, 3, 3, 2, true, 1), dst(1, 1000, 1, 3, 2, true, 1);
    src.clear(4242, 4242, 4242);
    QRect rect;
    BImage::pnmscale(src, dst, rect); // wider than 2048: SCALE 2048
    for (int x = 0; x < 1000; ++x)
        ASSERT_EQ(at(dst, x, 0), 4242) << x;
    BImage small(1, 10, 10, 3, 2, true, 2), out(1, 2, 2, 3, 2, true, 2);
    pattern(small);
    // The part is as large as the destination, so nothing is averaged and the samples must be
    // those from (4, 4) on, not from the corner.
    QRect part(4, 4, 2, 2);
    BImage::pnmscale(small, out, part);
    EXPECT_EQ(at(out, 0, 0), at(small, 4, 4));
    EXPECT_EQ(at(out, 1, 1), at(small, 5, 5));
}

TEST(Scaling, SmallerWidthUsesAreaAveragingEvenWhenTaller)
{
    BImage src(1, 8, 4, 3, 2, true, 2), a(1, 4, 8, 3, 2, true, 2), b(1, 4, 8, 3, 2, true, 2);
    pattern(src);
    QRect rect(0, 0, 8, 4);
    ASSERT_TRUE(a.scale(&src, rect));
    // A second rectangle keeps the direct call independent of what scale may write into the first.
    QRect rect2(0, 0, 8, 4);
    BImage::pnmscale(src, b, rect2);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(a, x, y), at(b, x, y));
}

TEST(Scaling, BicubicEnlargementKeepsSourceSamplesAtWholePositions)
{
    // The factors are 3 and 2, so source sample (x, y) falls exactly on (3x, 2y), where
    // interpolation must not change it.
    BImage src(1, 5, 4, 3, 2, true, 4), dst(1, 15, 8, 3, 2, true, 4);
    pattern(src);
    QRect rect;
    ASSERT_TRUE(dst.scale(&src, rect));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(at(dst, 3 * x, 2 * y, c), at(src, x, y, c)) << x << "," << y;
    // Between samples the cubic lies between its neighbours on a linear ramp.
    EXPECT_GT(at(dst, 1, 0), at(src, 0, 0));
    EXPECT_LT(at(dst, 1, 0), at(src, 1, 0));
}

TEST(Scaling, OlderScalersAgreeOnWholePositions)
{
    BImage src(1, 4, 4, 3, 2, true, 4), dst(1, 8, 8, 3, 2, true, 4), bil(1, 8, 8, 3, 2, true, 4);
    pattern(src);
    EXPECT_EQ(cube(&src, &dst, QRect()), 1);
    EXPECT_EQ(at(dst, 2, 2), at(src, 1, 1));
    QRect none;
    bil.oldscale(&src, none);
    EXPECT_EQ(at(bil, 2, 2), at(src, 1, 1));
    // Column 3 is source position 1.5, midway between 1100 and 1200, which gives 1150.
    EXPECT_EQ(at(bil, 3, 2), (at(src, 1, 1) + at(src, 2, 1)) / 2);
    // A rectangle empty in either direction is the whole source too.
    for (const QRect& empty : {QRect(0, 0, 0, 4), QRect(0, 0, 4, 0)}) {
        // A new image for each rectangle keeps results of the previous pass from satisfying the
        // comparison.
        BImage again(1, 8, 8, 3, 2, true, 4);
        QRect r = empty;
        again.oldscale(&src, r);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(at(again, x, y), at(bil, x, y)) << x << "," << y << " of " << empty.width() << "x" << empty.height();
    }
}

TEST(Rotation, QuarterTurns)
{
    BImage src(1, 3, 2, 3, 2, true, 1);
    pattern(src);
    BImage ccw(1, 2, 3, 3, 2, true, 1), cw(1, 2, 3, 3, 2, true, 1), half(1, 3, 2, 3, 2, true, 1);
    ASSERT_TRUE(ccw.rotate(&src, 1, -1));
    // With a 3 x 2 source, one turn sends (x, y) to (y, 2 - x), and three turns send it to (1 - y,
    // x).
    EXPECT_EQ(at(ccw, 0, 2), at(src, 0, 0));
    EXPECT_EQ(at(ccw, 1, 0), at(src, 2, 1));
    ASSERT_TRUE(cw.rotate(&src, 3, -1));
    EXPECT_EQ(at(cw, 1, 0), at(src, 0, 0));
    ASSERT_TRUE(half.rotate(&src, 2, -1));
    EXPECT_EQ(at(half, 2, 1), at(src, 0, 0));
    half.clear(9, 9, 9);
    // Four turns succeed without writing: the 9 from the clear stays, although the source holds 0
    // there.
    EXPECT_TRUE(half.rotate(&src, 4, -1));
    EXPECT_EQ(at(half, 0, 0), 9);
    EXPECT_FALSE(half.rotate(&src, 1, -1)); // sizes do not match a quarter turn
    // The size fits a quarter turn here, so the refusal comes from the differing layout.
    BImage inter(1, 2, 3, 3, 2, false, 1);
    EXPECT_FALSE(inter.rotate(&src, 1, -1));
}

TEST(Rotation, ByZeroAngle)
{
    BImage src(1, 8, 6, 3, 2, true, 2), dst(1, 8, 6, 3, 2, true, 2);
    pattern(src);
    dst.rotateAngle(&src, 0.0f, QRect(0, 0, 8, 6), nullptr);
    // The last column and row receive 2047 instead of a source sample, even at angle 0; the source
    // has 700 at (7, 0).
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(at(dst, 7, y), 2047);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(at(dst, x, 5), 2047);
    for (int y = 3; y < 5; ++y)
        for (int x = 4; x < 7; ++x)
            EXPECT_EQ(at(dst, x, y), at(src, x, y)) << x << "," << y;
    // Left of the centre the truncated negative coordinate mixes in 1/16 of the neighbour.
    EXPECT_NE(at(dst, 2, 3), at(src, 2, 3));
    // The flag is set before the call, so the rotation must leave the cleared pixel at 1.
    volatile bool abort = true;
    dst.clear(1, 1, 1);
    dst.rotateAngle(&src, 0.3f, QRect(0, 0, 8, 6), &abort);
    EXPECT_EQ(at(dst, 3, 3), 1);
}
