#include "SerialQueue.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace {
thread_local SerialQueue* t_currentQueue = nullptr;
}

SerialQueue::SerialQueue()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    startWorkerLocked();
}

void SerialQueue::startWorkerLocked()
{
    if (m_hasWorker)
        return;
    try {
        m_worker = std::thread([this] { run(); });
        m_hasWorker = true;
    } catch (const std::system_error&) {
        // Refused by a busy system: waits run the operations until a later add starts one.
    }
}

bool SerialQueue::ensureWorker()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    startWorkerLocked();
    return m_hasWorker;
}

SerialQueue::~SerialQueue()
{
    // From its own operation the queue would free the state its worker is still running on.
    if (t_currentQueue == this) {
        std::fputs("SerialQueue: destroyed from one of its own operations; refused\n", stderr);
        std::abort();
    }
    cancelAllOperations();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void SerialQueue::addOperation(std::function<void()> work)
{
    auto op = std::make_shared<Operation>();
    op->work = std::move(work);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(std::move(op));
        startWorkerLocked();
    }
    m_changed.notify_all();
}

void SerialQueue::cancelAllOperations()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& op : m_pending)
        op->cancelled = true;
    if (m_running)
        m_running->cancelled = true;
}

void SerialQueue::waitUntilAllOperationsAreFinished()
{
    // Waiting from inside the queue's own operation would never end.
    if (t_currentQueue == this)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return (m_pending.empty() || !m_hasWorker) && !m_running; });
        if (m_pending.empty())
            return;
        // No worker: the waiting caller runs the next operation as the worker would.
        SerialQueue* const outer = t_currentQueue;
        t_currentQueue = this;
        runNextLocked(lock);
        t_currentQueue = outer;
    }
}

int SerialQueue::operationCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_pending.size()) + (m_running ? 1 : 0);
}

SerialQueue* SerialQueue::currentQueue() { return t_currentQueue; }

bool SerialQueue::currentOperationIsCancelled()
{
    return t_currentQueue && t_currentQueue->runningOperationIsCancelled();
}

bool SerialQueue::runningOperationIsCancelled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running && m_running->cancelled;
}

void SerialQueue::run()
{
    t_currentQueue = this;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // A caller may still be running one it took before this worker started.
        m_changed.wait(lock, [this] { return m_stopping || (!m_pending.empty() && !m_running); });
        if (m_stopping && (m_pending.empty() || m_running))
            return;
        runNextLocked(lock);
    }
}

void SerialQueue::runNextLocked(std::unique_lock<std::mutex>& lock)
{
    m_running = std::move(m_pending.front());
    m_pending.pop_front();
    if (!m_running->cancelled) {
        std::function<void()> work = std::move(m_running->work);
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
    }
    m_running.reset();
    m_changed.notify_all();
}
