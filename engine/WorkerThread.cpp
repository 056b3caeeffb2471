/*
 * Runs one task at most once on a thread that is created in the constructor and yields in a loop
 * until the start flag is set. A done or exit flag raised before then skips the task. The task
 * pointer is not atomic, so the task is to be set before the start.
 */
#include "WorkerThread.h"

#include <sched.h>
#include <unistd.h>

std::atomic<int32_t> WorkerThread::s_nums{0};

WorkerThread::WorkerThread(bool startNow)
{
    m_number = s_nums.fetch_add(1);
    m_start = startNow;
    m_created = pthread_create(&m_thread, nullptr, &WorkerThread::Runner, this) == 0;
    // Without a thread there is nothing to wait for; the task simply never runs.
    m_joined = !m_created;
}

WorkerThread::~WorkerThread()
{
    // The start flag goes up last, so a thread still held in its loop wakes to find exit set and
    // skips its task; without it the join would never return.
    m_exit = true;
    m_done = true;
    m_start = true;
    Join();
}

void WorkerThread::Join()
{
    if (!m_joined) {
        pthread_join(m_thread, nullptr);
        m_joined = true;
    }
}

ThreadTask* WorkerThread::SetTask(ThreadTask* task)
{
    // Writes to the previous task, which must therefore still exist.
    if (m_task)
        m_task->m_owner = nullptr;
    if (task)
        task->m_owner = this;
    m_task = task;
    return task;
}

void WorkerThread::Start() { m_start = true; }
void WorkerThread::CancelWork() { m_done = true; }
void WorkerThread::Exit()
{
    m_done = true;
    m_exit = true;
}

void WorkerThread::WaitFinish()
{
    // After Exit this returns without joining; WaitExit does join.
    if (m_exit)
        return;
    Join();
}

void WorkerThread::WaitExit()
{
    Exit();
    Start();
    Join();
}

void* WorkerThread::Runner(void* self)
{
    static_cast<WorkerThread*>(self)->Run();
    return nullptr;
}

void WorkerThread::Run()
{
    while (!m_start)
        sched_yield();
    m_running = true;
    while (!m_done && !m_exit) {
        if (m_task)
            m_task->Run();
        m_done = true;
    }
}

int32_t WorkerThread::NumCoresFrom(long (*logical)(), long (*configured)())
{
    long n = logical ? logical() : -1;
    if (n > 0)
        return int32_t(n);
    n = configured ? configured() : -1;
    if (n > 0)
        return int32_t(n);
    return 1;
}

int32_t WorkerThread::NumCores()
{
    return NumCoresFrom([] { return sysconf(_SC_NPROCESSORS_ONLN); }, [] { return sysconf(_SC_NPROCESSORS_CONF); });
}

void WaitIdle() {}
