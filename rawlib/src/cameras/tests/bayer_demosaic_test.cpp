// The Bayer demosaic: constant colours and ramps in every phase, tiles against one whole run,
// quality against bilinear interpolation on photographs and on the display scale for linear
// light, hard edges, and the border it needs.

#include "cameras/BayerDemosaic.h"

#include "Pipe/ICameraImage.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Phase
{
    int grx, gry;
};
const Phase kPhases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

// A mosaic with a border, sampled from a colour function of raw coordinates.
struct TestMosaic
{
    int width, height, border;
    std::vector<uint16_t> samples;

    TestMosaic(int w, int h, int b, const Phase& p, const std::function<void(int, int, int[3])>& colour)
        : width(w), height(h), border(b), samples(size_t(w + 2 * b) * size_t(h + 2 * b))
    {
        for (int y = -b; y < h + b; ++y)
            for (int x = -b; x < w + b; ++x) {
                int rgb[3];
                colour(x, y, rgb);
                const bool redRow = (y & 1) == p.gry;
                const bool green = redRow ? (x & 1) == p.grx : (x & 1) != p.grx;
                at(x, y) = uint16_t(green ? rgb[1] : redRow ? rgb[0] : rgb[2]);
            }
    }
    uint16_t& at(int x, int y) { return samples[size_t(y + border) * size_t(width + 2 * border) + size_t(x + border)]; }
    BayerDemosaic::Mosaic view()
    {
        return {&at(0, 0), 1, width + 2 * border, border};
    }
};

// Three interleaved planes with a pad.
struct TestPlanes
{
    int width, height, pad;
    std::vector<uint16_t> samples;
    TestPlanes(int w, int h, int p) : width(w), height(h), pad(p), samples(size_t(w + 2 * p) * size_t(h + 2 * p) * 3, 7) {}
    uint16_t* px(int x, int y) { return &samples[(size_t(y + pad) * size_t(width + 2 * pad) + size_t(x + pad)) * 3]; }
    BayerDemosaic::Planes view() { return {px(0, 0), 3, (width + 2 * pad) * 3, 1, pad}; }
};

TEST(BayerDemosaic, ConstantColoursAreExactInEveryPhase)
{
    for (const Phase& p : kPhases) {
        SCOPED_TRACE(testing::Message() << "grx " << p.grx << " gry " << p.gry);
        TestMosaic m(20, 14, 8, p, [](int, int, int rgb[3]) { rgb[0] = 9000; rgb[1] = 4000; rgb[2] = 12345; });
        TestPlanes out(20, 14, 4);
        ASSERT_TRUE(BayerDemosaic::run(m.view(), out.view(), 20, 14, 0, 0, p.grx, p.gry, 85));
        for (int y = -4; y < 18; ++y)
            for (int x = -4; x < 24; ++x) {
                const uint16_t* v = out.px(x, y);
                ASSERT_EQ(v[0], 9000) << x << "," << y;
                ASSERT_EQ(v[1], 4000) << x << "," << y;
                ASSERT_EQ(v[2], 12345) << x << "," << y;
            }
    }
}

// Ramps on the square-root scale the demosaic works on come out within one level. Linear ramps
// are bent a little by that scale, most where a channel is dark (a few levels), while a sample
// taken from the wrong place or phase would be off by the ramps' slopes.
TEST(BayerDemosaic, RampsWithinOneLevelOnItsScale)
{
    struct Case
    {
        bool rootScale;
        double slack; // levels allowed beyond one, per level of the sample
    };
    for (const Case& k : {Case{true, 0.0}, Case{false, 0.01}})
        for (const Phase& p : kPhases)
            for (int threshold : {0, 85, 100000}) {
                SCOPED_TRACE(testing::Message() << "grx " << p.grx << " gry " << p.gry << " threshold " << threshold
                                                << " root scale " << k.rootScale);
                // Root-scale ramps stay bright, where rounding the squares to whole levels is small.
                auto ramp = [&](int x, int y, int rgb[3]) {
                    if (k.rootScale) {
                        const double r[3] = {30000.0 + 170 * x + 60 * y, 45000.0 - 90 * x + 150 * y,
                                             25000.0 + 40 * x + 230 * y};
                        for (int c = 0; c < 3; ++c)
                            rgb[c] = int(std::lround(r[c] * r[c] / 65535));
                        return;
                    }
                    rgb[0] = 3000 + 37 * x + 11 * y;
                    rgb[1] = 8000 - 13 * x + 29 * y;
                    rgb[2] = 500 + 5 * x + 41 * y;
                };
                TestMosaic m(32, 24, 8, p, ramp);
                TestPlanes out(32, 24, 4);
                ASSERT_TRUE(BayerDemosaic::run(m.view(), out.view(), 32, 24, 0, 0, p.grx, p.gry, threshold));
                for (int y = -4; y < 28; ++y)
                    for (int x = -4; x < 36; ++x) {
                        int want[3];
                        ramp(x, y, want);
                        for (int c = 0; c < 3; ++c)
                            ASSERT_LE(std::abs(out.px(x, y)[c] - want[c]), 1 + k.slack * want[c])
                                << x << "," << y << " channel " << c << " wants " << want[c];
                    }
            }
}

