// Stack, unstack and stack open/close commands over a catalogue on disk: versions of generated
// JPEG files placed in a folder container and in stacks; after each push, undo and redo the
// Container and ContainerInfo rows are read by SQL.
#include "Asset/AssetHub.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Commands/Commander.h"
#include "Asset/ContainerAsset.h"
#include "Catalogue/ContainerInfoTable.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Commands/StackCommand.h"
#include "Commands/ToggleStackCommand.h"
#include "Asset/VersionAsset.h"

#include "../../Asset/tests/TestAssets.h"
#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"

#include <QDir>
#include <QImage>

namespace {

// Gives each test a catalogue with one folder container and works on it from two sides. container,
// stackIn and version create data through the assets, while rowsOf, stacksOf and isOpen read the
// rows back by SQL, so a check does not lean on what an asset holds in memory. Tests that care
// about both compare item under dataLock as well.
class Stacks : public Catalogue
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
        CameraReaderFactory::initialize();
        const QString path = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(path);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        here = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(path), db)));
        AutoUser user;
        user.record(here.get());
        // The path is waited for before its id goes into the folder's row below.
        here->waitBlock(user);
        // A folder is a ContainerInfo row with a pathID; a stack made by stackIn has a parentID
        // and no pathID. stacksOf tells the two apart by that.
        ContainerItem info;
        info.pathID = here->dbId();
        info.open = true;
        ASSERT_TRUE(assets->containerInfoTable.addItem(info, IDTable::Container, db));
        folder = container(info.id);
        // Commander is a singleton that outlives the fixture, so it is emptied here as well as in
        // TearDown; index and undo then concern this test's commands alone.
        Commander::instance()->clear();
    }
    void TearDown() override
    {
        Commander::instance()->clear();
        // Delivers events still posted for this thread while the fixture's members exist; they are
        // destroyed right after TearDown.
        QCoreApplication::processEvents();
    }

    // Gets the asset for a container id and waits until it is loaded, so callers can read item and
    // getTopItem at once. The checks are EXPECT because the fatal ASSERT macros only compile in
    // functions that return void.
    AssetPtr<ContainerAsset> container(const DbID& id)
    {
        AssetPtr<ContainerAsset> c(assets->getAsset(id, "", false));
        EXPECT_FALSE(c.isNull());
        AutoUser user;
        EXPECT_EQ(c->waitBlock(user), 0);
        return c;
    }
    // A stack needs two rows: its own ContainerInfo row with the parent's id, and a child row in
    // the parent that points back at it with isStack set. It starts open and empty.
    // FailedStackLeavesTheCatalogueAsBefore makes the first row without the second on purpose.
    AssetPtr<ContainerAsset> stackIn(const AssetPtr<ContainerAsset>& parent)
    {
        ContainerItem info;
        info.parentID = parent->dbId();
        info.open = true;
        EXPECT_TRUE(assets->containerInfoTable.addItem(info, IDTable::Container, db));
        QList<ContainerChildItem> row{ContainerChildItem()};
        row[0].childID = info.id;
        row[0].type = 4;
        row[0].isStack = true;
        EXPECT_TRUE(parent->addChildren(row, false, true));
        return container(info.id);
    }

    // A version of a new generated JPEG, with its row in `c`.
    SelectionRecord version(const AssetPtr<ContainerAsset>& c)
    {
        // The counter goes up before use and is padded to four digits: the first call gives
        // IMG_0001.jpg, the second IMG_0002.jpg.
        const QString name = QStringLiteral("IMG_%1.jpg").arg(++count, 4, 10, QLatin1Char('0'));
        QImage image(16, 16, QImage::Format_RGB32);
        // The fill follows the counter too, so the images differ in content and not just in name:
        // 0xff102030 for the first, 0xff204060 for the second.
        image.fill(0xff000000 | quint32(count * 0x102030));
        EXPECT_TRUE(image.save(dir.path() + QStringLiteral("/photos/") + name, "JPG"));
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", here->dbId()));
        // The master has to be loaded without error before a version can be made from it.
        EXPECT_EQ(m->runInline(), 0);
        const DbID v = m->createVersion(DbID(db, 77), DbID(db, 78));
        // Kept in order of creation, so masters.first() belongs to the first version a test made.
        masters.append(m);
        QList<ContainerChildItem> row{ContainerChildItem()};
        row[0].childID = v;
        row[0].type = 2;
        row[0].master = m->dbId();
        EXPECT_TRUE(c->addChildren(row, false, true));
        // hid is read back from row[0], so the record can be built only after addChildren has
        // stored the row. The record then names the row, the container it lies in and the version.
        SelectionRecord r(row[0].hid, c->dbId(), v);
        r.flags = SelectionRecord::Visible | SelectionRecord::Active;
        return r;
    }

    // Live rows of a container, as "hid" numbers, and whether a container is removed.
    QList<quint64> rowsOf(const DbID& c)
    {
        QList<quint64> out;
        BSqlQuery q(db, false);
        // Sorted by hid, which follows the order in which version() made the rows and not the
        // order of a selection. Expected lists are therefore written in order of creation.
        EXPECT_TRUE(q.exec(QStringLiteral("select hid from Container where id = %1 and remove = 0 order by hid").arg(c.id)));
        while (q.next())
            out << q.value(0).toULongLong();
        return out;
    }
    // Live stacks under a parent, taken from ContainerInfo and not from the parent's child rows. A
    // stack that has no row in its folder is found as well, and subfolders are left out by their
    // pathID.
    QList<quint64> stacksOf(const DbID& parent)
    {
        QList<quint64> out;
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.exec(QStringLiteral("select id from ContainerInfo where parentID = %1 and remove = 0 and "
                                          "(pathID is null or pathID = 0) order by id")
                               .arg(parent.id)));
        while (q.next())
            out << q.value(0).toULongLong();
        return out;
    }
    bool isOpen(const DbID& c)
    {
        return scalar(QStringLiteral("select open from ContainerInfo where id = %1").arg(c.id)).toBool();
    }
    // The caller owns the list. beginChange and endChange bracket setList, so the records arrive
    // as one change.
    static SelectionList* listOf(const QList<SelectionRecord>& records)
    {
        auto* l = new SelectionList;
        l->beginChange();
        l->setList(records);
        l->endChange();
        return l;
    }
    // Makes a command ready to push. The list is destroyed on return, so this suits tests that
    // look at rows only; those that follow the selection through push and undo keep a list of
    // their own. If the constructor throws, unique_ptr still frees the list.
    template <class C> C* built(const QList<SelectionRecord>& records)
    {
        std::unique_ptr<SelectionList> l(listOf(records));
        C* cmd = new C(*l);
        cmd->finalize();
        return cmd;
    }

    AssetPtr<PathAsset> here;
    AssetPtr<ContainerAsset> folder;
    QList<AssetPtr<ImageMasterAsset>> masters;
    int count = 0;
};

