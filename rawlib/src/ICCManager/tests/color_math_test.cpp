#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <malloc.h>
#include <memory>
#include <vector>

#include <lcms2.h>

#include "Utilities/Image/BImage.h"
#include "ICCManager/CGammaLut.h"
#include "ICCManager/Ciecam02.h"
#include "ICCManager/ICCManager.h"
#include "ICCManager/LabbyConversion.h"

namespace {
SLabbyParam srgbParam()
{
    SLabbyParam p;
    UPixelF white{{0.3127f, 0.3290f, 1.0f}}, r{{0.64f, 0.33f, 1}}, g{{0.30f, 0.60f, 1}}, b{{0.15f, 0.06f, 1}};
    EXPECT_TRUE(p.Init(2.2f, white, r, g, b, false));
    return p;
}
uint16_t& at(BImage& img, int x, int y, int c)
{
    return reinterpret_cast<uint16_t*>(img.rowTable[0] + ptrdiff_t(y) * img.rowBytes)[x * img.nextPixel16 + c * img.planeWords()];
}
} // namespace

TEST(LabConversion, XyzToLabMatchesPublishedValues)
{
    // D65 white (Y = 1) and the CIE reference colours of sRGB red, green and blue.
    SLabbyParam p;
    p.Init(1.0f, 0.95047f, 1.0f, 1.08883f, nullptr, false);
    struct Case {
        float X, Y, Z, L, a, b;
    };
    const Case cases[] = {{0.4124f, 0.2126f, 0.0193f, 53.24f, 80.09f, 67.20f},
                          {0.3576f, 0.7152f, 0.1192f, 87.73f, -86.18f, 83.18f},
                          {0.1805f, 0.0722f, 0.9505f, 32.30f, 79.19f, -107.86f},
                          {0.95047f, 1.0f, 1.08883f, 100.0f, 0.0f, 0.0f},
                          {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
    for (const Case& k : cases) {
        UPixelF xyz{{k.X, k.Y, k.Z}}, lab, back;
        CLabbyConversion::XYZToLab(xyz, &lab, &p);
        EXPECT_NEAR(lab[0], k.L, 0.05);
        EXPECT_NEAR(lab[1], k.a, 0.1);
        EXPECT_NEAR(lab[2], k.b, 0.1);
        CLabbyConversion::LabToXYZ(lab, &back, &p);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back[c], xyz[c], 1e-4);
    }
}

// Lab is relative to the white: a white and a colour given on another scale (XYZ in 0..100, or a
// white dimmer than Y = 1) give the same Lab, each coordinate divided by the white's own.
TEST(LabConversion, XyzToLabIsRelativeToTheWhitesScale)
{
    const float colours[][3] = {{0.4124f, 0.2126f, 0.0193f}, {0.3576f, 0.7152f, 0.1192f},
                                {0.1805f, 0.0722f, 0.9505f}, {0.95047f, 1.0f, 1.08883f}, {0.2f, 0.3f, 0.1f}};
    SLabbyParam unit;
    unit.Init(1.0f, 0.95047f, 1.0f, 1.08883f, nullptr, false);
    for (float scale : {100.0f, 0.5f, 2.0f}) {
        SLabbyParam scaled;
        scaled.Init(1.0f, 0.95047f * scale, scale, 1.08883f * scale, nullptr, false);
        for (const auto& c : colours) {
            UPixelF xyz{{c[0], c[1], c[2]}}, xyzScaled{{c[0] * scale, c[1] * scale, c[2] * scale}}, lab, labScaled;
            CLabbyConversion::XYZToLab(xyz, &lab, &unit);
            CLabbyConversion::XYZToLab(xyzScaled, &labScaled, &scaled);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(labScaled[k], lab[k], 0.01) << scale << " " << c[0] << "," << c[1] << "," << c[2];
        }
    }
}

TEST(LabConversion, RgbRoundTripThroughXyz)
{
    SLabbyParam p = srgbParam();
    // Adapted to D50, the luminance row of sRGB is the published (0.2225, 0.7169, 0.0606).
    EXPECT_NEAR(p.rgbToXyz.m[1][0], 0.2225, 2e-3);
    EXPECT_NEAR(p.rgbToXyz.m[1][1], 0.7169, 2e-3);
    EXPECT_NEAR(p.rgbToXyz.m[1][2], 0.0606, 2e-3);
    for (float v : {0.1f, 0.5f, 0.9f}) {
        UPixelF rgb{{v, 1.0f - v, 0.3f}}, lab, back;
        CLabbyConversion::RGBToLab(rgb, &lab, &p);
        CLabbyConversion::LabToRGB(lab, &back, &p);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back[c], rgb[c], 1e-3);
    }
    FMatrixType m;
    CLabbyConversion::CreateRgbToRgbMatrix(m, &p, &p);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.m[r][c], r == c ? 1.0f : 0.0f, 1e-5);
    FMatrixType untouched = m;
    CLabbyConversion::CreateRgbToRgbMatrix(m, nullptr, &p);
    EXPECT_EQ(std::memcmp(&m, &untouched, sizeof m), 0);
}

TEST(LabConversion, SixteenBitEncodingLimits)
{
    struct Case {
        float L, a, b;
        uint16_t eL, ea, eb;
    };
    const Case cases[] = {{150, 200, -300, 65280, 65534, 0}, {-5, 0, 0, 0, 32768, 32768}, {50, 127.996f, -128, 32640, 65535 - 1, 0}};
    for (const Case& k : cases) {
        UPixel16 out;
        CLabbyConversion::LabFToLab16(UPixelF{{k.L, k.a, k.b}}, &out);
        EXPECT_EQ(out[0], k.eL);
        EXPECT_EQ(out[2], k.eb);
    }
    UPixel16 e;
    CLabbyConversion::LabFToLab16(UPixelF{{100, 200, 0}}, &e);
    EXPECT_EQ(e[1], 65534);
    CLabbyConversion::LabFToLab16(UPixelF{{1, 1, 1}}, nullptr);
    UPixelF f;
    CLabbyConversion::Lab16ToLabF(UPixel16{{65280, 0, 65535}}, &f);
    EXPECT_FLOAT_EQ(f[0], 100.0f);
    EXPECT_FLOAT_EQ(f[1], -128.0f);
    EXPECT_NEAR(f[2], 127.996f, 1e-3);
    UPixel16 rgb;
    CLabbyConversion::RGBFToRGB16(UPixelF{{-0.2f, 0.5f, 1.7f}}, &rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 32768);
    EXPECT_EQ(rgb[2], 65535);
}

