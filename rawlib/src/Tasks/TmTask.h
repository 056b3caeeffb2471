#pragma once
// Schedulable tasks, the parties that ask for them, and the lists of tasks waiting for one.
// A task's effective priority is the largest of its own wait list's priority, its requestors'
// priorities and its dependents' priorities plus their offsets; every change flows on at once.
// A change travels as a walk with its own stack, not by recursion: a chain of any length fits,
// and a task already on the walk's path stops it, so a wait cycle ends it too.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QRecursiveMutex>
#include <QSemaphore>
#include <QWaitCondition>

#include <atomic>

class TMResource;
class TMRequestor;
class TMWaitList;

// Status of one run: 0 blocked on `list` (locked by the run), 1 done (list, if any, locked and
// to be released), 2 yield (queue again; list, if any, locked and to be released).
struct TMReturnStatus
{
    enum { Blocked = 0, Done = 1, Yield = 2 };
    int status = Done;
    TMWaitList* list = nullptr;
    TMReturnStatus() = default;
    TMReturnStatus(int s, TMWaitList* l) : status(s), list(l) {}
};

class TmTask
{
public:
    TmTask();
    virtual ~TmTask();

    virtual TMResource* resource() const = 0;
    virtual int waitListPriority() = 0;
    virtual TMReturnStatus run() = 0;
    virtual void queued() {}
    virtual void dequeued() {}
    virtual void addRequestor(TMRequestor* r, int priority);
    virtual void removeRequestor(TMRequestor* r);
    virtual bool hasRequestors();
    virtual QList<TMWaitList*> waitLists() = 0;

    void addDependent(TmTask* d, int offset);
    void removeDependent(TmTask* d);
    void addDependency(TmTask* p);
    void removeDependency(TmTask* p);

    TmTask* blockedOn() const;
    int bumpPriority(int p);
    int calculatePriority();  // caller holds the task's lock
    void waitListPriorityChanged(int p, bool raised);
    void requestorPriorityChanged(int);
    void dependentPriorityChanged(TmTask* d, int p, bool raised);

    int priority() const { return m_priority.load(); }
    int wakeError() const { return m_wakeError.load(); }
    bool isActive() const { return m_active.load(); }
    // Tasks between being queued and completing, in the whole process: whoever removes the
    // files background work writes to waits for none to be left.
    static int activeCount() { return s_activeCount.load(); }
    // Tasks a thread is running now, not counting one that waits inside block(): a queued task
    // that no worker takes is not among them.
    static int runningCount() { return s_runningCount.load(); }
    // Asks the scheduler, when there is one, to start no further task (the program is ending).
    static void stopTakingTasks()
    {
        if (void (*stop)() = s_stopTakingTasks.load())
            stop();
    }
    bool isBlocked() const { return m_blocked.load(); }
    bool isInBlock() const { return m_inBlock.load(); }
    QMutex* taskLock() { return &m_lock; }
    int requestorCount();

private:
    friend class TMMangler;
    friend class ThreadMangler;
    friend class TMWaitList;

    struct Step;
    void propagate(bool raised);
    // Pins `l` for the priority walk when this task is still blocked on that very list: a task
    // woken meanwhile may have let the list go. A pinned list does not go before its unpin().
    bool pinBlockedOn(TMWaitList* l) const;
    // The rules of one step, under the task's lock: true when the priority changed, with the
    // raised flag of the change in `raised`.
    bool recalculate(bool* raised);
    bool takeFromDependent(TmTask* d, int p, bool raised, bool* raisedOut);
    bool takeFromWaitList(int p, bool raised, bool* raisedOut);
    // After a change, under the task's lock: its new place in the queue, and what it tells next.
    Step changed(bool raised);

