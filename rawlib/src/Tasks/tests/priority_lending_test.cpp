// How a raised priority travels: to the tasks a task depends on, and through the list a worker
// is blocked on to the list's owner.
#include "WaitUntil.h"
#include "Tasks/TMMangler.h"
#include "TestTasks.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <new>
#include <memory>
#include <thread>

namespace {

class IdleTask : public TmTask
{
public:
    TMWaitList list{this};
    TMResource* resource() const override { return nullptr; }
    int waitListPriority() override { return list.priority(); }
    TMReturnStatus run() override { return {}; }
    QList<TMWaitList*> waitLists() override { return {&list}; }
};

} // namespace

namespace {
// A worker blocked on the list of a task never queued: the list is released by hand.
struct WorkerBlockedOnAnOwner
{
    WorkerBlockedOnAnOwner()
    {
        owner.m_list.setComplete(false);
        waiter.start();
        waitUntil([&] { return waiter.isBlocked(); });
    }

    TMResource& res = keep(new TMResource(2, 1, nullptr)); // workers may touch it after the test
    FnTask owner{&res, "owner"};
    std::atomic<bool> returned{false};
    FnTask waiter{&res, "waiter", [this](FnTask&) {
                      owner.m_list.lock()->lock();
                      TMMangler::instance()->block(&owner.m_list);
                      owner.m_list.lock()->unlock();
                      returned = true;
                  }};
};
} // namespace

// A dependent's raise lends the dependency the dependent's priority plus the offset, and never
// takes away what the dependency holds of its own.
TEST(PriorityLending, ARaisedDependentNeverLowersItsDependency)
{
    IdleTask dependency, dependent;
    TMRequestor own, r;
    own.setBasePriority(0);
    r.setBasePriority(0);
    own.addTask(&dependency, 19);
    const int held = dependency.priority();
    ASSERT_GT(held, 0);
    r.addTask(&dependent, 1);
    dependency.addDependent(&dependent, -1);
    ASSERT_EQ(dependency.priority(), held);

    // Raised to the dependency's own priority: one below it is no raise.
    r.setPriority(&dependent, held);
    ASSERT_EQ(dependent.priority(), held);
    EXPECT_EQ(dependency.priority(), held);
    // Raised past it: the dependency follows, one below.
    r.setPriority(&dependent, held + 10);
    EXPECT_EQ(dependency.priority(), held + 9);

    dependency.removeDependent(&dependent);
    r.removeTask(&dependent, true);
    own.removeTask(&dependency, true);
}

// A task lent priority by several dependents, each with its own offset: whenever one of them is
// lowered or let go, the task is worked out again from what each dependent still lends (its
// priority plus its offset), never from their bare priorities.
TEST(PriorityLending, ALoweredOrRemovedDependentLeavesWhatTheOthersLendWithTheirOffsets)
{
    IdleTask dependency, up, down;
    const int own = dependency.priority();
    TMRequestor r;
    r.setBasePriority(0);
    r.addTask(&up, 10);
    r.addTask(&down, 20);
    dependency.addDependent(&up, 5);
    dependency.addDependent(&down, -1);
    ASSERT_EQ(dependency.priority(), 19);

    r.setPriority(&down, 4);  // lends 3 now: the other's 10 + 5 is what counts
    EXPECT_EQ(dependency.priority(), 15);
    r.setPriority(&down, 30);
    EXPECT_EQ(dependency.priority(), 29);
    r.setPriority(&up, 2);  // the raised one's lending is kept
    EXPECT_EQ(dependency.priority(), 29);
    r.setPriority(&up, 40);
    EXPECT_EQ(dependency.priority(), 45);

    dependency.removeDependent(&up);
    EXPECT_EQ(dependency.priority(), 29);
    r.setPriority(&down, 8);
    EXPECT_EQ(dependency.priority(), 7);
    dependency.removeDependent(&down);
    EXPECT_EQ(dependency.priority(), own);
    r.removeTask(&up, true);
    r.removeTask(&down, true);
}

// A dependent's change told straight to its dependency goes on from there, as a change the
// dependency worked out itself would: the raise (with the dependent's offset) and the recheck
// after a lowering both reach what the dependency depends on in turn, with its offset.
TEST(PriorityLending, ADependentsChangeToldToItsDependencyReachesWhatThatOneDependsOn)
{
    IdleTask bottom, middle, top;
    middle.addDependent(&top, 2);
    bottom.addDependent(&middle, 3);
    ASSERT_EQ(middle.priority(), 2);
    ASSERT_EQ(bottom.priority(), 5);

    middle.dependentPriorityChanged(&top, 20, true);
    EXPECT_EQ(middle.priority(), 22);
    EXPECT_EQ(bottom.priority(), 25);

    // A task that is no dependent lends its bare priority.
    IdleTask stranger;
    middle.dependentPriorityChanged(&stranger, 30, true);
    EXPECT_EQ(middle.priority(), 30);
    EXPECT_EQ(bottom.priority(), 33);

    // Not raised: the dependency is worked out again from what its dependents really lend (top
    // still at 0), and the lowering flows on.
    middle.dependentPriorityChanged(&top, top.priority(), false);
    EXPECT_EQ(middle.priority(), 2);
    EXPECT_EQ(bottom.priority(), 5);

    bottom.removeDependent(&middle);
    middle.removeDependent(&top);
}

