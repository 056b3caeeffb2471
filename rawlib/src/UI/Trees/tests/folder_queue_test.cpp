// The folder bookmarks and their "folders.txt": the line table, the saved form, and a save that
// cannot complete answering so and leaving the previous file whole.
#include "../../../../testsupport/FileSizeLimit.h"
#include "../../../../testsupport/Unprivileged.h"
#include "UI/Trees/FolderQueue.h"
#include "Globals/Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The fixture points the global state at a Globals of its own whose home is a temporary folder, so
// loading and saving the bookmarks touches only a "folders.txt" in there. Tests put text into that
// file with write(), load it, and compare either listed(), which shows the queues in memory, or
// read(), which shows the saved bytes. Because the queue list hangs on the swapped global pointer,
// TearDown empties it before putting the old pointer back.
class FolderQueues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so
        // both are static. The application is made once and stays for the later tests.
        static int argc = 1;
        static char name[] = "rawlib_folder_queue_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        saved = globals;
        owned.reset(new Globals);
        globals = owned.get();
        globals->userHome = BString(dir.path());
        globals->folderQueues = new QList<FolderQueue*>;
    }
    void TearDown() override
    {
        qDeleteAll(*globals->folderQueues);
        globals->folderQueues->clear();
        globals = saved;
    }
    void write(const QByteArray& text)
    {
        QFile f(dir.path() + "/folders.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray read()
    {
        QFile f(dir.path() + "/folders.txt");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // "path|name|hotkey" of every queue of the list.
    QStringList listed()
    {
        QStringList out;
        for (FolderQueue* q : *globals->folderQueues)
            out << q->folderPath + "|" + q->folderName + "|" + q->hotkey.toString(QKeySequence::PortableText);
        return out;
    }
    QTemporaryDir dir;
    Globals* saved = nullptr;
    std::unique_ptr<Globals> owned;
};

TEST_F(FolderQueues, LinesTakenAndSkipped)
{
    // A line counts only with exactly three fields between "|||", of which path and name are not
    // blank after trimming; the hotkey may be empty. So "/p/a|||/p/a" with two fields and the line
    // ending in "|||x" with four are both skipped.
    struct Case { QByteArray line; QStringList queues; } cases[] = {
        {"/p/a|||/p/a|||Ctrl+1\n", {"/p/a|/p/a|Ctrl+1"}},
        {"/p/a|||Pictures|||\n", {"/p/a|Pictures|"}},
        {"  /p/a  |||  Pics  |||   \n", {"/p/a|Pics|"}},
        {"/p/a|||/p/a\n", {}},
        {"/p/a|||/p/a|||Ctrl+1|||x\n", {}},
        {"|||name|||Ctrl+1\n", {}},
        {"/p/a|||   |||Ctrl+1\n", {}},
        {"", {}},
        {"/p/a|||A|||\n\n/p/b|||B|||Ctrl+Shift+F2\n", {"/p/a|A|", "/p/b|B|Ctrl+Shift+F2"}},
    };
    for (const Case& c : cases) {
        qDeleteAll(*globals->folderQueues);
        globals->folderQueues->clear();
        write(c.line);
        FolderQueue::loadAllQueues();
        EXPECT_EQ(listed(), c.queues) << c.line.toStdString();
        for (FolderQueue* q : *globals->folderQueues) {
            // A queue left in the loading state would save nothing later, so loading has to clear
            // the flag again.
            EXPECT_FALSE(q->loading);
            EXPECT_EQ(q->totalCount() + q->activeCount() + q->completedCount(), 0);
        }
    }
}

TEST_F(FolderQueues, NoFileLeavesTheListAndLoadingAppends)
{
    QString a = "/kept", b = "/kept";
    globals->folderQueues->append(new FolderQueue(a, b));
    FolderQueue::loadAllQueues();
    EXPECT_EQ(listed(), QStringList{"/kept|/kept|"});
    write("/p/b|||B|||\n");
    FolderQueue::loadAllQueues();
    EXPECT_EQ(listed(), (QStringList{"/kept|/kept|", "/p/b|B|"}));
}

TEST_F(FolderQueues, SavingWritesPathNameAndPortableHotkeyInListOrder)
{
    // The padded path and the broken line show that saving writes from the list and not from the
    // old text: neither the blanks nor the bad line come back.
    write("  /p/b |||B|||Ctrl+2\nbroken line\n/p/a|||A|||\n");
    FolderQueue::loadAllQueues();
    QString c = "/p/c", d = "/p/c";
    auto* added = new FolderQueue(c, d);
    added->hotkey = QKeySequence(Qt::META | Qt::Key_3);
    globals->folderQueues->append(added);
    EXPECT_TRUE(added->saveQueue());
    EXPECT_EQ(read(), QByteArray("/p/b|||B|||Ctrl+2\n/p/a|||A|||\n/p/c|||/p/c|||Meta+3\n"));

    // A queue being loaded saves nothing.
    added->loading = true;
    // Taken out of the list first, so that a save which did run would lose the "/p/c" line and
    // show in the file.
    globals->folderQueues->removeLast();
    EXPECT_TRUE(added->saveQueue());
    EXPECT_EQ(read(), QByteArray("/p/b|||B|||Ctrl+2\n/p/a|||A|||\n/p/c|||/p/c|||Meta+3\n"));
    delete added;

    qDeleteAll(*globals->folderQueues);
    globals->folderQueues->clear();
    EXPECT_TRUE(FolderQueue::saveAllQueues());
    EXPECT_EQ(read(), QByteArray());
}

TEST_F(FolderQueues, ASaveThatCannotCompleteKeepsThePreviousFileWhole)
{
    write("/p/a|||A|||Ctrl+1\n");
    FolderQueue::loadAllQueues();
    QString b = "/p/b", c = "/p/b";
    globals->folderQueues->append(new FolderQueue(b, c));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // As a user whom the folder's mode binds, also when the test runs as root.
    const int saved = testsupport::runUnprivileged([] {
        auto* queue = globals->folderQueues->last();
        // Both answers travel in one exit value, 1 for the list and 2 for the bookmark, so 0 means
        // that both said they failed. The single | evaluates both sides, so the second save is
        // tried whatever the first one answers.
        return (FolderQueue::saveAllQueues() ? 1 : 0) | (queue->saveQueue() ? 2 : 0);
    }, {dir.path()});
    // Given back before any check can leave the test, since the temporary folder cannot be emptied
    // without write permission.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (saved == testsupport::kNoUnprivilegedUser)
        GTEST_SKIP() << "no unprivileged user to save as";
    EXPECT_EQ(saved, 0) << "neither the list's save nor the bookmark's answers that it saved";
    EXPECT_EQ(read(), QByteArray("/p/a|||A|||Ctrl+1\n"));
    // Hidden files are listed too, so a half-written temporary file left behind would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"folders.txt"});
}

// A disk that fills up in the middle of the save: the old bookmarks stay as they were.
TEST_F(FolderQueues, ASaveThatRunsOutOfSpaceKeepsThePreviousFileWhole)
{
    write("/p/a|||A|||Ctrl+1\n");
    FolderQueue::loadAllQueues();
    // Each line holds the path twice and takes 77 to 81 bytes, so the 200 queues need almost 16000
    // bytes and run well past the limit of 4096.
    for (int i = 0; i < 200; ++i) {
        QString path = QStringLiteral("/a/rather/long/folder/path/number/%1").arg(i), name = path;
        globals->folderQueues->append(new FolderQueue(name, path));
    }
    const auto result = testsupport::saveUnderFileSizeLimit(4096, [] { return FolderQueue::saveAllQueues(); });
    EXPECT_EQ(result, testsupport::LimitedSave::Failed);
    EXPECT_EQ(read(), QByteArray("/p/a|||A|||Ctrl+1\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"folders.txt"});
}

} // namespace
