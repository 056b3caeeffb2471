// The batch controller with items that fail at once (they name no version): queues served in
// turn, the staging and active limits, retiring and the end-of-batch summary with its errors; and
// the batch item's life when it never runs or finds no version.
#include "../../../testsupport/ThreadState.h"
#include "Batch/BatchAsset.h"
#include "Batch/BatchControllerAsset.h"
#include "BatchFixture.h"
#include "Batch/BatchQueueCommands.h"
#include "Asset/MemoryManager.h"
#include "Batch/WorkieHub.h"

#include "../../Asset/tests/QtApp.h"
#include "../../Asset/tests/TestAssets.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// A queue that tells when it is deleted.
class WatchedQueue : public BatchQueue
{
public:
    WatchedQueue(const char* name, bool* gone) : BatchQueue(BString(name)), m_gone(gone) {}
    ~WatchedQueue() override { *m_gone = true; }

private:
    bool* m_gone;
};

class Controller : public BatchTest
{
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        testApp();
        MemoryManager::instance();
        ensureResources(4);
        controller = BatchControllerAsset::instance();
        ASSERT_FALSE(controller.isNull());
    }
    void TearDown() override
    {
        controller->setActiveCount(1);
        controller->setInflight(3);
        spinUntil([&] { return controller->snapshot().staged == 0; });
        // Those calls woke the controller, whose run may still be reading the queues: they leave
        // the list first and are deleted only once that run is over.
        const QList<BatchQueue*> queues = *globals->batchQueues;
        globals->batchQueues->clear();
        spinUntil([&] { return !controller->isActive(); });
        *globals->batchQueues = queues;
        BatchTest::TearDown();
    }

    BatchQueue* queue(const char* name)
    {
        auto* q = new BatchQueue(BString(name));
        globals->addBatchQueue(q);
        return q;
    }
    void add(BatchQueue* q, int n)
    {
        for (int i = 0; i < n; ++i) {
            auto* item = new BatchItem;
            item->queueName = BString(q->name());
            item->queue = q;
            ASSERT_TRUE(q->queueItem(item));
        }
    }
    // Until the controller's run has looked at the queues as they are now and is over: a wake
    // queues it again, or has it run once more when it runs.
    void settle()
    {
        controller->queueChanged();
        spinUntil([&] { return !controller->isActive(); });
    }
    // Stops staging and starting: both limits 0.
    void hold()
    {
        controller->setActiveCount(0);
        controller->setInflight(0);
        spinUntil([&] { return controller->snapshot().staged == 0; });
    }
    bool finished(const QList<BatchQueue*>& queues)
    {
        return spinUntil(
            [&] {
                for (BatchQueue* q : queues)
                    if (q->totalCount() + q->activeCount() > 0)
                        return false;
                // The summary comes after the last item has left the staged list.
                const BatchControllerAsset::Snapshot s = controller->snapshot();
                return s.staged == 0 && !s.running;
            });
    }

    AssetPtr<BatchControllerAsset> controller;
};

} // namespace

TEST_F(Controller, LimitsFollowTheFlightCalls)
{
    struct Step {
        bool active;
        int n;
        int staging;
        int activeLimit;
    } steps[] = {
        {true, 1, 3, 1},  // from a flight of 1: staging 3
        {true, 4, 4, 4},  // raising the active limit raises staging to it
        {false, 2, 4, 4}, // staging never below the active limit
        {false, 6, 6, 4},
        {true, 2, 6, 2},  // lowering the active limit keeps staging
        {false, 3, 3, 2},
    };
    controller->setActiveCount(1);
    controller->setInflight(3);
    for (const Step& s : steps) {
        if (s.active)
            controller->setActiveCount(s.n);
        else
            controller->setInflight(s.n);
        const BatchControllerAsset::Snapshot snap = controller->snapshot();
        EXPECT_EQ(snap.stagingLimit, s.staging) << (s.active ? "active " : "inflight ") << s.n;
        EXPECT_EQ(snap.activeLimit, s.activeLimit) << (s.active ? "active " : "inflight ") << s.n;
    }
}