// A profile's parameters convert Lab to RGB through its tone table at every level, not only its
// ends: neutral greys of L* 20, 50 and 90 give the sRGB curve's values of their luminance.
TEST(LabConversion, LabToRgbThroughAProfilesToneTable)
{
    SLabbyParam p;
    ASSERT_TRUE(p.Init(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/Profiles/srgb.icm")));
    ASSERT_TRUE(p.hasGammaLut);
    ASSERT_NE(p.gammaLut, nullptr);
    for (float L : {20.0f, 50.0f, 90.0f}) {
        const double fy = (L + 16.0) / 116.0, Y = fy * fy * fy;
        const double expected = 1.055 * std::pow(Y, 1 / 2.4) - 0.055;
        UPixelF lab{{L, 0, 0}}, rgb;
        CLabbyConversion::LabToRGB(lab, &rgb, &p);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rgb[c], expected, 4e-3) << "L* " << L << " channel " << c;
    }
}

TEST(LabConversion, ImageLabToRgb)
{
    CLabbyConversion conv;
    ASSERT_TRUE(conv.m_param.Init(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/Profiles/srgb.icm")));
    EXPECT_FALSE(SLabbyParam().Init(QStringLiteral("/no/such/profile.icc")));
    BImage img(1, 3, 1, 3, 2, true, 2);
    img.clear(0, 32768, 32768);
    at(img, 1, 0, 0) = 65280;
    conv.ConvertLabToRGBSingle(&img);
    conv.InitGammaLut();
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(at(img, 0, 0, c), conv.m_gammaLut[0]);
        EXPECT_GE(at(img, 1, 0, c), 65500); // L 100 is the white point
        EXPECT_EQ(at(img, -2, -2, c), conv.m_gammaLut[0]); // the border is converted too
    }
    BImage scalar(1, 3, 1, 3, 2, false, 2);
    scalar.clear(40000, 30000, 36000);
    BImage vector(1, 3, 1, 3, 2, false, 2);
    vector.clear(40000, 30000, 36000);
    conv.ConvertLabToRGBScalar(&scalar);
    conv.ConvertLabToRGBSingle(&vector);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(at(scalar, 0, 0, c), at(vector, 0, 0, c), 40);
}

// The scalar form truncates the linear value to its table index where the vector form rounds it:
// pixels whose value lies well inside (0.6..0.9 of a step) show which one ran.
TEST(LabConversion, ScalarFormTruncatesTheTableIndex)
{
    CLabbyConversion conv;
    UPixelF white{{0.3127f, 0.3290f, 1.0f}}, r{{0.64f, 0.33f, 1}}, g{{0.30f, 0.60f, 1}}, b{{0.15f, 0.06f, 1}};
    ASSERT_TRUE(conv.m_param.Init(1.0f, white, r, g, b, false)); // linear: neighbouring entries differ
    const int width = 64;
    for (bool planar : {true, false}) {
        SCOPED_TRACE(planar ? "planar" : "chunky");
        BImage img(1, width, 1, 3, 2, planar, 0);
        for (int x = 0; x < width; ++x) {
            at(img, x, 0, 0) = uint16_t(600 + 997 * x);
            at(img, x, 0, 1) = uint16_t(32768 + 211 * (x % 9) - 800);
            at(img, x, 0, 2) = uint16_t(32768 - 173 * (x % 7) + 500);
        }
        std::vector<uint16_t> lab(size_t(width) * 3);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                lab[size_t(x) * 3 + c] = at(img, x, 0, c);
        conv.ConvertLabToRGBScalar(&img);
        int shown = 0;
        for (int x = 0; x < width; ++x) {
            const uint16_t* s = &lab[size_t(x) * 3];
            UPixelF in{{s[0] * 100.0f / 65280.0f, s[1] / 256.0f - 128.0f, s[2] / 256.0f - 128.0f}}, xyz;
            CLabbyConversion::LabToXYZ(in, &xyz, &conv.m_param);
            for (int c = 0; c < 3; ++c) {
                const float* row = conv.m_param.xyzToRgb.m[c];
                const double scaled = (row[0] * xyz[0] + row[1] * xyz[1] + row[2] * xyz[2]) * 65535.0;
                const double part = scaled - std::floor(scaled);
                if (scaled < 0 || scaled >= 65535 || part < 0.6 || part > 0.9)
                    continue;
                const int index = int(scaled);
                if (conv.m_gammaLut[index] == conv.m_gammaLut[index + 1])
                    continue;
                ++shown;
                EXPECT_EQ(at(img, x, 0, c), conv.m_gammaLut[index]) << "pixel " << x << " channel " << c;
            }
        }
        ASSERT_GT(shown, 10) << "too few pixels tell truncation from rounding";
    }
}

// Only 16-bit images of three channels or more are converted: an 8-bit one, or a 16-bit one of
// fewer channels, is left as it is.
TEST(LabConversion, ImagesNotOfSixteenBitLabAreLeftAsTheyAre)
{
    CLabbyConversion conv;
    ASSERT_TRUE(conv.m_param.Init(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/Profiles/srgb.icm")));
    const struct
    {
        int channels, bytes;
    } formats[] = {{3, 1}, {4, 1}, {1, 2}};
    for (const auto& f : formats) {
        SCOPED_TRACE(testing::Message() << f.channels << " channels of " << f.bytes << " bytes");
        BImage img(1, 4, 3, f.channels, f.bytes, true, 1);
        ASSERT_NE(img.data8, nullptr);
        const size_t size = size_t(img.planeBytes) * size_t(f.channels);
        for (size_t i = 0; i < size; ++i)
            img.data8[i] = uint8_t(i * 37 + 11);
        const QByteArray before(reinterpret_cast<const char*>(img.data8), int(size));
        conv.ConvertLabToRGBSingle(&img);
        conv.ConvertLabToRGBScalar(&img);
        EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(img.data8), int(size)) == before);
    }
}

TEST(LabConversion, OwnedGammaTableEnds)
{
    CLabbyConversion conv;
    conv.m_param.Init(1.0f, 0.9642f, 1.0f, 0.8249f, nullptr, false);
    conv.InitGammaLut();
    EXPECT_EQ(conv.m_gammaLut[65535], 65534);
    EXPECT_EQ(conv.m_gammaLut[100], uint16_t(std::trunc(100.0 / 65536 * 65535 + 0.5)));
    conv.m_param.gamma = 2.2f;
    conv.InitGammaLut();
    EXPECT_EQ(conv.m_gammaLut[65535], 65535);
}

TEST(LabConversion, MatrixRgbToLabEncodesWithRounding)
{
    BImage img(1, 2, 1, 3, 2, true, 1);
    img.clear(0, 0, 0);
    at(img, 0, 0, 0) = 65535;
    at(img, 0, 0, 1) = 65535;
    at(img, 0, 0, 2) = 65535;
    at(img, 1, 0, 0) = 65535; // pure red of a wide matrix: a* beyond the encoding
    const cmsCIEXYZ white = {0.9642, 1.0, 0.8249};
    cmsMAT3 m = {{{{0.9642, 0, 0}}, {{0, 1, 0}}, {{0, 0, 0.8249}}}};
    m.v[0].n[0] = 0.9642 * 3; // X of red three times the white's
    CLabbyConversion::ConvertMatrixRgbToLab(&img, white, m, -1, -1);
    EXPECT_EQ(at(img, 0, 0, 0), 65280);
    EXPECT_EQ(at(img, 1, 0, 1), 65535);
    EXPECT_EQ(at(img, -1, -1, 0), 0);
}

// Given an active size, the matrix conversion takes that area and its border, and not a row or a
// column past them (the tile's rest is another tile's or nothing's).
TEST(LabConversion, MatrixRgbToLabStopsAtTheActiveAreasBorder)
{
    BImage img(1, 5, 5, 3, 2, true, 1);
    img.clear(65535, 65535, 65535);
    const cmsCIEXYZ white = {0.9642, 1.0, 0.8249};
    const cmsMAT3 m = {{{{0.9642, 0, 0}}, {{0, 1, 0}}, {{0, 0, 0.8249}}}};
    CLabbyConversion::ConvertMatrixRgbToLab(&img, white, m, 3, 2);
    const struct {
        int x, y;
        bool converted;
    } cases[] = {{-1, -1, true}, {3, 0, true}, {0, 2, true}, {3, 2, true},
                 {4, 0, false},  {0, 3, false}, {4, 3, false}, {2, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.x << "," << c.y);
        EXPECT_EQ(at(img, c.x, c.y, 0), c.converted ? 65280 : 65535);
        EXPECT_EQ(at(img, c.x, c.y, 1), c.converted ? 32768 : 65535);
        EXPECT_EQ(at(img, c.x, c.y, 2), c.converted ? 32768 : 65535);
    }
}

TEST(LabConversion, MatrixKernelLimits)
{
    BImage img(1, 2, 1, 3, 2, true, 1);
    img.clear(65535, 0, 30000);
    FMatrixType id{};
    for (int i = 0; i < 3; ++i)
        id.m[i][i] = 1.0f;
    CLabbyConversion::matrixLinearRgbToRgb_P16(&img, id, nullptr, 0, 70000, -1, -1);
    EXPECT_EQ(at(img, 0, 0, 0), 65535);
    EXPECT_EQ(at(img, 0, 0, 2), 30000);
    QImage q(2, 2, QImage::Format_ARGB32);
    q.fill(qRgba(10, 20, 30, 99));
    CLabbyConversion::matrixLinearRgbToRgb_C8(&q, id, nullptr, 255, 0, -1, -1);
    EXPECT_EQ(q.pixel(1, 1), qRgba(10, 20, 30, 99));
    uint16_t* noTable = nullptr;
    img.clear(1, 2, 3);
    CLabbyConversion::matrixRgbToRgb_P16(&img, id, noTable, noTable, 65535, 65535, -1, -1);
    EXPECT_EQ(at(img, 0, 0, 2), 3);
}

// The 8-bit kernel's scales: inMax is taken from 1 to 255 and outMax below 256; anything else,
// 256 included, is the full 255 (a 256 would stretch every code by 1/255).
TEST(LabConversion, EightBitMatrixKernelTakesOnlyScalesAByteHolds)
{
    FMatrixType id{};
    for (int i = 0; i < 3; ++i)
        id.m[i][i] = 1.0f;
    const struct {
        int inMax, outMax;
        int r, g, b;
    } cases[] = {
        {255, 255, 200, 100, 40}, {255, 0, 200, 100, 40},   {255, -4, 200, 100, 40},
        {255, 256, 200, 100, 40}, {255, 1000, 200, 100, 40}, {255, 128, 100, 50, 20},
        {0, 255, 200, 100, 40},   {256, 255, 200, 100, 40},  {-1, 255, 200, 100, 40},
        {100, 255, 255, 255, 102}, {1, 255, 255, 255, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "inMax " << c.inMax << ", outMax " << c.outMax);
        QImage q(3, 2, QImage::Format_ARGB32);
        q.fill(qRgba(200, 100, 40, 77));
        CLabbyConversion::matrixLinearRgbToRgb_C8(&q, id, nullptr, c.inMax, c.outMax, -1, -1);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                ASSERT_EQ(q.pixel(x, y), qRgba(c.r, c.g, c.b, 77)) << x << "," << y;
    }
}

// The planar matrix kernels take a row several pixels at a time (as wide as the processor
// takes); a pixel alone goes one at a time. Both give the same bits for every kind of input and
// output table, with samples above the input's scale, a matrix that leaves 0..1 and NaN.
TEST(LabConversion, MatrixKernelsManyPixelsAtOnceEqualOneAtATime)
{
    using Kernel = void (*)(BImage*, const FMatrixType&, const uint16_t*, const uint16_t*, int, int, int, int);
    const struct {
        const char* name;
        Kernel run;
    } kernels[] = {
        {"linear to table", [](BImage* i, const FMatrixType& m, const uint16_t*, const uint16_t* o, int a, int b, int w, int h) {
             CLabbyConversion::matrixLinearRgbToRgb_P16(i, m, o, a, b, w, h);
         }},
        {"linear to linear", [](BImage* i, const FMatrixType& m, const uint16_t*, const uint16_t*, int a, int b, int w, int h) {
             CLabbyConversion::matrixLinearRgbToRgb_P16(i, m, nullptr, a, b, w, h);
         }},
        {"linear to three tables", [](BImage* i, const FMatrixType& m, const uint16_t*, const uint16_t* o, int a, int b, int w, int h) {
             CLabbyConversion::matrixLinearRgbToRgbGamma3_P16(i, m, o, a, b, w, h);
         }},
        {"table to table", CLabbyConversion::matrixRgbToRgb_P16},
        {"three tables to table", CLabbyConversion::matrixRgbGamma3ToRgb_P16},
        {"table to three tables", CLabbyConversion::matrixRgbToRgbGamma3_P16},
        {"three tables to three tables", CLabbyConversion::matrixRgbGamma3ToRgbGamma3_P16},
    };
    // Tables that differ by channel and are no identity.
    std::vector<uint16_t> in(3 * 65536), out(3 * 65536);
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 65536; ++v) {
            in[size_t(c) * 65536 + size_t(v)] = uint16_t(65535.0 * std::pow(v / 65535.0, 1.8 + 0.2 * c) + 0.5);
            out[size_t(c) * 65536 + size_t(v)] = uint16_t(65535 - (v * (3 + c)) % 65536);
        }
    FMatrixType m{};
    const float rows[3][3] = {{1.2f, -0.15f, -0.05f}, {-0.3f, 1.4f, 0.1f}, {0.05f, -0.4f, 1.35f}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = rows[r][c];
    FMatrixType broken = m;
    broken.m[1][1] = std::numeric_limits<float>::quiet_NaN();
    const int width = 16 * 5 + 15; // every width of step has pixels to do
    std::vector<uint16_t> samples(3 * size_t(width));
    uint32_t seed = 12345;
    for (uint16_t& v : samples) {
        seed = seed * 1103515245u + 12345u;
        v = uint16_t(seed >> 16);
    }
    samples[0] = samples[width + 1] = samples[2 * width + 2] = 0;
    samples[3] = samples[width + 3] = samples[2 * width + 3] = 65535;
    for (const auto& k : kernels)
        for (const FMatrixType* matrix : {&m, &broken})
            for (const int inMax : {65535, 40000})
                for (const int outMax : {65535, 50000}) {
                    SCOPED_TRACE(testing::Message() << k.name << " in " << inMax << " out " << outMax
                                                    << (matrix == &broken ? " NaN" : ""));
                    BImage row(1, width, 1, 3, 2, true, 0);
                    for (int x = 0; x < width; ++x)
                        for (int c = 0; c < 3; ++c)
                            at(row, x, 0, c) = samples[size_t(c) * size_t(width) + size_t(x)];
                    k.run(&row, *matrix, in.data(), out.data(), inMax, outMax, -1, -1);
                    for (int x = 0; x < width; ++x) {
                        BImage alone(1, 1, 1, 3, 2, true, 0);
                        for (int c = 0; c < 3; ++c)
                            at(alone, 0, 0, c) = samples[size_t(c) * size_t(width) + size_t(x)];
                        k.run(&alone, *matrix, in.data(), out.data(), inMax, outMax, -1, -1);
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(at(row, x, 0, c), at(alone, 0, 0, c)) << "pixel " << x << " channel " << c;
                    }
                }
}

TEST(ProfileParams, CurveKindsFromTheProfile)
{
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE prim = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* same = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* other = cmsBuildGamma(nullptr, 2.0);
    cmsToneCurve* one[3] = {same, same, same};
    cmsToneCurve* three[3] = {same, other, same};
    cmsHPROFILE a = cmsCreateRGBProfile(&d65, &prim, one);
    cmsHPROFILE b = cmsCreateRGBProfile(&d65, &prim, three);
    SLabbyParam pa, pb;
    ASSERT_TRUE(pa.Init(static_cast<void*>(a)));
    ASSERT_TRUE(pb.Init(static_cast<void*>(b)));
    EXPECT_EQ(pa.curveKind, 1);
    EXPECT_EQ(pb.curveKind, 3);
    EXPECT_NEAR(pa.gamma, 2.2f, 0.01f);
    EXPECT_NEAR(pa.whitePoint[0], 0.9642f, 1e-3);
    ASSERT_TRUE(pa.Init8bitGamma(a));
    EXPECT_EQ(pa.inverseGammaLut8[255], uint8_t(std::trunc(cmsEvalToneCurve16(same, 65535) / 257.0 + 0.5)));
    SLabbyParam copy = pb;
    ASSERT_TRUE(copy.gammaLut);
    EXPECT_NE(copy.gammaLut, pb.gammaLut);
    EXPECT_EQ(copy.gammaLut[2 * 65536 + 1000], pb.gammaLut[2 * 65536 + 1000]);

    CGammaLut g;
    EXPECT_FALSE(g.init(static_cast<void*>(b))); // channels disagree
    EXPECT_EQ(g.m_lut, nullptr);
    EXPECT_TRUE(g.init(static_cast<void*>(a)));
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    cmsFreeToneCurve(same);
    cmsFreeToneCurve(other);
}

namespace {
QStringList s_logged;
void keepLine(QtMsgType, const QMessageLogContext&, const QString& text) { s_logged << text; }
} // namespace

// A profile that cannot be opened, by name or from bytes, leaves no tables and the log says so.
TEST(GammaLut, AProfileThatCannotBeOpenedIsRefusedAndLogged)
{
    const QString kLine = QStringLiteral("CGammaLut::init Error opening profile");
    QByteArray noProfile("not a profile at all");
    QByteArray empty;
    const std::function<bool(CGammaLut&)> attempts[] = {
        [](CGammaLut& g) { return g.init(BString("no such profile.icc")); },
        [](CGammaLut& g) { return g.init(BString()); },
        [&](CGammaLut& g) { return g.init(noProfile); },
        [&](CGammaLut& g) { return g.init(empty); },
    };
    int n = 0;
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(n++);
        CGammaLut g;
        s_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepLine);
        const bool ok = attempt(g);
        qInstallMessageHandler(previous);
        EXPECT_FALSE(ok);
        EXPECT_EQ(g.m_lut, nullptr);
        EXPECT_EQ(s_logged.count(kLine), 1) << s_logged.join('\n').toStdString();
    }
}

