// Tearing the resource pools down at the end of a session: a worker that is still finishing a task
// reads its pool, so a pool is freed only once the scheduler has stopped and every worker has
// ended. The stop is final for the process, so this is a test program of its own; it sees which
// objects are freed through an operator delete of its own.
#include "WaitUntil.h"
#include "Tasks/ResourceManager.h"
#include "TestTasks.h"

#include <limits>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSemaphore>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

namespace {

// The objects watched, and whether each has been freed since it was watched.
std::atomic<void*> g_watched[2];
std::atomic<bool> g_freed[2];

void noteFreed(void* p)
{
    for (int i = 0; i < 2; ++i)
        if (p && g_watched[i].load() == p)
            g_freed[i].store(true);
}

void watch(void* a, void* b)
{
    g_watched[0] = a;
    g_watched[1] = b;
    g_freed[0] = false;
    g_freed[1] = false;
}

} // namespace

void operator delete(void* p) noexcept
{
    noteFreed(p);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    noteFreed(p);
    std::free(p);
}

TEST(ResourceTeardown, PoolsOutliveTheWorkersStillRunningAndAreFreedOnceTheyEnd)
{
    auto* session = new ResourceManager;
    TMResource* cpu = ResourceManager::cpu();
    TMResource* io = ResourceManager::io();
    ASSERT_NE(cpu, nullptr);
    QSemaphore entered, hold;
    FnTask busy(cpu, "busy", [&](FnTask&) {
        entered.release();
        hold.acquire();
    });
    busy.start();
    entered.acquire(1);

    // The session ends while a worker is inside its task: the pools are let go, not freed.
    TMMangler::instance()->requestStop();
    watch(cpu, io);
    delete session;
    EXPECT_EQ(ResourceManager::cpu(), nullptr);
    EXPECT_EQ(ResourceManager::io(), nullptr);
    EXPECT_FALSE(g_freed[0].load()) << "the processor pool, while its worker runs";
    EXPECT_FALSE(g_freed[1].load()) << "the disk pool, while a worker runs";
    hold.release();
    waitUntil([&] { return busy.done(); });
    EXPECT_TRUE(busy.done());
    EXPECT_TRUE(TMMangler::instance()->waitForWorkers(std::numeric_limits<int>::max()));

    // Every worker has ended: the pools of a later teardown are freed.
    auto* later = new ResourceManager;
    watch(ResourceManager::cpu(), ResourceManager::io());
    delete later;
    EXPECT_TRUE(g_freed[0].load());
    EXPECT_TRUE(g_freed[1].load());
}
