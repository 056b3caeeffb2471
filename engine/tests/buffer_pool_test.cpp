#include "BufferPool.h"
#include "ImageIO.h"

#include <gtest/gtest.h>

#include "lmv/HugeBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

extern char end;  // the end of the program's data, where its heap begins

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

// A smaller request takes a piece of a kept block, as it was left, and the rest stays kept for
// the next one.
TEST_F(BufferPoolTest, ASmallerRequestTakesAPieceOfAKeptBlock)
{
    constexpr size_t kPiece = size_t(10) << 20;
    auto* a = static_cast<uint8_t*>(LmvBufferTake(kFrame));
    ASSERT_NE(a, nullptr);
    std::memset(a, 0x11, kFrame);
    LmvBufferGive(a, kFrame);
    auto* b = static_cast<uint8_t*>(LmvBufferTake(kPiece - 4096));
    auto* c = static_cast<uint8_t*>(LmvBufferTake(kFrame - kPiece));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(b, a);
    EXPECT_EQ(c, a + kPiece);
    EXPECT_EQ(c[0], 0x11);
    EXPECT_EQ(c[kFrame - kPiece - 1], 0x11);
    std::memset(b, 1, kPiece - 4096);
    std::memset(c, 2, kFrame - kPiece);
    EXPECT_EQ(b[kPiece - 4097], 1);  // the two pieces do not overlap
    LmvBufferGive(b, kPiece - 4096);
    LmvBufferGive(c, kFrame - kPiece);
}

// A larger request than any kept block gets the kept pages moved into its range (their bytes as
// they were) and fresh ones for the rest, all of it its own.
TEST_F(BufferPoolTest, ALargerRequestTakesTheKeptPagesAndFreshOnes)
{
    auto* a = static_cast<uint8_t*>(LmvBufferTake(kFrame));
    ASSERT_NE(a, nullptr);
    std::memset(a, 0x22, kFrame);
    LmvBufferGive(a, kFrame);
    auto* b = static_cast<uint8_t*>(LmvBufferTake(2 * kFrame));
    ASSERT_NE(b, nullptr);
    const size_t kept = static_cast<size_t>(std::count(b, b + 2 * kFrame, 0x22));
    EXPECT_EQ(kept, kFrame);
    std::memset(b, 3, 2 * kFrame);
    LmvBufferGive(b, 2 * kFrame);
    // What was kept is all in the block: nothing of it is left over to hand out again.
    auto* c = static_cast<uint8_t*>(LmvBufferTake(2 * kFrame));
    EXPECT_EQ(c, b);
    LmvBufferGive(c, 2 * kFrame);
}

// A frame a few rows larger than the last one still fits the last one's mapping (whole huge pages).
TEST_F(BufferPoolTest, AFrameSlightlyLargerTakesTheLastOnesBlock)
{
    const size_t smaller = kFrame - (size_t(1) << 20);
    void* a = LmvBufferTake(smaller);
    ASSERT_NE(a, nullptr);
    std::memset(a, 3, smaller);
    LmvBufferGive(a, smaller);
    auto* b = static_cast<uint8_t*>(LmvBufferTake(kFrame));
    EXPECT_EQ(b, a);
    std::memset(b, 4, kFrame);  // all of it is the block's own
    LmvBufferGive(b, kFrame);
}

// What lies idle is bounded: twice the largest block handed out, the longest unused going first.
TEST_F(BufferPoolTest, IdleBlocksAreBoundedByTwiceTheLargest)
{
    std::vector<uint8_t*> blocks;
    for (int i = 0; i < 4; ++i) {
        blocks.push_back(static_cast<uint8_t*>(LmvBufferTake(kFrame)));
        ASSERT_NE(blocks.back(), nullptr);
        blocks.back()[0] = uint8_t(i + 1);  // a freed block comes back as fresh zero pages
    }
    for (uint8_t* b : blocks)
        LmvBufferGive(b, kFrame);
    std::vector<int> kept;
    for (uint8_t*& b : blocks) {
        b = static_cast<uint8_t*>(LmvBufferTake(kFrame));
        ASSERT_NE(b, nullptr);
        if (b[0])
            kept.push_back(b[0]);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<int>{3, 4}));  // the two given back last
    for (uint8_t* b : blocks)
        LmvBufferGive(b, kFrame);
}