TEST(GammaLut, SrgbAndPowerTables)
{
    std::unique_ptr<uint16_t[]> enc(CGammaLut::create_sRGBLut()), dec(CGammaLut::create_sRGBInverseLut());
    EXPECT_EQ(enc[0], 0);
    EXPECT_EQ(enc[1], 13);
    EXPECT_EQ(dec[65535], 65533);
    CGammaLut g;
    ASSERT_TRUE(g.init(1.0));
    EXPECT_EQ(g.m_lut[65535], 65534);
    EXPECT_EQ(g.m_inverseLut[65535], 65534);
    uint16_t* before = g.m_lut;
    EXPECT_FALSE(g.init(0.0));
    EXPECT_EQ(g.m_lut, before);
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr); // no tone curves
    ASSERT_TRUE(g.init(static_cast<void*>(lab)));
    EXPECT_EQ(g.m_inverseLut[1], 13);
    cmsCloseProfile(lab);
    QByteArray junk("junk");
    EXPECT_FALSE(g.init(junk));
    EXPECT_EQ(g.m_lut, nullptr);
}

// CIE 159:2004 worked example (average surround).
TEST(Ciecam02, PublishedExample)
{
    double J, C, h, Q, M, s;
    xyz2jchqms_ciecam02(&J, &C, &h, &Q, &M, &s, 19.31, 23.93, 10.14, 98.88, 90.0, 32.03, 18.0, 200.0, 1.0, 0.69, 1.0);
    EXPECT_NEAR(J, 48.0314, 0.01);
    EXPECT_NEAR(C, 38.7789, 0.01);
    EXPECT_NEAR(h, 191.0452, 0.01);
    EXPECT_NEAR(Q, 183.1240, 0.05);
    double j2, c2, h2;
    xyz2jch_ciecam02(&j2, &c2, &h2, 19.31, 23.93, 10.14, 98.88, 90.0, 32.03, 18.0, 200.0, 1.0, 0.69, 1.0);
    EXPECT_DOUBLE_EQ(j2, J);
    EXPECT_DOUBLE_EQ(c2, C);
    EXPECT_DOUBLE_EQ(h2, h);
    xyz2jchqms_ciecam02(&J, &C, &h, nullptr, nullptr, nullptr, 19.31, 23.93, 10.14, 98.88, 90.0, 32.03, 18.0, 200.0, 1.0, 0.69, 1.0);
    double X, Y, Z;
    jch2xyz_ciecam02(&X, &Y, &Z, J, C, h, 98.88, 90.0, 32.03, 18.0, 200.0, 1.0, 0.69, 1.0);
    EXPECT_NEAR(X, 19.31, 0.05);
    EXPECT_NEAR(Y, 23.93, 0.05);
    EXPECT_NEAR(Z, 10.14, 0.05);
    xyz2jch_ciecam02(&J, &C, &h, 98.88, 90.0, 32.03, 98.88, 90.0, 32.03, 18.0, 200.0, 1.0, 0.69, 1.0);
    EXPECT_NEAR(J, 100.0, 1e-6);
    xyz2jch_ciecam02(&J, &C, &h, 20.0, 20.0, 40.0, 95.05, 100.0, 108.88, 20.0, 64.0, 1.0, 0.69, 1.0);
    EXPECT_GT(h, 180.0); // bluish: negative b
    EXPECT_LT(h, 360.0);
}

namespace {
struct Viewing
{
    double Xw, Yw, Zw, Yb, La, F, c, Nc;
};

// The inverse step by step as written, with the choice between the sine's and the cosine's
// formulas made by `sine` (given the two magnitudes of sin hr and cos hr).
void jchToXyzAsWritten(double out[3], double J, double C, double h, const Viewing& v,
                       const std::function<bool(double, double)>& sine)
{
    const double cat02[3][3] = {{0.7328, 0.4296, -0.1624}, {-0.7036, 1.6975, 0.0061}, {0.0030, 0.0136, 0.9834}};
    const double cat02Inv[3][3] = {
        {1.096124, -0.278869, 0.182745}, {0.454369, 0.473533, 0.072098}, {-0.009628, -0.005698, 1.015326}};
    const double toCones[3][3] = {
        {0.7409792, 0.218025, 0.0410058}, {0.2853532, 0.6242014, 0.0904454}, {-0.009628, -0.005698, 1.015326}};
    const double hpeInv[3][3] = {{1.9102, -1.11212, 0.20191}, {0.37095, 0.62905, -0.00001}, {0, 0, 1}};
    auto mul = [](const double m[3][3], const double x[3], double y[3]) {
        for (int i = 0; i < 3; ++i)
            y[i] = m[i][0] * x[0] + m[i][1] * x[1] + m[i][2] * x[2];
    };
    const double D = v.F * (1.0 - std::exp((-v.La - 42.0) / 92.0) / 3.6);
    const double k = 1.0 / (5.0 * v.La + 1.0), k4 = k * k * k * k;
    const double FL = 0.2 * k4 * (5.0 * v.La) + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * v.La);
    const double n = v.Yb / v.Yw, Nbb = 0.725 * std::pow(1.0 / n, 0.2), z = 1.48 + std::sqrt(n);
    const double white[3] = {v.Xw, v.Yw, v.Zw};
    double rgbW[3], factor[3], adapted[3], coneW[3], respW[3];
    mul(cat02, white, rgbW);
    for (int i = 0; i < 3; ++i) {
        factor[i] = v.Yw * D / rgbW[i] + 1.0 - D;
        adapted[i] = factor[i] * rgbW[i];
    }
    mul(toCones, adapted, coneW);
    for (int i = 0; i < 3; ++i) {
        const double p = std::pow(FL * coneW[i] / 100.0, 0.42);
        respW[i] = 400.0 * p / (p + 27.13) + 0.1;
    }
    const double Aw = (2.0 * respW[0] + respW[1] + respW[2] / 20.0 - 0.305) * Nbb;

