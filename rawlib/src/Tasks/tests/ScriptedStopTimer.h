#pragma once
// The stop timer of a test: each tick it is asked for comes at once, on the scheduler's thread,
// and the intervals asked for are kept, so a test sees the pacing without waiting it out.
#include "Tasks/TMMangler.h"

#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

struct ScriptedStopTimer : TMMangler::StopTimer
{
    ScriptedStopTimer() { TMMangler::s_stopTimer.store(this); }
    ~ScriptedStopTimer() override { TMMangler::s_stopTimer.store(nullptr); }
    void start(int ms) override
    {
        {
            QMutexLocker l(&lock);
            asked << ms;
        }
        QMetaObject::invokeMethod(
            TMMangler::instance(),
            [this] {
                ++ticks;
                TMMangler::instance()->onStopTimer();
            },
            Qt::QueuedConnection);
    }
    QList<int> intervals()
    {
        QMutexLocker l(&lock);
        return asked;
    }

    QMutex lock;
    QList<int> asked;
    int ticks = 0; // on the scheduler's thread only
};
