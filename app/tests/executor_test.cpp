// The executor, its cancellation token and the task manager on a pool of their own or the
// global pool.
#include "AsyncTaskManager.h"
#include "BackgroundTaskPriorities.h"
#include "Executor.h"

#include <QMutex>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Holds the only thread of a pool until released.
struct Gate {
    // The task releases entered once it is running, then waits on release. It reaches both through
    // this, so the Gate must outlive the task.
    QSemaphore entered, release;
    QFuture<void> occupy(QThreadPool* pool)
    {
        auto f = Executor::run<void>(pool, 10000, CancellationToken(), [this] {
            entered.release();
            release.acquire();
        });
        // Returns only when the task holds the thread; whatever is queued on a one-thread pool
        // after that has to wait.
        entered.acquire();
        return f;
    }
};

}  // namespace

TEST(Executor, ResultAndVoid)
{
    QFuture<int> i = Executor::run<int>([] { return 42; });
    i.waitForFinished();
    // An int task delivers exactly one result; the void task below is judged by its side effect
    // and its finished state.
    ASSERT_EQ(i.resultCount(), 1);
    EXPECT_EQ(i.result(), 42);
    EXPECT_FALSE(i.isCanceled());
    std::atomic_bool ran{false};
    QFuture<void> v = Executor::run<void>(5, [&] { ran = true; });
    v.waitForFinished();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(v.isFinished());
    EXPECT_FALSE(v.isCanceled());
}

TEST(Executor, TokenSetBeforeStartCancelsWithoutCalling)
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    Gate gate;
    QFuture<void> busy = gate.occupy(&pool);
    CancellationToken token;
    bool called = false;
    // The gate still holds the pool's only thread, so this task stays queued while the token is
    // cancelled.
    QFuture<int> f = Executor::run<int>(&pool, 0, token, [&] {
        called = true;
        return 1;
    });
    CancellationToken copy = token;  // copies share the flag
    copy.cancel();
    EXPECT_TRUE(token.isCancelled());
    // Opened only after the cancel; the other way round, the task could start before the flag was
    // set.
    gate.release.release();
    f.waitForFinished();
    EXPECT_FALSE(called);
    EXPECT_TRUE(f.isCanceled());
    EXPECT_TRUE(f.isFinished());
    // A cancelled future still finishes, so the wait above returns, but it carries no result to
    // read.
    EXPECT_EQ(f.resultCount(), 0);
    // The gate is destroyed before the pool, so its task must be done with the semaphores by then.
    busy.waitForFinished();
}

TEST(Executor, TokenSetAfterStartHasNoEffect)
{
    QSemaphore started, proceed;
    CancellationToken token;
    QFuture<int> f = Executor::run<int>(0, token, [&] {
        started.release();
        proceed.acquire();
        return 7;
    });
    // Waits until the function is running, which makes the cancel that follows certain to come too
    // late.
    started.acquire();
    token.cancel();
    proceed.release();
    f.waitForFinished();
    EXPECT_FALSE(f.isCanceled());
    EXPECT_EQ(f.result(), 7);
}

TEST(Executor, OneThreadRunsQueuedTasksByPriority)
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    Gate gate;
    QFuture<void> busy = gate.occupy(&pool);
    QMutex lock;
    std::vector<int> order;
    QList<QFuture<void>> queued;
    // Queued as 500, 1000, 100, so neither first-in-first-out nor its reverse would give the
    // expected 1000, 500, 100; only sorting by priority does.
    for (int priority : {int(BackgroundTaskPriorities::LOAD_CACHE), int(BackgroundTaskPriorities::LOAD),
                         int(BackgroundTaskPriorities::SAVE)})
        queued << Executor::run<void>(&pool, priority, CancellationToken(), [&, priority] {
            QMutexLocker l(&lock);
            order.push_back(priority);
        });
    gate.release.release();
    // Waits for the gate's task and the three queued ones, so order is complete and no longer
    // written to when it is read.
    pool.waitForDone();
    EXPECT_EQ(order, (std::vector<int>{1000, 500, 100}));
    EXPECT_EQ(int(BackgroundTaskPriorities::LOAD), 1000);
    EXPECT_EQ(int(BackgroundTaskPriorities::LOAD_CACHE), 500);
    EXPECT_EQ(int(BackgroundTaskPriorities::SAVE), 100);
}

TEST(AsyncTaskManager, StopsQueuedTasksOnlyAndForgetsKeys)
{
    // The manager uses the global pool: fill every thread of it first.
    QThreadPool* global = QThreadPool::globalInstance();
    const int threads = global->maxThreadCount();
    QSemaphore entered, release;
    QList<QFuture<void>> blockers;
    for (int i = 0; i < threads; ++i)
        blockers << Executor::run<void>(100000, [&] {
            entered.release();
            release.acquire();
        });
    // Takes one permit per thread, so it returns only when every thread is blocked and new tasks
    // can do nothing but queue.
    entered.acquire(threads);

    AsyncTaskManager<int> manager;
    std::atomic_int calls{0};
    // The comma expression counts the call and then yields the result. Both tasks pass the same
    // first argument, yet must get different keys.
    auto a = manager.startTask(1, [&] { return ++calls, 1; });
    auto b = manager.startTask(1, [&] { return ++calls, 2; });
    EXPECT_NE(a.second, b.second);
    EXPECT_TRUE(a.second.startsWith('{'));
    // Stopping a queued task also drops its key, so the same call fails the second time, as it
    // does for a key never given out.
    EXPECT_TRUE(manager.stopTask(a.second));
    EXPECT_FALSE(manager.stopTask(a.second));
    EXPECT_FALSE(manager.stopTask(QStringLiteral("{unknown}")));
    // Comes after the stops, so the first task is cancelled while still queued and calls ends at
    // 1.
    release.release(threads);
    a.first.waitForFinished();
    b.first.waitForFinished();
    EXPECT_TRUE(a.first.isCanceled());
    EXPECT_FALSE(b.first.isCanceled());
    EXPECT_EQ(b.first.result(), 2);
    EXPECT_EQ(calls, 1);
    // A finished task's key is still known; stopping it changes nothing.
    EXPECT_TRUE(manager.stopTask(b.second));
    EXPECT_EQ(b.first.result(), 2);
    // The blockers use the semaphores above: they must be done before those go.
    for (QFuture<void>& f : blockers)
        f.waitForFinished();
}

TEST(AsyncTaskManager, StoppingARunningTaskLetsItDeliver)
{
    AsyncTaskManager<int> manager;
    QSemaphore started, proceed;
    auto t = manager.startTask(0, [&] {
        started.release();
        proceed.acquire();
        return 9;
    });
    started.acquire();
    // True says that the key was known, not that the work was halted: the running function still
    // delivers its 9.
    EXPECT_TRUE(manager.stopTask(t.second));
    proceed.release();
    t.first.waitForFinished();
    EXPECT_FALSE(t.first.isCanceled());
    EXPECT_EQ(t.first.result(), 9);
}
