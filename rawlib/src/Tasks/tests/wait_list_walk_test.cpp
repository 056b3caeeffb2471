// A wait list that goes while others still work on it. The priority walk records the list a task
// is blocked on and works on it a moment later, when the task may have been woken and the list let
// go; a list that goes while the walk works on it waits for the walk; and a list let go by its
// woken waiter while the waker is still on it judges its waiters once the waker is done. A freed
// list that is touched is a report under the address sanitizer, where these tests also run.
#include "WaitUntil.h"
#include "TestTasks.h"
#include "Tasks/TMMangler.h"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Waits for `cond` inside a hook of the walk or of a wake, with no time limit: a wait that never
// ends is a hang the test runner's own limit ends.
void holdUntil(const std::function<bool()>& cond)
{
    while (!cond())
        QThread::usleep(200);
}

// Where a going list stands: its waits for the walks on it, and its tries for its lock that did
// not get it.
std::atomic<int> g_pinWaits{0};
std::atomic<int> g_failedLockTries{0};

void countGoingWaits(TMWaitList*, TMWaitList::GoingWait what)
{
    ++(what == TMWaitList::kPins ? g_pinWaits : g_failedLockTries);
}

// A task that never runs. A lowering that reaches it asks it for its wait list's priority, and
// `hook` runs there, inside the walk; `lent` is the list whose priority it takes, its own by default.
class HookTask : public TmTask
{
public:
    TMWaitList list{this};
    TMWaitList* lent = &list;
    std::function<void()> hook;
    std::atomic<bool> armed{false};
    TMResource* resource() const override { return nullptr; }
    int waitListPriority() override
    {
        if (armed.exchange(false) && hook)
            hook();
        return lent->priority();
    }
    TMReturnStatus run() override { return {}; }
    QList<TMWaitList*> waitLists() override { return {&list}; }
};

// Blocks on `*gate` in its first run; in its second, when `letGo` is given, it sets `going`
// (when given), lets the list go by `letGo` and sets `gone`.
void blockOnceThenLetGo(FnTask& task, TMWaitList** gate, std::atomic<bool>* going, std::atomic<bool>* gone,
                        std::function<void(TMWaitList*)> letGo)
{
    task.m_override = [gate, going, gone, letGo](FnTask& t) {
        if (t.runs.load() == 1) {
            (*gate)->lock()->lock();
            return TMReturnStatus(TMReturnStatus::Blocked, *gate);
        }
        if (letGo && t.runs.load() == 2) {
            if (going)
                going->store(true);
            letGo(*gate);
            gone->store(true);
        }
        return TMReturnStatus(-1, nullptr);
    };
}

// Blocks on `*gate` in its first run; in its second it deletes the list when `letGo` is set.
void blockOnceOn(FnTask& task, TMWaitList** gate, std::atomic<bool>* gone, bool letGo)
{
    blockOnceThenLetGo(task, gate, nullptr, gone,
                       letGo ? std::function<void(TMWaitList*)>([](TMWaitList* l) { delete l; }) : nullptr);
}

// The warnings of a list that went with waiters parked on it, and of one that went with its own
// lock held.
std::atomic<int> g_goneLists{0};
std::atomic<int> g_lockedMutexesGone{0};
QtMessageHandler g_previous = nullptr;

void countListWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.contains(QStringLiteral("waiters parked")))
        ++g_goneLists;
    if (type == QtWarningMsg && message.contains(QStringLiteral("destroying locked mutex")))
        ++g_lockedMutexesGone;
    if (g_previous)
        g_previous(type, context, message);
}

struct CountsGoneLists : ::testing::Test
{
    void SetUp() override
    {
        g_goneLists.store(0);
        g_lockedMutexesGone.store(0);
        g_pinWaits.store(0);
        g_failedLockTries.store(0);
        g_previous = qInstallMessageHandler(countListWarnings);
        TMWaitList::s_goingWaits.store(countGoingWaits);
    }
    void TearDown() override
    {
        TMWaitList::s_goingWaits.store(nullptr);
        qInstallMessageHandler(g_previous);
    }
};

using WaitListWalk = CountsGoneLists;
using WaitListGoing = CountsGoneLists;

} // namespace

