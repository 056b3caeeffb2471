#pragma once
// Waits for the interface to come to rest, by state alone: a round of delivery (posted events,
// deferred deletes, due timers) that delivers nothing, with no background task left and the
// sidecar writers idle, checked twice since a delivered event may queue the next task. No quiet
// window: a busy machine only waits longer; work that never ends fails the case at the caller's
// line once the tests' wait limit has passed (testsupport/TestWaitLimit.h), naming what did not
// come to rest. Timers armed with a delay are not hurried: a test that needs one waits on what the
// timer does.
#include "Catalogue/XmpManager.h"
#include "Tasks/TmTask.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>

#include "../../../../testsupport/TestWaitLimit.h"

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
// never comes to rest, and fails the case once the wait limit has passed.
inline void deliverPosted(const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    const lmvtest::WaitLimit limit;
    while (deliver()) {
        if (limit.over()) {
            lmvtest::waitGaveUp(file, line, "a round of event delivery that delivers nothing");
            return;
        }
    }
}

// Delivers until a round delivers nothing and `extra` (more state the test's code must reach)
// holds with the workers idle. `each` runs after every round (a test's view painting what it
// owes, which the code under test may wait for); what it does itself is not counted, what it
// posts is. A worker still running yields the processor rather than spin it hot.
inline void drainUntil(const std::function<bool()>& extra, const std::function<void()>& each = nullptr,
                       const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    bool delivered = false;
    const auto round = [&] {
        delivered = deliver();
        if (each)
            each();
        return !delivered && workersIdle() && (!extra || extra());
    };
    const lmvtest::WaitLimit limit;
    for (;;) {
        if (round() && round())
            return;
        if (limit.over()) {
            const std::string what = std::string("the interface to come to rest (") +
                                     (delivered ? "events still delivered, " : "no event left, ") +
                                     std::to_string(TmTask::activeCount()) + " tasks running, the sidecar writers " +
                                     (XmpManager::instanceStandard()->isIdle() && XmpManager::instanceDorrin()->isIdle()
                                          ? "idle"
                                          : "busy") +
                                     (extra && !extra() ? ", the test's own state not reached)" : ")");
            lmvtest::waitGaveUp(file, line, what.c_str());
            return;
        }
        QThread::yieldCurrentThread();
    }
}

// Runs the event loop until `done` holds, or fails at the caller's line once the wait limit has
// passed; deletes deferred outside an event loop (a closed window's) are delivered too.
inline bool waitFor(const std::function<bool()>& done, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE(), const char* what = "the state of this wait")
{
    const lmvtest::WaitLimit limit;
    while (!done()) {
        if (limit.over()) {
            lmvtest::waitGaveUp(file, line, what);
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!done())
            QThread::yieldCurrentThread();
    }
    return true;
}

// Until the widget's window shows on the screen, and until it is the active one as well; the
// tests' own wait limit, where the test library's waits give up after five seconds.
inline bool waitExposed(QWidget* w, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    return waitFor([w] { return w->windowHandle() && w->windowHandle()->isExposed(); }, file, line,
                   "the window to show on the screen");
}
inline bool waitActive(QWidget* w, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    return waitFor([w] { return w->windowHandle() && w->windowHandle()->isExposed() && w->isActiveWindow(); }, file,
                   line, "the window to show and become the active one");
}

} // namespace uidrain

inline void drainUi() { uidrain::drainUntil(nullptr); }
