#include "BufferPool.h"

#include <gtest/gtest.h>

#include "lmv/HugeBlocks.h"

#include <cstdint>
#include <cstring>

#include <sys/mman.h>

namespace {

constexpr size_t kFrame = size_t(24) << 20;
// The smallest block the pool keeps: a 2048 x 1024 RGBA frame of bytes.
constexpr size_t kSmallestKept = size_t(2048) * 1024 * 4;

// Whether the pages of [p, p + bytes) are mapped in this process (a block that was unmapped is not).
bool mapped(const void* p, size_t bytes)
{
    return msync(const_cast<void*>(p), bytes, MS_ASYNC) == 0;
}

class BufferPoolTest : public ::testing::Test {
protected:
    void SetUp() override { LmvBufferDrop(); }
    void TearDown() override { LmvBufferDrop(); }
};

// A frame given back is the next frame of its size, as it was left.
TEST_F(BufferPoolTest, AFrameGivenBackIsTakenAgainUncleared)
{
    auto* a = static_cast<uint8_t*>(LmvBufferTake(kFrame));
    ASSERT_NE(a, nullptr);
    std::memset(a, 0x5a, kFrame);
    LmvBufferGive(a, kFrame);
    auto* b = static_cast<uint8_t*>(LmvBufferTake(kFrame - 4096));
    EXPECT_EQ(b, a);
    EXPECT_EQ(b[0], 0x5a);
    EXPECT_EQ(b[kFrame - 4097], 0x5a);
    LmvBufferGive(b, kFrame - 4096);
}

// A kept block serves requests up to its size and at most an eighth smaller; a request it cannot
// serve gets a block of its own, which is written whole without touching memory it does not own.
TEST_F(BufferPoolTest, AKeptBlockServesOnlyRequestsOfAboutItsSize)
{
    struct Case {
        size_t asked;
        bool same;
    } cases[] = {{kFrame, true}, {kFrame - kFrame / 9, true}, {kFrame - kFrame / 6, false}, {kFrame + 1, false}};
    for (const Case& c : cases) {
        void* a = LmvBufferTake(kFrame);
        ASSERT_NE(a, nullptr);
        LmvBufferGive(a, kFrame);
        auto* b = static_cast<uint8_t*>(LmvBufferTake(c.asked));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b == a, c.same) << c.asked;
        std::memset(b, 1, c.asked);
        LmvBufferGive(b, c.asked);
        LmvBufferDrop();
    }
}

// Small requests are the allocator's: nothing is kept for them.
TEST_F(BufferPoolTest, SmallBlocksAreNotKept)
{
    auto* a = static_cast<uint8_t*>(LmvBufferTake(1000));
    ASSERT_NE(a, nullptr);
    std::memset(a, 2, 1000);
    LmvBufferGive(a, 1000);
    LmvBufferGive(nullptr, kFrame);
    void* none = LmvBufferTake(0);
    EXPECT_NE(none, nullptr);
    LmvBufferGive(none, 0);
}

// Both sides of the smallest kept size: a block of exactly that size is a mapped one on a huge page
// boundary, kept when given back and served again; one byte less is the allocator's and never
// kept, so that the two kept blocks stay. Each is written whole and given back the way it came.
TEST_F(BufferPoolTest, TheSmallestKeptSizeIsKeptAndOneByteLessIsNot)
{
    auto* a = static_cast<uint8_t*>(LmvBufferTake(kSmallestKept));
    auto* b = static_cast<uint8_t*>(LmvBufferTake(kSmallestKept));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % lmv::kHugePage, 0u);
    std::memset(a, 0x11, kSmallestKept);
    std::memset(b, 0x22, kSmallestKept);
    LmvBufferGive(a, kSmallestKept);
    LmvBufferGive(b, kSmallestKept);
    // Smaller blocks come and go beside the kept ones without taking their places.
    for (size_t bytes : {kSmallestKept - 1, kSmallestKept / 2, size_t(4096)}) {
        auto* small = static_cast<uint8_t*>(LmvBufferTake(bytes));
        ASSERT_NE(small, nullptr);
        std::memset(small, 0x33, bytes);
        LmvBufferGive(small, bytes);
    }
    EXPECT_TRUE(mapped(a, kSmallestKept));
    EXPECT_TRUE(mapped(b, kSmallestKept));
    auto* c = static_cast<uint8_t*>(LmvBufferTake(kSmallestKept));
    auto* d = static_cast<uint8_t*>(LmvBufferTake(kSmallestKept));
    // Both kept blocks come back as they were left, the newest first or not.
    EXPECT_TRUE((c == a && d == b) || (c == b && d == a));
    ASSERT_NE(c, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(c[kSmallestKept - 1], c == a ? 0x11 : 0x22);
    LmvBufferGive(c, kSmallestKept);
    LmvBufferGive(d, kSmallestKept);
}

// Two blocks are kept: a third given back releases the oldest to the system, and a drop releases
// the rest. A block that serves no request goes before a fresh one is mapped.
TEST_F(BufferPoolTest, TwoBlocksAreKeptAndTheOthersGoBackToTheSystem)
{
    void* blocks[3];
    for (void*& p : blocks) {
        p = LmvBufferTake(kFrame);
        ASSERT_NE(p, nullptr);
        std::memset(p, 7, kFrame);
    }
    for (void* p : blocks)
        LmvBufferGive(p, kFrame);
    EXPECT_FALSE(mapped(blocks[0], kFrame));
    EXPECT_TRUE(mapped(blocks[1], kFrame));
    EXPECT_TRUE(mapped(blocks[2], kFrame));
    // None of the kept ones fits half a frame: they go, and the new block is its own.
    void* half = LmvBufferTake(kFrame / 2);
    ASSERT_NE(half, nullptr);
    // (The new block may lie where a released one was; only the first page of each is looked at,
    // which a new mapping placed from the top of the freed range leaves free.)
    const auto goneOrReused = [&](void* p) {
        const auto at = reinterpret_cast<uintptr_t>(p), from = reinterpret_cast<uintptr_t>(half);
        return !mapped(p, 4096) || (at >= from && at < from + lmv::mappedBlockLength(kFrame / 2));
    };
    EXPECT_TRUE(goneOrReused(blocks[1]));
    EXPECT_TRUE(goneOrReused(blocks[2]));
    std::memset(half, 8, kFrame / 2);
    LmvBufferGive(half, kFrame / 2);
    EXPECT_TRUE(mapped(half, kFrame / 2));
    LmvBufferDrop();
    EXPECT_FALSE(mapped(half, kFrame / 2));
}

// A kept block serves a request exactly an eighth smaller than itself, and not one byte less.
TEST_F(BufferPoolTest, AnEighthSmallerIsTheLastRequestAKeptBlockServes)
{
    const size_t capacity = size_t(18) << 20, fits = size_t(16) << 20;  // 18 - 16 = 16 / 8
    for (const auto& [asked, same] : {std::pair<size_t, bool>{fits, true}, {fits - 8, false}}) {
        void* a = LmvBufferTake(capacity);
        ASSERT_NE(a, nullptr);
        LmvBufferGive(a, capacity);
        void* b = LmvBufferTake(asked);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b == a, same) << asked;
        std::memset(b, 1, asked);
        LmvBufferGive(b, asked);
        LmvBufferDrop();
    }
}

}  // namespace
