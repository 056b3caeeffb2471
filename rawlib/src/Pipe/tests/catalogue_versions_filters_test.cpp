// The filters inside versions of a real catalogue: hot photosites of a generated DNG through the
// raw data and raw noise steps of the main pipe (gone with the raw noise held on, kept without),
// and the curve tables that only a change of the curve options marks for rebuilding.
#include "../../../testsupport/DngFixture.h"
#include "../../../testsupport/DngTestCamera.h"

#include "Asset/AssetManager.h"
#include "Options/OptionIds.h"
#include "Utilities/Image/BImage.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Pipe/USMFilter.h"
#include "Asset/UnCompressedRawDataAsset.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"
#include "../../Asset/tests/TestAssets.h"

#include <QDir>
#include <QFile>
#include <QReadLocker>
#include <QWriteLocker>
#include <QImage>
#include <QThread>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The step numbers are looked up by filter name, so the tests hold when the pipe's order changes.
// The result of the look-up is used unchecked: the name must be one the pipe knows.
int stepOf(const char* name) { return Pipe::instance()->filter(QString::fromLatin1(name))->step(); }

// Turns image files in a catalogue folder into versions with stored settings. A test first writes
// its file into `folderPath`, then calls `versionOf`, then takes tile stacks from the version; the
// masters made on the way are kept until `TearDown` has seen them come to rest.
class CatalogueVersions : public Catalogue
{
protected:
    // The base class comes first, since the folder path and the asset look-ups below use its `dir`
    // and `db`. If the camera registration fails, the assertion leaves this method early and
    // googletest skips the test body but still runs `TearDown`, which then finds no masters to
    // wait for.
    void SetUp() override
    {
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        ASSERT_TRUE(dngtestcamera::registerOnce());
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        // The folder's asset has to finish before a test starts, as `versionOf` looks up each
        // master by the folder's `dbId`.
        folder->waitBlock(user);
    }

    // Polls each master and the three assets hanging on it until none is active, as work still
    // running would otherwise reach into a catalogue that is being torn down. An asset that was
    // never made is null and is passed over.
    void TearDown() override
    {
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            for (Asset* a : {static_cast<Asset*>(m.get()), static_cast<Asset*>(m->exifAsset().get()),
                             static_cast<Asset*>(m->cameraReaderAsset().get()),
                             static_cast<Asset*>(m->unCompressedRawDataAsset().get())})
                while (a && a->isActive())
                    QThread::msleep(1);
        // The references are dropped while the catalogue still exists, hence before the base
        // class's `TearDown`.
        masters.clear();
        Catalogue::TearDown();
    }

    // Runs the master of a file already in the folder, replaces its camera and size in the master
    // table, runs it afresh, then creates a version and stores its settings. The checks are
    // EXPECTs because googletest's ASSERTs cannot be used in a function that returns a value; a
    // failure is recorded and the method goes on, so callers test the result for null.
    AssetPtr<VersionAsset> versionOf(const QString& name, QSize size, bool rawNoise, const char* camera = "DngReader",
                                     const std::function<void(OptionList*)>& more = {})
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        // `row` is a copy: the new camera and size take effect only through `updateItem`.
        MasterTableItem row = m->row();
        row.camera = BString(camera);
        row.fileWidth = size.width();
        row.fileHeight = size.height();
        assets->masterTable.updateItem(row);
        // This master ran with the old row. It is let go and fetched again so that the second run
        // goes by the updated camera and size.
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        masters.append(m);
        const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        // The raw noise switch is written for false as well as true, so the default of the option
        // never decides whether the step runs.
        settings.layerByID(0)->options->setBool(OptionId::kRnEnabled, 0, rawNoise, false);
        // An empty function tests as false, so callers without further options can leave `more`
        // out. It runs after the raw noise switch is set and before the settings become rows, so
        // what it sets is stored too.
        if (more)
            more(settings.layerByID(0)->options);
        settings.toSettingsItems(rows, id, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        // The version is looked up only after its settings rows are in the table, so that it
        // develops with them and not with defaults.
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
    }

