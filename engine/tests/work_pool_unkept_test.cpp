// The work pool of a process that never asked to keep threads (a library that may be unloaded):
// each piece's thread ends with its work, none is left waiting in the engine's code.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "WorkPool.h"

namespace {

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