TEST_F(Controller, QueuesTakeTurnsAndFailuresShowInTheSummary)
{
    hold();
    BatchQueue* a = queue("A");
    BatchQueue* b = queue("B");
    add(a, 3);
    add(b, 3);
    settle();
    EXPECT_EQ(controller->snapshot().staged, 0) << "nothing is staged beyond the staging limit";
    controller->setInflight(4);
    ASSERT_TRUE(spinUntil([&] { return controller->snapshot().staged == 4; }));
    settle();
    BatchControllerAsset::Snapshot s = controller->snapshot();
    EXPECT_EQ(s.stagedQueues, QStringList({"A", "B", "A", "B"}));
    EXPECT_EQ(s.active, 0) << "staged, not started";
    EXPECT_EQ(a->activeCount(), 2) << "staged items are the queue's active ones";
    EXPECT_EQ(a->totalCount(), 1);
    EXPECT_TRUE(s.running);

    controller->setActiveCount(2);
    ASSERT_TRUE(finished({a, b}));
    s = controller->snapshot();
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.finished, 6);
    EXPECT_EQ(s.failed, 6);
    EXPECT_TRUE(s.lastReport.contains(" complete: 6 items in ")) << qPrintable(s.lastReport);
    EXPECT_TRUE(s.lastReport.endsWith(" seconds per image. (6 Errors)")) << qPrintable(s.lastReport);
    EXPECT_TRUE(s.lastReportFailed);
    EXPECT_EQ(a->completedCount() + b->completedCount(), 6) << "every item left its queue";

    add(b, 1);
    ASSERT_TRUE(finished({a, b}));
    s = controller->snapshot();
    EXPECT_TRUE(s.lastReport.startsWith("Batch B complete: 1 items in ")) << qPrintable(s.lastReport);
    EXPECT_TRUE(s.lastReport.endsWith("(1 Error)")) << qPrintable(s.lastReport);
}

TEST_F(Controller, WithoutRunnableItemsNothingIsStagedOrReported)
{
    hold();
    const QString before = controller->snapshot().lastReport;
    BatchQueue* a = queue("Idle");
    add(a, 2);
    a->setPaused(true);
    controller->setActiveCount(1);
    controller->setInflight(3);
    controller->restart();
    settle();
    EXPECT_EQ(a->totalCount(), 2) << "a paused queue gives no items";
    const BatchControllerAsset::Snapshot s = controller->snapshot();
    EXPECT_EQ(s.staged, 0);
    EXPECT_EQ(s.lastReport, before);
    a->setPaused(false);
    controller->queueChanged();
    ASSERT_TRUE(finished({a}));
}

TEST_F(Controller, AnItemThatNeverRanStaysQueuedOneWithoutVersionFails)
{
    hold();
    BatchQueue* a = queue("Life");
    add(a, 1);
    BatchItem* item = a->waitingItems().value(0);
    ASSERT_NE(item, nullptr);
    {
        AssetPtr<BatchAsset> never(new BatchAsset(item, BaseAssetPtr()));
        EXPECT_EQ(never->state(), BatchAsset::New);
    }
    EXPECT_EQ(a->waitingItems(), QList<BatchItem*>({item})) << "destroying an asset that never ran";

    AssetPtr<BatchAsset> direct(new BatchAsset(item, BaseAssetPtr()));
    AssetRequestor requestor;
    requestor.setBasePriority(1000);
    requestor.addAsset(direct, 0);
    requestor.startAsset(direct);
    ASSERT_TRUE(spinUntil([&] { return !direct->isActive() && direct->state() == BatchAsset::SettingUp; }));
    EXPECT_EQ(direct->waitList()->error(), 1);
    EXPECT_FALSE(direct->valid());
    requestor.removeAsset(direct);
    a->makeActiveItem(item);
    direct = AssetPtr<BatchAsset>();
    EXPECT_TRUE(spinUntil([&] { return a->activeCount() == 0; })) << "an asset that ran takes its item away";
}

