// Reading a TIFF file gives back everything the open took, when the file is read and when it is
// refused: a batch reads thousands of photographs in one process.
#include <gtest/gtest.h>

#include <malloc.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

// The bytes the allocator has handed out and not had back.
size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

}  // namespace

TEST(TiffReadMemory, RepeatedReadsAndRefusalsKeepNoMemory)
{
    {
        const size_t before = HeapInUse();
        std::vector<uint8_t> probe(size_t(8) << 20, 1);
        if (HeapInUse() < before + probe.size())
            GTEST_SKIP() << "the allocator gives no figures of its heap (a sanitizer's)";
    }
    TempDir dir;
    io::Image img;
    ASSERT_TRUE(img.allocate(8, 8, 3, 8));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width * 3; ++x)
            img.row(y)[x] = uint8_t(x * 13 + y * 7);
    const std::string good = dir / "small.tif";
    std::string error;
    ASSERT_TRUE(io::writeImage(good, img, io::FileType::Tiff, io::WriteOptions(), error)) << error;
    // A TIFF header whose first directory lies past the end: the open itself is refused.
    const std::string bad = dir / "header-only.tif";
    {
        std::ofstream f(bad, std::ios::binary);
        const unsigned char header[] = {'I', 'I', 42, 0, 0x00, 0x10, 0, 0};
        f.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    struct Case {
        const char* name;
        std::function<void()> use;
    } cases[] = {
        {"read", [&] {
             io::Image out;
             std::string e;
             EXPECT_TRUE(io::readImage(good, out, e)) << e;
         }},
        {"refused", [&] {
             io::Image out;
             std::string e;
             EXPECT_FALSE(io::readImage(bad, out, e));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.use();  // whatever is made once for good
        const size_t start = HeapInUse();
        for (int i = 0; i < 4000; ++i)
            c.use();
        // The smallest block kept a read is 32 bytes: 4000 of them are twice this.
        EXPECT_LT(HeapInUse(), start + (size_t(64) << 10));
    }
}