    const double hr = h * 3.14159265358979323846 / 180.0;
    const double t = std::pow(C / (std::sqrt(J / 100.0) * std::pow(1.64 - std::pow(0.29, n), 0.73)), 1.0 / 0.9);
    const double A = Aw * std::pow(J / 100.0, 1.0 / (v.c * z));
    const double p2 = A / Nbb + 0.305, q = 3.05 * 0.32787 * p2;
    const double e = (12500.0 / 13.0) * v.Nc * Nbb * (std::cos(hr + 2.0) + 3.8);
    const double sh = std::sin(hr), ch = std::cos(hr);
    double a, b;
    if (sine(std::fabs(sh), std::fabs(ch))) {
        b = q / (e / (t * sh) + 0.4782705 * ch / sh + 4.695659);
        a = b * ch / sh;
    } else {
        a = q / (e / (t * ch) + 0.4782705 + 4.695659 * sh / ch);
        b = a * sh / ch;
    }
    const double resp[3] = {0.32787 * p2 + 0.32145 * a + 0.20527 * b, 0.32787 * p2 - 0.63507 * a - 0.18603 * b,
                            0.32787 * p2 - 0.15681 * a - 4.49038 * b};
    double cone[3], xyzP[3], rgb[3];
    for (int i = 0; i < 3; ++i) {
        const double u = std::fabs(resp[i] - 0.1);
        cone[i] = (100.0 / FL) * std::pow(27.13 * u / (400.0 - u), 1.0 / 0.42);
    }
    mul(hpeInv, cone, xyzP);
    mul(cat02, xyzP, rgb);
    for (int i = 0; i < 3; ++i)
        rgb[i] /= factor[i];
    mul(cat02Inv, rgb, out);
}
} // namespace

// The inverse gives what its steps give, to the last bit, on either side of the diagonals. At
// 1305 degrees (225 three turns on) sin hr and cos hr are the same double, at 414282195 they are
// each other's negative: there the sine's formulas are taken, which round differently from the
// cosine's.
TEST(Ciecam02, InverseFollowsItsStepsAndTiesTakeTheSine)
{
    const Viewing v{95.05, 100.0, 108.88, 20.0, 64.0, 1.0, 0.69, 1.0};
    const auto sineFromTheTie = [](double s, double c) { return s >= c; };
    const auto sineBeyondTheTie = [](double s, double c) { return s > c; };
    struct Hue
    {
        double h;
        bool tie;
    };
    const Hue hues[] = {{10.0, false}, {45.0, false}, {100.0, false}, {191.0, false},
                        {300.0, false}, {1305.0, true}, {414282195.0, true}};
    for (const Hue& hue : hues) {
        const double hr = hue.h * 3.14159265358979323846 / 180.0;
        const bool tied = std::fabs(std::sin(hr)) == std::fabs(std::cos(hr));
        if (hue.tie && !tied) {
            // Another libm may round these two apart: the case then needs a hue found anew.
            ADD_FAILURE() << "sine and cosine of " << hue.h << " degrees are no longer the same double";
            continue;
        }
        int tiesApart = 0;
        for (double J = 5.0; J <= 100.0; J += 5.0)
            for (double C = 5.0; C <= 80.0; C += 5.0) {
                SCOPED_TRACE(testing::Message() << "J " << J << " C " << C << " h " << hue.h);
                double got[3], want[3], other[3];
                jch2xyz_ciecam02(&got[0], &got[1], &got[2], J, C, hue.h, v.Xw, v.Yw, v.Zw, v.Yb, v.La, v.F, v.c, v.Nc);
                jchToXyzAsWritten(want, J, C, hue.h, v, sineFromTheTie);
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(got[i], want[i]) << "component " << i;
                jchToXyzAsWritten(other, J, C, hue.h, v, sineBeyondTheTie);
                tiesApart += other[0] != want[0] || other[1] != want[1] || other[2] != want[2];
            }
        // Off the diagonals both choices agree; on them some colours come out apart.
        if (hue.tie)
            EXPECT_GT(tiesApart, 0) << hue.h;
        else
            EXPECT_EQ(tiesApart, 0) << hue.h;
    }
}

TEST(WhitePoint, NamedRobertsonAndTint)
{
    cmsCIExyY d65 = {0.3127, 0.3291, 1.0};
    cmsCIEXYZ xyz;
    cmsxyY2XYZ(&xyz, &d65);
    int T = -1, tint = -99;
    ICCManager::identifyWhitePoint(&xyz, T, tint);
    EXPECT_EQ(T, 6500);
    EXPECT_EQ(tint, 0);

    cmsCIExyY daylight;
    cmsWhitePointFromTemp(&daylight, 5000);
    EXPECT_NEAR(Robertson(&daylight), 5000, 60);
    EXPECT_NEAR(tempFromWhitePoint(&daylight), 5000, 60);
    daylight.y += 0.01; // off the locus: Robertson's lines decide
    cmsxyY2XYZ(&xyz, &daylight);
    ICCManager::identifyWhitePoint(&xyz, T, tint);
    EXPECT_NEAR(T, 5000, 400);
    EXPECT_GT(tint, 0);

    cmsCIExyY red = {0.60, 0.38, 1.0}; // redder than 600 mired
    EXPECT_EQ(Robertson(&red), -1.0);
    cmsxyY2XYZ(&xyz, &red);
    T = 1234;
    tint = 56;
    ICCManager::identifyWhitePoint(&xyz, T, tint);
    EXPECT_EQ(T, 1234);
    EXPECT_EQ(tint, 56);

    int temp = 6500;
    cmsCIExyY below = {0.3127, 0.3200, 1.0}, above = {0.3127, 0.3400, 1.0};
    ICCManager::identifyTint(below, temp, tint);
    EXPECT_LT(tint, 0);
    ICCManager::identifyTint(above, temp, tint);
    EXPECT_GT(tint, 0);
}

// Robertson's lines span 0 to 600 mired: a white between two neighbouring lines reads between
// their temperatures, at the bluest span (above 100000 K) as at the reddest.
TEST(WhitePoint, RobertsonAnswersInEverySpanOfItsLines)
{
    struct Case {
        double u, v;     // CIE 1960, midway between two lines' locus points
        double lo, hi;   // mired of those lines
    };
    const Case cases[] = {{(0.18006 + 0.18066) / 2, (0.26352 + 0.26589) / 2, 0, 10},
                          {(0.19032 + 0.19462) / 2, (0.29326 + 0.30141) / 2, 100, 125},
                          {(0.24010 + 0.24792) / 2, (0.34308 + 0.34655) / 2, 300, 325},
                          {(0.32931 + 0.33724) / 2, (0.36038 + 0.36051) / 2, 575, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << " to " << c.hi << " mired");
        const double d = 2.0 * c.u - 8.0 * c.v + 4.0;
        cmsCIExyY w = {3.0 * c.u / d, 2.0 * c.v / d, 1.0};
        const double T = Robertson(&w);
        ASSERT_GT(T, 0.0);
        const double mired = 1.0e6 / T;
        EXPECT_GT(mired, c.lo);
        EXPECT_LT(mired, c.hi);
        cmsCIEXYZ xyz;
        cmsxyY2XYZ(&xyz, &w);
        int temperature = 0, tint = 0;
        ICCManager::identifyWhitePoint(&xyz, temperature, tint);
        EXPECT_EQ(temperature, int(std::trunc(T)));
    }
}

// Between two neighbouring isotemperature lines, Robertson's method reads the temperature in
// proportion along the chord of their locus points: a quarter, half and three quarters of the
// way read a quarter, half and three quarters of the way in mired, in every span of the table
// (the published lines, copied here).
TEST(WhitePoint, RobertsonReadsInProportionAlongEverySpan)
{
    const double lines[31][3] = {
        {0, 0.18006, 0.26352},   {10, 0.18066, 0.26589},  {20, 0.18133, 0.26846},  {30, 0.18208, 0.27119},
        {40, 0.18293, 0.27407},  {50, 0.18388, 0.27709},  {60, 0.18494, 0.28021},  {70, 0.18611, 0.28342},
        {80, 0.18740, 0.28668},  {90, 0.18880, 0.28997},  {100, 0.19032, 0.29326}, {125, 0.19462, 0.30141},
        {150, 0.19962, 0.30921}, {175, 0.20525, 0.31647}, {200, 0.21142, 0.32312}, {225, 0.21807, 0.32909},
        {250, 0.22511, 0.33439}, {275, 0.23247, 0.33904}, {300, 0.24010, 0.34308}, {325, 0.24792, 0.34655},
        {350, 0.25591, 0.34951}, {375, 0.26400, 0.35200}, {400, 0.27218, 0.35407}, {425, 0.28039, 0.35577},
        {450, 0.28863, 0.35714}, {475, 0.29685, 0.35823}, {500, 0.30505, 0.35907}, {525, 0.31320, 0.35968},
        {550, 0.32129, 0.36011}, {575, 0.32931, 0.36038}, {600, 0.33724, 0.36051}};
    for (int i = 1; i < 31; ++i)
        for (double f : {0.25, 0.5, 0.75}) {
            SCOPED_TRACE(testing::Message() << lines[i - 1][0] << " to " << lines[i][0] << " mired at " << f);
            const double u = lines[i - 1][1] + f * (lines[i][1] - lines[i - 1][1]);
            const double v = lines[i - 1][2] + f * (lines[i][2] - lines[i - 1][2]);
            const double d = 2.0 * u - 8.0 * v + 4.0;
            cmsCIExyY w = {3.0 * u / d, 2.0 * v / d, 1.0};
            const double T = Robertson(&w);
            ASSERT_GT(T, 0.0);
            const double span = lines[i][0] - lines[i - 1][0];
            EXPECT_NEAR(1.0e6 / T, lines[i - 1][0] + f * span, 0.01 * span);
        }
}

