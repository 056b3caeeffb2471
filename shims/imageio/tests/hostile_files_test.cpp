// Small malformed files whose headers claim huge pictures, or that end inside a table: each is
// refused at once with a message naming the fault, before anything large is allocated. Flat
// pictures, the most compressible real files, still read.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ImageIO.h"

#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "MalformedFiles.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

using namespace malformed;

TEST(HostileFiles, AreRefusedWithTheirReason)
{
    const Bytes twoColours = {0, 0, 0, 0, 255, 255, 255, 0};
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"cut-in-colour-table.gif", gifCutInColourTable(), "not a readable GIF file"},
        {"huge.gif", hugeGif(65535, 65535), "more than the file can hold"},
        {"huge-frame.gif", [] { Bytes v = hugeGif(16, 16); v[6 + 7 + 6 + 5] = 0xFF; v[6 + 7 + 6 + 6] = 0xFF;
                                 v[6 + 7 + 6 + 7] = 0xFF; v[6 + 7 + 6 + 8] = 0xFF; return v; }(),
         "more than the file can hold"},
        {"huge.png", hugePng(32768, 32768), "more than the file can hold"},
        {"huge.jpg", jpegWithSize(65000, 65000), "more than the file can hold"},
        {"huge.bmp", bmp(30000, 30000, 24, 0, {}, 384), "truncated pixel data"},
        {"huge-rle.bmp", bmp(20000, 20000, 8, 1, twoColours, 900), "more than the file can hold"},
        {"lowest-height.bmp", bmp(4, INT32_MIN, 24, 0, {}, 48), "bad size"},
        {"no-width.bmp", bmp(0, 4, 24, 0, {}, 48), "bad size"},
        // libtiff calls its one strip's byte count bogus before any size is checked.
        {"huge.tif", tiff(40000, 40000, 8, 3, 2, 1, 1200), "\"StripByteCounts\" field"},
        {"huge-lzw-palette.tif", tiff(40000, 40000, 8, 1, 3, 5, 1200), "more than the file can hold"},
        {"huge-packbits-4bit.tif", tiff(60000, 60000, 4, 1, 1, 32773, 1200), "more than the file can hold"},
    };
    // A refused file is closed too: a batch goes on through thousands of them.
    auto openFiles = [] {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            (void)entry;
            ++n;
        }
        return n;
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / c.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        io::Image img;
        io::SourceInfo info;
        std::string error;
        const size_t before = openFiles();
        EXPECT_FALSE(io::readImage(dir / c.name, img, info, error));
        EXPECT_EQ(openFiles(), before) << "the refused file was left open";
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_TRUE(img.pixels.empty());
    }
}

// Every prefix of a GIF either reads or is refused with a message (the colour table cut was a crash).
TEST(HostileFiles, EveryPrefixOfAGifIsHandled)
{
    const Bytes whole = hugeGif(4, 4);
    TempDir dir;
    for (size_t n = 0; n <= whole.size(); ++n) {
        std::ofstream(dir / "p.gif", std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), std::streamsize(n));
        io::Image img;
        std::string error;
        if (!io::readImage(dir / "p.gif", img, error)) {
            EXPECT_FALSE(error.empty()) << n;
        }
    }
}

TEST(HostileFiles, FlatPicturesStillRead)
{
    // The most a real file compresses: one colour all over, at a size a camera makes.
    io::Image flat8, flat16;
    ASSERT_TRUE(flat8.allocate(2048, 1024, 3, 8));
    ASSERT_TRUE(flat16.allocate(2048, 1024, 3, 16));
    std::fill(flat8.pixels.begin(), flat8.pixels.end(), uint8_t(200));
    std::fill(flat16.pixels.begin(), flat16.pixels.end(), uint8_t(200));
    TempDir dir;
    const struct {
        const char* name;
        const io::Image* image;
        io::FileType type;
    } cases[] = {
        {"f.jpg", &flat8, io::FileType::Jpeg}, {"f.png", &flat8, io::FileType::Png},
        {"f16.png", &flat16, io::FileType::Png}, {"f.tif", &flat8, io::FileType::Tiff},
        {"f16.tif", &flat16, io::FileType::Tiff}, {"f.bmp", &flat8, io::FileType::Bmp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(io::writeImage(dir / c.name, *c.image, c.type, {}, error)) << error;
        io::Image back;
        ASSERT_TRUE(io::readImage(dir / c.name, back, error)) << error;
        EXPECT_EQ(back.width, 2048);
        EXPECT_EQ(back.height, 1024);
    }
}

}  // namespace

