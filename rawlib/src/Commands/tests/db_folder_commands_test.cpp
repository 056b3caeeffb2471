// New, remove-empty and rename of catalogue folders over an imported library whose folders are
// real directories: after each push, undo and redo the folder rows are read by SQL and the
// directories listed with the digests of their files.
#include "Commands/DBFolderCommands.h"

#include "UI/Trees/DBModel.h"
#include "FolderCommandFixture.h"

#include <memory>
#include <vector>

namespace {
// The tree items told to show their folder again, with the folder's id.
QList<DbID>& refreshedItems()
{
    // Kept outside the fixture so that the capture-free lambda in pushRename can reach it. It
    // outlives each test, so pushRename empties it before it connects a new item.
    static QList<DbID> items;
    return items;
}
} // namespace

namespace {

// Each push helper builds one command, hands it to the Commander and reports a refusal in the form
// that command uses: a thrown int for new and remove, a false return for rename.
class DBFolders : public FolderCommands
{
protected:
    // The thrown value, 0 when the command was made and pushed.
    int pushNew(const DbID& parent, const QString& name, DBNewFolderCommand** made = nullptr)
    {
        // The try covers the constructor as well as push, so an int thrown by either becomes the
        // return value. A push that only returns false is recorded as a test failure, and the
        // method still returns 0.
        try {
            auto* cmd = new DBNewFolderCommand(parent, BString(name));
            cmd->setText(QStringLiteral("Create Folder (") + name + QLatin1Char(')'));
            // The pointer handed out is borrowed and is written before the push. Callers read it
            // only after they have seen 0 returned.
            if (made)
                *made = cmd;
            EXPECT_TRUE(Commander::instance()->push(cmd));
        } catch (int value) {
            return value;
        }
        return 0;
    }
    int pushRemove(const DbID& folder)
    {
        try {
            // The command needs the folder's id and the hid of its entry in the parent; entryOf()
            // looks the latter up while the folder is still live.
            auto* cmd = new DBRemoveEmptyFolderCommand(folder, entryOf(folder), BString());
            cmd->setText(QStringLiteral("Remove Empty Folder"));
            EXPECT_TRUE(Commander::instance()->push(cmd));
        } catch (int value) {
            return value;
        }
        return 0;
    }
    bool pushRename(const DbID& folder, const QString& name)
    {
        // Notes left by an earlier rename would otherwise satisfy the check that a failed rename
        // refreshes nothing.
        refreshedItems().clear();
        // A tree item over the folder; every time it shows its folder again it is noted.
        treeItems.emplace_back(new DBItem(folder, nullptr, nullptr));
        // The command gets a raw pointer and uses the item again on undo and redo, so the fixture
        // owns the item for the whole test instead of this call.
        DBItem* treeItem = treeItems.back().get();
        // Connected before the command is pushed, so a refresh that happens during the first run
        // is noted too.
        QObject::connect(treeItem, &DBItem::itemChanged,
                         [](DBItem* item) { refreshedItems() << item->containerId(); });
        auto* cmd = new DBRenameFolderCommand(folder, BString(name), treeItem, nullptr);
        // This text comes from the command's own constructor, whereas the two helpers above set
        // theirs with setText().
        EXPECT_EQ(cmd->text(), "Rename catalog folder to: " + name);
        // Returned without an expectation, because the tests of refused names need the false.
        return Commander::instance()->push(cmd);
    }
    std::vector<std::unique_ptr<DBItem>> treeItems;
    // The live folder below `parent` named `name`, by its Paths row.
    DbID childFolder(const DbID& parent, const QString& name)
    {
        // Only ContainerInfo's remove mark is tested, so a folder that was undone or removed is
        // not found. With no matching row the value converts to 0, and the tests see that as an id
        // that is not valid.
        return DbID(db, one("select i.id from ContainerInfo i join Paths p on p.id = i.pathID where i.parentID = ? "
                            "and p.nodeName = ? and i.remove = 0",
                            {qlonglong(parent.id), name})
                            .toULongLong());
    }
    QString lib() const { return library; }
};

// Three places have to agree after each step: the rows, the directory and the parent's children in
// memory. The directory is the exception on undo, where it stays while the other two let the
// folder go.
TEST_F(DBFolders, NewFolderMakesItsRowsAndDirectoryAndUndoRedoKeepIdsAndHid)
{
    const DbID parent = folderOf(lib());
    const QStringList before = folderRows();
    DBNewFolderCommand* cmd = nullptr;
    ASSERT_EQ(pushNew(parent, QStringLiteral("Shoot"), &cmd), 0);
    const DbID made = cmd->folderId();
    const HID hid = cmd->entryHid();
    ASSERT_TRUE(made.isValid());
    ASSERT_TRUE(hid.isValid());
    EXPECT_TRUE(QFileInfo(lib() + "/Shoot").isDir());
    EXPECT_EQ(childFolder(parent, "Shoot"), made);
    // Columns are joined with bars: parent 3 with new folder 9 would read "3|9|4|0|0|0".
    EXPECT_EQ(rows("select id, childID, type, isStack, userOrder, master from Container where hid = ? and remove = 0",
                   {qlonglong(hid.hid)}),
              QStringList({QString::number(parent.id) + "|" + QString::number(made.id) + "|4|0|0|0"}));
    // The second column is a comparison made in SQL, so its 1 means that the new path row hangs
    // below the parent's path row; it is not an id. The three zeros are open, topItemID and
    // reference.
    EXPECT_EQ(rows("select p.nodeName, p.parentID = (select pathID from ContainerInfo where id = ?), i.open, "
                   "i.topItemID, i.reference from ContainerInfo i join Paths p on p.id = i.pathID where i.id = ?",
                   {qlonglong(parent.id), qlonglong(made.id)}),
              QStringList({"Shoot|1|0|0|0"}));
    EXPECT_TRUE(childrenInMemory(parent).contains(made.id));
    const QStringList after = folderRows();

    ASSERT_TRUE(undo());
    EXPECT_TRUE(QFileInfo(lib() + "/Shoot").isDir()) << "undo leaves the directory";
    EXPECT_FALSE(childFolder(parent, "Shoot").isValid());
    EXPECT_FALSE(childrenInMemory(parent).contains(made.id));
    // Undo marks the rows and keeps them, which is what lets redo bring back the same id and hid.
    EXPECT_EQ(one("select remove from Container where hid = ?", {qlonglong(hid.hid)}).toInt(), 1);
    EXPECT_EQ(one("select remove from ContainerInfo where id = ?", {qlonglong(made.id)}).toInt(), 1);
    // The directory is still there from the first run, so redo has to accept one that already
    // exists.
    ASSERT_TRUE(redo());
    EXPECT_EQ(folderRows(), after) << "the same id, hid and path row come back";
    EXPECT_TRUE(childrenInMemory(parent).contains(made.id));
    // Guards the comparison after redo: if folderRows() did not show the new folder, both lists
    // would be equal and that check would prove nothing.
    EXPECT_NE(before, after);
}

TEST_F(DBFolders, AParentWithAReferencedTargetGivesTheChildATargetAndBothDirectories)
{
    const DbID parent = folderOf(lib() + "/ref");
    const QString targetDir = dir.path() + "/elsewhere";
    const DbID target = folderOf(targetDir);
    // A reference holds the id of a Paths row and not that of a folder, hence pathID is read here.
    const QVariant targetPath = one("select pathID from ContainerInfo where id = ?", {qlonglong(target.id)});
    ASSERT_TRUE(exec(QStringLiteral("update ContainerInfo set reference = %1 where id = %2")
                         .arg(targetPath.toULongLong())
                         .arg(parent.id)));
    {
        // The SQL update goes past the loaded asset, so the same value is set in memory by hand.
        // The block releases the data lock before the command runs.
        AssetPtr<ContainerAsset> c = containerAsset(parent);
        QMutexLocker lock(c->dataLock());
        c->item.reference = DbID(db, targetPath.toULongLong());
    }
    DBNewFolderCommand* cmd = nullptr;
    ASSERT_EQ(pushNew(parent, QStringLiteral("Day 1"), &cmd), 0);
    EXPECT_TRUE(QFileInfo(lib() + "/ref/Day 1").isDir());
    EXPECT_TRUE(QFileInfo(targetDir + "/Day 1").isDir());
    // The join goes through reference and not pathID, so it reads the child's target. With a
    // target path row of 12 the result is "Day 1@12": a path row of its own, below the parent's
    // target.
    EXPECT_EQ(one("select p.nodeName || '@' || p.parentID from ContainerInfo i join Paths p on p.id = i.reference "
                  "where i.id = ?",
                  {qlonglong(cmd->folderId().id)})
                  .toString(),
              "Day 1@" + targetPath.toString());
}

TEST_F(DBFolders, AnExistingNameInTheSameCaseIsRefusedAnotherCaseIsAFolderOfItsOwn)
{
    const DbID parent = folderOf(lib());
    folderOf(lib() + "/Shoot");
    const QStringList before = folderRows();
    LogCapture log;
    EXPECT_EQ(pushNew(parent, QStringLiteral("Shoot")), 1);
    EXPECT_TRUE(log.lines().contains("Invalid duplicate name when creating new folder"));
    EXPECT_EQ(folderRows(), before);
    // The refused command leaves no step behind, and making the folders with folderOf() added none
    // either.
    EXPECT_EQ(Commander::instance()->count(), 0);
    ASSERT_EQ(pushNew(parent, QStringLiteral("shoot")), 0);
    EXPECT_TRUE(childFolder(parent, "shoot").isValid());
    EXPECT_TRUE(QFileInfo(lib() + "/shoot").isDir());
}

TEST_F(DBFolders, ANameThatIsNotOnePathComponentMakesNothingAndSaysWhy)
{
    // A parent one level below the library, so that "../x" would resolve to a directory x in the
    // library itself.
    const DbID parent = folderOf(lib() + "/ref");
    const QStringList rowsBefore = folderRows();
    const auto treeBefore = everything();
    // The last name is put together from pieces because a plain literal would end at its null
    // character and arrive as "a".
    const QList<QPair<QString, QString>> cases{
        {"../x", "A folder name cannot contain \"/\"."},
        {"a/b", "A folder name cannot contain \"/\"."},
        {".", "\".\" cannot be a folder name."},
        {"..", "\"..\" cannot be a folder name."},
        {QString("a") + QChar(0) + "b", "A folder name cannot contain a null character."},
    };
    for (const auto& c : cases) {
        // A fresh capture for each name: the first two cases expect the same message, and a shared
        // log would let the first one's line pass for the second.
        LogCapture log;
        EXPECT_EQ(pushNew(parent, c.first), 1) << c.first.toStdString();
        EXPECT_TRUE(log.lines().join('\n').contains(c.second)) << c.first.toStdString();
        EXPECT_EQ(folderRows(), rowsBefore) << c.first.toStdString();
        EXPECT_EQ(everything(), treeBefore) << c.first.toStdString();
    }
}

TEST_F(DBFolders, RemovingAnEmptyFolderTakesItsDirectoryAndUndoBringsBothBack)
{
    const DbID parent = folderOf(lib());
    ASSERT_EQ(pushNew(parent, QStringLiteral("Empty")), 0);
    // Drops the step that made the folder, so the undo and redo calls below act on the removal
    // alone.
    Commander::instance()->clear();
    const DbID folder = childFolder(parent, "Empty");
    const HID hid = entryOf(folder);
    const QStringList before = folderRows();
    const auto treeBefore = everything();
    ASSERT_EQ(pushRemove(folder), 0);
    EXPECT_FALSE(QFileInfo::exists(lib() + "/Empty"));
    EXPECT_FALSE(childFolder(parent, "Empty").isValid());
    EXPECT_FALSE(childrenInMemory(parent).contains(folder.id));
    // The path row carries a mark of its own, read here through the folder's pathID, which is
    // still there because the folder's row is only marked.
    EXPECT_EQ(rows("select remove from Paths where id = (select pathID from ContainerInfo where id = ?)",
                   {qlonglong(folder.id)}),
              QStringList({"1"}));
    const QStringList after = folderRows();
    const auto treeAfter = everything();
    // The second round shows that an undo leaves a state from which the removal can be redone and
    // undone again.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(undo());
        EXPECT_EQ(folderRows(), before) << "same ids, hid and path row";
        EXPECT_EQ(everything(), treeBefore) << "the directory is made again";
        EXPECT_EQ(entryOf(folder), hid);
        EXPECT_TRUE(childrenInMemory(parent).contains(folder.id));
        ASSERT_TRUE(redo());
        EXPECT_EQ(folderRows(), after);
        EXPECT_EQ(everything(), treeAfter);
        EXPECT_FALSE(childrenInMemory(parent).contains(folder.id));
    }
}