// The image layer's decoded frames come from the pool: the next photograph's frame is the last
// one's block, not fresh pages.
TEST_F(BufferPoolTest, ADecodedFrameTakesTheLastFramesBlock)
{
    using lmv::imageio::Image;
    {
        Image image;
        ASSERT_TRUE(image.allocate(3000, 2000, 4, 8, Image::Fill::None));
        image.pixels[0] = 0x77;  // fresh pages would read back as zero
    }
    {
        Image next;
        ASSERT_TRUE(next.allocate(3000, 2004, 4, 8, Image::Fill::None));
        EXPECT_EQ(next.pixels[0], 0x77);
        next.pixels[next.pixels.size() - 1] = 0x66;
    }
    Image zeroed;
    ASSERT_TRUE(zeroed.allocate(3000, 2004, 4, 8, Image::Fill::Zero));
    EXPECT_EQ(zeroed.pixels[0], 0);  // a zero fill still writes its zeros over a kept block
    EXPECT_EQ(zeroed.pixels[zeroed.pixels.size() - 1], 0);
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

// A large block the pool did not hand out (made the way its blocks are) goes back to the system
// whole when given to it, to the end of its last huge page; it is neither kept nor handed out.
TEST_F(BufferPoolTest, AForeignLargeBlockGivenBackIsUnmappedWhole)
{
    for (size_t bytes : {kSmallestKept, kSmallestKept + 1, size_t(10) << 20, kFrame + 4096}) {
        SCOPED_TRACE(bytes);
        const size_t length = lmv::mappedBlockLength(bytes);
        auto* a = static_cast<uint8_t*>(lmv::allocateBlock(bytes));
        ASSERT_NE(a, nullptr);
        std::memset(a, 0x21, length);
        LmvBufferGive(a, bytes);
        EXPECT_FALSE(mapped(a, 4096)) << "its start still mapped";
        EXPECT_FALSE(mapped(a + length - 4096, 4096)) << "its last page still mapped";
        auto* b = static_cast<uint8_t*>(LmvBufferTake(bytes));
        ASSERT_NE(b, nullptr);
        std::memset(b, 0x22, bytes);
        LmvBufferGive(b, bytes);
        LmvBufferDrop();
    }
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

// Two blocks are kept: a third given back releases the oldest to the system; half a frame is then
// a piece of a kept block, not fresh pages, and a drop releases all that is kept.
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
    auto* half = static_cast<uint8_t*>(LmvBufferTake(kFrame / 2));
    ASSERT_NE(half, nullptr);
    const auto within = [&](void* block) {
        const auto at = reinterpret_cast<uintptr_t>(half), from = reinterpret_cast<uintptr_t>(block);
        return at >= from && at < from + kFrame;
    };
    EXPECT_TRUE(within(blocks[1]) || within(blocks[2]));
    EXPECT_EQ(half[0], 7);  // kept pages, not cleared ones
    std::memset(half, 8, kFrame / 2);
    LmvBufferGive(half, kFrame / 2);
    LmvBufferDrop();
    EXPECT_FALSE(mapped(blocks[1], 4096));
    EXPECT_FALSE(mapped(blocks[2], 4096));
}

// The bytes the allocator has handed out and not had back.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

bool heapFiguresShow()
{
    const size_t before = heapInUse();
    std::vector<uint8_t> probe(size_t(4) << 20, 1);
    return heapInUse() >= before + probe.size();
}

// Each side of the smallest kept size gives its blocks back the way it made them: below it a block
// is the allocator's and goes back to it whole (nothing left in use, nothing unmapped that the
// allocator still owns); from it on a block is a mapping on a huge-page boundary, none of it the
// allocator's, kept when given back, its capacity whole huge pages.
TEST_F(BufferPoolTest, EachSideOfTheSmallestKeptSizeGivesItsBlocksBackItsOwnWay)
{
    if (!heapFiguresShow())
        GTEST_SKIP() << "the allocator gives no figures of its heap (a sanitizer's)";
    constexpr size_t MiB = size_t(1) << 20;
    // (From some hundred kilobytes on, the allocator's figures follow each block exactly.)
    for (size_t bytes : {size_t(256) << 10, lmv::kHugePage - 1, lmv::kHugePage, 4 * MiB - 1, 4 * MiB, 4 * MiB + 1,
                         kSmallestKept - 4096, kSmallestKept - 1}) {
        SCOPED_TRACE(bytes);
        const size_t before = heapInUse();
        auto* a = static_cast<uint8_t*>(LmvBufferTake(bytes));
        ASSERT_NE(a, nullptr);
        std::memset(a, 0x44, bytes);
        EXPECT_GE(heapInUse(), before + bytes) << "not the allocator's";
        LmvBufferGive(a, bytes);
        EXPECT_LT(heapInUse(), before + bytes / 2) << "not given back to the allocator";
        // The allocator's blocks still work around where it was.
        std::vector<uint8_t> next(bytes + 1, 0x55);
        EXPECT_EQ(next[bytes], 0x55);
    }
    struct Mapped {
        size_t bytes, capacity;
    };
    for (const Mapped& m : {Mapped{kSmallestKept, 8 * MiB}, Mapped{kSmallestKept + 1, 10 * MiB},
                            Mapped{10 * MiB - 1, 10 * MiB}, Mapped{10 * MiB, 10 * MiB}, Mapped{10 * MiB + 1, 12 * MiB}}) {
        SCOPED_TRACE(m.bytes);
        LmvBufferDrop();
        const size_t before = heapInUse();
        auto* a = static_cast<uint8_t*>(LmvBufferTake(m.bytes));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % lmv::kHugePage, 0u);
        EXPECT_LT(heapInUse(), before + 4096) << "the allocator's";
        std::memset(a, 0x66, m.capacity);  // its capacity is all its own
        LmvBufferGive(a, m.bytes);
        EXPECT_TRUE(mapped(a, m.capacity)) << "not kept";
        EXPECT_LT(heapInUse(), before + 4096);
        // All of its capacity comes back as one block, as it was left.
        auto* b = static_cast<uint8_t*>(LmvBufferTake(m.capacity));
        EXPECT_EQ(b, a);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b[m.capacity - 1], 0x66);
        LmvBufferGive(b, m.capacity);
    }
    // A size whose capacity in whole huge pages is beyond any address gets no block.
    for (size_t bytes : {SIZE_MAX, SIZE_MAX - lmv::kHugePage + 2})
        EXPECT_EQ(LmvBufferTake(bytes), nullptr) << bytes;
}