TEST_F(Stacks, StackingTwoFolderVersionsMakesAnOpenStackAndUndoTakesItAway)
{
    // Moving keeps the hid of a row, so these records stay usable after the push, the undo and the
    // redo.
    const SelectionRecord a = version(folder), b = version(folder);
    const QList<quint64> before = rowsOf(folder->dbId());
    Commander* stack = Commander::instance();
    ASSERT_TRUE(stack->push(built<StackCommand>({a, b})));
    const QList<quint64> made = stacksOf(folder->dbId());
    ASSERT_EQ(made.size(), 1);
    const DbID s(db, made.first());
    EXPECT_TRUE(isOpen(s));
    EXPECT_EQ(rowsOf(s), (QList<quint64>{a.hid.hid, b.hid.hid}));
    // Two version rows leave the folder and one stack row comes in: 2 - 2 + 1 = 1.
    EXPECT_EQ(rowsOf(folder->dbId()).size(), 1) << "the folder holds the stack's row only";
    EXPECT_EQ(container(s)->getTopItem().hid, a.hid) << "first child in hid order";

    stack->undo();
    EXPECT_EQ(rowsOf(folder->dbId()), before);
    EXPECT_TRUE(stacksOf(folder->dbId()).isEmpty());
    stack->redo();
    EXPECT_EQ(stacksOf(folder->dbId()), made) << "the same stack id comes back";
    EXPECT_EQ(rowsOf(s), (QList<quint64>{a.hid.hid, b.hid.hid}));
}

