#include "Tasks/TMMangler.h"

#include "Utilities/BError.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QMultiHash>
#include <QTimer>

#include <new>
#include <typeinfo>

namespace {
// Marks a worker whose task waits inside block(): not idle, serving no resource.
TMResource* const kBlockedMarker = reinterpret_cast<TMResource*>(quintptr(1));
// How long a going list whose lock another thread holds waits for the threads it woke.
constexpr qint64 kHeldListWaitMs = 2000;
} // namespace

class TMMangler::Private
{
public:
    struct Blocked
    {
        QWaitCondition* cond = nullptr;
        int waiters = 0;
    };

    QList<TMThread*> workers;
    int nextPick = 0;
    QMutex threadLock;
    std::atomic<TMMonitor*> monitor{nullptr};
    // One thread inside block(), on its own stack for as long as it is registered. `inside`: it
    // may still touch the list (its wait, or the lock it takes back); `gone`: the list went, and
    // the thread touches nothing of it any more.
    struct Waiting
    {
        bool inside = true;
        bool gone = false;
    };

    QMap<TMWaitList*, Blocked> blockedLists;
    QMultiHash<TMWaitList*, Waiting*> waiting;
    QWaitCondition leftList; // with the blocked lock: a waiting thread stopped touching its list
    QList<TMWaitList*> heldForStop;
    QMutex blockedLock;
    QStack<QWaitCondition*> freeConditions;
    QThreadStorage<TMMangler::ThreadData*> threadData;
    QAtomicInt stopTicks{0};
    std::atomic<int> stopRequested{0};
};

// ---------------------------------------------------------------- TMResource

TMResource::TMResource(int maxConcurrent, int blockPermits, TMResourceDispatcher* dispatcher)
    : m_description(QStringLiteral("Generic Resource")), m_ownsSlots(true), m_ownsBlockPermits(true),
      m_slots(new QSemaphore(maxConcurrent)), m_blockPermits(new QSemaphore(blockPermits)),
      m_maxConcurrent(maxConcurrent), m_dispatcher(dispatcher)
{
}

TMResource::TMResource(int maxConcurrent, QSemaphore* blockPermits)
    : m_ownsSlots(true), m_ownsBlockPermits(false), m_slots(new QSemaphore(maxConcurrent)),
      m_blockPermits(blockPermits), m_maxConcurrent(maxConcurrent)
{
}

TMResource::TMResource(QSemaphore* slotSem, QSemaphore* blockPermits)
    : m_ownsSlots(false), m_ownsBlockPermits(false), m_slots(slotSem), m_blockPermits(blockPermits),
      m_maxConcurrent(slotSem->available())
{
}

TMResource::~TMResource()
{
    if (m_ownsSlots)
        delete m_slots;
    if (m_ownsBlockPermits)
        delete m_blockPermits;
}

void TMResource::fileLocked(TmTask* t, int p)
{
    m_queue[p].push_back(t);
    m_queuedTasks.insert(t, p);
}

void TMResource::unfileLocked(TmTask* t, int p)
{
    auto it = m_queue.find(p);
    if (it == m_queue.end())
        return;
    auto& q = it->second;
    for (auto qi = q.begin(); qi != q.end(); ++qi)
        if (*qi == t) {
            q.erase(qi);
            break;
        }
    if (q.empty())
        m_queue.erase(it);
}

void TMResource::addTask(TmTask* t)
{
    int p = t->priority();
    QMutexLocker lock(&m_queueLock);
    // A task filed twice would be handed to two workers at once.
    auto old = m_queuedTasks.constFind(t);
    if (old != m_queuedTasks.constEnd())
        unfileLocked(t, old.value());
    fileLocked(t, p);
}

TmTask* TMResource::getRunnable()
{
    QMutexLocker lock(&m_queueLock);
    if (m_queue.empty())
        return nullptr;
    auto it = std::prev(m_queue.end());
    TmTask* t = it->second.front();
    it->second.pop_front();
    if (it->second.empty())
        m_queue.erase(it);
    m_queuedTasks.remove(t);
    return t;
}

void TMResource::updateTask(TmTask* t)
{
    int p = t->priority();
    QMutexLocker lock(&m_queueLock);
    auto it = m_queuedTasks.find(t);
    if (it == m_queuedTasks.end() || it.value() == p)
        return;
    unfileLocked(t, it.value());
    fileLocked(t, p);
}

