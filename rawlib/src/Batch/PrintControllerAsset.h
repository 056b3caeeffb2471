#pragma once
// The one print controller: a task on the GUI resource that takes the print queues in turn,
// opens and closes print jobs on their printers, moves one page of cleared images at a time into
// printing and starts the page task that draws it. One page is in flight at a time; a queue
// printing to a printer prints each page as a job of its own, one printing to a file keeps one
// document for all its pages in a row.

#include "Asset/Asset.h"
#include "Asset/AssetRequestor.h"
#include "Print/PrintPageAsset.h"

#include <QPainter>

class PrintPageAsset;
class PrintQueue;

class PrintControllerAsset : public Asset, public AssetRequestor
{
public:
    // The controller, made on first use and kept for the life of the library.
    static AssetPtr<PrintControllerAsset> instance();
    // Schedules the controller to look at the queues again.
    void queueChanged();
    // Called by a page task at its end: ends the page and posts its page-complete notice.
    void assetDone(const PrintQueue* queue);
    void restart();

    TMResource* resource() const override;
    TMReturnStatus run() override;
    bool valid() override;

    // For a queue about to be deleted (off the list already): true while a page of it is in flight,
    // so it must wait. Otherwise the controller forgets it, ending a document left open on its printer.
    static bool holdsQueue(PrintQueue* queue);

    // Read by tests: the queue whose page is in flight, the one printed last.
    PrintQueue* currentQueue() const { return m_current; }
    PrintQueue* previousQueue() const { return m_previous; }

private:
    PrintControllerAsset();
    // Queues the controller's run unless it is queued; the caller holds the wait-list lock.
    void wakeLocked();
    void endPainter();
    // Moves up to one page of cleared waiting items into printing, in waiting order.
    void movePage(PrintQueue* queue, int perPage);

    TMRequestor m_self;
    PrintQueue* m_previous = nullptr;
    PrintQueue* m_current = nullptr;
    QPainter m_painter;
    AssetPtr<PrintPageAsset> m_page;
};

// Wakes the controller.
inline void wakePrintController()
{
    AssetPtr<PrintControllerAsset> controller = PrintControllerAsset::instance();
    if (!controller.isNull())
        controller->queueChanged();
}
