// The click tools of the image item on a version of a catalogue on disk: the white balance
// refuses a spot of luminance 63 and takes one of 64, the curves points write their arrays, and
// the region tools number, name and refuse regions by layer; the region items' stacking and
// visibility follow the cursor mode; a snooped settings change reaches the item for its version.
// First: its writer has a member named as a Qt keyword.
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
#include "../../Kit/tests/UiDrain.h"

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

class ClickTools : public Catalogue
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
        uidrain::waitFor([&m] { return m.isNull() || !m->isActive(); });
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

// A change holding one of the eleven slow options skips the refinement pass; others do not.
TEST_F(ClickTools, SlowOptionsInAChangeSkipTheRefinement)
{
    ASSERT_FALSE(globals && globals->doOnlyShowHighQualityPreviews);
    using namespace OptionId;
    const struct {
        int id;
        bool skips;
    } cases[] = {{kNewsharpen, true},  {kBnnLstrength, true}, {kBnnEnabled, true},  {kCropon, true},
                 {kCropwidth, true},   {kCropheight, true},   {kCropleft, true},    {kCroptop, true},
                 {kRnEnabled, true},   {kRnThreshold, true},  {kRnLimit, true},     {kExposureval, false},
                 {kKelvin, false},     {kAutorotate, false}};
    ASSERT_NE(item->viewImage(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        item->viewImage()->skipRefinement = false;
        Settings change(true);
        OptionList* options = change.layerByID(0)->options;
        // Whichever type the option has.
        if (!options->setInt(c.id, 0, 1, false) && !options->setDouble(c.id, 0, 1, false))
            options->setBool(c.id, 0, true, false);
        ASSERT_TRUE(change.layerByID(0)->options->contains(c.id, 0));
        item->settingsChanged(settings, version, &change, false);
        EXPECT_EQ(item->viewImage()->skipRefinement, c.skips);
        // Told before the change, nothing is decided yet.
        item->viewImage()->skipRefinement = false;
        item->settingsChanged(settings, version, &change, true);
        EXPECT_FALSE(item->viewImage()->skipRefinement);
    }
}

// A change waits for the item to have painted; a missing master paints its notice without hover.
TEST_F(ClickTools, AChangeWaitsForAPaintAndAMissingMasterStopsHover)
{
    QImage canvas(item->boundingRect().size().toSize(), QImage::Format_RGB32);
    QWidget widget;
    auto paint = [&] {
        QPainter painter(&canvas);
        QStyleOptionGraphicsItem option;
        option.exposedRect = item->boundingRect();
        item->paint(&painter, &option, &widget);
    };
    ASSERT_FALSE(item->paintedSinceChange());
    ReadyWait first(version.get());
    item->assetWantsToChange(version, &first);
    EXPECT_TRUE(item->viewImage()->changePending) << "held until the next paint";
    paint();
    EXPECT_TRUE(item->paintedSinceChange());
    EXPECT_FALSE(item->viewImage()->changePending);
    EXPECT_TRUE(item->acceptHoverEvents());
    ReadyWait second(version.get());
    item->assetWantsToChange(version, &second);
    EXPECT_FALSE(item->viewImage()->changePending) << "painted since: ready at once";

    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    const QString file = dir.path() + QStringLiteral("/photos/patches.tif");
    ASSERT_TRUE(QFile::rename(file, file + ".away"));
    master->fileExistsHint(false);
    uidrain::waitFor([&] { return !master->fileExists(); });
    ASSERT_FALSE(master->fileExists());
    paint();
    EXPECT_FALSE(item->acceptHoverEvents());
    ASSERT_TRUE(QFile::rename(file + ".away", file));
}

// A no-wait pass only prepares the frame: nothing is drawn and the item has not painted yet.
TEST_F(ClickTools, ANoWaitPassDrawsNothing)
{
    QImage canvas(item->boundingRect().size().toSize(), QImage::Format_RGB32);
    canvas.fill(Qt::magenta);
    const QImage blank = canvas;
    QWidget widget;
    auto paint = [&] {
        QPainter painter(&canvas);
        QStyleOptionGraphicsItem option;
        option.exposedRect = item->boundingRect();
        item->paint(&painter, &option, &widget);
    };
    ImageViewportItem viewport;
    item->setImageViewportItem(&viewport);
    viewport.noWaitPaint = true;
    paint();
    EXPECT_EQ(canvas, blank);
    EXPECT_FALSE(item->paintedSinceChange());
    viewport.noWaitPaint = false;
    paint();
    EXPECT_NE(canvas, blank);
    EXPECT_TRUE(item->paintedSinceChange());
    item->setImageViewportItem(nullptr);
}

// The click tool size preference picks the sampled square: sides 16, 12 and 8, each taken with
// both ends, so 17, 13 and 9 pixels a side.
TEST_F(ClickTools, TheClickToolSizeSetsTheSampledSquare)
{
    const bool made = !globals;
    if (made)
        globals = new Globals;
    for (const auto& c : {std::make_pair(0, 17), std::make_pair(1, 13), std::make_pair(2, 9), std::make_pair(5, 9)}) {
        globals->setClickSize(c.first);
        float r = 0, g = 0, b = 0;
        int count = 0;
        item->sampleSpot(patchCentre(kColumns + 1), stepOf("SpatialDistortion"), r, g, b, &count);
        EXPECT_EQ(count, c.second * c.second) << "size " << c.first;
    }
    globals->setClickSize(0);
    if (made) {
        delete globals;
        globals = nullptr;
    }
}

TEST_F(ClickTools, WhiteBalanceRefusesLuminance63AndTakes64)
{
    int dark = -1, light = -1;
    for (int i = 0; i < kColumns * kRows && light < 0; ++i) {
        const int lum = luminanceAt(i);
        if (lum == 63)
            dark = i;
        if (lum == 64)
            light = i;
    }
    ASSERT_GE(dark, 0) << "no patch of luminance 63 (first patch: " << luminanceAt(0) << ")";
    ASSERT_GE(light, 0) << "no patch of luminance 64";

    struct Case
    {
        int patch;
        Qt::MouseButton button;
        bool pushes;
    };
    const Case cases[] = {{dark, Qt::LeftButton, false}, {light, Qt::RightButton, false}, {light, Qt::LeftButton, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "luminance " << luminanceAt(k.patch) << " button " << int(k.button));
        const int before = Commander::instance()->count();
        const bool accepted = press(DorrinToolBar::CUR_WHITE, patchCentre(k.patch), k.button);
        ASSERT_EQ(Commander::instance()->count(), before + (k.pushes ? 1 : 0));
        EXPECT_EQ(accepted, k.pushes);
        if (!k.pushes)
            continue;
        const SettingsChangedCmd* cmd = lastCommand();
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->text, QStringLiteral("Set Click White Balance"));
        ASSERT_NE(cmd->settings, nullptr);
        EXPECT_EQ(cmd->settings->curLayer, 0);
        const SettingsLayer* layer = cmd->settings->layerByID(0);
        ASSERT_NE(layer, nullptr);
        OptionList* o = layer->options;
        bool ok = false;
        const int kelvin = o->getInt(OptionId::kKelvin, 0, ok);
        ASSERT_TRUE(ok);
        for (int id : {93, 91})
            EXPECT_EQ(o->getInt(id, 0, ok), kelvin) << id;
        const int tint = o->getInt(OptionId::kTint, 0, ok);
        for (int id : {94, 92})
            EXPECT_EQ(o->getInt(id, 0, ok), tint) << id;
        EXPECT_EQ(o->getInt(OptionId::kWhitetype, 0, ok), 6);
        EXPECT_TRUE(o->getBool(OptionId::kWhiteauto, 0, ok));
        EXPECT_TRUE(o->getBool(QStringLiteral("hasSettings"), 0, ok));
    }
}

