#include "Tasks/ResourceManager.h"
#include "Tasks/TMMangler.h"
#include "TestTasks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// The snatch's release timer needs this thread's event loop.
QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "snatch_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs this thread's events until `cond` holds, with no time limit (the test's own ends a wait
// for what never comes).
bool spinUntil(const std::function<bool()>& cond)
{
    while (!cond()) {
        application().processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// The GUI thread's clock while one lives: it moves only by what the tasks say they take.
std::atomic<qint64> s_now{1000000};
struct TestClock
{
    TestClock() { TMMangler::s_clockMs = [] { return s_now.load(); }; }
    ~TestClock() { TMMangler::s_clockMs = nullptr; }
};
// A task's body that takes `ms` on the test's clock.
std::function<void(FnTask&)> takes(int ms)
{
    return [ms](FnTask&) { s_now += ms; };
}

} // namespace

// Snatching a worker from this thread holds it only for a moment: the snatch's own timer gives
// the worker back without anyone calling release.
TEST(Snatch, AWorkerSnatchedFromItsOwnThreadIsGivenBackByItsTimer)
{
    application();
    TMResource& res = keep(new TMResource(2, 4, nullptr));
    // Workers may still look at the snatch after the test: it lives for the process.
    auto* s = new Snatch(&res);
    s->snatch();
    EXPECT_FALSE(s->isHolding()) << "off until it is enabled";

    s->setDisabled(false);
    s->snatch();
    EXPECT_TRUE(s->isHolding());
    EXPECT_TRUE(spinUntil([&] { return !s->isHolding(); })) << "the timer released the worker";

    // A second snatch holds again, and release gives the worker back at once.
    s->snatch();
    EXPECT_TRUE(s->isHolding());
    s->release();
    EXPECT_FALSE(s->isHolding());
    s->setDisabled(true);
}

// The GUI thread runs its own tasks for a share of each window: what one poll used is taken off
// the next poll's time, so a backlog of short tasks does not hold the thread for a whole slice
// each time it wakes.
TEST(GuiMangler, EachPollRunsTasksOnlyForWhatIsLeftOfTheSlice)
{
    application();
    const int savedRun = GuiMangler::s_runTime, savedWait = GuiMangler::s_waitTime;
    GuiMangler::s_runTime = 100;
    GuiMangler::s_waitTime = 600000; // one window for the whole test
    TestClock clock;
    GuiMangler gui;
    auto queue = [&](std::vector<std::unique_ptr<FnTask>>& tasks, int n, int ms) {
        for (int i = 0; i < n; ++i) {
            tasks.emplace_back(new FnTask(gui.resource(), QStringLiteral("t%1").arg(i), takes(ms)));
            tasks.back()->queued();
            gui.resource()->addTask(tasks.back().get());
        }
    };
    auto ran = [](const std::vector<std::unique_ptr<FnTask>>& tasks) {
        int n = 0;
        for (const auto& t : tasks)
            n += t->runs.load();
        return n;
    };
    std::vector<std::unique_ptr<FnTask>> first, second;
    queue(first, 1, 40);
    gui.poll(false);
    ASSERT_EQ(ran(first), 1);
    // 40 ms of the 100 are gone: the poll runs tasks of 20 ms until its 60 are used, three.
    queue(second, 10, 20);
    gui.poll(false);
    EXPECT_EQ(ran(second), 3);
    // The second poll stopped only when its time was up: the slice is spent, and later polls in
    // the same window run nothing.
    const int before = ran(second);
    gui.poll(false);
    gui.poll(false);
    EXPECT_EQ(ran(second), before);
    // Drain what is left before the tasks go.
    while (ran(second) < 10)
        TMMangler::instance()->processTasks(gui.resource(), 1000);
    GuiMangler::s_runTime = savedRun;
    GuiMangler::s_waitTime = savedWait;
}

// What a poll used is measured from its own start: the next poll in the window has the rest of
// the slice, however long the process has been running (the steady clock counts from its first
// look, well before this window starts).
TEST(GuiMangler, APollThatUsedPartOfTheSliceLeavesTheRestToTheNext)
{
    application();
    const int savedRun = GuiMangler::s_runTime, savedWait = GuiMangler::s_waitTime;
    GuiMangler::s_runTime = 400;
    GuiMangler::s_waitTime = 600000; // one window for the whole test
    TestClock clock;
    {
        GuiMangler earlier;
        earlier.poll(false);
    }
    s_now += 500; // the clock has run for longer than the slice
    GuiMangler gui;
    std::vector<std::unique_ptr<FnTask>> tasks;
    auto queue = [&](int ms) {
        tasks.emplace_back(new FnTask(gui.resource(), QStringLiteral("t%1").arg(tasks.size()), takes(ms)));
        tasks.back()->queued();
        gui.resource()->addTask(tasks.back().get());
    };
    queue(20);
    gui.poll(false);
    ASSERT_EQ(tasks[0]->runs.load(), 1);
    // 20 ms of the 400 are gone: the next poll runs the next task.
    queue(20);
    gui.poll(false);
    EXPECT_EQ(tasks[1]->runs.load(), 1) << "the second poll found its slice spent";
    while (tasks[1]->runs.load() < 1)
        TMMangler::instance()->processTasks(gui.resource(), 1000);
    GuiMangler::s_runTime = savedRun;
    GuiMangler::s_waitTime = savedWait;
}

// A window is the wait and the run time together: once a poll has spent the run time, the GUI
// thread runs tasks again only when that whole window is over, and then it does.
TEST(GuiMangler, ASpentSliceComesBackWhenTheWholeWindowIsOver)
{
    application();
    const int savedRun = GuiMangler::s_runTime, savedWait = GuiMangler::s_waitTime;
    GuiMangler::s_runTime = 100;
    GuiMangler::s_waitTime = 400;
    TestClock clock;
    GuiMangler gui;
    std::vector<std::unique_ptr<FnTask>> tasks;
    for (int i = 0; i < 30; ++i) {
        tasks.emplace_back(new FnTask(gui.resource(), QStringLiteral("t%1").arg(i), takes(20)));
        tasks.back()->queued();
        gui.resource()->addTask(tasks.back().get());
    }
    auto ran = [&] {
        int n = 0;
        for (const auto& t : tasks)
            n += t->runs.load();
        return n;
    };
    const qint64 start = s_now.load();
    gui.poll(false); // starts a window and spends its slice
    const int first = ran();
    EXPECT_EQ(first, 5);
    // A poll each millisecond: the first after the window of 500 ms runs tasks again.
    qint64 at = -1;
    while (at < 0 && s_now.load() - start < 10000) {
        ++s_now;
        const qint64 polled = s_now.load();
        gui.poll(false);
        if (ran() > first)
            at = polled - start;
    }
    EXPECT_EQ(at, GuiMangler::s_waitTime + GuiMangler::s_runTime + 1) << "no later window, or one at another time";
    while (ran() < 30)
        TMMangler::instance()->processTasks(gui.resource(), 1000);
    GuiMangler::s_runTime = savedRun;
    GuiMangler::s_waitTime = savedWait;
}

// An idle poll that spent its slice wakes the GUI thread's loop again, so the backlog goes on in
// the next window; one with time left (here nothing to run) posts nothing, or an idle thread would
// wake itself for ever.
TEST(GuiMangler, OnlyAnIdlePollThatSpentItsSliceWakesTheLoop)
{
    application();
    const int savedRun = GuiMangler::s_runTime, savedWait = GuiMangler::s_waitTime;
    GuiMangler::s_runTime = 100;
    GuiMangler::s_waitTime = 600000; // one window for the whole test
    struct Wakes : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::None;
            return false;
        }
    } wakes;
    TestClock clock;
    {
        GuiMangler::s_runTime = 60000;
        GuiMangler gui;
        gui.installEventFilter(&wakes);
        gui.poll(true);
        QCoreApplication::sendPostedEvents(&gui);
        EXPECT_EQ(wakes.count, 0) << "an idle poll with nothing to run";
        GuiMangler::s_runTime = 100;
    }
    {
        GuiMangler gui;
        gui.installEventFilter(&wakes);
        std::vector<std::unique_ptr<FnTask>> tasks;
        for (int i = 0; i < 10; ++i) {
            tasks.emplace_back(new FnTask(gui.resource(), QStringLiteral("t") + QString::number(i), takes(30)));
            tasks.back()->queued();
            gui.resource()->addTask(tasks.back().get());
        }
        auto ran = [&] {
            int n = 0;
            for (const auto& t : tasks)
                n += t->runs.load();
            return n;
        };
        gui.poll(true);
        ASSERT_EQ(ran(), 4) << "tasks of 30 ms until the 100 are used";
        QCoreApplication::sendPostedEvents(&gui);
        EXPECT_EQ(wakes.count, 1) << "an idle poll that spent its slice";
        while (ran() < 10)
            TMMangler::instance()->processTasks(gui.resource(), 1000);
    }
    GuiMangler::s_runTime = savedRun;
    GuiMangler::s_waitTime = savedWait;
}

