/*
 * Checks that asset notices sent from different threads are delivered by the GUI thread's event
 * loop, that ready polls walk the requestors by base priority, and that GUI-thread tasks wait
 * until that loop turns. The cases register listeners with assets made from the fixture's
 * allocator, trigger a notice or a poll, and turn the loop with spinUntil or processEvents before
 * they read the counters. Requestors have to be removed and asset pointers dropped before
 * TearDown, which expects the allocator to have no assets left. The poll cases share one list of
 * asked names, so each of them clears it first.
 */
#include "Asset/AssetHub.h"
#include "Asset/AssetRequestor.h"
#include "QtApp.h"
#include "Asset/ReadyWait.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

#include <QThread>
#include <thread>

namespace {

struct Listener : AssetRequestor
{
    explicit Listener(int base = 1) { setBasePriority(base); }
    // lastError starts at -1, so a completion with code 0 can be told from no completion at all.
    std::atomic<int> changed{0}, completed{0}, lastError{-1};
    QThread* thread = nullptr;
    std::function<void()> onChanged;
    void assetChanged(const BaseAssetPtr&) override
    {
        thread = QThread::currentThread();
        ++changed;
        if (onChanged)
            onChanged();
    }
    void assetComplete(const BaseAssetPtr&, int error) override
    {
        thread = QThread::currentThread();
        // The code is stored before completed is raised, so a waiter that sees the new count reads
        // the code that belongs to it.
        lastError = error;
        ++completed;
    }
};

struct HubTest : ::testing::Test
{
    AnonAllocator alloc{nullptr, 1000, false, "Hub"};
    void SetUp() override
    {
        testApp();
        AssetHub::instance();
        ensureResources();
        TMMangler::instance()->setMonitor(AssetHub::instance());
    }
    void TearDown() override
    {
        // Runs the notices still queued: each holds a reference to its asset, which would make the
        // assetsGone check below fail.
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
        EXPECT_TRUE(assetsGone(alloc));
    }
};

} // namespace

TEST_F(HubTest, CompletionAndChangesReachRequestorsOnTheGuiThread)
{
    Listener l;
    AssetPtr<ValueAsset> a(new ValueAsset(&alloc, BaseAssetPtr(), 3));
    a->m_error = 0;
    l.addAsset(a, 0);
    l.startAsset(a);
    ASSERT_TRUE(spinUntil([&] { return l.completed.load() == 1; }));
    EXPECT_EQ(l.thread, QThread::currentThread());
    EXPECT_EQ(l.lastError.load(), 0);
    EXPECT_EQ(a->result(), 6);

    // Once join() returns the send is over, so a count still at 0 shows that sendAssetChanged only
    // queues the notice.
    std::thread worker([&] { a->sendAssetChanged(); });
    worker.join();
    EXPECT_EQ(l.changed.load(), 0) << "delivered only by the GUI thread's event loop";
    ASSERT_TRUE(spinUntil([&] { return l.changed.load() == 1; }));
    EXPECT_EQ(l.thread, QThread::currentThread());

    // A failing run reports its error code.
    AssetPtr<ValueAsset> bad(new ValueAsset(&alloc));
    bad->m_error = 1035;
    l.addAsset(bad, 0);
    l.startAsset(bad);
    // The same listener counts both assets' completions, so the failing run is the second one.
    ASSERT_TRUE(spinUntil([&] { return l.completed.load() == 2; }));
    EXPECT_EQ(l.lastError.load(), 1035);
    l.removeAsset(a);
    l.removeAsset(bad);
}

