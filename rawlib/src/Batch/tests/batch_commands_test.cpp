// The queue commands on the undo stack, with the trash under the test's own XDG folders: unique
// names that also avoid stray files, renames, deletion of a set with a missing file, and
// duplicates, each undone and redone.
#include "BatchFixture.h"

#include "Batch/BatchQueueCommands.h"
#include "Batch/QueueServices.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Fixture that puts queues into the two places a command must keep in step: the registered list,
// read by names(), and the batch files on disk, read by files(). Tests mostly push commands on the
// stack and compare both views after push, undo and redo; where the success of a single step
// matters they call undo() or redo() on the command itself and check the returned bool.
class BatchCommands : public BatchTest
{
protected:
    // A registered queue with its file written.
    BatchQueue* queue(const QString& name)
    {
        auto* q = new BatchQueue(BString(name));
        q->setName(BString(name));
        // The source folder keeps the first name and no rename changes it, so a file read back
        // tells whose configuration it holds: queue A renamed to B_1 still stores /from/A.
        q->srcdir = BString(QStringLiteral("/from/") + name);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so works
        // only in void functions. The file has to exist before the rename and delete tests start
        // from it.
        EXPECT_TRUE(q->saveQueue());
        globals->addBatchQueue(q);
        return q;
    }
    QStringList names() const
    {
        // Kept in list order, which is part of what the tests check: a queue restored by undo
        // comes back at the end.
        QStringList result;
        for (BatchQueue* q : *globals->batchQueues)
            result << q->name();
        return result;
    }
    QStringList files() const
    {
        // Sorted by name, so the result does not depend on the folder's own order and can be
        // compared with a literal list. The pattern and QDir::Files keep out the folders named
        // *.new.tmp that a test puts in the way of a write.
        return QDir(batches()).entryList({QStringLiteral("*.batch")}, QDir::Files, QDir::Name);
    }
    static QString file(const QString& name) { return BatchQueue::buildFilename(name); }

    BUndoStack stack;
};

} // namespace

TEST_F(BatchCommands, NewQueueGetsAFreeNameAndComesBackFromTheTrash)
{
    queue(QStringLiteral("new queue"));
    queue(QStringLiteral("new queue_1"));
    // Names are tried in turn: "new queue" and "new queue_1" belong to registered queues, "new
    // queue_2" only to this file, so the new queue has to end at "new queue_3".
    ASSERT_TRUE(write(file(QStringLiteral("new queue_2")), "[batch]\nname-en=stray\n"));
    const QByteArray stray = bytes(file(QStringLiteral("new queue_2")));

    // Neither registered nor saved here: the command must do both, with the name it settles on.
    auto* q = new BatchQueue(BString("new queue"));
    ASSERT_TRUE(stack.push(new NewBatchQueueCommand(q)));
    EXPECT_EQ(q->name(), QStringLiteral("new queue_3")) << "an unregistered file is taken too";
    EXPECT_EQ(q->names(), QStringList({"new queue_3", "new queue_3", "new queue_3"}));
    EXPECT_EQ(bytes(file(QStringLiteral("new queue_2"))), stray);
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("new queue_3"))));
    EXPECT_EQ(names(), QStringList({"new queue", "new queue_1", "new queue_3"}));

    ASSERT_TRUE(stack.canUndo());
    stack.undo();
    EXPECT_EQ(names(), QStringList({"new queue", "new queue_1"}));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("new queue_3"))));
    stack.redo();
    EXPECT_EQ(names(), QStringList({"new queue", "new queue_1", "new queue_3"}));
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("new queue_3"))));
}

