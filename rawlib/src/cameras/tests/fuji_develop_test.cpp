// The Fuji RAF fixtures developed by the staged lmv-develop with the default settings, a Bayer
// and an X-Trans camera: a grey ramp develops grey in Lab under daylight and under a warm as-shot
// white, at full size and at reduced sizes; the project's photographs come back within 5 levels
// after a per-channel curve fit (the tone curve taken out) at full size, the hues of their
// saturated areas within 5 degrees at full and half size, and the X-Trans camera's fine error
// (speckle) near the Bayer camera's.

#include "../../../testsupport/FujiRafFixture.h"
#include "LmvDevelopRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using FujiRafFixture::Sensor;

const char* nameOf(Sensor s) { return s == Sensor::Xtrans ? "X-Trans" : "Bayer"; }

// What the program wrote, taken through its ICC profile to sRGB (0..255) or Lab.
struct Rendered
{
    // Stays -1 when the fixture cannot be written, the program does not finish, or it crashes. A
    // value of 0 says only that the program succeeded: if its TIFF could not be read back, the
    // sizes are still 0 and the vectors empty, so tests check those as well.
    int exitCode = -1;
    QString errors;
    int width = 0, height = 0;
    // Interleaved triples, row by row: pixel i has its channels at i * 3 to i * 3 + 2, in sRGB as
    // R, G, B and in Lab as L, a, b. Both are filled together or both stay empty.
    std::vector<double> srgb, lab;
};

class FujiDevelop : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Writes the RAF, runs the program on it as a separate process, and reads the TIFF back
    // through the profile embedded in it. A failing step returns what is known so far instead of
    // asserting, so callers have to check the exit code, the size and the samples, in that order.
    // Each step of `mip` halves the output's sides.
    Rendered develop(const FujiRafFixture::Options& o, const QString& name, int mip = 0)
    {
        Rendered d;
        FujiRafFixture::Result r;
        const QString raf = dir.filePath(name + QStringLiteral(".raf")), out = raf + QStringLiteral(".tif");
        QString error;
        if (!FujiRafFixture::write(raf, o, r, &error)) {
            d.errors = error;
            return d;
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Keeps the settings, data and caches of whoever runs the test out of the result, so that
        // the program starts from its defaults.
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(v), dir.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LMV_DEVELOP), {raf, out, QString::number(mip)});
        // With no time limit, false means in practice that the program never ran, for instance
        // because it could not be started; exitCode then keeps its -1.
        if (!p.waitForFinished(-1)) {
            p.kill();
            p.waitForFinished();
            return d;
        }
        // QProcess's exit code means something only after a normal exit, so a crash is mapped to
        // -1 and cannot pass for success.
        d.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        d.errors = QString::fromLocal8Bit(p.readAllStandardError());
        if (d.exitCode != 0)
            return d;
        TIFF* t = TIFFOpen(QFile::encodeName(out).constData(), "r");
        if (!t)
            return d;
        uint32_t w = 0, h = 0, iccSize = 0;
        uint16_t bits = 0, spp = 0;
        void* icc = nullptr;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
        std::vector<uint16_t> rgb;
        cmsHPROFILE in = nullptr;
        // The profile's bytes belong to the open TIFF, so the profile has to be opened before
        // TIFFClose; Little CMS works from its own copy afterwards.
        if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc)
            in = cmsOpenProfileFromMem(icc, iccSize);
        // Only 16-bit, three-sample output is read, as the transforms below take TYPE_RGB_16;
        // anything else leaves `rgb` empty and counts as unreadable.
        if (bits == 16 && spp == 3) {
            rgb.resize(size_t(w) * h * 3);
            for (uint32_t y = 0; y < h; ++y)
                TIFFReadScanline(t, rgb.data() + size_t(y) * w * 3, y, 0);
        }
        TIFFClose(t);
        // Samples without a profile have no defined colour, so they are not guessed at: the size
        // stays 0 and the caller's size check fails.
        if (!in || rgb.empty()) {
            if (in)
                cmsCloseProfile(in);
            return d;
        }
        d.width = int(w);
        d.height = int(h);
        const size_t n = size_t(w) * h;
        cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM toSrgb = cmsCreateTransform(in, TYPE_RGB_16, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        cmsHTRANSFORM toLab = cmsCreateTransform(in, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        if (toSrgb && toLab) {
            d.srgb.resize(n * 3);
            d.lab.resize(n * 3);
            // The count is in pixels, not samples; the buffers hold three values for each.
            cmsDoTransform(toSrgb, rgb.data(), d.srgb.data(), cmsUInt32Number(n));
            cmsDoTransform(toLab, rgb.data(), d.lab.data(), cmsUInt32Number(n));
            // TYPE_RGB_DBL gives 0 to 1, scaled here to the 0 to 255 of the 8-bit photographs it
            // is compared with. Lab keeps its own units.
            for (double& v : d.srgb)
                v *= 255;
        }
        if (toSrgb)
            cmsDeleteTransform(toSrgb);
        if (toLab)
            cmsDeleteTransform(toLab);
        cmsCloseProfile(in);
        cmsCloseProfile(srgb);
        cmsCloseProfile(lab);
        return d;
    }

    // One folder per test, removed with it; it holds the fixtures, the developed files and the
    // program's own settings.
    QTemporaryDir dir;
};

