// Running out of memory closes the application on the stop timer's fourth tick: a program of its
// own, since the stop is for good.
#include "Tasks/TMMangler.h"
#include "TestTasks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <new>

namespace {

// Counts the single-shot timers that fire on the main thread (the stop timer's ticks).
struct TickCounter : QObject
{
    int ticks = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Timer && qstrcmp(o->metaObject()->className(), "QSingleShotTimer") == 0)
            ++ticks;
        return false;
    }
};

}  // namespace

// The workers get about a second to stop: the first tick half a second after the failure, then
// one every 200 ms; the fourth closes the application with status 1, not a tick earlier or later.
TEST(SchedulerHeapExhausted, TheApplicationClosesOnTheFourthTickOfItsStopTimer)
{
    int argc = 1;
    char name[] = "heap_exhausted_ticks";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    TickCounter counter;
    app.installEventFilter(&counter);
    TMResource& res = keep(new TMResource(2, 2, nullptr));
    FnTask hungry(&res, "hungry", [](FnTask&) { throw std::bad_alloc(); });
    // A loop that is never closed holds the test until its own time limit ends it.
    QElapsedTimer t;
    t.start();
    hungry.start();
    EXPECT_EQ(QCoreApplication::exec(), 1);
    EXPECT_TRUE(TMMangler::instance()->isStopRequested());
    EXPECT_EQ(counter.ticks, 4);
    EXPECT_GE(t.elapsed(), 500 + 3 * 200);
    app.removeEventFilter(&counter);
}
