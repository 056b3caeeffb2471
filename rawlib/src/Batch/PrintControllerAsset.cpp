/*
 * Drives printing as a chain of wake-ups, one page each. queueChanged schedules run, which picks a
 * queue, opens or continues its document, moves a page of items and starts the page task;
 * assetDone later turns m_current into m_previous and posts the notice that leads to the next run.
 * These two pointers and the painter carry the state from run to run and are changed under the
 * wait-list lock.
 */
#include "Batch/PrintControllerAsset.h"

#include "Utilities/FileUtilities.h"
#include "Globals/Globals.h"
#include "Asset/MemoryManager.h"
#include "Print/PrintNotices.h"
#include "Print/PrintPageAsset.h"
#include "Print/PrintQueue.h"
#include "Utilities/Product.h"
#include "Tasks/ResourceManager.h"
#include "Tasks/TMMangler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QtPrintSupport/QPrintEngine>
#include <QtPrintSupport/QPrinter>

#include <atomic>
#include <climits>
#include <mutex>

namespace {
const int kBasePriority = 110000;

void announceComplete(PrintQueue* queue)
{
    // Set before the notice goes out, so a receiver already finds the job finished.
    queue->jobFinished = true;
    // A notice's constructor sends a copy of itself: the one made here is a temporary.
    NotifyPrintQueueComplete{BString(queue->name())};
}

// Made on first use, kept for the library's life.
std::atomic<AssetPtr<PrintControllerAsset>*> s_instance{nullptr};
} // namespace

AssetPtr<PrintControllerAsset> PrintControllerAsset::instance()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        // Assets are made by the memory manager's allocators, which may not exist yet.
        MemoryManager::instance();
        // Published through an atomic so that holdsQueue can look for a controller without
        // creating one.
        s_instance.store(new AssetPtr<PrintControllerAsset>(new PrintControllerAsset));
    });
    return *s_instance.load();
}

bool PrintControllerAsset::holdsQueue(PrintQueue* queue)
{
    AssetPtr<PrintControllerAsset>* made = s_instance.load();
    if (!queue || !made || made->isNull())
        return false;
    PrintControllerAsset* c = made->get();
    QMutexLocker hold(c->waitList()->lock());
    if (c->m_current == queue)
        return true;
    // A file document stays open between the pages of one queue; its printer goes with the queue.
    if (c->m_painter.isActive() && c->m_painter.device() == queue->printer)
        c->endPainter();
    if (c->m_previous == queue)
        c->m_previous = nullptr;
    return false;
}

PrintControllerAsset::PrintControllerAsset() : Asset(BaseAssetPtr(), Asset::s_allocator)
{
    setBasePriority(kBasePriority);
    m_self.setBasePriority(INT_MAX);
    m_self.addTask(this, 0);
}

TMResource* PrintControllerAsset::resource() const { return ResourceManager::gui(); }

// Never valid: the controller has no final result, and Done from run means just that this pass is
// over.
bool PrintControllerAsset::valid() { return false; }

void PrintControllerAsset::wakeLocked()
{
    if (!isActive())
        TMMangler::instance()->run(this, true);
}

void PrintControllerAsset::queueChanged()
{
    QMutexLocker hold(waitList()->lock());
    wakeLocked();
}

void PrintControllerAsset::restart()
{
    if (!isActive())
        TMMangler::instance()->run(this, true);
}

void PrintControllerAsset::endPainter()
{
    if (m_painter.isActive())
        m_painter.end();
}

// The queue comes from m_current, not from the argument; with no page in flight the call does
// nothing. An empty output file name means a real printer, where ending the painter closes the job
// after this page. With a file name the painter stays open for the next page.
void PrintControllerAsset::assetDone(const PrintQueue*)
{
    QMutexLocker hold(waitList()->lock());
    PrintQueue* queue = m_current;
    if (!queue)
        return;
    if (queue->printer && queue->printer->outputFileName().isEmpty())
        endPainter();
    m_previous = queue;
    m_current = nullptr;
    // Its handler wakes the controller again. The items printing now are those printed: the
    // next page is taken only after this.
    QList<PrintItem*> page;
    {
        // The order of locks is the wait list first, then the queue's mutex, as in run.
        QMutexLocker lock(&queue->mutex);
        page = queue->printing;
    }
    NotifyPrintQueuePageComplete{BString(queue->name()), page};
}

// Items not cleared are passed over: with perPage 3 and waiting A, B (not cleared), C, D, E, the
// page is A, C, D. The picks are collected first, so the moves happen after the loop over
// `waiting` has ended and the mutex is free.
void PrintControllerAsset::movePage(PrintQueue* queue, int perPage)
{
    QList<PrintItem*> page;
    {
        QMutexLocker lock(&queue->mutex);
        for (PrintItem* item : qAsConst(queue->waiting)) {
            if (page.size() >= perPage)
                break;
            if (item->clearedToPrint)
                page << item;
        }
    }
    for (PrintItem* item : qAsConst(page))
        queue->makeActiveItem(item);
    queue->updateDialog();
}

