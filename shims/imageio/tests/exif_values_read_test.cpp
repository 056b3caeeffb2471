// The EXIF values readMetadata gives the corrections: each in its range, or its default when the
// file holds none or one out of range.
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <functional>
#include <string>

#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

// A small JPEG whose Exif is what `fill` puts there.
std::string JpegWithExif(const TempDir& dir, const std::string& name, const std::function<void(Exiv2::ExifData&)>& fill)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(8, 8, 3, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
            img.row(y)[x] = uint8_t(x * 9 + y * 21);
    const std::string path = dir / name;
    std::string error;
    EXPECT_TRUE(io::writeImage(path, img, io::FileType::Jpeg, {}, error)) << error;
    auto file = Exiv2::ImageFactory::open(path);
    file->readMetadata();
    Exiv2::ExifData exif;
    fill(exif);
    file->setExifData(exif);
    file->writeMetadata();
    return path;
}

}  // namespace

TEST(ExifValuesRead, OrientationIsTakenInItsRangeAndOneOtherwise)
{
    TempDir dir;
    const struct {
        long tag;
        int read;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 1}, {65535, 1}};
    for (const auto& c : cases) {
        const std::string path = JpegWithExif(dir, "o" + std::to_string(c.tag) + ".jpg", [&](Exiv2::ExifData& exif) {
            exif["Exif.Image.Orientation"] = uint16_t(c.tag);
        });
        io::Metadata meta;
        meta.orientation = 0;
        ASSERT_TRUE(io::readMetadata(path, meta)) << c.tag;
        EXPECT_EQ(meta.orientation, c.read) << "tag " << c.tag;
    }
    // Without the tag the picture is upright.
    const std::string none = JpegWithExif(dir, "none.jpg", [](Exiv2::ExifData& exif) {
        exif["Exif.Image.Software"] = std::string("x");
    });
    io::Metadata meta;
    meta.orientation = 5;
    ASSERT_TRUE(io::readMetadata(none, meta));
    EXPECT_EQ(meta.orientation, 1);
}

TEST(ExifValuesRead, IsoFlashMakeAndModelAtTheirEdges)
{
    TempDir dir;
    // ISO 0 and a flash value of 0 ("did not fire") are values, not absences; make and model lose
    // the padding cameras leave after them.
    const std::string zero = JpegWithExif(dir, "zero.jpg", [](Exiv2::ExifData& exif) {
        exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(0);
        exif["Exif.Photo.Flash"] = uint16_t(0);
        exif["Exif.Image.Make"] = std::string("Maker   ");
        Exiv2::AsciiValue model;
        model.read(std::string("Cam 2\0\0 \0", 9));
        exif["Exif.Image.Model"] = model;
    });
    io::Metadata meta;
    ASSERT_TRUE(io::readMetadata(zero, meta));
    EXPECT_EQ(meta.iso, 0);
    EXPECT_TRUE(meta.hasFlash);
    EXPECT_EQ(meta.flash, 0);
    EXPECT_TRUE(meta.hasMake);
    EXPECT_EQ(meta.make, "Maker");
    EXPECT_TRUE(meta.hasModel);
    EXPECT_EQ(meta.model, "Cam 2");

    // A negative ISO is no rating.
    const std::string negative = JpegWithExif(dir, "negative.jpg", [](Exiv2::ExifData& exif) {
        Exiv2::ValueType<int16_t> iso;
        iso.value_.push_back(-200);
        exif["Exif.Photo.ISOSpeedRatings"] = iso;
    });
    io::Metadata neg;
    ASSERT_TRUE(io::readMetadata(negative, neg));
    EXPECT_EQ(neg.iso, -1);

    // None of them present: the defaults, with no make or model claimed.
    const std::string bare = JpegWithExif(dir, "bare.jpg", [](Exiv2::ExifData& exif) {
        exif["Exif.Image.Software"] = std::string("x");
    });
    io::Metadata empty;
    empty.iso = 100;
    empty.hasFlash = empty.hasMake = empty.hasModel = true;
    empty.make = empty.model = "old";
    ASSERT_TRUE(io::readMetadata(bare, empty));
    EXPECT_EQ(empty.iso, -1);
    EXPECT_FALSE(empty.hasFlash);
    EXPECT_FALSE(empty.hasMake);
    EXPECT_FALSE(empty.hasModel);
    EXPECT_EQ(empty.make, "");
    EXPECT_EQ(empty.model, "");
}

// An orientation asked for in 1..8 replaces the source's in Exif and XMP alike; one out of that
// range writes nothing of its own, and the source's stays.
TEST(ExifValuesRead, WrittenOrientationReplacesTheSourcesOnlyInItsRange)
{
    TempDir dir;
    const std::string source = JpegWithExif(dir, "source.jpg", [](Exiv2::ExifData& exif) {
        exif["Exif.Image.Orientation"] = uint16_t(6);
    });
    {
        auto file = Exiv2::ImageFactory::open(source);
        file->readMetadata();
        Exiv2::XmpData xmp;
        xmp["Xmp.tiff.Orientation"] = std::string("6");
        file->setXmpData(xmp);
        file->writeMetadata();
    }
    io::Image img;
    ASSERT_TRUE(img.allocate(8, 8, 3, 8));
    const struct {
        int asked;
        long exif;
        const char* xmp;
    } cases[] = {{1, 1, "1"}, {3, 3, "3"}, {8, 8, "8"}, {9, 6, "6"}, {-1, 6, "6"}};
    for (const auto& c : cases)
        for (const auto& [name, type] : {std::make_pair("w.jpg", io::FileType::Jpeg), std::make_pair("w.tif", io::FileType::Tiff)}) {
            SCOPED_TRACE(std::string(name) + ", asked " + std::to_string(c.asked));
            io::WriteOptions options;
            options.metadata.fromPath = source;
            options.metadata.orientation = c.asked;
            std::string error;
            ASSERT_TRUE(io::writeImage(dir / name, img, type, options, error)) << error;
            auto written = Exiv2::ImageFactory::open(dir / name);
            written->readMetadata();
            const auto exif = written->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
            ASSERT_NE(exif, written->exifData().end());
            EXPECT_EQ(exif->toLong(), c.exif);
            const auto xmp = written->xmpData().findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
            ASSERT_NE(xmp, written->xmpData().end());
            EXPECT_EQ(xmp->toString(), c.xmp);
        }
}
