#include "Tasks/TmTask.h"

#include "Tasks/TMMangler.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSet>
#include <QWaitCondition>

#include <vector>

namespace {
// The pins the priority walk holds on wait lists, for every list of the process: one lock, taken
// by a walk reaching a blocked task's list and by every list as it goes. Never freed, as lists
// may go during the process's exit.
struct PinGate
{
    QMutex lock;
    QWaitCondition unpinned;
};

PinGate& pinGate()
{
    static PinGate* s_gate = new PinGate;
    return *s_gate;
}
} // namespace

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

// What a task whose priority changed tells next: the tasks it depends on and the list it is
// blocked on, with the priority it now has.
struct TmTask::Step
{
    TmTask* task = nullptr;
    int priority = 0;
    bool raised = false;
    QList<TmTask*> dependencies;
    TMWaitList* blockedOn = nullptr;
    int next = 0;
};

bool TmTask::recalculate(bool* raised)
{
    int p = waitListPriority();
    for (TMRequestor* r : qAsConst(m_requestors))
        p = qMax(p, r->priority(this));
    for (auto it = m_dependents.constBegin(); it != m_dependents.constEnd(); ++it)
        p = qMax(p, it.key()->priority() + it.value());
    const int old = m_priority.load();
    if (p == old)
        return false;
    m_priority.store(p);
    *raised = p > old;
    return true;
}

bool TmTask::takeFromDependent(TmTask* d, int p, bool raised, bool* raisedOut)
{
    if (!raised)
        return recalculate(raisedOut);
    const int o = m_dependents.value(d, 0);
    if (m_priority.load() >= p + o)
        return false;
    m_priority.store(p + o);
    *raisedOut = true;
    return true;
}

bool TmTask::takeFromWaitList(int p, bool raised, bool* raisedOut)
{
    if (!raised)
        return recalculate(raisedOut);
    if (m_priority.load() >= p)
        return false;
    m_priority.store(p);
    *raisedOut = true;
    return true;
}

TmTask::Step TmTask::changed(bool raised)
{
    if (TMResource* r = resource())
        r->updateTask(this);
    Step step;
    step.task = this;
    step.priority = m_priority.load();
    step.raised = raised;
    step.dependencies = m_dependencies.keys();
    if (m_blocked.load())
        step.blockedOn = m_blockedOn.load();
    return step;
}

bool TmTask::pinBlockedOn(TMWaitList* l) const
{
    PinGate& gate = pinGate();
    QMutexLocker pins(&gate.lock);
    // A wake clears the flag before the woken task can run and let the list go, and a going list
    // clears the pointers of the tasks still parked on it only after it is marked: read in this
    // order, a task still blocked on `l` means `l` is there.
    if (!m_blocked.load() || m_blockedOn.load() != l || l->m_going.load())
        return false;
    ++l->m_pins;
    return true;
}

int TmTask::calculatePriority()
{
    bool raised = false;
    if (recalculate(&raised))
        propagate(raised);
    return m_priority.load();
}

void TmTask::waitListPriorityChanged(int p, bool raised)
{
    QMutexLocker lock(&m_lock);
    bool up = false;
    if (takeFromWaitList(p, raised, &up))
        propagate(up);
}

void TmTask::requestorPriorityChanged(int)
{
    QMutexLocker lock(&m_lock);
    calculatePriority();
}

void TmTask::dependentPriorityChanged(TmTask* d, int p, bool raised)
{
    QMutexLocker lock(&m_lock);
    bool up = false;
    if (takeFromDependent(d, p, raised, &up))
        propagate(up);
}

