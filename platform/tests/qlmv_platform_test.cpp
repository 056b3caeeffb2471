// The Qt wrapper: records it hands out, output names, ownership tags of images, thumbnails
// turned upright for each EXIF orientation, masks, faces and the -3 of a wrapper without image.
#include "PlatformObjectFixture.h"

#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTransform>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace fixture;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

class WrapperTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QLMVPlatform* make(QLMVPlatform::Modes modes = {})
    {
        return new QLMVPlatform("test", qs(m_libs.path()), QDir::tempPath(), "", modes);
    }
    LibraryFolder m_libs;
    QTemporaryDir m_dir;
};

}  // namespace

TEST(WrapperRecords, DefaultsAndDetectors)
{
    LMVParams* p = QLMVPlatform::defaultParams();
    EXPECT_EQ(p->strength, 100);
    EXPECT_EQ(p->lvOpacity, 100);
    EXPECT_FALSE(p->bGroupTone);
    EXPECT_EQ(std::memcmp(p, &LMV::DEFAULT_PARAMS, sizeof(LMVParams)), 0);
    free(p);
    EXPECT_FALSE(LMV::DEFAULT_RAW_PARAMS->bUseParams);
    EXPECT_TRUE(LMV::DEFAULT_RAW_PARAMS->bWB);
    EXPECT_EQ(LMV::DEFAULT_RAW_PARAMS->iTemperature, 6500);
    LMVDetector* d = QLMVPlatform::defaultDetector();
    d->bDone = true;
    QLMVPlatform::resetDetector(d, true);
    EXPECT_FALSE(d->bDone);
    EXPECT_TRUE(d->bDoBGDetection);
    delete d;
}

TEST(WrapperRecords, OtherExtensionsAreSavedAsJpeg)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/b.bmp", "/a/b.jpg"},   {"/a/b.TIFF", "/a/b.TIFF"}, {"/a/b", "/a/b.jpg"},
        {"/a/b.png", "/a/b.png"},   {"/a/b.jpeg", "/a/b.jpeg"}, {"/a.d/b.gif", "/a.d/b.jpg"},
        // The extension's dot is looked for in the file name only: the output stays in its folder.
        {"/photos/2026.12/IMG_1", "/photos/2026.12/IMG_1.jpg"},
        {"/photos/2026.12/IMG_1.png", "/photos/2026.12/IMG_1.png"},
        {"/photos/a.jpg/IMG_1", "/photos/a.jpg/IMG_1.jpg"},
        {"2026.12/IMG_1", "2026.12/IMG_1.jpg"},
        {"/photos/.hidden", "/photos/.hidden.jpg"},
        {"/photos/2026.12/IMG_1.", "/photos/2026.12/IMG_1.jpg"},
        {"IMG_1.raw", "IMG_1.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QLMVPlatform::outputFileName(c.in), QString(c.out)) << c.in;
}

TEST(WrapperRecords, StackOfTheImageAndItsGraduatedFilters)
{
    QLMVParams four(4);
    EXPECT_FALSE(four.gradFiltersEnabled());
    EXPECT_EQ(four.mask(0)->type, MASK_ALL);
    EXPECT_EQ(four.mask(1)->type, MASK_NONE);
    EXPECT_EQ(four.params(3)->strength, 100);
    four.mask(1)->type = MASK_RADIAL;
    LMVParamsStack stack{};
    four.ToLMVParamsStack(&stack);
    // Without the graduated-filters switch the filter layers' masks are switched off.
    EXPECT_EQ(four.mask(1)->type, MASK_NONE);
    EXPECT_EQ(stack.count, 4);
    EXPECT_EQ(stack.params, four.params(0));
    EXPECT_EQ(stack.masks, four.mask(0));
    EXPECT_EQ(stack.faces, nullptr);
    four.setGradFiltersEnabled(true);
    four.mask(2)->type = MASK_TOP;
    four.ToLMVParamsStack(&stack);
    EXPECT_EQ(four.mask(2)->type, MASK_TOP);
}

// The eight EXIF orientations: the transform shows a stored picture upright.
TEST(WrapperRecords, OrientationTransformsTurnThumbnailsUpright)
{
    const int w = 3, h = 2;
    QImage stored(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            stored.setPixel(x, y, qRgb(x * 80, y * 80, 7));
    // Where display pixel (x, y) comes from in the stored picture.
    const auto source = [&](int o, int x, int y) -> QPoint {
        switch (o) {
        case 2: return {w - 1 - x, y};
        case 3: return {w - 1 - x, h - 1 - y};
        case 4: return {x, h - 1 - y};
        case 5: return {y, x};
        case 6: return {y, h - 1 - x};
        case 7: return {w - 1 - y, h - 1 - x};
        case 8: return {w - 1 - y, x};
        default: return {x, y};
        }
    };
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        const QImage shown = stored.transformed(QLMVPlatform::orientationTransform(o, w, h), Qt::FastTransformation);
        const bool turned = o > 4;
        ASSERT_EQ(shown.width(), turned ? h : w);
        ASSERT_EQ(shown.height(), turned ? w : h);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QPoint s = source(o, x, y);
                EXPECT_EQ(shown.pixel(x, y), stored.pixel(s)) << x << "," << y;
            }
    }
}