    // The mosaic after a step, stitched over the visible area (one value per photosite).
    static std::vector<uint16_t> mosaicAfter(const AssetPtr<TileStack>& s, int step, QSize size)
    {
        // Starts as zeros, and the area of a missing tile stays zero. `size` must be the step's
        // size at this level, since the tiles' positions index straight into it.
        std::vector<uint16_t> out(size_t(size.width()) * size_t(size.height()));
        const QSize ts = s->tileSize();
        AutoUser users;
        // The loops run while a tile's origin lies inside the picture, so a partly filled last
        // tile is included: a width of 96 with tiles of 64 gives columns 0 and 1.
        for (int row = 0; row * ts.height() < size.height(); ++row)
            for (int c = 0; c * ts.width() < size.width(); ++c) {
                AssetPtr<StackTile> t = s->tileAt(c, row, step);
                EXPECT_FALSE(t.isNull());
                // The expectation above has recorded the failure but does not stop the method, so
                // a null tile must be skipped before it is used.
                if (t.isNull())
                    continue;
                EXPECT_EQ(t->waitBlock(users), 0);
                BImage* img = t->image();
                const QSize a = t->activeSize();
                for (int y = 0; y < a.height(); ++y)
                    for (int x = 0; x < a.width(); ++x)
                        out[size_t(t->y() + y) * size.width() + size_t(t->x() + x)] =
                            img->data16[size_t(y + img->padLines) * (img->rowBytes / 2) + size_t(x + img->padWidth)];
            }
        return out;
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    // Filled by `versionOf`, one entry per version, and emptied by `TearDown`.
    QList<AssetPtr<ImageMasterAsset>> masters;
};

TEST_F(CatalogueVersions, HotPhotositesAreGone)
{
    // A dim smooth photograph with single white pixels: each lands on one photosite as the white
    // level among dim neighbours of its colour.
    QImage photo(96, 80, QImage::Format_RGB888);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(40 + x / 4, 50 + y / 4, 45));
    // Each point lies at least two photosites from every border, as the check below reads
    // neighbours two away without testing the bounds.
    const QPoint hot[] = {{20, 21}, {41, 30}, {60, 61}, {77, 12}};
    for (const QPoint& p : hot)
        photo.setPixel(p, qRgb(255, 255, 255));
    DngFixture::Options o;
    o.photo = photo;
    o.width = 96;
    o.height = 80;
    // The crop covers the whole raw from its origin, so a position in the photograph is the same
    // position in the mosaic and `p` can index both.
    o.cropX = o.cropY = 0;
    o.cropWidth = 96;
    o.cropHeight = 80;
    DngFixture::Result r;
    for (bool rawNoise : {false, true}) {
        SCOPED_TRACE(rawNoise ? "raw noise held on" : "raw noise not held");
        const QString name = rawNoise ? QStringLiteral("on.dng") : QStringLiteral("off.dng");
        ASSERT_TRUE(DngFixture::write(folderPath + QLatin1Char('/') + name, o, r));
        AssetPtr<VersionAsset> v = versionOf(name, QSize(o.cropWidth, o.cropHeight), rawNoise);
        ASSERT_FALSE(v.isNull());
        AssetPtr<TileStack> s = v->tileStack(0, true);
        ASSERT_FALSE(s.isNull());
        const int rawStep = stepOf("RawData"), noiseStep = stepOf("RawNoise");
        ASSERT_EQ(s->runsStep(noiseStep), rawNoise);
        const QSize size = s->sizeAt(rawStep);
        const std::vector<uint16_t> before = mosaicAfter(s, rawStep, size);
        // With the raw noise off its step does not run, and `runningStep` gives the step whose
        // tiles stand in for it. The mosaic must then come out unchanged.
        const std::vector<uint16_t> after = mosaicAfter(s, s->runningStep(noiseStep), size);
        for (const QPoint& p : hot) {
            const int w = size.width();
            int hi = 0;
            // In a mosaic that repeats every two photosites, those two away have the same colour.
            // `hi` is the brightest of these eight; the centre is left out.
            for (int dy : {-2, 0, 2})
                for (int dx : {-2, 0, 2})
                    if (dx || dy)
                        hi = std::max(hi, int(before[size_t(p.y() + dy) * w + size_t(p.x() + dx)]));
            const int was = before[size_t(p.y()) * w + size_t(p.x())];
            const int now = after[size_t(p.y()) * w + size_t(p.x())];
            EXPECT_GT(was, 3 * hi) << p.x() << "," << p.y(); // the generator made it hot
            // With `hi` at 5000, the photosite must start above 15000 and end at 5064 or less when
            // the raw noise is on; when it is off, the value must be exactly what it was.
            if (rawNoise)
                EXPECT_LE(now, hi + 64) << p.x() << "," << p.y();
            else
                EXPECT_EQ(now, was) << p.x() << "," << p.y();
        }
    }
}

