/*
 * Checks containers against a real catalogue: making and loading them, changing their children,
 * announcing the changes, and finding containers through the managers. A container is run by
 * registering it with the fixture's listener, starting it and spinning the event loop until its
 * completion arrives. Changes to children go to memory, to the catalogue tables or to both, so
 * tests compare the object with rows read by SQL. Notices travel through the event loop as well,
 * which is why a test has to spin before it looks at them. Requestors and snoopers write to one
 * shared log, so their order can be compared.
 */
#include "Asset/AssetHub.h"
#include "Asset/AssetRequestor.h"
#include "Asset/ContainerAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/NContainerAsset.h"
#include "Browser/SnooperHub.h"
#include "TestAssets.h"

#include "../../Catalogue/tests/CatalogueFixture.h"

namespace {

// Who heard what, in order: requestors and snoopers write into one log.
QStringList g_heard;

// Hears only of containers it has been added to, and keeps the last error of each under the
// asset's address.
struct Listener : AssetRequestor
{
    Listener() { setBasePriority(1); }
    QMap<Asset*, int> errors;
    QList<QList<ContainerChildItem>> added;
    QList<QList<ContainerChildItem>> removed;
    void assetComplete(const BaseAssetPtr& a, int error) override { errors[a.asset()] = error; }
    void containerChildrenAdded(const AssetPtr<ContainerAsset>&, const QList<ContainerChildItem>& items) override
    {
        added.append(items);
        g_heard << QStringLiteral("requestor added %1").arg(items.size());
    }
    void containerChildrenRemoved(const AssetPtr<ContainerAsset>&, const QList<ContainerChildItem>& items) override
    {
        removed.append(items);
        g_heard << QStringLiteral("requestor removed %1").arg(items.size());
    }
};

// Isn't added to a container: it hears of changes for as long as it exists. The stored pointers
// hold no reference and serve for comparing addresses only.
struct Snooper : ContainerSnooper
{
    QList<ContainerAsset*> containers;
    void snoopedContainerChildrenAdded(const AssetPtr<ContainerAsset>& c, const QList<ContainerChildItem>& items) override
    {
        containers << c.get();
        g_heard << QStringLiteral("snooper added %1").arg(items.size());
    }
    void snoopedContainerChildrenRemoved(const AssetPtr<ContainerAsset>& c,
                                         const QList<ContainerChildItem>& items) override
    {
        containers << c.get();
        g_heard << QStringLiteral("snooper removed %1").arg(items.size());
    }
};

class Containers : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        ensureResources();
        AssetHub::instance();
        // The hub must be the monitor while assets run, and TearDown takes it off again so that it
        // isn't left set for other tests.
        TMMangler::instance()->setMonitor(AssetHub::instance());
        paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
    }
    void TearDown() override
    {
        // Delivers what is still queued while the listener and the monitor are in place.
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
    }
    // Gives the id of the path record for the text. The path asset itself is released at once, as
    // only its id is needed.
    DbID folder(const QString& text) { return AssetRef(paths->findAsset(BString(text), db))->dbId(); }

    // Runs the asset to completion and gives its error.
    int runToEnd(const AssetPtr<ContainerAsset>& c)
    {
        // A result left from an earlier run of the same container would end the wait below at
        // once.
        listener.errors.remove(c.get());
        listener.addAsset(c, 0);
        listener.startAsset(c);
        if (!spinUntil([&] { return listener.errors.contains(c.get()); }))
            return -1;
        listener.removeAsset(c);
        return listener.errors.value(c.get());
    }

    // A valid folder container made in the catalogue.
    AssetPtr<ContainerAsset> made(const QString& text, const AssetPtr<ContainerAsset>& parent)
    {
        AssetPtr<ContainerAsset> c(new ContainerAsset(BString(text), parent, folder(text)));
        // Must be set before the run: a folder without a container otherwise ends with error 2 and
        // nothing is written.
        c->createIfMissing = true;
        EXPECT_EQ(runToEnd(c), 0);
        return c;
    }

    // The hid stays unset, since addChildren fills it in when the row is written.
    ContainerChildItem version(quint64 row)
    {
        ContainerChildItem child;
        child.childID = DbID(db, row);
        child.type = 2;
        return child;
    }

    PathAllocator* paths = nullptr;
    Listener listener;
};

TEST_F(Containers, BadNameAndPathIsAnError)
{
    AssetPtr<ContainerAsset> c(new ContainerAsset(BString(), AssetPtr<ContainerAsset>(), DbID()));
    LogCapture log;
    EXPECT_EQ(runToEnd(c), 1);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("ContainerAsset::run() - bad fileName/Path")));
    EXPECT_FALSE(c->valid());
}

