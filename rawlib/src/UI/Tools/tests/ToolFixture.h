#pragma once
// Versions of real photographs in a temporary catalogue, shown by an image item in a graphics
// scene, for the on-image tools and their panels: the photograph is written as an 8-bit TIFF of
// the size a test asks for (scaled from the test data), the version is made hot, and events are
// sent to the tool items as the scene would deliver them.
#include "../../../Catalogue/tests/CatalogueFixture.h"
#include "../../../Asset/tests/TestAssets.h"
#include "../../../Settings/tests/SettingsTestSupport.h"

#include "Asset/AssetHub.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Commands/Commander.h"
#include "UI/Tools/CroppingItem.h"
#include "UI/Tools/DorrinToolBar.h"
#include "UI/Tools/ToolAssets.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "UI/Viewer/ImageItem.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "Asset/SettingsRequestor.h"
#include "Asset/PreviewRequestor.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "../../Kit/tests/UiDrain.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <tiffio.h>

#include <memory>

namespace toolfixture {

inline QImage photo(const QString& name, QSize size)
{
    QImage img(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + name);
    if (size.isValid() && img.size() != size)
        img = img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img.convertToFormat(QImage::Format_RGB888);
}

inline bool writeTiff(const QString& path, const QImage& img)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(img.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(img.height()));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(64));
    bool ok = true;
    for (int y = 0; y < img.height() && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<uchar*>(img.constScanLine(y)), uint32_t(y), 0) == 1;
    TIFFClose(tif);
    return ok;
}

