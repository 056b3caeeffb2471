// A plug-in built against the kit at work in the main pipe and on a catalogue version: its
// filters run on every tile of a developed photograph, its option round-trips through XMP, the
// built-in histogram data equals the histogram asset's, plug-in data that asks to run again, the
// invalidation of data, the hub's hot-version signal and a settings change as one undo step.
#include "../../../testsupport/DngFixture.h" // first: it has a function named like a Qt macro

#include "Asset/AssetManager.h"
#include "Plugins/CameraFileData.h"
#include "Utilities/Image/BImage.h"
#include "Commands/Commander.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/CameraReaderAsset.h"
#include "Globals/Globals.h"
#include "Asset/HistogramAsset.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Plugins/kit/PluginData_0.h"
#include "Plugins/PluginImageImpl.h"
#include "Plugins/kit/PluginViews_0.h"
#include "Asset/PluginDataAsset.h"
#include "Plugins/PluginFileData.h"
#include "Plugins/BuiltinPlugin.h"
#include "Plugins/PluginHubImpl.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include "../../Asset/tests/TestAssets.h"
#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"
#include "../../Globals/tests/XdgSandbox.h"
#include "kit/KitTestState.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QThread>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Writes an 8-bit RGB TIFF in a single strip. The image must be in Format_RGB888, because rows are
// handed over as they lie in memory, three bytes a pixel; QImage's padding at the end of a row is
// not read. Stops at the first row that fails and returns false.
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
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(image.height()));
    bool ok = true;
    for (int y = 0; y < image.height() && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<uchar*>(image.constScanLine(y)), uint32_t(y), 0) == 1;
    TIFFClose(tif);
    return ok;
}

// Waits for an asset and returns its final code; the tests take 0 as success. Code 1018 means wait
// again, here at most 20 times with a new AutoUser each round. An asset still not finished after
// that returns 1018, so a comparison with 0 fails.
int waitFor(Asset* a)
{
    int code = 1018;
    for (int i = 0; i < 20 && code == 1018; ++i) {
        AutoUser user;
        code = a->waitBlock(user);
    }
    return code;
}

// The plug-in manager of the process: the kit plug-in loaded from a bundle before the main pipe
// and the option table are built.
PluginManager* processManager()
{
    // The initialiser runs on the first call only, and the manager is never deleted: all tests
    // share one loaded plug-in and one set of its counters.
    static PluginManager* manager = [] {
        // Static as well, so the folder with the loaded library stays on disk until the program
        // ends.
        static QTemporaryDir bundles;
        const QString bundle = bundles.path() + QStringLiteral("/Kit.kvplugin");
        QDir().mkpath(bundle + QStringLiteral("/lib"));
        // The library is copied to the very place the manifest names below, lib/kit.so inside the
        // bundle.
        QFile::copy(QStringLiteral(KIT_TEST_PLUGIN), bundle + QStringLiteral("/lib/kit.so"));
        PluginFileData m;
        m.setName(QStringLiteral("Kit"));
        m.setIdentifier(QStringLiteral("org.kit"));
        m.setLinuxLibFile(QStringLiteral("lib/kit.so"));
        m.save(bundle);
        // A data-only camera module adding a model to the DNG family.
        const QString cameras = bundles.path() + QStringLiteral("/cameras/KitCam.kvcamera");
        QDir().mkpath(cameras);
        CameraFileData camera;
        camera.setModelNameProperty(QStringLiteral("KitCam X1"));
        camera.setMakerProperty(QStringLiteral("Kitmaker"));
        camera.setBlackProperty(QStringLiteral("100,512"));
        camera.setWhiteProperty(QStringLiteral("100,16000"));
        camera.setThresholdProperty(QStringLiteral("100,0"));
        camera.setExposureBiasValuesProperty(QStringLiteral("100,0"));
        camera.setCameraProfilesProperty(QStringLiteral("100,Kit.icc"));
        // The reader family this model joins; versionOf gets the same name for the DNG photograph.
        camera.setQualNameProperty(QStringLiteral("DngReader"));
        camera.setExtensionProperty(QStringLiteral(".DNG"));
        camera.setExtension1Property(QStringLiteral("NONE"));
        camera.setHasBinaryProperty(false);
        camera.save(cameras);
        auto* created = new PluginManager; // registers the reader families
        created->loadPluginsInFolder(bundles.path());
        created->loadCamerasInFolder(bundles.path() + QStringLiteral("/cameras"));
        // Comes after both folders are loaded, so that the kit's filters are known when the stages
        // are set up.
        created->initPipeStages();
        return created;
    }();
    return manager;
}