// A photograph's pixels as 16-bit values; the mosaic samples them in the given phase.
struct Photo
{
    QImage image;
    int width() const { return image.width(); }
    int height() const { return image.height(); }
    void colour(int x, int y, int rgb[3]) const
    {
        x = std::min(std::max(x, 0), width() - 1);
        y = std::min(std::max(y, 0), height() - 1);
        const QRgb c = image.pixel(x, y);
        rgb[0] = qRed(c) * 257;
        rgb[1] = qGreen(c) * 257;
        rgb[2] = qBlue(c) * 257;
    }
};

TEST(BayerDemosaic, TilesPutTogetherEqualOneWholeRun)
{
    Photo photo{QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png")).convertToFormat(QImage::Format_RGB32)};
    ASSERT_FALSE(photo.image.isNull());
    const int w = 96, h = 64, tile = 32;
    for (const Phase& p : kPhases) {
        SCOPED_TRACE(testing::Message() << "grx " << p.grx << " gry " << p.gry);
        auto colour = [&](int x, int y, int rgb[3]) { photo.colour(x + 100, y + 80, rgb); };
        TestMosaic whole(w, h, 8, p, colour);
        TestPlanes all(w, h, 4);
        ASSERT_TRUE(BayerDemosaic::run(whole.view(), all.view(), w, h, 0, 0, p.grx, p.gry, 85));
        for (int ty = 0; ty < h; ty += tile)
            for (int tx = 0; tx < w; tx += tile) {
                // The tile's own mosaic: the same samples around its corner, in raw coordinates.
                TestMosaic part(tile, tile, 8, p, [&](int x, int y, int rgb[3]) { colour(x + tx, y + ty, rgb); });
                TestMosaic shifted = part;
                for (int y = -8; y < tile + 8; ++y)
                    for (int x = -8; x < tile + 8; ++x)
                        shifted.at(x, y) = (tx + x >= -8 && tx + x < w + 8 && ty + y >= -8 && ty + y < h + 8)
                                               ? whole.at(tx + x, ty + y)
                                               : part.at(x, y);
                TestPlanes out(tile, tile, 4);
                ASSERT_TRUE(BayerDemosaic::run(shifted.view(), out.view(), tile, tile, tx, ty, p.grx, p.gry, 85));
                for (int y = 0; y < tile; ++y)
                    for (int x = 0; x < tile; ++x)
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(out.px(x, y)[c], all.px(tx + x, ty + y)[c]) << tx + x << "," << ty + y;
            }
    }
}

// Bilinear interpolation of the mosaic, the baseline.
void bilinear(TestMosaic& m, TestPlanes& out, const Phase& p)
{
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const bool redRow = (y & 1) == p.gry;
            const bool green = redRow ? (x & 1) == p.grx : (x & 1) != p.grx;
            const int s = m.at(x, y);
            const int cross = (m.at(x - 1, y) + m.at(x + 1, y) + m.at(x, y - 1) + m.at(x, y + 1) + 2) / 4;
            const int diag = (m.at(x - 1, y - 1) + m.at(x + 1, y - 1) + m.at(x - 1, y + 1) + m.at(x + 1, y + 1) + 2) / 4;
            const int horiz = (m.at(x - 1, y) + m.at(x + 1, y) + 1) / 2, vert = (m.at(x, y - 1) + m.at(x, y + 1) + 1) / 2;
            uint16_t* v = out.px(x, y);
            if (green) {
                v[1] = uint16_t(s);
                v[0] = uint16_t(redRow ? horiz : vert);
                v[2] = uint16_t(redRow ? vert : horiz);
            } else {
                v[1] = uint16_t(cross);
                v[redRow ? 0 : 2] = uint16_t(s);
                v[redRow ? 2 : 0] = uint16_t(diag);
            }
        }
}

