// The unified 8-bit kernel: level-and-tint arithmetic, the stored local-contrast map, tiling, and
// whole corrections of real photographs through the exported interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <functional>
#include <vector>

#include "Apply.h"
#include "AutoStrength.h"
#include "Calculate.h"
#include "Contrast.h"
#include "ContrastTask.h"
#include "Core.h"
#include "Curves.h"
#include "LMV.h"
#include "LmvDrivers.h"
#include "VibDrCVX.h"
#include "calc_test_photo.h"

namespace {

using calctest::Rgb8;

// A planar-free interleaved 8-bit image: 3 or 4 bytes a pixel, rows padded with a marker.
struct Image8 {
    int width, height, step, stride;
    std::vector<uint8_t> bytes;
    Image8(const Rgb8& src, int pixelBytes, int padding)
        : width(src.width), height(src.height), step(pixelBytes), stride(src.width * pixelBytes + padding)
    {
        bytes.assign((size_t)stride * height, 0xAB);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &bytes[(size_t)y * stride + x * step];
                const uint8_t* s = &src.rgb[((size_t)y * width + x) * 3];
                p[0] = s[0];
                p[1] = s[1];
                p[2] = s[2];
                if (step == 4)
                    p[3] = (uint8_t)(x * 7 + y * 13);
            }
    }
    LumivantImageTransfer view()
    {
        return LumivantImageTransfer{0, width, height, stride, step, &bytes[0], &bytes[1], &bytes[2]};
    }
    double mean() const
    {
        double sum = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    sum += bytes[(size_t)y * stride + x * step + c];
        return sum / ((double)width * height * 3);
    }
};

Rgb8 darkened(const Rgb8& src)
{
    Rgb8 d = src;
    for (uint8_t& v : d.rgb)
        v = (uint8_t)(v / 2);
    return d;
}

struct RecordDeleter {
    void operator()(LVIMAGEPARAM* p) const { FreeImageParam(p); }
};
using Record = std::unique_ptr<LVIMAGEPARAM, RecordDeleter>;

// A statistics record of an image, with the V8 data, as the analysis driver makes it.
Record analyse(const Rgb8& img, int threads = 1)
{
    calctest::Blob8 b(img);
    void* r = CalcImageBlobParam(&b.blob, 0x80, 1, nullptr, nullptr, threads);
    if ((uintptr_t)r <= 3)
        return Record(nullptr);
    auto* p = static_cast<LVIMAGEPARAM*>(r);
    Image8 copy(img, 3, 0);
    LumivantImageTransfer v = copy.view();
    LumivantImageData data{0, 3, v.iWidth, v.iHeight, v.iStride, v.iColumnStep, v.pRed, v.pGreen, v.pBlue};
    s_pre__calc_vibr_dynr_v7___adpt(&data, nullptr, p);
    return Record(p);
}

Record blankRecord(int width, int height)
{
    auto* p = static_cast<LVIMAGEPARAM*>(calloc(1, sizeof(LVIMAGEPARAM)));
    p->iWidth = width;
    p->iHeight = height;
    p->iWidthAligned = (width + 3) / 4 * 4;
    return Record(p);
}

// One call of the kernel in place with the settings the tests vary; everything else off.
struct Call {
    int tintOn = 0, tintMode = 1;
    float tintScale = 1.0f;
    int vibrancyOn = 0, percentileIndex = 0, strength = 50, contrastOn = 0;
    float contrastAmount = 0.5f;
    int skinOn = 0, curveKind = 2, biasMode = 4, dynamicRangeOn = 0;
    int highlightAmount = 0, highlightOn = 0;
    float mapScale = 1.0f;
    int tileX = 0, tileY = 0;
    int run(LumivantImageTransfer* v, LVIMAGEPARAM* p)
    {
        return ApplyImageUnifiedParam8(v, nullptr, p, tileX, tileY, mapScale, 1, tintOn, tintMode, tintScale,
                                       vibrancyOn, percentileIndex, 12, 0, 1, 100, &strength, contrastOn,
                                       contrastAmount, 0, 1.0f, skinOn, 0, 1.0f, 0, 0, 1.0f, 0, 1.0f, curveKind,
                                       biasMode, 1.0f, highlightAmount, highlightOn, dynamicRangeOn, 1, nullptr,
                                       nullptr);
    }
};

Rgb8 solid(int w, int h, int r, int g, int b)
{
    Rgb8 img{w, h, std::vector<uint8_t>((size_t)w * h * 3)};
    for (size_t i = 0; i < img.rgb.size(); i += 3) {
        img.rgb[i] = (uint8_t)r;
        img.rgb[i + 1] = (uint8_t)g;
        img.rgb[i + 2] = (uint8_t)b;
    }
    return img;
}