// Gives the plug-in's own counters and flags. They belong to the copy of the library the manager
// loaded from the bundle, so that file name is used. A second QLibrary on the same file shares the
// loaded library, and its destructor doesn't unload it.
KitTestState* kitState()
{
    // The plug-in is looked up as "KitTest", not by the manifest's name "Kit". SetUp has already
    // made sure that the lookup isn't null.
    QLibrary library(processManager()->lib(QStringLiteral("KitTest"))->fileName());
    return reinterpret_cast<KitTestState* (*)()>(library.resolve("kitTestState"))();
}

// Adds to the catalogue fixture the kit plug-in, a folder for photographs and small tiles.
// Plug-in, hub, pipe and commander live on from test to test, so tests compare counters with a
// value read beforehand and leave no version hot.
class PluginRuntime : public Catalogue
{
protected:
    void SetUp() override
    {
        // Made only when there are none yet, so later tests reuse what they find.
        if (!globals)
            globals = new Globals;
        globals->pluginManager = processManager();
        ASSERT_NE(globals->pluginManager->lib(QStringLiteral("KitTest")), nullptr);
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        CameraReaderFactory::initialize();
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        // The folder asset has to be ready first: versionOf looks up masters by its database id.
        folder->waitBlock(user);
        // The tile size is a setting of the whole process, so it is kept for TearDown to put back.
        savedW = TileSize::s_width;
        savedH = TileSize::s_height;
        // Small tiles split the test photograph into several, which the test of the tile filters
        // insists on.
        TileSize::s_width = TileSize::s_height = 256;
    }

    void TearDown() override
    {
        // No version stays hot: the hub would otherwise go on pointing at a version of a catalogue
        // that is about to be taken down.
        PluginHubImpl::instance()->doHotnessChanged(AssetPtr<VersionAsset>());
        // Waits until no master, nor its EXIF or camera reader asset, is still at work. Either of
        // the latter two can be null. Only then are the masters released and the catalogue closed,
        // in this order.
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            for (Asset* a : {static_cast<Asset*>(m.get()), m->exifAsset().asset(), m->cameraReaderAsset().asset()})
                while (a && a->isActive())
                    QThread::msleep(1);
        masters.clear();
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
        Catalogue::TearDown();
    }

    // `rotation`: the version's rotation setting in degrees (0: none).
    AssetPtr<VersionAsset> version(quint64 id, double rotation = 0)
    {
        QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
        photo = photo.convertToFormat(QImage::Format_RGB888);
        // The id is part of the file name, so versions with different ids in one test come from
        // different photographs.
        const QString name = QStringLiteral("coffee%1.tif").arg(id);
        EXPECT_TRUE(writeTiff(folderPath + QLatin1Char('/') + name, photo));
        return versionOf(name, "GenericTiff", photo.size(), id, rotation);
    }

