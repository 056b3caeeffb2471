// The X-Trans demosaic on a synthetic chart sampled through the 6x6 layout at every phase:
// flat patches and ramps, the layout's period left in the error of smooth areas (a maze), false
// colour along neutral edges, stripes and a zone plate, tiles against one whole run, photographs
// against a plain interpolation, the demosaic step reading its layout from the engine, and the
// engine's binning of X-Trans samples into the reduced sizes.

#include "cameras/XtransDemosaic.h"

#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "Pipe/ICameraImage.h"
#include "Utilities/Image/BufferedPointer.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A 6x6 X-Trans layout: 0 red, 1 green, 2 blue.
const XtransDemosaic::Pattern kLayout = {{1, 1, 0, 1, 1, 2}, {1, 1, 2, 1, 1, 0}, {2, 0, 1, 0, 2, 1},
                                         {1, 1, 2, 1, 1, 0}, {1, 1, 0, 1, 1, 2}, {0, 2, 1, 2, 0, 1}};

int mod6(int v) { return ((v % 6) + 6) % 6; }

using Colour = std::function<void(int, int, double[3])>; // linear 0..65535 at (x, y)

// A mosaic with a border: sample (x, y) is the colour at (x, y) through the layout, the layout
// placed so that sample (0, 0) has phase (px, py).
struct TestMosaic
{
    int width, height, border;
    std::vector<uint16_t> samples;

    TestMosaic(int w, int h, int b, int px, int py, const Colour& colour)
        : width(w), height(h), border(b), samples(size_t(w + 2 * b) * size_t(h + 2 * b))
    {
        for (int y = -b; y < h + b; ++y)
            for (int x = -b; x < w + b; ++x) {
                double rgb[3];
                colour(x, y, rgb);
                const double v = rgb[kLayout[mod6(y + py)][mod6(x + px)]];
                at(x, y) = uint16_t(std::lround(std::min(65535.0, std::max(0.0, v))));
            }
    }
    uint16_t& at(int x, int y) { return samples[size_t(y + border) * size_t(width + 2 * border) + size_t(x + border)]; }
    XtransDemosaic::Mosaic view() { return {&at(0, 0), 1, width + 2 * border, border}; }
};

// Three interleaved planes with a pad.
struct TestPlanes
{
    int width, height, pad;
    std::vector<uint16_t> samples;
    TestPlanes(int w, int h, int p) : width(w), height(h), pad(p), samples(size_t(w + 2 * p) * size_t(h + 2 * p) * 3, 7)
    {
    }
    uint16_t* px(int x, int y) { return &samples[(size_t(y + pad) * size_t(width + 2 * pad) + size_t(x + pad)) * 3]; }
    XtransDemosaic::Planes view() { return {px(0, 0), 3, (width + 2 * pad) * 3, 1, pad}; }
};

bool demosaic(TestMosaic& m, TestPlanes& out, int px, int py, int threshold = 85)
{
    return XtransDemosaic::run(m.view(), out.view(), out.width, out.height, px, py, kLayout, threshold);
}