TEST(ChromaLimit, PullsOverflowTowardTheMid)
{
    struct Case {
        int in[3], out[3];
    } cases[] = {
        {{300, 100, 40}, {255, 124, 85}},  // mid 170, d 130, e 85
        {{255, 0, 10}, {255, 0, 10}},      // nothing above 255
        {{256, 256, 256}, {255, 255, 255}},  // d = 0: k = 0, every value at the mid, then capped
        {{400, -20, 100}, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        int v[3] = {c.in[0], c.in[1], c.in[2]};
        ChromaLimit(v);
        if (c.in[0] == 400) {  // mid 190, d 210, e 65: (255, 123.95 -> 123, 160.7 -> 160)... check the rule itself
            EXPECT_EQ(v[0], 255);
            EXPECT_EQ(v[1], (int)(190.0f + (-20.0f - 190.0f) * (65.0f / 210.0f)));
            EXPECT_EQ(v[2], (int)(190.0f + (100.0f - 190.0f) * (65.0f / 210.0f)));
            continue;
        }
        EXPECT_EQ(v[0], c.out[0]);
        EXPECT_EQ(v[1], c.out[1]);
        EXPECT_EQ(v[2], c.out[2]);
    }
}

TEST(Kernel8, PlainPassTintFactorsAndChromaLimit)
{
    Record p = blankRecord(2, 1);
    p->bTintFound[1] = 1;
    p->fTintGain[1][0] = 1.2f;
    p->fTintGain[1][1] = 1.0f;
    p->fTintGain[1][2] = 0.8f;
    Image8 img(solid(2, 1, 250, 100, 50), 3, 0);
    LumivantImageTransfer v = img.view();
    Call call;
    call.tintOn = 1;
    ASSERT_EQ(1, call.run(&v, p.get()));
    EXPECT_EQ(img.bytes[0], 255);
    EXPECT_EQ(img.bytes[1], 124);
    EXPECT_EQ(img.bytes[2], 85);

    // Tint on but no cast found for the mode: colours pass unchanged.
    p->bTintFound[1] = 0;
    Image8 same(solid(2, 1, 250, 100, 50), 3, 0);
    v = same.view();
    ASSERT_EQ(1, call.run(&v, p.get()));
    EXPECT_EQ(same.bytes[0], 250);
    EXPECT_EQ(same.bytes[1], 100);
    EXPECT_EQ(same.bytes[2], 50);
}

TEST(Kernel8, PercentilePassStretch)
{
    struct Case {
        int black, white, staticWhite, in, out;
    } cases[] = {
        {10, 245, 0, 100, (100 - 10) * 1085 / 1000},  // stretch 255/235: S = 1085
        {10, 245, 0, 5, 0},
        {10, 245, 0, 250, 255},
        {10, 245, 4, 100, (100 - 4 - 10) * 1085 / 1000},
        {100, 50, 0, 150, 50},  // white below black: no stretch, only the black level
        {80, 80, 0, 90, 10},    // white equal to black: the same, no division by zero
    };
    for (const Case& c : cases) {
        Record p = blankRecord(1, 1);
        p->iPercentileLevel[0][2] = c.black;
        p->iWhiteLevel[0] = c.white;
        p->iStaticWhite = c.staticWhite;
        Image8 img(solid(1, 1, c.in, c.in, c.in), 3, 0);
        LumivantImageTransfer v = img.view();
        Call call;
        call.vibrancyOn = 1;
        call.percentileIndex = 2;
        call.dynamicRangeOn = 1;
        ASSERT_EQ(1, call.run(&v, p.get()));
        EXPECT_EQ(img.bytes[0], c.out) << c.black << " " << c.white << " " << c.in;
    }
}

// The percentile pass with a tint: each channel is tinted by its own factor (gains 1.2, 1.0, 0.8
// about their mid 1.0: 1200, 1000, 800 thousandths) from the static white, then stretched from the
// black level (255 / 235: 1085 thousandths); a pixel one channel of which passes 255 is first
// pulled back by the chroma limit. Three and four bytes a pixel, red or blue first: the fourth
// byte is left alone.
TEST(Kernel8, PercentilePassTintsAndStretchesEachChannelOnItsOwn)
{
    for (int step : {3, 4})
        for (bool blueFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << step << " bytes a pixel" << (blueFirst ? ", blue first" : ""));
            Record p = blankRecord(2, 1);
            p->bTintFound[1] = 1;
            p->fTintGain[1][0] = 1.2f;
            p->fTintGain[1][1] = 1.0f;
            p->fTintGain[1][2] = 0.8f;
            for (int t : {0, 2}) {
                p->iPercentileLevel[t][2] = 10;
                p->iWhiteLevel[t] = 245;
            }
            p->iStaticWhite = 4;
            const int red = blueFirst ? 2 : 0, blue = blueFirst ? 0 : 2;
            Image8 img(blueFirst ? solid(2, 1, 140, 120, 100) : solid(2, 1, 100, 120, 140), step, 0);
            img.bytes[step + red] = 250;
            img.bytes[step + 1] = 100;
            img.bytes[step + blue] = 50;
            const std::vector<uint8_t> before = img.bytes;
            LumivantImageTransfer v = img.view();
            v.pRed = &img.bytes[red];
            v.pBlue = &img.bytes[blue];
            Call call;
            call.tintOn = 1;
            call.vibrancyOn = 1;
            call.percentileIndex = 2;
            call.dynamicRangeOn = 1;
            ASSERT_EQ(1, call.run(&v, p.get()));
            auto stretch = [](int t) { return std::clamp((t - 10) * 1085 / 1000, 0, 255); };
            EXPECT_EQ(img.bytes[red], stretch(96 * 1200 / 1000));
            EXPECT_EQ(img.bytes[1], stretch(116 * 1000 / 1000));
            EXPECT_EQ(img.bytes[blue], stretch(136 * 800 / 1000));
            int limited[3] = {246 * 1200 / 1000, 96 * 1000 / 1000, 46 * 800 / 1000};
            ASSERT_GT(limited[0], 255);
            ChromaLimit(limited);
            EXPECT_EQ(img.bytes[step + red], stretch(limited[0]));
            EXPECT_EQ(img.bytes[step + 1], stretch(limited[1]));
            EXPECT_EQ(img.bytes[step + blue], stretch(limited[2]));
            if (step == 4) {
                EXPECT_EQ(img.bytes[3], before[3]);
                EXPECT_EQ(img.bytes[7], before[7]);
            }
        }
}

TEST(Kernel8, MapIsStoredWithoutToneMappingInBiasModeFour)
{
    const Rgb8 photo = calctest::photo("chelsea.png");
    ASSERT_GT(photo.width, 0);
    Record p = blankRecord(photo.width, photo.height);
    Image8 img(photo, 3, 0);
    LumivantImageTransfer v = img.view();
    Call call;
    call.contrastOn = 1;
    call.strength = 100;
    ASSERT_EQ(1, call.run(&v, p.get()));
    EXPECT_EQ(p->bContrastMapReady, 1);
    ASSERT_NE(p->pContrastMap, nullptr);
    EXPECT_LT(p->lContrastLow, 0);
    EXPECT_GT(p->lContrastHigh, 0);
    EXPECT_EQ(p->lContrastLow % 32, 0);
    // No tint, no levels: the colours are those of the (empty) level pass.
    EXPECT_EQ(0, memcmp(img.bytes.data(), Image8(photo, 3, 0).bytes.data(), img.bytes.size()));

    // The bounds are the 1 % and 99 % points of the stored map: values >> 5 binned over -1275..1275,
    // bins summed from either end while the sum stays within a hundredth of the pixels.
    std::vector<int64_t> bins(2551, 0);
    const auto* map = static_cast<const int16_t*>(p->pContrastMap);
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            const int key = map[(size_t)y * p->iWidthAligned + x] >> 5;
            ++bins[key >= 1275 ? 2550 : key <= -1275 ? 0 : key + 1274];
        }
    const int64_t one = (int64_t)photo.width * photo.height / 100;
    int low = 0, high = 2550;
    for (int64_t sum = bins[0]; sum <= one && low < 2550;)
        sum += bins[++low];
    for (int64_t sum = bins[2550]; sum <= one && high > 0;)
        sum += bins[--high];
    EXPECT_EQ(p->lContrastLow, (int64_t)(low - 1275) * 32);
    EXPECT_EQ(p->lContrastHigh, (int64_t)(high - 1277) * 32);
}