class ToolScene : public Catalogue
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
        owned.reset(new Globals);
        globals = owned.get();
        globals->systemHome = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        globals->userHome = dir.path() + QStringLiteral("/user");
        QDir().mkpath(dir.path() + QStringLiteral("/user/locale/en"));
        const QString folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
        Commander::instance()->clear();
        bar.setCursorMode(DorrinToolBar::CUR_ZOOM);
        DorrinToolBar::setTop(&bar);
    }

    void TearDown() override
    {
        DorrinToolBar::setTop(nullptr);
        view.reset();
        Commander::instance()->setHotness(AssetPtr<VersionAsset>());
        if (item->scene())
            scene.removeItem(item);
        delete item;
        item = nullptr;
        Commander::instance()->clear();
        QList<AssetPtr<ImageMasterAsset>> masters;
        // The source renderers of the shown stacks may still be cutting tiles the view asked for:
        // they read the photograph, which goes with the test's folder.
        QList<BaseAssetPtr> renderers;
        for (AssetPtr<VersionAsset>& v : versions) {
            masters << v->imageMaster();
            AssetPtr<TileStack> stack = v->tileStack(0);
            if (!stack.isNull())
                for (const char* name : {"TiffRenderer", "JpegRenderer", "HealingRenderer"})
                    if (BaseAssetPtr r = stack->childAsset(QString::fromLatin1(name)); !r.isNull())
                        renderers << r;
        }
        versions.clear();
        SettingsRequestor* sr = SettingsRequestor::instance();
        PreviewRequestor* pr = PreviewRequestor::instance();
        // The writes would start two seconds after the last change: start them now.
        if (sr->queuedCount() > 0)
            sr->timeUp();
        spinUntil([&] {
            return sr->queuedCount() == 0 && sr->inFlightCount() == 0 && pr->pendingCount() == 0 &&
                   pr->inFlightCount() == 0;
        });
        // Tile tasks count too: a view's last tiles may still be in the colour pipe.
        auto busy = [&] {
            if (TmTask::activeCount() != 0)
                return true;
            for (BaseAssetPtr& r : renderers)
                if (r->isActive())
                    return true;
            for (AssetPtr<ImageMasterAsset>& m : masters)
                if (!m.isNull() && m->isActive())
                    return true;
            return false;
        };
        // At rest at two looks in a row, every posted event delivered in between: a render asked
        // before the view went may start a master again after both looked idle, and is a task or
        // a posted event by then.
        uidrain::drainUntil([&] { return !busy(); });
        globals = nullptr;
        owned.reset();
        Catalogue::TearDown();
    }

    // A version of a test photograph at `size`, hot, shown by the image item.
    AssetPtr<VersionAsset> show(const QString& photoName, QSize size)
    {
        return show(photo(photoName, size), QFileInfo(photoName).completeBaseName() + QStringLiteral(".tif"));
    }

    // A version of these pixels (a test photograph the test has drawn on).
    AssetPtr<VersionAsset> show(const QImage& pixels, const QString& name)
    {
        const QSize size = pixels.size();
        EXPECT_TRUE(writeTiff(folder->getPath() + QLatin1Char('/') + name, pixels.convertToFormat(QImage::Format_RGB888)));
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        row.camera = BString("GenericTiff");
        row.fileWidth = size.width();
        row.fileHeight = size.height();
        assets->masterTable.updateItem(row);
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        const DbID vid = m->createVersion(DbID(db, 77 + versions.size() * 2), DbID(db, 78 + versions.size() * 2));
        QMultiMap<int, NewSettingsItem> rows;
        Settings s(true);
        s.toSettingsItems(rows, vid, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(vid)));
        AutoUser user;
        EXPECT_EQ(v->waitBlock(user), 0);
        versions << v;
        Commander::instance()->setHotness(v);
        if (!item->scene())
            scene.addItem(item);
        EXPECT_TRUE(item->setImage(v));
        return v;
    }

    // Pushes a change of main-layer options as a tool would, and waits for its notice.
    void change(const AssetPtr<VersionAsset>& v, const std::function<void(OptionList&)>& set, const char* text = "test")
    {
        auto* s = new Settings(true);
        set(*s->layerByID(0)->options);
        Commander::instance()->push(new SettingsChangedCmd(QList<DbID>() << v->dbId(), s, QLatin1String(text), QStringList()));
        settle();
        fresh(v);
    }

    // Closes the version's open history record, as its save does, so that the next change is a
    // command of its own rather than folded into the last one.
    static void fresh(const AssetPtr<VersionAsset>& v) { v->settingsAsset()->closeCurrentHistory(); }

    // Lets the settings notices and hot-version notices arrive. The scene is painted as a view
    // would: the image item lets its version take a change only once painted. Done when nothing
    // is posted and no task runs, the item painted after every delivery that left it owing one.
    void settle()
    {
        if (!view) {
            view.reset(new QGraphicsView(&scene));
            view->resize(320, 240);
            view->show();
        }
        // An item that still owes its paint right after one cannot paint now: nothing to wait for.
        uidrain::drainUntil(nullptr, [&] {
            if (item && item->scene() && !item->paintedSinceChange())
                view->viewport()->repaint();
        });
    }

    OptionList* current(const AssetPtr<VersionAsset>& v)
    {
        AssetPtr<SettingsAsset> sa = v->settingsAsset();
        return sa->settings.layerByID(0)->options;
    }
    double num(const AssetPtr<VersionAsset>& v, int id)
    {
        bool found = false;
        return current(v)->getDouble(id, 0, found);
    }
    QString str(const AssetPtr<VersionAsset>& v, int id)
    {
        bool found = false;
        return current(v)->getString(id, 0, found);
    }

    static const SettingsChangedCmd* lastCommand()
    {
        Commander* c = Commander::instance();
        return c->count() > 0 ? dynamic_cast<const SettingsChangedCmd*>(c->command(c->count() - 1)) : nullptr;
    }
    static const OptionList* lastOptions()
    {
        const SettingsChangedCmd* cmd = lastCommand();
        return cmd && cmd->settings && cmd->settings->layerByID(0) ? cmd->settings->layerByID(0)->options : nullptr;
    }

    template <typename E>
    static void place(E& e, QPointF scenePos, QPointF last, QPointF down)
    {
        e.setScenePos(scenePos);
        e.setPos(scenePos);
        e.setLastScenePos(last);
        e.setButtonDownScenePos(Qt::LeftButton, down);
        e.setButton(Qt::LeftButton);
        e.setButtons(Qt::LeftButton);
    }

    // A press, moves through `path` and a release, as one gesture on `target`.
    bool drag(QGraphicsItem* target, QList<QPointF> path, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF down = path.first();
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        place(press, down, down, down);
        press.setModifiers(mods);
        press.setAccepted(false);
        scene.sendEvent(target, &press);
        QPointF last = down;
        for (int i = 1; i < path.size(); ++i) {
            QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
            place(move, path.at(i), last, down);
            move.setModifiers(mods);
            scene.sendEvent(target, &move);
            last = path.at(i);
        }
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        place(release, last, last, down);
        release.setButtons(Qt::NoButton);
        release.setModifiers(mods);
        scene.sendEvent(target, &release);
        return press.isAccepted();
    }

    void wheel(QGraphicsItem* target, QPointF at, int delta)
    {
        QGraphicsSceneWheelEvent e(QEvent::GraphicsSceneWheel);
        e.setScenePos(at);
        e.setPos(at);
        e.setDelta(delta);
        e.setOrientation(Qt::Vertical);
        scene.sendEvent(target, &e);
    }

    QGraphicsScene scene;
    std::unique_ptr<QGraphicsView> view;
    ImageItem* item = new ImageItem;
    DorrinToolBar bar;
    std::unique_ptr<Globals> owned;
    AssetPtr<PathAsset> folder;
    QList<AssetPtr<VersionAsset>> versions;
};

} // namespace toolfixture

