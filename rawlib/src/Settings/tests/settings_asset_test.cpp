// The settings asset of catalogue versions over a test catalogue: loading with history, the
// conversion of older region coordinates, changes with their notices, history records and the
// write back, also after a failed one.
#include "SettingsTestSupport.h"

#include "Asset/AssetHub.h"
#include "Asset/AssetRequestor.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionIds.h"
#include "Settings/SettingsAsset.h"
#include "Asset/SettingsRequestor.h"
#include "Asset/VersionAsset.h"

#include "../../Asset/tests/TestAssets.h"
#include "../../Catalogue/tests/CatalogueFixture.h"

#include <memory>

namespace {

// An image master of a known size that is always ready.
class TestMaster : public ImageMasterAsset
{
public:
    TestMaster() : ImageMasterAsset(BaseAssetPtr(), Asset::s_allocator) {}
    bool valid() override { return true; }
    // The size is the same at whatever level is asked for. The expected points in
    // OlderRegionsAreTurnedBack rest on 400 x 200, whose centre is (200, 100).
    QSize mipSize(int) override { return QSize(400, 200); }
};

// Shared by the tests of this program: SetUp fills it once, and TearDown leaves it in place.
AssetPtr<ImageMasterAsset>& testMaster()
{
    static AssetPtr<ImageMasterAsset> master;
    return master;
}

// A loaded version whose image master can no longer be had.
class MasterlessVersion : public VersionAsset
{
public:
    using VersionAsset::VersionAsset;
    // The constructor still receives a master, but asking for it gives null, which leads the
    // settings load into its branch without an image size.
    AssetPtr<ImageMasterAsset> imageMaster() override { return AssetPtr<ImageMasterAsset>(); }
};

// Records what the asset system reports, so that tests can wait for a result and then look at it.
struct Listener : AssetRequestor
{
    Listener() { setBasePriority(1); }
    QMap<Asset*, int> errors;
    std::function<void(Settings*, bool)> onSettings;
    QList<bool> notices;
    // A key in errors means that the asset has finished, and its value is the code, 0 for success.
    // runToEnd waits for the key, so a failed load ends the wait too.
    void assetComplete(const BaseAssetPtr& a, int error) override { errors[a.asset()] = error; }
    void settingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>&, Settings* s,
                         bool before) override
    {
        // Noted before the callback runs, so a callback that looks at notices already finds its
        // own entry.
        notices << before;
        if (onSettings)
            onSettings(s, before);
    }
};

class SettingsAssets : public Catalogue
{
protected:
    void SetUp() override
    {
        // The base comes first: the helpers below build on its db and assets.
        Catalogue::SetUp();
        setUpCatalogue();
        ensureResources();
        MemoryManager::instance();
        AssetHub::instance();
        // Paired with the reset in TearDown, so the monitor does not stay set between tests.
        TMMangler::instance()->setMonitor(AssetHub::instance());
        SettingsRequestor::instance();
        if (testMaster().isNull())
            testMaster() = AssetPtr<ImageMasterAsset>(new TestMaster);
    }
    void TearDown() override
    {
        // Events still queued are delivered while the monitor is in place.
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
    }

    // A loaded version of the test master whose settings id is its own.
    AssetPtr<VersionAsset> version(quint64 row, bool withMaster = true)
    {
        // One row number serves as version id and settings id, so a test can store settings under
        // DbID(db, row) and find them through this version.
        auto* v = withMaster ? new VersionAsset(testMaster(), Asset::s_allocator)
                             : new MasterlessVersion(testMaster(), Asset::s_allocator);
        VersionTableItem item;
        item.id = DbID(db, row);
        item.masterID = DbID(db, 1);
        item.settingID = DbID(db, row);
        v->setRow(item);
        v->setValid(true);
        return AssetPtr<VersionAsset>(v);
    }

    int runToEnd(const BaseAssetPtr& a)
    {
        // An asset may be run more than once; an old entry would end the wait before the new run
        // had finished.
        listener.errors.remove(a.asset());
        listener.addAsset(a, 0);
        listener.startAsset(a);
        // -1 means that no completion came within the wait, which sets it apart from the codes of
        // the asset itself.
        if (!spinUntil([&] { return listener.errors.contains(a.asset()); }))
            return -1;
        listener.removeAsset(a);
        return listener.errors.value(a.asset());
    }