TEST_F(Containers, MissingFolderIsCreatedUnderItsParentOnRequest)
{
    AssetPtr<ContainerAsset> top = made("/top", AssetPtr<ContainerAsset>());
    ASSERT_TRUE(top->valid());
    // The helper took the listener off again after its run, and without this the new child's
    // notice would not be heard.
    listener.addAsset(top, 0);

    AssetPtr<ContainerAsset> sub(new ContainerAsset(BString("sub"), AssetPtr<ContainerAsset>(), folder("/top/sub")));
    // Error 2 means that the folder has no container and none was asked for. The single row
    // counted below is the one for /top.
    EXPECT_EQ(runToEnd(sub), 2);
    EXPECT_FALSE(sub->valid());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM ContainerInfo")).toInt(), 1);

    {
        // The container has already been run, so its fields are changed under its data lock, which
        // is released before the next run starts.
        QMutexLocker lock(sub->dataLock());
        sub->parent = top;
        sub->item.parentID = top->item.id;
        sub->createIfMissing = true;
        // Back to the first stage, so that the next run looks for the folder again instead of
        // resting on the failed attempt.
        sub->stage = 0;
    }
    EXPECT_EQ(runToEnd(sub), 0);
    ASSERT_TRUE(sub->valid());
    EXPECT_EQ(QString(sub->pathName()), "/top/sub");
    EXPECT_EQ(QString(sub->getLastNameInPath()), "sub");

    ContainerChildItem listed;
    // Only the hid is needed as the key; the lookup fills in the rest of the item.
    listed.hid = sub->item.hid;
    ASSERT_TRUE(top->getChildByHid(listed));
    EXPECT_EQ(listed.childID, sub->item.id);
    EXPECT_EQ(listed.type, 4);
    EXPECT_EQ(listed.userOrder, 0u);
    ASSERT_TRUE(spinUntil([&] { return !listener.added.isEmpty(); }));
    ASSERT_EQ(listener.added.first().size(), 1);
    EXPECT_EQ(listener.added.first().first().childID, sub->item.id);
    listener.removeAsset(top);

    // Found again by its folder, with the parent link from the catalogue.
    AssetPtr<ContainerAsset> again(new ContainerAsset(BString("sub"), AssetPtr<ContainerAsset>(), folder("/top/sub")));
    // Neither a parent nor createIfMissing is given, so success means the container was found and
    // its parent read from the catalogue.
    EXPECT_EQ(runToEnd(again), 0);
    EXPECT_EQ(again->item.id, sub->item.id);
    EXPECT_EQ(again->item.parentID, top->item.id);
    EXPECT_EQ(ContainerAsset::pathFromID(sub->item.id), BString("/top/sub"));
}

// A folder to be made under a parent whose own folder has no container, and which is not to be
// made: the parent's run fails, and the child fails with it instead of running it again.
TEST_F(Containers, AFolderToBeMadeUnderAParentThatCannotBeHadFails)
{
    AssetPtr<ContainerAsset> top(new ContainerAsset(BString("gone"), AssetPtr<ContainerAsset>(), folder("/gone")));
    AssetPtr<ContainerAsset> sub(new ContainerAsset(BString("sub"), AssetPtr<ContainerAsset>(), folder("/gone/sub")));
    {
        QMutexLocker lock(sub->dataLock());
        sub->parent = top;
        // Set on the child alone. The parent lacks it, so its run fails and the child has nothing
        // to be listed under.
        sub->createIfMissing = true;
    }
    LogCapture log;
    EXPECT_EQ(runToEnd(sub), 1);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("ContainerAsset::run() - the parent could not be had")));
    EXPECT_FALSE(sub->valid());
    EXPECT_FALSE(top->valid());
    // The failure must come before anything is written, for the parent as well as for the child.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM ContainerInfo")).toInt(), 0);
}