    // Enters a file already lying in the folder as a version: the master runs, its row gets camera
    // and size, the master runs anew, and then the version and its settings rows are written.
    // Needs the folder asset from SetUp. `camera` names the reader, such as "GenericTiff" or
    // "DngReader".
    AssetPtr<VersionAsset> versionOf(const QString& name, const char* camera, QSize size, quint64 id,
                                     double rotation = 0)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        row.camera = BString(camera);
        row.fileWidth = size.width();
        row.fileHeight = size.height();
        assets->masterTable.updateItem(row);
        // The first master worked with the old row. It is let go and fetched again, so that the
        // second run starts from the camera and size just written.
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        // Kept so that TearDown can wait for its work to end.
        masters.append(m);
        const DbID vid = m->createVersion(DbID(db, id), DbID(db, id + 1));
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        // At 0 the option isn't set at all, so the version keeps the default settings.
        if (rotation != 0) {
            EXPECT_TRUE(settings.layerByID(0)->options->setDouble(OptionId::kRotateangle, 0, rotation, false));
        }
        settings.toSettingsItems(rows, vid, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(vid)));
    }

    // The number the plug-in's option group got in this process. Options of the plug-in are
    // addressed by their own id together with this group.
    static int groupId() { return processManager()->lib(QStringLiteral("KitTest"))->groupId; }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    QList<AssetPtr<ImageMasterAsset>> masters;
    // The defaults matter when SetUp stops at an early assertion: TearDown still runs and then
    // restores 256 by 256.
    int savedW = 256, savedH = 256;
};

TEST_F(PluginRuntime, TheFiltersRunOnEveryTileOfADevelopedPhotograph)
{
    Pipe* pipe = Pipe::instance();
    ASSERT_TRUE(pipe->hasFilter(QStringLiteral("KitMark")));
    const int mark = pipe->filter(QStringLiteral("KitMark"))->step();
    // Exactly one step lies between KitMark and Curves.
    EXPECT_EQ(pipe->filter(QStringLiteral("Curves"))->step(), mark + 2);
    EXPECT_EQ(PluginHubImpl::instance()->step(QStringLiteral("KitMark")), mark);
    EXPECT_EQ(PluginHubImpl::instance()->filterNameForStep(mark), QStringLiteral("KitMark"));

    const AssetPtr<VersionAsset> v = version(100);
    ASSERT_FALSE(v.isNull());
    AssetPtr<TileStack> stack = v->tileStack(0, true);
    ASSERT_FALSE(stack.isNull());
    // The counters have been running since the plug-in was loaded, so only their growth from here
    // on says anything about this test.
    const int before = kitState()->tileRuns.loadAcquire();
    const int layersBefore = kitState()->layerRuns.loadAcquire();
    const int last = stack->lastStep();
    // All tiles that cover the whole image at the last step, whose development passes through the
    // plug-in's steps.
    QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(QPoint(0, 0), stack->sizeAt(last)), last);
    ASSERT_GT(tiles.size(), 1);
    // Every tile is asked for before the first wait, rather than one after the other.
    for (const AssetPtr<StackTile>& t : tiles)
        t->validate();
    for (const AssetPtr<StackTile>& t : tiles)
        ASSERT_EQ(waitFor(t.get()), 0);
    // At least one run per tile: with 6 tiles the counter has to grow by 6 or more. More runs are
    // allowed, fewer would mean that a tile went past the filter.
    EXPECT_GE(kitState()->tileRuns.loadAcquire() - before, tiles.size());
    EXPECT_GE(kitState()->layerRuns.loadAcquire() - layersBefore, tiles.size()); // the layer filter, main layer
    QList<AssetPtr<StackTile>> marked = stack->tilesIn(QRect(QPoint(0, 0), stack->sizeAt(mark)), mark);
    ASSERT_EQ(marked.size(), tiles.size());
    for (const AssetPtr<StackTile>& t : marked) {
        ASSERT_EQ(waitFor(t.get()), 0);
        ASSERT_EQ(t->step(), mark);
        const BImage* image = t->image();
        ASSERT_NE(image, nullptr);
        // Reads the first 16-bit value of the tile's first row. At the KitMark step it must be
        // 12345 in every tile, whatever the photograph shows there.
        EXPECT_EQ(reinterpret_cast<const uint16_t*>(image->rowTable[0])[0], 12345) << t->column() << "," << t->row();
        // The plug-ins' view of the tile: made once, kept, and reading the tile's own values.
        PluginTile_0* view = t->proxy();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(t->proxy(), view);
        EXPECT_EQ(view->col(), t->column());
        EXPECT_EQ(view->row(), t->row());
        EXPECT_EQ(view->x(), t->x());
        EXPECT_EQ(view->y(), t->y());
        EXPECT_EQ(view->step(), mark);
        EXPECT_EQ(view->activeSize(), t->activeSize());
        EXPECT_EQ(view->image(), static_cast<PluginImage_0*>(image->getProxy()));
    }
}

