// Copying and moving catalogue items between the folders of an imported library: rows, stacks,
// master files with their sidecars and previews; after each push, undo and redo the tables and
// the disk folders are compared with what they must hold.
#include "Commands/CopyMoveDBCommand.h"

#include "CopyMoveFixture.h"
#include "Asset/ImportFilePlacement.h"

#include <QMessageBox>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Renames of preview files: how many were asked for, and how many more to refuse as busy.
std::atomic<int> g_previewRenames{0};
// A test sets this just before a push. A value of 0 or less lets a preview rename through.
std::atomic<int> g_previewRefusals{0};
} // namespace

// Every no-replace rename of the program passes here; only preview files are counted or refused.
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept
{
    // The marker is looked for anywhere in the source path. The target path is not examined, and a
    // null source goes straight to the kernel.
    if (from && std::strstr(from, ".prv.noindex")) {
        ++g_previewRenames;
        // fetch_sub returns the value from before the subtraction. Armed with 4, the calls see 4,
        // 3, 2 and 1 and are refused; the fifth sees 0 and goes through.
        if (g_previewRefusals.fetch_sub(1) > 0) {
            // The failure has the form the real call gives, -1 with errno set, and nothing has
            // been renamed at this point.
            errno = EBUSY;
            return -1;
        }
        // The call that passes has already taken the counter to -1. Putting it back to 0 keeps
        // later preview renames from driving it further below zero.
        g_previewRefusals = 0;
    }
    // The kernel is entered by number because this function bears the library's own name: calling
    // renameat2 here would call itself without end.
    return int(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}

namespace {

// Gives each test a second library folder, "other", as the usual target, and makes the command run
// without pauses or message boxes. The pauses and the question hook are statics of the command, so
// whatever SetUp changes here must be put back in TearDown or it reaches later tests.
class CopyMoveItems : public CopyMoveFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the library path is needed below to form otherPath.
        CopyMoveFixture::SetUp();
        // With both pauses at 0 a test that runs through all its retries still takes no noticeable
        // time; the number of tries is not touched.
        CopyMoveDBCommand::s_retryPauseMs = 0;
        CopyMoveDBCommand::s_previewPauseMs = 0;
        // Stands in for the question to the user: it notes the source path and answers Ignore, so
        // no test stops at a dialog that nobody can close.
        CopyMoveDBCommand::s_askUser = [this](const QString& from, const QString&) {
            asked << from;
            return int(QMessageBox::Ignore);
        };
        otherPath = library + QStringLiteral("/other");
        other = folder(otherPath, false);
    }
    void TearDown() override
    {
        // The hook captured this object, so it has to go before the object does; a later call
        // through it would use a dead pointer.
        CopyMoveDBCommand::s_askUser = nullptr;
        CopyMoveDBCommand::s_retryPauseMs = 1000;
        CopyMoveDBCommand::s_previewPauseMs = 1000;
        CopyMoveFixture::TearDown();
    }

    // The thrown value, 0 when the command was made and pushed.
    int push(const QList<SelectionRecord>& records, const DbID& target, bool move)
    {
        // The constructor does the work and reports failure by throwing an int. In that case the
        // language releases the storage of the half-made command and the push is not reached, so
        // the stack stays as it was. A push that returns false is recorded as a test failure, yet
        // the helper still returns 0.
        try {
            auto* cmd = new CopyMoveDBCommand(select(records), target, move);
            cmd->setText(QStringLiteral("Copy/Move items in database."));
            EXPECT_TRUE(Commander::instance()->push(cmd));
        } catch (int value) {
            return value;
        }
        return 0;
    }
    // Reads the command at index 0 through an unchecked cast, so it means the latest push only
    // while the stack holds a single command. Tests that read it after a further push clear the
    // stack first.
    const BUndoData& record() { return static_cast<const CopyMoveDBCommand*>(Commander::instance()->command(0))->record(); }
    // The live child ids of a container, by row hid.
    QStringList childrenOf(const DbID& c)
    {
        return rows(QStringLiteral("select childID from Container where id = ? and remove = 0 order by hid"),
                    {qlonglong(c.id)});
    }
    // After a push: undo and redo twice, against the state before and the files an undo leaves,
    // and against the state and files after the push.
    void cycle(const QStringList& before, const QMap<QString, QByteArray>& filesUndone)
    {
        // The state after the push is taken here, so this must be called directly after the push.
        // It ends on a redo: a caller that wants the undone state has to undo once more. A failing
        // ASSERT leaves only this helper, not the calling test.
        const QStringList after = state();
        const auto filesAfter = libraryFiles();
        // The second round replays a record that has already been undone and redone, which catches
        // a replay that uses up or alters its own data.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(undo());
            EXPECT_EQ(state(), before) << i;
            EXPECT_EQ(libraryFiles(), filesUndone) << i;
            ASSERT_TRUE(redo());
            EXPECT_EQ(state(), after) << i;
            EXPECT_EQ(libraryFiles(), filesAfter) << i;
        }
    }
    // Together with item() this fetches a version's selection record afresh, for use after a push
    // may have changed the parent held in an older record.
    QString nameOf(const SelectionRecord& r)
    {
        return one("select name from Version where id = ?", {qlonglong(r.id.id)}).toString();
    }

    QString otherPath;
    DbID other;
    QStringList asked;
};

