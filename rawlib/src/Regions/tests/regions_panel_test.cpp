// The layers panel and region drops (offscreen): the model's flags, texts and edits, the drag
// payload, every refusal of a drop and the moves it makes as undoable changes, and the panel's
// buttons, tools and context box following the manager.
#include "../../Pipe/tests/FilterTestSupport.h"
#include "../../Catalogue/tests/CatalogueFixture.h"

#include "Regions/BezierRegion.h"
#include "UI/Panels/CIconButton.h"
#include "Regions/CircularRegion.h"
#include "Commands/Commander.h"
#include "UI/Tools/DorrinToolBar.h"
#include "Globals/Globals.h"
#include "UI/Panels/ILayerContextView.h"
#include "UI/Kit/KestravonStyle.h"
#include "Regions/LayerContextViewFactory.h"
#include "Regions/PolygonRegion.h"
#include "Regions/RegionDataModel.h"
#include "Regions/RegionManager.h"
#include "Regions/RegionManagerView.h"
#include "Regions/RegionMimeData.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Regions/ShapeCloneRegions.h"
#include "Regions/BrushRegion.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace filtertest;

namespace {

// Messages caught during one test. SetUp empties it just before the handler goes in, and some
// tests empty it again between cases so that a message from an earlier case can't satisfy a later
// check.
QStringList g_log;
// While this handler is installed, Qt messages land in g_log and are not printed. That is why a
// failing check streams the log into its own output.
void catchMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_log << text;
}

// With LMV_SCREENSHOT_DIR set, the widget in the library's style is saved there as name.png.
void saveShot(QWidget* w, const char* name)
{
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    // Without the variable the widget is neither styled nor shown here, so an ordinary run also
    // avoids the 400 ms wait below.
    if (dir.isEmpty())
        return;
    // Built on the first shot and kept for the rest of the process, so later shots share one style
    // object.
    static KestravonStyle::Style* style = KestravonStyle::Style::makePlatformStyle();
    // Styled once: applying the sheet again re-polishes the views.
    if (!w->property("lmvStyled").toBool()) {
        style->applyTo(w);
        w->setProperty("lmvStyled", true);
    }
    w->show();
    // Views lay out their items on a timer: let it run before the grab.
    QEventLoop settle;
    // The nested loop keeps delivering events, the views' own timers among them, until this single
    // shot ends it. A plain sleep would block those timers.
    QTimer::singleShot(400, &settle, &QEventLoop::quit);
    settle.exec();
    w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// A version whose settings live in memory and can be edited directly. It has no base asset and
// reports itself valid whatever its id, so the manager can be given it as the hot version.
class HotVersion : public VersionAsset
{
public:
    explicit HotVersion(const DbID& id) : VersionAsset(BaseAssetPtr(), testAllocator(), id)
    {
        m_settings = AssetPtr<SettingsAsset>(new SettingsAsset(AssetPtr<VersionAsset>(this)));
        m_settings->setValidFlag(true);
    }
    bool valid() override { return true; }
    AssetPtr<SettingsAsset> settingsAsset() override { return m_settings; }
    AssetPtr<SettingsAsset> m_settings;
};

// One command as the tests read it back. The change pointer is null when the command isn't a
// SettingsChangedCmd. It points at the command's own settings, so it must not be deleted or kept
// beyond the command.
struct Posted {
    QString text;
    Settings* change = nullptr;
};

// A three-point polygon with its id and position set by hand. The two are independent: id names
// the region in records and commands, position is its place within the layer. The caller receives
// a bare pointer and either adds it to a layer or holds it in a unique_ptr.
CPolygonRegion* polygon(int id, int pos)
{
    auto* p = new CPolygonRegion({QPoint(0, 0), QPoint(9, 0), QPoint(9, 9)});
    p->regionid = id;
    p->regionpos = pos;
    return p;
}

// The same for any kind with a default constructor. A brush region is built directly in the
// factory test because it is given a size.
template <class R> R* region(int id, int pos)
{
    auto* r = new R;
    r->regionid = id;
    r->regionpos = pos;
    return r;
}

// Gives each test its own settings, a manager following them and a mark in the command history.
// Tests edit the live settings directly, call refresh(), act, and then read what was posted since
// the mark.
class Layers : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        ensureEnvironment();
        version = new HotVersion(DbID(db, 77));
        // From here on the counted pointer holds the version, and the bare one beside it is just a
        // shortcut to the HotVersion members.
        hold = AssetPtr<VersionAsset>(version);
        // Replaces the whole settings content. The tests rely on the main layer, id 0 at position
        // 0, being present although none of them adds it.
        settings().operator=(Settings(true));
        Commander::instance()->hotVersion = hold;
        manager.reset(new CRegionManager);
        manager->hotnessChanged(hold);
        // The Commander is a single instance shared by all tests, so its history may already hold
        // commands. The count is taken after the manager has been told of the version, which
        // leaves out anything posted while setting up.
        start = Commander::instance()->count();
        g_log.clear();
        m_previous = qInstallMessageHandler(catchMessage);
    }
    void TearDown() override
    {
        // The previous handler comes back first, so messages sent while the rest is torn down are
        // not collected.
        qInstallMessageHandler(m_previous);
        // The manager goes while the version and the catalogue it works with still exist.
        manager.reset();
        Commander::instance()->hotVersion = AssetPtr<VersionAsset>();
        Catalogue::TearDown();
    }
    // The live settings by reference. Changing them here goes round the Commander, so it adds
    // nothing to posted().
    Settings& settings() { return version->m_settings->settings; }
    // Adds a layer to the live settings and returns it for further edits. Id and position are
    // given separately because the tests need them to differ: layer(3, 1, ...) is layer id 3 in
    // row 1. The manager isn't told until refresh().
    SettingsLayer* layer(int id, int pos, const char* name)
    {
        auto* l = new SettingsLayer(new OptionList(true), {});
        l->layerId = id;
        l->layerPos = pos;
        l->name = BString(name);
        settings().addLayer(l);
        return l;
    }
    // Announces direct edits to the manager. Without this call the model and the panel are not
    // told of what a test has just changed in the settings.
    void refresh() { manager->settingsChanged(version->m_settings, hold, &settings(), false); }
    // The commands added since SetUp, oldest first. A command of another kind still gets an entry,
    // with a null change, so the size counts everything that was posted.
    QList<Posted> posted() const
    {
        QList<Posted> out;
        Commander* c = Commander::instance();
        for (int i = start; i < c->count(); ++i) {
            auto* cmd = dynamic_cast<const SettingsChangedCmd*>(c->command(i));
            out.append({c->text(i), cmd ? cmd->settings : nullptr});
        }
        return out;
    }
    // True when a caught message contains the text, matching case. Parts of a message are enough,
    // so file names and line endings needn't be spelled out.
    bool logged(const QString& part) const { return !g_log.filter(part).isEmpty(); }

    // A payload of records, as a drag of model indexes would make it.
    static RegionMimeData* payload(const QList<RegionMimeData::RegionInfo>& records)
    {
        auto* data = new RegionMimeData;
        QModelIndexList none;
        data->setRegionData(none, nullptr);
        // The records are written straight through the const accessor. This lets a test hold
        // records that no index of the live model would yield, such as an unknown id or an unknown
        // type.
        const_cast<QList<RegionMimeData::RegionInfo>&>(data->regionInfo()) = records;
        return data;
    }
    // The fields are position, id, type and parent position. A layer is type 0 and has no parent,
    // hence -1.
    static RegionMimeData::RegionInfo layerRecord(int pos, int id) { return {pos, id, 0, -1}; }
    // A region is type 1, and its parent is the position of its layer, not the layer's id:
    // regionRecord(2, 7, 1) is region 7 at place 2 in the layer at position 1.
    static RegionMimeData::RegionInfo regionRecord(int pos, int id, int parent) { return {pos, id, 1, parent}; }

    HotVersion* version = nullptr;
    AssetPtr<VersionAsset> hold;
    std::unique_ptr<CRegionManager> manager;
    int start = 0;
    QtMessageHandler m_previous = nullptr;
};

