// Worker launching and joining, and the worker-thread object.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "SimpleThread.h"
#include "WorkerThread.h"

namespace {

// The launch tests hand Work a Piece, which writes its value to a status slot and then adds to a
// shared atomic count, so joinAllWorkers can be checked against known statuses. The tests that
// give a WorkerThread a task use a CountTask, set before Start and read after WaitFinish.
struct Piece {
    int* status;
    int value;
    std::atomic<int>* ran;
};

void* Work(void* arg)
{
    auto* p = static_cast<Piece*>(arg);
    *p->status = p->value;
    ++*p->ran;
    return nullptr;
}

TEST(Workers, InlineRunsBeforeReturningAndJoinIgnoresStatuses)
{
    int status = 0;
    std::atomic<int> ran{0};
    Piece p{&status, 9, &ran};
    pthread_t handle{};
    EXPECT_EQ(launchWorker(Work, &p, &handle, false), 0);
    EXPECT_EQ(ran.load(), 1);
    // The slot holds 9 by now, yet the inline join gives 0.
    EXPECT_EQ(joinAllWorkers(&handle, &status, 1, false), 0);
}

TEST(Workers, JoinReturnsFirstNonZeroStatusInSlotOrder)
{
    int status[3] = {0, 0, 0};
    const int values[3] = {0, 5, 7};
    std::atomic<int> ran{0};
    std::vector<Piece> pieces;
    for (int i = 0; i < 3; ++i)
        pieces.push_back({&status[i], values[i], &ran});
    pthread_t handles[3];
    // Launching waits until the vector is full, since a later push_back could move the pieces a
    // running worker points to.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(launchWorker(Work, &pieces[size_t(i)], &handles[i], true), 0);
    // Slots hold 0, 5, 7: the result is 5 even if the third worker ends first.
    EXPECT_EQ(joinAllWorkers(handles, status, 3, true), 5);
    EXPECT_EQ(ran.load(), 3);
    // These handles are already joined, so a count of 0 must leave them alone.
    EXPECT_EQ(joinAllWorkers(handles, status, 0, true), 0);
}

TEST(Workers, APieceThatNeverStartedIsNotJoinedAndIsReported)
{
    int status[2] = {0, 0};
    std::atomic<int> ran{0};
    Piece p{&status[0], 0, &ran};
    pthread_t handles[2];
    ASSERT_EQ(launchWorker(Work, &p, &handles[0], true), 0);
    handles[1] = pthread_t();  // what a failed launch leaves in its slot
    // Both statuses are 0, so -2 can only come from the empty handle.
    EXPECT_EQ(joinAllWorkers(handles, status, 2, true), -2);
    EXPECT_EQ(ran.load(), 1);
}

struct CountTask : ThreadTask {
    std::atomic<int> runs{0};
    void Run() override { ++runs; }
};

TEST(WorkerThreadTest, RunsItsTaskOnceAfterStart)
{
    // Declared before the thread object, so it is destroyed after it.
    CountTask task;
    WorkerThread t(false);
    ASSERT_TRUE(t.Started());
    EXPECT_EQ(t.SetTask(&task), &task);
    EXPECT_EQ(task.m_owner, &t);
    t.Start();
    t.WaitFinish();
    EXPECT_EQ(task.runs.load(), 1);
}

TEST(WorkerThreadTest, CancelAndNullTaskRunNothing)
{
    CountTask task;
    {
        WorkerThread t(false);
        t.SetTask(&task);
        t.CancelWork();
        t.Start();
        t.WaitFinish();
    }
    EXPECT_EQ(task.runs.load(), 0);
    {
        WorkerThread t(false);
        t.SetTask(&task);
        // Setting null also clears the former task's owner.
        t.SetTask(nullptr);
        EXPECT_EQ(task.m_owner, nullptr);
        t.Start();
        t.WaitFinish();
    }
    EXPECT_EQ(task.runs.load(), 0);
}

TEST(WorkerThreadTest, WaitFinishAfterExitReturnsAtOnce)
{
    WorkerThread t(false);  // never started: waiting would block
    t.Exit();
    t.WaitFinish();
    t.WaitExit();
}

TEST(WorkerThreadTest, ConsecutiveNumbers)
{
    WorkerThread a(true), b(true);
    EXPECT_EQ(b.Number(), a.Number() + 1);
}

TEST(WorkerThreadTest, ProcessorCountFallsBack)
{
    EXPECT_EQ(WorkerThread::NumCoresFrom([] { return -1L; }, [] { return 6L; }), 6);
    EXPECT_EQ(WorkerThread::NumCoresFrom([] { return 3L; }, [] { return 6L; }), 3);
    // With no positive count from either source, the result is 1.
    EXPECT_EQ(WorkerThread::NumCoresFrom([] { return 0L; }, [] { return -1L; }), 1);
    EXPECT_GE(WorkerThread::NumCores(), 1);
}

}  // namespace
