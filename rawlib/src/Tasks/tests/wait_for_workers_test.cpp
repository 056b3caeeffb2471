// Waiting for the workers to end after the stop. The stop is final for the process, so these
// tests have a program of their own (the test command runs each in its own process; run whole,
// the one before the stop comes first).
#include "Tasks/TMMangler.h"
#include "TestTasks.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSemaphore>

#include <memory>
#include <vector>

// Before a stop the workers never end by themselves: there is nothing to wait for.
TEST(WaitForWorkers, WithoutAStopAnswersFalseWithoutWaiting)
{
    TMResource& res = keep(new TMResource(1, 0, nullptr));
    QSemaphore done;
    FnTask warm(&res, "warm", [&](FnTask&) { done.release(); });
    warm.start(); // one worker, idle once the task is done
    ASSERT_TRUE(done.tryAcquire(1, 5000));
    ASSERT_FALSE(TMMangler::instance()->isStopRequested());

    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(TMMangler::instance()->waitForWorkers(5000));
    EXPECT_LT(t.elapsed(), 2500) << "it waited for workers that only a stop ends";
}

// The time given is for all the workers together, not for each: a shutdown with several workers
// held in their tasks gives up once that time is spent, however many are still running; and it
// does wait the whole time, since a worker may end within it.
TEST(WaitForWorkers, TheTimeGivenIsSharedByEveryWorkerStillRunning)
{
    const int held = 4;
    TMResource& res = keep(new TMResource(held, 0, nullptr));
    QSemaphore entered, hold;
    std::vector<std::unique_ptr<FnTask>> tasks;
    for (int i = 0; i < held; ++i) {
        tasks.emplace_back(new FnTask(&res, QStringLiteral("held%1").arg(i), [&](FnTask&) {
            entered.release();
            hold.acquire();
        }));
        tasks.back()->start();
    }
    ASSERT_TRUE(entered.tryAcquire(held, 10000)) << "each task on a worker of its own";

    TMMangler* m = TMMangler::instance();
    m->requestStop();
    m->wakeAllForStop();
    const int ms = 400;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(m->waitForWorkers(ms)) << "four workers are still in their tasks";
    const qint64 took = t.elapsed();
    EXPECT_GE(took, ms - 20) << "it gave up before its time was spent";
    // Each worker's own share of the time would come to four times it or more.
    EXPECT_LT(took, 3 * ms) << "the time was given to each worker in turn";

    // Let go, the workers end, and the wait says so.
    hold.release(held);
    EXPECT_TRUE(m->waitForWorkers(30000));
    for (const auto& task : tasks)
        EXPECT_EQ(task->completions.load(), 1);
}
