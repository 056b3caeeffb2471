// Red eye on real pixels: a photograph whose pupils (found by the face kit's eye detector) are
// painted red, stored as JPEG and as 16-bit TIFF, imported into a catalogue and developed through
// the post pipe with a two-entry red-eye track, written by the TIFF writer. The pupils lose their
// red, nothing outside the eye areas changes, at two tile sizes and after every tile was purged.
#include "../../Asset/tests/ImportJobFixture.h"
#include "../../Asset/tests/QtApp.h"

#include "Asset/AssetHub.h"
#include "../../../../shims/facekit/FaceDetector.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Catalogue/MasterTable.h"
#include "Catalogue/NewSettingsTable.h"
#include "Pipe/PostImageExtraPipeSettings.h"
#include "Pipe/PostPipe.h"
#include "Pipe/RedeyeRect.h"
#include "Pipe/RedeyeRenderer.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Asset/AnonAllocator.h"
#include "Asset/MemoryManager.h"
#include "Pipe/StackTile.h"
#include "Pipe/Watermark.h"
#include "Pipe/WatermarkFilter.h"
#include "Pipe/WatermarkRenderer.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Asset/TiffOutputAsset.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <QProcess>

#include <cmath>
#include <functional>
#include <vector>

using namespace importfixture;

namespace {

// A picture of 0 by 0 stands for a file that could not be read; expectCorrected and the watermark
// test check the width before they index. at() does no range check of its own.
struct Rgb16
{
    int w = 0, h = 0;
    std::vector<uint16_t> v; // interleaved
    // The row offset is computed as size_t to keep large pictures from overflowing int. In a
    // picture 451 wide, green at (2, 1) is (451 + 2) * 3 + 1 = 1360.
    uint16_t at(int x, int y, int c) const { return v[(size_t(y) * w + x) * 3 + c]; }
};

// Reads back what the TIFF writer made. A file that does not open, or that is not 16 bits with
// three samples, gives the empty picture and no error of its own.
Rgb16 readTiff16(const QString& path)
{
    Rgb16 out;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return out;
    uint32_t w = 0, h = 0;
    uint16_t bps = 0, spp = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    // The scanlines are copied straight into the interleaved vector, which fits just this sample
    // size and count.
    if (bps == 16 && spp == 3) {
        out.w = int(w);
        out.h = int(h);
        out.v.resize(size_t(w) * h * 3);
        for (uint32_t y = 0; y < h; ++y)
            TIFFReadScanline(tif, out.v.data() + size_t(y) * w * 3, y, 0);
    }
    TIFFClose(tif);
    return out;
}

// Stores an 8-bit image as 16-bit RGB, so the same photograph can be imported once as JPEG and
// once with full-depth samples.
bool writeTiff16(const QString& path, const QImage& image)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // Samples of a pixel lie next to each other, which is why one scanline of width * 3 values is
    // enough per row.
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<uint16_t> row(size_t(image.width()) * 3);
    bool ok = true;
    for (int y = 0; y < image.height() && ok; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // 257 stretches 0 to 255 over the full 16 bits: 255 becomes 65535 and 225 becomes
            // 57825. The high byte is the old value, so shifting right by 8 gives it back.
            row[size_t(x) * 3] = uint16_t(qRed(c) * 257);
            row[size_t(x) * 3 + 1] = uint16_t(qGreen(c) * 257);
            row[size_t(x) * 3 + 2] = uint16_t(qBlue(c) * 257);
        }
        // libtiff returns 1 for a written line. The first failure ends the loop, and the file is
        // still closed below before false is returned.
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// Keeps the high byte of each sample, which is enough for the pictures saved for a person to look
// at; the checks work on the 16-bit values.
QImage toImage(const Rgb16& p)
{
    QImage img(p.w, p.h, QImage::Format_RGB32);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            img.setPixel(x, y, qRgb(p.at(x, y, 0) >> 8, p.at(x, y, 1) >> 8, p.at(x, y, 2) >> 8));
    return img;
}

// Mean of red minus the average of green and blue over a disc, with the distance compared as whole
// squares. The disc must lie inside the picture, and a negative radius would leave n at zero.
double redness(const Rgb16& p, QPoint c, int r)
{
    double sum = 0;
    int n = 0;
    for (int y = c.y() - r; y <= c.y() + r; ++y)
        for (int x = c.x() - r; x <= c.x() + r; ++x)
            if ((x - c.x()) * (x - c.x()) + (y - c.y()) * (y - c.y()) <= r * r) {
                sum += p.at(x, y, 0) - (p.at(x, y, 1) + p.at(x, y, 2)) / 2.0;
                ++n;
            }
    return sum / n;
}

// Starts nothing but the wait: the user has to be recorded with the asset first and to live until
// waitBlock returns. The result is the error code, 0 for success.
int runBlocking(Asset* asset)
{
    AutoUser user;
    user.record(asset);
    return asset->waitBlock(user);
}

// SetUp paints the pupils, imports the files and prepares the track. A test then makes versions of
// the imported masters with options of its own, develops them to TIFF and compares samples.
class RedeyePhoto : public ImportJob
{
protected:
    void SetUp() override
    {
        // A GUI application for the watermark's fonts; the task threads: the first call decides.
        static int argc = 1;
        // Static, because Qt keeps a reference to argc and uses argv for as long as the
        // application object exists, which is longer than this SetUp.
        static char name[] = "redeye_photo_test";
        static char* argv[] = {name, nullptr};
        // One application per process: a later test finds the instance already there and must not
        // build a second one.
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
        ensureResources(8);
        ImportJob::SetUp();
        AssetHub::instance();
        static const BString s_home(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        ICCManager::setSystemHomeFolder(s_home);

        // Pixel by pixel: Qt's own conversions of large images run on its thread pool, which the
        // thread sanitizer cannot follow.
        const QImage loaded(QStringLiteral(LMV_TESTDATA_DIR "/photos/astronaut.png"));
        // A fatal failure in SetUp keeps the test body from running, so the tests may rely on
        // everything prepared here.
        ASSERT_FALSE(loaded.isNull());
        QImage photo(loaded.size(), QImage::Format_RGB32);
        // One byte per pixel without padding at the row ends, so the width is also the stride
        // handed to the detector.
        std::vector<uint8_t> grey(size_t(loaded.width()) * loaded.height());
        for (int y = 0; y < loaded.height(); ++y)
            for (int x = 0; x < loaded.width(); ++x) {
                photo.setPixel(x, y, loaded.pixel(x, y));
                grey[size_t(y) * loaded.width() + x] = uint8_t(qGray(loaded.pixel(x, y)));
            }
        size = photo.size();
        // The pupils where the eye detector finds the eyes.
        const auto faces = lmv::facekit::FaceDetector::shared().detect(grey.data(), size.width(), size.height(),
                                                                        size.width());
        ASSERT_FALSE(faces.empty());
        // Exactly two eyes are needed: the pupils, the two-entry track and the enlarged picture of
        // both eyes are all built on that.
        ASSERT_EQ(faces[0].eyes.size(), 2u);
        for (const lmv::facekit::Rect& e : faces[0].eyes) {
            pupils.append(QPoint(e.centreX(), e.centreY()));
            // One radius serves both pupils, taken from the eye handled last. A width of 54 gives
            // 6, and anything under 45 gives the minimum of 4.
            discRadius = std::max(4, e.width / 9);
        }
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                for (const QPoint& p : pupils)
                    if ((x - p.x()) * (x - p.x()) + (y - p.y()) * (y - p.y()) <= discRadius * discRadius)
                        photo.setPixel(x, y, qRgb(225, 25, 30));
        painted = photo;
        // JPEG changes pixels even at quality 95, so the developed pictures are compared with each
        // other and not with the painted image.
        ASSERT_TRUE(photo.save(source + QStringLiteral("/astronaut.jpg"), "JPG", 95));
        ASSERT_TRUE(writeTiff16(source + QStringLiteral("/astronaut.tif"), photo));
        ASSERT_TRUE(writeTiff16(source + QStringLiteral("/chelsea.tif"), QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"))));
        const unsigned long long container = containerFor(library, db);
        ASSERT_NE(container, 0u);
        // The import has to be finished before freshMaster looks the files up in the catalogue.
        ASSERT_EQ(runJob(newJob(settings(1, container))), 0);
        // The order counts: masters[0] is the JPEG and masters[1] the TIFF, and the test names its
        // results by that index.
        for (const char* name : {"astronaut.jpg", "astronaut.tif"})
            masters.append(freshMaster(QString::fromLatin1(name), size));
        chelsea = freshMaster(QStringLiteral("chelsea.tif"), QSize(451, 300));
        // The areas reach 2.5 times the disc's radius, so a disc of 6 gets an area of radius 15
        // with skin around the pupil. The entries are joined into one string.
        for (const QPoint& p : pupils)
            track += RedeyeRect(p.x(), p.y(), float(discRadius * 2.5)).toTrackString(size);
    }

    // The imported master with its file's size stored, read again.
    AssetPtr<ImageMasterAsset> freshMaster(const QString& name, QSize fileSize)
    {
        // The file name leads to the version made by the import, and the version to its master.
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.exec(QStringLiteral("select v.id from Version v join MasterFile m on v.masterID = m.id "
                                          "where m.filename = '%1'").arg(name)));
        // The function returns a value, so a missing file is reported without ASSERT and answered
        // with a null pointer.
        if (!q.next()) {
            ADD_FAILURE() << "not imported: " << name.toStdString();
            return AssetPtr<ImageMasterAsset>();
        }
        VersionTableItem vrow;
        // Just the id is filled in; getItem uses it to load the rest of the row, from which the
        // master's id is then taken.
        vrow.id = DbID(db, q.value(0).toULongLong());
        EXPECT_TRUE(assets->versionTable.getItem(vrow));
        AssetPtr<ImageMasterAsset> old(assets->getAsset(vrow.masterID, "", false));
        EXPECT_FALSE(old.isNull());
        // The old asset must have run before its path and row are copied, and both copies are made
        // before it is dissociated.
        EXPECT_EQ(runBlocking(old.get()), 0);
        const QString file = QString(old->filePathName());
        const DbID folderId = old->pathId();
        MasterTableItem row = old->row();
        row.fileWidth = quint32(fileSize.width());
        row.fileHeight = quint32(fileSize.height());
        EXPECT_TRUE(assets->masterTable.updateItem(row));
        // First the new size is stored, then the old object is let go, then the asset is asked for
        // again. In another order the lookup could return the object that still holds the row
        // without the size.
        old->dissociate();
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(QFileInfo(file).fileName()), "Master", folderId));
        EXPECT_FALSE(m.isNull());
        if (!m.isNull()) {
            EXPECT_EQ(m->runInline(), 0);
        }
        return m;
    }

