#include "BufferPool.h"
#include "ImageIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kFrame = size_t(24) << 20;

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

}  // namespace
