// Metadata node assets: building, creating under a parent, attaching and detaching versions
// with undo records, and the notices their requestors hear on the GUI thread.
#include "Asset/AssetHub.h"
#include "Asset/AssetRequestor.h"
#include "Commands/BUndoData.h"
#include "MetaBrowser/MetaDataAsset.h"
#include "Catalogue/MetaDataTable.h"

#include "../../Asset/tests/TestAssets.h"
#include "../../Catalogue/tests/CatalogueFixture.h"

#include <QThread>

#include <thread>
#include <vector>

namespace {
// Stored node paths start with the name of the root and join the levels with ";", so a child's
// path is its parent's path, ";" and its own name.
const QString kRoot = QStringLiteral("Root of All Meta");
const QString kKeywords = QStringLiteral("Root of All Meta;Keywords");

// One notice as it arrived. The node is a bare pointer used to compare identity; it does not keep
// the asset alive.
struct Heard {
    QString kind;
    MetaDataAsset* node;
    QList<ContainerChildItem> items;
    bool onGuiThread;
};

// Records the four kinds of notice in one list in order of arrival, so a test can check the
// sequence and that nothing extra came.
struct Listener : AssetRequestor
{
    Listener() { setBasePriority(1); }
    QList<Heard> heard;
    void note(const char* kind, const AssetPtr<MetaDataAsset>& n, const QList<ContainerChildItem>& items)
    {
        // The thread has to be noted during the call, as it cannot be told afterwards.
        heard.append({QLatin1String(kind), n.get(), items, QThread::currentThread() == qApp->thread()});
    }
    void metaChildrenAdded(const AssetPtr<MetaDataAsset>& n, const QList<ContainerChildItem>& i) override
    {
        note("children added", n, i);
    }
    void metaChildrenRemoved(const AssetPtr<MetaDataAsset>& n, const QList<ContainerChildItem>& i) override
    {
        note("children removed", n, i);
    }
    void metaVersionsAdded(const AssetPtr<MetaDataAsset>& n, const QList<ContainerChildItem>& i) override
    {
        note("versions added", n, i);
    }
    void metaVersionsRemoved(const AssetPtr<MetaDataAsset>& n, const QList<ContainerChildItem>& i) override
    {
        note("versions removed", n, i);
    }
};

// Works on the catalogue of the base fixture and reads results both from the assets and straight
// from the tables, so a count kept by an asset can be held against the stored rows.
class MetaNodes : public Catalogue
{
protected:
    // Set in the constructor so that it is in place before Catalogue::SetUp() runs; the tests
    // count on the fixed nodes, such as Keywords, being there.
    MetaNodes() { keepFixedRows = true; }
    void SetUp() override
    {
        Catalogue::SetUp();
        ensureResources();
        TMMangler::instance()->setMonitor(AssetHub::instance());
    }
    void TearDown() override
    {
        // The listener leaves each asset before the remaining events are delivered and the monitor
        // is cleared.
        for (const BaseAssetPtr& a : qAsConst(listened))
            listener.removeAsset(a);
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
    }