    // A new version of the master with red-eye removal on or off.
    AssetPtr<VersionAsset> versionOf(const AssetPtr<ImageMasterAsset>& m, bool redeye)
    {
        // The lambda captures by reference, which is sound because versionWith calls it before it
        // returns. With red eye off the track is emptied too, so the version carries no trace of
        // it.
        return versionWith(m, [&](OptionList* o) {
            o->setBool(QStringLiteral("redeyeEnable"), 0, redeye);
            o->setString(QStringLiteral("redeyeTrack"), 0, redeye ? track : QString());
        });
    }

    // A new version of the master whose main layer `set` gives its options.
    AssetPtr<VersionAsset> versionWith(const AssetPtr<ImageMasterAsset>& m, const std::function<void(OptionList*)>& set)
    {
        // A version of its own for each call, so cases with different options do not share
        // settings or tiles.
        const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
        m->appendVersion(id);
        Settings s(true);
        set(s.layerByID(0)->options);
        QMultiMap<int, NewSettingsItem> rows;
        s.toSettingsItems(rows, id, true, nullptr);
        // The rows go into the database before the version asset is looked up, so the asset finds
        // these options when it runs.
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(id)));
        EXPECT_FALSE(v.isNull());
        // Waited for here, so callers get a version that is loaded and can be given to a stack.
        EXPECT_EQ(runBlocking(v.get()), 0);
        return v;
    }

    // Through the post pipe into a 16-bit TIFF, read back.
    Rgb16 develop(const AssetPtr<VersionAsset>& v, const QString& name, AssetPtr<TileStack>* keep = nullptr)
    {
        auto* extra = new PostImageExtraPipeSettings;
        extra->inputProfile = BString(QStringLiteral("Kestravon Linear RGB.icc"));
        extra->outputProfile = ICCManager::workingSpace(0);
        // A new stack for each call, on the shared post pipe. The tile size in force at this
        // moment counts, so a test sets it before calling.
        AssetPtr<TileStack> stack(new TileStack(*PostPipe::instance(), extra, v, 0, true));
        AssetPtr<TiffOutputAsset> out(new TiffOutputAsset(BaseAssetPtr()));
        // Picture, file name, depth and overwrite flag are all set before the asset is run, since
        // running it writes the file.
        out->setImage(stack);
        const QString file = dir.path() + QLatin1Char('/') + name + QStringLiteral(".tif");
        out->setFileName(BString(file));
        out->set16Bit(true);
        out->setAllowOverwrite(true);
        // The wait covers the whole rendering and writing, so the file can be read straight
        // afterwards. An error shows up here and then again as an empty picture.
        EXPECT_EQ(runBlocking(out.get()), 0) << name.toStdString();
        // Handing the stack out keeps it alive after the return, together with its tiles and child
        // assets. The tests need that to look at the renderers and to purge tiles.
        if (keep)
            *keep = stack;
        return readTiff16(file);
    }

    // Compares two developments of the same master, one without and one with the correction.
    // Anything the rest of the pipe or JPEG does to the pixels is in both, so a difference comes
    // from the red-eye step.
    void expectCorrected(const Rgb16& off, const Rgb16& on, const char* what)
    {
        // An unreadable file has width 0 and stops here, before samples are indexed. ASSERT leaves
        // just this function; the calling test goes on.
        ASSERT_EQ(off.w, size.width()) << what;
        ASSERT_EQ(on.w, off.w) << what;
        ASSERT_EQ(on.h, off.h) << what;
        QList<QRect> areas;
        for (const QPoint& p : pupils) {
            // One pixel less than the painted radius, because JPEG compression mixes the colours
            // along the disc's edge.
            const double before = redness(off, p, discRadius - 1), after = redness(on, p, discRadius - 1);
            EXPECT_GT(before, 20000) << what << ": the painted pupil is red";
            EXPECT_LT(after, before / 10) << what << " at " << p.x() << "," << p.y();
            // Built from the same centre and radius as the track entry, so the test and the pipe
            // mean the same rectangle.
            areas.append(RedeyeRect(p.x(), p.y(), float(discRadius * 2.5)).box);
        }
        int outside = 0;
        for (int y = 0; y < off.h; ++y)
            for (int x = 0; x < off.w; ++x) {
                bool in = false;
                for (const QRect& a : areas)
                    in |= a.contains(x, y);
                // Counted sample by sample without a tolerance: one changed value outside the
                // areas is enough to fail.
                if (!in)
                    for (int c = 0; c < 3; ++c)
                        outside += on.at(x, y, c) != off.at(x, y, c);
            }
        EXPECT_EQ(outside, 0) << what << ": samples changed outside the eye areas";
    }

    void TearDown() override
    {
        // The tile size is shared by the process and is put back before the base class takes the
        // catalogue down.
        TileSize::s_width = TileSize::s_height = savedTile;
        ImportJob::TearDown();
    }

    QSize size;
    QImage painted;
    QList<QPoint> pupils;
    int discRadius = 5;
    QString track;
    QList<AssetPtr<ImageMasterAsset>> masters;
    AssetPtr<ImageMasterAsset> chelsea;
    // Read when the fixture object is made, which happens anew for each test and before its body
    // changes the size.
    int savedTile = TileSize::s_width;
};

