// The pool's memory of its runs of requests across a drop of what it keeps.
#include "BufferPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <sys/mman.h>

namespace {

bool mapped(const void* p, size_t bytes) { return msync(const_cast<void*>(p), bytes, MS_ASYNC) == 0; }

}  // namespace

// A drop forgets the runs before it with the pages: the next run keeps a block of its own size
// whole, however small the blocks of the runs before the drop were.
TEST(BufferPoolRuns, ADropForgetsTheRunsBeforeIt)
{
    constexpr size_t kSmall = size_t(16) << 20, kLarge = size_t(64) << 20;
    LmvBufferDrop();
    for (int run = 0; run < 2; ++run) {
        void* b = LmvBufferTake(kSmall);
        ASSERT_NE(b, nullptr);
        LmvBufferGive(b, kSmall);
    }
    LmvBufferDrop();
    auto* a = static_cast<uint8_t*>(LmvBufferTake(kLarge));
    ASSERT_NE(a, nullptr);
    std::memset(a, 0x6b, kLarge);
    LmvBufferGive(a, kLarge);
    EXPECT_TRUE(mapped(a, kLarge)) << "the whole block stays kept";
    auto* b = static_cast<uint8_t*>(LmvBufferTake(kLarge));
    EXPECT_EQ(b, a);
    EXPECT_EQ(b[0], 0x6b);
    EXPECT_EQ(b[kLarge - 1], 0x6b);
    LmvBufferGive(b, kLarge);
    LmvBufferDrop();
}