TEST_F(DBFolders, ADirectoryHoldingAFileTheCatalogueDoesNotListStays)
{
    const DbID parent = folderOf(lib());
    ASSERT_EQ(pushNew(parent, QStringLiteral("Notes")), 0);
    Commander::instance()->clear();
    const DbID folder = childFolder(parent, "Notes");
    // Written straight to disk without an import, so the catalogue has no row for it and still
    // counts the folder as empty.
    QFile note(lib() + "/Notes/readme.txt");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("kept");
    note.close();
    const auto treeBefore = everything();
    ASSERT_EQ(pushRemove(folder), 0);
    EXPECT_FALSE(childFolder(parent, "Notes").isValid()) << "the catalogue folder goes";
    EXPECT_EQ(everything(), treeBefore) << "the directory and its file stay";
}

TEST_F(DBFolders, AFailingRemovalMarkChangesNothing)
{
    const DbID parent = folderOf(lib());
    const DbID folder = folderOf(lib() + "/Empty");
    const QStringList before = folderRows();
    const auto treeBefore = everything();
    // The other two marks are already made when this one fails, so unchanged rows below mean that
    // those were taken back.
    failUpdatesOf("Paths"); // the third of the three marks
    EXPECT_EQ(pushRemove(folder), 1);
    EXPECT_EQ(folderRows(), before);
    EXPECT_EQ(everything(), treeBefore);
    EXPECT_TRUE(childrenInMemory(parent).contains(folder.id));
    EXPECT_EQ(Commander::instance()->count(), 0);
}

