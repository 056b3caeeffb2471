// Camera raw files of a real model of every family (written by the test support from the
// project's photographs through the model's own matrix and a known as-shot white), developed
// by the staged lmv-develop with the default settings: each develops back to its photograph
// with the colour figures of the DNG files of an unlisted camera (after a per-channel curve fit
// the levels lie within 5 of the photograph, the hues of its saturated areas within 5
// degrees); and a colour chart above a grey ramp keeps its hues within 5 degrees through the
// tone curve read off the ramp, the ramp grey (mean chroma in Lab at most 5).

#include "../../../testsupport/CameraRawFixture.h"
#include "LmvDevelopRun.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <lcms2.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using CameraRawFixture::Family;

const QString kPhotos = QStringLiteral(LMV_TESTDATA_DIR "/photos/");
// A chart of colour patches (written by tools/gen_colorchecker.py), beside the photographs.
const QString kChart = QStringLiteral(LMV_TESTDATA_DIR "/../rawlib/src/cameras/tests/data/colorchecker.png");

// The development in sRGB (0..255) or in Lab (D50), through the profile the TIFF carries.
std::vector<double> convert(const Developed& d, bool lab)
{
    std::vector<double> out;
    cmsHPROFILE in = cmsOpenProfileFromMem(d.icc.constData(), cmsUInt32Number(d.icc.size()));
    if (!in)
        return out;
    cmsHPROFILE to = lab ? cmsCreateLab4Profile(nullptr) : cmsCreate_sRGBProfile();
    cmsHTRANSFORM t =
        cmsCreateTransform(in, TYPE_RGB_16, to, lab ? TYPE_Lab_DBL : TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    if (t) {
        const size_t n = size_t(d.width) * size_t(d.height);
        out.resize(n * 3);
        cmsDoTransform(t, d.rgb.data(), out.data(), cmsUInt32Number(n));
        cmsDeleteTransform(t);
        if (!lab)
            for (double& v : out)
                v *= 255.0;
    }
    cmsCloseProfile(in);
    cmsCloseProfile(to);
    return out;
}

struct Fit
{
    double meanError = 1e9;  // 8-bit levels, after a per-channel gain and offset fit
    double curveError = 1e9; // after a per-channel monotone curve fit (the tone curve taken out)
    double hueError = 1e9;   // degrees, mean over the photograph's saturated pixels, after the curve fit
    int saturated = 0;
};

// The development against the photograph's top-left part of the same size (the visible area).
Fit compare(const std::vector<double>& dev, int width, int height, const QImage& photo)
{
    Fit fit;
    const size_t n = size_t(width) * size_t(height);
    std::vector<double> ref(n * 3);
    for (int y = 0; y < height; ++y) {
        const uchar* row = photo.constScanLine(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                ref[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] = row[x * 3 + c];
    }
    double error = 0, curveError = 0;
    std::vector<double> curved(dev);
    for (int c = 0; c < 3; ++c) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t i = 0; i < n; ++i) {
            const double x = dev[i * 3 + size_t(c)], y = ref[i * 3 + size_t(c)];
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double den = double(n) * sxx - sx * sx;
        const double a = den != 0 ? (double(n) * sxy - sx * sy) / den : 0, b = (sy - a * sx) / double(n);
        for (size_t i = 0; i < n; ++i)
            error += std::fabs(a * dev[i * 3 + size_t(c)] + b - ref[i * 3 + size_t(c)]);
        // The mean photograph value of each quarter-level bin of the development.
        std::vector<double> sum(1024, 0), count(1024, 0);
        auto bin = [](double v) { return size_t(std::min(1023, std::max(0, int(v * 4)))); };
        for (size_t i = 0; i < n; ++i) {
            sum[bin(dev[i * 3 + size_t(c)])] += ref[i * 3 + size_t(c)];
            count[bin(dev[i * 3 + size_t(c)])] += 1;
        }
        for (size_t i = 0; i < n; ++i) {
            const size_t k = bin(dev[i * 3 + size_t(c)]);
            curved[i * 3 + size_t(c)] = sum[k] / count[k];
            curveError += std::fabs(curved[i * 3 + size_t(c)] - ref[i * 3 + size_t(c)]);
        }
    }
    fit.meanError = error / double(n * 3);
    fit.curveError = curveError / double(n * 3);
    double hue = 0;
    for (size_t i = 0; i < n; ++i) {
        double chroma, devChroma;
        const double h0 = hueOf(&ref[i * 3], chroma);
        if (chroma < 40)
            continue;
        const double h1 = hueOf(&curved[i * 3], devChroma);
        const double dh = std::fabs(h0 - h1);
        hue += std::min(dh, 360.0 - dh);
        ++fit.saturated;
    }
    fit.hueError = fit.saturated ? hue / fit.saturated : 0;
    return fit;
}

struct Case
{
    Family family;
    const char* photo;
    bool softContrast; // a photograph the camera tone curve leaves within a gain and offset of itself
};

void PrintTo(const Case& c, std::ostream* os) { *os << CameraRawFixture::camera(c.family)->model << ' ' << c.photo; }

class CameraFamiliesDevelop : public ::testing::TestWithParam<Case>
{
protected:
    // Writes the fixture of the camera from `photo`, develops it, reads the 16-bit TIFF back.
    Developed develop(const QImage& photo, const QString& name, CameraRawFixture::Result& r)
    {
        const CameraRawFixture::Camera& cam = *CameraRawFixture::camera(GetParam().family);
        CameraRawFixture::Options o;
        o.photo = photo;
        const QString raw = dir.filePath(name + QLatin1Char('.') + QLatin1String(cam.extension));
        Developed d;
        if (!CameraRawFixture::write(raw, cam, o, r)) {
            d.errors = QStringLiteral("the fixture could not be written");
            return d;
        }
        return developWithLmvDevelop(raw, dir.path());
    }

    QTemporaryDir dir;
};

TEST_P(CameraFamiliesDevelop, DevelopsBackToThePhotographWithItsColours)
{
    const Case& c = GetParam();
    const QImage photo = QImage(kPhotos + QLatin1String(c.photo)).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(photo.isNull());
    CameraRawFixture::Result r;
    const Developed d = develop(photo, QStringLiteral("photo"), r);
    ASSERT_EQ(d.exitCode, 0) << d.errors.toStdString();
    ASSERT_EQ(d.width, r.width);
    ASSERT_EQ(d.height, r.height);
    ASSERT_FALSE(d.icc.isEmpty()) << "the TIFF carries no ICC profile";
    const std::vector<double> srgb = convert(d, false);
    ASSERT_EQ(srgb.size(), size_t(d.width) * size_t(d.height) * 3);
    const Fit fit = compare(srgb, d.width, d.height, photo);
    std::printf("%s: mean error %.2f levels after a gain and offset fit, %.2f after a curve fit; hue error %.2f "
                "degrees over %d saturated pixels\n",
                CameraRawFixture::camera(c.family)->model, fit.meanError, fit.curveError, fit.hueError, fit.saturated);
    RecordProperty("curveError", std::to_string(fit.curveError));
    RecordProperty("hueError", std::to_string(fit.hueError));
    if (c.softContrast) {
        EXPECT_LE(fit.meanError, 5.0);
    }
    EXPECT_LE(fit.curveError, 5.0);
    EXPECT_GT(fit.saturated, 1000);
    EXPECT_LE(fit.hueError, 5.0);
}

// The as-shot white and the matrix, with no fit to the colours: a chart of colour patches
// above a grey ramp. The ramp develops grey (mean chroma in Lab at most 5); the tone curve
// read off the ramp alone, per channel, takes the chart back to the photograph's levels, and
// the hues of its saturated patches hold within 5 degrees.
TEST_P(CameraFamiliesDevelop, GreysStayGreyAndTheChartKeepsItsHues)
{
    const QImage chart = QImage(kChart).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(chart.isNull());
    const int width = chart.width() & ~1, chartHeight = chart.height() & ~1, rampHeight = 64;
    QImage picture(width, chartHeight + rampHeight, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < width; ++x) {
            const int v = 2 + x * 251 / (width - 1);
            picture.setPixel(x, y, y < chartHeight ? chart.pixel(x, y) : qRgb(v, v, v));
        }
    CameraRawFixture::Result r;
    const Developed d = develop(picture, QStringLiteral("chart"), r);
    ASSERT_EQ(d.exitCode, 0) << d.errors.toStdString();
    ASSERT_EQ(d.width, width);
    ASSERT_EQ(d.height, picture.height());
    ASSERT_FALSE(d.icc.isEmpty()) << "the TIFF carries no ICC profile";
    const std::vector<double> lab = convert(d, true), srgb = convert(d, false);
    ASSERT_EQ(lab.size(), size_t(d.width) * size_t(d.height) * 3);
    const size_t rampFrom = size_t(chartHeight) * size_t(width) * 3;

    double chroma = 0;
    for (size_t i = rampFrom; i < lab.size(); i += 3)
        chroma += std::hypot(lab[i + 1], lab[i + 2]);
    chroma /= double((lab.size() - rampFrom) / 3);

    // Per channel, the photograph's level for each quarter level of the development, from the
    // ramp; levels between two seen ones are interpolated.
    std::vector<double> curve[3];
    for (int c = 0; c < 3; ++c) {
        std::vector<double> sum(1024, 0), count(1024, 0);
        for (int y = chartHeight; y < picture.height(); ++y)
            for (int x = 0; x < width; ++x) {
                const size_t k = size_t(std::min(1023, std::max(0, int(srgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] * 4))));
                sum[k] += qRed(picture.pixel(x, y));
                count[k] += 1;
            }
        curve[c].assign(1024, -1);
        int last = -1;
        for (int k = 0; k < 1024; ++k) {
            if (!count[size_t(k)])
                continue;
            curve[c][size_t(k)] = sum[size_t(k)] / count[size_t(k)];
            for (int j = last + 1; j < k; ++j)
                curve[c][size_t(j)] = last < 0 ? curve[c][size_t(k)]
                                               : curve[c][size_t(last)] + (curve[c][size_t(k)] - curve[c][size_t(last)]) *
                                                                              double(j - last) / double(k - last);
            last = k;
        }
        for (int j = last + 1; j < 1024; ++j)
            curve[c][size_t(j)] = curve[c][size_t(last)];
    }
    double hue = 0, error = 0;
    int saturated = 0;
    for (int y = 0; y < chartHeight; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb p = picture.pixel(x, y);
            const double ref[3] = {double(qRed(p)), double(qGreen(p)), double(qBlue(p))};
            double back[3];
            for (int c = 0; c < 3; ++c) {
                const double v = srgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)];
                back[c] = curve[c][size_t(std::min(1023, std::max(0, int(v * 4))))];
                error += std::fabs(back[c] - ref[c]);
            }
            double c0, c1;
            const double h0 = hueOf(ref, c0), h1 = hueOf(back, c1);
            if (c0 < 40)
                continue;
            const double dh = std::fabs(h0 - h1);
            hue += std::min(dh, 360.0 - dh);
            ++saturated;
        }
    hue /= std::max(1, saturated);
    error /= double(width) * chartHeight * 3;
    std::printf("%s: grey ramp chroma %.2f; chart through the ramp's curve %.2f levels off, hue error %.2f degrees "
                "over %d saturated pixels\n",
                CameraRawFixture::camera(GetParam().family)->model, chroma, error, hue, saturated);
    EXPECT_LE(chroma, 5.0);
    EXPECT_GT(saturated, 10000);
    EXPECT_LE(hue, 5.0);
}