// CIE L*a*b* of linear sRGB in 0..65535, for the chroma of what should be grey.
void lab(const double rgb[3], double out[3])
{
    const double r = rgb[0] / 65535, g = rgb[1] / 65535, b = rgb[2] / 65535;
    const double xyz[3] = {(0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, 0.2126 * r + 0.7152 * g + 0.0722 * b,
                           (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883};
    double f[3];
    for (int i = 0; i < 3; ++i)
        f[i] = xyz[i] > 216.0 / 24389 ? std::cbrt(xyz[i]) : (24389.0 / 27 * xyz[i] + 16) / 116;
    out[0] = 116 * f[1] - 16;
    out[1] = 500 * (f[0] - f[1]);
    out[2] = 200 * (f[1] - f[2]);
}

double chroma(const uint16_t* v)
{
    const double rgb[3] = {double(v[0]), double(v[1]), double(v[2])};
    double l[3];
    lab(rgb, l);
    return std::hypot(l[1], l[2]);
}

// The plain interpolation to beat: each missing colour the mean of its samples in the 3x3 window.
void windowMean(TestMosaic& m, TestPlanes& out, int px, int py)
{
    for (int y = -out.pad; y < out.height + out.pad; ++y)
        for (int x = -out.pad; x < out.width + out.pad; ++x) {
            long sum[3] = {0, 0, 0}, count[3] = {0, 0, 0};
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const int c = kLayout[mod6(y + j + py)][mod6(x + i + px)];
                    sum[c] += m.at(x + i, y + j);
                    ++count[c];
                }
            const int own = kLayout[mod6(y + py)][mod6(x + px)];
            for (int c = 0; c < 3; ++c)
                out.px(x, y)[c] = c == own ? m.at(x, y) : uint16_t((sum[c] + count[c] / 2) / count[c]);
        }
}

TEST(XtransDemosaic, FlatPatchesAreExactInEveryPhase)
{
    const int colours[][3] = {{9000, 4000, 12345}, {65535, 0, 65535}, {0, 65535, 0}, {3, 1, 2}};
    for (int py = 0; py < 6; ++py)
        for (int px = 0; px < 6; ++px)
            for (const auto& k : colours) {
                SCOPED_TRACE(testing::Message() << "phase " << px << "," << py << " colour " << k[0] << " " << k[1]
                                                << " " << k[2]);
                TestMosaic m(19, 14, 8, px, py, [&](int, int, double rgb[3]) {
                    for (int c = 0; c < 3; ++c)
                        rgb[c] = k[c];
                });
                TestPlanes out(19, 14, 4);
                ASSERT_TRUE(demosaic(m, out, px, py));
                for (int y = -4; y < 18; ++y)
                    for (int x = -4; x < 23; ++x)
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(out.px(x, y)[c], k[c]) << x << "," << y << " channel " << c;
            }
}

// Ramps linear on the square-root scale the demosaic works on come out within two levels in every
// phase and at any threshold (the samples' own rounding, carried through the differences); ramps
// linear in light within a little more (the scale bends them). A sample read from the wrong
// phase, or an estimate weighted to the wrong side, is off by the slopes, tens of levels.
TEST(XtransDemosaic, RampsWithinOneLevelOnItsScale)
{
    for (bool rootScale : {true, false})
        for (int threshold : {0, 85, 100000})
            for (int py = 0; py < 6; ++py)
                for (int px = 0; px < 6; ++px) {
                    SCOPED_TRACE(testing::Message() << "phase " << px << "," << py << " threshold " << threshold
                                                    << " root scale " << rootScale);
                    auto ramp = [&](int x, int y, double rgb[3]) {
                        if (rootScale) {
                            const double r[3] = {30000.0 + 170 * x + 60 * y, 45000.0 - 90 * x + 150 * y,
                                                 25000.0 + 40 * x + 230 * y};
                            for (int c = 0; c < 3; ++c)
                                rgb[c] = std::round(r[c] * r[c] / 65535);
                            return;
                        }
                        rgb[0] = 3000 + 37 * x + 11 * y;
                        rgb[1] = 8000 - 13 * x + 29 * y;
                        rgb[2] = 1500 + 5 * x + 41 * y;
                    };
                    TestMosaic m(30, 24, 8, px, py, ramp);
                    TestPlanes out(30, 24, 4);
                    ASSERT_TRUE(demosaic(m, out, px, py, threshold));
                    for (int y = -4; y < 28; ++y)
                        for (int x = -4; x < 34; ++x) {
                            double want[3];
                            ramp(x, y, want);
                            for (int c = 0; c < 3; ++c)
                                ASSERT_LE(std::abs(out.px(x, y)[c] - want[c]), rootScale ? 2.0 : 2.0 + 0.01 * want[c])
                                    << x << "," << y << " channel " << c << " wants " << want[c];
                        }
                }
}

// Red and blue come from the tightest triangles around a pixel: on a curved colour field (red and
// blue on a paraboloid over flat green, on the root scale) a triangle's linear estimate misses
// by the curvature times its spread, so wider triangles can only add error. In this layout the
// tightest few miss by about 3.5 times the curvature on the average and 6.2 at worst, in every
// phase; taking wider ones as well makes that 4.2 and 7.8.
TEST(XtransDemosaic, CurvedColourFollowsTheTightestTriangles)
{
    const double k = 40.0; // root levels per squared pixel
    auto field = [&](int x, int y, double root[3]) {
        const double d2 = double((x - 15) * (x - 15) + (y - 12) * (y - 12));
        root[0] = 12000.0 + k * d2;
        root[1] = 32000.0;
        root[2] = 60000.0 - k * d2;
    };
    auto curved = [&](int x, int y, double rgb[3]) {
        double r[3];
        field(x, y, r);
        for (int c = 0; c < 3; ++c)
            rgb[c] = std::round(r[c] * r[c] / 65535);
    };
    for (int py = 0; py < 6; ++py)
        for (int px = 0; px < 6; ++px) {
            SCOPED_TRACE(testing::Message() << "phase " << px << "," << py);
            TestMosaic m(30, 24, 8, px, py, curved);
            TestPlanes out(30, 24, 4);
            ASSERT_TRUE(demosaic(m, out, px, py));
            double sum[3] = {0, 0, 0}, worst[3] = {0, 0, 0};
            int n[3] = {0, 0, 0};
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 30; ++x) {
                    const int own = kLayout[mod6(y + py)][mod6(x + px)];
                    double want[3];
                    field(x, y, want);
                    for (int c = 0; c < 3; c += 2) {
                        if (c == own)
                            continue;
                        const double e = std::abs(std::sqrt(double(out.px(x, y)[c]) * 65535.0) - want[c]);
                        sum[c] += e;
                        worst[c] = std::max(worst[c], e);
                        ++n[c];
                    }
                }
            for (int c = 0; c < 3; c += 2) {
                EXPECT_LE(sum[c] / n[c], 3.8 * k) << "channel " << c;
                EXPECT_LE(worst[c], 6.8 * k) << "channel " << c;
            }
        }
}

