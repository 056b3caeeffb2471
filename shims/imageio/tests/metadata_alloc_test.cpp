// A metadata rewrite meeting a failed allocation at any point: it says so, or it gives the file
// a rewrite with nothing failing gives; a failure is never taken for the metadata written. (The
// source has Exif and IPTC, no XMP: exiv2 takes a failure inside its XMP parser for a packet it
// could not read, and goes on without it.)
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "Codecs.h"
#include "ImageIO.h"
#include "TempDir.h"

#include "FailingAllocation.h"

namespace io = lmv::imageio;

namespace {

io::Image Frame()
{
    io::Image img;
    EXPECT_TRUE(img.allocate(96, 64, 3, 8));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width * 3; ++x)
            img.row(y)[x] = uint8_t(x * 7 + y * 13);
    return img;
}

// Both ways a coded file's metadata are put in: the headers alone (a frame's buffer), and the
// whole file.
bool Rewrite(bool headersAlone, const std::vector<uint8_t>& coded, const io::MetadataCopy& copy,
             std::vector<uint8_t>& out, std::string& error)
{
    if (!headersAlone) {
        out = coded;
        return io::detail::writeMetadata(out, copy, 96, 64, error);
    }
    io::PixelBuffer file;
    file.resize(coded.size());
    std::copy(coded.begin(), coded.end(), file.begin());
    const bool ok = io::detail::writeMetadata(file, copy, 96, 64, error);
    out.assign(file.begin(), file.end());
    return ok;
}

TEST(MetadataAllocation, AFailureAnywhereIsSaidOrLeavesTheWholeRewrite)
{
    TempDir dir;
    const std::string source = dir.path + "/source.jpg";
    {
        std::FILE* in = std::fopen((std::string(LMV_TESTDATA_DIR) + "/photos/chelsea_orient6.jpg").c_str(), "rb");
        std::FILE* out = std::fopen(source.c_str(), "wb");
        ASSERT_TRUE(in && out);
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
            std::fwrite(buf, 1, n, out);
        std::fclose(in);
        std::fclose(out);
        auto image = Exiv2::ImageFactory::open(source);
        image->readMetadata();
        ASSERT_FALSE(image->exifData().empty());
        image->iptcData()["Iptc.Application2.Caption"] = "a cat on a sofa";
        image->writeMetadata();
    }
    io::MetadataCopy copy;
    copy.fromPath = source;
    copy.orientation = 3;
    copy.software = "Lumivant Omnis";
    io::PixelBuffer frameFile;
    std::string error;
    ASSERT_TRUE(io::detail::writeJpeg(Frame(), io::WriteOptions(), frameFile, error)) << error;
    const std::vector<uint8_t> coded(frameFile.begin(), frameFile.end());

    for (const bool headersAlone : {true, false}) {
        SCOPED_TRACE(headersAlone ? "the headers alone" : "the whole file");
        std::vector<uint8_t> clean;
        ASSERT_TRUE(Rewrite(headersAlone, coded, copy, clean, error)) << error;
        ASSERT_GT(clean.size(), coded.size());
        long reached = 0, said = 0;
        for (long n = 1; n < 200000; ++n) {
            std::vector<uint8_t> out;
            error.clear();
            bool ok = false, threw = false;
            seen = 0;
            failAt = n;
            try {
                ok = Rewrite(headersAlone, coded, copy, out, error);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            failAt = 0;
            const long made = seen.load();
            reached = n;
            if (made < n) {
                // No allocation failed: the rewrite ran whole.
                EXPECT_TRUE(ok) << error;
                break;
            }
            if (threw)
                continue;
            if (ok) {
                ASSERT_TRUE(out == clean) << "allocation " << n << " failed, yet the rewrite says it was made";
            } else {
                ASSERT_FALSE(error.empty()) << "allocation " << n;
                ASSERT_NE(error.find("cannot write the metadata"), std::string::npos) << error;
                ++said;
            }
        }
        EXPECT_LT(reached, 199999) << "the rewrite never ran to its end";
        EXPECT_GT(said, 0);
    }
}

}  // namespace