// ---- the model ----

TEST_F(Layers, ModelFlagsTextsAndChecksFollowTheKindOfRow)
{
    SettingsLayer* heal = layer(Settings::kHealCloneLayerId, 1, "Heal");
    SettingsLayer* sky = layer(3, 2, "Sky");
    sky->setEnabled(false);
    sky->addRegion(polygon(4, 0));
    auto* circle = region<CircularSettingsRegion>(6, 1);
    circle->setEnabled(false);
    sky->addRegion(circle);
    heal->addRegion(region<CircularCloneRegion>(1, 0));
    refresh();
    CRegionDataModel model(manager.get());
    ASSERT_EQ(model.rowCount(), 3);
    // Top-level rows follow the layer positions: main at 0, the heal/clone layer at 1 and Sky at
    // 2, whatever their ids.
    const QModelIndex main = model.index(0, 0), healAt = model.index(1, 0), skyAt = model.index(2, 0);
    ASSERT_EQ(model.rowCount(skyAt), 2);
    const QModelIndex polyAt = model.index(0, 0, skyAt), circleAt = model.index(1, 0, skyAt);
    EXPECT_EQ(model.rowCount(polyAt), 0);
    EXPECT_EQ(model.parent(circleAt), skyAt);
    EXPECT_FALSE(model.parent(skyAt).isValid());
    EXPECT_FALSE(model.index(0, 0, polyAt).isValid());
    EXPECT_FALSE(model.index(3, 0).isValid());
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_TRUE(model.headerData(0, Qt::Vertical).isNull());

    const Qt::ItemFlags se = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    struct Case {
        QModelIndex index;
        Qt::ItemFlags flags;
    };
    // The invisible root accepts drops, which is how a layer lands between others. The main layer
    // can't be renamed, switched off, dragged or dropped on. The heal/clone layer takes drops but
    // stays put, and a region can be dragged but takes no drop.
    for (const Case& c : {Case{QModelIndex(), Qt::ItemIsDropEnabled}, Case{main, se},
                          Case{healAt, se | Qt::ItemIsEditable | Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable},
                          Case{skyAt, se | Qt::ItemIsEditable | Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable
                                          | Qt::ItemIsDragEnabled},
                          Case{polyAt, se | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled}})
        EXPECT_EQ(model.flags(c.index), c.flags) << c.index.row() << " " << c.index.parent().isValid();

    EXPECT_EQ(model.data(main).toString(), QStringLiteral("Main Layer"));
    EXPECT_EQ(model.data(skyAt, Qt::EditRole).toString(), QStringLiteral("Sky"));
    // The main layer returns no check state at all, rather than an unchecked one, so a view draws
    // no box for it.
    EXPECT_TRUE(model.data(main, Qt::CheckStateRole).isNull());
    // 2 is Qt::Checked and 0 is Qt::Unchecked. The rows read the enabled flag of their own layer
    // or region: the polygon stays checked inside the disabled Sky.
    EXPECT_EQ(model.data(healAt, Qt::CheckStateRole).toInt(), 2);
    EXPECT_EQ(model.data(skyAt, Qt::CheckStateRole).toInt(), 0);
    EXPECT_EQ(model.data(polyAt, Qt::CheckStateRole).toInt(), 2);
    EXPECT_EQ(model.data(circleAt, Qt::CheckStateRole).toInt(), 0);
    EXPECT_TRUE(model.data(polyAt, Qt::ToolTipRole).isNull());

    // Each accepted edit posts one command. The tooltip role is refused and posts nothing, which
    // is why four calls leave three commands.
    EXPECT_TRUE(model.setData(polyAt, 0, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(skyAt, 2, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(skyAt, QStringLiteral("Clouds"), Qt::EditRole));
    EXPECT_FALSE(model.setData(skyAt, QStringLiteral("x"), Qt::ToolTipRole));
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 3);
    EXPECT_TRUE(out[0].text.startsWith(QStringLiteral("Disable Region: ")));
    // The layers are keyed by id, and first() has to find Sky. The main layer has the lower id 0,
    // so this also shows that the change doesn't carry it.
    EXPECT_FALSE(out[0].change->layers.first()->regions.first()->enabled());
    EXPECT_EQ(out[1].text, QStringLiteral("Enable Layer: Sky"));
    EXPECT_EQ(out[2].change->layers.first()->name.toQString(), QStringLiteral("Clouds"));

    EXPECT_EQ(model.mimeTypes(), QStringList{"application/dorrin-region-list"});
    EXPECT_EQ(model.supportedDropActions(), Qt::MoveAction);
    EXPECT_EQ(model.mimeData({}), nullptr);
    // The invalid index is skipped, and the two records keep the order in which the indexes were
    // given.
    std::unique_ptr<QMimeData> data(model.mimeData({circleAt, skyAt, QModelIndex()}));
    auto* regions = qobject_cast<RegionMimeData*>(data.get());
    ASSERT_TRUE(regions);
    ASSERT_EQ(regions->regionInfo().size(), 2);
    const RegionMimeData::RegionInfo& r = regions->regionInfo()[0];
    // Position 1, id 6, type region, and parent 2, which is Sky's position. Its id would be 3.
    EXPECT_EQ(QList<int>({r.position, r.id, r.type, r.parentPosition}), QList<int>({1, 6, 1, 2}));
    const RegionMimeData::RegionInfo& l = regions->regionInfo()[1];
    EXPECT_EQ(QList<int>({l.position, l.id, l.type, l.parentPosition}), QList<int>({2, 3, 0, -1}));
    // The format name is matched without regard to case, while formats() lists it in lower case.
    EXPECT_TRUE(regions->hasFormat(QStringLiteral("APPLICATION/DORRIN-REGION-LIST")));
    EXPECT_EQ(regions->formats().value(0), QStringLiteral("application/dorrin-region-list"));

    // Refused before the manager sees it: a copy, or another payload.
    EXPECT_FALSE(model.dropMimeData(regions, Qt::CopyAction, 0, 0, skyAt));
    QMimeData plain;
    plain.setText(QStringLiteral("x"));
    EXPECT_FALSE(model.dropMimeData(&plain, Qt::MoveAction, 0, 0, skyAt));
    EXPECT_EQ(posted().size(), 3);
}

// An invalid index gives no record, and a payload without records doesn't offer the region list
// format, so a drop target asking for it finds nothing to take.
TEST_F(Layers, APayloadOfNothingHeldNamesNoRegionList)
{
    layer(3, 1, "Sky");
    refresh();
    CRegionDataModel model(manager.get());
    // This region belongs to no layer. The factory still names its kind, so it needs nothing but
    // the object itself.
    CircularSettingsRegion loose;
    RegionMimeData data;
    QModelIndexList indexes{QModelIndex()};
    data.setRegionData(indexes, manager.get());
    EXPECT_TRUE(data.regionInfo().isEmpty());
    EXPECT_FALSE(data.hasFormat(QStringLiteral("application/dorrin-region-list")));
    EXPECT_FALSE(data.formats().contains(QStringLiteral("application/dorrin-region-list")));
    EXPECT_EQ(LayerContextViewFactory::type(&loose), int(ILayerContextView::Circle));
}

// ---- drops ----

TEST_F(Layers, LayerDropsAreRefusedBeforeTheMainAndHealCloneLayersAndOntoLayers)
{
    layer(3, 1, "A");
    layer(4, 2, "B");
    SettingsLayer* c = layer(5, 3, "C");
    refresh();
    struct Case {
        int row;
        SettingsLayer* target;
        const char* message;
    };
    // The row is the place to insert at. Row 0 would push the main layer down. Row 2 would be
    // allowed by itself, but the non-null target means the drop was made onto a layer.
    for (const Case& k : {Case{0, nullptr, "Layers can't be positioned before the main layer."},
                          Case{2, c, "Can't drop a layer on another layer."}}) {
        g_log.clear();
        std::unique_ptr<RegionMimeData> data(payload({layerRecord(3, 5)}));
        EXPECT_FALSE(manager->dropMove(data.get(), k.row, 0, k.target)) << k.message;
        EXPECT_TRUE(logged(QStringLiteral("BError: type = 1034, \"%1\" in file src/Regions/RegionManager").arg(k.message)))
            << g_log.join('\n').toStdString();
    }
    // There is a layer at position 3, but none with id 9. The refusal shows that the layer to move
    // is looked up by id, not by position.
    std::unique_ptr<RegionMimeData> missing(payload({layerRecord(3, 9)}));
    EXPECT_FALSE(manager->dropMove(missing.get(), 2, 0, nullptr));
    EXPECT_TRUE(logged(QStringLiteral("BError: type = 1001, \"Can't find layer (9) to be moved.\"")));
    EXPECT_FALSE(manager->dropMove(nullptr, 2, 0, nullptr));
    EXPECT_TRUE(posted().isEmpty());

    std::unique_ptr<RegionMimeData> top(payload({layerRecord(1, 3)}));
    // Row -1 means no particular row, and the layer goes to the end. A, B and C stood at 1, 2 and
    // 3; moving A last gives B 1, C 2 and A 3.
    EXPECT_TRUE(manager->dropMove(top.get(), -1, 0, nullptr));
    QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].text, QStringLiteral("Move layer"));
    Settings* change = out[0].change;
    // Moving one layer shifts others, so the change carries all four, the main layer included with
    // its position still 0.
    EXPECT_EQ(change->layers.size(), 4);
    EXPECT_EQ(change->layers.value(3)->layerPos, 3);
    EXPECT_EQ(change->layers.value(4)->layerPos, 1);
    EXPECT_EQ(change->layers.value(5)->layerPos, 2);
    EXPECT_EQ(change->layers.value(0)->layerPos, 0);

    layer(Settings::kHealCloneLayerId, 4, "Heal");
    refresh();
    // Once a heal/clone layer exists, row 1 is refused as well. Row 0 still gets the main layer's
    // message, so that check comes first.
    for (int row : {0, 1}) {
        g_log.clear();
        std::unique_ptr<RegionMimeData> data(payload({layerRecord(3, 5)}));
        EXPECT_FALSE(manager->dropMove(data.get(), row, 0, nullptr));
        EXPECT_TRUE(logged(row == 0 ? QStringLiteral("before the main layer.")
                                    : QStringLiteral("Layers can't be positioned before the Heal/Clone layer.")));
    }
    // Still the one command from the successful move: the refusals added none.
    EXPECT_EQ(posted().size(), 1);
}