TEST_F(CopyMoveItems, CopiesAreNewRowsInReverseSelectionOrderAndReplay)
{
    const SelectionRecord a = item(QStringLiteral("IMG_0001.jpg"));
    const SelectionRecord b = item(QStringLiteral("IMG_0002.jpg"));
    // Both snapshots are taken before the push; they are what every undo in the cycle must bring
    // back.
    const QStringList before = state();
    const auto files = libraryFiles();
    ASSERT_EQ(push({a, b}, other, false), 0);
    // The selection was a, b, and the children ordered by hid read b, a: the row for b was made
    // first.
    EXPECT_EQ(childrenOf(other), QStringList({QString::number(b.id.id), QString::number(a.id.id)}));
    ASSERT_EQ(record().m_childrenAdded.size(), 2);
    EXPECT_EQ(record().m_childrenAdded.at(0).second, other);
    // A copy takes no row out of its folder, so the record has no former parent to restore.
    EXPECT_TRUE(record().m_restoreParents.isEmpty());
    EXPECT_EQ(placeOf(a), a.parentId) << "the source rows stay";
    EXPECT_EQ(placeOf(b), b.parentId);
    EXPECT_EQ(libraryFiles(), files) << "a copy moves no file";
    // The first redo, run by the push, changed nothing after the constructor.
    cycle(before, files);
}

TEST_F(CopyMoveItems, MovingAMasterVersionTakesItsFilesAndPreview)
{
    const SelectionRecord a = item(QStringLiteral("IMG_0001.jpg"));
    // The preview is made before the snapshot below, so that it is part of the file map the
    // expectation is built from.
    const QString preview = makePreview(a, in(), "preview bytes");
    const QStringList before = state();
    const auto files = libraryFiles();
    ASSERT_EQ(push({a}, other, true), 0);
    // The expectation is the map from before the push with three entries under new keys: the
    // photograph, its sidecar and the preview. A file that is lost, altered or left behind
    // therefore fails the comparison just as a wrong place does.
    auto expected = moved(moved(files, "in/IMG_0001.jpg", "other/IMG_0001.jpg"), "in/IMG_0001.xmp", "other/IMG_0001.xmp");
    expected = moved(expected, "in/" + preview, "other/" + preview);
    EXPECT_EQ(libraryFiles(), expected);
    // The master's row is shown as file name, "@" and the id of its path row, so both parts have
    // to follow the file.
    EXPECT_EQ(masterFile(a), "IMG_0001.jpg@" + pathIdOf(otherPath));
    EXPECT_EQ(masterPath(a), otherPath + "/IMG_0001.jpg");
    EXPECT_EQ(placeOf(a), other);
    EXPECT_EQ(record().m_mastersMoved.size(), 1);
    // Undo and redo leave the preview where it is.
    cycle(before, moved(files, "in/" + preview, "other/" + preview));
    // The cycle ended on a redo, so one more undo is needed before the master can be asked for its
    // former path.
    ASSERT_TRUE(undo());
    EXPECT_EQ(masterPath(a), in() + "/IMG_0001.jpg");
}