TEST_F(DBFolders, RenameUndoRedoMoveDirectoryRowAndTheImagesBelow)
{
    const DbID parent = folderOf(lib());
    const DbID folder = folderOf(in());
    const SelectionRecord image = item(QStringLiteral("IMG_0001.jpg"));
    const QByteArray bytes = importfixture::digest(in() + "/IMG_0001.jpg");
    const auto files = libraryFiles();
    auto renamed = files;
    // Walks the keys of the untouched map while the copy changes. "in/IMG_0001.jpg" loses its
    // first three characters and becomes "Renamed/IMG_0001.jpg" with the same digest.
    for (const QString& name : files.keys())
        if (name.startsWith("in/"))
            renamed.insert("Renamed/" + name.mid(3), renamed.take(name));
    const QString nodeSql = QStringLiteral("select p.nodeName from ContainerInfo i join Paths p on p.id = i.pathID where i.id = ?");
    // Round 0 renames by the push and round 1 by redo, and both must pass the same checks. The
    // undo at the end of each round restores the start for the next.
    for (int round = 0; round < 2; ++round) {
        if (round == 0)
            ASSERT_TRUE(pushRename(folder, "Renamed"));
        else
            ASSERT_TRUE(redo());
        EXPECT_EQ(libraryFiles(), renamed) << round;
        EXPECT_FALSE(QFileInfo::exists(in())) << round;
        EXPECT_EQ(one(nodeSql, {qlonglong(folder.id)}).toString(), "Renamed") << round;
        EXPECT_EQ(masterPath(image), lib() + "/Renamed/IMG_0001.jpg") << round;
        EXPECT_EQ(importfixture::digest(masterPath(image)), bytes) << round << ": the image opens at its new path";
        // Looking the folder up by its new path must give the id it had before; another id would
        // mean that the rename had split it in two.
        EXPECT_EQ(folderOf(lib() + "/Renamed"), folder) << round << ": the new path finds the same folder";
        EXPECT_EQ(refreshedItems().last(), folder) << round << ": the tree item shows the new name";
        ASSERT_TRUE(undo());
        EXPECT_EQ(libraryFiles(), files) << round;
        EXPECT_EQ(one(nodeSql, {qlonglong(folder.id)}).toString(), "in") << round;
        EXPECT_EQ(masterPath(image), in() + "/IMG_0001.jpg") << round;
        EXPECT_EQ(importfixture::digest(masterPath(image)), bytes) << round;
    }
    EXPECT_TRUE(childrenInMemory(parent).contains(folder.id));
}

