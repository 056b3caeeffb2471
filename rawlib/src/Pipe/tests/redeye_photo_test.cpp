// Red eye on real pixels: a photograph whose pupils (found by the face kit's eye detector) are
// painted red, stored as JPEG and as 16-bit TIFF, imported into a catalogue and developed through
// the post pipe with a two-entry red-eye track, written by the TIFF writer. The pupils lose their
// red, nothing outside the eye areas changes, at two tile sizes and after every tile was purged.
#include "../../Asset/tests/ImportJobFixture.h"
#include "../../Asset/tests/QtApp.h"

#include "AssetHub.h"
#include "../../../../shims/facekit/FaceDetector.h"
#include "ICCManager.h"
#include "ImageMasterAsset.h"
#include "MasterTable.h"
#include "NewSettingsTable.h"
#include "PostImageExtraPipeSettings.h"
#include "PostPipe.h"
#include "RedeyeRect.h"
#include "RedeyeRenderer.h"
#include "Settings.h"
#include "SettingsLayer.h"
#include "StackTile.h"
#include "TileSize.h"
#include "TileStack.h"
#include "TiffOutputAsset.h"
#include "VersionAllocator.h"
#include "VersionAsset.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <vector>

using namespace importfixture;

namespace {

struct Rgb16
{
    int w = 0, h = 0;
    std::vector<uint16_t> v; // interleaved
    uint16_t at(int x, int y, int c) const { return v[(size_t(y) * w + x) * 3 + c]; }
};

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
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<uint16_t> row(size_t(image.width()) * 3);
    bool ok = true;
    for (int y = 0; y < image.height() && ok; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            row[size_t(x) * 3] = uint16_t(qRed(c) * 257);
            row[size_t(x) * 3 + 1] = uint16_t(qGreen(c) * 257);
            row[size_t(x) * 3 + 2] = uint16_t(qBlue(c) * 257);
        }
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

QImage toImage(const Rgb16& p)
{
    QImage img(p.w, p.h, QImage::Format_RGB32);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            img.setPixel(x, y, qRgb(p.at(x, y, 0) >> 8, p.at(x, y, 1) >> 8, p.at(x, y, 2) >> 8));
    return img;
}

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

int runBlocking(Asset* asset)
{
    AutoUser user;
    user.record(asset);
    return asset->waitBlock(user);
}

class RedeyePhoto : public ImportJob
{
protected:
    void SetUp() override
    {
        ensureResources(8); // the first call decides the task threads
        ImportJob::SetUp();
        AssetHub::instance();
        static const BString s_home(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        ICCManager::setSystemHomeFolder(s_home);

        QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/astronaut.png"));
        ASSERT_FALSE(photo.isNull());
        photo = photo.convertToFormat(QImage::Format_RGB32);
        size = photo.size();
        // The pupils where the eye detector finds the eyes.
        const QImage grey = photo.convertToFormat(QImage::Format_Grayscale8);
        const auto faces = lmv::facekit::FaceDetector::shared().detect(grey.constBits(), grey.width(), grey.height(),
                                                                        grey.bytesPerLine());
        ASSERT_FALSE(faces.empty());
        ASSERT_EQ(faces[0].eyes.size(), 2u);
        for (const lmv::facekit::Rect& e : faces[0].eyes) {
            pupils.append(QPoint(e.centreX(), e.centreY()));
            discRadius = std::max(4, e.width / 9);
        }
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                for (const QPoint& p : pupils)
                    if ((x - p.x()) * (x - p.x()) + (y - p.y()) * (y - p.y()) <= discRadius * discRadius)
                        photo.setPixel(x, y, qRgb(225, 25, 30));
        painted = photo;
        ASSERT_TRUE(photo.save(source + QStringLiteral("/astronaut.jpg"), "JPG", 95));
        ASSERT_TRUE(writeTiff16(source + QStringLiteral("/astronaut.tif"), photo));
        const unsigned long long container = containerFor(library, db);
        ASSERT_NE(container, 0u);
        ASSERT_EQ(runJob(newJob(settings(1, container))), 0);
        for (const char* name : {"astronaut.jpg", "astronaut.tif"})
            masters.append(freshMaster(QString::fromLatin1(name)));
        for (const QPoint& p : pupils)
            track += RedeyeRect(p.x(), p.y(), float(discRadius * 2.5)).toTrackString(size);
    }

    // The imported master with its file's size stored, read again.
    AssetPtr<ImageMasterAsset> freshMaster(const QString& name)
    {
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.exec(QStringLiteral("select v.id from Version v join MasterFile m on v.masterID = m.id "
                                          "where m.filename = '%1'").arg(name)));
        if (!q.next()) {
            ADD_FAILURE() << "not imported: " << name.toStdString();
            return AssetPtr<ImageMasterAsset>();
        }
        VersionTableItem vrow;
        vrow.id = DbID(db, q.value(0).toULongLong());
        EXPECT_TRUE(assets->versionTable.getItem(vrow));
        AssetPtr<ImageMasterAsset> old(assets->getAsset(vrow.masterID, "", false));
        EXPECT_FALSE(old.isNull());
        EXPECT_EQ(runBlocking(old.get()), 0);
        const QString file = QString(old->filePathName());
        const DbID folderId = old->pathId();
        MasterTableItem row = old->row();
        row.fileWidth = quint32(size.width());
        row.fileHeight = quint32(size.height());
        EXPECT_TRUE(assets->masterTable.updateItem(row));
        old->dissociate();
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(QFileInfo(file).fileName()), "Master", folderId));
        EXPECT_FALSE(m.isNull());
        if (!m.isNull())
            EXPECT_EQ(m->runInline(), 0);
        return m;
    }

    // A new version of the master with red-eye removal on or off.
    AssetPtr<VersionAsset> versionOf(const AssetPtr<ImageMasterAsset>& m, bool redeye)
    {
        const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
        m->appendVersion(id);
        Settings s(true);
        OptionList* o = s.layerByID(0)->options;
        o->setBool(QStringLiteral("redeyeEnable"), 0, redeye);
        o->setString(QStringLiteral("redeyeTrack"), 0, redeye ? track : QString());
        QMultiMap<int, NewSettingsItem> rows;
        s.toSettingsItems(rows, id, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(id)));
        EXPECT_FALSE(v.isNull());
        EXPECT_EQ(runBlocking(v.get()), 0);
        return v;
    }

    // Through the post pipe into a 16-bit TIFF, read back.
    Rgb16 develop(const AssetPtr<VersionAsset>& v, const QString& name, AssetPtr<TileStack>* keep = nullptr)
    {
        auto* extra = new PostImageExtraPipeSettings;
        extra->inputProfile = BString(QStringLiteral("Kestravon Linear RGB.icc"));
        extra->outputProfile = ICCManager::workingSpace(0);
        AssetPtr<TileStack> stack(new TileStack(*PostPipe::instance(), extra, v, 0, true));
        AssetPtr<TiffOutputAsset> out(new TiffOutputAsset(BaseAssetPtr()));
        out->setImage(stack);
        const QString file = dir.path() + QLatin1Char('/') + name + QStringLiteral(".tif");
        out->setFileName(BString(file));
        out->set16Bit(true);
        out->setAllowOverwrite(true);
        EXPECT_EQ(runBlocking(out.get()), 0) << name.toStdString();
        if (keep)
            *keep = stack;
        return readTiff16(file);
    }

    void expectCorrected(const Rgb16& off, const Rgb16& on, const char* what)
    {
        ASSERT_EQ(off.w, size.width()) << what;
        ASSERT_EQ(on.w, off.w) << what;
        ASSERT_EQ(on.h, off.h) << what;
        QList<QRect> areas;
        for (const QPoint& p : pupils) {
            const double before = redness(off, p, discRadius - 1), after = redness(on, p, discRadius - 1);
            EXPECT_GT(before, 20000) << what << ": the painted pupil is red";
            EXPECT_LT(after, before / 10) << what << " at " << p.x() << "," << p.y();
            areas.append(RedeyeRect(p.x(), p.y(), float(discRadius * 2.5)).box);
        }
        int outside = 0;
        for (int y = 0; y < off.h; ++y)
            for (int x = 0; x < off.w; ++x) {
                bool in = false;
                for (const QRect& a : areas)
                    in |= a.contains(x, y);
                if (!in)
                    for (int c = 0; c < 3; ++c)
                        outside += on.at(x, y, c) != off.at(x, y, c);
            }
        EXPECT_EQ(outside, 0) << what << ": samples changed outside the eye areas";
    }

    void TearDown() override
    {
        TileSize::s_width = TileSize::s_height = savedTile;
        ImportJob::TearDown();
    }

    QSize size;
    QImage painted;
    QList<QPoint> pupils;
    int discRadius = 5;
    QString track;
    QList<AssetPtr<ImageMasterAsset>> masters;
    int savedTile = TileSize::s_width;
};

