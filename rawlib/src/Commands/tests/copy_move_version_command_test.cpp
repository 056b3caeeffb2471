// Copying and moving imported versions between catalogue folders, into a folder that references
// a disk folder, and within stacks; after each push, undo and redo the tables and both disk
// folders are compared with what they must hold. Failures part way must leave everything as it was.
#include "Commands/CopyMoveVersionCommand.h"

#include "Commands/CommandServices.h"
#include "CopyMoveFixture.h"
#include "Asset/ImportFilePlacement.h"

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

// The metadata browser's numbers, as the commands tell them: each call's versions, in order.
static QList<QList<DbID>> g_recounted, g_uncounted;
// These definitions serve the command in this program and only note their arguments. The lists
// outlive a single test, so a test that compares them has to clear them first.
void CommandServices::recountVersions(const QList<DbID>& versions) { g_recounted.append(versions); }
void CommandServices::uncountVersions(const QList<DbID>& versions) { g_uncounted.append(versions); }

namespace {

// Runs the command with a short retry pause and with its messages collected as "id:text" lines.
// s_transfer, the hook through which a test can refuse single file transfers, is set by the tests
// that need it and cleared for all of them in TearDown.
class CopyMoveVersions : public CopyMoveFixture
{
protected:
    void SetUp() override
    {
        CopyMoveFixture::SetUp();
        CopyMoveVersionCommand::s_retryPauseMs = 1;
        // Messages are collected for comparison and no dialog opens, so a test can check both that
        // the user was told and what was said.
        CopyMoveVersionCommand::s_inform = [this](const QString& id, const QString&, const QString& text) {
            dialogs << id + QLatin1Char(':') + text;
        };
    }
    void TearDown() override
    {
        // Tests install lambdas that refer to their local variables, which are gone by now. The
        // hook is emptied before the base class tears down, so that nothing can call it any more.
        CopyMoveVersionCommand::s_transfer = nullptr;
        CopyMoveVersionCommand::s_inform = nullptr;
        CopyMoveVersionCommand::s_retryPauseMs = 1000;
        CopyMoveFixture::TearDown();
    }

