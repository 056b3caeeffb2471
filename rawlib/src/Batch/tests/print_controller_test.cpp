// The print controller over a real print queue: six photographs at four per page printed to a
// PDF file become one document of two pages under a free file name, a file that cannot be
// written cancels the queue's printing with the write-access message, and a queue deleted while
// its page prints goes only once that page has ended; a page the controller has moved on from is
// no longer held by it.
#include "Batch/PrintControllerAsset.h"
#include "Print/PrintQueueCommands.h"

#include "../../Print/tests/PrintPageFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>

#include <vector>

namespace {

bool write(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}
QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Closes every message box that opens, keeping its text.
struct MessageBoxes {
    MessageBoxes()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == last)
                return;
            last = box;
            texts << box->text();
            box->accept();
        });
        poll.start(5);
    }
    QTimer poll;
    QPointer<QMessageBox> last;
    QStringList texts;
};

// A queue that tells when it is deleted.
class WatchedQueue : public PrintQueue
{
public:
    explicit WatchedQueue(bool* gone) : PrintQueue(BString("Pages")), m_gone(gone) {}
    ~WatchedQueue() override { *m_gone = true; }

private:
    bool* m_gone;
};

class PrintController : public printpages::Fixture
{
protected:
    void SetUp() override { setUpWith(nullptr); }
    void setUpWith(PrintQueue* made)
    {
        // The error notice shows the queue's dialog and a message box.
        static int argc = 1;
        static char name[] = "rawlib_print_controller_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        printpages::Fixture::SetUp();
        ids = importPhotos(files);
        ASSERT_EQ(ids.size(), 3);
        makeQueue(PrintQueue::NxM, made);
        auto* grid = static_cast<NxMPrintFormat*>(queue->formats[PrintQueue::NxM]);
        grid->rows = grid->cols = 2;
        queue->regenLayout();
        ASSERT_EQ(queue->layout()->numImages(), 4);
        // Six images in one drop: each photograph twice.
        queueVersions(ids + ids, files + files);
        globals->addPrintQueue(queue.get());
    }
    void TearDown() override
    {
        globals->printQueues->removeAll(queue.get());
        printpages::Fixture::TearDown();
    }

    // Starts the queue as its print button does and waits until the controller has left it.
    bool printAll()
    {
        queue->hitPrintButton();
        queue->doPause();
        AssetPtr<PrintControllerAsset> c = PrintControllerAsset::instance();
        return spinUntil([&] { return !c->isActive() && !c->currentQueue() && !c->previousQueue() &&
                                      (queue->totalCount() == 0 || queue->paused); });
    }

    const QStringList files{QStringLiteral("rocket.jpg"), QStringLiteral("coffee_rgb16.tif"),
                            QStringLiteral("chelsea_orient6.jpg")};
    QList<DbID> ids;
};

TEST_F(PrintController, SixImagesAtFourPerPageMakeOneDocumentOfTwoPages)
{
    const QString taken = queue->printFileName;
    ASSERT_TRUE(write(taken, "keep me"));
    ASSERT_TRUE(printAll());
    EXPECT_EQ(queue->totalCount(), 0);
    EXPECT_EQ(bytes(taken), QByteArray("keep me")) << "an existing file of that name is left alone";
    const QString pdf = userFolder.path() + QStringLiteral("/page_1.pdf");
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString info = printpages::run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Pages\\n")))) << "the queue's name";
    const QString keep = QString::fromLocal8Bit(qgetenv("LMV_SNAPSHOT_DIR"));
    if (!keep.isEmpty())
        QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("printed_two_pages.pdf")));
    // Nothing else was written beside it.
    EXPECT_EQ(QDir(userFolder.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files),
              (QStringList{"page.pdf", "page_1.pdf"}));
}

TEST_F(PrintController, AFileThatCannotBeWrittenCancelsWithTheWriteAccessMessage)
{
    // A plain file where the folder should be: no one, not even root, can create the PDF.
    const QString blocker = userFolder.path() + QStringLiteral("/blocker");
    ASSERT_TRUE(write(blocker, "x"));
    queue->printFileName = blocker + QStringLiteral("/page.pdf");
    MessageBoxes boxes;
    ASSERT_TRUE(printAll());
    ASSERT_TRUE(spinUntil([&] { return !boxes.texts.isEmpty(); }));
    const QString message = boxes.texts.first();
    EXPECT_TRUE(message.startsWith(QStringLiteral("A printing error has occurred. Printing cancelled.")));
    EXPECT_TRUE(message.endsWith(QStringLiteral("\nPerhaps you do not have write access to ") + blocker +
                                 QStringLiteral("/page.pdf?")))
        << message.toStdString();
    EXPECT_TRUE(queue->paused) << "the queue's printing stops";
    EXPECT_TRUE(queue->printing.isEmpty());
    EXPECT_EQ(queue->waitCount(), 6) << "no image was moved before the printer opened";
    EXPECT_EQ(PrintControllerAsset::instance()->currentQueue(), nullptr);
}