// Set in a copy of this program started with a tile allocator that keeps only a few tiles.
QString childMode() { return qEnvironmentVariable("LMV_REDEYE_CHILD"); }

int stackTileLimit()
{
    auto* a = dynamic_cast<StackTileAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("StackTile")));
    // Gives -1 when the allocator is missing or of another type; dynamic_cast of a null pointer is
    // null again, so one check covers both.
    return a ? a->purgeLimit() : -1;
}

TEST_F(RedeyePhoto, PaintedPupilsAreCorrectedFromJpegAndTiffAtEveryTileSize)
{
    ASSERT_EQ(masters.size(), 2);
    ASSERT_EQ(track.count(QLatin1Char(';')), 2) << "a two-entry track";
    const QString keep = qEnvironmentVariable("LMV_KEEP_OUTPUT");
    for (int m = 0; m < 2; ++m) {
        const char* kind = m == 0 ? "jpeg" : "tiff16";
        // 256 and 512 divide the photograph differently, so an eye can lie on a border at one size
        // and inside a tile at the other.
        for (int tile : {256, 512}) {
            TileSize::s_width = TileSize::s_height = tile;
            const QString tag = QStringLiteral("%1_%2").arg(QLatin1String(kind)).arg(tile);
            // The uncorrected picture is developed again for each tile size, so both sides of the
            // comparison come from the same grid.
            const Rgb16 off = develop(versionOf(masters[m], false), tag + QStringLiteral("_off"));
            AssetPtr<TileStack> stack;
            AssetPtr<VersionAsset> v = versionOf(masters[m], true);
            const Rgb16 on = develop(v, tag + QStringLiteral("_on"), &stack);
            expectCorrected(off, on, qPrintable(tag));
            // The renderer hangs on the post pipe's stack as a child asset. It is there only if a
            // tile of the red-eye step asked for it.
            auto* renderer = dynamic_cast<RedeyeRenderer*>(stack->childAsset(QStringLiteral("RedeyeRenderer")).asset());
            ASSERT_NE(renderer, nullptr) << "the post pipe ran the red-eye step";
            EXPECT_EQ(renderer->areas().size(), 2);

            // Every tile of the version's stack and of the post stack let go, then written again.
            for (TileStack* s : {stack.get(), v->tileStack(0).get()})
                for (int step = 0; step < s->stepCount(); ++step)
                    for (const AssetPtr<StackTile>& t : s->tilesIn(QRect(QPoint(0, 0), s->sizeAt(step)), step))
                        t->purge();
            // A second output on the same stack: the renderer from the first run is still
            // attached, while the pixels have to be made again from the start.
            AssetPtr<TiffOutputAsset> again(new TiffOutputAsset(BaseAssetPtr()));
            again->setImage(stack);
            const QString file = dir.path() + QLatin1Char('/') + tag + QStringLiteral("_again.tif");
            again->setFileName(BString(file));
            again->set16Bit(true);
            ASSERT_EQ(runBlocking(again.get()), 0);
            const Rgb16 purged = readTiff16(file);
            // The whole vectors must be equal, so the rebuilt tiles have to carry the same
            // correction and not merely a similar one.
            EXPECT_TRUE(purged.v == on.v) << tag.toStdString() << ": purged tiles lost the correction";
            // Pictures are saved just on request, and for one tile size, since both sizes share
            // the file names.
            if (!keep.isEmpty() && tile == 256) {
                QDir().mkpath(keep);
                toImage(off).save(keep + QStringLiteral("/redeye_%1_before.png").arg(QLatin1String(kind)));
                toImage(on).save(keep + QStringLiteral("/redeye_%1_after.png").arg(QLatin1String(kind)));
                // The eyes, enlarged, before above after.
                const QRect eyes = QRect(pupils[0], pupils[1]).normalized().adjusted(-30, -20, 30, 20);
                // Six times enlarged, with two such pictures on top of each other, which makes the
                // height 2 * 6 = 12 times that of the cut-out.
                QImage both(eyes.width() * 6, eyes.height() * 12, QImage::Format_RGB32);
                QPainter p(&both);
                p.drawImage(QRect(0, 0, eyes.width() * 6, eyes.height() * 6), toImage(off), eyes);
                p.drawImage(QRect(0, eyes.height() * 6, eyes.width() * 6, eyes.height() * 6), toImage(on), eyes);
                // The painter has to let go of the image before it is saved.
                p.end();
                both.save(keep + QStringLiteral("/redeye_%1_eyes.png").arg(QLatin1String(kind)));
            }
        }
    }
    // The child process ends here. Without this return it would start a child of its own, and so
    // on. The printed text is what the parent looks for.
    if (childMode() == QLatin1String("tiny")) {
        printf("TINY-OK limit %d\n", stackTileLimit());
        return;
    }
    // Again in a process whose tile allocator purges tiles while they are rendered.
    QProcess child;
    // Starts from the parent's own environment, so the child finds the same libraries and data and
    // differs just in the entries below.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LMV_REDEYE_CHILD"), QStringLiteral("tiny"));
    env.insert(QStringLiteral("KSPMEMORY"), QStringLiteral("0"));
    // Without the variable the child saves no pictures and cannot overwrite those the parent has
    // just written.
    env.remove(QStringLiteral("LMV_KEEP_OUTPUT"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=RedeyePhoto.PaintedPupilsAreCorrectedFromJpegAndTiffAtEveryTileSize")});
    // -1 switches off the default time limit of waitForFinished, since the child repeats all the
    // developments.
    ASSERT_TRUE(child.waitForFinished(-1));
    const QByteArray out = child.readAllStandardOutput();
    // On failure the last 3000 bytes of the child's output are shown, where the test summary
    // stands.
    EXPECT_EQ(child.exitCode(), 0) << out.right(3000).constData();
    const int at = out.indexOf("TINY-OK limit ");
    // The exit code alone proves little, because a filter that matches no test can also end with
    // 0. The text shows that the child reached the end of the loops.
    ASSERT_GE(at, 0) << out.right(3000).constData();
    // The text searched for is 14 characters long. From the 8 characters after it the first line
    // is taken, so "12" followed by the next line of output gives 12.
    const int limit = out.mid(at + 14, 8).trimmed().split('\n').first().toInt();
    EXPECT_LT(limit, 16) << "a tile allocator that keeps fewer tiles than one development has";
}

// Watermarks on a photograph imported as 16-bit TIFF: text with the defaults, every placement and
// distortion, and a picture with alpha from the internal folder. Drawn once, by the post pipe
// (the main pipe's step leaves the tiles), placed as computed and blended by the formula.
TEST_F(RedeyePhoto, WatermarksOnATiffAreCompositedOnce)
{
    if (!childMode().isEmpty())
        GTEST_SKIP();
    ASSERT_FALSE(chelsea.isNull());
    TileSize::s_width = TileSize::s_height = 256;
    // The internal picture folder below this test's user folder, fixed at its first use.
    globals->userHome = BString(dir.path() + QStringLiteral("/home"));
    QDir().mkpath(Watermark::internalImageDirectory());
    ASSERT_TRUE(Watermark::internalImageDirectory().startsWith(dir.path())) << "the folder was fixed before";
    QImage logo(60, 24, QImage::Format_ARGB32);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 60; ++x)
            logo.setPixel(x, y, qRgba(30 + 3 * x, 200 - 6 * y, 90, (x * 255) / 59));
    ASSERT_TRUE(logo.save(Watermark::internalImageDirectory() + QStringLiteral("logo.png")));

    // The same photograph with no option set is the background that all cases are computed from.
    const Rgb16 off = develop(versionWith(chelsea, [](OptionList*) {}), QStringLiteral("chelsea_plain"));
    ASSERT_EQ(off.w, 451);
    struct Case
    {
        const char* name;
        int mode, ui, rotation, hstretch, vskew, hproject, autorotate, opacity;
    };
    // Mode 1 is text and 0 the picture. The second number is the placement: 0 top left, 1 top
    // right, 2 centre, 3 bottom left, 4 bottom right. A rotation of 0 and a stretch of 100 leave
    // the mark undistorted.
    const Case cases[] = {
        {"text-defaults", 1, 3, 0, 100, 0, 0, 0, 50}, {"text-top-left", 1, 0, 0, 100, 0, 0, 0, 50},
        {"text-top-right", 1, 1, 0, 100, 0, 0, 0, 50}, {"text-centre", 1, 2, 0, 100, 0, 0, 0, 50},
        {"text-bottom-right", 1, 4, 0, 100, 0, 0, 0, 50}, {"text-rotated", 1, 2, 25, 100, 0, 0, 0, 50},
        {"text-stretched", 1, 2, 0, 170, 0, 0, 0, 50}, {"text-sheared", 1, 2, 0, 100, 30, 0, 0, 50},
        {"text-perspective", 1, 2, 0, 100, 0, 40, 0, 50}, {"text-autorotate", 1, 4, 0, 100, 0, 0, 1, 50},
        {"picture", 0, 4, 0, 100, 0, 0, 0, 80}, {"picture-opacity-0", 0, 4, 0, 100, 0, 0, 0, 0},
    };
    const QString keep = qEnvironmentVariable("LMV_KEEP_OUTPUT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssetPtr<TileStack> stack;
        AssetPtr<VersionAsset> v = versionWith(chelsea, [&](OptionList* o) {
            o->setBool(QStringLiteral("watermark_enabled"), 0, true);
            o->setInt(QStringLiteral("watermark_mode"), 0, c.mode);
            // Text and picture name are both set in all cases, so the mode alone decides which one
            // is drawn.
            o->setString(QStringLiteral("watermark_text"), 0, QStringLiteral("Lumivant"));
            o->setString(QStringLiteral("watermark_imageFilename"), 0, QStringLiteral("logo.png"));
            o->setInt(QStringLiteral("watermark_alignment"), 0, c.ui);
            o->setInt(QStringLiteral("watermark_rotation"), 0, c.rotation);
            o->setInt(QStringLiteral("watermark_hstretch"), 0, c.hstretch);
            o->setInt(QStringLiteral("watermark_vskew"), 0, c.vskew);
            o->setInt(QStringLiteral("watermark_hproject"), 0, c.hproject);
            o->setInt(QStringLiteral("watermark_opacity"), 0, c.opacity);
            o->setInt(QStringLiteral("autorotate"), 0, c.autorotate);
        });
        const Rgb16 on = develop(v, QStringLiteral("chelsea_%1").arg(QLatin1String(c.name)), &stack);
        ASSERT_EQ(on.w, off.w);
        ASSERT_EQ(on.h, off.h);
        // The main pipe's stack must have no renderer under this key while the post stack has one.
        // With both drawing, the mark would be blended in twice.
        EXPECT_TRUE(v->tileStack(0)->childAsset(WatermarkFilter::getWatermarkRenderKey(0, 0)).isNull())
            << "the main pipe draws no watermark";
        auto* r = dynamic_cast<WatermarkRenderer*>(stack->childAsset(WatermarkFilter::getWatermarkRenderKey(0, 0)).asset());
        ASSERT_NE(r, nullptr);
        // The renderer's image is read under its mutex, which stays locked until the end of this
        // case.
        QMutexLocker lock(r->mutex());
        const QImage mark = r->image();
        ASSERT_FALSE(mark.isNull());
        OptionList placed(true);
        placed.setInt(QStringLiteral("watermark_alignment"), 0, c.ui);
        // The expected place is computed from the finished mark's size, so rotation and distortion
        // are already part of it; the alignment is the one option set here.
        const QRect at = WatermarkFilter::placement(placed, c.autorotate, QSize(451, 300), mark.size());
        if (QByteArray(c.name) == "text-defaults") {
            EXPECT_EQ(at.left(), 0);
            // QRect counts the last row as its bottom, so 299 is the lowest row of a picture 300
            // high.
            EXPECT_EQ(at.bottom(), 299);
            EXPECT_NEAR(mark.height(), 30, 1) << "10 % of the image height";
        }
        if (c.mode == 0) {
            // The logo is 60 by 24. A height of 30 is a factor of 1.25, and 60 * 1.25 = 75.
            EXPECT_EQ(mark.size(), QSize(75, 30)) << "the picture scaled to 10 % of the height";
        }
        const float aop = c.opacity / 100.0f;
        int differ = 0, changed = 0;
        for (int y = 0; y < on.h; ++y)
            for (int x = 0; x < on.w; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    uint16_t want = off.at(x, y, ch);
                    if (at.contains(x, y)) {
                        const QRgb p = mark.pixel(x - at.left(), y - at.top());
                        const int value = ch == 0 ? qRed(p) : ch == 1 ? qGreen(p) : qBlue(p);
                        // The pixel's own alpha times the opacity of the case; QImage::pixel gives
                        // colours that are not multiplied by alpha, so the colour is weighted
                        // once, in the formula.
                        const float a = (float(qAlpha(p)) / 255.0f) * aop;
                        // A value of 200 at full alpha and opacity 50 over 30000 gives 200 * 256 *
                        // 0.5 + 30000 * 0.5 = 40600. Blended a second time it would be 45900, so a
                        // double pass cannot go unnoticed. The fraction is cut off, not rounded.
                        want = uint16_t(std::trunc(float(value) * 256.0f * a + float(want) * (1.0f - a)));
                    }
                    differ += on.at(x, y, ch) != want;
                    changed += on.at(x, y, ch) != off.at(x, y, ch);
                }
        // Samples outside the rectangle are expected to equal the plain picture, so this also
        // catches a mark drawn in the wrong place.
        EXPECT_EQ(differ, 0) << "composited once, by the formula";
        // At opacity 0 the renderer still exists, as asserted above, but the weight is 0 and no
        // sample may change. The other cases must change more than 300 samples, which rules out an
        // empty mark.
        if (c.opacity == 0)
            EXPECT_EQ(changed, 0);
        else
            EXPECT_GT(changed, 300);
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            toImage(on).save(keep + QStringLiteral("/watermark_chelsea_%1.png").arg(QLatin1String(c.name)));
        }
    }
}

} // namespace