// The coefficient takes half the radius in floating point: a 25-pixel side gives radius 5 and
// a = exp(-1 / 2.5), not exp(-1 / 2). A plane whose map is computed is smoothed with that a. On a
// line of 40000 pixels a lone bright pixel's smoothed deviation is below 8: the map takes 8 there.
TEST(Kernel8, MapCoefficientHalvesTheRadiusInFloatingPoint)
{
    const struct {
        int width;
        float a;
        bool spike;  // one bright pixel in the middle of a dark line, else a line of 20 and 200
    } cases[] = {{25, expf(-1.0f / 2.5f), false}, {40000, expf(-1.0f / 4000.0f), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const int W = c.width, W4 = (W + 3) / 4 * 4;
        Rgb8 line{W, 1, std::vector<uint8_t>((size_t)W * 3)};
        for (int x = 0; x < W; ++x) {
            const uint8_t v = c.spike ? (uint8_t)(x == W / 2 ? 255 : 0) : (uint8_t)(x % 2 ? 200 : 20);
            line.rgb[(size_t)x * 3] = line.rgb[(size_t)x * 3 + 1] = line.rgb[(size_t)x * 3 + 2] = v;
        }
        Record p = blankRecord(W, 1);
        Image8 img(line, 3, 0);
        LumivantImageTransfer v = img.view();
        Call call;
        call.contrastOn = 1;
        ASSERT_EQ(1, call.run(&v, p.get()));
        ASSERT_TRUE(p->pContrastMap);

        // The same map computed by hand with that a.
        std::vector<uint16_t> t((size_t)W);
        L1NormTable(c.a, W, nullptr, t.data());
        std::vector<int16_t> b((size_t)W4), M((size_t)W4), D((size_t)W4);
        for (int x = 0; x < W; ++x)
            b[(size_t)x] = (int16_t)(line.rgb[(size_t)x * 3] * 128);
        M = b;
        L1NormFilter16H(M.data(), W, 1, t.data(), c.a, 0, W4);
        for (int x = 0; x < W; ++x)
            D[(size_t)x] = (int16_t)abs(b[(size_t)x] - M[(size_t)x]);
        L1NormFilter16H(D.data(), W, 1, t.data(), c.a, 0, W4);
        if (c.spike) {
            ASSERT_LT(D[(size_t)W / 2], 8);
        }
        const auto* map = static_cast<const int16_t*>(p->pContrastMap);
        for (int x = 0; x < W; ++x) {
            const int d = D[(size_t)x] > 8 ? D[(size_t)x] : 8;
            ASSERT_EQ(map[x], (int16_t)((b[(size_t)x] - M[(size_t)x]) * d / 32640)) << x;
        }
        if (c.spike) {
            EXPECT_NE(map[W / 2], 0);
        }
    }
}

// Same kernel settings as the built-in preset 7 through the apply driver.
int applyDriver(Image8& img, LVIMAGEPARAM* p, int threads, float scale = 1.0f, int percentileIndex = 0)
{
    LumivantImageTransfer v = img.view();
    return ApplyImageParamMT(&v, p, scale, 1, 3, 1.0f, 1, percentileIndex, 0, 2, 100, 60, 1, 0.87f, 1, 12, 3, 1.0f, 50, 0, 1, 1.0f,
                             1, 0, 1.0f, 0, 0, 1.0f, 0, 1.0f, 1, threads);
}

TEST(Kernel8, OneAndFourTilesAgreeAtTheAnalysedSize)
{
    const Rgb8 photo = calctest::photo("chelsea.png");
    Record p = analyse(photo);
    ASSERT_TRUE(p);
    for (int step : {3, 4}) {
        Image8 one(photo, step, 5), four(photo, step, 5);
        ASSERT_EQ(0, applyDriver(one, p.get(), 1));
        ASSERT_EQ(0, applyDriver(four, p.get(), 4));
        EXPECT_EQ(0, memcmp(one.bytes.data(), four.bytes.data(), one.bytes.size())) << step;
        EXPECT_NE(0, memcmp(one.bytes.data(), Image8(photo, step, 5).bytes.data(), one.bytes.size()));
    }
}

// On an image larger than the analysed one the stored map is resampled onto each tile. A tile run
// on its own restarts the fixed-point grid at its offset; in the four-tile apply each tile takes
// the whole image's grid, so four tiles give exactly the single tile's pixels.
TEST(Kernel8, TilesResampleTheMapOnTheWholeImagesGrid)
{
    const Rgb8 photo = calctest::photo("chelsea.png");
    Rgb8 third{photo.width / 3, photo.height / 3, {}};
    third.rgb.resize((size_t)third.width * third.height * 3);
    for (int y = 0; y < third.height; ++y)
        for (int x = 0; x < third.width; ++x)
            for (int c = 0; c < 3; ++c)
                third.rgb[((size_t)y * third.width + x) * 3 + c] = photo.rgb[((size_t)(3 * y) * photo.width + 3 * x) * 3 + c];
    Record p = analyse(third);
    ASSERT_TRUE(p);
    const float scale = (float)photo.width / (float)third.width;  // 451 / 150: no whole number
    Image8 one(photo, 3, 0), four(photo, 3, 0), framed(photo, 3, 0), alone(photo, 3, 0);
    ASSERT_EQ(0, applyDriver(one, p.get(), 1, scale));
    ASSERT_EQ(0, applyDriver(four, p.get(), 4, scale));
    EXPECT_EQ(0, memcmp(one.bytes.data(), four.bytes.data(), one.bytes.size()));
    const ContrastFrame whole{0, 0, photo.width, photo.height};
    for (Image8* image : {&framed, &alone}) {
        for (int i = 0; i < 4; ++i) {
            const TileGeometry t = TileRect(photo.width, photo.height, 2, i);
            LumivantImageTransfer v = image->view();
            const ptrdiff_t off = (ptrdiff_t)t.y * v.iStride + (ptrdiff_t)t.x * v.iColumnStep;
            v.iWidth = t.width;
            v.iHeight = t.height;
            v.pRed += off;
            v.pGreen += off;
            v.pBlue += off;
            int strength = 60;
            ASSERT_EQ(1, ApplyImageUnifiedParam8(&v, nullptr, p.get(), t.x, t.y, scale, 2, 1, 3, 1.0f, 1, 0, 12, 0, 2,
                                                 100, &strength, 1, 0.87f, 1, 1.0f, 1, 0, 1.0f, 0, 0, 1.0f, 0, 1.0f, 18,
                                                 3, 1.0f, 50, 0, 1, 0, nullptr, nullptr,
                                                 image == &framed ? &whole : nullptr));
        }
    }
    EXPECT_EQ(0, memcmp(four.bytes.data(), framed.bytes.data(), four.bytes.size()));
    EXPECT_NE(0, memcmp(four.bytes.data(), alone.bytes.data(), four.bytes.size()));
}

// The four tiles' rows shared out among any number of work threads: on an image four times the
// analysed one (tiles of 600 rows in up to nine jobs each), with and without the percentile
// levels, every split gives the single tile's pixels, the stored map resampled at each row's own
// place on the whole image.
TEST(Kernel8, TileRowsOnAnyNumberOfThreadsGiveTheSingleTilesPixels)
{
    const Rgb8 photo = calctest::photo("chelsea.png");
    Rgb8 big{photo.width * 4, photo.height * 4, {}};
    big.rgb.resize((size_t)big.width * big.height * 3);
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            for (int c = 0; c < 3; ++c)
                big.rgb[((size_t)y * big.width + x) * 3 + c] =
                    (uint8_t)(photo.rgb[((size_t)(y / 4) * photo.width + x / 4) * 3 + c] ^ ((x + y) & 3));
    Record p = analyse(photo);
    ASSERT_TRUE(p);
    ASSERT_TRUE(KernelRowsIndependent8(p.get(), 1));
    for (int percentile : {0, 2}) {
        Image8 one(big, 4, 3);
        ASSERT_EQ(0, applyDriver(one, p.get(), 1, 4.0f, percentile));
        EXPECT_NE(0, memcmp(one.bytes.data(), Image8(big, 4, 3).bytes.data(), one.bytes.size()));
        for (const char* workers : {"1", "2", "3", "7", "16", "40"}) {
            setenv("LMV_THREADS", workers, 1);
            Image8 split(big, 4, 3);
            const int result = applyDriver(split, p.get(), 4, 4.0f, percentile);
            unsetenv("LMV_THREADS");
            ASSERT_EQ(0, result) << workers;
            EXPECT_EQ(0, memcmp(one.bytes.data(), split.bytes.data(), one.bytes.size()))
                << workers << " threads, percentile " << percentile;
        }
    }
}

// Strip by strip (no progress callback) or stage by stage over the whole plane (with one that
// never cancels): the same pixels, with and without the percentile levels and the tint.
TEST(Kernel8, StripsGiveTheWholePlanesPixels)
{
    const Rgb8 photo = calctest::photo("chelsea.png");
    Record p = analyse(photo);
    ASSERT_TRUE(p && p->bContrastMapReady);
    auto never = [](int, int, void*) { return 0; };
    for (int percentile : {0, 2})
        for (int tint : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "percentile " << percentile << ", tint " << tint);
            Image8 strips(photo, 4, 3), whole(photo, 4, 3);
            for (Image8* image : {&strips, &whole}) {
                LumivantImageTransfer v = image->view();
                int strength = 60;
                ASSERT_EQ(1, ApplyImageUnifiedParam8(&v, nullptr, p.get(), 0, 0, 1.0f, 1, tint, 3, 1.0f, 1, percentile,
                                                     12, 0, 2, 100, &strength, 1, 0.87f, 1, 1.0f, 1, 0, 1.0f, 0, 0,
                                                     1.0f, 0, 1.0f, 18, 3, 1.0f, 50, 0, 1, 0,
                                                     image == &whole ? +never : nullptr, nullptr));
            }
            EXPECT_NE(0, memcmp(strips.bytes.data(), Image8(photo, 4, 3).bytes.data(), strips.bytes.size()));
            EXPECT_EQ(0, memcmp(strips.bytes.data(), whole.bytes.data(), strips.bytes.size()));
        }
}