    // A loaded settings asset of a version row; a row without stored settings gets a main layer.
    AssetPtr<SettingsAsset> loaded(quint64 row)
    {
        QMultiMap<int, NewSettingsItem> rows;
        assets->newSettingsTable.getItems(rows, DbID(db, row), -1);
        // Rows stored by a test beforehand are kept, and a second call for the same row reads what
        // the first one left.
        if (rows.isEmpty())
            store(Settings(true), DbID(db, row));
        // A new version object is made for each call, so changes to the tables show up in the
        // asset returned.
        AssetPtr<SettingsAsset> s = version(row)->settingsAsset();
        EXPECT_EQ(runToEnd(s), 0);
        return s;
    }

    void store(const Settings& s, DbID id)
    {
        QMultiMap<int, NewSettingsItem> rows;
        // The cast is needed because toSettingsItems is not const. The ASSERT in the next line
        // returns from the function on failure, which it can do only in one that returns void.
        const_cast<Settings&>(s).toSettingsItems(rows, id, true, nullptr);
        ASSERT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
    }

    static Settings* exposureChange(double value)
    {
        // The change holds layer 0 with one value set and an empty name in place of the one
        // layer() gives. The caller owns the result.
        Settings* change = new Settings(false);
        SettingsLayer* l = layer(0, -1);
        l->name = BString();
        l->options->setDouble(OptionId::kExposureval, 0, value, false);
        change->addLayer(l);
        return change;
    }

    // What the settings-change command does on its first execution.
    void push(SettingsAsset* asset, Settings* change, const QString& text)
    {
        // With no current record, or when merge() declines, a new record is made. A merged record
        // keeps its old values and takes the newer text.
        if (asset->currentHistoryRecord() && asset->merge(change)) {
            asset->currentHistoryRecord()->text = text;
            asset->currentHistoryRecord()->unsaved = true;
        } else {
            // Made before changeSettings() below, because the undo side needs the values from
            // before the change.
            SettingsHistoryRecord* record = asset->makeNewSettingsHistoryRecord(change, text);
            // Cleared after the record is made: the record takes the mark over to its undo side,
            // as GeometryChangeMarksTheUndoSide checks.
            change->geometryChanged = false;
            // pruneHistory() hands the records after the current one to the caller, who has to
            // delete them or give them back with restoreHistory().
            qDeleteAll(asset->pruneHistory());
            asset->addHistory(record);
            asset->lastChange = *change;
        }
        asset->changeSettings(change);
    }

    static double exposure(SettingsAsset* asset)
    {
        return asset->settings.layerByID(0)->options->getDouble(QStringLiteral("exposureval"));
    }

    Listener listener;
};
} // namespace

// Row 0 gives the settings id 0. The load still completes, so the listener gets code 1 instead of
// running into the -1 of a wait without result.
TEST_F(SettingsAssets, ZeroIdHalfFailsWithCodeOne)
{
    LogCapture log;
    AssetPtr<SettingsAsset> s = version(0)->settingsAsset();
    EXPECT_EQ(runToEnd(s), 1);
    EXPECT_FALSE(s->valid());
    EXPECT_TRUE(log.lines().contains(QStringLiteral("SettingsAsset::run() - table item has bad ID")));
}

