/*
 * Takes semaphore units on a holder's first hold of a kind and returns them on the last, keeping
 * one unit for shared holds that overlap an exclusive one.
 */
#include "Utilities/Image/BLock.h"

#include <QtGlobal>

int BLockShare::lock(bool exclusive)
{
    if (exclusive) {
        if (m_exclusiveCount == 0)
            m_lock->acquire(m_sharedCount != 0 ? BLock::kUnits - 1 : BLock::kUnits);
        return ++m_exclusiveCount;
    }
    if (m_sharedCount == 0 && m_exclusiveCount == 0)
        m_lock->acquire(1);
    return ++m_sharedCount;
}

int BLockShare::unlock(bool exclusive)
{
    if (exclusive) {
        if (m_exclusiveCount == 0)
            qFatal("BLockShare error: Cannot unlock without the lock");
        // If shared holds remain, one unit stays taken for them, and the last shared unlock
        // returns it.
        if (m_exclusiveCount == 1)
            m_lock->release(m_sharedCount != 0 ? BLock::kUnits - 1 : BLock::kUnits);
        return --m_exclusiveCount;
    }
    if (m_sharedCount == 0)
        qFatal("BLockShare error: Cannot unlock without the lock");
    if (m_sharedCount == 1 && m_exclusiveCount == 0)
        m_lock->release(1);
    return --m_sharedCount;
}
