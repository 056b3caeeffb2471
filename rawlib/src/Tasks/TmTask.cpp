#include "Tasks/TmTask.h"

#include "Tasks/TMMangler.h"

#include <QDebug>
#include <QMutexLocker>

// ---------------------------------------------------------------- TmTask

TmTask::TmTask() = default;

TmTask::~TmTask()
{
    if (m_active.exchange(false))
        --s_activeCount;
    QList<TMRequestor*> requestors;
    {
        QMutexLocker lock(&m_lock);
        requestors = m_requestors;
    }
    for (TMRequestor* r : requestors)
        r->removeTask(this, false);
}

void TmTask::addRequestor(TMRequestor* r, int p)
{
    QMutexLocker lock(&m_lock);
    if (m_requestors.contains(r))
        qWarning("Task %p  already has requestor %p", static_cast<void*>(this), static_cast<void*>(r));
    m_requestors.append(r);
    int old = m_priority.load();
    if (old < p) {
        m_priority.store(p);
        propagate(true);
    }
}

void TmTask::removeRequestor(TMRequestor* r)
{
    QMutexLocker lock(&m_lock);
    m_requestors.removeAll(r);
    calculatePriority();
}

bool TmTask::hasRequestors()
{
    QMutexLocker lock(&m_lock);
    return !m_requestors.isEmpty();
}

int TmTask::requestorCount()
{
    QMutexLocker lock(&m_lock);
    return m_requestors.size();
}

void TmTask::addDependent(TmTask* d, int offset)
{
    int dp = d->priority();
    {
        QMutexLocker lock(&m_lock);
        if (m_dependents.contains(d))
            return;
        m_dependents.insert(d, offset);
        if (m_priority.load() < dp + offset) {
            m_priority.store(dp + offset);
            propagate(true);
        }
    }
    d->addDependency(this);
}

void TmTask::removeDependent(TmTask* d)
{
    d->removeDependency(this);
    QMutexLocker lock(&m_lock);
    m_dependents.remove(d);
    calculatePriority();
}

void TmTask::addDependency(TmTask* p)
{
    QMutexLocker lock(&m_lock);
    m_dependencies.insert(p, false);
}

void TmTask::removeDependency(TmTask* p)
{
    QMutexLocker lock(&m_lock);
    m_dependencies.remove(p);
}

TmTask* TmTask::blockedOn() const
{
    TMWaitList* l = m_blockedOn.load();
    return l ? l->owner() : nullptr;
}

int TmTask::bumpPriority(int p)
{
    if (m_priority.load() < p) {
        m_priority.store(p);
        propagate(true);
    }
    return m_priority.load();
}

int TmTask::calculatePriority()
{
    int p = waitListPriority();
    for (TMRequestor* r : qAsConst(m_requestors))
        p = qMax(p, r->priority(this));
    for (auto it = m_dependents.constBegin(); it != m_dependents.constEnd(); ++it)
        p = qMax(p, it.key()->priority() + it.value());
    int old = m_priority.load();
    if (p != old) {
        m_priority.store(p);
        propagate(p > old);
    }
    return p;
}

void TmTask::waitListPriorityChanged(int p, bool raised)
{
    QMutexLocker lock(&m_lock);
    if (!raised) {
        calculatePriority();
    } else if (m_priority.load() < p) {
        m_priority.store(p);
        propagate(true);
    }
}

void TmTask::requestorPriorityChanged(int)
{
    QMutexLocker lock(&m_lock);
    calculatePriority();
}

void TmTask::dependentPriorityChanged(TmTask* d, int p, bool raised)
{
    QMutexLocker lock(&m_lock);
    if (!raised) {
        calculatePriority();
        return;
    }
    int o = m_dependents.value(d, 0);
    if (m_priority.load() < p + o) {
        m_priority.store(p + o);
        propagate(true);
    }
}

void TmTask::propagate(bool raised)
{
    if (TMResource* r = resource())
        r->updateTask(this);
    if (!m_dependencies.isEmpty())
        updateDependencies(raised);
    if (m_blocked.load())
        updateBlockedOn(raised);
}

void TmTask::updateDependencies(bool raised)
{
    int p = m_priority.load();
    for (auto it = m_dependencies.constBegin(); it != m_dependencies.constEnd(); ++it)
        it.key()->dependentPriorityChanged(this, p, raised);
}

void TmTask::updateBlockedOn(bool raised)
{
    TMWaitList* l = m_blockedOn.load();
    if (!l)
        return;
    if (!l->lock()->tryLock()) {
        // A task waiting for its own subtasks may be the one holding that list's lock.
        if (waitLists().contains(l))
            return;
        l->lock()->lock();
    }
    l->updateWaiter(this, raised);
    l->lock()->unlock();
}

