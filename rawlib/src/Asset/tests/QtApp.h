#pragma once
// One QCoreApplication per test program, made on first use on the main thread.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>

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

// Runs the event loop until `done` holds. There is no time limit: a state that never comes holds
// the test until its own limit ends it, with the case named, and a busy machine only waits longer.
inline bool spinUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
    return done();
}

// Runs the event loop for `ms`: for what has no state to wait for (a window in which something
// must not happen).
inline void spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