// The kept pages stop at twice the largest block handed out, to the page: exactly that much stays
// kept; beyond it the end of the block given back longest ago goes back to the system, its start
// stays kept and is handed out again.
TEST_F(BufferPoolTest, TheKeptPagesStopAtTwiceTheLargestBlock)
{
    constexpr size_t MiB = size_t(1) << 20;
    auto* a = static_cast<uint8_t*>(LmvBufferTake(10 * MiB));
    auto* b = static_cast<uint8_t*>(LmvBufferTake(10 * MiB));
    auto* c = static_cast<uint8_t*>(LmvBufferTake(8 * MiB));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    std::memset(a, 1, 10 * MiB);
    std::memset(b, 2, 10 * MiB);
    std::memset(c, 3, 8 * MiB);
    LmvBufferGive(a, 10 * MiB);
    LmvBufferGive(b, 10 * MiB);
    EXPECT_TRUE(mapped(a, 10 * MiB)) << "twice the largest is kept whole";
    EXPECT_TRUE(mapped(b, 10 * MiB));
    LmvBufferGive(c, 8 * MiB);
    EXPECT_TRUE(mapped(a, 2 * MiB)) << "the oldest block's start stays kept";
    EXPECT_FALSE(mapped(a + 2 * MiB, 4096));
    EXPECT_FALSE(mapped(a + 10 * MiB - 4096, 4096));
    EXPECT_TRUE(mapped(b, 10 * MiB));
    EXPECT_TRUE(mapped(c, 8 * MiB));
    // What is kept is handed out again as it was: the two whole blocks, then the start of the first.
    auto* d = static_cast<uint8_t*>(LmvBufferTake(10 * MiB));
    auto* e = static_cast<uint8_t*>(LmvBufferTake(8 * MiB));
    ASSERT_NE(d, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(d, b);
    EXPECT_EQ(e, c);
    auto* f = static_cast<uint8_t*>(LmvBufferTake(8 * MiB));  // the start of `a` and fresh pages
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(static_cast<size_t>(std::count(f, f + 8 * MiB, 1)), 2 * MiB);
    std::memset(f, 4, 8 * MiB);
    LmvBufferGive(d, 10 * MiB);
    LmvBufferGive(e, 8 * MiB);
    LmvBufferGive(f, 8 * MiB);
}

constexpr size_t kMiB = size_t(1) << 20;
constexpr size_t kTagPage = 4096;
constexpr uint64_t kTagMark = 0x6c6d76706f6f6c21ull;

// Marks each page of [p, p + bytes) with the address it is written at: a page the pool moves
// elsewhere still names where it was.
void tagPages(char* p, size_t bytes)
{
    for (size_t at = 0; at + 2 * sizeof(uint64_t) <= bytes; at += kTagPage) {
        auto* words = reinterpret_cast<uint64_t*>(p + at);
        words[0] = kTagMark;
        words[1] = reinterpret_cast<uintptr_t>(p + at);
    }
}

// The pages of [p, p + bytes) that do not carry their own address's mark.
size_t pagesNotTheirOwn(const char* p, size_t bytes)
{
    size_t wrong = 0;
    for (size_t at = 0; at + 2 * sizeof(uint64_t) <= bytes; at += kTagPage) {
        const auto* words = reinterpret_cast<const uint64_t*>(p + at);
        wrong += words[0] != kTagMark || words[1] != reinterpret_cast<uintptr_t>(p + at);
    }
    return wrong;
}

// The pages of [p, p + bytes), whatever is mapped there or not, that carry a mark of another
// address: pages moved there from elsewhere. (Read through the kernel, which refuses what cannot
// be read instead of faulting.)
size_t pagesMovedHere(const char* p, size_t bytes)
{
    size_t moved = 0;
    for (size_t at = 0; at < bytes; at += kTagPage) {
        uint64_t words[2] = {0, 0};
        iovec local{words, sizeof words};
        iovec remote{const_cast<char*>(p + at), sizeof words};
        if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == ssize_t(sizeof words))
            moved += words[0] == kTagMark && words[1] != reinterpret_cast<uintptr_t>(p + at);
    }
    return moved;
}

