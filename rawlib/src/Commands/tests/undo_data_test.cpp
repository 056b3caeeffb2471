// The catalogue change record over a catalogue on disk and a folder of generated files: the
// first redo after a push, row rewrites, master file moves forward and back in cycles, a
// failure found by the checking pass, and a failure after a master moved, which leaves rows
// and files as they were before the replay; every member's replay refused at its commit and at
// each of its row writes.
#include "Asset/AssetHub.h"
#include "Asset/AssetRequestor.h"
#include "Commands/BUndoData.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Commands/CommandServices.h"
#include "Asset/ContainerAsset.h"
#include "Catalogue/ContainerInfoTable.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "MetaBrowser/MetaDataAsset.h"
#include "Asset/PathAsset.h"
#include "Asset/VersionAsset.h"

#include "../../Asset/tests/TestAssets.h"
#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"

#include <QDir>
#include <QImage>

#include <functional>

namespace {
// Collects what a replay asks of the XMP writer: each request's masters with its temporary flag,
// and the number of wake calls. Nothing is written to disk from here.
struct XmpQueue {
    QList<QPair<QList<DbID>, bool>> queued;
    int wakes = 0;
};
XmpQueue& xmp()
{
    // One queue serves the whole process, so requests from earlier tests stay in it. A test that
    // counts them has to assign a fresh XmpQueue first.
    static XmpQueue q;
    return q;
}
} // namespace

namespace CommandServices {
// The record's calls to CommandServices land in these two functions, so a test can check both what
// was queued and that the writer was woken, which are counted apart.
void queueXmpMasters(const QList<DbID>& masters, bool temporary) { xmp().queued.append(qMakePair(masters, temporary)); }
void wakeXmpWriter() { ++xmp().wakes; }
} // namespace CommandServices

namespace {

// Gives each test a catalogue on disk, two real folders and helpers that look at a replay from
// several sides: the rows, the assets in memory and the files. A replay must keep these in step,
// so most tests check more than one of them.
class UndoData : public Catalogue
{
protected:
    // The two folders come last because making them needs the temporary directory, the open
    // catalogue and the memory manager's path allocator.
    void SetUp() override
    {
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        here = folder(QStringLiteral("/here"));
        there = folder(QStringLiteral("/there"));
    }

    // Makes the directory on disk first, then has the path allocator find or make its asset, and
    // waits until that asset has loaded. Callers can therefore use its id and path at once.
    AssetPtr<PathAsset> folder(const QString& name)
    {
        const QString path = dir.path() + name;
        QDir().mkpath(path);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        AssetPtr<PathAsset> f(AssetRef(paths->findAsset(BString(path), db)));
        AutoUser user;
        user.record(f.get());
        f->waitBlock(user);
        return f;
    }
    // The path an asset holds is expanded by the database manager before use, so file checks work
    // on a full filesystem path and not on the form kept by the catalogue.
    QString pathOf(const AssetPtr<PathAsset>& f) const
    {
        return DbManager::instance()->expandFilesystemPath(db, f->getPath()).toQString();
    }

    // Writes a real 40 by 30 JPEG into the first folder and loads its master on the calling
    // thread. The file must exist before runInline, and 0 from it means success. On return the
    // master has its id and its rows, with no background work to wait for.
    AssetPtr<ImageMasterAsset> master(const QString& name)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(0xff808040);
        EXPECT_TRUE(image.save(pathOf(here) + QLatin1Char('/') + name, "JPG"));
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", here->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        return m;
    }

    QStringList files(const AssetPtr<PathAsset>& f) const { return QDir(pathOf(f)).entryList(QDir::Files, QDir::Name); }

    struct FileRow {
        DbID folder;
        QString name;
    };
    // Reads folder and name straight from the MasterFile row, past the assets in memory, so a row
    // that was not rewritten cannot be hidden by an asset that was.
    FileRow fileRow(const DbID& m)
    {
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.exec(QStringLiteral("select pathID, filename from MasterFile where id = %1").arg(m.id)));
        EXPECT_TRUE(q.next());
        return FileRow{DbID(db, q.value(0).toULongLong()), q.value(1).toString()};
    }

    // The master found under its name in a folder, as the asset manager keys it.
    Asset* keyedIn(const QString& name, const AssetPtr<PathAsset>& f)
    {
        // Callers compare the result with the master they already hold. The same pointer shows
        // that the existing asset was given its new key; another one would mean that the lookup by
        // folder and name no longer leads to it.
        return assets->getAsset(BString(name), "Master", f->dbId()).asset();
    }


    // A stack container (no folder) with its ContainerInfo row, loaded as the record finds it.
    AssetPtr<ContainerAsset> stack(const DbID& parent = DbID())
    {
        // addItem puts the new row's id into info, and the asset is then loaded by that id. With
        // the default parent the container stands alone.
        ContainerItem info;
        info.parentID = parent;
        EXPECT_TRUE(assets->containerInfoTable.addItem(info, IDTable::Container, db));
        return container(info.id);
    }
    AssetPtr<ContainerAsset> container(const DbID& id)
    {
        AssetPtr<ContainerAsset> c(assets->getAsset(id, "", false));
        EXPECT_FALSE(c.isNull());
        AutoUser user;
        EXPECT_EQ(c->waitBlock(user), 0);
        return c;
    }
    // Version rows put into a container the way a command does; their hids.
    QList<HID> addVersions(const AssetPtr<ContainerAsset>& c, std::initializer_list<quint64> versions)
    {
        // The rows carry type 2 for versions, while child containers are added with type 4
        // elsewhere in these tests. addChildren writes each new hid into its item, which is why
        // the list is read again afterwards; the hids come back in the order of the versions
        // given.
        QList<ContainerChildItem> items;
        for (quint64 v : versions) {
            ContainerChildItem item;
            item.childID = DbID(db, v);
            item.type = 2;
            items << item;
        }
        EXPECT_TRUE(c->addChildren(items, false, false));
        QList<HID> hids;
        for (const ContainerChildItem& i : items)
            hids << i.hid;
        return hids;
    }
    // Which container holds the live row `hid`: 0 for none.
    quint64 rowHolder(const HID& hid)
    {
        // Rows marked as removed are filtered out, so a removed row and a row that never existed
        // both give an empty result, which converts to 0.
        return scalar(QStringLiteral("select id from Container where hid = %1 and remove = 0").arg(hid.hid)).toULongLong();
    }
    // The memory side of rowHolder: asks whether the container's own child map has the row. The
    // map belongs to an asset that other threads may use, so it is read under the asset's data
    // lock.
    static bool holds(const AssetPtr<ContainerAsset>& c, const HID& hid)
    {
        QMutexLocker lock(c->dataLock());
        return c->item.childItemMap().contains(hid);
    }
    // Moves rows between containers as the command did before it recorded them.
    static void moveRows(const AssetPtr<ContainerAsset>& from, const AssetPtr<ContainerAsset>& to, QList<HID> hids)
    {
        // Each item is first filled from its existing row and then given the target's id, so it
        // keeps its hid, child and order. The origin lets go of it in memory before the target
        // takes it; the hid stays the same, and the record's maps are keyed by it.
        QList<ContainerChildItem> items;
        for (const HID& h : hids) {
            ContainerChildItem item;
            item.hid = h;
            AssetManager::instance()->containerTable.getItemByHid(item);
            item.id = to->dbId();
            items << item;
        }
        from->removeChildrenRefs(items, true, false);
        to->addChildren(items, false, false);
    }

    AssetPtr<PathAsset> here, there;
};

TEST_F(UndoData, EmptyRecordCommitsAndClearRestoresTheStart)
{
    BUndoData r;
    // A new record counts as not yet replayed and belongs to catalogue 0. The first successful
    // redo turns the mark off, and clear is what turns it on again here, which makes the record
    // fit for another command.
    EXPECT_TRUE(r.m_firstRedo);
    EXPECT_EQ(r.m_db, 0u);
    r.m_db = db;
    EXPECT_TRUE(r.redo());
    EXPECT_FALSE(r.m_firstRedo);
    EXPECT_TRUE(r.undo());
    EXPECT_FALSE(r.m_firstRedo) << "undo leaves the mark alone";
    // Three lists are filled only so that clear has something to empty. The record is not replayed
    // with these ids, so no such rows need to exist.
    r.m_thumbsRemoved << DbID(db, 3);
    r.m_pathsAdded << DbID(db, 4);
    r.m_xmpMasters << DbID(db, 5);
    r.clear();
    EXPECT_TRUE(r.m_firstRedo);
    EXPECT_EQ(r.m_db, 0u);
    EXPECT_TRUE(r.m_thumbsRemoved.isEmpty());
    EXPECT_TRUE(r.m_pathsAdded.isEmpty());
    EXPECT_TRUE(r.m_xmpMasters.isEmpty());
}