    // Asks by path, with a zero id that carries just the database. Asking again for the same path
    // gives the same asset, which is not built until build() is called.
    AssetPtr<MetaDataAsset> node(const QString& path)
    {
        return AssetPtr<MetaDataAsset>(assets->getAsset(BString(path), "metadata", DbID(db, 0)));
    }
    // Waits for the asset's run to end and hands back its result: 0 when the node was built, 3 in
    // the test where its row is missing.
    int build(const AssetPtr<MetaDataAsset>& n)
    {
        AutoUser user;
        return n->waitBlock(user);
    }
    void listen(const AssetPtr<MetaDataAsset>& n)
    {
        listener.addAsset(n, 0);
        listened.append(n);
    }
    // Lets every notice posted so far arrive.
    void drain()
    {
        // Handling one event may post another, hence several rounds. This does not wait for work
        // on other threads, so tests first spin until the expected notice is there and then drain
        // to catch surplus ones.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Writes the row directly, past the assets, so no notice is sent and no asset learns of it. A
    // failed insert gives a null id.
    DbID add(const QString& path, DbID parent)
    {
        MetaTableItem item;
        item.path = BString(path);
        item.type = BString("KW");
        item.parent = parent;
        return assets->metaDataTable.addItem(item, db) ? item.id : DbID();
    }
    // Stores a link from a node to a version without touching the node's asset. With removed set,
    // the row stays in the table and is merely marked, and its id is still returned.
    HID link(DbID node, quint64 version, bool removed = false)
    {
        MetaTableItem n;
        n.id = node;
        BrowseTableItem item;
        item.childID = DbID(db, version);
        item.value = BString("v");
        if (!assets->browseTable.addChildItem(n, item, db, false))
            return HID();
        if (removed)
            assets->browseTable.setRemoved(item.hid, true);
        return item.hid;
    }
    // The entries have no row id yet; addVersions() fills that in together with the node's id.
    QList<BrowseTableItem> versions(std::initializer_list<quint64> ids)
    {
        QList<BrowseTableItem> list;
        for (quint64 id : ids) {
            BrowseTableItem item;
            item.childID = DbID(db, id);
            item.value = BString("v");
            list.append(item);
        }
        return list;
    }
    // Counts the unmarked rows in the database itself, independent of the number the asset keeps.
    int liveLinks(DbID node)
    {
        return scalar(QStringLiteral("select count(*) from Browse where id = %1 and remove = 0").arg(node.id)).toInt();
    }

    Listener listener;
    QList<BaseAssetPtr> listened;
};
} // namespace

TEST_F(MetaNodes, AnExistingNodeIsBuiltWithItsChildrenAndCount)
{
    const DbID keywords = assets->metaDataTable.getIDForPath(BString(kKeywords), db);
    const DbID child = add(kKeywords + ";A", keywords);
    // Three links go in before the asset is built, one of them marked as removed, so the build
    // must arrive at 2.
    link(keywords, 10);
    link(keywords, 11);
    link(keywords, 12, true);
    AssetPtr<MetaDataAsset> n = node(kKeywords);
    ASSERT_EQ(build(n), 0);
    EXPECT_TRUE(n->valid());
    EXPECT_EQ(n->item().id, keywords);
    EXPECT_EQ(n->dbId(), keywords);
    EXPECT_EQ(n->childCount(), 1);
    ASSERT_EQ(n->children().size(), 1);
    EXPECT_EQ(n->children()[0].id, child);
    EXPECT_EQ(n->versionCount(), 2) << "removed links are not counted";
    // Getting an asset does not load it: the same call reports 0 children before the build and 6
    // after it.
    EXPECT_EQ(node(kRoot)->childCount(), 0) << "not built yet";
    EXPECT_EQ(build(node(kRoot)), 0);
    EXPECT_EQ(node(kRoot)->childCount(), 6);
    EXPECT_TRUE(n->parentAsset() == node(kRoot)) << "linked to the asset of its parent";
    // Once built, the node is found by its id as well, and it must be the same object, not a
    // second asset for one row.
    EXPECT_EQ(AssetPtr<MetaDataAsset>(assets->getAsset(keywords, "", false)).get(), n.get());
}

TEST_F(MetaNodes, AMissingNodeIsCreatedOnlyWhenAllowedAndAnnouncedByItsParent)
{
    AssetPtr<MetaDataAsset> parent = node(kKeywords);
    ASSERT_EQ(build(parent), 0);
    listen(parent);
    const int rows = scalar("select count(*) from MetaData").toInt();
    AssetPtr<MetaDataAsset> n = node(kKeywords + ";New");
    // Without leave to create, the build fails, the asset stays invalid and the table keeps its
    // number of rows.
    EXPECT_EQ(build(n), 3);
    EXPECT_FALSE(n->valid());
    EXPECT_EQ(scalar("select count(*) from MetaData").toInt(), rows);

    // Names the parent and permits the next build to write the row; the same asset object that
    // failed before is then built again.
    n->prepareCreate(parent);
    ASSERT_EQ(build(n), 0);
    const DbID created = assets->metaDataTable.getIDForPath(BString(kKeywords + ";New"), db);
    ASSERT_TRUE(created.isValid());
    EXPECT_EQ(n->item().id, created);
    EXPECT_EQ(scalar(QStringLiteral("select parent from MetaData where id = %1").arg(created.id)).toULongLong(),
              parent->item().id.id);
    // The parent was built before the child existed, so its list must have been extended by the
    // creation and not by a reload.
    EXPECT_EQ(parent->childCount(), 1);
    ASSERT_TRUE(spinUntil([&] { return !listener.heard.isEmpty(); }));
    drain();
    ASSERT_EQ(listener.heard.size(), 1);
    const Heard& h = listener.heard[0];
    EXPECT_EQ(h.kind, "children added");
    EXPECT_EQ(h.node, parent.get());
    EXPECT_TRUE(h.onGuiThread);
    ASSERT_EQ(h.items.size(), 1);
    EXPECT_EQ(h.items[0].childID, created);
    EXPECT_EQ(h.items[0].id, parent->item().id);
    EXPECT_EQ(h.items[0].type, 2);
    // A child node is no version link, so its entry carries no link row id.
    EXPECT_TRUE(h.items[0].hid.isNull());

    // The same child again: one entry, but announced again; removal announced too.
    parent->addChild(MetaChildItem(created, BString("other"), BString("KW"), 0));
    EXPECT_EQ(parent->childCount(), 1);
    // The entry is recognised by its id, so the name "other" given with the repeated child does
    // not replace the first one.
    EXPECT_EQ(QString(parent->children()[0].name), "New");
    parent->removeChild(created);
    EXPECT_EQ(parent->childCount(), 0);
    // Three in all: the creation, the repeated child and the removal.
    ASSERT_TRUE(spinUntil([&] { return listener.heard.size() == 3; }));
    EXPECT_EQ(listener.heard[1].kind, "children added");
    EXPECT_EQ(listener.heard[2].kind, "children removed");
}

TEST_F(MetaNodes, VersionsAreAttachedAndDetachedWithUndoRecordsAndOneNoticeEach)
{
    AssetPtr<MetaDataAsset> n = node(kKeywords);
    ASSERT_EQ(build(n), 0);
    listen(n);
    const DbID id = n->item().id;

    BUndoData undo;
    QList<BrowseTableItem> items = versions({100, 101});
    // Both links are written in one call, which fills in the caller's items and records them in
    // undo under the node's id.
    ASSERT_TRUE(n->addVersions(items, true, &undo));
    ASSERT_TRUE(items[0].hid.isValid());
    ASSERT_TRUE(items[1].hid.isValid());
    EXPECT_NE(items[0].hid, items[1].hid);
    EXPECT_EQ(items[1].id, id);
    EXPECT_EQ(n->versionCount(), 2);
    EXPECT_EQ(liveLinks(id), 2);
    ASSERT_EQ(undo.m_associationsAdded.value(id).browseItems.size(), 2);
    EXPECT_EQ(undo.m_associationsAdded.value(id).browseItems[1].hid, items[1].hid);
    EXPECT_EQ(undo.m_associationsAdded.value(id).metaItem.id, id);

    // Not announced and without an undo record, yet it still counts: 2 becomes 3.
    QList<BrowseTableItem> quiet = versions({102});
    n->addVersions(quiet, false, nullptr);
    EXPECT_EQ(n->versionCount(), 3);
    ASSERT_TRUE(spinUntil([&] { return !listener.heard.isEmpty(); }));
    drain();
    ASSERT_EQ(listener.heard.size(), 1) << "nothing heard of the unannounced one";
    EXPECT_EQ(listener.heard[0].kind, "versions added");
    ASSERT_EQ(listener.heard[0].items.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const ContainerChildItem& r = listener.heard[0].items[i];
        EXPECT_EQ(r.childID, items[i].childID);
        EXPECT_EQ(r.hid, items[i].hid);
        EXPECT_EQ(r.id, id);
        EXPECT_EQ(r.type, 2);
    }

    // Detaching: one by its row, one by node and version, one whose row is gone already.
    assets->browseTable.setRemoved(quiet[0].hid, true);
    // The row of quiet[0] was marked directly in the table, so the asset still counts 3 versions
    // when the removal starts.
    QList<BrowseTableItem> remove{items[0], quiet[0]};
    // Has no row id, so the link must be found through the node and the version.
    BrowseTableItem byVersion;
    byVersion.childID = items[1].childID;
    remove.append(byVersion);
    BUndoData removal;
    ASSERT_TRUE(n->removeVersions(remove, true, &removal));
    // The count falls by the rows this call itself marks: 3 - 2 = 1, while the table has no live
    // link left.
    EXPECT_EQ(n->versionCount(), 1) << "the row removed before is not counted";
    EXPECT_EQ(liveLinks(id), 0);
    EXPECT_TRUE(remove[2].hid.isNull()) << "the caller's list is left as it was";
    ASSERT_EQ(removal.m_associationsRemoved.value(id).browseItems.size(), 2);
    // The row id found for the entry given by version goes into the undo record, though the
    // caller's own entry stays without one.
    EXPECT_EQ(removal.m_associationsRemoved.value(id).browseItems[1].hid, items[1].hid);
    ASSERT_TRUE(spinUntil([&] { return listener.heard.size() == 2; }));
    EXPECT_EQ(listener.heard[1].kind, "versions removed");
    EXPECT_EQ(listener.heard[1].items.size(), 2);
}

TEST_F(MetaNodes, AnnouncingVersionsReachesEveryAncestor)
{
    MetaTableItem deep;
    deep.path = BString(kKeywords + ";A;B");
    deep.type = BString("KW");
    // One call adds the missing levels A and B below the existing Keywords node.
    ASSERT_TRUE(assets->metaDataTable.addPath(deep, db, nullptr));
    const QStringList paths{kKeywords + ";A;B", kKeywords + ";A", kKeywords, kRoot};
    QList<AssetPtr<MetaDataAsset>> chain;
    // Builds and listens to the node and each ancestor, deepest first, so that the order of the
    // list is the order in which the notices are expected.
    for (const QString& p : paths) {
        chain.append(node(p));
        ASSERT_EQ(build(chain.last()), 0) << p.toStdString();
        listen(chain.last());
    }
    drain();
    // Anything heard while building is dropped, so the counts below start at zero.
    listener.heard.clear();
    MetaVersionList list;
    list.metaItem = chain[0]->item();
    list.browseItems = versions({7, 8});
    // A made-up row id with no link behind it; every notice up the chain has to carry it
    // unchanged.
    list.browseItems[0].hid = HID(db, 70);
    ASSERT_TRUE(chain[0]->notifyVersionsAdded(list));
    ASSERT_TRUE(spinUntil([&] { return listener.heard.size() == 4; }));
    drain();
    ASSERT_EQ(listener.heard.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(listener.heard[i].node, chain[i].get()) << "from the node up, in order";
        EXPECT_EQ(listener.heard[i].kind, "versions added");
        ASSERT_EQ(listener.heard[i].items.size(), 2);
        EXPECT_EQ(listener.heard[i].items[0].hid, HID(db, 70));
    }
    ASSERT_TRUE(chain[1]->notifyVersionsRemoved(list));
    // Starting one level up, at A, reaches A, Keywords and the root but not B below: 4 + 3 = 7.
    ASSERT_TRUE(spinUntil([&] { return listener.heard.size() == 7; }));
    EXPECT_EQ(listener.heard[4].kind, "versions removed");
}

TEST_F(MetaNodes, SetTypeWritesOnlyAChange)
{
    AssetPtr<MetaDataAsset> n = node(kKeywords);
    ASSERT_EQ(build(n), 0);
    Database* database = DbManager::instance()->connection(db)->database();
    QStringList trace;
    // The trace collects the statements run on this connection, which shows whether anything was
    // written and not just what the value is afterwards.
    database->setTrace(&trace);
    EXPECT_TRUE(n->setType(BString("KW")));
    // Keywords has the type KW already, so setting it again must run no statement at all.
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_TRUE(n->setType(BString("STRING")));
    // Switched off before the table is read below, so that the test's own query is not collected.
    database->setTrace(nullptr);
    EXPECT_EQ(trace.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select type from MetaData where id = %1").arg(n->item().id.id)).toString(),
              "STRING");
}

TEST_F(MetaNodes, PathFromIdOfAMissingOrRemovedNodeIsEmpty)
{
    const DbID keywords = assets->metaDataTable.getIDForPath(BString(kKeywords), db);
    EXPECT_EQ(QString(MetaDataAsset::pathFromID(keywords)), kKeywords);
    // A row that existed and was removed must give the same empty path as the id further down that
    // has no row.
    const DbID gone = add(kKeywords + ";Gone", keywords);
    assets->metaDataTable.removeID(gone);
    // Capturing starts after the setup, so the first line caught comes from the failed lookups.
    LogCapture log;
    EXPECT_TRUE(QString(MetaDataAsset::pathFromID(gone)).isEmpty());
    EXPECT_TRUE(QString(MetaDataAsset::pathFromID(DbID(db, 987654))).isEmpty());
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines()[0].startsWith("Couldn't get meta data path from ID: ")) << log.lines()[0].toStdString();
}

// Lost updates would show as a count below 100: each thread adds 25 versions one at a time to the
// same node, and both the asset's number and the stored rows must reach the full total.
TEST_F(MetaNodes, FourThreadsAddingVersionsAtOnceGiveTheExactCount)
{
    AssetPtr<MetaDataAsset> n = node(kKeywords);
    ASSERT_EQ(build(n), 0);
    const int kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Gives each version an id of its own, from 1000 for t = 0, i = 0 to 1000 + 3 * 25
                // + 24 = 1099, so no two threads add the same link.
                QList<BrowseTableItem> one = versions({quint64(1000 + t * kEach + i)});
                n->addVersions(one, true, nullptr);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(n->versionCount(), 4 * kEach);
    EXPECT_EQ(liveLinks(n->item().id), 4 * kEach);
    // The additions were announced, so the posted notices are delivered while the node is still
    // held.
    drain();
}
