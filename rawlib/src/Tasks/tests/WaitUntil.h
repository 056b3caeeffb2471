#pragma once
// Waits, without running an event loop, until a condition holds. There is no time limit: a
// condition that never comes holds the test until its own time limit ends it, with the case named,
// and a busy machine only makes the wait longer.

#include <QThread>
#include <functional>

inline void waitUntil(const std::function<bool()>& cond)
{
    while (!cond())
        QThread::msleep(1);
}
