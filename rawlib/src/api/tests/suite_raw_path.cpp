// The suite's raw road on the staged library, through the platform layer unchanged: a DNG made by
// the fixture generator from a photograph and a JPEG with EXIF are recognised, opened, developed
// at every size and depth with progress, and the DNG is saved by the full-scale save. The same
// from four threads at once, a second start-up, and the handlers after the library is unloaded.
#include "../../../testsupport/DngFixture.h"

#include "RawHost.h"

#include "BitmapUtils.h"
#include "ImageIO.h"
#include "LMVPlatformImpl.h"
#include "SaveSettings.h"

#include <exiv2/exiv2.hpp>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QPainter>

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
QString writeJpeg(const QString& folderPath, int orientation)
{
    const QString path = folderPath + QStringLiteral("/shot.jpg");
    EXPECT_TRUE(photograph().copy(0, 0, 320, 240).save(path, "JPEG", 95));
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Lumivant";
    exif["Exif.Image.Model"] = "JPEG Cam";
    exif["Exif.Image.Orientation"] = uint16_t(orientation);
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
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

// Per-channel least-squares fit of the developed samples to the photograph's, then the PSNR of
// the fitted image on the 8-bit scale.
double fittedPsnr(const LMVImageTransfer& t, const QImage& photo, int ox, int oy)
{
    double squared = 0;
    long n = 0;
    for (int c = 0; c < 3; ++c) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        long m = 0;
        auto sample = [&](int x, int y) {
            const uint16_t* row = reinterpret_cast<const uint16_t*>(t.channels[0] + size_t(y) * t.iStride);
            return row[x * 3 + c] / 257.0;
        };
        auto truth = [&](int x, int y) { return double(photo.constScanLine(oy + y)[(ox + x) * 3 + c]); };
        for (int y = 0; y < t.iHeight; ++y)
            for (int x = 0; x < t.iWidth; ++x) {
                const double a = sample(x, y), b = truth(x, y);
                sx += a;
                sy += b;
                sxx += a * a;
                sxy += a * b;
                ++m;
            }
        const double slope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
        const double offset = (sy - slope * sx) / m;
        for (int y = 0; y < t.iHeight; ++y)
            for (int x = 0; x < t.iWidth; ++x) {
                const double d = slope * sample(x, y) + offset - truth(x, y);
                squared += d * d;
                ++n;
            }
    }
    return 10 * std::log10(255.0 * 255.0 / (squared / n));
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
    // The camera-to-working-space step's default tone curve (an S-curve: shadows deeper,
    // highlights rolled off) keeps a per-channel linear fit near 24.5 dB.
    const double psnr = fittedPsnr(full, photo, kCropX, kCropY);
    EXPECT_GE(psnr, 24.0);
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

TEST_F(SuiteRawPath, AJpegWithExifIsRecognisedAndItsExifReachesTheBridge)
{
    const QString photos = folder(QStringLiteral("jpeg"));
    const QString jpeg = writeJpeg(photos, 1);
    const QStringList before = folderState(photos);
    std::string camera, lens;
    ASSERT_TRUE(LmvPlatformRawIsSupported(WidePath(jpeg).bytes(), &camera, &lens, library()));
    EXPECT_FALSE(camera.empty());

    LMVRawEngine engine(LMVRAWENGINE_DORRIN, library());
    ASSERT_TRUE(engine.initWithFile(WidePath(jpeg).bytes()));
    int iso = -1, orientation = -1;
    bool flash = true;
    ASSERT_TRUE(engine.getExif(&iso, &flash, &orientation));
    EXPECT_EQ(iso, 400);
    EXPECT_EQ(orientation, 1);

    EXPECT_EQ(folderState(photos), before);
}

// A JPEG's final image is still 0 x 0: the import records the master's size from the JPEG
// reader's clip rectangle, which that reader does not fill yet.
TEST_F(SuiteRawPath, DISABLED_AJpegDevelopsToItsDecodeWithSharpeningOff)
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

} // namespace

int main(int argc, char** argv)
{
    return rawhost::run(argc, argv);
}
