// A version's exposure tables: one per layer position, built once for every tile of a render and
// for the renders of later snapshots of the same values, replaced for one layer when its values
// change; and table requests beside layers added to and taken out of the live settings, which
// the ThreadSanitizer stage runs.
#include "../../Pipe/tests/FilterTestSupport.h"

#include "Asset/AssetManager.h"
#include "Asset/ExposureLutAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Commands/SettingsLayerCommands.h"
#include "Metadata/ExifList.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Pipe/ExposureFilter.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"

#include "../../Catalogue/tests/CatalogueFixture.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace filtertest;

namespace {

// The exposure filter of the pipe, noting every table its tiles are given.
class RecordingExposure : public ExposureFilter
{
public:
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override
    {
        QList<BaseAssetPtr> list = ExposureFilter::prerequisites(ps, pipe, tile);
        QMutexLocker lock(&m_lock);
        m_tiles.insert(quint64(quint32(tile.x())) << 32 | quint32(tile.y()));
        for (const BaseAssetPtr& p : list)
            if (dynamic_cast<ExposureLutAsset*>(p.asset()))
                m_tables.append(p); // held: a freed table's address could come back for a new one
        return list;
    }
    QSet<ExposureLutAsset*> tables()
    {
        QMutexLocker lock(&m_lock);
        QSet<ExposureLutAsset*> out;
        for (const BaseAssetPtr& p : m_tables)
            out.insert(static_cast<ExposureLutAsset*>(p.asset()));
        return out;
    }
    int tiles()
    {
        QMutexLocker lock(&m_lock);
        return m_tiles.size();
    }

private:
    QMutex m_lock;
    QList<BaseAssetPtr> m_tables;
    QSet<quint64> m_tiles;
};

// A version whose snapshot the test sets: each render takes the one current when it starts.
class SnapshotVersion : public VersionAsset
{
public:
    explicit SnapshotVersion(CameraReader* reader)
        : VersionAsset(BaseAssetPtr(), testAllocator(), DbID()), m_readerAsset(new TestReaderAsset(reader))
    {
    }
    bool valid() override { return true; }
    BString readerName() override { return BString("GenericTiff"); }
    BaseAssetPtr cameraReaderAsset() override { return m_readerAsset; }
    AssetPtr<ImageMasterAsset> imageMaster() override { return AssetPtr<ImageMasterAsset>(); }
    ProcessingSettings* processingSettingsAcquire() override { return current; }
    void processingSettingsRelease(ProcessingSettings*) override {}

    ProcessingSettings* current = nullptr;

private:
    BaseAssetPtr m_readerAsset;
};

// Main layer: contrast; layer 1 (no regions, so everywhere): a black point. Both need tables.
void fillTwoLayers(ProcessingSettings& ps, double blackPoint)
{
    addLayer(ps, 0, 0)->options->setInt(OptionId::kCont, 0, 20, false);
    addLayer(ps, 1, 1)->options->setDouble(OptionId::kBlackPoint, 0, blackPoint, false);
}

class ExposureTables : public ::testing::Test
{
protected:
    void SetUp() override { ensureEnvironment(); }
};

} // namespace

TEST_F(ExposureTables, TwoLayersBuildTwoTablesForEveryTileAndEveryLaterSnapshotOfTheSameValues)
{
    TestReader reader;
    TileSize::s_width = TileSize::s_height = 256;
    ImagePipeline* pipe = pipetest::newKeptPipe();
    const Plane3 plane = gradient(10 * 256 - 7, 5 * 256 - 9); // 50 tiles
    pipe->addFilter(new PlaneSource(plane), ImagePipeline::Last);
    auto* exposure = new RecordingExposure;
    pipe->addFilter(exposure, ImagePipeline::Last);
    pipe->numberSteps();
    auto* version = new SnapshotVersion(reader.reader.get());
    AssetPtr<VersionAsset> held(version);

    auto render = [&](ProcessingSettings* snapshot) {
        version->current = snapshot;
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, held, 0, true));
        Plane3 out(plane.w, plane.h);
        int error = 0;
        EXPECT_TRUE(pipetest::renderAll(*stack, out, &error)) << "error " << error;
    };

    ProcessingSettings first;
    fillTwoLayers(first, 10);
    render(&first);
    EXPECT_EQ(exposure->tiles(), 50);
    QSet<ExposureLutAsset*> built = exposure->tables();
    ASSERT_EQ(built.size(), 2) << "one table per layer, shared by the tiles";
    ExposureLutAsset* mainTable = nullptr;
    for (ExposureLutAsset* t : built)
        if (t->isIdentical(first.layerByID(0), reader.reader.get(), false))
            mainTable = t;
    ASSERT_NE(mainTable, nullptr);
    for (ExposureLutAsset* t : built) {
        EXPECT_TRUE(t->valid());
        if (t != mainTable) {
            EXPECT_TRUE(t->isIdentical(first.layerByID(1), reader.reader.get(), false));
        }
    }

    // A later snapshot is a new copy of the same values: the tables built are used again.
    ProcessingSettings second(&first);
    render(&second);
    EXPECT_EQ(exposure->tables(), built);

    // Layer 1's black point changes: only its table is built again.
    ProcessingSettings third;
    fillTwoLayers(third, 30);
    render(&third);
    const QSet<ExposureLutAsset*> now = exposure->tables();
    EXPECT_EQ(now.size(), 3);
    EXPECT_TRUE(now.contains(mainTable));
    for (ExposureLutAsset* t : now - built)
        EXPECT_TRUE(t->isIdentical(third.layerByID(1), reader.reader.get(), false));
}