// A grey of a raw file is what the camera saw of its as-shot white: a click on it gives the
// as-shot white balance back, the camera's multipliers being far from 1.
TEST_F(ClickTools, WhiteBalanceOnAGreyOfARawGivesTheAsShotWhiteBack)
{
    ASSERT_TRUE(dngtestcamera::registerOnce());
    DngFixture::Options o;
    QImage grey(o.width, o.height, QImage::Format_RGB888);
    grey.fill(QColor(150, 150, 150));
    o.photo = grey;
    DngFixture::Result written;
    ASSERT_TRUE(DngFixture::write(dir.path() + QStringLiteral("/photos/grey.dng"), o, written));
    AssetPtr<VersionAsset> raw = versionOf(QStringLiteral("grey.dng"), QSize(o.cropWidth, o.cropHeight), "DngReader");
    ASSERT_FALSE(raw.isNull());
    ASSERT_TRUE(item->setImage(raw));
    AssetPtr<CameraReaderAsset> cra = raw->imageMaster()->cameraReaderAsset();
    ASSERT_FALSE(cra.isNull());
    AutoUser user;
    ASSERT_EQ(cra->waitBlock(user), 0);
    CameraReader* reader = cra->cameraReader();
    ASSERT_NE(reader, nullptr);
    float r = 1, g = 1, b = 1;
    reader->getWB(r, g, b, 8);
    ASSERT_GT(std::fabs(r / g - 1), 0.3) << r << " " << g << " " << b;
    ASSERT_GT(std::fabs(b / g - 1), 0.2) << r << " " << g << " " << b;
    int kelvin = 0, tint = 0;
    reader->calcTemp(r, g, b, &kelvin, &tint);

    const int before = Commander::instance()->count();
    ASSERT_TRUE(press(DorrinToolBar::CUR_WHITE, QPointF(o.cropWidth / 2, o.cropHeight / 2)));
    ASSERT_EQ(Commander::instance()->count(), before + 1);
    const SettingsChangedCmd* cmd = lastCommand();
    ASSERT_NE(cmd, nullptr);
    ASSERT_NE(cmd->settings, nullptr);
    OptionList* set = cmd->settings->layerByID(0)->options;
    bool ok = false;
    EXPECT_NEAR(set->getInt(OptionId::kKelvin, 0, ok), kelvin, 50) << "as shot: " << kelvin;
    EXPECT_NEAR(set->getInt(OptionId::kTint, 0, ok), tint, 3) << "as shot: " << tint;

    AssetPtr<ImageMasterAsset> m = raw->imageMaster();
    item->setImage(version);
    raw.reset();
    cra.reset();
    uidrain::waitFor([&m] { return m.isNull() || !m->isActive(); });
}