// ---------------------------------------------------------------- TMRequestor

TMRequestor::TMRequestor() = default;

TMRequestor::~TMRequestor()
{
    QList<TmTask*> tasks;
    writerLock();
    tasks = m_tasks.keys();
    writerUnlock();
    for (TmTask* t : tasks)
        t->removeRequestor(this);
}

// Readers do not queue behind a waiting writer: a reader may be asked for a priority by a task
// whose lock is held while a writer waits for a reader that itself waits for that task's lock.
void TMRequestor::readerLock()
{
    QMutexLocker l(&m_gateMutex);
    while (m_writer)
        m_gateCond.wait(&m_gateMutex);
    ++m_readers;
}

void TMRequestor::readerUnlock()
{
    QMutexLocker l(&m_gateMutex);
    if (--m_readers == 0)
        m_gateCond.wakeAll();
}

void TMRequestor::writerLock()
{
    m_entryLock.lock();
    QMutexLocker l(&m_gateMutex);
    while (m_writer || m_readers > 0)
        m_gateCond.wait(&m_gateMutex);
    m_writer = true;
}

void TMRequestor::writerUnlock()
{
    {
        QMutexLocker l(&m_gateMutex);
        m_writer = false;
        m_gateCond.wakeAll();
    }
    m_entryLock.unlock();
}

void TMRequestor::downgrade()
{
    {
        QMutexLocker l(&m_gateMutex);
        m_writer = false;
        ++m_readers;
        m_gateCond.wakeAll();
    }
    m_entryLock.unlock();
}

void TMRequestor::setBasePriority(int b)
{
    readerLock();
    m_base.store(b);
    QList<TmTask*> tasks = m_tasks.keys();
    QList<int> rel = m_tasks.values();
    for (int i = 0; i < tasks.size(); ++i)
        tasks[i]->requestorPriorityChanged(b + rel[i]);
    readerUnlock();
}

void TMRequestor::addTask(TmTask* t, int relative)
{
    writerLock();
    m_tasks.insert(t, relative);
    // Downgrade to a reader so that the task may call back into priority().
    downgrade();
    t->addRequestor(this, relative + m_base.load());
    readerUnlock();
}

void TMRequestor::removeTask(TmTask* t, bool detach)
{
    if (detach)
        t->removeRequestor(this);
    writerLock();
    m_tasks.remove(t);
    writerUnlock();
}

void TMRequestor::setPriority(TmTask* t, int relative)
{
    writerLock();
    if (m_tasks.contains(t))
        m_tasks.insert(t, relative);
    writerUnlock();
    t->requestorPriorityChanged(relative + m_base.load());
}

int TMRequestor::priority(TmTask* t)
{
    readerLock();
    auto it = m_tasks.constFind(t);
    int p = it == m_tasks.constEnd() ? 0 : m_base.load() + it.value();
    readerUnlock();
    return p;
}

bool TMRequestor::holds(TmTask* t)
{
    readerLock();
    bool h = m_tasks.contains(t);
    readerUnlock();
    return h;
}

// ---------------------------------------------------------------- TMWaitList

TMWaitList::TMWaitList(TmTask* owner) : m_owner(owner) {}

int TMWaitList::recompute() const
{
    int p = m_floor;
    for (TmTask* w : m_waiters)
        if (w != m_owner)
            p = qMax(p, w->priority());
    return p;
}

void TMWaitList::addWaiter(TmTask* t)
{
    m_waiters.append(t);
    if (t == m_owner)
        return;
    int p = t->priority();
    if (p > m_priority.load()) {
        m_priority.store(p);
        if (m_owner)
            m_owner->waitListPriorityChanged(p, true);
    }
}

void TMWaitList::updateWaiter(TmTask* t, bool raised)
{
    if (t == m_owner)
        return;
    if (raised) {
        int p = t->priority();
        if (p > m_priority.load()) {
            m_priority.store(p);
            if (m_owner)
                m_owner->waitListPriorityChanged(p, true);
        }
        return;
    }
    int p = recompute();
    if (p != m_priority.load()) {
        m_priority.store(p);
        if (m_owner)
            m_owner->waitListPriorityChanged(p, false);
    }
}

void TMWaitList::removeWaiter(TmTask* t)
{
    if (!m_waiters.removeAll(t) || t == m_owner)
        return;
    updateWaiter(t, false);
}

void TMWaitList::setPriorityFloor(int f)
{
    m_floor = f;
    int p = recompute();
    if (p != m_priority.load()) {
        m_priority.store(p);
        if (m_owner)
            m_owner->waitListPriorityChanged(p, false);
    }
}

void TMWaitList::clear()
{
    if (!m_complete.load())
        return;
    m_waiters.clear();
    m_priority.store(m_floor);
}