TMReturnStatus PrintControllerAsset::run()
{
    TMWaitList* list = waitList();
    // No path below unlocks: the list travels in the Done status with its lock held, so a new
    // return must hand back `done` too.
    list->lock()->lock();
    const TMReturnStatus done(TMReturnStatus::Done, list);
    // A page is in flight. assetDone clears m_current, and the wake-up after it brings the next
    // pass.
    if (m_current)
        return done;

    // The queues read here stay alive while the scan lasts: the whole run.
    const Globals::QueueScan scan(globals);
    const QList<PrintQueue*> queues = scan.printQueues();
    // A queue deleted since its last page is not announced.
    if (m_previous && !queues.contains(m_previous))
        m_previous = nullptr;
    PrintQueue* found = nullptr;
    if (!queues.isEmpty()) {
        // The search starts at the queue printed last, which so keeps its turn while it has work.
        // With three queues and the last one at index 2 the order is 2, 0, 1; without a previous
        // queue indexOf gives -1, raised to 0.
        const int start = qMax(0, queues.indexOf(m_previous));
        for (int i = 0; i < queues.size() && !found; ++i) {
            PrintQueue* q = queues.at((start + i) % queues.size());
            if (q && q->hasWorkToDo())
                found = q;
        }
    }
    // The old queue's document has to end before the painter can open on another printer.
    if (found && m_previous && found != m_previous) {
        endPainter();
        announceComplete(m_previous);
    }
    if (!found) {
        if (m_previous)
            announceComplete(m_previous);
        m_previous = nullptr;
        endPainter();
        return done;
    }
    m_current = found;

    PrintLayout* layout = found->layout();
    // Without a layout, or with one of no images, no page can be made up and the queue counts as
    // having nothing printable.
    const int perPage = layout ? layout->numImages() : 0;
    bool printable = false;
    if (perPage >= 1) {
        QMutexLocker lock(&found->mutex);
        for (PrintItem* item : qAsConst(found->waiting))
            if (item->clearedToPrint) {
                printable = true;
                break;
            }
    }
    found->updateDialog();
    if (!printable) {
        // Work without a cleared item prints nothing: the queue is announced as complete and the
        // state is reset, so the next pass scans from the first queue.
        announceComplete(found);
        m_current = nullptr;
        m_previous = nullptr;
        endPainter();
        return done;
    }

    if (!found->printer)
        found->rebuildPrinter(true);
    QPrinter* printer = found->printer;
    // A real printer gets a new job for each page. A queue printing to a file continues its
    // document when it also printed the page before: pages from A, A, B, A make three documents,
    // the first with two pages.
    const bool newJob = printer->outputFileName().isEmpty() || !m_previous || m_previous != found;
    if (newJob) {
        found->jobFinished = false;
        if (found->printToFile) {
            found->enablePrintingToFile(true);
            printer->printEngine()->setProperty(QPrintEngine::PPK_OutputFileName, uniqueName(found->printFileName));
        }
        printer->setDocName(found->name());
        printer->setCreator(QStringLiteral("%1 %2").arg(Product::applicationNameShortWithVersion(),
                                                        QCoreApplication::applicationVersion()));
        printer->printEngine()->setProperty(QPrintEngine::PPK_Resolution, found->dpi);
        // A painter still open on another job (a file document left by an error) ends first.
        endPainter();
        if (!m_painter.begin(printer)) {
            QString message = QCoreApplication::translate("QObject", "A printing error has occurred. Printing cancelled.");
            if (!printer->outputFileName().isEmpty())
                message += QCoreApplication::translate("QObject", "\nPerhaps you do not have write access to %1?")
                               .arg(printer->outputFileName());
            qDebug() << message;
            NotifyPrintQueueError{BString(found->name()), BString(message)};
            // No item has been moved yet, so the page's items are still waiting after this
            // failure.
            m_current = nullptr;
            m_previous = nullptr;
            return done;
        }
        movePage(found, perPage);
    } else {
        movePage(found, perPage);
        // begin() opened the first page; a continued document needs a further one before the page
        // task draws.
        printer->newPage();
    }

    qDebug("PRINT: Let's make a PrintPageAsset and start it rocking");
    // The page before this one has ended; only the page in flight stays registered.
    if (!m_page.isNull())
        removeAsset(m_page);
    // The page task draws through the controller's own painter, which therefore has to stay open
    // until assetDone.
    m_page = AssetPtr<PrintPageAsset>(new PrintPageAsset(found, &m_painter, nullptr));
    addAsset(m_page, 0);
    startAsset(m_page);
    NotifyPrintQueueUpdateDialog{BString(found->name())};
    return done;
}
