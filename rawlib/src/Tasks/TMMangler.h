#pragma once
// The raw library's task scheduler: runs tasks on pools of worker threads, one pool per
// resource, with priorities, blocking waits that lend the worker's slot, and a final stop.

#include "Tasks/TmTask.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QStack>
#include <QThread>
#include <QThreadStorage>
#include <QTime>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <map>

class TMThread;
class TMResource;

class TMResourceDispatcher
{
public:
    virtual ~TMResourceDispatcher() = default;
    virtual void aboutToDispatch(TMResource*) = 0;
};

// Observer of the scheduler; called from any worker with no scheduler lock held.
class TMMonitor
{
public:
    virtual ~TMMonitor() = default;
    virtual void taskQueued(TmTask*) {}
    virtual void taskComplete(TmTask*, int) {}
    virtual void taskHeapExhausted(TmTask*) {}
};

class TMResource
{
public:
    TMResource(int maxConcurrent, int blockPermits, TMResourceDispatcher* dispatcher);
    TMResource(int maxConcurrent, QSemaphore* blockPermits);
    TMResource(QSemaphore* slotSem, QSemaphore* blockPermits);
    virtual ~TMResource();

    void addTask(TmTask* t);
    TmTask* getRunnable();
    void updateTask(TmTask* t);
    void removeTask(TmTask* t);
    // Workers to wake for the queued tasks, `self` of them taken by the calling worker.
    int threadsNeeded(int self = 0);
    void doneRunning(TmTask*) {}
    bool tryBlock();
    void unBlock();
    void scheduleReintegrate(TMThread* w);
    TMThread* tryReintegrate();

    int maxConcurrent() const { return m_maxConcurrent; }
    QString description() const { return m_description; }
    void setDescription(const QString& d) { m_description = d; }
    TMResourceDispatcher* dispatcher() const { return m_dispatcher; }
    int queuedCount();
    bool isQueued(TmTask* t);

    QSemaphore* slotSemaphore() { return m_slots; }
    QSemaphore* blockSemaphore() { return m_blockPermits; }
    QMutex* resourceLock() { return &m_resourceLock; }
    bool reintegrationPending() const { return m_reintegrationPending.load() != 0; }

private:
    void fileLocked(TmTask* t, int p);
    void unfileLocked(TmTask* t, int p);

    QString m_description;
    bool m_ownsSlots;
    bool m_ownsBlockPermits;
    QSemaphore* m_slots;
    QSemaphore* m_blockPermits;
    // Waiting tasks by priority; within one priority in the order they were filed.
    std::map<int, std::deque<TmTask*>> m_queue;
    QMap<TmTask*, int> m_queuedTasks;
    QStack<TMThread*> m_reintegrate;
    std::atomic<int> m_reintegrationPending{0};
    QMutex m_resourceLock;
    QMutex m_queueLock;
    int m_maxConcurrent;
    TMResourceDispatcher* m_dispatcher = nullptr;
};

class TMMangler : public QObject
{
public:
    struct ThreadData
    {
        TMResource* resource = nullptr;
        TmTask* task = nullptr;
        TMThread* worker = nullptr;
        // Set once the worker's task has returned: the worker goes back to its queue next and
        // takes one task itself, so one task fewer needs another worker woken for it.
        bool picksNext = false;
        // While a DeferDispatch is held: tasks queued on the worker's resource wait for the
        // worker instead of waking another (pending, dispatched once the task returns).
        bool deferring = false;
        TMResource* pending = nullptr;
    };
    class Private;

    // Held by a task that queues what it waits for and then returns blocked on it: the worker
    // runs that task itself next rather than handing it to a sleeping worker and going to
    // sleep (on a loaded machine each such hand-over waits for the woken thread to be given a
    // core). release() dispatches at once what was queued, for a task that goes on running.
    class DeferDispatch
    {
    public:
        DeferDispatch();
        ~DeferDispatch();
        void release();

    private:
        ThreadData* m_data;
    };

    static TMMangler* instance();