// Plants tables marked as current, applies one change outside the curves and one to them, and
// reads the rebuild marks after each.
TEST_F(CatalogueVersions, CurveTablesAreMarkedByACurvesChangeOnly)
{
    QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea_orient6.jpg"), folderPath + QStringLiteral("/c.jpg"));
    AssetPtr<VersionAsset> v = versionOf(QStringLiteral("c.jpg"), QSize(400, 300), false, "GenericJpeg");
    ASSERT_FALSE(v.isNull());
    // A first snapshot is made and released before the tables are planted, so that nothing done in
    // making it can disturb the marks set below.
    v->processingSettingsRelease(v->processingSettingsAcquire());
    {
        // The lock is confined to this block: `marked` takes the same lock for reading and would
        // wait forever if this thread still held it for writing.
        QWriteLocker lock(&v->curveLock); // tables of layers 0 and 4, built and current
        for (int id : {0, 4}) {
            v->curveTables.insert(id, new unsigned short[VersionAsset::kCurveTableSize]);
            v->curveRebuild.insert(id, false);
        }
    }
    // Builds a change that carries one layer, the main one, with just the options `fill` sets. The
    // caller owns it; `settingsChanged` is given a plain pointer.
    auto changeOf = [](const std::function<void(OptionList*)>& fill) {
        auto* change = new Settings(false);
        auto* layer = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
        layer->layerId = 0;
        fill(layer->options);
        change->addLayer(layer);
        return std::unique_ptr<Settings>(change);
    };
    // True once both layers are marked. A layer without an entry reads as false.
    auto marked = [&v] {
        QReadLocker lock(&v->curveLock);
        return v->curveRebuild.value(0) && v->curveRebuild.value(4);
    };
    std::unique_ptr<Settings> sharpen = changeOf([](OptionList* o) { o->setInt(OptionId::kNewsharpen, 0, 150,
                                                 false); });
    ASSERT_TRUE(v->settingsChanged(sharpen.get()));
    // Marks are set in making a snapshot, so one must be made after the change before their
    // absence says anything about sharpening.
    v->processingSettingsRelease(v->processingSettingsAcquire());
    EXPECT_FALSE(marked()) << "a change outside the curves";
    std::unique_ptr<Settings> curves = changeOf([](OptionList* o) { o->setBool(OptionId::kCurveson, 0, true,
                                                false); }); // curveson
    ASSERT_TRUE(v->settingsChanged(curves.get()));
    EXPECT_FALSE(marked()) << "marked when the next snapshot is made";
    // The change touched layer 0 alone, yet the new snapshot must mark the table of layer 4 as
    // well.
    v->processingSettingsRelease(v->processingSettingsAcquire());
    EXPECT_TRUE(marked());
}

