#pragma once
// One QCoreApplication per test program, made on first use on the main thread.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>

#include "../../../testsupport/TestWaitLimit.h"

inline QCoreApplication* testApp()
{
    static int argc = 1;
    static char name[] = "rawlib_test";
    static char* argv[] = {name, nullptr};
    // A program that made its own application object (a widget one) keeps it.
    static QCoreApplication* app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return app;
}

// Runs the event loop until `done` holds, or fails at the caller's line once the tests' wait
// limit has passed (lmvtest::kWaitLimitMs): a state that never comes is named where it was
// waited for, and a busy machine only waits longer.
inline bool spinUntil(const std::function<bool()>& done, const char* file = __builtin_FILE(),
                      int line = __builtin_LINE())
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    const lmvtest::WaitLimit limit;
    bool gaveUp = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) {
            loop.quit();
        } else if (limit.over()) {
            gaveUp = true;
            loop.quit();
        }
    });
    poll.start(1);
    loop.exec();
    const bool reached = done();
    if (!reached && gaveUp)
        lmvtest::waitGaveUp(file, line, "the state of this wait");
    return reached;
}

// Runs the event loop for `ms`: for what has no state to wait for (a window in which something
// must not happen).
inline void spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