// A list's raise to the priority its owner already holds is no change, and the owner tells
// nobody of it. The probe is a task linked with addDependency alone: it hears only what the owner
// passes on, and does hear a real raise.
TEST(PriorityLending, AListsRaiseToWhatItsOwnerHoldsIsPassedToNobody)
{
    IdleTask owner, probe;
    owner.bumpPriority(5);
    owner.addDependency(&probe);
    ASSERT_EQ(probe.priority(), 0);

    owner.waitListPriorityChanged(5, true);
    EXPECT_EQ(owner.priority(), 5);
    EXPECT_EQ(probe.priority(), 0);
    owner.waitListPriorityChanged(4, true);
    EXPECT_EQ(probe.priority(), 0);

    owner.waitListPriorityChanged(6, true);
    EXPECT_EQ(owner.priority(), 6);
    EXPECT_EQ(probe.priority(), 6);
    owner.removeDependency(&probe);
}

// What a list's owner takes from a waiter goes on to the tasks the owner depends on, and its
// lowering too when the waiter leaves.
TEST(PriorityLending, AWaitersRaiseOfTheListsOwnerReachesWhatTheOwnerDependsOn)
{
    IdleTask owner, dependency, waiter;
    const int own = dependency.priority();
    dependency.addDependent(&owner, 2);
    TMRequestor r;
    r.setBasePriority(0);
    r.addTask(&waiter, 30);
    ASSERT_LT(owner.priority(), 30);
    owner.list.addWaiter(&waiter);
    EXPECT_EQ(owner.priority(), 30);
    EXPECT_EQ(dependency.priority(), 32);
    owner.list.removeWaiter(&waiter);
    EXPECT_LT(owner.priority(), 30);
    EXPECT_EQ(dependency.priority(), std::max(own, owner.priority() + 2));
    dependency.removeDependent(&owner);
    r.removeTask(&waiter, true);
}

// A worker blocked on another task's list lends that task whatever priority it is given while it
// waits.
TEST(PriorityLending, ABlockedWorkerLendsARaiseToTheListsOwner)
{
    WorkerBlockedOnAnOwner blocked;
    FnTask& owner = blocked.owner;
    FnTask& waiter = blocked.waiter;
    std::atomic<bool>& returned = blocked.returned;
    ASSERT_TRUE(waiter.isBlocked());
    const int before = owner.priority();

    TMRequestor urgent;
    urgent.setBasePriority(0);
    urgent.addTask(&waiter, 400);
    EXPECT_GT(waiter.priority(), before);
    EXPECT_EQ(owner.m_list.priority(), waiter.priority());
    EXPECT_EQ(owner.priority(), waiter.priority());

    owner.m_list.lock()->lock();
    TMMangler::instance()->wake(&owner.m_list);
    waitUntil([&] { return returned.load() && waiter.done(); });
    EXPECT_TRUE(returned.load());
    urgent.removeTask(&waiter, true);
}

// A list may have no owner: it still takes the priority of the worker blocked on it, up and down
// again, and there is nobody to tell.
TEST(PriorityLending, AListWithoutAnOwnerTakesItsBlockedWorkersChangesAndTellsNobody)
{
    TMResource& res = keep(new TMResource(2, 1, nullptr)); // workers may touch it after the test
    TMWaitList list(nullptr);
    list.setComplete(false);
    std::atomic<bool> returned{false};
    FnTask waiter(&res, "waiter", [&](FnTask&) {
        list.lock()->lock();
        TMMangler::instance()->block(&list);
        list.lock()->unlock();
        returned = true;
    });
    waiter.start();
    waitUntil([&] { return waiter.isBlocked(); });
    ASSERT_TRUE(waiter.isBlocked());

    TMRequestor urgent;
    urgent.setBasePriority(0);
    urgent.addTask(&waiter, 400);
    EXPECT_EQ(waiter.priority(), 400);
    EXPECT_EQ(list.priority(), 400);
    urgent.setPriority(&waiter, 250);
    EXPECT_EQ(waiter.priority(), 250);
    EXPECT_EQ(list.priority(), 250) << "a lowering makes the list recompute from its waiters";
    urgent.removeTask(&waiter, true);
    EXPECT_EQ(list.priority(), waiter.priority());

    list.lock()->lock();
    TMMangler::instance()->wake(&list);
    waitUntil([&] { return returned.load() && waiter.done(); });
    EXPECT_TRUE(returned.load());
}