// A plug-in asks its pipe settings for the image's size and transform after any step, at its own
// mip level or another: each step answers as the stack at that level does, a step outside the
// pipe answers an empty size and no transform.
TEST_F(PluginRuntime, ThePipeSettingsAnswerEveryStepOfThePipeAndNoOther)
{
    // The 90 degree rotation gives the stack a transform other than identity; without it the
    // comparisons below could pass on default values.
    const AssetPtr<VersionAsset> v = version(110, 90);
    ASSERT_FALSE(v.isNull());
    const AssetPtr<TileStack> full = v->tileStack(0, true);
    const AssetPtr<TileStack> half = v->tileStack(1, true);
    ASSERT_FALSE(full.isNull());
    ASSERT_FALSE(half.isNull());
    const PluginPipeSettings_0* view = full->pipeSettings().proxy();
    ASSERT_NE(view, nullptr);
    const int steps = full->stepCount();
    ASSERT_GT(steps, 2);
    ASSERT_FALSE(full->sizeAt(steps - 1).isEmpty());
    // These checks make sure that the two levels really differ and hold real values. Otherwise a
    // view that ignored the level asked for would go unnoticed.
    ASSERT_NE(half->sizeAt(steps - 1), full->sizeAt(steps - 1));
    ASSERT_FALSE(half->transformAt(steps - 1).isIdentity()) << "the rotation moves the pixels";
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE(step);
        // Level -1 stands for the view's own level. The view comes from the level 0 stack, so -1
        // and 0 must give the same answer, while 1 must answer as the half stack does.
        EXPECT_EQ(view->size(step, -1), full->sizeAt(step)) << "its own level";
        EXPECT_EQ(view->size(step, 0), full->sizeAt(step));
        EXPECT_EQ(view->size(step, 1), half->sizeAt(step)) << "another level";
        EXPECT_EQ(view->transform(step, -1), full->transformAt(step));
        EXPECT_EQ(view->transform(step, 1), half->transformAt(step));
    }
    // Valid steps run from 0 to steps - 1, so these are the one just before the range and the
    // first two behind it.
    for (const int step : {-1, steps, steps + 1}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(view->size(step, -1), QSize());
        EXPECT_EQ(view->transform(step, 1), QTransform());
    }
}

TEST_F(PluginRuntime, ADngOfTheCameraModulesModelDevelops)
{
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
    // Model and maker are the ones declared by the camera module that processManager wrote, so the
    // file calls for that module.
    o.model = QStringLiteral("KitCam X1");
    o.make = QStringLiteral("Kitmaker");
    DngFixture::Result r;
    ASSERT_TRUE(DngFixture::write(folderPath + QStringLiteral("/kit.dng"), o, r));
    const AssetPtr<VersionAsset> v = versionOf(QStringLiteral("kit.dng"), "DngReader", QSize(o.cropWidth, o.cropHeight), 500);
    ASSERT_FALSE(v.isNull());
    AssetPtr<TileStack> stack = v->tileStack(0, true);
    ASSERT_FALSE(stack.isNull());
    const int last = stack->lastStep();
    // The developed image has the size of the DNG's crop, the same size that was entered in the
    // master's row.
    EXPECT_EQ(stack->sizeAt(last), QSize(o.cropWidth, o.cropHeight));
    QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(QPoint(0, 0), stack->sizeAt(last)), last);
    ASSERT_FALSE(tiles.isEmpty());
    for (const AssetPtr<StackTile>& t : tiles)
        t->validate();
    for (const AssetPtr<StackTile>& t : tiles) {
        ASSERT_EQ(waitFor(t.get()), 0);
        ASSERT_NE(t->image(), nullptr);
    }
}

