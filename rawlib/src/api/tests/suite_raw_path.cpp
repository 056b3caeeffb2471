// The suite's raw road on the staged library, through the platform layer unchanged: a DNG made by
// the fixture generator from a photograph and a JPEG with EXIF are recognised, opened, developed
// at every size and depth with progress, and the DNG is saved by the full-scale save. The same
// from four threads at once, a second start-up, and the handlers after the library is unloaded.
#include "../../../testsupport/DngFixture.h"
#include "../../../testsupport/CameraRawFixture.h"
#include "../../../testsupport/FujiRafFixture.h"

#include "RawHost.h"

#include "BitmapUtils.h"
#include "ImageIO.h"
#include "LMVPlatformImpl.h"
#include "LMVParamsDefaults.h"
#include "SaveSettings.h"

#include <exiv2/exiv2.hpp>

#include <array>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>

#include <lcms2.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace rawhost;
namespace io = lmv::imageio;

namespace {

constexpr int kCropX = 6, kCropY = 4, kCropW = 480, kCropH = 360;
const QRect kPatch(300, 60, 40, 40); // painted neutral grey, in photo pixels

// coffee.png with a flat grey square painted in.
QImage photograph()
{
    QImage photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png")).convertToFormat(QImage::Format_RGB888);
    QPainter painter(&photo);
    painter.fillRect(kPatch, QColor(150, 150, 150));
    return photo;
}

QString writeDng(const QString& folderPath)
{
    DngFixture::Options o;
    o.photo = photograph();
    o.width = 500;
    o.height = 380;
    o.cropX = kCropX;
    o.cropY = kCropY;
    o.cropWidth = kCropW;
    o.cropHeight = kCropH;
    o.model = QStringLiteral("X2");
    o.preview = true;
    o.xmp = QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>");
    DngFixture::Result r;
    const QString path = folderPath + QStringLiteral("/shot.dng");
    EXPECT_TRUE(DngFixture::write(path, o, r));
    return path;
}

// A JPEG of the photograph with EXIF written by an independent writer.
QString writeJpeg(const QString& folderPath, int orientation, const char* make = "Lumivant",
                  const char* model = "JPEG Cam")
{
    const QString path = folderPath + QStringLiteral("/shot.jpg");
    EXPECT_TRUE(photograph().copy(0, 0, 320, 240).save(path, "JPEG", 95));
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = make;
    exif["Exif.Image.Model"] = model;
    exif["Exif.Image.Orientation"] = uint16_t(orientation);
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
    exif["Exif.Photo.FocalLength"] = Exiv2::URational(35, 1);
    exif["Exif.Photo.LensModel"] = "Orvalis 35mm F2";
    image->writeMetadata();
    return path;
}

// Names, sizes and digests of a folder's files.
QStringList folderState(const QString& path)
{
    QStringList state;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile file(f);
        file.open(QIODevice::ReadOnly);
        state << f + QLatin1Char(' ') +
                     QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
    }
    state.sort();
    return state;
}

// With LMV_RAW_VIEW naming a folder, the developed images are kept there to be looked at.
void keepForViewing(const LMVImageTransfer& t, const QString& name)
{
    const QString folderPath = qEnvironmentVariable("LMV_RAW_VIEW");
    if (folderPath.isEmpty())
        return;
    const bool sixteen = t.iBytesPerPixel == 6;
    QImage view(t.iWidth, t.iHeight, QImage::Format_RGB888);
    for (int y = 0; y < t.iHeight; ++y)
        for (int x = 0; x < t.iWidth * 3; ++x)
            view.scanLine(y)[x] = sixteen ? uchar(reinterpret_cast<const uint16_t*>(t.channels[0] + size_t(y) * t.iStride)[x] >> 8)
                                          : t.channels[0][size_t(y) * t.iStride + x];
    view.save(folderPath + QLatin1Char('/') + name);
}

void keepForViewing(const QString& file)
{
    const QString folderPath = qEnvironmentVariable("LMV_RAW_VIEW");
    if (!folderPath.isEmpty())
        QFile::copy(file, folderPath + QLatin1Char('/') + QFileInfo(file).fileName());
}

std::atomic<int> g_reports{0};
bool countReports(int, int, void*)
{
    ++g_reports;
    return true;
}

class SuiteRawPath : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static LMVCallbackWithData callback{countReports, nullptr};
        if (!library())
            library() = start(&callback);
        // The bridge names no log file, so the library drops every message; LMV_RAW_DEBUG shows them.
        if (qEnvironmentVariableIsSet("LMV_RAW_DEBUG"))
            qInstallMessageHandler(nullptr);
    }
    void SetUp() override { ASSERT_NE(library(), nullptr); }

    // The developed image of a file, as the bridge delivers it.
    static bool develop(const QString& path, int mode, bool sixteen, LMVImageTransfer& out, LMVRAWParams& params,
                        int sharpen = 3)
    {
        LMVRawEngine engine(LMVRAWENGINE_DORRIN, library());
        const WidePath wide(path);
        if (!engine.initWithFile(wide.bytes()))
            return false;
        LMVRawEngine::setToDefault(&params);
        params.iBitDepth = sixteen ? 1 : 0;
        params.iSharpen = sharpen;
        out = LMVImageTransfer{};
        return engine.deliverImage(mode, 0, &out, &params);
    }
};

// 8-bit-scale samples, three to a pixel, row by row.
struct Rgb {
    int w = 0, h = 0;
    std::vector<double> v;
    double at(int x, int y, int c) const { return v[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)]; }
};

Rgb samplesOf(const QImage& photo)
{
    Rgb out{photo.width(), photo.height(), {}};
    out.v.reserve(size_t(out.w) * size_t(out.h) * 3);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w * 3; ++x)
            out.v.push_back(photo.constScanLine(y)[x]);
    return out;
}

// PSNR on the 8-bit scale of a 16-bit transfer against `truth` (offset by ox, oy), the
// developed samples first fitted per channel by least squares when `fit` is set.
double psnrOf(const LMVImageTransfer& t, const Rgb& truth, int ox, int oy, bool fit)
{
    auto sample = [&](int x, int y, int c) {
        return reinterpret_cast<const uint16_t*>(t.channels[0] + size_t(y) * t.iStride)[x * 3 + c] / 257.0;
    };
    double squared = 0;
    long n = 0;
    for (int c = 0; c < 3; ++c) {
        double slope = 1, offset = 0;
        if (fit) {
            double sx = 0, sy = 0, sxx = 0, sxy = 0;
            long m = 0;
            for (int y = 0; y < t.iHeight; ++y)
                for (int x = 0; x < t.iWidth; ++x) {
                    const double a = sample(x, y, c), b = truth.at(ox + x, oy + y, c);
                    sx += a;
                    sy += b;
                    sxx += a * a;
                    sxy += a * b;
                    ++m;
                }
            slope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
            offset = (sy - slope * sx) / m;
        }
        for (int y = 0; y < t.iHeight; ++y)
            for (int x = 0; x < t.iWidth; ++x) {
                const double d = slope * sample(x, y, c) + offset - truth.at(ox + x, oy + y, c);
                squared += d * d;
                ++n;
            }
    }
    return 10 * std::log10(255.0 * 255.0 / (squared / n));
}

// The same as delivered, over the pixels whose 5 x 5 neighbourhood in the photograph spans at
// most 6 levels in every channel.
double flatPsnr(const LMVImageTransfer& t, const QImage& photo, const Rgb& truth, int ox, int oy)
{
    double squared = 0;
    long n = 0;
    for (int y = 2; y < t.iHeight - 2; ++y)
        for (int x = 2; x < t.iWidth - 2; ++x) {
            bool flat = true;
            for (int c = 0; c < 3 && flat; ++c) {
                int lo = 255, hi = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int v = photo.constScanLine(oy + y + dy)[(ox + x + dx) * 3 + c];
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                flat = hi - lo <= 6;
            }
            if (!flat)
                continue;
            const uint16_t* row = reinterpret_cast<const uint16_t*>(t.channels[0] + size_t(y) * t.iStride);
            for (int c = 0; c < 3; ++c) {
                const double d = row[x * 3 + c] / 257.0 - truth.at(ox + x, oy + y, c);
                squared += d * d;
                ++n;
            }
        }
    EXPECT_GT(n, 3 * t.iWidth * t.iHeight / 20) << "a twentieth of the image is flat";
    return 10 * std::log10(255.0 * 255.0 / (squared / std::max(1L, n)));
}

