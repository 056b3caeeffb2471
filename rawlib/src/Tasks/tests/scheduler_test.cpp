#include "../../../testsupport/ThreadState.h"
#include "WaitUntil.h"
#include "Tasks/ResourceManager.h"
#include "Tasks/TMMangler.h"
#include "TestTasks.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <limits>
#include <thread>
#include <memory>
#include <vector>

namespace {

// A one-slot resource whose worker is held by a gate task until release() is called.
struct GatedResource
{
    TMResource& res = keep(new TMResource(1, 4, nullptr)); // workers may touch it after the test
    QSemaphore gate;
    QSemaphore entered;
    std::unique_ptr<FnTask> gateTask;
    GatedResource()
    {
        gateTask.reset(new FnTask(&res, "gate", [this](FnTask&) {
            entered.release();
            gate.acquire();
        }));
        TMMangler::instance()->run(gateTask.get(), true);
        entered.acquire();
    }
    void release() { gate.release(); }
};

// Dispatches nothing: the tasks of its resource run only while the test drains it, so once a
// drain is over nothing of them runs until the next one.
struct NoDispatch : TMResourceDispatcher
{
    void aboutToDispatch(TMResource*) override {}
};

TMResource& drainedResource(int maxConcurrent, int blockPermits)
{
    static auto* s_none = new NoDispatch;
    return keep(new TMResource(maxConcurrent, blockPermits, s_none));
}

// Runs on a thread of its own what `res` has runnable until nothing is left.
void drain(TMResource& res)
{
    std::thread([&res] { TMMangler::instance()->processTasks(&res, std::numeric_limits<unsigned>::max()); }).join();
}

} // namespace

// ---------------------------------------------------------------- priorities without threads

class IdleTask : public TmTask
{
public:
    TMWaitList list{this};
    TMResource* resource() const override { return nullptr; }
    int waitListPriority() override { return list.priority(); }
    TMReturnStatus run() override { return {}; }
    QList<TMWaitList*> waitLists() override { return {&list}; }
};

TEST(TaskPriority, RequestorsSetAndWithdrawPriority)
{
    IdleTask t;
    EXPECT_EQ(t.priority(), 0);
    TMRequestor r;
    r.addTask(&t, 5);
    EXPECT_EQ(t.priority(), 6);
    EXPECT_EQ(r.priority(&t), 6);
    r.setBasePriority(100);
    EXPECT_EQ(t.priority(), 105);
    r.removeTask(&t, true);
    EXPECT_EQ(t.priority(), 0);
    EXPECT_EQ(r.priority(&t), 0);
}

TEST(TaskPriority, DuplicateRequestorStandsTwiceAndLeavesAtOnce)
{
    IdleTask t;
    TMRequestor r;
    t.addRequestor(&r, 3);
    t.addRequestor(&r, 3);
    EXPECT_EQ(t.requestorCount(), 2);
    t.removeRequestor(&r);
    EXPECT_EQ(t.requestorCount(), 0);
}

TEST(TaskPriority, DependentsRaiseDependenciesWithOffset)
{
    IdleTask dependency, dependent;
    TMRequestor r;
    r.setBasePriority(0);
    r.addTask(&dependent, 10);
    dependency.addDependent(&dependent, -1);
    EXPECT_EQ(dependency.priority(), 9);
    r.setPriority(&dependent, 20);
    EXPECT_EQ(dependent.priority(), 20);
    EXPECT_EQ(dependency.priority(), 19);
    dependency.addDependent(&dependent, -5); // the first offset stays
    EXPECT_EQ(dependency.priority(), 19);
    dependency.removeDependent(&dependent);
    EXPECT_EQ(dependency.priority(), 0);
    r.removeTask(&dependent, true);
}

