// Runs a function on a Qt thread pool at a priority and returns a future of its result. A task
// whose token is set when a pool thread takes it up (or whose future was cancelled) never calls
// its function but still finishes its future, cancelled.
#pragma once

#include "CancellationToken.h"
#include "SanitizerHandoff.h"

#include <QFuture>
#include <QFutureInterface>
#include <QRunnable>
#include <QThreadPool>

#include <functional>
#include <utility>

namespace executor_detail {

template <typename T>
class ExecutorTaskBase : public QFutureInterface<T>, public QRunnable {
public:
    explicit ExecutorTaskBase(CancellationToken token) : m_token(std::move(token)) {}
    ~ExecutorTaskBase() override = default;
    void run() override
    {
        handoff::acquire(this);
        if (m_token.isCancelled())
            this->reportCanceled();
        else if (!this->isCanceled())
            runFunctor();
        handoff::release(handoff::stateOf(*this));  // what the function wrote, for whoever sees the end
        this->reportFinished();
    }
    virtual void runFunctor() = 0;

private:
    CancellationToken m_token;
};

template <typename T>
class ExecutorTask : public ExecutorTaskBase<T> {
public:
    ExecutorTask(std::function<T()> fn, CancellationToken token)
        : ExecutorTaskBase<T>(std::move(token)), m_fn(std::move(fn))
    {
    }
    void runFunctor() override { this->reportResult(m_fn()); }

private:
    std::function<T()> m_fn;
};

template <>
class ExecutorTask<void> : public ExecutorTaskBase<void> {
public:
    ExecutorTask(std::function<void()> fn, CancellationToken token)
        : ExecutorTaskBase<void>(std::move(token)), m_fn(std::move(fn))
    {
    }
    void runFunctor() override { m_fn(); }

private:
    std::function<void()> m_fn;
};

}  // namespace executor_detail

class Executor {
public:
    Executor() = delete;

    template <typename T>
    static QFuture<T> run(std::function<T()> fn)
    {
        return run<T>(QThreadPool::globalInstance(), 0, CancellationToken(), std::move(fn));
    }
    template <typename T>
    static QFuture<T> run(int priority, std::function<T()> fn)
    {
        return run<T>(QThreadPool::globalInstance(), priority, CancellationToken(), std::move(fn));
    }
    template <typename T>
    static QFuture<T> run(int priority, CancellationToken token, std::function<T()> fn)
    {
        return run<T>(QThreadPool::globalInstance(), priority, std::move(token), std::move(fn));
    }
    template <typename T>
    static QFuture<T> run(QThreadPool* pool, int priority, CancellationToken token, std::function<T()> fn)
    {
        auto* task = new executor_detail::ExecutorTask<T>(std::move(fn), std::move(token));
        task->setThreadPool(pool);
        task->setRunnable(task);
        QFuture<T> future = task->future();
        task->reportStarted();
        handoff::release(static_cast<executor_detail::ExecutorTaskBase<T>*>(task));
        pool->start(task, priority);  // the pool deletes the task after it has run
        return future;
    }
};