// A tile one of whose row jobs fails reports -1 and so does the driver; the other tile is
// corrected in full all the same.
TEST(Kernel8, AFailedRowJobFailsItsTileAlone)
{
    const Rgb8 photo = calctest::photo("coffee.png");
    Record p = analyse(photo);
    ASSERT_TRUE(p);
    Image8 expected(photo, 3, 0), image(photo, 3, 0);
    ASSERT_EQ(0, applyDriver(expected, p.get(), 1));
    LumivantImageTransfer v = image.view();
    ApplyTile tiles[2];
    for (int i = 0; i < 2; ++i) {
        ApplyTile& t = tiles[i];
        memset(&t, 0, sizeof t);
        t.iFormat = 0;
        t.iWidth = v.iWidth;
        t.iHeight = i == 0 ? v.iHeight / 2 : v.iHeight - v.iHeight / 2;
        t.iStride = v.iStride;
        t.iColumnStep = v.iColumnStep;
        t.pRed = v.pRed;
        t.pGreen = v.pGreen;
        t.pBlue = v.pBlue;
        t.pImageParam = i == 0 ? p.get() : nullptr;  // the second tile's kernel cannot run
        t.iTileY = i == 0 ? 0 : v.iHeight / 2;
        t.iGridSize = 2;
        t.iFrameWidth = v.iWidth;
        t.iFrameHeight = v.iHeight;
        t.fScale = 1.0f;
        t.bTint = 1, t.eTintMode = 3, t.fTintScale = 1.0f, t.bVibrancy = 1, t.eAggressiveness = 2;
        t.iMaxStrength = 100, t.iStrength = 60, t.bContrast = 1, t.fContrast = 0.87f, t.eContrastMode = 1;
        t.iBlackEnhancement = 12, t.eBiasMode = 3, t.fBiasScale = 1.0f, t.iHighlightPreservation = 50;
        t.bSharpen = 1, t.fSharpenScale = 1.0f, t.bInfrared = 1, t.fInfrared = 1.0f, t.fDCF = 1.0f;
        t.fLightDiffusion = 1.0f, t.bDynamicRange = 1;
        t.iResult = 999;
    }
    EXPECT_EQ(-1, RunTileRows(tiles, 2, 3, 8));
    EXPECT_EQ(0, tiles[0].iResult);
    EXPECT_EQ(-1, tiles[1].iResult);
    const size_t half = (size_t)image.stride * (image.height / 2);
    EXPECT_EQ(0, memcmp(expected.bytes.data(), image.bytes.data(), half));
    EXPECT_EQ(0, memcmp(Image8(photo, 3, 0).bytes.data() + half, image.bytes.data() + half, image.bytes.size() - half));
}

// Local contrast without a stored map smooths a map of the tile's own: its rows cannot be
// corrected apart.
TEST(Kernel8, RowsOfATileAreIndependentWithAStoredMapOrWithoutContrast)
{
    Record p = blankRecord(8, 8);
    EXPECT_TRUE(KernelRowsIndependent8(p.get(), 0));
    EXPECT_FALSE(KernelRowsIndependent8(p.get(), 1));
    std::vector<int16_t> map(64);
    p->pContrastMap = map.data();
    EXPECT_FALSE(KernelRowsIndependent8(p.get(), 1));  // not marked ready
    p->bContrastMapReady = 1;
    EXPECT_TRUE(KernelRowsIndependent8(p.get(), 1));
    p->pContrastMap = nullptr;
    EXPECT_FALSE(KernelRowsIndependent8(p.get(), 1));
}