// Keeps every page task the controller queues, passing all it hears on to the monitor it stands in
// for. Never destroyed: a worker may still be inside one of its calls after it stands down.
class PageWatch : public TMMonitor
{
public:
    static PageWatch* start()
    {
        static PageWatch* watch = new PageWatch;
        QMutexLocker hold(&watch->m_lock);
        watch->m_pages.clear();
        watch->m_next = TMMangler::instance()->monitor();
        TMMangler::instance()->setMonitor(watch);
        return watch;
    }
    // Stands down and hands over the pages it kept.
    std::vector<AssetPtr<PrintPageAsset>> stop()
    {
        TMMangler::instance()->setMonitor(m_next);
        QMutexLocker hold(&m_lock);
        std::vector<AssetPtr<PrintPageAsset>> pages;
        pages.swap(m_pages);
        return pages;
    }

    void taskQueued(TmTask* task) override
    {
        auto* page = dynamic_cast<PrintPageAsset*>(task);
        if (page && page->hasRequestor(PrintControllerAsset::instance().get())) {
            QMutexLocker hold(&m_lock);
            bool known = false;
            for (const AssetPtr<PrintPageAsset>& p : m_pages)
                known = known || p.get() == page;
            if (!known)
                m_pages.push_back(AssetPtr<PrintPageAsset>(page));
        }
        if (m_next)
            m_next->taskQueued(task);
    }
    void taskComplete(TmTask* task, int error) override
    {
        if (m_next)
            m_next->taskComplete(task, error);
    }
    void taskHeapExhausted(TmTask* task) override
    {
        if (m_next)
            m_next->taskHeapExhausted(task);
    }

private:
    QMutex m_lock;
    TMMonitor* m_next = nullptr;
    std::vector<AssetPtr<PrintPageAsset>> m_pages;
};

// Each page task holds a rendered copy of its versions: the controller lets a page go once the
// next one starts, so a long run does not keep every page it printed.
TEST_F(PrintController, APageIsLetGoWhenTheNextOneStarts)
{
    PageWatch* watch = PageWatch::start();
    const bool printed = printAll();
    const std::vector<AssetPtr<PrintPageAsset>> pages = watch->stop();
    ASSERT_TRUE(printed);
    EXPECT_EQ(queue->totalCount(), 0);
    ASSERT_EQ(pages.size(), 2u) << "six images at four per page";
    AssetRequestor* controller = PrintControllerAsset::instance().get();
    EXPECT_FALSE(pages[0]->hasRequestor(controller)) << "the first page is still held after the second started";
}

// The same over a queue that tells when it goes.
class PrintControllerDelete : public PrintController
{
protected:
    void SetUp() override { setUpWith(new WatchedQueue(&gone)); }
    bool gone = false;
};

TEST_F(PrintControllerDelete, AQueueDeletedWhileItsPageIsPrintingGoesWhenThePageHasEnded)
{
    ASSERT_TRUE(queue->saveQueue());
    const QString file = queue->storedFilename();
    ASSERT_TRUE(QFileInfo::exists(file));
    PrintQueue* q = queue.release(); // the delete command takes it
    q->hitPrintButton();
    q->doPause();
    AssetPtr<PrintControllerAsset> c = PrintControllerAsset::instance();
    ASSERT_TRUE(spinUntil([&] { return c->currentQueue() == q; })) << "the first page never started";

    DeletePrintQueueCommand command({file});
    EXPECT_FALSE(QFileInfo::exists(file)) << "the file went to the trash";
    EXPECT_FALSE(globals->printQueueList().contains(q));
    EXPECT_FALSE(gone) << "its page is still printing from it";
    ASSERT_TRUE(spinUntil([&] { return gone; })) << "kept after its page ended";
    ASSERT_TRUE(spinUntil([&] { return !c->isActive(); }));
    EXPECT_EQ(c->currentQueue(), nullptr);
    EXPECT_EQ(c->previousQueue(), nullptr);
    // The page in flight was printed and its document ended; the second page never started.
    const QString pdf = userFolder.path() + QStringLiteral("/page.pdf");
    const QString info = printpages::run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
}

} // namespace
