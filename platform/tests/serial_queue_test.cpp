// The serial work queue: order, cancellation of queued and running work, draining, and the
// current-queue test.
#include "SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

TEST(SerialQueue, RunsInOrderOneAtATimeOnItsOwnThread)
{
    SerialQueue queue;
    std::vector<int> order;
    std::atomic<int> running{0}, most{0};
    SerialQueue* seen = nullptr;
    for (int i = 0; i < 20; ++i)
        queue.addOperation([&, i] {
            most = std::max(most.load(), ++running);
            order.push_back(i);
            seen = SerialQueue::currentQueue();
            --running;
        });
    queue.waitUntilAllOperationsAreFinished();
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(seen, &queue);
    EXPECT_EQ(SerialQueue::currentQueue(), nullptr);
    EXPECT_FALSE(SerialQueue::currentOperationIsCancelled());
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST(SerialQueue, CancelSkipsQueuedWorkAndFlagsTheRunningOne)
{
    SerialQueue queue;
    std::atomic<bool> started{false}, release{false}, sawCancel{false}, laterRan{false};
    queue.addOperation([&] {
        started = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawCancel = SerialQueue::currentOperationIsCancelled();
    });
    queue.addOperation([&] { laterRan = true; });
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(queue.runningOperationIsCancelled());
    queue.cancelAllOperations();
    EXPECT_TRUE(queue.runningOperationIsCancelled());
    release = true;
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(laterRan);
    // Work added after a cancel runs normally.
    bool ran = false;
    queue.addOperation([&] { ran = !SerialQueue::currentOperationIsCancelled(); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(ran);
}

TEST(SerialQueue, WaitingFromInsideTheQueueDoesNotHang)
{
    SerialQueue queue;
    bool done = false;
    queue.addOperation([&] {
        queue.waitUntilAllOperationsAreFinished();
        done = true;
    });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(done);
}

TEST(SerialQueueDeathTest, DestroyingTheQueueFromItsOwnOperationIsRefused)
{
    // The worker thread must not be forked mid-run: the child starts the statement afresh.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    static std::atomic<bool> deleted{false};
    EXPECT_DEATH(
        {
            auto* queue = new SerialQueue;
            queue->addOperation([queue] {
                delete queue;
                deleted = true;
            });
            // Without the refusal the deletion returns and this process exits normally.
            while (!deleted)
                std::this_thread::yield();
            std::exit(0);
        },
        "destroyed from one of its own operations");
}

// The count of operations is the queued ones and the one running: callers wait on it for the
// queue to go idle. A cancelled queued operation leaves the count once the worker passes it.
TEST(SerialQueue, TheCountHoldsTheRunningOperationUntilItEnds)
{
    SerialQueue queue;
    std::atomic<bool> started{false}, release{false};
    queue.addOperation([&] {
        started = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    queue.addOperation([] {});
    queue.addOperation([] {});
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(queue.operationCount(), 3) << "two queued and the running one";
    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 3) << "cancelled, they are still there until passed";
    release = true;
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue.operationCount(), 0);
}
