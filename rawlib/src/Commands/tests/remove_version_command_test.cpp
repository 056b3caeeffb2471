// Removing versions of imported files: a derived version, a master version with its files to the
// test's own trash and back, one of a stack of two, immediate deletion, and failures that must
// leave catalogue and files as they were.
#include "Commands/CommandServices.h"
#include "Commands/CopyMoveDBCommand.h"
#include "Commands/NewVersionCommand.h"
#include "Commands/SelectionCommand.h"
#include "Utilities/SystemUtilities.h"

#include "CopyMoveFixture.h"

// What the commands tell the metadata browser's numbers, call by call.
static QStringList g_counts;
// Gives one line per call, such as "uncount 12,15" for versions 12 and 15. The ids keep the order
// of the list, so a test that compares these strings also fixes the order in which the command
// passes its versions.
static QString countCall(const char* what, const QList<DbID>& versions)
{
    QStringList ids;
    for (const DbID& v : versions)
        ids << QString::number(v.id);
    return QLatin1String(what) + QLatin1Char(' ') + ids.join(QLatin1Char(','));
}
// These two members are defined here, in the test itself, so a command's calls end up in g_counts
// as text and their number and order can be checked.
void CommandServices::recountVersions(const QList<DbID>& versions) { g_counts << countCall("recount", versions); }
void CommandServices::uncountVersions(const QList<DbID>& versions) { g_counts << countCall("uncount", versions); }