TEST_F(PluginRuntime, ThePluginOptionCarriesItsGroupThroughXmp)
{
    EXPECT_TRUE(kitState()->optionAdded);
    Settings settings(true);
    // Option 1 of the plug-in's group gets 9, a value to recognise after the round trip.
    ASSERT_TRUE(settings.layerByID(0)->options->setInt(1, groupId(), 9, false));
    XQString text;
    ASSERT_TRUE(settings.writeToString(text));
    const QString xml = QString::fromUtf8(text.c_str());
    EXPECT_TRUE(xml.contains(QStringLiteral("KitGroup"))) << xml.toStdString();
    // Read into a fresh object, so the 9 can only have come from the text.
    Settings read(false);
    ASSERT_TRUE(read.readFromString(text));
    ASSERT_NE(read.layerByID(0), nullptr);
    bool found = false;
    EXPECT_EQ(read.layerByID(0)->options->getInt(1, groupId(), found), 9);
    // Tells a stored value from a fallback: `found` is set only when the option is present.
    EXPECT_TRUE(found);
}

TEST_F(PluginRuntime, PluginDataRunsAgainUntilCompleteAndIsDroppedOnInvalidation)
{
    const AssetPtr<VersionAsset> v = version(200);
    AssetPtr<PluginDataAsset> data(AssetRef(v->pluginData()));
    ASSERT_FALSE(data.isNull());
    EXPECT_TRUE(data->wrapper(QStringLiteral("KitTest")).isNull()); // no colon
    // A name consists of plug-in, colon and data. An unknown plug-in or unknown data gives null,
    // just as a missing colon does.
    EXPECT_TRUE(data->wrapper(QStringLiteral("Nobody:counter")).isNull());
    EXPECT_TRUE(data->wrapper(QStringLiteral("KitTest:nothing")).isNull());
    const int before = kitState()->dataRuns.loadAcquire();
    AssetPtr<PluginDataWrapperAsset> w = data->wrapper(QStringLiteral("KitTest:counter"));
    ASSERT_FALSE(w.isNull());
    // Asking again while the data is kept gives the same wrapper and doesn't start a second one.
    EXPECT_EQ(data->wrapper(QStringLiteral("KitTest:counter")), w);
    EXPECT_EQ(waitFor(w.get()), 0);
    EXPECT_TRUE(w->valid());
    // Three runs for one request: the data asks twice to be run again and is complete after the
    // third.
    EXPECT_EQ(kitState()->dataRuns.loadAcquire() - before, 3);

    QSignalSpy deleted(data.get(), &PluginDataAsset::pluginDataDeleted);
    const int mark = Pipe::instance()->filter(QStringLiteral("KitMark"))->step();
    data->invalidate(mark + 1); // later than the data's step: nothing goes
    EXPECT_EQ(deleted.count(), 0);
    // Data is dropped when its step is at or after the one given. The counter's step is that of
    // KitMark, so mark + 1 spares it and mark removes it.
    data->invalidate(mark);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).value<QList<QString>>(), QList<QString>{QStringLiteral("KitTest:counter")});
    // `w` still holds the old wrapper, so its address can't have been used again and the
    // comparison really shows a new one.
    EXPECT_NE(data->wrapper(QStringLiteral("KitTest:counter")), w);
}

