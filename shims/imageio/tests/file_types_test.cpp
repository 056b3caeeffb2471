// The file-type table says what the writer and the readers really do with each type.
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

#include "Codecs.h"
#include "FileTypes.h"
#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

// 16-bit RGBA with a varying alpha, so that neither the depth nor the alpha survives by chance.
io::Image RichImage()
{
    io::Image img;
    img.allocate(6, 4, 4, 16);
    // `x` counts samples, not pixels: 6 * 4 = 24 to a row. Values run from 1000 to 1000 * 24 + 7 *
    // 3 = 24021, so none wraps in 16 bits, and the alpha samples (x = 3, 7, ...) start at 4000,
    // 8000 and so on.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width * 4; ++x)
            reinterpret_cast<uint16_t*>(img.row(y))[x] = uint16_t(1000 * (x + 1) + 7 * y);
    return img;
}

std::string upper(std::string s)
{
    // The cast matters: toupper is undefined for a negative char other than EOF.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Each row is checked by doing: write the same rich image, then read it back and compare what
// survived with the row's flags.
TEST(FileTypes, TheWriterKeepsWhatTheTableSays)
{
    TempDir dir;
    int writable = 0;
    for (const io::FileTypeInfo& row : io::fileTypes()) {
        SCOPED_TRACE(row.name);
        // Each row needs a first extension; only the later places may be null.
        const std::string path = dir / (std::string("x.") + row.extensions[0]);
        io::WriteOptions options;
        // 6 rather than 1, because readMetadata gives 1 for a file without the tag: only a tag
        // really written can pass the check below.
        options.metadata.orientation = 6;
        std::string error;
        const bool written = io::writeImage(path, RichImage(), row.type, options, error);
        // Compared both ways, so a type written although its row denies it fails as well.
        ASSERT_EQ(written, row.writable) << error;
        if (!written)
            continue;
        ++writable;
        EXPECT_EQ(io::sniffFileType(path), row.type);
        io::Image back;
        io::SourceInfo info;
        ASSERT_TRUE(io::readImage(path, back, info, error)) << error;
        // The source has 16 bits, so 8 here means the writer narrowed it.
        EXPECT_EQ(back.bitsPerSample, row.sixteenBits ? 16 : 8);
        EXPECT_EQ(info.hasAlpha, row.alpha);
        if (row.orientationTag) {
            io::Metadata meta;
            ASSERT_TRUE(io::readMetadata(path, meta));
            EXPECT_EQ(meta.orientation, 6);
        }
    }
    // Pins the number itself: a type dropped from both the table and the writer would agree with
    // itself in the loop and be noticed only here.
    EXPECT_EQ(writable, 4);
}

TEST(FileTypes, EveryExtensionFindsItsRowInAnyCase)
{
    for (const io::FileTypeInfo& row : io::fileTypes())
        for (const char* ext : row.extensions) {
            // A row with fewer extensions than the array has places leaves null in the rest.
            if (!ext)
                continue;
            SCOPED_TRACE(ext);
            EXPECT_EQ(io::fileTypeOfExtension(ext), row.type);
            EXPECT_EQ(io::fileTypeOfExtension(upper(ext)), row.type);
            // Compares addresses: the lookup has to return the table's own row, not a copy, and
            // fileTypes() has to give the same storage on each call.
            EXPECT_EQ(io::fileTypeInfoOfExtension(ext), &row);
            EXPECT_EQ(io::anyFileTypeFromName(std::string("a/b.") + upper(ext)), row.type);
            // Unlike anyFileTypeFromName, this one passes over types without metadata: "b.bmp" is
            // Unknown here, though its extension is found above.
            EXPECT_EQ(io::fileTypeFromName(std::string("b.") + ext), row.metadata ? row.type : io::FileType::Unknown);
        }
    // The types whose written files carry metadata, by name: the outputs the exports offer.
    for (const auto& [ext, type] : {std::make_pair("jpg", io::FileType::Jpeg), std::make_pair("JPEG", io::FileType::Jpeg),
                                    std::make_pair("tif", io::FileType::Tiff), std::make_pair("tiff", io::FileType::Tiff),
                                    std::make_pair("png", io::FileType::Png), std::make_pair("bmp", io::FileType::Unknown),
                                    std::make_pair("gif", io::FileType::Unknown), std::make_pair("GIF", io::FileType::Unknown)})
        EXPECT_EQ(io::fileTypeFromName(std::string("a/b.") + ext), type) << ext;
    // Near misses: apart from case the whole extension must match, with no dot, space, missing or
    // extra letter forgiven.
    for (const char* other : {"", "jpe", "tifff", ".jpg", "jpg ", "nef", "heic"})
        EXPECT_EQ(io::fileTypeOfExtension(other), io::FileType::Unknown) << other;
    EXPECT_EQ(io::preferredExtension(io::FileType::Jpeg), "jpg");
    EXPECT_EQ(io::preferredExtension(io::FileType::Tiff), "tif");
    EXPECT_EQ(io::preferredExtension(io::FileType::Unknown), "");
    EXPECT_STREQ(io::fileTypeName(io::FileType::Bmp), "BMP");
    EXPECT_STREQ(io::fileTypeName(io::FileType::Unknown), "unknown");
}

std::string readAll(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The file as its type's encoder alone makes it.
std::string encoded(const io::Image& image, io::FileType type)
{
    std::string error;
    if (type == io::FileType::Jpeg) {
        io::PixelBuffer out;
        EXPECT_TRUE(io::detail::writeJpeg(image, io::WriteOptions(), out, error)) << error;
        return std::string(out.begin(), out.end());
    }
    std::vector<uint8_t> out;
    // Whatever is not JPEG, PNG or TIFF goes to the BMP encoder, so call this only for a type that
    // can be written.
    const bool ok = type == io::FileType::Png    ? io::detail::writePng(image, io::WriteOptions(), out, error)
                    : type == io::FileType::Tiff ? io::detail::writeTiff(image, io::WriteOptions(), out, error)
                                                 : io::detail::writeBmp(image, io::WriteOptions(), out, error);
    EXPECT_TRUE(ok) << error;
    return std::string(out.begin(), out.end());
}

// Metadata reaches a written file exactly when it is asked for and the type carries it: the
// source's Exif (and XMP), an orientation from 1 to 8, a Software text, each asked alone; asked
// for nothing (orientation 0 keeps it), the file is the encoder's bytes. A type no file is written
// of carries nothing.
TEST(FileTypes, MetadataIsWrittenWhenAskedAndTheTypeCarriesIt)
{
    TempDir dir;
    std::string error;
    const std::string source = dir / "source.jpg";
    io::Image pixels;
    pixels.allocate(8, 6, 3, 8);
    ASSERT_TRUE(io::writeImage(source, pixels, io::FileType::Jpeg, io::WriteOptions(), error)) << error;
    {
        // The Make is put in with Exiv2 because MetadataCopy has no field for it: found in an
        // output, it can only have come from this source.
        auto image = Exiv2::ImageFactory::open(source);
        image->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = std::string("Maker");
        image->setExifData(exif);
        image->writeMetadata();
    }
    // `copy` is the source's path, the orientation and the software text, in that order. The first
    // two cases differ in that one leaves the defaults and the other spells out the empty values;
    // both must ask for nothing.
    const struct {
        const char* name;
        io::MetadataCopy copy;
        const char* key;  // what the file then holds, or null: nothing at all
        const char* value;
    } asks[] = {
        {"nothing", {}, nullptr, nullptr},
        {"orientation 0", {"", 0, ""}, nullptr, nullptr},
        {"the source's", {source, 0, ""}, "Exif.Image.Make", "Maker"},
        {"orientation 8", {"", 8, ""}, "Exif.Image.Orientation", "8"},
        {"software", {"", 0, "Test 2.0"}, "Exif.Image.Software", "Test 2.0"},
    };
    const io::Image image = RichImage();
    for (const io::FileTypeInfo& row : io::fileTypes())
        for (const auto& ask : asks) {
            SCOPED_TRACE(std::string(row.name) + ", " + ask.name);
            const std::string path = dir / (std::string("m.") + row.extensions[0]);
            io::WriteOptions options;
            options.metadata = ask.copy;
            if (!io::writeImage(path, image, row.type, options, error)) {
                // A refused write is right only for a row that is not writable, and such a row may
                // not claim metadata either.
                EXPECT_FALSE(row.writable);
                EXPECT_FALSE(row.metadata) << "no file of the type is written";
                continue;
            }
            // Rows without metadata come here for all five asks, so a BMP asked for orientation 8
            // must still equal the plain encoding. The comparison needs encoders that give the
            // same bytes for the same image each time.
            if (!ask.key || !row.metadata) {
                EXPECT_EQ(readAll(path), encoded(image, row.type));
                continue;
            }
            // Read with Exiv2 directly, so that a mistake in readMetadata cannot hide one in the
            // writing.
            auto written = Exiv2::ImageFactory::open(path);
            written->readMetadata();
            const auto found = written->exifData().findKey(Exiv2::ExifKey(ask.key));
            // Has to stop the test: the next line dereferences the iterator.
            ASSERT_NE(found, written->exifData().end());
            EXPECT_EQ(found->toString(), ask.value);
        }
}

}  // namespace