TEST_F(SettingsAssets, SettingsAndCurrentHistoryLoad)
{
    const DbID id(db, 501);
    std::unique_ptr<Settings> s(new Settings(true));
    s->layerByID(0)->options->setDouble(OptionId::kExposureval, 0, 0.75, false);
    SettingsLayer* one = layer(1, 1);
    one->addRegion(region(3, 0, 9));
    s->addLayer(one);
    store(*s, id);
    // Five revisions, 100 to 104, where revision 100 + r takes the exposure from r to r + 1. Their
    // values differ from the stored 0.75, so the test can tell settings rows from history rows.
    for (int r = 0; r < 5; ++r) {
        QMultiMap<int, NewSettingsItem> items;
        NewSettingsItem item;
        item.settingsID = id.id;
        item.layer = 0;
        item.name = QStringLiteral("exposureval");
        item.value = QString::number(r + 1);
        item.oldValue = QString::number(r);
        item.revision = 100 + r;
        items.insert(0, item);
        ASSERT_TRUE(assets->historyTable.addHistory(items, id, false));
        // The text is stored apart from the items and found again by the revision number, so 102
        // comes back as "step 2".
        assets->revisionTable.writeRevision(db, QStringLiteral("step %1").arg(r), 100 + r);
    }
    SettingsTableItem row;
    row.id = id;
    // Revision 102 is the third of the five and so must load as index 2.
    row.currentHistory = 102;
    ASSERT_TRUE(assets->settingsTable.addSettings(id, db));
    ASSERT_TRUE(assets->settingsTable.updateSettings(row));

    AssetPtr<SettingsAsset> a = loaded(id.id);
    ASSERT_TRUE(a->valid());
    // The settings come from their own rows; the history is not replayed over them.
    EXPECT_DOUBLE_EQ(exposure(a.get()), 0.75);
    EXPECT_EQ(a->settings.layerByID(1)->regions.keys(), QList<int>{3});
    ASSERT_EQ(a->history.size(), 5);
    EXPECT_EQ(a->currentHistory, 2);
    EXPECT_EQ(a->historyAt(2)->text, QStringLiteral("step 2"));
    EXPECT_TRUE(a->historyAt(0)->closed);
    EXPECT_FALSE(a->historyAt(0)->unsaved);
    // The last record went from 4 to 5, so its undo side holds 4. The next index is past the end
    // and gives null.
    EXPECT_DOUBLE_EQ(a->historyAt(4)->undo()->layerByID(0)->options->getDouble(QStringLiteral("exposureval")), 4);
    EXPECT_EQ(a->historyAt(5), nullptr);

    // A current history naming no stored revision, or no settings row at all: -1.
    row.currentHistory = 7;
    assets->settingsTable.updateSettings(row);
    EXPECT_EQ(loaded(id.id)->currentHistory, -1);
    const DbID other(db, 502);
    // This id gets one history row but no row in the settings table, so there is a record but
    // nothing that says which is current.
    for (NewSettingsItem item : {NewSettingsItem()}) {
        item.settingsID = other.id;
        item.name = QStringLiteral("exposureval");
        item.revision = 7;
        QMultiMap<int, NewSettingsItem> items;
        items.insert(0, item);
        assets->historyTable.addHistory(items, other, false);
    }
    AssetPtr<SettingsAsset> noRow = loaded(other.id);
    EXPECT_EQ(noRow->history.size(), 1);
    EXPECT_EQ(noRow->currentHistory, -1);
}

