// Running out of memory stops the scheduler for good: a program of its own.
#include "Tasks/TMMangler.h"
#include "ScriptedStopTimer.h"
#include "TestTasks.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <new>

TEST(SchedulerHeapExhausted, StopsReleasesOwnListsTellsTheMonitorAndClosesTheApplication)
{
    int argc = 1;
    char name[] = "heap_exhausted";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    struct Mon : TMMonitor
    {
        std::atomic<TmTask*> starved{nullptr};
        void taskHeapExhausted(TmTask* t) override { starved = t; }
    } mon;
    TMMangler::instance()->setMonitor(&mon);
    TMResource& res = keep(new TMResource(2, 2, nullptr));
    FnTask hungry(&res, "hungry", [](FnTask&) { throw std::bad_alloc(); });
    // A thread waiting on the starving task's list is released with 0xDEAD.
    std::atomic<int> seen{-1};
    std::atomic<bool> blocking{false};
    hungry.m_list.setComplete(false);
    std::thread waiter([&] {
        hungry.m_list.lock()->lock();
        blocking = true;
        TMMangler::instance()->block(&hungry.m_list);
        seen = hungry.m_list.error();
        hungry.m_list.lock()->unlock();
    });
    // The lock is free again only once the waiter sleeps inside block(): a failure before that
    // releases nobody, and the late waiter would time out instead.
    waitUntil([&] {
        if (!blocking.load() || !hungry.m_list.lock()->tryLock())
            return false;
        hungry.m_list.lock()->unlock();
        return true;
    });
    ASSERT_TRUE(blocking.load());
    ScriptedStopTimer timer;
    hungry.start();
    while (mon.starved.load() == nullptr || seen.load() == -1)
        QThread::msleep(1);
    waiter.join();
    EXPECT_EQ(mon.starved.load(), &hungry);
    EXPECT_TRUE(TMMangler::instance()->isStopRequested());
    EXPECT_EQ(seen.load(), 0xDEAD);
    EXPECT_FALSE(hungry.isActive());
    EXPECT_EQ(hungry.completions.load(), 0);
    TMMangler::instance()->setMonitor(nullptr);

    // On a worker the application is closed with exit code 1 on the stop timer, whose first tick
    // comes half a second after the failure (a loop that is never closed holds the test until its
    // own time limit ends it).
    EXPECT_EQ(QCoreApplication::exec(), 1);
    ASSERT_FALSE(timer.intervals().isEmpty());
    EXPECT_EQ(timer.intervals().first(), 500);
}
