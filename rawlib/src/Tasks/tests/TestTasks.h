#pragma once
// Small tasks for exercising the scheduler: each owns a wait list like an asset does.
#include "Tasks/TMMangler.h"

#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Keeps a resource for good: workers never end, and one that finished a task may still look at
// its resource's queue after the test is over, even while the process runs its exit handlers.
inline TMResource& keep(TMResource* r)
{
    static auto* s_kept = new std::vector<TMResource*>;
    s_kept->push_back(r);
    return *r;
}

// Records names in run order.
struct RunLog
{
    QMutex mutex;
    QStringList names;
    void add(const QString& n)
    {
        QMutexLocker l(&mutex);
        names << n;
    }
    QStringList get()
    {
        QMutexLocker l(&mutex);
        return names;
    }
};

class FnTask : public TmTask
{
public:
    FnTask(TMResource* r, QString name, std::function<void(FnTask&)> body = {})
        : m_list(this), m_resource(r), m_name(std::move(name)), m_body(std::move(body))
    {
    }
    TMResource* resource() const override { return m_resource; }
    int waitListPriority() override { return m_list.priority(); }
    QList<TMWaitList*> waitLists() override { return {&m_list}; }
    // A worker may still be finishing the last run when the test is done with the task.
    ~FnTask() override
    {
        for (int i = 0; i < 2000 && queues.load() != dequeues.load(); ++i)
            QThread::msleep(1);
    }
    void queued() override
    {
        m_list.setComplete(false);
        m_list.setError(0);
        ++queues;
    }
    void dequeued() override { ++dequeues; }
    TMReturnStatus run() override
    {
        ++runs;
        if (m_body)
            m_body(*this);
        if (m_override) {
            auto st = m_override(*this);
            if (st.status != -1)
                return st;
        }
        ++completions;
        m_list.lock()->lock();
        m_list.setError(m_error);
        return TMReturnStatus(TMReturnStatus::Done, &m_list);
    }
    // Queue afresh unless active, as an asset does in validate().
    void start()
    {
        QMutexLocker l(m_list.lock());
        if (!isActive() && !done())
            TMMangler::instance()->run(this, true);
    }
    bool done() const { return completions.load() > 0 && m_list.isComplete(); }

    TMWaitList m_list;
    TMResource* m_resource;
    QString m_name;
    std::function<void(FnTask&)> m_body;
    std::function<TMReturnStatus(FnTask&)> m_override;
    int m_error = 0;
    std::atomic<int> runs{0};
    std::atomic<int> completions{0};
    std::atomic<int> queues{0};
    std::atomic<int> dequeues{0};
};
