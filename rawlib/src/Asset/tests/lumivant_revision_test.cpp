// The statistics of a catalogue version are measured only on the stack they chose their tiles
// from: a settings change between choosing the tiles and measuring leaves the statistics as they
// were, and the next run measures again.
#include "Asset/AssetManager.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/LumivantAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Metadata/ExifList.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Pipe/LumivantFilter.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Utilities/Image/TileSize.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "TestAssets.h"

#include <QFile>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <tiffio.h>

// The correction step as a plug-in adds it: last in the main pipe.
namespace PipeFilterFactories {
// The filter belongs to the pipe only once addFilter accepts it; a refused one is still owned here
// and has to be deleted.
void insertPluginFilters(ImagePipeline* pipe)
{
    PipeFilter* f = LumivantFilter::create();
    if (!pipe->addFilter(f, ImagePipeline::Last))
        delete f;
}
} // namespace PipeFilterFactories

namespace {

// Expects an RGB888 image, since the tags below declare three 8-bit samples per pixel. Returns
// false if the file can't be opened or a row fails to write.
bool writeTiff(const QString& path, const QImage& image)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The whole picture is one strip, and the tags are set before the first scanline because
    // libtiff lays out the data from them.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(image.height()));
    bool ok = true;
    // Rows go out one at a time because QImage pads each to a multiple of four bytes: a row 5
    // pixels wide holds 15 bytes of samples but takes up 16. The first failed row ends the loop,
    // and the file is still closed.
    for (int y = 0; y < image.height() && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<uchar*>(image.constScanLine(y)), uint32_t(y), 0) == 1;
    TIFFClose(tif);
    return ok;
}

// An asset's code, asked again while a source ring releases it with 1018 ("ask again").
int waitFor(Asset* a)
{
    // Starting at 1018 gets the loop into its first turn. Any other code ends it at once; after 20
    // turns of 1018 the caller gets 1018, which the tests' comparison with 0 reports as a failure.
    int code = 1018;
    for (int i = 0; i < 20 && code == 1018; ++i) {
        // A new user for each turn, so nothing recorded in one attempt is still held during the
        // next.
        AutoUser user;
        code = a->waitBlock(user);
    }
    return code;
}

class LumivantRevision : public Catalogue
{
protected:
    void SetUp() override
    {
        // The base fixture comes first: the directory, database and asset manager used below are
        // its members.
        Catalogue::SetUp();
        OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        CameraReaderFactory::initialize();
        if (!globals)
            globals = new Globals;
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
        // The tile size is static and so shared by every test in the process; it is saved here and
        // put back in TearDown.
        savedW = TileSize::s_width;
        savedH = TileSize::s_height;
        TileSize::s_width = TileSize::s_height = 256;
    }

    void TearDown() override
    {
        // Waits until each master and its two companion assets are inactive before the references
        // go and the base fixture is torn down. Either companion may be null, which the loop
        // condition allows for.
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            for (Asset* a : {static_cast<Asset*>(m.get()), static_cast<Asset*>(m->exifAsset().get()),
                             static_cast<Asset*>(m->cameraReaderAsset().get())})
                while (a && a->isActive())
                    QThread::msleep(1);
        masters.clear();
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
        Catalogue::TearDown();
    }

