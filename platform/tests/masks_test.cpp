// Local masks (primitive, unit and full masks) and the crop and angle geometry.
#include <gtest/gtest.h>

#include "MaskDrawing.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Buffer = std::unique_ptr<unsigned char, decltype(&std::free)>;

LMVMask Mask(int type)
{
    LMVMask m{};
    m.type = type;
    m.centerX = 0.5f;
    m.centerY = 0.5f;
    return m;
}

TEST(Masks, QuarterTurns)
{
    struct Case {
        float degrees;
        int turns;
        bool swap;
    } cases[] = {{-90, 3, true}, {360, 4, false}, {45, 0, false}, {90, 1, true}, {450, 1, true}, {180, 2, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(getNum90Rotations(c.degrees), c.turns) << c.degrees;
        EXPECT_EQ(needSwapWH(c.degrees), c.swap) << c.degrees;
    }
}

TEST(Masks, AllAndInvertedAll)
{
    LMVCOREMask m{Mask(MASK_ALL)};
    int stride = 0;
    Buffer full(allocMask(40, 30, &m, &stride), &std::free);
    ASSERT_EQ(stride, 40);
    for (int i = 0; i < 40 * 30; ++i)
        ASSERT_EQ(full.get()[i], 255) << i;

    // Through the blend: MASK_ALL shows the layer everywhere, inverted nowhere.
    std::vector<uint8_t> corrected(40 * 30 * 3, 200), target(40 * 30 * 3, 10);
    blendWithMask(corrected.data(), target.data(), 120, 40, 30, false, false, false, &m);
    EXPECT_EQ(target[0], 200);
    EXPECT_EQ(target.back(), 200);
    std::fill(target.begin(), target.end(), 10);
    m.mask.invert = true;
    blendWithMask(corrected.data(), target.data(), 120, 40, 30, false, false, false, &m);
    EXPECT_EQ(target[0], 10);
    EXPECT_EQ(target.back(), 10);
}

TEST(Masks, TopBandFadesBelowTheMiddle)
{
    LMVMask m = Mask(MASK_TOP);
    m.height = 0;
    m.feather = 0.1f;
    float scale = 0;
    Buffer prim(allocPrimitiveMask(&m, 1.0f, &scale, 1024), &std::free);
    EXPECT_FLOAT_EQ(scale, 1.5f);  // square canvas: 1 x 1.5, so the band is drawn narrower
    // first = 512; fade = floor(1024 * 0.1 / 1.5) = 68.
    EXPECT_EQ(prim.get()[511 * 1024], 255);
    EXPECT_EQ(prim.get()[512 * 1024], 255);
    EXPECT_EQ(prim.get()[(512 + 34) * 1024], 255 - 34 * 255 / 68);
    EXPECT_EQ(prim.get()[(512 + 68) * 1024], 0);

    LMVCOREMask core{m};
    int stride = 0;
    Buffer full(allocMask(200, 200, &core, &stride), &std::free);
    EXPECT_EQ(full.get()[10 * 200 + 100], 255);  // upper part
    EXPECT_EQ(full.get()[90 * 200 + 100], 255);
    EXPECT_EQ(full.get()[190 * 200 + 100], 0);   // lower part
    // The fade lies just below the middle: within a tenth of the height.
    EXPECT_GT(full.get()[110 * 200 + 100], 0);
    EXPECT_LT(full.get()[110 * 200 + 100], 255);
    EXPECT_EQ(full.get()[125 * 200 + 100], 0);
}

TEST(Masks, HardEdgedDiscShowsTheLayerInside)
{
    LMVMask m = Mask(MASK_RADIAL);
    m.width = 0.5f;
    m.height = 0.5f;
    LMVCOREMask core{m};
    int stride = 0;
    Buffer full(allocMask(300, 300, &core, &stride), &std::free);
    EXPECT_EQ(full.get()[150 * 300 + 150], 0);  // inside: 0, shown after the radial inversion
    EXPECT_EQ(full.get()[5 * 300 + 5], 255);
    std::vector<uint8_t> corrected(300 * 300 * 3, 200), target(300 * 300 * 3, 10);
    blendWithMask(corrected.data(), target.data(), 900, 300, 300, false, false, false, &core);
    EXPECT_EQ(target[(150 * 300 + 150) * 3], 200);
    EXPECT_EQ(target[(5 * 300 + 5) * 3], 10);
    EXPECT_EQ(target[(150 * 300 + 80) * 3], 200);   // radius 75 px: x = 80 is inside
    EXPECT_EQ(target[(150 * 300 + 70) * 3], 10);    // x = 70 outside
}

TEST(Masks, Transparency)
{
    LMVMask top = Mask(MASK_TOP);
    top.height = 0.4f;
    top.transparency = 0.25f;
    float scale = 0;
    Buffer a(allocPrimitiveMask(&top, 1.0f, &scale, 64), &std::free);
    EXPECT_EQ(a.get()[0], 191);
    LMVMask disc = Mask(MASK_RADIAL);
    disc.width = disc.height = 0.5f;
    disc.transparency = 0.25f;
    Buffer b(allocPrimitiveMask(&disc, 1.0f, &scale, 64), &std::free);
    EXPECT_EQ(b.get()[32 * 64 + 32], 63);
    EXPECT_EQ(b.get()[0], 255);
}

// A rounded rectangle on a 64-pixel canvas: rows and columns 16..47, fading over F pixels at
// each side and, in a corner square, by the distance from the nearest corner circle's centre.
TEST(Masks, RoundedRectangleFadesAtItsSidesAndCorners)
{
    struct Pixel {
        int x, y, value;
    };
    struct Case {
        float radius, feather;  // R = 64 * radius, F = 64 * feather
        std::vector<Pixel> pixels;
    } cases[] = {
        // R 8, F 4: centres at 24 and 40.
        {0.125f, 0.0625f,
         {{5, 5, 255}, {15, 30, 255}, {48, 30, 255}, {30, 15, 255}, {30, 48, 255},  // outside
          {30, 16, 255}, {30, 17, 192}, {30, 19, 64}, {30, 20, 0},                   // top band
          {30, 47, 192}, {30, 45, 64}, {30, 44, 0},                                  // bottom band
          {16, 30, 255}, {17, 30, 192}, {20, 30, 0},                                 // left side
          {47, 30, 191}, {45, 30, 63}, {44, 30, 0},                                  // right side
          {32, 32, 0},                                                               // inside
          {18, 18, 255}, {20, 20, 105}, {22, 22, 0},                                 // corners
          {43, 20, 63}, {20, 43, 63}, {43, 43, 15}, {46, 46, 255}}},
        // R 20, wider than half the rectangle: every pixel lies in a corner square, and the
        // centre is the left (top) one only strictly before it.
        {0.3125f, 0.25f, {{35, 20, 191}, {36, 20, 221}, {20, 35, 191}, {20, 36, 221}, {32, 32, 26}, {16, 16, 255}}},
    };
    for (const Case& c : cases) {
        LMVMask m = Mask(MASK_ROUNDRECT);
        m.width = m.height = 0.5f;
        m.radius = c.radius;
        m.feather = c.feather;
        float scale = 0;
        Buffer mask(allocPrimitiveMask(&m, 1.0f, &scale, 64), &std::free);
        EXPECT_EQ(scale, 1.0f);
        for (const Pixel& p : c.pixels)
            EXPECT_EQ(int(mask.get()[p.y * 64 + p.x]), p.value)
                << "radius " << c.radius << " at (" << p.x << ", " << p.y << ")";
    }
}

TEST(Masks, QuarterTurnOfTheCropSwapsTheUnitMask)
{
    LMVMask m = Mask(MASK_TOP);
    m.height = 0;
    float scale = 1;
    Buffer prim(allocPrimitiveMask(&m, 2.0f, &scale, 256), &std::free);
    LMVCropSettings crop;
    CropSettings_Init(&crop);
    int w = 0, h = 0;
    Buffer plain(allocUnitMask(&m, prim.get(), 2.0f, scale, &crop, &w, &h, 256, 2), &std::free);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 256);
    crop.crop_alpha = 90;
    Buffer turned(allocUnitMask(&m, prim.get(), 2.0f, scale, &crop, &w, &h, 256, 2), &std::free);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 512);
    // The band at the top of the view lies at the left after a counter-clockwise quarter turn.
    EXPECT_EQ(turned.get()[256 * 256 + 10], 255);
    EXPECT_EQ(turned.get()[256 * 256 + 245], 0);
}