void TMResource::removeTask(TmTask* t)
{
    QMutexLocker lock(&m_queueLock);
    auto it = m_queuedTasks.find(t);
    if (it == m_queuedTasks.end())
        return;
    unfileLocked(t, it.value());
    m_queuedTasks.erase(it);
}

int TMResource::threadsNeeded(int self)
{
    QMutexLocker lock(&m_queueLock);
    return qMax(0, qMin(m_queuedTasks.size() - self, m_slots->available()));
}

int TMResource::queuedCount()
{
    QMutexLocker lock(&m_queueLock);
    return m_queuedTasks.size();
}

bool TMResource::isQueued(TmTask* t)
{
    QMutexLocker lock(&m_queueLock);
    return m_queuedTasks.contains(t);
}

bool TMResource::tryBlock()
{
    if (!m_blockPermits->tryAcquire(1))
        return false;
    m_slots->release(1);
    return true;
}

void TMResource::unBlock() { m_blockPermits->release(1); }

void TMResource::scheduleReintegrate(TMThread* w)
{
    m_reintegrate.push(w);
    m_reintegrationPending.store(1);
}

TMThread* TMResource::tryReintegrate()
{
    if (m_reintegrate.isEmpty())
        return nullptr;
    if (m_reintegrate.size() == 1)
        m_reintegrationPending.store(0);
    return m_reintegrate.pop();
}

// ---------------------------------------------------------------- TMMangler

std::atomic<int> TMMangler::s_blockTimeoutMs{5000};
std::atomic<TMMangler::BlockWait*> TMMangler::s_blockWait{nullptr};
std::atomic<TMMangler::StopTimer*> TMMangler::s_stopTimer{nullptr};
std::atomic<qint64 (*)()> TMMangler::s_clockMs{nullptr};

namespace {
// Runs of a task on this thread (one inside another on a thread that processes tasks itself).
thread_local int t_runs = 0;

struct SystemBlockWait final : TMMangler::BlockWait
{
    QElapsedTimer clock;
    SystemBlockWait() { clock.start(); }
    qint64 nowMs() override { return clock.elapsed(); }
    bool wait(QWaitCondition* c, QMutex* m, unsigned long ms) override { return c->wait(m, ms); }
};

TMMangler::BlockWait& blockWait()
{
    if (TMMangler::BlockWait* w = TMMangler::s_blockWait.load())
        return *w;
    static SystemBlockWait* s_system = new SystemBlockWait;
    return *s_system;
}

// The stop's next tick after `ms`.
void startStopTimer(TMMangler& m, int ms)
{
    if (TMMangler::StopTimer* t = TMMangler::s_stopTimer.load())
        t->start(ms);
    else
        QTimer::singleShot(ms, &m, [&m] { m.onStopTimer(); });
}
} // namespace

TMMangler::TMMangler() : d(new Private)
{
    TmTask::s_stopTakingTasks.store([] { TMMangler::instance()->requestStop(); });
}

TMMangler::~TMMangler() = default; // lives for the process; workers are never destroyed

TMMangler* TMMangler::instance()
{
    static TMMangler* s_instance = new TMMangler;
    return s_instance;
}

bool TMMangler::isStopRequested() const { return d->stopRequested.load() != 0; }

void TMMangler::requestStop() { d->stopRequested.store(1); }

void TMMangler::setMonitor(TMMonitor* m) { d->monitor.store(m); }

TMMonitor* TMMangler::monitor() const { return d->monitor.load(); }

bool TMMangler::isGui() const { return !d->threadData.hasLocalData() || !d->threadData.localData(); }

int TMMangler::workerCount() const
{
    QMutexLocker lock(&d->threadLock);
    return d->workers.size();
}

void TMMangler::run(TmTask* t, bool fresh)
{
    if (fresh && !isStopRequested()) {
        t->queued();
        if (!t->m_active.exchange(true))
            ++TmTask::s_activeCount;
        t->m_blockedOn.store(nullptr);
        t->m_wakeError.store(0);
        if (TMMonitor* m = d->monitor.load())
            m->taskQueued(t);
    }
    TMResource* r = t->resource();
    if (!r || isStopRequested())
        return;
    r->addTask(t);
    dispatchWorkers(r);
}