TEST(TaskPriority, ChainsPropagateThroughDependentsAndWaitLists)
{
    IdleTask a, b, c, waiter;
    b.addDependent(&c, -1);
    a.addDependent(&b, -1);
    TMRequestor r;
    r.setBasePriority(0);
    r.addTask(&c, 100);
    EXPECT_EQ(b.priority(), 99);
    EXPECT_EQ(a.priority(), 98);

    // A waiter on a's list lends it its priority; lowering recomputes.
    r.addTask(&waiter, 500);
    a.list.lock()->lock();
    a.list.addWaiter(&waiter);
    a.list.lock()->unlock();
    EXPECT_EQ(a.priority(), 500);
    r.removeTask(&c, true);
    EXPECT_EQ(b.priority(), 0);
    EXPECT_EQ(a.priority(), 500);
    a.list.lock()->lock();
    a.list.setComplete(true);
    a.list.clear();
    a.list.updateWaiter(&waiter, false);
    a.list.lock()->unlock();
    r.removeTask(&waiter, true);
}

TEST(TaskPriority, WaitListFloorOwnWaiterAndClear)
{
    IdleTask owner;
    TMWaitList& l = owner.list;
    l.lock()->lock();
    l.addWaiter(&owner);
    EXPECT_EQ(l.priority(), 0);
    l.setPriorityFloor(50);
    EXPECT_EQ(l.priority(), 50);
    EXPECT_EQ(owner.priority(), 50);
    l.setPriorityFloor(0);
    EXPECT_EQ(owner.priority(), 0);
    l.setComplete(false);
    l.clear();
    EXPECT_EQ(l.waiters().size(), 1) << "clear acts only on a complete list";
    l.setComplete(true);
    l.clear();
    EXPECT_TRUE(l.waiters().isEmpty());
    l.lock()->unlock();
}

TEST(TaskPriority, SetPriorityOfUnheldTaskStillRecomputes)
{
    IdleTask t;
    t.bumpPriority(40);
    EXPECT_EQ(t.priority(), 40);
    TMRequestor r;
    r.setPriority(&t, 7);
    EXPECT_EQ(t.priority(), 0);
    EXPECT_EQ(r.priority(&t), 0);
}

// ---------------------------------------------------------------- the queue

TEST(ResourceQueue, FifoWithinPriorityHighestFirst)
{
    TMResource& res = keep(new TMResource(1, 0, nullptr)); // workers may touch it after the test
    IdleTask a, b, c;
    c.bumpPriority(10);
    res.addTask(&a);
    res.addTask(&b);
    res.addTask(&c);
    EXPECT_EQ(res.threadsNeeded(), 1);
    EXPECT_EQ(res.getRunnable(), &c);
    // b raised to a's level again files it behind a; raising it above moves it ahead.
    b.bumpPriority(5);
    res.updateTask(&b);
    a.bumpPriority(5);
    res.updateTask(&a);
    EXPECT_EQ(res.getRunnable(), &b);
    EXPECT_EQ(res.getRunnable(), &a);
    EXPECT_EQ(res.getRunnable(), nullptr);
}

// A task added again while it waits in the queue is filed once, at the priority it has now: filed
// twice, two workers would take it.
TEST(ResourceQueue, ATaskAddedAgainIsFiledOnceAtItsNewPriority)
{
    TMResource& res = keep(new TMResource(1, 0, nullptr)); // workers may touch it after the test
    IdleTask a, b;
    a.bumpPriority(5);
    b.bumpPriority(10);
    res.addTask(&a);
    res.addTask(&b);
    res.addTask(&b);
    a.bumpPriority(20);
    res.addTask(&a);
    EXPECT_EQ(res.getRunnable(), &a) << "filed at 20, ahead of b";
    EXPECT_EQ(res.getRunnable(), &b);
    EXPECT_EQ(res.getRunnable(), nullptr) << "neither is filed a second time";
}

// ---------------------------------------------------------------- running

TEST(Scheduler, RunsInPriorityOrderWithTiesInQueueOrder)
{
    GatedResource g;
    RunLog log;
    TMRequestor req;
    req.setBasePriority(0);
    std::vector<std::unique_ptr<FnTask>> tasks;
    auto add = [&](const char* name, int prio) {
        tasks.emplace_back(new FnTask(&g.res, name, [&log](FnTask& t) { log.add(t.m_name); }));
        req.addTask(tasks.back().get(), prio);
        tasks.back()->start();
    };
    add("a5", 5);
    add("b5", 5);
    add("c10", 10);
    add("d1", 1);
    add("e5", 5);
    // Raising a queued task moves it ahead of tasks already waiting at its new level.
    req.setPriority(tasks[3].get(), 10);
    g.release();
    waitUntil([&] { return log.get().size() == 5; });
    EXPECT_EQ(log.get(), QStringList({"c10", "d1", "a5", "b5", "e5"}));
    for (auto& t : tasks)
        req.removeTask(t.get(), true);
}