TEST_F(SettingsAssets, OlderRegionsAreTurnedBack)
{
    const DbID id(db, 601);
    Settings s(true);
    // The angle sits on layer 0 while the regions to be turned sit on other layers.
    s.layerByID(0)->options->setDouble(OptionId::kRotateangle, 0, 90.0, false);
    SettingsLayer* one = layer(1, 1);
    TestRegion* r = region(0, 0);
    r->centre = QPointF(150, 50);
    one->addRegion(r);
    s.addLayer(one);
    // The same point goes into the heal and clone layer, whose regions must come through the
    // conversion unmoved.
    SettingsLayer* heal = layer(Settings::kHealCloneLayerId, 2);
    TestRegion* h = region(0, 0);
    h->centre = QPointF(150, 50);
    heal->addRegion(h);
    s.addLayer(heal);
    // Marks the settings as older, with regions stored in the turned frame. The load must convert
    // them once and set the flag.
    s.respectsTransform = false;
    store(s, id);

    AssetPtr<SettingsAsset> a = loaded(id.id);
    EXPECT_TRUE(a->settings.respectsTransform);
    // Turned by 90 degrees about (200, 100), the 400 x 200 image spans 200 x 400 from the origin;
    // the point stored in that frame goes back into the unturned image.
    const QPointF back = static_cast<TestRegion*>(a->settings.layerByID(1)->regions.value(0))->centre;
    // A point (x, y) of the unturned image lands at (200 - y, x) in the turned frame. The stored
    // (150, 50) therefore comes from y = 50 and x = 50.
    EXPECT_NEAR(back.x(), 50, 1e-9);
    EXPECT_NEAR(back.y(), 50, 1e-9);
    EXPECT_EQ(static_cast<TestRegion*>(a->settings.layerByID(Settings::kHealCloneLayerId)->regions.value(0))->centre,
              QPointF(150, 50));

    // Without a rotation nothing moves, and the flag is set all the same.
    const DbID flat(db, 602);
    // s still holds its old flag and points, so the angle is the one difference from the first
    // case.
    s.layerByID(0)->options->setDouble(OptionId::kRotateangle, 0, 0.0, false);
    store(s, flat);
    AssetPtr<SettingsAsset> b = loaded(flat.id);
    EXPECT_TRUE(b->settings.respectsTransform);
    EXPECT_EQ(static_cast<TestRegion*>(b->settings.layerByID(1)->regions.value(0))->centre, QPointF(150, 50));

    // A version whose master cannot be had has no size to turn by: its regions stay as stored and
    // the log says why, but the settings load all the same.
    const DbID orphan(db, 603);
    s.layerByID(0)->options->setDouble(OptionId::kRotateangle, 0, 90.0, false);
    store(s, orphan);
    LogCapture log;
    // loaded() would build a version with a master, so the asset is made and run by hand here.
    AssetPtr<SettingsAsset> c = version(orphan.id, false)->settingsAsset();
    ASSERT_EQ(runToEnd(c), 0);
    EXPECT_TRUE(c->valid());
    EXPECT_TRUE(c->settings.respectsTransform);
    EXPECT_EQ(static_cast<TestRegion*>(c->settings.layerByID(1)->regions.value(0))->centre, QPointF(150, 50));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("SettingsAsset::run() - no image master to turn older regions by")));
}

TEST_F(SettingsAssets, AddHistoryDropsRecordsAfterTheCurrentOne)
{
    AssetPtr<SettingsAsset> a = loaded(701);
    QList<SettingsHistoryRecord*> made;
    // The records are added without changing the settings, since just the list and the current
    // index matter here.
    for (int i = 0; i < 5; ++i) {
        std::unique_ptr<Settings> change(exposureChange(i));
        made << a->makeNewSettingsHistoryRecord(change.get(), QString::number(i));
        a->addHistory(made.last());
    }
    EXPECT_NE(made[0]->historyId, made[1]->historyId);
    // Going back to index 1 makes records 2, 3 and 4 the ones to drop. The new record then takes
    // index 2, and made[2] to made[4] must not be used again.
    a->currentHistory = 1;
    std::unique_ptr<Settings> change(exposureChange(9));
    SettingsHistoryRecord* next = a->makeNewSettingsHistoryRecord(change.get(), QStringLiteral("next"));
    a->addHistory(next);
    EXPECT_EQ(a->history, (QList<SettingsHistoryRecord*>{made[0], made[1], next}));
    EXPECT_EQ(a->currentHistory, 2);

    // At -1 no record is current, so all three count as later ones and are handed out. Restoring
    // them brings back the list but leaves the index at -1.
    a->currentHistory = -1;
    QList<SettingsHistoryRecord*> pruned = a->pruneHistory();
    EXPECT_EQ(pruned, (QList<SettingsHistoryRecord*>{made[0], made[1], next}));
    EXPECT_TRUE(a->history.isEmpty());
    a->restoreHistory(pruned);
    EXPECT_EQ(a->history.size(), 3);
    EXPECT_EQ(a->currentHistory, -1);
}

