/*
 * Passes each call on to the wrapped mutex and, for traced owners, keeps a hold count and logs it.
 * The count changes only while the mutex is held: after a successful lock, and before the unlock.
 */
#include "Tasks/CMutex.h"

#include <QDebug>

bool (*CMutex::s_tracedOwner)(Asset*) = nullptr;

bool CMutex::traced() const { return m_owner && s_tracedOwner && s_tracedOwner(m_owner); }

void CMutex::lock()
{
    m_mutex.lock();
    if (traced()) {
        ++m_count;
        qDebug("<+> Locked %p (%d)", static_cast<void*>(this), m_count);
    }
}

bool CMutex::tryLock()
{
    const bool taken = m_mutex.tryLock();
    if (traced()) {
        if (taken)
            ++m_count;
        qDebug("<+> TryLocked() %p (%d) %s", static_cast<void*>(this), m_count, taken ? "True" : "false");
    }
    return taken;
}

bool CMutex::tryLock(int timeout)
{
    const bool taken = m_mutex.tryLock(timeout);
    if (traced()) {
        if (taken)
            ++m_count;
        qDebug("<+> TryLocked(timeout) %p (%d), %s", static_cast<void*>(this), m_count, taken ? "True" : "false");
    }
    return taken;
}

void CMutex::unlock()
{
    if (traced()) {
        // Must come before the real unlock, since another thread may take the mutex and raise the
        // count right after it.
        --m_count;
        if (m_count > 0)
            qDebug("Gotcha!");
        qDebug("<-> Unlocked %p (%d)", static_cast<void*>(this), m_count);
    }
    m_mutex.unlock();
}