// A record without a map split into four tiles: the driver builds the map once from the whole
// image before the tiles start, so the result equals the single-tile apply.
TEST(Kernel8, FourTilesOnARecordWithoutMapBuildItFirst)
{
    const Rgb8 photo = calctest::photo("coffee.png");
    Record a = analyse(photo), b = analyse(photo);
    ASSERT_TRUE(a && b);
    for (LVIMAGEPARAM* p : {a.get(), b.get()}) {
        DeallocBuffer(p->pContrastMap);
        p->pContrastMap = nullptr;
        p->bContrastMapReady = 0;
    }
    Image8 one(photo, 4, 3), four(photo, 4, 3);
    ASSERT_EQ(0, applyDriver(one, a.get(), 1));
    ASSERT_EQ(0, applyDriver(four, b.get(), 4));
    EXPECT_EQ(b->bContrastMapReady, 1);
    EXPECT_EQ(a->lContrastLow, b->lContrastLow);
    EXPECT_EQ(a->lContrastHigh, b->lContrastHigh);
    EXPECT_EQ(0, memcmp(one.bytes.data(), four.bytes.data(), one.bytes.size()));
}

TEST(Kernel8, EmptyTilesSucceed)
{
    Rgb8 column = solid(1, 5, 40, 80, 120);
    Record p = analyse(column);
    ASSERT_TRUE(p);
    Image8 img(column, 3, 1);
    EXPECT_EQ(0, applyDriver(img, p.get(), 4));
}

TEST(Kernel8, ProgressCancels)
{
    const Rgb8 photo = calctest::photo("chelsea.png");
    Record p = analyse(photo);
    ASSERT_TRUE(p);
    Image8 img(photo, 3, 0);
    LumivantImageTransfer v = img.view();
    int strength = 50;
    std::vector<int> stages;
    auto progress = [](int stage, int stages, void* data) {
        static_cast<std::vector<int>*>(data)->push_back(stage * 10 + stages);
        return stage == 4 ? 1 : 0;
    };
    EXPECT_EQ(0, ApplyImageUnifiedParam8(&v, nullptr, p.get(), 0, 0, 1.0f, 1, 0, 1, 1.0f, 0, 0, 12, 0, 1, 100,
                                         &strength, 1, 0.5f, 0, 1.0f, 0, 0, 1.0f, 0, 0, 1.0f, 0, 1.0f, 2, 0, 1.0f, 0,
                                         0, 0, 1, progress, &stages));
    EXPECT_EQ(stages, (std::vector<int>{16, 26, 36, 46}));
}

TEST(LocalKernel8, WindowOfABlob)
{
    const Rgb8 photo = calctest::photo("chelsea.png");
    Record p = analyse(photo);
    ASSERT_TRUE(p);
    calctest::Blob8 blob(photo);
    // Index 0, tint and vibrancy off, no stretch, no contrast, no bias: a plain copy of the window.
    Image8 out(solid(30, 20, 0, 0, 0), 3, 0);
    LumivantImageTransfer v = out.view();
    int strength = 50;
    ASSERT_EQ(1, ApplyImageUnifiedParamLocal8(&v, &blob.blob, p.get(), 0, 0, 1.0f, 20, 0, 10, 0, 0, 0, 1, 1.0f, 0, 0,
                                              0, 0, 1, 100, &strength, 0, 0.5f, 0, 1.0f, 0, 0, 1.0f, 0, 0, 1.0f, 0,
                                              1.0f, 18, 4, 1.0f, 0, 1, nullptr, nullptr));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(out.bytes[(size_t)y * out.stride + x * 3 + c],
                          photo.rgb[((size_t)(y + 20) * photo.width + x + 10) * 3 + c]);
    // A window reaching outside the blob is refused.
    EXPECT_EQ(0, ApplyImageUnifiedParamLocal8(&v, &blob.blob, p.get(), 0, 0, 1.0f, photo.height - 10, 0, 10, 0, 0, 0,
                                              1, 1.0f, 0, 0, 0, 0, 1, 100, &strength, 0, 0.5f, 0, 1.0f, 0, 0, 1.0f, 0,
                                              0, 1.0f, 0, 1.0f, 18, 4, 1.0f, 0, 1, nullptr, nullptr));
}

// Both kernels keep the map's bounds in map units, so a record whose map either of them computed
// gives the other weights on the same scale (the local-layer kernel only counts coarser keys).
TEST(LocalKernel8, StoresBoundsInMapUnits)
{
    const Rgb8 photo = calctest::photo("chelsea.png");
    Record a = blankRecord(photo.width, photo.height), b = blankRecord(photo.width, photo.height);
    Image8 ia(photo, 3, 0), ib(photo, 3, 0);
    LumivantImageTransfer va = ia.view(), vb = ib.view();
    Call call;
    call.contrastOn = 1;
    ASSERT_EQ(1, call.run(&va, a.get()));
    int strength = 50;
    ASSERT_EQ(1, ApplyImageUnifiedParamLocal8(&vb, nullptr, b.get(), 0, 0, 1.0f, 0, 0, 0, 0, 0, 0, 1, 1.0f, 0, 0, 0, 0,
                                              1, 100, &strength, 1, 0.5f, 0, 1.0f, 0, 0, 1.0f, 0, 0, 1.0f, 0, 1.0f, 2,
                                              4, 1.0f, 0, 1, nullptr, nullptr));
    ASSERT_EQ(b->bContrastMapReady, 1);
    EXPECT_EQ(0, memcmp(a->pContrastMap, b->pContrastMap, sizeof(int16_t) * a->iWidthAligned * a->iHeight));
    EXPECT_NEAR((double)a->lContrastLow, (double)b->lContrastLow, 400.0);  // the rule steps 1 and 3 keys below
    EXPECT_NEAR((double)a->lContrastHigh, (double)b->lContrastHigh, 400.0);
    EXPECT_EQ(b->lContrastLow % 128, 0);
}

// ---- Whole corrections through the exported interface --------------------------------------