int2Array curve(std::initializer_list<int> counts)
{
    int2Array a;
    a.resize(4, 1);
    int r = 1;
    for (int n : counts)
        a.set(0, r++, uint16_t(n));
    return a;
}

TEST_F(ClickTools, CurvesPointsWriteTheirArraysAndActOnce)
{
    // Red with two points, green with three, blue with four.
    int2Array X, Y;
    X.resize(4, 20);
    Y.resize(4, 20);
    for (int c = 1; c <= 3; ++c)
        for (int i = 0; i < 4; ++i) {
            X.set(i, c, uint16_t(1000 + 100 * i + c));
            Y.set(i, c, uint16_t(2000 + 100 * i + c));
        }
    {
        QMutexLocker lock(settings->dataLock());
        OptionList* o = settings->settings.layerByID(0)->options;
        o->setVariant(OptionId::kCurvesMCx, 0, QVariant::fromValue(X), false);
        o->setVariant(OptionId::kCurvesMCy, 0, QVariant::fromValue(Y), false);
        o->setVariant(OptionId::kCurvesMCn, 0, QVariant::fromValue(curve({2, 3, 4})), false);
    }
    const QPointF at = patchCentre(70);
    float r, g, b;
    item->sampleSpot(at, stepOf("Curves") - 1, r, g, b);
    const uint16_t* lut = Zizevadi::sRgbLut()->m_inverseLut;
    const uint16_t enc[4] = {0, lut[unsigned(r) % 65536], lut[unsigned(g) % 65536], lut[unsigned(b) % 65536]};
    ASSERT_GT(enc[2], 0);

    bar.setCursorMode(DorrinToolBar::CUR_PAN);
    struct Case
    {
        DorrinToolBar::cursorModes mode;
        int arrayId; // the level array, or -1 for the grey point's three
        const char* text;
    };
    const Case cases[] = {{DorrinToolBar::CUR_CWHITE, 163, "Set Curves White Point"},
                          {DorrinToolBar::CUR_CBLACK, 164, "Set Curves Black Point"},
                          {DorrinToolBar::CUR_CGREY, -1, "Set Curves Gray Point"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const int before = Commander::instance()->count();
        ASSERT_TRUE(press(k.mode, at));
        ASSERT_EQ(Commander::instance()->count(), before + 1);
        const SettingsChangedCmd* cmd = lastCommand();
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->text, QString::fromLatin1(k.text));
        OptionList* o = cmd->settings->layerByID(0)->options;
        bool ok = false;
        EXPECT_TRUE(o->getBool(OptionId::kCurveson, 0, ok)) << "curves on";
        if (k.arrayId > 0) {
            const int2Array a = o->getVariant(k.arrayId, 0, ok).value<int2Array>();
            ASSERT_TRUE(ok);
            for (int c = 1; c <= 3; ++c)
                EXPECT_EQ(a.get(0, c), enc[c]) << "channel " << c;
        } else {
            const int2Array n = o->getVariant(OptionId::kCurvesMCn, 0, ok).value<int2Array>();
            const int2Array x = o->getVariant(OptionId::kCurvesMCx, 0, ok).value<int2Array>();
            const int2Array y = o->getVariant(OptionId::kCurvesMCy, 0, ok).value<int2Array>();
            // Two points become three, with the third mapping the channel's sample to green.
            EXPECT_EQ(n.get(0, 1), 3);
            EXPECT_EQ(x.get(2, 1), enc[1]);
            EXPECT_EQ(y.get(2, 1), enc[2]);
            // Three points: the third is replaced.
            EXPECT_EQ(n.get(0, 2), 3);
            EXPECT_EQ(x.get(2, 2), enc[2]);
            EXPECT_EQ(y.get(2, 2), enc[2]);
            // Four points: left as they were.
            EXPECT_EQ(n.get(0, 3), 4);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(x.get(i, 3), X.get(i, 3));
                EXPECT_EQ(y.get(i, 3), Y.get(i, 3));
            }
            EXPECT_EQ(x.get(0, 1), X.get(0, 1)) << "the other points stay";
        }
        // Releasing the button returns the tool bar to the mode before.
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        release.setButton(Qt::LeftButton);
        scene.sendEvent(item, &release);
        EXPECT_EQ(bar.cursorMode(), DorrinToolBar::CUR_PAN);
        bar.setCursorMode(DorrinToolBar::CUR_PAN);
    }
}

