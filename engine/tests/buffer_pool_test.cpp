#include "BufferPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

}  // namespace
