/*
 * Exercises a pool that hands out whole image buffers, cuts them into halves, quarters and eighths
 * for smaller requests, and turns to the heap when no piece fits. The first test reads the shared
 * instance; the others build pools of one to four buffers, so their counts start from a known
 * state. The usual course is to allocate, look at classes and free counts, give the blocks back
 * and expect whole buffers again, which would reveal a lost block or a missed merge.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Utilities/Image/BImagePool.h"

namespace {
constexpr unsigned kBuffer = 857472; // a 256-pixel tile with a border of 4
}

TEST(BImagePool, InstanceIsSizedFromTheTileAndBudget)
{
    BImagePool* pool = BImagePool::instance();
    EXPECT_EQ(pool->bufferSize, kBuffer);
    EXPECT_EQ(pool->blockSize, kBuffer + 1260);
    EXPECT_EQ(pool->bufferCount, 136u);
}

struct ClassCase {
    unsigned size;
    int expectedClass; // -1: plain heap block
};
class PoolClasses : public ::testing::TestWithParam<ClassCase> {};

TEST_P(PoolClasses, ChoosesTheSmallestPieceThatHolds)
{
    BImagePool pool(kBuffer, 2, false);
    const ClassCase k = GetParam();
    char* p = pool.allocate_p(k.size, nullptr);
    ASSERT_NE(p, nullptr);
    if (k.expectedClass < 0) {
        EXPECT_FALSE(pool.inArena(p));
        EXPECT_EQ(pool.directBlockCount(), 1u);
    } else {
        EXPECT_TRUE(pool.inArena(p));
        EXPECT_EQ(BImagePool::sizeClassOf(p), k.expectedClass);
    }
    pool.free_p(p);
    EXPECT_EQ(pool.directBlockCount(), 0u);
    EXPECT_EQ(pool.freeBufferCount(), 2u);
}

// Below a whole buffer, a request must be smaller than the nominal share: half of 857472 is
// 428736, so that size takes a whole buffer and 428735 a half. Likewise 107184 takes a quarter and
// 107183 an eighth. The lower limit is 53592 - 16384 = 37208; one byte less goes to the heap.
INSTANTIATE_TEST_SUITE_P(Table, PoolClasses,
                         ::testing::Values(ClassCase{kBuffer, 0}, ClassCase{kBuffer + 1, -1},
                                           ClassCase{kBuffer / 2, 0}, ClassCase{kBuffer / 2 - 1, 1},
                                           ClassCase{420279, 1}, ClassCase{kBuffer / 8, 2}, ClassCase{kBuffer / 8 - 1, 3},
                                           ClassCase{(kBuffer >> 4) - 16384, 3},
                                           ClassCase{(kBuffer >> 4) - 16385, -1}, ClassCase{0, -1}));

TEST(BImagePool, QuartersSplitAndMergeBack)
{
    BImagePool pool(kBuffer, 2, false);
    // 214268 bytes lie between an eighth (107184) and a quarter (214368). The first request halves
    // one buffer and then halves its lower half; the second takes the quarter left over.
    char* a = pool.allocate_p(kBuffer / 4 - 100, nullptr);
    char* b = pool.allocate_p(kBuffer / 4 - 100, nullptr);
    EXPECT_EQ(BImagePool::sizeClassOf(a), 2);
    EXPECT_EQ(BImagePool::sizeClassOf(b), 2);
    EXPECT_EQ(pool.freeBufferCount(), 1u);
    EXPECT_EQ(pool.freePieceCount(1), 1u); // the upper half
    EXPECT_EQ(pool.freePieceCount(2), 0u);
    EXPECT_LT(a, b); // lowest address first
    // The sibling quarter is still held by a, so b stays a loose piece. Freeing a then joins two
    // quarters to a half and two halves to a buffer.
    pool.free_p(b);
    EXPECT_EQ(pool.freePieceCount(2), 1u);
    pool.free_p(a);
    EXPECT_EQ(pool.freePieceCount(2), 0u);
    EXPECT_EQ(pool.freePieceCount(1), 0u);
    EXPECT_EQ(pool.freeBufferCount(), 2u);
}

TEST(BImagePool, WholeBuffersAreReusedLastInFirstOut)
{
    BImagePool pool(kBuffer, 3, false);
    char* a = pool.allocate_p(kBuffer, nullptr);
    char* b = pool.allocate_p(kBuffer, nullptr);
    EXPECT_GT(a, b); // the highest buffer goes first
    pool.free_p(a);
    EXPECT_EQ(pool.allocate_p(kBuffer, nullptr), a);
    pool.free_p(a);
    pool.free_p(b);
}

// A cut is possible while a whole buffer is free or a free piece of the class asked or a larger
// one (a lower class number) is left.
TEST(BImagePool, ACutIsAvailableWhileAFittingPieceIsFree)
{
    BImagePool pool(kBuffer, 1, false);
    for (int c = 1; c <= 3; ++c)
        EXPECT_TRUE(pool.is_cut_buffer_available(c)) << "a whole buffer: " << c;
    char* quarter = pool.allocate_p(kBuffer / 4 - 100, nullptr); // leaves a quarter and a half
    ASSERT_EQ(pool.freeBufferCount(), 0u);
    ASSERT_EQ(pool.freePieceCount(1), 1u);
    ASSERT_EQ(pool.freePieceCount(2), 1u);
    for (int c = 1; c <= 3; ++c)
        EXPECT_TRUE(pool.is_cut_buffer_available(c)) << c;
    char* half = pool.allocate_p(kBuffer / 2 - 100, nullptr); // takes the half
    ASSERT_EQ(pool.freePieceCount(1), 0u);
    EXPECT_FALSE(pool.is_cut_buffer_available(1)) << "only a quarter is left";
    EXPECT_TRUE(pool.is_cut_buffer_available(2));
    EXPECT_TRUE(pool.is_cut_buffer_available(3));
    char* other = pool.allocate_p(kBuffer / 4 - 100, nullptr); // the last quarter
    ASSERT_TRUE(pool.inArena(other));
    for (int c = 1; c <= 3; ++c)
        EXPECT_FALSE(pool.is_cut_buffer_available(c)) << "nothing left: " << c;
    // The quarter cut first is freed last, and until then the other pieces cannot become a whole
    // buffer.
    pool.free_p(other);
    pool.free_p(half);
    pool.free_p(quarter);
    EXPECT_EQ(pool.freeBufferCount(), 1u);
}

TEST(BImagePool, FullPoolFallsBackToTheHeap)
{
    BImagePool pool(kBuffer, 1, false);
    char* whole = pool.allocate_p(kBuffer, nullptr);
    std::vector<char*> extra;
    // By size these would be quarters, but the single buffer is handed out whole and cannot be
    // cut.
    for (int i = 0; i < 3; ++i)
        extra.push_back(pool.allocate_p(kBuffer / 4 - 10, nullptr));
    for (char* p : extra)
        EXPECT_FALSE(pool.inArena(p));
    EXPECT_EQ(pool.directBlockCount(), 3u);
    for (char* p : extra)
        pool.free_p(p);
    EXPECT_EQ(pool.directBlockCount(), 0u);
    pool.free_p(whole);
    EXPECT_EQ(pool.freeBufferCount(), 1u);
}

TEST(BImagePool, UnknownBlocksAreIgnored)
{
    BImagePool pool(kBuffer, 1, false);
    char local[64];
    // A stack array has no pool data around it, so free_p has to recognise its own blocks before
    // it relies on anything stored near the pointer.
    pool.free_p(local);
    pool.free_p(nullptr);
    EXPECT_EQ(pool.freeBufferCount(), 1u);
}

TEST(BImagePool, BlocksCanBeWrittenToTheirEnd)
{
    BImagePool pool(kBuffer, 2, false);
    // These sizes give a whole buffer, a half and two quarters, since 107184 is just too large for
    // an eighth.
    for (unsigned size : {kBuffer, kBuffer / 2 - 1, kBuffer / 4 - 1, kBuffer / 8}) {
        char* p = pool.allocate_p(size, nullptr);
        std::fill(p, p + size, char(0x5A));
        pool.free_p(p);
    }
    EXPECT_EQ(pool.freeBufferCount(), 2u);
}

TEST(BImagePool, ConcurrentUsersNeverShareABlock)
{
    BImagePool pool(kBuffer, 4, false);
    const unsigned sizes[] = {kBuffer, kBuffer / 2 - 1, kBuffer / 4 - 1, kBuffer / 8 - 1, kBuffer / 3};
    std::vector<std::thread> threads;
    std::atomic<int> corrupt{0};
    // Six threads compete for four buffers, so pieces are cut and merged while others are in use.
    // The index t is copied because the loop changes it; the captured references stay valid until
    // the joins below.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            unsigned state = unsigned(t) * 7919u + 1;
            for (int i = 0; i < 200; ++i) {
                // Fixed seeds repeat the same sizes per thread in each run. The index comes from
                // the upper bits because the low bits of such a generator have short periods.
                state = state * 1103515245u + 12345u;
                const unsigned size = sizes[(state >> 16) % 5];
                char* p = pool.allocate_p(size, nullptr);
                const char mark = char(t * 31 + i);
                // Sampling keeps the test quick: about 1685 bytes of a whole buffer. The last byte
                // is marked separately because the stride can miss it.
                for (unsigned k = 0; k < size; k += 509)
                    p[k] = mark;
                p[size - 1] = mark;
                std::this_thread::yield();
                for (unsigned k = 0; k < size; k += 509)
                    if (p[k] != mark)
                        ++corrupt;
                if (p[size - 1] != mark)
                    ++corrupt;
                pool.free_p(p);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(corrupt.load(), 0);
    EXPECT_EQ(pool.freeBufferCount(), 4u);
    EXPECT_EQ(pool.directBlockCount(), 0u);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(pool.freePieceCount(k), 0u);
}