    // Makes a command that is ready to be pushed; the caller hands it to the Commander or has an
    // exception to deal with.
    CopyMoveVersionCommand* command(const QList<SelectionRecord>& records, const DbID& target, bool move)
    {
        auto* cmd = new CopyMoveVersionCommand(select(records), target, true, move);
        // The command is finalized before it is pushed, so a failure in either step keeps it off
        // the stack.
        cmd->finalize();
        return cmd;
    }
    // The thrown value, 0 when the command was made (and pushed).
    int push(const QList<SelectionRecord>& records, const DbID& target, bool move)
    {
        try {
            // The argument is evaluated first, so if making the command throws, the Commander's
            // push is not called and its count stays as it was. The tests of failures rely on
            // this.
            EXPECT_TRUE(Commander::instance()->push(command(records, target, move)));
        } catch (int value) {
            return value;
        }
        return 0;
    }
    QStringList dialogs;
};

TEST_F(CopyMoveVersions, MovingAMasterVersionTakesItsFilesAndUndoRedoReplayIt)
{
    const QString otherPath = library + QStringLiteral("/other");
    QDir().mkpath(otherPath);
    const DbID other = folder(otherPath, false);
    const SelectionRecord v = item(QStringLiteral("IMG_0001.jpg"));
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    ASSERT_EQ(push({v}, other, true), 0);

    auto expected = filesBefore;
    // take() removes the entry and hands its digest to insert(), so the same content is expected
    // under the new path and nothing under the old one.
    expected.insert(QStringLiteral("other/IMG_0001.jpg"), expected.take(QStringLiteral("in/IMG_0001.jpg")));
    expected.insert(QStringLiteral("other/IMG_0001.xmp"), expected.take(QStringLiteral("in/IMG_0001.xmp")));
    EXPECT_EQ(libraryFiles(), expected);
    EXPECT_EQ(masterFile(v), QStringLiteral("IMG_0001.jpg@") + pathIdOf(otherPath));
    // The row is looked up by the hid it had before the move: the same row now names another
    // container, and no new row was made for it.
    EXPECT_EQ(one("select id from Container where hid = ?", {qlonglong(v.hid.hid)}).toULongLong(), other.id);
    const QStringList moved = state();

    ASSERT_TRUE(undo());
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_EQ(state(), before);
    ASSERT_TRUE(redo());
    EXPECT_EQ(libraryFiles(), expected);
    EXPECT_EQ(state(), moved);
    // This second undo follows a redo, so it shows that the replayed move can be taken back as
    // well as the one made by the push.
    ASSERT_TRUE(undo());
    EXPECT_EQ(state(), before);
}

TEST_F(CopyMoveVersions, ANameClashGivesTheWholeSetOneSuffixAndLeavesTheOtherPhotographAlone)
{
    const QString otherPath = library + QStringLiteral("/other");
    QDir().mkpath(otherPath);
    // The photograph already in the target differs in content from the one being moved and is not
    // in the catalogue. Its digest is kept to show that it was not overwritten.
    ASSERT_TRUE(importfixture::writeJpeg(otherPath + "/IMG_0001.jpg", "Other", "Y", 1, "2020:01:01 00:00:00", 9));
    const QByteArray theirs = importfixture::digest(otherPath + "/IMG_0001.jpg");
    const DbID other = folder(otherPath, false);
    const SelectionRecord v = item(QStringLiteral("IMG_0001.jpg"));
    const QByteArray ours = importfixture::digest(in() + "/IMG_0001.jpg");
    const QByteArray sidecar = importfixture::digest(in() + "/IMG_0001.xmp");
    ASSERT_EQ(push({v}, other, true), 0);
    EXPECT_EQ(importfixture::digest(otherPath + "/IMG_0001.jpg"), theirs);
    // This command forms the free name with "_1". Photograph and sidecar get the same suffix, so
    // the pair still belongs together by its stem.
    EXPECT_EQ(importfixture::digest(otherPath + "/IMG_0001_1.jpg"), ours);
    EXPECT_EQ(importfixture::digest(otherPath + "/IMG_0001_1.xmp"), sidecar);
    EXPECT_EQ(masterFile(v), QStringLiteral("IMG_0001_1.jpg@") + pathIdOf(otherPath));

    ASSERT_TRUE(undo());
    EXPECT_EQ(importfixture::digest(in() + "/IMG_0001.jpg"), ours);
    EXPECT_EQ(importfixture::digest(otherPath + "/IMG_0001.jpg"), theirs);
    // Undo must also clear the suffixed name from the target: the file goes back under its own
    // name and no second copy remains.
    EXPECT_FALSE(QFileInfo::exists(otherPath + "/IMG_0001_1.jpg"));
    EXPECT_EQ(masterFile(v), QStringLiteral("IMG_0001.jpg@") + pathIdOf(in()));
}

TEST_F(CopyMoveVersions, CopyIntoAReferencingFolderBringsByteIdenticalFilesAndNewVersions)
{
    // This folder lies beside the library, not in it, and is made a referencing one by the second
    // argument of folder().
    const QString refPath = dir.path() + QStringLiteral("/outside");
    QDir().mkpath(refPath);
    const DbID ref = folder(refPath, true);
    const SelectionRecord a = item(QStringLiteral("IMG_0001.jpg"));
    const SelectionRecord b = item(QStringLiteral("IMG_0003.tif"));
    const QStringList before = state();
    const auto libraryBefore = libraryFiles();
    // Earlier tests may have left calls in these lists, so they are emptied just before the push
    // whose calls are compared.
    g_recounted.clear();
    g_uncounted.clear();
    ASSERT_EQ(push({a, b}, ref, false), 0);
    EXPECT_EQ(libraryFiles(), libraryBefore) << "a copy leaves the sources";
    // The first photograph brings its sidecar, the TIFF has none, so two versions make three
    // files. The digests are those of the sources, which makes this a check of content as well as
    // of names.
    QMap<QString, QByteArray> expected{{QStringLiteral("IMG_0001.jpg"), libraryBefore.value("in/IMG_0001.jpg")},
                                       {QStringLiteral("IMG_0001.xmp"), libraryBefore.value("in/IMG_0001.xmp")},
                                       {QStringLiteral("IMG_0003.tif"), libraryBefore.value("in/IMG_0003.tif")}};
    EXPECT_EQ(files(refPath), expected);
    auto* cmd = static_cast<const CopyMoveVersionCommand*>(Commander::instance()->command(0));
    ASSERT_EQ(cmd->copiedVersions().size(), 2);
    EXPECT_EQ(one("select count(*) from Container where id = ? and remove = 0", {qlonglong(ref.id)}).toInt(), 2);
    // Counted through the master's file row and its path id, so a copy whose version still pointed
    // at the source's master would not be found here.
    EXPECT_EQ(one("select count(*) from Version v join MasterFile f on f.id = v.masterID where v.remove = 0 and "
                  "f.pathID = ?",
                  {pathIdOf(refPath)})
                  .toInt(),
              2)
        << "the copies' masters name the copied files";
    // A master names its master version by the hid of a container row. The join finds a copy only
    // if its own row carries the hid its new master points at.
    EXPECT_EQ(one("select count(*) from Version v join Master m on m.id = v.masterID join Container c on c.childID = v.id "
                  "and c.hid = m.masterVersionHID where v.id in (?, ?)",
                  {qlonglong(cmd->copiedVersions().at(0).id), qlonglong(cmd->copiedVersions().at(1).id)})
                  .toInt(),
              2)
        << "each copy is its new master's master version";
    const QStringList copied = state();
    // The metadata numbers take the copies in with the push, out with the undo, in with the redo.
    const QList<DbID> copies = cmd->copiedVersions();
    // One call with both versions in order is expected, not one call for each version.
    EXPECT_EQ(g_recounted, QList<QList<DbID>>({copies}));
    EXPECT_TRUE(g_uncounted.isEmpty());

    ASSERT_TRUE(undo());
    // The copied files belong to the command, so an undo removes them from the folder; a redo has
    // to bring them from the sources again.
    EXPECT_TRUE(files(refPath).isEmpty());
    EXPECT_EQ(one("select count(*) from Container where id = ? and remove = 0", {qlonglong(ref.id)}).toInt(), 0);
    EXPECT_EQ(g_uncounted, QList<QList<DbID>>({copies}));
    ASSERT_TRUE(redo());
    EXPECT_EQ(files(refPath), expected);
    EXPECT_EQ(state(), copied);
    // The push made the first call and the redo the second, both with the same ids: a redo revives
    // the same versions and makes no new ones.
    EXPECT_EQ(g_recounted, QList<QList<DbID>>({copies, copies}));
    (void)before;
}

// A copied version's settings live under its own id: a rating change through the bulk command
// reaches both the grid's reader through settingID and the copy's settings asset.
TEST_F(CopyMoveVersions, ARatingChangeOfACopyIsSeenThroughSettingIDAndItsSettingsAsset)
{
    const QString refPath = dir.path() + QStringLiteral("/outside");
    const DbID ref = folder(refPath, true);
    ASSERT_EQ(push({item(QStringLiteral("IMG_0002.jpg"))}, ref, false), 0);
    auto* cmd = static_cast<const CopyMoveVersionCommand*>(Commander::instance()->command(0));
    ASSERT_EQ(cmd->copiedVersions().size(), 1);
    const DbID copy = cmd->copiedVersions().first();
    // The setting id has to be the copy's own id. If it still named the source's settings, rating
    // the copy would rate the source too.
    EXPECT_EQ(one("select settingID from Version where id = ?", {qlonglong(copy.id)}).toULongLong(), copy.id);
    EXPECT_EQ(one("select count(*) from settingsDb.Settings where id = ? and remove = 0", {qlonglong(copy.id)}).toInt(), 1);
    const QString copied = ratingThroughSettingID(copy);
    ASSERT_FALSE(copied.isEmpty());
    // The rating must not be 5 beforehand, otherwise the change to 5 below would prove nothing.
    ASSERT_NE(copied, QStringLiteral("5"));

    ASSERT_TRUE(rate({copy}, 5));
    // The rating is kept in more than one place, and three readers are asked: the settings row
    // found through settingID, the settings asset, and the version's own column. All three must
    // say 5.
    EXPECT_EQ(ratingThroughSettingID(copy), QStringLiteral("5"));
    EXPECT_EQ(ratingThroughSettingsAsset(copy), 5);
    EXPECT_EQ(one("select rating from Version where id = ?", {qlonglong(copy.id)}).toInt(), 5);
    // The rating was pushed last, so this undo takes back only the rating; the copy itself stays.
    Commander::instance()->undo();
    EXPECT_EQ(ratingThroughSettingID(copy), copied);
}

TEST_F(CopyMoveVersions, DuplicatesInTheReferencedFolderAreSkippedOrReported)
{
    const QString refPath = dir.path() + QStringLiteral("/outside");
    QDir().mkpath(refPath);
    const DbID ref = folder(refPath, true);
    // The duplicate is only a file on the disk, identical byte for byte; no version in the target
    // folder stands for it.
    ASSERT_TRUE(QFile::copy(in() + "/IMG_0002.jpg", refPath + "/IMG_0002.jpg"));
    const QStringList before = state();
    // When nothing but duplicates is selected the command throws 2 after telling the user, and
    // leaves no trace in tables or on the stack.
    EXPECT_EQ(push({item(QStringLiteral("IMG_0002.jpg"))}, ref, false), 2);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs.first().startsWith(QStringLiteral("CopyingAllDuplicates:")));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(Commander::instance()->count(), 0);