// A natural cubic spline through points of increasing x.
class NaturalSpline
{
public:
    NaturalSpline(std::vector<double> x, std::vector<double> y) : m_x(std::move(x)), m_y(std::move(y))
    {
        const size_t n = m_x.size();
        m_second.assign(n, 0);
        std::vector<double> diag(n, 1), rhs(n, 0), upper(n, 0);
        for (size_t i = 1; i + 1 < n; ++i) {
            const double h0 = m_x[i] - m_x[i - 1], h1 = m_x[i + 1] - m_x[i];
            const double lower = h0;
            diag[i] = 2 * (h0 + h1) - lower * upper[i - 1];
            upper[i] = h1 / diag[i];
            rhs[i] = (6 * ((m_y[i + 1] - m_y[i]) / h1 - (m_y[i] - m_y[i - 1]) / h0) - lower * rhs[i - 1]) / diag[i];
        }
        for (size_t i = n - 2; i >= 1; --i)
            m_second[i] = rhs[i] - upper[i] * m_second[i + 1];
    }
    double operator()(double v) const
    {
        size_t i = 0;
        while (i + 2 < m_x.size() && v > m_x[i + 1])
            ++i;
        const double h = m_x[i + 1] - m_x[i], a = (m_x[i + 1] - v) / h, b = (v - m_x[i]) / h;
        return a * m_y[i] + b * m_y[i + 1] +
               ((a * a * a - a) * m_second[i] + (b * b * b - b) * m_second[i + 1]) * h * h / 6;
    }

private:
    std::vector<double> m_x, m_y, m_second;
};

// The photograph as the raw road develops the fixture: the photograph's light in the linear
// working space at the generator's exposure, the camera's default exposure bias (-0.3 EV, a
// reader that names none) and its default tone curve (type 10) on each working-space channel,
// then the sRGB the bridge asks for. Profiles through lcms2; the curve is made here from its
// points.
Rgb developedAsTheCameraLooks(const QImage& photo)
{
    const std::vector<double> x{0, 1497.12, 3252.98, 7171.51, 10460, 18432.3, 28966.5, 45481.3, 65535};
    const std::vector<double> y{0, 978.341, 3291.07, 10556.6, 17072.6, 28496.4, 39149.5, 50905.4, 65535};
    std::vector<double> xs, ys;
    for (size_t i = 0; i < x.size(); ++i) {
        xs.push_back(x[i] / 65535);
        ys.push_back(y[i] / 65535);
    }
    const NaturalSpline curve(xs, ys);
    const double gain = DngFixture::Options().exposure * std::pow(2.0, -0.3);
    const std::string profiles = std::string(LMV_STAGE_DIR) + "/lib/lumivant/supportfiles/Profiles/";
    cmsHPROFILE srgb = cmsOpenProfileFromFile((profiles + "srgb.icm").c_str(), "r");
    cmsHPROFILE working = cmsOpenProfileFromFile((profiles + "Kestravon Linear RGB.icc").c_str(), "r");
    EXPECT_TRUE(srgb && working);
    cmsHTRANSFORM in = cmsCreateTransform(srgb, TYPE_RGB_DBL, working, TYPE_RGB_DBL, INTENT_PERCEPTUAL, 0);
    cmsHTRANSFORM out = cmsCreateTransform(working, TYPE_RGB_DBL, srgb, TYPE_RGB_DBL, INTENT_PERCEPTUAL, 0);
    Rgb r = samplesOf(photo);
    for (size_t i = 0; i < r.v.size(); i += 3) {
        double p[3] = {r.v[i] / 255, r.v[i + 1] / 255, r.v[i + 2] / 255}, q[3];
        cmsDoTransform(in, p, q, 1);
        for (double& v : q)
            v = curve(std::min(1.0, std::max(0.0, v * gain)));
        cmsDoTransform(out, q, p, 1);
        for (int c = 0; c < 3; ++c)
            r.v[i + size_t(c)] = 255 * std::min(1.0, std::max(0.0, p[c]));
    }
    cmsDeleteTransform(in);
    cmsDeleteTransform(out);
    cmsCloseProfile(srgb);
    cmsCloseProfile(working);
    return r;
}

TEST_F(SuiteRawPath, ADngIsRecognisedDevelopedAtEverySizeAndSaved)
{
    const QString photos = folder(QStringLiteral("dng"));
    const QString dng = writeDng(photos);
    const QStringList before = folderState(photos);

    std::string camera, lens;
    ASSERT_TRUE(LmvPlatformRawIsSupported(WidePath(dng).bytes(), &camera, &lens, library()));
    // The texts are the proxy's lens options as the import left them.
    EXPECT_FALSE(camera.empty());
    EXPECT_FALSE(lens.empty());

    g_reports = 0;
    LMVImageTransfer full{};
    LMVRAWParams params{};
    ASSERT_TRUE(develop(dng, LMVRAWDELIVERY_FINAL, true, full, params, 4));
    EXPECT_GT(g_reports.load(), 0) << "progress reported";
    EXPECT_EQ(full.iWidth, kCropW);
    EXPECT_EQ(full.iHeight, kCropH);
    EXPECT_EQ(full.iBytesPerPixel, 6);
    const QImage photo = photograph();
    keepForViewing(full, QStringLiteral("dng_final.png"));
    // Against the photograph itself the camera's look (its default bias and tone curve on each
    // working-space channel) is beyond a per-channel linear fit (24.5 dB). Against the
    // photograph given that look the development is exact where the photograph is flat; what is
    // left is the demosaic's at edges and texture, which the look and the sRGB encoding enlarge
    // in dark and saturated channels (30.05 dB).
    const double plain = psnrOf(full, samplesOf(photo), kCropX, kCropY, true);
    const Rgb looked = developedAsTheCameraLooks(photo);
    const double fitted = psnrOf(full, looked, kCropX, kCropY, true);
    const double flat = flatPsnr(full, photo, looked, kCropX, kCropY);
    std::printf("DNG against the photograph, fitted: %.2f dB; against the photograph with the camera's look: "
                "fitted %.2f dB, as delivered %.2f dB, where the photograph is flat %.2f dB\n",
                plain, fitted, psnrOf(full, looked, kCropX, kCropY, false), flat);
    EXPECT_GE(fitted, 30.0);
    EXPECT_GE(flat, 42.0);
    // The painted grey comes out grey.
    double sum[3] = {0, 0, 0};
    int count = 0;
    for (int y = kPatch.top() + 5 - kCropY; y < kPatch.bottom() - 5 - kCropY; ++y)
        for (int x = kPatch.left() + 5 - kCropX; x < kPatch.right() - 5 - kCropX; ++x) {
            const uint16_t* row = reinterpret_cast<const uint16_t*>(full.channels[0] + size_t(y) * full.iStride);
            for (int c = 0; c < 3; ++c)
                sum[c] += row[x * 3 + c];
            ++count;
        }
    const double g = sum[1] / count;
    EXPECT_NEAR(sum[0] / count / g, 1.0, 0.02);
    EXPECT_NEAR(sum[2] / count / g, 1.0, 0.02);
    // ... at the level the look gives it.
    EXPECT_NEAR(g / 257, looked.at(kPatch.center().x(), kPatch.center().y(), 1), 1.0);
    EXPECT_NE(params.iTemperature, 0);
    std::free(full.channels[0]);

    for (int mode : {LMVRAWDELIVERY_PREVIEW, LMVRAWDELIVERY_THUMBNAIL})
        for (bool sixteen : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " 16 bits " << sixteen);
            LMVImageTransfer t{};
            LMVRAWParams p{};
            ASSERT_TRUE(develop(dng, mode, sixteen, t, p));
            EXPECT_GT(t.iWidth, 0);
            EXPECT_LT(t.iWidth, kCropW);
            EXPECT_EQ(t.iBytesPerPixel, sixteen ? 6 : 3);
            std::free(t.channels[0]);
        }

    // Saved by the full-scale save, which develops the raw file itself.
    auto* platform = static_cast<LMVPlatformImpl*>(
        LmvPlatformCreate("test", (std::string(LMV_STAGE_DIR) + "/lib/lumivant").c_str(), nullptr, nullptr, false,
                          false));
    ASSERT_NE(platform, nullptr);
    const QString saved = folder(QStringLiteral("out")) + QStringLiteral("/shot.tif");
    SaveSettings settings;
    EXPECT_EQ(BitmapUtils::processImageFromPath(dng, saved, nullptr, nullptr, settings, nullptr, false, "", 0, 1,
                                                platform, library(), nullptr, nullptr),
              0);
    platform->Release();
    io::Image out;
    std::string error;
    ASSERT_TRUE(io::readImage(saved.toStdString(), out, error)) << error;
    EXPECT_EQ(out.width, kCropW);
    EXPECT_EQ(out.height, kCropH);
    keepForViewing(saved);

    EXPECT_EQ(folderState(photos), before) << "the photograph's folder is left as it was";
}