TEST_F(FujiDevelop, GreysDevelopGrey)
{
    // Each column is one grey level, 0 to 251. Both sides are multiples of 6, the period of the
    // X-Trans layout.
    QImage ramp(252, 72, QImage::Format_RGB888);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgb(x, x, x));
    struct Light
    {
        const char* name;
        double xyz[3]; // all 0: D65
    };
    // The warm white is poor in blue (Z 0.4468 against Y 1), so a balance that is skipped or
    // misapplied would tint the ramp.
    const Light lights[] = {{"daylight", {0, 0, 0}}, {"warm light", {1.0513, 1.0, 0.4468}}};
    // Full size goes through the demosaic, the reduced sizes through the binning.
    for (Sensor s : {Sensor::Bayer, Sensor::Xtrans})
        for (const Light& l : lights)
            for (int mip : {0, 1, 2}) {
                SCOPED_TRACE(testing::Message() << nameOf(s) << " under " << l.name << " at mip " << mip);
                FujiRafFixture::Options o;
                o.sensor = s;
                o.photo = ramp;
                o.width = ramp.width();
                o.height = ramp.height();
                std::copy(l.xyz, l.xyz + 3, o.asShotXyz);
                const Rendered d = develop(o, QStringLiteral("grey"), mip);
                ASSERT_EQ(d.exitCode, 0) << d.errors.toStdString();
                // Halves round up: at mip 2 the width is (252 + 2) >> 2 = 63 and the height (72 +
                // 2) >> 2 = 18.
                ASSERT_EQ(d.width, (o.width + (1 << mip) / 2) >> mip);
                ASSERT_EQ(d.height, (o.height + (1 << mip) / 2) >> mip);
                // Also keeps the mean below from dividing by zero.
                ASSERT_FALSE(d.lab.empty());
                double mean = 0, worst = 0;
                const size_t n = d.lab.size() / 3;
                for (size_t i = 0; i < n; ++i) {
                    // The distance from Lab's neutral axis. Lightness is left out, so the tone
                    // curve does not count as an error.
                    const double c = std::hypot(d.lab[i * 3 + 1], d.lab[i * 3 + 2]);
                    mean += c;
                    worst = std::max(worst, c);
                }
                mean /= double(n);
                std::printf("%s under %s at mip %d: grey chroma %.2f on average, %.2f at most\n", nameOf(s), l.name, mip,
                            mean, worst);
                // Only the mean is bounded; the worst pixel is printed for information.
                EXPECT_LE(mean, 5.0);
            }
}

