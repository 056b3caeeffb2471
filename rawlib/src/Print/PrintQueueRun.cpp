// Run control of a print queue: pausing, the Print command, the print controller's question
// whether a page may print now, print errors, cancelling and removing waiting images, and the
// queue's side of its settings dialog (rows, page count, preview).
#include "Print/PrintQueue.h"

#include "Batch/PrintControllerAsset.h"
#include "Print/PrintFormat.h"
#include "Print/PrintServices.h"
#include "Batch/QueueServices.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {
// Decides when waiting images become printable and shows that state in the dialog.
// clearFromFirstBatch clears them, all at once on the Print command or one page at a time in a
// continuous queue; hasWorkToDo then says yes to cleared images, or takes the clearing back when
// the run may not go on. The dialog may be absent: apart from dialog(), which creates it, methods
// look it up and do without. Page counts rest on currentLayout, which regenCurrent refreshes from
// the chosen format and the printer.
QString tr(const char* text) { return QCoreApplication::translate("QObject", text); }
} // namespace

void PrintQueue::setPaused(bool pause)
{
    QMutexLocker lock(&mutex);
    paused = pause;
    for (PrintItem* item : waiting) {
        if (!item->row)
            continue;
        // An uncleared item reads Paused whichever way the flag goes; only cleared ones switch
        // between Batched and Ready to print.
        const char* text = !item->clearedToPrint ? "Paused" : pause ? "Batched" : "Ready to print";
        item->row->statusCell->setText(tr(text));
    }
    qDebug("set paused = %s", pause ? "true" : "false");
    if (PrintProgressDialog* d = existingDialog())
        PrintServices::enablePrintButton(d, paused);
}