TEST_F(Containers, ChildrenRoundTripAndRemovedHidsComeBack)
{
    AssetPtr<ContainerAsset> c = made("/kids", AssetPtr<ContainerAsset>());
    listener.addAsset(c, 0);
    QList<ContainerChildItem> kids{version(2001), version(2002)};
    // The last argument asks for the change to be announced. The list is filled in place, so each
    // item has its hid afterwards.
    ASSERT_TRUE(c->addChildren(kids, false, true));
    ASSERT_TRUE(kids[0].hid.isValid());
    ASSERT_TRUE(spinUntil([&] { return listener.added.size() == 1; }));

    ASSERT_TRUE(c->removeAllChildren(false));
    EXPECT_TRUE(c->item.children().isEmpty());
    // Removed children keep their rows with the remove mark set, so that they can be brought back
    // later.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Container WHERE remove = 0")).toInt(), 0);

    // The items still carry the hids from the first adding, so the two marked rows are revived:
    // two live rows out of two in all.
    ASSERT_TRUE(c->addChildren(kids, false, false));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Container WHERE remove = 0")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Container")).toInt(), 2) << "rows reused, none inserted";

    // A failed write answers false, leaves memory alone and announces nothing.
    BSqlQuery drop(db, true);
    // With the table gone the next write is sure to fail.
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE Container")));
    QList<ContainerChildItem> more{version(2003)};
    EXPECT_FALSE(c->addChildren(more, false, true));
    EXPECT_EQ(c->item.children().size(), 2);
    // Gives a wrongly sent notice the chance to arrive. The count stays at 1 from the first
    // adding, since the second one asked for no notice.
    QCoreApplication::processEvents();
    EXPECT_EQ(listener.added.size(), 1);
    listener.removeAsset(c);
}

TEST_F(Containers, LoadedByIdWithItsChildren)
{
    AssetPtr<ContainerAsset> c = made("/byid", AssetPtr<ContainerAsset>());
    QList<ContainerChildItem> kids{version(4001), version(4002)};
    ASSERT_TRUE(c->addChildren(kids, false, false));
    // Built from the id alone, so the run has to load the folder and the children from the
    // catalogue.
    AssetPtr<ContainerAsset> again(new ContainerAsset(c->item.id, AssetPtr<ContainerAsset>()));
    EXPECT_EQ(runToEnd(again), 0);
    EXPECT_EQ(again->item.pathID, c->item.pathID);
    EXPECT_EQ(again->item.children(), c->item.children());
    EXPECT_EQ(QString(again->pathName()), "/byid");

    // No row has this id, so the run ends with error 1 rather than with an empty container.
    AssetPtr<ContainerAsset> missing(new ContainerAsset(DbID(db, 987654), AssetPtr<ContainerAsset>()));
    LogCapture log;
    EXPECT_EQ(runToEnd(missing), 1);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("ContainerAsset::run() - unable to get info table item")));
}

TEST_F(Containers, TopItem)
{
    AssetPtr<ContainerAsset> c = made("/stack", AssetPtr<ContainerAsset>());
    EXPECT_FALSE(c->getTopItem().childID.isValid()) << "no children";
    QList<ContainerChildItem> kids{version(3001), version(3002), version(3003)};
    ASSERT_TRUE(c->addChildren(kids, false, false));

    // The wanted top item is matched by child id. The children were added in order, so 3001 has
    // the lowest hid and serves when no top item is set; a set id that matches no child gives an
    // invalid item, not the first child.
    struct Case
    {
        DbID top;
        DbID expected;
    } cases[] = {
        {DbID(), DbID(db, 3001)},              // none set: the lowest hid
        {DbID(db, 3003), DbID(db, 3003)},      // the third child
        {DbID(db, 9999), DbID()},              // no child matches
    };
    for (const Case& k : cases) {
        // Set in memory only, which is enough because getTopItem looks at it on each call.
        c->item.topItemID = k.top;
        EXPECT_EQ(c->getTopItem().childID, k.expected) << k.top.id;
    }
}

TEST_F(Containers, OpenStateIsWritten)
{
    AssetPtr<ContainerAsset> c = made("/open", AssetPtr<ContainerAsset>());
    const QString openCol = QStringLiteral("SELECT open FROM ContainerInfo WHERE id = %1").arg(c->item.id.id);
    // The second argument selects memory and the third the catalogue.
    EXPECT_TRUE(c->setOpen(true, true, true));
    EXPECT_TRUE(c->item.open);
    EXPECT_EQ(scalar(openCol).toInt(), 1);
    EXPECT_TRUE(c->setOpen(false, false, true));
    EXPECT_TRUE(c->item.open) << "memory untouched";
    EXPECT_EQ(scalar(openCol).toInt(), 0);
    // With neither target selected there is nothing to change, and the answer is false.
    EXPECT_FALSE(c->setOpen(true, false, false));
}

