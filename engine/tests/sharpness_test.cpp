// The automatic sharpness estimate on a photograph, its blurred copy and synthetic patterns.
#include "Calculate.h"
#include "LMV.h"
#include "LmvImageUtils.h"
#include "LmvSharpness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Rgb {
    std::vector<uint8_t> pixels;
    LMVIMAGE image{};
};

// The grey crop of the cat photograph as a format-1 image.
Rgb catPhotograph()
{
    std::ifstream in(std::string(LMV_TESTDATA_DIR) + "/golden/photo_chelsea_256x192.pgm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    in.read(reinterpret_cast<char *>(grey.data()), static_cast<std::streamsize>(grey.size()));
    EXPECT_TRUE(magic == "P5" && in);
    Rgb r;
    r.pixels.resize(grey.size() * 3);
    for (size_t i = 0; i < grey.size(); ++i)
        r.pixels[3 * i] = r.pixels[3 * i + 1] = r.pixels[3 * i + 2] = grey[i];
    r.image = {w, h, w * 3, LMV_PF_RGB8, r.pixels.data()};
    return r;
}

// A format-1 image whose grey value at (x, y) is f(x, y).
template <typename F>
Rgb pattern(int w, int h, F f)
{
    Rgb r;
    r.pixels.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                r.pixels[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(f(x, y));
    r.image = {w, h, w * 3, LMV_PF_RGB8, r.pixels.data()};
    return r;
}

struct Estimate {
    int result;
    float sharpness, edge, noise;
};

Estimate estimate(LMVIMAGE *image, unsigned char *lightness = nullptr)
{
    Estimate e{};
    e.result = LMV_CalcAutoSharpness(image, nullptr, &e.sharpness, &e.edge, &e.noise, lightness);
    return e;
}

TEST(Sharpness, ABlurredCopyOfAPhotographGetsMoreSharpening)
{
    Rgb sharp = catPhotograph();
    const Estimate original = estimate(&sharp.image);
    ASSERT_EQ(original.result, 0);
    EXPECT_GT(original.edge, 0.0f) << "the photograph has counted edge blocks";

    Rgb blurred = catPhotograph();
    ASSERT_TRUE(gaussianBlur8(&blurred.image, "RGB", 2.0f));
    const Estimate soft = estimate(&blurred.image);
    EXPECT_LT(soft.edge, original.edge) << "blurred edges are wider";
    EXPECT_GT(soft.sharpness, original.sharpness);
    EXPECT_GE(original.sharpness, 0.0f);
    EXPECT_LE(soft.sharpness, 150.0f);
}

TEST(Sharpness, EdgeFreePatternsAreJudgedByTheirNoiseAlone)
{
    // Flat grey: no noise, no edge.
    Rgb flat = pattern(160, 160, [](int, int) { return 128; });
    Estimate e = estimate(&flat.image);
    EXPECT_EQ(e.edge, 0.0f);
    EXPECT_EQ(e.noise, 0.0f);
    EXPECT_EQ(e.sharpness, 150.0f);

    // Vertical stripes vary across only: no up-or-down edge is measured, while the blocks see
    // strong variation. Random stripes of full range are noise far above 20.
    std::mt19937 rng(7);
    std::vector<int> stripes(160);
    for (int &s : stripes)
        s = static_cast<int>(rng() % 256);
    Rgb noisy = pattern(160, 160, [&](int x, int) { return stripes[x]; });
    e = estimate(&noisy.image);
    EXPECT_EQ(e.edge, 0.0f);
    EXPECT_GT(e.noise, 20.0f);
    EXPECT_EQ(e.sharpness, 50.0f);

    // Faint stripes: noise below 9.
    Rgb faint = pattern(160, 160, [&](int x, int) { return 120 + stripes[x] % 8; });
    e = estimate(&faint.image);
    EXPECT_GT(e.noise, 0.0f);
    EXPECT_LT(e.noise, 9.0f);
    EXPECT_EQ(e.sharpness, 150.0f);
}

TEST(Sharpness, ImagesLowerThan128RowsHaveNoEdgeMeasure)
{
    // Sharp horizontal bands: plenty of edges, but no block row qualifies.
    // (Bands 40 rows apart: the edge threshold is four times the root mean square module, so
    // edges must be sparse to stand above it.)
    Rgb bands = pattern(400, 127, [](int, int y) { return (y / 40) % 2 ? 220 : 30; });
    EXPECT_EQ(estimate(&bands.image).edge, 0.0f);
    Rgb taller = pattern(400, 160, [](int, int y) { return (y / 40) % 2 ? 220 : 30; });
    EXPECT_GT(estimate(&taller.image).edge, 0.0f);
}

TEST(Sharpness, SixteenBitLightnessIsThatOfItsHighBytes)
{
    Rgb narrow = catPhotograph();
    const int w = narrow.image.width, h = narrow.image.height;
    std::vector<uint16_t> deep(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < deep.size(); ++i)
        deep[i] = static_cast<uint16_t>(narrow.pixels[i] * 256 + (i * 37) % 256);
    // Make the channels differ so that (min + max) / 2 matters.
    for (size_t i = 0; i < deep.size(); i += 3) {
        narrow.pixels[i] = static_cast<uint8_t>(narrow.pixels[i] / 2);
        deep[i] = static_cast<uint16_t>(narrow.pixels[i] * 256 + 255);
    }
    LMVIMAGE wide{w, h, w * 6, LMV_PF_RGB16, deep.data()};
    std::vector<uint8_t> a(static_cast<size_t>(w) * h, 1), b(static_cast<size_t>(w) * h, 2);
    const Estimate en = estimate(&narrow.image, a.data());
    const Estimate ew = estimate(&wide, b.data());
    EXPECT_EQ(a, b);
    EXPECT_EQ(en.sharpness, ew.sharpness);
    EXPECT_EQ(a[0], (narrow.pixels[0] + narrow.pixels[1]) / 2);
}

TEST(Sharpness, AProfileAnswersWithoutReadingTheImage)
{
    LVIMAGEPARAM core{};
    core.fAutoSharpness = -1.0f;  // as the statistics pass leaves it
    LMVPROFILE profile{};
    profile.pCore = &core;
    LMVIMAGE unreadable{100, 100, 300, LMV_PF_RGB8, nullptr};
    float s = 5, e = 5, n = 5;
    EXPECT_EQ(LMV_CalcAutoSharpness(&unreadable, &profile, &s, &e, &n, nullptr), 0);
    EXPECT_EQ(s, -1.0f) << "never computed";
    EXPECT_EQ(e, -1.0f);
    EXPECT_EQ(n, -1.0f);

    EXPECT_EQ(LMV_CalcAutoSharpness(nullptr, nullptr, &s, &e, &n, nullptr), -4);
}

} // namespace
