// A JPEG read meeting a failed allocation at any point: it fails with the reason or passes the
// failure on, and either way it leaves no file open (a batch run short of memory goes on
// through thousands of photographs).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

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