// The first selected record decides where the images are gathered, so the same kind of pair is
// pushed in both orders.
TEST_F(Stacks, StackMemberFirstGathersIntoThatStackOtherwiseANewStackTakesAll)
{
    AssetPtr<ContainerAsset> old = stackIn(folder);
    const SelectionRecord s1 = version(old), s2 = version(old), f1 = version(folder);
    // s1 leads and lies in the old stack, so f1 joins it: two members become three and no stack is
    // added.
    ASSERT_TRUE(Commander::instance()->push(built<StackCommand>({s1, f1})));
    EXPECT_EQ(rowsOf(old->dbId()), (QList<quint64>{s1.hid.hid, s2.hid.hid, f1.hid.hid}));
    EXPECT_EQ(stacksOf(folder->dbId()), QList<quint64>{old->dbId().id});
    Commander::instance()->undo();
    EXPECT_EQ(rowsOf(old->dbId()), (QList<quint64>{s1.hid.hid, s2.hid.hid}));

    // A folder version first: a new stack takes both, and the old one, left with one member,
    // is dissolved.
    ASSERT_TRUE(Commander::instance()->push(built<StackCommand>({f1, s1})));
    QList<quint64> stacks = stacksOf(folder->dbId());
    ASSERT_EQ(stacks.size(), 1);
    EXPECT_NE(stacks.first(), old->dbId().id);
    // f1 was selected first, yet s1 comes first here because its row is older.
    EXPECT_EQ(rowsOf(DbID(db, stacks.first())), (QList<quint64>{s1.hid.hid, f1.hid.hid}));
    EXPECT_TRUE(rowsOf(folder->dbId()).contains(s2.hid.hid)) << "the last member goes to the folder";
    Commander::instance()->undo();
    EXPECT_EQ(stacksOf(folder->dbId()), QList<quint64>{old->dbId().id});
    EXPECT_EQ(rowsOf(old->dbId()), (QList<quint64>{s1.hid.hid, s2.hid.hid}));
    EXPECT_TRUE(rowsOf(folder->dbId()).contains(f1.hid.hid));
}

TEST_F(Stacks, UnstackingLeavesTwoOrDissolves)
{
    AssetPtr<ContainerAsset> three = stackIn(folder);
    const SelectionRecord a = version(three), b = version(three), c = version(three);
    // Three members less one leaves two, which is enough for the stack to stay.
    ASSERT_TRUE(Commander::instance()->push(built<UnStackCommand>({a})));
    EXPECT_EQ(rowsOf(three->dbId()), (QList<quint64>{b.hid.hid, c.hid.hid}));
    EXPECT_TRUE(rowsOf(folder->dbId()).contains(a.hid.hid));

    ASSERT_TRUE(Commander::instance()->push(built<UnStackCommand>({b})));
    EXPECT_TRUE(stacksOf(folder->dbId()).isEmpty()) << "a stack of one is dissolved";
    // c was not selected in either command; it reaches the folder because its stack was dissolved
    // around it.
    for (const SelectionRecord& r : {a, b, c})
        EXPECT_TRUE(rowsOf(folder->dbId()).contains(r.hid.hid));
    // Takes back the second command only: the stack returns with b and c, while a stays in the
    // folder until the next undo.
    Commander::instance()->undo();
    EXPECT_EQ(stacksOf(folder->dbId()), QList<quint64>{three->dbId().id});
    EXPECT_EQ(rowsOf(three->dbId()), (QList<quint64>{b.hid.hid, c.hid.hid}));
    Commander::instance()->undo();
    EXPECT_EQ(rowsOf(three->dbId()), (QList<quint64>{a.hid.hid, b.hid.hid, c.hid.hid}));

    // A version directly in the folder is left alone.
    const SelectionRecord f = version(folder);
    const QList<quint64> rows = rowsOf(folder->dbId());
    // The command is still accepted by push although it has nothing to move.
    ASSERT_TRUE(Commander::instance()->push(built<UnStackCommand>({f})));
    EXPECT_EQ(rowsOf(folder->dbId()), rows);
}