TEST_F(CatalogueVersions, EveryStepRendersARealVersion)
{
    // Every filter of the family switched on in a DNG's version, rendered through the main pipe
    // at full size (cropped, so the negative vignette runs too) and at mip 1.
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
    o.width = 320;
    o.height = 240;
    o.cropX = o.cropY = 0;
    o.cropWidth = 320;
    o.cropHeight = 240;
    DngFixture::Result r;
    ASSERT_TRUE(DngFixture::write(folderPath + QStringLiteral("/all.dng"), o, r));
    // Both versions come from the same photograph and options but have a file each, so any
    // difference between their renders comes from the settings.
    ASSERT_TRUE(DngFixture::write(folderPath + QStringLiteral("/none.dng"), o, r));
    const QSize size(o.cropWidth, o.cropHeight);
    AssetPtr<VersionAsset> plain = versionOf(QStringLiteral("none.dng"), size, false);
    AssetPtr<VersionAsset> all = versionOf(QStringLiteral("all.dng"), size, true, "DngReader", [](OptionList* l) {
        l->setBool(OptionId::kRnSmoothEnabled, 0, true, false); // smoothing
        l->setBool(OptionId::kLcEnabled, 0, true, false); // local contrast
        l->setBool(OptionId::kSharpenon, 0, true, false);  // sharpen
        l->setInt(OptionId::kNewsharpen, 0, 150, false);
        l->setBool(OptionId::kBInvertOn, 0, true, false); // invert
        l->setInt(OptionId::kSat, 0, 30, false);     // saturation
        l->setString(OptionId::kSelectiveColor, 0,
                     QStringLiteral("Version = 1\nDeg = 240 ; Hue = -20 ; Sat = 0 ; Lum = 0 ; Window = 20 ; "
                                            "Dist = 30 ; SatFalloff = 0.5 ; ValFalloff = 0.15 ; Red = 255 ; Grn = 255 ; "
                                            "Blu = 255 ; ShowMask = 0 ; \n"),
                     false);
        l->setBool(OptionId::kCurveson, 0, true, false); // curves (their defaults)
        l->setBool(OptionId::kVignetteon, 0, true, false);
        l->setDouble(OptionId::kVignetteamt, 0, -0.5, false); // the negative vignette
    });
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(all.isNull());
    const char* steps[] = {"RawNoise", "USM", "Sharpen", "Invert", "Color", "SelectiveColor", "Curves",
                           "Negative Vignette"};
    for (int mip : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "mip " << mip);
        AssetPtr<TileStack> s = all->tileStack(mip, true);
        AssetPtr<TileStack> p = plain->tileStack(mip, true);
        // At mip 0 all the listed steps must run; at mip 1 the raw noise step must be absent and
        // the others present.
        for (const char* name : steps)
            EXPECT_EQ(s->runsStep(stepOf(name)), mip == 0 || std::string(name) != "RawNoise") << name;
        // The radius from the uncropped width at this level: 50 x 320 >> 10 = 15 (+2, to 16); 7 at mip 1 (to 8).
        auto* usm = dynamic_cast<USMFilter*>(Pipe::instance()->filter(QStringLiteral("USM")));
        ASSERT_NE(usm, nullptr);
        AssetPtr<StackTile> first = s->tileAt(0, 0, stepOf("USM"));
        EXPECT_EQ(usm->blurRadius(nullptr, s->pipeSettings(), *first), mip == 0 ? 16 : 8);
        const int last = stepOf("Negative Vignette");
        const QSize at = s->sizeAt(last);
        ASSERT_FALSE(at.isEmpty());
        int differing = 0;
        AutoUser users;
        const QSize ts = s->tileSize();
        for (int row = 0; row * ts.height() < at.height(); ++row)
            for (int c = 0; c * ts.width() < at.width(); ++c) {
                // Each stack resolves the last step for itself, as the plain version may end at an
                // earlier one. The tile grid and active size of the first stack serve for both,
                // which holds because the two pictures have equal size and level.
                AssetPtr<StackTile> a = s->tileAt(c, row, s->runningStep(last));
                AssetPtr<StackTile> b = p->tileAt(c, row, p->runningStep(last));
                ASSERT_EQ(a->waitBlock(users), 0);
                ASSERT_EQ(b->waitBlock(users), 0);
                const QSize act = a->activeSize();
                for (int y = 0; y < act.height(); ++y)
                    for (int x = 0; x < act.width(); ++x)
                        differing += a->image()->row16(y)[x] != b->image()->row16(y)[x];
            }
        // One sample is compared per pixel, so the count cannot exceed the pixel count. A level of
        // 320 x 240 needs more than 38400 differing samples.
        EXPECT_GT(differing, at.width() * at.height() / 2); // inverted, at the least
    }
}

} // namespace