double psnr(TestPlanes& out, const Photo& photo, int ox, int oy)
{
    double sum = 0;
    long n = 0;
    for (int y = 4; y < out.height - 4; ++y)
        for (int x = 4; x < out.width - 4; ++x) {
            int want[3];
            photo.colour(x + ox, y + oy, want);
            for (int c = 0; c < 3; ++c) {
                const double d = double(out.px(x, y)[c]) - want[c];
                sum += d * d;
                ++n;
            }
        }
    return 10 * std::log10(65535.0 * 65535.0 / (sum / double(n)));
}

TEST(BayerDemosaic, BeatsBilinearOnPhotographs)
{
    for (const char* name : {"/photos/chelsea.png", "/photos/astronaut.png"}) {
        SCOPED_TRACE(name);
        Photo photo{QImage(QStringLiteral(LMV_TESTDATA_DIR) + QLatin1String(name)).convertToFormat(QImage::Format_RGB32)};
        ASSERT_FALSE(photo.image.isNull());
        const int w = (photo.width() - 16) & ~1, h = (photo.height() - 16) & ~1;
        const Phase p{1, 0};
        TestMosaic m(w, h, 8, p, [&](int x, int y, int rgb[3]) { photo.colour(x + 8, y + 8, rgb); });
        TestPlanes ours(w, h, 4), base(w, h, 4);
        ASSERT_TRUE(BayerDemosaic::run(m.view(), ours.view(), w, h, 0, 0, p.grx, p.gry, 85 * 4));
        bilinear(m, base, p);
        const double a = psnr(ours, photo, 8, 8), b = psnr(base, photo, 8, 8);
        EXPECT_GE(a, b + 2.0) << "adaptive " << a << " dB, bilinear " << b << " dB";
        std::printf("%s: adaptive %.2f dB, bilinear %.2f dB\n", name, a, b);
    }
}

