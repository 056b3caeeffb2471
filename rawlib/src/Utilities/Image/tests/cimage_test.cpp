// The compact image: geometry of both layouts, format tests and copies of the geometry, and
// the return of its buffer to the OpenCL manager.

#include "Utilities/Image/CImage.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <cstring>
#include <memory>

TEST(CImageTest, GeometryOfBothLayouts)
{
    struct Case {
        int width, height, channels, bytes;
        bool planar;
        int rowBytes, planeBytes, totalBytes;
    };
    // For the first row, 3 pixels * 2 bytes = 6 per row, 6 * 2 rows = 12 per plane and 36 for
    // three planes. In the interleaved layout a row holds all channels, 18 bytes, and planeBytes
    // is the step to the next channel, a single sample of 2 bytes.
    const Case cases[] = {
        {3, 2, 3, 2, true, 6, 12, 36},      // no border, no row alignment
        {3, 2, 3, 2, false, 18, 2, 36},
        {5, 7, 4, 4, true, 20, 140, 560},
        {5, 7, 4, 4, false, 80, 4, 560},
        {256, 256, 1, 1, true, 256, 65536, 65536},
        {256, 256, 1, 1, false, 256, 1, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.channels << "ch " << c.bytes
                                        << "B " << (c.planar ? "planar" : "interleaved"));
        CImage image(c.width, c.height, c.channels, c.bytes, c.planar, CLManager::Host);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.rowBytes, c.rowBytes);
        EXPECT_EQ(image.planeBytes, c.planeBytes);
        EXPECT_EQ(image.totalBytes, c.totalBytes);
        ASSERT_NE(image.buffer, nullptr);
        // The buffer may be larger than the image, as the manager can hand out one that was used
        // before.
        EXPECT_GE(image.buffer->size, unsigned(c.totalBytes));
        // Writes the full extent, so that a host pointer with less memory behind it has a chance
        // to show.
        std::memset(image.buffer->hostPointer, 0xA5, size_t(image.totalBytes));
    }
}

TEST(CImageTest, IsFormatComparesEveryFieldAndTheLocation)
{
    // Each refusal below changes a single argument, so a field left out of the comparison makes
    // one line fail.
    CImage image(40, 30, 3, 2, true, CLManager::Device);
    EXPECT_TRUE(image.isFormat(40, 30, 3, 2, true, CLManager::Device));
    EXPECT_FALSE(image.isFormat(41, 30, 3, 2, true, CLManager::Device));
    EXPECT_FALSE(image.isFormat(40, 31, 3, 2, true, CLManager::Device));
    EXPECT_FALSE(image.isFormat(40, 30, 4, 2, true, CLManager::Device));
    EXPECT_FALSE(image.isFormat(40, 30, 3, 4, true, CLManager::Device));
    EXPECT_FALSE(image.isFormat(40, 30, 3, 2, false, CLManager::Device));
    EXPECT_FALSE(image.isFormat(40, 30, 3, 2, true, CLManager::Host));
}

TEST(CImageTest, CreateCopiesTheGeometry)
{
    EXPECT_EQ(CImage::create(nullptr), nullptr);
    EXPECT_EQ(CImage::create(nullptr, CLManager::Host, 4), nullptr);

    CImage source(12, 9, 3, 2, false, CLManager::Device);
    std::unique_ptr<CImage> same(CImage::create(&source));
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->isFormat(12, 9, 3, 2, false, CLManager::Device));
    // Only the geometry is taken over; the new image has a buffer of its own.
    EXPECT_NE(same->buffer, source.buffer);

    // A depth of 0 keeps that of the source, while any location given replaces the source's.
    std::unique_ptr<CImage> keptDepth(CImage::create(&source, CLManager::Host, 0));
    EXPECT_TRUE(keptDepth->isFormat(12, 9, 3, 2, false, CLManager::Host));
    std::unique_ptr<CImage> floats(CImage::create(&source, CLManager::Host, 4));
    EXPECT_TRUE(floats->isFormat(12, 9, 3, 4, false, CLManager::Host));
    EXPECT_EQ(floats->rowBytes, 12 * 3 * 4);
    EXPECT_EQ(floats->totalBytes, 12 * 9 * 3 * 4);
}

TEST(CImageTest, DestructionGivesTheBufferBack)
{
    // Kept for comparing addresses only; it must not be dereferenced once the image is gone.
    CLBuffer* first = nullptr;
    {
        CImage image(8, 8, 3, 2, true, CLManager::Host);
        first = image.buffer;
    }
    // Created while the first buffer is free, so taking that one would show.
    CImage device(8, 8, 3, 2, true, CLManager::Device);
    EXPECT_NE(device.buffer, first);  // a buffer stays at its location
    // Needs 16 * 4 * 4 = 256 bytes, which fit into the returned 8 * 8 * 3 * 2 = 384, so reuse does
    // not depend on the same geometry.
    CImage again(16, 4, 1, 4, false, CLManager::Host);
    EXPECT_EQ(again.buffer, first);
}

LMV_XDG_SANDBOX_MAIN
