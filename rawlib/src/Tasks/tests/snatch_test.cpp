#include "Tasks/ResourceManager.h"
#include "TestTasks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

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

// Runs this thread's events until `cond` holds or `ms` have passed.
bool spinUntil(const std::function<bool()>& cond, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms) {
        application().processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return cond();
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
