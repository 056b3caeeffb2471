// Each band of a large JPEG's decode opens the file again: a photograph another program rewrites
// meanwhile (a new version of other dimensions, perhaps not yet written to its end) is refused as a
// file that changed while it was read, never as what its new bytes would say.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Codecs.h"
#include "ImageIO.h"
#include "JpegFileWriter.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

// While set, an opening of `g_original` from any thread but `g_reader` opens `g_replacement`
// instead: the file as the decode's other threads find it once it has been rewritten. No test can
// time a real rewrite between two openings; the program's own definitions of the openers are the
// ones its statically linked reader calls.
std::mutex g_lock;
std::string g_original, g_replacement;
std::thread::id g_reader;
std::atomic<int> g_redirected{0};

const char* seen(const char* path)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_original.empty() && g_original == path && std::this_thread::get_id() != g_reader) {
        ++g_redirected;
        return g_replacement.c_str();
    }
    return path;
}

using Opener = int (*)(const char*, int, ...);
int openThrough(const char* name, const char* path, int flags, va_list args)
{
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
    static std::atomic<Opener> real{nullptr};
    Opener open = real.load();
    if (!open) {
        open = reinterpret_cast<Opener>(dlsym(RTLD_NEXT, name));
        real = open;
    }
    return open(seen(path), flags, mode);
}

struct Rewritten {
    Rewritten(const std::string& original, const std::string& replacement)
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_original = original;
        g_replacement = replacement;
        g_reader = std::this_thread::get_id();
        g_redirected = 0;
    }
    ~Rewritten()
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_original.clear();
    }
};

}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openThrough("open", path, flags, args);
    va_end(args);
    return fd;
}
extern "C" int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openThrough("open64", path, flags, args);
    va_end(args);
    return fd;
}

namespace {

// A file coded by the library: restart markers in every row of blocks make each band's decoder
// read the file from its start.
std::string Encoded(const std::string& path, int width, int height)
{
    JpegFileWriter w(path, width, height, 3);
    jpeg_set_quality(&w.cinfo, 90, TRUE);
    w.cinfo.restart_in_rows = 1;
    w.writeRows([&](int y, uint8_t* row) {
        for (int x = 0; x < width * 3; ++x)
            row[size_t(x)] = uint8_t((x * 7 + y * 13 + (x / 24 + y / 40) * 60) & 0xFF);
    });
    return path;
}

void cut(const std::string& path, double share)
{
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, std::uintmax_t(double(size) * share));
}

}  // namespace

TEST(JpegBandReopen, AFileRewrittenWhileItsBandsAreReadIsRefusedAsChanged)
{
    TempDir dir;
    const std::string photo = Encoded(dir / "photo.jpg", 800, 600);
    struct Case {
        const char* what;
        int width, height;
        double kept;  // share of the new version's bytes written so far
    };
    const Case cases[] = {
        {"a new version of other dimensions", 640, 480, 1.0},
        {"a new version not yet written past its first rows", 640, 480, 0.2},
        {"a new version taller and written only to its middle", 800, 900, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string replacement = Encoded(dir / "new.jpg", c.width, c.height);
        if (c.kept < 1.0)
            cut(replacement, c.kept);
        for (const int bands : {2, 3}) {
            SCOPED_TRACE(testing::Message() << bands << " bands");
            io::Image image;
            io::SourceInfo info;
            std::string error;
            bool read;
            {
                const Rewritten rewritten(photo, replacement);
                read = io::detail::readJpegInBands(photo, image, info, error, false, bands);
            }
            ASSERT_GT(g_redirected.load(), 0) << "no band was read on a thread of its own";
            EXPECT_FALSE(read);
            EXPECT_EQ(error, "'" + photo + "' is not a readable JPEG file: the file changed while it was read");
            EXPECT_TRUE(image.pixels.empty());
        }
    }
    // Left alone, the same file reads in bands.
    io::Image image;
    io::SourceInfo info;
    std::string error;
    EXPECT_TRUE(io::detail::readJpegInBands(photo, image, info, error, false, 3)) << error;
    EXPECT_EQ(image.width, 800);
}