TEST_F(Containers, NoticesReachRequestorsThenSnoopers)
{
    AssetPtr<ContainerAsset> c = made("/heard", AssetPtr<ContainerAsset>());
    listener.addAsset(c, 0);
    // The log is global and may hold entries from earlier tests, which would upset the counts
    // below.
    g_heard.clear();
    {
        Snooper snooper;
        QList<ContainerChildItem> kids{version(6001), version(6002)};
        ASSERT_TRUE(c->addChildren(kids, false, true));
        QList<ContainerChildItem> one{kids.first()};
        ASSERT_TRUE(c->removeChildrenRefs(one, false, true));
        // All four notices must arrive before the block ends, because the snooper goes with it.
        ASSERT_TRUE(spinUntil([&] { return g_heard.size() == 4; }));
        EXPECT_EQ(g_heard, (QStringList{"requestor added 2", "snooper added 2", "requestor removed 1",
                                        "snooper removed 1"}));
        EXPECT_EQ(snooper.containers, (QList<ContainerAsset*>{c.get(), c.get()}));
    }
    // A snooper that is gone hears nothing more.
    QList<ContainerChildItem> none;
    // The fifth entry comes from the requestor alone; a snooper still listening would add a sixth.
    EXPECT_TRUE(c->addChildren(none, false, true));
    ASSERT_TRUE(spinUntil([&] { return g_heard.size() == 5; }));
    EXPECT_EQ(g_heard.last(), "requestor added 0") << "an empty list is still announced";
    listener.removeAsset(c);
}

TEST_F(Containers, MemoryOnlyChildOperationsAndUpdate)
{
    AssetPtr<ContainerAsset> c = made("/refs", AssetPtr<ContainerAsset>());
    QList<ContainerChildItem> kids{version(7001), version(7002)};
    ASSERT_TRUE(c->addChildren(kids, false, false));
    const int rows = scalar(QStringLiteral("SELECT count(*) FROM Container WHERE remove = 0")).toInt();

    QList<ContainerChildItem> first{kids.first()};
    // The second argument keeps the removal in memory, so the number of live rows must stay as
    // counted before.
    EXPECT_TRUE(c->removeChildrenRefs(first, true, false));
    ContainerChildItem probe;
    probe.hid = kids.first().hid;
    EXPECT_FALSE(c->getChildByHid(probe));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Container WHERE remove = 0")).toInt(), rows)
        << "memory only";

    first.first().name = BString("renamed");
    // The item still has its hid, so it goes back under the same key with the new name.
    EXPECT_TRUE(c->addChildrenRefs(first, false));
    ASSERT_TRUE(c->getChildByHid(probe));
    EXPECT_EQ(QString(probe.name), "renamed");

    probe.userOrder = 9;
    probe.isStack = true;
    EXPECT_TRUE(c->updateChild(probe));
    ContainerChildItem row;
    row.hid = probe.hid;
    // Read from the table and not from the container, to show that updateChild reached the
    // catalogue.
    ASSERT_TRUE(assets->containerTable.getItemByHid(row));
    EXPECT_EQ(row.userOrder, 9u);
    EXPECT_TRUE(row.isStack);
    EXPECT_EQ(QString(row.name), "renamed");
}

TEST_F(Containers, AssetManagerFindsFoldersStacksAndPaths)
{
    AssetPtr<ContainerAsset> folder = made("/managed", AssetPtr<ContainerAsset>());
    AssetManager* manager = AssetManager::instance();

    // A folder container by id is the I/O manager's asset of its folder, the same each time.
    AssetPtr<ContainerAsset> byId(manager->getAsset(folder->item.id, "", false));
    ASSERT_FALSE(byId.isNull());
    EXPECT_EQ(byId.get(), AssetPtr<ContainerAsset>(manager->getAsset(folder->item.id, "", false)).get());
    EXPECT_EQ(byId.get(), AssetPtr<ContainerAsset>(manager->ioAssetManager()->getAsset(BString(), "container",
                                                                                        folder->item.pathID))
                              .get());
    // Lives to the end of the test, so the assets waited for stay in use throughout.
    AutoUser user;
    ASSERT_EQ(byId->waitBlock(user), 0);
    EXPECT_EQ(byId->item.id, folder->item.id);

    // A stack (no folder) is made by id, then found in the id list.
    ContainerItem stack;
    stack.parentID = folder->item.id;
    // Writing the row also fills in the id, which the lookups below depend on.
    ASSERT_TRUE(assets->containerInfoTable.addItem(stack, IDTable::Container, db));
    AssetPtr<ContainerAsset> stackAsset(manager->getAsset(stack.id, "", false));
    ASSERT_FALSE(stackAsset.isNull());
    EXPECT_EQ(stackAsset.get(), AssetPtr<ContainerAsset>(manager->getAsset(stack.id, "", false)).get());
    ASSERT_EQ(stackAsset->waitBlock(user), 0);
    EXPECT_TRUE(stackAsset->pathName().isEmpty());
    EXPECT_EQ(ContainerAsset::pathFromID(stack.id), BString("/managed")) << "a stack gives its folder's path";

    // A path id gives a fresh path asset each time, which finds its place when run.
    const DbID pathId = folder->item.pathID;
    AssetPtr<PathAsset> p1(manager->getAsset(pathId, "", false));
    AssetPtr<PathAsset> p2(manager->getAsset(pathId, "", false));
    ASSERT_FALSE(p1.isNull());
    EXPECT_NE(p1.get(), p2.get());
    ASSERT_EQ(p1->waitBlock(user), 0);
    EXPECT_EQ(QString(p1->getPath()), "/managed");
    // The path asset is built from the record, so once that is gone the id gives null.
    ASSERT_TRUE(assets->pathTable.removeID(pathId));
    EXPECT_TRUE(manager->getAsset(pathId, "", false).isNull());
}