// A busy preview is tried up to five times; after the fifth refusal it stays where it was, and the
// master with its sidecar moves all the same.
TEST_F(CopyMoveItems, ABusyPreviewIsTriedFiveTimes)
{
    // Both cases end with five attempts. With 4 refusals the fifth attempt succeeds and the
    // preview moves; with 5 refusals the fifth fails too and there is no sixth.
    const struct {
        const char* file;
        int refusals;
        bool moves;
    } cases[] = {{"IMG_0001.jpg", 4, true}, {"IMG_0002.jpg", 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusals);
        const SelectionRecord a = item(QString::fromLatin1(c.file));
        const QString preview = makePreview(a, in(), "preview bytes");
        const QString stem = QFileInfo(QString::fromLatin1(c.file)).completeBaseName();
        // Taken anew in each round, since the first round has already moved a photograph and the
        // library no longer looks as it did at the start.
        const auto files = libraryFiles();
        // The counters are set after the preview was made and right before the push, so only the
        // renames of this push are counted.
        g_previewRenames = 0;
        g_previewRefusals = c.refusals;
        ASSERT_EQ(push({a}, other, true), 0);
        // The count is read and the refusals are switched off before the checks, so nothing that
        // follows can be refused by a leftover value.
        const int renames = g_previewRenames;
        g_previewRefusals = 0;
        EXPECT_EQ(renames, c.moves ? c.refusals + 1 : 5);
        auto expected = moved(files, "in/" + QString::fromLatin1(c.file), "other/" + QString::fromLatin1(c.file));
        // The sidecar is expected to move only where there is one, which lets both photographs
        // share this check.
        if (files.contains("in/" + stem + ".xmp"))
            expected = moved(expected, "in/" + stem + ".xmp", "other/" + stem + ".xmp");
        if (c.moves)
            expected = moved(expected, "in/" + preview, "other/" + preview);
        EXPECT_EQ(libraryFiles(), expected);
        EXPECT_EQ(placeOf(a), other);
        EXPECT_EQ(masterPath(a), otherPath + "/" + QString::fromLatin1(c.file));
    }
}

TEST_F(CopyMoveItems, OnlyAMasterVersionOfAManagedFileTakesTheFile)
{
    // The derived version shares its master with the first version of the photograph. Moving it
    // must leave the file with that first version.
    const SelectionRecord derived = derive(QStringLiteral("IMG_0002.jpg"));
    struct Case {
        const char* what;
        SelectionRecord record;
        bool referenced;
        bool filesMove;
    } cases[] = {
        {"a second version", derived, false, false},
        {"the master version of a referenced file", item(QStringLiteral("IMG_0003.tif")), true, false},
        {"the master version", item(QStringLiteral("IMG_0004.tif")), false, true},
    };
    for (const Case& c : cases) {
        if (c.referenced) {
            // The flag is set both in the table and in the loaded master, so the two agree
            // whichever of them the command consults. The block is waited for before the version
            // is asked for its master.
            AssetPtr<VersionAsset> v(AssetManager::instance()->getAsset(c.record.id, "", false));
            AutoUser user;
            v->waitBlock(user);
            ASSERT_TRUE(exec(QStringLiteral("update Master set reference = 1 where id = %1").arg(v->imageMaster()->dbId().id)));
            v->imageMaster()->setReference(true);
        }
        const auto files = libraryFiles();
        ASSERT_EQ(push({c.record}, other, true), 0) << c.what;
        EXPECT_EQ(placeOf(c.record), other) << c.what;
        // Only whether anything changed on disk is compared here; m_mastersMoved below must agree
        // with it.
        EXPECT_EQ(libraryFiles() != files, c.filesMove) << c.what;
        EXPECT_EQ(record().m_mastersMoved.isEmpty(), !c.filesMove) << c.what;
        // record() reads index 0, so the stack is emptied for the next case. The move itself is
        // not undone, which does no harm because each case uses a different photograph.
        Commander::instance()->clear();
    }
}