TEST_F(Stacks, StackingNeedsTwoRecordsAndValidRows)
{
    const SelectionRecord a = version(folder);
    SelectionRecord bad = a;
    // A number far above those handed out in this small catalogue, so no row answers to it.
    bad.hid = HID(db, 999999);
    bad.id = DbID(db, 999999);
    // One record is too few; two records with one unknown row pass the count but fail on the row.
    // Both must throw the same value.
    for (const QList<SelectionRecord>& records : {QList<SelectionRecord>{a}, QList<SelectionRecord>{a, bad}}) {
        std::unique_ptr<SelectionList> l(listOf(records));
        const QList<quint64> rows = rowsOf(folder->dbId());
        // Caught by hand and not with EXPECT_THROW, since the thrown value is compared as well.
        try {
            StackCommand cmd(*l);
            ADD_FAILURE() << "no throw";
        } catch (int e) {
            EXPECT_EQ(e, 1);
        }
        EXPECT_EQ(rowsOf(folder->dbId()), rows);
        EXPECT_TRUE(stacksOf(folder->dbId()).isEmpty()) << "nothing left behind";
    }
}

// A record that fails after earlier ones were unstacked: the constructor takes back what it did.
TEST_F(Stacks, FailedUnstackLeavesTheCatalogueAsBefore)
{
    AssetPtr<ContainerAsset> two = stackIn(folder);
    const SelectionRecord a = version(two), b = version(two);
    SelectionRecord bad = a;
    bad.hid = HID(db, 999999);
    bad.id = DbID(db, 999999);
    const QList<quint64> folderRows = rowsOf(folder->dbId());
    // a comes first and can be unstacked, which would leave b alone in its stack; only then does
    // the unknown record fail.
    std::unique_ptr<SelectionList> l(listOf({a, bad}));
    // The command does not reach Commander, so there is no undo entry to restore the rows; the
    // constructor must do it before the exception leaves.
    EXPECT_THROW(UnStackCommand cmd(*l), int);
    EXPECT_EQ(rowsOf(two->dbId()), (QList<quint64>{a.hid.hid, b.hid.hid}));
    EXPECT_EQ(rowsOf(folder->dbId()), folderRows);
    EXPECT_EQ(stacksOf(folder->dbId()), QList<quint64>{two->dbId().id});
    QMutexLocker lock(two->dataLock());
    EXPECT_EQ(two->item.childItemMap().size(), 2) << "memory follows the rows";
}

// A failure after the new stack was made and rows moved (an old stack that has no row in its
// folder cannot be dissolved): the constructor takes everything back.
TEST_F(Stacks, FailedStackLeavesTheCatalogueAsBefore)
{
    ContainerItem info;
    info.parentID = folder->dbId();
    info.open = true;
    // Only the info row is written. stackIn would also add the child row in the folder, and the
    // missing one is what makes the dissolving fail.
    ASSERT_TRUE(assets->containerInfoTable.addItem(info, IDTable::Container, db));
    AssetPtr<ContainerAsset> orphan = container(info.id);
    // f is selected first, so a new stack is made and takes s too. That empties the orphan, and
    // dissolving it is the step that fails.
    const SelectionRecord f = version(folder), s = version(orphan);
    const QList<quint64> folderRows = rowsOf(folder->dbId());
    int inMemory;
    {
        // The inner block lets go of the lock before the constructor runs; otherwise the locker
        // would hold it to the end of the test.
        QMutexLocker lock(folder->dataLock());
        inMemory = folder->item.childItemMap().size();
    }
    std::unique_ptr<SelectionList> l(listOf({f, s}));
    EXPECT_THROW(StackCommand cmd(*l), int);
    EXPECT_EQ(rowsOf(folder->dbId()), folderRows);
    EXPECT_EQ(rowsOf(orphan->dbId()), QList<quint64>{s.hid.hid});
    EXPECT_EQ(stacksOf(folder->dbId()), QList<quint64>{orphan->dbId().id}) << "the new stack is gone";
    QMutexLocker lock(folder->dataLock());
    EXPECT_EQ(folder->item.childItemMap().size(), inMemory) << "memory follows the rows";
}

