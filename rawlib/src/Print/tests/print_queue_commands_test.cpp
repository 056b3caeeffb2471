// Print queue commands on a command stack with a temporary trash: new, delete, rename and
// duplicate with undo and redo; files come back byte-identical, free names count on, the
// built-in queue's name is no obstacle, and a renamed queue's new file exists before its old
// one goes.
#include "PrintFixture.h"

#include "Print/FilePrintBatch.h"
#include "Print/PrintQueueCommands.h"

#include <QDirIterator>
#include <QStandardPaths>

namespace {

// Drives the queue commands through a real undo stack and compares two records that must agree:
// the queues in globals->printQueues and the .queue files in the layouts folder. Setup goes
// through saved(), which writes and registers a queue without a command, so undo() reaches only
// what the test itself pushed. names() keeps the order of the list, while files() comes sorted by
// name, so the expected lists of the two can differ in order.
class PrintCommands : public PrintTest
{
protected:
    // Saves before registering, so the queue has a file that commands taking a path can work on.
    // The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a
    // value.
    PrintQueue* saved(const QString& name, int dpi = 300)
    {
        auto* q = new PrintQueue(BString(name));
        q->setName(BString(name));
        q->dpi = dpi;
        EXPECT_TRUE(q->saveQueue());
        globals->printQueues->append(q);
        return q;
    }
    QStringList names() const
    {
        QStringList n;
        for (PrintQueue* q : *globals->printQueues)
            n << q->name();
        return n;
    }
    // Hidden files are listed too, so a leftover dot file from a save would break the exact
    // comparisons; folders are left out.
    QStringList files() const { return QDir(layouts()).entryList(QDir::Files | QDir::Hidden); }
    // The home trash of the freedesktop layout, below the user's data folder.
    static QString trash() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files"; }

    BUndoStack stack;
};

// The built-in print queue as the built-in queues' code will make it (answering isOnHeap false).
class BuiltIn : public FilePrintBatch
{
};

} // namespace

TEST_F(PrintCommands, ANewQueueTakesTheFirstFreeNameAndComesBackFromTheTrash)
{
    saved("Cards");
    saved("Cards_1");
    auto* q = new PrintQueue(BString("Cards"));
    q->dpi = 600;
    // Cards and Cards_1 are both taken, so the count goes on to Cards_2.
    ASSERT_TRUE(stack.push(new NewPrintQueueCommand(q)));
    EXPECT_EQ(q->name(), QStringLiteral("Cards_2"));
    EXPECT_EQ(q->names(), QStringList({"Cards_2", "Cards_2", "Cards_2"}));
    EXPECT_EQ(names(), QStringList({"Cards", "Cards_1", "Cards_2"}));
    const QString file = layouts() + "/Cards_2.queue";
    const QByteArray content = bytes(file);
    ASSERT_FALSE(content.isEmpty());

    stack.undo();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(names(), QStringList({"Cards", "Cards_1"}));
    EXPECT_EQ(QDir(trash()).entryList(QDir::Files), QStringList{"Cards_2.queue"});
    stack.redo();
    EXPECT_EQ(bytes(file), content);
    ASSERT_EQ(names(), QStringList({"Cards", "Cards_1", "Cards_2"}));
    // Taken from the list again, not through q: after undo and redo the entry need not be the same
    // object.
    PrintQueue* back = globals->printQueues->last();
    EXPECT_EQ(back->dpi, 600) << "the saved settings return";
    EXPECT_TRUE(back->paused);
    EXPECT_EQ(back->totalCount(), 0);
    // A second round shows that redo left the trash ready to take the same file name again.
    stack.undo();
    stack.redo();
    EXPECT_EQ(bytes(file), content);
    EXPECT_TRUE(QDir(trash()).entryList(QDir::Files).isEmpty());
}

TEST_F(PrintCommands, AFileNobodyRegisteredIsNeverOverwritten)
{
    // This file is on disk but not in the list, so a search for free names in the list alone would
    // settle on Orphan and overwrite it.
    ASSERT_TRUE(write(layouts() + "/Orphan.queue", "[queue]\nname-en=Orphan\ndpi=150\n"));
    auto* q = new PrintQueue(BString("Orphan"));
    stack.push(new NewPrintQueueCommand(q));
    EXPECT_EQ(q->name(), QStringLiteral("Orphan_1"));
    EXPECT_EQ(bytes(layouts() + "/Orphan.queue"), QByteArray("[queue]\nname-en=Orphan\ndpi=150\n"));
}

TEST_F(PrintCommands, DeletingQueuesMovesTheirFilesToTheTrashAndUndoBringsThemBack)
{
    saved("Keep");
    saved("One", 100);
    saved("Two", 200);
    const QByteArray one = bytes(layouts() + "/One.queue");
    const QByteArray two = bytes(layouts() + "/Two.queue");
    // The paths are given in the reverse of the list order, so the order after undo shows which of
    // the two it follows.
    ASSERT_TRUE(stack.push(new DeletePrintQueueCommand({layouts() + "/Two.queue", layouts() + "/One.queue"})));
    EXPECT_EQ(names(), QStringList({"Keep"}));
    EXPECT_EQ(files(), QStringList({"Keep.queue"}));
    stack.undo();
    EXPECT_EQ(names(), QStringList({"Keep", "Two", "One"})) << "appended in the order of the files";
    EXPECT_EQ(bytes(layouts() + "/One.queue"), one);
    EXPECT_EQ(bytes(layouts() + "/Two.queue"), two);
    // Index 2 is One with 100 dpi; had the old order come back, Two with 200 would stand here.
    EXPECT_EQ(globals->printQueues->at(2)->dpi, 100);
    stack.redo();
    EXPECT_EQ(names(), QStringList({"Keep"}));
    stack.undo();
    EXPECT_EQ(bytes(layouts() + "/One.queue"), one);
    EXPECT_EQ(names().size(), 3);
}