TEST_F(BatchCommands, RenamesMakeTheNameUniqueAndReplaceTheFile)
{
    // With A and B registered, B is taken and gets a suffix, A's own name is no clash with itself,
    // and b is free because names are compared with their case. The last name gets a suffix
    // although no queue here has it.
    const struct {
        const char* to;
        const char* expected;
    } cases[] = {{"B", "B_1"}, {"A", "A"}, {"b", "b"}, {"dont name me this", "dont name me this_1"}};
    for (const auto& c : cases) {
        BatchQueue* a = queue(QStringLiteral("A"));
        queue(QStringLiteral("B"));
        auto* cmd = new RenameBatchQueueCommand(a, QLatin1String(c.to));
        ASSERT_TRUE(stack.push(cmd)) << c.to;
        const QString expected = QLatin1String(c.expected);
        EXPECT_EQ(a->name(), expected) << c.to;
        EXPECT_TRUE(QFileInfo::exists(file(expected))) << c.to;
        // The old file goes unless the name stayed A, when old and new file are the same one.
        EXPECT_EQ(QFileInfo::exists(file(QStringLiteral("A"))), expected == QLatin1String("A")) << c.to;
        std::unique_ptr<BatchQueue> stored(BatchQueue::loadQueue(file(expected)));
        EXPECT_EQ(stored->name(), expected) << c.to;
        EXPECT_EQ(stored->srcdir.toQString(), QStringLiteral("/from/A")) << "the queue's own configuration";

        stack.undo();
        EXPECT_EQ(a->name(), QStringLiteral("A")) << c.to;
        EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("A"))));
        EXPECT_EQ(QFileInfo::exists(file(expected)), expected == QLatin1String("A")) << c.to;
        stack.redo();
        EXPECT_EQ(a->name(), expected) << c.to;
        EXPECT_TRUE(QFileInfo::exists(file(expected))) << c.to;
        // The commands belong to queues that TearDown deletes, so the stack is emptied first.
        // Folder and list are then set up anew, otherwise the files and names of this case would
        // count as taken in the next.
        stack.clear();
        TearDown();
        QDir(batches()).removeRecursively();
        SetUp();
    }
}

TEST_F(BatchCommands, UndoOfARenameFailsWhenTheQueueMovedOn)
{
    BatchQueue* a = queue(QStringLiteral("A"));
    // The constructors carry out the rename, so no push is needed: A becomes B, then C. Undoing
    // out of order must fail, since the first command looks for the queue under B.
    RenameBatchQueueCommand first(a, QStringLiteral("B"));
    RenameBatchQueueCommand second(a, QStringLiteral("C"));
    EXPECT_FALSE(first.undo()) << "no queue has the file of B any more";
    EXPECT_EQ(a->name(), QStringLiteral("C"));
    EXPECT_TRUE(second.undo());
    EXPECT_EQ(a->name(), QStringLiteral("B"));
}

// Undo and redo act on the command's own queue: a name another queue took meanwhile (a rename in
// the settings dialog makes no undo step) is refused, and no file another queue uses goes.
TEST_F(BatchCommands, UndoAndRedoOfARenameNeverTouchAnotherQueuesFile)
{
    BatchQueue* alpha = queue(QStringLiteral("Alpha"));
    BatchQueue* gamma = queue(QStringLiteral("Gamma"));
    ASSERT_TRUE(stack.push(new RenameBatchQueueCommand(alpha, QStringLiteral("Beta"))));
    { RenameBatchQueueCommand dialog(gamma, QStringLiteral("Alpha")); }
    ASSERT_EQ(gamma->name(), QStringLiteral("Alpha"));
    const QByteArray gammas = bytes(file(QStringLiteral("Alpha")));

    stack.undo();
    // A refused undo leaves the index at 1, so the step stays on the stack and can be tried again
    // once the name is free.
    EXPECT_EQ(stack.index(), 1) << "the undo is refused";
    EXPECT_EQ(alpha->name(), QStringLiteral("Beta"));
    EXPECT_EQ(names(), QStringList({"Beta", "Alpha"}));
    EXPECT_EQ(bytes(file(QStringLiteral("Alpha"))), gammas) << "the other queue's file is as it was";
    EXPECT_EQ(files(), QStringList({"Alpha.batch", "Beta.batch"}));

    // Its name free again, the undo goes through and leaves the other queue's file alone.
    { RenameBatchQueueCommand dialog(gamma, QStringLiteral("Delta")); }
    stack.undo();
    EXPECT_EQ(stack.index(), 0);
    EXPECT_EQ(alpha->name(), QStringLiteral("Alpha"));
    EXPECT_EQ(names(), QStringList({"Alpha", "Delta"}));
    EXPECT_EQ(files(), QStringList({"Alpha.batch", "Delta.batch"}));
    std::unique_ptr<BatchQueue> stored(BatchQueue::loadQueue(file(QStringLiteral("Alpha"))));
    // Gamma's file would hold /from/Gamma, so this shows that Alpha.batch was written from alpha
    // itself.
    EXPECT_EQ(stored->srcdir.toQString(), QStringLiteral("/from/Alpha"));

    // A redo whose target another queue took is refused the same way.
    { RenameBatchQueueCommand dialog(gamma, QStringLiteral("Beta")); }
    const QByteArray betas = bytes(file(QStringLiteral("Beta")));
    stack.redo();
    EXPECT_EQ(stack.index(), 0) << "the redo is refused";
    EXPECT_EQ(alpha->name(), QStringLiteral("Alpha"));
    EXPECT_EQ(bytes(file(QStringLiteral("Beta"))), betas);
    EXPECT_EQ(names(), QStringList({"Alpha", "Beta"}));
    EXPECT_EQ(files(), QStringList({"Alpha.batch", "Beta.batch"}));
}