// A maze is the layout's 6x6 period printed into the picture: the mean error of each phase
// differing from the others. On a smooth colour field it stays a few levels in tens of thousands;
// on flat grey with noise under a tenth of the noise, where a choice of axis biased by the noise
// would stand out.
TEST(XtransDemosaic, NoMazeOnSmoothAreas)
{
    auto noise = [](int x, int y) {
        unsigned h = unsigned(x * 73856093) ^ unsigned(y * 19349663);
        h = (h ^ (h >> 13)) * 1274126177u;
        h ^= h >> 16;
        return (double(h & 0xffff) / 65535.0 - 0.5) * 600; // about 1% of the level, uniform
    };
    const double noiseDeviation = 600 / std::sqrt(12.0);
    struct Case
    {
        const char* name;
        Colour colour;
        Colour truth; // what the error is measured from
    };
    const Case cases[] = {
        {"smooth colour field",
         [](int x, int y, double rgb[3]) {
             rgb[0] = 20000 + 9000 * std::sin(x / 23.0) * std::cos(y / 31.0);
             rgb[1] = 30000 + 8000 * std::cos(x / 19.0 + y / 27.0);
             rgb[2] = 12000 + 6000 * std::sin(y / 17.0 - x / 41.0);
         },
         nullptr},
        {"flat grey with noise",
         [&](int x, int y, double rgb[3]) {
             for (int c = 0; c < 3; ++c)
                 rgb[c] = 18000 + noise(3 * x + c, y);
         },
         [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 18000; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int w = 360, h = 300;
        TestMosaic m(w, h, 8, 0, 0, k.colour);
        TestPlanes ours(w, h, 4), plain(w, h, 4);
        ASSERT_TRUE(demosaic(m, ours, 0, 0));
        windowMean(m, plain, 0, 0);
        const Colour& truth = k.truth ? k.truth : k.colour;
        for (int c = 0; c < 3; ++c) {
            // The largest departure of a phase's mean error from the mean of all, and the scatter
            // of those means that the error's own spread gives.
            auto periodic = [&](TestPlanes& out, double* scatter) {
                double sum[36] = {}, all = 0, squares = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        double want[3];
                        truth(x, y, want);
                        const double e = out.px(x, y)[c] - want[c];
                        sum[mod6(y) * 6 + mod6(x)] += e;
                        all += e;
                        squares += e * e;
                    }
                const double n = double(w) * h, perPhase = n / 36;
                all /= n;
                *scatter = std::sqrt(squares / n - all * all) / std::sqrt(perPhase);
                double worst = 0;
                for (double s : sum)
                    worst = std::max(worst, std::abs(s / perPhase - all));
                return worst;
            };
            double scatter = 0, plainScatter = 0;
            const double a = periodic(ours, &scatter), b = periodic(plain, &plainScatter);
            std::printf("%s, channel %d: periodic error %.3f levels (the noise's scatter of it %.3f), plain %.3f\n",
                        k.name, c, a, scatter, b);
            EXPECT_LE(a, k.truth ? noiseDeviation / 10 : 3.0) << "channel " << c;
        }
    }
}

// Neutral detail comes out neutral: a sharp slanted edge, stripes and a zone plate of grey light
// (the zone plate out to 0.075 cycles a pixel) keep their chroma low where the plain
// interpolation paints colour fringes.
TEST(XtransDemosaic, NeutralDetailStaysNeutral)
{
    struct Case
    {
        const char* name;
        std::function<double(int, int)> grey; // linear 0..65535
        double meanBound, highBound;          // Lab chroma: mean, 99th percentile
        int radius;                           // about the centre (60, 45), when not 0
    };
    const Case cases[] = {
        {"slanted edge",
         [](int x, int y) {
             // Edge at about 6 degrees from vertical, box-filtered over the pixel.
             const double d = (x - 60) - 0.1 * (y - 45);
             const double t = std::min(1.0, std::max(0.0, d + 0.5));
             return 3000 + t * 50000;
         },
         0.5, 3.0, 0},
        {"horizontal stripes", [](int, int y) { return (y / 3) % 2 ? 40000.0 : 6000.0; }, 0.5, 3.0, 0},
        {"zone plate",
         [](int x, int y) {
             const double dx = x - 60, dy = y - 45;
             return 20000 + 15000 * std::cos(M_PI * (dx * dx + dy * dy) / 600.0);
         },
         // Its rings are finer than the layout's period near the rim: the 99th percentile stays
         // near 2.5 when the axes are weighed by their own gradients, under a third of the plain
         // interpolation's.
         1.5, 3.2, 45},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (int py = 0; py < 6; py += 3)
            for (int px = 0; px < 6; px += 2) {
                SCOPED_TRACE(testing::Message() << "phase " << px << "," << py);
                const int w = 120, h = 90;
                auto colour = [&](int x, int y, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = k.grey(x, y); };
                TestMosaic m(w, h, 8, px, py, colour);
                TestPlanes ours(w, h, 4), plain(w, h, 4);
                ASSERT_TRUE(demosaic(m, ours, px, py));
                windowMean(m, plain, px, py);
                std::vector<double> a, b;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        if (k.radius && (x - 60) * (x - 60) + (y - 45) * (y - 45) > k.radius * k.radius)
                            continue;
                        a.push_back(chroma(ours.px(x, y)));
                        b.push_back(chroma(plain.px(x, y)));
                    }
                auto mean = [](const std::vector<double>& v) {
                    double s = 0;
                    for (double d : v)
                        s += d;
                    return s / double(v.size());
                };
                auto high = [](std::vector<double> v) {
                    std::sort(v.begin(), v.end());
                    return v[v.size() * 99 / 100];
                };
                std::printf("%s phase %d,%d: chroma mean %.2f p99 %.2f (plain %.2f, %.2f)\n", k.name, px, py, mean(a),
                            high(a), mean(b), high(b));
                EXPECT_LE(mean(a), k.meanBound);
                EXPECT_LE(high(a), k.highBound);
                EXPECT_LT(mean(a), mean(b) / 2);
            }
    }
}