// Sensor data is linear light: a dark channel next to a bright one (the blue of a warm
// photograph) must not take the bright one's error, which the display encoding would magnify.
TEST(BayerDemosaic, LinearLightPhotographsHoldUpOnTheDisplayScale)
{
    auto toLinear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    auto toDisplay = [](double l) {
        l = std::min(1.0, std::max(0.0, l));
        return 255 * (l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055);
    };
    struct Case
    {
        const char* name;
        double floor; // dB on the display scale
    };
    for (const Case& k : {Case{"/photos/coffee.png", 34.0}, Case{"/photos/chelsea.png", 39.0}}) {
        SCOPED_TRACE(k.name);
        const QImage image =
            QImage(QStringLiteral(LMV_TESTDATA_DIR) + QLatin1String(k.name)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        auto colour = [&](int x, int y, int rgb[3]) {
            const QRgb c = image.pixel(std::min(std::max(x, 0), image.width() - 1),
                                       std::min(std::max(y, 0), image.height() - 1));
            const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
            for (int i = 0; i < 3; ++i)
                rgb[i] = int(std::lround(toLinear(v[i]) * 65535));
        };
        const int w = (image.width() - 16) & ~1, h = (image.height() - 16) & ~1;
        const Phase p{1, 0};
        TestMosaic m(w, h, 8, p, [&](int x, int y, int rgb[3]) { colour(x + 8, y + 8, rgb); });
        TestPlanes out(w, h, 4);
        ASSERT_TRUE(BayerDemosaic::run(m.view(), out.view(), w, h, 0, 0, p.grx, p.gry, 85));
        double sum = 0;
        long n = 0;
        for (int y = 4; y < h - 4; ++y)
            for (int x = 4; x < w - 4; ++x) {
                const QRgb c = image.pixel(x + 8, y + 8);
                const int want[3] = {qRed(c), qGreen(c), qBlue(c)};
                for (int i = 0; i < 3; ++i) {
                    const double d = toDisplay(out.px(x, y)[i] / 65535.0) - want[i];
                    sum += d * d;
                    ++n;
                }
            }
        const double psnr = 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
        std::printf("%s on the display scale: %.2f dB\n", k.name, psnr);
        EXPECT_GE(psnr, k.floor);
    }
}

TEST(BayerDemosaic, HardEdgesStayInRange)
{
    for (const Phase& p : kPhases) {
        SCOPED_TRACE(testing::Message() << "grx " << p.grx << " gry " << p.gry);
        // A bright square on black, red and blue at opposite extremes: the estimates overshoot.
        auto edge = [](int x, int y, int rgb[3]) {
            const bool in = x >= 8 && x < 20 && y >= 6 && y < 16;
            rgb[0] = in ? 65535 : 0;
            rgb[1] = in ? 65535 : 0;
            rgb[2] = in ? 0 : 65535;
        };
        TestMosaic m(28, 22, 8, p, edge);
        TestPlanes out(28, 22, 4);
        ASSERT_TRUE(BayerDemosaic::run(m.view(), out.view(), 28, 22, 0, 0, p.grx, p.gry, 85));
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 28; ++x) {
                // Three pixels from the edge (as far as the demosaic reads) the colour is whole: no
                // value wrapped around.
                const bool deepIn = x >= 11 && x < 17 && y >= 9 && y < 13;
                const bool deepOut = x < 5 || x >= 23 || y < 3 || y >= 19;
                const uint16_t* v = out.px(x, y);
                if (deepIn) {
                    ASSERT_TRUE(v[0] > 60000 && v[1] > 60000 && v[2] < 5000)
                        << x << "," << y << ": " << v[0] << " " << v[1] << " " << v[2];
                }
                if (deepOut) {
                    ASSERT_TRUE(v[0] < 5000 && v[1] < 5000 && v[2] > 60000)
                        << x << "," << y << ": " << v[0] << " " << v[1] << " " << v[2];
                }
            }
    }
}

// The same mosaic with its samples two apart: the demosaic then reads it one sample at a time.
struct SpacedMosaic
{
    TestMosaic& dense;
    std::vector<uint16_t> samples;
    explicit SpacedMosaic(TestMosaic& m) : dense(m), samples(m.samples.size() * 2, 12345)
    {
        for (size_t k = 0; k < m.samples.size(); ++k)
            samples[2 * k] = m.samples[k];
    }
    BayerDemosaic::Mosaic view()
    {
        const size_t origin = 2 * (size_t(dense.border) * size_t(dense.width + 2 * dense.border) + size_t(dense.border));
        return {&samples[origin], 2, 2 * (dense.width + 2 * dense.border), dense.border};
    }
};

// Three planes one after another, each row's pixels adjacent (the pipe's tiles).
struct AdjacentPlanes
{
    int width, height, pad;
    std::vector<uint16_t> samples;
    AdjacentPlanes(int w, int h, int p) : width(w), height(h), pad(p), samples(size_t(w + 2 * p) * size_t(h + 2 * p) * 3, 7) {}
    size_t planeWords() const { return size_t(width + 2 * pad) * size_t(height + 2 * pad); }
    uint16_t at(int x, int y, int c) const
    {
        return samples[size_t(c) * planeWords() + size_t(y + pad) * size_t(width + 2 * pad) + size_t(x + pad)];
    }
    BayerDemosaic::Planes view()
    {
        return {&samples[size_t(pad) * size_t(width + 2 * pad) + size_t(pad)], 1, width + 2 * pad, ptrdiff_t(planeWords()), pad};
    }
};

