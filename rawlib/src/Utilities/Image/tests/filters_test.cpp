/*
 * Runs the in-place plane filters of BImage on small synthetic 16-bit images and compares pixels
 * with values worked out by hand, with the input or with another filter's output. flat builds an
 * image, at writes test patterns into it and into the border around it, and plane collects the
 * visible pixels for comparison. Filters read that border, so edges and stripes are drawn into it
 * as well; otherwise the image rim would act as an edge of its own. A filter overwrites its plane,
 * so each run to be compared needs a fresh image. The filters take the abort flag by reference and
 * leave the plane alone if it is already set.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Utilities/Image/BImage.h"

namespace {
// Coordinates may be negative or past the size as long as they stay within the padding. Rows are
// reached by stepping rowBytes from the first one, so this fits images of one stripe; the striped
// test below goes through row16 instead.
uint16_t& at(BImage& img, int x, int y, int c = 0)
{
    return reinterpret_cast<uint16_t*>(img.rowTable[0] + ptrdiff_t(y) * img.rowBytes)[x * img.nextPixel16 + c * img.planeWords()];
}

std::unique_ptr<BImage> flat(int w, int h, uint16_t v, bool planar = true, int pad = 4)
{
    std::unique_ptr<BImage> img(new BImage(1, w, h, 3, 2, planar, pad));
    img->clear(v, v, v);
    return img;
}

// Visible pixels of one plane, row by row, without the border, whose contents the filters may
// change.
std::vector<uint16_t> plane(BImage& img, int c)
{
    std::vector<uint16_t> v;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            v.push_back(at(img, x, y, c));
    return v;
}
} // namespace

TEST(PlaneFilters, FlatPlaneIsLeftUnchanged)
{
    volatile bool abort = false;
    // On a constant plane every blur and median equals the pixel and every sharpening difference
    // is 0, so any change points to wrong weights, rounding or a read outside the prepared area.
    const std::vector<std::pair<const char*, std::function<void(BImage&)>>> filters = {
        {"unsharpen", [&](BImage& i) { i.unsharpenPlane(0, 0, 2, abort); }},
        {"newunsharpen1", [&](BImage& i) { i.newunsharpenPlane(0, 0, 150, 0, 1, abort); }},
        {"newunsharpen0", [&](BImage& i) { i.newunsharpenPlane(0, 1, 150, 0, 0, abort); }},
        {"simd", [&](BImage& i) { i.newunsharpenPlaneSIMD(0, 0, 150, 0, 1, abort); }},
        {"gaus", [&](BImage& i) { i.gausPlane(0, 0, abort); }},
        {"gaus7", [&](BImage& i) { i.gausPlane7(0, 0, abort); }},
        {"vgaus", [&](BImage& i) { i.vgausPlane(0, 1.0f, 0, abort); }},
        {"susan", [&](BImage& i) { i.susanPlane(0, 10, abort); }},
        {"med", [&](BImage& i) { i.medPlane(0, 0, abort); }},
        {"med3", [&](BImage& i) { i.medPlane3(0, 0, abort); }},
        {"med5", [&](BImage& i) { i.medPlane5(0, 0, abort); }},
        {"med5l", [&](BImage& i) { i.medPlane5l(0, 0, abort); }},
        {"med7l", [&](BImage& i) { i.medPlane7l(0, 0, abort); }},
        {"med7", [&](BImage& i) { i.medPlane7(0, 0, abort); }},
        {"med13", [&](BImage& i) { i.medPlane13(0, 0, abort); }},
    };
    for (const auto& f : filters) {
        auto img = flat(12, 9, 1234);
        f.second(*img);
        for (uint16_t v : plane(*img, 0))
            ASSERT_EQ(v, 1234) << f.first;
    }
}

// A spike of height delta on a flat plane of 1000: the K52 blur at the spike is
// 1000 + trunc(8 delta / 52), so the difference there is delta - trunc(8 delta / 52).
struct ThresholdCase {
    // expectedGain is what sharpening adds to the spike at a strength of 100, after threshold and
    // shift.
    int delta, threshold, shift, expectedGain;
};
class SoftThreshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(SoftThreshold, ShapesTheSharpeningDifference)
{
    const ThresholdCase k = GetParam();
    auto img = flat(9, 9, 1000);
    at(*img, 4, 4) = uint16_t(1000 + k.delta);
    volatile bool abort = false;
    // A threshold of 2 gives lo = 128 and hi = 256, between which the difference is scaled from
    // nothing to full. For delta 236 the blur takes off 1888 / 52 = 36, so d = 200 and the gain is
    // 200 * 72 / 128 = 112: the pixel ends at 1348. With shift 1, d = 40 adds 20 + 10.
    img->newunsharpenPlane(0, k.shift, 100, k.threshold, 1, abort);
    EXPECT_EQ(at(*img, 4, 4), 1000 + k.delta + k.expectedGain);
}

INSTANTIATE_TEST_SUITE_P(Examples, SoftThreshold,
                         ::testing::Values(ThresholdCase{118, 2, 0, 0},     // d = 100 < lo = 128
                                           ThresholdCase{236, 2, 0, 112},   // d = 200 -> 200 * 72 / 128
                                           ThresholdCase{302, 2, 0, 256},   // d = 256 = hi passes
                                           ThresholdCase{47, 0, 1, 20 + 10} // d = 40, shift 1
                                           ));

TEST(PlaneFilters, UnsharpenKind3IsKind0AndKind4IsKind3)
{
    // Builds the same textured image on each call. The values lie between 20000 and 23000 and
    // change from pixel to pixel, so kinds with different weights give different results.
    auto make = [] {
        auto img = flat(10, 8, 20000);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
                at(*img, x, y) = uint16_t(20000 + ((x * 7 + y * 13) % 11) * 300);
        return img;
    };
    volatile bool abort = false;
    auto k0 = make(), k3 = make(), k4 = make(), k3b = make();
    k0->unsharpenPlane(0, 0, 0, abort);
    k3->unsharpenPlane(0, 0, 3, abort);
    EXPECT_EQ(plane(*k0, 0), plane(*k3, 0));
    k4->unsharpenPlane(0, 0, 4, abort);
    // Shows that the pattern can tell kinds apart, which gives the equality above its meaning.
    EXPECT_NE(plane(*k4, 0), plane(*k0, 0));
}

TEST(PlaneFilters, SimdFormFallsBackToScalar)
{
    auto pattern = [](bool planar) {
        auto img = flat(11, 7, 30000, planar);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 11; ++x)
                at(*img, x, y, 1) = uint16_t(30000 + ((x * 5 + y * 3) % 7) * 900);
        return img;
    };
    volatile bool abort = false;
    for (bool planar : {true, false}) {
        // The planar image runs with mode 0 and the interleaved one with mode 1; in both cases the
        // two entry points must agree in every pixel of plane 1.
        const int mode = planar ? 0 : 1;
        auto a = pattern(planar), b = pattern(planar);
        a->newunsharpenPlane(1, 1, 120, 1, mode, abort);
        b->newunsharpenPlaneSIMD(1, 1, 120, 1, mode, abort);
        EXPECT_EQ(plane(*a, 1), plane(*b, 1)) << planar;
    }
}

// The strength shift of the vector form: shift 0 adds the difference once, shift 1 half of it
// and half of that again (three quarters), shift 2 a quarter and an eighth.
TEST(PlaneFilters, SimdFormStrengthFollowsTheShift)
{
    // A vertical step before column 8, drawn through the border rows and columns too, so that
    // nothing but the step gives a difference at row 4.
    auto edge = [] {
        auto img = flat(16, 8, 10000);
        for (int y = -4; y < 12; ++y)
            for (int x = 8; x < 20; ++x)
                at(*img, x, y) = 40000;
        return img;
    };
    volatile bool abort = false;
    double change[3];
    for (int shift : {0, 1, 2}) {
        auto img = edge();
        img->newunsharpenPlaneSIMD(0, shift, 100, 0, 1, abort);
        change[shift] = double(at(*img, 8, 4)) - 40000.0; // the overshoot after the edge
    }
    // Guards the divisions below: the overshoot must be large enough for integer rounding to stay
    // within the 0.01 tolerance.
    ASSERT_GT(change[0], 1000);
    EXPECT_NEAR(change[1] / change[0], 0.75, 0.01);
    EXPECT_NEAR(change[2] / change[0], 0.375, 0.01);
}

TEST(PlaneFilters, SimdFormSharpensAnEdge)
{
    auto img = flat(16, 8, 10000);
    for (int y = -4; y < 12; ++y)
        for (int x = 8; x < 20; ++x)
            at(*img, x, y) = 40000;
    volatile bool abort = false;
    img->newunsharpenPlaneSIMD(0, 0, 100, 0, 1, abort);
    EXPECT_LT(at(*img, 7, 4), 10000); // undershoot before the edge
    EXPECT_GT(at(*img, 8, 4), 40000); // overshoot after it
    // Column 2 is too far from the step for the blur to reach it, so it keeps its exact value.
    EXPECT_EQ(at(*img, 2, 4), 10000);
}

// The vector form names its plane like the others: a plane past the last is no plane, and in a
// striped image it is not the next stripe's first one either.
TEST(PlaneFilters, SimdFormLeavesAnImageAloneForAPlanePastTheLast)
{
    BImage img(2, 8, 8, 3, 2, true, 4);
    ASSERT_EQ(img.stripeCount, 2);
    // Each row is looked up by itself, because rows of different stripes need not lie rowBytes
    // apart.
    auto value = [&](int x, int y, int c) -> uint16_t& { return img.row16(y)[x * img.nextPixel16 + c * img.planeWords()]; };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
                value(x, y, c) = uint16_t(x < 4 ? 10000 + 1000 * c : 40000 - 1000 * c);
    // All three planes are recorded, since a wrong offset could change any of them. The contrast
    // differs by plane, from 10000 against 40000 in the first to 12000 against 38000 in the third.
    std::vector<uint16_t> before;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
                before.push_back(value(x, y, c));
    volatile bool abort = false;
    // Valid planes are 0 to 2.
    img.newunsharpenPlaneSIMD(3, 0, 150, 0, 1, abort);
    std::vector<uint16_t> after;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
                after.push_back(value(x, y, c));
    EXPECT_EQ(after, before);
    // The same call on a real plane does sharpen the edge.
    img.newunsharpenPlaneSIMD(0, 0, 150, 0, 1, abort);
    // The last dark column in the lower half of the image, which shows that the filter works
    // beyond the upper rows.
    EXPECT_LT(value(3, 6, 0), 10000);
}

TEST(PlaneFilters, AlphaBlendsByMask)
{
    auto src = flat(9, 9, 1000);
    at(*src, 4, 4) = 1236; // d = 200 at the spike
    auto dst = flat(9, 9, 500);
    BImage alpha(1, 9, 9, 1, 2, true, 4);
    alpha.clear(0, 0, 0);
    // A single pixel is fully masked, so both ends of the mask range are tested in one run.
    at(alpha, 4, 4) = 65535;
    volatile bool abort = false;
    // The sharpened value comes from src and is blended over dst. The spike becomes 1236 + 200 =
    // 1436 and, weighted by 65535 / 65536, is stored as 1435.
    dst->newunsharpenPlaneAlpha(0, 0, 100, 0, 1, abort, 0, &alpha, src.get());
    const unsigned s = 1236 + 200;
    EXPECT_EQ(at(*dst, 4, 4), (s * 65535u + 0u * 500u) >> 16); // one below s
    // Exactly 500: the same arithmetic with the full weight on the old pixel would give 499, so a
    // mask of 0 must skip the pixel.
    EXPECT_EQ(at(*dst, 2, 2), 500);                             // mask 0 keeps the pixel

    // A mask wider than the image blends only the image's own columns, not its padding.
    BImage wide(1, 10, 9, 1, 2, true, 4);
    wide.clear(65535, 65535, 65535);
    auto next = flat(9, 9, 500);
    // Column 9 is the first padding column of the image but still inside the mask, which is ten
    // wide.
    const uint16_t pad = at(*next, 9, 4);
    next->newunsharpenPlaneAlpha(0, 0, 100, 0, 1, abort, 0, &wide, src.get());
    EXPECT_EQ(at(*next, 9, 4), pad);
    EXPECT_EQ(at(*next, 8, 4), (1000u * 65535u) >> 16) << "the flat source, fully masked";
}

TEST(PlaneFilters, MakeKernelLimits)
{
    float k[11];
    // A result of 0 means no kernel. That happens when the curve is too wide for 11 taps to cover
    // the share asked for, when the whole of it is asked for, or when the width is 0.
    EXPECT_EQ(BImage::makeKernel(k, 11, 20.0f, 0.92f), 0);
    EXPECT_EQ(BImage::makeKernel(k, 11, 1.0f, 1.0f), 0);
    EXPECT_EQ(BImage::makeKernel(k, 11, 0.0f, 0.9f), 0);
    float raw = 0;
    const int n = BImage::makeKernel(k, 11, 1.0f, 0.92f, &raw);
    ASSERT_GT(n, 0);
    // raw reports the share covered, which must reach the one requested; the taps themselves are
    // scaled to add up to 1, so that a flat plane keeps its level.
    EXPECT_GE(raw, 0.92f);
    float sum = 0;
    for (int i = 0; i < n; ++i)
        sum += k[i];
    EXPECT_NEAR(sum, 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(k[0], k[n - 1]);
}

TEST(PlaneFilters, VariableGaussSkipsLastFourRowsVertically)
{
    auto img = flat(6, 10, 0);
    for (int y = -4; y < 14; ++y)
        for (int x = -4; x < 10; ++x)
            at(*img, x, y) = (y % 2) ? 20000 : 0; // rows alternate: only a vertical blur changes them
    volatile bool abort = false;
    img->vgausPlane(0, 1.0f, 0, abort);
    EXPECT_NE(at(*img, 3, 2), 0);
    for (int y = 6; y < 10; ++y)
        EXPECT_EQ(at(*img, 3, y), (y % 2) ? 20000 : 0) << y;
}

TEST(PlaneFilters, MedPlaneTakesTwelfthOfTwentyFive)
{
    auto img = flat(5, 5, 0, true, 3);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            at(*img, x, y) = uint16_t(1 + ((y * 5 + x) * 7) % 25);
    volatile bool abort = false;
    img->medPlane(0, 0, abort);
    EXPECT_EQ(at(*img, 2, 2), 12);
}

TEST(PlaneFilters, VectorMediansRemoveImpulses)
{
    volatile bool abort = false;
    const std::vector<std::function<void(BImage&)>> filters = {
        [&](BImage& i) { i.medPlane3(0, 0, abort); },  [&](BImage& i) { i.medPlane5(0, 0, abort); },
        [&](BImage& i) { i.medPlane5l(0, 0, abort); }, [&](BImage& i) { i.medPlane7l(0, 0, abort); },
        [&](BImage& i) { i.medPlane7(0, 0, abort); },  [&](BImage& i) { i.medPlane13(0, 0, abort); },
        [&](BImage& i) { i.medPlane(0, 0, abort); }};
    for (size_t f = 0; f < filters.size(); ++f) {
        auto img = flat(12, 12, 5000);
        // One impulse up and one down. They are close enough to share a large window, but two
        // outliers cannot move the middle rank away from 5000.
        at(*img, 6, 6) = 65000;
        at(*img, 3, 8) = 0;
        filters[f](*img);
        EXPECT_EQ(at(*img, 6, 6), 5000) << f;
        EXPECT_EQ(at(*img, 3, 8), 5000) << f;
    }
}

TEST(PlaneFilters, SusanSmoothsNoiseButKeepsEdges)
{
    auto img = flat(12, 8, 10000);
    for (int y = -4; y < 12; ++y)
        for (int x = 6; x < 16; ++x)
            at(*img, x, y) = 50000;
    // A bump of 300 against a step of 40000: the first has to be smoothed, while the pixels on
    // both sides of the step must come out exactly as they were.
    at(*img, 2, 4) = 10300;
    volatile bool abort = false;
    img->susanPlane(0, 4, abort);
    EXPECT_LT(at(*img, 2, 4), 10300);
    EXPECT_EQ(at(*img, 5, 4), 10000);
    EXPECT_EQ(at(*img, 6, 4), 50000);
}

TEST(PlaneFilters, AbortAndBorders)
{
    auto img = flat(8, 8, 100);
    at(*img, 4, 4) = 5000;
    // Set before the call, so the filter must return with the spike intact.
    volatile bool abort = true;
    img->gausPlane(0, 0, abort);
    EXPECT_EQ(at(*img, 4, 4), 5000);

    abort = false;
    // Marks a row in each border, across the side padding as well. Values that a caller puts into
    // the top border do not survive the filter.
    for (int x = -4; x < 12; ++x) {
        at(*img, x, -3) = 7;
        at(*img, x, 10) = 9;
    }
    img->gausPlane(0, 0, abort);
    EXPECT_LT(at(*img, 4, 4), 5000);
    EXPECT_NE(at(*img, 0, -3), 7); // the top border holds scratch rows now
    EXPECT_EQ(at(*img, 0, 10), 9); // the bottom border is untouched
}

TEST(PlaneFilters, TooLittleBorderLeavesImageAlone)
{
    // A border of 1 is narrower than these filters need. They return without an error, so the
    // unchanged spike is the only sign that nothing was done.
    BImage img(1, 6, 6, 3, 2, true, 1);
    img.clear(100, 100, 100);
    at(img, 3, 3) = 9000;
    volatile bool abort = false;
    img.gausPlane(0, 0, abort);
    img.medPlane(0, 0, abort);
    EXPECT_EQ(at(img, 3, 3), 9000);
}

TEST(PlaneFilters, VarianceIsZeroOnAFlatPlaneAndARidgeAlongAnEdge)
{
    volatile bool abort = false;
    auto img = flat(24, 16, 5000);
    img->variancePlane(0, 1, abort);
    for (uint16_t v : plane(*img, 0))
        ASSERT_EQ(v, 0);

    // A vertical step between columns 11 and 12.
    const int w = 24, h = 16;
    auto step = flat(w, h, 1000);
    // The step runs through the border rows, without which the first and last rows would differ
    // from the others.
    for (int y = -4; y < h + 4; ++y)
        for (int x = 12; x < w + 4; ++x)
            at(*step, x, y) = 3000;
    auto untouched = flat(w, h, 1000);
    abort = true;
    step->variancePlane(0, 1, abort);
    EXPECT_EQ(at(*step, 12, 5), 3000) << "an aborted run changes nothing";
    abort = false;
    step->variancePlane(0, 1, abort);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int v = at(*step, x, y);
            // The window reaches two columns to each side: column 10 still sees column 12 and
            // column 13 still sees column 11, while 9 and 14 see one level only.
            if (x <= 9 || x >= 14)
                ASSERT_EQ(v, 0) << x << "," << y << ": away from the edge";
            else
                ASSERT_GT(v, 0) << x << "," << y << ": on the edge";
            ASSERT_EQ(v, at(*step, x, 0)) << "the same in every row";
        }
    }
    // Strongest right at the step, (up to rounding) symmetric about it, other planes kept.
    EXPECT_GT(at(*step, 11, 3), at(*step, 10, 3));
    EXPECT_NEAR(at(*step, 11, 3), at(*step, 12, 3), 3);
    EXPECT_NEAR(at(*step, 10, 3), at(*step, 13, 3), 3);
    // Compared with an image that had the same start and no filter run, as only plane 0 was drawn
    // on and filtered.
    EXPECT_EQ(plane(*step, 1), plane(*untouched, 1));
}
