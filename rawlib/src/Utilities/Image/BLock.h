#pragma once
// A readers-writer lock on one counting semaphore: a shared hold takes one unit, an
// exclusive hold all of them. BLocker holds it for a scope; BLockShare is a re-entrant
// holder that counts its own shared and exclusive holds.

#include <QMutex>
#include <QSemaphore>
#include <QWaitCondition>

class BLock : public QSemaphore
{
public:
    static constexpr int kUnits = 2006;
    BLock() : QSemaphore(kUnits) {}
};

class BLocker
{
public:
    BLocker(BLock* lock, bool exclusive) : m_lock(lock), m_exclusive(exclusive)
    {
        m_lock->acquire(m_exclusive ? BLock::kUnits : 1);
    }
    ~BLocker() { m_lock->release(m_exclusive ? BLock::kUnits : 1); }
    BLocker(const BLocker&) = delete;
    BLocker& operator=(const BLocker&) = delete;

private:
    BLock* m_lock;
    bool m_exclusive;
};

class BLockShare
{
public:
    explicit BLockShare(BLock* lock) : m_lock(lock) {}
    int lock(bool exclusive);
    int unlock(bool exclusive);
    int exclusiveCount() const { return m_exclusiveCount; }
    int sharedCount() const { return m_sharedCount; }

private:
    BLock* m_lock;
    int m_exclusiveCount = 0;
    int m_sharedCount = 0;
    QWaitCondition m_condition;
    QMutex m_mutex;
};