TEST(GammaLut, FromAProfileByName)
{
    ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
    CGammaLut g;
    ASSERT_TRUE(g.init(BString("Adobe.icm")));
    EXPECT_NEAR(g.m_lut[32768], 65535.0 * std::pow(0.5, 563.0 / 256.0), 40);
    EXPECT_NEAR(g.m_inverseLut[g.m_lut[32768]], 32768, 300);
    EXPECT_FALSE(g.init(BString("missing.icm")));
    EXPECT_EQ(g.m_lut, nullptr);
    EXPECT_EQ(g.m_inverseLut, nullptr);
}

TEST(WhitePoint, NamedIlluminantsAndDaylightSteps)
{
    struct Case {
        double x, y;
        int temperature;
    };
    cmsCIExyY d7200;
    cmsWhitePointFromTemp(&d7200, 7200);
    // Daylight points 100 K apart lie within the matching distance of each other, and the
    // first match in the search order wins: 7200 K is reported as 7100 K.
    const Case cases[] = {{0.4476, 0.4074, 2856}, {0.3101, 0.3162, 6770}, {d7200.x, d7200.y, 7100}};
    for (const Case& k : cases) {
        cmsCIExyY w = {k.x, k.y, 1.0};
        cmsCIEXYZ xyz;
        cmsxyY2XYZ(&xyz, &w);
        int T = 0, tint = 0;
        ICCManager::identifyWhitePoint(&xyz, T, tint);
        EXPECT_EQ(T, k.temperature);
    }
}

// The matching distance of a named white is inclusive: a white whose squared distance from
// illuminant A (0.4476, 0.4074) is exactly the limit, 0.000005, is named A. The figures make
// X + Y + Z exactly 1, so x and y are X and Y as given.
TEST(WhitePoint, AWhiteAtExactlyTheMatchingDistanceIsNamed)
{
    cmsCIEXYZ edge = {0.44983606797749975, 0.4074000003885792, 0.14276393163392104};
    cmsCIExyY xyY;
    cmsXYZ2xyY(&xyY, &edge);
    const double dx = xyY.x - 0.4476, dy = xyY.y - 0.4074;
    ASSERT_EQ(dx * dx + dy * dy, 0.000005);
    int T = 0, tint = 0;
    ICCManager::identifyWhitePoint(&edge, T, tint);
    EXPECT_EQ(T, 2856);
}

// A profile's tone curves make the gamma tables only when all three are there (or none, for
// sRGB's): a profile with some of them gives no tables.
TEST(GammaLutCurves, AllThreeCurvesOrNoneGiveTables)
{
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE prim = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    // Three curve objects: one shared would be written once, the other two as links to it.
    cmsToneCurve* c[3] = {cmsBuildGamma(nullptr, 2.2), cmsBuildGamma(nullptr, 2.2), cmsBuildGamma(nullptr, 2.2)};
    struct Case
    {
        const char* what;
        bool red, green, blue, tables;
    };
    const Case cases[] = {{"all three", true, true, true, true},
                          {"red alone", true, false, false, false},
                          {"red and green", true, true, false, false},
                          {"green and blue", false, true, true, false},
                          {"none", false, false, false, true}};
    for (const Case& k : cases) {
        cmsHPROFILE p = cmsCreateRGBProfile(&d65, &prim, c);
        ASSERT_TRUE(p);
        if (!k.red)
            cmsWriteTag(p, cmsSigRedTRCTag, nullptr);
        if (!k.green)
            cmsWriteTag(p, cmsSigGreenTRCTag, nullptr);
        if (!k.blue)
            cmsWriteTag(p, cmsSigBlueTRCTag, nullptr);
        CGammaLut g;
        EXPECT_EQ(g.init(static_cast<void*>(p)), k.tables) << k.what;
        cmsCloseProfile(p);
    }
    for (cmsToneCurve* k : c)
        cmsFreeToneCurve(k);
}

// The tables go both ways, so the three channels must agree both ways. A power curve and a
// table of its own 16-bit samples read the same going in (every code gives the same value) but
// reverse differently (the power curve exactly, the table numerically): such a profile gives
// no tables, even after one that gave them, and never just one direction.
TEST(GammaLutCurves, ChannelsThatAgreeOnlyOneWayGiveNoTables)
{
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE prim = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* power[3] = {cmsBuildGamma(nullptr, 2.2), cmsBuildGamma(nullptr, 2.2), cmsBuildGamma(nullptr, 2.2)};
    const cmsInt32Number n = cmsGetToneCurveEstimatedTableEntries(power[0]);
    const cmsUInt16Number* samples = cmsGetToneCurveEstimatedTable(power[0]);
    cmsToneCurve* table = cmsBuildTabulatedToneCurve16(nullptr, n, samples);
    cmsToneCurve* steeper = cmsBuildGamma(nullptr, 2.4);
    ASSERT_TRUE(table && steeper);
    // The fixture is what it claims: alike going in, apart coming back.
    cmsToneCurve* back[2] = {cmsReverseToneCurve(power[0]), cmsReverseToneCurve(table)};
    int inDiffer = 0, backDiffer = 0;
    for (int i = 0; i < 65536; ++i) {
        inDiffer += cmsEvalToneCurve16(power[0], cmsUInt16Number(i)) != cmsEvalToneCurve16(table, cmsUInt16Number(i));
        backDiffer += cmsEvalToneCurve16(back[0], cmsUInt16Number(i)) != cmsEvalToneCurve16(back[1], cmsUInt16Number(i));
    }
    ASSERT_EQ(inDiffer, 0);
    ASSERT_GT(backDiffer, 0);
    struct Case
    {
        const char* what;
        cmsToneCurve* curves[3];
        bool tables;
    };
    const Case cases[] = {{"three power curves", {power[0], power[1], power[2]}, true},
                          {"power curve, table, power curve", {power[0], table, power[2]}, false},
                          {"blue alone steeper", {power[0], power[1], steeper}, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        cmsToneCurve* curves[3] = {k.curves[0], k.curves[1], k.curves[2]};
        cmsHPROFILE p = cmsCreateRGBProfile(&d65, &prim, curves);
        ASSERT_TRUE(p);
        CGammaLut g;
        ASSERT_TRUE(g.init(2.2));
        EXPECT_EQ(g.init(static_cast<void*>(p)), k.tables);
        EXPECT_EQ(g.m_lut != nullptr, k.tables);
        EXPECT_EQ(g.m_inverseLut != nullptr, k.tables);
        if (k.tables) {
            // Encoded middle grey to linear and back lands where it started.
            EXPECT_NEAR(g.m_lut[32768], 65535.0 * std::pow(0.5, 2.2), 40);
            EXPECT_NEAR(g.m_inverseLut[g.m_lut[32768]], 32768, 300);
        }
        cmsCloseProfile(p);
    }
    for (cmsToneCurve* k : {power[0], power[1], power[2], table, steeper, back[0], back[1]})
        cmsFreeToneCurve(k);
}

// A width and height of 0 ask for the whole padded image, on the plain path as on the vector one.
TEST(MatrixKernels, ZeroSizeMeansTheWholePaddedImage)
{
    const int saved = CLabbyConversion::s_nSIMDVersion;
    for (int simd : {0, saved}) {
        SCOPED_TRACE(simd);
        CLabbyConversion::s_nSIMDVersion = simd;
        BImage img(1, 8, 4, 3, 2, true, 2);
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < img.paddedHeight(); ++y)
                for (int x = 0; x < img.paddedWidth(); ++x)
                    img.data16[size_t(c) * img.planeWords() + size_t(y) * img.rowWords() + size_t(x)] = 1000;
        FMatrixType twice{};
        for (int c = 0; c < 3; ++c)
            twice.m[c][c] = 2.0f;
        CLabbyConversion::matrixLinearRgbToRgb_P16(&img, twice, nullptr, 65535, 65535, 0, 0);
        int unchanged = 0;
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < img.paddedHeight(); ++y)
                for (int x = 0; x < img.paddedWidth(); ++x)
                    unchanged += img.data16[size_t(c) * img.planeWords() + size_t(y) * img.rowWords() + size_t(x)] != 2000;
        EXPECT_EQ(unchanged, 0);
    }
    CLabbyConversion::s_nSIMDVersion = saved;
}