// A record left at catalogue index 0 (a command that never touched a catalogue) replays as
// nothing; one with entries for a catalogue that has no connection fails. Neither asks for the
// missing connection, which would close the program as a disk error.
TEST_F(UndoData, ARecordOfNoOpenCatalogueIsNotReplayedOnIt)
{
    LogCapture log;
    BUndoData empty;
    EXPECT_TRUE(empty.redo());
    EXPECT_FALSE(empty.m_firstRedo);
    EXPECT_TRUE(empty.undo());

    BUndoData held;
    // No catalogue is open under this index. With an entry in it the record has real work it
    // cannot do, so both directions must answer false instead of passing as the empty record does.
    held.m_db = 987654;
    held.m_thumbsRemoved << DbID(987654, 3);
    EXPECT_FALSE(held.redo());
    EXPECT_TRUE(held.m_firstRedo) << "a failed replay leaves the mark";
    EXPECT_FALSE(held.undo());

    // A disk error report could still be waiting in the hub's event queue when undo returns. This
    // call is queued behind it, so once it has run, earlier events for the hub have been handled
    // and the log can be judged.
    bool reached = false;
    QMetaObject::invokeMethod(AssetHub::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(spinUntil([&reached] { return reached; }));
    EXPECT_FALSE(log.lines().join('\n').contains(QLatin1String("error writing to the disk")))
        << log.lines().join('\n').toStdString();
}

// A command does its work before its record is pushed, so the first redo must not repeat that
// work. Row rewrites are the exception: the record itself carries them out, already on the first
// redo.
TEST_F(UndoData, FirstRedoRunsOnlyTheRowRewrites)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("v.jpg"));
    const DbID v = m->createVersion(DbID(db, 77), DbID(db, 78));
    VersionTableItem before;
    before.id = v;
    ASSERT_TRUE(assets->versionTable.getItem(before));
    VersionTableItem after = before;
    after.name = BString("renamed");
    {
        // The thumb row is inserted by hand with its removed mark at 0. Its id, 4242, only has to
        // match the one put into the record below.
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("insert into Thumb (id, remove, thumb) values (4242, 0, x'00')")));
    }
    AssetPtr<ContainerAsset> s = stack();
    ContainerChildItem rowBefore;
    rowBefore.hid = addVersions(s, {v.id})[0];
    // Reads the complete stored row back, since the record writes whole rows. A half-filled before
    // item would make undo overwrite the other columns with defaults.
    ASSERT_TRUE(assets->containerTable.getItemByHid(rowBefore));
    ContainerChildItem rowAfter = rowBefore;
    rowAfter.userOrder = 5;
    BUndoData r;
    r.m_db = db;
    r.m_versionRows.insert(v, qMakePair(before, after));
    r.m_childRows << qMakePair(rowBefore, rowAfter);
    // The record says the thumb was removed although its row is still live. That mismatch is
    // deliberate: a first redo that touched thumbs would turn the mark to 1 and be noticed.
    r.m_thumbsRemoved << DbID(db, 4242);
    auto name = [&] { return scalar(QStringLiteral("select name from Version where id = %1").arg(v.id)).toString(); };
    auto thumb = [&] { return scalar(QStringLiteral("select remove from Thumb where id = 4242")).toInt(); };

    ASSERT_TRUE(r.redo());
    EXPECT_EQ(name(), "renamed") << "step 19 runs on the first redo";
    EXPECT_EQ(scalar(QStringLiteral("select userOrder from Container where hid = %1").arg(rowBefore.hid.hid)).toInt(), 5)
        << "and so does step 1";
    EXPECT_EQ(thumb(), 0) << "the command removed the thumb itself; the first redo does not";
    // The version's asset is fetched once and held through the cycles below, so the checks show
    // that each replay updates the asset already in memory and not just the row.
    AssetPtr<VersionAsset> asset(assets->getAsset(v, "", false));
    ASSERT_FALSE(asset.isNull());
    EXPECT_EQ(QString(asset->row().name), "renamed");

    // Two rounds show that a replay does not use the record up. Undo brings back the old name and
    // clears the thumb's mark; the redo after it is no longer the first, so it now sets the mark
    // to 1.
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(r.undo());
        EXPECT_EQ(name(), QString(before.name));
        EXPECT_EQ(QString(asset->row().name), QString(before.name));
        EXPECT_EQ(thumb(), 0);
        ASSERT_TRUE(r.redo());
        EXPECT_EQ(name(), "renamed");
        EXPECT_EQ(thumb(), 1) << "later redos replay everything";
    }
}

// A version removed after the record was made is not brought back to be rewritten: its row keeps
// what it had when it went, and no asset of it is made to carry the old row.
TEST_F(UndoData, AVersionRemovedSinceIsLeftAsItWent)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("gone.jpg"));
    const DbID v = m->createVersion(DbID(db, 87), DbID(db, 88));
    VersionTableItem before;
    before.id = v;
    ASSERT_TRUE(assets->versionTable.getItem(before));
    VersionTableItem after = before;
    after.name = BString("renamed");
    BUndoData r;
    r.m_db = db;
    // Turning the mark off by hand puts the record in the state it has after its push, so the next
    // redo replays every member.
    r.m_firstRedo = false;
    r.m_versionRows.insert(v, qMakePair(before, after));
    auto name = [&] { return scalar(QStringLiteral("select name from Version where id = %1").arg(v.id)).toString(); };
    ASSERT_TRUE(r.redo());
    ASSERT_EQ(name(), "renamed");

    ASSERT_TRUE(assets->versionTable.removeID(v));
    // A version that has gone is no reason to fail: undo answers true and skips it. The row keeps
    // "renamed", the name it had when it was removed, and is not given the old one.
    EXPECT_TRUE(r.undo());
    EXPECT_EQ(name(), "renamed") << "the removed version's row was rewritten";
    EXPECT_TRUE(AssetPtr<VersionAsset>(assets->getAsset(v, "", false)).isNull());
}

TEST_F(UndoData, MasterFilesMoveWithTheirRowsAndKeysInCycles)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("x.jpg"));
    // The sidecar shares the image's base name and is not mentioned in the record. The replay has
    // to find it and take it along, or x.xmp would stay behind in the first folder.
    QFile side(pathOf(here) + QStringLiteral("/x.xmp"));
    ASSERT_TRUE(side.open(QIODevice::WriteOnly));
    side.write("sidecar");
    side.close();
    const QString oldPath = pathOf(here) + QStringLiteral("/x.jpg");
    const QString newPath = pathOf(there) + QStringLiteral("/x.jpg");
    BUndoData r;
    r.m_db = db;
    r.m_firstRedo = false; // as after the push
    // An entry maps the master's id to two places, the old one first, each made of a folder id and
    // a full file path. Redo goes from the first to the second, and undo the other way.
    r.m_mastersMoved.insert(m->dbId(), qMakePair(qMakePair(here->dbId(), BString(oldPath)),
                                                 qMakePair(there->dbId(), BString(newPath))));
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(r.redo());
        EXPECT_EQ(files(there), QStringList({"x.jpg", "x.xmp"}));
        EXPECT_TRUE(files(here).isEmpty());
        EXPECT_EQ(fileRow(m->dbId()).folder, there->dbId());
        // Beside the file and its row, the asset manager's key must change too. Otherwise a lookup
        // by the new folder would not lead to the master that is already loaded.
        EXPECT_EQ(keyedIn(QStringLiteral("x.jpg"), there), m.get());
        ASSERT_TRUE(r.undo());
        EXPECT_EQ(files(here), QStringList({"x.jpg", "x.xmp"}));
        EXPECT_TRUE(files(there).isEmpty());
        EXPECT_EQ(fileRow(m->dbId()).folder, here->dbId());
        EXPECT_EQ(keyedIn(QStringLiteral("x.jpg"), here), m.get());
    }
}

