// A write or read of a JPEG, PNG, TIFF or BMP file that meets a failed allocation anywhere fails
// (or passes the failure on, or finds a way round it to the same result) and gives back all it
// took, files included: a batch that runs short of memory goes on through thousands of
// photographs in one process.
#include <gtest/gtest.h>

#include <malloc.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "Codecs.h"
#include "FailingAllocation.h"
#include "ImageIO.h"
#include "ProfileTestSupport.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

// The bytes the allocator has handed out and not had back.
size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

bool HeapFigures()
{
    const size_t before = HeapInUse();
    std::vector<uint8_t> probe(size_t(8) << 20, 1);
    return HeapInUse() >= before + probe.size();
}

size_t OpenFiles()
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

io::Image Picture()
{
    io::Image img;
    EXPECT_TRUE(img.allocate(16, 48, 3, 8));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width * 3; ++x)
            img.row(y)[x] = uint8_t(x * 13 + y * 7);
    return img;
}

// `use` with its n-th allocation refused (0: none is, they are counted); false when it failed,
// however it said so.
bool FailingAt(long n, const std::function<bool()>& use, std::string& error)
{
    seen = 0;
    failAt = n > 0 ? n : std::numeric_limits<long>::max();
    bool ok = false;
    try {
        ok = use();
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    failAt = 0;
    return ok;
}

// What a use gave: the file's bytes, or the pixels and the profile read.
using Result = std::vector<uint8_t>;

// Refuses each allocation of `use` in turn: each either fails it with a reason or leaves it the
// result it has without a refusal (a way round the allocation), leaves no file open and, done
// again and again, holds no more memory.
void EachAllocationRefused(const std::function<bool(std::string&, Result&)>& use)
{
    std::string error;
    Result expected, got;
    ASSERT_TRUE(FailingAt(0, [&] { return use(error, expected); }, error)) << error;
    const long made = seen;
    ASSERT_GT(made, 0);
    const bool heap = HeapFigures();
    for (long n = 1; n <= made; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << made << " refused");
        const size_t files = OpenFiles();
        error.clear();
        got.clear();
        // The first use also makes whatever is made once for good.
        if (FailingAt(n, [&] { return use(error, got); }, error))
            EXPECT_TRUE(got == expected);
        else
            EXPECT_NE(error, "");
        EXPECT_EQ(OpenFiles(), files);
        if (!heap)
            continue;
        const size_t start = HeapInUse();
        for (int i = 0; i < 30; ++i) {
            Result scratch;
            FailingAt(n, [&] { return use(error, scratch); }, error);
        }
        // A codec's state alone is over a kilobyte a use.
        EXPECT_LT(HeapInUse(), start + (size_t(16) << 10));
    }
}

using Writer = std::function<bool(const io::Image&, const io::WriteOptions&, std::string&, Result&)>;

template <typename Bytes, typename Write>
Writer Into(Write write)
{
    return [write](const io::Image& img, const io::WriteOptions& options, std::string& error, Result& result) {
        Bytes out;
        if (!write(img, options, out, error) || out.empty())
            return false;
        result.assign(out.begin(), out.end());
        return true;
    };
}

using Reader = std::function<bool(const std::string&, io::Image&, io::SourceInfo&, std::string&)>;

bool ReadWhole(const std::string& path, io::Image& out, io::SourceInfo& info, std::string& error)
{
    return io::readImage(path, out, info, error);
}

const struct {
    const char* name;
    io::FileType type;
    Writer write;
    Reader read;
} kTypes[] = {
    {"JPEG", io::FileType::Jpeg, Into<io::PixelBuffer>(io::detail::writeJpeg), ReadWhole},
    // A large frame's way, in three bands of the picture's 48 rows.
    {"JPEG in bands", io::FileType::Jpeg,
     Into<io::PixelBuffer>([](const io::Image& img, const io::WriteOptions& options, io::PixelBuffer& out,
                              std::string& error) { return io::detail::writeJpegInBands(img, options, 3, out, error); }),
     [](const std::string& path, io::Image& out, io::SourceInfo& info, std::string& error) {
         return io::detail::readJpegInBands(path, out, info, error, false, 3);
     }},
    {"PNG", io::FileType::Png, Into<std::vector<uint8_t>>(io::detail::writePng), ReadWhole},
    {"TIFF", io::FileType::Tiff, Into<std::vector<uint8_t>>(io::detail::writeTiff), ReadWhole},
    {"BMP", io::FileType::Bmp, Into<std::vector<uint8_t>>(io::detail::writeBmp), ReadWhole},
};

}  // namespace

TEST(FileAllocation, AWriteMeetingAFailedAllocationFailsOrGivesTheSameFileAndKeepsNoMemory)
{
    const io::Image img = Picture();
    for (const auto& t : kTypes) {
        SCOPED_TRACE(t.name);
        EachAllocationRefused(
            [&](std::string& error, Result& result) { return t.write(img, io::WriteOptions(), error, result); });
    }
}

// With a profile: its bytes are kept too.
TEST(FileAllocation, AReadMeetingAFailedAllocationLeavesNoFileOpenAndKeepsNoMemory)
{
    TempDir dir;
    const io::Image img = Picture();
    io::WriteOptions options;
    options.iccProfile = profiletest::ProfileFile("colord-AdobeRGB1998.icc");
    for (const auto& t : kTypes) {
        SCOPED_TRACE(t.name);
        const std::string path = dir / (std::string("profiled.") + t.name);
        std::string error;
        ASSERT_TRUE(io::writeImage(path, img, t.type, options, error)) << error;
        EachAllocationRefused([&](std::string& error, Result& result) {
            io::Image out;
            io::SourceInfo info;
            if (!t.read(path, out, info, error) || out.pixels.empty() || info.iccProfile.empty())
                return false;
            result.assign(out.pixels.begin(), out.pixels.end());
            result.insert(result.end(), info.iccProfile.begin(), info.iccProfile.end());
            return true;
        });
    }
}