// Every planar kernel, by its own entry and by the vector one the plain entry hands rows to,
// refuses what it cannot convert and leaves it as it is: no image, an image whose pixels were
// never allocated (more stripes than rows), and a missing input or output table for a kind
// that reads one. A table of the right kind converts (the fixture does convert).
TEST(MatrixKernels, NothingToConvertOrNoTableLeavesTheImageAlone)
{
    using Kernel = void (*)(BImage*, const FMatrixType&, const uint16_t*, const uint16_t*, int, int, int, int);
    const struct {
        const char* what;
        Kernel kernel;
        bool inTable, outTable;
    } kernels[] = {
        {"plain 0,0", Labby::matrixRgbToRgbPlanar16<0, 0>, false, false},
        {"plain 0,1", Labby::matrixRgbToRgbPlanar16<0, 1>, false, true},
        {"plain 0,3", Labby::matrixRgbToRgbPlanar16<0, 3>, false, true},
        {"plain 1,1", Labby::matrixRgbToRgbPlanar16<1, 1>, true, true},
        {"plain 3,1", Labby::matrixRgbToRgbPlanar16<3, 1>, true, true},
        {"plain 1,3", Labby::matrixRgbToRgbPlanar16<1, 3>, true, true},
        {"plain 3,3", Labby::matrixRgbToRgbPlanar16<3, 3>, true, true},
        {"vector 0,0", Labby::matrixRgbToRgbPlanar16SIMD<0, 0>, false, false},
        {"vector 0,1", Labby::matrixRgbToRgbPlanar16SIMD<0, 1>, false, true},
        {"vector 0,3", Labby::matrixRgbToRgbPlanar16SIMD<0, 3>, false, true},
        {"vector 1,1", Labby::matrixRgbToRgbPlanar16SIMD<1, 1>, true, true},
        {"vector 3,1", Labby::matrixRgbToRgbPlanar16SIMD<3, 1>, true, true},
        {"vector 1,3", Labby::matrixRgbToRgbPlanar16SIMD<1, 3>, true, true},
        {"vector 3,3", Labby::matrixRgbToRgbPlanar16SIMD<3, 3>, true, true},
    };
    // Tables that halve every code: a kernel that converts changes the image.
    std::vector<uint16_t> half(3 * 65536);
    for (size_t i = 0; i < half.size(); ++i)
        half[i] = uint16_t((i % 65536) / 2);
    FMatrixType id{};
    for (int c = 0; c < 3; ++c)
        id.m[c][c] = 1.0f;
    auto contents = [](const BImage& img) {
        return QByteArray(reinterpret_cast<const char*>(img.data8), img.planeBytes * 3);
    };
    const int saved = CLabbyConversion::s_nSIMDVersion;
    for (int simd : {0, saved}) {
        CLabbyConversion::s_nSIMDVersion = simd;
        for (const auto& k : kernels) {
            SCOPED_TRACE(testing::Message() << k.what << ", vector level " << simd);
            k.kernel(nullptr, id, half.data(), half.data(), 65535, 65535, -1, -1);
            BImage unallocated(9, 8, 2, 3, 2, true, 1);
            ASSERT_EQ(unallocated.data8, nullptr);
            k.kernel(&unallocated, id, half.data(), half.data(), 65535, 65535, 8, 2);
            k.kernel(&unallocated, id, half.data(), half.data(), 65535, 65535, -1, -1);

            BImage img(1, 8, 2, 3, 2, true, 1);
            img.clear(40000, 20000, 10000);
            const QByteArray before = contents(img);
            if (k.inTable) {
                k.kernel(&img, id, nullptr, half.data(), 65535, 65535, -1, -1);
                EXPECT_TRUE(contents(img) == before) << "converted without its input table";
            }
            if (k.outTable) {
                k.kernel(&img, id, k.inTable ? half.data() : nullptr, nullptr, 65535, 65535, -1, -1);
                EXPECT_TRUE(contents(img) == before) << "converted without its output table";
            }
            k.kernel(&img, id, half.data(), half.data(), 65535, 65535, -1, -1);
            if (k.inTable || k.outTable) {
                EXPECT_NE(at(img, 3, 1, 0), 40000);
            }
        }
    }
    CLabbyConversion::s_nSIMDVersion = saved;
}

namespace {
// The CIE daylight locus and the CIE 1960 (u, v) of a chromaticity, as published.
void locusAt(double T, double& x, double& y)
{
    x = 0.244063 + 0.09911e3 / T + 2.9678e6 / (T * T) - 4.607e9 / (T * T * T);
    y = -3.0 * x * x + 2.87 * x - 0.275;
}
void uv(double x, double y, double& u, double& v)
{
    const double d = 6.0 * y - x + 1.5;
    u = 2.0 * x / d;
    v = 3.0 * y / d;
}
// A y for which (x, y) has exactly the v given, if a double gives it (v grows with y).
bool yWithV(double x, double target, double& y)
{
    double lo = 0.0, hi = 1.0, u, v;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        uv(x, mid, u, v);
        (v < target ? lo : hi) = mid;
    }
    for (double c = std::nextafter(lo, 0.0); c <= std::nextafter(hi, 2.0); c = std::nextafter(c, 2.0)) {
        uv(x, c, u, v);
        if (v == target) {
            y = c;
            return true;
        }
    }
    return false;
}
} // namespace

// The tint is the distance in (u, v) from the daylight locus at the temperature given, in
// hundredths of 0.02, truncated, and negative only where the locus lies above the point in v:
// a point level with the locus in v is positive on either side of it.
TEST(WhitePoint, TintIsTheDistanceFromTheLocusSignedByV)
{
    for (int T : {2856, 4000, 5003, 6500, 9500, 20000}) {
        double lx, ly, lu, lv;
        locusAt(T, lx, ly);
        uv(lx, ly, lu, lv);
        struct Point {
            const char* what;
            double x, y;
            int sign;
        };
        std::vector<Point> points = {{"on the locus", lx, ly, 0},
                                     {"above", lx, ly + 0.012, 1},
                                     {"below", lx, ly - 0.012, -1},
                                     {"above and left", lx - 0.01, ly + 0.004, 1},
                                     {"below and right", lx + 0.02, ly - 0.012, -1}};
        int level = 0;
        for (double dx : {0.015, -0.015, 0.0301, -0.0301}) {
            // Nudged until a double gives the locus's own v.
            for (int k = 0; k < 64; ++k) {
                const double x = lx + dx + k * 1e-9;
                double y;
                if (yWithV(x, lv, y)) {
                    points.push_back({dx > 0 ? "level in v, right" : "level in v, left", x, y, 1});
                    ++level;
                    break;
                }
            }
        }
        ASSERT_EQ(level, 4) << "no point level with the locus at " << T;
        for (const Point& p : points) {
            SCOPED_TRACE(testing::Message() << T << " K, " << p.what);
            double u, v;
            uv(p.x, p.y, u, v);
            const double d = std::sqrt((u - lu) * (u - lu) + (v - lv) * (v - lv));
            const int expected = int(std::trunc((p.sign < 0 ? -d : d) / 0.02 * 100.0));
            // The fixture is what it claims: its side of the locus in v, and well off it.
            ASSERT_TRUE(p.sign == 0 || (p.sign < 0) == (v < lv));
            if (p.sign != 0) {
                ASSERT_GE(std::abs(expected), 10);
            }
            cmsCIExyY white = {p.x, p.y, 1.0};
            int temperature = T, tint = -12345;
            ICCManager::identifyTint(white, temperature, tint);
            EXPECT_EQ(tint, expected);
            EXPECT_EQ(temperature, T);
        }
    }
}

namespace {
// An entry stored as trunc(y * 65535 + 0.5), where y is the curve at i / 65536. Where the
// scaled value lies within a hair of a half (single- and double-precision powers differ there)
// either neighbour is taken.
::testing::AssertionResult entriesAre(const uint16_t* table, const std::function<double(double)>& curve)
{
    for (int i = 0; i < 65536; ++i) {
        const double scaled = curve(double(i) / 65536.0) * 65535.0;
        const double rounded = std::trunc(scaled + 0.5);
        const bool nearHalf = std::abs(scaled - std::floor(scaled) - 0.5) < 0.01;
        const int entry = table[i];
        if (entry != int(rounded) && !(nearHalf && std::abs(entry - scaled) < 0.51))
            return ::testing::AssertionFailure() << "entry " << i << " is " << entry << ", the curve gives " << scaled;
    }
    return ::testing::AssertionSuccess();
}
double srgbEncode(double x) { return x > 0.0031308 ? 1.055 * std::pow(x, 1 / 2.4) - 0.055 : 12.92 * x; }
double srgbDecode(double x) { return x > 0.04045 ? std::pow((x + 0.055) / 1.055, 2.4) : x / 12.92; }
} // namespace

// Each table, entry by entry, is the curve it is made from: the sRGB curve both ways (also what
// a profile without tone curves gives, each table in its direction), a power law in double and
// its reciprocal through init(power), and a profile's own curves exactly as lcms2 evaluates
// them, reversed for the inverse table.
TEST(GammaLut, EveryEntryIsItsCurveRounded)
{
    std::unique_ptr<uint16_t[]> enc(CGammaLut::create_sRGBLut()), dec(CGammaLut::create_sRGBInverseLut());
    EXPECT_TRUE(entriesAre(enc.get(), srgbEncode));
    EXPECT_TRUE(entriesAre(dec.get(), srgbDecode));
    CGammaLut g;
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    ASSERT_TRUE(g.init(static_cast<void*>(lab)));
    cmsCloseProfile(lab);
    EXPECT_TRUE(entriesAre(g.m_inverseLut, srgbEncode));
    EXPECT_TRUE(entriesAre(g.m_lut, srgbDecode));

    for (double power : {1.0 / 2.2, 0.5, 1.8, 2.4}) {
        SCOPED_TRACE(power);
        std::unique_ptr<uint16_t[]> t(CGammaLut::createLut(power));
        EXPECT_TRUE(entriesAre(t.get(), [&](double x) { return std::pow(x, power); }));
        ASSERT_TRUE(g.init(power));
        EXPECT_TRUE(entriesAre(g.m_inverseLut, [&](double x) { return std::pow(x, power); }));
        EXPECT_TRUE(entriesAre(g.m_lut, [&](double x) { return std::pow(x, 1.0 / power); }));
    }

    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE prim = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    const cmsFloat64Number srgbParams[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbParams);
    cmsToneCurve* three[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&d65, &prim, three);
    ASSERT_TRUE(p && curve);
    ASSERT_TRUE(g.init(static_cast<void*>(p)));
    cmsToneCurve* back = cmsReverseToneCurve(curve);
    int forward = 0, reverse = 0;
    for (int i = 0; i < 65536; ++i) {
        forward += g.m_lut[i] != cmsEvalToneCurve16(curve, cmsUInt16Number(i));
        reverse += g.m_inverseLut[i] != cmsEvalToneCurve16(back, cmsUInt16Number(i));
    }
    EXPECT_EQ(forward, 0);
    EXPECT_EQ(reverse, 0);
    cmsFreeToneCurve(back);
    cmsCloseProfile(p);
    cmsFreeToneCurve(curve);
}