// Files are not covered by a database rollback. When a later step fails, the replay must itself
// move back any file it has already moved, or the catalogue would name a place where the file is
// not.
TEST_F(UndoData, FailureAfterAMasterMovedPutsFilesAndRowsBack)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("y.jpg"));
    const QString oldPath = pathOf(here) + QStringLiteral("/y.jpg");
    const QString newPath = pathOf(there) + QStringLiteral("/y.jpg");
    BUndoData r;
    r.m_db = db;
    r.m_firstRedo = false;
    r.m_mastersMoved.insert(m->dbId(), qMakePair(qMakePair(here->dbId(), BString(oldPath)),
                                                 qMakePair(there->dbId(), BString(newPath))));
    ASSERT_TRUE(r.redo());
    ASSERT_EQ(files(there), QStringList{"y.jpg"});
    // Taken after the redo, so the state to be kept is the moved one, with y.jpg in the second
    // folder. The failing undo must end there, not where the master was first made.
    const FileRow before = fileRow(m->dbId());

    // The undo moves the master back (step 7), then fails restoring a master row (step 8).
    r.m_mastersRemoved << DbID();
    // The default id added to the record above names no master, so restoring it fails. The capture
    // starts only now and thus holds the messages of the undo alone.
    LogCapture log;
    EXPECT_FALSE(r.undo());
    EXPECT_FALSE(log.lines().filter(QStringLiteral("Problems undoing remove master")).isEmpty());
    EXPECT_EQ(files(there), QStringList{"y.jpg"}) << "the file went back to where the catalogue names it";
    EXPECT_TRUE(files(here).isEmpty());
    const FileRow after = fileRow(m->dbId());
    EXPECT_EQ(after.folder, before.folder);
    EXPECT_EQ(after.folder, there->dbId());
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(keyedIn(QStringLiteral("y.jpg"), there), m.get());
}

TEST_F(UndoData, CheckingPassFailureWritesNothing)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("z.jpg"));
    const DbID v = m->createVersion(DbID(db, 77), DbID(db, 78));
    VersionTableItem before;
    before.id = v;
    ASSERT_TRUE(assets->versionTable.getItem(before));
    VersionTableItem after = before;
    after.name = BString("never");
    BUndoData r;
    r.m_db = db;
    r.m_firstRedo = false;
    // This entry is valid and could be written. It shares the record with one that cannot be
    // carried out, so an unchanged name proves that the bad entry was found before the first
    // write.
    r.m_versionRows.insert(v, qMakePair(before, after));
    // Neither container exists. The replay needs the origin container of a moved child, cannot get
    // it and gives up.
    r.m_childrenMoved.insert(HID(db, 5), qMakePair(DbID(db, 424242), DbID(db, 424243)));
    LogCapture log;
    EXPECT_FALSE(r.redo());
    // Exactly one such line is expected: the replay stops at the failure and does not try the move
    // again in a second pass.
    EXPECT_EQ(log.lines().filter(QStringLiteral("Redo Copy/Move can't get O parent container/c")).size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select name from Version where id = %1").arg(v.id)).toString(),
              QString(before.name));
    EXPECT_FALSE(r.m_firstRedo);
    EXPECT_EQ(r.m_childrenMoved.size(), 1) << "the record keeps its entries";

    // The undo direction aborts the same way, with its own text.
    LogCapture undoLog;
    EXPECT_FALSE(r.undo());
    EXPECT_EQ(undoLog.lines().filter(QStringLiteral("Undo Copy/Move can't get O parent container/c")).size(), 1);
}

// Two children from different containers meet in one target. Undo must return each to its own
// origin, so the origin has to be kept for every row and not once for the whole move.
TEST_F(UndoData, MovedChildrenGoBackToTheirOwnOriginsAndForwardAgain)
{
    AssetPtr<ContainerAsset> a = stack(), c = stack(), target = stack();
    const QList<HID> fromA = addVersions(a, {5001});
    const QList<HID> fromC = addVersions(c, {5002});
    moveRows(a, target, fromA);
    moveRows(c, target, fromC);
    // Both members map a row's hid to its origin and target, and both must behave alike, so one
    // body tests them through a pointer to member. The second round relies on the first having
    // ended with a redo, which leaves the rows in the target again.
    for (auto member : {&BUndoData::m_childrenMoved, &BUndoData::m_restoreParents}) {
        BUndoData r;
        r.m_db = db;
        r.m_firstRedo = false;
        (r.*member).insert(fromA[0], qMakePair(a->dbId(), target->dbId()));
        (r.*member).insert(fromC[0], qMakePair(c->dbId(), target->dbId()));
        for (int cycle = 0; cycle < 2; ++cycle) {
            ASSERT_TRUE(r.undo());
            // Row 5001 goes back to a and 5002 to c. The row and the container's map in memory are
            // checked separately, since a replay has to change both.
            EXPECT_EQ(rowHolder(fromA[0]), a->dbId().id);
            EXPECT_EQ(rowHolder(fromC[0]), c->dbId().id);
            EXPECT_TRUE(holds(a, fromA[0]));
            EXPECT_TRUE(holds(c, fromC[0]));
            EXPECT_FALSE(holds(target, fromA[0]));
            ASSERT_TRUE(r.redo());
            EXPECT_EQ(rowHolder(fromA[0]), target->dbId().id);
            EXPECT_EQ(rowHolder(fromC[0]), target->dbId().id);
            EXPECT_TRUE(holds(target, fromA[0]));
            EXPECT_TRUE(holds(target, fromC[0]));
            EXPECT_FALSE(holds(a, fromA[0]));
            EXPECT_FALSE(holds(c, fromC[0]));
        }
    }
}

// Undo works in opposite directions for the two members: it takes the added version row away and
// brings the removed container back. Redo reverses both, so one record shows that the steps do not
// disturb each other.
TEST_F(UndoData, AddedChildrenAndRemovedContainersFlipTheirRows)
{
    AssetPtr<ContainerAsset> parent = stack();
    AssetPtr<ContainerAsset> gone = stack(parent->dbId());
    // The command's own work: a version row added to the parent, and the child container removed.
    const QList<HID> added = addVersions(parent, {6001});
    ContainerChildItem row;
    row.childID = gone->dbId();
    row.type = 4;
    QList<ContainerChildItem> rows{row};
    ASSERT_TRUE(parent->addChildren(rows, false, false));
    const HID goneHid = rows[0].hid;
    // The removal has three parts: the child's row in the parent, the container's own info row and
    // the parent's entry in memory. Undo must restore all three, and the checks in the loop look
    // at each.
    ASSERT_TRUE(assets->containerTable.removeHID(goneHid));
    ASSERT_TRUE(assets->containerInfoTable.removeID(gone->dbId()));
    parent->removeChildrenRefs(rows, true, false);

    BUndoData r;
    r.m_db = db;
    // An added child is recorded as its hid with the container that holds it; a removed container
    // as its id with its parent and the hid of its row there.
    r.m_childrenAdded << qMakePair(added[0], parent->dbId());
    r.m_containersRemoved.insert(gone->dbId(), qMakePair(parent->dbId(), goneHid));
    auto infoRemoved = [&] {
        return scalar(QStringLiteral("select remove from ContainerInfo where id = %1").arg(gone->dbId().id)).toInt();
    };
    ASSERT_TRUE(r.redo()) << "the first redo leaves the command's own work alone";
    EXPECT_EQ(rowHolder(added[0]), parent->dbId().id);
    EXPECT_EQ(rowHolder(goneHid), 0u);
    // At this point the first redo has used up the mark, so from here undo and redo both act on
    // the rows.
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(r.undo());
        EXPECT_EQ(rowHolder(added[0]), 0u);
        EXPECT_FALSE(holds(parent, added[0]));
        EXPECT_EQ(rowHolder(goneHid), parent->dbId().id);
        EXPECT_TRUE(holds(parent, goneHid));
        EXPECT_EQ(infoRemoved(), 0);
        ASSERT_TRUE(r.redo());
        EXPECT_EQ(rowHolder(added[0]), parent->dbId().id);
        EXPECT_EQ(scalar(QStringLiteral("select childID from Container where hid = %1").arg(added[0].hid)).toInt(), 6001)
            << "the row keeps the version it names";
        EXPECT_TRUE(holds(parent, added[0]));
        EXPECT_EQ(rowHolder(goneHid), 0u);
        EXPECT_FALSE(holds(parent, goneHid));
        EXPECT_EQ(infoRemoved(), 1);
    }
}