// The caller holds this task's lock and has stored its new priority. The walk goes depth first
// with a stack of its own; each task it reaches is locked only for its own step, and a task on
// the path (this one included, whose lock the caller holds) is not entered again: a raise or a
// lowering that came round a cycle has nothing left to give.
void TmTask::propagate(bool raised)
{
    std::vector<Step> path;
    QSet<TmTask*> onPath;
    path.push_back(changed(raised));
    onPath.insert(this);
    while (!path.empty()) {
        Step& top = path.back();
        TmTask* from = top.task;
        const int p = top.priority;
        const bool up = top.raised;
        if (top.next < top.dependencies.size()) {
            TmTask* d = top.dependencies.at(top.next++);
            if (onPath.contains(d))
                continue;
            QMutexLocker lock(&d->m_lock);
            bool dUp = false;
            if (!d->takeFromDependent(from, p, up, &dUp))
                continue;
            Step next = d->changed(dUp);
            lock.unlock();
            onPath.insert(d);
            path.push_back(std::move(next));
            continue;
        }
        if (TMWaitList* l = top.blockedOn) {
            top.blockedOn = nullptr;
            // Recorded under the task's lock, which has been let go since: the task may have
            // been woken and the list freed.
            if (!from->pinBlockedOn(l))
                continue;
            struct Unpin
            {
                TMWaitList* list;
                ~Unpin() { list->unpin(); }
            } unpin{l};
            TmTask* owner = l->owner();
            // The owner is on the path: the list takes the change, the owner is not entered again.
            // Its caller may be the one holding this list, so the list is not waited for.
            if (owner && onPath.contains(owner)) {
                if (l->lock()->tryLock()) {
                    bool listUp = false;
                    l->takeWaiter(from, up, &listUp);
                    l->lock()->unlock();
                }
                continue;
            }
            if (!l->lock()->tryLock()) {
                // A task waiting for its own subtasks may be the one holding that list's lock.
                if (from->waitLists().contains(l))
                    continue;
                if (!l->lockWhilePinned())
                    continue;
            }
            bool listUp = false;
            bool ownerChanged = false;
            Step next;
            if (l->takeWaiter(from, up, &listUp) && owner) {
                QMutexLocker lock(&owner->m_lock);
                bool ownerUp = false;
                ownerChanged = owner->takeFromWaitList(l->priority(), listUp, &ownerUp);
                if (ownerChanged)
                    next = owner->changed(ownerUp);
            }
            l->lock()->unlock();
            if (ownerChanged) {
                onPath.insert(owner);
                path.push_back(std::move(next));
            }
            continue;
        }
        onPath.remove(from);
        path.pop_back();
    }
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

std::atomic<void (*)(TMWaitList*, TMWaitList::GoingWait)> TMWaitList::s_goingWaits{nullptr};

TMWaitList::TMWaitList(TmTask* owner) : m_owner(owner) {}

TMWaitList::~TMWaitList()
{
    {
        PinGate& gate = pinGate();
        QMutexLocker pins(&gate.lock);
        m_going.store(true);
        while (m_pins > 0) {
            if (auto told = s_goingWaits.load())
                told(this, kPins);
            gate.unpinned.wait(&gate.lock);
        }
    }
    // A waker queues the waiters before it clears the list, all under the list's lock, and a woken
    // waiter may let the owner go in between: the waiters are judged under the lock. A waker always
    // lets go of it; any other holder (whoever let the owner go may still hold its list) is waited
    // for a bounded time, and the list goes either way.
    bool locked = tryLockGoing(100);
    if (!locked && m_waking.load() > 0) {
        while (!locked && m_waking.load() > 0)
            locked = tryLockGoing(100);
        // The waker lets go right after its count falls.
        locked = locked || tryLockGoing(100);
    }
    bool parked = false;
    for (TmTask* w : qAsConst(m_waiters))
        parked = parked || w != m_owner;
    if (parked)
        qWarning("TMWaitList %p went with %d waiters parked on it; they are released", static_cast<void*>(this),
                 int(m_waiters.size()));
    // A thread blocked on the list wakes to take its lock back: the list stays until none does.
    locked = TMMangler::instance()->listGoing(this, locked, parked);
    if (locked)
        m_lock.unlock();
}

bool TMWaitList::tryLockGoing(int ms)
{
    const bool taken = m_lock.tryLock(ms);
    if (!taken)
        if (auto told = s_goingWaits.load())
            told(this, kLockTry);
    return taken;
}

void TMWaitList::unpin()
{
    PinGate& gate = pinGate();
    QMutexLocker pins(&gate.lock);
    if (--m_pins == 0 && m_going.load())
        gate.unpinned.wakeAll();
}

bool TMWaitList::lockWhilePinned()
{
    // The thread letting the list go may hold it and waits for this pin: never wait for good.
    while (!m_lock.tryLock(5))
        if (m_going.load())
            return false;
    return true;
}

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

bool TMWaitList::takeWaiter(TmTask* t, bool raised, bool* raisedOut)
{
    if (t == m_owner)
        return false;
    if (raised) {
        const int p = t->priority();
        if (p <= m_priority.load())
            return false;
        m_priority.store(p);
        *raisedOut = true;
        return true;
    }
    // A lowering makes the list recompute, and the owner after it, whichever way it went.
    const int p = recompute();
    if (p == m_priority.load())
        return false;
    m_priority.store(p);
    *raisedOut = false;
    return true;
}

void TMWaitList::updateWaiter(TmTask* t, bool raised)
{
    bool up = false;
    if (takeWaiter(t, raised, &up) && m_owner)
        m_owner->waitListPriorityChanged(m_priority.load(), up);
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
