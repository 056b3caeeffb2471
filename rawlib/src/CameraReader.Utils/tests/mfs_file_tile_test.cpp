// A memory file over a buffer: once closed it is no longer usable, and destroying an open one
// closes it first, so that its slot is freed.
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Utilities/Image/BufferedPointer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<IMemoryBufferPtr<unsigned char>> bytes()
{
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> b(createNewUint8Buffer());
    b->allocate(16, -1);
    b->seek(0);
    const unsigned char data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    b->copy(data, 16);
    b->seek(0);
    return b;
}

TEST(MfsFileTileLife, ClosedIsUnusableAndDestroyClosesFirst)
{
    auto buffer = bytes();
    {
        MfsFileTile t(*buffer, "r");
        ASSERT_TRUE(t.valid());
        unsigned char got[4] = {};
        EXPECT_EQ(t.read(got, 4), 4);
        EXPECT_EQ(got[3], 4);
        EXPECT_EQ(t.close(), 0);
        EXPECT_FALSE(t.valid());
        EXPECT_EQ(t.read(got, 4), -1);
        EXPECT_EQ(t.close(), -1) << "closed once";
        EXPECT_EQ(t.destroy(false), 0);
    }
    // Destroying a file that is still open closes it and frees it.
    for (int round = 0; round < 3; ++round) {
        MfsFileTile t(*buffer, "r");
        ASSERT_TRUE(t.valid()) << round;
        EXPECT_EQ(t.destroy(false), 0) << round;
        EXPECT_FALSE(t.valid());
    }
}

// A file destroyed once is done with: destroying it again, or its end, touches no other file,
// not the one that took its slot since.
TEST(MfsFileTileLife, ASecondDestroyLeavesTheFileInItsSlotAlone)
{
    auto buffer = bytes();
    auto first = std::make_unique<MfsFileTile>(*buffer, "r");
    ASSERT_TRUE(first->valid());
    EXPECT_EQ(first->destroy(false), 0);
    MfsFileTile second(*buffer, "r");
    ASSERT_TRUE(second.valid());
    EXPECT_EQ(first->destroy(false), 0);
    first.reset();
    ASSERT_TRUE(second.valid());
    EXPECT_EQ(second.size(), 16);
    unsigned char got[4] = {};
    ASSERT_EQ(second.read(got, 4), 4);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[3], 4);
}

} // namespace