// The two new containers share a parent, so each replay must change the parent's map twice. If
// only one entry were handled per parent, the second child would show it.
TEST_F(UndoData, AddedContainersAreRemovedAndRestoredWithTheirRows)
{
    AssetPtr<ContainerAsset> parent = stack();
    QList<HID> hids;
    QList<DbID> made;
    BUndoData r;
    r.m_db = db;
    for (int i = 0; i < 2; ++i) {
        AssetPtr<ContainerAsset> child = stack(parent->dbId());
        ContainerChildItem row;
        row.childID = child->dbId();
        row.type = 4;
        QList<ContainerChildItem> rows{row};
        // After this call the row's hid is known. The record needs it beside the parent's id,
        // because undo has to remove this very row and redo has to bring the same one back.
        ASSERT_TRUE(parent->addChildren(rows, false, false));
        hids << rows[0].hid;
        made << child->dbId();
        r.m_containersAdded.insert(child->dbId(), qMakePair(parent->dbId(), rows[0].hid));
    }
    auto infoRemoved = [&](const DbID& id) {
        return scalar(QStringLiteral("select remove from ContainerInfo where id = %1").arg(id.id)).toInt();
    };
    ASSERT_TRUE(r.redo());
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(r.undo());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(rowHolder(hids[i]), 0u);
            EXPECT_FALSE(holds(parent, hids[i]));
            EXPECT_EQ(infoRemoved(made[i]), 1);
        }
        ASSERT_TRUE(r.redo());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(rowHolder(hids[i]), parent->dbId().id);
            EXPECT_TRUE(holds(parent, hids[i]));
            EXPECT_EQ(infoRemoved(made[i]), 0);
            // The returned row must still name the child it was made for. A row that was live
            // again but pointed to another container would pass the checks on its hid alone.
            EXPECT_EQ(scalar(QStringLiteral("select childID from Container where hid = %1").arg(hids[i].hid)).toULongLong(),
                      made[i].id);
        }
    }
}

TEST_F(UndoData, ToggledStacksAndChildRowsFollowTheReplay)
{
    AssetPtr<ContainerAsset> s = stack();
    const QList<HID> hids = addVersions(s, {7001});
    ContainerChildItem before;
    before.hid = hids[0];
    ASSERT_TRUE(assets->containerTable.getItemByHid(before));
    ContainerChildItem after = before;
    after.userOrder = 9;
    after.name = BString("nine");
    BUndoData r;
    r.m_db = db;
    r.m_firstRedo = false;
    // A toggled stack is recorded by its id alone, with no old or new value. Redo and undo both
    // turn the open flag over, so an undo after a redo ends where it began.
    r.m_stacksToggled << s->dbId();
    r.m_childRows << qMakePair(before, after);
    auto open = [&] { return scalar(QStringLiteral("select open from ContainerInfo where id = %1").arg(s->dbId().id)).toInt(); };
    auto order = [&] { return scalar(QStringLiteral("select userOrder from Container where hid = %1").arg(hids[0].hid)).toInt(); };
    // Remembered before the first replay, since the checks are about the flag changing and not
    // about which value a new stack starts with.
    const bool wasOpen = s->item.open;
    ASSERT_TRUE(r.redo());
    EXPECT_EQ(s->item.open, !wasOpen);
    EXPECT_EQ(open(), int(!wasOpen));
    EXPECT_EQ(order(), 9);
    // The rewritten row must also reach the container's map in memory. The order goes to 9 there
    // as well, and after undo the old name is back.
    EXPECT_EQ(s->item.childItemMap().value(hids[0]).userOrder, 9u);
    ASSERT_TRUE(r.undo());
    EXPECT_EQ(s->item.open, wasOpen);
    EXPECT_EQ(open(), int(wasOpen));
    EXPECT_EQ(order(), int(before.userOrder));
    EXPECT_EQ(QString(s->item.childItemMap().value(hids[0]).name), QString(before.name));
}

// Members that only flip removed marks: the command marked the rows, undo clears the marks and
// redo sets them again.
TEST_F(UndoData, RemovedMarksFlipBackAndForth)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("r.jpg"));
    const DbID v = m->createVersion(DbID(db, 77), DbID(db, 78));
    // The settings rows are stored under the version's own id, so one id serves for both the
    // Settings and the Browse rows below.
    const DbID settingsId = v;
    {
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        settings.toSettingsItems(rows, settingsId, true, nullptr);
        ASSERT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        ASSERT_TRUE(assets->settingsTable.addSettings(settingsId, db));
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("insert into Thumb (id, remove, thumb) values (4343, 0, x'00')")));
        ASSERT_TRUE(q.exec(QStringLiteral("insert into Browse (hid, id, childID, value, master, private, implied, "
                                          "remove) values (8080, 1, %1, 'v', 0, 0, 0, 0)")
                               .arg(v.id)));
    }
    // One member of the record with a single row, or a pair of rows, to act on: a label for
    // messages, a function that fills the record, and a query that reads the removed marks.
    struct Case {
        const char* what;
        std::function<void(BUndoData&)> fill;
        QString markQuery;
    };
    // The query for a master adds the marks of its two rows, so it gives 2 when both are marked
    // and 0 only when both are clear.
    const QList<Case> cases = {
        {"master rows", [&](BUndoData& r) { r.m_mastersRemoved << m->dbId(); },
         QStringLiteral("select (select remove from Master where id = %1) + (select remove from MasterFile where id = "
                        "%1)")
             .arg(m->dbId().id)},
        {"settings rows", [&](BUndoData& r) { r.m_settingsRemoved << settingsId; },
         QStringLiteral("select remove from Settings where id = %1").arg(settingsId.id)},
        {"thumb row", [&](BUndoData& r) { r.m_thumbsRemoved << DbID(db, 4343); },
         QStringLiteral("select remove from Thumb where id = 4343")},
        {"version metadata", [&](BUndoData& r) { r.m_versionMetaRemoved << HID(db, 8080); },
         QStringLiteral("select remove from Browse where hid = 8080")},
    };
    for (const Case& c : cases) {
        BUndoData r;
        r.m_db = db;
        c.fill(r);
        r.m_firstRedo = false;
        ASSERT_TRUE(r.redo()) << c.what;
        // The number of marks is kept and not fixed in advance. Undo must bring it down to 0, and
        // the next redo must set just as many marks as the first did.
        const int removed = scalar(c.markQuery).toInt();
        EXPECT_GT(removed, 0) << c.what;
        ASSERT_TRUE(r.undo()) << c.what;
        EXPECT_EQ(scalar(c.markQuery).toInt(), 0) << c.what;
        ASSERT_TRUE(r.redo()) << c.what;
        EXPECT_EQ(scalar(c.markQuery).toInt(), removed) << c.what;
        // Ends every case with the rows live again, so the cases that follow do not start on rows
        // that an earlier one left marked as removed.
        ASSERT_TRUE(r.undo()) << c.what;
    }
}

