// The pool in a process that has not used it yet: nothing may be counted as kept before the
// first block comes back.
#include "BufferPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <sys/mman.h>

namespace {

bool mapped(const void* p, size_t bytes) { return msync(const_cast<void*>(p), bytes, MS_ASYNC) == 0; }

}  // namespace

// The process's first run of two blocks of one size keeps exactly twice that size: both blocks
// stay kept whole, and the next run takes them back as they were left. (No drop before it: a
// drop would start the pool's count afresh.)
TEST(BufferPoolFirstRun, TwoBlocksOfOneSizeAreKeptWhole)
{
    constexpr size_t kBlock = size_t(16) << 20;
    auto* a = static_cast<uint8_t*>(LmvBufferTake(kBlock));
    auto* b = static_cast<uint8_t*>(LmvBufferTake(kBlock));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::memset(a, 0x3c, kBlock);
    std::memset(b, 0xc3, kBlock);
    LmvBufferGive(a, kBlock);
    LmvBufferGive(b, kBlock);
    EXPECT_TRUE(mapped(a, kBlock)) << "the first block given back stays whole";
    EXPECT_TRUE(mapped(b, kBlock));
    auto* c = static_cast<uint8_t*>(LmvBufferTake(kBlock));
    auto* d = static_cast<uint8_t*>(LmvBufferTake(kBlock));
    ASSERT_NE(c, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE((c == a && d == b) || (c == b && d == a));
    EXPECT_EQ(a[kBlock - 1], 0x3c);
    EXPECT_EQ(b[kBlock - 1], 0xc3);
    LmvBufferGive(c, kBlock);
    LmvBufferGive(d, kBlock);
    LmvBufferDrop();
}