// Adjacent samples and planes go through the demosaic several pixels at a time; spaced ones one
// at a time. Both give the same bits, pad included, for widths that leave every remainder, in
// every phase, with black and clipped white among the photograph's colours.
TEST(BayerDemosaic, PixelsAtOnceEqualOneAtATime)
{
    Photo photo{QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png")).convertToFormat(QImage::Format_RGB32)};
    ASSERT_FALSE(photo.image.isNull());
    auto colour = [&](int x, int y, int rgb[3]) {
        photo.colour(x + 140, y + 60, rgb);
        if ((x + 3 * y) % 11 == 0)
            rgb[(x + y) & 1 ? 0 : 2] = 65535;
        if ((2 * x + y) % 13 == 0)
            rgb[1] = 0;
    };
    const int height = 9, pad = 4;
    for (int width : {1, 2, 3, 5, 7, 8, 9, 12, 15, 17, 23, 31, 40}) {
        for (const Phase& p : kPhases) {
            SCOPED_TRACE(testing::Message() << "width " << width << " grx " << p.grx << " gry " << p.gry);
            TestMosaic m(width, height, 8, p, colour);
            SpacedMosaic spaced(m);
            AdjacentPlanes fast(width, height, pad);
            TestPlanes plain(width, height, pad);
            ASSERT_TRUE(BayerDemosaic::run(m.view(), fast.view(), width, height, 5, 2, p.grx, p.gry, 85));
            ASSERT_TRUE(BayerDemosaic::run(spaced.view(), plain.view(), width, height, 5, 2, p.grx, p.gry, 85));
            // Either side adjacent alone: spaced samples into adjacent planes, adjacent samples
            // into interleaved ones.
            AdjacentPlanes fromSpaced(width, height, pad);
            TestPlanes fromAdjacent(width, height, pad);
            ASSERT_TRUE(BayerDemosaic::run(spaced.view(), fromSpaced.view(), width, height, 5, 2, p.grx, p.gry, 85));
            ASSERT_TRUE(BayerDemosaic::run(m.view(), fromAdjacent.view(), width, height, 5, 2, p.grx, p.gry, 85));
            for (int y = -pad; y < height + pad; ++y)
                for (int x = -pad; x < width + pad; ++x)
                    for (int c = 0; c < 3; ++c) {
                        ASSERT_EQ(fast.at(x, y, c), plain.px(x, y)[c]) << x << "," << y << " channel " << c;
                        ASSERT_EQ(fromSpaced.at(x, y, c), plain.px(x, y)[c]) << x << "," << y << " channel " << c;
                        ASSERT_EQ(fromAdjacent.px(x, y)[c], plain.px(x, y)[c]) << x << "," << y << " channel " << c;
                    }
        }
    }
}

// A pixel's colours come from the samples around it alone: runs of every width over the same
// samples give each pixel they share, pad included, the same bits as a wide run, whichever of the
// ways through a row (eight, four or one pixel at a time) reaches it in each.
TEST(BayerDemosaic, APixelIsTheSameWhereverItsRunEnds)
{
    Photo photo{QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png")).convertToFormat(QImage::Format_RGB32)};
    ASSERT_FALSE(photo.image.isNull());
    auto colour = [&](int x, int y, int rgb[3]) {
        photo.colour(x + 200, y + 90, rgb);
        if ((x + 3 * y) % 11 == 0)
            rgb[(x + y) & 1 ? 0 : 2] = 65535;
    };
    const int height = 6, pad = 4, wide = 48;
    for (const Phase& p : kPhases) {
        TestMosaic all(wide, height, 8, p, colour);
        AdjacentPlanes reference(wide, height, pad);
        ASSERT_TRUE(BayerDemosaic::run(all.view(), reference.view(), wide, height, 2, 2, p.grx, p.gry, 85));
        for (int width = 1; width < 30; ++width) {
            SCOPED_TRACE(testing::Message() << "width " << width << " grx " << p.grx << " gry " << p.gry);
            TestMosaic m(width, height, 8, p, colour);
            AdjacentPlanes out(width, height, pad);
            ASSERT_TRUE(BayerDemosaic::run(m.view(), out.view(), width, height, 2, 2, p.grx, p.gry, 85));
            for (int y = -pad; y < height + pad; ++y)
                for (int x = -pad; x < width + pad; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(out.at(x, y, c), reference.at(x, y, c)) << x << "," << y << " channel " << c;
        }
    }
}

TEST(BayerDemosaic, RefusesABorderTooSmallForThePad)
{
    // The output pad needs four samples of border beyond it.
    for (int border : {6, 7, 8}) {
        TestMosaic m(8, 8, border, kPhases[0], [](int, int, int rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 1; });
        TestPlanes out(8, 8, 4);
        EXPECT_EQ(BayerDemosaic::run(m.view(), out.view(), 8, 8, 0, 0, 0, 0, 85), border >= 8) << border;
    }
}

} // namespace
