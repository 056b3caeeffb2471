// Photographs whose image data is missing or unreadable are refused with the reason, whatever
// the layout that brought them; whole photographs in the same layouts decode as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DamagedPhotos.h"
#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

// The decode of every layout of a whole photograph, 3 and 4 samples: the pixels of libjpeg's own.
TEST(DamagedPhotos, WholeProgressiveAndRestartMarkedJpegsDecodeAsTheBaseline)
{
    TempDir dir;
    const damaged::Bytes baseline = damaged::rocket();
    const damaged::Rgb want = damaged::decode(baseline);
    ASSERT_EQ(want.width, 640);
    const struct {
        const char* name;
        damaged::Bytes bytes;
    } cases[] = {
        {"baseline.jpg", baseline},
        {"progressive.jpg", damaged::transcoded(baseline, true)},
        {"restarts.jpg", damaged::transcoded(baseline, false, 1)},
        {"progressive-restarts.jpg", damaged::transcoded(baseline, true, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.bytes.size(), 1000u);
        ASSERT_TRUE(damaged::writeFile(dir / c.name, c.bytes));
        for (bool rgba : {false, true}) {
            io::Image img;
            io::SourceInfo info;
            std::string error;
            io::ReadOptions options;
            options.jpegAsRgba = rgba;
            ASSERT_TRUE(io::readImage(dir / c.name, img, info, error, options)) << error;
            ASSERT_EQ(img.width, want.width);
            ASSERT_EQ(img.height, want.height);
            int wrong = 0;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x)
                    for (int k = 0; k < 3; ++k)
                        wrong += img.row(y)[size_t(x) * img.channels + k] != want.samples[(size_t(y) * 640 + x) * 3 + k];
            EXPECT_EQ(wrong, 0) << (rgba ? "rgba" : "rgb");
        }
    }
}

TEST(DamagedPhotos, JpegsWhoseImageDataIsMissingAreRefusedWithTheReason)
{
    TempDir dir;
    const damaged::Bytes baseline = damaged::rocket();
    const damaged::Bytes progressive = damaged::transcoded(baseline, true);
    const damaged::Bytes restarts = damaged::transcoded(baseline, false, 1);
    const std::string endsEarly = "is a damaged JPEG file: its image data end before the picture does";
    const struct {
        const char* name;
        damaged::Bytes bytes;
        std::string says;
    } cases[] = {
        {"tall.jpg", damaged::claimingRows(baseline, 30000), endsEarly + " (the header gives 640 x 30000 pixels)"},
        {"half.jpg", damaged::cutInHalf(baseline), endsEarly + " (the header gives 640 x 427 pixels)"},
        {"tall-progressive.jpg", damaged::claimingRows(progressive, 30000), endsEarly},
        {"half-progressive.jpg", damaged::cutInHalf(progressive), endsEarly},
        // Whole scans only, the later ones missing: no warning from the decoder.
        {"scans-missing.jpg", damaged::cutBeforeScan(progressive, 3), endsEarly},
        {"half-restarts.jpg", damaged::cutInHalf(restarts), endsEarly},
        {"interval-lost.jpg", damaged::withoutRestartInterval(restarts, 5),
         "is a damaged JPEG file: its image data are corrupt (a restart marker is missing)"},
        {"cut.jpg", damaged::Bytes(baseline.begin(), baseline.begin() + long(baseline.size() / 2)),
         "is a truncated JPEG file"},
        {"cut-in-header.jpg", damaged::Bytes(baseline.begin(), baseline.begin() + 300), "is a truncated JPEG file"},
        // Files cut past their first 64 KiB: what stands in for the missing end is the decoder's
        // to find, not the bytes last read. A progressive file reads every scan before its rows.
        {"no-end-marker.jpg", damaged::Bytes(baseline.begin(), baseline.end() - 2), "is a truncated JPEG file"},
        {"cut-late-progressive.jpg", damaged::Bytes(progressive.begin(), progressive.begin() + long(progressive.size() * 7 / 8)),
         "is a truncated JPEG file"},
        {"no-end-marker-progressive.jpg", damaged::Bytes(progressive.begin(), progressive.end() - 2),
         "is a truncated JPEG file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.bytes.size(), 100u);
        ASSERT_TRUE(damaged::writeFile(dir / c.name, c.bytes));
        for (bool rgba : {false, true}) {
            io::Image img;
            io::SourceInfo info;
            std::string error;
            io::ReadOptions options;
            options.jpegAsRgba = rgba;
            EXPECT_FALSE(io::readImage(dir / c.name, img, info, error, options));
            EXPECT_EQ(error.rfind("'" + (dir / c.name) + "' " + c.says, 0), 0u) << error;
            EXPECT_TRUE(img.pixels.empty());
        }
    }
}

// The layouts outside the direct path (tiles here) went on past a tile libtiff could not read.
TEST(DamagedPhotos, TiffsWithUnreadableTilesOrStripsAreRefusedWithTheReason)
{
    TempDir dir;
    const damaged::Rgb rgb = damaged::decode(damaged::rocket());
    ASSERT_EQ(rgb.height, 427);
    for (bool tiled : {true, false}) {
        SCOPED_TRACE(tiled ? "tiles" : "strips");
        const std::string whole = dir / (tiled ? "tiled.tif" : "strips.tif");
        const std::string bad = dir / (tiled ? "tiled-bad.tif" : "strips-bad.tif");
        ASSERT_TRUE(damaged::writeTiff(whole, rgb, tiled, {}));
        ASSERT_TRUE(damaged::writeTiff(bad, rgb, tiled, {3, 11, 12, 20, 33, 41}));
        io::Image img;
        std::string error;
        ASSERT_TRUE(io::readImage(whole, img, error)) << error;
        EXPECT_TRUE(std::equal(rgb.samples.begin(), rgb.samples.end(), img.pixels.begin()));
        EXPECT_FALSE(io::readImage(bad, img, error));
        EXPECT_EQ(error.rfind("'" + bad + "' is not a readable TIFF file: ", 0), 0u) << error;
        EXPECT_NE(error.find("LZWDecode: "), std::string::npos) << error;  // libtiff's reason
        EXPECT_TRUE(img.pixels.empty());
    }
}

}  // namespace