TEST(Scheduler, YieldGoesBehindTasksOfTheSamePriority)
{
    GatedResource g;
    RunLog log;
    FnTask y(&g.res, "y", [&log](FnTask& t) { log.add(t.m_name + QString::number(t.runs)); });
    y.m_override = [](FnTask& t) {
        return t.runs == 1 ? TMReturnStatus(TMReturnStatus::Yield, nullptr) : TMReturnStatus(-1, nullptr);
    };
    FnTask a(&g.res, "a", [&log](FnTask& t) { log.add(t.m_name); });
    y.start();
    a.start();
    g.release();
    waitUntil([&] { return y.done() && a.done(); });
    EXPECT_EQ(log.get(), QStringList({"y1", "a", "y2"}));
}

// A task that needs others: it blocks on each unfinished prerequisite's list (status 0).
static void needAll(FnTask& self, const std::vector<FnTask*>& deps)
{
    self.m_override = [deps](FnTask&) {
        for (FnTask* d : deps) {
            d->m_list.lock()->lock();
            if (!d->done()) {
                if (!d->isActive())
                    TMMangler::instance()->run(d, true);
                return TMReturnStatus(TMReturnStatus::Blocked, &d->m_list);
            }
            d->m_list.lock()->unlock();
        }
        return TMReturnStatus(-1, nullptr);
    };
}

TEST(Scheduler, ChainAndDiamondCompleteOnceEach)
{
    TMResource& res = keep(new TMResource(4, 10, nullptr)); // workers may touch it after the test
    // Chain c3 <- c2 <- c1 and diamond top <- (left, right) <- bottom.
    FnTask c1(&res, "c1"), c2(&res, "c2"), c3(&res, "c3");
    needAll(c2, {&c1});
    needAll(c3, {&c2});
    FnTask bottom(&res, "bottom"), left(&res, "left"), right(&res, "right"), top(&res, "top");
    needAll(left, {&bottom});
    needAll(right, {&bottom});
    needAll(top, {&left, &right});
    c3.start();
    top.start();
    waitUntil([&] { return c3.done() && top.done(); });
    for (FnTask* t : {&c1, &c2, &c3, &bottom, &left, &right, &top}) {
        EXPECT_TRUE(t->done()) << t->m_name.toStdString();
        EXPECT_EQ(t->completions.load(), 1) << t->m_name.toStdString();
    }
    EXPECT_EQ(top.wakeError(), 0);
    waitUntil([&] { return !c3.isActive() && !top.isActive(); });
}

TEST(Scheduler, ParkedTaskSeesWakeErrorAndDeadListDoesNotRequeue)
{
    TMResource& res = drainedResource(2, 4);
    FnTask owner(&res, "owner"); // never queued: its list is released by hand
    owner.m_list.setComplete(false);
    FnTask waiter(&res, "waiter");
    waiter.m_override = [&owner](FnTask& t) {
        if (t.runs == 1) {
            owner.m_list.lock()->lock();
            return TMReturnStatus(TMReturnStatus::Blocked, &owner.m_list);
        }
        return TMReturnStatus(-1, nullptr);
    };
    waiter.start();
    drain(res);
    ASSERT_TRUE(waiter.isBlocked());
    EXPECT_EQ(waiter.blockedOn(), &owner);
    // Parked, it is not queued again: a drain runs nothing.
    drain(res);
    EXPECT_EQ(waiter.runs.load(), 1);
    owner.m_list.lock()->lock();
    owner.m_list.setError(1019);
    TMMangler::instance()->wake(&owner.m_list);
    drain(res);
    EXPECT_TRUE(waiter.done());
    EXPECT_EQ(waiter.runs.load(), 2);
    EXPECT_EQ(waiter.wakeError(), 1019);

    FnTask waiter2(&res, "waiter2");
    owner.m_list.setComplete(false);
    waiter2.m_override = waiter.m_override;
    waiter2.start();
    drain(res);
    ASSERT_TRUE(waiter2.isBlocked());
    owner.m_list.lock()->lock();
    owner.m_list.setError(TMMangler::kDeadError);
    TMMangler::instance()->wake(&owner.m_list);
    // Told its list is dead, the waiter is released without running again.
    drain(res);
    EXPECT_EQ(waiter2.runs.load(), 1);
    EXPECT_EQ(waiter2.wakeError(), 0xDEAD);
    EXPECT_FALSE(waiter2.isBlocked());
}