// A master taken out of the catalogue while its record loads: the load ends without an error but
// leaves the master without a record, and the stack is refused with nothing changed.
TEST_F(Stacks, AMasterDeportedWhileItLoadsRefusesTheStack)
{
    const SelectionRecord a = version(folder), b = version(folder);
    const AssetPtr<ImageMasterAsset> first = masters.first();
    first->dissociate(); // its record is read again by the command
    // Static, so the lambda below can count without a capture. It is set to zero separately
    // because a static initialiser runs once per process, and the test may be repeated.
    static int runs;
    runs = 0;
    // The hook is shared by all masters, so the destructor clears it on every way out of the test.
    struct Hook {
        Hook()
        {
            ImageMasterAsset::s_afterFileCheck = [](ImageMasterAsset* master) {
                ++runs;
                master->dissociate();
            };
        }
        ~Hook() { ImageMasterAsset::s_afterFileCheck = nullptr; }
    } hook;
    const QList<quint64> rows = rowsOf(folder->dbId());
    std::unique_ptr<SelectionList> l(listOf({a, b}));
    EXPECT_THROW(StackCommand cmd(*l), int);
    // Without this check the throw could have come from something else than the load.
    EXPECT_GT(runs, 0) << "the master was loaded by the command";
    EXPECT_EQ(rowsOf(folder->dbId()), rows);
    EXPECT_TRUE(stacksOf(folder->dbId()).isEmpty());
}

// Stacks of two catalogues: each catalogue toggled with its own record; a failure in the
// second catalogue takes back the first one's toggle.
TEST_F(Stacks, TwoCataloguesToggleApartAndAFailureTakesBothBack)
{
    QTemporaryDir otherDir;
    const DbIndex other = registerTestCatalogue(otherDir.path() + QStringLiteral("/cat2"));
    // The failure part below depends on this order: the first catalogue must already be toggled
    // when the second one fails.
    ASSERT_GT(other, db) << "catalogues are handled in index order";
    // Hides the fixture's path asset of the same name inside this test; version() still uses the
    // member.
    AssetPtr<ContainerAsset> here = stackIn(folder);
    const SelectionRecord a = version(here);
    ContainerItem info;
    // Closed, while the other stack is open, so one command must close one and open the other.
    info.open = false;
    ASSERT_TRUE(assets->containerInfoTable.addItem(info, IDTable::Container, other));
    AssetPtr<ContainerAsset> there = container(info.id);
    // No child row is made for this record and it names no version; the container id is what leads
    // to the stack.
    const SelectionRecord b(HID(other, 1), there->dbId(), DbID());
    std::unique_ptr<SelectionList> live(listOf({a, b}));
    auto* cmd = new ToggleStackCommand(*live);
    cmd->finalize();
    ASSERT_TRUE(Commander::instance()->push(cmd));
    EXPECT_EQ(cmd->records().keys(), (QList<unsigned long long>{db, other}));
    EXPECT_EQ(cmd->records().value(db).m_stacksToggled, QList<DbID>{here->dbId()});
    EXPECT_EQ(cmd->records().value(other).m_stacksToggled, QList<DbID>{there->dbId()});
    EXPECT_FALSE(isOpen(here->dbId()));
    // isOpen is used for stacks of the fixture's catalogue, so the second catalogue gets its own
    // query.
    BSqlQuery q(other, false);
    auto openThere = [&] {
        return q.exec(QStringLiteral("select open from ContainerInfo where id = %1").arg(there->dbId().id)) && q.next() &&
               q.value(0).toBool();
    };
    EXPECT_TRUE(openThere());
    Commander::instance()->undo();
    EXPECT_TRUE(isOpen(here->dbId()));
    EXPECT_FALSE(openThere());
    Commander::instance()->redo();
    EXPECT_FALSE(isOpen(here->dbId()));
    EXPECT_TRUE(openThere());
    Commander::instance()->clear();

    // The second catalogue's record names a container that is not there.
    const bool wasOpen = isOpen(here->dbId());
    // The first record is good and would toggle its stack; the second then fails, and the first
    // stack must go back to its earlier state.
    std::unique_ptr<SelectionList> broken(listOf({a, SelectionRecord(HID(other, 1), DbID(other, 999999), DbID())}));
    EXPECT_THROW(ToggleStackCommand failing(*broken), int);
    EXPECT_EQ(isOpen(here->dbId()), wasOpen);
    QMutexLocker lock(here->dataLock());
    EXPECT_EQ(here->item.open, wasOpen) << "the asset follows the row";
}

