// A list that goes (its owner let go first) while threads wait on it inside TMMangler::block():
// they are woken, and the list stays until none of them touches it any more. A freed list that is
// touched is a report under the address sanitizer, where this program also runs.
#include "../../../testsupport/ThreadState.h"
#include "WaitUntil.h"
#include "TestTasks.h"
#include "Tasks/TMMangler.h"

#include <gtest/gtest.h>

#include <QFile>

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <new>
#include <thread>
#include <vector>

namespace {

struct GoingCase
{
    const char* name;
    bool workerBlocks;       // a worker's task blocks, or a thread of no pool does
    bool goesOnTheOnlySlot;  // the owner is let go by a task holding the slot the woken worker needs
};

void PrintTo(const GoingCase& c, std::ostream* os) { *os << c.name; }

class BlockedListGoing : public ::testing::TestWithParam<GoingCase>
{
};

bool holdUntilTrue(const std::function<bool()>& cond)
{
    waitUntil(cond);
    return cond();
}

bool lockIsFree(TMWaitList& l)
{
    if (!l.lock()->tryLock())
        return false;
    l.lock()->unlock();
    return true;
}

// A thread of no pool blocked inside block() on a list, and what it was told.
struct BlockedThread
{
    explicit BlockedThread(TMWaitList* list)
        : thread([this, list] {
              tid = pid_t(syscall(SYS_gettid));
              list->lock()->lock();
              blocking = true;
              bool w = false;
              TMMangler::instance()->block(list, &w);
              went = w;
              returned = true;
          })
    {
    }
    ~BlockedThread()
    {
        if (thread.joinable())
            thread.join();
    }
    // Asleep on the list: the thread took its lock, and its wait let the lock go.
    bool asleepOn(TMWaitList& l)
    {
        waitUntil([&] { return blocking.load() && lockIsFree(l); });
        return blocking.load() && lockIsFree(l);
    }

    std::atomic<bool> blocking{false}, returned{false}, went{false};
    std::atomic<pid_t> tid{0};
    std::thread thread;
};

} // namespace

namespace {

void goWhileBlocked(const GoingCase& c)
{
    // One slot: a worker that gives it away while it waits gets it back only from whoever took it.
    TMResource& res = keep(new TMResource(1, 1, nullptr));
    auto* owner = new FnTask(&res, QStringLiteral("owner")); // never queued: nobody releases its list
    owner->m_list.setComplete(false);
    TMWaitList* list = &owner->m_list;

    std::atomic<bool> blocking{false}, blockReturned{false};
    auto blockOnTheList = [&] {
        list->lock()->lock();
        blocking = true;
        bool went = false;
        EXPECT_TRUE(TMMangler::instance()->block(list, &went));
        // The list went: it is not handed back locked, and nothing of it is looked at. A caller
        // told otherwise unlocks it, as a caller does, and touches the freed list.
        EXPECT_TRUE(went) << "the caller was not told that the list went";
        if (!went)
            list->lock()->unlock();
        blockReturned = true;
    };
    std::thread plain;
    std::unique_ptr<FnTask> waiter;
    if (c.workerBlocks) {
        waiter.reset(new FnTask(&res, QStringLiteral("waiter")));
        waiter->m_override = [&](FnTask&) {
            blockOnTheList();
            return TMReturnStatus(-1, nullptr);
        };
        waiter->start();
        waitUntil([&] { return waiter->isInBlock(); });
        ASSERT_TRUE(waiter->isInBlock());
    } else {
        plain = std::thread(blockOnTheList);
        waitUntil([&] { return blocking.load(); });
    }
    // The waiter holds the list's lock until it sleeps on it.
    waitUntil([&] { return lockIsFree(*list); });
    ASSERT_TRUE(lockIsFree(*list));

    std::unique_ptr<FnTask> goer;
    if (c.goesOnTheOnlySlot) {
        goer.reset(new FnTask(&res, QStringLiteral("goer"), [&](FnTask&) { delete owner; }));
        goer->start();
        waitUntil([&] { return goer->done(); });
        EXPECT_TRUE(goer->done()) << "the list's going waited for a worker that waits for its slot";
    } else {
        delete owner;
    }

    waitUntil([&] { return blockReturned.load(); });
    EXPECT_TRUE(blockReturned.load()) << "the thread blocked on the list that went was left waiting";
    if (waiter) {
        waitUntil([&] { return waiter->done(); });
        EXPECT_TRUE(waiter->done());
        EXPECT_EQ(waiter->runs.load(), 1) << "a worker's own blocked task is continued, not queued again";
        EXPECT_EQ(waiter->wakeError(), 1);
    }
    if (plain.joinable())
        plain.join();
}

} // namespace

