// The C library's heap between photographs: what a small photograph freed stays resident for the
// next one, what a large one freed goes back to the kernel.
#include "BufferPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t MiB = size_t(1) << 20;

bool heapFiguresShow()
{
    const struct mallinfo2 before = mallinfo2();
    std::vector<uint8_t> probe(4 * MiB, 1);
    const struct mallinfo2 after = mallinfo2();
    return after.uordblks + after.hblkhd >= before.uordblks + before.hblkhd + probe.size();
}

// The share of the whole pages inside [p, p + bytes) that are resident; -1 when any is not mapped.
double residentShare(const void* p, size_t bytes)
{
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(p) + page - 1) / page * page;
    const uintptr_t to = (uintptr_t(p) + bytes) / page * page;
    if (to <= from)
        return 1.0;
    std::vector<unsigned char> in((to - from) / page);
    if (mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0)
        return -1.0;
    size_t resident = 0;
    for (unsigned char v : in)
        resident += v & 1;
    return double(resident) / double(in.size());
}

struct Freed {
    uint8_t* at;
    size_t bytes;
};

// Blocks of `each` bytes, `count` of them, written and freed with a block in use above them all
// (as the steps' tables are), so that only a trim can hand their pages back: one block more is
// made, and the highest of them stays in use.
std::vector<Freed> freedBlocks(size_t each, int count, void** pin)
{
    std::vector<Freed> blocks;
    for (int i = 0; i <= count; ++i) {
        auto* b = static_cast<uint8_t*>(std::malloc(each));
        if (!b)
            break;
        std::memset(b, 0x5a, each);
        blocks.push_back({b, each});
    }
    *pin = nullptr;
    if (blocks.size() != size_t(count) + 1)
        return {};
    auto highest = blocks.begin();
    for (auto it = blocks.begin(); it != blocks.end(); ++it)
        if (it->at > highest->at)
            highest = it;
    *pin = highest->at;
    blocks.erase(highest);
    for (const Freed& b : blocks)
        std::free(b.at);
    return blocks;
}

TEST(HeapKept, ASmallPhotographsFreedPagesStayForTheNextOne)
{
    if (!heapFiguresShow())
        GTEST_SKIP() << "the allocator gives no figures of its heap (a sanitizer's)";
    LmvTuneAllocator();
    // Five planes of 4 MiB, some 1 MP photograph's: under the mapping threshold, so they are the
    // heap's and stay resident after the trim between photographs.
    void* pin = nullptr;
    const std::vector<Freed> small = freedBlocks(4 * MiB, 5, &pin);
    ASSERT_EQ(small.size(), 5u);
    LmvKeepHeapForNext();
    LmvTrimAllocator();
    for (const Freed& b : small)
        EXPECT_GT(residentShare(b.at, b.bytes), 0.99) << "a freed plane of a small photograph was handed back";
    // Unasked (a save that ended before any photograph was decoded), the same pages go back.
    LmvTrimAllocator();
    for (const Freed& b : small)
        EXPECT_LT(residentShare(b.at, b.bytes), 0.01) << "freed pages kept without a small photograph";
    std::free(pin);
}

TEST(HeapKept, ALargePhotographsFreedPagesGoBackBetweenPhotographs)
{
    if (!heapFiguresShow())
        GTEST_SKIP() << "the allocator gives no figures of its heap (a sanitizer's)";
    LmvTuneAllocator();
    // 72 MiB in blocks of 6 MiB, each the heap's: more than it keeps free.
    void* pin = nullptr;
    const std::vector<Freed> large = freedBlocks(6 * MiB, 12, &pin);
    ASSERT_EQ(large.size(), 12u);
    for (const Freed& b : large)
        ASSERT_GE(residentShare(b.at, b.bytes), 0.0) << "a block under the threshold was a mapping of its own";
    LmvKeepHeapForNext();
    LmvTrimAllocator();
    for (const Freed& b : large)
        EXPECT_LT(residentShare(b.at, b.bytes), 0.01) << "a large photograph's freed block stayed resident";
    std::free(pin);
}

TEST(HeapKept, AfterAPhotographWithAPoolBlockTheHeapIsTrimmed)
{
    if (!heapFiguresShow())
        GTEST_SKIP() << "the allocator gives no figures of its heap (a sanitizer's)";
    LmvTuneAllocator();
    LmvTrimAllocator();  // what the tests before left
    // The same planes beside a frame of the pool (24 MiB, some 6 MP photograph's RGBA): the heap's
    // free pages would only add to the next photograph's peak.
    void* pin = nullptr;
    const std::vector<Freed> small = freedBlocks(4 * MiB, 5, &pin);
    ASSERT_EQ(small.size(), 5u);
    void* frame = LmvBufferTake(24 * MiB);
    ASSERT_NE(frame, nullptr);
    LmvBufferGive(frame, 24 * MiB);
    LmvKeepHeapForNext();
    LmvTrimAllocator();
    for (const Freed& b : small)
        EXPECT_LT(residentShare(b.at, b.bytes), 0.01) << "a freed plane stayed resident after a large photograph";
    // The next small photograph keeps its pages again.
    std::free(pin);
    const std::vector<Freed> next = freedBlocks(4 * MiB, 5, &pin);
    ASSERT_EQ(next.size(), 5u);
    LmvKeepHeapForNext();
    LmvTrimAllocator();
    for (const Freed& b : next)
        EXPECT_GT(residentShare(b.at, b.bytes), 0.99) << "a small photograph after a large one had its pages handed back";
    std::free(pin);
    LmvBufferDrop();
}

}  // namespace
