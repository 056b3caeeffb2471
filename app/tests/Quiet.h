// Waiting for the GUI thread to fall quiet, decided by state rather than by time: what is posted
// is delivered, the thread pools have no task left, and delayed single shots can be fired at once.
#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>
#include <QTimer>
#include <QTimerEvent>

#include <functional>

namespace quiet {

// Delivers every posted event and deferred deletion, and what they post in turn, until none is
// left. Delayed timers are not waited for.
inline void drainEvents()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    do {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } while (dispatcher->hasPendingEvents());
}

// Until nothing more happens by itself: the global thread pool (and whatever `idle` names) has no
// task left and every event they posted is delivered, with no time limit.
inline void drain(const std::function<bool()>& idle = {})
{
    const auto still = [&] { return QThreadPool::globalInstance()->activeThreadCount() == 0 && (!idle || idle()); };
    for (;;) {
        while (!still())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        drainEvents();
        if (still() && !QAbstractEventDispatcher::instance()->hasPendingEvents())
            return;
    }
}

// The delayed single shots armed on this thread and not yet fired: QTimer::singleShot with a
// delay makes a timer object owned by the thread's event dispatcher, gone once it has fired.
inline QObjectList armedSingleShots()
{
    QObjectList armed;
    for (QObject* o : QAbstractEventDispatcher::instance()->children())
        if (qstrcmp(o->metaObject()->className(), "QSingleShotTimer") == 0)
            armed << o;
    return armed;
}

// Delivers what has happened so far, then fires at once every delayed single shot armed by then,
// as if its delay had passed, and the given running timers; then drains. Returns how many fired.
inline int fireSingleShots(std::initializer_list<QTimer*> timers = {})
{
    drain();
    int fired = 0;
    for (QObject* o : armedSingleShots()) {
        QTimerEvent e(0);  // a single shot fires on any timer event and then deletes itself
        QCoreApplication::sendEvent(o, &e);
        ++fired;
    }
    for (QTimer* t : timers)
        if (t->isActive()) {
            QTimerEvent e(t->timerId());
            QCoreApplication::sendEvent(t, &e);
            ++fired;
        }
    drain();
    return fired;
}

}  // namespace quiet