// Two of a stack's three, with the master version: a new stack in the target, the old one gone.
TEST_F(CopyMoveItems, MovingTwoOfAStacksThreeMakesANewStackAndDissolvesTheOld)
{
    const SelectionRecord v2 = derive(QStringLiteral("IMG_0001.jpg"));
    const SelectionRecord v3 = derive(QStringLiteral("IMG_0001.jpg"));
    // Fetched after the two derivations, because these put the photograph into a stack and its
    // parent is then the stack, no longer the folder. The check against v2's parent confirms it.
    const SelectionRecord v1 = item(QStringLiteral("IMG_0001.jpg"));
    const DbID stack = v1.parentId;
    ASSERT_EQ(v2.parentId, stack);
    // The second photograph is not stacked, so its parent is the folder in which the stack lies.
    const DbID folderOfStack = item(QStringLiteral("IMG_0002.jpg")).parentId;
    const QStringList before = state();
    const auto files = libraryFiles();
    ASSERT_EQ(push({v1, v2}, other, true), 0);
    ASSERT_EQ(record().m_containersAdded.size(), 1);
    // The id is taken by value, since the checks below and the later undo and redo should not hang
    // on the record's map.
    const DbID made = record().m_containersAdded.firstKey();
    EXPECT_EQ(placeOf(v1), made);
    EXPECT_EQ(placeOf(v2), made);
    // The target gets a single row, the one of the new stack; the two versions lie inside that
    // stack.
    EXPECT_EQ(childrenOf(other), QStringList{QString::number(made.id)});
    EXPECT_EQ(one("select isStack from Container where childID = ?", {qlonglong(made.id)}).toInt(), 1);
    EXPECT_EQ(placeOf(v3), folderOfStack) << "the last member went to the stack's folder";
    EXPECT_TRUE(record().m_containersRemoved.contains(stack));
    // The old stack is marked as removed and its row stays in the table, which is what lets an
    // undo bring it back under the same id.
    EXPECT_EQ(one("select remove from ContainerInfo where id = ?", {qlonglong(stack.id)}).toInt(), 1);
    // The three versions share one master, so moving two of them moves one photograph and its
    // sidecar once.
    EXPECT_EQ(libraryFiles(),
              moved(moved(files, "in/IMG_0001.jpg", "other/IMG_0001.jpg"), "in/IMG_0001.xmp", "other/IMG_0001.xmp"));
    cycle(before, files);
    ASSERT_TRUE(undo());
    EXPECT_EQ(placeOf(v3), stack) << "the dissolved stack is back with its members";
}

TEST_F(CopyMoveItems, MovingAWholeStackMovesItsRowAndItsMastersFiles)
{
    const SelectionRecord v2 = derive(QStringLiteral("IMG_0001.jpg"));
    const SelectionRecord v3 = derive(QStringLiteral("IMG_0001.jpg"));
    const SelectionRecord v1 = item(QStringLiteral("IMG_0001.jpg"));
    const DbID stack = v1.parentId;
    const QStringList before = state();
    const auto files = libraryFiles();
    ASSERT_EQ(push({v1, v2, v3}, other, true), 0);
    ASSERT_EQ(record().m_restoreParents.size(), 1) << "only the stack's own row moved";
    EXPECT_EQ(childrenOf(other), QStringList{QString::number(stack.id)});
    EXPECT_EQ(placeOf(v1), stack);
    // The stack's place is kept twice: as a child row in the folder and as the parent named in its
    // own ContainerInfo row. Both have to follow the move.
    EXPECT_EQ(one("select parentID from ContainerInfo where id = ?", {qlonglong(stack.id)}).toULongLong(), other.id)
        << "the stack lies in its new folder";
    EXPECT_EQ(libraryFiles(),
              moved(moved(files, "in/IMG_0001.jpg", "other/IMG_0001.jpg"), "in/IMG_0001.xmp", "other/IMG_0001.xmp"));
    // The undo and redo are written out here so that the stack's own parent can be read while the
    // move is undone.
    const QStringList after = state();
    ASSERT_TRUE(undo());
    EXPECT_EQ(state(), before);
    EXPECT_EQ(libraryFiles(), files);
    EXPECT_EQ(one("select parentID from ContainerInfo where id = ?", {qlonglong(stack.id)}).toULongLong(),
              item(QStringLiteral("IMG_0002.jpg")).parentId.id);
    ASSERT_TRUE(redo());
    EXPECT_EQ(state(), after);

    // Its members now leave from the new folder: the last one stays there.
    Commander::instance()->clear();
    const QString third = library + QStringLiteral("/third");
    // Two of the three leave, so the stack dissolves around v1. v1 must land in "other", where the
    // stack now lies, and not in the folder it was imported into.
    ASSERT_EQ(push({item(nameOf(v2)), item(nameOf(v3))}, folder(third, false), true), 0);
    EXPECT_EQ(placeOf(v1), other);
}