    std::atomic<TMWaitList*> m_blockedOn{nullptr};
    std::atomic<int> m_wakeError{0};
    QMap<TmTask*, int> m_dependents;
    QList<TMRequestor*> m_requestors;
    QMap<TmTask*, bool> m_dependencies;
    std::atomic<int> m_priority{0};
    std::atomic<bool> m_active{false};
    static inline std::atomic<int> s_activeCount{0};
    static inline std::atomic<int> s_runningCount{0};
    // Set by the scheduler once it exists, so that asking needs no link to it.
    static inline std::atomic<void (*)()> s_stopTakingTasks{nullptr};
    std::atomic<bool> m_inBlock{false};
    std::atomic<bool> m_blocked{false};
    QMutex m_lock;
};

class TMRequestor
{
public:
    TMRequestor();
    virtual ~TMRequestor();

    int basePriority() const { return m_base.load(); }
    void setBasePriority(int b);
    void addTask(TmTask* t, int relative);
    void removeTask(TmTask* t, bool detach);
    void setPriority(TmTask* t, int relative);
    int priority(TmTask* t);
    bool holds(TmTask* t);

private:
    void readerLock();
    void readerUnlock();
    void writerLock();
    void writerUnlock();

    void downgrade();

    std::atomic<int> m_base{1};
    QMap<TmTask*, int> m_tasks;
    // Serialises writers; the gate lets any number of readers in, or one writer.
    QRecursiveMutex m_entryLock;
    QMutex m_gateMutex;
    QWaitCondition m_gateCond;
    int m_readers = 0;
    bool m_writer = false;
};

class TMWaitList
{
public:
    explicit TMWaitList(TmTask* owner);
    // Waiters still parked when the list goes (its owner went before them) are released with
    // error 1 instead of keeping a list that no longer exists; threads blocked on it inside
    // TMMangler::block() are woken too, and the list goes once none of them touches it.
    ~TMWaitList();
    TMWaitList(const TMWaitList&) = delete;
    TMWaitList& operator=(const TMWaitList&) = delete;

    TmTask* owner() const { return m_owner; }
    int priority() const { return m_priority.load(); }
    int priorityFloor() const { return m_floor; }
    void addWaiter(TmTask* t);
    void updateWaiter(TmTask* t, bool raised);
    // Drops a waiter that stopped waiting (a timed-out blocking wait); recomputes the priority.
    void removeWaiter(TmTask* t);
    void setPriorityFloor(int f);
    void setComplete(bool c) { m_complete.store(c); }
    bool isComplete() const { return m_complete.load(); }
    void clear();
    void setError(int e) { m_error.store(e); }
    int error() const { return m_error.load(); }
    const QList<TmTask*>& waiters() const { return m_waiters; }

    QMutex* lock() { return &m_lock; }
    // The waits of a list that goes, told as they happen: before each wait for the walks working
    // on it (kPins), and after each timed try for its lock that did not get it (kLockTry). Unset in
    // the program; a test sets it to see where the going stands without timing it.
    enum GoingWait { kPins, kLockTry };
    static std::atomic<void (*)(TMWaitList*, GoingWait)> s_goingWaits;
    // Counts releases, so a blocking wait can tell a release from a spurious wake-up.
    quint64 releaseCount() const { return m_releases; }

private:
    friend class TMMangler;
    friend class TmTask;
    int recompute() const;
    void unpin();
    // Locked by a pinned walk: false when the list started going meanwhile.
    bool lockWhilePinned();
    // The going's timed try for the lock.
    bool tryLockGoing(int ms);
    // The waiter's change applied to the list alone: true when the list's priority changed,
    // with the raised flag to pass to the owner.
    bool takeWaiter(TmTask* t, bool raised, bool* raisedOut);

    TmTask* m_owner;
    std::atomic<int> m_priority{0};
    int m_floor = 0;
    QList<TmTask*> m_waiters;
    std::atomic<bool> m_complete{true};
    std::atomic<int> m_error{0};
    quint64 m_releases = 0;
    // Walks working on the list, and whether it is going; both under the pins' lock.
    int m_pins = 0;
    std::atomic<bool> m_going{false};
    // Set by a waker from before it queues the waiters until it has cleared the list.
    std::atomic<int> m_waking{0};
    QMutex m_lock;
};