// start -> blocked -> below: a lowering given to `start` walks to `blocked`, records the list it is
// blocked on, goes on to `below` first, and only then comes back to that list. Meanwhile the list
// is woken and `blocked`, run again, lets it go: the walk must leave it alone.
TEST_F(WaitListWalk, ATaskWokenOnTheWayLeavesTheListItWasBlockedOnAlone)
{
    TMResource& res = keep(new TMResource(2, 1, nullptr));
    TMWaitList* gate = new TMWaitList(nullptr);
    gate->setComplete(false);
    std::atomic<bool> gone{false};
    FnTask blocked(&res, QStringLiteral("blocked"));
    blockOnceOn(blocked, &gate, &gone, true);
    HookTask start, below;
    blocked.addDependent(&start, 0);
    below.addDependent(&blocked, 0);
    TMRequestor asker;
    asker.setBasePriority(0);
    asker.addTask(&start, 500);
    blocked.start();
    waitUntil([&] { return blocked.isBlocked(); });
    ASSERT_TRUE(blocked.isBlocked());
    ASSERT_EQ(blocked.priority(), 500);

    std::atomic<bool> reached{false};
    below.hook = [&] {
        reached.store(true);
        holdUntil([&] { return gone.load(); });
    };
    below.armed.store(true);
    std::thread waker([&] {
        holdUntil([&] { return reached.load(); });
        gate->lock()->lock();
        TMMangler::instance()->wake(gate);
    });
    asker.setPriority(&start, 10);
    waker.join();

    EXPECT_TRUE(reached.load());
    EXPECT_TRUE(gone.load());
    waitUntil([&] { return blocked.done(); });
    EXPECT_TRUE(blocked.done());
    EXPECT_EQ(blocked.runs.load(), 2);
    EXPECT_EQ(blocked.priority(), 10);
    EXPECT_EQ(below.priority(), 10);
    EXPECT_EQ(g_goneLists.load(), 0);
    below.removeDependent(&blocked);
    blocked.removeDependent(&start);
    asker.removeTask(&start, true);
}

// A lowering walks from the parked task through its list to the list's owner, and the list is let
// go while the walk is at the owner: the list goes only once the walk is done with it, and its
// parked task is then released.
TEST_F(WaitListWalk, AListGoingWhileTheWalkWorksOnItWaitsForTheWalk)
{
    TMResource& res = keep(new TMResource(2, 1, nullptr));
    HookTask owner;
    TMWaitList* gate = new TMWaitList(&owner);
    gate->setComplete(false);
    owner.lent = gate;
    std::atomic<bool> gone{false};
    FnTask parked(&res, QStringLiteral("parked"));
    blockOnceOn(parked, &gate, &gone, false);
    TMRequestor asker;
    asker.setBasePriority(0);
    asker.addTask(&parked, 500);
    parked.start();
    waitUntil([&] { return parked.isBlocked(); });
    ASSERT_TRUE(parked.isBlocked());
    ASSERT_EQ(owner.priority(), 500);

    std::atomic<bool> reached{false};
    bool goneDuringTheWalk = false;
    owner.hook = [&] {
        reached.store(true);
        // Until the going waits for the walk, or went without.
        holdUntil([&] { return gone.load() || g_pinWaits.load() > 0; });
        goneDuringTheWalk = gone.load();
    };
    owner.armed.store(true);
    std::thread goer([&] {
        holdUntil([&] { return reached.load(); });
        delete gate;
        gone.store(true);
    });
    asker.setPriority(&parked, 10);
    goer.join();
    owner.lent = &owner.list;

    EXPECT_TRUE(reached.load());
    EXPECT_FALSE(goneDuringTheWalk) << "the list went while the walk was on it";
    waitUntil([&] { return parked.done(); });
    EXPECT_TRUE(parked.done());
    EXPECT_EQ(parked.wakeError(), 1);
    EXPECT_EQ(parked.runs.load(), 2);
    EXPECT_EQ(g_goneLists.load(), 1);
    asker.removeTask(&parked, true);
}

namespace {
// Dispatches nothing by itself; once armed, its next dispatch runs `hook` on the waker's thread.
struct HeldDispatch : TMResourceDispatcher
{
    std::function<void()> hook;
    std::atomic<bool> armed{false};
    void aboutToDispatch(TMResource*) override
    {
        if (armed.exchange(false) && hook)
            hook();
    }
    // Wakes `gate` under its lock, as a waker does, with the hook armed for the dispatch it makes.
    void wakeArmed(TMWaitList* gate)
    {
        armed.store(true);
        gate->lock()->lock();
        TMMangler::instance()->wake(gate);
    }
};
} // namespace

