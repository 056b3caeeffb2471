// Destroying a queue cancels it: queued operations never run, and the running one sees its
// cancel flag before the destruction waits for it to end.
#include "SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

TEST(SerialQueueDestroy, CancelsTheQueuedAndFlagsTheRunningOperation)
{
    std::atomic<bool> started{false}, sawCancel{false}, queuedRan{false};
    auto queue = std::make_unique<SerialQueue>();
    queue->addOperation([&] {
        started = true;
        // A queue that never cancels hangs here until the test's own time limit ends it.
        while (!SerialQueue::currentOperationIsCancelled())
            std::this_thread::yield();
        sawCancel = SerialQueue::currentOperationIsCancelled();
    });
    for (int i = 0; i < 3; ++i)
        queue->addOperation([&] { queuedRan = true; });
    while (!started)
        std::this_thread::yield();
    queue.reset();
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(queuedRan);
}
