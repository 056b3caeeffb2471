// The built-in print queue under a temporary user folder: one object, named "Print" with an
// empty hot key whatever its file holds, stored in "Print.queue" directly in the user folder,
// registered after the user's print queues and left alone by the main window's teardown.
//
// The object lives for the whole process, so every test starts from the same first start: the
// user folder and its file are laid out once, before the queue is first asked for.
#include "Print/FilePrintBatch.h"
#include "Globals/Globals.h"
#include "Print/PrintQueue.h"

#include "../../Globals/tests/XdgSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtPrintSupport/QPrinter>

#include <gtest/gtest.h>

namespace {

QString home() { return sandboxPath(QStringLiteral("user")); }

bool write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

FilePrintBatch* firstStart()
{
    static FilePrintBatch* const built = [] {
        if (!globals)
            globals = new Globals;
        globals->userHome = BString(home());
        if (!globals->printQueues)
            globals->printQueues = new QList<PrintQueue*>;
        EXPECT_TRUE(write(home() + QStringLiteral("/Print.queue"),
                          "[queue]\nname-en=Photos\nname-de=Fotos\nname-ja=Photos\nhotkey=Ctrl+P\ndpi=600\n"));
        return FilePrintBatch::instance();
    }();
    return built;
}

} // namespace

TEST(BuiltInPrintQueue, OneQueueWithItsFixedNameAndFile)
{
    FilePrintBatch* q = firstStart();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(FilePrintBatch::instance(), q);
    EXPECT_EQ(q->name(), QStringLiteral("Print"));
    EXPECT_EQ(q->names(), QStringList({"Print", "Print", "Print"}));
    EXPECT_TRUE(q->hotkey.isEmpty()) << "the file's hot key is dropped";
    EXPECT_EQ(q->dpi, 600) << "the rest of the file is read";
    EXPECT_EQ(q->buildFilename(), home() + QStringLiteral("/Print.queue"));
    EXPECT_EQ(q->storedFilename(), home() + QStringLiteral("/Print.queue"));
    EXPECT_FALSE(q->isOnHeap());
}

TEST(BuiltInPrintQueue, SavingWritesTheFixedFileOnly)
{
    FilePrintBatch* q = firstStart();
    const QString path = home() + QStringLiteral("/Print.queue");
    ASSERT_TRUE(q->saveQueue());
    const QByteArray saved = bytes(path);
    EXPECT_TRUE(saved.contains("name-en=Print")) << saved.constData();
    EXPECT_FALSE(saved.contains("Ctrl+P"));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/layouts/Print.queue")));
    std::unique_ptr<PrintQueue> back(PrintQueue::loadQueue(path));
    EXPECT_EQ(back->name(), QStringLiteral("Print"));
    EXPECT_EQ(back->dpi, 600);
}

TEST(BuiltInPrintQueue, RegisteredAfterTheUsersQueuesAndKeptByTheTeardown)
{
    FilePrintBatch* builtIn = firstStart();
    // A user queue may bear the built-in queue's name.
    for (const char* n : {"Print", "Cards"}) {
        PrintQueue q{BString(n)};
        q.setName(BString(n));
        ASSERT_TRUE(q.saveQueue());
    }
    globals->printQueues->clear();
    PrintQueue::loadAllQueues();
    ASSERT_EQ(globals->printQueues->size(), 3);
    EXPECT_EQ(globals->printQueues->at(0)->name(), QStringLiteral("Cards"));
    EXPECT_EQ(globals->printQueues->at(1)->name(), QStringLiteral("Print"));
    EXPECT_NE(globals->printQueues->at(1), builtIn);
    EXPECT_EQ(globals->printQueues->at(2), builtIn);
    // The main window's teardown deletes only the queues on the heap.
    for (PrintQueue* q : *globals->printQueues)
        if (q->isOnHeap())
            delete q;
    globals->printQueues->clear();
    EXPECT_EQ(FilePrintBatch::instance()->name(), QStringLiteral("Print"));
}

// Ending the process destroys the queue, with the printer it built, after nothing it needs.
TEST(BuiltInPrintQueueDeathTest, DestroyedWhenTheProcessEnds)
{
    firstStart();
    EXPECT_EXIT(
        {
            FilePrintBatch::instance()->rebuildPrinter(true);
            std::exit(FilePrintBatch::instance()->printer ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

LMV_XDG_SANDBOX_MAIN
