#pragma once
// The registry of running jobs. Jobs report their state with jobChanged from any thread; the
// progress panel hears of it, and of each job's end, on the GUI thread in posting order, and
// pauses and cancels jobs through the hub.

#include "Asset/AssetHub.h"
#include "Batch/WorkStatus.h"

#include <QMap>
#include <QMutex>

class Workie;

class WorkieHub
{
public:
    static WorkieHub* instance();

    // Both under the hub's lock; unregistering posts the job's removal notice, whether or not
    // it was registered.
    void doRegister(Workie* job);
    void doUnregister(Workie* job);
    // Posts a snapshot of the job's state; takes no lock, so the job's state calls run here.
    static void jobChanged(Workie* job);
    // Pauses or resumes a registered job, then wakes the batch controller in any case.
    void doPauseJob(int id, bool pause);
    // Cancels a registered job and reports its state; an unknown id changes nothing.
    void doCancelJob(int id);

    bool isRegistered(int id);

private:
    WorkieHub() = default;

    QMutex m_lock; // not recursive
    QMap<int, Workie*> m_jobs;
};

class NotifyWorkStatusChanged : public AssetNotification
{
public:
    // Posts a notice holding a copy of `status`; the object constructed stays empty.
    explicit NotifyWorkStatusChanged(const WorkStatus& status);
    void run() override;
    const WorkStatus& status() const { return m_status; }

private:
    NotifyWorkStatusChanged() = default;
    WorkStatus m_status;
};

class NotifyWorkieRemoved : public AssetNotification
{
public:
    explicit NotifyWorkieRemoved(int id) : m_id(id) {}
    void run() override;
    int id() const { return m_id; }

private:
    int m_id;
};