TEST_F(RedeyePhoto, PaintedPupilsAreCorrectedFromJpegAndTiffAtEveryTileSize)
{
    ASSERT_EQ(masters.size(), 2);
    ASSERT_EQ(track.count(QLatin1Char(';')), 2) << "a two-entry track";
    const QString keep = qEnvironmentVariable("LMV_KEEP_OUTPUT");
    for (int m = 0; m < 2; ++m) {
        const char* kind = m == 0 ? "jpeg" : "tiff16";
        for (int tile : {256, 512}) {
            TileSize::s_width = TileSize::s_height = tile;
            const QString tag = QStringLiteral("%1_%2").arg(QLatin1String(kind)).arg(tile);
            const Rgb16 off = develop(versionOf(masters[m], false), tag + QStringLiteral("_off"));
            AssetPtr<TileStack> stack;
            AssetPtr<VersionAsset> v = versionOf(masters[m], true);
            const Rgb16 on = develop(v, tag + QStringLiteral("_on"), &stack);
            expectCorrected(off, on, qPrintable(tag));
            auto* renderer = dynamic_cast<RedeyeRenderer*>(stack->childAsset(QStringLiteral("RedeyeRenderer")).asset());
            ASSERT_NE(renderer, nullptr) << "the post pipe ran the red-eye step";
            EXPECT_EQ(renderer->areas().size(), 2);

            // Every tile of the version's stack and of the post stack let go, then written again.
            for (TileStack* s : {stack.get(), v->tileStack(0).get()})
                for (int step = 0; step < s->stepCount(); ++step)
                    for (const AssetPtr<StackTile>& t : s->tilesIn(QRect(QPoint(0, 0), s->sizeAt(step)), step))
                        t->purge();
            AssetPtr<TiffOutputAsset> again(new TiffOutputAsset(BaseAssetPtr()));
            again->setImage(stack);
            const QString file = dir.path() + QLatin1Char('/') + tag + QStringLiteral("_again.tif");
            again->setFileName(BString(file));
            again->set16Bit(true);
            ASSERT_EQ(runBlocking(again.get()), 0);
            const Rgb16 purged = readTiff16(file);
            EXPECT_TRUE(purged.v == on.v) << tag.toStdString() << ": purged tiles lost the correction";
            if (!keep.isEmpty() && tile == 256) {
                QDir().mkpath(keep);
                toImage(off).save(keep + QStringLiteral("/redeye_%1_before.png").arg(QLatin1String(kind)));
                toImage(on).save(keep + QStringLiteral("/redeye_%1_after.png").arg(QLatin1String(kind)));
                // The eyes, enlarged, before above after.
                const QRect eyes = QRect(pupils[0], pupils[1]).normalized().adjusted(-30, -20, 30, 20);
                QImage both(eyes.width() * 6, eyes.height() * 12, QImage::Format_RGB32);
                QPainter p(&both);
                p.drawImage(QRect(0, 0, eyes.width() * 6, eyes.height() * 6), toImage(off), eyes);
                p.drawImage(QRect(0, eyes.height() * 6, eyes.width() * 6, eyes.height() * 6), toImage(on), eyes);
                p.end();
                both.save(keep + QStringLiteral("/redeye_%1_eyes.png").arg(QLatin1String(kind)));
            }
        }
    }
}

} // namespace
