// A JPEG read meeting a failed allocation at any point: it fails with the reason or passes the
// failure on, and either way it leaves no file open (a batch run short of memory goes on
// through thousands of photographs).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include <unistd.h>

#include "Codecs.h"
#include "DamagedPhotos.h"
#include "ImageIO.h"

#include "FailingAllocation.h"

namespace io = lmv::imageio;

namespace {

size_t openFiles()
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

}  // namespace

TEST(JpegReadAllocation, AFailureAnywhereLeavesNoFileOpen)
{
    const std::string path = damaged::photo("rocket.jpg");
    for (const int bands : {0, 1}) {
        SCOPED_TRACE(bands);
        long n = 1;
        for (; n < 100000; ++n) {
            io::Image img;
            io::SourceInfo info;
            std::string error;
            const size_t before = openFiles();
            bool ok = false, threw = false;
            seen = 0;
            failAt = n;
            try {
                ok = io::detail::readJpegInBands(path, img, info, error, false, bands);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            const long reached = seen.load();
            failAt = 0;
            ASSERT_EQ(openFiles(), before) << "allocation " << n;
            if (reached < n) {  // the read ran to its end without meeting the failure
                EXPECT_TRUE(ok) << error;
                break;
            }
            // A failure met is said, passed on, or worked round: never a part of a photograph.
            if (ok) {
                EXPECT_EQ(img.width, 640) << "allocation " << n;
            } else if (!threw) {
                EXPECT_FALSE(error.empty()) << "allocation " << n;
            }
        }
        EXPECT_GT(n, 1);
    }
}

// A TIFF read meeting a failed allocation at any point: it fails with the reason or passes the
// failure on, or it gives the whole picture as written; never a part of one, and no file is left
// open. Plain rows (read straight) and RGBA ones (alpha kept) both.
TEST(TiffReadAllocation, AFailureAnywhereGivesTheWholePictureOrNone)
{
    char tmpl[] = "/tmp/lmv-read-alloc-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    for (const int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        io::Image picture;
        ASSERT_TRUE(picture.allocate(23, 7, channels, 8));
        for (size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i] = uint8_t(i * 13 + 5);
        const std::string path = dir + "/a.tif";
        std::string error;
        ASSERT_TRUE(io::writeImage(path, picture, io::FileType::Tiff, {}, error)) << error;
        long n = 1;
        for (; n < 100000; ++n) {
            io::Image img;
            io::SourceInfo info;
            const size_t before = openFiles();
            bool ok = false, threw = false;
            error.clear();
            seen = 0;
            failAt = n;
            try {
                ok = io::readImage(path, img, info, error);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            const long reached = seen.load();
            failAt = 0;
            ASSERT_EQ(openFiles(), before) << "allocation " << n;
            if (ok) {
                ASSERT_EQ(img.width, 23) << "allocation " << n;
                ASSERT_EQ(img.height, 7) << "allocation " << n;
                ASSERT_EQ(img.channels, channels) << "allocation " << n;
                for (int y = 0; y < 7; ++y)
                    ASSERT_EQ(0, std::memcmp(img.row(y), picture.row(y), size_t(23 * channels)))
                        << "row " << y << " at allocation " << n;
            } else if (!threw) {
                EXPECT_FALSE(error.empty()) << "allocation " << n;
            }
            if (reached < n) {  // the read ran to its end without meeting the failure
                EXPECT_TRUE(ok) << error;
                break;
            }
        }
        EXPECT_GT(n, 1);
        std::remove(path.c_str());
    }
    ::rmdir(tmpl);
}