// A fresh block filled from several kept pieces takes of the last one only what the block still
// lacks: the pages it moves end at the block's own end, and the blocks still held keep theirs.
// (Two 16 MiB blocks given back and 10 MiB of each taken again leave two 6 MiB pieces; a 10 MiB
// block then needs all of one and part of the other.)
TEST_F(BufferPoolTest, PiecesMovedIntoAFreshBlockEndAtItsEnd)
{
    for (const size_t last : {10 * kMiB, 10 * kMiB - 4096, 8 * kMiB, 12 * kMiB}) {
        SCOPED_TRACE(last / 4096);
        LmvBufferDrop();
        auto* a = static_cast<char*>(LmvBufferTake(16 * kMiB));
        auto* b = static_cast<char*>(LmvBufferTake(16 * kMiB));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        tagPages(a, 16 * kMiB);
        tagPages(b, 16 * kMiB);
        LmvBufferGive(a, 16 * kMiB);
        LmvBufferGive(b, 16 * kMiB);
        auto* x = static_cast<char*>(LmvBufferTake(10 * kMiB));
        auto* y = static_cast<char*>(LmvBufferTake(10 * kMiB));
        ASSERT_NE(x, nullptr);
        ASSERT_NE(y, nullptr);
        tagPages(x, 10 * kMiB);
        tagPages(y, 10 * kMiB);
        auto* c = static_cast<char*>(LmvBufferTake(last));
        ASSERT_NE(c, nullptr);
        const size_t capacity = lmv::mappedBlockLength(last);
        ASSERT_TRUE(mapped(c, capacity));
        EXPECT_EQ(pagesMovedHere(c + capacity, 16 * kMiB), 0u) << "pages moved past the block's end";
        std::memset(c, 0x5c, capacity);  // all of it is the block's own
        EXPECT_EQ(pagesNotTheirOwn(x, 10 * kMiB), 0u);
        EXPECT_EQ(pagesNotTheirOwn(y, 10 * kMiB), 0u);
        LmvBufferGive(c, last);
        LmvBufferGive(x, 10 * kMiB);
        LmvBufferGive(y, 10 * kMiB);
    }
}

