// A PNG write or read that meets a failed allocation anywhere fails (or passes the failure on)
// and gives back all it took, files included: a batch that runs short of memory goes on through
// thousands of photographs in one process.
#include <gtest/gtest.h>

#include <malloc.h>

#include <limits>
#include <new>
#include <string>
#include <vector>

#include "Codecs.h"
#include "FailingAllocation.h"
#include "ImageIO.h"

namespace io = lmv::imageio;

namespace {

// The bytes the allocator has handed out and not had back.
size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A write whose n-th allocation fails (0: none does, they are counted); false when it failed,
// however it said so.
bool WriteFailingAt(const io::Image& img, long n, std::string& error)
{
    std::vector<uint8_t> out;
    seen = 0;
    failAt = n > 0 ? n : std::numeric_limits<long>::max();
    bool ok = false;
    try {
        ok = io::detail::writePng(img, io::WriteOptions(), out, error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    failAt = 0;
    return ok && !out.empty();
}

}  // namespace

TEST(PngWriteMemory, AWriteThatMeetsAFailedAllocationFailsAndKeepsNoMemory)
{
    {
        const size_t before = HeapInUse();
        std::vector<uint8_t> probe(size_t(8) << 20, 1);
        if (HeapInUse() < before + probe.size())
            GTEST_SKIP() << "the allocator gives no figures of its heap (a sanitizer's)";
    }
    io::Image img;
    ASSERT_TRUE(img.allocate(16, 16, 3, 8));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width * 3; ++x)
            img.row(y)[x] = uint8_t(x * 13 + y * 7);
    std::string error;
    ASSERT_TRUE(WriteFailingAt(img, 0, error)) << error;
    const long made = seen;
    ASSERT_GT(made, 1);
    for (long n = 1; n <= made; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << made << " refused");
        error.clear();
        ASSERT_FALSE(WriteFailingAt(img, n, error));  // whatever is made once for good
        EXPECT_NE(error, "");
        const size_t start = HeapInUse();
        for (int i = 0; i < 300; ++i)
            WriteFailingAt(img, n, error);
        // libpng's state alone is over a kilobyte a write.
        EXPECT_LT(HeapInUse(), start + (size_t(64) << 10));
    }
}

#include <filesystem>

#include "ProfileTestSupport.h"
#include "TempDir.h"

namespace {

size_t OpenFiles()
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

// A read whose n-th allocation fails (0: none does, they are counted); false when it failed,
// however it said so.
bool ReadFailingAt(const std::string& path, long n, std::string& error)
{
    io::Image img;
    io::SourceInfo info;
    seen = 0;
    failAt = n > 0 ? n : std::numeric_limits<long>::max();
    bool ok = false;
    try {
        ok = io::readImage(path, img, info, error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    failAt = 0;
    return ok && !img.pixels.empty() && !info.iccProfile.empty();
}

}  // namespace

// A PNG read with a profile (its bytes are kept too) that meets a failed allocation anywhere:
// it fails with the reason or passes the failure on, and leaves no file open and no memory held.
TEST(PngReadMemory, AReadThatMeetsAFailedAllocationLeavesNoFileOpenAndKeepsNoMemory)
{
    TempDir dir;
    io::Image img;
    ASSERT_TRUE(img.allocate(16, 16, 3, 8));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width * 3; ++x)
            img.row(y)[x] = uint8_t(x * 11 + y * 5);
    io::WriteOptions options;
    options.iccProfile = profiletest::ProfileFile("colord-AdobeRGB1998.icc");
    const std::string path = dir / "profiled.png";
    std::string error;
    ASSERT_TRUE(io::writeImage(path, img, io::FileType::Png, options, error)) << error;
    ASSERT_TRUE(ReadFailingAt(path, 0, error)) << error;
    const long made = seen;
    ASSERT_GT(made, 1);
    const bool heapFigures = [] {
        const size_t before = HeapInUse();
        std::vector<uint8_t> probe(size_t(8) << 20, 1);
        return HeapInUse() >= before + probe.size();
    }();
    for (long n = 1; n <= made; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << made << " refused");
        const size_t files = OpenFiles();
        error.clear();
        EXPECT_FALSE(ReadFailingAt(path, n, error));
        EXPECT_NE(error, "");
        EXPECT_EQ(OpenFiles(), files);
        if (!heapFigures)
            continue;
        const size_t start = HeapInUse();
        for (int i = 0; i < 300; ++i)
            ReadFailingAt(path, n, error);
        EXPECT_LT(HeapInUse(), start + (size_t(64) << 10));
    }
}