// Data whose run fails ends with the failure's code and stays invalid, and is still reported
// as completed.
TEST_F(PluginRuntime, FailedPluginDataEndsWithItsErrorAndStaysInvalid)
{
    const AssetPtr<VersionAsset> v = version(200);
    AssetPtr<PluginDataAsset> data(AssetRef(v->pluginData()));
    ASSERT_FALSE(data.isNull());
    // The spy is in place before the data is asked for, so the report can't be missed however soon
    // the run ends.
    QSignalSpy completed(data.get(), &PluginDataAsset::pluginDataCompleted);
    const int before = kitState()->dataRuns.loadAcquire();
    AssetPtr<PluginDataWrapperAsset> w = data->wrapper(QStringLiteral("KitTest:failing"));
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(waitFor(w.get()), PluginDataWrapperAsset::kDataFailed);
    EXPECT_FALSE(w->valid());
    // A failure is final: one run, where the counter data is run three times.
    EXPECT_EQ(kitState()->dataRuns.loadAcquire() - before, 1);
    // The report arrives through the event loop, which has to be turned by hand because no
    // application loop runs in a test.
    while (completed.count() < 1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(completed.at(0).at(0).toString(), QStringLiteral("KitTest:failing"));
}

// A settings panel made from the plug-in's own form is handed to that plug-in; panels of no
// plug-in, or of one not loaded, go to none.
TEST_F(PluginRuntime, ThePluginsSettingsPanelIsHandedToIt)
{
    ASSERT_NE(PluginHubImpl::instance(), nullptr);
    const int before = kitState()->toolWidgets.loadAcquire();
    QWidget own, plain, foreign;
    // The hub finds the plug-in by this property of the widget. `plain` has none, and `foreign`
    // names one that isn't loaded.
    own.setProperty("DORRIN_PLUGIN_NAME", QStringLiteral("KitTest"));
    foreign.setProperty("DORRIN_PLUGIN_NAME", QStringLiteral("Nobody"));
    PluginHubImpl::instance()->settingWidgetCreated(&plain);
    PluginHubImpl::instance()->settingWidgetCreated(&foreign);
    // A null widget is accepted and ignored.
    PluginHubImpl::instance()->settingWidgetCreated(nullptr);
    EXPECT_EQ(kitState()->toolWidgets.loadAcquire(), before);
    PluginHubImpl::instance()->settingWidgetCreated(&own);
    EXPECT_EQ(kitState()->toolWidgets.loadAcquire(), before + 1);
    EXPECT_EQ(kitState()->toolWidget, &own);
}

TEST_F(PluginRuntime, TheBuiltinHistogramEqualsTheHistogramAsset)
{
    const AssetPtr<VersionAsset> v = version(300);
    AssetPtr<PluginDataAsset> data(AssetRef(v->pluginData()));
    // The part after "histogram_" has to be a filter's exact name: an empty one gives null, and so
    // does "curves" in lower case, while "Curves" works.
    EXPECT_TRUE(data->wrapper(QStringLiteral("DorrinBuiltin:histogram_")).isNull());
    EXPECT_TRUE(data->wrapper(QStringLiteral("DorrinBuiltin:histogram_curves")).isNull());
    AssetPtr<PluginDataWrapperAsset> w = data->wrapper(QStringLiteral("DorrinBuiltin:histogram_Curves"));
    ASSERT_FALSE(w.isNull());
    ASSERT_EQ(waitFor(w.get()), 0);
    auto* histogram = dynamic_cast<HistogramData*>(w->data());
    ASSERT_NE(histogram, nullptr);
    // Counts the same version after the same filter by the other path, the asset's, to compare
    // with.
    AssetPtr<HistogramAsset> reference(new HistogramAsset(v, QStringLiteral("Curves"), 4));
    ASSERT_EQ(waitFor(reference.get()), 0);
    const HistogramAssetData& d = reference->data();
    // Without this, two empty histograms would pass as equal.
    EXPECT_GT(histogram->totalSamples(), 0u);
    EXPECT_EQ(histogram->totalSamples(), d.count);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(histogram->redBins()[i], d.bins[0][i]) << i;
        ASSERT_EQ(histogram->lumaBins()[i], d.bins[3][i]) << i;
    }
    // In the asset's arrays 0 is red, 1 green, 2 blue and 3 luma. The checks take different
    // channels in turn, so a mix-up in the mapping would show.
    EXPECT_EQ(histogram->maxGreen(), d.peak[1]);
    EXPECT_EQ(histogram->maxBlueValue(), d.high[2]);
    EXPECT_EQ(histogram->minRedValue(), d.low[0]);

    AssetPtr<PluginDataWrapperAsset> exif = data->wrapper(QStringLiteral("DorrinBuiltin:exiflist"));
    ASSERT_FALSE(exif.isNull());
    EXPECT_EQ(waitFor(exif.get()), 0);
    EXPECT_TRUE(exif->valid());
}