TEST_F(HubTest, NotificationKeepsItsAssetAliveUntilItRuns)
{
    Listener l;
    auto* raw = new ValueAsset(&alloc);
    {
        AssetPtr<ValueAsset> a(raw);
        l.addAsset(a, 0);
        a->sendAssetChanged();
        // With the requestor gone and the AssetPtr dropped at the end of the block, only the
        // queued notice holds the asset: one live asset before the loop turns, none after.
        l.removeAsset(a);
    }
    EXPECT_EQ(liveTestAssets().load(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(l.changed.load(), 0) << "the requestor left before the notice ran";
    EXPECT_EQ(liveTestAssets().load(), 0);
}

TEST_F(HubTest, RequestorRemovedDuringTheWalkIsSkipped)
{
    Listener r1, r2;
    AssetPtr<ValueAsset> a(new ValueAsset(&alloc));
    r1.addAsset(a, 0);
    r2.addAsset(a, 0);
    // Whoever is called first unregisters the other.
    r1.onChanged = [&] { r2.removeAsset(a); };
    r2.onChanged = [&] { r1.removeAsset(a); };
    a->sendAssetChanged();
    ASSERT_TRUE(spinUntil([&] { return r1.changed + r2.changed >= 1; }));
    // Turns the loop once more, so that a wrong second call would show before the sum is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(r1.changed + r2.changed, 1);
    r1.removeAsset(a);
    r2.removeAsset(a);
}

TEST_F(HubTest, CompletionWithoutRequestorsPostsNothing)
{
    Listener l;
    AssetPtr<ValueAsset> a(new ValueAsset(&alloc));
    AutoUser u;
    // The run ends here with code 0, but l was never added to the asset, so turning the loop must
    // leave its count at 0.
    EXPECT_EQ(a->waitBlock(u), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(l.completed.load(), 0);
}

// ---------------------------------------------------------------- readiness polls

namespace {

QStringList g_asked;

// A requestor with a fixed answer. NotReady keeps the poll open and leaves its pointer in pending,
// so a test can submit the real answer later; the other answers are submitted from inside the
// call, and the poll moves on before go() returns.
struct Polled : Listener
{
    Polled(QString n, int base, ReadyWait::ReadyStates answer) : Listener(base), name(std::move(n)), answer(answer) {}
    QString name;
    ReadyWait::ReadyStates answer;
    ReadyWait* pending = nullptr;
    void assetWantsToChange(const BaseAssetPtr&, ReadyWait* poll) override
    {
        g_asked << name;
        if (answer == ReadyWait::NotReady)
            pending = poll;
        else
            poll->submitState(this, answer);
    }
};

class ChangingAsset : public ValueAsset
{
public:
    using ValueAsset::ValueAsset;
    ReadyWait poll{this};
    // The limits handed back as polls end: 0 without requestors, -1 when everybody asked was
    // Ready, or the base priority of the one that answered ReadyStop.
    QList<int> readyLimits;
    void requestorsReady(int limit) override { readyLimits << limit; }
};

} // namespace

TEST_F(HubTest, ReadyPollAsksFromTheHighestBasePriorityDown)
{
    g_asked.clear();
    AssetPtr<ChangingAsset> a(new ChangingAsset(&alloc));
    a->poll.go();
    EXPECT_EQ(a->readyLimits, QList<int>({0})) << "no requestors: ready at once";

    Polled low("low", 1, ReadyWait::Ready), gui("gui", 1111111, ReadyWait::Ready), bg("bg", 140000, ReadyWait::Ready);
    // Added in the order low, gui, bg, so the order in g_asked can only come from the base
    // priorities 1111111, 140000 and 1.
    for (Polled* p : {&low, &gui, &bg})
        p->addAsset(a, 0);
    a->poll.go();
    EXPECT_EQ(g_asked, QStringList({"gui", "bg", "low"}));
    EXPECT_EQ(a->readyLimits.last(), -1);
    EXPECT_FALSE(a->poll.isActive());
    for (Polled* p : {&low, &gui, &bg})
        p->removeAsset(a);
}

TEST_F(HubTest, ReadyStopLimitsThePollToItsPriority)
{
    g_asked.clear();
    AssetPtr<ChangingAsset> a(new ChangingAsset(&alloc));
    Polled low("low", 1, ReadyWait::Ready), stop("stop", 140000, ReadyWait::ReadyStop),
        peer("peer", 140000, ReadyWait::Ready);
    for (Polled* p : {&low, &stop, &peer})
        p->addAsset(a, 0);
    a->poll.go();
    // stop ends the poll at 140000, but peer has the same priority and is still asked; low at 1 is
    // not. The order of the two equals is left open.
    EXPECT_EQ(g_asked.size(), 2);
    EXPECT_TRUE(g_asked.contains("stop"));
    EXPECT_TRUE(g_asked.contains("peer"));
    EXPECT_EQ(a->readyLimits, QList<int>({140000}));
    for (Polled* p : {&low, &stop, &peer})
        p->removeAsset(a);
}

TEST_F(HubTest, DeferredAnswerHoldsThePoll)
{
    g_asked.clear();
    AssetPtr<ChangingAsset> a(new ChangingAsset(&alloc));
    Polled slow("slow", 500, ReadyWait::NotReady), next("next", 10, ReadyWait::Ready),
        gone("gone", 5, ReadyWait::Ready);
    for (Polled* p : {&slow, &next, &gone})
        p->addAsset(a, 0);
    a->poll.go();
    EXPECT_EQ(g_asked, QStringList({"slow"}));
    EXPECT_TRUE(a->poll.isActive());
    a->poll.go(); // ignored while asking
    EXPECT_EQ(g_asked, QStringList({"slow"}));
    gone.removeAsset(a); // same thread: the poll's lock is recursive
    // A repeated NotReady leaves the poll waiting at slow; only the Ready that follows lets it go
    // on to next.
    slow.pending->submitState(&slow, ReadyWait::NotReady);
    EXPECT_EQ(g_asked, QStringList({"slow"}));
    slow.pending->submitState(&slow, ReadyWait::Ready);
    EXPECT_EQ(g_asked, QStringList({"slow", "next"})) << "an unregistered requestor is skipped";
    EXPECT_EQ(a->readyLimits, QList<int>({-1}));
    slow.removeAsset(a);
    next.removeAsset(a);
}

// ---------------------------------------------------------------- GUI time slices

TEST_F(HubTest, GuiManglerRunsItsTasksOnTheGuiThreadWhenIdle)
{
    // Declared before the asset, so it outlives the asset that keeps a pointer to its resource.
    GuiMangler gui;
    class GuiAsset : public ValueAsset
    {
    public:
        GuiAsset(Allocator* a, TMResource* r) : ValueAsset(a), m_res(r) {}
        // This override is what sends the run to the GUI mangler.
        TMResource* resource() const override { return m_res; }
        QThread* ranOn = nullptr;
        TMResource* m_res;
    };
    AssetPtr<GuiAsset> a(new GuiAsset(&alloc, gui.resource()));
    a->m_body = [&](ValueAsset&) { a->ranOn = QThread::currentThread(); };
    a->validate();
    EXPECT_EQ(a->runs.load(), 0) << "nothing runs before the event loop turns";
    ASSERT_TRUE(spinUntil([&] { return a->valid(); }));
    EXPECT_EQ(a->ranOn, QThread::currentThread());
}