    dialogs.clear();
    // One duplicate and one new photograph: the first is skipped with a message, the second is
    // copied, and the push succeeds.
    ASSERT_EQ(push({item(QStringLiteral("IMG_0002.jpg")), item(QStringLiteral("IMG_0004.tif"))}, ref, false), 0);
    EXPECT_EQ(dialogs, QStringList{QStringLiteral(
                           "CopyingSomeDuplicates:1 versions were already in the target folder, so these will be skipped.")});
    EXPECT_TRUE(QFileInfo::exists(refPath + "/IMG_0004.tif"));
    // One row only, for the TIFF. The skipped duplicate must not leave a row in the folder.
    EXPECT_EQ(one("select count(*) from Container where id = ? and remove = 0", {qlonglong(ref.id)}).toInt(), 1);
}

TEST_F(CopyMoveVersions, AFileThatCannotBeMovedPartWayPutsEverythingBack)
{
    const QString refPath = dir.path() + QStringLiteral("/outside");
    QDir().mkpath(refPath);
    const DbID ref = folder(refPath, true);
    const SelectionRecord a = item(QStringLiteral("IMG_0001.jpg"));
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    const QString keyBefore = masterFile(a);
    int calls = 0;
    CopyMoveVersionCommand::s_transfer = [&](const QString& from, const QString& to, bool move, QString& error) {
        // The photograph has a sidecar, so there are two files to transfer. The second call fails
        // when one file is already across, and that one has to be taken back. Later calls pass, so
        // the rollback itself can use the same hook.
        if (++calls == 2) {
            error = QStringLiteral("permission denied");
            return false;
        }
        return move ? ImportFilePlacement::moveVerified(from, to, error)
                    : ImportFilePlacement::copyVerified(from, to, error);
    };
    // For a move the rollback must bring the first file home; for a copy it must delete it from
    // the target and leave the source alone. Both must end in the same state.
    for (bool move : {true, false}) {
        // Without the reset the counter would be past 2 in the second round and no transfer would
        // be refused.
        calls = 0;
        EXPECT_EQ(push({a}, ref, move), 4113) << move;
        EXPECT_EQ(state(), before);
        EXPECT_EQ(libraryFiles(), filesBefore);
        EXPECT_TRUE(files(refPath).isEmpty());
        EXPECT_EQ(masterFile(a), keyBefore);
        EXPECT_EQ(Commander::instance()->count(), 0);
    }
    // The master's key went back with its row: it still reads its own file.
    AssetPtr<VersionAsset> version(AssetManager::instance()->getAsset(a.id, "", false));
    // The master held in memory is asked as well, because a row put right in the table would not
    // help if the loaded object still pointed at the target folder.
    ASSERT_FALSE(version.isNull());
    EXPECT_EQ(version->imageMaster()->filePathName().toQString(), in() + QStringLiteral("/IMG_0001.jpg"));
}