namespace toolfixture {
// Delivers the workers' last notices until nothing is posted and no task runs: a notice may
// start a render, and a worker still rendering when the program exits reads Qt's objects (its
// default locale among them) while they are torn down.
inline void settleBeforeExit() { drainUi(); }
} // namespace toolfixture

// A test program's main: the tests in a widget application, offscreen, and the last notices of
// the workers delivered before it ends.
#define LMV_TOOL_TEST_MAIN                                                                    \
    int main(int argc, char** argv)                                                          \
    {                                                                                        \
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"        \
                                                                        : qgetenv("QT_QPA_PLATFORM")); \
        QApplication app(argc, argv);                                                        \
        ::testing::InitGoogleTest(&argc, argv);                                              \
        const int result = RUN_ALL_TESTS();                                                  \
        toolfixture::settleBeforeExit();                                                     \
        return result;                                                                       \
    }

namespace toolfixture {
// A version of a real photograph, 600 x 400, shown with the crop tool on.
class CropScene : public ToolScene
{
protected:
    void SetUp() override
    {
        ToolScene::SetUp();
        v = show(QStringLiteral("coffee.png"), QSize(600, 400));
        item->cropToolEnabled(true);
        crop = item->cropFrame();
        ASSERT_NE(crop, nullptr);
        settle();
    }
    void TearDown() override
    {
        v.reset();
        ToolScene::TearDown();
    }

    AssetPtr<VersionAsset> v;
    CroppingItem* crop = nullptr;
};

// The crop scene with a free pixel crop set on screen, for tests that drag its edges and corners.
class CropDragScene : public CropScene
{
protected:
    // A pixel crop on screen as if the version held it.
    void start(QRectF r)
    {
        settle();
        crop->m_cropOn = true;
        crop->m_cropRect = r;
        crop->m_lockAspect = false;
        crop->m_cropStyle = 1;
        crop->m_aspectWidth = 200;
        crop->m_aspectHeight = 150;
        crop->m_viewScale = 1;
        fresh(v);
    }
    // The crop the last change describes, in image pixels.
    QRectF sentRect()
    {
        bool found = false;
        const OptionList* o = lastOptions();
        auto get = [&](int id) { return o->getDouble(id, 0, found); };
        return QRectF(get(ToolAssets::kCropLeft) * 600, get(ToolAssets::kCropTop) * 400, get(ToolAssets::kCropWidth),
                      get(ToolAssets::kCropHeight));
    }
};
} // namespace toolfixture

namespace toolfixture {
// The options of a change marked as the user's ("optionchanged" true) that leaves "hasSettings" out.
inline void expectUsersChangeWithoutSettings(const OptionList* o)
{
    ASSERT_NE(o, nullptr);
    bool found = false;
    EXPECT_TRUE(o->getBool(QStringLiteral("optionchanged"), 0, found));
    EXPECT_TRUE(found);
    EXPECT_FALSE(o->contains(QStringLiteral("hasSettings"), 0));
}
} // namespace toolfixture