TEST_F(Layers, RegionDropsNeedATargetAndStayOnOrOffTheHealCloneLayer)
{
    SettingsLayer* heal = layer(Settings::kHealCloneLayerId, 1, "Heal");
    SettingsLayer* sky = layer(3, 2, "Sky");
    heal->addRegion(region<CircularCloneRegion>(1, 0));
    heal->addRegion(region<CircularCloneRegion>(2, 1));
    heal->addRegion(region<CircularCloneRegion>(3, 2));
    sky->addRegion(polygon(4, 0));
    refresh();
    struct Case {
        RegionMimeData::RegionInfo record;
        SettingsLayer* target;
        QString message;
    };
    const QString crossing = QStringLiteral("Invalid drop - heal/clone regions cannot be be moved to/from other layers");
    // In order: no target; onto the heal/clone layer; off it; no layer at the parent position 7; a
    // layer found but no region 9 in it; and type 5, which is neither layer nor region.
    for (const Case& k : {Case{regionRecord(0, 4, 2), nullptr, QStringLiteral("type = 1001, \"Region dropped on NULL layer.\"")},
                          Case{regionRecord(0, 4, 2), heal, crossing},
                          Case{regionRecord(0, 1, 1), sky, crossing},
                          Case{regionRecord(0, 4, 7), sky, QStringLiteral("Can't find layer (7) that contains region for drop.")},
                          Case{regionRecord(0, 9, 2), sky, QStringLiteral("type = 1011, \"Region not found for drop, LayerPos: 2, RegionID: 9\"")},
                          Case{{0, 4, 5, 2}, sky, QStringLiteral("Unknown drag source.")}}) {
        g_log.clear();
        std::unique_ptr<RegionMimeData> data(payload({k.record}));
        EXPECT_FALSE(manager->dropMove(data.get(), 0, 0, k.target)) << k.message.toStdString();
        EXPECT_TRUE(logged(k.message)) << g_log.join('\n').toStdString();
    }
    EXPECT_TRUE(posted().isEmpty());

    // Reordering within the heal/clone layer works.
    std::unique_ptr<RegionMimeData> data(payload({regionRecord(2, 3, 1)}));
    // Regions 1, 2 and 3 stood at 0, 1 and 2. Taking 3 to row 0 gives the order 3, 1, 2. The move
    // stays within one layer, so a single command does it and no delete comes first.
    EXPECT_TRUE(manager->dropMove(data.get(), 0, 0, heal));
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].text, QStringLiteral("Move region"));
    SettingsLayer* copy = out[0].change->layers.value(Settings::kHealCloneLayerId);
    ASSERT_TRUE(copy);
    // Unlike a layer move, reordering regions carries just the layer they are in.
    EXPECT_EQ(out[0].change->layers.size(), 1);
    EXPECT_EQ(copy->regionsByPosition.value(0)->regionid, 3);
    EXPECT_EQ(copy->regionsByPosition.value(1)->regionid, 1);
    EXPECT_EQ(copy->regionsByPosition.value(2)->regionid, 2);
}