// A worker that already holds a priority when it blocks raises the ownerless list to it at once,
// and the raise goes to nobody.
TEST(PriorityLending, AWorkerRaisedBeforeItBlocksRaisesAListWithoutAnOwner)
{
    TMResource& res = keep(new TMResource(2, 1, nullptr)); // workers may touch it after the test
    TMWaitList list(nullptr);
    list.setComplete(false);
    std::atomic<bool> returned{false};
    FnTask waiter(&res, "waiter", [&](FnTask&) {
        list.lock()->lock();
        TMMangler::instance()->block(&list);
        list.lock()->unlock();
        returned = true;
    });
    TMRequestor urgent;
    urgent.setBasePriority(0);
    urgent.addTask(&waiter, 300);
    ASSERT_EQ(waiter.priority(), 300);
    waiter.start();
    waitUntil([&] { return waiter.isBlocked(); });
    ASSERT_TRUE(waiter.isBlocked());
    EXPECT_EQ(list.priority(), 300);

    list.lock()->lock();
    TMMangler::instance()->wake(&list);
    waitUntil([&] { return returned.load() && waiter.done(); });
    EXPECT_TRUE(returned.load());
    urgent.removeTask(&waiter, true);
}

namespace {

// Whether a thread of this process is asleep (waiting for a lock, say) rather than running.
bool threadSleeps(pid_t tid)
{
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = s.rfind(')');
    return close != std::string::npos && close + 2 < s.size() && s[close + 2] == 'S';
}

} // namespace