// 8-bit samples of a transfer (16-bit ones taken by their upper byte).
int sampleAt(const LMVImageTransfer& t, int x, int y, int c)
{
    if (t.iBytesPerPixel == 6)
        return reinterpret_cast<const uint16_t*>(t.channels[0] + size_t(y) * t.iStride)[x * 3 + c] >> 8;
    return t.channels[0][size_t(y) * t.iStride + size_t(x) * 3 + c];
}

#ifdef LMV_DEVELOP
// lmv-develop's TIFF of a DNG taken to sRGB through the profile it carries, 8-bit scale.
bool developedInSrgb(const QString& dng, const QString& tif, Rgb& out, int mip = 0)
{
    QProcess develop;
    develop.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    develop.start(QStringLiteral(LMV_DEVELOP), {dng, tif, QString::number(mip)});
    if (!develop.waitForFinished(-1) || develop.exitCode() != 0)
        return false;
    io::Image image;
    io::SourceInfo info;
    std::string error;
    if (!io::readImage(tif.toStdString(), image, info, error) || image.bitsPerSample != 16 || info.iccProfile.empty())
        return false;
    if (!io::convertProfile(image, info.iccProfile, {}, error))
        return false;
    out = Rgb{image.width, image.height, {}};
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(image.row(y));
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c)
                out.v.push_back(row[x * image.channels + c] / 257.0);
    }
    return true;
}

struct Difference {
    double mean = 0, signedMean = 0;
};

Difference differenceOf(const LMVImageTransfer& t, const Rgb& reference)
{
    Difference d;
    long n = 0;
    for (int y = 0; y < std::min(t.iHeight, reference.h); ++y)
        for (int x = 0; x < std::min(t.iWidth, reference.w); ++x)
            for (int c = 0; c < 3; ++c) {
                const double v = t.iBytesPerPixel == 6
                                     ? reinterpret_cast<const uint16_t*>(t.channels[0] + size_t(y) * t.iStride)[x * 3 + c] / 257.0
                                     : t.channels[0][size_t(y) * t.iStride + size_t(x) * 3 + size_t(c)];
                const double e = v - reference.at(x, y, c);
                d.mean += std::fabs(e);
                d.signedMean += e;
                ++n;
            }
    d.mean /= double(std::max(1L, n));
    d.signedMean /= double(std::max(1L, n));
    return d;
}

// The RAW editor's development (the bridge with the application's record, through the preview
// preparation at mip 2, in 8 bits) and the final one are lmv-develop's TIFF read through its
// profile, once the one setting lmv-develop's defaults leave off is off too: sharpening. (With
// the record's default, level 3, the library sharpens at its strongest amount in the linear
// working space, which is what sets the editor's view apart: it is darker by about a level here
// and differs by about 10 levels on average on this small photograph.)
TEST_F(SuiteRawPath, TheEditorsDevelopmentIsLmvDevelopsThroughItsProfile)
{
    const QString photos = folder(QStringLiteral("onerendering"));
    // A DNG, a maker's Bayer file and an X-Trans file go the same way.
    QStringList raws{writeDng(photos)};
    {
        CameraRawFixture::Options o;
        o.photo = photograph();
        o.width = 320;
        o.height = 240;
        CameraRawFixture::Result r;
        raws << photos + QStringLiteral("/shot.cr2");
        EXPECT_TRUE(CameraRawFixture::write(raws.last(), *CameraRawFixture::camera(CameraRawFixture::Family::Cr2), o, r));
        FujiRafFixture::Options f;
        f.sensor = FujiRafFixture::Sensor::Xtrans;
        f.photo = photograph();
        f.width = 312;
        f.height = 234;
        FujiRafFixture::Result fr;
        raws << photos + QStringLiteral("/shot.raf");
        EXPECT_TRUE(FujiRafFixture::write(raws.last(), f, fr));
    }
    struct Case {
        const char* name;
        int mip;
        bool preview, sixteen;
    };
    for (const QString& dng : qAsConst(raws))
    for (const Case& c : {Case{"editor view", 2, true, false}, Case{"final, 16 bits", 0, false, true}}) {
        SCOPED_TRACE(QFileInfo(dng).fileName().toStdString() + ", " + c.name);
        Rgb reference;
        ASSERT_TRUE(developedInSrgb(dng, photos + QStringLiteral("/developed%1-%2.tif").arg(c.mip).arg(QFileInfo(dng).suffix()), reference, c.mip));
        for (int sharpen : {4, 3}) {
            LMVRawEngine engine(LMVRAWENGINE_DORRIN, library());
            const WidePath wide(dng);
            ASSERT_TRUE(engine.initWithFile(wide.bytes()));
            LMVRAWParams params{};
            LMVRawEngine::setToDefault(&params);
            params.iBitDepth = c.sixteen ? 1 : 0;
            params.bPreview = c.preview;
            params.iSharpen = sharpen;
            LMVImageTransfer t{};
            ASSERT_TRUE(engine.deliverImage(LMVRAWDELIVERY_FINAL, 0, &t, &params));
            EXPECT_EQ(t.iWidth, reference.w);
            EXPECT_EQ(t.iHeight, reference.h);
            const Difference d = differenceOf(t, reference);
            std::printf("%s, %s, sharpening level %d: %.2f levels on average, %+.2f in the mean\n",
                        qPrintable(QFileInfo(dng).fileName()), c.name, sharpen, d.mean, d.signedMean);
            if (sharpen == 4) {
                EXPECT_LT(d.mean, 1.5);
                EXPECT_LT(std::fabs(d.signedMean), 1.0);
            }
            std::free(t.channels[0]);
        }
    }
}

// A DNG with neither an as-shot neutral nor an as-shot white develops grey greys through the
// bridge as the editor asks for them, as one with its neutral does.
TEST_F(SuiteRawPath, GreysOfADngWithoutAnAsShotWhiteStayGreyInTheEditor)
{
    const QString photos = folder(QStringLiteral("nowhite"));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_TRUE(toLab);
    for (bool given : {true, false}) {
        SCOPED_TRACE(given ? "as-shot neutral" : "no as-shot white");
        DngFixture::Options o;
        o.photo = QImage(256, 64, QImage::Format_RGB888);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 256; ++x)
                o.photo.setPixel(x, y, qRgb(x, x, x));
        o.width = 256;
        o.height = 64;
        o.cropX = o.cropY = 0;
        o.cropWidth = 256;
        o.cropHeight = 64;
        o.model = QStringLiteral("Outside Model 11");
        o.preview = false;
        o.asShotWhite = given;
        const double skewed[9] = {1.3, -0.4, -0.2, -0.5, 1.5, 0.1, -0.1, 0.3, 0.7};
        std::copy(skewed, skewed + 9, o.xyzToCamera);
        DngFixture::Result r;
        const QString dng = photos + (given ? QStringLiteral("/neutral.dng") : QStringLiteral("/nowhite.dng"));
        ASSERT_TRUE(DngFixture::write(dng, o, r));
        LMVImageTransfer t{};
        LMVRAWParams params{};
        ASSERT_TRUE(develop(dng, LMVRAWDELIVERY_FINAL, false, t, params, 4));
        double worst = 0, sum = 0;
        long n = 0;
        for (int y = 0; y < t.iHeight; ++y)
            for (int x = 16; x < t.iWidth - 16; ++x) { // the ramp's ends lie in black and clip
                const unsigned char* p = t.channels[0] + size_t(y) * t.iStride + size_t(x) * 3;
                if (p[1] < 20 || p[1] > 240)
                    continue;
                cmsCIELab l;
                cmsDoTransform(toLab, p, &l, 1);
                const double chroma = std::hypot(l.a, l.b);
                worst = std::max(worst, chroma);
                sum += chroma;
                ++n;
            }
        std::free(t.channels[0]);
        ASSERT_GT(n, 1000);
        std::printf("%s: greys at C* %.2f on average, %.2f at most\n", given ? "as-shot neutral" : "no as-shot white",
                    sum / double(n), worst);
        EXPECT_LT(worst, 5.0);
    }
    cmsDeleteTransform(toLab);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
}
#endif

