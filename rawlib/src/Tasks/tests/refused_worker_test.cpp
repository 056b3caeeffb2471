// The scheduler on a system that refuses new worker threads: a refused start gives back the task
// slot it took, and the queued tasks run once a worker can start. Fresh workers are what is
// refused, so this program has its own process (no idle worker of another test to take them).
#include "Tasks/TMMangler.h"
#include "TestTasks.h"
#include "WaitUntil.h"

#include "../../../testsupport/RefusedThreads.h"

#include <gtest/gtest.h>

#include <QSemaphore>

#include <atomic>

TEST(RefusedWorker, RefusedStartsGiveTheirSlotsBackAndTheQueuedTasksRunLater)
{
    if (!kThreadsCanBeRefused)
        GTEST_SKIP() << "the sanitizer's runtime owns pthread_create: no thread can be refused";
    TMResource& res = keep(new TMResource(2, 0, nullptr));
    QSemaphore done;
    std::atomic<int> inside{0}, most{0};
    auto body = [&](FnTask&) {
        const int now = ++inside;
        for (int seen = most.load(); seen < now && !most.compare_exchange_weak(seen, now);)
            ;
        // Both slots are back when two tasks run at once.
        waitUntil([&] { return most.load() >= 2; });
        --inside;
        done.release();
    };
    FnTask first(&res, "first", body), second(&res, "second", body), third(&res, "third", body);
    {
        RefusedThreads refused;
        first.start();
        second.start();
        EXPECT_EQ(g_refused.load(), 2);
    }
    EXPECT_EQ(done.available(), 0);
    third.start();
    done.acquire(3);  // tasks queued while workers were refused run
    // A body's release comes before its task is marked done.
    waitUntil([&] { return first.done() && second.done() && third.done(); });
    EXPECT_EQ(most.load(), 2) << "a refused start kept its slot";
}