namespace {

// A 16 x 16 progressive JPEG of `total` scans (at most 1894), every one consistent with the scans
// before it: DC in one scan, each component's AC coefficients begun in one scan each, then
// refined a bit at a time, one coefficient a scan.
Bytes progressiveWithScans(int total)
{
    std::vector<jpeg_scan_info> script;
    const int first = 10;  // the lowest bit the first AC scans leave out
    script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int c = 0; c < 3; ++c)
        script.push_back({1, {c, 0, 0, 0}, 1, 63, 0, first});
    for (int bit = first; bit >= 1 && int(script.size()) < total; --bit)
        for (int c = 0; c < 3 && int(script.size()) < total; ++c)
            for (int k = 1; k <= 63 && int(script.size()) < total; ++k)
                script.push_back({1, {c, 0, 0, 0}, k, k, bit, bit - 1});
    EXPECT_EQ(int(script.size()), total);
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = c.image_height = 16;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    c.scan_info = script.data();
    c.num_scans = int(script.size());
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(16 * 3);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 48; ++x)
            row[size_t(x)] = (unsigned char)(x * 5 + y * 9);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    Bytes file(mem, mem + size);
    free(mem);
    jpeg_destroy_compress(&c);
    return file;
}

} // namespace

// Each scan passes over the whole picture: a file of thousands of tiny scans would take minutes.
TEST(HostileFiles, AProgressiveJpegOfMoreThanFiveHundredScansIsRefused)
{
    TempDir dir;
    for (const int total : {500, 501, 1800}) {
        SCOPED_TRACE(total);
        const Bytes bytes = progressiveWithScans(total);
        const std::string name = "scans-" + std::to_string(total) + ".jpg";
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        io::Image img;
        io::SourceInfo info;
        std::string error;
        const bool read = io::readImage(dir / name, img, info, error);
        if (total <= 500) {
            EXPECT_TRUE(read) << error;
            EXPECT_EQ(img.width, 16);
        } else {
            EXPECT_FALSE(read);
            EXPECT_NE(error.find("more than 500 scans"), std::string::npos) << error;
            EXPECT_NE(error.find(name), std::string::npos) << error;
        }
    }
}

namespace {

// A grey 8-bit PNG of `w` x `h` pixels, all of them 128.
bool WriteGreyPng(const std::string& path, uint32_t w, uint32_t h)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    // libpng's writer holds to its reader's limit unless told otherwise
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(w, 128);
    for (uint32_t y = 0; y < h; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace

// A PNG reads up to 2^20 pixels a side, as a BMP does (libpng alone stops at a million); past
// that it is refused with the reason.
TEST(HostileFiles, PngSidesUpToTwoToTheTwentiethRead)
{
    const uint32_t most = uint32_t(1) << 20;
    const struct {
        const char* name;
        uint32_t w, h;
        bool reads;
    } cases[] = {
        {"widest.png", most, 1, true},
        {"tallest.png", 1, most, true},
        {"wider.png", most + 1, 1, false},
        {"taller.png", 1, most + 1, false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteGreyPng(dir / c.name, c.w, c.h));
        io::Image img;
        io::SourceInfo info;
        std::string error;
        EXPECT_EQ(io::readImage(dir / c.name, img, info, error), c.reads) << error;
        if (c.reads) {
            EXPECT_EQ(img.width, int(c.w));
            EXPECT_EQ(img.height, int(c.h));
            EXPECT_EQ(int(img.row(int(c.h) - 1)[0]), 128);
        } else {
            EXPECT_NE(error.find("is not a readable PNG file"), std::string::npos) << error;
            EXPECT_TRUE(img.pixels.empty());
        }
    }
}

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

}  // namespace

// A one-bit PNG of 16384 x 16384 pixels is a small file whose picture takes 768 MiB: where memory
// is short (a limit of 384 MiB) its read fails with the reason, and the file is closed (a batch
// goes on through thousands).
TEST(HostileFiles, APngWhosePictureMemoryCannotHoldIsRefusedAndClosed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory takes no limit on the address space";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer's shadow memory takes no limit on the address space";
#endif
#endif
    TempDir dir;
    const std::string path = dir / "large.png";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
        png_init_io(png, f);
        png_set_IHDR(png, info, 16384, 16384, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_write_info(png, info);
        std::vector<png_byte> row(16384 / 8, 0);
        for (uint32_t y = 0; y < 16384; ++y) {
            row[(y * 7) % row.size()] = png_byte(y * 13);  // not one colour: more than the fewest bytes
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        ASSERT_EQ(std::fclose(f), 0);
    }
    const pid_t child = fork();
    if (child == 0) {
        const struct rlimit limit = {rlim_t(384) << 20, rlim_t(384) << 20};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(10);
        const size_t before = OpenFiles();
        for (int i = 0; i < 3; ++i) {
            io::Image img;
            io::SourceInfo info;
            std::string error;
            if (io::readImage(path, img, info, error))
                _exit(11);
            if (error != "'" + path + "': unsupported PNG layout or image too large")
                _exit(12);
            if (!img.pixels.empty())
                _exit(13);
        }
        _exit(OpenFiles() == before ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: read, 12: another reason, 13: pixels kept, 14: a file left open";
}