TEST_F(SuiteRawPath, AJpegWithExifIsRecognisedAndItsExifReachesTheBridge)
{
    const QString photos = folder(QStringLiteral("jpeg"));
    const QString jpeg = writeJpeg(photos, 6);
    const QStringList before = folderState(photos);
    std::string camera, lens;
    ASSERT_TRUE(LmvPlatformRawIsSupported(WidePath(jpeg).bytes(), &camera, &lens, library()));
    // The file's own camera, not the lens options' placeholders; the lens database knows neither
    // the camera nor the lens, so the lens is its "Lens".
    EXPECT_EQ(camera, "Lumivant JPEG Cam");
    EXPECT_EQ(lens, "Lens");
    // A camera the lens database knows comes back under its menu maker.
    const QString known = writeJpeg(folder(QStringLiteral("jpegknown")), 1, "FUJIFILM", "X-T1");
    std::string knownCamera, knownLens;
    ASSERT_TRUE(LmvPlatformRawIsSupported(WidePath(known).bytes(), &knownCamera, &knownLens, library()));
    EXPECT_EQ(knownCamera, "Fujifilm X-T1");

    LMVRawEngine engine(LMVRAWENGINE_DORRIN, library());
    ASSERT_TRUE(engine.initWithFile(WidePath(jpeg).bytes()));
    int iso = -1, orientation = -1;
    bool flash = true;
    ASSERT_TRUE(engine.getExif(&iso, &flash, &orientation));
    EXPECT_EQ(iso, 400);
    EXPECT_EQ(orientation, 6);

    EXPECT_EQ(folderState(photos), before);
}

// With sharpening off nothing but the decode and the 16-bit round trip touches a JPEG's pixels.
TEST_F(SuiteRawPath, AJpegDevelopsToItsDecodeWithSharpeningOff)
{
    const QString jpeg = writeJpeg(folder(QStringLiteral("jpegpixels")), 1);
    const QImage decoded = QImage(jpeg).convertToFormat(QImage::Format_RGB888);
    for (bool sixteen : {false, true}) {
        SCOPED_TRACE(sixteen ? "16 bits" : "8 bits");
        LMVImageTransfer t{};
        LMVRAWParams params{};
        ASSERT_TRUE(develop(jpeg, LMVRAWDELIVERY_FINAL, sixteen, t, params, 4));
        ASSERT_EQ(t.iWidth, decoded.width());
        ASSERT_EQ(t.iHeight, decoded.height());
        keepForViewing(t, sixteen ? QStringLiteral("jpeg_final16.png") : QStringLiteral("jpeg_final8.png"));
        int worst = 0;
        for (int y = 0; y < t.iHeight; ++y)
            for (int x = 0; x < t.iWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(sampleAt(t, x, y, c) - decoded.constScanLine(y)[x * 3 + c]));
        EXPECT_LE(worst, 2);
        std::free(t.channels[0]);
    }
    for (int mode : {LMVRAWDELIVERY_PREVIEW, LMVRAWDELIVERY_THUMBNAIL}) {
        LMVImageTransfer t{};
        LMVRAWParams params{};
        ASSERT_TRUE(develop(jpeg, mode, false, t, params));
        EXPECT_GT(t.iWidth, 0);
        EXPECT_LE(t.iWidth, decoded.width());
        std::free(t.channels[0]);
    }
}

// Four threads of the host open, develop and close files at once, as the suite's pool does.
TEST_F(SuiteRawPath, FourThreadsDevelopAtOnce)
{
    const QString photos = folder(QStringLiteral("threads"));
    const QString dng = writeDng(photos);
    const QString other = folder(QStringLiteral("threads2")) + QStringLiteral("/shot.dng");
    ASSERT_TRUE(QFile::copy(dng, other));
    LMVImageTransfer reference[2] = {};
    LMVRAWParams params{};
    ASSERT_TRUE(develop(dng, LMVRAWDELIVERY_FINAL, false, reference[0], params));
    ASSERT_TRUE(develop(other, LMVRAWDELIVERY_FINAL, true, reference[1], params));

    std::atomic<int> same{0};
    std::vector<std::thread> pool;
    for (int i = 0; i < 4; ++i)
        pool.emplace_back([&, i] {
            const LMVImageTransfer& want = reference[i % 2];
            LMVImageTransfer got{};
            LMVRAWParams p{};
            if (develop(i % 2 ? other : dng, LMVRAWDELIVERY_FINAL, i % 2 == 1, got, p) && got.iWidth == want.iWidth &&
                got.iHeight == want.iHeight &&
                memcmp(got.channels[0], want.channels[0], size_t(want.iStride) * size_t(want.iHeight)) == 0)
                ++same;
            std::free(got.channels[0]);
        });
    for (std::thread& t : pool)
        t.join();
    EXPECT_EQ(same.load(), 4);
    std::free(reference[0].channels[0]);
    std::free(reference[1].channels[0]);
}

// ---- the exported functions one by one, on the same library -------------------------------

// The library's records are laid out as the bridge's.
static_assert(sizeof(lib::DorrinTagItem) == sizeof(DorrinTagItem) &&
                  offsetof(lib::DorrinTagItem, index) == offsetof(DorrinTagItem, index) &&
                  offsetof(lib::DorrinTagItem, name) == offsetof(DorrinTagItem, name) &&
                  offsetof(lib::DorrinTagItem, text) == offsetof(DorrinTagItem, text) &&
                  offsetof(lib::DorrinTagItem, integer) == offsetof(DorrinTagItem, intValue) &&
                  offsetof(lib::DorrinTagItem, real) == offsetof(DorrinTagItem, numberValue) &&
                  offsetof(lib::DorrinTagItem, flag) == offsetof(DorrinTagItem, boolValue),
              "tag items");
static_assert(sizeof(lib::DorrinLensInfo) == sizeof(DorrinLensInfo) &&
                  offsetof(lib::DorrinLensInfo, lens) == offsetof(DorrinLensInfo, lens) &&
                  offsetof(lib::DorrinLensInfo, focalLength) == offsetof(DorrinLensInfo, numbers),
              "lens records");
static_assert(sizeof(lib::DorrinRowTransfer) == sizeof(DorrinRowTransfer) &&
                  offsetof(lib::DorrinRowTransfer, pixelStride) == offsetof(DorrinRowTransfer, pixelStride) &&
                  offsetof(lib::DorrinRowTransfer, firstRow) == offsetof(DorrinRowTransfer, firstRow) &&
                  offsetof(lib::DorrinRowTransfer, rowCount) == offsetof(DorrinRowTransfer, rowCount) &&
                  offsetof(lib::DorrinRowTransfer, red) == offsetof(DorrinRowTransfer, red) &&
                  offsetof(lib::DorrinRowTransfer, blue) == offsetof(DorrinRowTransfer, blue) &&
                  offsetof(lib::DorrinRowTransfer, bitsPerSample) == offsetof(DorrinRowTransfer, bitsPerSample),
              "row transfers");

using Handle = lib::DorrinImageHandle*;

class Exported : public SuiteRawPath
{
protected:
    void SetUp() override
    {
        SuiteRawPath::SetUp();
        if (dng.isEmpty())
            dng = writeDng(folder(QStringLiteral("exported")));
    }
    static Handle open(const QString& path)
    {
        const std::wstring w = path.toStdWString();
        return fn<lib::DorrinImageHandle* (*)(const wchar_t*)>("dorrinOpenFileW")(w.c_str());
    }
    static void close(Handle h) { fn<void (*)(Handle)>("dorrinCloseFile")(h); }
    static bool setInt(const char* name, Handle h, int32_t v) { return fn<bool (*)(Handle, int32_t)>(name)(h, v); }
    static int32_t get(const char* name, Handle h) { return fn<int32_t (*)(Handle)>(name)(h); }
    static bool prepareFinal(Handle h) { return fn<bool (*)(Handle)>("dorrinPrepareFinalImage")(h); }
    static bool deliver(Handle h, const lib::DorrinRowTransfer* t)
    {
        return fn<bool (*)(Handle, const lib::DorrinRowTransfer*)>("dorrinDeliverImage")(h, t);
    }
    static bool setCallBack(lib::DorrinProgressCallback c, void* data)
    {
        return fn<bool (*)(lib::DorrinProgressCallback, void*)>("dorrinSetCallBack")(c, data);
    }
    // The prepared image in one buffer of width x height pixels of `pixel` bytes.
    static std::vector<unsigned char> rows(Handle h, int bits, int pixel, bool* ok = nullptr, unsigned char fill = 0)
    {
        const int w = get("dorrinGetImageWidth", h), ht = get("dorrinGetImageHeight", h);
        std::vector<unsigned char> buffer(size_t(w) * size_t(ht) * size_t(pixel), fill);
        const int sample = bits == 16 ? 2 : 1;
        lib::DorrinRowTransfer t{w * pixel, pixel, 0, ht, buffer.data(), buffer.data() + sample,
                                 buffer.data() + 2 * sample, bits};
        const bool delivered = deliver(h, &t);
        if (ok)
            *ok = delivered;
        return buffer;
    }
    static std::vector<unsigned char> developed(Handle h, int bits = 8)
    {
        prepareFinal(h);
        return rows(h, bits, bits == 16 ? 6 : 3);
    }
    static QString dng;
};
QString Exported::dng;