TEST_F(Layers, AMoveBetweenLayersDeletesThenMovesWithANewIdAtTheRow)
{
    SettingsLayer* from = layer(3, 1, "From");
    SettingsLayer* to = layer(4, 2, "To");
    from->addRegion(region<CircularSettingsRegion>(0, 0));
    from->addRegion(region<CircularSettingsRegion>(1, 1));
    from->addRegion(polygon(7, 2));
    to->addRegion(region<CircularSettingsRegion>(5, 0));
    to->addRegion(region<CircularSettingsRegion>(9, 1));
    refresh();
    // Region 7 is the third in From, at place 2, and From is the layer at position 1.
    std::unique_ptr<RegionMimeData> data(payload({regionRecord(2, 7, 1)}));
    EXPECT_TRUE(manager->dropMove(data.get(), 1, 0, to));
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 2);
    // The number in the name is the region's position, 2, not its id 7. The deletion itself goes
    // by id.
    EXPECT_EQ(out[0].text, QStringLiteral("Delete Region: Polygon2"));
    EXPECT_EQ(out[0].change->layers.value(3)->deletedRegions, QList<int>{7});
    EXPECT_EQ(out[1].text, QStringLiteral("Move region"));
    SettingsLayer* copy = out[1].change->layers.value(4);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->regions.size(), 3);
    SettingsRegion* moved = copy->regionsByPosition.value(1);
    ASSERT_TRUE(moved);
    // The target holds ids 5 and 9, so the newcomer gets 10, one above the highest. It takes place
    // 1, and region 9 moves from 1 to 2.
    EXPECT_EQ(moved->regionid, 10);
    EXPECT_EQ(moved->type(), SettingsRegion::Polygon);
    // A second polygon from the same helper, for comparing the points: the outline has to survive
    // the move although the id changes.
    const std::unique_ptr<CPolygonRegion> original(polygon(0, 0));
    EXPECT_EQ(static_cast<CPolygonRegion*>(moved)->points(), original->points());
    EXPECT_EQ(copy->regionsByPosition.value(2)->regionid, 9);
    EXPECT_EQ(from->regions.size(), 3) << "the live layers change only through the commands";
}