TEST_F(CopyMoveVersions, UndoKeepsACopyWhoseSourceIsGone)
{
    const QString refPath = dir.path() + QStringLiteral("/outside");
    QDir().mkpath(refPath);
    const DbID ref = folder(refPath, true);
    ASSERT_EQ(push({item(QStringLiteral("IMG_0004.tif"))}, ref, false), 0);
    const QByteArray copy = importfixture::digest(refPath + "/IMG_0004.tif");
    ASSERT_FALSE(copy.isEmpty());
    const QStringList copied = state();
    // From here on the copy is the only file with this content, so an undo that deleted it would
    // lose the photograph.
    ASSERT_TRUE(QFile::remove(in() + "/IMG_0004.tif"));
    EXPECT_FALSE(undo());
    EXPECT_EQ(importfixture::digest(refPath + "/IMG_0004.tif"), copy) << "the only file left is kept";
    EXPECT_EQ(state(), copied) << "the copy keeps its version, row and links";

    // A source changed since the copy counts as gone too.
    ASSERT_TRUE(importfixture::writeTiff(in() + "/IMG_0004.tif", 5));
    EXPECT_FALSE(undo());
    EXPECT_EQ(importfixture::digest(refPath + "/IMG_0004.tif"), copy);
}

TEST_F(CopyMoveVersions, UndoOfAMoveWhoseFormerPathIsTakenOverwritesNothing)
{
    const QString refPath = dir.path() + QStringLiteral("/outside");
    QDir().mkpath(refPath);
    const DbID ref = folder(refPath, true);
    const SelectionRecord v = item(QStringLiteral("IMG_0002.jpg"));
    ASSERT_EQ(push({v}, ref, true), 0);
    const QByteArray moved = importfixture::digest(refPath + "/IMG_0002.jpg");
    ASSERT_FALSE(moved.isEmpty());
    // Another photograph now sits where the undo wants to put the file back.
    ASSERT_TRUE(importfixture::writeJpeg(in() + "/IMG_0002.jpg", "Other", "Y", 1, "2020:01:01 00:00:00", 7));
    const QByteArray newcomer = importfixture::digest(in() + "/IMG_0002.jpg");
    const QString named = masterFile(v);
    EXPECT_EQ(named, QStringLiteral("IMG_0002.jpg@") + pathIdOf(refPath));

    // The undo has to report failure and leave both files alone, not replace the newcomer or give
    // up the moved one.
    EXPECT_FALSE(undo());
    EXPECT_EQ(importfixture::digest(in() + "/IMG_0002.jpg"), newcomer);
    EXPECT_EQ(importfixture::digest(refPath + "/IMG_0002.jpg"), moved);
    EXPECT_EQ(masterFile(v), named) << "the catalogue names where the file really is";
}

TEST_F(CopyMoveVersions, MovingTwoOfAStacksThreeKeepsThemStackedAndDissolvesTheRest)
{
    // Two derivations make a stack of three: the master version and these two. Only the derived
    // ones are moved, so the master's file has no reason to leave.
    const SelectionRecord v2 = derive(QStringLiteral("IMG_0001.jpg"));
    const SelectionRecord v3 = derive(QStringLiteral("IMG_0001.jpg"));
    const DbID stackId = v2.parentId;
    ASSERT_EQ(v3.parentId, stackId);
    const QString otherPath = library + QStringLiteral("/other");
    QDir().mkpath(otherPath);
    const DbID other = folder(otherPath, false);
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    ASSERT_EQ(push({v2, v3}, other, true), 0);
    EXPECT_EQ(libraryFiles(), filesBefore) << "derived versions move no files";
    // The query goes from the row's container to that container's own info row. The value is thus
    // the folder in which the new stack lies, not the id of the stack.
    const DbID newStack(db, one("select parentID from ContainerInfo c join Container r on r.id = c.id where r.hid = ?",
                                {qlonglong(v2.hid.hid)})
                                .toULongLong());
    // Both rows must name the same container; each lying in a stack of its own would satisfy the
    // folder check too.
    EXPECT_EQ(one("select id from Container where hid = ?", {qlonglong(v3.hid.hid)}),
              one("select id from Container where hid = ?", {qlonglong(v2.hid.hid)}));
    EXPECT_EQ(newStack, other) << "the two members share a new stack in the target folder";
    // One member cannot make a stack, so the old one is marked as removed and its last member
    // returns to the folder.
    EXPECT_EQ(one("select remove from ContainerInfo where id = ?", {qlonglong(stackId.id)}).toInt(), 1);
    EXPECT_EQ(item(QStringLiteral("IMG_0001.jpg")).parentId, item(QStringLiteral("IMG_0002.jpg")).parentId)
        << "the last member is back in the folder";
    const QStringList moved = state();

    ASSERT_TRUE(undo());
    EXPECT_EQ(state(), before);
    ASSERT_TRUE(redo());
    EXPECT_EQ(state(), moved);
    ASSERT_TRUE(undo());
    EXPECT_EQ(state(), before);
}