TEST_F(ClickTools, RegionsAreNumberedNamedAndRefusedByLayer)
{
    const int clone = Settings::kHealCloneLayerId;
    addLayers({1, clone}, 0);
    struct Case
    {
        int layer;
        DorrinToolBar::cursorModes mode;
        bool adds;
        int id; // id and position expected
        const char* text;
        const char* type; // the region's class, by its generic name
    };
    const Case cases[] = {
        {0, DorrinToolBar::CUR_CIRC, false, 0, nullptr, nullptr}, // the main layer holds no regions
        {1, DorrinToolBar::CUR_CIRC, true, 0, "Add Circular Region", nullptr},
        {1, DorrinToolBar::CUR_POLY, true, 1, "Add Polygonal Region", nullptr},
        {1, DorrinToolBar::CUR_CURV, true, 2, "Add Curved Region", nullptr},
        {1, DorrinToolBar::CUR_BRUSH, true, 3, "Add Brush Region", nullptr},
        {clone, DorrinToolBar::CUR_BRUSH, false, 0, nullptr, nullptr}, // no brush in a clone layer
        {clone, DorrinToolBar::CUR_CIRC, true, 0, "Add Circular Region", nullptr},
    };
    QStringList cloneNames, plainNames;
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "layer " << k.layer << " mode " << int(k.mode));
        {
            QMutexLocker lock(settings->dataLock());
            settings->settings.curLayer = k.layer;
        }
        const int before = Commander::instance()->count();
        const bool accepted = press(k.mode, QPointF(100.4, 50.6));
        ASSERT_EQ(Commander::instance()->count(), before + (k.adds ? 1 : 0));
        EXPECT_EQ(accepted, k.adds);
        if (!k.adds)
            continue;
        const SettingsChangedCmd* cmd = lastCommand();
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->text, QString::fromLatin1(k.text));
        EXPECT_EQ(cmd->settings->curLayer, k.layer);
        const SettingsLayer* layer = cmd->settings->layerByID(k.layer);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->options, nullptr);
        ASSERT_EQ(layer->regions.size(), 1);
        SettingsRegion* region = layer->regions.first();
        EXPECT_EQ(region->regionid, k.id);
        EXPECT_EQ(region->regionpos, k.id);
        EXPECT_EQ(layer->currentRegion, k.id);
        EXPECT_EQ(region->name().toQString(), region->genericName().toQString() + QStringLiteral(" %1").arg(k.id + 1));
        (k.layer == clone ? cloneNames : plainNames) << region->genericName().toQString();
        // The command has put the region into the version's settings.
        QMutexLocker lock(settings->dataLock());
        EXPECT_TRUE(settings->settings.layerByID(k.layer)->regions.contains(k.id));
    }
    // The clone layer's circle is the clone variant, not the plain circle.
    ASSERT_EQ(cloneNames.size(), 1);
    EXPECT_NE(cloneNames.first(), plainNames.first());
}

// A settings change heard by snooping reaches the item on a later turn of the hub when it is of
// the shown version and the item still requests that version; others leave the item as it was.
TEST_F(ClickTools, ASnoopedChangeReachesTheItemOnlyForItsOwnRequestedVersion)
{
    enum Post { OfTheVersion, ListWithTheVersion, ListWithoutIt, WithoutAVersion };
    const DbID shown = version->dbId(), other(shown.db, shown.id + 1000);
    const struct {
        const char* what;
        Post post;
        bool active;
        int orientation;
        bool follows;
    } cases[] = {{"the shown version's change", OfTheVersion, true, 6, true},
                 {"a list holding the shown version", ListWithTheVersion, true, 3, true},
                 {"a list of another version", ListWithoutIt, true, 8, false},
                 {"a change without a version", WithoutAVersion, true, 5, false},
                 {"the shown version's change, the item inactive", OfTheVersion, false, 7, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        item->setActive(k.active);
        const int before = item->orientation();
        ASSERT_NE(before, k.orientation);
        Settings change(true);
        ASSERT_TRUE(change.layerByID(0)->options->setInt(OptionId::kAutorotate, 0, k.orientation, false));
        switch (k.post) {
        case OfTheVersion:
            SnooperHub::postSettingsChanged(settings, version, &change);
            break;
        case ListWithTheVersion:
            SnooperHub::postSettingsChanged(QList<DbID>{other, shown}, &change);
            break;
        case ListWithoutIt:
            SnooperHub::postSettingsChanged(QList<DbID>{other}, &change);
            break;
        case WithoutAVersion:
            SnooperHub::postSettingsChanged(settings, AssetPtr<VersionAsset>(), &change);
            break;
        }
        EXPECT_EQ(item->orientation(), before) << "taken up at once, not on the hub's next turn";
        QCoreApplication::sendPostedEvents(AssetHub::instance(), 0);
        EXPECT_EQ(item->orientation(), k.follows ? k.orientation : before);
        item->setActive(true);
    }
}

// Hears the settings notices of one settings asset.
class RefreshListener : public AssetRequestor
{
public:
    void settingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>&, Settings* change,
                         bool before) override
    {
        if (!before && change && change->allChanged)
            ++refreshes;
    }
    int refreshes = 0;
};