namespace {

// Holds the helpers for tests that build a RemoveVersionCommand, push it on the shared Commander
// stack and compare rows and files before and after.
class RemoveVersions : public VersionCommands
{
protected:
    // The hooks are static, so one left set would act on the next test. Some of them are lambdas
    // that capture locals of a test body by reference, and those locals are gone once the body
    // ends.
    void TearDown() override
    {
        RemoveVersionCommand::s_canMoveToTrash = nullptr;
        RemoveVersionCommand::s_confirmImmediateDeletion = nullptr;
        RemoveVersionCommand::s_failAfterTrash = nullptr;
        RemoveVersionCommand::s_moveToTrash = nullptr;
        VersionCommands::TearDown();
    }
    // Builds a command that is ready to push. The third argument, false, lets master versions be
    // removed too; with true a master is kept, as the 401 test shows. An int may be thrown from
    // here, before anything reaches the stack, so tests that expect a failure wrap this call and
    // not the push.
    RemoveVersionCommand* removal(const QList<SelectionRecord>& records, bool withFiles)
    {
        SelectionList none;
        auto* cmd = new RemoveVersionCommand(select(records), true, false, withFiles, none);
        cmd->finalize();
        return cmd;
    }
    // A derived version of `name`, stacked with it; the undo history is cleared after.
    SelectionRecord derive(const QString& name)
    {
        auto* cmd = new NewVersionCommand(select({item(name)}), NewVersionCommand::FromCurrent);
        cmd->finalize();
        EXPECT_TRUE(Commander::instance()->push(cmd));
        // The name is read out while the command is still on the stack. After clear() the pointer
        // must not be used again, and the returned record is looked up afresh by that name.
        const QString made = QString(nameFrom(cmd->records().first().newVersionRow.childID));
        Commander::instance()->clear();
        return item(made);
    }
    BString nameFrom(const DbID& id)
    {
        return BString(one("select name from Version where id = ?", {qlonglong(id.id)}).toString());
    }
    // Reads only the directory that holds the trashed files, not the info records the trash keeps
    // beside it. Tests compare the values and not the keys, because a file can get another name in
    // the trash.
    QMap<QString, QByteArray> trash() { return files(xdg + QStringLiteral("/Trash/files")); }
};

TEST_F(RemoveVersions, ADerivedVersionGoesAloneAndItsStackOfTwoIsDissolved)
{
    const SelectionRecord v2 = derive(QStringLiteral("IMG_0001.jpg"));
    // A stacked version has the stack as its parent. The id is kept now because the stack's own
    // row has to be checked after the stack is dissolved.
    const DbID stackId = v2.parentId;
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    Commander* stack = Commander::instance();
    ASSERT_TRUE(stack->push(removal({v2}, true)));
    const QStringList removed = state();
    // Removal marks rows with remove = 1 and leaves them in the table, so the version and its
    // stack can still be queried by id here.
    EXPECT_EQ(one("select remove from Version where id = ?", {qlonglong(v2.id.id)}).toInt(), 1);
    EXPECT_EQ(one("select remove from ContainerInfo where id = ?", {qlonglong(stackId.id)}).toInt(), 1);
    // The last member is back in the folder; the master and its file stay.
    const SelectionRecord master = item(QStringLiteral("IMG_0001.jpg"));
    // With v2 gone the stack would hold one member, so the master must get another parent. The
    // path check that follows shows that this parent is a folder with a place on disk.
    EXPECT_NE(master.parentId, stackId);
    EXPECT_EQ(one("select pathID is not null and pathID != 0 from ContainerInfo where id = ?",
                  {qlonglong(master.parentId.id)})
                  .toInt(),
              1);
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_TRUE(live->selectedRecords().isEmpty()) << "the removed version leaves the selection";

    // Undo, redo and undo again: the second undo shows that the redo left behind everything that
    // undo needs.
    stack->undo();
    EXPECT_EQ(state(), before);
    stack->redo();
    EXPECT_EQ(state(), removed);
    stack->undo();
    EXPECT_EQ(state(), before);
}

// The removed versions leave the metadata browser's numbers when the command is made and on every
// later redo, and come back on every undo.
TEST_F(RemoveVersions, TheMetadataNumbersFollowTheRemovedVersions)
{
    const SelectionRecord v2 = derive(QStringLiteral("IMG_0001.jpg"));
    const QString id = QString::number(v2.id.id);
    // Must come after derive(), which pushes a command of its own, and before removal(), because
    // the uncount already happens while the command is being made.
    g_counts.clear();
    Commander* stack = Commander::instance();
    ASSERT_TRUE(stack->push(removal({v2}, false)));
    // The push runs the command's first redo. One entry means that only the making of the command
    // counted; a redo that counted as well would give two "uncount" lines.
    EXPECT_EQ(g_counts, QStringList{"uncount " + id}) << "the first redo counts nothing again";
    stack->undo();
    stack->redo();
    // Each undo and each later redo adds exactly one call, so the numbers stay balanced however
    // often the user goes back and forth.
    EXPECT_EQ(g_counts, (QStringList{"uncount " + id, "recount " + id, "uncount " + id}));
}

TEST_F(RemoveVersions, ADerivedVersionTakesOnlyItsPreviewToTheTrash)
{
    const SelectionRecord v2 = derive(QStringLiteral("IMG_0002.jpg"));
    const SelectionRecord own = item(QStringLiteral("IMG_0002.jpg"));
    // Previews lie in the folder's cache, named by the version's uuid.
    auto preview = [&](const SelectionRecord& r) {
        return library + QStringLiteral("/in/.cache.noindex/") +
               one("select uuid from Version where id = ?", {qlonglong(r.id.id)}).toString() +
               QStringLiteral(".prv.noindex");
    };
    // Both versions get a preview holding their own id as text, for example "12" and "7", so the
    // bytes found in the trash tell whose preview went there.
    for (const SelectionRecord& r : {v2, own}) {
        QDir().mkpath(QFileInfo(preview(r)).absolutePath());
        QFile f(preview(r));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(qulonglong(r.id.id)));
    }
    const auto filesBefore = libraryFiles();
    ASSERT_TRUE(Commander::instance()->push(removal({v2}, true)));
    auto expected = filesBefore;
    // take() drops the entry from the expected files and returns its bytes. For a missing key it
    // would return an empty array, so the next check also proves that the preview was in the
    // snapshot at all.
    const QByteArray bytes = expected.take(QStringLiteral("in/.cache.noindex/") + QFileInfo(preview(v2)).fileName());
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_EQ(libraryFiles(), expected) << "the master's file and preview stay";
    // Compares the whole list, so a second file in the trash, such as the master's image, would
    // fail here.
    EXPECT_EQ(trash().values(), QList<QByteArray>{bytes});
    Commander::instance()->undo();
    EXPECT_EQ(libraryFiles(), filesBefore);
}