// A fresh block takes kept pieces whole, last given back first, and of the next only what it
// still lacks; that piece's rest stays kept where it was, for the next request that fits it.
// (Two 16 MiB blocks given back and a 24 MiB one asked for: all of the second and half of the
// first; an 8 MiB request then gets the first one's other half.)
TEST_F(BufferPoolTest, AFreshBlockTakesKeptPiecesWholeAndLeavesTheRestOfTheLastKept)
{
    auto* a = static_cast<char*>(LmvBufferTake(16 * kMiB));
    auto* b = static_cast<char*>(LmvBufferTake(16 * kMiB));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    tagPages(a, 16 * kMiB);
    tagPages(b, 16 * kMiB);
    LmvBufferGive(a, 16 * kMiB);
    LmvBufferGive(b, 16 * kMiB);
    auto* c = static_cast<char*>(LmvBufferTake(24 * kMiB));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(mapped(c, 24 * kMiB));
    EXPECT_EQ(pagesMovedHere(c, 24 * kMiB), 24 * kMiB / kTagPage) << "kept pages left unused";
    // b's pages first, then the front of a's.
    uint64_t first[2], middle[2];
    std::memcpy(first, c, sizeof first);
    std::memcpy(middle, c + 16 * kMiB, sizeof middle);
    EXPECT_EQ(first[1], reinterpret_cast<uintptr_t>(b));
    EXPECT_EQ(middle[1], reinterpret_cast<uintptr_t>(a));
    auto* d = static_cast<char*>(LmvBufferTake(8 * kMiB));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d, a + 8 * kMiB) << "the rest of the piece was not kept";
    EXPECT_EQ(pagesNotTheirOwn(d, 8 * kMiB), 0u);
    LmvBufferGive(c, 24 * kMiB);
    LmvBufferGive(d, 8 * kMiB);
}

// A kept piece is handed out only for a request it holds whole, at every size: one huge page
// short of a block is no block (the page is an eighth of the smallest kept blocks, and less than
// an eighth of the larger ones). The block handed out is all mapped, all its own.
TEST_F(BufferPoolTest, AKeptPieceShorterThanTheRequestIsNotHandedOut)
{
    for (const size_t bytes : {10 * kMiB, 16 * kMiB, 24 * kMiB, 32 * kMiB, 33 * kMiB, 40 * kMiB, 64 * kMiB}) {
        SCOPED_TRACE(bytes / kMiB);
        LmvBufferDrop();
        const size_t capacity = lmv::mappedBlockLength(bytes);
        auto* held = static_cast<char*>(LmvBufferTake(capacity - lmv::kHugePage));
        ASSERT_NE(held, nullptr);
        tagPages(held, capacity - lmv::kHugePage);
        LmvBufferGive(held, capacity - lmv::kHugePage);
        auto* b = static_cast<char*>(LmvBufferTake(bytes));
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(mapped(b, capacity)) << "a block shorter than asked";
        std::memset(b, 0x3b, capacity);
        tagPages(b, capacity);
        EXPECT_EQ(pagesNotTheirOwn(b, capacity), 0u);
        LmvBufferGive(b, bytes);
    }
}

// Threads take and give back blocks of several sizes at once, with drops between: each block is
// all its own while it is held (no page of it handed to another thread, none moved away), and
// the pool's books stay whole (run under ThreadSanitizer too).
TEST_F(BufferPoolTest, BlocksTakenAndGivenBackFromSeveralThreadsStayTheirOwn)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 60;
    const size_t sizes[] = {8 * kMiB, 10 * kMiB + 1, 12 * kMiB, 16 * kMiB, 6 * kMiB, 24 * kMiB - 4096};
    std::vector<size_t> wrong(kThreads, 0), missing(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const size_t first = sizes[size_t(t + round) % std::size(sizes)];
                const size_t second = sizes[size_t(t + 2 * round + 1) % std::size(sizes)];
                auto* a = static_cast<char*>(LmvBufferTake(first));
                auto* b = static_cast<char*>(LmvBufferTake(second));
                if (!a || !b) {
                    ++missing[size_t(t)];
                } else {
                    tagPages(a, first);
                    tagPages(b, second);
                    std::this_thread::yield();
                    wrong[size_t(t)] += pagesNotTheirOwn(a, first) + pagesNotTheirOwn(b, second);
                }
                LmvBufferGive(a, first);
                if (round % 7 == 3 && t == 0)
                    LmvBufferDrop();
                LmvBufferGive(b, second);
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[size_t(t)], 0u) << "thread " << t;
        EXPECT_EQ(missing[size_t(t)], 0u) << "thread " << t;
    }
    // What is kept afterwards is handed out whole again.
    for (const size_t bytes : sizes) {
        auto* a = static_cast<char*>(LmvBufferTake(bytes));
        ASSERT_NE(a, nullptr);
        std::memset(a, 1, bytes);
        LmvBufferGive(a, bytes);
    }
}