TEST_F(UndoData, RemovedVersionComesBackToItsMasterAndContainer)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("w.jpg"));
    const DbID v = m->createVersion(DbID(db, 77), DbID(db, 78));
    // Enters the version in the master's list in memory. The command's removal below takes it out
    // again, and undo must put it back there as well as in the container.
    m->appendVersion(v);
    AssetPtr<ContainerAsset> s = stack();
    const HID hid = addVersions(s, {v.id})[0];
    // The command's own removal.
    ASSERT_TRUE(assets->versionTable.removeID(v));
    ASSERT_TRUE(assets->containerTable.removeHID(hid));
    ContainerChildItem row;
    row.hid = hid;
    QList<ContainerChildItem> rows{row};
    s->removeChildrenRefs(rows, true, false);
    m->removeVersion(v);

    BUndoData r;
    r.m_db = db;
    // The key joins the version with its row in the container; the value gives the master and the
    // container it came from. Undo thus has what it needs to restore the version's row, the
    // container's row and both lists in memory.
    r.m_versionsRemoved.insert(qMakePair(v, hid), qMakePair(m->dbId(), s->dbId()));
    ASSERT_TRUE(r.redo());
    auto versionRemoved = [&] { return scalar(QStringLiteral("select remove from Version where id = %1").arg(v.id)).toInt(); };
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(r.undo());
        EXPECT_EQ(versionRemoved(), 0);
        EXPECT_EQ(rowHolder(hid), s->dbId().id);
        EXPECT_TRUE(holds(s, hid));
        EXPECT_TRUE(m->versions().contains(v));
        ASSERT_TRUE(r.redo());
        EXPECT_EQ(versionRemoved(), 1);
        EXPECT_EQ(rowHolder(hid), 0u);
        EXPECT_FALSE(holds(s, hid));
        EXPECT_FALSE(m->versions().contains(v));
    }
}

TEST_F(UndoData, MasterFileRowsAreRewrittenAndRekeyed)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("old.jpg"));
    const FileRow start = fileRow(m->dbId());
    MasterFileTableItem before;
    before.id = m->dbId();
    before.filename = BString("old.jpg");
    // The before item is put together by hand from the master's id, file name and folder. The
    // after item copies it and differs only in the name, so the folder stays the same throughout.
    before.setPathID(here->dbId(), true);
    MasterFileTableItem after = before;
    after.filename = BString("new.jpg");
    // The test renames the file itself, as the command would have done. What is left for the first
    // redo is the MasterFile row and the asset manager's key.
    ASSERT_TRUE(QFile::rename(pathOf(here) + QStringLiteral("/old.jpg"), pathOf(here) + QStringLiteral("/new.jpg")));
    BUndoData r;
    r.m_db = db;
    r.m_masterFileRows.insert(m->dbId(), qMakePair(before, after));
    ASSERT_TRUE(r.redo()) << "a rename's row is written by the first redo";
    EXPECT_EQ(fileRow(m->dbId()).name, "new.jpg");
    EXPECT_EQ(keyedIn(QStringLiteral("new.jpg"), here), m.get());
    ASSERT_TRUE(r.undo());
    EXPECT_EQ(fileRow(m->dbId()).name, start.name);
    EXPECT_EQ(keyedIn(QStringLiteral("old.jpg"), here), m.get());
}

// The record's metadata members over real nodes: two sibling keywords, each told of its own
// versions only.
struct MetaListener : AssetRequestor {
    MetaListener() { setBasePriority(1); }
    QStringList heard;
    void metaVersionsAdded(const AssetPtr<MetaDataAsset>& n, const QList<ContainerChildItem>& i) override
    {
        heard << QStringLiteral("added %1 %2").arg(QString(n->item().path).section(';', -1)).arg(i.size());
    }
    void metaVersionsRemoved(const AssetPtr<MetaDataAsset>& n, const QList<ContainerChildItem>& i) override
    {
        heard << QStringLiteral("removed %1 %2").arg(QString(n->item().path).section(';', -1)).arg(i.size());
    }
};

class UndoDataMeta : public UndoData
{
protected:
    // Set in the constructor so that the flag is already in place when the inherited SetUp builds
    // the catalogue.
    UndoDataMeta() { keepFixedRows = true; }
    void SetUp() override
    {
        UndoData::SetUp();
        AssetHub::instance();
        // The hub has to be the monitor before the listener is attached and anything is replayed,
        // since the tests rely on it to pass on changes of the nodes.
        TMMangler::instance()->setMonitor(AssetHub::instance());
        a = node(QStringLiteral("A"));
        b = node(QStringLiteral("B"));
        listener.addAsset(a, 0);
        listener.addAsset(b, 0);
    }
    // The listener is detached from both nodes first, then the waiting events are handled, and
    // only then is the monitor taken away. In another order, late notices could still arrive at a
    // listener or monitor that is being dismantled.
    void TearDown() override
    {
        listener.removeAsset(a);
        listener.removeAsset(b);
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
    }
    // Makes sure of a row for the keyword path, then loads its node by the full path and waits for
    // it. The null record means that this setup leaves nothing to undo.
    AssetPtr<MetaDataAsset> node(const QString& name)
    {
        MetaTableItem item;
        item.path = BString(QStringLiteral("Root of All Meta;Keywords;") + name);
        item.type = BString("KW");
        EXPECT_TRUE(assets->metaDataTable.addPath(item, db, nullptr));
        AssetPtr<MetaDataAsset> n(assets->getAsset(item.path, "metadata", DbID(db, 0)));
        AutoUser user;
        EXPECT_EQ(n->waitBlock(user), 0);
        return n;
    }
    // Gives unsaved associations, all with the value "v". Their hids are filled in when a node
    // adds them, so the same list can later be handed to removeVersions.
    QList<BrowseTableItem> versions(std::initializer_list<quint64> ids)
    {
        QList<BrowseTableItem> list;
        for (quint64 id : ids) {
            BrowseTableItem item;
            item.childID = DbID(db, id);
            item.value = BString("v");
            list << item;
        }
        return list;
    }
    int live(const AssetPtr<MetaDataAsset>& n)
    {
        return scalar(QStringLiteral("select count(*) from Browse where id = %1 and remove = 0").arg(n->item().id.id)).toInt();
    }
    // Notices come through the event loop, and handling one event may post another, hence several
    // rounds. The texts are sorted because the order of the nodes does not matter, and the list is
    // emptied so that the next call returns only what is new.
    QStringList heard()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QStringList h = listener.heard;
        listener.heard.clear();
        h.sort();
        return h;
    }
    AssetPtr<MetaDataAsset> a, b;
    MetaListener listener;
};

TEST_F(UndoDataMeta, AttachedAndDetachedVersionsAreReplayedPerNode)
{
    BUndoData added;
    added.m_db = db;
    QList<BrowseTableItem> forA = versions({1, 2});
    QList<BrowseTableItem> forB = versions({3});
    // The node writes its own entry into the record while it adds the versions. Three versions on
    // two nodes give two entries, so the record groups them by node and not by version.
    ASSERT_TRUE(a->addVersions(forA, false, &added));
    ASSERT_TRUE(b->addVersions(forB, false, &added));
    ASSERT_EQ(added.m_associationsAdded.size(), 2);
    ASSERT_TRUE(added.redo());
    // Throws away the notices caused by the setup and the first redo, so the comparisons in the
    // loop see those of a single replay.
    heard();
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(added.undo());
        EXPECT_EQ(live(a), 0);
        EXPECT_EQ(live(b), 0);
        EXPECT_EQ(heard(), QStringList({"removed A 2", "removed B 1"})) << "each node with its own versions";
        ASSERT_TRUE(added.redo());
        EXPECT_EQ(live(a), 2);
        EXPECT_EQ(live(b), 1);
        EXPECT_EQ(heard(), QStringList({"added A 2", "added B 1"}));
    }

    BUndoData removed;
    removed.m_db = db;
    // The list still has the hids from when the versions were added, and these lead to the rows to
    // remove. The last redo above left them live.
    ASSERT_TRUE(a->removeVersions(forA, false, &removed));
    ASSERT_TRUE(removed.redo());
    heard();
    ASSERT_TRUE(removed.undo());
    EXPECT_EQ(live(a), 2);
    EXPECT_EQ(heard(), QStringList{"added A 2"});
    ASSERT_TRUE(removed.redo());
    EXPECT_EQ(live(a), 0);
    EXPECT_EQ(heard(), QStringList{"removed A 2"});
}