TEST_F(RemoveVersions, AMasterVersionTakesItsFilesToTheTrashAndUndoBringsThemBack)
{
    const SelectionRecord v2 = derive(QStringLiteral("IMG_0001.jpg"));
    // Read after derive(), which put the master into a stack; a record taken earlier would carry
    // the former parent.
    const SelectionRecord master = item(QStringLiteral("IMG_0001.jpg"));
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    ASSERT_TRUE(filesBefore.contains(QStringLiteral("in/IMG_0001.jpg")));
    ASSERT_TRUE(filesBefore.contains(QStringLiteral("in/IMG_0001.xmp")));
    Commander* stack = Commander::instance();
    ASSERT_TRUE(stack->push(removal({master}, true)));
    // Files that went to the trash can be brought back, so the command does not ask for the undo
    // history to be emptied. Immediate deletion sets this flag.
    EXPECT_FALSE(static_cast<const RemoveVersionCommand*>(stack->command(0))->clearUndoHistory);
    // The master goes with every version of it.
    EXPECT_EQ(one("select count(*) from Version where id in (?, ?) and remove = 1",
                  {qlonglong(master.id.id), qlonglong(v2.id.id)})
                  .toInt(),
              2);
    EXPECT_EQ(one("select remove from Master where id = (select masterID from Version where id = ?)",
                  {qlonglong(master.id.id)})
                  .toInt(),
              1);
    // Starts from the full snapshot and takes out the image and its sidecar, so the comparison
    // also shows that no other library file was touched.
    QMap<QString, QByteArray> gone = filesBefore;
    const QByteArray image = gone.take(QStringLiteral("in/IMG_0001.jpg"));
    const QByteArray sidecar = gone.take(QStringLiteral("in/IMG_0001.xmp"));
    EXPECT_EQ(libraryFiles(), gone);
    const QList<QByteArray> trashed = trash().values();
    // Looks for the two contents without regard to order or to what else lies in the trash, since
    // the map is sorted by trash names.
    EXPECT_TRUE(trashed.contains(image) && trashed.contains(sidecar));
    const QStringList removed = state();

    stack->undo();
    EXPECT_EQ(libraryFiles(), filesBefore) << "back byte for byte";
    EXPECT_EQ(state(), before);
    // An empty trash shows that undo moved the files back and did not copy them.
    EXPECT_TRUE(trash().isEmpty());
    stack->redo();
    EXPECT_EQ(libraryFiles(), gone);
    EXPECT_EQ(state(), removed);
    stack->undo();
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_EQ(state(), before);
}

TEST_F(RemoveVersions, UndoNeverOverwritesAFileThatTookTheFormerPlace)
{
    const SelectionRecord master = item(QStringLiteral("IMG_0002.jpg"));
    const QString path = library + QStringLiteral("/in/IMG_0002.jpg");
    Commander* stack = Commander::instance();
    ASSERT_TRUE(stack->push(removal({master}, true)));
    const QStringList removed = state();
    ASSERT_FALSE(QFileInfo::exists(path));
    // Puts a different file at the place the image left. Its digest is taken at once, so any
    // overwriting by the undo shows up below.
    ASSERT_TRUE(importfixture::writeTiff(path, 77));
    const QByteArray newcomer = importfixture::digest(path);
    stack->undo();
    // The index stays at 1, so the command still counts as done and the same undo can be tried
    // again later.
    EXPECT_EQ(stack->index(), 1) << "the undo failed";
    EXPECT_EQ(importfixture::digest(path), newcomer);
    EXPECT_EQ(state(), removed) << "the record stays removed while its file stays in the trash";
    // The trashed image must survive the failed undo, because the second attempt below restores
    // from it.
    EXPECT_EQ(trash().size(), 1);
    // Once the place is free again, undo goes through.
    ASSERT_TRUE(QFile::remove(path));
    stack->undo();
    EXPECT_EQ(stack->index(), 0);
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(RemoveVersions, ImmediateDeletionEmptiesTheHistoryAndCancelChangesNothing)
{
    const SelectionRecord master = item(QStringLiteral("IMG_0003.tif"));
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    // Reports that no path can go to the trash, which makes the command ask whether to delete at
    // once.
    RemoveVersionCommand::s_canMoveToTrash = [](const QString&) { return false; };
    int asked = 0;
    RemoveVersionCommand::s_confirmImmediateDeletion = [&] {
        ++asked;
        return false;
    };
    // The refusal has to come as a throw while the command is being built. Nothing is pushed, so
    // the checks below compare against an untouched catalogue and library.
    try {
        removal({master}, true);
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, 1025);
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(libraryFiles(), filesBefore);

    // Agrees this time: asked is already 1, so the increment gives 2 and the comparison is true.
    RemoveVersionCommand::s_confirmImmediateDeletion = [&] { return ++asked > 0; };
    RemoveVersionCommand* cmd = removal({master}, true);
    EXPECT_TRUE(cmd->clearUndoHistory);
    ASSERT_TRUE(Commander::instance()->push(cmd));
    EXPECT_FALSE(QFileInfo::exists(library + QStringLiteral("/in/IMG_0003.tif")));
    // The image is gone from the library and is not in the trash either, so undo would have
    // nothing to restore from.
    EXPECT_TRUE(trash().isEmpty());
    // The creator clears the stack when the flag is set.
    Commander::instance()->clear();
    EXPECT_EQ(Commander::instance()->count(), 0);
}

TEST_F(RemoveVersions, AFailureAfterTheTrashLeavesCatalogueAndFilesAsBefore)
{
    const SelectionRecord v2 = derive(QStringLiteral("IMG_0001.jpg"));
    const SelectionRecord master = item(QStringLiteral("IMG_0001.jpg"));
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    // Makes the command fail once its files are already in the trash, the point where files and
    // catalogue could drift apart.
    RemoveVersionCommand::s_failAfterTrash = [] { return true; };
    try {
        // The derived version is selected together with its master, although removing the master
        // takes it along anyway, so the same version is reached in two ways.
        removal({master, v2}, true);
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, 1);
    }
    // No command reached the stack, so no undo can have done this; the failing command must have
    // brought the files back by itself.
    EXPECT_EQ(state(), before);
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_TRUE(trash().isEmpty());
}