// A new region alone makes the version render nothing again: its region item, made from the
// change, asks the image item for the coalesced refresh notice, so that the region shows at once.
TEST_F(ClickTools, ANewRegionIsFollowedByOneRefreshNotice)
{
    addLayers({1}, 1);
    RefreshListener listener;
    listener.addAsset(settings, 0);
    ASSERT_TRUE(press(DorrinToolBar::CUR_CIRC, QPointF(60, 60)));
    ASSERT_TRUE(press(DorrinToolBar::CUR_POLY, QPointF(90, 90)));
    EXPECT_TRUE(spinUntil([&] { return listener.refreshes > 0; })) << "no refresh after the new regions";
    // No refresh is still to come once everything posted is delivered and the item's coalescing
    // timer is idle.
    const QTimer* coalesce = item->findChild<QTimer*>();
    ASSERT_NE(coalesce, nullptr);
    uidrain::drainUntil([&] { return !coalesce->isActive(); });
    EXPECT_EQ(listener.refreshes, 1) << "two regions in a burst, one refresh";
    listener.removeAsset(settings);
}

TEST_F(ClickTools, RegionItemsStackAndShowByCursorMode)
{
    addLayers({1}, 1);
    bar.setCursorMode(DorrinToolBar::CUR_CIRC);
    ASSERT_TRUE(press(DorrinToolBar::CUR_CIRC, QPointF(60, 60)));
    ASSERT_TRUE(press(DorrinToolBar::CUR_BRUSH, QPointF(80, 80)));
    spinUntil([&] { return item->getBrushItem() != nullptr; });
    QGraphicsItem* brush = item->getBrushItem();
    ASSERT_NE(brush, nullptr) << "no brush item after the brush region";
    QList<QGraphicsItem*> others;
    for (QGraphicsItem* c : item->regionSurface()->childItems())
        if (c != brush && dynamic_cast<SettingsRegionItem*>(c))
            others << c;
    ASSERT_FALSE(others.isEmpty()) << "no item for the circle";

    struct Case
    {
        DorrinToolBar::cursorModes mode;
        double brushZ;
        bool shown;
    };
    const Case cases[] = {{DorrinToolBar::CUR_BRUSH, 10000, true}, {DorrinToolBar::CUR_CIRC, -10000, true},
                          {DorrinToolBar::CUR_ZOOM, -10000, false}, {DorrinToolBar::CUR_POLY, -10000, true},
                          {DorrinToolBar::CUR_PAN, -10000, false}, {DorrinToolBar::CUR_BRUSH, 10000, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.mode));
        bar.setCursorMode(k.mode);
        item->cursorModeChanged(k.mode);
        EXPECT_EQ(brush->zValue(), k.brushZ);
        EXPECT_EQ(brush->isVisible(), k.shown);
        for (QGraphicsItem* o : others)
            EXPECT_EQ(o->isVisible(), k.shown);
    }
    // A disabled layer's regions stay hidden when a region mode is entered.
    bar.setCursorMode(DorrinToolBar::CUR_ZOOM);
    item->cursorModeChanged(DorrinToolBar::CUR_ZOOM);
    {
        QMutexLocker lock(settings->dataLock());
        settings->settings.layerByID(1)->setEnabled(false);
    }
    bar.setCursorMode(DorrinToolBar::CUR_CIRC);
    item->cursorModeChanged(DorrinToolBar::CUR_CIRC);
    for (QGraphicsItem* o : others)
        EXPECT_FALSE(o->isVisible());
}


