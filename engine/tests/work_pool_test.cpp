// The work pool: threads kept between steps, taken again, every piece run once.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "SimpleThread.h"
#include "WorkPool.h"
#include "refused_threads.h"

namespace {
// While set, an allocation of a megabyte or more fails, as when memory is short; or any at all.
std::atomic<bool> g_noLargeBlocks{false};
std::atomic<bool> g_noBlocks{false};
}  // namespace

bool lmvRefuseAllocation(size_t size)
{
    return g_noBlocks.load() || (g_noLargeBlocks.load() && size >= (size_t(1) << 20));
}

// Every form of new, the nothrow ones too: under a sanitizer its own would not ask the above.
#include "../../include/lmv/ReplacedAllocation.h"

namespace {

// The threads of pieces 1 .. count - 1, all of them running at once: each waits for the others.
std::set<std::thread::id> threadsOfJobs(int count)
{
    std::mutex lock;
    std::condition_variable arrived;
    int running = 0;
    std::set<std::thread::id> ids;
    LmvWorkJobs(count, [&](int i) {
        if (i == 0)
            return;  // the calling thread's
        std::unique_lock<std::mutex> guard(lock);
        ids.insert(std::this_thread::get_id());
        ++running;
        arrived.notify_all();
        arrived.wait(guard, [&] { return running == count - 1; });
    });
    return ids;
}

TEST(WorkPool, KeptThreadsWaitIdleAndAreTakenByTheNextStep)
{
    LmvWorkKeepThreads();
    const std::set<std::thread::id> first = threadsOfJobs(8);
    EXPECT_EQ(first.size(), 7u);
    // Each piece's thread is idle before its wait ends, and the next step takes those: no thread
    // is started for it (a started one would be idle too after it).
    const int idle = LmvWorkIdleThreads();
    EXPECT_GE(idle, 7);
    for (int step = 0; step < 5; ++step) {
        threadsOfJobs(8);
        EXPECT_EQ(LmvWorkIdleThreads(), idle) << "step " << step;
    }
}

TEST(WorkPool, EveryPieceRunsOnceAndIsDoneOnReturnNestedOrNot)
{
    LmvWorkKeepThreads();
    constexpr int kOuter = 6, kInner = 5;
    for (int round = 0; round < 20; ++round) {
        std::vector<std::atomic<int>> runs(kOuter * kInner);
        std::vector<int> values(kOuter * kInner, 0);
        LmvWorkJobs(kOuter, [&](int i) {
            // A piece that splits its own work: the pool's threads are busy with the outer pieces.
            LmvWorkJobs(kInner, [&](int j) {
                ++runs[size_t(i * kInner + j)];
                values[size_t(i * kInner + j)] = 1000 * round + i * kInner + j;
            });
        });
        for (int k = 0; k < kOuter * kInner; ++k) {
            EXPECT_EQ(runs[size_t(k)].load(), 1) << "piece " << k;
            EXPECT_EQ(values[size_t(k)], 1000 * round + k) << "piece " << k;
        }
    }
}

struct Band {
    int* status;
    int value;
    std::atomic<int>* ran;
};

void* BandWork(void* arg)
{
    auto* b = static_cast<Band*>(arg);
    *b->status = b->value;
    ++*b->ran;
    return nullptr;
}

TEST(WorkPool, LaunchedWorkersOnKeptThreadsJoinWithTheirStatuses)
{
    LmvWorkKeepThreads();
    for (int round = 0; round < 10; ++round) {
        int status[4] = {0, 0, 0, 0};
        const int values[4] = {0, 0, 3, 4};
        std::atomic<int> ran{0};
        std::vector<Band> bands;
        for (int i = 0; i < 4; ++i)
            bands.push_back({&status[i], values[i], &ran});
        pthread_t handles[4];
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(launchWorker(BandWork, &bands[size_t(i)], &handles[i], true), 0);
        EXPECT_EQ(joinAllWorkers(handles, status, 4, true), 3);
        EXPECT_EQ(ran.load(), 4);
        for (pthread_t& h : handles)
            EXPECT_TRUE(h == pthread_t()) << "a joined slot is cleared";
    }
}

// The threads each piece ran on, and how many times it ran.
struct Ran {
    std::vector<std::thread::id> on;
    std::vector<std::atomic<int>> times;
    explicit Ran(int count) : on(size_t(count)), times(size_t(count)) {}
    void operator()(int i)
    {
        on[size_t(i)] = std::this_thread::get_id();
        ++times[size_t(i)];
    }
};

TEST(WorkPool, APieceWhoseThreadCannotBeHadRunsOnTheCallingThread)
{
    if (!kThreadsCanBeRefused)
        GTEST_SKIP() << "a sanitizer's runtime starts the threads";
    for (bool keep : {false, true}) {
        if (keep)
            LmvWorkKeepThreads();
        threadsOfJobs(4);  // with keeping, idle threads that the refusal must hold
        constexpr int kCount = 6;
        Ran ran(kCount);
        void* ticket;
        {
            RefusedPoolThreads refused;
            ticket = LmvWorkStart([](void*) -> void* { return nullptr; }, nullptr);
            LmvWorkJobs(kCount, [&](int i) { ran(i); });
        }
        EXPECT_EQ(ticket, nullptr) << "a start without a thread gives no ticket";
        LmvWorkWait(ticket);  // a null ticket is nothing to wait for
        for (int i = 0; i < kCount; ++i) {
            EXPECT_EQ(ran.times[size_t(i)].load(), 1) << "piece " << i << (keep ? ", kept" : "");
            EXPECT_EQ(ran.on[size_t(i)], std::this_thread::get_id()) << "piece " << i << (keep ? ", kept" : "");
        }
    }
}

// A start that cannot have its ticket runs nothing and says so; the idle thread it would have
// taken stays idle for the next step, none is lost.
TEST(WorkPool, AStartWithoutRoomForItsTicketKeepsTheIdleThreadIdle)
{
    LmvWorkKeepThreads();
    threadsOfJobs(4);
    const int idle = LmvWorkIdleThreads();
    ASSERT_GE(idle, 3);
    std::atomic<bool> ran{false};
    auto work = [](void* flag) -> void* {
        static_cast<std::atomic<bool>*>(flag)->store(true);
        return nullptr;
    };
    g_noBlocks.store(true);
    void* ticket = LmvWorkStart(work, &ran);
    g_noBlocks.store(false);
    EXPECT_EQ(ticket, nullptr);
    LmvWorkWait(ticket);
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(LmvWorkIdleThreads(), idle);
    // The next step takes the kept threads, the one the start gave back among them.
    threadsOfJobs(idle + 1);
    EXPECT_EQ(LmvWorkIdleThreads(), idle);
}

TEST(WorkPool, PiecesWithoutRoomToBeHandedOutAllRunOnTheCallingThread)
{
    LmvWorkKeepThreads();
    // Enough pieces that their list takes a megabyte or more.
    constexpr int kCount = 1 << 17;
    Ran ran(kCount);
    g_noLargeBlocks.store(true);
    bool threw = false;
    try {
        LmvWorkJobs(kCount, [&](int i) { ran(i); });
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    g_noLargeBlocks.store(false);
    EXPECT_FALSE(threw);
    int wrong = 0;
    for (int i = 0; i < kCount; ++i)
        wrong += ran.times[size_t(i)].load() != 1 || ran.on[size_t(i)] != std::this_thread::get_id();
    EXPECT_EQ(wrong, 0) << "pieces not run once on the calling thread";
}

}  // namespace
