// Running out of memory closes the application on the stop timer's fourth tick: a program of its
// own, since the stop is for good.
#include "Tasks/TMMangler.h"
#include "ScriptedStopTimer.h"
#include "TestTasks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <new>

// The workers get about a second to stop: the first tick half a second after the failure, then
// one every 200 ms; the fourth closes the application with status 1, not a tick earlier or later.
TEST(SchedulerHeapExhausted, TheApplicationClosesOnTheFourthTickOfItsStopTimer)
{
    int argc = 1;
    char name[] = "heap_exhausted_ticks";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ScriptedStopTimer timer;
    TMResource& res = keep(new TMResource(2, 2, nullptr));
    FnTask hungry(&res, "hungry", [](FnTask&) { throw std::bad_alloc(); });
    // A loop that is never closed holds the test until its own time limit ends it.
    hungry.start();
    EXPECT_EQ(QCoreApplication::exec(), 1);
    EXPECT_TRUE(TMMangler::instance()->isStopRequested());
    EXPECT_EQ(timer.ticks, 4);
    EXPECT_EQ(timer.intervals(), (QList<int>{500, 200, 200, 200}));
}