void TMMangler::dispatchWorkers(TMResource* r)
{
    if (r->dispatcher()) {
        r->dispatcher()->aboutToDispatch(r);
        return;
    }
    if (isStopRequested())
        return;
    ThreadData* td = d->threadData.hasLocalData() ? d->threadData.localData() : nullptr;
    const bool own = td && td->worker && td->resource == r;
    if (own && td->deferring) {
        td->pending = r;
        return;
    }
    QMutexLocker rl(r->resourceLock());
    // A worker handing its slot to a waiting one takes no task from the queue.
    int n = r->threadsNeeded(own && td->picksNext && !r->reintegrationPending() ? 1 : 0);
    if (n <= 0 || isStopRequested())
        return;
    QMutexLocker tl(&d->threadLock);
    for (int i = 0; i < n && !isStopRequested(); ++i) {
        // A worker is only assigned with a slot in hand; one without would hand back a slot
        // it never took when it goes idle.
        if (!r->slotSemaphore()->tryAcquire(1))
            break;
        TMThread* w = nullptr;
        int count = d->workers.size();
        for (int k = 0; k < count; ++k) {
            int idx = (d->nextPick + k) % count;
            if (d->workers[idx]->m_resource.load() == nullptr) {
                w = d->workers[idx];
                d->nextPick = (idx + 1) % count;
                break;
            }
        }
        if (w) {
            w->m_resource.store(r);
            w->m_wake.wakeAll();
        } else {
            w = new TMThread(this, d);
            w->m_resource.store(r);
            d->workers.append(w);
            if (!isStopRequested()) {
                w->start(QThread::LowPriority);
                if (!w->isRunning() && !w->isFinished()) {
                    // Refused by the system: the slot goes back and the tasks stay queued for
                    // a running worker or the next dispatch.
                    d->workers.removeLast();
                    delete w;
                    r->slotSemaphore()->release(1);
                    break;
                }
            }
        }
    }
}