TEST_F(Exported, SharpenLevelsOutsideTheTableSharpenAsLevelOneAndFourSwitchesItOff)
{
    Handle h = open(dng);
    ASSERT_NE(h, nullptr);
    auto at = [&](int level) {
        EXPECT_TRUE(setInt("dorrinSetSharpen", h, level));
        return developed(h);
    };
    const std::vector<unsigned char> off = at(4), one = at(1), three = at(3);
    EXPECT_NE(off, one);
    EXPECT_NE(one, three);
    const std::vector<unsigned char> zero = at(0);
    EXPECT_NE(zero, one) << "level 0 is the table's first amount, not the fallback";
    EXPECT_NE(zero, off);
    EXPECT_EQ(at(7), one);
    EXPECT_EQ(at(-1), one);
    EXPECT_EQ(at(4), off) << "off again after sharpening was on";
    close(h);
}

TEST_F(Exported, WhiteBalanceCodesReadBack)
{
    Handle h = open(dng);
    ASSERT_NE(h, nullptr);
    auto getWB = fn<bool (*)(Handle, bool*, int32_t*, int32_t*, int32_t*)>("dorrinGetWB");
    struct Read { bool on; int32_t code, tint, kelvin; };
    auto read = [&] {
        Read r{true, -5, -5, -5};
        EXPECT_TRUE(getWB(h, &r.on, &r.code, &r.tint, &r.kelvin));
        return r;
    };
    const Read asShot = read();
    EXPECT_EQ(asShot.code, -5) << "the file's own white balance (type 8) leaves the code alone";

    ASSERT_TRUE(setInt("dorrinSetWB", h, 3));
    Read r = read();
    EXPECT_TRUE(r.on);
    EXPECT_EQ(r.code, 3);

    ASSERT_TRUE(setInt("dorrinSetWB", h, 0));
    r = read();
    EXPECT_FALSE(r.on);
    EXPECT_EQ(r.code, 3) << "code 0 leaves the preset as it was";

    ASSERT_TRUE(setInt("dorrinSetWB", h, 129));
    ASSERT_TRUE((fn<bool (*)(Handle, int32_t, int32_t)>("dorrinSetWB_Tint_and_Temperature")(h, 10, 6500)));
    r = read();
    EXPECT_TRUE(r.on);
    EXPECT_EQ(r.code, 129);
    EXPECT_EQ(r.tint, 10);
    EXPECT_EQ(r.kelvin, 6500);

    // A click on the painted grey.
    ASSERT_TRUE(setInt("dorrinSetWB", h, 128));
    auto custom = fn<bool (*)(Handle, int32_t, int32_t)>("dorrinSetCustomWB");
    ASSERT_TRUE(custom(h, kPatch.center().x() - kCropX, kPatch.center().y() - kCropY));
    r = read();
    EXPECT_TRUE(r.on);
    EXPECT_EQ(r.code, 128);
    EXPECT_GT(r.kelvin, 1000);
    EXPECT_NE(r.kelvin, 6500);

    // Past the image's corner the square is cut to the image; outside it altogether nothing
    // changes and the call says so.
    EXPECT_TRUE(custom(h, kCropW - 1, kCropH - 1));
    const Read corner = read();
    EXPECT_FALSE(custom(h, kCropW + 100, kCropH + 100));
    const Read after = read();
    EXPECT_EQ(after.kelvin, corner.kelvin);
    EXPECT_EQ(after.tint, corner.tint);
    close(h);
}

// A camera preset reads back the temperature of its own gains, not the one last set: the host
// shows it beside the preset. Incandescent is the warmest light, Shady among the coolest.
TEST_F(Exported, WhiteBalancePresetsReadBackTheirOwnTemperature)
{
    Handle h = open(dng);
    ASSERT_NE(h, nullptr);
    auto getWB = fn<bool (*)(Handle, bool*, int32_t*, int32_t*, int32_t*)>("dorrinGetWB");
    auto kelvinOf = [&](int code, int32_t* tint = nullptr) {
        EXPECT_TRUE(setInt("dorrinSetWB", h, code));
        bool on = false;
        int32_t read = -5, kelvin = -5, t = -5;
        EXPECT_TRUE(getWB(h, &on, &read, &t, &kelvin));
        EXPECT_EQ(read, code);
        if (tint)
            *tint = t;
        return kelvin;
    };
    ASSERT_TRUE(setInt("dorrinSetWB", h, 129));
    ASSERT_TRUE((fn<bool (*)(Handle, int32_t, int32_t)>("dorrinSetWB_Tint_and_Temperature")(h, 10, 9000)));
    std::vector<int32_t> kelvins;
    for (int code = 1; code <= 6; ++code) {
        SCOPED_TRACE(code);
        const int32_t k = kelvinOf(code);
        EXPECT_NE(k, 9000) << "not the temperature set before";
        EXPECT_GT(k, 1000);
        EXPECT_LT(k, 20000);
        kelvins.push_back(k);
    }
    EXPECT_LT(kelvins[0], kelvins[2]) << "Incandescent warmer than Sunny";
    EXPECT_LT(kelvins[2], kelvins[4]) << "Sunny warmer than Shady";
    EXPECT_EQ(kelvinOf(3), kelvins[2]) << "the same preset, the same reading";
    close(h);
}

std::vector<std::pair<int, int>> g_steps;
int g_stopAt = -1;
bool recordSteps(lib::DorrinImageHandle*, int32_t step, int32_t total, void*)
{
    g_steps.emplace_back(step, total);
    return step != g_stopAt;
}

TEST_F(Exported, ProgressCountsTilesThenTileRowsAndAZeroAnswerCopiesNothing)
{
    Handle h = open(dng);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(get("dorrinGetImageWidth", h), 0) << "nothing prepared yet";
    lib::DorrinRowTransfer none{};
    unsigned char byte = 0;
    none.red = none.green = none.blue = &byte;
    g_steps.clear();
    g_stopAt = -1;
    ASSERT_TRUE(setCallBack(recordSteps, nullptr));
    EXPECT_FALSE(deliver(h, &none)) << "before a prepare call";
    EXPECT_TRUE(g_steps.empty());

    // 480 x 360 in tiles of 256: two by two.
    ASSERT_TRUE(prepareFinal(h));
    EXPECT_EQ(g_steps, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    ASSERT_EQ(get("dorrinGetImageWidth", h), kCropW);
    EXPECT_EQ(get("dorrinGetImageHeight", h), kCropH);
    g_steps.clear();
    bool ok = false;
    rows(h, 8, 3, &ok);
    EXPECT_TRUE(ok);
    std::vector<std::pair<int, int>> whole;
    for (int i = 0; i < 8; ++i)
        whole.emplace_back(i, 8);
    EXPECT_EQ(g_steps, whole);

    // Rows 100 to 199 lie in one tile row, 200 to 299 in two.
    for (auto range : {std::make_pair(100, 1), std::make_pair(200, 2)}) {
        std::vector<unsigned char> buffer(size_t(kCropW) * 3 * 100);
        lib::DorrinRowTransfer t{kCropW * 3, 3, range.first, 100, buffer.data(), buffer.data() + 1, buffer.data() + 2, 8};
        g_steps.clear();
        EXPECT_TRUE(deliver(h, &t));
        ASSERT_FALSE(g_steps.empty());
        EXPECT_EQ(g_steps.back().second, 4 + 2 * range.second);
    }

    g_steps.clear();
    g_stopAt = 0;
    const std::vector<unsigned char> stopped = rows(h, 8, 3, &ok, 0xAB);
    EXPECT_FALSE(ok);
    EXPECT_EQ(g_steps.size(), 1u);
    EXPECT_TRUE(std::all_of(stopped.begin(), stopped.end(), [](unsigned char b) { return b == 0xAB; }));

    // A negative first row and a record without its channels are refused before anything.
    g_stopAt = -1;
    g_steps.clear();
    std::vector<unsigned char> buffer(size_t(kCropW) * 3, 0xCD);
    lib::DorrinRowTransfer bad{kCropW * 3, 3, -1, 1, buffer.data(), buffer.data() + 1, buffer.data() + 2, 8};
    EXPECT_FALSE(deliver(h, &bad));
    EXPECT_TRUE(g_steps.empty());
    bad.firstRow = 0;
    bad.green = nullptr;
    EXPECT_FALSE(deliver(h, &bad));
    EXPECT_TRUE(g_steps.empty());
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](unsigned char b) { return b == 0xCD; }));

    // Rows past the end: those up to the last row; none at all for a first row past it.
    bad.green = buffer.data() + 1;
    bad.firstRow = kCropH - 1;
    bad.rowCount = 5;
    EXPECT_TRUE(deliver(h, &bad));
    // No row to copy (a first row past the end, or none asked for): the tiles alone are counted.
    const std::vector<std::pair<int, int>> tilesOnly{{0, 4}, {1, 4}, {2, 4}, {3, 4}};
    g_steps.clear();
    bad.firstRow = kCropH;
    EXPECT_TRUE(deliver(h, &bad));
    EXPECT_EQ(g_steps, tilesOnly);
    g_steps.clear();
    bad.firstRow = 0;
    bad.rowCount = 0;
    EXPECT_TRUE(deliver(h, &bad));
    EXPECT_EQ(g_steps, tilesOnly);
    EXPECT_TRUE(setCallBack(nullptr, nullptr));
    close(h);
}