struct Photo8 {
    std::vector<uint8_t> bytes;
    LMVIMAGE image{};
    int step;
    Photo8(const Rgb8& src, LMVPIXELFORMAT format, int padding)
    {
        LmvPixelLayout l;
        LmvLayoutOf(format, &l);
        step = l.bytesPerPixel;
        const int stride = src.width * step + padding;
        bytes.assign((size_t)stride * src.height, 0x5A);
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x) {
                uint8_t* p = &bytes[(size_t)y * stride + x * step];
                const uint8_t* s = &src.rgb[((size_t)y * src.width + x) * 3];
                p[l.redByte] = s[0];
                p[l.greenByte] = s[1];
                p[l.blueByte] = s[2];
                if (l.alphaByte >= 0)
                    p[l.alphaByte] = (uint8_t)(x ^ y);
            }
        image = {src.width, src.height, stride, format, bytes.data()};
    }
};

// The measure the exposure tables steer: the mean level (counted from 1) of the brightest channel,
// each count weighted by 1.5 - level / 256.
float weightedBrightness(const Photo8& img)
{
    std::vector<int64_t> counts(256, 0);
    for (int y = 0; y < img.image.height; ++y)
        for (int x = 0; x < img.image.width; ++x) {
            const uint8_t* p = &img.bytes[(size_t)y * img.image.stride + x * img.step];
            ++counts[std::max(p[0], std::max(p[1], p[2]))];
        }
    for (int i = 0; i < 256; ++i)
        counts[i] = (int64_t)((float)counts[i] * (1.5f - (float)i / 256.0f));
    return CalcWeightedAvg(counts.data(), 256);
}

struct Engine : ::testing::Test {
    LMVENGINE* engine = LMV_CreateEngine();
    ~Engine() override { LMV_DestroyEngine(engine); }
    int correct(Photo8& img, int preset, LMVPARAM* used = nullptr)
    {
        LMVPROFILE* profile = LMV_Calc(&img.image, nullptr, engine, 0x1, -1, nullptr, nullptr, nullptr, 0);
        if (!profile)
            return -100;
        LMVPARAM param;
        LMV_SetParam(&param, preset);
        if (used)
            param = *used;
        const int r = LMV_Apply(&img.image, engine, profile, &param, nullptr, 100, nullptr);
        LMV_ReleaseProfile(profile);
        return r;
    }
};

TEST_F(Engine, EveryPresetChangesAPhotographAndKeepsAlphaAndPadding)
{
    const Rgb8 photo = calctest::photo("coffee.png");
    ASSERT_GT(photo.width, 0);
    for (LMVPIXELFORMAT format : {LMV_PF_BGR8, LMV_PF_RGB8, LMV_PF_RGBA8, LMV_PF_BGRA8}) {
        LmvPixelLayout l;
        LmvLayoutOf(format, &l);
        for (int preset = 0; preset <= 8; ++preset) {
            Photo8 before(photo, format, 6), after(photo, format, 6);
            ASSERT_GE(correct(after, preset), 0) << preset;
            size_t changed = 0;
            const int stride = after.image.stride;
            for (int y = 0; y < photo.height; ++y) {
                for (int x = 0; x < stride; ++x) {
                    const size_t i = (size_t)y * stride + x;
                    const bool colour = x < photo.width * after.step && (x % after.step) != l.alphaByte;
                    if (colour)
                        changed += before.bytes[i] != after.bytes[i];
                    else
                        ASSERT_EQ(before.bytes[i], after.bytes[i]) << "format " << format << " preset " << preset;
                }
            }
            EXPECT_GT(changed, photo.rgb.size() / 10) << "format " << format << " preset " << preset;
        }
    }
}

// A photograph darkened to half its values is brightened back toward the original by the
// automatic exposure of presets 2 and 8, with exactly the strength the analysed tables give.
TEST_F(Engine, UnderexposedPhotographIsBrightenedWithTheTableStrength)
{
    const Rgb8 photo = calctest::photo("chelsea.png");
    const Rgb8 dark = darkened(photo);
    for (int preset : {2, 8}) {
        LMVPARAM param;
        LMV_SetParam(&param, preset);
        ASSERT_TRUE(param.core.bUseAutomaticStrengthSelection);

        Photo8 darkInput(dark, LMV_PF_RGB8, 0), originalInput(photo, LMV_PF_RGB8, 0);
        LMVPROFILE* profile = LMV_Calc(&darkInput.image, nullptr, engine, 0x1, -1, nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(profile && profile->pCore);
        const int tableStrength =
            getAutoStrength(profile->pCore, param.core.bUseFAE, param.core.eAggressiveness,
                            param.core.bAbnormalTintRemoval, param.core.eTintMode, param.core.fTintScale,
                            param.core.iMaxStrength);
        LMVPROFILE* original8 =
            LMV_Calc(&originalInput.image, nullptr, engine, 0x1, -1, nullptr, nullptr, nullptr, 0);
        const int originalStrength =
            getAutoStrength(original8->pCore, param.core.bUseFAE, param.core.eAggressiveness,
                            param.core.bAbnormalTintRemoval, param.core.eTintMode, param.core.fTintScale,
                            param.core.iMaxStrength);
        EXPECT_GT(tableStrength, originalStrength) << preset;
        LMV_ReleaseProfile(original8);

        Photo8 automatic(dark, LMV_PF_RGB8, 0), fixed(dark, LMV_PF_RGB8, 0);
        ASSERT_GE(LMV_Apply(&automatic.image, engine, profile, &param, nullptr, 100, nullptr), 0);
        LMVPARAM explicitStrength = param;
        explicitStrength.core.bUseAutomaticStrengthSelection = 0;
        explicitStrength.core.iStrength = tableStrength;
        ASSERT_GE(LMV_Apply(&fixed.image, engine, profile, &explicitStrength, nullptr, 100, nullptr), 0);
        EXPECT_EQ(automatic.bytes, fixed.bytes) << preset;
        LMV_ReleaseProfile(profile);

        const float target = (float)((55 + 5 * param.core.eAggressiveness) * 255 / 100);  // 153 or 165
        const float a0 = weightedBrightness(darkInput), a1 = weightedBrightness(automatic);
        // The tables measure the exposure curve alone; the level stretch and the V7 pass that run
        // before it brighten a dark photograph further, so the result passes the target somewhat.
        EXPECT_GT(a1, target - 5.0f) << preset;
        EXPECT_LT(fabsf(a1 - target), 0.5f * fabsf(a0 - target)) << preset;
    }
}


// Highlight preservation: curve A[i] + (1 - A[i]) (i / 255)^g with g = 1 + ((100 - amount) / 27)^2
// for i from 1, carried back by the plain curve stage and the ratio of the bias stage. Each grey
// level is one pixel of a ramp; it comes out as that arithmetic gives it.
TEST(Apply8Highlights, PreservationPullsTheBrightGainsTowardOne)
{
    Rgb8 ramp{256, 1, std::vector<uint8_t>(256 * 3)};
    for (int v = 0; v < 256; ++v)
        ramp.rgb[3 * v] = ramp.rgb[3 * v + 1] = ramp.rgb[3 * v + 2] = (uint8_t)v;
    for (int amount : {0, 1, 50, 99, 100}) {
        SCOPED_TRACE(amount);
        float A[256], B[256];
        ASSERT_NE(0, s_vfsp_dual_cor5_univ_1a(A, B, 12, 1, 100, 0.5f, 256));
        if (amount > 0) {
            const float q = (float)(100 - amount) / 27.0f;
            const float g = 1.0f + q * q;
            for (int i = 1; i < 256; ++i)
                A[i] = A[i] + (1.0f - A[i]) * powf((float)i / 255.0f, g);
        }
        Image8 img(ramp, 3, 0);
        LumivantImageTransfer v = img.view();
        Record p = blankRecord(256, 1);
        Call c;
        c.strength = 100;
        c.biasMode = 0;
        c.highlightOn = 1;
        c.highlightAmount = amount;
        ASSERT_NE(0, c.run(&v, p.get()));
        for (int level = 0; level < 256; ++level) {
            float out = (float)(level * 128) / 128.0f * A[level];
            out = out < 0.0f ? 0.0f : out > 255.0f ? 255.0f : out;
            const int target = (int)(out * 128.0f);
            const float factor = target == 0 ? 0.0f : (float)target / (float)(level > 1 ? level : 1) / 128.0f;
            const float scaled = (float)level * factor;
            const int expected = (int)(scaled < 0.0f ? 0.0f : scaled > 255.0f ? 255.0f : scaled);
            ASSERT_EQ(img.bytes[3 * level], expected) << "level " << level;
        }
        if (amount == 100) {  // g = 1: the top level's gain is exactly 1
            EXPECT_EQ(img.bytes[3 * 255], 255);
        }
    }
}


// The map's bounds: bins summed from either end until the sum passes a hundredth of the pixels
// (integer), the key of the last bin added less 1275 below and less 1277 above.
TEST(Kernel8, MapBoundsAreTheOneAndNinetyNinePercentPoints)
{
    std::vector<int64_t> bins(2551, 0);
    bins[0] = 100;      // exactly a hundredth of 10000: not yet past it
    bins[1] = 1;        // passes it: the low bound is key 1 - 1275
    bins[2550] = 101;   // passes it at once: the high bound is key 2550 - 1277
    bins[1300] = 10000 - 202;
    int64_t low = 0, high = 0;
    ContrastMapBounds(bins.data(), 10000, &low, &high);
    EXPECT_EQ(low, 1 - 1275);
    EXPECT_EQ(high, 2550 - 1277);
    // 10099 pixels: a hundredth is still 100.
    bins[1300] += 99;
    ContrastMapBounds(bins.data(), 10099, &low, &high);
    EXPECT_EQ(low, 1 - 1275);
}

}  // namespace