// ---------------------------------------------------------------- beside layer changes

namespace {
const QString kPhotos = QStringLiteral(LMV_TESTDATA_DIR "/photos/");

class CatalogueVersion : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        ExifList::buildFactoryDefaults();
        ensureEnvironment();
        CameraReaderFactory::initialize();
        const QString folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        ASSERT_TRUE(QFile::copy(kPhotos + QStringLiteral("chelsea_orient6.jpg"), folderPath + "/IMG_0001.JPG"));
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        ASSERT_FALSE(folder.isNull());
        AutoUser user;
        folder->waitBlock(user);
        master = AssetPtr<ImageMasterAsset>(assets->getAsset(BString("IMG_0001.JPG"), "Master", folder->dbId()));
        ASSERT_FALSE(master.isNull());
        ASSERT_EQ(master->runInline(), 0);
        id = master->createVersion(DbID(db, 77), DbID(db, 78));
        // Stored settings of two layers that need tables.
        ProcessingSettings stored;
        fillTwoLayers(stored, 10);
        QMultiMap<int, NewSettingsItem> rows;
        stored.toSettingsItems(rows, id, true, nullptr);
        ASSERT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        version = AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
        ASSERT_FALSE(version.isNull());
    }
    void TearDown() override
    {
        version = AssetPtr<VersionAsset>();
        master = AssetPtr<ImageMasterAsset>();
        folder = AssetPtr<PathAsset>();
        Catalogue::TearDown();
    }

    AssetPtr<PathAsset> folder;
    AssetPtr<ImageMasterAsset> master;
    DbID id;
    AssetPtr<VersionAsset> version;
};
} // namespace

TEST_F(CatalogueVersion, TableRequestsBesideLayersAddedAndTakenOutKeepTheirTwoTables)
{
    ProcessingSettings* snapshot = version->processingSettingsAcquire();
    ASSERT_NE(snapshot, nullptr);
    SettingsLayer* mainLayer = snapshot->layerByID(0);
    SettingsLayer* layer = snapshot->layerByID(1);
    ASSERT_NE(mainLayer, nullptr);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->layerPos, 1);
    TestReader reader;

    constexpr int kRounds = 300;
    std::atomic<bool> go{false};
    std::vector<BaseAssetPtr> given; // held, so that each table keeps its address
    given.reserve(2 * kRounds);
    std::thread render([&] {
        while (!go.load()) {
        }
        for (int i = 0; i < kRounds; ++i)
            for (SettingsLayer* l : {mainLayer, layer})
                given.push_back(version->exposureLut(l, reader.reader.get(), false));
    });
    go.store(true);
    for (int i = 0; i < kRounds; ++i) {
        // As the layer panel does: an empty layer added on top, then taken out by undo.
        AddSettingsLayer add;
        add.versions << id;
        ASSERT_TRUE(add.redo());
        ASSERT_TRUE(add.undo());
    }
    render.join();

    QSet<Asset*> distinct;
    for (const BaseAssetPtr& p : given)
        distinct.insert(p.asset());
    EXPECT_EQ(distinct.size(), 2);
    EXPECT_EQ(version->settingsAsset()->settings.layers.size(), 2) << "every added layer was taken out";
    version->processingSettingsRelease(snapshot);
}