TEST_F(Exported, SamplesAtEightBitsAreTheUpperBytesAndStridesAreKept)
{
    Handle h = open(dng);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(prepareFinal(h));
    const int w = get("dorrinGetImageWidth", h), ht = get("dorrinGetImageHeight", h);
    const std::vector<unsigned char> wide = rows(h, 16, 6), narrow = rows(h, 8, 3);
    int differing = 0;
    for (size_t i = 0; i < narrow.size(); ++i) {
        uint16_t v;
        memcpy(&v, &wide[i * 2], 2);
        differing += narrow[i] != uint8_t(v >> 8);
    }
    EXPECT_EQ(differing, 0);

    // A 16-bit stride of 7 bytes is taken as 6; the seventh byte of each pixel is left alone.
    std::vector<unsigned char> seven(size_t(w) * 7 * size_t(ht), 0xEE);
    lib::DorrinRowTransfer t{w * 7, 7, 0, ht, seven.data(), seven.data() + 2, seven.data() + 4, 16};
    ASSERT_TRUE(deliver(h, &t));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* got = &seven[size_t(y) * size_t(w) * 7 + size_t(x) * 6];
            ASSERT_EQ(memcmp(got, &wide[(size_t(y) * size_t(w) + size_t(x)) * 6], 6), 0) << x << "," << y;
        }
    EXPECT_EQ(seven.back(), 0xEE);
    close(h);
}

TEST_F(Exported, SizesBeforeAndAfterPreparing)
{
    Handle h = open(dng);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(get("dorrinGetImageWidth", h), 0);
    EXPECT_EQ(get("dorrinGetFinalWidth", h), kCropW);
    EXPECT_EQ(get("dorrinGetFinalHeight", h), kCropH);
    EXPECT_EQ(get("dorrinGetPreviewWidth", h), kCropW / 4);
    ASSERT_TRUE((fn<bool (*)(Handle, bool)>("dorrinPreparePreviewImage")(h, false)));
    EXPECT_EQ(get("dorrinGetImageWidth", h), get("dorrinGetPreviewWidth", h));
    EXPECT_EQ(get("dorrinGetImageHeight", h), get("dorrinGetPreviewHeight", h));
    close(h);
}

// The 17-pixel click square (the default click size) reaching past an edge is cut to the image,
// down to its last column or row inside; one more pixel out and nothing is left to sample.
TEST_F(Exported, TheClickSquareIsCutToTheImageDownToOneColumnOrRow)
{
    Handle h = open(dng);
    ASSERT_NE(h, nullptr);
    auto custom = fn<bool (*)(Handle, int32_t, int32_t)>("dorrinSetCustomWB");
    auto getWB = fn<bool (*)(Handle, bool*, int32_t*, int32_t*, int32_t*)>("dorrinGetWB");
    const int half = 8;
    const struct {
        int x, y;
        bool sampled;
    } clicks[] = {
        {-half, 100, true},             {-half - 1, 100, false},     // left edge
        {kCropW - 1 + half, 100, true}, {kCropW + half, 100, false}, // right edge
        {100, -half, true},             {100, -half - 1, false},     // top
        {100, kCropH - 1 + half, true}, {100, kCropH + half, false}, // bottom
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        ASSERT_TRUE((fn<bool (*)(Handle, int32_t, int32_t)>("dorrinSetWB_Tint_and_Temperature")(h, 0, 6500)));
        EXPECT_EQ(custom(h, c.x, c.y), c.sampled);
        bool on = false;
        int32_t code = 0, tint = 0, kelvin = 0;
        ASSERT_TRUE(getWB(h, &on, &code, &tint, &kelvin));
        if (c.sampled) {
            EXPECT_EQ(code, 128);
            EXPECT_GT(kelvin, 1000);
            EXPECT_NE(kelvin, 6500);
        } else {
            EXPECT_EQ(code, 129) << "the settings stay as they were";
            EXPECT_EQ(kelvin, 6500);
        }
    }
    close(h);
}

// With its flag the thumbnail call prepares the file's own JPEG (the fixture embeds one of half
// the 500 x 380 raw area), without it the developed quarter-size image.
TEST_F(Exported, TheThumbnailFlagPreparesTheFilesOwnJpeg)
{
    Handle h = open(dng);
    ASSERT_NE(h, nullptr);
    auto thumbnail = fn<bool (*)(Handle, bool)>("dorrinPrepareThumbnailImage");
    ASSERT_TRUE(thumbnail(h, true));
    EXPECT_EQ(get("dorrinGetImageWidth", h), 250);
    EXPECT_EQ(get("dorrinGetImageHeight", h), 190);
    bool delivered = false;
    const std::vector<unsigned char> small = rows(h, 8, 3, &delivered);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(small.size(), size_t(250 * 190 * 3));

    ASSERT_TRUE(thumbnail(h, false));
    EXPECT_EQ(get("dorrinGetImageWidth", h), kCropW / 4);
    EXPECT_EQ(get("dorrinGetImageHeight", h), kCropH / 4);
    close(h);
}

TEST_F(Exported, TheExifLoopEndsOnItsLastEntryAndItemsCarryTheirTypes)
{
    Handle h = open(dng);
    ASSERT_NE(h, nullptr);
    const int count = get("dorrinGetExifCount", h);
    ASSERT_GT(count, 0);
    EXPECT_EQ(get("dorrinGetFirstExifIndex", h), 0);
    auto getExif = fn<int32_t (*)(Handle, int32_t, lib::DorrinTagItem*)>("dorrinGetExif");
    auto release = fn<void (*)(lib::DorrinTagItem*)>("dorrinReleaseTagItem");
    std::vector<lib::DorrinTagItem> items(static_cast<size_t>(count));
    // The host's loop; a variant entry fails its fill (-2) and the loop goes on after it here,
    // to reach the end.
    int index = 0, filled = 0, last = 0, variants = 0;
    while (index >= 0 && filled < count) {
        last = index;
        index = getExif(h, index, &items[size_t(filled++)]);
        if (index == -2) {
            ++variants;
            index = last + 1;
        }
    }
    EXPECT_EQ(index, -1);
    EXPECT_EQ(last, count - 1);
    EXPECT_EQ(filled, count);
    EXPECT_GT(variants, 0) << "the list has array entries";
    int seen = 0;
    for (lib::DorrinTagItem& item : items) {
        ASSERT_NE(item.name, nullptr) << "every filled item has its name, variants too";
        if (strcmp(item.name, "TIFFTAG_MAKE") == 0) {
            EXPECT_EQ(item.type, 3);
            EXPECT_STREQ(item.text, "Lumivant");
            ++seen;
        } else if (strcmp(item.name, "TIFFTAG_ORIENTATION") == 0) {
            EXPECT_EQ(item.type, 1);
            EXPECT_EQ(item.text, nullptr);
            EXPECT_EQ(item.integer, 1);
            ++seen;
        } else if (item.type == 2) {
            EXPECT_EQ(item.text, nullptr);
        }
        release(&item);
        EXPECT_EQ(item.name, nullptr);
        EXPECT_EQ(item.text, nullptr);
        release(&item); // twice is harmless
    }
    EXPECT_EQ(seen, 2);

    lib::DorrinTagItem item{};
    EXPECT_EQ(getExif(h, -1, &item), -2) << "before the list";
    EXPECT_EQ(getExif(h, 0, nullptr), -2);
    EXPECT_EQ(getExif(h, count, &item), -1);
    EXPECT_EQ(item.type, 4);
    EXPECT_STREQ(item.name, "");
    release(&item);

    auto value = fn<bool (*)(Handle, const char*, lib::DorrinTagItem*)>("dorrinGetExifValue");
    EXPECT_TRUE(value(h, "NO_SUCH_TAG", &item));
    EXPECT_EQ(item.type, 4);
    EXPECT_STREQ(item.name, "NO_SUCH_TAG");
    release(&item);
    EXPECT_FALSE(value(h, nullptr, &item));

    auto lens = fn<lib::DorrinLensInfo* (*)(Handle)>("dorrinGetLensInfo");
    auto destroy = fn<void (*)(lib::DorrinLensInfo*)>("dorrinDestroyLensInfo");
    lib::DorrinLensInfo* info = lens(h);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->make, nullptr);
    EXPECT_STREQ(info->lens, "Lens") << "the lens correction options' default";
    destroy(info);
    destroy(nullptr);
    close(h);
}