namespace {

// Where a view puts a pixel's channels: `step` bytes a pixel, each channel at its offset in it.
struct Layout {
    const char* what;
    int step, red, green, blue;
};

// Corrects `photo` into each layout with the tint on and off by `correct`, which gives the
// corrected pixels back in RGB order: every layout gives the pixels of the first, which are not
// the photo's.
void expectTheSamePixelsInEveryLayout(
    const Rgb8& photo, const std::vector<Layout>& layouts,
    const std::function<void(const Layout&, int tint, std::vector<uint8_t>& rgb)>& correct)
{
    for (int tint : {1, 0}) {
        std::vector<uint8_t> reference;
        for (const Layout& l : layouts) {
            SCOPED_TRACE(testing::Message() << l.what << ", tint " << tint);
            std::vector<uint8_t> rgb;
            correct(l, tint, rgb);
            if (testing::Test::HasFatalFailure())
                return;
            if (reference.empty()) {
                reference = rgb;
                EXPECT_NE(reference, photo.rgb);
            } else {
                EXPECT_TRUE(rgb == reference);
            }
        }
    }
}

// A view of four bytes a pixel in either colour order, filled from the blob's pixels: the
// corrected pixels do not depend on the view's layout.
TEST(Kernel8, ABlobCorrectedIntoAnyViewLayoutGivesTheSamePixels)
{
    const Rgb8 photo = calctest::photo("chelsea.png");
    Record p = analyse(photo);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->bTintFound[3]);
    calctest::Blob8 blob(photo);
    const std::vector<Layout> layouts = {
        {"RGB", 3, 0, 1, 2}, {"RGBA", 4, 0, 1, 2}, {"BGRA", 4, 2, 1, 0}, {"BGR", 3, 2, 1, 0}};
    expectTheSamePixelsInEveryLayout(photo, layouts, [&](const Layout& l, int tint, std::vector<uint8_t>& rgb) {
        const int stride = photo.width * l.step + 5;
        std::vector<uint8_t> bytes((size_t)stride * photo.height, 0x11);
        LumivantImageTransfer v{0, photo.width, photo.height, stride, l.step, &bytes[l.red], &bytes[l.green],
                                &bytes[l.blue]};
        int strength = 60;
        ASSERT_EQ(1, ApplyImageUnifiedParam8(&v, &blob.blob, p.get(), 0, 0, 1.0f, 1, tint, 3, 1.0f, 1, 2, 12, 0, 2,
                                             100, &strength, 1, 0.87f, 1, 1.0f, 1, 0, 1.0f, 0, 0, 1.0f, 0, 1.0f,
                                             18, 3, 1.0f, 50, 0, 1, 0, nullptr, nullptr));
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x) {
                const uint8_t* px = &bytes[(size_t)y * stride + (size_t)x * l.step];
                rgb.insert(rgb.end(), {px[l.red], px[l.green], px[l.blue]});
            }
    });
}

}  // namespace