bool TMMangler::block(TMWaitList* l, bool* listWent)
{
    if (listWent)
        *listWent = false;
    ThreadData* td = d->threadData.hasLocalData() ? d->threadData.localData() : nullptr;
    TMResource* r = td ? td->resource : nullptr;
    TMThread* w = td ? td->worker : nullptr;
    if (r && !r->tryBlock())
        return false;
    const bool worker = r != nullptr;
    // A run that waits here is not counted as running meanwhile.
    struct NotRunning
    {
        const bool inRun = t_runs > 0;
        NotRunning() { if (inRun) --TmTask::s_runningCount; }
        ~NotRunning() { if (inRun) ++TmTask::s_runningCount; }
    } waitingInRun;

    Private::Waiting me;
    // Out of the registry: a list going from now on neither waits for this thread nor marks it.
    auto leave = [&] {
        QMutexLocker bl(&d->blockedLock);
        d->waiting.remove(l, &me);
        d->leftList.wakeAll();
    };
    // Before the lock is taken back after a sleep away from the list: false when the list went.
    auto comeBack = [&] {
        QMutexLocker bl(&d->blockedLock);
        if (me.gone)
            return false;
        me.inside = true;
        return true;
    };
    auto stepAway = [&] {
        QMutexLocker bl(&d->blockedLock);
        me.inside = false;
        d->leftList.wakeAll();
    };

    QWaitCondition* cond;
    {
        QMutexLocker bl(&d->blockedLock);
        d->waiting.insert(l, &me);
        Private::Blocked& b = d->blockedLists[l];
        if (!b.cond)
            b.cond = d->freeConditions.isEmpty() ? new QWaitCondition : d->freeConditions.pop();
        ++b.waiters;
        cond = b.cond;
    }

    TmTask* t = td ? td->task : nullptr;
    if (worker && t && !isStopRequested()) {
        int before = l->priority();
        l->addWaiter(t);
        TmTask* owner = l->owner();
        if (owner && owner->resource() && l->priority() > before)
            owner->resource()->updateTask(owner);
        if (w) {
            QMutexLocker rl(r->resourceLock());
            QMutexLocker tl(&d->threadLock);
            w->m_resource.store(kBlockedMarker);
        }
        dispatchWorkers(r);
        t->m_blockedOn.store(l);
        t->m_inBlock.store(true);
        t->m_blocked.store(true);
    }

    const quint64 startRelease = l->m_releases;
    BlockWait& clock = blockWait();
    const qint64 started = clock.nowMs();
    bool released = true;
    const qint64 timeout = s_blockTimeoutMs.load();
    while (l->m_releases == startRelease) {
        qint64 left = timeout - (clock.nowMs() - started);
        if (left <= 0 || !clock.wait(cond, l->lock(), static_cast<unsigned long>(left))) {
            if (l->m_releases != startRelease)
                break;
            if (clock.nowMs() - started < timeout)
                continue;
            released = false;
            break;
        }
        if (isStopRequested())
            break;
    }
    bool gone;
    {
        QMutexLocker bl(&d->blockedLock);
        gone = me.gone;
    }
    if (gone) {
        // The list's going woke this thread and waits for it to let go: nothing of the list is
        // touched after this, nor handed back locked.
        l->lock()->unlock();
        leave();
    }
    if (!released && !gone) {
        l->setComplete(false);
        l->setError(kTimeoutError);
        // The task goes on by itself; a later release must not queue it a second time.
        if (worker && t)
            l->removeWaiter(t);
        QMutexLocker bl(&d->blockedLock);
        auto it = d->blockedLists.find(l);
        if (it != d->blockedLists.end() && it->cond == cond && --it->waiters <= 0) {
            d->freeConditions.push(cond);
            d->blockedLists.erase(it);
        }
    }

    if (worker) {
        if (t) {
            t->m_inBlock.store(false);
            t->m_blocked.store(false);
        }
        r->resourceLock()->lock();
        d->threadLock.lock();
        if (isStopRequested()) {
            d->threadLock.unlock();
            r->resourceLock()->unlock();
            if (!gone)
                leave();
            if (listWent)
                *listWent = gone;
            return true;
        }
        // Waiting for a slot can take as long as another worker's task: the list is let go
        // meanwhile, and a list going then does not wait for this thread.
        auto awayFromList = [&] {
            if (gone)
                return;
            l->lock()->unlock();
            stepAway();
        };
        auto backToList = [&] {
            if (gone)
                return;
            if (!comeBack()) {
                // Out of the registry as every other way out: a record left there would name the
                // freed list, and a list made later at its address would wait for this thread.
                leave();
                gone = true;
                return;
            }
            l->lock()->lock();
            // The list may have started going while this thread waited for its lock: it waits for
            // this thread, which lets go of it and tells its caller.
            bool wentMeanwhile;
            {
                QMutexLocker bl(&d->blockedLock);
                wentMeanwhile = me.gone;
            }
            if (wentMeanwhile) {
                l->lock()->unlock();
                leave();
                gone = true;
            }
        };
        if (r->slotSemaphore()->tryAcquire(1)) {
            if (w)
                w->m_resource.store(r);
            d->threadLock.unlock();
            r->resourceLock()->unlock();
        } else if (w) {
            r->scheduleReintegrate(w);
            r->resourceLock()->unlock();
            awayFromList();
            while (w->m_resource.load() == kBlockedMarker && !isStopRequested())
                w->m_wake.wait(&d->threadLock);
            d->threadLock.unlock();
            backToList();
        } else {
            // Not a pooled worker: wait for a slot the plain way.
            d->threadLock.unlock();
            r->resourceLock()->unlock();
            awayFromList();
            r->slotSemaphore()->acquire(1);
            backToList();
        }
        r->unBlock();
    }
    if (!gone)
        leave();
    if (listWent)
        *listWent = gone;
    return true;
}

void TMMangler::wake(TMWaitList* l)
{
    if (!l)
        return;
    // A woken waiter may let the list go before it is cleared: its going waits for this wake.
    ++l->m_waking;
    releaseWaiters(l, l->error());
    unblock(l);
    l->clear();
    --l->m_waking;
    l->lock()->unlock();
}

void TMMangler::releaseWaiters(TMWaitList* l, int e)
{
    l->setComplete(true);
    ++l->m_releases;
    const QList<TmTask*> waiters = l->m_waiters;
    for (TmTask* w : waiters) {
        w->m_wakeError.store(e);
        w->m_blocked.store(false);
        if (e == kDeadError || isStopRequested() || w->m_inBlock.load())
            continue;
        if (TMResource* res = w->resource()) {
            res->addTask(w);
            dispatchWorkers(res);
        }
    }
}

void TMMangler::releaseGoneList(TMWaitList* l, int error)
{
    for (TmTask* w : qAsConst(l->m_waiters)) {
        TMWaitList* self = l;
        w->m_blockedOn.compare_exchange_strong(self, nullptr);
    }
    l->setError(error);
    releaseWaiters(l, error);
    unblock(l);
    l->m_waiters.clear();
}