// A change of a blocked worker's priority that finds the worker's list locked by someone else
// waits for the lock, then passes the change to the list's owner and lets go of the list: a raise
// and the lowering that follows it.
TEST(PriorityLending, AChangeWaitsForAListLockedElsewhereThenReachesTheOwnerAndLetsGo)
{
    WorkerBlockedOnAnOwner blocked;
    FnTask& owner = blocked.owner;
    FnTask& waiter = blocked.waiter;
    std::atomic<bool>& returned = blocked.returned;
    ASSERT_TRUE(waiter.isBlocked());
    const int before = owner.priority();
    TMRequestor urgent;
    urgent.setBasePriority(0);

    struct Change
    {
        const char* name;
        std::function<void()> apply;
        std::function<bool()> reachedTheWaiter;
    };
    const Change changes[] = {
        {"raise", [&] { urgent.addTask(&waiter, 400); }, [&] { return waiter.priority() > before; }},
        {"lowering", [&] { urgent.removeTask(&waiter, true); }, [&] { return waiter.priority() <= before; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        owner.m_list.lock()->lock(); // held here: the change cannot take it at once
        std::atomic<pid_t> changer{0};
        std::atomic<bool> applied{false};
        std::thread t([&] {
            changer = pid_t(syscall(SYS_gettid));
            c.apply();
            applied = true;
        });
        // The change has reached the waiter and is waiting for the list.
        waitUntil([&] { return changer.load() != 0 && c.reachedTheWaiter() && threadSleeps(changer.load()); });
        EXPECT_TRUE(c.reachedTheWaiter());
        EXPECT_FALSE(applied.load()) << "the change went past a list it could not lock";
        owner.m_list.lock()->unlock();
        t.join();
        EXPECT_EQ(owner.m_list.priority(), waiter.priority());
        EXPECT_EQ(owner.priority(), std::max(before, waiter.priority()));
        EXPECT_TRUE(owner.m_list.lock()->tryLock(1000)) << "the change kept the list's lock";
        // Taken here, or kept by the thread that ended: free it either way for what follows.
        owner.m_list.lock()->unlock();
    }
    EXPECT_LE(owner.priority(), before);

    owner.m_list.lock()->lock();
    TMMangler::instance()->wake(&owner.m_list);
    waitUntil([&] { return returned.load() && waiter.done(); });
    EXPECT_TRUE(returned.load());
}

// A wake ends a worker's blocking wait as a release, at once: the list keeps the wake's error and
// stays complete, as a wait that timed out would not.
TEST(PriorityLending, AWakeEndsABlockingWaitAsAReleaseNotATimeout)
{
    TMResource& res = keep(new TMResource(2, 1, nullptr)); // workers may touch it after the test
    FnTask owner(&res, "owner"); // never queued: its list is released by hand
    owner.m_list.setComplete(false);
    std::atomic<bool> returned{false};
    std::atomic<bool> completeAfter{false};
    std::atomic<int> errorAfter{-1};
    FnTask waiter(&res, "waiter", [&](FnTask&) {
        owner.m_list.lock()->lock();
        TMMangler::instance()->block(&owner.m_list);
        completeAfter = owner.m_list.isComplete();
        errorAfter = owner.m_list.error();
        owner.m_list.lock()->unlock();
        returned = true;
    });
    waiter.start();
    waitUntil([&] { return waiter.isBlocked(); });
    ASSERT_TRUE(waiter.isBlocked());
    owner.m_list.lock()->lock();
    owner.m_list.setError(7);
    TMMangler::instance()->wake(&owner.m_list);
    waitUntil([&] { return returned.load() && waiter.done(); });
    ASSERT_TRUE(returned.load());
    EXPECT_TRUE(completeAfter.load());
    EXPECT_EQ(errorAfter.load(), 7);
    EXPECT_EQ(waiter.wakeError(), 7);
}

namespace {

// Tasks parked on each other's lists in a ring: task i waits for task i + 1, the last for the
// first. Each parks at its first run and completes at the next.
struct Ring
{
    explicit Ring(int n)
    {
        for (int i = 0; i < n; ++i)
            tasks.push_back(std::make_unique<FnTask>(&res, QStringLiteral("ring %1").arg(i)));
        for (int i = 0; i < n; ++i) {
            FnTask* next = tasks[size_t((i + 1) % n)].get();
            tasks[size_t(i)]->m_override = [next](FnTask& t) {
                if (t.runs.load() > 1)
                    return TMReturnStatus(-1, nullptr);
                next->m_list.lock()->lock();
                return TMReturnStatus(TMReturnStatus::Blocked, &next->m_list);
            };
        }
        for (auto& t : tasks)
            t->start();
        waitUntil([&] {
            for (auto& t : tasks)
                if (!t->isBlocked())
                    return false;
            return true;
        });
    }
    bool parked() const
    {
        for (auto& t : tasks)
            if (!t->isBlocked())
                return false;
        return true;
    }
    // Releases every list, so that each task runs once more and completes.
    void release()
    {
        for (auto& t : tasks) {
            t->m_list.lock()->lock();
            TMMangler::instance()->wake(&t->m_list);
        }
        waitUntil([&] {
            for (auto& t : tasks)
                if (!t->done())
                    return false;
            return true;
        });
    }

    TMResource& res = keep(new TMResource(2, 1, nullptr));
    std::vector<std::unique_ptr<FnTask>> tasks;
};

// Runs `step` on a thread of its own until it returns, with no time limit: a deadlock or an
// endless walk holds the test until its own limit ends it, with the case named.
bool returns(std::function<void()> step)
{
    std::thread(step).join();
    return true;
}

} // namespace

// A raise that travels round a wait cycle gives each task of it the raise once and ends where it
// began; so does the lowering after it. Rings of two and of seven tasks.
TEST(PriorityLending, ARaiseRoundAWaitCycleEnds)
{
    for (int n : {2, 7}) {
        SCOPED_TRACE(n);
        auto* ring = new Ring(n); // left behind if a step never returns
        ASSERT_TRUE(ring->parked());
        auto* urgent = new TMRequestor;
        urgent->setBasePriority(0);
        ASSERT_TRUE(returns([&] { urgent->addTask(ring->tasks[0].get(), 400); }));
        for (auto& t : ring->tasks) {
            EXPECT_EQ(t->priority(), 400) << qPrintable(t->m_name);
            EXPECT_EQ(t->m_list.priority(), 400) << qPrintable(t->m_name);
        }
        ASSERT_TRUE(returns([&] { urgent->removeTask(ring->tasks[0].get(), true); }));
        // A priority that came round the ring stays on it while the ring stands; it ends with it.
        ring->release();
        delete urgent;
        delete ring;
    }
}

// A job and the helper it depends on with a positive offset, each parked on the other's list:
// by comparison alone every pass round the pair would raise both once more, for ever.
TEST(PriorityLending, APositiveOffsetRoundACycleEnds)
{
    auto* ring = new Ring(2);
    FnTask& job = *ring->tasks[0];
    FnTask& helper = *ring->tasks[1];
    ASSERT_TRUE(returns([&] { helper.addDependent(&job, 1); }));
    auto* urgent = new TMRequestor;
    urgent->setBasePriority(0);
    ASSERT_TRUE(returns([&] { urgent->addTask(&job, 400); }));
    EXPECT_EQ(job.priority(), 400);
    EXPECT_EQ(helper.priority(), 401);
    ASSERT_TRUE(returns([&] { urgent->removeTask(&job, true); }));
    ASSERT_TRUE(returns([&] { helper.removeDependent(&job); }));
    ring->release();
    delete urgent;
    delete ring;
}

// A raise entering a cycle of dependencies below the task it started from: each task of the
// cycle takes it once, with its offset, and the walk ends, though every pass round the cycle
// would raise both once more.
TEST(PriorityLending, ARaiseEndsInADependencyCycleBelowWhereItStarted)
{
    auto* entry = new IdleTask; // left behind if a step never returns
    auto* a = new IdleTask;
    auto* b = new IdleTask;
    a->addDependent(entry, 1);
    b->addDependent(a, 1);
    a->addDependent(b, 1);
    auto* urgent = new TMRequestor;
    urgent->setBasePriority(0);
    ASSERT_TRUE(returns([&] { urgent->addTask(entry, 400); }));
    EXPECT_EQ(entry->priority(), 400);
    EXPECT_EQ(a->priority(), 401);
    EXPECT_EQ(b->priority(), 402);
    ASSERT_TRUE(returns([&] { urgent->removeTask(entry, true); }));
    a->removeDependent(b);
    b->removeDependent(a);
    a->removeDependent(entry);
    delete urgent;
    delete entry;
    delete a;
    delete b;
}

// A lend of exactly what a task holds is no raise: the task keeps its priority and the walk ends
// there. Round a cycle of dependencies the task a raise started from holds less than the last of
// the cycle lends it (each task takes a raise once); walking on from such a lend would raise it
// once more. A lend of one more does walk on, round to it.
TEST(PriorityLending, ALendOfWhatATaskHoldsAlreadyGoesNoFurther)
{
    auto* a = new IdleTask; // left behind if a step never returns
    auto* b = new IdleTask;
    auto* c = new IdleTask;
    auto* x = new IdleTask;
    b->addDependent(a, 1);
    c->addDependent(b, 1);
    a->addDependent(c, 1);
    b->addDependent(x, 1);
    auto* urgent = new TMRequestor;
    auto* other = new TMRequestor;
    urgent->setBasePriority(0);
    other->setBasePriority(0);
    ASSERT_TRUE(returns([&] { urgent->addTask(a, 10); }));
    ASSERT_EQ(a->priority(), 10);
    ASSERT_EQ(b->priority(), 11);
    ASSERT_EQ(c->priority(), 12);

    ASSERT_TRUE(returns([&] { other->addTask(x, 10); }));
    EXPECT_EQ(b->priority(), 11);
    EXPECT_EQ(c->priority(), 12);
    EXPECT_EQ(a->priority(), 10) << "a lend of what b held walked on round the cycle";

    ASSERT_TRUE(returns([&] { other->setPriority(x, 11); }));
    EXPECT_EQ(b->priority(), 12);
    EXPECT_EQ(c->priority(), 13);
    EXPECT_EQ(a->priority(), 14);

    ASSERT_TRUE(returns([&] { other->removeTask(x, true); }));
    ASSERT_TRUE(returns([&] { urgent->removeTask(a, true); }));
    b->removeDependent(x);
    a->removeDependent(c);
    c->removeDependent(b);
    b->removeDependent(a);
    delete urgent;
    delete other;
    for (IdleTask* t : {a, b, c, x})
        delete t;
}

// A raise reaches a task by every way down to it: where two dependencies of a task share one of
// their own, the shared one takes the larger of the two lends, whichever way is walked first.
TEST(PriorityLending, ADiamondOfDependenciesLendsTheBottomTheLargerOfItsTwoWays)
{
    for (const bool leftLarger : {true, false}) {
        SCOPED_TRACE(leftLarger ? "left larger" : "right larger");
        IdleTask top, left, right, bottom;
        left.addDependent(&top, 0);
        right.addDependent(&top, 0);
        bottom.addDependent(&left, leftLarger ? 7 : 1);
        bottom.addDependent(&right, leftLarger ? 1 : 7);
        TMRequestor urgent;
        urgent.setBasePriority(0);
        urgent.addTask(&top, 300);
        EXPECT_EQ(left.priority(), 300);
        EXPECT_EQ(right.priority(), 300);
        EXPECT_EQ(bottom.priority(), 307);
        urgent.setPriority(&top, 350);
        EXPECT_EQ(bottom.priority(), 357);
        urgent.removeTask(&top, true);
        EXPECT_EQ(bottom.priority(), 7) << "what is left of the larger lend";
        bottom.removeDependent(&left);
        bottom.removeDependent(&right);
        left.removeDependent(&top);
        right.removeDependent(&top);
    }
}

// A chain of 100,000 tasks, each depending on the next: a raise of the first reaches the last,
// and so does the lowering, on the caller's own stack.
TEST(PriorityLending, AChainOfAHundredThousandTasksTakesARaiseAndALowering)
{
    const int n = 100000;
    std::vector<std::unique_ptr<IdleTask>> chain;
    for (int i = 0; i < n; ++i)
        chain.push_back(std::make_unique<IdleTask>());
    for (int i = 0; i + 1 < n; ++i)
        chain[size_t(i + 1)]->addDependent(chain[size_t(i)].get(), 0);
    TMRequestor r;
    r.setBasePriority(0);
    r.addTask(chain.front().get(), 50);
    EXPECT_EQ(chain[size_t(n / 2)]->priority(), 50);
    EXPECT_EQ(chain.back()->priority(), 50);
    r.removeTask(chain.front().get(), true);
    EXPECT_EQ(chain.back()->priority(), 0);
    for (int i = 0; i + 1 < n; ++i)
        chain[size_t(i + 1)]->removeDependent(chain[size_t(i)].get());
}

// A list that goes while a task is parked on it (its owner was let go first) releases the task
// with error 1: it runs again, and a later change of its priority does not travel into the list
// that is gone.
TEST(PriorityLending, AListThatGoesReleasesItsParkedWaiters)
{
    TMResource& res = keep(new TMResource(2, 1, nullptr));
    auto* owner = new FnTask(&res, "owner"); // never queued: nobody would release its list
    owner->m_list.setComplete(false);
    FnTask waiter(&res, "waiter");
    waiter.m_override = [owner](FnTask& t) {
        if (t.runs.load() > 1)
            return TMReturnStatus(-1, nullptr);
        owner->m_list.lock()->lock();
        return TMReturnStatus(TMReturnStatus::Blocked, &owner->m_list);
    };
    waiter.start();
    waitUntil([&] { return waiter.isBlocked(); });
    ASSERT_TRUE(waiter.isBlocked());
    ASSERT_EQ(waiter.blockedOn(), owner);

    delete owner;
    waitUntil([&] { return waiter.done(); });
    EXPECT_TRUE(waiter.done());
    EXPECT_EQ(waiter.runs.load(), 2);
    EXPECT_EQ(waiter.wakeError(), 1);
    EXPECT_FALSE(waiter.isBlocked());
    EXPECT_EQ(waiter.blockedOn(), nullptr);
    TMRequestor later;
    later.setBasePriority(0);
    later.addTask(&waiter, 300);
    EXPECT_EQ(waiter.priority(), 300);
    later.removeTask(&waiter, true);
}

// A list whose lock someone other than a waker holds (whoever let its owner go may still hold
// it) is waited for a bounded time only: it goes while the lock is still held.
TEST(WaitListTeardown, AListHeldByAnotherThreadGoesWithoutWaitingForIt)
{
    // The storage outlives the list, so the holder can let go of the lock after the list went.
    alignas(TMWaitList) unsigned char storage[sizeof(TMWaitList)];
    auto* list = new (storage) TMWaitList(nullptr);
    std::atomic<bool> held{false}, gone{false}, letGoAfterTheListWent{false};
    std::thread holder([&] {
        list->lock()->lock();
        held = true;
        waitUntil([&] { return gone.load(); });
        letGoAfterTheListWent = gone.load();
        list->lock()->unlock();
    });
    waitUntil([&] { return held.load(); });
    ASSERT_TRUE(held.load());
    list->~TMWaitList();
    gone = true;
    holder.join();
    EXPECT_TRUE(letGoAfterTheListWent.load()) << "the list waited for its lock until the holder gave up";
}

// What a list takes from one of its waiters' changes, and what it tells its owner. The owner is
// lent a priority of its own first (no source keeps it), so an owner told to work itself out
// again shows as a fall to the list's priority: the rows where it keeps that lend are those where
// the list must tell it nothing, or only a raise below what it holds.
TEST(PriorityLending, AWaitListTakesAWaitersChangeAndTellsItsOwnerOnlyWhatChangedIt)
{
    enum Who { Owner, First };
    struct Row
    {
        const char* what;
        int floor;
        int first, second;  // the waiters' priorities; a second below 0: none
        Who who;
        int firstAfter;  // the first waiter's priority when the change is told
        bool raised;
        int list, owner;  // what the list and its owner hold after it
    };
    const int lend = 40;
    const Row rows[] = {
        {"the owner's own raise", 0, 10, -1, Owner, 10, true, 10, lend},
        {"the owner's own lowering", 0, 10, -1, Owner, 10, false, 10, lend},
        {"a raise past the list and the owner", 0, 10, -1, First, 50, true, 50, 50},
        {"a raise past the list, below the owner", 0, 10, -1, First, 30, true, 30, lend},
        {"a raise to the list's own priority", 0, 10, 20, First, 20, true, 20, lend},
        {"a raise below the list", 0, 10, 20, First, 15, true, 20, lend},
        {"a lowering the other waiter covers", 0, 10, 20, First, 5, false, 20, lend},
        {"a lowering to the other waiter", 0, 30, 20, First, 5, false, 20, 20},
        {"a lowering to the floor", 25, 30, -1, First, 5, false, 25, 25},
        {"a lowering that raised the waiter", 0, 10, -1, First, 60, false, 60, 60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        IdleTask owner, first, second;
        TMRequestor r;
        r.setBasePriority(0);
        r.addTask(&first, row.first);
        if (row.second >= 0)
            r.addTask(&second, row.second);
        TMWaitList& l = owner.list;
        l.lock()->lock();
        l.setPriorityFloor(row.floor);
        l.addWaiter(&first);
        if (row.second >= 0)
            l.addWaiter(&second);
        l.addWaiter(&owner);
        l.lock()->unlock();
        owner.bumpPriority(lend);
        ASSERT_EQ(owner.priority(), lend);

        // The waiter is not blocked (it was added by hand): its own change reaches no list.
        r.setPriority(&first, row.firstAfter);
        ASSERT_EQ(first.priority(), row.firstAfter);
        l.lock()->lock();
        l.updateWaiter(row.who == Owner ? &owner : &first, row.raised);
        l.lock()->unlock();
        EXPECT_EQ(l.priority(), row.list);
        EXPECT_EQ(owner.priority(), row.owner);

        l.lock()->lock();
        l.setComplete(true);
        l.clear();
        l.lock()->unlock();
        r.removeTask(&first, true);
        if (row.second >= 0)
            r.removeTask(&second, true);
    }
}

// A waiter coming and going: the list takes a newcomer's priority only past its own and tells
// the owner of that raise; a waiter leaving makes it recompute from the floor and the others, and
// the owner hears of it only when that changed the list. The owner's own wait lends nothing. As
// above, the owner is lent a priority first, so a needless recompute of it shows as a fall.
TEST(PriorityLending, AWaiterComingOrGoingChangesTheListOnlyByWhatItLent)
{
    enum Op { AddOwner, Add, RemoveHigh, RemoveLow, RemoveNonWaiter };
    struct Row
    {
        const char* what;
        bool hasOwner;
        int floor;
        Op op;
        int newcomer;  // the added task's priority
        int list, owner;
    };
    const int lend = 40;
    // Before each change the list holds two waiters, at 30 and 20.
    const Row rows[] = {
        {"the owner waits on its own list", true, 0, AddOwner, 0, 30, lend},
        {"a newcomer past the list and the owner", true, 0, Add, 50, 50, 50},
        {"a newcomer past the list, below the owner", true, 0, Add, 35, 35, lend},
        {"a newcomer at the list's priority", true, 0, Add, 30, 30, lend},
        {"a newcomer below the list", true, 0, Add, 25, 30, lend},
        {"a newcomer on a list without an owner", false, 0, Add, 70, 70, lend},
        {"the highest waiter leaves", true, 0, RemoveHigh, 0, 20, 20},
        {"the highest waiter leaves a list with a higher floor", true, 25, RemoveHigh, 0, 25, 25},
        {"a lower waiter leaves", true, 0, RemoveLow, 0, 30, lend},
        {"a task that never waited is removed", true, 0, RemoveNonWaiter, 90, 30, lend},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        IdleTask owner, high, low, newcomer;
        TMWaitList ownerless(nullptr);
        TMWaitList& l = row.hasOwner ? owner.list : ownerless;
        TMRequestor r;
        r.setBasePriority(0);
        r.addTask(&high, 30);
        r.addTask(&low, 20);
        r.addTask(&newcomer, row.newcomer);
        l.lock()->lock();
        l.setPriorityFloor(row.floor);
        l.addWaiter(&high);
        l.addWaiter(&low);
        l.lock()->unlock();
        ASSERT_EQ(l.priority(), 30);
        owner.bumpPriority(lend);
        ASSERT_EQ(owner.priority(), lend);

        l.lock()->lock();
        switch (row.op) {
        case AddOwner: l.addWaiter(&owner); break;
        case Add: l.addWaiter(&newcomer); break;
        case RemoveHigh: l.removeWaiter(&high); break;
        case RemoveLow: l.removeWaiter(&low); break;
        case RemoveNonWaiter: l.removeWaiter(&newcomer); break;
        }
        l.lock()->unlock();
        EXPECT_EQ(l.priority(), row.list);
        EXPECT_EQ(owner.priority(), row.owner);
        const bool added = row.op == AddOwner || row.op == Add;
        EXPECT_EQ(l.waiters().size(), added ? 3 : row.op == RemoveNonWaiter ? 2 : 1);

        l.lock()->lock();
        l.setComplete(true);
        l.clear();
        l.lock()->unlock();
        for (TmTask* t : {static_cast<TmTask*>(&high), static_cast<TmTask*>(&low), static_cast<TmTask*>(&newcomer)})
            r.removeTask(t, true);
    }
}

namespace {
QStringList* s_goneWarnings = nullptr;
QMutex s_goneWarningsLock;

void keepGoneWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    QMutexLocker l(&s_goneWarningsLock);
    if (s_goneWarnings && type == QtWarningMsg && text.startsWith(QLatin1String("TMWaitList ")))
        s_goneWarnings->append(text);
}
} // namespace

// A list that goes with tasks other than its owner parked on it says so once, naming itself and
// how many it releases; one with only its owner parked, or none, says nothing.
TEST(PriorityLending, AListGoingWithWaitersParkedSaysHowManyItReleases)
{
    struct Row
    {
        int waiters;
        bool ownerParked;
    };
    for (Row row : {Row{2, false}, Row{1, false}, Row{0, false}, Row{0, true}}) {
        SCOPED_TRACE(::testing::Message() << row.waiters << " waiters, owner parked " << row.ownerParked);
        TMResource& res = keep(new TMResource(3, 1, nullptr));
        auto* owner = new FnTask(&res, "owner"); // never queued: nobody would release its list
        owner->m_list.setComplete(false);
        TMWaitList* list = &owner->m_list;
        std::vector<std::unique_ptr<FnTask>> waiters;
        for (int i = 0; i < row.waiters; ++i) {
            waiters.emplace_back(new FnTask(&res, QStringLiteral("waiter")));
            waiters.back()->m_override = [list](FnTask& t) {
                if (t.runs.load() > 1)
                    return TMReturnStatus(-1, nullptr);
                list->lock()->lock();
                return TMReturnStatus(TMReturnStatus::Blocked, list);
            };
            waiters.back()->start();
        }
        for (auto& w : waiters) {
            waitUntil([&] { return w->isBlocked(); });
            ASSERT_TRUE(w->isBlocked());
        }
        if (row.ownerParked) {
            QMutexLocker l(list->lock());
            list->addWaiter(owner);
        }
        const QString address = QString::asprintf("%p", static_cast<void*>(list));
        QStringList warnings;
        {
            QMutexLocker l(&s_goneWarningsLock);
            s_goneWarnings = &warnings;
        }
        QtMessageHandler before = qInstallMessageHandler(keepGoneWarning);
        delete owner;
        qInstallMessageHandler(before);
        {
            QMutexLocker l(&s_goneWarningsLock);
            s_goneWarnings = nullptr;
        }
        if (row.waiters > 0)
            EXPECT_EQ(warnings.join(QLatin1Char('\n')).toStdString(),
                      QStringLiteral("TMWaitList %1 went with %2 waiters parked on it; they are released")
                          .arg(address, QString::number(row.waiters))
                          .toStdString());
        else
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
        for (auto& w : waiters) {
            waitUntil([&] { return w->done(); });
            EXPECT_TRUE(w->done());
            EXPECT_EQ(w->wakeError(), 1);
        }
    }
}

namespace {
// How many times a thread of this process has gone to sleep by itself; -1 once it has ended.
long voluntarySleeps(pid_t tid)
{
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}
} // namespace

// A change that finds a blocked worker's list locked by another waits for the lock as long as the
// list stands, however long the holder keeps it, and never goes past it: here the holder keeps it
// through several of the change's tries before letting go.
TEST(PriorityLending, AChangeKeepsWaitingForAListHeldThroughManyTries)
{
    WorkerBlockedOnAnOwner blocked;
    FnTask& owner = blocked.owner;
    FnTask& waiter = blocked.waiter;
    std::atomic<bool>& returned = blocked.returned;
    ASSERT_TRUE(waiter.isBlocked());
    const int before = owner.priority();
    TMRequestor urgent;
    urgent.setBasePriority(0);

    owner.m_list.lock()->lock();
    std::atomic<pid_t> changer{0};
    std::atomic<bool> applied{false};
    std::thread t([&] {
        changer = pid_t(syscall(SYS_gettid));
        urgent.addTask(&waiter, 400);
        applied = true;
    });
    waitUntil([&] { return changer.load() != 0 && waiter.priority() > before && threadSleeps(changer.load()); });
    const long asleep = voluntarySleeps(changer.load());
    // Many sleeps later, or the change gave up and ended.
    waitUntil([&] { return applied.load() || voluntarySleeps(changer.load()) >= asleep + 4; });
    EXPECT_FALSE(applied.load()) << "the change went past a list it could not lock";
    owner.m_list.lock()->unlock();
    t.join();
    EXPECT_EQ(owner.m_list.priority(), waiter.priority());
    EXPECT_EQ(owner.priority(), waiter.priority());

    urgent.removeTask(&waiter, true);
    owner.m_list.lock()->lock();
    TMMangler::instance()->wake(&owner.m_list);
    waitUntil([&] { return returned.load() && waiter.done(); });
    EXPECT_TRUE(returned.load());
}

// A waiter's raise to what its list holds already is no change of the list, and its owner is not
// told of it. Round a cycle a list may hold more than its owner: a job and the helper it depends
// on with an offset, each parked on the other's list, leave the job's list at the helper's 401
// and the job at 400 (each task takes a raise once). Another waiter raised to the list's 401
// then leaves the job as it is; one raised to 402 does raise the list, and the job with it (and
// the helper's raise that follows comes round to the job's list once more).
TEST(PriorityLending, AWaitersRaiseToWhatItsListHoldsLeavesTheOwnerAsItIs)
{
    auto* ring = new Ring(2); // left behind if a step never returns
    FnTask& job = *ring->tasks[0];
    FnTask& helper = *ring->tasks[1];
    auto* other = new FnTask(&ring->res, "other");
    other->m_override = [&job](FnTask& t) {
        if (t.runs.load() > 1)
            return TMReturnStatus(-1, nullptr);
        job.m_list.lock()->lock();
        return TMReturnStatus(TMReturnStatus::Blocked, &job.m_list);
    };
    other->start();
    waitUntil([&] { return other->isBlocked(); });
    ASSERT_TRUE(other->isBlocked());
    ASSERT_TRUE(returns([&] { helper.addDependent(&job, 1); }));
    auto* urgent = new TMRequestor;
    auto* second = new TMRequestor;
    urgent->setBasePriority(0);
    second->setBasePriority(0);
    ASSERT_TRUE(returns([&] { urgent->addTask(&job, 400); }));
    ASSERT_EQ(job.priority(), 400);
    ASSERT_EQ(helper.priority(), 401);
    ASSERT_EQ(job.m_list.priority(), 401);

    ASSERT_TRUE(returns([&] { second->addTask(other, 401); }));
    EXPECT_EQ(other->priority(), 401);
    EXPECT_EQ(job.m_list.priority(), 401);
    EXPECT_EQ(job.priority(), 400) << "a raise of a waiter to what the list held was passed to its owner";
    EXPECT_EQ(helper.priority(), 401);

    ASSERT_TRUE(returns([&] { second->setPriority(other, 402); }));
    EXPECT_EQ(job.priority(), 402);
    EXPECT_EQ(helper.priority(), 403);
    EXPECT_EQ(job.m_list.priority(), 403) << "the helper's raise came round to the list";

    ASSERT_TRUE(returns([&] { second->removeTask(other, true); }));
    ASSERT_TRUE(returns([&] { urgent->removeTask(&job, true); }));
    ASSERT_TRUE(returns([&] { helper.removeDependent(&job); }));
    ring->release();
    waitUntil([&] { return other->done(); });
    EXPECT_TRUE(other->done());
    delete second;
    delete urgent;
    delete other;
    delete ring;
}