TEST_F(CopyMoveItems, CopyingAStacksMembers)
{
    const SelectionRecord v2 = derive(QStringLiteral("IMG_0002.jpg"));
    const SelectionRecord v1 = item(QStringLiteral("IMG_0002.jpg"));
    struct Case {
        const char* what;
        QList<SelectionRecord> records;
        int stacksMade;
    } cases[] = {
        {"every member: a new stack with copies of all", {v1, v2}, 1},
        {"one member: a plain row in the target", {v2}, 0},
    };
    for (const Case& c : cases) {
        const QStringList before = state();
        const auto files = libraryFiles();
        ASSERT_EQ(push(c.records, other, false), 0) << c.what;
        EXPECT_EQ(record().m_containersAdded.size(), c.stacksMade) << c.what;
        EXPECT_EQ(record().m_childrenAdded.size(), c.records.size()) << c.what;
        // The copies are looked for in the new stack when one was made, otherwise directly in the
        // target.
        const DbID holder = c.stacksMade ? record().m_containersAdded.firstKey() : other;
        EXPECT_EQ(childrenOf(holder).size(), c.records.size()) << c.what;
        EXPECT_EQ(placeOf(v1), v1.parentId) << c.what;
        cycle(before, files);
        // The target must be empty again for the second case, which expects exactly one child in
        // it.
        ASSERT_TRUE(undo());
        Commander::instance()->clear();
    }
}

TEST_F(CopyMoveItems, MovingOneMemberOfAStackPlacesItInTheTarget)
{
    const SelectionRecord v2 = derive(QStringLiteral("IMG_0002.jpg"));
    // A third version is needed: when v2 leaves, two members remain and the stack stands. With
    // only two versions it would be down to one.
    derive(QStringLiteral("IMG_0002.jpg"));
    const QStringList before = state();
    const auto files = libraryFiles();
    ASSERT_EQ(push({v2}, other, true), 0);
    EXPECT_EQ(placeOf(v2), other);
    EXPECT_TRUE(record().m_containersRemoved.isEmpty()) << "a stack of two is left";
    // The file map is the same before and after, because a derived version takes no file along.
    cycle(before, files);
}

TEST_F(CopyMoveItems, OntoAStackTheFilesGoToTheStacksFolder)
{
    // Deriving a version turns the first photograph into a stack, which then serves as the drop
    // target inside the import folder.
    const SelectionRecord v2 = derive(QStringLiteral("IMG_0001.jpg"));
    const DbID here = item(QStringLiteral("IMG_0001.jpg")).parentId;
    // Onto a stack of the folder the file lies in: nothing is renamed.
    const SelectionRecord b = item(QStringLiteral("IMG_0002.jpg"));
    const auto files = libraryFiles();
    ASSERT_EQ(push({b}, here, true), 0);
    EXPECT_EQ(placeOf(b), here);
    EXPECT_EQ(libraryFiles(), files);
    EXPECT_EQ(masterFile(b), "IMG_0002.jpg@" + pathIdOf(in()));
    EXPECT_TRUE(record().m_mastersMoved.isEmpty());
    Commander::instance()->clear();

    // Onto a stack of another folder: the files go to that folder.
    const SelectionRecord c = item(QStringLiteral("IMG_0003.tif"));
    const SelectionRecord d = item(QStringLiteral("IMG_0004.tif"));
    // Both members are moved, so the whole stack goes to "other" and becomes a target lying in
    // another folder than c and d.
    ASSERT_EQ(push({item(QStringLiteral("IMG_0001.jpg")), item(nameOf(v2))}, other, true), 0);
    const DbID there = item(QStringLiteral("IMG_0001.jpg")).parentId;
    // Makes sure the target is a stack and not the folder itself; otherwise the rest would only
    // test a plain move.
    ASSERT_NE(there, other);
    Commander::instance()->clear();
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    ASSERT_EQ(push({c, d}, there, true), 0);
    EXPECT_EQ(placeOf(c), there);
    EXPECT_EQ(placeOf(d), there);
    const auto expected =
        moved(moved(filesBefore, "in/IMG_0003.tif", "other/IMG_0003.tif"), "in/IMG_0004.tif", "other/IMG_0004.tif");
    EXPECT_EQ(libraryFiles(), expected);
    cycle(before, filesBefore);
}