// Before its run, or after a run without a version, the histogram counts nothing.
TEST(BuiltinHistogram, BeforeItsRunItCountsNothing)
{
    // Made directly, without fixture or version, so it can't have counted any image.
    HistogramDataImpl histogram(QStringLiteral("Curves"));
    for (const QVector<unsigned int>* bins :
         {&histogram.redBins(), &histogram.greenBins(), &histogram.blueBins(), &histogram.lumaBins()}) {
        // All 256 bins exist from the start, so a reader may index them before the first run.
        ASSERT_EQ(bins->size(), 256);
        EXPECT_EQ(std::count(bins->begin(), bins->end(), 0u), 256);
    }
    EXPECT_EQ(histogram.totalSamples(), 0u);
    EXPECT_EQ(histogram.maxRed(), 0u);
    EXPECT_EQ(histogram.maxLumaValue(), 0u);
    EXPECT_EQ(histogram.filterName(), QStringLiteral("Curves"));
}

TEST_F(PluginRuntime, TheHubSignalsTheHotVersionAndAChangeIsOneUndoStep)
{
    const AssetPtr<VersionAsset> v = version(400);
    PluginHubImpl* hub = PluginHubImpl::instance();
    int hot = 0, cleared = 0;
    // Starts as a pointer that isn't null and is never followed. Finding null later proves both
    // that the slot ran and that the hub refused the change.
    PluginOptionList_0* inside = reinterpret_cast<PluginOptionList_0*>(1);
    // Ties the connections to this test. The hub outlives it, and slots that refer to local
    // variables must not be called afterwards.
    QObject receiver;
    QObject::connect(hub, &PluginHubImpl::hotnessChanged, &receiver, [&](const PluginImageSettings& options) {
        ++hot;
        EXPECT_GE(options.count(), 1);
        inside = hub->beginSettingsChange(QStringLiteral("inside")); // refused inside the signal
    });
    QObject::connect(hub, &PluginHubImpl::hotnessCleared, &receiver, [&] { ++cleared; });
    Commander::instance()->setHotness(v); // the commander announces it; the hub follows
    QCoreApplication::processEvents();
    // The hub is told directly only if the commander's signal hasn't reached it. Telling it in any
    // case could announce the version twice, and `hot` has to be exactly 1.
    if (hub->hotVersion() != v)
        hub->doHotnessChanged(v);
    EXPECT_EQ(hot, 1);
    EXPECT_EQ(inside, nullptr);

    // The layer starts at -2, so the 0 expected later must have come from the signal.
    int changes = 0, layer = -2;
    using Changed = void (PluginHubImpl::*)(const PluginImageSettings&, const PluginImageSettings&, int);
    // The cast picks the settingsChanged signal with this signature, since the bare name alone
    // would not settle which one is meant.
    QObject::connect(hub, static_cast<Changed>(&PluginHubImpl::settingsChanged), &receiver,
                     [&](const PluginImageSettings&, const PluginImageSettings&, int current) {
                         ++changes;
                         layer = current;
                     });
    const int commands = Commander::instance()->count();
    hub->endSettingChange(); // nothing open: nothing pushed
    EXPECT_EQ(Commander::instance()->count(), commands);
    // Values are collected in the returned list. Only endSettingChange pushes them, as one command
    // bearing this text.
    PluginOptionList_0* change = hub->beginSettingsChange(QStringLiteral("Kit strength"));
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(change->setInt(1, groupId(), 5));
    hub->endSettingChange();
    ASSERT_EQ(Commander::instance()->count(), commands + 1);
    // Commands are counted from 0, so the old count is the index of the new one: with 3 before,
    // the new one is number 3.
    EXPECT_EQ(Commander::instance()->text(commands), QStringLiteral("Kit strength"));
    AssetPtr<SettingsAsset> settings = v->settingsAsset();
    waitFor(settings.get());
    bool found = false;
    EXPECT_EQ(settings->settings.layerByID(0)->options->getInt(1, groupId(), found), 5);
    // The change is announced through the event loop, some time after the command was pushed.
    while (changes == 0) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_GE(changes, 1); // the hot version's change reached the plug-ins
    EXPECT_EQ(layer, 0);

    // A control change lets plug-ins add to the change being made.
    OptionList pending(true);
    QObject::connect(hub, &PluginHubImpl::controlChanged, &receiver,
                     [&](const QString& option, int group, int, const PluginImageSettings&, const PluginOptionList&,
                         PluginOptionList& list) {
                         if (option == QLatin1String("kitstrength"))
                             list.setInt(1, group, 8);
                     });
    // The slot above writes into `pending`, the list passed along, and the caller finds the 8
    // there when the call returns. The version itself still had 5 when it was checked.
    hub->postControlChange(QStringLiteral("kitstrength"), groupId(), settings, &pending);
    EXPECT_EQ(pending.getInt(1, groupId(), found), 8);
    EXPECT_TRUE(found);

    hub->doHotnessChanged(AssetPtr<VersionAsset>());
    // A null version is announced as cleared, not as another change of the hot version.
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(hub->startPluginData(QStringLiteral("KitTest:counter"))); // no hot version
}