TEST(Scheduler, BlockingWorkerLendsItsSlot)
{
    TMResource& res = keep(new TMResource(2, 1, nullptr)); // workers may touch it after the test
    std::atomic<int> running{0}, peak{0};
    FnTask target(&res, "target");
    target.m_list.setComplete(false);
    QSemaphore hold;
    auto body = [&](FnTask&) {
        int now = ++running;
        int p = peak.load();
        while (now > p && !peak.compare_exchange_weak(p, now)) {
        }
        hold.acquire();
        --running;
    };
    std::vector<std::unique_ptr<FnTask>> tasks;
    for (int i = 0; i < 5; ++i) {
        tasks.emplace_back(new FnTask(&res, QString("t%1").arg(i), body));
    }
    // The first task blocks inside block() on target's list, lending its slot.
    std::atomic<bool> blocked{false};
    std::atomic<int> blockResult{-1};
    tasks[0]->m_body = [&](FnTask&) {
        target.m_list.lock()->lock();
        blocked = true;
        blockResult = TMMangler::instance()->block(&target.m_list) ? 1 : 0;
        target.m_list.lock()->unlock();
    };
    for (auto& t : tasks)
        t->start();
    waitUntil([&] { return blocked.load() && running.load() == 2; });
    // A worker runs only with a slot in hand, taken as it is dispatched: with none left, no third
    // task can start, now or later.
    EXPECT_EQ(res.slotSemaphore()->available(), 0) << "a slot left for a third task";
    EXPECT_EQ(running.load(), 2) << "one slot lent by the blocked worker, one of its own";
    EXPECT_EQ(peak.load(), 2);
    // A second blocker finds no block permit left and returns false at once.
    std::atomic<int> second{-1};
    FnTask other(&res, "other", [&](FnTask&) {
        target.m_list.lock()->lock();
        second = TMMangler::instance()->block(&target.m_list) ? 1 : 0;
        target.m_list.lock()->unlock();
    });
    // Queued ahead of the rest before a slot frees up, so it is the next to run.
    TMRequestor urgent;
    urgent.addTask(&other, 100);
    other.start();
    hold.release(1);
    waitUntil([&] { return second.load() != -1; });
    EXPECT_EQ(second.load(), 0);

    target.m_list.lock()->lock();
    TMMangler::instance()->wake(&target.m_list);
    hold.release(10);
    waitUntil([&] {
        for (auto& t : tasks)
            if (!t->done())
                return false;
        return other.done();
    });
    EXPECT_EQ(blockResult.load(), 1);
    for (auto& t : tasks)
        EXPECT_EQ(t->completions.load(), 1) << t->m_name.toStdString() << " done " << t->done() << " runs " << t->runs;
    EXPECT_TRUE(other.done());
    EXPECT_LE(peak.load(), 2);
    urgent.removeTask(&other, true);
}