TEST_F(CopyMoveItems, ANameClashRenamesTheSetAndTheRowNamesTheFileThatMoved)
{
    // The clashing file is only put on the disk and never imported, so the clash has to be noticed
    // from the folder itself.
    ASSERT_TRUE(importfixture::writeJpeg(otherPath + "/IMG_0001.jpg", "Other", "Y", 1, "2020:01:01 00:00:00", 9));
    const QByteArray theirs = importfixture::digest(otherPath + "/IMG_0001.jpg");
    const SelectionRecord a = item(QStringLiteral("IMG_0001.jpg"));
    const QStringList before = state();
    const auto files = libraryFiles();
    ASSERT_EQ(push({a}, other, true), 0);
    // Photograph and sidecar get the same "(1)", so their stems still match. The file that was
    // there first keeps its name, and its entry in the map is unchanged.
    EXPECT_EQ(libraryFiles(), moved(moved(files, "in/IMG_0001.jpg", "other/IMG_0001(1).jpg"), "in/IMG_0001.xmp",
                                    "other/IMG_0001(1).xmp"));
    EXPECT_EQ(importfixture::digest(otherPath + "/IMG_0001.jpg"), theirs);
    EXPECT_EQ(masterFile(a), "IMG_0001(1).jpg@" + pathIdOf(otherPath));
    EXPECT_EQ(masterPath(a), otherPath + "/IMG_0001(1).jpg");
    // Undo gives the files their own names back.
    cycle(before, files);
    ASSERT_TRUE(undo());
    EXPECT_EQ(masterFile(a), "IMG_0001.jpg@" + pathIdOf(in()));
}

TEST_F(CopyMoveItems, AMoveFromMemoryToDiskArrivesWhole)
{
    struct stat shm, disk;
    // A rename cannot cross file systems, so the test means something only if both folders lie on
    // different devices. Where they share one it is skipped.
    if (stat("/dev/shm", &shm) != 0 || stat(library.toLocal8Bit().constData(), &disk) != 0 || shm.st_dev == disk.st_dev)
        GTEST_SKIP() << "no separate memory file system";
    QTemporaryDir memory(QStringLiteral("/dev/shm/lmv-items-XXXXXX"));
    ASSERT_TRUE(memory.isValid());
    const DbID inMemory = folder(memory.path(), false);
    const SelectionRecord t = item(QStringLiteral("IMG_0003.tif"));
    const QByteArray bytes = importfixture::digest(in() + "/IMG_0003.tif");
    // This first move only brings the photograph into memory; the move under test is the way back
    // to the disk.
    ASSERT_EQ(push({t}, inMemory, true), 0);
    ASSERT_EQ(importfixture::digest(memory.path() + "/IMG_0003.tif"), bytes);
    Commander::instance()->clear();

    ASSERT_EQ(push({item(QStringLiteral("IMG_0003.tif"))}, other, true), 0);
    EXPECT_EQ(importfixture::digest(otherPath + "/IMG_0003.tif"), bytes);
    EXPECT_FALSE(QFileInfo::exists(memory.path() + "/IMG_0003.tif"));
    // Hidden entries are listed as well, so that a leftover temporary file with a leading dot
    // would show.
    EXPECT_EQ(QDir(otherPath).entryList(QDir::Files | QDir::Hidden), QStringList{"IMG_0003.tif"}) << "no temporary left";
    EXPECT_EQ(masterPath(t), otherPath + "/IMG_0003.tif");
    // The undo has to cross the file systems again, in the other direction, with the same bytes
    // arriving.
    ASSERT_TRUE(undo());
    EXPECT_EQ(importfixture::digest(memory.path() + "/IMG_0003.tif"), bytes);
    EXPECT_EQ(masterPath(t), memory.path() + "/IMG_0003.tif");
}