TEST_F(UndoDataMeta, AddedPathsLeaveAndRejoinTheirParentNode)
{
    // The parent node is loaded before the new path exists, so its list of children in memory has
    // to be kept up to date by the replays.
    AssetPtr<MetaDataAsset> keywords(assets->getAsset(BString("Root of All Meta;Keywords"), "metadata", DbID(db, 0)));
    AutoUser user;
    ASSERT_EQ(keywords->waitBlock(user), 0);
    BUndoData r;
    r.m_db = db;
    MetaTableItem item;
    item.path = BString("Root of All Meta;Keywords;C;D");
    item.type = BString("KW");
    ASSERT_TRUE(assets->metaDataTable.addPath(item, db, &r));
    // Both C and D are new, so the path gives two entries, in the order from parent to child. The
    // first is C, the one that hangs directly under Keywords.
    ASSERT_EQ(r.m_pathsAdded.size(), 2);
    const DbID c = r.m_pathsAdded[0];
    auto childOfKeywords = [&] {
        for (const MetaChildItem& child : keywords->children())
            if (child.id == c)
                return true;
        return false;
    };
    auto removed = [&] { return scalar(QStringLiteral("select remove from MetaData where id = %1").arg(c.id)).toInt(); };
    ASSERT_TRUE(r.redo());
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(r.undo());
        EXPECT_EQ(removed(), 1);
        EXPECT_FALSE(childOfKeywords());
        LogCapture log;
        ASSERT_TRUE(r.redo());
        // A replay goes through its steps twice, first to check and then to write, and this
        // message is logged in both passes. One line would mean that a pass was skipped.
        EXPECT_EQ(log.lines().filter(QStringLiteral("KeywordCommand: Unremoving Paths")).size(), 2) << "once per pass";
        EXPECT_EQ(removed(), 0);
        EXPECT_TRUE(childOfKeywords());
    }
}

TEST_F(UndoDataMeta, MovedAssociationGoesBackToItsNodeAndValue)
{
    QList<BrowseTableItem> one = versions({9});
    ASSERT_TRUE(a->addVersions(one, false, nullptr));
    const HID row = one[0].hid;
    // The association is moved by the test before the record is filled, as a command would do. The
    // first redo therefore finds it on B already and must leave it there.
    ASSERT_TRUE(assets->browseTable.moveItem(one[0], b->item().id, QStringLiteral("y"), false));
    BUndoData r;
    r.m_db = db;
    // An entry keeps both the node and the value for each side, because the move changes the value
    // from "v" to "y" as well. Undo has to bring back the two together.
    r.m_associationsMoved.insert(row, qMakePair(qMakePair(a->item().id, QStringLiteral("v")),
                                                qMakePair(b->item().id, QStringLiteral("y"))));
    auto place = [&] {
        BSqlQuery q(db, false);
        q.exec(QStringLiteral("select id, value from Browse where hid = %1").arg(row.hid));
        return q.next() ? QStringLiteral("%1 %2").arg(q.value(0).toULongLong()).arg(q.value(1).toString()) : QString();
    };
    const QString onB = QStringLiteral("%1 y").arg(b->item().id.id);
    const QString onA = QStringLiteral("%1 v").arg(a->item().id.id);
    ASSERT_TRUE(r.redo());
    EXPECT_EQ(place(), onB);
    ASSERT_TRUE(r.undo());
    EXPECT_EQ(place(), onA);
    ASSERT_TRUE(r.redo());
    EXPECT_EQ(place(), onB);
}

TEST_F(UndoData, XmpMastersFollowTheCataloguePreferenceOnUndoOnly)
{
    // The preference lives in a global object that another test may already have made, so it is
    // created only when absent.
    if (!globals)
        globals = new Globals;
    BUndoData r;
    r.m_db = db;
    r.m_xmpMasters << DbID(db, 9);
    globals->DoAllowCatalogXMPCreation = false;
    xmp() = XmpQueue();
    // This is the record's first redo, and it queues the masters all the same: queueing is not
    // part of the work that the first redo leaves out.
    EXPECT_TRUE(r.redo());
    ASSERT_EQ(xmp().queued.size(), 1) << "redo queues whatever the preference says";
    EXPECT_EQ(xmp().queued[0].first, QList<DbID>{DbID(db, 9)});
    EXPECT_FALSE(xmp().queued[0].second) << "not the temporary catalogue";
    EXPECT_EQ(xmp().wakes, 1);
    EXPECT_TRUE(r.undo());
    EXPECT_EQ(xmp().queued.size(), 1) << "undo on an ordinary catalogue with the preference off queues nothing";
    EXPECT_EQ(xmp().wakes, 2) << "but the writer is still woken";
    globals->DoAllowCatalogXMPCreation = true;
    EXPECT_TRUE(r.undo());
    // With the preference on, undo queues the masters too. The count goes from 1 to 2, while the
    // undo before it had left it at 1.
    EXPECT_EQ(xmp().queued.size(), 2);
}


// ---- refusals ----
// Each replayed member over its own small state, replayed in both directions and refused in
// every way the catalogue can refuse it: the commit, and each row write the replay makes, in
// turn (as many as it makes, found by refusing one more until none is left to refuse). A
// refused replay answers false and leaves rows, memory, files and the first-redo mark as they
// were; the replay that no refusal reaches answers true and changes something.

// What a replay changes beside the rows, for one case.
struct Watched {
    QList<AssetPtr<ContainerAsset>> containers;
    QList<AssetPtr<ImageMasterAsset>> masters;
    QList<AssetPtr<VersionAsset>> versions;
    QList<AssetPtr<MetaDataAsset>> nodes;
    QList<QString> folders;
};

// Writes the watched assets and folders as text, so that two states can be compared and a
// difference can be read in the failure message. Children of a node are sorted because their order
// has no meaning here; the versions of a master are not, so a changed order counts as a
// difference.
QString memoryOf(const Watched& w)
{
    QStringList out;
    for (const AssetPtr<ContainerAsset>& c : w.containers) {
        // The lock lasts to the end of the loop body, so the open flag and the children are read
        // as one state.
        QMutexLocker lock(c->dataLock());
        out << QStringLiteral("container %1 open %2").arg(c->dbId().id).arg(c->item.open);
        for (const ContainerChildItem& child : c->item.childItemMap())
            out << QStringLiteral("  child %1 -> %2 in %3 order %4 %5")
                       .arg(child.hid.hid)
                       .arg(child.childID.id)
                       .arg(child.id.id)
                       .arg(child.userOrder)
                       .arg(QString(child.name));
    }
    for (const AssetPtr<ImageMasterAsset>& m : w.masters) {
        QStringList versions;
        for (const DbID& v : m->versions())
            versions << QString::number(v.id);
        out << QStringLiteral("master %1 key %2 in %3 versions %4")
                   .arg(m->dbId().id)
                   .arg(QString(m->fileName()))
                   .arg(m->pathId().id)
                   .arg(versions.join(','));
    }
    for (const AssetPtr<VersionAsset>& v : w.versions)
        out << QStringLiteral("version %1 %2").arg(v->dbId().id).arg(QString(v->row().name));
    for (const AssetPtr<MetaDataAsset>& n : w.nodes) {
        QStringList children;
        for (const MetaChildItem& child : n->children())
            children << QString::number(child.id.id);
        children.sort();
        out << QStringLiteral("node %1 children %2").arg(n->dbId().id).arg(children.join(','));
    }
    for (const QString& f : w.folders)
        out << f + QStringLiteral(": ") + QDir(f).entryList(QDir::Files, QDir::Name).join(',');
    return out.join('\n');
}

// The direction to start with follows from what make leaves behind. Where the command's work is
// done, the first replay is an undo; where the rows still await it, a redo. Starting the wrong way
// round, the replay might find nothing to change.
struct RefusalCase {
    const char* member;
    // Makes the command's own work and fills the record as after its push.
    std::function<void(BUndoData&, Watched&)> make;
    // The direction of the first replay.
    bool redoFirst;
};