// The scene's index follows the item's size: after a larger picture replaces a smaller one, the
// scene finds the item (and so delivers clicks to it) over the part the larger picture adds, also
// where a crop's offset leaves the region surface short of it.
TEST_F(ClickTools, TheSceneFindsTheItemOverEachNewPictureSize)
{
    const QString small = QStringLiteral("small.tif");
    ASSERT_TRUE(writePatches(dir.path() + QStringLiteral("/photos/") + small, 700, 2, 4, 2));
    const AssetPtr<VersionAsset> other = versionOf(small, QSize(kPatch * 4, kPatch * 2));
    ASSERT_FALSE(other.isNull());
    // The larger picture cropped by the crop tool to 240 x 120 from (96, 48).
    item->cropToolEnabled(true);
    CroppingItem* crop = item->cropFrame();
    ASSERT_NE(crop, nullptr);
    crop->m_cropStyle = 1;
    crop->m_cropOn = true;
    crop->m_cropRect = QRectF(96, 48, 240, 120);
    crop->sendSettingsUpdate();
    auto croppedSize = [&] {
        AutoUser user;
        AssetPtr<TileStack> stack = version->tileStack(0, true);
        stack->waitBlock(user);
        return stack->size();
    };
    // The item lets its version take the change once it has painted, as in a view.
    QWidget widget;
    auto paintItem = [&] {
        QImage canvas(item->boundingRect().size().toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        QPainter painter(&canvas);
        QStyleOptionGraphicsItem option;
        option.exposedRect = item->boundingRect();
        item->paint(&painter, &option, &widget);
    };
    spinUntil([&] { paintItem(); return croppedSize() == QSize(240, 120); });
    item->cropToolEnabled(false);
    ASSERT_EQ(croppedSize(), QSize(240, 120));
    ASSERT_EQ(version->cropRect(), QRect(96, 48, 240, 120));

    // As in a view, the scene rectangle is fixed, not the items' (which would rebuild the index
    // whenever it grew), and small enough for the index's cells to tell the two sizes apart.
    QGraphicsScene own(0, 0, 256, 256);
    auto* shown = new ImageItem;
    own.addItem(shown);
    const struct Case { AssetPtr<VersionAsset> v; QSizeF size; } cases[] = {
        {other, QSizeF(kPatch * 4, kPatch * 2)},
        {version, QSizeF(240, 120)},
        {other, QSizeF(kPatch * 4, kPatch * 2)},
        {version, QSizeF(240, 120)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.size.width() << " x " << k.size.height());
        ASSERT_TRUE(shown->setImage(k.v));
        EXPECT_EQ(shown->boundingRect(), QRectF(QPointF(0, 0), k.size));
        const QPointF corner = shown->mapToScene(QPointF(k.size.width() - 2, k.size.height() - 2));
        EXPECT_TRUE(own.items(corner).contains(shown));
        EXPECT_TRUE(own.items(QRectF(corner, QSizeF(1, 1))).contains(shown));
        EXPECT_FALSE(own.items(shown->mapToScene(QPointF(k.size.width() + 4, 4))).contains(shown));
    }
    own.removeItem(shown);
    delete shown;
}

// A region whose type changes under the same id (a change or its undo) gets an item of the new
// type in place of the old one: the old item would edit a region that is no longer there.
TEST_F(ClickTools, ARegionThatChangesTypeGetsANewItem)
{
    addLayers({1}, 1);
    bar.setCursorMode(DorrinToolBar::CUR_CIRC);
    ASSERT_TRUE(press(DorrinToolBar::CUR_CIRC, QPointF(60, 60)));
    // The types of the region items of region 0, one entry per item.
    auto typesOfRegion0 = [&] {
        QList<int> types;
        for (QGraphicsItem* c : item->regionSurface()->childItems())
            if (auto* r = dynamic_cast<SettingsRegionItem*>(c))
                if (r->layerId == 1 && r->regionId == 0)
                    types << r->regionType;
        return types;
    };
    const QList<int> circle{int(SettingsRegion::Circular)}, polygon{int(SettingsRegion::Polygon)};
    ASSERT_TRUE(spinUntil([&] { return typesOfRegion0() == circle; }));

    auto* shape = new CPolygonRegion;
    shape->regionid = 0;
    shape->regionpos = 0;
    shape->setPos(QPoint(90, 90));
    shape->setFeatherRadius(40);
    shape->addPoint(QPoint(0, 0), -1);
    auto* layer = new SettingsLayer(nullptr, {{0, shape}});
    layer->layerId = 1;
    layer->layerPos = 1;
    layer->currentRegion = 0;
    auto* change = new Settings(false);
    change->addLayer(layer);
    change->curLayer = 1;
    Commander::instance()->push(new SettingsChangedCmd({version->dbId()}, change, QStringLiteral("Shape"), {}));
    {
        QMutexLocker lock(settings->dataLock());
        ASSERT_EQ(settings->settings.layerByID(1)->regions.value(0)->type(), SettingsRegion::Polygon);
    }
    EXPECT_TRUE(spinUntil([&] { return typesOfRegion0() == polygon; })) << typesOfRegion0().value(0);

    Commander::instance()->undo();
    EXPECT_TRUE(spinUntil([&] { return typesOfRegion0() == circle; })) << typesOfRegion0().value(0);
}


// A change that deletes a region takes its item off the picture before it is applied, and the
// applied change does not bring it back; its undo shows the region again.
TEST_F(ClickTools, ADeletedRegionLosesItsItem)
{
    addLayers({1}, 1);
    bar.setCursorMode(DorrinToolBar::CUR_CIRC);
    ASSERT_TRUE(press(DorrinToolBar::CUR_CIRC, QPointF(60, 60)));
    auto itemsOfRegion0 = [&] {
        int n = 0;
        for (QGraphicsItem* c : item->regionSurface()->childItems())
            if (auto* r = dynamic_cast<SettingsRegionItem*>(c))
                if (r->layerId == 1 && r->regionId == 0)
                    ++n;
        return n;
    };
    ASSERT_TRUE(spinUntil([&] { return itemsOfRegion0() == 1; }));

    auto* stub = new SettingsLayer;
    stub->layerId = 1;
    stub->layerPos = 1;
    stub->deletedRegions.append(0);
    auto* change = new Settings(false);
    change->addLayer(stub);
    Commander::instance()->push(new SettingsChangedCmd({version->dbId()}, change, QStringLiteral("Delete"), {}));
    {
        QMutexLocker lock(settings->dataLock());
        ASSERT_FALSE(settings->settings.layerByID(1)->regions.contains(0));
    }
    EXPECT_TRUE(spinUntil([&] { return itemsOfRegion0() == 0; })) << itemsOfRegion0();
    // Settled: no later notice recreates it.
    drainUi();
    EXPECT_EQ(itemsOfRegion0(), 0);

    Commander::instance()->undo();
    EXPECT_TRUE(spinUntil([&] { return itemsOfRegion0() == 1; })) << itemsOfRegion0();
}

// A change that deletes a layer takes the items of its regions off the picture, also when it is
// the only layer the change deletes; its undo shows them again.
TEST_F(ClickTools, ADeletedLayerLosesItsRegionsItems)
{
    addLayers({1}, 1);
    bar.setCursorMode(DorrinToolBar::CUR_CIRC);
    ASSERT_TRUE(press(DorrinToolBar::CUR_CIRC, QPointF(60, 60)));
    auto itemsOfLayer1 = [&] {
        int n = 0;
        for (QGraphicsItem* c : item->regionSurface()->childItems())
            if (auto* r = dynamic_cast<SettingsRegionItem*>(c))
                if (r->layerId == 1)
                    ++n;
        return n;
    };
    ASSERT_TRUE(spinUntil([&] { return itemsOfLayer1() == 1; }));

    auto* change = new Settings(false);
    change->delLayers << 1;
    Commander::instance()->push(new SettingsChangedCmd({version->dbId()}, change, QStringLiteral("Delete layer"), {}));
    {
        QMutexLocker lock(settings->dataLock());
        ASSERT_EQ(settings->settings.layerByID(1), nullptr);
    }
    EXPECT_TRUE(spinUntil([&] { return itemsOfLayer1() == 0; })) << itemsOfLayer1();
    drainUi();
    EXPECT_EQ(itemsOfLayer1(), 0);

    Commander::instance()->undo();
    EXPECT_TRUE(spinUntil([&] { return itemsOfLayer1() == 1; })) << itemsOfLayer1();
}

// The overlay of the current tool comes with the image; the tool switches make and delete
// overlays as children of the item, and only the crop tool shows the image uncropped.
TEST_F(ClickTools, ToolOverlaysFollowTheCurrentToolAndTheToolSwitches)
{
    struct Case
    {
        DorrinToolBar::cursorModes mode;
        bool crop, redeye, straighten;
    };
    const Case cases[] = {{DorrinToolBar::CUR_ZOOM, false, false, false},
                          {DorrinToolBar::CUR_CROP, true, false, false},
                          {DorrinToolBar::CUR_REDEYE, false, true, false},
                          {DorrinToolBar::CUR_ROTATE, false, false, true},
                          {DorrinToolBar::CUR_BRUSH, false, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.mode));
        auto* shown = new ImageItem;
        scene.addItem(shown);
        bar.setCursorMode(k.mode);
        ASSERT_TRUE(shown->setImage(version));
        EXPECT_EQ(shown->cropFrame() != nullptr, k.crop);
        EXPECT_EQ(shown->redeyeMarks() != nullptr, k.redeye);
        EXPECT_EQ(shown->straightenLine() != nullptr, k.straighten);
        EXPECT_EQ(shown->isUncropped(), k.crop);
        for (QGraphicsItem* overlay : QList<QGraphicsItem*>{shown->cropFrame(), shown->redeyeMarks(),
                                                            shown->straightenLine()})
            if (overlay) {
                EXPECT_EQ(overlay->parentItem(), shown);
                EXPECT_EQ(overlay->pos(), QPointF(0, 0));
            }
        // Showing the same version again keeps the overlay it has.
        QGraphicsItem* before = shown->cropFrame();
        ASSERT_TRUE(shown->setImage(version));
        EXPECT_EQ(shown->cropFrame(), before);
        scene.removeItem(shown);
        delete shown;
    }
    bar.setCursorMode(DorrinToolBar::CUR_ZOOM);

    // The switches, each twice on and twice off.
    for (int round = 0; round < 2; ++round) {
        item->cropToolEnabled(true);
        item->redeyeToolEnable(true);
        item->straightenToolEnabled(true);
    }
    ASSERT_NE(item->cropFrame(), nullptr);
    ASSERT_NE(item->redeyeMarks(), nullptr);
    ASSERT_NE(item->straightenLine(), nullptr);
    EXPECT_TRUE(item->isUncropped());
    EXPECT_TRUE(item->viewImage()->uncropped);
    int children = 0;
    for (QGraphicsItem* c : item->childItems())
        children += c == item->cropFrame() || c == item->redeyeMarks() || c == item->straightenLine();
    EXPECT_EQ(children, 3);
    for (int round = 0; round < 2; ++round) {
        item->cropToolEnabled(false);
        item->redeyeToolEnable(false);
        item->straightenToolEnabled(false);
    }
    EXPECT_EQ(item->cropFrame(), nullptr);
    EXPECT_EQ(item->redeyeMarks(), nullptr);
    EXPECT_EQ(item->straightenLine(), nullptr);
    EXPECT_FALSE(item->isUncropped());
    EXPECT_FALSE(item->viewImage()->uncropped);
    EXPECT_EQ(item->childItems().size(), 1) << "only the region surface is left";
}