TEST_F(WrapperTest, WithoutImageTheQueriesAnswerMinusThree)
{
    std::unique_ptr<QLMVPlatform> w(make());
    LMV_HISTOGRAM h{};
    LMV_FACE* faces = nullptr;
    LMV_FACE_FD* fd = nullptr;
    int count = 0;
    EXPECT_FALSE(w->hasImage());
    EXPECT_EQ(w->getHistogram(&h, nullptr, true), -3);
    EXPECT_EQ(w->getFaceList(&faces, &count), -3);
    EXPECT_EQ(w->getFaceListFD(&fd, &count), -3);
    EXPECT_EQ(w->fullResImageSize(), QSize(0, 0));
    EXPECT_EQ(w->detectClass(), -1);
    LMV_FACE two[2] = {};
    EXPECT_EQ(w->addFaces(two, 2), LMVSTATUS_FAIL);
}

TEST_F(WrapperTest, ImagesThumbnailsAndMasksCarryTheirOwner)
{
    const std::string path = writePicture(m_dir, "picture.png", 240, 160);
    std::unique_ptr<QLMVPlatform> w(make());
    float scaling = 0;
    ASSERT_EQ(w->loadImageFromFile(qs(path), nullptr, 120, &scaling, nullptr, nullptr), LMVSTATUS_OK);
    EXPECT_TRUE(w->hasImage());
    EXPECT_EQ(w->lowResImageSize(), QSize(120, 80));
    EXPECT_EQ(w->fullResImageSize(), QSize(240, 160));
    EXPECT_EQ(w->transformPoint(QPoint(60, 40), true), QPoint(120, 80));
    EXPECT_EQ(w->transformRect(QRect(10, 20, 30, 40), true), QRect(20, 40, 60, 80));

    QImage image;
    ASSERT_EQ(w->getImage(image, true, true), LMVSTATUS_OK);
    EXPECT_EQ(image.text("owned"), "platform");
    EXPECT_EQ(image.size(), QSize(240, 160));
    const auto ref = testPicture(240, 160);
    EXPECT_EQ(qRed(image.pixel(5, 7)), ref.row(7)[15]);
    EXPECT_EQ(qBlue(image.pixel(5, 7)), ref.row(7)[17]);

    QImage thumb;
    ASSERT_EQ(w->getThumbnail(thumb, qs(path), QSize(60, 60)), LMVSTATUS_OK);
    EXPECT_EQ(thumb.text("owned"), "app");
    EXPECT_EQ(thumb.size(), QSize(60, 40));
    EXPECT_TRUE(static_cast<LMVPlatformImpl*>(w->platform())->thumbnails.empty());

    QLMVParams params(4);
    params.setGradFiltersEnabled(true);
    params.mask(1)->type = MASK_RADIAL;
    params.mask(1)->width = params.mask(1)->height = 0.4f;
    QImage first, second;
    ASSERT_EQ(w->getMask(first, second, 1, 2, QSize(240, 160), &params), LMVSTATUS_OK);
    EXPECT_EQ(first.text("owned"), "app");
    EXPECT_EQ(first.format(), QImage::Format_ARGB32_Premultiplied);
    // A red overlay at most half opaque.
    const QRgb centre = first.pixel(first.width() / 2, first.height() / 2);
    EXPECT_LE(qAlpha(centre), 127);
    EXPECT_EQ(qGreen(centre), 0);
    EXPECT_EQ(qBlue(centre), 0);
    EXPECT_TRUE(static_cast<LMVPlatformImpl*>(w->platform())->thumbnails.empty());
}

TEST_F(WrapperTest, SavesUnderTheJpegNameAndRelaysProgress)
{
    const std::string path = writePicture(m_dir, "picture.png", 240, 160);
    std::unique_ptr<QLMVPlatform> w(make());
    ASSERT_EQ(w->loadImageFromFile(qs(path), nullptr, 160, nullptr, nullptr, nullptr), LMVSTATUS_OK);
    QLMVParams params(4);
    LMVSaveSettings save{};
    const QString out = m_dir.filePath("out.bmp");
    ASSERT_EQ(w->processImageFromPath(qs(path), out, &params, false, &save, params.crop(), true, "", nullptr, 1, 1,
                                      nullptr, nullptr),
              LMVSTATUS_OK);
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath("out.jpg")));

    std::atomic<int> finals{0};
    QObject::connect(w.get(), &QLMVPlatform::progress, [&](int current, int total) {
        if (current == total)
            ++finals;
    });
    ASSERT_EQ(w->applyCorrectionFullAsync(&params), LMVSTATUS_OK);
    while (finals == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(finals.load(), 1);
}