// A waker queues the list's waiters, then clears the list, both under its lock. The woken waiter
// runs at once on another thread and lets the list go before the waker cleared it: the list must
// not take that waiter for a parked one and release it a second time.
TEST_F(WaitListGoing, AWokenWaiterLettingTheListGoBeforeTheWakerIsDoneRunsOnce)
{
    static auto* s_dispatch = new HeldDispatch;
    TMResource& res = keep(new TMResource(1, 0, s_dispatch));
    TMWaitList* gate = new TMWaitList(nullptr);
    gate->setComplete(false);
    std::atomic<bool> gone{false};
    FnTask waiter(&res, QStringLiteral("waiter"));
    blockOnceOn(waiter, &gate, &gone, true);
    waiter.start();
    std::thread([&res] { TMMangler::instance()->processTasks(&res, 5000); }).join();
    ASSERT_TRUE(waiter.isBlocked());

    std::thread runner;
    s_dispatch->hook = [&] {
        runner = std::thread([&res] { TMMangler::instance()->processTasks(&res, 5000); });
        // Until the going, its first try for the lock failed, tries again for the waker, or went.
        holdUntil([&] { return gone.load() || g_failedLockTries.load() > 1; });
    };
    s_dispatch->wakeArmed(gate);
    ASSERT_TRUE(runner.joinable());
    runner.join();
    s_dispatch->hook = nullptr;

    EXPECT_TRUE(gone.load());
    EXPECT_TRUE(waiter.done());
    EXPECT_EQ(waiter.runs.load(), 2);
    EXPECT_EQ(g_goneLists.load(), 0);
}

// As above, but once the waker is done another thread takes the list's lock before the going
// does, and keeps it until the list went. The going waited for the waker without bound; for any
// other holder it waits a bounded time only, and goes with the lock still held.
TEST_F(WaitListGoing, AfterTheWakerIsDoneAnotherHolderOfTheLockIsWaitedForABoundedTime)
{
    static auto* s_dispatch = new HeldDispatch;
    TMResource& res = keep(new TMResource(1, 0, s_dispatch));
    // The holder takes the lock right after the waker lets go, which the going, waiting in its
    // own try, may win: then the round shows nothing and another is run.
    // A going that waited for the holder for good would hang here until the runner's limit.
    bool heldAfterTheWaker = false;
    for (int round = 0; round < 10 && !heldAfterTheWaker && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        g_failedLockTries.store(0);
        // The storage outlives the list, so the holder can let go of the lock after the list went.
        alignas(TMWaitList) unsigned char storage[sizeof(TMWaitList)];
        TMWaitList* gate = new (storage) TMWaitList(nullptr);
        gate->setComplete(false);
        std::atomic<bool> going{false}, gone{false};
        FnTask waiter(&res, QStringLiteral("waiter"));
        blockOnceThenLetGo(waiter, &gate, &going, &gone, [](TMWaitList* l) { l->~TMWaitList(); });
        waiter.start();
        std::thread([&res] { TMMangler::instance()->processTasks(&res, 5000); }).join();
        ASSERT_TRUE(waiter.isBlocked());

        std::thread runner;
        s_dispatch->hook = [&] {
            runner = std::thread([&res] { TMMangler::instance()->processTasks(&res, 20000); });
            holdUntil([&] { return going.load(); });
            // Past the going's first try for the lock, so that it sees the waker at work.
            holdUntil([&] { return gone.load() || g_failedLockTries.load() > 0; });
        };
        s_dispatch->wakeArmed(gate);
        const bool held = !gone.load() && gate->lock()->tryLock();
        bool goneWhileHeld = false;
        if (held) {
            heldAfterTheWaker = true;
            holdUntil([&] { return gone.load(); });
            goneWhileHeld = gone.load();
            gate->lock()->unlock();
        }
        ASSERT_TRUE(runner.joinable());
        runner.join();
        s_dispatch->hook = nullptr;

        EXPECT_TRUE(gone.load());
        EXPECT_TRUE(!held || goneWhileHeld) << "the list waited for its lock until the holder gave up";
        EXPECT_TRUE(waiter.done());
        EXPECT_EQ(waiter.runs.load(), 2);
    }
}

namespace {
// A task that never runs; once armed, `hook` runs where a raise that reaches it files it again in
// its queue, inside the walk.
class RaiseHookTask : public HookTask
{
public:
    mutable std::function<void()> raiseHook;
    mutable std::atomic<bool> raiseArmed{false};
    TMResource* resource() const override
    {
        if (raiseArmed.exchange(false) && raiseHook)
            raiseHook();
        return nullptr;
    }
};
} // namespace