// The undo of a duplicate removes its own copy only: a queue that took the copy's name after the
// copy was renamed stays, with its file.
TEST_F(BatchCommands, UndoOfADuplicateNeverRemovesAnotherQueue)
{
    queue(QStringLiteral("Web"));
    BatchQueue* other = queue(QStringLiteral("Other"));
    auto* cmd = new DuplicateBatchQueueCommand(file(QStringLiteral("Web")));
    ASSERT_TRUE(stack.push(cmd));
    BatchQueue* copy = globals->batchQueues->last();
    ASSERT_EQ(copy->name(), QStringLiteral("Web copy"));
    { RenameBatchQueueCommand dialog(copy, QStringLiteral("Kept")); }
    { RenameBatchQueueCommand dialog(other, QStringLiteral("Web copy")); }
    // Now the name the command gave its copy belongs to the queue that began as Other. An undo
    // that went by name or file alone would delete that one.
    const QByteArray others = bytes(file(QStringLiteral("Web copy")));
    stack.undo();
    EXPECT_EQ(stack.index(), 1) << "the copy moved on: the undo is refused";
    EXPECT_EQ(names(), QStringList({"Web", "Web copy", "Kept"}));
    EXPECT_EQ(bytes(file(QStringLiteral("Web copy"))), others);
    // A space sorts before a dot, which puts "Web copy.batch" ahead of "Web.batch".
    EXPECT_EQ(files(), QStringList({"Kept.batch", "Web copy.batch", "Web.batch"}));
}

// A rename whose new file cannot be written keeps the old file and name; so do undo and redo.
TEST_F(BatchCommands, ARenameThatCannotWriteKeepsTheOldFile)
{
    BatchQueue* a = queue(QStringLiteral("A"));
    const QByteArray old = bytes(file(QStringLiteral("A")));
    // The store cannot create its temporary file where a folder stands.
    auto block = [&](const QString& name) { return QDir().mkpath(file(name) + QStringLiteral(".new.tmp")); };
    auto unblock = [&](const QString& name) { return QDir(file(name) + QStringLiteral(".new.tmp")).removeRecursively(); };
    ASSERT_TRUE(block(QStringLiteral("C")));
    // A command that fails makes no step: after the next, successful push the index is 1, not 2.
    EXPECT_FALSE(stack.push(new RenameBatchQueueCommand(a, QStringLiteral("C"))));
    EXPECT_EQ(a->name(), QStringLiteral("A"));
    EXPECT_EQ(bytes(file(QStringLiteral("A"))), old);
    EXPECT_EQ(files(), QStringList({"A.batch"}));
    ASSERT_TRUE(unblock(QStringLiteral("C")));

    ASSERT_TRUE(stack.push(new RenameBatchQueueCommand(a, QStringLiteral("C"))));
    const QByteArray renamed = bytes(file(QStringLiteral("C")));
    // The undo has to write A.batch before C.batch may go, so blocking A's temporary file makes it
    // fail with C.batch untouched.
    ASSERT_TRUE(block(QStringLiteral("A")));
    stack.undo();
    EXPECT_EQ(stack.index(), 1) << "the undo failed";
    EXPECT_EQ(a->name(), QStringLiteral("C"));
    EXPECT_EQ(bytes(file(QStringLiteral("C"))), renamed);
    ASSERT_TRUE(unblock(QStringLiteral("A")));
    stack.undo();
    EXPECT_EQ(a->name(), QStringLiteral("A"));
    EXPECT_EQ(files(), QStringList({"A.batch"}));
    ASSERT_TRUE(block(QStringLiteral("C")));
    stack.redo();
    EXPECT_EQ(a->name(), QStringLiteral("A"));
    EXPECT_FALSE(bytes(file(QStringLiteral("A"))).isEmpty());
    EXPECT_EQ(files(), QStringList({"A.batch"}));
}

TEST_F(BatchCommands, DeleteSkipsMissingFilesAndRestoresTheOthers)
{
    queue(QStringLiteral("Web"));
    queue(QStringLiteral("Print"));
    const QByteArray before = bytes(file(QStringLiteral("Web")));
    // The second file exists neither on disk nor in the list. It is skipped and the command still
    // counts as done, so Web goes.
    ASSERT_TRUE(stack.push(new DeleteBatchQueueCommand({file(QStringLiteral("Web")), file(QStringLiteral("Gone"))})));
    EXPECT_EQ(names(), QStringList({"Print"}));
    EXPECT_EQ(files(), QStringList({"Print.batch"}));

    stack.undo();
    // Web was first before; a restored queue is appended instead of going back to its old place.
    EXPECT_EQ(names(), QStringList({"Print", "Web"}));
    EXPECT_EQ(bytes(file(QStringLiteral("Web"))), before);
    EXPECT_EQ(globals->batchQueues->last()->srcdir.toQString(), QStringLiteral("/from/Web"));

    stack.redo();
    EXPECT_EQ(names(), QStringList({"Print"}));
    EXPECT_EQ(files(), QStringList({"Print.batch"}));
}