// One large photograph among smaller ones: once all its blocks are back, what is kept is what the
// smaller ones use (twice their largest block), the oldest pages going; while a run's blocks are
// out, nothing it may take again is given back, and a run of the same size keeps all.
TEST_F(BufferPoolTest, ALargeRunAmongSmallerOnesLeavesWhatTheSmallerOnesUse)
{
    constexpr size_t kLarge = 2 * kFrame;
    auto run = [](size_t bytes, uint8_t mark, std::vector<uint8_t*>& out) {
        out.clear();
        for (int i = 0; i < 2; ++i) {
            out.push_back(static_cast<uint8_t*>(LmvBufferTake(bytes)));
            ASSERT_NE(out.back(), nullptr);
            std::memset(out.back(), mark, bytes);
        }
    };
    std::vector<uint8_t*> small, large;
    run(kFrame, 1, small);
    LmvBufferGive(small[0], kFrame);
    LmvBufferGive(small[1], kFrame);
    run(kLarge, 2, large);
    LmvBufferGive(large[0], kLarge);
    EXPECT_TRUE(mapped(large[0], kLarge)) << "kept while the run's other block is out";
    LmvBufferGive(large[1], kLarge);
    EXPECT_FALSE(mapped(large[0], 4096)) << "the oldest pages beyond twice the smaller run go";
    EXPECT_FALSE(mapped(large[0] + kLarge - 4096, 4096));
    EXPECT_TRUE(mapped(large[1], kLarge)) << "twice the smaller run's largest block stays";
    // The next small run takes the kept pages as they were left, none fresh.
    run(kFrame, 3, small);
    EXPECT_TRUE(small[0] >= large[1] && small[0] < large[1] + kLarge);
    EXPECT_TRUE(small[1] >= large[1] && small[1] < large[1] + kLarge);
    LmvBufferGive(small[0], kFrame);
    LmvBufferGive(small[1], kFrame);
    // Two large runs in a row keep both large blocks.
    run(kLarge, 4, large);
    LmvBufferGive(large[0], kLarge);
    LmvBufferGive(large[1], kLarge);
    run(kLarge, 5, large);
    LmvBufferGive(large[0], kLarge);
    LmvBufferGive(large[1], kLarge);
    EXPECT_TRUE(mapped(large[0], kLarge));
    EXPECT_TRUE(mapped(large[1], kLarge));
}

// Whether, once tuned, blocks that threads made afterwards allocate come from the main arena, the
// program's heap (between the end of its data and the break), where every thread reuses what the
// others freed, rather than from arenas of their own mapped elsewhere; its findings go to stderr.
bool newThreadsShareTheMainArena()
{
    LmvTuneAllocator();
    LmvTuneAllocator();  // a second call changes nothing
    bool all = true;
    for (int i = 0; i < 4; ++i) {
        std::vector<void*> blocks(64, nullptr);
        std::thread worker([&] {
            for (void*& b : blocks)
                b = std::malloc(256);
        });
        worker.join();
        const auto* top = static_cast<const char*>(sbrk(0));
        for (void* b : blocks) {
            const auto* at = static_cast<const char*>(b);
            if (!b || at < &end || at >= top) {
                std::fprintf(stderr, "thread %d: a block at %p, the heap ends at %p\n", i, b, static_cast<const void*>(top));
                all = false;
            }
            std::free(b);
        }
    }
    return all;
}

// Left alone, every new thread gets an arena of its own, whose freed memory no other thread takes.
// Threads of a process keep the arenas they have, so the check runs in a process of its own.
TEST(AllocatorTuningDeathTest, ThreadsMadeAfterItShareTheMainArena)
{
    if (!heapFiguresShow())
        GTEST_SKIP() << "the allocator is not the C library's (a sanitizer's)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(newThreadsShareTheMainArena() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