// Three curves that differ anywhere, the first code or the last, give no table and say why;
// a missing curve gives none silently.
TEST(GammaLut, CurvesThatDifferAtAnyCodeGiveNoTable)
{
    const QString kLine = QStringLiteral("CGammaLut::createLut: Tone Curve mismatch.");
    std::vector<cmsUInt16Number> base(4096), low(4096), high(4096);
    for (int i = 0; i < 4096; ++i)
        base[size_t(i)] = low[size_t(i)] = high[size_t(i)] = cmsUInt16Number(std::lround(65535.0 * std::pow(i / 4095.0, 2.2)));
    low[0] = 300;
    high[4095] = 65000;
    cmsToneCurve* a = cmsBuildTabulatedToneCurve16(nullptr, 4096, base.data());
    cmsToneCurve* b = cmsBuildTabulatedToneCurve16(nullptr, 4096, low.data());
    cmsToneCurve* c = cmsBuildTabulatedToneCurve16(nullptr, 4096, high.data());
    ASSERT_TRUE(a && b && c);
    const struct {
        const char* what;
        const cmsToneCurve *r, *g, *bl;
        bool table, logged;
    } cases[] = {{"alike", a, a, a, true, false},   {"green differs at black", a, b, a, false, true},
                 {"blue differs at white", a, a, c, false, true}, {"red differs", c, a, a, false, true},
                 {"no red", nullptr, a, a, false, false}, {"no blue", a, a, nullptr, false, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        s_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepLine);
        std::unique_ptr<uint16_t[]> t(CGammaLut::createLut(k.r, k.g, k.bl));
        qInstallMessageHandler(previous);
        EXPECT_EQ(t != nullptr, k.table);
        EXPECT_EQ(s_logged.count(kLine), k.logged ? 1 : 0) << s_logged.join('\n').toStdString();
        if (t) {
            for (int i : {0, 1, 32768, 65535})
                EXPECT_EQ(t[size_t(i)], cmsEvalToneCurve16(a, cmsUInt16Number(i))) << i;
        }
    }
    for (cmsToneCurve* k : {a, b, c})
        cmsFreeToneCurve(k);
}

// A copy of a profile's parameters, made or assigned, is whole and its own: every field, and
// each table (three per-channel ones included) at its full length in storage of the copy's,
// so that the original going away leaves the copy intact. Assigning to itself changes nothing.
TEST(ProfileParams, ACopyIsWholeAndItsOwn)
{
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE prim = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* three[3] = {cmsBuildGamma(nullptr, 2.2), cmsBuildGamma(nullptr, 2.0), cmsBuildGamma(nullptr, 1.8)};
    cmsToneCurve* one[3] = {three[0], three[0], three[0]};
    for (cmsToneCurve** curves : {three, one}) {
        cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &prim, curves);
        ASSERT_TRUE(profile);
        auto original = std::make_unique<SLabbyParam>();
        ASSERT_TRUE(original->Init(static_cast<void*>(profile)));
        ASSERT_TRUE(original->InitInverseGamma(profile));
        ASSERT_TRUE(original->Init8bitGamma(profile));
        original->srgbCurve = true; // every field differs from a fresh one
        cmsCloseProfile(profile);
        const int tables = original->curveKind == 3 ? 3 : 1;
        SCOPED_TRACE(tables);
        ASSERT_EQ(original->curveKind, curves == three ? 3 : 1);
        const auto bytes = [](const void* p, size_t n) { return QByteArray(static_cast<const char*>(p), int(n)); };
        struct Snapshot {
            float gamma;
            bool hasGammaLut, srgbCurve;
            QByteArray white, toRgb, toXyz, lut, inverse, lut8, inverse8;
            int curveKind;
            bool operator==(const Snapshot& o) const
            {
                return gamma == o.gamma && hasGammaLut == o.hasGammaLut && srgbCurve == o.srgbCurve && white == o.white &&
                       toRgb == o.toRgb && toXyz == o.toXyz && lut == o.lut && inverse == o.inverse &&
                       lut8 == o.lut8 && inverse8 == o.inverse8 && curveKind == o.curveKind;
            }
        };
        auto snap = [&](const SLabbyParam& p) {
            return Snapshot{p.gamma,
                            p.hasGammaLut,
                            p.srgbCurve,
                            bytes(p.whitePoint, sizeof p.whitePoint),
                            bytes(&p.xyzToRgb, sizeof p.xyzToRgb),
                            bytes(&p.rgbToXyz, sizeof p.rgbToXyz),
                            bytes(p.gammaLut, size_t(tables) * 65536 * 2),
                            bytes(p.inverseGammaLut, size_t(tables) * 65536 * 2),
                            bytes(p.gammaLut8, size_t(tables) * 256),
                            bytes(p.inverseGammaLut8, size_t(tables) * 256),
                            p.curveKind};
        };
        const Snapshot before = snap(*original);
        SLabbyParam made(*original);
        SLabbyParam assigned;
        ASSERT_TRUE(assigned.Init(1.0f, 0.95047f, 1.0f, 1.08883f, nullptr, false));
        assigned = *original;
        for (const SLabbyParam* copy : {&made, &assigned}) {
            EXPECT_NE(copy->gammaLut, original->gammaLut);
            EXPECT_NE(copy->inverseGammaLut, original->inverseGammaLut);
            EXPECT_NE(copy->gammaLut8, original->gammaLut8);
            EXPECT_NE(copy->inverseGammaLut8, original->inverseGammaLut8);
            EXPECT_EQ(copy->gammaLutCL(), nullptr);
        }
        // The last channel's table is the one a short copy would lose.
        if (tables == 3) {
            EXPECT_NE(bytes(original->gammaLut + 65536, 65536 * 2), bytes(original->gammaLut + 2 * 65536, 65536 * 2));
        }
        original.reset();
        EXPECT_TRUE(snap(made) == before);
        EXPECT_TRUE(snap(assigned) == before);
        const SLabbyParam& self = assigned;
        assigned = self;
        EXPECT_TRUE(snap(assigned) == before);
    }
    for (cmsToneCurve* c : three)
        cmsFreeToneCurve(c);
}

// The matrix product row by column, and 16-bit codes to 0..1 by 65535.
TEST(LabConversion, MatrixProductAndSixteenBitScale)
{
    FMatrixType a{}, b{}, out{};
    const float av[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}, bv[3][3] = {{2, 0, 1}, {1, 3, 0}, {0, 1, 4}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            a.m[i][j] = av[i][j];
            b.m[i][j] = bv[i][j];
        }
    a.m[0][3] = b.m[1][3] = 9.0f;
    CLabbyConversion::MatrixMult(out, a, b);
    const float expected[3][3] = {{4, 9, 13}, {13, 21, 28}, {22, 34, 47}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(out.m[i][j], expected[i][j]) << i << "," << j;
        EXPECT_EQ(out.m[i][3], 0.0f);
    }
    UPixel16 in{{0, 32768, 65535}};
    UPixelF f;
    CLabbyConversion::RGB16ToRGBF(in, &f);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], 32768 / 65535.0f);
    EXPECT_EQ(f[2], 1.0f);
}

// Tables made again and again on one object, from a power or from a profile's curves (whose
// reversed copies are made and dropped each time), keep no memory of the earlier ones.
TEST(GammaLut, MakingTablesAgainKeepsNoMemory)
{
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE prim = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* three[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &prim, three);
    ASSERT_TRUE(profile);
    const std::function<bool(CGammaLut&)> makers[] = {[](CGammaLut& g) { return g.init(2.2); },
                                                       [&](CGammaLut& g) { return g.init(static_cast<void*>(profile)); }};
    auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    int n = 0;
    for (const auto& make : makers) {
        SCOPED_TRACE(n++);
        CGammaLut g;
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(make(g));
        const size_t before = inUse();
        for (int i = 0; i < 160; ++i)
            ASSERT_TRUE(make(g));
        const size_t after = inUse();
        // That many pairs of tables kept would be 40 MiB; the three reversed curves of each
        // (some 9 KiB each) more than 4 MiB.
        EXPECT_LT(after, before + 1024 * 1024) << "grew by " << (after - before) << " bytes";
    }
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
}

// Parameters of a profile that is not RGB have no matrices: both are zero (not what was left
// on the stack), and the white is lcms2's D50, whatever the profile's own.
TEST(ProfileParams, AProfileThatIsNotRgbHasZeroMatrices)
{
    cmsToneCurve* grey = cmsBuildGamma(nullptr, 2.2);
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsHPROFILE profiles[] = {cmsCreateLab4Profile(nullptr), cmsCreateGrayProfile(&d65, grey), cmsCreateXYZProfile()};
    const cmsCIEXYZ* d50 = cmsD50_XYZ();
    int n = 0;
    for (cmsHPROFILE p : profiles) {
        SCOPED_TRACE(n++);
        ASSERT_TRUE(p);
        // Garbage where the matrix will be built, as a caller's earlier work leaves it.
        {
            volatile double dirt[64];
            for (int i = 0; i < 64; ++i)
                dirt[i] = 1.0 + i;
            (void)dirt[5];
        }
        SLabbyParam param;
        param.rgbToXyz.m[1][1] = 7.0f;
        ASSERT_TRUE(param.Init(static_cast<void*>(p)));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(param.rgbToXyz.m[r][c], 0.0f) << r << "," << c;
                EXPECT_EQ(param.xyzToRgb.m[r][c], 0.0f) << r << "," << c;
            }
        EXPECT_FLOAT_EQ(param.whitePoint[0], float(d50->X));
        EXPECT_FLOAT_EQ(param.whitePoint[1], float(d50->Y));
        EXPECT_FLOAT_EQ(param.whitePoint[2], float(d50->Z));
        cmsCloseProfile(p);
    }
    cmsFreeToneCurve(grey);
}

