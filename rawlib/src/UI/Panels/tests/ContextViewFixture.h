#pragma once
// Versions of a catalogue on disk (generated photographs imported by the folder import job) with a
// main window whose top tool bar holds the hot version's region manager: a layer of plain regions
// and the heal/clone layer of clone regions are stored through the command stack, and the settings
// can be read back from the catalogue's rows. A test's catalogue writes end before its folders
// go, and a modal box that opens is answered at once and fails the test.
#include "../../../Commands/tests/VersionCommandFixture.h"
#include "../../Toolbars/tests/ToolbarFixture.h"

#include "Asset/AssetHub.h"
#include "Asset/PreviewRequestor.h"
#include "Asset/SettingsRequestor.h"
#include "Regions/BrushRegion.h"
#include "Regions/CircularRegion.h"
#include "UI/Tools/DorrinToolBar.h"
#include "Catalogue/NewSettingsItem.h"
#include "Regions/PolygonRegion.h"
#include "Regions/RegionManager.h"
#include "Commands/SettingsChangedCmd.h"
#include "Regions/ShapeCloneRegions.h"
#include "UI/Toolbars/TopToolBar.h"
#include "Asset/VersionAllocator.h"
#include "../../Kit/tests/UiDrain.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace contextviews {

// The views at rest: what was posted delivered, the tasks it started done.
inline void settle() { drainUi(); }

// Until `done` holds, with no time limit (the test's own ends a wait for what never comes).
inline bool spinUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return true;
}

// Region positions in the fixture's layers.
enum { kCircle = 0, kBrush = 1, kPolygon = 2 };
enum { kCircleClone = 0, kPolygonClone = 1 };
constexpr int kLayerPos = 1;
constexpr int kCloneLayerPos = 2;
constexpr int kCloneLayerId = 2147483647;

// Answers every modal box that opens while it lives and keeps what each said: these tests
// expect none, and one that nobody answers offscreen would hold the program for good.
struct ModalRefusals
{
    ModalRefusals()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            auto* box = qobject_cast<QMessageBox*>(modal);
            seen << (box ? box->windowTitle() + QStringLiteral(": ") + box->text()
                         : QString::fromLatin1(modal->metaObject()->className()));
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        poll.start(20);
    }
    QTimer poll;
    QStringList seen;
};

class ContextViewCatalogue : public VersionCommands
{
protected:
    void SetUp() override
    {
        modals.reset(new ModalRefusals);
        AssetHub::instance();
        VersionCommands::SetUp();
        globals->systemHome = toolbarfixture::supportFiles();
        globals->userHome = BString(dir.path() + QStringLiteral("/user"));
        QDir().mkpath(globals->userHome.toQString());
        actions.build();
        top.reset(new TopToolBar(actions.window.get()));
        actions.window->topToolBar = top.get();
        tools.reset(new DorrinToolBar(nullptr));
        DorrinToolBar::setTop(tools.get());
        beforeRegions();
        record = item(hotFile());
        ASSERT_TRUE(record.id.isValid());
        hot = version();
        Commander::instance()->setHotness(hot);
        settle();
        storeRegions();
        Commander::instance()->clear();
        ASSERT_TRUE(spinUntil([&] { return manager()->regionCount(manager()->getLayer(kCloneLayerPos)) == 2; }));
    }
    void TearDown() override
    {
        Commander::instance()->setHotness(AssetPtr<VersionAsset>());
        Commander::instance()->clear();
        settle();
        DorrinToolBar::setTop(nullptr);
        tools.reset();
        actions.window->topToolBar = nullptr;
        top.reset();
        actions.tearDown();
        hot = AssetPtr<VersionAsset>();
        // The settings writes an edit schedules two seconds on, and the previews they lead to,
        // end now, while this test's catalogue and its folders are still there.
        SettingsRequestor* sr = SettingsRequestor::instance();
        PreviewRequestor* pr = PreviewRequestor::instance();
        EXPECT_TRUE(spinUntil([&] {
            if (sr->queuedCount() > 0)
                sr->timeUp();
            return sr->queuedCount() == 0 && sr->inFlightCount() == 0 && pr->pendingCount() == 0 &&
                   pr->inFlightCount() == 0;
        })) << "the catalogue is still being written";
        VersionCommands::TearDown();
        EXPECT_TRUE(modals->seen.isEmpty()) << modals->seen.join(QStringLiteral("; ")).toStdString();
        modals.reset();
    }

    // The file whose version is hot and holds the regions; the regions' geometry is scaled by
    // `regionScale` and moved by `regionShift`.
    virtual QString hotFile() const { return QStringLiteral("IMG_0003.tif"); }
    virtual void beforeRegions() {}
    double regionScale = 1;
    QPoint regionShift;

