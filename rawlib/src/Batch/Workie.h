#pragma once
// The base of every long-running job of the library (batch queues, sidecar export, folder
// imports): a process-wide id, and the state the progress panel shows. A job is registered with
// the job hub from construction to destruction. A copy is a new job with a new id.

#include <QString>

#include <atomic>

class Workie
{
public:
    Workie();
    Workie(const Workie&);
    // Keeps its own id: ids name jobs, not their contents.
    Workie& operator=(const Workie&) { return *this; }
    virtual ~Workie();

    virtual QString name() = 0;
    virtual QString description() = 0;
    virtual QString currentJob() = 0;
    virtual QString currentItem() = 0;
    virtual int remaining() = 0;
    virtual int completed() = 0;
    virtual int totalJobs() = 0;
    virtual bool isPaused() = 0;
    // Both run with the job hub locked: they must not make or destroy a job nor pause or cancel
    // through the hub.
    virtual void setPaused(bool paused) = 0;
    virtual bool isIdle() = 0;
    virtual void cancel();
    virtual bool isPausable();
    virtual bool isCancelable();
    virtual bool isComplete() = 0;
    virtual bool isCancelled() = 0;

    int id() const { return m_id; }

private:
    static std::atomic<int> s_nextId;
    const int m_id;
};