// Lab to XYZ cubes f only above the formula's threshold (f cubed above 0.008856): where f cubed
// is the threshold itself the linear segment, (116 f - 16) / 903.3, gives X and Z. The a (and b)
// of these cases put f exactly there, from L = 0 and from L = 8.
TEST(LabConversion, AtTheThresholdLabToXyzTakesTheLinearSegment)
{
    const float f = 0x1.a7b78ap-3f; // f * f * f rounds to 0.008856 exactly
    ASSERT_EQ(f * f * f, 0.008856f);
    const double linear = (116.0 * double(f) - 16.0) / 903.3, cube = double(f) * f * f;
    ASSERT_GT(cube - linear, 2e-8) << "the two segments must differ here for the case to tell them apart";
    SLabbyParam p;
    p.Init(1.0f, 1.0f, 1.0f, 1.0f, nullptr, false);
    const struct
    {
        float L, a, b;
        int channel; // the one at the threshold
    } cases[] = {
        {0.0f, 0x1.13d918p+5f, 0.0f, 0},   // fx, from fy = 16 / 116
        {8.0f, -0x1.cafbfep-10f, 0.0f, 0}, // fx, from fy just past the cube's side
        {0.0f, 0.0f, -0x1.b95b5cp+3f, 2},      // fz, from fy = 16 / 116
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "L " << c.L << " a " << c.a << " b " << c.b);
        UPixelF lab{{c.L, c.a, c.b}}, xyz;
        CLabbyConversion::LabToXYZ(lab, &xyz, &p);
        EXPECT_NEAR(xyz[c.channel], linear, 1e-8);
    }
}

// 16-bit Lab keeps a and b as (v + 128) * 256 and L as L * 652.8, cut down to the level below:
// read back, every value comes out at or just under what went in, never above it, and within
// one level, across the whole range (values between two levels included).
TEST(LabConversion, SixteenBitEncodingCutsToTheLevelBelowAcrossTheRange)
{
    const struct {
        float a;
        uint16_t code;
    } exact[] = {{-128.0f, 0}, {-127.9f, 25}, {-0.3f, 32691}, {0.001f, 32768}, {10.3f, 35404}, {127.5f, 65408}};
    for (const auto& e : exact) {
        SCOPED_TRACE(testing::Message() << "a and b " << e.a);
        UPixel16 out;
        CLabbyConversion::LabFToLab16(UPixelF{{50.0f, e.a, e.a}}, &out);
        EXPECT_EQ(out[1], e.code);
        EXPECT_EQ(out[2], e.code);
    }
    int wrong = 0;
    for (float v = -127.99f; v < 127.99f; v += 0.0371f) {
        const float L = (v + 128.0f) * (100.0f / 256.0f);
        UPixel16 code;
        CLabbyConversion::LabFToLab16(UPixelF{{L, v, -v}}, &code);
        UPixelF back;
        CLabbyConversion::Lab16ToLabF(code, &back);
        const float want[3] = {L, v, -v}, level[3] = {100.0f / 65280.0f, 1.0f / 256.0f, 1.0f / 256.0f};
        for (int c = 0; c < 3; ++c)
            if ((back[c] > want[c] + 1e-4f || back[c] < want[c] - level[c] - 1e-4f) && ++wrong <= 3)
                ADD_FAILURE() << "channel " << c << ": " << want[c] << " reads back as " << back[c] << " (code "
                              << code[c] << ")";
    }
    EXPECT_EQ(wrong, 0);
}

// The 8-bit matrix kernels convert 32-bit pixels in place; anything else (no image, an empty one,
// pixels of another size, a curve table the kernel needs and is not given) is left as it was.
TEST(LabConversion, EightBitMatrixKernelsLeaveWhatTheyCannotConvertAlone)
{
    FMatrixType swap{}; // red and blue change places, so a conversion shows
    swap.m[0][2] = swap.m[1][1] = swap.m[2][0] = 1.0f;
    uint8_t table[3 * 256];
    for (int i = 0; i < 3 * 256; ++i)
        table[i] = uint8_t(i % 256);
    using Kernel = std::function<void(QImage*, const uint8_t*, const uint8_t*)>;
    const struct {
        const char* name;
        bool needsIn, needsOut;
        Kernel run;
    } kernels[] = {
        {"linear to linear", false, false,
         [&](QImage* q, const uint8_t*, const uint8_t*) { CLabbyConversion::matrixLinearRgbToRgb_C8(q, swap, nullptr, 255, 255, -1, -1); }},
        {"linear to table", false, false,
         [&](QImage* q, const uint8_t*, const uint8_t* o) { CLabbyConversion::matrixLinearRgbToRgb_C8(q, swap, o, 255, 255, -1, -1); }},
        {"linear to three tables", false, true,
         [&](QImage* q, const uint8_t*, const uint8_t* o) { CLabbyConversion::matrixLinearRgbToRgbGamma3_C8(q, swap, o, 255, 255, -1, -1); }},
        {"table to table", true, true,
         [&](QImage* q, const uint8_t* i, const uint8_t* o) { CLabbyConversion::matrixRgbToRgb_C8(q, swap, i, o, 255, 255, -1, -1); }},
        {"three tables to table", true, true,
         [&](QImage* q, const uint8_t* i, const uint8_t* o) { CLabbyConversion::matrixRgbGamma3ToRgb_C8(q, swap, i, o, 255, 255, -1, -1); }},
        {"table to three tables", true, true,
         [&](QImage* q, const uint8_t* i, const uint8_t* o) { CLabbyConversion::matrixRgbToRgbGamma3_C8(q, swap, i, o, 255, 255, -1, -1); }},
        {"three tables to three tables", true, true,
         [&](QImage* q, const uint8_t* i, const uint8_t* o) { CLabbyConversion::matrixRgbGamma3ToRgbGamma3_C8(q, swap, i, o, 255, 255, -1, -1); }},
    };
    auto filled = [](QImage::Format f) {
        QImage q(4, 3, f);
        for (int y = 0; y < q.height(); ++y)
            for (int x = 0; x < q.bytesPerLine(); ++x)
                q.scanLine(y)[x] = uint8_t(y * 61 + x * 13 + 7);
        return q;
    };
    for (const auto& k : kernels) {
        SCOPED_TRACE(k.name);
        k.run(nullptr, table, table);
        QImage empty;
        k.run(&empty, table, table);
        EXPECT_TRUE(empty.isNull());
        for (QImage::Format f : {QImage::Format_RGB888, QImage::Format_Indexed8, QImage::Format_Grayscale8,
                                 QImage::Format_RGB16, QImage::Format_RGBA64}) {
            QImage q = filled(f);
            const QImage before = q.copy();
            k.run(&q, table, table);
            EXPECT_TRUE(q == before) << "format " << int(f);
        }
        const QImage before = filled(QImage::Format_ARGB32);
        if (k.needsIn) {
            QImage q = before.copy();
            k.run(&q, nullptr, table);
            EXPECT_TRUE(q == before) << "no input table";
        }
        if (k.needsOut) {
            QImage q = before.copy();
            k.run(&q, table, nullptr);
            EXPECT_TRUE(q == before) << "no output table";
        }
        QImage q = before.copy();
        k.run(&q, table, table);
        EXPECT_EQ(qRed(q.pixel(1, 1)), qBlue(before.pixel(1, 1))) << "a 32-bit image with its tables converts";
    }
}

// The daylight whites are named in 100 K steps from 4000 K: a white on one of those steps, or
// off the locus within the matching distance of it, takes the step's temperature (the first step
// as any other; at these low temperatures the steps lie farther apart than the matching
// distance), and its tint is read from that step's locus point. A daylight white between two
// steps is read by Robertson's lines.
TEST(WhitePoint, WhitesNearADaylightStepFromTheFirstAreNamedAndWhitesBetweenAreRead)
{
    for (int step : {4000, 4100, 4200, 4500, 5000}) {
        SCOPED_TRACE(step);
        cmsCIExyY on, next;
        ASSERT_TRUE(cmsWhitePointFromTemp(&on, double(step)));
        ASSERT_TRUE(cmsWhitePointFromTemp(&next, double(step + 100)));
        // Across the locus, 0.002 either side: within the matching distance (0.00224) of this
        // step only.
        const double lx = next.x - on.x, ly = next.y - on.y, len = std::hypot(lx, ly);
        const double ax = -ly / len * 0.002, ay = lx / len * 0.002;
        const struct {
            double dx, dy;
            bool onLocus;
        } whites[] = {{0, 0, true}, {ax, ay, false}, {-ax, -ay, false}};
        for (const auto& k : whites) {
            SCOPED_TRACE(testing::Message() << "moved by " << k.dx << ", " << k.dy);
            cmsCIExyY w = {on.x + k.dx, on.y + k.dy, 1.0};
            cmsCIEXYZ xyz;
            cmsxyY2XYZ(&xyz, &w);
            int T = 0, tint = 99;
            ICCManager::identifyWhitePoint(&xyz, T, tint);
            EXPECT_EQ(T, step);
            if (k.onLocus)
                EXPECT_EQ(tint, 0);
            else
                EXPECT_NE(tint, 0);
        }
    }
    cmsCIExyY between;
    ASSERT_TRUE(cmsWhitePointFromTemp(&between, 4050.0));
    const double read = Robertson(&between);
    ASSERT_GT(read, 0.0);
    cmsCIEXYZ xyz;
    cmsxyY2XYZ(&xyz, &between);
    int T = 0, tint = 0;
    ICCManager::identifyWhitePoint(&xyz, T, tint);
    EXPECT_EQ(T, int(std::trunc(read)));
    EXPECT_NE(T, 4000);
    EXPECT_NE(T, 4100);
}
