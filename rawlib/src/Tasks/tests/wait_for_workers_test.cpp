// Waiting for the workers to end after the stop. The stop is final for the process, so these
// tests have a program of their own (the test command runs each in its own process; run whole,
// the one before the stop comes first).
#include "Tasks/TMMangler.h"
#include "TestTasks.h"

#include <gtest/gtest.h>

#include <QSemaphore>

#include <limits>
#include <memory>
#include <vector>

namespace {

// The waits a call asks for, on a clock of its own: each worker takes `took[i]` milliseconds to
// end (one that never ends spends the whole time it is given), and the clock moves by what each
// wait spent.
struct ScriptedWait : TMMangler::WorkerWait {
    std::vector<qint64> took;
    std::vector<unsigned long> given;
    qint64 now = 0;
    qint64 elapsedMs() override { return now; }
    bool waitFor(QThread*, unsigned long ms) override
    {
        const qint64 need = given.size() < took.size() ? took[given.size()] : std::numeric_limits<qint64>::max();
        given.push_back(ms);
        const bool ended = need <= qint64(ms);
        now += ended ? need : qint64(ms);
        return ended;
    }
};

} // namespace

// Before a stop the workers never end by themselves: there is nothing to wait for.
TEST(WaitForWorkers, WithoutAStopAnswersFalseWithoutWaiting)
{
    TMResource& res = keep(new TMResource(1, 0, nullptr));
    QSemaphore done;
    FnTask warm(&res, "warm", [&](FnTask&) { done.release(); });
    warm.start(); // one worker, idle once the task is done
    done.acquire(1);
    ASSERT_FALSE(TMMangler::instance()->isStopRequested());

    ScriptedWait wait;
    EXPECT_FALSE(TMMangler::instance()->waitForWorkers(5000, wait));
    EXPECT_TRUE(wait.given.empty()) << "it waited for workers that only a stop ends";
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
    entered.acquire(held); // each task on a worker of its own

    TMMangler* m = TMMangler::instance();
    m->requestStop();
    m->wakeAllForStop();
    const int ms = 400;
    {
        // None ends: the first is given the whole time, which it spends; the others get nothing.
        ScriptedWait wait;
        EXPECT_FALSE(m->waitForWorkers(ms, wait)) << "four workers are still in their tasks";
        ASSERT_GE(wait.given.size(), size_t(held));
        EXPECT_EQ(wait.given[0], unsigned(ms));
        for (size_t i = 1; i < wait.given.size(); ++i)
            EXPECT_EQ(wait.given[i], 0u) << "the time was given to each worker in turn";
        EXPECT_EQ(wait.now, ms) << "it gave up before its time was spent";
    }
    {
        // The first two end within the time, after 100 and 250 ms: each next one gets what is left.
        ScriptedWait wait;
        wait.took = {100, 250};
        EXPECT_FALSE(m->waitForWorkers(ms, wait));
        ASSERT_GE(wait.given.size(), size_t(held));
        EXPECT_EQ(wait.given[0], 400u);
        EXPECT_EQ(wait.given[1], 300u);
        EXPECT_EQ(wait.given[2], 50u);
        for (size_t i = 3; i < wait.given.size(); ++i)
            EXPECT_EQ(wait.given[i], 0u);
    }

    // Let go, the workers end, and the wait says so (with no time limit of its own here).
    hold.release(held);
    EXPECT_TRUE(m->waitForWorkers(std::numeric_limits<int>::max()));
    for (const auto& task : tasks)
        EXPECT_EQ(task->completions.load(), 1);
}