TEST_F(CopyMoveVersions, CopyingAWholeStackIntoAFolderMakesOneNewStack)
{
    const SelectionRecord v2 = derive(QStringLiteral("IMG_0002.jpg"));
    const SelectionRecord v1 = item(QStringLiteral("IMG_0002.jpg"));
    const QString otherPath = library + QStringLiteral("/other");
    QDir().mkpath(otherPath);
    const DbID other = folder(otherPath, false);
    const QStringList before = state();
    ASSERT_EQ(push({v1, v2}, other, false), 0);
    // The folder gets a single row and it is marked as a stack; the copies themselves do not
    // appear directly in the folder.
    EXPECT_EQ(one("select count(*) from Container where id = ? and remove = 0 and isStack = 1", {qlonglong(other.id)})
                  .toInt(),
              1);
    // Counts the live rows inside live containers whose parent is the target, so it finds the
    // members of the new stack: one for each of the two versions copied.
    EXPECT_EQ(one("select count(*) from Container r join ContainerInfo i on i.id = r.id where i.parentID = ? and "
                  "r.remove = 0 and i.remove = 0",
                  {qlonglong(other.id)})
                  .toInt(),
              2);
    const QStringList copied = state();
    ASSERT_TRUE(undo());
    EXPECT_EQ(state(), before);
    ASSERT_TRUE(redo());
    EXPECT_EQ(state(), copied);
}

TEST_F(CopyMoveVersions, AMoveAcrossFileSystemsArrivesWhole)
{
    const QString shm = QStringLiteral("/dev/shm");
    if (!QFileInfo(shm).isDir())
        GTEST_SKIP() << "no tmpfs";
    // The folder lies in memory while the library lies in the temporary directory, so the transfer
    // may have to copy and delete where a rename is not possible.
    QTemporaryDir tmpfs(shm + QStringLiteral("/cmv-XXXXXX"));
    ASSERT_TRUE(tmpfs.isValid());
    const DbID ref = folder(tmpfs.path(), true);
    const SelectionRecord v = item(QStringLiteral("IMG_0003.tif"));
    const QByteArray bytes = importfixture::digest(in() + "/IMG_0003.tif");
    ASSERT_EQ(push({v}, ref, true), 0);
    EXPECT_FALSE(QFileInfo::exists(in() + "/IMG_0003.tif"));
    EXPECT_EQ(importfixture::digest(tmpfs.path() + "/IMG_0003.tif"), bytes);
    // The way back crosses the same border, and afterwards the photograph must exist in one place
    // only.
    ASSERT_TRUE(undo());
    EXPECT_EQ(importfixture::digest(in() + "/IMG_0003.tif"), bytes);
    EXPECT_FALSE(QFileInfo::exists(tmpfs.path() + "/IMG_0003.tif"));

    // From memory to a disk folder: the copy is checked before the source goes.
    ASSERT_TRUE(redo());
    // The redo put the photograph into memory again. With the stack cleared, that position is the
    // starting point for the second move and its undo.
    Commander::instance()->clear();
    const QString diskPath = dir.path() + QStringLiteral("/disk");
    const DbID disk = folder(diskPath, true);
    const QStringList before = state();
    ASSERT_EQ(push({item(QStringLiteral("IMG_0003.tif"))}, disk, true), 0);
    EXPECT_EQ(importfixture::digest(diskPath + "/IMG_0003.tif"), bytes);
    EXPECT_FALSE(QFileInfo::exists(tmpfs.path() + "/IMG_0003.tif"));
    // Hidden files are included, because a partly written file could remain under a dotted name
    // and go unnoticed.
    EXPECT_EQ(QDir(diskPath).entryList(QDir::Files | QDir::Hidden), QStringList{"IMG_0003.tif"}) << "no temporary left";
    EXPECT_EQ(masterFile(v), "IMG_0003.tif@" + pathIdOf(diskPath));
    ASSERT_TRUE(undo());
    // The undo returns to the folder in memory, not to the library: only the second move is still
    // on the stack.
    EXPECT_EQ(state(), before);
    EXPECT_EQ(importfixture::digest(tmpfs.path() + "/IMG_0003.tif"), bytes);
}

} // namespace