TEST_F(Containers, TopFolderRecordHasNoPathAndAMissingParentIsAnError)
{
    // An empty name is accepted together with a valid path id; without either one the run fails,
    // as the bad name test shows.
    AssetPtr<ContainerAsset> top(new ContainerAsset(BString(), AssetPtr<ContainerAsset>(), DbID(db, 1)));
    top->createIfMissing = true;
    EXPECT_EQ(runToEnd(top), 0);
    EXPECT_TRUE(top->pathName().isEmpty());
    EXPECT_TRUE(top->getLastNameInPath().isEmpty());

    // A container whose parent id names no container.
    ContainerItem orphan;
    orphan.pathID = folder("/orphan");
    orphan.parentID = DbID(db, 424242);
    // Written straight to the table, because this row has to name a parent that doesn't exist.
    ASSERT_TRUE(assets->containerInfoTable.addItem(orphan, IDTable::Container, db));
    AssetPtr<ContainerAsset> c(new ContainerAsset(BString("orphan"), AssetPtr<ContainerAsset>(), orphan.pathID));
    LogCapture log;
    EXPECT_EQ(runToEnd(c), 1);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("ContainerAsset::run() - no parent")));
    // The container's own row was found, and the run stopped at the stage that needs the parent.
    EXPECT_EQ(c->stage, 2);
}

TEST_F(Containers, VirtualContainersAreFoundByTheRowsTheyHold)
{
    AssetPtr<ContainerAsset> c = made("/virtual", AssetPtr<ContainerAsset>());
    QList<ContainerChildItem> kids{version(8001), version(8002)};
    ASSERT_TRUE(c->addChildren(kids, false, false));
    auto* virtuals = dynamic_cast<NContainerAllocator*>(
        MemoryManager::instance()->getAllocatorByName(QStringLiteral("NContainer")));
    ASSERT_NE(virtuals, nullptr);

    // The hid of a child row leads to the container that holds the row, not to the child.
    EXPECT_EQ(virtuals->findAsset(kids[1].hid)->dbId(), c->item.id);
    // A failed lookup still returns an asset, so callers have to look at its id and not test for
    // null.
    EXPECT_EQ(virtuals->findAsset(HID(db, 999999))->dbId(), DbID(db, 0)) << "no row: id 0";
    {
        // Each lookup builds a container of its own, read from the catalogue, and enters none by id.
        BaseAssetPtr one = virtuals->findAsset(c->item.id);
        BaseAssetPtr two = virtuals->findAsset(c->item.id);
        auto* built = dynamic_cast<NContainerAsset*>(one.asset());
        ASSERT_NE(built, nullptr);
        EXPECT_NE(one.asset(), two.asset());
        EXPECT_EQ(built->dbId(), c->item.id);
        // Nothing was entered under a name, so a later lookup can't come back with one of these
        // two.
        EXPECT_EQ(virtuals->namedCount(), 0);
    }

    AssetManager* manager = AssetManager::instance();
    EXPECT_EQ(manager->getAsset(kids[0].hid, "ReadOnlyContainer")->dbId(), c->item.id);
    // A row hid leads to its container only when the kind asks for that; an empty kind gives null.
    EXPECT_TRUE(manager->getAsset(kids[0].hid, "").isNull());
    AssetRef byId = manager->getAsset(c->item.id, "ReadOnlyContainer", false);
    ASSERT_FALSE(byId.isNull());
    // The kind decides the class as well: the same id with an empty kind would give a
    // ContainerAsset.
    EXPECT_NE(dynamic_cast<NContainerAsset*>(byId.asset()), nullptr);
}

} // namespace
