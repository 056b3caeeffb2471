// A thread object that runs one task once after it is started, and the logical processor count.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "LMV.h"

class WorkerThread;

class LMV_API ThreadTask {
public:
    virtual void Run() = 0;
    WorkerThread* m_owner = nullptr;
};

class LMV_API WorkerThread {
public:
    explicit WorkerThread(bool startNow);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    ThreadTask* SetTask(ThreadTask* task);
    void Start();
    void CancelWork();
    void Exit();
    void WaitFinish();
    void WaitExit();
    int32_t Number() const { return m_number; }
    bool Started() const { return m_created; }

    static int32_t NumCores();
    // The processor-count lookup, with the two system queries given (for tests): the first one
    // that answers a positive count wins, else 1.
    static int32_t NumCoresFrom(long (*logical)(), long (*configured)());

    static std::atomic<int32_t> s_nums;

private:
    static void* Runner(void* self);
    void Run();
    void Join();

    std::atomic<bool> m_start{false};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_exit{false};
    std::atomic<bool> m_running{false};
    int32_t m_number = 0;
    pthread_t m_thread{};
    bool m_created = false;
    bool m_joined = false;
    ThreadTask* m_task = nullptr;
};

LMV_API void WaitIdle();
