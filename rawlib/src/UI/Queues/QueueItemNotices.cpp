/*
 * Puts items, given by their ids, into the batch or print queue of a given name. Constructing a
 * notice without the leading bool sends a heap-allocated twin through AssetHub; run() on that twin
 * finds the queue and passes it the ids.
 */
#include "UI/Queues/QueueItemNotices.h"

#include "Batch/BatchQueue.h"
#include "Print/FilePrintBatch.h"
#include "Globals/Globals.h"
#include "Print/PrintQueue.h"
#include "UI/Queues/QueueWidget.h"

// The unnamed bool only selects this overload, which stores the data without sending. Sending from
// here too would recurse without end.
NotifyBatchQueueItems::NotifyBatchQueueItems(bool, QList<HID> ids, BString queueName)
    : m_ids(ids), m_queueName(queueName)
{
}

NotifyBatchQueueItems::NotifyBatchQueueItems(QList<HID> ids, BString queueName)
{
    AssetHub::instance()->send(new NotifyBatchQueueItems(true, ids, queueName));
}

void NotifyBatchQueueItems::run()
{
    // With no queue list yet, the request is dropped silently, as it is when no name matches.
    if (!globals || !globals->batchQueues)
        return;
    const QString name = m_queueName.toQString();
    // Loops over a copy of the list, so changes to the original can't upset the iteration. The
    // first match ends the search.
    for (BatchQueue* queue : QList<BatchQueue*>(*globals->batchQueues)) {
        if (BatchQueue::isExcluded(queue) || queue->name() != name)
            continue;
        BatchQueueWidget::staticQueueItems(QStringList(), m_ids, queue, false);
        return;
    }
}

NotifyPrintQueueItems::NotifyPrintQueueItems(bool, QList<HID> ids, BString queueName)
    : m_ids(ids), m_queueName(queueName)
{
}

NotifyPrintQueueItems::NotifyPrintQueueItems(QList<HID> ids, BString queueName)
{
    AssetHub::instance()->send(new NotifyPrintQueueItems(true, ids, queueName));
}

void NotifyPrintQueueItems::run()
{
    if (!globals || !globals->printQueues)
        return;
    const QString name = m_queueName.toQString();
    for (PrintQueue* queue : QList<PrintQueue*>(*globals->printQueues)) {
        // A FilePrintBatch is passed over even when its name matches.
        if (dynamic_cast<FilePrintBatch*>(queue) || queue->name() != name)
            continue;
        PrintQueueWidget::staticQueueItems(QStringList(), m_ids, queue, false);
        return;
    }
}