namespace {

// A record of rows copied into two folders: each row leaves and rejoins its own folder.
TEST_F(CopyMoveVersions, CopiedRowsOfTwoFoldersReplayEachInItsOwnFolder)
{
    QDir().mkpath(library + QStringLiteral("/a"));
    QDir().mkpath(library + QStringLiteral("/b"));
    const DbID a = folder(library + QStringLiteral("/a"), false);
    const DbID b = folder(library + QStringLiteral("/b"), false);
    const SelectionRecord v = item(QStringLiteral("IMG_0002.jpg"));
    // The same version is copied twice, giving one extra row in a and one in b. The two rows
    // differ in container and hid only.
    ASSERT_EQ(push({v}, a, false), 0);
    ASSERT_EQ(push({v}, b, false), 0);
    // Joins the rows added by both commands into one record, which a single command with one
    // target would not produce. The replay then has to take the container from each entry and not
    // one container for the whole record.
    BUndoData both;
    for (int i = 0; i < 2; ++i) {
        auto* cmd = static_cast<const CopyMoveVersionCommand*>(Commander::instance()->command(i));
        for (const BUndoData& r : cmd->records()) {
            both.m_childrenAdded += r.m_childrenAdded;
            both.m_db = r.m_db;
        }
    }
    ASSERT_EQ(both.m_childrenAdded.size(), 2);
    // Row id and container are read as a pair, so rows that came back in each other's folder would
    // show even though their number is right.
    const QString rowsSql = QStringLiteral("select hid || '@' || id from Container where childID = ? and remove = 0 "
                                           "and id in (?, ?) order by hid");
    const QVariantList args{qlonglong(v.id.id), qlonglong(a.id), qlonglong(b.id)};
    const QStringList placed = rows(rowsSql, args);
    ASSERT_EQ(placed.size(), 2);
    // The record is replayed directly and not through the Commander, whose two commands stay where
    // they are on the stack.
    ASSERT_TRUE(both.undo());
    EXPECT_TRUE(rows(rowsSql, args).isEmpty());
    ASSERT_TRUE(both.redo());
    // With the flag cleared, the redo below is treated as a true replay and not as the first redo
    // that follows the making of a command. The places are compared only after that second pair.
    both.m_firstRedo = false;
    ASSERT_TRUE(both.undo());
    ASSERT_TRUE(both.redo());
    EXPECT_EQ(rows(rowsSql, args), placed) << "each row back in its own folder";
    for (const DbID& f : {a, b}) {
        AssetPtr<ContainerAsset> c(AssetManager::instance()->getAsset(f, "", false));
        QMutexLocker lock(c->dataLock());
        // The child map in memory is checked besides the table, since a redo that added its row
        // twice in memory would not show in the query.
        EXPECT_EQ(c->item.childItemMap().size(), 1) << "one live row in memory per folder";
    }
}

} // namespace

namespace {

// Replaying a master's move whose file is not there leaves the row naming the file's real place.
TEST_F(CopyMoveVersions, AReplayRepointsAMasterOnlyWhenItsFileMoved)
{
    const QString otherPath = library + QStringLiteral("/other");
    QDir().mkpath(otherPath);
    const DbID other = folder(otherPath, false);
    const SelectionRecord v = item(QStringLiteral("IMG_0002.jpg"));
    ASSERT_EQ(push({v}, other, true), 0);
    BUndoData moved;
    // A command can hold several records, so the one that lists the moved master is searched for.
    for (const BUndoData& r : static_cast<const CopyMoveVersionCommand*>(Commander::instance()->command(0))->records()) {
        if (!r.m_mastersMoved.isEmpty())
            moved = r;
    }
    ASSERT_EQ(moved.m_mastersMoved.size(), 1);
    // Only the database and the moved masters are copied into this record. Its undo therefore
    // concerns nothing but the file and the row naming it, and the result cannot be blurred by
    // container rows.
    BUndoData mastersOnly;
    mastersOnly.m_db = moved.m_db;
    mastersOnly.m_mastersMoved = moved.m_mastersMoved;
    // The file is taken away elsewhere: nothing can go back.
    ASSERT_TRUE(QFile::rename(otherPath + "/IMG_0002.jpg", dir.path() + "/elsewhere.jpg"));
    const QString named = masterFile(v);
    EXPECT_FALSE(mastersOnly.undo());
    // The row must keep its name and path. Pointing it at the import folder would claim a move
    // back that did not take place.
    EXPECT_EQ(masterFile(v), named);
    EXPECT_FALSE(QFileInfo::exists(in() + "/IMG_0002.jpg"));
}

} // namespace