// One master's image file refuses to go to the trash: that master keeps its rows and its other
// files, the other master goes as usual, and undo and redo follow what was really done.
TEST_F(RemoveVersions, AVersionWhoseFilesStayKeepsItsRows)
{
    const SelectionRecord kept = item(QStringLiteral("IMG_0001.jpg"));
    const SelectionRecord gone = item(QStringLiteral("IMG_0002.jpg"));
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    // Stands in for the real move and keeps its contract: trashed gets one entry per path in the
    // same order, an empty string marks a file that stayed, and the result is true only if every
    // file went. For two paths of which the first is refused, it gives an empty entry, then the
    // second file's place in the trash, and returns false.
    RemoveVersionCommand::s_moveToTrash = [](const QStringList& paths, QStringList& trashed) {
        trashed.clear();
        bool all = true;
        for (const QString& path : paths) {
            QStringList one;
            // The name test comes first, so the real move is never tried for the refused image.
            // Other paths are moved one at a time, which ties each result to its own path.
            if (path.endsWith(QLatin1String("/IMG_0001.jpg")) || !dorrin::moveToTrash({path}, one)) {
                trashed << QString();
                all = false;
            } else {
                trashed << one.first();
            }
        }
        return all;
    };
    Commander* stack = Commander::instance();
    ASSERT_TRUE(stack->push(removal({kept, gone}, true)));
    const auto* cmd = static_cast<const RemoveVersionCommand*>(stack->command(0));
    // The command's records must name only what was really removed, since undo and redo work from
    // them. The kept version is therefore missing here although it was selected.
    EXPECT_EQ(cmd->records().keys(), QList<DbID>{gone.id});
    EXPECT_EQ(one("select remove from Version where id = ?", {qlonglong(kept.id.id)}).toInt(), 0);
    EXPECT_EQ(one("select remove from Version where id = ?", {qlonglong(gone.id.id)}).toInt(), 1);
    auto expected = filesBefore;
    const QByteArray image = expected.take(QStringLiteral("in/IMG_0002.jpg"));
    // The hook refuses only the image and would let the sidecar go, so this also checks that a
    // master's files stay or go as one set.
    EXPECT_EQ(libraryFiles(), expected) << "IMG_0001 keeps its image and its sidecar";
    EXPECT_EQ(trash().values(), QList<QByteArray>{image});
    // The same hid means the row was left alone, not removed and made again elsewhere.
    EXPECT_EQ(item(QStringLiteral("IMG_0001.jpg")).hid, kept.hid) << "its row is live where it was";
    const QStringList removed = state();

    stack->undo();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_TRUE(trash().isEmpty());
    // The hook is still set, so redo runs under the same refusal and must end in the same state as
    // the first run.
    stack->redo();
    EXPECT_EQ(state(), removed);
    EXPECT_EQ(libraryFiles(), expected);
}