// A history record's id is a fresh revision of the catalogue: above every revision stored, rising
// from one record to the next, and below whatever revision the catalogue hands out after them.
TEST_F(SettingsAssets, HistoryRecordsTakeFreshRevisions)
{
    AssetPtr<SettingsAsset> a = loaded(1101);
    for (int r = 100; r < 105; ++r)
        ASSERT_EQ(assets->revisionTable.writeRevision(db, QStringLiteral("stored"), r), r);
    // Comes after the writes, so that the numbering starts from the stored revisions, the highest
    // of which is 104.
    ASSERT_TRUE(assets->revisionTable.initRevisions(db));
    QList<qint64> ids;
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<Settings> change(exposureChange(i));
        std::unique_ptr<SettingsHistoryRecord> record(a->makeNewSettingsHistoryRecord(change.get(), QString::number(i)));
        // Only the ids are kept; the record goes at the end of the pass, so rising ids cannot come
        // from records still held in a history.
        ids << record->historyId;
    }
    EXPECT_GT(ids[0], 104);
    EXPECT_GT(ids[1], ids[0]);
    EXPECT_GT(ids[2], ids[1]);
    const long long later = assets->revisionTable.newRevision(db, QStringLiteral("later"));
    EXPECT_GT(later, ids[2]) << "no revision is handed out twice";
}

TEST_F(SettingsAssets, LikeChangesMergeAndUndoToTheFirstValue)
{
    AssetPtr<SettingsAsset> a = loaded(801);
    std::unique_ptr<Settings> first(exposureChange(0.5));
    push(a.get(), first.get(), QStringLiteral("Exposure"));
    std::unique_ptr<Settings> second(exposureChange(1.5));
    push(a.get(), second.get(), QStringLiteral("Exposure again"));
    // The second change was merged into the first record. It runs from 0 to 1.5, and the 0.5 in
    // between is no longer a step of its own.
    ASSERT_EQ(a->history.size(), 1);
    SettingsHistoryRecord* record = a->currentHistoryRecord();
    EXPECT_EQ(record->text, QStringLiteral("Exposure again"));
    EXPECT_DOUBLE_EQ(exposure(a.get()), 1.5);
    // Without this flag the loop would pass even if the record held no exposure row.
    bool sawRow = false;
    for (const NewSettingsItem& row : record->items)
        if (row.name == QLatin1String("exposureval")) {
            sawRow = true;
            EXPECT_EQ(row.value, QStringLiteral("1.5"));
            // The old value is the one from before the first change, not the 0.5 that the second
            // change replaced.
            EXPECT_EQ(row.oldValue, QStringLiteral("0"));
        }
    EXPECT_TRUE(sawRow);
    EXPECT_TRUE(record->doUndo());
    EXPECT_DOUBLE_EQ(exposure(a.get()), 0.0);
    EXPECT_TRUE(record->doRedo());
    EXPECT_DOUBLE_EQ(exposure(a.get()), 1.5);

    // A closed record takes no more changes.
    a->closeCurrentHistory();
    std::unique_ptr<Settings> third(exposureChange(2.5));
    push(a.get(), third.get(), QStringLiteral("Third"));
    EXPECT_EQ(a->history.size(), 2);
}

TEST_F(SettingsAssets, GeometryChangeMarksTheUndoSide)
{
    AssetPtr<SettingsAsset> a = loaded(901);
    std::unique_ptr<Settings> change(exposureChange(1));
    // Set on the change before the record is made from it; the record must carry the mark on its
    // undo side and not on its redo side.
    change->geometryChanged = true;
    std::unique_ptr<SettingsHistoryRecord> record(a->makeNewSettingsHistoryRecord(change.get(), QStringLiteral("Crop")));
    EXPECT_FALSE(record->redo()->geometryChanged);
    EXPECT_TRUE(record->undo()->geometryChanged);
    EXPECT_TRUE(record->unsaved);
    EXPECT_FALSE(record->closed);
}