bool TMMangler::listGoing(TMWaitList* l, bool locked, bool parked)
{
    int inside = 0;
    {
        QMutexLocker bl(&d->blockedLock);
        for (auto it = d->waiting.find(l); it != d->waiting.end() && it.key() == l; ++it) {
            it.value()->gone = true;
            inside += it.value()->inside ? 1 : 0;
        }
        d->heldForStop.removeAll(l);
    }
    if (parked || inside > 0)
        releaseGoneList(l, 1);
    // The woken threads take the lock back before they let go of the list. Without the lock in
    // hand they get it when its holder lets go, which may come only after the list went (the
    // holder may be the thread letting it go): they are waited for a bounded time.
    if (inside == 0)
        return locked;
    if (locked)
        l->lock()->unlock();
    QDeadlineTimer deadline(locked ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(kHeldListWaitMs));
    QMutexLocker bl(&d->blockedLock);
    for (;;) {
        bool still = false;
        for (auto it = d->waiting.find(l); it != d->waiting.end() && it.key() == l; ++it)
            still = still || it.value()->inside;
        if (!still)
            break;
        if (!d->leftList.wait(&d->blockedLock, deadline) && deadline.hasExpired())
            break;
    }
    return false;
}

void TMMangler::unblock(TMWaitList* l)
{
    QMutexLocker bl(&d->blockedLock);
    auto it = d->blockedLists.find(l);
    if (it == d->blockedLists.end())
        return;
    QWaitCondition* c = it->cond;
    d->blockedLists.erase(it);
    c->wakeAll();
    d->freeConditions.push(c);
}

bool TMMangler::processTasks(TMResource* r, unsigned ms)
{
    ThreadData* td = new ThreadData;
    td->resource = r;
    d->threadData.setLocalData(td);
    const qint64 started = clockMs();
    while (!isStopRequested()) {
        TmTask* t = r->getRunnable();
        if (!t)
            break;
        if (ThreadMangler::runTask(*t, *this, *td, *r, *d, false))
            break;
        if (clockMs() - started >= qint64(ms))
            break;
    }
    d->threadData.setLocalData(nullptr);
    return true;
}

void TMMangler::wakeAllForStop()
{
    if (!isStopRequested())
        return;
    {
        QMutexLocker tl(&d->threadLock);
        for (TMThread* w : qAsConst(d->workers))
            w->m_wake.wakeAll();
    }
    QMutexLocker bl(&d->blockedLock);
    for (QWaitCondition* c : qAsConst(d->freeConditions))
        c->wakeAll();
    for (auto it = d->blockedLists.begin(); it != d->blockedLists.end(); ++it) {
        // Hold the list from now on, so the threads waiting on it stay stopped.
        if (!d->heldForStop.contains(it.key()) && it.key()->lock()->tryLock())
            d->heldForStop.append(it.key());
        it->cond->wakeAll();
    }
}

bool TMMangler::waitForWorkers(int ms)
{
    struct SystemWait : WorkerWait {
        QElapsedTimer waited;
        SystemWait() { waited.start(); }
        qint64 elapsedMs() override { return waited.elapsed(); }
        bool waitFor(QThread* worker, unsigned long ms) override { return worker->wait(ms); }
    } wait;
    return waitForWorkers(ms, wait);
}

bool TMMangler::waitForWorkers(int ms, WorkerWait& wait)
{
    if (!isStopRequested())
        return false;
    QList<TMThread*> workers;
    {
        QMutexLocker tl(&d->threadLock);
        workers = d->workers;
    }
    bool allEnded = true;
    for (TMThread* w : qAsConst(workers)) {
        if (w == QThread::currentThread())
            continue;
        const qint64 left = qMax<qint64>(0, ms - wait.elapsedMs());
        allEnded = wait.waitFor(w, static_cast<unsigned long>(left)) && allEnded;
    }
    return allEnded;
}

void TMMangler::onStopTimer()
{
    wakeAllForStop();
    int before = d->stopTicks.fetchAndAddOrdered(1);
    if (before >= 3) {
        qDebug("Kestravon is unable to allocate additional memory, and will now close.");
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::closeAllWindows();
        QCoreApplication::exit(1);
    } else {
        startStopTimer(*this, 200);
    }
}

TMMangler::DeferDispatch::DeferDispatch() : m_data(nullptr)
{
    Private* p = TMMangler::instance()->d;
    ThreadData* td = p->threadData.hasLocalData() ? p->threadData.localData() : nullptr;
    if (td && td->worker && !td->deferring) {
        td->deferring = true;
        m_data = td;
    }
}