TEST_F(Layers, ADropWhoseSecondRecordFailsChangesNothing)
{
    SettingsLayer* from = layer(3, 1, "From");
    SettingsLayer* to = layer(4, 2, "To");
    from->addRegion(polygon(7, 0));
    refresh();
    // The first record alone would be a valid move. The second names region 99, which From doesn't
    // have, so all records must be resolved before the first command is pushed. Otherwise region 7
    // would be deleted without arriving anywhere.
    std::unique_ptr<RegionMimeData> data(payload({regionRecord(0, 7, 1), regionRecord(0, 99, 1)}));
    EXPECT_FALSE(manager->dropMove(data.get(), 0, 0, to));
    EXPECT_TRUE(posted().isEmpty()) << "no removal is pushed for the first record";
    EXPECT_TRUE(logged(QStringLiteral("RegionID: 99")));
}

// ---- the panel ----

class LayersPanel : public Layers
{
protected:
    // The view isn't made here, because tests put their layers and selection in place first and
    // then call make().
    void SetUp() override
    {
        Layers::SetUp();
        if (!globals)
            globals = new Globals;
        // Points the library at the support files of the staged build, so the panel doesn't depend
        // on an installed copy.
        globals->systemHome = BString(QStringLiteral(LMV_STAGE_DIR) + "/lib/lumivant/supportfiles");
        bar.reset(new DorrinToolBar(nullptr));
        // Registers the bar as the top one; the cursor mode checks below read the mode back from
        // this bar.
        DorrinToolBar::setTop(bar.get());
    }
    void TearDown() override
    {
        // The registration is cleared before the bar is freed, so it can't point at a dead object.
        // The view goes before the bar, and before the manager, which it was given as a plain
        // pointer and which the base TearDown frees.
        DorrinToolBar::setTop(nullptr);
        view.reset();
        bar.reset();
        Layers::TearDown();
    }
    // Builds the view on the current manager and then refreshes, so the panel starts from whatever
    // the test has set up. A second call in the same test would destroy the first view.
    CRegionManagerView* make()
    {
        view.reset(new CRegionManagerView(nullptr, manager.get()));
        refresh();
        return view.get();
    }
    std::unique_ptr<DorrinToolBar> bar;
    std::unique_ptr<CRegionManagerView> view;
};