TEST(Masks, CropGeometry)
{
    LMVCropSettings crop;
    CropSettings_Init(&crop);
    EXPECT_EQ(CropSettings_GetNumberOf90Rotations(&crop), 0);
    crop.crop_center_x = 0.9f;
    crop.crop_w = 0.5f;
    crop.crop_h = 0.5f;
    const LMV_RECT r = CropSettings_GetBoundingRect(&crop, 100, 80);
    EXPECT_EQ(r.x, 65);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.width, 35);  // limited to the image
    EXPECT_EQ(r.height, 40);

    Matrix2d m(10, 10);
    m.rotate(90);
    const LMV_POINT_F p = m.flipRotatePoint({5, 5}, {8, 5});
    EXPECT_NEAR(p.x, 5, 1e-5);
    EXPECT_NEAR(p.y, 8, 1e-5);
    m.flip(true);
    const LMV_POINT_F q = m.flipRotatePoint({0, 0}, {20, 0});
    EXPECT_EQ(q.x, 0);  // clamped
    EXPECT_EQ(q.y, 0);

    const float in[5] = {1, 2, 3, 4, 5}, k[3] = {1, 1, 2};
    float out[5] = {};
    convolve_naive(in, out, 5, k, 3, true);
    EXPECT_FLOAT_EQ(out[0], (1 * 2 + 1 * 1 + 2 * 1) / 4.0f);
    EXPECT_FLOAT_EQ(out[2], (2 * 2 + 3 * 1 + 4 * 1) / 4.0f);
    float valid[3] = {};
    convolve_naive(in, valid, 5, k, 3, false);
    EXPECT_FLOAT_EQ(valid[0], (1 * 2 + 2 * 1 + 3 * 1) / 4.0f);
}

}  // namespace