TEST_F(CopyMoveItems, AFailurePartWayTakesEverythingBack)
{
    const SelectionRecord a = item(QStringLiteral("IMG_0001.jpg"));
    const QString preview = makePreview(a, in(), "preview");
    // A second parent the catalogue does not have: its group comes after a's, whose move is done.
    SelectionRecord bogus = item(QStringLiteral("IMG_0002.jpg"));
    // The id is one the catalogue has no container for, so the command fails at this group after
    // the first one has already moved rows and files.
    bogus.parentId = DbID(db, 0x7fffffff);
    const QStringList before = state();
    const auto files = libraryFiles();
    EXPECT_EQ(push({a, bogus}, other, true), 1);
    EXPECT_EQ(Commander::instance()->count(), 0);
    EXPECT_EQ(state(), before);
    // The rollback differs from an undo here: an undo leaves the preview in the new folder, while
    // a failed push must bring it back too.
    EXPECT_EQ(libraryFiles(), files) << "files and preview back in place";
    EXPECT_EQ(masterPath(a), in() + "/IMG_0001.jpg");
    AssetPtr<ContainerAsset> target(AssetManager::instance()->getAsset(other, "", false));
    QMutexLocker lock(target->dataLock());
    // The rows held in memory have to be taken back like those in the table, or the folder would
    // go on showing an item it does not hold.
    EXPECT_TRUE(target->item.childItemMap().isEmpty());
}

TEST_F(CopyMoveItems, NothingToWorkOnFails)
{
    const SelectionRecord a = item(QStringLiteral("IMG_0001.jpg"));
    SelectionRecord elsewhere = a;
    // The same version id under another database number: nothing in the selection then belongs to
    // the target's catalogue.
    elsewhere.id.db = db + 1000;
    const QStringList before = state();
    LogCapture log;
    EXPECT_EQ(push({a}, DbID(), true), 1) << "no container under the drop";
    EXPECT_EQ(push({elsewhere}, other, true), 1) << "nothing of the target's catalogue";
    // Events posted during the two refused pushes are delivered now, so that their effects are
    // there before the state and the log are checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(Commander::instance()->count(), 0);
    // Refused before any change: nothing is replayed, least of all in a catalogue that is not
    // open, which would count as a disk failure and close the library.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QLatin1String("replay failed")) || line.contains(QLatin1String("error writing to the disk")))
            << line.toStdString();
}

TEST_F(CopyMoveItems, UndoOfAMoveWhoseFormerPathIsTakenOverwritesNothing)
{
    const SelectionRecord b = item(QStringLiteral("IMG_0002.jpg"));
    ASSERT_EQ(push({b}, other, true), 0);
    const QStringList after = state();
    const QByteArray ours = importfixture::digest(otherPath + "/IMG_0002.jpg");
    // A different photograph takes the former path after the move, so the undo finds its
    // destination occupied.
    ASSERT_TRUE(importfixture::writeJpeg(in() + "/IMG_0002.jpg", "Other", "Y", 1, "2020:01:01 00:00:00", 7));
    const QByteArray newcomer = importfixture::digest(in() + "/IMG_0002.jpg");
    EXPECT_FALSE(undo());
    EXPECT_EQ(importfixture::digest(in() + "/IMG_0002.jpg"), newcomer);
    EXPECT_EQ(importfixture::digest(otherPath + "/IMG_0002.jpg"), ours);
    // The refusal has to come before any row is replayed. Otherwise the catalogue would name the
    // old folder while the file still lies in the new one.
    EXPECT_EQ(state(), after) << "nothing of the record was replayed";
    EXPECT_EQ(masterFile(b), "IMG_0002.jpg@" + pathIdOf(otherPath));
    EXPECT_EQ(masterPath(b), otherPath + "/IMG_0002.jpg");
}

} // namespace