TEST_F(WrapperTest, CopiesAndHostOwnedWrappers)
{
    const std::string path = writePicture(m_dir, "picture.png", 240, 160);
    std::unique_ptr<QLMVPlatform> w(make(QLMVPlatform::SINGLETHREADED_LMV));
    ASSERT_EQ(w->loadImageFromFile(qs(path), nullptr, 120, nullptr, nullptr, nullptr), LMVSTATUS_OK);
    std::unique_ptr<QLMVPlatform> copy(w->createCopy(QLMVPlatform::LOWRES_ONLY));
    EXPECT_EQ(copy->lowResImageSize(), w->lowResImageSize());
    EXPECT_EQ(copy->fullResImageSize(), QSize(120, 80));  // low resolution: the preview stands for the full size
    {
        QLMVPlatform hosted(w->platform(), true);
    }
    EXPECT_TRUE(w->hasImage());  // a host-owned wrapper does not release the object
}

// On the main thread a load only queues the analysis; the save then waits for it.
TEST_F(WrapperTest, SaveRightAfterAQueuedLoadUsesTheFinishedAnalysis)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const std::string path = writePicture(m_dir, "picture.png", 240, 160);
    QLMVParams params(4);
    params.params(0)->bGroupTone = params.params(0)->bGroupColor = true;
    LMVSaveSettings save{};
    std::unique_ptr<QLMVPlatform> w(make());
    ASSERT_EQ(w->loadImageFromFile(qs(path), nullptr, 160, nullptr, nullptr, nullptr), LMVSTATUS_OK);
    // The pixels are compared, not the files: the embedded colour profile carries the time of
    // the save, so two saves a second apart differ in those bytes alone. Both decode to one
    // format, so no conversion is needed (Qt converts large images on its own uninstrumented
    // thread pool, which the race detector then reports).
    const auto saveTo = [&](const QString& out) {
        EXPECT_EQ(w->processImageFromPath(qs(path), out, &params, false, &save, params.crop(), true, "", nullptr, 1,
                                          1, nullptr, nullptr),
                  LMVSTATUS_OK);
        return QImage(out);
    };
    // Saved at once (reading the analysis the load queued), then again with it surely done.
    const QImage immediate = saveTo(m_dir.filePath("a.png"));
    std::string fingerprint;
    w->platform()->GetImageFingerprint(fingerprint);
    EXPECT_NE(fingerprint, std::string(32, '0'));
    const QImage waited = saveTo(m_dir.filePath("b.png"));
    EXPECT_FALSE(immediate.isNull());
    EXPECT_TRUE(immediate == waited);
}

// The diagnostic dump makes its folder under the user's data folder when there is none yet, and
// writes the corrected image's rows there, stride and all, under a name that tells their layout.
TEST_F(WrapperTest, TheDiagnosticDumpMakesItsFolderAndWritesTheCorrectedRows)
{
    const std::string path = writePicture(m_dir, "picture.png", 240, 160);
    std::unique_ptr<QLMVPlatform> w(make());
    EXPECT_FALSE(w->dumpRaw(false, false));  // no image yet
    ASSERT_EQ(w->loadImageFromFile(qs(path), nullptr, 120, nullptr, nullptr, nullptr), LMVSTATUS_OK);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           "/Orvalis/Lumivant Shared/";
    ASSERT_TRUE(folder.startsWith(TempXdgFolders::root()));  // never the user's own
    const struct {
        bool full, alsoTiff;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full ? "full size" : "preview");
        QDir(TempXdgFolders::root() + "/data/Orvalis").removeRecursively();
        ASSERT_FALSE(QFileInfo::exists(folder));
        ASSERT_TRUE(w->dumpRaw(c.full, c.alsoTiff));
        LMVImageTransfer record{};
        ASSERT_EQ(w->platform()->GetImage(&record, false, c.full), LMVSTATUS_OK);
        const QString name = QString("%1%2x%3_stride=%4%5%6.raw")
                                 .arg(QLatin1String(c.full ? "full_" : "low_"), QString::number(record.iWidth),
                                      QString::number(record.iHeight), QString::number(record.iStride),
                                      QLatin1String(record.bAlpha ? "_alpha" : "_noalpha"),
                                      QLatin1String(record.bBGR ? "_BGR" : "_RGB"));
        EXPECT_EQ(record.iWidth, c.full ? 240 : 120);
        QFile dump(folder + name);
        ASSERT_TRUE(dump.open(QIODevice::ReadOnly)) << qPrintable(dump.fileName());
        const QByteArray bytes = dump.readAll();
        ASSERT_EQ(bytes.size(), qint64(record.iHeight) * record.iStride);
        EXPECT_EQ(std::memcmp(bytes.constData(), record.channels[0], size_t(bytes.size())), 0);
        EXPECT_EQ(QFileInfo::exists(folder + "qimage.tif"), c.alsoTiff);
        if (c.alsoTiff) {
            EXPECT_EQ(QImage(folder + "qimage.tif").size(), QSize(record.iWidth, record.iHeight));
        }
    }
}