TEST_F(BatchCommands, DuplicateMakesACopyThatUndoAndRedoFollow)
{
    BatchQueue* web = queue(QStringLiteral("Web"));
    // Saved with the queue below, because the duplicate is made from the file: the copy must drop
    // this shortcut both in memory and in its own file.
    web->hotkey = QKeySequence(QStringLiteral("Ctrl+W"));
    ASSERT_TRUE(web->saveQueue());
    // A stray file of the copy's name is nobody's to overwrite.
    ASSERT_TRUE(write(file(QStringLiteral("Web copy")), "[batch]\nname-en=stray\n"));
    const QByteArray stray = bytes(file(QStringLiteral("Web copy")));

    auto* cmd = new DuplicateBatchQueueCommand(file(QStringLiteral("Web")));
    ASSERT_TRUE(stack.push(cmd));
    EXPECT_EQ(names(), QStringList({"Web", "Web copy_1"}));
    BatchQueue* copy = globals->batchQueues->last();
    EXPECT_EQ(copy->names(), QStringList({"Web copy_1", "Web copy_1", "Web copy_1"}));
    EXPECT_TRUE(copy->hotkey.isEmpty());
    EXPECT_EQ(copy->shortcutId, 0);
    EXPECT_EQ(copy->srcdir.toQString(), QStringLiteral("/from/Web"));
    EXPECT_EQ(bytes(file(QStringLiteral("Web copy"))), stray);
    std::unique_ptr<BatchQueue> stored(BatchQueue::loadQueue(file(QStringLiteral("Web copy_1"))));
    EXPECT_EQ(stored->name(), QStringLiteral("Web copy_1"));
    EXPECT_TRUE(stored->hotkey.isEmpty());

    stack.undo();
    EXPECT_EQ(names(), QStringList({"Web"}));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("Web copy_1"))));
    stack.redo();
    EXPECT_EQ(names(), QStringList({"Web", "Web copy_1"}));

    // Without its source a redo makes nothing.
    DeleteBatchQueueCommand deleteSource({file(QStringLiteral("Web"))});
    EXPECT_EQ(names(), QStringList({"Web copy_1"}));
    // Undo still works without the source, as it needs only the copy. The redo finds nothing to
    // copy and must leave neither a list entry nor a file.
    EXPECT_TRUE(cmd->undo());
    EXPECT_FALSE(cmd->redo());
    EXPECT_TRUE(names().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("Web copy_1"))));
}

TEST_F(BatchCommands, DuplicateOfAFileThatCannotBeCopiedFails)
{
    queue(QStringLiteral("Web"));
    const int before = globals->batchQueues->size();
    EXPECT_FALSE(stack.push(new DuplicateBatchQueueCommand(file(QStringLiteral("Nothing")))));
    EXPECT_EQ(globals->batchQueues->size(), before);
    EXPECT_EQ(files(), QStringList({"Web.batch"})) << "no copy read from an empty file";

    // The source registered but its file gone: the redo fails too.
    auto* cmd = new DuplicateBatchQueueCommand(file(QStringLiteral("Web")));
    ASSERT_TRUE(stack.push(cmd));
    stack.undo();
    EXPECT_FALSE(cmd->undo()) << "a second undo finds no copy to drop";
    EXPECT_EQ(names(), QStringList({"Web"}));
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("Web"))));
    EXPECT_FALSE(cmd->redo());
    EXPECT_EQ(names(), QStringList({"Web"}));
}

LMV_XDG_SANDBOX_MAIN

// A queue that could not be saved is named with its file where the user looks.
TEST_F(BatchCommands, AQueueNotSavedIsNamedWithItsFile)
{
    BatchQueue* web = queue(QStringLiteral("Web"));
    QueueServices::notSaved(web);
    // The notice does not block, so the call has returned while its box is still open. The box is
    // found among the application's widgets by its object name and closed, so that it does not
    // stay open for a later test.
    QStringList said;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->objectName() == QLatin1String("notStoredNotice")) {
            said << box->text();
            box->close();
        }
    ASSERT_EQ(said.size(), 1) << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("\"Web\""))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(file(QStringLiteral("Web")))) << said[0].toStdString();
}