// A photograph's pixels as linear 16-bit values.
struct Photo
{
    QImage image;
    static double linear(int v)
    {
        const double s = v / 255.0;
        return 65535 * (s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
    }
    void colour(int x, int y, double rgb[3]) const
    {
        const QRgb c = image.pixel(std::min(std::max(x, 0), image.width() - 1),
                                   std::min(std::max(y, 0), image.height() - 1));
        rgb[0] = linear(qRed(c));
        rgb[1] = linear(qGreen(c));
        rgb[2] = linear(qBlue(c));
    }
};

Photo photo(const char* name)
{
    return {QImage(QStringLiteral(LMV_TESTDATA_DIR) + QLatin1String(name)).convertToFormat(QImage::Format_RGB32)};
}

TEST(XtransDemosaic, TilesPutTogetherEqualOneWholeRun)
{
    const Photo p = photo("/photos/chelsea.png");
    ASSERT_FALSE(p.image.isNull());
    // Tiles of 32 start at every even phase; the layout's offsets add the odd ones.
    const int w = 96, h = 64, tile = 32, b = 8;
    for (int py = 0; py < 6; py += 5)
        for (int px = 0; px < 6; ++px) {
            SCOPED_TRACE(testing::Message() << "phase " << px << "," << py);
            auto colour = [&](int x, int y, double rgb[3]) { p.colour(x + 100, y + 80, rgb); };
            TestMosaic whole(w, h, b, px, py, colour);
            TestPlanes all(w, h, 4);
            ASSERT_TRUE(demosaic(whole, all, px, py));
            for (int ty = 0; ty < h; ty += tile)
                for (int tx = 0; tx < w; tx += tile) {
                    TestMosaic part(tile, tile, b, px + tx, py + ty, [&](int x, int y, double rgb[3]) {
                        colour(x + tx, y + ty, rgb);
                    });
                    TestPlanes out(tile, tile, 4);
                    ASSERT_TRUE(demosaic(part, out, px + tx, py + ty));
                    // The pad too: it is what the next steps read across tiles.
                    for (int y = -4; y < tile + 4; ++y)
                        for (int x = -4; x < tile + 4; ++x) {
                            if (tx + x < -4 || tx + x >= w + 4 || ty + y < -4 || ty + y >= h + 4)
                                continue;
                            for (int c = 0; c < 3; ++c)
                                ASSERT_EQ(out.px(x, y)[c], all.px(tx + x, ty + y)[c]) << tx + x << "," << ty + y;
                        }
                }
        }
}

double psnr(TestPlanes& out, const Photo& p, int ox, int oy)
{
    double sum = 0;
    long n = 0;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            double want[3];
            p.colour(x + ox, y + oy, want);
            for (int c = 0; c < 3; ++c) {
                // On the display scale, where a dark channel's error shows.
                auto display = [](double l) {
                    l = std::min(1.0, std::max(0.0, l / 65535));
                    return 255 * (l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055);
                };
                const double d = display(out.px(x, y)[c]) - display(want[c]);
                sum += d * d;
                ++n;
            }
        }
    return 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

TEST(XtransDemosaic, BeatsThePlainInterpolationOnPhotographs)
{
    struct Case
    {
        const char* name;
        double floor; // dB on the display scale
    };
    for (const Case& k : {Case{"/photos/chelsea.png", 38.0}, Case{"/photos/astronaut.png", 34.0},
                          Case{"/photos/coffee.png", 33.0}}) {
        SCOPED_TRACE(k.name);
        const Photo p = photo(k.name);
        ASSERT_FALSE(p.image.isNull());
        const int w = p.image.width() - 16, h = p.image.height() - 16;
        TestMosaic m(w, h, 8, 1, 4, [&](int x, int y, double rgb[3]) { p.colour(x + 8, y + 8, rgb); });
        TestPlanes ours(w, h, 4), plain(w, h, 4);
        ASSERT_TRUE(demosaic(m, ours, 1, 4));
        windowMean(m, plain, 1, 4);
        const double a = psnr(ours, p, 8, 8), b = psnr(plain, p, 8, 8);
        std::printf("%s: %.2f dB, plain %.2f dB\n", k.name, a, b);
        EXPECT_GE(a, k.floor);
        EXPECT_GE(a, b + 4.0);
    }
}

TEST(XtransDemosaic, HardEdgesStayInRange)
{
    for (int py = 0; py < 6; ++py)
        for (int px = 0; px < 6; ++px) {
            SCOPED_TRACE(testing::Message() << "phase " << px << "," << py);
            // A bright square on black, red and blue at opposite extremes: the estimates overshoot.
            auto edge = [](int x, int y, double rgb[3]) {
                const bool in = x >= 8 && x < 20 && y >= 6 && y < 16;
                rgb[0] = in ? 65535 : 0;
                rgb[1] = in ? 65535 : 0;
                rgb[2] = in ? 0 : 65535;
            };
            TestMosaic m(28, 22, 8, px, py, edge);
            TestPlanes out(28, 22, 4);
            ASSERT_TRUE(demosaic(m, out, px, py));
            for (int y = 0; y < 22; ++y)
                for (int x = 0; x < 28; ++x) {
                    // Three pixels from the edge the colour is whole: no value wrapped around.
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

TEST(XtransDemosaic, RefusesABorderTooSmallAndUnusableLayouts)
{
    auto grey = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 1000; };
    // The output pad needs four samples of border beyond it.
    for (int border : {6, 7, 8}) {
        TestMosaic m(8, 8, border, 0, 0, grey);
        TestPlanes out(8, 8, 4);
        EXPECT_EQ(demosaic(m, out, 0, 0), border >= 8) << border;
    }
    struct Layout
    {
        const char* name;
        std::function<int(int, int)> colour;
        bool usable;
    };
    const Layout layouts[] = {
        {"x-trans", [](int x, int y) { return kLayout[y][x]; }, true},
        {"bayer", [](int x, int y) { return (x & 1) + (y & 1); }, true},
        {"all green", [](int, int) { return 1; }, false},
        {"no blue", [](int x, int y) { return (x + y) & 1; }, false},
        {"a fourth colour", [](int x, int y) { return x == 2 && y == 3 ? 3 : kLayout[y][x]; }, false},
        // Red and blue in 3x3 blocks: windows inside a block lack green.
        {"blocks", [](int x, int y) { return x < 3 ? (y < 3 ? 0 : 1) : (y < 3 ? 1 : 2); }, false},
    };
    for (const Layout& l : layouts) {
        XtransDemosaic::Pattern p;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                p[y][x] = uint8_t(l.colour(x, y));
        EXPECT_EQ(XtransDemosaic::usable(p), l.usable) << l.name;
        TestMosaic m(8, 8, 8, 0, 0, grey);
        TestPlanes out(8, 8, 4);
        EXPECT_EQ(XtransDemosaic::run(m.view(), out.view(), 8, 8, 0, 0, p, 85), l.usable) << l.name;
    }
}

// The engine's side: the layout from its DNG record, the tile placed by its position in the
// clipped image, and the answers when something does not fit.
struct FakeImage : ICameraImage
{
    int w, h, pad, channels;
    std::vector<uint16_t> data;
    FakeImage(int width, int height, int p, int c)
        : w(width), h(height), pad(p), channels(c), data(size_t(width + 2 * p) * size_t(height + 2 * p) * size_t(c))
    {
    }
    int width() const override { return w; }
    int height() const override { return h; }
    int paddedWidth() const override { return w + 2 * pad; }
    int paddedHeight() const override { return h + 2 * pad; }
    int planeWords() const override { return 1; }
    int rowWords() const override { return (w + 2 * pad) * channels; }
    int nextPixel16() const override { return channels; }
    uint16_t* scanLine16(int row) const override
    {
        return const_cast<uint16_t*>(&data[(size_t(row + pad) * size_t(w + 2 * pad) + size_t(pad)) * size_t(channels)]);
    }
};

struct FakeView : ICameraImage
{
    FakeImage* img;
    explicit FakeView(FakeImage* i) : img(i) {}
    int width() const override { return img->width(); }
    int height() const override { return img->height(); }
    int paddedWidth() const override { return img->paddedWidth(); }
    int paddedHeight() const override { return img->paddedHeight(); }
    int planeWords() const override { return img->planeWords(); }
    int rowWords() const override { return img->rowWords(); }
    int nextPixel16() const override { return img->nextPixel16(); }
    uint16_t* scanLine16(int row) const override { return img->scanLine16(row); }
};

struct FakeSettings : ICameraImagePipeSettings
{
    int level = 0, pad = 0;
    int fileType() const override { return 0; }
    int mip() const override { return level; }
    QSize size(int, int) const override { return QSize(); }
    QSize tileSize() const override { return QSize(); }
    int tilePad() const override { return pad; }
    int paddedWidth() const override { return 0; }
    int paddedHeight() const override { return 0; }
    bool crop() const override { return false; }
    QString versionName() const override { return QString(); }
    ICameraImageExifList* exifList() const override { return nullptr; }
};

struct FakeTile : ICameraImageTile
{
    int tx, ty;
    FakeImage* img;
    QSharedPointer<FakeSettings> settings;
    FakeTile(int x, int y, FakeImage* i) : tx(x), ty(y), img(i) {}
    int col() const override { return 0; }
    int row() const override { return 0; }
    int x() const override { return tx; }
    int y() const override { return ty; }
    int step() const override { return 0; }
    QSize activeSize() const override { return QSize(img->w, img->h); }
    bool valid() const override { return true; }
    ICameraImage* image() override { return new FakeView(img); }
    ICameraImage* tmpImage() override { return nullptr; }
    ICameraImage* originalImage() override { return nullptr; }
    QSharedPointer<ICameraImagePipeSettings> pipeSettings() override { return settings; }
    QSharedPointer<ICameraImageUncompressedRawData> uncompressedRawData() override { return {}; }
};

TEST(XtransDemosaic, DemosaicStepReadsTheLayoutFromTheEngine)
{
    CameraReader engine(nullptr, new CameraDescriptor, BString(QStringLiteral("/nonexistent/x.raf")));
    engine.rawClipRect() = QRect(5, 3, 200, 100); // the layout starts at the clip, not at the raw origin
    engine.setInterpThresh(85);
    unsigned char layout[36];
    for (int k = 0; k < 36; ++k)
        layout[k] = kLayout[k / 6][k % 6];

    // A flat colour: a tile read in the wrong phase keeps samples of the wrong colour.
    const int colour[3] = {20000, 9000, 31000};
    const int tileX = 13, tileY = 8, tw = 24, th = 16;
    FakeImage mosaic(tw, th, 8, 1), planes(tw, th, 4, 3), thin(tw, th, 7, 1);
    for (FakeImage* m : {&mosaic, &thin})
        for (int y = -m->pad; y < th + m->pad; ++y)
            for (int x = -m->pad; x < tw + m->pad; ++x)
                m->scanLine16(y)[x] = uint16_t(colour[kLayout[mod6(tileY + y)][mod6(tileX + x)]]);
    FakeTile tile(tileX, tileY, &planes);

    // Not an X-Trans sensor, or no 6x6 layout recorded: the step does not demosaic.
    EXPECT_EQ(XtransDemosaic::runDemosaic(engine, &tile, &mosaic), 0);
    engine.setIsXtransFilter(true);
    EXPECT_EQ(XtransDemosaic::runDemosaic(engine, &tile, &mosaic), 0);
    engine.resetDngCfaPattern(2, 2, layout);
    EXPECT_EQ(XtransDemosaic::runDemosaic(engine, &tile, &mosaic), 0);

    engine.resetDngCfaPattern(6, 6, layout);
    ASSERT_EQ(XtransDemosaic::runDemosaic(engine, &tile, &mosaic), 1);
    for (int y = -4; y < th + 4; ++y)
        for (int x = -4; x < tw + 4; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(planes.scanLine16(y)[x * 3 + c], colour[c]) << x << "," << y << " channel " << c;

    EXPECT_EQ(XtransDemosaic::runDemosaic(engine, &tile, &thin), 0);
    EXPECT_EQ(XtransDemosaic::runDemosaic(engine, nullptr, &mosaic), 0);
    EXPECT_EQ(XtransDemosaic::runDemosaic(engine, &tile, nullptr), 0);
    // A layout that cannot be demosaiced is refused as well.
    layout[7] = 3;
    engine.resetDngCfaPattern(6, 6, layout);
    EXPECT_EQ(XtransDemosaic::runDemosaic(engine, &tile, &mosaic), 0);
}

// The decoded samples as the raw data asset offers them: through a buffered pointer only.
class RawSamples : public ICameraImageUncompressedRawData
{
public:
    explicit RawSamples(const std::vector<uint16_t>& samples)
    {
        m_buffer.allocate((unsigned long)samples.size(), -1);
        m_buffer.seek(0);
        m_buffer.copy(samples.data(), (unsigned long)samples.size());
    }
    bool hasBufferedPointer() const override { return true; }
    unsigned short* rawData() const override { return nullptr; }
    IMemoryBufferPtr<unsigned short>* rawBufferedPointer() const override
    {
        return new MemoryBufferPtrImpl<unsigned short>(const_cast<TBufferedPointer<unsigned short>&>(m_buffer));
    }

private:
    TBufferedPointer<unsigned short> m_buffer;
};

// The reduced sizes through the engine's binning: each colour's mean over the block and one
// sample around it, wherever the tile lies, the layout placed from the clip's corner.
TEST(XtransDemosaic, ReducedSizesBinEachColourOverItsBlock)
{
    const int W = 140, H = 100;
    const QRect clip(5, 3, 126, 90);
    unsigned char layout[36];
    for (int k = 0; k < 36; ++k)
        layout[k] = kLayout[k / 6][k % 6];
    struct Case
    {
        const char* name;
        std::function<double(int, int, int)> value; // colour c at raw (x, y)
        double slack;                               // levels
    };
    const Case cases[] = {
        {"flat", [](int, int, int c) { return c == 0 ? 20000.0 : c == 1 ? 9000.0 : 31000.0; }, 0.0},
        // On a ramp each colour's sites in the window centre within a pixel or so of the block's.
        {"ramp", [](int x, int y, int c) { return 8000.0 + (c + 1) * 40.0 * x + (3 - c) * 25.0 * y; }, 2.0},
    };
    for (const Case& k : cases)
        for (int mip : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << k.name << " at mip " << mip);
            CameraReader engine(nullptr, new CameraDescriptor, BString(QStringLiteral("/nonexistent/x.raf")));
            engine.setRawWidth(W);
            engine.setRawHeight(H);
            engine.rawClipRect() = clip;
            engine.setIsXtransFilter(true);
            engine.resetDngCfaPattern(6, 6, layout);
            std::vector<uint16_t> samples(size_t(W) * H);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    samples[size_t(y) * W + size_t(x)] = uint16_t(std::lround(
                        k.value(x, y, kLayout[mod6(y - clip.top())][mod6(x - clip.left())])));
            RawSamples raw(samples);
            const int scale = 1 << mip, tw = 6, th = 4, pad = 2;
            for (int tileX : {0, tw})
                for (int tileY : {0, th}) {
                    FakeImage planes(tw, th, pad, 3);
                    FakeTile tile(tileX, tileY, &planes);
                    tile.settings.reset(new FakeSettings);
                    tile.settings->level = mip;
                    tile.settings->pad = pad;
                    ASSERT_TRUE(engine.runBin(raw, &tile));
                    for (int y = -pad; y < th + pad; ++y)
                        for (int x = -pad; x < tw + pad; ++x) {
                            // The block's centre in raw coordinates, inside the clip.
                            const double cx = clip.left() + (tileX + x) * scale + (scale - 1) / 2.0;
                            const double cy = clip.top() + (tileY + y) * scale + (scale - 1) / 2.0;
                            const bool inside = cx - 1 >= clip.left() && cx + 1 <= clip.right() &&
                                                cy - 1 >= clip.top() && cy + 1 <= clip.bottom();
                            if (!inside && k.slack > 0)
                                continue; // clamped at the picture's edge
                            for (int c = 0; c < 3; ++c) {
                                const double want = k.value(0, 0, c) + (k.value(1, 0, c) - k.value(0, 0, c)) * cx +
                                                    (k.value(0, 1, c) - k.value(0, 0, c)) * cy;
                                const double slope = std::abs(k.value(1, 0, c) - k.value(0, 0, c)) +
                                                     std::abs(k.value(0, 1, c) - k.value(0, 0, c));
                                ASSERT_NEAR(planes.scanLine16(y)[x * 3 + c], want, 0.5 + k.slack * slope)
                                    << "tile " << tileX << "," << tileY << " pixel " << x << "," << y << " channel "
                                    << c;
                            }
                        }
                }
        }
    // Without an X-Trans layout the step does not bin.
    CameraReader bayer(nullptr, new CameraDescriptor, BString(QStringLiteral("/nonexistent/x.raf")));
    RawSamples raw(std::vector<uint16_t>(size_t(W) * H, 100));
    FakeImage planes(6, 4, 2, 3);
    FakeTile tile(0, 0, &planes);
    tile.settings.reset(new FakeSettings);
    tile.settings->level = 1;
    EXPECT_EQ(XtransDemosaic::runBin(bayer, raw, &tile), 0);
}

// A reduced pixel's window is its block and one sample around it, no more: one bright sample
// changes exactly the pixels whose windows hold it (in its own colour only) and no other.
TEST(XtransDemosaic, ReducedSizesWindowIsTheBlockAndOneSampleAround)
{
    const int W = 60, H = 40;
    const QRect clip(5, 3, 50, 34);
    unsigned char layout[36];
    for (int k = 0; k < 36; ++k)
        layout[k] = kLayout[k / 6][k % 6];
    const int flat[3] = {20000, 9000, 31000};
    CameraReader engine(nullptr, new CameraDescriptor, BString(QStringLiteral("/nonexistent/x.raf")));
    engine.setRawWidth(W);
    engine.setRawHeight(H);
    engine.rawClipRect() = clip;
    engine.setIsXtransFilter(true);
    engine.resetDngCfaPattern(6, 6, layout);
    auto colourAt = [&](int x, int y) { return int(kLayout[mod6(y - clip.top())][mod6(x - clip.left())]); };
    for (const QPoint spot : {QPoint(17, 11), QPoint(18, 12)})
        for (int mip : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "bright at " << spot.x() << "," << spot.y() << ", mip " << mip);
            std::vector<uint16_t> samples(size_t(W) * H);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    samples[size_t(y) * W + size_t(x)] = uint16_t(flat[colourAt(x, y)]);
            const int bright = colourAt(spot.x(), spot.y());
            samples[size_t(spot.y()) * W + size_t(spot.x())] = 60000;
            RawSamples raw(samples);
            const int scale = 1 << mip, span = scale + 2, tw = 6, th = 4, pad = 2;
            // The window's first sample on one axis: one before the block, moved inside the clip.
            auto first = [&](int block, int lo, int hi) { return std::max(lo, std::min(lo + block * scale - 1, hi + 1 - span)); };
            int touched = 0;
            for (int tileX : {0, tw})
                for (int tileY : {0, th}) {
                    FakeImage planes(tw, th, pad, 3);
                    FakeTile tile(tileX, tileY, &planes);
                    tile.settings.reset(new FakeSettings);
                    tile.settings->level = mip;
                    tile.settings->pad = pad;
                    ASSERT_TRUE(engine.runBin(raw, &tile));
                    for (int y = -pad; y < th + pad; ++y)
                        for (int x = -pad; x < tw + pad; ++x) {
                            const int x0 = first(tileX + x, clip.left(), clip.right());
                            const int y0 = first(tileY + y, clip.top(), clip.bottom());
                            const bool holds = spot.x() >= x0 && spot.x() < x0 + span && spot.y() >= y0 &&
                                               spot.y() < y0 + span;
                            touched += holds;
                            for (int c = 0; c < 3; ++c) {
                                const uint16_t v = planes.scanLine16(y)[x * 3 + c];
                                if (holds && c == bright)
                                    EXPECT_GT(v, flat[c]) << "tile " << tileX << "," << tileY << " pixel " << x << "," << y;
                                else
                                    EXPECT_EQ(v, flat[c]) << "tile " << tileX << "," << tileY << " pixel " << x << ","
                                                          << y << " channel " << c;
                            }
                        }
                }
            EXPECT_GT(touched, 0);
        }
}

} // namespace