// A D30 shot under a warm lamp whose camera chose its white itself: LibRaw marks it (a red
// multiplier of -1) and keeps no figures of that white, so daylight would leave the lamp's cast.
// The camera's own embedded picture (here the photograph) shows the white it chose: the
// development takes it from there, and comes out as that picture does, its greys grey; a shot
// without a picture keeps daylight, as before. lmv-develop says which white it took.
struct AutoWhiteFigures
{
    double greyChroma = 1e9; // mean Lab chroma of the grey ramp
    double hueError = 1e9;   // degrees, mean over the chart's saturated pixels
    QString line;
};

AutoWhiteFigures developUnderALamp(const QString& folder, bool preview, bool cameraChose, bool lamp = true)
{
    AutoWhiteFigures f;
    const QImage chart = QImage(kChart).convertToFormat(QImage::Format_RGB888);
    if (chart.isNull())
        return f;
    const int width = chart.width() & ~1, chartHeight = chart.height() & ~1, rampHeight = 64;
    QImage picture(width, chartHeight + rampHeight, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < width; ++x) {
            const int v = 2 + x * 251 / (width - 1);
            picture.setPixel(x, y, y < chartHeight ? chart.pixel(x, y) : qRgb(v, v, v));
        }
    CameraRawFixture::Options o;
    o.photo = picture;
    o.preview = preview;
    o.cameraChoseWhite = cameraChose;
    if (lamp) {
        o.light[0] = 1.7; // a warm lamp: about 3000 K against daylight
        o.light[2] = 0.5;
    }
    o.exposure = 0.5;
    CameraRawFixture::Result r;
    const QString raw = folder + QStringLiteral("/%1-%2-%3.crw")
                                     .arg(QString::number(int(preview)), QString::number(int(cameraChose)),
                                          QString::number(int(lamp)));
    if (!CameraRawFixture::write(raw, *CameraRawFixture::camera(Family::Crw), o, r))
        return f;
    const Developed d = developWithLmvDevelop(raw, folder);
    f.line = d.output.trimmed();
    if (d.exitCode != 0 || d.width != width)
        return f;
    const std::vector<double> lab = convert(d, true), srgb = convert(d, false);
    if (lab.size() != size_t(d.width) * size_t(d.height) * 3)
        return f;
    double chroma = 0;
    const size_t rampFrom = size_t(chartHeight) * size_t(width) * 3;
    for (size_t i = rampFrom; i < lab.size(); i += 3)
        chroma += std::hypot(lab[i + 1], lab[i + 2]);
    f.greyChroma = chroma / double((lab.size() - rampFrom) / 3);
    double hue = 0;
    int saturated = 0;
    for (int y = 0; y < chartHeight; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb p = picture.pixel(x, y);
            const double ref[3] = {double(qRed(p)), double(qGreen(p)), double(qBlue(p))};
            double c0, c1;
            const double h0 = hueOf(ref, c0), h1 = hueOf(&srgb[(size_t(y) * size_t(width) + size_t(x)) * 3], c1);
            if (c0 < 40)
                continue;
            const double dh = std::fabs(h0 - h1);
            hue += std::min(dh, 360.0 - dh);
            ++saturated;
        }
    f.hueError = saturated ? hue / saturated : 1e9;
    return f;
}