TEST_F(SettingsAssets, NoticesBeforeAndAfter)
{
    AssetPtr<SettingsAsset> a = loaded(1001);
    QList<double> seen;
    listener.onSettings = [&](Settings* notice, bool before) {
        // Reads the asset itself, not the notice: the notice carries the new 2.0 both times, while
        // the asset still has 0.0 in the first.
        seen << exposure(a.get());
        EXPECT_DOUBLE_EQ(notice->layerByID(0)->options->getDouble(QStringLiteral("exposureval")), 2.0);
        (void)before;
    };
    listener.addAsset(a, 0);
    std::unique_ptr<Settings> change(exposureChange(2.0));
    a->changeSettings(change.get());
    // Checked with no event loop run in between, so the first notice must come from within
    // changeSettings(). The second one needs the loop, hence the wait below.
    EXPECT_EQ(listener.notices, QList<bool>{true}) << "the before-notice runs at once";
    EXPECT_EQ(seen, QList<double>{0.0});
    ASSERT_TRUE(spinUntil([&] { return listener.notices.size() == 2; }));
    EXPECT_EQ(listener.notices, (QList<bool>{true, false}));
    EXPECT_EQ(seen, (QList<double>{0.0, 2.0}));
    listener.removeAsset(a);

    // Without a version the change applies and is announced, and the result is false.
    AssetPtr<SettingsAsset> orphan(new SettingsAsset(AssetPtr<VersionAsset>()));
    // The same change object serves again. False tells that there is no version, not that the
    // change was refused.
    EXPECT_FALSE(orphan->changeSettings(change.get()));
    EXPECT_DOUBLE_EQ(orphan->settings.layerByID(0)->options->getDouble(QStringLiteral("exposureval")), 2.0);
}

TEST_F(SettingsAssets, FailedWriteKeepsEverythingForTheNext)
{
    const DbID id(db, 1101);
    // The current history is kept in this row; without it the fresh asset further down could not
    // stand at index 0.
    ASSERT_TRUE(assets->settingsTable.addSettings(id, db));
    AssetPtr<SettingsAsset> a = loaded(id.id);
    std::unique_ptr<Settings> change(exposureChange(1.25));
    push(a.get(), change.get(), QStringLiteral("Brighter"));
    ASSERT_TRUE(a->isDirty());

    // The history store fails: nothing is kept, the record stays unsaved, the mark stays.
    ASSERT_TRUE(scalar(QStringLiteral("DROP TABLE settingsDb.History")).isNull());
    {
        LogCapture log;
        EXPECT_FALSE(a->write());
    }
    EXPECT_TRUE(a->isDirty());
    EXPECT_TRUE(a->currentHistoryRecord()->unsaved);
    QMultiMap<int, NewSettingsItem> rows;
    assets->newSettingsTable.getItems(rows, id, -1);
    // The settings rows and the history must be stored together or not at all, so the new exposure
    // may not be found here.
    for (const NewSettingsItem& row : rows)
        EXPECT_NE(row.name, QStringLiteral("exposureval")) << "the settings rows were rolled back";

    // With the table back, the same asset can be written without pushing the change again, because
    // the failed write left its marks alone.
    ASSERT_TRUE(assets->historyTable.initialize(db));
    EXPECT_TRUE(a->write());
    EXPECT_FALSE(a->isDirty());
    // Writing closes the record, so what is stored cannot be altered by a later merge.
    EXPECT_TRUE(a->currentHistoryRecord()->closed);
    EXPECT_FALSE(a->currentHistoryRecord()->unsaved);
    EXPECT_TRUE(a->write()) << "nothing left to write";

    // A fresh asset reads back the settings and the history, standing at the written record.
    AssetPtr<SettingsAsset> b(new SettingsAsset(version(id.id)));
    EXPECT_EQ(runToEnd(b), 0);
    EXPECT_DOUBLE_EQ(exposure(b.get()), 1.25);
    ASSERT_EQ(b->history.size(), 1);
    EXPECT_EQ(b->currentHistory, 0);
    EXPECT_EQ(b->historyAt(0)->text, QStringLiteral("Brighter"));

    // After a write the next change opens a new record.
    std::unique_ptr<Settings> more(exposureChange(2.0));
    push(a.get(), more.get(), QStringLiteral("More"));
    // Two exposure changes in a row would otherwise merge, as
    // LikeChangesMergeAndUndoToTheFirstValue shows; here the write in between has closed the first
    // record.
    EXPECT_EQ(a->history.size(), 2);
}