TEST_F(Exported, SuffixesInEitherCaseMissingFilesAndNullHandles)
{
    auto handles = fn<bool (*)(const wchar_t*)>("dorrinHandlesFileW");
    auto handles8 = fn<bool (*)(const char*)>("dorrinHandlesFile");
    EXPECT_TRUE(handles(L"/x/a.dng"));
    EXPECT_TRUE(handles(L"/x/a.DNG"));
    EXPECT_TRUE(handles8("/x/a.Dng"));
    EXPECT_FALSE(handles(L"/x/adng"));
    EXPECT_FALSE(handles(L"/x/a.nothing"));
    EXPECT_FALSE(handles(nullptr));
    EXPECT_EQ(open(folder(QStringLiteral("missing")) + QStringLiteral("/gone.dng")), nullptr);

    // Calls without a handle answer with their failure results.
    close(nullptr);
    EXPECT_FALSE(prepareFinal(nullptr));
    EXPECT_EQ(get("dorrinGetFinalWidth", nullptr), 0);
    EXPECT_EQ(get("dorrinGetExifCount", nullptr), 0);
    EXPECT_EQ(get("dorrinGetIPTCCount", nullptr), -1);
    EXPECT_FALSE(setInt("dorrinSetSharpen", nullptr, 1));
    EXPECT_EQ(fn<lib::DorrinLensInfo* (*)(Handle)>("dorrinGetLensInfo")(nullptr), nullptr);
}

TEST_F(Exported, TwoHandlesOfOneFileKeepTheirOwnSettings)
{
    Handle a = open(dng), b = open(dng);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    const std::vector<unsigned char> before = developed(b);
    ASSERT_TRUE((fn<bool (*)(Handle, float)>("dorrinSetExposure")(a, 1.5f)));
    const std::vector<unsigned char> brighter = developed(a);
    EXPECT_NE(brighter, before);
    EXPECT_EQ(developed(b), before);
    // A change after a delivery reaches the next one.
    ASSERT_TRUE((fn<bool (*)(Handle, float)>("dorrinSetExposure")(a, 0.0f)));
    EXPECT_EQ(developed(a), before);
    close(a);
    close(b);
}

// Last in the file: it unloads the library the other tests use and starts it again.
class Restart : public SuiteRawPath
{
};

TEST_F(Restart, AfterUnloadingTheHandlersStayAndASecondStartUpWorks)
{
    const QString dng = writeDng(folder(QStringLiteral("again")));
    ASSERT_EQ(LmvPlatformRawTerminate(library()), 0);
    library() = nullptr;
    // The library's log handler and libtiff handlers are still installed and still mapped.
    qWarning("a host warning after the library went");
    TIFFWarning("host", "a libtiff warning after the library went: %d", 1);

    void* again = dlopen(stagedLibrary().c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(again, nullptr);
    library() = again;
    const QString log = folder(QStringLiteral("log")) + QStringLiteral("/dorrin.log");
    const std::wstring support = wide(supportFolder()), user = wide(folder(QStringLiteral("rawcache2"))),
                       logFile = wide(log);
    auto init = fn<bool (*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*)>("dorrinInitLibraryExW");
    ASSERT_TRUE(init(support.c_str(), user.c_str(), user.c_str(), logFile.c_str()));

    qWarning("host warning");
    qInfo("host note");
    TIFFWarning("mod", "%s", std::string(2000, 'x').c_str());
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_FALSE(lines.contains("Warning: dorrinInitLibrary may only be called once."))
        << "the first start-up named no log file";
    EXPECT_TRUE(lines.contains("Warning: host warning"));
    EXPECT_TRUE(lines.contains("Critical: host note"));
    EXPECT_TRUE(lines.contains("Debug: mod: " + QByteArray(1023, 'x') + "."));

    Handle h = fn<lib::DorrinImageHandle* (*)(const wchar_t*)>("dorrinOpenFileW")(dng.toStdWString().c_str());
    ASSERT_NE(h, nullptr) << "the second start-up opens files";
    ASSERT_TRUE(fn<bool (*)(Handle)>("dorrinPrepareFinalImage")(h));
    EXPECT_EQ(fn<int32_t (*)(Handle)>("dorrinGetImageWidth")(h), kCropW);
    fn<void (*)(Handle)>("dorrinCloseFile")(h);
    // Terminating twice is harmless.
    fn<void (*)()>("dorrinTerminateLibrary")();
    fn<void (*)()>("dorrinTerminateLibrary")();
    EXPECT_EQ(fn<lib::DorrinImageHandle* (*)(const wchar_t*)>("dorrinOpenFileW")(dng.toStdWString().c_str()), nullptr)
        << "after the termination";
    library() = nullptr;
    dlclose(again);
}

} // namespace

int main(int argc, char** argv)
{
    return rawhost::run(argc, argv);
}

// The temperature road from the file's own white balance: the pair read back at open develops
// as the file does as shot, and a step of 50 K changes the picture only a little, warmer.
TEST_F(Exported, TheAsShotTemperatureDevelopsAsShotAndA50KelvinStepIsSmall)
{
    Handle h = open(dng);
    ASSERT_NE(h, nullptr);
    auto getWB = fn<bool (*)(Handle, bool*, int32_t*, int32_t*, int32_t*)>("dorrinGetWB");
    auto setPair = fn<bool (*)(Handle, int32_t, int32_t)>("dorrinSetWB_Tint_and_Temperature");
    auto mean = [](const std::vector<unsigned char>& px) {
        std::array<double, 3> m{0, 0, 0};
        for (size_t i = 0; i + 2 < px.size(); i += 3)
            for (int c = 0; c < 3; ++c)
                m[c] += px[i + c];
        for (double& v : m)
            v /= double(px.size() / 3);
        return m;
    };
    bool on = false;
    int32_t code = -5, tint = -5, kelvin = -5;
    ASSERT_TRUE(getWB(h, &on, &code, &tint, &kelvin));
    const auto asShot = mean(developed(h));
    ASSERT_TRUE(setInt("dorrinSetWB", h, 129));
    ASSERT_TRUE(setPair(h, tint, kelvin));
    const auto pair = mean(developed(h));
    ASSERT_TRUE(setPair(h, tint, kelvin + 50));
    const auto warmer = mean(developed(h));
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_NEAR(pair[c], asShot[c], 1.5) << "the as-shot pair is the as-shot picture";
        EXPECT_NEAR(warmer[c], pair[c], 2.0) << "50 K is a small step";
    }
    EXPECT_GT(warmer[0] / warmer[2], pair[0] / pair[2]) << "a higher temperature warms the picture";
    close(h);
}

