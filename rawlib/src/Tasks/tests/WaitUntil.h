#pragma once
// Waits, without running an event loop, until a condition holds or the time is up.

#include <QElapsedTimer>
#include <QThread>
#include <functional>

inline void waitUntil(const std::function<bool()>& cond, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QThread::msleep(1);
}
