// Observes the order in which Qt's global thread pool starts tasks of neighbouring priorities:
// with one pool thread held busy, marker tasks at priorities around the one under test are
// queued with it, and the thread is released; each marker appends its priority to a list.
#pragma once

#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QThreadPool>

#include <functional>

class PoolOrder {
public:
    PoolOrder() : m_pool(QThreadPool::globalInstance()), m_threads(m_pool->maxThreadCount())
    {
        m_pool->waitForDone();
        m_pool->setMaxThreadCount(1);
        m_pool->start([this] {
            m_running.release();
            m_hold.acquire();
        });
        m_running.acquire();  // the one thread is busy from here on
    }
    ~PoolOrder()
    {
        release();
        m_pool->waitForDone();
        m_pool->setMaxThreadCount(m_threads);
    }
    void marker(int priority)
    {
        m_pool->start([this, priority] { append(QString::number(priority)); }, priority);
    }
    void append(const QString& what)
    {
        QMutexLocker locker(&m_lock);
        m_order << what;
    }
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_hold.release();
        }
    }
    QStringList order()
    {
        QMutexLocker locker(&m_lock);
        return m_order;
    }

private:
    QThreadPool* m_pool;
    int m_threads;
    QSemaphore m_running, m_hold;
    QMutex m_lock;
    QStringList m_order;
    bool m_released = false;
};
