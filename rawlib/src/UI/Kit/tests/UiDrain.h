#pragma once
// Waits for the interface to come to rest, by state alone: a round of delivery (posted events,
// deferred deletes, due timers) that delivers nothing, with no background task left and the
// sidecar writers idle, checked twice since a delivered event may queue the next task. No time
// limit and no quiet window: work that never ends holds the test until its own limit names the
// case, and a busy machine only waits longer. Timers armed with a delay are not hurried: a test
// that needs one waits on what the timer does.
#include "Catalogue/XmpManager.h"
#include "Tasks/TmTask.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace uidrain {

inline bool workersIdle()
{
    return TmTask::activeCount() == 0 && XmpManager::instanceStandard()->isIdle()
           && XmpManager::instanceDorrin()->isIdle();
}

// Counts the events the GUI thread delivers, timers' included.
struct EventTally : QObject {
    int seen = 0;
    bool eventFilter(QObject*, QEvent*) override
    {
        ++seen;
        return false;
    }
};

// One round of delivery: posted events, the deletes they deferred and whatever else is due.
// Whether it delivered anything (a delete deferred by an outer event loop waits for that loop and
// is not counted as something left).
inline bool deliver()
{
    EventTally tally;
    QCoreApplication::instance()->installEventFilter(&tally);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&tally);
    return tally.seen > 0;
}

// Delivers until a round delivers nothing, with no regard to workers: what a widget does on a
// zero timer (an item view's delayed layout) is done too. A widget that keeps asking for work
// never comes to rest, and holds the test until its own limit.
inline void deliverPosted()
{
    while (deliver()) {
    }
}

// Delivers until a round delivers nothing and `extra` (more state the test's code must reach)
// holds with the workers idle. `each` runs after every round (a test's view painting what it
// owes, which the code under test may wait for); what it does itself is not counted, what it
// posts is. A worker still running yields the processor rather than spin it hot.
inline void drainUntil(const std::function<bool()>& extra, const std::function<void()>& each = nullptr)
{
    const auto round = [&] {
        const bool delivered = deliver();
        if (each)
            each();
        return !delivered && workersIdle() && (!extra || extra());
    };
    for (;;) {
        if (round() && round())
            return;
        QThread::yieldCurrentThread();
    }
}

// Runs the event loop until `done` holds, with no time limit; deletes deferred outside an event
// loop (a closed window's) are delivered too.
inline bool waitFor(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!done())
            QThread::yieldCurrentThread();
    }
    return true;
}

// Until the widget's window shows on the screen, and until it is the active one as well; no time
// limit, where the test library's waits give up after five seconds.
inline bool waitExposed(QWidget* w)
{
    return waitFor([w] { return w->windowHandle() && w->windowHandle()->isExposed(); });
}
inline bool waitActive(QWidget* w)
{
    return waitFor([w] { return w->windowHandle() && w->windowHandle()->isExposed() && w->isActiveWindow(); });
}

} // namespace uidrain

inline void drainUi() { uidrain::drainUntil(nullptr); }
