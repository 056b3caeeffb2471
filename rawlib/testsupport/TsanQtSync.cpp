// ThreadSanitizer builds only: Qt's own library is not instrumented, so the synchronisation
// inside QMutex, QWaitCondition and QSemaphore is invisible to the sanitizer. These wrappers
// interpose the exported functions, call Qt's originals and tell the sanitizer about the
// acquire and release edges, so that it judges our code rather than reporting Qt's locks.
#include <QAtomicInt>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QWaitCondition>

#include <dlfcn.h>

extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);

namespace {
template <class F>
F original(const char* symbol)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}
} // namespace

void QMutex::lock()
{
    static auto f = original<void (*)(QMutex*)>("_ZN6QMutex4lockEv");
    f(this);
    __tsan_acquire(this);
}

void QMutex::unlock() noexcept
{
    static auto f = original<void (*)(QMutex*)>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    f(this);
}

bool QMutex::tryLock(int timeout)
{
    static auto f = original<bool (*)(QMutex*, int)>("_ZN6QMutex7tryLockEi");
    bool ok = f(this, timeout);
    if (ok)
        __tsan_acquire(this);
    return ok;
}

bool QWaitCondition::wait(QMutex* m, unsigned long time)
{
    static auto f = original<bool (*)(QWaitCondition*, QMutex*, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(m);
    __tsan_release(this);
    bool ok = f(this, m, time);
    __tsan_acquire(this);
    __tsan_acquire(m);
    return ok;
}

bool QWaitCondition::wait(QMutex* m, QDeadlineTimer deadline)
{
    static auto f =
        original<bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer)>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(m);
    __tsan_release(this);
    bool ok = f(this, m, deadline);
    __tsan_acquire(this);
    __tsan_acquire(m);
    return ok;
}

void QWaitCondition::wakeOne()
{
    static auto f = original<void (*)(QWaitCondition*)>("_ZN14QWaitCondition7wakeOneEv");
    __tsan_release(this);
    f(this);
}

void QWaitCondition::wakeAll()
{
    static auto f = original<void (*)(QWaitCondition*)>("_ZN14QWaitCondition7wakeAllEv");
    __tsan_release(this);
    f(this);
}

void QSemaphore::acquire(int n)
{
    static auto f = original<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7acquireEi");
    f(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n)
{
    static auto f = original<bool (*)(QSemaphore*, int)>("_ZN10QSemaphore10tryAcquireEi");
    bool ok = f(this, n);
    if (ok)
        __tsan_acquire(this);
    return ok;
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    static auto f = original<bool (*)(QSemaphore*, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    bool ok = f(this, n, timeout);
    if (ok)
        __tsan_acquire(this);
    return ok;
}

void QSemaphore::release(int n)
{
    static auto f = original<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    f(this, n);
}

// Posted events and queued calls travel through Qt's event queue, whose lock is inside Qt: the
// edge from the posting thread to the receiver's thread is told here, per receiver.
void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    static auto f = original<void (*)(QObject*, QEvent*, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(receiver);
    f(receiver, event, priority);
}

// A queued call's slot object is counted inside Qt, so whichever thread drops it last frees it
// with no edge the sanitizer sees. The caller keeps a reference of its own and drops it here:
// when it is the last, the receiver has run the call (and said so below) before it is freed.
bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type, void* ret)
{
    static auto f = original<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    __tsan_release(object);
    slot->ref();
    const bool ok = f(object, slot, type, ret);
    // The count is the slot object's first member.
    auto* count = reinterpret_cast<QAtomicInt*>(slot);
    if (!count->deref()) {
        count->ref();
        __tsan_acquire(object);
        slot->destroyIfLastRef();
    }
    return ok;
}

bool QObject::event(QEvent* e)
{
    static auto f = original<bool (*)(QObject*, QEvent*)>("_ZN7QObject5eventEP6QEvent");
    // Before the event is looked at: a posted one was made on the posting thread.
    __tsan_acquire(this);
    const bool call = e->type() == QEvent::MetaCall;
    const bool done = f(this, e);
    if (call)
        __tsan_release(this);
    return done;
}