TEST_F(LayersPanel, WithOnlyTheMainLayerTheHelpShowsAndNothingCanBeDeleted)
{
    CRegionManagerView* v = make();
    // isVisible() is false for a child of an unshown window, so the view has to be shown for these
    // checks. Tests that don't show it use isHidden() instead.
    v->show();
    const Ui_RegionManager& ui = v->form();
    EXPECT_TRUE(ui.lblHelp->isVisible());
    EXPECT_EQ(ui.lblHelp->text(), QStringLiteral("Add Adjust or Heal/Clone layer to start."));
    EXPECT_EQ(ui.btnAddLayer->text(), QStringLiteral("Adjust"));
    EXPECT_EQ(ui.btnHealClone->toolTip(), QStringLiteral("Add Heal/Clone Layer"));
    EXPECT_EQ(ui.contextBox->title(), QStringLiteral("Region Name"));
    EXPECT_FALSE(ui.contextBox->isVisible()); // the main layer has no context panel
    EXPECT_EQ(ui.treeView->currentIndex(), v->model()->index(0, 0));
    EXPECT_FALSE(ui.btnDelete->isEnabled());
    EXPECT_FALSE(ui.btnDuplicate->isEnabled());
    EXPECT_FALSE(ui.btnInvert->isEnabled());
    EXPECT_TRUE(ui.btnAddLayer->isEnabled());
    EXPECT_TRUE(ui.btnHealClone->isEnabled());
    EXPECT_EQ(v->toolButtons()->button(DorrinToolBar::CUR_PAN)->toolTip(), QStringLiteral("Pan"));
    EXPECT_EQ(v->toolButtons()->button(DorrinToolBar::CUR_BRUSH)->toolTip(), QStringLiteral("Brush"));

    layer(3, 1, "Sky");
    // One layer besides the main one is enough to hide the help.
    refresh();
    EXPECT_FALSE(ui.lblHelp->isVisible());
}

TEST_F(LayersPanel, TheHealCloneLayerDisablesTheBrushAndInvertAndFallsBackToTheCircle)
{
    SettingsLayer* heal = layer(Settings::kHealCloneLayerId, 1, "Heal/Clone/Blemish Layer");
    SettingsLayer* sky = layer(3, 2, "Sky");
    // The invert button shows this option of the current layer, so it is expected to be checked
    // while Sky is current.
    sky->options->setBool(QStringLiteral("invertRegions"), 0, true);
    auto* spot = region<CircularCloneRegion>(1, 0);
    spot->setName(BString("Dust spot"));
    heal->addRegion(spot);
    auto* sun = region<CircularSettingsRegion>(2, 0);
    sun->setName(BString("Sun"));
    sky->addRegion(sun);
    auto* horizon = polygon(3, 1);
    horizon->setName(BString("Horizon"));
    sky->addRegion(horizon);
    settings().curLayer = 3;
    sky->currentRegion = 2;
    CRegionManagerView* v = make();
    v->resize(300, 560);
    saveShot(v, "layers-panel");
    // -1 means that no region is current, so the buttons below refer to the layer Sky itself and
    // not to the Sun region.
    sky->currentRegion = -1;
    refresh();
    EXPECT_TRUE(v->form().btnInvert->isChecked());
    EXPECT_TRUE(v->form().btnInvert->isEnabled());
    EXPECT_TRUE(v->form().btnDelete->isEnabled());
    EXPECT_TRUE(v->toolButtons()->button(DorrinToolBar::CUR_BRUSH)->isEnabled());
    EXPECT_FALSE(v->form().btnHealClone->isEnabled()); // there is one already
    // Leaves the tool bar on the brush, the tool about to be disabled. Otherwise the fallback to
    // the circle would have nothing to replace.
    bar->setCursorMode(DorrinToolBar::CUR_BRUSH, false);

    settings().curLayer = heal->layerId;
    refresh();
    EXPECT_FALSE(v->toolButtons()->button(DorrinToolBar::CUR_BRUSH)->isEnabled());
    EXPECT_EQ(bar->cursorMode(), DorrinToolBar::CUR_CIRC);
    EXPECT_FALSE(v->form().btnInvert->isChecked());
    EXPECT_FALSE(v->form().btnInvert->isEnabled());
}