// Dropped plug-in data is reported for the hot version alone, once, also after the hot version
// went to another photograph and came back.
TEST_F(PluginRuntime, DroppedDataIsReportedOnceAndOnlyForTheHotVersion)
{
    const AssetPtr<VersionAsset> first = version(500), second = version(501);
    PluginHubImpl* hub = PluginHubImpl::instance();
    QStringList invalid;
    QObject receiver;
    QObject::connect(hub, &PluginHubImpl::pluginDataInvalid, &receiver, [&](const QString& name) { invalid << name; });
    // Going away and back would connect the hub to the first version's data twice if the old
    // connection were kept. Each drop would then be reported twice.
    hub->doHotnessChanged(first);
    hub->doHotnessChanged(second);
    hub->doHotnessChanged(first);
    const int mark = Pipe::instance()->filter(QStringLiteral("KitMark"))->step();
    // Makes the counter data, waits for it and drops it again at its own step. It can be repeated
    // for one version, since a dropped wrapper is made anew on request. A failed ASSERT leaves
    // only the lambda, not the test.
    auto dropData = [&](const AssetPtr<VersionAsset>& v) {
        AssetPtr<PluginDataAsset> data(AssetRef(v->pluginData()));
        ASSERT_FALSE(data.isNull());
        AssetPtr<PluginDataWrapperAsset> w = data->wrapper(QStringLiteral("KitTest:counter"));
        ASSERT_FALSE(w.isNull());
        EXPECT_EQ(waitFor(w.get()), 0);
        QSignalSpy deleted(data.get(), &PluginDataAsset::pluginDataDeleted);
        data->invalidate(mark);
        // The drop itself takes place each time, so an empty `invalid` list means that the hub
        // kept silent and not that nothing happened.
        EXPECT_EQ(deleted.count(), 1);
    };
    dropData(first);
    // One entry in the list: reported, and reported once.
    EXPECT_EQ(invalid, QStringList{QStringLiteral("KitTest:counter")});
    invalid.clear();
    dropData(second);
    EXPECT_TRUE(invalid.isEmpty()) << invalid.join(QLatin1Char(' ')).toStdString();
    // With no version hot, even the first version's data goes without a report.
    hub->doHotnessChanged(AssetPtr<VersionAsset>());
    dropData(first);
    EXPECT_TRUE(invalid.isEmpty()) << "no hot version";
}

} // namespace

// Settings and installation folders live in a sandbox of the program's own.
LMV_XDG_SANDBOX_MAIN
