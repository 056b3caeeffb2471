// The serial queue on a system that refuses its worker thread: the queue still takes work, the
// caller that waits runs it in order with the same cancellation, and a later add starts a worker.
#include "SerialQueue.h"

#include "RefusedThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {
#define SKIP_WITHOUT_REFUSAL()                                                              \
    if (!kThreadsCanBeRefused)                                                              \
    GTEST_SKIP() << "the sanitizer's runtime owns pthread_create: no thread can be refused"
}  // namespace

TEST(SerialQueueWithoutWorker, TheWaitingCallerRunsTheOperationsInOrderOnTheQueue)
{
    SKIP_WITHOUT_REFUSAL();
    RefusedThreads refused;
    SerialQueue queue;
    EXPECT_FALSE(queue.ensureWorker());
    std::vector<int> order;
    std::vector<SerialQueue*> seen;
    std::vector<std::thread::id> ranOn;
    for (int i = 0; i < 3; ++i)
        queue.addOperation([&, i] {
            order.push_back(i);
            seen.push_back(SerialQueue::currentQueue());
            ranOn.push_back(std::this_thread::get_id());
        });
    EXPECT_EQ(queue.operationCount(), 3);
    EXPECT_TRUE(order.empty()) << "ran before anyone waited for it";
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_GT(g_refused.load(), 0);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(seen, (std::vector<SerialQueue*>(3, &queue)));
    EXPECT_EQ(ranOn, (std::vector<std::thread::id>(3, std::this_thread::get_id())));
    EXPECT_EQ(SerialQueue::currentQueue(), nullptr);
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST(SerialQueueWithoutWorker, CancelSkipsQueuedWorkAndFlagsTheRunningOne)
{
    SKIP_WITHOUT_REFUSAL();
    RefusedThreads refused;
    SerialQueue queue;
    bool sawCancel = false, laterRan = false;
    queue.addOperation([&] {
        queue.cancelAllOperations();
        sawCancel = SerialQueue::currentOperationIsCancelled();
    });
    queue.addOperation([&] { laterRan = true; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(laterRan);

    // Cancelled before the wait: nothing runs, and the queue goes on with new work.
    bool cancelledRan = false, nextRan = false;
    queue.addOperation([&] { cancelledRan = true; });
    queue.cancelAllOperations();
    queue.addOperation([&] { nextRan = !SerialQueue::currentOperationIsCancelled(); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(cancelledRan);
    EXPECT_TRUE(nextRan);
}

TEST(SerialQueueWithoutWorker, GoingAwayDropsWhatIsQueuedWithoutRunningIt)
{
    SKIP_WITHOUT_REFUSAL();
    bool ran = false;
    {
        RefusedThreads refused;
        SerialQueue queue;
        queue.addOperation([&] { ran = true; });
    }
    EXPECT_FALSE(ran);
}

TEST(SerialQueueWithoutWorker, AnAddOnceThreadsStartAgainGivesTheQueueItsWorker)
{
    SKIP_WITHOUT_REFUSAL();
    std::vector<int> order;
    std::atomic<int> done{0};
    std::thread::id ranOn;
    SerialQueue* queue = nullptr;
    {
        RefusedThreads refused;
        queue = new SerialQueue;
        queue->addOperation([&] { order.push_back(0); ++done; });
    }
    queue->addOperation([&] {
        order.push_back(1);
        ranOn = std::this_thread::get_id();
        ++done;
    });
    // No wait: only a worker runs them now (queued work that waits for a worker that never came
    // holds the test here until its own time limit ends it).
    while (done.load() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(queue->ensureWorker());
    delete queue;
}