TEST_F(LayersPanel, ToolsFollowTheToolBarAndPanKeepsTheRegionMode)
{
    CRegionManagerView* v = make();
    v->setRegionMode(DorrinToolBar::CUR_POLY);
    EXPECT_EQ(v->regionMode(), int(DorrinToolBar::CUR_POLY));
    // Panning isn't a way to draw a region, so the polygon stays remembered for the next region.
    v->setRegionMode(DorrinToolBar::CUR_PAN);
    EXPECT_EQ(v->regionMode(), int(DorrinToolBar::CUR_POLY));

    v->changeCursorMode(DorrinToolBar::CUR_CURV);
    EXPECT_EQ(v->toolButtons()->checkedButton(), v->toolButtons()->button(DorrinToolBar::CUR_CURV));
    EXPECT_EQ(v->regionMode(), int(DorrinToolBar::CUR_CURV));
    // Crop has no button in the panel: the group ends with none checked, and the region mode keeps
    // the last drawing tool.
    v->changeCursorMode(DorrinToolBar::CUR_CROP);
    EXPECT_EQ(v->toolButtons()->checkedButton(), nullptr);
    EXPECT_EQ(v->regionMode(), int(DorrinToolBar::CUR_CURV));
}

TEST_F(LayersPanel, TheContextPanelIsKeptForTheSameKindAndReplacedForAnother)
{
    SettingsLayer* sky = layer(3, 1, "Sky");
    sky->addRegion(region<CircularSettingsRegion>(1, 0));
    sky->addRegion(region<CircularSettingsRegion>(2, 1));
    sky->addRegion(polygon(3, 2));
    settings().curLayer = 3;
    sky->currentRegion = 1;
    CRegionManagerView* v = make();
    ILayerContextView* first = v->contextView();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->contextViewType(), int(ILayerContextView::Circle));
    EXPECT_FALSE(v->form().contextBox->isHidden());

    sky->currentRegion = 2;
    refresh();
    // Going from circle 1 to circle 2 keeps the very same object, which is why pointers are
    // compared and not kinds.
    EXPECT_EQ(v->contextView(), first);
    sky->currentRegion = 3;
    refresh();
    ASSERT_TRUE(v->contextView());
    EXPECT_EQ(v->contextView()->contextViewType(), int(ILayerContextView::Shape));
    // With no region current the box turns to the layer and takes its name as the title.
    sky->currentRegion = -1;
    refresh();
    ASSERT_TRUE(v->contextView());
    EXPECT_EQ(v->contextView()->contextViewType(), int(ILayerContextView::Layer));
    EXPECT_EQ(v->form().contextBox->title(), QStringLiteral("Sky"));
    // The main layer has no context panel, so the view is dropped and its box hidden.
    settings().curLayer = 0;
    refresh();
    EXPECT_EQ(v->contextView(), nullptr);
    EXPECT_TRUE(v->form().contextBox->isHidden());
}

TEST_F(LayersPanel, HealCloneModeEnablesAndSelectsTheExistingLayerAndStoresBlemishAsTheDefault)
{
    SettingsLayer* heal = layer(Settings::kHealCloneLayerId, 1, "Heal");
    layer(3, 2, "Sky");
    // The layer is switched off and Sky is current, so choosing the tool has both enabling and
    // selecting to do.
    heal->setEnabled(false);
    settings().curLayer = 3;
    CRegionManagerView* v = make();
    bar->setCursorMode(DorrinToolBar::CUR_PAN, false);
    v->setHealingCloneToolSelected(true);
    EXPECT_TRUE(heal->enabled()) << "enabled in place, not posted";
    QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].text, QStringLiteral("Select Layer: Heal"));
    EXPECT_EQ(bar->cursorMode(), DorrinToolBar::CUR_CIRC);
    CircularCloneRegion next;
    // A fresh region that loads its preferences shows what was stored as the default for the next
    // one, separately from any region in the settings.
    next.loadPrefs();
    EXPECT_EQ(next.compositionMode(), ICloneRegion::Blemish);

    // Leaving the mode stores Clone as the default again and posts no command.
    v->setHealingCloneToolSelected(false);
    CircularCloneRegion after;
    after.loadPrefs();
    EXPECT_EQ(after.compositionMode(), ICloneRegion::Clone);
    EXPECT_EQ(posted().size(), 1);
}