TEST_F(DBFolders, RenameOntoAnExistingNameOrWithABadNameChangesNothing)
{
    const DbID folder = folderOf(in());
    // Made on disk only, without folderOf(), so the clash with "taken" has to be found in the file
    // system and not in the folder rows.
    QDir().mkpath(lib() + "/taken");
    const QStringList before = folderRows();
    const auto treeBefore = everything();
    // "in" is the folder's present name, and the null string at the end stands for an empty entry.
    for (const QString& name : {QStringLiteral("in"), QStringLiteral("taken"), QStringLiteral("../out"),
                                QStringLiteral("a/b"), QStringLiteral(".."), QString()}) {
        EXPECT_FALSE(pushRename(folder, name)) << name.toStdString();
        EXPECT_EQ(folderRows(), before) << name.toStdString();
        EXPECT_EQ(everything(), treeBefore) << name.toStdString();
    }
    EXPECT_EQ(Commander::instance()->count(), 0);
}

TEST_F(DBFolders, ARenameWhosePathRowCannotBeWrittenPutsTheDirectoryBack)
{
    const DbID folder = folderOf(in());
    const SelectionRecord image = item(QStringLiteral("IMG_0002.jpg"));
    const QStringList before = folderRows();
    const auto treeBefore = everything();
    // With updates of Paths failing, the new name cannot be stored. Disk, rows and the path in
    // memory must then all agree on the old name, or the images below would no longer open.
    failUpdatesOf("Paths");
    EXPECT_FALSE(pushRename(folder, "Renamed"));
    // A tree item is told to show its folder again only when the rename has held.
    EXPECT_TRUE(refreshedItems().isEmpty());
    EXPECT_EQ(folderRows(), before);
    EXPECT_EQ(everything(), treeBefore) << "the directory has its old name again";
    EXPECT_EQ(masterPath(image), in() + "/IMG_0002.jpg") << "and so has the path in memory";
    EXPECT_EQ(folderOf(in()), folder);
}

} // namespace
