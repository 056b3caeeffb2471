// The print queue's model: names, the waiting and printing lists with their rows in the dialog,
// and the counts. The lists are changed under the queue's mutex, which is released before the
// page count or the queue views are called.
#include "Print/PrintQueue.h"

#include "Print/FilePrintBatch.h"
#include "Print/PrintFormat.h"
#include "Print/PrintServices.h"
#include "Utilities/Product.h"
#include "Batch/QueueServices.h"

#include <QCoreApplication>
#include <QTableWidget>
#include <QtPrintSupport/QPrinter>

#include <climits>

namespace {
QString tr(const char* text) { return QCoreApplication::translate("QObject", text); }
} // namespace

PrintQueue::PrintQueue(BString name) : m_name(name)
{
    for (int i = 0; i < Language::count; ++i)
        m_names << QString(QLatin1String(""));
    formats[Custom] = new CustomPrintFormat;
    formats[FixedSize] = new FixedSizePrintFormat;
    formats[NxM] = new NxMPrintFormat;
    formats[Contact] = new ContactPrintFormat;
}

PrintQueue::~PrintQueue()
{
    // Its dialog would be left over a freed queue: it goes first, while the printer it previews on exists.
    delete printDialog.data();
    delete printer;
    printer = nullptr;
    currentLayout = nullptr;
    for (PrintFormat*& format : formats) {
        delete format;
        format = nullptr;
    }
    // Items still queued are the queue's: they go with it, and their rows while the dialog
    // (whose table owns the rows otherwise) is still there.
    preview.clear();
    const bool rowsAlive = !printDialog.isNull();
    for (QList<PrintItem*>* list : {&waiting, &printing}) {
        for (PrintItem* item : *list) {
            if (rowsAlive)
                delete item->row;
            delete item;
        }
        list->clear();
    }
}

QString PrintQueue::name() { return m_name; }

void PrintQueue::setName(BString name)
{
    m_name = name;
    for (QString& entry : m_names)
        entry = name;
}

bool PrintQueue::isOnHeap() { return true; }

int PrintQueue::activeCount() const { return printing.size(); }

int PrintQueue::totalCount() const { return waitCount() + activeCount(); }

int PrintQueue::completedCount() const { return completed; }

void PrintQueue::queueItem(PrintItem* item)
{
    if (!item)
        return;
    QMutexLocker lock(&mutex);
    if (totalCount() == 0)
        completed = 0;
    waiting.append(item);
    if (PrintProgressDialog* d = existingDialog()) {
        auto* row = new PrintListViewItem(PrintServices::imageTable(d), this, item);
        row->setText(item->name);
        row->statusCell->setText(tr(item->clearedToPrint ? "Ready to print" : "Batched"));
        item->row = row;
    }
}

void PrintQueue::removeItem(PrintItem* item, bool alsoPrinting)
{
    bool removed = false;
    {
        QMutexLocker lock(&mutex);
        QList<PrintItem*>* list = nullptr;
        if (waiting.contains(item))
            list = &waiting;
        else if (alsoPrinting && printing.contains(item))
            list = &printing;
        if (list) {
            list->removeAll(item);
            preview.removeAll(item);
            delete item->row;
            delete item;
            removed = true;
        }
    }
    if (removed) {
        updateNumPages();
        QueueServices::itemUpdated(this);
    }
}

void PrintQueue::makeActiveItem(PrintItem* item)
{
    QMutexLocker lock(&mutex);
    if (waiting.removeAll(item) > 0)
        printing.append(item);
    if (item && item->row)
        item->row->statusCell->setText(tr("printing"));
}

void PrintQueue::setClearedToPrint(bool cleared)
{
    QMutexLocker lock(&mutex);
    for (PrintItem* item : waiting)
        item->clearedToPrint = cleared;
}

int PrintQueue::clearedToPrintCount()
{
    QMutexLocker lock(&mutex);
    int count = 0;
    for (const QList<PrintItem*>* list : {&waiting, &printing})
        for (const PrintItem* item : *list)
            count += item->clearedToPrint ? 1 : 0;
    return count;
}

int PrintQueue::getItemPriority(PrintItem* item)
{
    const int printingAt = printing.indexOf(item);
    if (printingAt >= 0)
        return printingAt;
    const int waitingAt = waiting.indexOf(item);
    if (waitingAt >= 0)
        return waitingAt + 10;
    return INT_MAX;
}

PrintProgressDialog* PrintQueue::existingDialog() const { return PrintServices::dialogOf(printDialog.data()); }