namespace {

// A cancel at any of the six stages, with or without local contrast (whose tone mapping reports
// its stages apart): the call fails and asks about no later stage; a progress that never cancels
// sees all six and the call succeeds.
TEST(Kernel8, ACancelAtAnyStageFailsTheCallAndStopsThere)
{
    const Rgb8 photo = calctest::photo("chelsea.png");
    Record p = analyse(photo);
    ASSERT_TRUE(p);
    struct Asked {
        int cancelAt;
        std::vector<int> stages;
    };
    auto progress = [](int stage, int stages, void* data) {
        auto* a = static_cast<Asked*>(data);
        a->stages.push_back(stage);
        EXPECT_EQ(stages, 6);
        return stage == a->cancelAt ? 1 : 0;
    };
    for (int contrast : {0, 1})
        for (int cancelAt = 0; cancelAt <= 6; ++cancelAt) {
            SCOPED_TRACE(testing::Message() << "contrast " << contrast << ", cancel at " << cancelAt);
            Image8 img(photo, 3, 0);
            LumivantImageTransfer v = img.view();
            int strength = 50;
            Asked asked{cancelAt, {}};
            const int result = ApplyImageUnifiedParam8(&v, nullptr, p.get(), 0, 0, 1.0f, 1, 0, 1, 1.0f, 0, 0, 12, 0,
                                                       1, 100, &strength, contrast, 0.5f, 0, 1.0f, 0, 0, 1.0f, 0, 0,
                                                       1.0f, 0, 1.0f, 2, 0, 1.0f, 0, 0, 0, 1, progress, &asked);
            std::vector<int> expected;
            for (int s = 1; s <= (cancelAt == 0 ? 6 : cancelAt); ++s)
                expected.push_back(s);
            EXPECT_EQ(result, cancelAt == 0 ? 1 : 0);
            EXPECT_EQ(asked.stages, expected);
        }
}

}  // namespace

namespace {

// The stored map of an image of several rows: each pixel's value comes from its own brightness,
// smoothed brightness and smoothed deviation, whether the rows carry padding or follow one
// another with none (a width of a multiple of four), and the padding stays zero.
TEST(Kernel8, EveryStoredMapPixelIsItsOwnScaledDeviation)
{
    for (const int W : {24, 25, 26, 27, 28}) {
        SCOPED_TRACE(W);
        const int H = 6, W4 = (W + 3) / 4 * 4;
        Rgb8 img{W, H, std::vector<uint8_t>((size_t)W * H * 3)};
        unsigned seed = 11u + (unsigned)W;
        for (uint8_t& s : img.rgb) {
            seed = seed * 1103515245u + 12345u;
            s = (uint8_t)(seed >> 24);
        }
        Record p = blankRecord(W, H);
        Image8 image(img, 3, 0);
        LumivantImageTransfer v = image.view();
        Call call;
        call.contrastOn = 1;
        ASSERT_EQ(1, call.run(&v, p.get()));
        ASSERT_TRUE(p->pContrastMap);
        ASSERT_EQ(p->iWidthAligned, W4);

        // The same map by hand: brightness is the largest channel times 128, smoothed with the
        // radius of a fifth of the longer side.
        const int n = std::max(W, H);
        const float a = expf(-1.0f / ((float)(n * 20 / 100) / 2.0f));
        std::vector<uint16_t> t((size_t)n);
        L1NormTable(a, n, nullptr, t.data());
        std::vector<int16_t> b((size_t)H * W4), M, D((size_t)H * W4);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* px = &img.rgb[((size_t)y * W + x) * 3];
                b[(size_t)y * W4 + x] = (int16_t)(std::max({px[0], px[1], px[2]}) * 128);
            }
        M = b;
        L1NormTask::DoL1NormTasks(M.data(), W, H, W4, t.data(), a, L1NormTask::kSigned16, 1);
        for (size_t i = 0; i < b.size(); ++i)
            D[i] = (int16_t)abs(b[i] - M[i]);
        L1NormTask::DoL1NormTasks(D.data(), W, H, W4, t.data(), a, L1NormTask::kSigned16, 1);
        const auto* map = static_cast<const int16_t*>(p->pContrastMap);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W4; ++x) {
                const size_t i = (size_t)y * W4 + x;
                const int d = D[i] > 8 ? D[i] : 8;
                const int16_t expected = x < W ? (int16_t)((b[i] - M[i]) * d / 32640) : 0;
                ASSERT_EQ(map[i], expected) << "row " << y << ", column " << x;
            }
    }
}

}  // namespace

namespace {

// Corrected in place, the pixels do not depend on where the view's channels lie in a pixel: every
// order of four bytes (channels side by side or with the spare byte between them) gives the
// pixels of three bytes a pixel, and the spare byte and the row padding stay as they were.
TEST(Kernel8, InPlaceCorrectionGivesTheSamePixelsWhereverTheChannelsLie)
{
    const Rgb8 photo = calctest::photo("chelsea.png");
    Record p = analyse(photo);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->bTintFound[3]);
    const std::vector<Layout> layouts = {{"RGB", 3, 0, 1, 2},  {"RGBx", 4, 0, 1, 2}, {"xRGB", 4, 1, 2, 3},
                                         {"BGRx", 4, 2, 1, 0}, {"xBGR", 4, 3, 2, 1}, {"RGxB", 4, 0, 1, 3},
                                         {"RxGB", 4, 0, 2, 3}, {"BxGR", 4, 3, 2, 0}, {"BGxR", 4, 3, 1, 0},
                                         {"GRBx", 4, 1, 0, 2}};
    expectTheSamePixelsInEveryLayout(photo, layouts, [&](const Layout& l, int tint, std::vector<uint8_t>& rgb) {
        const int stride = photo.width * l.step + 5;
        std::vector<uint8_t> bytes((size_t)stride * photo.height, 0x5C);
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x) {
                uint8_t* px = &bytes[(size_t)y * stride + (size_t)x * l.step];
                const uint8_t* s = &photo.rgb[((size_t)y * photo.width + x) * 3];
                if (l.step == 4)
                    px[6 - l.red - l.green - l.blue] = (uint8_t)(x * 7 + y * 13);
                px[l.red] = s[0];
                px[l.green] = s[1];
                px[l.blue] = s[2];
            }
        const std::vector<uint8_t> before = bytes;
        LumivantImageTransfer v{0, photo.width, photo.height, stride, l.step, &bytes[l.red], &bytes[l.green],
                                &bytes[l.blue]};
        Call call;
        call.tintOn = tint;
        call.tintMode = 3;
        call.percentileIndex = 2;
        call.dynamicRangeOn = 1;
        ASSERT_EQ(1, call.run(&v, p.get()));
        bool kept = true;
        for (int y = 0; y < photo.height; ++y) {
            for (int x = 0; x < photo.width; ++x) {
                const size_t at = (size_t)y * stride + (size_t)x * l.step;
                rgb.insert(rgb.end(), {bytes[at + l.red], bytes[at + l.green], bytes[at + l.blue]});
                if (l.step == 4) {
                    const size_t spare = at + 6 - l.red - l.green - l.blue;
                    kept = kept && bytes[spare] == before[spare];
                }
            }
            for (size_t b = (size_t)photo.width * l.step; b < (size_t)stride; ++b)
                kept = kept && bytes[(size_t)y * stride + b] == 0x5C;
        }
        EXPECT_TRUE(kept) << "a byte that is no channel was written";
    });
}

}  // namespace