    void run(TmTask* t, bool fresh);
    void dispatchWorkers(TMResource* r);
    // Waits, the caller holding the list's lock, until the list is released or the wait times
    // out; false when the resource has no block permit left (nothing waited). `*listWent` tells
    // that the list went meanwhile (its owner went first): its lock is not held on return, and
    // nothing of it, nor of its owner, may be touched.
    bool block(TMWaitList* l, bool* listWent = nullptr);
    void wake(TMWaitList* l);
    // The release of a list that goes with waiters still parked on it (see ~TMWaitList), for a
    // caller that may not hold its lock: nothing waits on it any longer once this returns.
    void releaseGoneList(TMWaitList* l, int error);
    // The going of a list (see ~TMWaitList), `locked` when the caller holds its lock, `parked`
    // when tasks are still parked on it: releases what waits on it and waits until every thread
    // blocked on it has stopped touching it. Returns whether the caller still holds the lock.
    bool listGoing(TMWaitList* l, bool locked, bool parked);
    void unblock(TMWaitList* l);
    bool processTasks(TMResource* r, unsigned ms);
    bool isGui() const;
    void requestStop();
    bool isStopRequested() const;
    void setMonitor(TMMonitor* m);
    TMMonitor* monitor() const;
    void wakeAllForStop();
    void onStopTimer();
    // After a stop: waits up to `ms` for every worker thread to end; false when one still runs
    // (a worker held inside a wait that the stop keeps closed).
    bool waitForWorkers(int ms);
    // The clock and the wait for one thread that waitForWorkers uses: the system's, or a test's.
    struct WorkerWait {
        virtual ~WorkerWait() = default;
        virtual qint64 elapsedMs() = 0;                           // since the wait began
        virtual bool waitFor(QThread* worker, unsigned long ms) = 0;  // true: it ended
    };
    bool waitForWorkers(int ms, WorkerWait& wait);

    int workerCount() const;

    static const int kDeadError = 0xDEAD;
    static const int kTimeoutError = 1042;
    // How long a blocking wait lasts before it gives up with 1042 (5000 ms).
    static std::atomic<int> s_blockTimeoutMs;
    // The clock and the timed wait of block(): the system's when none is set, or a test's that
    // sets the time by hand.
    struct BlockWait {
        virtual ~BlockWait() = default;
        virtual qint64 nowMs() = 0;
        virtual bool wait(QWaitCondition* c, QMutex* m, unsigned long ms) = 0;  // false: timed out
    };
    static std::atomic<BlockWait*> s_blockWait;
    // The timer that paces the ticks of the stop after the heap ran out: a single shot of `ms`
    // that calls onStopTimer() on the scheduler's thread. The system's when none is set.
    struct StopTimer {
        virtual ~StopTimer() = default;
        virtual void start(int ms) = 0;
    };
    static std::atomic<StopTimer*> s_stopTimer;
    // The clock, in ms, that measures the GUI thread's share of time (its polls, processTasks): a
    // steady one when none is set, or a test's that its tasks move by hand.
    static std::atomic<qint64 (*)()> s_clockMs;
    static qint64 clockMs();

private:
    friend class TMThread;
    friend class ThreadMangler;
    TMMangler();
    // Marks the list complete and queues its waiters again with `error` as their wake error.
    void releaseWaiters(TMWaitList* l, int error);
    ~TMMangler() override;

    Private* d;
};

class ThreadMangler
{
public:
    static bool runTask(TmTask& t, TMMangler& m, TMMangler::ThreadData& td, TMResource& r,
                        TMMangler::Private& p, bool worker);
};

class TMThread : public QThread
{
public:
    TMThread(TMMangler* m, TMMangler::Private* p);

    TMResource* resource() const { return m_resource.load(); }

protected:
    void run() override;

private:
    friend class TMMangler;
    friend class ThreadMangler;

    TMMangler* m_scheduler;
    TMMangler::Private* m_private;
    std::atomic<bool> m_exit{false};
    std::atomic<TMResource*> m_resource{nullptr};
    QWaitCondition m_wake;
};

// Runs a resource's tasks on the GUI thread in short slices whenever its event loop is about
// to sleep.
class GuiMangler : public QObject, public TMResourceDispatcher
{
    Q_OBJECT
public:
    GuiMangler();
    ~GuiMangler() override;

    TMResource* resource() const { return m_resource; }
    void aboutToDispatch(TMResource*) override;
    void poll(bool idle);

    static int s_runTime;
    static int s_waitTime;
    static int s_bonusTime;

public Q_SLOTS:
    void handleBlock();
    void handleAwake();

private:
    TMResource* m_resource;
    qint64 m_windowEnd = -1;  // on the steady clock, ms; none before the first poll
    int m_used = 0;
};

