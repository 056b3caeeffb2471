// The virtual container over a catalogue filled by importing generated files: what each way of
// setting it up lists, how changes are followed, the order and thread of its notices, the item
// sizes it files and the cleaning of a browsed temporary folder.
#include "ImportJobFixture.h"

#include "Asset/AssetHub.h"
#include "Asset/ContainerSelectionController.h"
#include "Asset/ItemSizeTable.h"
#include "Asset/NContainerAsset.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <functional>
#include <thread>

using namespace importfixture;

namespace {

// The same date for all generated files; they differ by name and seed.
const QString kDate = QStringLiteral("2020:01:02 03:04:05");

// Stands in for a view that shows the container. `log` keeps the order across both kinds of
// notice, while `added` and `removed` keep their pairs.
struct Heard : AssetRequestor
{
    Heard() { setBasePriority(1); }
    QStringList log;
    QList<NCPairList> added, removed;
    // Once set it stays set, so a single notice on the wrong thread is still seen at the end.
    bool offGuiThread = false;
    void containerChildrenAdded(const AssetPtr<NContainerAsset>&, const QList<QPair<HID, DbID>>& pairs) override
    {
        offGuiThread = offGuiThread || QThread::currentThread() != qApp->thread();
        added << pairs;
        log << QStringLiteral("added %1").arg(pairs.size());
    }
    void containerChildrenRemoved(const AssetPtr<NContainerAsset>&, const QList<QPair<HID, DbID>>& pairs) override
    {
        offGuiThread = offGuiThread || QThread::currentThread() != qApp->thread();
        removed << pairs;
        log << QStringLiteral("removed %1").arg(pairs.size());
    }
};

// Starts each test with a catalogue of three imported images: a and b in the folder, c in its
// sub-folder. The tests then change rows by plain SQL, which sends no notices, so they decide
// themselves what the container is told.
class Virtual : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        AssetHub::instance();
        // Set for the length of one test and taken back in TearDown.
        TMMangler::instance()->setMonitor(AssetHub::instance());
        ASSERT_TRUE(QDir().mkpath(source + "/sub"));
        int seed = 1;
        for (const char* name : {"a.jpg", "b.jpg", "sub/c.jpg"})
            ASSERT_TRUE(writeJpeg(source + "/" + name, "Acme Co.", "X-100 II", 1, kDate, seed++));
        ASSERT_EQ(runJob(newJob(settings(1, containerFor(library, db)))), 0);
        // The import places its files in the folder "in" of the library and keeps the sub-folder,
        // so both have containers of their own.
        placed = library + "/in";
        folder = DbID(db, containerFor(placed, db));
        sub = DbID(db, containerFor(placed + "/sub", db));
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(sub.isValid());
        a = versionOf("a.jpg");
        b = versionOf("b.jpg");
        c = versionOf("c.jpg");
        // An id of 0 means that the version was not found. A failure here keeps the test body from
        // running on a half-filled catalogue.
        ASSERT_TRUE(a && b && c);
    }
    void TearDown() override
    {
        // Delivers what is still queued while the listener and the catalogue exist.
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
        ImportJob::TearDown();
    }

    bool exec(const QString& sql)
    {
        BSqlQuery q(db, true);
        return q.exec(sql);
    }
    // Takes the lowest version id of the image, so the answer stays the imported version after
    // addStack() has given `a` a second one. 0 when there is none.
    quint64 versionOf(const QString& name)
    {
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select min(V.id) from Version V, MasterFile F where V.masterID = F.id and F.filename = ?"));
        q.addBindValue(name);
        return q.exec() && q.next() ? q.value(0).toULongLong() : 0;
    }
    // Gives 0 when the version is unknown or the query fails.
    quint64 masterOfVersion(quint64 v)
    {
        BSqlQuery q(db, false);
        return q.exec(QStringLiteral("select masterID from Version where id = %1").arg(v)) && q.next()
                   ? q.value(0).toULongLong()
                   : 0;
    }

    // A stack in the folder holding a second version of `a`.
    void addStack()
    {
        // The stacked version belongs to the same master as `a`, so it needs no image file of its
        // own.
        const quint64 master = masterOfVersion(a);
        ASSERT_TRUE(exec(QStringLiteral("insert into Version (id, masterID, thumbID, settingID, importSettingID, name, "
                                        "remove) values (%1, %2, 0, %1, %1, 'a2', 0)")
                             .arg(kStacked)
                             .arg(master)));
        // The path id 0 makes the stack a container without a folder on disk; its parent is the
        // imported folder.
        ASSERT_TRUE(exec(QStringLiteral("insert into ContainerInfo (id, pathID, open, topItemID, parentID, remove, "
                                        "reference) values (%1, 0, 0, 0, %2, 0, 0)")
                             .arg(kStack)
                             .arg(folder.id)));
        // Two entries link it up: the stack holds the version as type 2, and below the folder
        // holds the stack as type 4. Without the second, a listing that starts from the folder
        // would not reach the stack.
        ASSERT_TRUE(exec(QStringLiteral("insert into Container (id, childID, userOrder, name, type, master, isStack, "
                                        "remove) values (%1, %2, 0, 'm', 2, %3, 0, 0)")
                             .arg(kStack)
                             .arg(kStacked)
                             .arg(master)));
        ASSERT_TRUE(exec(QStringLiteral("insert into Container (id, childID, userOrder, name, type, master, isStack, "
                                        "remove) values (%1, %2, 0, 's', 4, 0, 1, 0)")
                             .arg(folder.id)
                             .arg(kStack)));
    }

    // Runs the asset until it is current and its notices have been delivered.
    void runToEnd(NContainerAsset* nc)
    {
        // The listener now holds the asset as well, so loops that make one asset per case take it
        // out again with removeAsset().
        AssetPtr<NContainerAsset> held(nc);
        heard.addAsset(held, 0);
        heard.startAsset(held);
        // Valid alone is not enough: the asset may be queued again or still at work, and its
        // content could change under the checks.
        ASSERT_TRUE(spinUntil([&] { return nc->valid() && !nc->resource()->isQueued(nc) && !nc->isActive(); }));
        // Delivering one event may post another, so the loop is run several times.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The child row ids that the content shows, sorted.
    static QList<quint64> shown(NContainerAsset* nc)
    {
        // The content is shared with the thread that fills it, so it is copied under the asset's
        // lock.
        QMutexLocker lock(nc->lock());
        QList<quint64> ids;
        for (const DbID& child : nc->content)
            ids << child.id;
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static QList<quint64> sorted(QList<quint64> ids)
    {
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The id of the entry that ties a child to one container. The same child may stand in several
    // containers, so both are needed; without such a row the HID is the default one.
    HID entryOf(quint64 child, quint64 container)
    {
        BSqlQuery q(db, false);
        return q.exec(QStringLiteral("select hid from Container where childID = %1 and id = %2").arg(child).arg(container)) &&
                       q.next()
                   ? HID(db, q.value(0).toULongLong())
                   : HID();
    }

    // Fixed ids let the SQL texts and the expected lists name the stack and its version without a
    // lookup.
    static constexpr quint64 kStack = 700001;
    static constexpr quint64 kStacked = 700002;
    QString placed;
    DbID folder, sub;
    quint64 a = 0, b = 0, c = 0;
    Heard heard;
};

TEST_F(Virtual, EachInitialisationListsWhatItCovers)
{
    addStack();
    // A saved search: a stored condition, not a child of anything it lists.
    ASSERT_TRUE(exec(QStringLiteral("insert into ContainerInfo (id, pathID, open, topItemID, parentID, remove, "
                                    "description) values (700003, 0, 0, 0, 0, 0, 'C.childID in (%1, %2)')")
                         .arg(kStacked)
                         .arg(c)));
    // An entry with an empty condition: the set is not empty, yet it restricts nothing.
    RefinementStrings unrestricted = RefinementStrings() | RefinementStrings();
    unrestricted.insert(db, RefinementCondition());

    struct Case
    {
        const char* name;
        std::function<void(NContainerAsset*)> init;
        QList<quint64> expected;
        // The expected way of listing: 2 for the given containers alone, 3 with their sub-folders,
        // 1 when no container is named and conditions or catalogues decide.
        int mode;
    } cases[] = {
        {"folder by id: its rows and its stack's", [&](NContainerAsset* n) { n->initialize(folder); },
         {a, b, sub.id, kStack, kStacked}, 2},
        {"folder by one of its entries", [&](NContainerAsset* n) { n->initialize(entryOf(a, folder.id)); },
         {a, b, sub.id, kStack, kStacked}, 2},
        {"folder with sub-folders", [&](NContainerAsset* n) { n->initialize(RefinementStrings(), {folder}, true); },
         {a, b, c, kStack, kStacked, sub.id}, 3},
        {"sub-folder alone", [&](NContainerAsset* n) { n->initialize(RefinementStrings(), {sub}, false); }, {c}, 2},
        {"saved search", [&](NContainerAsset* n) { n->initialize(DbID(db, 700003)); }, {c, kStacked}, 1},
        {"refinement for another catalogue only",
         [&](NContainerAsset* n) {
             // The set has a condition, but none for this catalogue, so the catalogue lists
             // nothing. An entirely empty set would mean no restriction at all.
             RefinementStrings other;
             other.insert(db + 1000, RefinementCondition(QStringLiteral("1")));
             n->initialize(other, QList<unsigned long long>{db});
         },
         {}, 1},
        // An unrestricted entry must not break the statement.
        {"unrestricted entry in container mode",
         [&](NContainerAsset* n) { n->initialize(unrestricted, {sub}, false); }, {c}, 2},
        {"typed refinement with a bound value",
         [&](NContainerAsset* n) {
             // Type 2 are versions. The sub-folder and the stack drop out as rows, but both are
             // still expanded, so c and the stacked version remain.
             RefinementStrings r;
             r.insert(db, RefinementCondition(QStringLiteral("C.type = ?"), {2}));
             n->initialize(r, {folder}, true);
         },
         {a, b, c, kStacked}, 3},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        AssetPtr<NContainerAsset> nc(new NContainerAsset);
        t.init(nc.get());
        // The mode is settled by initialize() itself, so it is checked before the asset runs.
        EXPECT_EQ(nc->mode, t.mode);
        runToEnd(nc.get());
        EXPECT_EQ(shown(nc.get()), sorted(t.expected));
        heard.removeAsset(nc);
    }
}

TEST_F(Virtual, ContainerCycleIsExpandedOnce)
{
    // A damaged catalogue: the sub-folder also holds its own parent.
    ASSERT_TRUE(exec(QStringLiteral("insert into Container (id, childID, userOrder, name, type, master, isStack, "
                                    "remove) values (%1, %2, 0, 'loop', 4, 0, 0, 0)")
                         .arg(sub.id)
                         .arg(folder.id)));
    // The folder leads to the sub-folder and that back to the folder. Expansion has to notice that
    // the folder is covered already, or it would never end.
    AssetPtr<NContainerAsset> nc(new NContainerAsset);
    nc->initialize(RefinementStrings(), {folder}, true);
    runToEnd(nc.get());
    EXPECT_EQ(shown(nc.get()), sorted({a, b, c, sub.id, folder.id}));
    QMutexLocker lock(nc->lock());
    // Each container is covered once, in the order in which it was reached. The folder's id is
    // also in the content, as a child of the sub-folder.
    EXPECT_EQ(nc->coveredByCatalogue.value(db), (QList<DbID>{folder, sub}));
}

TEST_F(Virtual, ReinitialisedAssetListsTheNewSourceAndDropsWhatNoLongerMatches)
{
    AssetPtr<NContainerAsset> nc(new NContainerAsset);
    nc->initialize(RefinementStrings(), {folder}, false);
    runToEnd(nc.get());
    ASSERT_EQ(shown(nc.get()), sorted({a, b, sub.id}));
    // Drops the notice of the first listing, so that the log below holds the changes alone.
    heard.log.clear();

    RefinementStrings versionsOnly;
    versionsOnly.insert(db, RefinementCondition(QStringLiteral("C.type = ?"), {2}));
    // From {a, b, sub} to {a, b, c}: the condition drops the sub-folder's row and the second
    // container brings in c. What stays is not announced again, and the removal comes before the
    // addition.
    nc->initialize(versionsOnly, {folder, sub}, false);
    nc->reinitialized();
    runToEnd(nc.get());
    EXPECT_EQ(shown(nc.get()), sorted({a, b, c}));
    EXPECT_EQ(heard.log, (QStringList{"removed 1", "added 1"}));
}

TEST_F(Virtual, SingleContainerModeAndSignals)
{
    // This pointer keeps the asset alive for the whole test; the reference below is for
    // convenience.
    AssetPtr<NContainerAsset> held(new NContainerAsset);
    NContainerAsset& nc = *held;
    QList<bool> world;
    int refined = 0;
    QObject::connect(&nc, &NContainerAsset::containsTheWorldChanged, [&](bool all) { world << all; });
    QObject::connect(&nc, &NContainerAsset::refinementsChanged, [&] { ++refined; });
    nc.initialize(RefinementStrings(), QList<unsigned long long>());
    // The repeat changes nothing and must not send the signal again, so the count stays at 1.
    nc.initialize(RefinementStrings(), QList<unsigned long long>());
    EXPECT_EQ(world.count(), 1);
    EXPECT_EQ(refined, 0);
    EXPECT_TRUE(nc.containsTheWorld());
    // An empty list of catalogues stands for all that are mounted.
    EXPECT_EQ(nc.catalogues, DbManager::instance()->mounted());
    nc.initialize(RefinementStrings(), {folder}, false);
    ASSERT_EQ(world.count(), 2);
    EXPECT_FALSE(world.last());
    EXPECT_TRUE(nc.isSingleContainer);
    EXPECT_EQ(nc.singleContainer, folder);
    EXPECT_FALSE(nc.containsTheWorld());
    RefinementStrings r;
    r.insert(db, RefinementCondition(QStringLiteral("1")));
    nc.initialize(r, {folder}, false);
    // Checked before the next call, which takes the condition away again.
    EXPECT_EQ(refined, 1);
    // One container with a condition is not a single container: the asset shows a selection from
    // it, not the container itself.
    EXPECT_FALSE(nc.isSingleContainer);
    nc.initialize(RefinementStrings(), {folder, sub}, false);
    EXPECT_FALSE(nc.isSingleContainer);
}

TEST_F(Virtual, ALastReleaseOnAWorkerDeletesTheAssetOnItsOwnThread)
{
    // Its timer can be stopped only on its own thread: deleted on a worker, the timer is left
    // armed in the GUI thread's dispatcher and fires at freed memory.
    auto* nc = new NContainerAsset;
    nc->initialize(RefinementStrings(), {folder}, false);
    // Ten minutes, so the timer is armed throughout the test and does not fire by itself.
    nc->revalidateTimer.start(600000);
    QThread* deletedOn = nullptr;
    // A connection to a plain function object runs in the thread that sends the signal, so this
    // records the thread on which the object is destroyed.
    const QMetaObject::Connection heardDeletion =
        QObject::connect(nc, &QObject::destroyed, [&] { deletedOn = QThread::currentThread(); });
    AssetPtr<NContainerAsset> held(nc);
    // The worker drops the last pointer, and join() makes sure that this is over before the check.
    std::thread([&] { held.reset(); }).join();
    EXPECT_EQ(deletedOn, nullptr) << "deleted on the worker";
    // The deletion is carried out by this thread's event loop, which has not run since the
    // release.
    EXPECT_TRUE(spinUntil([&] { return deletedOn != nullptr; }));
    EXPECT_EQ(deletedOn, qApp->thread());
    // If the deletion never came, the function must not be called later, when the local variable
    // it writes to is gone.
    QObject::disconnect(heardDeletion);
}

TEST_F(Virtual, IndexedSettingChangeRechecksOnlyThatVersion)
{
    AssetPtr<NContainerAsset> nc(new NContainerAsset);
    nc->initialize(RefinementStrings(), {folder}, false);
    runToEnd(nc.get());
    ASSERT_EQ(shown(nc.get()), sorted({a, b, sub.id}));
    // Rows changed behind the asset's back: a re-check finds only what it was asked about, so
    // neither b's removal nor a row added without a notice shows.
    ASSERT_TRUE(exec(QStringLiteral("update Container set remove = 1 where childID in (%1, %2)").arg(a).arg(b)));
    ASSERT_TRUE(exec(QStringLiteral("insert into Container (id, childID, userOrder, name, type, master, isStack, "
                                    "remove) values (%1, 700020, 0, 'unseen', 2, 0, 0, 0)")
                         .arg(folder.id)));

    // Main layers with one present option each: one the metadata index files, one it does not.
    auto mainLayer = [](const char* option, int value) {
        // Returned as a plain pointer and handed straight to addLayer().
        auto* layer = new SettingsLayer(new OptionList(true), {});
        layer->layerId = 0;
        EXPECT_TRUE(layer->options->setInt(QLatin1String(option), 0, value)) << option;
        return layer;
    };
    Settings plain(false);
    plain.addLayer(mainLayer("autorotate", 1));
    Settings indexed(false);
    indexed.addLayer(mainLayer("rating", 3));
    ASSERT_NE(plain.layerByID(0), nullptr);
    ASSERT_NE(indexed.layerByID(0), nullptr);

    // The metadata index does not file autorotate, so the change cannot alter which rows match:
    // nothing is noted and no timer is started.
    nc->snoopedSettingsChanged(QList<DbID>{DbID(db, a)}, &plain);
    {
        QMutexLocker lock(nc->lock());
        EXPECT_TRUE(nc->pending.isEmpty());
    }
    EXPECT_FALSE(nc->revalidateTimer.isActive());

    heard.log.clear();
    // The rating is indexed, so version `a` is noted for a re-check and the timer started.
    nc->snoopedSettingsChanged(QList<DbID>{DbID(db, a)}, &indexed);
    EXPECT_TRUE(nc->revalidateTimer.isActive());
    // Waits for the timer's re-check to report before runToEnd() is called, so the change comes
    // from the notice.
    ASSERT_TRUE(spinUntil([&] { return !heard.log.isEmpty(); }));
    runToEnd(nc.get());
    // `a` is gone because it was asked about. b is still shown although its row is marked as
    // removed, which proves that no full listing took place.
    EXPECT_EQ(shown(nc.get()), sorted({b, sub.id}));
    EXPECT_EQ(heard.log, QStringList{"removed 1"});
}

TEST_F(Virtual, NewSubFolderRestartsTheListingAndRemovalsComeFirst)
{
    AssetPtr<NContainerAsset> nc(new NContainerAsset);
    nc->initialize(RefinementStrings(), {folder}, false);
    runToEnd(nc.get());
    ASSERT_EQ(shown(nc.get()), sorted({a, b, sub.id}));
    heard.log.clear();
    heard.added.clear();

    // b leaves, a stack arrives: the stack is a pathless sub-container, so the covered set is stale.
    ASSERT_TRUE(exec(QStringLiteral("update Container set remove = 1 where childID = %1").arg(b)));
    addStack();
    // The notice that the folder's own asset would send for the new entry, built by hand since the
    // rows came in by plain SQL.
    ContainerChildItem item;
    item.type = 4;
    item.childID = DbID(db, kStack);
    item.hid = entryOf(kStack, folder.id);
    AssetPtr<ContainerAsset> parent(assets->getAsset(folder, "", false));
    ASSERT_FALSE(parent.isNull());
    nc->snoopedContainerChildrenAdded(parent, {item});
    {
        QMutexLocker lock(nc->lock());
        // A new container may bring children of its own, so the whole listing is marked for a
        // restart instead of noting a single row for a re-check.
        EXPECT_TRUE(nc->structureChanged);
        EXPECT_TRUE(nc->pending.isEmpty());
    }
    // Waits for both notices, the removal and the addition.
    ASSERT_TRUE(spinUntil([&] { return heard.log.size() >= 2; }));
    runToEnd(nc.get());
    EXPECT_EQ(shown(nc.get()), sorted({a, sub.id, kStack, kStacked}));
    // b leaves; the stack and the version inside it arrive together in one notice.
    EXPECT_EQ(heard.log, (QStringList{"removed 1", "added 2"}));
    EXPECT_FALSE(heard.offGuiThread);
    ASSERT_EQ(heard.removed.size(), 1);
    EXPECT_EQ(heard.removed.first().first().second, DbID(db, b));
}

TEST_F(Virtual, ItemSizesFollowCropAndRotation)
{
    const quint64 d = 700010, e = 700011, f = 700012, g = 700013, h = 700014;
    const quint64 master = masterOfVersion(a);
    // All five versions share this master, so 640 x 480 is the size whenever no crop size applies.
    ASSERT_TRUE(exec(QStringLiteral("update Master set fileWidth = 640, fileHeight = 480 where id = %1").arg(master)));
    struct Case
    {
        quint64 version;
        QList<QPair<const char*, const char*>> rows;
        unsigned width, height;
        // In d the crop counts: 4 x 300 = 1200 by 6 x 300 = 1800. With a dpi of -1 or 0, or with
        // crop style 2, the master's size is used. The rotations 1 and 3 make upright false, 2 or
        // none leaves it true; width and height are not swapped for them.
        bool upright;
    } cases[] = {
        {d, {{"cropstyle", "0"}, {"cropwidth", "4"}, {"cropheight", "6"}, {"cropdpi", "300"}, {"autorotate", "2"}}, 1200, 1800, true},
        {e, {{"cropstyle", "0"}, {"cropwidth", "4"}, {"cropheight", "6"}, {"cropdpi", "-1"}, {"autorotate", "1"}}, 640, 480, false},
        {f, {{"cropstyle", "2"}, {"cropwidth", "4"}, {"cropheight", "6"}, {"cropdpi", "300"}, {"autorotate", "3"}}, 640, 480, false},
        {g, {}, 640, 480, true},
        {h, {{"cropstyle", "0"}, {"cropwidth", "4"}, {"cropheight", "6"}, {"cropdpi", "0"}}, 640, 480, true},
    };
    for (const Case& t : cases) {
        // The settings id equals the version id, so the settings rows below are filed under the
        // version's own number.
        ASSERT_TRUE(exec(QStringLiteral("insert into Version (id, masterID, thumbID, settingID, importSettingID, name, "
                                        "remove) values (%1, %2, 0, %1, %1, 'v', 0)")
                             .arg(t.version)
                             .arg(master)));
        ASSERT_TRUE(exec(QStringLiteral("insert into Container (id, childID, userOrder, name, type, master, isStack, "
                                        "remove) values (%1, %2, 0, 'v', 2, %3, 0, 0)")
                             .arg(sub.id)
                             .arg(t.version)
                             .arg(master)));
        for (const auto& row : t.rows)
            ASSERT_TRUE(exec(QStringLiteral("insert into settingsDb.NewSettings (settingsID, layer, name, value, remove) "
                                            "values (%1, 0, '%2', '%3', 0)")
                                 .arg(t.version)
                                 .arg(QLatin1String(row.first))
                                 .arg(QLatin1String(row.second))));
    }
    AssetPtr<NContainerAsset> nc(new NContainerAsset);
    nc->initialize(RefinementStrings(), {sub}, false);
    // The sizes are filed while the asset lists its rows, so the table can be asked after this.
    runToEnd(nc.get());
    for (const Case& t : cases) {
        SCOPED_TRACE(t.version);
        unsigned width = 0, height = 0;
        bool upright = false;
        ASSERT_TRUE(ItemSizeTable::getItemSize(entryOf(t.version, sub.id), width, height, upright));
        EXPECT_EQ(width, t.width);
        EXPECT_EQ(height, t.height);
        EXPECT_EQ(upright, t.upright);
    }
    QMutexLocker lock(nc->lock());
    const QStringList versions = nc->versionString(db).split(',');
    // The imported c and the five added here. A catalogue that the asset does not cover gives an
    // empty text.
    EXPECT_EQ(versions.size(), 6);
    EXPECT_TRUE(nc->versionString(db + 1000).isEmpty());
}

TEST_F(Virtual, BrowsedTemporaryFolderIsCleanedOnce)
{
    // The test's own catalogue plays the temporary one and is put back once the asset has run.
    const DbIndex savedTmp = DbManager::s_tmpDb;
    DbManager::s_tmpDb = db;
    // The image goes from the disk while its row stays in the catalogue, which is what the
    // cleaning has to find.
    ASSERT_TRUE(QFile::remove(placed + "/a.jpg"));
    AssetPtr<NContainerAsset> nc(new NContainerAsset);
    nc->initialize(RefinementStrings(), {folder}, false);
    // Set by initialize() when the single container lies in the temporary catalogue.
    EXPECT_TRUE(nc->singleInTemporaryCatalogue);
    runToEnd(nc.get());
    DbManager::s_tmpDb = savedTmp;
    EXPECT_EQ(shown(nc.get()), sorted({b, sub.id}));
    // Cleared by the run, so that running the asset again does not clean a second time.
    EXPECT_FALSE(nc->singleInTemporaryCatalogue);
    EXPECT_TRUE(nc->cleaner.isNull());
}

TEST_F(Virtual, SearchTextsMatchLikePatternsAndStayValues)
{
    ASSERT_TRUE(exec(QStringLiteral("update Version set name = 'a dog' where id = %1").arg(a)));
    ASSERT_TRUE(exec(QStringLiteral("update Version set name = 'O''Brien 4711%' where id = %1").arg(b)));
    ASSERT_TRUE(exec(QStringLiteral("update Version set name = 'cat 47110' where id = %1").arg(c)));
    // Gives -1 when the query fails, which no real count can equal.
    auto tableCount = [&] {
        BSqlQuery q(db, false);
        return q.exec(QStringLiteral("select count(*) from sqlite_master where type = 'table'")) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    };
    const int tables = tableCount();
    // Several words are alternatives: "dog cat" finds `a` by the one and c by the other. "4711%"
    // becomes "%4711%%", which fits both "O'Brien 4711%" and "cat 47110". The text with SQL in it
    // is searched for like any other and fits no name.
    struct Case
    {
        QString text;
        QList<quint64> expected;
    } cases[] = {
        {"dog cat", {a, c}},
        {"o'brien", {b}},     // LIKE ignores the case of ASCII letters
        {"4711%", {b, c}},    // "%" stays a wildcard
        {"x'); DROP TABLE Version; --", {}},
        {"  ", {a, b, c}},    // no words: no condition
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.text.toStdString());
        RefinementStrings r;
        const RefinementCondition search = ContainerSelectionController::createSearchQuery(t.text);
        // A text without words leaves the set empty, which means no restriction, and all three
        // versions are found.
        if (!search.text.isEmpty())
            r.insert(db, search);
        AssetPtr<NContainerAsset> nc(new NContainerAsset);
        nc->initialize(r, {folder}, true);
        runToEnd(nc.get());
        QList<quint64> versions;
        // Without a condition the sub-folder's row is listed too, so just the three versions are
        // compared.
        for (quint64 id : shown(nc.get()))
            if (id == a || id == b || id == c)
                versions << id;
        EXPECT_EQ(versions, sorted(t.expected));
        heard.removeAsset(nc);
    }
    // The search texts must have been handled as values: no table is gone and all three versions
    // are still there.
    EXPECT_EQ(tableCount(), tables);
    BSqlQuery q(db, false);
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from Version")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
}

TEST(SearchQuery, WordsBecomeBoundPatterns)
{
    EXPECT_TRUE(ContainerSelectionController::createSearchQuery(QString()).text.isEmpty());
    // Blanks at the ends and doubled ones inside give no empty words, which would become the
    // pattern "%%" and match everything.
    const RefinementCondition q = ContainerSelectionController::createSearchQuery(QStringLiteral(" dog  o'brien "));
    EXPECT_EQ(q.text, QStringLiteral("C.childID in (select childID from Browse where remove = 0 and (value like ? or value like ?) "
                                     "union select id from Version where (name like ? or name like ?))"));
    const QVariantList patterns{QStringLiteral("%dog%"), QStringLiteral("%o'brien%")};
    // The statement asks twice, for the indexed values and for the version names, with two place
    // markers each. The two patterns are therefore bound twice, in the same order, four values in
    // all.
    EXPECT_EQ(q.values, patterns + patterns);
    EXPECT_FALSE(q.text.contains(QLatin1String("brien")));
}

} // namespace