void PrintQueue::deleteWhenIdle(PrintQueue* queue)
{
    if (!queue)
        return;
    // While the controller holds the queue this asks again every 20 ms on the application's
    // thread; with no application left the queue is not deleted. Call it once per queue, since
    // each call ends in its own delete.
    if (!PrintControllerAsset::holdsQueue(queue)) {
        delete queue;
        return;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(20, app, [queue] { deleteWhenIdle(queue); });
}

void PrintQueue::doPause()
{
    qDebug("doPause");
    setPaused(!paused);
    if (!paused)
        wakePrintController();
}

void PrintQueue::clearFromFirstBatch(int limit)
{
    QMutexLocker lock(&mutex);
    if (waiting.isEmpty())
        return;
    // Batch numbers only grow along the list, so the first item's number always qualifies it.
    const int number = waiting.first()->batchNumber;
    int cleared = 0;
    for (PrintItem* item : waiting) {
        // Items already cleared count as well. With a limit of 2 and batches 3, 3, 4 the first two
        // are cleared; a negative limit clears all three.
        if (limit >= 0 && cleared >= limit)
            break;
        if (item->batchNumber >= number) {
            item->clearedToPrint = true;
            ++cleared;
        }
    }
}

void PrintQueue::hitPrintButton()
{
    singleRun = true;
    if (PrintProgressDialog* d = existingDialog())
        PrintServices::enableDialogControls(d, false);
    clearFromFirstBatch(-1);
}

bool PrintQueue::hasWorkToDo()
{
    const int W = waitCount();
    PrintLayout* current = layout();
    const int P = current ? current->numImages() : 0;
    const int K = clearedToPrintCount();
    bool pause = true; // step 5 unless said otherwise
    if (totalCount() > 0 && P > 0) {
        // A continuous queue needs a full page or cleared images, plus an answered system dialog
        // unless it prints to file; otherwise it takes cleared images and singleRun.
        const bool work = continuous ? (W >= P || K > 0) && (printToFile || !systemDialogPending)
                                     : K > 0 && singleRun;
        if (work) {
            if (K == 0) {
                if (PrintProgressDialog* d = existingDialog())
                    PrintServices::enableDialogControls(d, false);
                // Clearing comes before setPaused, which labels rows by their flags: with 6
                // waiting and 4 to a page, four read Ready to print and two Paused.
                clearFromFirstBatch(P);
                setPaused(false);
            }
            if (PrintProgressDialog* d = existingDialog())
                PrintServices::enableDialogControls(d, false);
            return true;
        }
        if (K > 0) {
            // setPaused runs while the items are still cleared, so their rows turn to Batched;
            // with the clearing taken back first it would write Paused.
            setPaused(true);
            setClearedToPrint(false);
            singleRun = !continuous;
            pause = false; // done above
        } else if (!continuous) {
            pause = false; // a finished single run keeps its paused flag
        }
    }
    if (pause) {
        setPaused(true);
        singleRun = !continuous;
    }
    if (PrintProgressDialog* d = existingDialog())
        PrintServices::enableDialogControls(d, true);
    return false;
}

void PrintQueue::handlePrintError()
{
    setClearedToPrint(false);
    // Set directly: setPaused would label the rows Paused, as their clearing has just been
    // withdrawn.
    paused = true;
    for (PrintItem* item : waiting)
        if (item->row)
            item->row->statusCell->setText(tr("batched"));
    if (PrintProgressDialog* d = existingDialog())
        if (QPushButton* button = PrintServices::printButton(d))
            button->setText(tr("Print"));
}

void PrintQueue::doCancel()
{
    qDebug("doCancel");
    while (!waiting.isEmpty())
        removeItem(waiting.last(), false);
}

void PrintQueue::doRemove()
{
    qDebug("doRemove");
    PrintProgressDialog* d = existingDialog();
    QTableWidget* table = d ? PrintServices::imageTable(d) : nullptr;
    if (!table)
        return;
    int row = 0;
    while (row < table->rowCount()) {
        auto* first = dynamic_cast<PrintListViewItem*>(table->item(row, 0));
        if (first && first->isSelected() && waiting.contains(first->item)) {
            first->setSelected(false);
            removeItem(first->item, false); // deletes the row's cells too
            table->removeRow(row);
            // The next row has moved up to this index, so row is not advanced: with rows 0 and 1
            // selected, both go at index 0.
            continue;
        }
        ++row;
    }
}

// Reads currentLayout, so it stays false until regenCurrent has fetched a layout.
bool PrintQueue::isRunnable() { return currentLayout && currentLayout->numImages() > 0 && totalCount() > 0; }

PrintProgressDialog* PrintQueue::dialog()
{
    if (PrintProgressDialog* d = existingDialog())
        return d;
    PrintProgressDialog* d = PrintServices::createDialog(this);
    printDialog = PrintServices::dialogWidget(d);
    QTableWidget* table = PrintServices::imageTable(d);
    for (PrintItem* item : printing) {
        auto* row = new PrintListViewItem(table, this, item);
        row->setText(item->name);
        item->row = row;
    }
    for (PrintItem* item : waiting) {
        auto* row = new PrintListViewItem(table, this, item);
        row->setText(item->name);
        row->statusCell->setText(tr(item->clearedToPrint ? "Ready to print" : "Batched"));
        item->row = row;
    }
    updateNumPages();
    QueueServices::itemUpdated(this);
    return d;
}

void PrintQueue::updateDialog()
{
    updateNumPages();
    QueueServices::itemUpdated(this);
}

PrintLayout* PrintQueue::regenCurrent()
{
    if (!printer || formatIndex < 0 || formatIndex >= kFormatCount)
        return currentLayout;
    formats[formatIndex]->regenLayout(printer);
    currentLayout = formats[formatIndex]->layout();
    return currentLayout;
}

void PrintQueue::updateNumPages()
{
    if (!currentLayout && printer)
        regenCurrent();
    int perPage = currentLayout ? currentLayout->numImages() : 0;
    if (perPage <= 0)
        perPage = 1;
    // Rounds up, with one page more for the images now printing: 9 waiting at 4 a page give (9 +
    // 3) / 4 = 3, and 4 while printing. The 64-bit sum cannot overflow.
    m_numPages = int((qint64(waitCount()) + perPage - 1) / perPage) + (printing.isEmpty() ? 0 : 1);
    PrintProgressDialog* d = existingDialog();
    if (!d)
        return;
    PrintPreviewWidget* previewWidget = PrintServices::previewWidget(d);
    int page = previewWidget ? PrintServices::previewPage(previewWidget) : 1;
    if (page > m_numPages)
        page = m_numPages;
    // An emptied queue leaves the preview at page 0; once there are pages again it returns to 1.
    if (page == 0 && m_numPages > 0)
        page = 1;
    if (previewWidget)
        PrintServices::setPreviewPage(previewWidget, page);
    PrintServices::updatePageRange(d, page, m_numPages);
    if (previewWidget)
        PrintServices::regenPreview(previewWidget);
    PrintServices::enablePrintButton(d, paused);
}

void PrintQueue::changeFormat(printFormats format)
{
    if (format < Custom || format > Contact)
        return;
    formatIndex = format;
    // The format is remembered; rebuildPrinter lays it out when it makes the first printer.
    if (!printer)
        return;
    regenCurrent();
    updateNumPages();
}

void PrintQueue::regenLayout()
{
    if (!printer)
        return;
    regenCurrent();
    updateNumPages();
}

void PrintQueue::regenPreview()
{
    PrintProgressDialog* d = existingDialog();
    if (!d)
        return;
    if (PrintPreviewWidget* previewWidget = PrintServices::previewWidget(d))
        PrintServices::regenPreview(previewWidget);
    PrintServices::enablePrintButton(d, paused);
}

PrintLayout* PrintQueue::layout()
{
    // Callers here take null as no images per page.
    if (formatIndex < 0 || formatIndex >= kFormatCount)
        return nullptr;
    return formats[formatIndex]->layout();
}