// What was queued stays pending for the worker's run to dispatch when the task returns.
TMMangler::DeferDispatch::~DeferDispatch()
{
    if (m_data)
        m_data->deferring = false;
}

void TMMangler::DeferDispatch::release()
{
    if (!m_data)
        return;
    m_data->deferring = false;
    TMResource* p = m_data->pending;
    m_data->pending = nullptr;
    m_data = nullptr;
    if (p)
        TMMangler::instance()->dispatchWorkers(p);
}

// ---------------------------------------------------------------- one run

bool ThreadMangler::runTask(TmTask& t, TMMangler& m, TMMangler::ThreadData& td, TMResource& r,
                            TMMangler::Private& p, bool worker)
{
    // Counted from the start of the run to the end of what the worker does with the task.
    struct Running
    {
        Running() { ++t_runs; ++TmTask::s_runningCount; }
        ~Running() { --TmTask::s_runningCount; --t_runs; }
    } running;
    td.resource = &r;
    td.task = &t;
    TMReturnStatus st;
    bool exhausted = false;
    int failed = 0;
    try {
        st = t.run();
    } catch (TMReturnStatus& thrown) {
        st = thrown;
    } catch (std::bad_alloc&) {
        exhausted = true;
    } catch (const IBError& e) {
        // A run is meant to catch its errors; one that lets an error through would end the
        // worker thread and the program with it. Elsewhere the caller may catch it.
        if (!worker)
            throw;
        e.printMessage();
        failed = e.type() != 0 ? int(e.type()) : 1;
    }
    if (failed != 0) {
        // Fails as the run would have: its own list carries the error's code.
        const QList<TMWaitList*> own = t.waitLists();
        TMWaitList* list = own.isEmpty() ? nullptr : own.first();
        if (list) {
            list->lock()->lock();
            list->setError(failed);
        }
        st = TMReturnStatus(TMReturnStatus::Done, list);
    }
    // From here the worker goes back to its queue (unless it ends); what the task deferred is
    // dispatched on the way, counting this worker as one that takes a task.
    struct AfterRun
    {
        TMMangler::ThreadData& td;
        TMMangler& m;
        ~AfterRun()
        {
            if (TMResource* p = td.pending) {
                td.pending = nullptr;
                m.dispatchWorkers(p);
            }
            td.picksNext = false;
        }
    } afterRun{td, m};
    td.deferring = false;
    td.picksNext = worker && !exhausted;

    auto complete = [&](TMWaitList* list) {
        if (TMMonitor* mon = p.monitor.load())
            mon->taskComplete(&t, list ? list->error() : 0);
        r.doneRunning(&t);
        if (t.m_active.exchange(false))
            --TmTask::s_activeCount;
        m.wake(list);
        t.dequeued();
    };

    if (exhausted) {
        qDebug("TMMangler: taskHeapExhausted for task %s", typeid(t).name());
        m.requestStop();
        if (worker)
            startStopTimer(m, 500);
        for (TMWaitList* l : t.waitLists()) {
            l->lock()->lock();
            l->setError(TMMangler::kDeadError);
            m.wake(l);
        }
        m.wakeAllForStop();
        if (TMMonitor* mon = p.monitor.load())
            mon->taskHeapExhausted(&t);
        complete(nullptr);
        return true;
    }

    if (m.isStopRequested()) {
        if (st.status == TMReturnStatus::Done) {
            complete(st.list);
            return false;
        }
        const QList<TMWaitList*> own = t.waitLists();
        for (TMWaitList* l : own) {
            // A list is only released by a thread holding its lock.
            if (l != st.list && !l->lock()->tryLock())
                continue;
            l->setError(TMMangler::kDeadError);
            m.wake(l);
        }
        if (st.list && !own.contains(st.list))
            st.list->lock()->unlock();
        complete(nullptr);
        return false;
    }

    switch (st.status) {
    case TMReturnStatus::Yield:
        r.doneRunning(&t);
        r.addTask(&t);
        m.wake(st.list);
        return false;
    case TMReturnStatus::Blocked: {
        TMWaitList* list = st.list;
        int before = list->priority();
        try {
            list->addWaiter(&t);
        } catch (...) {
            list->setError(1);
            list->lock()->unlock();
            qDebug("TMMangler: unknown error! Ignore?");
            if (worker) {
                qDebug("Yes!");
                return false;
            }
            qDebug("No!");
            throw;
        }
        TmTask* owner = list->owner();
        if (owner && owner->resource() && list->priority() > before)
            owner->resource()->updateTask(owner);
        t.m_blockedOn.store(list);
        t.m_blocked.store(true);
        r.doneRunning(&t);
        list->lock()->unlock();
        return false;
    }
    case TMReturnStatus::Done:
        complete(st.list);
        return false;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- TMThread

TMThread::TMThread(TMMangler* m, TMMangler::Private* p) : m_scheduler(m), m_private(p) {}

void TMThread::run()
{
    auto* td = new TMMangler::ThreadData;
    td->worker = this;
    m_private->threadData.setLocalData(td);
    if (m_exit.load())
        return;
    TMMangler& m = *m_scheduler;
    while (!m.isStopRequested()) {
        TMResource* r = m_resource.load();
        bool haveLock = false;
        bool fromEmptyQueue = true;
        TMThread* reintegrate = nullptr;
        TmTask* task = nullptr;

        if (r->reintegrationPending()) {
            r->resourceLock()->lock();
            reintegrate = r->tryReintegrate();
            if (reintegrate) {
                haveLock = true;
                fromEmptyQueue = false;
            } else {
                r->resourceLock()->unlock();
            }
        }
        if (!haveLock) {
            task = r->getRunnable();
            if (!task) {
                r->resourceLock()->lock();
                task = r->getRunnable();
                if (task)
                    r->resourceLock()->unlock();
                else
                    haveLock = true;
            }
        }
        if (m.isStopRequested()) {
            if (haveLock)
                r->resourceLock()->unlock();
            return;
        }
        if (task) {
            if (ThreadMangler::runTask(*task, m, *td, *r, *m_private, true)) {
                m_exit.store(true);
                return;
            }
            continue;
        }
        // No task: hand the slot to a worker waiting to continue its task, or give it back.
        m_private->threadLock.lock();
        if (fromEmptyQueue)
            reintegrate = r->tryReintegrate();
        if (reintegrate) {
            reintegrate->m_resource.store(r);
            reintegrate->m_wake.wakeAll();
        } else {
            r->slotSemaphore()->release(1);
        }
        m_resource.store(nullptr);
        r->resourceLock()->unlock();
        while (m_resource.load() == nullptr && !m_exit.load() && !m.isStopRequested())
            m_wake.wait(&m_private->threadLock);
        m_private->threadLock.unlock();
        if (m_exit.load() || m.isStopRequested())
            return;
    }
}

// ---------------------------------------------------------------- GuiMangler

int GuiMangler::s_runTime = 100;
int GuiMangler::s_waitTime = 100;
int GuiMangler::s_bonusTime = 10;

GuiMangler::GuiMangler() : m_resource(new TMResource(1, 0, this))
{
    if (QAbstractEventDispatcher* ed = QAbstractEventDispatcher::instance())
        connect(ed, &QAbstractEventDispatcher::aboutToBlock, this, &GuiMangler::handleBlock);
}

GuiMangler::~GuiMangler() { delete m_resource; }

void GuiMangler::handleBlock() { poll(true); }

void GuiMangler::handleAwake() { poll(false); }

void GuiMangler::aboutToDispatch(TMResource*)
{
    QCoreApplication::postEvent(this, new QEvent(QEvent::None));
}

// Milliseconds on a steady clock. The time of day wraps at midnight: a window ending after it
// would end at once on every poll, and a poll across it would count as minus a day of use, the
// next one then running tasks for a day.
qint64 TMMangler::clockMs()
{
    if (qint64 (*clock)() = s_clockMs.load())
        return clock();
    static const QElapsedTimer steady = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return steady.elapsed();
}

void GuiMangler::poll(bool idle)
{
    const qint64 now = TMMangler::clockMs();
    if (m_windowEnd < 0 || now > m_windowEnd) {
        m_used = 0;
        m_windowEnd = now + s_waitTime + s_runTime;
    }
    if (idle && m_used > s_runTime)
        m_used = s_runTime - s_bonusTime;
    if (m_used < s_runTime)
        TMMangler::instance()->processTasks(m_resource, unsigned(s_runTime - m_used));
    m_used += int(TMMangler::clockMs() - now);
    if (idle && m_used > s_runTime)
        aboutToDispatch(m_resource);
}