// Queues added and dropped on this thread while the controller's run, woken each time, scans the
// list on a processing thread: no scan may meet a freed queue or a list halfway through a change
// (under the address sanitizer the old code read a dropped queue).
TEST_F(Controller, QueuesAddedAndDroppedWhileItsRunScansThem)
{
    // Steady queues first: a scan reads them before it reaches the one dropped meanwhile.
    for (int i = 0; i < 200; ++i)
        queue("Steady");
    BatchQueue* coming = queue("Coming");
    for (int round = 0; round < 3000; ++round) {
        BatchQueue* next = queue("Coming");
        controller->queueChanged();
        // Varied, so that some drops fall inside the woken run's scan.
        std::this_thread::sleep_for(std::chrono::microseconds(round % 300));
        BatchQueueFiles::drop(coming);
        coming = next;
    }
    EXPECT_TRUE(spinUntil([&] { return !controller->isActive(); }));
    EXPECT_EQ(globals->batchQueues->size(), 201);
    EXPECT_EQ(controller->snapshot().staged, 0);
}

// A user drops a queue while one of its items renders: its waiting item goes at once, the queue
// itself only when the running item has left it (the item's asset calls back into its queue).
TEST_F(Controller, ADroppedQueueGoesOnlyWhenItsRunningItemHasLeft)
{
    hold();
    bool gone = false;
    auto* q = new WatchedQueue("Busy", &gone);
    globals->addBatchQueue(q);
    add(q, 2);
    BatchItem* running = q->takeNextRunable();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(q->activeItems(), QList<BatchItem*>({running}));

    BatchQueueFiles::drop(q);
    EXPECT_FALSE(globals->batchQueues->contains(q));
    ASSERT_FALSE(gone);
    EXPECT_EQ(q->totalCount(), 0) << "the waiting item goes with the queue's place in the list";
    spinFor(200);
    EXPECT_FALSE(gone) << "deleted under its running item";

    q->removeItem(running);
    EXPECT_TRUE(spinUntil([&] { return gone; }));
}

// A scan (what the controller's run holds while it uses the listed queues) keeps a queue on the
// list: its removal, from another thread, returns only after the scan is over.
TEST_F(Controller, ARemovalWaitsForTheScanThatReadTheList)
{
    BatchQueue* q = queue("Scanned");
    std::atomic<bool> removed{false};
    std::atomic<pid_t> removerId{0};
    auto scan = std::make_unique<Globals::QueueScan>(globals);
    EXPECT_TRUE(scan->batchQueues().contains(q));
    std::thread remover([&] {
        removerId = lmvtest::currentThreadId();
        EXPECT_TRUE(globals->removeBatchQueue(q));
        removed = true;
    });
    // Until the removal is seen asleep, waiting for the scan, or has returned.
    lmvtest::waitUntilWaiting(removerId, [&] { return removed.load(); });
    EXPECT_FALSE(removed) << "the queue left the list while a scan used it";
    scan.reset();
    remover.join();
    EXPECT_TRUE(removed);
    EXPECT_FALSE(globals->batchQueueList().contains(q));
    delete q;
}

// Resuming a queue from the progress panel goes through the job hub, which wakes the controller:
// nothing else would look at the queue again.
TEST_F(Controller, ResumingThroughTheJobHubWakesTheController)
{
    BatchQueue* q = queue("Paused");
    q->setPaused(true);
    add(q, 2);
    settle();
    EXPECT_EQ(q->totalCount(), 2) << "a paused queue gives nothing";
    EXPECT_EQ(controller->snapshot().staged, 0);
    WorkieHub::instance()->doPauseJob(q->id(), false);
    EXPECT_TRUE(finished({q})) << "the controller took the items once woken";
}

LMV_XDG_SANDBOX_MAIN