TEST_F(RemoveVersions, NothingToRemoveThrows401)
{
    SelectionRecord master = item(QStringLiteral("IMG_0004.tif"));
    SelectionList none;
    try {
        // The third argument is true here, so masters are kept, and the only selected record is a
        // master. The constructor throws, so neither finalize() nor a push is needed.
        RemoveVersionCommand cmd(select({master}), true, true, false, none);
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, 401) << "a kept master version is all there was";
    }
    // Clears the Visible flag with all the others. Masters may be removed in the next call, so the
    // flags alone are the reason the record is skipped.
    master.flags = 0;
    try {
        RemoveVersionCommand cmd(select({master}), true, false, false, none);
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, 401) << "an invisible record is skipped";
    }
}

// A version shown in a second folder too: removing it there takes only that row; the version,
// its metadata and its files stay, for the folder that still shows it.
class RemovedReference : public CopyMoveFixture
{
protected:
    void SetUp() override
    {
        CopyMoveFixture::SetUp();
        // The pause is a static value shared by all commands of this type, so it is set to zero
        // only for these tests and TearDown puts 1000 back.
        CopyMoveDBCommand::s_previewPauseMs = 0;
    }
    void TearDown() override
    {
        CopyMoveDBCommand::s_previewPauseMs = 1000;
        CopyMoveFixture::TearDown();
    }
};

TEST_F(RemovedReference, TheVersionStaysWhileAnotherFolderShowsIt)
{
    const SelectionRecord shown = item(QStringLiteral("IMG_0001.jpg"));
    const DbID other = folder(library + QStringLiteral("/other"), false);
    // With false as its last argument the command leaves the source row in place, so one version
    // id now has two live Container rows, one for each folder.
    ASSERT_TRUE(Commander::instance()->push(new CopyMoveDBCommand(select({shown}), other, false)));
    Commander::instance()->clear();
    // The version id alone would match both rows; the folder id picks the one in the second
    // folder.
    const QVariant copyHid = one("select hid from Container where id = ? and childID = ? and remove = 0",
                                 {qlonglong(other.id), qlonglong(shown.id.id)});
    ASSERT_TRUE(copyHid.isValid());
    // Built by hand because both rows show the same version: the hid and the parent name the copy,
    // while the version id is shared with the original.
    SelectionRecord copy(HID(db, copyHid.toULongLong()), other, shown.id);
    // Without the Visible flag the command would skip the record and throw 401.
    copy.flags = SelectionRecord::Visible | SelectionRecord::Active;
    const QStringList meta = rows(QStringLiteral("select hid from metaDb.Browse where childid = ? and remove = 0"),
                                  {qlonglong(shown.id.id)});
    ASSERT_FALSE(meta.isEmpty());
    const QStringList before = state();
    const auto filesBefore = libraryFiles();

    SelectionList none;
    // File removal is requested on purpose: the files must stay even so, because the other folder
    // still shows the version.
    auto* cmd = new RemoveVersionCommand(select({copy}), true, false, true, none);
    cmd->finalize();
    ASSERT_TRUE(Commander::instance()->push(cmd));
    QStringList expected = before;
    // Container rows appear in state() as lines that start with "C|" and the hid. The closing bar
    // keeps hid 12 from matching the line of hid 120.
    const QString copyRow = QStringLiteral("C|%1|").arg(copyHid.toULongLong());
    int at = 0;
    while (at < expected.size() && !expected[at].startsWith(copyRow))
        ++at;
    // The loop ends at the list's size when no line matches, and removeAt() needs a valid index,
    // so the test stops here in that case.
    ASSERT_LT(at, expected.size());
    expected.removeAt(at);
    EXPECT_EQ(state(), expected) << "only the copy's row goes";
    EXPECT_EQ(one("select remove from Version where id = ?", {qlonglong(shown.id.id)}).toInt(), 0);
    EXPECT_EQ(rows(QStringLiteral("select hid from metaDb.Browse where childid = ? and remove = 0"),
                   {qlonglong(shown.id.id)}),
              meta);
    EXPECT_EQ(item(QStringLiteral("IMG_0001.jpg")).hid, shown.hid);
    EXPECT_EQ(libraryFiles(), filesBefore);
    Commander::instance()->undo();
    EXPECT_EQ(state(), before);
}

} // namespace
