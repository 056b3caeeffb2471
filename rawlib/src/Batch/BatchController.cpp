/*
 * Runs batch items in a fixed number of slots and takes them in turn from the registered queues.
 * startOne() finds a free slot and a queue with work, wraps the item in a batch asset and requests
 * it with a priority taken from its rank. When that asset completes, assetComplete() moves the
 * later ranks up, empties the slot, takes the item off its queue and calls startOne() again. Once
 * no slot is busy, startOne() shows the timing of the items completed since the clock started and
 * resets the count.
 */
#include "Batch/BatchController.h"

#include "Batch/BatchAsset.h"
#include "Batch/BatchItem.h"
#include "Batch/BatchQueue.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"

#include <QCoreApplication>
#include <QDebug>

namespace {
// Rank 0 runs at priority 0, rank 2 at -600, so older assets come first.
const int kRankStep = -300;

QString tr(const char* text) { return QCoreApplication::translate("BatchController", text); }

} // namespace

BatchController::BatchController()
{
    setBasePriority(110000);
    setupFlight();
}

BatchController::~BatchController() = default;

// Throws away the current slots and builds empty ones. Without globals there are no slots, and
// startOne() returns early.
void BatchController::setupFlight()
{
    m_slot.clear();
    m_slots = globals ? globals->batchFlight : 0;
    m_slot.resize(m_slots);
}

void BatchController::startOne()
{
    if (GlobalsServices::mainWindowClosing())
        return;
    // The queues read here stay alive while the scan lasts: the whole start, summary included.
    const Globals::QueueScan scan(globals);
    const QList<BatchQueue*> queues = scan.batchQueues();
    int freeSlot = -1;
    for (int i = 0; i < m_slot.size() && freeSlot < 0; ++i)
        if (!m_slot.at(i).busy)
            freeSlot = i;
    if (freeSlot < 0 || queues.isEmpty())
        return;

    // The queue list may have become shorter since the last call.
    if (m_position >= queues.size())
        m_position = 0;
    const int first = m_position;
    // The starting point advances by one per call, whichever queue is chosen. With three queues
    // and position 2, this call looks at 2, 0, 1 and the next begins at 0.
    m_position = (m_position + 1) % queues.size();
    int at = first;
    // Stops after a full circle, possibly on an empty queue, hence the second check of the count
    // below.
    while (queues.at(at)->runableCount() == 0) {
        at = (at + 1) % queues.size();
        if (at == first)
            break;
    }
    BatchQueue* queue = queues.at(at);

    if (queue->runableCount() > 0) {
        qDebug("starting one from %s %d", qPrintable(queue->name()), queue->runableCount());
        BatchItem* item = queue->getNextRunable();
        // A changed flight size is taken over only between batches, because rebuilding the slots
        // would drop running assets.
        if (!m_timerRunning) {
            if (globals && m_slots != globals->batchFlight) {
                setupFlight();
                freeSlot = 0;
            }
            m_timer.start();
            m_timerRunning = true;
        }
        if (item && freeSlot < m_slot.size()) {
            Slot& slot = m_slot[freeSlot];
            slot.asset = AssetPtr<BatchAsset>(new BatchAsset(item, BaseAssetPtr()));
            slot.item = item;
            slot.queue = queue;
            slot.busy = 1;
            queue->makeActiveItem(item);
            item->startMarker = 0;
            // A new asset ranks behind all others: with ranks 0 and 1 taken it gets 2. Empty slots
            // hold -1, so the first asset gets 0.
            int rank = -1;
            for (int i = 0; i < m_slot.size(); ++i)
                if (i != freeSlot)
                    rank = qMax(rank, m_slot.at(i).rank);
            slot.rank = rank + 1;
            addAsset(slot.asset, kRankStep * slot.rank);
            startAsset(slot.asset);
        }
    }

    for (const Slot& slot : m_slot)
        if (slot.busy)
            return;
    // Prevents a repeated report and a division by zero.
    if (m_completed == 0)
        return;
    const double seconds = m_timer.elapsed() / 1000.0;
    const QString report = tr("Batch ") + queue->name() + tr(" complete: ") + QString::number(m_completed)
                           + tr(" Items in ") + QString::number(seconds, 'g', 3) + tr(" Seconds.  ")
                           + QString::number(seconds / m_completed, 'g', 3) + tr(" Seconds Per image.");
    if (Commander* commander = Commander::instance())
        commander->showMessage(report, 10, false);
    m_completed = 0;
    m_timerRunning = false;
}

void BatchController::assetComplete(const BaseAssetPtr& asset, int)
{
    if (!dynamic_cast<BatchAsset*>(asset.asset()))
        return;
    ++m_completed;
    int done = -1;
    for (int i = 0; i < m_slot.size() && done < 0; ++i)
        if (m_slot.at(i).asset.asset() == asset.asset())
            done = i;
    if (done < 0)
        return;
    const int doneRank = m_slot.at(done).rank;
    // Closes the gap in the ranks: if rank 0 of 0, 1, 2 finishes, 1 and 2 become 0 and 1.
    for (int i = 0; i < m_slot.size(); ++i) {
        Slot& other = m_slot[i];
        if (i == done || other.rank < 0 || other.rank < doneRank)
            continue;
        other.rank = qMax(0, other.rank - 1);
        if (!other.asset.isNull())
            setPriority(other.asset, kRankStep * other.rank);
    }
    Slot& slot = m_slot[done];
    removeAsset(slot.asset);
    if (slot.queue && slot.item) {
        // The asset may outlive this notice; by then its item is freed.
        if (!slot.asset.isNull())
            slot.asset->forgetItem();
        slot.queue->removeItem(slot.item);
    }
    // The slot must be empty before the refill, or startOne() would still count it as busy.
    slot = Slot();
    // Each call starts at most one item, so there is one call per slot.
    for (int i = 0; i < m_slots; ++i)
        startOne();
}

void BatchController::cancel(BatchItem*) {}

// Grows with the number of queues that have work: three give 15000, none still gives 5000.
int BatchController::timePerItem()
{
    int busyQueues = 0;
    const Globals::QueueScan scan(globals);
    for (BatchQueue* queue : scan.batchQueues())
        if (queue->runableCount() + queue->activeCount() > 0)
            ++busyQueues;
    return 5000 * qMax(1, busyQueues);
}

bool BatchController::canExit() { return true; }