TEST_F(FujiDevelop, PhotographsComeBackWithTheirColours)
{
    for (const char* file : {"chelsea.png", "rocket_sky.png"}) {
        // Carries the Bayer result to the X-Trans run of the same size, so Bayer has to come first
        // in the sensor loop.
        double bayerSpeckle = 0;
        for (int mip : {0, 1})
            for (Sensor s : {Sensor::Bayer, Sensor::Xtrans}) {
                SCOPED_TRACE(testing::Message() << nameOf(s) << " " << file << " at mip " << mip);
                FujiRafFixture::Options o;
                o.sensor = s;
                // The reference below reads the scan lines as packed R, G, B bytes, which needs
                // exactly this format.
                o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + QLatin1String(file))
                              .convertToFormat(QImage::Format_RGB888);
                ASSERT_FALSE(o.photo.isNull());
                // Rounded down to whole 6 x 6 layout tiles: a width of 451 would become 450.
                o.width = o.photo.width() / 6 * 6;
                o.height = o.photo.height() / 6 * 6;
                const Rendered d = develop(o, QStringLiteral("photo"), mip);
                ASSERT_EQ(d.exitCode, 0) << d.errors.toStdString();
                const int scale = 1 << mip;
                ASSERT_EQ(d.width, (o.width + scale / 2) / scale);
                ASSERT_EQ(d.height, (o.height + scale / 2) / scale);
                ASSERT_FALSE(d.srgb.empty());
                // The photograph at the same size: the mean of each block.
                const size_t n = size_t(d.width) * size_t(d.height);
                std::vector<double> ref(n * 3);
                for (int y = 0; y < d.height; ++y)
                    for (int x = 0; x < d.width; ++x)
                        for (int c = 0; c < 3; ++c) {
                            double sum = 0;
                            int count = 0;
                            for (int j = y * scale; j < std::min(o.height, (y + 1) * scale); ++j)
                                for (int i = x * scale; i < std::min(o.width, (x + 1) * scale); ++i) {
                                    sum += o.photo.constScanLine(j)[i * 3 + c];
                                    ++count;
                                }
                            ref[(size_t(y) * size_t(d.width) + size_t(x)) * 3 + size_t(c)] = sum / count;
                        }
                // Per channel, the photograph's mean value over each quarter-level bin of the development.
                std::vector<double> curved(n * 3);
                double curveError = 0;
                for (int c = 0; c < 3; ++c) {
                    std::vector<double> sum(1024, 0), count(1024, 0);
                    // Levels 0 to 255 fall in bins 0 to 1020, so 100.3 goes to bin 401; the clamp
                    // catches values the transform puts outside that range.
                    auto bin = [](double v) { return std::min(1023, std::max(0, int(v * 4))); };
                    for (size_t i = 0; i < n; ++i) {
                        sum[size_t(bin(d.srgb[i * 3 + c]))] += ref[i * 3 + c];
                        count[size_t(bin(d.srgb[i * 3 + c]))] += 1;
                    }
                    for (size_t i = 0; i < n; ++i) {
                        const size_t k = size_t(bin(d.srgb[i * 3 + c]));
                        // The count is at least 1, as this pixel was counted in the loop above. If
                        // two pixels developed to 100.3 are 90 and 94 in the photograph, both
                        // become 92 and each adds an error of 2: a smooth tone curve costs
                        // nothing, a spread within one level does.
                        curved[i * 3 + c] = sum[k] / count[k];
                        curveError += std::fabs(curved[i * 3 + c] - ref[i * 3 + c]);
                    }
                }
                curveError /= double(n * 3);
                double hue = 0;
                int saturated = 0;
                for (size_t i = 0; i < n; ++i) {
                    double chroma, developedChroma;
                    const double h0 = hueOf(&ref[i * 3], chroma);
                    // Hue is unsteady near grey. The photograph's chroma decides, not the
                    // development's, so an area that lost its colour is still judged.
                    if (chroma < 40)
                        continue;
                    const double h1 = hueOf(&curved[i * 3], developedChroma);
                    const double dh = std::fabs(h0 - h1);
                    // Hues lie on a circle: 358 and 3 degrees are 5 apart, not 355.
                    hue += std::min(dh, 360.0 - dh);
                    ++saturated;
                }
                // With no saturated pixel the hue error is 0 and would pass, which is why their
                // number is checked too.
                hue = saturated ? hue / saturated : 0;
                // Speckle: the error's part that differs from its 3x3 neighbourhood, what a step that
                // mixes the layout's colours leaves at single sites.
                double speckle = 0;
                // The outermost pixels lack a full neighbourhood and are skipped, hence the width
                // - 2 and height - 2 in the divisor.
                for (int y = 1; y + 1 < d.height; ++y)
                    for (int x = 1; x + 1 < d.width; ++x)
                        for (int c = 0; c < 3; ++c) {
                            auto e = [&](int i, int j) {
                                const size_t k = (size_t(j) * size_t(d.width) + size_t(i)) * 3 + size_t(c);
                                return curved[k] - ref[k];
                            };
                            double around = 0;
                            for (int j = -1; j <= 1; ++j)
                                for (int i = -1; i <= 1; ++i)
                                    around += e(x + i, y + j);
                            // The signed error less its 3x3 mean, centre included. An error of 9
                            // at a single site adds 8 there and 1 at each of its eight neighbours;
                            // the same error over the whole area adds nothing.
                            speckle += std::fabs(e(x, y) - around / 9);
                        }
                speckle /= double(d.width - 2) * double(d.height - 2) * 3;
                std::printf("%s %s at mip %d: %.2f levels after a curve fit, %.2f of them speckle; hue error %.2f "
                            "degrees over %d saturated pixels\n",
                            nameOf(s), file, mip, curveError, speckle, hue, saturated);
                // The reduced sizes' kernels are no box mean: their levels are compared at full size only.
                if (mip == 0) {
                    EXPECT_LE(curveError, 5.0);
                }
                // Half the size has a quarter of the pixels, so the minimum falls from 1000 to
                // 250.
                EXPECT_GT(saturated, 1000 >> (2 * mip));
                EXPECT_LE(hue, 5.0);
                // The X-Trans layout samples red and blue more sparsely, but no step may add speckle
                // of its own: within half as much again as the Bayer camera's.
                if (s == Sensor::Bayer) {
                    bayerSpeckle = speckle;
                } else if (mip == 0) {
                    EXPECT_LE(speckle, 1.5 * bayerSpeckle);
                }
            }
    }
}

} // namespace