// A redo whose stack row the catalogue refuses to write answers false and leaves the stack as it
// was, in the catalogue and in memory; the same redo is kept once the row can be written.
TEST_F(Stacks, AToggleWhoseRowTheCatalogueRefusesFailsAndLeavesTheStackAsItWas)
{
    AssetPtr<ContainerAsset> s = stackIn(folder);
    const SelectionRecord a = version(s), b = version(s);
    std::unique_ptr<SelectionList> live(listOf({a, b}));
    auto* cmd = new ToggleStackCommand(*live);
    cmd->finalize();
    ASSERT_TRUE(Commander::instance()->push(cmd));
    ASSERT_FALSE(isOpen(s->dbId()));
    Commander::instance()->undo();
    ASSERT_TRUE(isOpen(s->dbId()));
    // The position after the undo. A failed redo must leave it as it is, so that the command can
    // be redone later.
    const int undone = Commander::instance()->index();
    // The trigger aborts any update of ContainerInfo. A temp trigger exists only on the connection
    // that made it, so the test relies on the command writing through that same connection.
    ASSERT_TRUE(BSqlQuery(db, true).exec(QStringLiteral(
        "create temp trigger refuseToggle before update on ContainerInfo begin select raise(abort, 'refused by the test'); end")));
    Commander::instance()->redo();
    ASSERT_TRUE(BSqlQuery(db, true).exec(QStringLiteral("drop trigger temp.refuseToggle")));
    EXPECT_EQ(Commander::instance()->index(), undone) << "the redo is reported as failed";
    EXPECT_TRUE(isOpen(s->dbId()));
    {
        QMutexLocker lock(s->dataLock());
        EXPECT_TRUE(s->item.open) << "the asset follows the row";
    }
    // With the trigger dropped, the same command succeeds and the index moves up by one.
    Commander::instance()->redo();
    EXPECT_EQ(Commander::instance()->index(), undone + 1);
    EXPECT_FALSE(isOpen(s->dbId()));
    Commander::instance()->clear();
}

TEST_F(Stacks, ClosingReducesTheSelectionToTheTopItemAndUndoReopens)
{
    AssetPtr<ContainerAsset> s = stackIn(folder);
    const SelectionRecord a = version(s), b = version(s), c = version(s);
    ASSERT_EQ(s->getTopItem().hid, a.hid);
    // Kept alive through undo and redo, because the command changes the selection in this very
    // list. The top item a is left out, so closing has to add it as well as drop b and c.
    std::unique_ptr<SelectionList> live(listOf({b, c}));
    auto* cmd = new ToggleStackCommand(*live);
    cmd->finalize();
    ASSERT_TRUE(Commander::instance()->push(cmd));
    EXPECT_FALSE(isOpen(s->dbId()));
    QList<HID> selected;
    for (const SelectionRecord& r : live->selectedRecords())
        selected << r.hid;
    EXPECT_EQ(selected, QList<HID>{a.hid}) << "only the top item, added when it was not selected";

    Commander::instance()->undo();
    EXPECT_TRUE(isOpen(s->dbId()));
    // b and c are selected again and a is not counted: the selection is back to its two records.
    EXPECT_EQ(live->selectedRecords().size(), 2);
    Commander::instance()->redo();
    EXPECT_FALSE(isOpen(s->dbId()));

    // Opening a closed stack keeps the selection.
    std::unique_ptr<SelectionList> other(listOf({a}));
    auto* open = new ToggleStackCommand(*other);
    // finalize answers false for a toggle that opens the stack and leaves the selection alone.
    EXPECT_FALSE(open->finalize());
    ASSERT_TRUE(Commander::instance()->push(open));
    EXPECT_TRUE(isOpen(s->dbId()));
    EXPECT_EQ(other->selectedRecords().size(), 1);
}

} // namespace

namespace {
TEST_F(Stacks, FolderItemsToggleNothingAndAnEmptyListThrows)
{
    AssetPtr<ContainerAsset> s = stackIn(folder);
    version(s);
    const SelectionRecord f = version(folder);
    std::unique_ptr<SelectionList> live(listOf({f}));
    // Constructed but not pushed: the constructor itself does the toggling, so the checks can
    // follow at once.
    ToggleStackCommand cmd(*live);
    // The record lies directly in the folder, which is no stack, so nothing is noted for any
    // catalogue and the stack next to it stays open.
    EXPECT_TRUE(cmd.records().isEmpty());
    EXPECT_TRUE(isOpen(s->dbId()));
    std::unique_ptr<SelectionList> empty(listOf({}));
    EXPECT_THROW(ToggleStackCommand none(*empty), int);
}
} // namespace
