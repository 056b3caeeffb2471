// The image item's choice of refinement after a settings change, with the preference that
// shows only high-quality previews on and off.
#include "../../../../testsupport/DngFixture.h"
#include "../../../../testsupport/DngTestCamera.h"
#include "../../../Catalogue/tests/CatalogueFixture.h"
#include "../../../Asset/tests/TestAssets.h"
#include "../../../Settings/tests/SettingsTestSupport.h"

#include "Asset/AssetHub.h"
#include "Browser/SnooperHub.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader/CameraReader.h"
#include "Asset/ReadyWait.h"
#include "Globals/Globals.h"
#include "ICCManager/CGammaLut.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Commands/Commander.h"
#include "Metadata/ExifList.h"
#include "ICCManager/ICCManager.h"
#include "Options/OptionIds.h"
#include "UI/Tools/CroppingItem.h"
#include "UI/Viewer/ImageItem.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "UI/Tools/RedeyeItem.h"
#include "UI/Tools/StraightenTool.h"
#include "UI/Viewer/ViewImage.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionArrays.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Regions/SettingsRegionItem.h"
#include "Regions/PolygonRegion.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "Pipe/Zizevadi.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QThread>

#include <tiffio.h>

#include <cmath>

namespace {

const int kPatch = 24, kColumns = 16, kRows = 8;

// A 16-bit TIFF of 24 x 24 grey patches, patch i (row-major) of value first + i x step.
bool writePatches(const QString& path, int first, int step, int columns = kColumns, int rows = kRows)
{
    const int w = kPatch * columns, h = kPatch * rows;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    std::vector<uint16_t> row(size_t(w) * 3);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                row[size_t(x) * 3 + c] = uint16_t(first + ((y / kPatch) * columns + x / kPatch) * step);
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

QPointF patchCentre(int i) { return QPointF((i % kColumns) * kPatch + kPatch / 2, (i / kColumns) * kPatch + kPatch / 2); }

int stepOf(const char* name) { return Pipe::instance()->filter(QLatin1String(name))->step(); }

class RefinementChoice : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        AssetHub::instance();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        CameraReaderFactory::initialize();
        const QString folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
        // Encoded 16-bit greys from 700 in steps of 2: linear values around 54 to 75.
        ASSERT_TRUE(writePatches(folderPath + QStringLiteral("/patches.tif"), 700, 2));
        version = versionOf(QStringLiteral("patches.tif"), QSize(kPatch * kColumns, kPatch * kRows));
        ASSERT_FALSE(version.isNull());
        scene.addItem(item);
        ASSERT_TRUE(item->setImage(version));
        settings = version->settingsAsset();
        ASSERT_FALSE(settings.isNull());
        bar.setCursorMode(DorrinToolBar::CUR_ZOOM);
        DorrinToolBar::setTop(&bar);
    }

    void TearDown() override
    {
        DorrinToolBar::setTop(nullptr);
        scene.removeItem(item);
        delete item;
        AssetPtr<ImageMasterAsset> m = version.isNull() ? AssetPtr<ImageMasterAsset>() : version->imageMaster();
        version.reset();
        settings.reset();
        for (int i = 0; !m.isNull() && i < 500 && m->isActive(); ++i)
            QThread::msleep(10);
        Catalogue::TearDown();
    }

    AssetPtr<VersionAsset> versionOf(const QString& name, QSize size, const char* camera = "GenericTiff")
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        row.camera = BString(camera);
        row.fileWidth = size.width();
        row.fileHeight = size.height();
        assets->masterTable.updateItem(row);
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        const DbID vid = m->createVersion(DbID(db, 77), DbID(db, 78));
        QMultiMap<int, NewSettingsItem> rows;
        Settings s(true);
        s.toSettingsItems(rows, vid, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(vid)));
        AutoUser user;
        EXPECT_EQ(v->waitBlock(user), 0);
        return v;
    }

    // A press (or another event) of a button at an item position, in a cursor mode.
    bool press(DorrinToolBar::cursorModes mode, QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        bar.setCursorMode(mode);
        QGraphicsSceneMouseEvent e(QEvent::GraphicsSceneMousePress);
        e.setButton(button);
        e.setButtons(button);
        e.setPos(at);
        e.setScenePos(item->mapToScene(at));
        e.setAccepted(false);
        scene.sendEvent(item, &e);
        return e.isAccepted();
    }

    const SettingsChangedCmd* lastCommand() const
    {
        Commander* c = Commander::instance();
        return c->count() > 0 ? dynamic_cast<const SettingsChangedCmd*>(c->command(c->count() - 1)) : nullptr;
    }

    int luminanceAt(int patch)
    {
        float r, g, b;
        item->sampleSpot(patchCentre(patch), stepOf("SpatialDistortion"), r, g, b);
        return qRound(0.299 * r + 0.587 * g + 0.114 * b);
    }

    // Adds region layers (and makes `current` the current layer) in the settings asset.
    void addLayers(const QList<int>& ids, int current)
    {
        QMutexLocker lock(settings->dataLock());
        for (int id : ids) {
            auto* layer = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
            layer->layerId = id;
            layer->layerPos = id == Settings::kHealCloneLayerId ? 99 : id;
            settings->settings.addLayer(layer);
        }
        settings->settings.curLayer = current;
    }

    QGraphicsScene scene;
    ImageItem* item = new ImageItem;
    DorrinToolBar bar;
    AssetPtr<PathAsset> folder;
    AssetPtr<VersionAsset> version;
    AssetPtr<SettingsAsset> settings;
};


// With "only high-quality previews" on, every change of the picture's options skips the
// refinement pass, a fast one too; with it off only the slow options do.
TEST_F(RefinementChoice, OnlyHighQualityPreviewsSkipTheRefinementOfEveryChange)
{
    const bool made = !globals;
    if (made)
        globals = new Globals;
    const bool was = globals->doOnlyShowHighQualityPreviews;
    using namespace OptionId;
    const struct {
        bool highQualityOnly;
        int id;
        bool skips;
    } cases[] = {{true, kExposureval, true}, {true, kKelvin, true},        {true, kNewsharpen, true},
                 {false, kExposureval, false}, {false, kKelvin, false}, {false, kNewsharpen, true}};
    ASSERT_NE(item->viewImage(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "high quality only " << c.highQualityOnly << ", option " << c.id);
        globals->doOnlyShowHighQualityPreviews = c.highQualityOnly;
        item->viewImage()->skipRefinement = false;
        Settings change(true);
        OptionList* options = change.layerByID(0)->options;
        if (!options->setInt(c.id, 0, 1, false) && !options->setDouble(c.id, 0, 1, false))
            options->setBool(c.id, 0, true, false);
        ASSERT_TRUE(options->contains(c.id, 0));
        item->settingsChanged(settings, version, &change, false);
        EXPECT_EQ(item->viewImage()->skipRefinement, c.skips);
    }
    globals->doOnlyShowHighQualityPreviews = was;
    item->viewImage()->skipRefinement = false;
    if (made) {
        delete globals;
        globals = nullptr;
    }
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Deliver the notices the workers posted last, while the application still runs.
    QThread::msleep(200);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return result;
}
