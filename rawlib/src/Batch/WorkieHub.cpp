/*
 * Keeps the registered jobs by id and passes requests and news between them and the progress
 * panel. Pause and cancel look a job up under the lock; changes go the other way, as notices sent
 * through AssetHub whose run() calls the panel.
 */
#include "Batch/WorkieHub.h"

#include "Batch/BatchControllerAsset.h"
#include "Batch/WorkProgressServices.h"
#include "Batch/Workie.h"

#include <QMutexLocker>

WorkieHub* WorkieHub::instance()
{
    static WorkieHub s_hub;
    return &s_hub;
}

void WorkieHub::doRegister(Workie* job)
{
    QMutexLocker lock(&m_lock);
    m_jobs.insert(job->id(), job);
}

void WorkieHub::doUnregister(Workie* job)
{
    QMutexLocker lock(&m_lock);
    m_jobs.remove(job->id());
    // Carries only the id, since the job itself is being destroyed.
    AssetHub::instance()->send(new NotifyWorkieRemoved(job->id()));
}

bool WorkieHub::isRegistered(int id)
{
    QMutexLocker lock(&m_lock);
    return m_jobs.contains(id);
}

void WorkieHub::jobChanged(Workie* job)
{
    // A full snapshot, so the notice needs nothing from the job when it runs. No lock is taken
    // here; doCancelJob calls this while holding it.
    WorkStatus status;
    status.id = job->id();
    status.name = job->name();
    status.description = job->description();
    status.currentJob = job->currentJob();
    status.currentItem = job->currentItem();
    status.remaining = job->remaining();
    status.completed = job->completed();
    status.totalJobs = job->totalJobs();
    status.isPaused = job->isPaused();
    status.isIdle = job->isIdle();
    status.isPausable = job->isPausable();
    status.isCancelable = job->isCancelable();
    status.isComplete = job->isComplete();
    status.isCancelled = job->isCancelled();
    NotifyWorkStatusChanged{status};
}

void WorkieHub::doPauseJob(int id, bool pause)
{
    QMutexLocker lock(&m_lock);
    // An unknown id changes no job, but the controller is told all the same.
    if (Workie* job = m_jobs.value(id, nullptr))
        job->setPaused(pause);
    // The controller looks at the queues again, paused or not.
    const AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
    if (!controller.isNull())
        controller->queueChanged();
}

void WorkieHub::doCancelJob(int id)
{
    QMutexLocker lock(&m_lock);
    Workie* job = m_jobs.value(id, nullptr);
    if (!job)
        return;
    job->cancel();
    jobChanged(job);
}

// The temporary made in jobChanged only triggers the sending: a second notice, built here on the
// heap, carries the status to run().
NotifyWorkStatusChanged::NotifyWorkStatusChanged(const WorkStatus& status)
{
    auto* n = new NotifyWorkStatusChanged;
    n->m_status = status;
    AssetHub::instance()->send(n);
}

void NotifyWorkStatusChanged::run()
{
    WorkProgressServices::jobChanged(m_status);
}

void NotifyWorkieRemoved::run()
{
    WorkProgressServices::jobRemoved(m_id);
}