TEST(CameraAutoWhite, ACameraThatChoseItsWhiteDevelopsAsItsOwnPicture)
{
    QTemporaryDir dir;
    const AutoWhiteFigures taken = developUnderALamp(dir.path(), true, true);
    const AutoWhiteFigures daylight = developUnderALamp(dir.path(), false, true);
    const AutoWhiteFigures preset = developUnderALamp(dir.path(), true, false);
    // The same scene in daylight, developed by its own white: what the development gives at best.
    const AutoWhiteFigures best = developUnderALamp(dir.path(), true, false, false);
    std::printf("under a warm lamp, the camera's auto white: from its picture grey chroma %.2f, hue error %.2f; "
                "daylight grey chroma %.2f, hue error %.2f; the file's daylight preset grey chroma %.2f, hue error %.2f; "
                "the scene in daylight grey chroma %.2f, hue error %.2f\n",
                taken.greyChroma, taken.hueError, daylight.greyChroma, daylight.hueError, preset.greyChroma,
                preset.hueError, best.greyChroma, best.hueError);
    EXPECT_LE(taken.greyChroma, 5.0);
    // The pipe adapts from the white it is given to its own (not by the camera's gains alone),
    // so the lamp's colours do not come back exactly as the daylight scene's.
    EXPECT_LE(taken.hueError, best.hueError + 8.0);
    EXPECT_LT(taken.greyChroma, daylight.greyChroma / 4);
    EXPECT_LT(taken.hueError, daylight.hueError / 2);
    EXPECT_TRUE(taken.line.endsWith(QLatin1String("white: the camera's own, as its embedded picture shows it")))
        << taken.line.toStdString();
    EXPECT_TRUE(daylight.line.endsWith(QLatin1String(
        "white: daylight (the camera chose its white itself and keeps no figures of it)")))
        << daylight.line.toStdString();
    // A white the camera was set to is the file's own, whatever its picture shows.
    EXPECT_TRUE(preset.line.endsWith(QLatin1String("white: as shot"))) << preset.line.toStdString();
    EXPECT_NEAR(preset.greyChroma, daylight.greyChroma, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Families, CameraFamiliesDevelop,
                         ::testing::Values(Case{Family::Cr2, "chelsea.png", true}, Case{Family::Nef, "rocket_sky.png", true},
                                           Case{Family::Arw, "chelsea.png", true}, Case{Family::Orf, "rocket_sky.png", true},
                                           Case{Family::Rw2, "chelsea.png", true}, Case{Family::Pef, "rocket_sky.png", true},
                                           Case{Family::Srw, "chelsea.png", true}, Case{Family::Crw, "rocket_sky.png", true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(CameraRawFixture::camera(info.param.family)->extension);
                         });

} // namespace