namespace {

// Two masters go to a folder on another file system; the second cannot be read part way. Every
// row, key, row in memory and file is where it was, and nothing is pushed.
TEST_F(CopyMoveVersions, AFileThatCannotBeReadRollsBackRowsKeysAndFiles)
{
    struct stat shm, disk;
    // The test needs two file systems, so that the bytes really have to be read. Within one, a
    // rename would succeed even for a file that nobody may read.
    if (stat("/dev/shm", &shm) != 0 || stat(library.toLocal8Bit().constData(), &disk) != 0 || shm.st_dev == disk.st_dev)
        GTEST_SKIP() << "no separate memory file system";
    QTemporaryDir memory(QStringLiteral("/dev/shm/lmv-cmv-XXXXXX"));
    ASSERT_TRUE(memory.isValid());
    const DbID ref = folder(memory.path(), true);
    const SelectionRecord first = item(QStringLiteral("IMG_0003.tif"));
    const SelectionRecord second = item(QStringLiteral("IMG_0004.tif"));
    const QString unreadable = in() + QStringLiteral("/IMG_0004.tif");
    // Permissions do not bind the superuser: there the read fails as the mover would report it.
    if (::geteuid() == 0) {
        CopyMoveVersionCommand::s_transfer = [&](const QString& from, const QString& to, bool move, QString& error) {
            if (from == unreadable) {
                error = QStringLiteral("cannot read ") + from + QStringLiteral(": Permission denied");
                return false;
            }
            return move ? ImportFilePlacement::moveVerified(from, to, error)
                        : ImportFilePlacement::copyVerified(from, to, error);
        };
    }
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    for (bool move : {true, false}) {
        // Leaves the owner the right to write but not to read, so the first photograph transfers
        // and the second fails.
        ASSERT_TRUE(QFile::setPermissions(unreadable, QFileDevice::WriteOwner));
        EXPECT_EQ(push({first, second}, ref, move), 4113) << move;
        // Restored before the comparisons, because libraryFiles() has to read the file for its
        // digest, and before the next round, which takes the right away again.
        ASSERT_TRUE(QFile::setPermissions(unreadable, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        EXPECT_EQ(Commander::instance()->count(), 0) << move;
        EXPECT_EQ(state(), before) << move;
        EXPECT_EQ(libraryFiles(), filesBefore) << move;
        // The first photograph may already have arrived, so an empty folder shows that it was
        // taken out again, temporary files included.
        EXPECT_TRUE(files(memory.path()).isEmpty()) << move;
        EXPECT_EQ(masterPath(first), in() + "/IMG_0003.tif") << move << ": the first master's key went back";
        AssetPtr<ContainerAsset> target(AssetManager::instance()->getAsset(ref, "", false));
        AssetPtr<ContainerAsset> source(AssetManager::instance()->getAsset(first.parentId, "", false));
        QMutexLocker lockT(target->dataLock());
        EXPECT_TRUE(target->item.childItemMap().isEmpty()) << move;
        QMutexLocker lockS(source->dataLock());
        // Both rows must be in the source folder's map under the hids they had before, because
        // other commands and selections refer to rows by hid.
        EXPECT_TRUE(source->item.childItemMap().contains(first.hid)) << move;
        EXPECT_TRUE(source->item.childItemMap().contains(second.hid)) << move;
    }
}

TEST_F(CopyMoveVersions, StacksAcrossPlainFolders)
{
    const SelectionRecord v2 = derive(QStringLiteral("IMG_0002.jpg"));
    const SelectionRecord v1 = item(QStringLiteral("IMG_0002.jpg"));
    const DbID stack = v1.parentId;
    // A plain folder of the library this time, so rows move or multiply and no new masters are
    // made for them.
    const DbID other = folder(library + QStringLiteral("/other"), false);
    const QStringList before = state();
    const auto files = libraryFiles();
    // Every member of a stack: a new stack in the target holds both, the old one is gone.
    ASSERT_EQ(push({v1, v2}, other, true), 0);
    EXPECT_EQ(placeOf(v1), placeOf(v2));
    // Moving every member makes a new stack with a new id in the target. The old container is not
    // carried over, so its info row has to be marked as removed.
    EXPECT_NE(placeOf(v1), stack);
    EXPECT_EQ(one("select parentID from ContainerInfo where id = ?", {qlonglong(placeOf(v1).id)}).toULongLong(), other.id);
    EXPECT_EQ(one("select remove from ContainerInfo where id = ?", {qlonglong(stack.id)}).toInt(), 1);
    EXPECT_EQ(libraryFiles(),
              moved(files, "in/IMG_0002.jpg", "other/IMG_0002.jpg")) << "the master version took its file";
    const QStringList after = state();
    ASSERT_TRUE(undo());
    EXPECT_EQ(state(), before);
    EXPECT_EQ(libraryFiles(), files);
    ASSERT_TRUE(redo());
    EXPECT_EQ(state(), after);
    ASSERT_TRUE(undo());
    // The stack was restored by the undo above and is the target of the next move, so only the
    // commands are dropped here.
    Commander::instance()->clear();

    // Onto a stack: the row joins the stack, the files stay in the stack's folder.
    const SelectionRecord c = item(QStringLiteral("IMG_0003.tif"));
    ASSERT_EQ(push({c}, stack, true), 0);
    EXPECT_EQ(placeOf(c), stack);
    // The target stack lies in the import folder, where the TIFF already is. Its folder does not
    // change and so neither the file nor the master's row does.
    EXPECT_EQ(libraryFiles(), files);
    EXPECT_EQ(masterFile(c), "IMG_0003.tif@" + pathIdOf(in()));
    Commander::instance()->clear();

    // A copy of one version into a plain folder: a second row, no file.
    const QStringList beforeCopy = state();
    ASSERT_EQ(push({item(QStringLiteral("IMG_0004.tif"))}, other, false), 0);
    // One row in the original folder and one in "other", both naming the same version: a copy
    // within plain folders makes no second version.
    EXPECT_EQ(one("select count(*) from Container where childID = ? and remove = 0",
                  {qlonglong(item(QStringLiteral("IMG_0004.tif")).id.id)})
                  .toInt(),
              2);
    EXPECT_EQ(libraryFiles(), files);
    ASSERT_TRUE(undo());
    EXPECT_EQ(state(), beforeCopy);
}

// A master version moved into a folder that already holds a row of it: that row goes, and no
// replay ever removes the version itself.
TEST_F(CopyMoveVersions, AMoveOntoARowOfTheSameVersionKeepsOneRowAndTheVersion)
{
    const DbID other = folder(library + QStringLiteral("/other"), false);
    const SelectionRecord b = item(QStringLiteral("IMG_0002.jpg"));
    // Puts a first row of the version into the target; the move that follows then meets it there.
    ASSERT_EQ(push({b}, other, false), 0);
    Commander::instance()->clear();
    const QStringList before = state();
    const auto files = libraryFiles();
    ASSERT_EQ(push({b}, other, true), 0);
    const QString rowsOfB = QStringLiteral("select hid || '@' || id from Container where childID = %1 and remove = 0");
    // The row left over carries the hid of the row that was moved, not that of the earlier copy,
    // so selections that name the moved row stay valid.
    EXPECT_EQ(rows(rowsOfB.arg(b.id.id)), QStringList{QString::number(b.hid.hid) + "@" + QString::number(other.id)});
    EXPECT_EQ(libraryFiles(), moved(files, "in/IMG_0002.jpg", "other/IMG_0002.jpg"));
    const QStringList after = state();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(undo());
        EXPECT_EQ(state(), before) << i;
        ASSERT_TRUE(redo());
        EXPECT_EQ(state(), after) << i;
        // Both rows name the same version. A replay that treated the dropped row as the end of its
        // version would mark it as removed while the other row still shows it.
        EXPECT_EQ(one("select remove from Version where id = ?", {qlonglong(b.id.id)}).toInt(), 0) << i;
    }
    AssetPtr<ContainerAsset> target(AssetManager::instance()->getAsset(other, "", false));
    QMutexLocker lock(target->dataLock());
    // In memory, too, the target holds one row, although it held the copy's row before the move
    // and two rounds of replay have passed.
    EXPECT_EQ(target->item.childItemMap().size(), 1);
}

// Previews of a copy are named after the copy and arrive byte for byte.
TEST_F(CopyMoveVersions, CopiedPreviewsArriveUnderTheCopysName)
{
    const QString refPath = dir.path() + QStringLiteral("/outside");
    const DbID ref = folder(refPath, true);
    const SelectionRecord a = item(QStringLiteral("IMG_0001.jpg"));
    // makePreview returns a path relative to the folder it was given, so the folder is put in
    // front to read the file.
    const QString sourcePreview = in() + "/" + makePreview(a, in(), "preview of a");
    const auto libraryBefore = libraryFiles();
    ASSERT_EQ(push({a}, ref, false), 0);
    auto* cmd = static_cast<const CopyMoveVersionCommand*>(Commander::instance()->command(0));
    ASSERT_EQ(cmd->copiedVersions().size(), 1);
    // The preview is named after the last path component of the uuid column. fileName() cuts off
    // whatever stands before the last slash.
    const QString uuid =
        QFileInfo(one("select uuid from Version where id = ?", {qlonglong(cmd->copiedVersions().first().id)}).toString())
            .fileName();
    const QString preview = ".cache.noindex/" + uuid + ".prv.noindex";
    const auto copied = files(refPath);
    ASSERT_TRUE(copied.contains(preview));
    // The name is the copy's, the content is still that of the source's preview.
    EXPECT_EQ(copied.value(preview), importfixture::digest(sourcePreview));
    EXPECT_EQ(libraryFiles(), libraryBefore);
    ASSERT_TRUE(undo());
    // The undo has to remove the copied preview as well, as no version would be left to which it
    // belongs.
    EXPECT_FALSE(files(refPath).contains(preview));
    ASSERT_TRUE(redo());
    // The whole folder is compared, so the redo must restore photograph, sidecar and preview under
    // the same names as the push did.
    EXPECT_EQ(files(refPath), copied);
}

} // namespace

// A file held for a moment (a scanner, a backup) does not stop an undo: a move back is tried
// five times before the undo gives up.
TEST_F(CopyMoveVersions, UndoTriesAMoveBackFiveTimes)
{
    const QString otherPath = library + QStringLiteral("/other");
    QDir().mkpath(otherPath);
    const DbID other = folder(otherPath, false);
    const SelectionRecord v = item(QStringLiteral("IMG_0001.jpg"));
    const auto filesBefore = libraryFiles();
    const QStringList before = state();
    // The push runs before the hook is installed, so the refusals below fall on the undo alone.
    ASSERT_EQ(push({v}, other, true), 0);
    int refusals = 0;
    CopyMoveVersionCommand::s_transfer = [&](const QString& from, const QString& to, bool move, QString& error) {
        // Each refused call uses up one refusal and touches no file; once the count is 0 the
        // transfers are real again.
        if (refusals > 0) {
            --refusals;
            error = QStringLiteral("busy");
            return false;
        }
        return move ? ImportFilePlacement::moveVerified(from, to, error)
                    : ImportFilePlacement::copyVerified(from, to, error);
    };
    // Four refusals are the most that five tries can bear: tries one to four fail and the fifth
    // moves the file. A fifth refusal would make the undo give up.
    refusals = 4;
    ASSERT_TRUE(undo());
    // A count of 0 shows that the undo really met all four refusals and did not get round the
    // hook.
    EXPECT_EQ(refusals, 0);
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_EQ(state(), before);
}
