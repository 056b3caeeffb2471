// The work pool of a program that never asks it to keep threads (a library's host that may unload
// the engine): every piece's thread ends with its piece, none is left waiting in the engine's code.
// A program of its own: asking to keep threads cannot be taken back within a process.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "WorkPool.h"

namespace {

TEST(WorkPoolUnkept, EveryThreadEndsWithItsPieceAndNoneIsLeftIdle)
{
    constexpr int kCount = 6;
    for (int step = 0; step < 3; ++step) {
        // All pieces at once, so that each runs on a thread of its own and not on the caller's.
        std::mutex lock;
        std::condition_variable arrived;
        int running = 0;
        std::set<std::thread::id> ids;
        std::atomic<int> runs{0};
        LmvWorkJobs(kCount, [&](int i) {
            ++runs;
            if (i == 0)
                return;
            std::unique_lock<std::mutex> guard(lock);
            ids.insert(std::this_thread::get_id());
            ++running;
            arrived.notify_all();
            arrived.wait(guard, [&] { return running == kCount - 1; });
        });
        EXPECT_EQ(runs.load(), kCount) << "step " << step;
        EXPECT_EQ(ids.size(), size_t(kCount - 1)) << "step " << step;
        EXPECT_EQ(LmvWorkIdleThreads(), 0) << "a thread was kept at step " << step;
    }
    // A single start and its wait: the thread is joined, not kept.
    std::atomic<bool> ran{false};
    void* ticket = LmvWorkStart(
        [](void* flag) -> void* {
            static_cast<std::atomic<bool>*>(flag)->store(true);
            return nullptr;
        },
        &ran);
    ASSERT_NE(ticket, nullptr);
    LmvWorkWait(ticket);
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(LmvWorkIdleThreads(), 0);
}

void* addOne(void* p)
{
    static_cast<std::atomic<int>*>(p)->fetch_add(1);
    return nullptr;
}

TEST(WorkPoolUnkept, AThreadNotAskedToBeKeptIsNotLeftIdle)
{
    std::atomic<int> ran{0};
    for (int step = 0; step < 3; ++step) {
        void* tickets[4] = {};
        for (void*& t : tickets) {
            t = LmvWorkStart(&addOne, &ran);
            ASSERT_NE(t, nullptr);
        }
        for (void* t : tickets)
            LmvWorkWait(t);
        EXPECT_EQ(LmvWorkIdleThreads(), 0) << "step " << step;
    }
    EXPECT_EQ(ran.load(), 12);
}

TEST(WorkPoolUnkept, JobsRunEveryPieceAndKeepNoThread)
{
    std::atomic<int> seen[6] = {};
    LmvWorkJobs(6, [&](int i) { seen[i].fetch_add(1); });
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(seen[i].load(), 1) << "piece " << i;
    EXPECT_EQ(LmvWorkIdleThreads(), 0);
}

}  // namespace
