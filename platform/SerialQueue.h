// A serial work queue: operations run one at a time, in the order added, on a worker thread of
// the queue's own. Operations can be cancelled (a queued one is skipped, a running one sees the
// flag at its next checkpoint), and callers can wait until the queue has drained.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class SerialQueue {
public:
    SerialQueue();
    // Cancels what is queued, waits for the running operation and stops the worker. Destroying
    // a queue from one of its own operations is a programming error: it aborts the program.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void addOperation(std::function<void()> work);
    void cancelAllOperations();
    void waitUntilAllOperationsAreFinished();
    int operationCount() const;

    // The queue whose worker is running the calling code, or null.
    static SerialQueue* currentQueue();
    // Whether the operation the calling code runs in has been cancelled (false outside a queue).
    static bool currentOperationIsCancelled();
    // Whether this queue's running operation has been cancelled.
    bool runningOperationIsCancelled() const;

private:
    struct Operation {
        std::function<void()> work;
        std::atomic<bool> cancelled{false};
    };
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Operation>> m_pending;
    std::shared_ptr<Operation> m_running;
    bool m_stopping = false;
    std::thread m_worker;
};