// A smooth grey gradient shot as a DNG and saved as the application saves a raw file after its RAW
// editor: the platform object loads it through the raw library, the default correction with every
// group on is applied, and the full-scale save develops it at 16 bits into a 16-bit TIFF. Along the
// gradient the picture only brightens, in steps under an 8-bit level, and every 8-bit level in its
// range is there (16-bit work stepping at 8-bit levels showed as bands and back-steps of three).
TEST_F(SuiteRawPath, ASmoothGradientSavesWithoutBands)
{
    const int w = 4096, h = 64;
    DngFixture::Options o;
    o.width = w;
    o.height = h;
    o.cropX = o.cropY = 0;
    o.cropWidth = w;
    o.cropHeight = h;
    o.photo = QImage(w, h, QImage::Format_RGB888);
    o.photo.fill(Qt::gray);
    o.model = QStringLiteral("Outside Model 11");
    o.preview = false;
    o.reference = false;
    o.linearLight = [w](int x, int, double rgb[3]) {
        rgb[0] = rgb[1] = rgb[2] = std::pow(0.02 + 0.96 * x / (w - 1.0), 2.2);
    };
    DngFixture::Result r;
    const QString folderPath = folder(QStringLiteral("gradient"));
    const QString dng = folderPath + QStringLiteral("/gradient.dng");
    ASSERT_TRUE(DngFixture::write(dng, o, r));

    auto* platform = LmvPlatformCreate("test", (std::string(LMV_STAGE_DIR) + "/lib/lumivant").c_str(),
                                       folderPath.toUtf8().constData(), "", false, false);
    ASSERT_NE(platform, nullptr);
    LMVRAWParams params{};
    LMVRawEngine::setToDefault(&params);
    float scaling = 0;
    ASSERT_EQ(platform->LoadImageFromPath(dng.toUtf8().constData(), nullptr, 1200, &scaling, library(), &params,
                                          nullptr),
              LMVSTATUS_OK);
    DefaultCorrectionStack correction;
    LMVDetector detector{};
    platform->ApplyCorrection(&correction.stack, &detector, false);
    LMVSaveSettings save{};
    const QString saved = folderPath + QStringLiteral("/gradient.tif");
    params.iBitDepth = 1;
    ASSERT_EQ(platform->ProcessImageFromPath(dng.toUtf8().constData(), saved.toUtf8().constData(), &correction.stack,
                                             false, &save, &correction.crop, true, "", nullptr, nullptr, nullptr, 1, 1,
                                             library(), &params, nullptr),
              LMVSTATUS_OK);
    platform->Release();
    keepForViewing(saved);

    io::Image out;
    std::string error;
    ASSERT_TRUE(io::readImage(saved.toStdString(), out, error)) << error;
    ASSERT_EQ(out.bitsPerSample, 16);
    ASSERT_EQ(out.width, w);
    for (int y : {h / 3, h / 2}) {
        const auto* row = reinterpret_cast<const uint16_t*>(out.row(y));
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << y << " channel " << c);
            // From where the darks leave black (demosaiced raw noise lives below) to the top.
            int first = 0;
            while (first < w && row[first * out.channels + c] < 4096)
                ++first;
            ASSERT_LT(first, w / 3);
            int largestFall = 0, largestStep = 0;
            std::vector<bool> seen(256, false);
            int lo = 255, hi = 0;
            for (int x = first; x < w; ++x) {
                const int v = row[x * out.channels + c];
                seen[size_t(v >> 8)] = true;
                lo = std::min(lo, v >> 8);
                hi = std::max(hi, v >> 8);
                if (x > first) {
                    const int step = v - row[(x - 1) * out.channels + c];
                    largestFall = std::max(largestFall, -step);
                    largestStep = std::max(largestStep, step);
                }
            }
            EXPECT_GT(hi - lo, 180) << "the gradient spans most of the range";
            EXPECT_EQ(std::count(seen.begin() + lo, seen.begin() + hi + 1, true), hi - lo + 1) << "no level missing";
            EXPECT_LE(largestStep, 256) << "no step of a whole 8-bit level";
            EXPECT_LE(largestFall, 128) << "the gradient never falls back by half a level";
        }
    }
}

// The white-balance presets on a daylight (D65) photograph of a DNG camera, a listed model and one in
// no table: as shot its grey stays grey; a preset for a warmer light than daylight turns it blue,
// the more so the warmer the light (Incandescent, then Sunny), and one for a cooler light (Shady)
// warms it; green stays between red and blue. The as-shot white reads as daylight with a small tint
// and each preset as its own light. (Presets made against the DNG rows' placeholder white lost the
// camera's own balance: Sunny came out green, Incandescent cyan-green; the as-shot white read
// with a tint of 179.)
TEST_F(Exported, WhiteBalancePresetsOnADaylightPhotographGoFromBlueToWarmThroughGrey)
{
    for (const char* model : {"X2", "Outside Model 11"}) {
        SCOPED_TRACE(model);
        DngFixture::Options o;
        o.photo = photograph();
        o.width = 500;
        o.height = 380;
        o.cropX = kCropX;
        o.cropY = kCropY;
        o.cropWidth = kCropW;
        o.cropHeight = kCropH;
        o.model = QString::fromLatin1(model);
        o.preview = false;
        DngFixture::Result r;
        const QString path = folder(QStringLiteral("presets-") + QString::fromLatin1(model).remove(QLatin1Char(' '))) +
                             QStringLiteral("/daylight.dng");
        ASSERT_TRUE(DngFixture::write(path, o, r));
        Handle h = open(path);
        ASSERT_NE(h, nullptr);
        auto grey = [&](int code) {
            EXPECT_TRUE(setInt("dorrinSetWB", h, code));
            const std::vector<unsigned char> px = developed(h);
            const int w = get("dorrinGetImageWidth", h);
            std::array<double, 3> m{0, 0, 0};
            int n = 0;
            for (int y = kPatch.top() + 5 - kCropY; y < kPatch.bottom() - 5 - kCropY; ++y)
                for (int x = kPatch.left() + 5 - kCropX; x < kPatch.right() - 5 - kCropX; ++x, ++n)
                    for (int c = 0; c < 3; ++c)
                        m[size_t(c)] += px[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)];
            for (double& v : m)
                v /= n;
            return m;
        };
        const auto asShot = grey(0), incandescent = grey(1), sunny = grey(3), shady = grey(5);
        const std::vector<unsigned char> preset = (setInt("dorrinSetWB", h, 1), developed(h));
        EXPECT_NEAR(asShot[0], asShot[1], 2);
        EXPECT_NEAR(asShot[2], asShot[1], 2);
        auto getWB = fn<bool (*)(Handle, bool*, int32_t*, int32_t*, int32_t*)>("dorrinGetWB");
        auto reading = [&](int code) {
            EXPECT_TRUE(setInt("dorrinSetWB", h, code));
            bool on = false;
            int32_t read = 0, tint = 0, kelvin = 0;
            EXPECT_TRUE(getWB(h, &on, &read, &tint, &kelvin));
            return std::make_pair(kelvin, tint);
        };
        const auto shot = reading(0);
        EXPECT_NEAR(shot.first, 6500, 150) << "the photograph's D65 white";
        EXPECT_LE(std::abs(shot.second), 20);
        EXPECT_NEAR(reading(1).first, 3000, 20);
        EXPECT_NEAR(reading(5).first, 7000, 20);
        // The temperature set by hand develops as the preset of that light does.
        ASSERT_TRUE(setInt("dorrinSetWB", h, 129));
        ASSERT_TRUE((fn<bool (*)(Handle, int32_t, int32_t)>("dorrinSetWB_Tint_and_Temperature")(h, 0, 3000)));
        const std::vector<unsigned char> byHand = developed(h);
        const double blueOverRed[3] = {incandescent[2] - incandescent[0], sunny[2] - sunny[0], shady[2] - shady[0]};
        EXPECT_GT(blueOverRed[0], 50) << "Incandescent (3000 K) turns daylight blue";
        EXPECT_GT(blueOverRed[1], 5) << "Sunny (5200 K) a little blue";
        EXPECT_LT(blueOverRed[1], blueOverRed[0] / 2);
        EXPECT_LT(blueOverRed[2], -3) << "Shady (7000 K) warms it";
        double apart = 0;
        for (size_t i = 0; i < preset.size(); ++i)
            apart += std::abs(int(preset[i]) - int(byHand[i]));
        EXPECT_LT(apart / double(preset.size()), 1.0) << "3000 K by hand against the Incandescent preset";
        for (const auto& m : {incandescent, sunny, shady}) {
            const double lo = std::min(m[0], m[2]), hi = std::max(m[0], m[2]);
            EXPECT_GE(m[1], lo - 3) << "no magenta";
            EXPECT_LE(m[1], hi + 3) << "no green";
        }
        close(h);
    }
}