TEST_P(BlockedListGoing, TheWaitersAreWokenAndTouchNothingOfIt)
{
    // A woken thread that touches the list races the list's freeing, which often wins: over a few
    // rounds the sanitizer sees such a touch.
    for (int round = 0; round < 20 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        goWhileBlocked(GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(, BlockedListGoing,
                         ::testing::Values(GoingCase{"PlainThread", false, false},
                                           GoingCase{"Worker", true, false},
                                           GoingCase{"WorkerWhoseSlotTheGoerHolds", true, true},
                                           GoingCase{"PlainThreadWhileTheGoerRunsOnTheSlot", false, true}),
                         [](const ::testing::TestParamInfo<GoingCase>& i) { return std::string(i.param.name); });

// The going of a list returns only once the woken thread has let go of it: that thread runs only
// when the goer sleeps (the idle class, on the goer's processor), and the list's memory holds a
// locked mutex as soon as the list is gone. A thread woken by a going that did not wait for it
// takes that mutex back and never returns, and under the sanitizer touches a list that went.
TEST(BlockedListGoingOnOneProcessor, TheGoingWaitsForTheWokenThreadToLetGo)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    for (int round = 0; round < 5 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        alignas(TMWaitList) unsigned char storage[sizeof(TMWaitList)];
        auto* list = new (storage) TMWaitList(nullptr);
        list->setComplete(false);
        QMutex* lockAt = list->lock();
        std::atomic<bool> blocking{false}, returned{false}, went{false};
        std::thread waiter([&] {
            sched_setaffinity(0, sizeof one, &one);
            sched_param idle{};
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
            list->lock()->lock();
            blocking = true;
            bool w = false;
            TMMangler::instance()->block(list, &w);
            went = w;
            returned = true;
        });
        waitUntil([&] { return blocking.load() && lockIsFree(*list); });
        ASSERT_TRUE(lockIsFree(*list));
        list->~TMWaitList();
        auto* stand = new (lockAt) QMutex;
        stand->lock();
        waitUntil([&] { return returned.load(); });
        EXPECT_TRUE(returned.load()) << "the woken thread came back to the list after it went";
        stand->unlock();
        waiter.join();
        EXPECT_TRUE(went.load());
        stand->~QMutex();
    }
    sched_setaffinity(0, sizeof before, &before);
}

// A list that goes while a thread waits on it inside block() and another thread holds its lock
// (whoever let the owner go may still hold it): the woken thread needs that lock to leave, and gets
// it when the holder lets go. The going waits for it, so it cannot return before the holder let go;
// a going that does not wait leaves the woken thread to take a lock in freed memory, a report under
// the address sanitizer. The thread's own flag is set after it left the list, later than the going
// may return: only the holder's letting go orders against the going.
TEST(BlockedListGoingUnderAHolder, TheGoingWaitsForTheWokenThreadOnceTheHolderLetsGo)
{
    auto* list = new TMWaitList(nullptr);
    list->setComplete(false);
    QMutex* lockAt = list->lock();
    std::atomic<bool> held{false}, letGo{false}, deleted{false};
    std::atomic<pid_t> goer{lmvtest::currentThreadId()};
    BlockedThread waiter(list);
    ASSERT_TRUE(waiter.asleepOn(*list));
    // Held until the going is seen asleep on the lock (or has gone without it).
    std::thread holder([&] {
        lockAt->lock();
        held = true;
        lmvtest::waitUntilWaiting(goer, [&] { return deleted.load(); });
        letGo = true;
        lockAt->unlock();
    });
    waitUntil([&] { return held.load(); });
    ASSERT_TRUE(held.load());
    delete list;
    deleted = true;
    const bool heldUntilTheListWent = letGo.load();
    holder.join();
    waitUntil([&] { return waiter.returned.load(); });
    EXPECT_TRUE(heldUntilTheListWent) << "the list went while the thread it woke still had to take its lock";
    EXPECT_TRUE(waiter.returned.load());
    waiter.thread.join();
    EXPECT_TRUE(waiter.went.load());
}

// A list that stays and is released hands the waiting thread back its lock, and says it stayed.
TEST(BlockedListStays, TheWaiterGetsTheLockBackAndIsToldTheListStayed)
{
    TMResource& res = keep(new TMResource(1, 1, nullptr));
    FnTask owner(&res, QStringLiteral("owner"));
    owner.m_list.setComplete(false);
    TMWaitList* list = &owner.m_list;
    std::atomic<bool> blocking{false};
    bool went = true, heldOnReturn = false;
    std::thread plain([&] {
        list->lock()->lock();
        blocking = true;
        TMMangler::instance()->block(list, &went);
        heldOnReturn = !list->lock()->tryLock();
        list->lock()->unlock();
    });
    waitUntil([&] { return blocking.load() && lockIsFree(*list); });
    list->lock()->lock();
    TMMangler::instance()->wake(list);
    plain.join();
    EXPECT_FALSE(went);
    EXPECT_TRUE(heldOnReturn);
}

namespace {
// Dispatches nothing: the test runs the resource's tasks itself.
struct NoDispatch : TMResourceDispatcher
{
    void aboutToDispatch(TMResource*) override {}
};

// Whether thread `tid` of this process sleeps in a futex wait on `word`.
bool sleepsOn(pid_t tid, const void* word)
{
    QFile f(QStringLiteral("/proc/self/task/%1/syscall").arg(QString::number(tid)));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    bool ok = false;
    return fields.size() > 1 && fields[0] == "202" && fields[1].mid(2).toULongLong(&ok, 16) == quintptr(word) && ok;
}

std::function<void()> g_onParkedWarning;
QtMessageHandler g_previousHandler = nullptr;

void onParkedWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.contains(QStringLiteral("waiters parked")) && g_onParkedWarning)
        g_onParkedWarning();
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// A worker task that blocks on `list` once, and says what it was told (its thread's id in `tid`
// when asked for).
void blockOnceOn(FnTask& waiter, TMWaitList* list, std::atomic<bool>& went, std::atomic<bool>& returned,
                 std::atomic<pid_t>* tid = nullptr)
{
    waiter.m_override = [list, &went, &returned, tid](FnTask&) {
        if (tid)
            *tid = pid_t(syscall(SYS_gettid));
        list->lock()->lock();
        bool w = false;
        TMMangler::instance()->block(list, &w);
        went = w;
        returned = true;
        return TMReturnStatus(-1, nullptr);
    };
}

// A task of `res` that is never run, whose list is not complete: threads can sleep on it until
// it goes.
FnTask* newListOwner(TMResource& res)
{
    auto* owner = new FnTask(&res, QStringLiteral("owner"));
    owner->m_list.setComplete(false);
    return owner;
}

// Starts `waiter`, blocking once on `list`, and a thread serving `res`; returns that thread once
// the waiter sleeps on the list with its lock let go (or the wait gave up).
std::thread blockWhileServed(TMResource& res, FnTask& waiter, TMWaitList* list, std::atomic<bool>& went,
                             std::atomic<bool>& returned, std::atomic<pid_t>* tid = nullptr)
{
    blockOnceOn(waiter, list, went, returned, tid);
    waiter.start();
    std::thread plain([&res] { TMMangler::instance()->processTasks(&res, 60000); });
    waitUntil([&] { return waiter.isInBlock() && lockIsFree(*list); });
    return plain;
}

// Every slot of `res` taken, `list` is woken: its worker waiter, released, waits away from the
// list for a slot. Returns the slots taken.
int wakeWithEverySlotTaken(TMResource& res, TMWaitList* list, FnTask& waiter)
{
    QSemaphore* slotSem = res.slotSemaphore();
    const int taken = slotSem->available();
    slotSem->acquire(taken);
    list->lock()->lock();
    TMMangler::instance()->wake(list);
    waitUntil([&] { return !waiter.isInBlock() && lockIsFree(*list); });
    return taken;
}

// A task that parks on `list` on its first run and is done on the next.
void parkOnceOn(FnTask& parked, TMWaitList* list)
{
    parked.m_override = [list](FnTask& t) {
        if (t.runs.load() > 1)
            return TMReturnStatus(-1, nullptr);
        list->lock()->lock();
        return TMReturnStatus(TMReturnStatus::Blocked, list);
    };
}
} // namespace

// A thread released from the list waits away from it for a slot; it gets one and comes back for
// the list's lock just as the list starts going under the goer, who holds that lock (it says the
// list went with a waiter parked on it). The goer waits for the thread, which must take the lock,
// see that the list went, let go of it and tell its caller, not hand it back as if it stayed.
TEST(BlockedListGoingWhileComingBack, TheThreadTellsItsCallerTheListWent)
{
    static auto* s_none = new NoDispatch;
    TMResource& res = keep(new TMResource(1, 1, s_none));
    TMResource& other = keep(new TMResource(1, 0, s_none));
    FnTask* owner = newListOwner(res);
    TMWaitList* list = &owner->m_list;

    std::atomic<pid_t> tid{0};
    std::atomic<bool> went{false}, returned{false};
    FnTask waiter(&res, QStringLiteral("waiter"));
    std::thread plain = blockWhileServed(res, waiter, list, went, returned, &tid);
    ASSERT_TRUE(waiter.isInBlock());

    // Every slot taken: once released, the waiter waits away from the list for one.
    QSemaphore* slotSem = res.slotSemaphore();
    const int taken = wakeWithEverySlotTaken(res, list, waiter);

    // A task parks on the list afresh, so that its going says so while the goer holds the lock.
    FnTask parked(&other, QStringLiteral("parked"));
    parkOnceOn(parked, list);
    parked.start();
    TMMangler::instance()->processTasks(&other, 5000);
    ASSERT_TRUE(parked.isBlocked());

    bool cameBack = false;
    std::atomic<bool> armed{true};
    g_onParkedWarning = [&] {
        if (!armed.exchange(false))
            return;
        slotSem->release(1);
        cameBack = holdUntilTrue([&] { return sleepsOn(tid.load(), list->lock()); });
    };
    g_previousHandler = qInstallMessageHandler(onParkedWarning);
    delete owner;
    qInstallMessageHandler(g_previousHandler);
    g_onParkedWarning = nullptr;

    waitUntil([&] { return returned.load(); });
    EXPECT_TRUE(cameBack) << "the waiter never came back for the list's lock";
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(went.load()) << "the list went while the waiter came back, and it was handed back as if it stayed";
    EXPECT_EQ(parked.wakeError(), 1);
    TMMangler::instance()->processTasks(&other, 5000);
    EXPECT_TRUE(parked.done()) << "the task parked on the list that went was not released";
    slotSem->release(taken - 1);
    plain.join();
}

// As above, with the list's memory watched: a thread back from waiting for its slot, sleeping on
// the list's lock, is inside the list again, and the going waits until it took the lock and let go.
// The thread runs only when the goer sleeps (the idle class, on the goer's processor), and the
// list's memory holds a locked mutex as soon as the list is gone: a going that did not wait for the
// thread leaves it on that mutex.
TEST(BlockedListGoingWhileComingBack, TheGoingWaitsForTheThreadBackOnItsLock)
{
    static auto* s_none = new NoDispatch;
    TMResource& res = keep(new TMResource(1, 1, s_none));
    TMResource& other = keep(new TMResource(1, 0, s_none));
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    alignas(TMWaitList) unsigned char storage[sizeof(TMWaitList)];
    auto* list = new (storage) TMWaitList(nullptr);
    list->setComplete(false);
    QMutex* lockAt = list->lock();

    std::atomic<pid_t> tid{0};
    std::atomic<bool> went{false}, returned{false};
    FnTask waiter(&res, QStringLiteral("waiter"));
    blockOnceOn(waiter, list, went, returned, &tid);
    waiter.start();
    std::thread plain([&res, one] {
        sched_setaffinity(0, sizeof one, &one);
        sched_param idle{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
        TMMangler::instance()->processTasks(&res, 60000);
    });
    waitUntil([&] { return waiter.isInBlock() && lockIsFree(*list); });
    ASSERT_TRUE(waiter.isInBlock());

    QSemaphore* slotSem = res.slotSemaphore();
    const int taken = wakeWithEverySlotTaken(res, list, waiter);

    // A task parked on the list makes its going say so while the goer holds the lock.
    FnTask parked(&other, QStringLiteral("parked"));
    parkOnceOn(parked, list);
    parked.start();
    TMMangler::instance()->processTasks(&other, 5000);
    ASSERT_TRUE(parked.isBlocked());

    bool cameBack = false;
    std::atomic<bool> armed{true};
    g_onParkedWarning = [&] {
        if (!armed.exchange(false))
            return;
        slotSem->release(1);
        cameBack = holdUntilTrue([&] { return sleepsOn(tid.load(), lockAt); });
    };
    g_previousHandler = qInstallMessageHandler(onParkedWarning);
    list->~TMWaitList();
    auto* stand = new (lockAt) QMutex;
    stand->lock();
    qInstallMessageHandler(g_previousHandler);
    g_onParkedWarning = nullptr;

    // A going that did not wait for the thread leaves it asleep on the mutex now in the list's place.
    waitUntil([&] { return returned.load() || sleepsOn(tid.load(), lockAt); });
    EXPECT_TRUE(cameBack) << "the waiter never came back for the list's lock";
    EXPECT_TRUE(returned.load()) << "the list went while the thread back on its lock still had to take it";
    stand->unlock();
    waitUntil([&] { return returned.load(); });
    EXPECT_TRUE(went.load());
    TMMangler::instance()->processTasks(&other, 5000);
    EXPECT_TRUE(parked.done()) << "the task parked on the list that went was not released";
    slotSem->release(taken - 1);
    plain.join();
    stand->~QMutex();
    sched_setaffinity(0, sizeof before, &before);
}

// A thread released from the list waits away from it for a slot, the list's lock let go, while the
// list goes: the going does not wait for that thread, which may wait for its slot as long as
// another task runs (here until the test gives the slots back). Back, the thread is told the list
// went.
TEST(BlockedListGoingWhileAway, TheGoingDoesNotWaitForAThreadThatWaitsForASlot)
{
    static auto* s_none = new NoDispatch;
    TMResource& res = keep(new TMResource(1, 1, s_none));
    FnTask* owner = newListOwner(res);
    TMWaitList* list = &owner->m_list;

    std::atomic<bool> went{false}, returned{false};
    FnTask waiter(&res, QStringLiteral("waiter"));
    std::thread plain = blockWhileServed(res, waiter, list, went, returned);
    ASSERT_TRUE(waiter.isInBlock());

    QSemaphore* slotSem = res.slotSemaphore();
    const int taken = wakeWithEverySlotTaken(res, list, waiter);
    ASSERT_FALSE(waiter.isInBlock());

    // On the heap: a going that waits for good outlives the test.
    auto gone = std::make_shared<std::atomic<bool>>(false);
    std::thread goer([owner, gone] {
        delete owner;
        *gone = true;
    });
    waitUntil([&] { return gone->load(); });
    const bool goneWhileAway = gone->load();
    const bool backBeforeItsSlot = returned.load();
    slotSem->release(taken);
    waitUntil([&] { return gone->load(); });
    if (gone->load())
        goer.join();
    else
        goer.detach();
    waitUntil([&] { return returned.load(); });
    EXPECT_TRUE(goneWhileAway) << "the list's going waited for a thread away from it, waiting for a slot";
    EXPECT_FALSE(backBeforeItsSlot);
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(went.load()) << "the thread came back to a list that went and was not told";
    plain.join();
}

namespace {
// Covers the stack below the caller with set bytes and keeps them there until `go`: a record a
// finished call left registered then reads as a thread still inside its list.
__attribute__((noinline)) void holdSetBytesBelow(std::atomic<bool>& filled, std::atomic<bool>& go)
{
    volatile unsigned char pad[16384];
    for (size_t i = 0; i < sizeof pad; ++i)
        pad[i] = 1;
    filled = true;
    while (!go.load())
        QThread::msleep(1);
    (void)pad[0];
}
} // namespace

// A thread that comes back from waiting for a slot to a list that went leaves the registry of
// blocked threads as every other way out does: a record left behind names the freed list's
// address, and a list made later at that address would take it for a thread still inside it and
// wait for it for good when it goes.
TEST(BlockedListGoingWhileAway, TheThreadBackToAListThatWentLeavesNoTraceForTheNextListThere)
{
    static auto* s_none = new NoDispatch;
    TMResource& res = keep(new TMResource(1, 1, s_none));
    alignas(TMWaitList) static unsigned char storage[sizeof(TMWaitList)];
    auto* list = new (storage) TMWaitList(nullptr);
    list->setComplete(false);

    std::atomic<bool> went{false}, returned{false}, filled{false}, go{false};
    FnTask waiter(&res, QStringLiteral("waiter"));
    waiter.m_override = [&](FnTask&) {
        list->lock()->lock();
        bool w = false;
        TMMangler::instance()->block(list, &w);
        went = w;
        returned = true;
        holdSetBytesBelow(filled, go);
        return TMReturnStatus(-1, nullptr);
    };
    waiter.start();
    std::thread plain([&res] { TMMangler::instance()->processTasks(&res, 60000); });
    waitUntil([&] { return waiter.isInBlock() && lockIsFree(*list); });
    ASSERT_TRUE(waiter.isInBlock());

    QSemaphore* slotSem = res.slotSemaphore();
    const int taken = wakeWithEverySlotTaken(res, list, waiter);
    ASSERT_FALSE(waiter.isInBlock());
    list->~TMWaitList();
    slotSem->release(taken);
    waitUntil([&] { return filled.load(); });
    ASSERT_TRUE(returned.load());
    EXPECT_TRUE(went.load());

    // On the heap: a going that waits for good outlives the test.
    auto gone = std::make_shared<std::atomic<bool>>(false);
    auto* next = new (storage) TMWaitList(nullptr);
    next->setComplete(false);
    std::thread goer([next, gone] {
        next->~TMWaitList();
        *gone = true;
    });
    waitUntil([&] { return gone->load(); });
    EXPECT_TRUE(gone->load()) << "the list made where one went waited for a thread that left that one";
    go = true;
    if (gone->load())
        goer.join();
    else
        goer.detach();
    plain.join();
}

// A thread that waited away from the list for a slot while the list went does not come back to it
// at all: the list's memory holds a locked mutex as soon as the list is gone, and a thread that
// takes the lock back there to find out the list went never returns.
TEST(BlockedListGoingWhileAway, TheThreadBackToAListThatWentTouchesNothingOfIt)
{
    static auto* s_none = new NoDispatch;
    TMResource& res = keep(new TMResource(1, 1, s_none));
    alignas(TMWaitList) unsigned char storage[sizeof(TMWaitList)];
    auto* list = new (storage) TMWaitList(nullptr);
    list->setComplete(false);
    QMutex* lockAt = list->lock();

    std::atomic<bool> went{false}, returned{false};
    FnTask waiter(&res, QStringLiteral("waiter"));
    std::thread plain = blockWhileServed(res, waiter, list, went, returned);
    ASSERT_TRUE(waiter.isInBlock());

    QSemaphore* slotSem = res.slotSemaphore();
    const int taken = wakeWithEverySlotTaken(res, list, waiter);
    ASSERT_FALSE(waiter.isInBlock());
    list->~TMWaitList();
    auto* stand = new (lockAt) QMutex;
    stand->lock();
    slotSem->release(taken);
    waitUntil([&] { return returned.load(); });
    EXPECT_TRUE(returned.load()) << "the thread came back for the lock of the list that went";
    stand->unlock();
    waitUntil([&] { return returned.load(); });
    EXPECT_TRUE(went.load());
    plain.join();
    stand->~QMutex();
}

// A list that goes marks only its own waiters: threads blocked on other lists at the same time
// are woken by their own lists later, get the lock back and are told their list stayed. Each of
// four lists goes in turn, so whichever order the registry keeps them in, some list is left
// behind the one going.
TEST(ListGoingAmongOthers, OnlyTheGoingListsWaitersAreToldItWent)
{
    TMResource& res = keep(new TMResource(1, 1, nullptr));
    constexpr int kLists = 4;
    for (int going = 0; going < kLists; ++going) {
        SCOPED_TRACE(going);
        FnTask* owners[kLists];
        std::atomic<bool> blocking[kLists];
        bool went[kLists], heldOnReturn[kLists];
        std::thread threads[kLists];
        for (int i = 0; i < kLists; ++i) {
            owners[i] = new FnTask(&res, QStringLiteral("owner"));  // never queued
            owners[i]->m_list.setComplete(false);
            blocking[i] = false;
            went[i] = heldOnReturn[i] = false;
        }
        for (int i = 0; i < kLists; ++i) {
            TMWaitList* list = &owners[i]->m_list;
            threads[i] = std::thread([&, i, list] {
                list->lock()->lock();
                blocking[i] = true;
                TMMangler::instance()->block(list, &went[i]);
                if (!went[i]) {
                    heldOnReturn[i] = !list->lock()->tryLock();
                    list->lock()->unlock();
                }
            });
            waitUntil([&] { return blocking[i].load() && lockIsFree(*list); });
            ASSERT_TRUE(lockIsFree(*list));
        }
        delete owners[going];
        threads[going].join();
        EXPECT_TRUE(went[going]);
        for (int i = 0; i < kLists; ++i) {
            if (i == going)
                continue;
            TMWaitList* list = &owners[i]->m_list;
            list->lock()->lock();
            TMMangler::instance()->wake(list);
            threads[i].join();
            EXPECT_FALSE(went[i]) << "list " << i << " stayed";
            EXPECT_TRUE(heldOnReturn[i]) << "list " << i;
            delete owners[i];
        }
    }
}

namespace {
// A task parked on its own list, as a task waiting for its own subtasks is.
struct SelfParked : TmTask
{
    explicit SelfParked(TMResource* r) : res(r) {}
    TMResource* resource() const override { return res; }
    int waitListPriority() override { return list.priority(); }
    QList<TMWaitList*> waitLists() override { return {&list}; }
    TMReturnStatus run() override
    {
        ++runs;
        list.lock()->lock();
        return TMReturnStatus(TMReturnStatus::Blocked, &list);
    }
    TMResource* res;
    std::atomic<int> runs{0};
    TMWaitList list{this};
};
} // namespace

// The list of a task that goes with only the task itself parked on it (no other waiter, no thread
// blocked on it) releases nobody: the task is being deleted and is not queued again.
TEST(ListGoingWithItsOwnerParked, ReleasesNobody)
{
    static auto* s_none = new NoDispatch;
    TMResource& res = keep(new TMResource(1, 1, s_none));
    auto* task = new SelfParked(&res);
    {
        QMutexLocker l(task->list.lock());
        TMMangler::instance()->run(task, true);
    }
    TMMangler::instance()->processTasks(&res, 5000);
    ASSERT_EQ(task->runs.load(), 1);
    ASSERT_TRUE(task->isBlocked());
    EXPECT_EQ(task->blockedOn(), task);
    ASSERT_EQ(res.getRunnable(), nullptr);
    delete task;
    EXPECT_EQ(res.getRunnable(), nullptr) << "a task being deleted was filed to run again";
}

// As under a holder above, but the holder keeps the lock past the whole of the going's bounded
// wait: the list goes with the lock still another's, and the going must not let go of a lock it
// never took. Let go, the woken thread would take it from under its holder and leave while the
// holder still holds it.
TEST(BlockedListGoingUnderAHolder, TheGoingLeavesTheHoldersLockHeld)
{
    // The storage outlives the list: the woken thread takes its lock back after the list went.
    alignas(TMWaitList) unsigned char storage[sizeof(TMWaitList)];
    auto* list = new (storage) TMWaitList(nullptr);
    list->setComplete(false);
    QMutex* lockAt = list->lock();
    std::atomic<bool> held{false}, gone{false}, returnedWhileHeld{false}, ownLockFree{false};
    BlockedThread waiter(list);
    ASSERT_TRUE(waiter.asleepOn(*list));
    std::thread holder([&] {
        lockAt->lock();
        held = true;
        holdUntilTrue([&] { return gone.load(); });
        // The woken thread can only get the lock from under this holder, and would leave at once;
        // left to the holder, it sleeps on the lock's word.
        waitUntil([&] { return waiter.returned.load() || sleepsOn(waiter.tid.load(), lockAt); });
        returnedWhileHeld = waiter.returned.load();
        // A lock this thread holds is not free to it; one freed behind its back is.
        ownLockFree = lockAt->tryLock();
        if (ownLockFree)
            lockAt->unlock();
        lockAt->unlock();
    });
    waitUntil([&] { return held.load(); });
    ASSERT_TRUE(held.load());
    list->~TMWaitList();
    gone = true;
    holder.join();
    waitUntil([&] { return waiter.returned.load(); });
    waiter.thread.join();
    EXPECT_FALSE(returnedWhileHeld.load()) << "the woken thread took the lock while its holder held it";
    EXPECT_FALSE(ownLockFree.load()) << "the going let go of the holder's lock";
    EXPECT_TRUE(waiter.went.load());
}

// A list goes with a thread asleep on it and a worker away from it, waiting for a slot, while
// threads sleep on other lists: the going waits for its own sleeper only. Neither the worker
// away nor the threads on the other lists (which may come after it in the registry, so there
// are several) hold it up; those are woken by their own lists later, told their list stayed.
TEST(BlockedListGoingWhileAway, TheGoingWaitsForNoThreadOfAnotherList)
{
    static auto* s_none = new NoDispatch;
    TMResource& res = keep(new TMResource(1, 1, s_none));
    FnTask* owner = newListOwner(res);
    TMWaitList* list = &owner->m_list;

    std::atomic<bool> went{false}, returned{false};
    FnTask waiter(&res, QStringLiteral("waiter"));
    std::thread plain = blockWhileServed(res, waiter, list, went, returned);
    ASSERT_TRUE(waiter.isInBlock());
    QSemaphore* slotSem = res.slotSemaphore();
    const int taken = wakeWithEverySlotTaken(res, list, waiter);
    ASSERT_FALSE(waiter.isInBlock());

    BlockedThread sleeper(list);
    ASSERT_TRUE(sleeper.asleepOn(*list));
    constexpr int kOthers = 16;
    std::vector<std::unique_ptr<FnTask>> others;
    std::vector<std::unique_ptr<BlockedThread>> onOthers;
    for (int i = 0; i < kOthers; ++i) {
        others.emplace_back(new FnTask(&res, QStringLiteral("other"))); // never queued
        others.back()->m_list.setComplete(false);
        onOthers.emplace_back(new BlockedThread(&others.back()->m_list));
        ASSERT_TRUE(onOthers.back()->asleepOn(others.back()->m_list)) << i;
    }

    // On the heap: a going that waits for good outlives the test.
    auto gone = std::make_shared<std::atomic<bool>>(false);
    std::thread goer([owner, gone] {
        delete owner;
        *gone = true;
    });
    waitUntil([&] { return gone->load(); });
    const bool goneWhileAway = gone->load();
    slotSem->release(taken);
    waitUntil([&] { return gone->load(); });
    if (gone->load())
        goer.join();
    else
        goer.detach();
    EXPECT_TRUE(goneWhileAway) << "the list's going waited for threads that were not its own to wait for";
    sleeper.thread.join();
    EXPECT_TRUE(sleeper.went.load());
    waitUntil([&] { return returned.load(); });
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(went.load());
    for (int i = 0; i < kOthers; ++i) {
        TMWaitList* l = &others[size_t(i)]->m_list;
        l->lock()->lock();
        TMMangler::instance()->wake(l);
        onOthers[size_t(i)]->thread.join();
        EXPECT_FALSE(onOthers[size_t(i)]->went.load()) << "list " << i << " stayed";
        l->lock()->unlock(); // the thread returned holding it, as a stayed list is handed back
    }
    onOthers.clear();
    others.clear();
    plain.join();
}