// start -> blocked -> below, as above, with a raise: while the walk is at `below`, `blocked` is
// woken and, run again, blocks on another list. The list it left still stands and is not going:
// the raise must not be lent to it nor to its owner, as `blocked` no longer waits there.
TEST_F(WaitListWalk, ATaskBlockedElsewhereSinceItsStepLendsNothingToTheListItLeft)
{
    TMResource& res = keep(new TMResource(2, 1, nullptr));
    HookTask left, now;
    TMWaitList gate(&left);
    TMWaitList second(&now);
    gate.setComplete(false);
    second.setComplete(false);
    FnTask blocked(&res, QStringLiteral("blocked"));
    blocked.m_override = [&](FnTask& t) {
        TMWaitList* on = t.runs.load() == 1 ? &gate : t.runs.load() == 2 ? &second : nullptr;
        if (!on)
            return TMReturnStatus(-1, nullptr);
        on->lock()->lock();
        return TMReturnStatus(TMReturnStatus::Blocked, on);
    };
    HookTask start;
    RaiseHookTask below;
    blocked.addDependent(&start, 0);
    below.addDependent(&blocked, 0);
    TMRequestor asker;
    asker.setBasePriority(0);
    asker.addTask(&start, 10);
    blocked.start();
    waitUntil([&] { return blocked.isBlocked(); });
    ASSERT_TRUE(blocked.isBlocked());
    ASSERT_EQ(left.priority(), 10);

    bool blockedAgain = false;
    below.raiseHook = [&] {
        gate.lock()->lock();
        TMMangler::instance()->wake(&gate);
        holdUntil([&] { return blocked.runs.load() == 2 && blocked.isBlocked(); });
        blockedAgain = true;
    };
    below.raiseArmed.store(true);
    asker.setPriority(&start, 500);

    EXPECT_TRUE(blockedAgain);
    EXPECT_EQ(below.priority(), 500);
    EXPECT_LT(gate.priority(), 500) << "the raise was lent to a list its task had left";
    EXPECT_LT(left.priority(), 500) << "the raise was lent to the owner of a list its task had left";
    EXPECT_EQ(second.priority(), 500);
    EXPECT_EQ(now.priority(), 500);

    second.lock()->lock();
    TMMangler::instance()->wake(&second);
    waitUntil([&] { return blocked.done(); });
    EXPECT_TRUE(blocked.done());
    below.removeDependent(&blocked);
    blocked.removeDependent(&start);
    asker.removeTask(&start, true);
}

// The woken waiter lets the list go while the waker still holds its lock, longer than the going's
// first try: the going waits for the waker, takes the lock once the waker lets go, and lets go of
// it in turn. A list that went with its own lock held would leave a thread coming back to it
// waiting on a lock nobody frees.
TEST_F(WaitListGoing, AListThatWaitedForTheWakerGoesWithItsLockFree)
{
    static auto* s_dispatch = new HeldDispatch;
    TMResource& res = keep(new TMResource(1, 0, s_dispatch));
    TMWaitList* gate = new TMWaitList(nullptr);
    gate->setComplete(false);
    std::atomic<bool> going{false}, gone{false};
    FnTask waiter(&res, QStringLiteral("waiter"));
    blockOnceThenLetGo(waiter, &gate, &going, &gone, [](TMWaitList* l) { delete l; });
    waiter.start();
    std::thread([&res] { TMMangler::instance()->processTasks(&res, 5000); }).join();
    ASSERT_TRUE(waiter.isBlocked());

    std::thread runner;
    bool goingSeen = false, goneUnderTheWaker = true;
    s_dispatch->hook = [&] {
        runner = std::thread([&res] { TMMangler::instance()->processTasks(&res, 5000); });
        holdUntil([&] { return going.load(); });
        goingSeen = true;
        // Past the going's first try for the lock and into its wait for the waker, or gone.
        holdUntil([&] { return gone.load() || g_failedLockTries.load() > 1; });
        goneUnderTheWaker = gone.load();
    };
    s_dispatch->wakeArmed(gate);
    ASSERT_TRUE(runner.joinable());
    runner.join();
    s_dispatch->hook = nullptr;

    EXPECT_TRUE(goingSeen);
    EXPECT_FALSE(goneUnderTheWaker) << "the list went while its waker was still on it";
    EXPECT_TRUE(gone.load());
    EXPECT_TRUE(waiter.done());
    EXPECT_EQ(waiter.runs.load(), 2);
    EXPECT_EQ(g_lockedMutexesGone.load(), 0) << "the list went with its own lock held";
    EXPECT_EQ(g_goneLists.load(), 0);
}
