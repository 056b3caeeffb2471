// A photograph is read from its file once: the metadata's judgement after the decode reads the
// headers of a JPEG and passes over the pixel data of a TIFF, not the whole file a second time.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

// The bytes this process has read through read calls so far.
uint64_t bytesRead()
{
    std::ifstream f("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (f >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

uint64_t sizeOf(const std::string& path)
{
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    return uint64_t(f.tellg());
}

io::Image noise(int w, int h)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(w, h, 3, 8));
    uint32_t s = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) {
            s = s * 1664525u + 1013904223u;
            img.row(y)[x] = uint8_t(s >> 24);
        }
    return img;
}

}  // namespace

TEST(ReadOnce, TiffsAndJpegsAreReadFromTheirFileOnce)
{
    if (bytesRead() == 0)
        GTEST_SKIP() << "the system gives no figures of the bytes a process reads";
    TempDir dir;
    const io::Image img = noise(1600, 1200);
    const struct {
        const char* name;
        io::FileType type;
    } cases[] = {{"noise.tif", io::FileType::Tiff}, {"noise.jpg", io::FileType::Jpeg}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        io::WriteOptions options;
        options.jpegQuality = 100;
        options.metadata.orientation = 6;  // some EXIF data to judge
        options.metadata.software = "read once";
        std::string error;
        ASSERT_TRUE(io::writeImage(path, img, c.type, options, error)) << error;
        const uint64_t size = sizeOf(path);
        ASSERT_GT(size, uint64_t(1) << 20);
        io::Image back;
        io::SourceInfo info;
        const uint64_t before = bytesRead();
        ASSERT_TRUE(io::readImage(path, back, info, error)) << error;
        const uint64_t read = bytesRead() - before;
        // The decode reads the file (a JPEG's bands a little of it twice); a second whole read of
        // it would make at least twice its size.
        EXPECT_LT(read, 2 * size) << read << " bytes read of a file of " << size;
        if (c.type == io::FileType::Tiff) {
            EXPECT_LT(read, size + size / 8) << read << " bytes read of a file of " << size;
        }
        io::Metadata meta;
        ASSERT_TRUE(io::readMetadata(path, meta));
        EXPECT_EQ(meta.orientation, 6);
    }
}