// A blocking wait gives up with 1042 once its whole span has passed, not a millisecond before: a
// wait that ends early (the system's timed wait, or a wake that is no release) waits again for
// what is left. The clock is the test's, set by hand.
TEST(Scheduler, GuiThreadBlockTimesOutWith1042AtItsExactSpan)
{
    struct Step
    {
        qint64 passes;  // ms the wait lets pass
        bool woken;     // ended by a wake rather than its time
    };
    const struct
    {
        const char* what;
        QList<Step> steps;
        QList<unsigned long> asked;
    } cases[] = {
        {"its time ends a millisecond early", {{149, false}, {1, false}}, {150, 1}},
        {"a wake that is no release", {{100, true}, {50, false}}, {150, 50}},
        {"its time ends on the dot", {{150, false}}, {150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        struct Clock : TMMangler::BlockWait
        {
            qint64 now = 1000;
            QList<Step> steps;
            QList<unsigned long> asked;
            qint64 nowMs() override { return now; }
            bool wait(QWaitCondition*, QMutex*, unsigned long ms) override
            {
                asked << ms;
                const Step s = steps.isEmpty() ? Step{qint64(ms), false} : steps.takeFirst();
                now += s.passes;
                return s.woken;
            }
        } clock;
        clock.steps = c.steps;
        TMMangler::s_blockWait = &clock;
        const int span = TMMangler::s_blockTimeoutMs.exchange(150);
        IdleTask owner;
        owner.list.setComplete(false);
        owner.list.lock()->lock();
        EXPECT_TRUE(TMMangler::instance()->block(&owner.list));
        TMMangler::s_blockWait = nullptr;
        TMMangler::s_blockTimeoutMs = span;
        EXPECT_EQ(clock.asked, c.asked);
        EXPECT_EQ(clock.now, 1150) << "gave up at another time than its span";
        EXPECT_EQ(owner.list.error(), 1042);
        EXPECT_FALSE(owner.list.isComplete());
        owner.list.lock()->unlock();
    }
}

TEST(Scheduler, MonitorHearsQueueAndCompletion)
{
    struct Mon : TMMonitor
    {
        std::atomic<int> queued{0}, completed{0}, lastError{-1};
        void taskQueued(TmTask*) override { ++queued; }
        void taskComplete(TmTask*, int e) override
        {
            lastError = e;
            ++completed;
        }
    } mon;
    TMMangler::instance()->setMonitor(&mon);
    TMResource& res = keep(new TMResource(1, 0, nullptr)); // workers may touch it after the test
    FnTask t(&res, "t");
    t.m_error = 1013;
    t.start();
    waitUntil([&] { return mon.completed.load() == 1; });
    TMMangler::instance()->setMonitor(nullptr);
    EXPECT_EQ(mon.queued.load(), 1);
    EXPECT_EQ(mon.lastError.load(), 1013);
    EXPECT_EQ(t.m_list.error(), 1013);
}

TEST(Scheduler, TaskWithoutResourceIsNotQueued)
{
    FnTask t(nullptr, "none");
    const int workers = TMMangler::instance()->workerCount();
    t.start();
    EXPECT_TRUE(t.isActive());
    // Nothing could take it: no worker was made or woken for it.
    EXPECT_EQ(TMMangler::instance()->workerCount(), workers);
    EXPECT_EQ(t.runs.load(), 0);
}

TEST(Scheduler, ProcessTasksRunsOnTheCallingThread)
{
    TMResource& res = keep(new TMResource(1, 0, nullptr)); // workers may touch it after the test
    QThread* runner = nullptr;
    FnTask t(&res, "gui", [&](FnTask&) { runner = QThread::currentThread(); });
    t.queued();
    res.addTask(&t);
    EXPECT_TRUE(TMMangler::instance()->isGui());
    TMMangler::instance()->processTasks(&res, 50);
    EXPECT_EQ(runner, QThread::currentThread());
    EXPECT_TRUE(t.done());
    EXPECT_TRUE(TMMangler::instance()->isGui());
}

// ---------------------------------------------------------------- resources

TEST(ResourceManager, ThreadCountsFromProcessorsAndSettings)
{
    qunsetenv("CORES");
    struct Row { int setting, procs, cpu; };
    // A setting counts from 1 thread up; the processors (at least 2) cap it.
    for (Row r : {Row{0, 8, 8}, Row{0, 1, 2}, Row{1, 8, 1}, Row{2, 8, 2}, Row{3, 8, 3}, Row{8, 8, 8}, Row{9, 8, 8},
                  Row{20, 8, 8}, Row{5, 1, 2}, Row{-1, 8, 8}})
        EXPECT_EQ(ResourceManager::cpuThreadsFor(r.setting, r.procs), r.cpu) << r.setting << "/" << r.procs;
    struct IoRow { int setting, procs, io; };
    for (IoRow r : {IoRow{0, 8, 1}, IoRow{1, 8, 1}, IoRow{10, 8, 4}, IoRow{3, 8, 3}, IoRow{4, 8, 4}, IoRow{5, 8, 4},
                    IoRow{10, 16, 8}, IoRow{-2, 8, 1}})
        EXPECT_EQ(ResourceManager::ioThreadsFor(r.setting, r.procs), r.io) << r.setting << "/" << r.procs;
    struct BatchRow { int procs, maxIo, def, max; };
    for (BatchRow r : {BatchRow{8, 4, 3, 5}, BatchRow{1, 4, 1, 3}, BatchRow{12, 6, 4, 6}, BatchRow{64, 32, 4, 6}}) {
        EXPECT_EQ(ResourceManager::maxIoThreadsFor(r.procs), r.maxIo);
        EXPECT_EQ(ResourceManager::defaultBatchItemsFor(r.procs), r.def);
        EXPECT_EQ(ResourceManager::maxBatchItemsFor(r.procs), r.max);
    }
}

TEST(ResourceManager, CoresOverridesEverything)
{
    struct Row { const char* cores; int setting; int cpu; };
    for (Row r : {Row{"0", 0, 1}, Row{"100", 0, 64}, Row{"abc", 0, 1}, Row{"12", 3, 12}, Row{"-4", 0, 1}}) {
        qputenv("CORES", r.cores);
        EXPECT_EQ(ResourceManager::cpuThreadsFor(r.setting, 8), r.cpu) << r.cores;
    }
    qputenv("CORES", "3");
    {
        ResourceManager rm(0, 0);
        EXPECT_EQ(ResourceManager::cpu()->maxConcurrent(), 3);
        EXPECT_EQ(ResourceManager::io()->maxConcurrent(), 1);
        EXPECT_EQ(ResourceManager::io("disk0"), ResourceManager::io());
        EXPECT_EQ(ResourceManager::gui(), nullptr);
    }
    EXPECT_EQ(ResourceManager::cpu(), nullptr);
    qunsetenv("CORES");
}

TEST(ResourceManager, HaltAllWaitsForRunningTasks)
{
    qputenv("CORES", "2");
    ResourceManager rm;
    qunsetenv("CORES");
    QSemaphore hold, entered;
    FnTask busy(ResourceManager::cpu(), "busy", [&](FnTask&) {
        entered.release();
        hold.acquire();
    });
    busy.start();
    entered.acquire();
    EXPECT_FALSE(ResourceManagerStopper::haltAll());
    hold.release();
    waitUntil([&] { return busy.done(); });
    waitUntil([&] { return ResourceManagerStopper::haltAll(); });
    EXPECT_TRUE(ResourceManagerStopper::haltAll());
    // Halted: a new task no longer starts.
    FnTask late(ResourceManager::cpu(), "late");
    late.start();
    // The halt holds every slot, and a worker is dispatched only with one: the task stays queued.
    EXPECT_EQ(ResourceManager::cpu()->slotSemaphore()->available(), 0);
    EXPECT_TRUE(ResourceManager::cpu()->isQueued(&late));
    EXPECT_EQ(late.runs.load(), 0);
    ResourceManager::cpu()->removeTask(&late);
}

TEST(TaskCount, CountsDownToTheLastFinish)
{
    TaskCount c;
    EXPECT_TRUE(c.reset(3, false));
    EXPECT_FALSE(c.reset(2, false));
    EXPECT_FALSE(c.finish());
    EXPECT_FALSE(c.finish());
    EXPECT_TRUE(c.finish());
    EXPECT_EQ(c.count(), 0);
    EXPECT_TRUE(c.reset(1, false));
}

TEST(TaskCount, WaitingFinishersAreReleased)
{
    TaskCount c;
    c.reset(2, true);
    std::atomic<bool> returned{false};
    std::atomic<pid_t> finisher{0};
    std::thread t([&] {
        finisher = lmvtest::currentThreadId();
        c.finish();
        returned = true;
    });
    // Until the finisher is seen asleep in its wait, or has returned.
    lmvtest::waitUntilWaiting(finisher, [&] { return returned.load(); });
    EXPECT_FALSE(returned.load());
    EXPECT_TRUE(c.finish());
    c.release();
    t.join();
    EXPECT_TRUE(returned.load());
}

TEST(Scheduler, TimedOutWorkerIsNotRequeuedByALaterRelease)
{
    const int span = TMMangler::s_blockTimeoutMs.exchange(50);
    TMResource& res = drainedResource(1, 2);
    IdleTask owner;
    owner.list.setComplete(false);
    std::atomic<int> err{-1};
    FnTask w(&res, "w", [&](FnTask&) {
        owner.list.lock()->lock();
        TMMangler::instance()->block(&owner.list);
        err = owner.list.error();
        owner.list.lock()->unlock();
    });
    w.start();
    drain(res);
    TMMangler::s_blockTimeoutMs = span;
    ASSERT_TRUE(w.done());
    EXPECT_EQ(err.load(), 1042);
    owner.list.lock()->lock();
    EXPECT_TRUE(owner.list.waiters().isEmpty());
    owner.list.setError(0);
    TMMangler::instance()->wake(&owner.list);
    drain(res);
    EXPECT_EQ(w.runs.load(), 1);
}

// Tasks a task queues while it defers the dispatch wait for it to return, then spread over the
// resource's workers (the returning one among them) instead of running one after another on it;
// release() hands them out at once while the task goes on.
TEST(Scheduler, TasksQueuedUnderADeferredDispatchSpreadOverTheWorkers)
{
    constexpr int kChildren = 4;
    for (bool released : {false, true}) {
        SCOPED_TRACE(released ? "released" : "at the task's end");
        TMResource& res = keep(new TMResource(kChildren, 4, nullptr));
        std::atomic<int> running{0}, most{0}, startedEarly{0};
        std::atomic<bool> parentDone{false};
        std::vector<std::unique_ptr<FnTask>> children;
        for (int i = 0; i < kChildren; ++i)
            children.emplace_back(new FnTask(&res, QString("child %1").arg(i), [&](FnTask&) {
                if (!parentDone.load())
                    ++startedEarly;
                const int now = ++running;
                for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                // Each waits (a while at most) until all are running side by side.
                waitUntil([&] { return most.load() == kChildren; });
                --running;
            }));
        FnTask parent(&res, "parent", [&](FnTask&) {
            TMMangler::DeferDispatch defer;
            for (auto& c : children)
                c->start();
            if (released) {
                parentDone = true;
                defer.release();
                waitUntil([&] { return most.load() > 0; });
                EXPECT_GT(most.load(), 0) << "release() dispatched nothing";
            } else {
                // A dispatch takes its workers' slots as it wakes them: none taken but the parent's
                // own means no child can start before the parent returns.
                EXPECT_EQ(res.slotSemaphore()->available(), kChildren - 1) << "a child was dispatched early";
                parentDone = true;
            }
        });
        parent.start();
        waitUntil([&] {
            return parent.done() && std::all_of(children.begin(), children.end(), [](auto& c) { return c->done(); });
        });
        ASSERT_TRUE(parent.done());
        for (auto& c : children)
            EXPECT_TRUE(c->done()) << c->m_name.toStdString();
        EXPECT_EQ(startedEarly.load(), 0) << "a deferred task started while its parent ran";
        EXPECT_EQ(most.load(), kChildren);
    }
}

// The dispatch is deferred only while the DeferDispatch lives: a task queued after it ended starts
// while the queuing task still runs.
TEST(Scheduler, ADeferredDispatchEndsWithItsScope)
{
    TMResource& res = keep(new TMResource(2, 4, nullptr));
    std::atomic<bool> started{false};
    FnTask later(&res, "later", [&](FnTask&) { started = true; });
    bool seenWhileRunning = false;
    FnTask parent(&res, "parent", [&](FnTask&) {
        {
            TMMangler::DeferDispatch defer;
        }
        later.start();
        waitUntil([&] { return started.load(); });
        seenWhileRunning = started.load();
    });
    parent.start();
    waitUntil([&] { return parent.done() && later.done(); });
    ASSERT_TRUE(parent.done());
    EXPECT_TRUE(later.done());
    EXPECT_TRUE(seenWhileRunning) << "the task queued after the scope waited for its parent's end";
}

// A deferred dispatch holds back only the tasks queued on the deferring task's own resource: one
// queued on another resource starts while the task still runs, and both kinds queued under one
// deferral each start (the other resource's at once, the own one's when the task returns).
TEST(Scheduler, ADeferredDispatchHoldsBackOnlyItsOwnResourcesTasks)
{
    TMResource& own = keep(new TMResource(2, 4, nullptr));
    TMResource& other = keep(new TMResource(2, 4, nullptr));
    std::atomic<bool> otherStarted{false}, ownStarted{false}, parentDone{false};
    std::atomic<bool> ownEarly{false};
    FnTask elsewhere(&other, "elsewhere", [&](FnTask&) { otherStarted = true; });
    FnTask beside(&own, "beside", [&](FnTask&) {
        ownEarly = !parentDone.load();
        ownStarted = true;
    });
    bool seenWhileRunning = false;
    FnTask parent(&own, "parent", [&](FnTask&) {
        TMMangler::DeferDispatch defer;
        beside.start();
        elsewhere.start();
        waitUntil([&] { return otherStarted.load(); });
        seenWhileRunning = otherStarted.load();
        parentDone = true;
    });
    parent.start();
    waitUntil([&] { return parent.done() && beside.done() && elsewhere.done(); });
    ASSERT_TRUE(parent.done());
    EXPECT_TRUE(seenWhileRunning) << "the other resource's task waited for the deferring task's end";
    EXPECT_TRUE(elsewhere.done());
    EXPECT_TRUE(beside.done()) << "the own resource's task was never dispatched";
    EXPECT_FALSE(ownEarly.load());
}

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

// A count finished more often than it was set to is corrupt: the process stops rather than go on
// with a count that no longer says how many tasks are left.
TEST(TaskCountDeathTest, AFinishPastTheCountStopsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int set : {0, 1, 3}) {
        SCOPED_TRACE(set);
        EXPECT_DEATH(
            {
                TaskCount c;
                if (set > 0)
                    c.reset(set, false);
                for (int i = 0; i < set; ++i)
                    c.finish();
                c.finish();
            },
            "TaskCount corrupted");
    }
}

namespace {
// Whether a thread of this process is asleep (waiting for a lock or a condition) rather than
// running or gone.
bool threadAsleep(pid_t tid)
{
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = s.rfind(')');
    return close != std::string::npos && close + 2 < s.size() && s[close + 2] == 'S';
}
} // namespace

// A snatch asked for while the one before is let go but still queued (no worker free to run it)
// waits, asleep, for that one to leave the scheduler, then holds a worker again.
TEST(Snatch, ASnatchWhileTheLastOneIsStillQueuedWaitsForItToLeave)
{
    GatedResource g;
    auto* s = new Snatch(&g.res); // workers may look at it after the test: it lives for the process
    s->setDisabled(false);
    // Asked for from another thread than the snatch's, so that no timer lets it go.
    std::thread([s] { s->snatch(); }).join();
    ASSERT_TRUE(s->isHolding());
    s->release();
    ASSERT_FALSE(s->isHolding());

    auto again = std::make_shared<std::atomic<bool>>(false);
    auto tid = std::make_shared<std::atomic<pid_t>>(0);
    std::thread([s, again, tid] {
        tid->store(pid_t(syscall(SYS_gettid)));
        s->snatch();
        again->store(true);
    }).detach(); // left behind if the snatch never returns
    waitUntil([&] { return tid->load() != 0 && threadAsleep(tid->load()); });
    EXPECT_FALSE(again->load()) << "the snatch went on while the last one was still queued";
    g.release();
    waitUntil([&] { return again->load(); });
    ASSERT_TRUE(again->load()) << "the snatch never came back";
    EXPECT_TRUE(s->isHolding());
    s->release();
    s->setDisabled(true);
}