// Only a slice used beyond its length wakes the loop: an idle poll that used exactly its slice
// stays quiet, one that used a millisecond more wakes it.
TEST(GuiMangler, AnIdlePollThatUsedExactlyItsSliceWakesNothing)
{
    application();
    const int savedRun = GuiMangler::s_runTime, savedWait = GuiMangler::s_waitTime;
    GuiMangler::s_waitTime = 600000;
    TestClock clock;
    struct Wakes : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::None;
            return false;
        }
    };
    const struct {
        int slice;
        int task;  // ms the one task takes; none when 0
        int wakes;
    } cases[] = {{0, 0, 0}, {30, 30, 0}, {30, 31, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slice " << c.slice << ", task " << c.task);
        GuiMangler::s_runTime = c.slice;
        Wakes wakes;
        GuiMangler gui;
        gui.installEventFilter(&wakes);
        std::unique_ptr<FnTask> task;
        if (c.task > 0) {
            task.reset(new FnTask(gui.resource(), QStringLiteral("t"), takes(c.task)));
            task->queued();
            gui.resource()->addTask(task.get());
        }
        gui.poll(true);
        QCoreApplication::sendPostedEvents(&gui);
        EXPECT_EQ(wakes.count, c.wakes);
        if (task) {
            EXPECT_EQ(task->runs.load(), 1);
        }
    }
    GuiMangler::s_runTime = savedRun;
    GuiMangler::s_waitTime = savedWait;
}