    AssetPtr<VersionAsset> version()
    {
        AssetPtr<VersionAsset> v(AssetManager::instance()->getAsset(record.id, "", false));
        AutoUser user;
        if (!v.isNull())
            v->waitBlock(user);
        return v;
    }
    CRegionManager* manager() const { return top->regionManager(); }

    template <class T>
    static T* placed(T* region, int position)
    {
        region->regionid = region->regionpos = position;
        return region;
    }
    QPoint at(int x, int y) const { return QPoint(int(x * regionScale), int(y * regionScale)) + regionShift; }
    int sized(int v) const { return int(v * regionScale); }
    CPolygonRegion* polygon(CPolygonRegion* p, int feather, QPoint pos) const
    {
        for (const QPoint& q : {QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)})
            p->addPoint(q * regionScale, -1);
        p->setPos(pos);
        p->setFeatherRadius(feather);
        p->setInputMode(CShapeRegion::EditingShape);
        return p;
    }

    // A layer of a circle, a brush and a polygon, and the heal/clone layer of a circular clone and
    // a polygon clone, stored as one change.
    void storeRegions()
    {
        auto* circle = placed(new CircularSettingsRegion, kCircle);
        circle->centre = at(12, 8);
        circle->rad1 = 50;
        circle->rad2 = 60;
        auto* brush = placed(new CBrushRegion(QSize(24, 16)), kBrush);
        brush->setBrushSize(40);
        brush->setIntensity(0.5);
        auto* poly = placed(polygon(new CPolygonRegion, 4, at(4, 3)), kPolygon);
        QMap<int, SettingsRegion*> plain{{kCircle, circle}, {kBrush, brush}, {kPolygon, poly}};
        auto* layer = new SettingsLayer(new OptionList(true), plain);
        layer->layerId = 1;
        layer->layerPos = kLayerPos;
        layer->name = BString("Layer 1");

        auto* clone = placed(new CircularCloneRegion, kCircleClone);
        clone->centre = at(6, 6);
        clone->rad1 = sized(20);
        clone->rad2 = sized(30);
        clone->setOffset(QPoint(5, 2));
        auto* polyClone = placed(polygon(new PolygonCloneRegion, 6, at(14, 2)), kPolygonClone);
        QMap<int, SettingsRegion*> clones{{kCircleClone, clone}, {kPolygonClone, polyClone}};
        auto* healLayer = new SettingsLayer(new OptionList(true), clones);
        healLayer->layerId = kCloneLayerId;
        healLayer->layerPos = kCloneLayerPos;
        healLayer->name = BString("Heal/Clone/Blemish Layer");

        auto* change = new Settings(false);
        change->addLayer(layer);
        change->addLayer(healLayer);
        ASSERT_TRUE(Commander::instance()->push(
            new SettingsChangedCmd(QList<DbID>() << record.id, change, QStringLiteral("Add regions"), QStringList())));
    }

    SettingsLayer* liveLayer(int pos) const { return manager()->getLayer(pos); }
    SettingsRegion* liveRegion(int layerPos, int pos) const
    {
        return manager()->getRegion(liveLayer(layerPos), pos);
    }

    // The version's settings as its catalogue rows hold them now.
    std::unique_ptr<Settings> stored()
    {
        const QVariant settingId =
            one(QStringLiteral("select settingID from Version where id = ?"), {qlonglong(record.id.id)});
        // The settings asset writes its rows when the library saves them.
        VersionAllocator::instance()->writeSettings(false, QList<DbID>() << record.id);
        QMultiMap<int, NewSettingsItem> rows;
        auto out = std::make_unique<Settings>(false);
        if (!AssetManager::instance()->newSettingsTable.getItems(rows, DbID(record.id.db, settingId.toULongLong()), -1))
            return out;
        out->fromSettingsItems(rows, record.id, true, true);
        return out;
    }
    template <class T>
    T* storedRegion(Settings& s, int layerId, int pos)
    {
        SettingsLayer* l = s.layerByID(layerId);
        if (!l)
            return nullptr;
        SettingsRegion* r = l->regionsByPosition.value(pos, nullptr);
        return dynamic_cast<T*>(r ? r : l->regions.value(pos, nullptr));
    }

    // A new user gesture: the version's history record closes, so the next change is a step of
    // its own instead of merging into a similar previous one.
    void gesture() { hot->settingsAsset()->closeCurrentHistory(); }

    // The undo texts pushed since `from`.
    QStringList texts(int from) const
    {
        QStringList out;
        for (int i = from; i < Commander::instance()->count(); ++i)
            out << Commander::instance()->text(i);
        return out;
    }

    toolbarfixture::MainWindowActions actions;
    std::unique_ptr<TopToolBar> top;
    std::unique_ptr<DorrinToolBar> tools;
    SelectionRecord record;
    AssetPtr<VersionAsset> hot;
    std::unique_ptr<ModalRefusals> modals;
};

} // namespace contextviews
