// A serial work queue: operations run one at a time, in the order added, on a worker thread of
// the queue's own. Operations can be cancelled (a queued one is skipped, a running one sees the
// flag at its next checkpoint), and callers can wait until the queue has drained.
// When the system refuses the worker thread, the queue still takes operations: the next add
// tries to start a worker again, and until one runs, the caller that waits for the queue runs
// what is queued itself, in the same order, one at a time, with the same cancellation.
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
    // Whether a worker thread runs the queued operations, starting one if there is none yet
    // (false while the system refuses it: then only a wait runs them).
    bool ensureWorker();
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
    // Starts the worker if there is none; m_mutex is held.
    void startWorkerLocked();
    // Runs the first pending operation with `lock` (on m_mutex) released while it works.
    void runNextLocked(std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Operation>> m_pending;
    std::shared_ptr<Operation> m_running;
    bool m_stopping = false;
    bool m_hasWorker = false;
    std::thread m_worker;
};