// A window's slice spent: a busy poll runs nothing more in that window, but an idle one (the loop
// has nothing else to do) is given the bonus time to run tasks, and no more than that.
TEST(GuiMangler, AnIdlePollAfterTheSliceIsSpentRunsTasksForTheBonusOnly)
{
    application();
    const int savedRun = GuiMangler::s_runTime, savedWait = GuiMangler::s_waitTime, savedBonus = GuiMangler::s_bonusTime;
    GuiMangler::s_runTime = 100;
    GuiMangler::s_waitTime = 600000; // one window for the whole test
    GuiMangler::s_bonusTime = 50;
    TestClock clock;
    GuiMangler gui;
    std::vector<std::unique_ptr<FnTask>> tasks;
    auto queue = [&](int ms) {
        tasks.emplace_back(new FnTask(gui.resource(), QStringLiteral("t") + QString::number(tasks.size()), takes(ms)));
        tasks.back()->queued();
        gui.resource()->addTask(tasks.back().get());
    };
    queue(150);
    gui.poll(false); // spends the slice and more
    ASSERT_EQ(tasks[0]->runs.load(), 1);
    // Tasks of 30 ms: the bonus of 50 fits two at most.
    for (int i = 0; i < 5; ++i)
        queue(30);
    auto ran = [&] {
        int n = 0;
        for (size_t i = 1; i < tasks.size(); ++i)
            n += tasks[i]->runs.load();
        return n;
    };
    gui.poll(false);
    EXPECT_EQ(ran(), 0) << "a busy poll with the slice spent";
    gui.poll(true);
    EXPECT_EQ(ran(), 2) << "an idle poll with the slice spent is given the bonus, not a whole slice";
    while (ran() < 5)
        TMMangler::instance()->processTasks(gui.resource(), 1000);
    GuiMangler::s_runTime = savedRun;
    GuiMangler::s_waitTime = savedWait;
    GuiMangler::s_bonusTime = savedBonus;
}

// The application's snatch is made for the processor resource, which is not there before the
// resources start or after they went: such a snatch is made, and takes no worker.
TEST(Snatch, ASnatchWithoutAResourceIsMadeAndTakesNothing)
{
    application();
    Snatch s(nullptr);
    EXPECT_EQ(s.resource(), nullptr);
    s.snatch();
    EXPECT_FALSE(s.isHolding());
    s.release();
    EXPECT_FALSE(s.isHolding());
}
