#include "SerialQueue.h"

#include <cstdio>
#include <cstdlib>

namespace {
thread_local SerialQueue* t_currentQueue = nullptr;
}

SerialQueue::SerialQueue() : m_worker([this] { run(); }) {}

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
    m_worker.join();
}

void SerialQueue::addOperation(std::function<void()> work)
{
    auto op = std::make_shared<Operation>();
    op->work = std::move(work);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(std::move(op));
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
    m_changed.wait(lock, [this] { return m_pending.empty() && !m_running; });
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
        m_changed.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
        if (m_pending.empty())
            return;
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
}