// A circle's radii as last used, read back for the next one: as stored, 0 included (the wheel
// makes an inner radius of 0), held to what a radius can be, and the defaults where none is stored.
TEST_F(LayersPanel, TheNextCircleTakesTheRadiiLastStored)
{
    struct Case {
        const char* rad1;
        const char* rad2; // nullptr: none stored
        int circle1, circle2, clone1, clone2;
    } cases[] = {
        {nullptr, nullptr, 75, 200, 25, 45},
        {"0", "321", 0, 321, 0, 321},
        {"-4", "70000", 0, 65535, 0, 65535},
    };
    // Used just for its regionText(), which names the settings group. The key then follows the
    // name the region itself gives.
    CircularSettingsRegion named;
    const QString circle = QStringLiteral("regions/") + QLatin1String(named.regionText()) + QLatin1Char('/');
    const QString clone = QStringLiteral("regions/CircleClone/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rad1 ? c.rad1 : "none stored");
        for (const QString& group : {circle, clone}) {
            // Values left by an earlier row or test are removed first, so the row with nothing
            // stored really meets missing keys and falls back to the defaults.
            globals->settings.remove(group + QStringLiteral("rad1"));
            globals->settings.remove(group + QStringLiteral("rad2"));
            if (c.rad1) {
                // Stored as text, so loading has to convert it. From the third row, -4 is raised
                // to 0 and 70000 is cut to 65535.
                globals->settings.setValue(group + QStringLiteral("rad1"), QString::fromLatin1(c.rad1));
                globals->settings.setValue(group + QStringLiteral("rad2"), QString::fromLatin1(c.rad2));
            }
        }
        CircularSettingsRegion next;
        // 7 is none of the expected radii, so a load that left the fields untouched would fail
        // every row.
        next.rad1 = next.rad2 = 7;
        next.loadPrefs();
        EXPECT_EQ(next.rad1, c.circle1);
        EXPECT_EQ(next.rad2, c.circle2);
        CircularCloneRegion nextClone;
        nextClone.rad1 = nextClone.rad2 = 7;
        nextClone.loadPrefs();
        EXPECT_EQ(nextClone.rad1, c.clone1);
        EXPECT_EQ(nextClone.rad2, c.clone2);
    }
}

TEST_F(LayersPanel, TheFactoryNamesEveryKind)
{
    SettingsLayer* sky = layer(3, 1, "Sky");
    struct Case {
        ILayer* object;
        int kind;
    };
    // These regions are added to no layer, so the test owns them itself.
    std::unique_ptr<SettingsRegion> c(region<CircularSettingsRegion>(1, 0)), p(polygon(2, 1)),
        b(region<CBezierRegion>(3, 2)), br(new CBrushRegion(QSize(64, 64))), cc(region<CircularCloneRegion>(5, 4)),
        pc(region<PolygonCloneRegion>(6, 5)), bc(region<BezierCloneRegion>(7, 6));
    // Null is 0, the main layer 1 and another layer 2. Polygon and Bezier regions share kind 6,
    // and their clone forms share 11, so each pair gets the same sort of panel.
    for (const Case& k : {Case{nullptr, 0}, Case{settings().layerByID(0), 1}, Case{sky, 2}, Case{c.get(), 3},
                          Case{p.get(), 6}, Case{b.get(), 6}, Case{br.get(), 7}, Case{cc.get(), 8}, Case{pc.get(), 11},
                          Case{bc.get(), 11}}) {
        EXPECT_EQ(LayerContextViewFactory::type(k.object), k.kind);
        std::unique_ptr<ILayerContextView> panel(LayerContextViewFactory::createContexView(k.object, true));
        // Null and the main layer get no panel, which is counted as 0 here. Kinds from 2 up must
        // get a panel reporting the same number.
        EXPECT_EQ(panel ? panel->contextViewType() : 0, k.kind < 2 ? 0 : k.kind);
        if (panel) {
            // A parent widget would delete the panel too, so without one the unique_ptr is its
            // sole owner.
            EXPECT_EQ(panel->parentWidget(), nullptr);
        }
    }
}

TEST_F(LayersPanel, TheTreeSelectionMakesTheLayerOrRegionCurrent)
{
    SettingsLayer* sky = layer(3, 1, "Sky");
    sky->addRegion(polygon(8, 0));
    CRegionManagerView* v = make();
    QItemSelectionModel* selection = v->form().treeView->selectionModel();
    // Row 1 is Sky, since the main layer holds row 0. The next call selects the polygon, Sky's
    // first child.
    selection->select(v->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    selection->select(v->model()->index(0, 0, v->model()->index(1, 0)), QItemSelectionModel::ClearAndSelect);
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].text, QStringLiteral("Select Layer: Sky"));
    // The current region is recorded by id, 8, not by its position 0.
    EXPECT_EQ(out[1].change->layers.value(3)->currentRegion, 8);
    // Deletes what the tree has selected, here the polygon and not its layer. The name in the
    // command ends in the position, 0.
    v->deleteSelected();
    EXPECT_EQ(posted().size(), 3);
    EXPECT_EQ(posted()[2].text, QStringLiteral("Delete Region: Polygon0"));
}

} // namespace

int main(int argc, char** argv)
{
    // Region preferences go to the library's settings store: keep them out of the user's.
    QTemporaryDir config;
    // Set before the application and any settings object exist, so the store is opened in the
    // temporary directory. That directory is removed when main returns.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // A platform chosen by the caller is kept, so the tests can also be watched on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need a live application object, so it is created before the tests run and outlives
    // them.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
