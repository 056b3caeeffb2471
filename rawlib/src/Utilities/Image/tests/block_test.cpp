/*
 * Tests a lock made of kUnits units: a shared hold takes one unit, an exclusive hold takes the
 * whole set. BLockShare is driven directly to check its nesting counts, then BLocker, which holds
 * the lock for a scope, is used from several threads. The threaded tests check that writers
 * exclude everyone else and that no unit is lost.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "../../../../testsupport/ThreadState.h"
#include "Utilities/Image/BLock.h"

TEST(BLockShare, CountsUnitsOfNestedHolds)
{
    BLock lock;
    BLockShare share(&lock);
    // The return value counts holds of the requested kind, which is why the nested exclusive lock
    // also returns 1.
    EXPECT_EQ(share.lock(false), 1);
    EXPECT_EQ(lock.available(), BLock::kUnits - 1);
    EXPECT_EQ(share.lock(true), 1); // completes the set with the shared unit it holds
    EXPECT_EQ(lock.available(), 0);
    EXPECT_EQ(share.unlock(true), 0);
    // Ending the exclusive hold keeps the one unit that the outer shared hold still needs.
    EXPECT_EQ(lock.available(), BLock::kUnits - 1);
    EXPECT_EQ(share.unlock(false), 0);
    EXPECT_EQ(lock.available(), BLock::kUnits);

    EXPECT_EQ(share.lock(true), 1);
    EXPECT_EQ(share.lock(false), 1); // inside an exclusive hold: takes nothing
    EXPECT_EQ(lock.available(), 0);
    EXPECT_EQ(share.unlock(false), 0);
    EXPECT_EQ(lock.available(), 0);
    EXPECT_EQ(share.unlock(true), 0);
    EXPECT_EQ(lock.available(), BLock::kUnits);
}

TEST(BLockShareDeathTest, UnlockWithoutHoldEndsTheProcess)
{
    BLock lock;
    BLockShare share(&lock);
    // The statement runs in a child process, so the test survives the first death and can try the
    // second.
    EXPECT_DEATH(share.unlock(true), "Cannot unlock without the lock");
    EXPECT_DEATH(share.unlock(false), "Cannot unlock without the lock");
}

TEST(BLocker, ReadersShareAndWritersExclude)
{
    BLock lock;
    std::atomic<int> readers{0}, maxReaders{0}, writers{0};
    std::atomic<bool> overlap{false};
    int counter = 0; // guarded by the lock: written only under exclusive holds
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // In 200 rounds each thread writes 40 times, whatever its number, which gives the
                // 8 * 40 expected below.
                if ((i + t) % 5 == 0) {
                    BLocker w(&lock, true);
                    // Catches readers still inside as well as a second writer.
                    if (readers.load() != 0 || writers.fetch_add(1) != 0)
                        overlap = true;
                    ++counter;
                    writers.fetch_sub(1);
                } else {
                    BLocker r(&lock, false);
                    if (writers.load() != 0)
                        overlap = true;
                    const int n = readers.fetch_add(1) + 1;
                    int m = maxReaders.load();
                    while (n > m && !maxReaders.compare_exchange_weak(m, n)) {
                    }
                    // Gives other threads a chance to run while this reader is counted as inside.
                    std::this_thread::yield();
                    readers.fetch_sub(1);
                }
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(counter, 8 * 40);
    EXPECT_EQ(lock.available(), BLock::kUnits);
}

TEST(BLocker, WriterWaitsForBothReaders)
{
    BLock lock;
    std::atomic<bool> writerIn{false};
    std::atomic<pid_t> writerId{0};
    auto r1 = std::make_unique<BLocker>(&lock, false);
    auto r2 = std::make_unique<BLocker>(&lock, false); // two readers at once
    std::thread writer([&] {
        // The id is published before the lock is requested, because the main thread needs it to
        // watch this thread fall asleep.
        writerId = lmvtest::currentThreadId();
        BLocker w(&lock, true);
        writerIn = true;
    });
    // The writer is seen asleep on the lock (or got in).
    auto writerWaits = [&] {
        lmvtest::waitUntilWaiting(writerId, [&] { return writerIn.load(); });
        return !writerIn.load();
    };
    EXPECT_TRUE(writerWaits()) << "a writer got in beside two readers";
    // Destroying the BLocker returns its unit; one reader's unit is still missing from the
    // writer's set.
    r1.reset();
    EXPECT_TRUE(writerWaits()) << "a writer got in beside one reader";
    r2.reset();
    writer.join();
    EXPECT_TRUE(writerIn.load());
}
