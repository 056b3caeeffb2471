// Engine buffers from the heap and from a host's buffer procedures, and the block allocator.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "Allocator.h"
#include "BufferPool.h"
#include "Core.h"

namespace {

// A fake host buffer suite that records what the engine asks of it.
struct FakeHost {
    static FakeHost* current;
    bool refuse = false;
    bool lockFails = false;
    int64_t nextId = 41;
    std::map<int64_t, std::vector<unsigned char>> blocks;
    std::vector<int64_t> unlocked, freed;
    std::vector<int32_t> requested;

    static int16_t Allocate(int32_t size, int64_t* id)
    {
        current->requested.push_back(size);
        if (current->refuse)
            return -108;
        *id = current->nextId++;
        current->blocks[*id].resize(size_t(size));
        return 0;
    }
    static void* Lock(int64_t id, bool moveHigh)
    {
        EXPECT_TRUE(moveHigh);
        return current->lockFails ? nullptr : current->blocks[id].data();
    }
    static void Unlock(int64_t id) { current->unlocked.push_back(id); }
    static void Free(int64_t id)
    {
        current->freed.push_back(id);
        current->blocks.erase(id);
    }
};
FakeHost* FakeHost::current = nullptr;

struct HostBuffers : ::testing::Test {
    FakeHost host;
    LmvBufferProcs procs{FakeHost::Allocate, FakeHost::Lock, FakeHost::Unlock, FakeHost::Free};
    LmvFilterRecord record{&procs};
    void SetUp() override
    {
        FakeHost::current = &host;
        SetFilterRecord(&record);
    }
    void TearDown() override { SetFilterRecord(nullptr); }
};

TEST(HeapBuffers, ZeroBytesAndNull)
{
    unsigned char* p = AllocBuffer(0);
    DeallocBuffer(p);
    DeallocBuffer(nullptr);
    unsigned char* q = AllocBuffer(100);
    ASSERT_NE(q, nullptr);
    memset(q, 1, 100);
    DeallocBuffer(q);
}

TEST(HeapBuffers, ImpossibleSizeIsRefused)
{
    EXPECT_EQ(AllocBuffer(size_t(-1) / 2), nullptr);
}

TEST_F(HostBuffers, HeaderHoldsIdentifierAndSize)
{
    unsigned char* p = AllocBuffer(100);
    ASSERT_NE(p, nullptr);
    // 12 bytes of header, and up to 7 more to bring the buffer onto an 8-byte boundary.
    ASSERT_EQ(host.requested, std::vector<int32_t>{119});
    unsigned char* block = host.blocks[41].data();
    EXPECT_GE(p, block + 12);
    EXPECT_LE(p, block + 19);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 8);
    int64_t id;
    int32_t size;
    memcpy(&id, p - 12, 8);
    memcpy(&size, p - 4, 4);
    EXPECT_EQ(id, 41);
    EXPECT_EQ(size, 100);
    DeallocBuffer(p);
    EXPECT_EQ(host.unlocked, std::vector<int64_t>{41});
    EXPECT_EQ(host.freed, std::vector<int64_t>{41});
    DeallocBuffer(nullptr);
    EXPECT_EQ(host.freed.size(), 1u);
}

TEST_F(HostBuffers, RefusalsGiveNullAndLeaveNothingTaken)
{
    host.refuse = true;
    EXPECT_EQ(AllocBuffer(10), nullptr);
    host.refuse = false;
    host.lockFails = true;
    EXPECT_EQ(AllocBuffer(10), nullptr);
    EXPECT_TRUE(host.blocks.empty());
    // Sizes the host's 32-bit count cannot carry are refused before asking.
    host.lockFails = false;
    host.requested.clear();
    EXPECT_EQ(AllocBuffer(size_t(INT32_MAX)), nullptr);
    EXPECT_TRUE(host.requested.empty());
}

TEST_F(HostBuffers, AllocatorReleasesNewestFirstAndKeepsPersistent)
{
    void* persistent = nullptr;
    {
        Allocator a;
        EXPECT_NE(a.Allocate(8), nullptr);       // id 41
        EXPECT_NE(a.Allocate(8), nullptr);       // id 42
        persistent = a.AllocatePersist(8);       // id 43
        EXPECT_NE(a.Allocate(8), nullptr);       // id 44
        host.refuse = true;
        EXPECT_EQ(a.Allocate(8), nullptr);       // not remembered
        host.refuse = false;
        EXPECT_EQ(Allocator::Use(persistent), persistent);
    }
    EXPECT_EQ(host.freed, (std::vector<int64_t>{44, 42, 41}));
    ASSERT_NE(persistent, nullptr);
    DeallocBuffer(persistent);
    EXPECT_EQ(host.freed.back(), 43);
}

constexpr size_t kFrameBytes = size_t(24) << 20;

// Without a host, a frame-sized temporary buffer is a block of the pool: once the pass is over, the
// next frame-sized request takes the same pages as they were left, not fresh ones.
TEST(HeapBuffers, AFrameSizedTemporaryBufferGoesBackToThePool)
{
    LmvBufferDrop();
    void* first = nullptr;
    {
        Allocator a;
        first = a.Allocate(kFrameBytes);
        ASSERT_NE(first, nullptr);
        std::memset(first, 0x5a, kFrameBytes);
    }
    auto* again = static_cast<unsigned char*>(LmvBufferTake(kFrameBytes));
    EXPECT_EQ(again, first);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[kFrameBytes - 1], 0x5a);
    LmvBufferGive(again, kFrameBytes);
    LmvBufferDrop();
}

// A persistent frame-sized buffer is released by its user with DeallocBuffer: it stays the heap's.
TEST(HeapBuffers, AFrameSizedPersistentBufferIsTheHeaps)
{
    Allocator a;
    auto* p = static_cast<unsigned char*>(a.AllocatePersist(kFrameBytes));
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, kFrameBytes);
    DeallocBuffer(p);
}

// With a host, every buffer of a pass is the host's, a frame-sized one as well.
TEST_F(HostBuffers, AFrameSizedTemporaryBufferIsTheHosts)
{
    {
        Allocator a;
        ASSERT_NE(a.Allocate(kFrameBytes), nullptr);  // id 41
        ASSERT_NE(a.Allocate(16), nullptr);           // id 42
    }
    ASSERT_EQ(host.requested.size(), 2u);
    EXPECT_GE(size_t(host.requested[0]), kFrameBytes);
    EXPECT_EQ(host.freed, (std::vector<int64_t>{42, 41}));
}

}  // namespace