class UndoDataRefusals : public UndoDataMeta
{
protected:
    // Writes the tables a replay may touch as one text. Every line begins with a tag for its
    // table, and the rows are sorted by their key, so equal catalogues give equal texts. Removed
    // rows are included with their marks.
    QString catalogueRows()
    {
        static const char* const queries[] = {
            "select 'C', hid, id, childID, type, userOrder, name, remove from Container order by hid",
            "select 'CI', id, open, remove from ContainerInfo order by id",
            "select 'V', id, name, remove from Version order by id",
            "select 'M', id, remove from Master order by id",
            "select 'MF', id, pathID, filename, remove from MasterFile order by id",
            "select 'T', id, remove from Thumb order by id",
            "select 'S', id, remove from Settings order by id",
            "select 'B', hid, id, childID, value, remove from Browse order by hid",
            "select 'MD', id, remove from MetaData order by id",
        };
        QStringList out;
        BSqlQuery q(db, false);
        for (const char* sql : queries) {
            EXPECT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
            while (q.next()) {
                QStringList fields;
                // The queries return between three and eight columns, and the loop ends at the
                // first value that is not valid. A query with a ninth column would need a higher
                // limit, or that column would be left out of the comparison.
                for (int i = 0; i < 8 && q.value(i).isValid(); ++i)
                    fields << q.value(i).toString();
                out << fields.join('|');
            }
        }
        return out.join('\n');
    }

    // All cases run in one catalogue, one after another, so each uses its own file names and ids.
    // The first four leave the first-redo mark on and so test that a refused first redo keeps it;
    // the others start as after the first redo.
    QList<RefusalCase> cases()
    {
        return {
            {"m_childRows",
             [this](BUndoData& r, Watched& w) {
                 AssetPtr<ContainerAsset> s = stack();
                 ContainerChildItem before;
                 before.hid = addVersions(s, {7101})[0];
                 ASSERT_TRUE(assets->containerTable.getItemByHid(before));
                 ContainerChildItem after = before;
                 after.userOrder = 9;
                 after.name = BString("nine");
                 r.m_childRows << qMakePair(before, after);
                 w.containers << s;
             },
             true},
            {"m_masterFileRows",
             [this](BUndoData& r, Watched& w) {
                 AssetPtr<ImageMasterAsset> m = master(QStringLiteral("mfr-old.jpg"));
                 MasterFileTableItem before;
                 before.id = m->dbId();
                 before.filename = BString("mfr-old.jpg");
                 before.setPathID(here->dbId(), true);
                 MasterFileTableItem after = before;
                 after.filename = BString("mfr-new.jpg");
                 ASSERT_TRUE(QFile::rename(pathOf(here) + QStringLiteral("/mfr-old.jpg"),
                                           pathOf(here) + QStringLiteral("/mfr-new.jpg")));
                 r.m_masterFileRows.insert(m->dbId(), qMakePair(before, after));
                 w.masters << m;
             },
             true},
            {"m_versionRows",
             [this](BUndoData& r, Watched& w) {
                 AssetPtr<ImageMasterAsset> m = master(QStringLiteral("vr.jpg"));
                 const DbID v = m->createVersion(DbID(db, 77), DbID(db, 78));
                 VersionTableItem before;
                 before.id = v;
                 ASSERT_TRUE(assets->versionTable.getItem(before));
                 VersionTableItem after = before;
                 after.name = BString("renamed");
                 AssetPtr<VersionAsset> asset(assets->getAsset(v, "", false));
                 ASSERT_FALSE(asset.isNull());
                 AutoUser user;
                 asset->waitBlock(user);
                 r.m_versionRows.insert(v, qMakePair(before, after));
                 w.versions << asset;
             },
             true},
            {"m_associationsMoved",
             [this](BUndoData& r, Watched&) {
                 QList<BrowseTableItem> one = versions({19});
                 ASSERT_TRUE(a->addVersions(one, false, nullptr));
                 // Unlike the test for moved associations, this one leaves the row on A, so the
                 // first redo has a move to write that can be refused.
                 r.m_associationsMoved.insert(one[0].hid, qMakePair(qMakePair(a->item().id, QStringLiteral("v")),
                                                                    qMakePair(b->item().id, QStringLiteral("y"))));
             },
             true},
            {"m_childrenAdded",
             [this](BUndoData& r, Watched& w) {
                 AssetPtr<ContainerAsset> parent = stack();
                 r.m_childrenAdded << qMakePair(addVersions(parent, {6101})[0], parent->dbId());
                 r.m_firstRedo = false;
                 w.containers << parent;
             },
             false},
            {"m_containersAdded",
             [this](BUndoData& r, Watched& w) {
                 AssetPtr<ContainerAsset> parent = stack();
                 AssetPtr<ContainerAsset> child = stack(parent->dbId());
                 ContainerChildItem row;
                 row.childID = child->dbId();
                 row.type = 4;
                 QList<ContainerChildItem> rows{row};
                 ASSERT_TRUE(parent->addChildren(rows, false, false));
                 r.m_containersAdded.insert(child->dbId(), qMakePair(parent->dbId(), rows[0].hid));
                 r.m_firstRedo = false;
                 w.containers << parent;
             },
             false},
            {"m_childrenMoved",
             [this](BUndoData& r, Watched& w) {
                 AssetPtr<ContainerAsset> from = stack(), c = stack(), target = stack();
                 const QList<HID> one = addVersions(from, {5101}), two = addVersions(c, {5102});
                 // The rows are brought to the target first, which makes undo the direction with
                 // work to do. All three containers are watched, as a refused move could harm
                 // either end.
                 moveRows(from, target, one);
                 moveRows(c, target, two);
                 r.m_childrenMoved.insert(one[0], qMakePair(from->dbId(), target->dbId()));
                 r.m_childrenMoved.insert(two[0], qMakePair(c->dbId(), target->dbId()));
                 r.m_firstRedo = false;
                 w.containers << from << c << target;
             },
             false},
            {"m_restoreParents",
             [this](BUndoData& r, Watched& w) {
                 AssetPtr<ContainerAsset> from = stack(), target = stack();
                 const QList<HID> moved = addVersions(from, {5201, 5202});
                 moveRows(from, target, moved);
                 for (const HID& hid : moved)
                     r.m_restoreParents.insert(hid, qMakePair(from->dbId(), target->dbId()));
                 r.m_firstRedo = false;
                 w.containers << from << target;
             },
             false},
            {"m_containersRemoved",
             [this](BUndoData& r, Watched& w) {
                 AssetPtr<ContainerAsset> parent = stack();
                 AssetPtr<ContainerAsset> gone = stack(parent->dbId());
                 ContainerChildItem row;
                 row.childID = gone->dbId();
                 row.type = 4;
                 QList<ContainerChildItem> rows{row};
                 ASSERT_TRUE(parent->addChildren(rows, false, false));
                 ASSERT_TRUE(assets->containerTable.removeHID(rows[0].hid));
                 ASSERT_TRUE(assets->containerInfoTable.removeID(gone->dbId()));
                 parent->removeChildrenRefs(rows, true, false);
                 r.m_containersRemoved.insert(gone->dbId(), qMakePair(parent->dbId(), rows[0].hid));
                 r.m_firstRedo = false;
                 w.containers << parent;
             },
             false},
            {"m_mastersMoved",
             [this](BUndoData& r, Watched& w) {
                 AssetPtr<ImageMasterAsset> m = master(QStringLiteral("mm.jpg"));
                 r.m_mastersMoved.insert(
                     m->dbId(), qMakePair(qMakePair(here->dbId(), BString(pathOf(here) + QStringLiteral("/mm.jpg"))),
                                          qMakePair(there->dbId(), BString(pathOf(there) + QStringLiteral("/mm.jpg")))));
                 r.m_firstRedo = false;
                 w.masters << m;
                 // A moved master also changes files, so both folders are watched. A refused
                 // replay must put mm.jpg back where it was.
                 w.folders << pathOf(here) << pathOf(there);
             },
             true},
            {"m_pathsAdded",
             [this](BUndoData& r, Watched& w) {
                 AssetPtr<MetaDataAsset> keywords(
                     assets->getAsset(BString("Root of All Meta;Keywords"), "metadata", DbID(db, 0)));
                 AutoUser user;
                 ASSERT_EQ(keywords->waitBlock(user), 0);
                 MetaTableItem item;
                 item.path = BString("Root of All Meta;Keywords;RC;RD");
                 item.type = BString("KW");
                 ASSERT_TRUE(assets->metaDataTable.addPath(item, db, &r));
                 // Uses up the first-redo mark by a real redo where the other cases set it by
                 // hand. The rows are not changed by it, and the undo that follows removes the new
                 // path.
                 ASSERT_TRUE(r.redo());
                 w.nodes << keywords;
             },
             false},
            {"m_thumbsRemoved",
             [this](BUndoData& r, Watched&) {
                 BSqlQuery q(db, true);
                 ASSERT_TRUE(q.exec(QStringLiteral("insert into Thumb (id, remove, thumb) values (4545, 0, x'00')")));
                 r.m_thumbsRemoved << DbID(db, 4545);
                 r.m_firstRedo = false;
             },
             true},
            {"m_settingsRemoved",
             [this](BUndoData& r, Watched&) {
                 const DbID id(db, 4646);
                 QMultiMap<int, NewSettingsItem> rows;
                 Settings settings(true);
                 settings.toSettingsItems(rows, id, true, nullptr);
                 ASSERT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
                 ASSERT_TRUE(assets->settingsTable.addSettings(id, db));
                 r.m_settingsRemoved << id;
                 r.m_firstRedo = false;
             },
             true},
            {"m_versionMetaRemoved",
             [this](BUndoData& r, Watched&) {
                 BSqlQuery q(db, true);
                 ASSERT_TRUE(q.exec(QStringLiteral("insert into Browse (hid, id, childID, value, master, private, "
                                                   "implied, remove) values (8181, 1, 4747, 'v', 0, 0, 0, 0)")));
                 r.m_versionMetaRemoved << HID(db, 8181);
                 r.m_firstRedo = false;
             },
             true},
            {"m_mastersRemoved",
             [this](BUndoData& r, Watched&) {
                 r.m_mastersRemoved << master(QStringLiteral("mr.jpg"))->dbId();
                 r.m_firstRedo = false;
             },
             true},
            {"m_versionsRemoved",
             [this](BUndoData& r, Watched& w) {
                 AssetPtr<ImageMasterAsset> m = master(QStringLiteral("vrm.jpg"));
                 const DbID v = m->createVersion(DbID(db, 77), DbID(db, 78));
                 AssetPtr<ContainerAsset> s = stack();
                 const HID hid = addVersions(s, {v.id})[0];
                 ASSERT_TRUE(assets->versionTable.removeID(v));
                 ASSERT_TRUE(assets->containerTable.removeHID(hid));
                 ContainerChildItem row;
                 row.hid = hid;
                 QList<ContainerChildItem> rows{row};
                 s->removeChildrenRefs(rows, true, false);
                 m->removeVersion(v);
                 r.m_versionsRemoved.insert(qMakePair(v, hid), qMakePair(m->dbId(), s->dbId()));
                 r.m_firstRedo = false;
                 w.containers << s;
                 w.masters << m;
             },
             false},
            {"m_associationsAdded",
             [this](BUndoData& r, Watched&) {
                 QList<BrowseTableItem> list = versions({21, 22});
                 // The node fills the record itself here, so the entry has the same form as one
                 // made by a command.
                 ASSERT_TRUE(a->addVersions(list, false, &r));
                 r.m_firstRedo = false;
             },
             false},
            {"m_associationsRemoved",
             [this](BUndoData& r, Watched&) {
                 QList<BrowseTableItem> list = versions({23});
                 ASSERT_TRUE(b->addVersions(list, false, nullptr));
                 ASSERT_TRUE(b->removeVersions(list, false, &r));
                 r.m_firstRedo = false;
             },
             false},
            {"m_stacksToggled",
             [this](BUndoData& r, Watched& w) {
                 AssetPtr<ContainerAsset> s = stack();
                 r.m_stacksToggled << s->dbId();
                 r.m_firstRedo = false;
                 w.containers << s;
             },
             true},
        };
    }
};