TEST_F(PrintCommands, AQueueWhoseFileIsMissingStaysOnDelete)
{
    PrintQueue* q = saved("Ghost");
    // The queue stays registered while its file is gone, so the delete has nothing to move to the
    // trash.
    ASSERT_TRUE(QFile::remove(q->storedFilename()));
    stack.push(new DeletePrintQueueCommand({layouts() + "/Ghost.queue"}));
    EXPECT_EQ(names(), QStringList({"Ghost"}));
}

TEST_F(PrintCommands, RenamesTakeAFreeNameAndWriteTheNewFileFirst)
{
    PrintQueue* a = saved("A", 150);
    saved("B");
    auto* builtIn = new BuiltIn;
    builtIn->setName(BString("Print"));
    globals->printQueues->append(builtIn);

    // To its own name: kept and rewritten.
    ASSERT_TRUE(write(layouts() + "/A.queue", "[queue]\nname-en=A\ndpi=150\nold=1\n"));
    stack.push(new RenamePrintQueueCommand(a, "A"));
    EXPECT_EQ(a->name(), QStringLiteral("A"));
    const QByteArray own = bytes(layouts() + "/A.queue");
    EXPECT_TRUE(QFile::exists(layouts() + "/A.queue"));
    EXPECT_TRUE(own.contains("name-en=A\n")) << own.toStdString();
    EXPECT_TRUE(own.contains("dpi=150")) << own.toStdString();
    // The planted file already has the right name and dpi, so only the loss of its extra line
    // proves that it was rewritten.
    EXPECT_FALSE(own.contains("old=1"));
    EXPECT_EQ(files(), QStringList({"A.queue", "B.queue"}));
    // To another queue's name: "_1".
    stack.push(new RenamePrintQueueCommand(a, "B"));
    EXPECT_EQ(a->name(), QStringLiteral("B_1"));
    EXPECT_EQ(files(), QStringList({"B.queue", "B_1.queue"}));
    // To the name only the built-in queue bears: as wanted.
    stack.push(new RenamePrintQueueCommand(a, "Print"));
    EXPECT_EQ(a->name(), QStringLiteral("Print"));
    EXPECT_EQ(files(), QStringList({"B.queue", "Print.queue"}));
    const QByteArray printFile = bytes(layouts() + "/Print.queue");

    // Two undos step back through B_1 to A; the rename of A to itself stays on the stack.
    stack.undo();
    EXPECT_EQ(a->name(), QStringLiteral("B_1"));
    EXPECT_EQ(files(), QStringList({"B.queue", "B_1.queue"}));
    stack.undo();
    EXPECT_EQ(a->name(), QStringLiteral("A"));
    EXPECT_EQ(files(), QStringList({"A.queue", "B.queue"}));
    stack.redo();
    stack.redo();
    EXPECT_EQ(a->name(), QStringLiteral("Print"));
    EXPECT_EQ(bytes(layouts() + "/Print.queue"), printFile);
    EXPECT_EQ(a->dpi, 150);
    // Leaves the list before it is deleted, or the list would keep a dangling pointer.
    globals->printQueues->removeAll(builtIn);
    delete builtIn;
}

TEST_F(PrintCommands, ARenameThatCannotWriteKeepsTheOldFileAndName)
{
    PrintQueue* a = saved("Safe");
    const QByteArray before = bytes(layouts() + "/Safe.queue");
    // A folder where the new file would go: the save fails.
    ASSERT_TRUE(QDir().mkpath(layouts() + "/Blocked.queue.new"));
    // The inner folder keeps the blocking one from being empty, so it can be neither simply
    // removed nor replaced by a file.
    ASSERT_TRUE(QDir().mkpath(layouts() + "/Blocked.queue.new/x"));
    EXPECT_FALSE(stack.push(new RenamePrintQueueCommand(a, "Blocked")));
    EXPECT_EQ(a->name(), QStringLiteral("Safe"));
    EXPECT_EQ(bytes(layouts() + "/Safe.queue"), before);
}

TEST_F(PrintCommands, DuplicatesAreNamedCopyAndHaveNoHotkey)
{
    PrintQueue* src = saved("Proofs", 240);
    src->hotkey = QKeySequence(QStringLiteral("Ctrl+P"));
    // saved() wrote the file before the hotkey was set. The command is given a path, so without
    // this second save the source file would hold no hotkey to drop.
    src->saveQueue();
    const QString source = layouts() + "/Proofs.queue";
    stack.push(new DuplicatePrintQueueCommand(source));
    stack.push(new DuplicatePrintQueueCommand(source));
    EXPECT_EQ(names(), QStringList({"Proofs", "Proofs copy", "Proofs copy_1"}));
    for (int i : {1, 2}) {
        PrintQueue* copy = globals->printQueues->at(i);
        EXPECT_TRUE(copy->hotkey.isEmpty());
        EXPECT_EQ(copy->dpi, 240);
        EXPECT_EQ(copy->names(), QStringList({copy->name(), copy->name(), copy->name()}));
    }
    stack.undo();
    EXPECT_EQ(names(), QStringList({"Proofs", "Proofs copy"}));
    EXPECT_FALSE(QFileInfo::exists(layouts() + "/Proofs copy_1.queue"));
    stack.redo();
    EXPECT_EQ(names(), QStringList({"Proofs", "Proofs copy", "Proofs copy_1"}));
    EXPECT_TRUE(QFileInfo::exists(layouts() + "/Proofs copy_1.queue"));
}

LMV_XDG_SANDBOX_MAIN