// With "only high-quality previews" on, every change of the picture's options skips the
// refinement pass, a fast one too; with it off only the slow options do.
TEST_F(ClickTools, OnlyHighQualityPreviewsSkipTheRefinementOfEveryChange)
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
    drainUi();
    return result;
}

// The brush entering the image with no brush item yet starts a brush region, on the current
// region layer only: never on the main layer, a disabled layer, or in another cursor mode. One
// region layer beside the main one is enough.
TEST_F(ClickTools, TheBrushEnteringTheImageStartsABrushRegionOnlyOnAnEnabledRegionLayer)
{
    addLayers({1}, 1);
    auto hoverIn = [&](DorrinToolBar::cursorModes mode) {
        bar.setCursorMode(mode);
        QGraphicsSceneHoverEvent e(QEvent::GraphicsSceneHoverEnter);
        e.setPos(QPointF(40, 40));
        e.setScenePos(item->mapToScene(QPointF(40, 40)));
        e.setAccepted(false);
        scene.sendEvent(item, &e);
    };
    auto setLayer = [&](int current, bool enabled) {
        QMutexLocker lock(settings->dataLock());
        settings->settings.curLayer = current;
        settings->settings.layerByID(1)->setEnabled(enabled);
    };
    const struct {
        const char* what;
        int layer;
        bool enabled;
        DorrinToolBar::cursorModes mode;
    } refused[] = {
        {"the main layer", 0, true, DorrinToolBar::CUR_BRUSH},
        {"a disabled layer", 1, false, DorrinToolBar::CUR_BRUSH},
        {"the circle tool", 1, true, DorrinToolBar::CUR_CIRC},
        {"the pan tool", 1, true, DorrinToolBar::CUR_PAN},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        setLayer(c.layer, c.enabled);
        const int before = Commander::instance()->count();
        hoverIn(c.mode);
        EXPECT_EQ(Commander::instance()->count(), before);
    }
    ASSERT_EQ(item->getBrushItem(), nullptr);
    setLayer(1, true);
    const int before = Commander::instance()->count();
    hoverIn(DorrinToolBar::CUR_BRUSH);
    ASSERT_EQ(Commander::instance()->count(), before + 1);
    const SettingsChangedCmd* cmd = lastCommand();
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->text, QStringLiteral("Add Brush Region"));
    const SettingsLayer* layer = cmd->settings->layerByID(1);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->regions.size(), 1);
    EXPECT_EQ(layer->regions.first()->genericName().toQString(), QStringLiteral("Brush"));
}

// No brush region starts on entering the image while the heal and clone layer is current.
TEST_F(ClickTools, TheBrushEnteringTheImageStartsNoRegionOnTheCloneLayer)
{
    const int clone = Settings::kHealCloneLayerId;
    addLayers({1, clone}, clone);
    bar.setCursorMode(DorrinToolBar::CUR_BRUSH);
    auto hoverIn = [&] {
        QGraphicsSceneHoverEvent e(QEvent::GraphicsSceneHoverEnter);
        e.setPos(QPointF(40, 40));
        e.setScenePos(item->mapToScene(QPointF(40, 40)));
        scene.sendEvent(item, &e);
    };
    int before = Commander::instance()->count();
    hoverIn();
    EXPECT_EQ(Commander::instance()->count(), before);
    {
        QMutexLocker lock(settings->dataLock());
        settings->settings.curLayer = 1;
    }
    before = Commander::instance()->count();
    hoverIn();
    EXPECT_EQ(Commander::instance()->count(), before + 1) << "the plain layer beside it takes the brush";
}