namespace {

TEST(Masks, MalformedMasksAndCropsDrawWithoutHarm)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int type : {MASK_RADIAL, MASK_TOP, MASK_BOTTOM, MASK_ROUNDRECT})
        for (float bad : {nan, inf, -inf, 1e30f, 0.0f}) {
            LMVMask m = Mask(type);
            m.width = bad;
            m.height = bad;
            m.feather = bad;
            m.angle = bad;
            m.centerX = bad;
            float scale = 1;
            Buffer prim(allocPrimitiveMask(&m, bad, &scale, 64), &std::free);
            LMVCropSettings crop{false, false, 0, bad, bad, bad, 0.0f};
            int w = 0, h = 0;
            Buffer unit(allocUnitMask(&m, prim.get(), bad, scale, &crop, &w, &h, 64, 2), &std::free);
            ASSERT_GT(w, 0);
            int stride = 0;
            Buffer full(allocFullMask(20, 10, &crop, &m, unit.get(), w, h, &stride, nullptr), &std::free);
            EXPECT_EQ(stride, 20);
        }
}

}  // namespace

namespace {

// The stretched canvas a shape is drawn on may be as long as 16384 pixels, not one more: at the
// bound the shape is drawn (its centre shows the layer), past it nothing is (the mask stays
// closed), each way round and for both stretched shapes.
TEST(Masks, AStretchedShapesCanvasIsDrawnUpToItsLongestSideAndNotPast)
{
    constexpr int N = 256;
    struct Case {
        int type;
        float width, height, aspect;
        bool drawn;
    };
    const float atBound = 16384.0f / N, pastBound = 16385.0f / N;
    for (const Case& c : {Case{MASK_ROUNDRECT, 0.5f, 0.5f, atBound, true}, Case{MASK_ROUNDRECT, 0.5f, 0.5f, 1 / atBound, true},
                          Case{MASK_ROUNDRECT, 0.5f, 0.5f, pastBound, false},
                          Case{MASK_ROUNDRECT, 0.5f, 0.5f, 1 / pastBound, false},
                          Case{MASK_RADIAL, 0.5f, 0.5f / atBound, 1, true}, Case{MASK_RADIAL, 0.5f / atBound, 0.5f, 1, true},
                          Case{MASK_RADIAL, 0.5f, 0.5f / pastBound, 1, false},
                          Case{MASK_RADIAL, 0.5f / pastBound, 0.5f, 1, false}}) {
        SCOPED_TRACE(testing::Message() << (c.type == MASK_RADIAL ? "radial " : "rectangle ") << c.width << " x "
                                        << c.height << ", aspect " << c.aspect);
        LMVMask m = Mask(c.type);
        m.width = c.width;
        m.height = c.height;
        m.radius = 0.05f;
        m.feather = 0.05f;
        float scale = 0;
        Buffer mask(allocPrimitiveMask(&m, c.aspect, &scale, N), &std::free);
        ASSERT_EQ(scale, 1.0f);
        int open = 0;
        for (int i = 0; i < N * N; ++i)
            open += mask.get()[i] < 255 ? 1 : 0;
        const int centre = mask.get()[(N / 2) * N + N / 2];
        if (c.drawn) {
            EXPECT_LT(centre, 16);  // the canvas's resampling may leave a trace
            EXPECT_GT(open, 0);
        } else {
            EXPECT_EQ(centre, 255);
            EXPECT_EQ(open, 0);
        }
    }
}

}  // namespace

namespace {

// A stretched rounded rectangle is drawn with its short side at the mask's own size and only its
// long side scaled down: a hard edge across the short side stays a step from closed to open, and
// the shape keeps its height (width) in pixels. Drawn at less than the mask's size, the scaling up
// would blur that edge into grey rows.
TEST(Masks, AStretchedRectanglesEdgesAcrossItsShortSideStaySharp)
{
    constexpr int N = 64;
    for (const float aspect : {0.5f, 0.8f, 1.25f, 1.5f, 2.0f, 3.0f}) {
        SCOPED_TRACE(testing::Message() << "aspect " << aspect);
        LMVMask m = Mask(MASK_ROUNDRECT);
        m.width = m.height = 0.5f;
        m.radius = 0;
        m.feather = 0;
        float scale = 0;
        Buffer mask(allocPrimitiveMask(&m, aspect, &scale, N), &std::free);
        ASSERT_EQ(scale, 1.0f);
        // Across the short side: the middle column of a wide view, the middle row of a tall one.
        int closed = 0, open = 0;
        for (int i = 0; i < N; ++i) {
            const int v = aspect > 1 ? mask.get()[i * N + N / 2] : mask.get()[(N / 2) * N + i];
            EXPECT_TRUE(v == 0 || v == 255) << "at " << i << ": " << v;
            closed += v == 255;
            open += v == 0;
        }
        EXPECT_EQ(open + closed, N);
        EXPECT_NEAR(open, N / 2, 1);
    }
}

}  // namespace
