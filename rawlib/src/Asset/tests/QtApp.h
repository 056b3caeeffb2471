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

// Runs the event loop until `done` holds or `ms` pass.
inline bool spinUntil(const std::function<bool()>& done, int ms = 30000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start(1);
    if (!done())
        loop.exec();
    return done();
}