    // A TIFF of a photograph as a catalogue version with the correction switched on.
    AssetPtr<VersionAsset> versionOf(const QString& name, quint64 id)
    {
        // Only EXPECT checks are possible in this function, as the ASSERT macros need a void
        // return type. A failed step is therefore reported and the rest still runs.
        QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
        photo = photo.convertToFormat(QImage::Format_RGB888);
        EXPECT_TRUE(writeTiff(folderPath + QLatin1Char('/') + name, photo));
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        row.camera = BString("GenericTiff");
        row.fileWidth = photo.width();
        row.fileHeight = photo.height();
        assets->masterTable.updateItem(row);
        // The master is let go, fetched by the same name and run a second time, now with the
        // camera and file size already in its table row.
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        masters.append(m);
        // Each call uses two ids, the given one and the next: 500 takes 500 and 501, so another
        // version in the same test must start at 502 or later.
        const DbID vid = m->createVersion(DbID(db, id), DbID(db, id + 1));
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        // The switch is set in a temporary Settings object and reaches the version only through
        // the table rows written below, before the version asset is looked up.
        EXPECT_TRUE(settings.layerByID(0)->options->setBool(OptionId::kLvenabled, 0, true, false));
        settings.toSettingsItems(rows, vid, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(vid)));
    }

    // One pass of the statistics' task, as the scheduler runs it.
    static int runOnce(const AssetPtr<LumivantAsset>& a)
    {
        const TMReturnStatus s = a->run();
        // A run may hand back a list whose lock is still to be released; it is released here, as
        // only the status is of use to the test.
        if (s.list)
            s.list->lock()->unlock();
        return s.status;
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    QList<AssetPtr<ImageMasterAsset>> masters;
    // GoogleTest calls TearDown even when SetUp stops at its assertion, before the sizes are
    // saved, so these need usable values from the start.
    int savedW = 256, savedH = 256;
};

// The test calls run itself instead of leaving it to a scheduler, which lets it place the settings
// change exactly between two passes.
TEST_F(LumivantRevision, AChangeBetweenChoosingTheTilesAndMeasuringMeasuresNothing)
{
    const int correction = Pipe::instance()->filter(QStringLiteral("Lumivant"))->step();
    const AssetPtr<VersionAsset> v = versionOf(QStringLiteral("changed.tif"), 500);
    ASSERT_FALSE(v.isNull());
    ASSERT_EQ(waitFor(v.get()), 0);
    ASSERT_EQ(waitFor(v->imageMaster().get()), 0);
    AssetPtr<LumivantAsset> statistics(AssetRef(v->lumivant(true)));
    ASSERT_FALSE(statistics.isNull());
    // The statistics are taken from the picture as it enters the correction: with the correction
    // at step 12 they would read step 11.
    ASSERT_EQ(statistics->step(), correction - 1);
    AssetPtr<TileStack> stack = v->tileStack(statistics->mip(), true);
    ASSERT_EQ(waitFor(stack.get()), 0);
    // These references are held to the end of the test, and cover the whole picture at the
    // measured step.
    const QList<AssetPtr<StackTile>> tiles =
        stack->tilesIn(QRect(QPoint(0, 0), stack->sizeAt(statistics->step())), statistics->step());
    ASSERT_GT(tiles.size(), 1);

    // The first pass chooses the tiles and waits for them.
    ASSERT_EQ(runOnce(statistics), TMReturnStatus::Blocked);
    for (const AssetPtr<StackTile>& t : tiles)
        ASSERT_EQ(waitFor(t.get()), 0);
    // The menu action's change reaches the correction step only: the tiles measured stay current.
    const int before = stack->revision();
    // Only steps from the correction on are affected, so the tiles one step earlier can't show
    // that anything changed. The stack's revision is the one sign of it, which is why both are
    // checked.
    stack->versionSettingsChanged(correction);
    ASSERT_GT(stack->revision(), before);
    for (const AssetPtr<StackTile>& t : tiles)
        ASSERT_TRUE(t->valid());

    // The pass ends as Done, valid and without error, yet with no statistics: a skipped
    // measurement is not a failure.
    ASSERT_EQ(runOnce(statistics), TMReturnStatus::Done);
    EXPECT_EQ(statistics->data().statistics, nullptr) << "a stale stack is not measured";
    EXPECT_TRUE(statistics->valid());
    EXPECT_EQ(statistics->waitList()->error(), 0);

    // The next run chooses its tiles again and measures the stack as it is now.
    statistics->invalidate();
    // Invalidating first is needed because the skipped pass left the asset valid. This run is Done
    // at once, not Blocked, as the tiles it needs are already finished.
    ASSERT_EQ(runOnce(statistics), TMReturnStatus::Done);
    ASSERT_NE(statistics->data().statistics, nullptr);
    EXPECT_EQ(statistics->data().statistics->mapWidth, stack->sizeAt(statistics->step()).width());
    EXPECT_TRUE(statistics->valid());
}

} // namespace