TEST_F(UndoDataRefusals, ARefusedCommitOrRowWriteLeavesEveryStepAsItWas)
{
    // Write refusals are set on this one database object, the one behind the catalogue's
    // connection, whereas commit refusals are set for the Database class.
    Database* handle = DbManager::instance()->connection(db)->database();
    for (const RefusalCase& c : cases()) {
        SCOPED_TRACE(c.member);
        BUndoData r;
        r.m_db = db;
        Watched watched;
        c.make(r, watched);
        // A failed ASSERT inside make only leaves that function, not the test. Without this check
        // the replays would run on a record that is half filled.
        if (HasFatalFailure())
            return;
        auto state = [&] {
            return catalogueRows() + QStringLiteral("\n") + memoryOf(watched) +
                   QStringLiteral("\nfirst redo %1").arg(r.m_firstRedo);
        };
        // The second direction starts from where the first ended, so it takes back the change that
        // the successful replay made. The state before is read anew for each.
        for (bool forward : {c.redoFirst, !c.redoFirst}) {
            SCOPED_TRACE(forward ? "redo" : "undo");
            auto replay = [&] { return forward ? r.redo() : r.undo(); };
            const QString before = state();
            Database::failCommitsAfter(0);
            const bool committed = replay();
            // The refusal is switched off before the state is read or the next replay starts, so
            // it touches just the one replay.
            Database::failCommitsAfter(-1);
            EXPECT_FALSE(committed) << "the commit was refused";
            EXPECT_EQ(state().toStdString(), before.toStdString()) << "after the refused commit";
            int writes = 0;
            // Lets a growing number of writes pass and refuses the next. If a replay makes three
            // writes, it is refused at 0, 1 and 2; at 3 nothing is left to refuse, the replay
            // succeeds and the loop ends with writes at 3.
            for (;; ++writes) {
                handle->refuseWriteAfter(writes);
                const bool ok = replay();
                // Asked before the refusal is switched off, because the answer decides whether
                // this run was a refused one or the complete replay.
                const bool refused = handle->writeRefused();
                handle->refuseWriteAfter(-1);
                if (!refused) {
                    EXPECT_TRUE(ok) << "nothing refused";
                    break;
                }
                EXPECT_FALSE(ok) << "write " << writes << " refused";
                const QString now = state();
                EXPECT_EQ(now.toStdString(), before.toStdString()) << "after write " << writes << " was refused";
                // Once a refused replay has changed something, further rounds would start from a
                // different state and only repeat the failure, so the loop ends here.
                if (now != before)
                    break;
            }
            // Guards against a case that tests nothing: with no writes, the loop would end at once
            // without a single refusal.
            EXPECT_GT(writes, 0) << "the replay writes rows";
            EXPECT_NE(state(), before) << "the replay changed something";
        }
    }
}

// A real refusal by the catalogue (a trigger) of the moved row's write: the replay answers
// false, and the child is in its origin, in memory and in its row, not in neither container.
TEST_F(UndoData, AMovedChildWhoseRowWriteTheCatalogueRefusesStaysInItsOrigin)
{
    AssetPtr<ContainerAsset> origin = stack(), target = stack();
    const QList<HID> moved = addVersions(origin, {5301});
    moveRows(origin, target, moved);
    BUndoData r;
    r.m_db = db;
    r.m_firstRedo = false;
    r.m_restoreParents.insert(moved[0], qMakePair(origin->dbId(), target->dbId()));
    // The undo brings the child back to its origin while the trigger does not yet exist. The redo
    // that follows is then the move to be refused.
    ASSERT_TRUE(r.undo());
    ASSERT_TRUE(holds(origin, moved[0]));
    {
        BSqlQuery q(db, true);
        // The trigger aborts an update only if it would put a row into the target container.
        // Updates that leave rows elsewhere still pass, so the refusal hits the move itself.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuseMove BEFORE UPDATE ON Container WHEN NEW.id = %1 "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                               .arg(target->dbId().id)));
    }
    EXPECT_FALSE(r.redo());
    EXPECT_TRUE(holds(origin, moved[0]));
    EXPECT_FALSE(holds(target, moved[0]));
    EXPECT_EQ(rowHolder(moved[0]), origin->dbId().id);
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TRIGGER refuseMove")));
    }
    // With the trigger gone, the same record is replayed with success. The refusal has thus left
    // neither the record nor the containers in a state that blocks a later redo.
    EXPECT_TRUE(r.redo());
    EXPECT_TRUE(holds(target, moved[0]));
    EXPECT_EQ(rowHolder(moved[0]), target->dbId().id);
}

} // namespace
