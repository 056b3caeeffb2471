// The file-type table says what the writer and the readers really do with each type.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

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
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width * 4; ++x)
            reinterpret_cast<uint16_t*>(img.row(y))[x] = uint16_t(1000 * (x + 1) + 7 * y);
    return img;
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(FileTypes, TheWriterKeepsWhatTheTableSays)
{
    TempDir dir;
    int writable = 0;
    for (const io::FileTypeInfo& row : io::fileTypes()) {
        SCOPED_TRACE(row.name);
        const std::string path = dir / (std::string("x.") + row.extensions[0]);
        io::WriteOptions options;
        options.metadata.orientation = 6;
        std::string error;
        const bool written = io::writeImage(path, RichImage(), row.type, options, error);
        ASSERT_EQ(written, row.writable) << error;
        if (!written)
            continue;
        ++writable;
        EXPECT_EQ(io::sniffFileType(path), row.type);
        io::Image back;
        io::SourceInfo info;
        ASSERT_TRUE(io::readImage(path, back, info, error)) << error;
        EXPECT_EQ(back.bitsPerSample, row.sixteenBits ? 16 : 8);
        EXPECT_EQ(info.hasAlpha, row.alpha);
        if (row.orientationTag) {
            io::Metadata meta;
            ASSERT_TRUE(io::readMetadata(path, meta));
            EXPECT_EQ(meta.orientation, 6);
        }
    }
    EXPECT_EQ(writable, 4);
}

TEST(FileTypes, EveryExtensionFindsItsRowInAnyCase)
{
    for (const io::FileTypeInfo& row : io::fileTypes())
        for (const char* ext : row.extensions) {
            if (!ext)
                continue;
            SCOPED_TRACE(ext);
            EXPECT_EQ(io::fileTypeOfExtension(ext), row.type);
            EXPECT_EQ(io::fileTypeOfExtension(upper(ext)), row.type);
            EXPECT_EQ(io::fileTypeInfoOfExtension(ext), &row);
            EXPECT_EQ(io::anyFileTypeFromName(std::string("a/b.") + upper(ext)), row.type);
            EXPECT_EQ(io::fileTypeFromName(std::string("b.") + ext), row.metadata ? row.type : io::FileType::Unknown);
        }
    for (const char* other : {"", "jpe", "tifff", ".jpg", "jpg ", "nef", "heic"})
        EXPECT_EQ(io::fileTypeOfExtension(other), io::FileType::Unknown) << other;
    EXPECT_EQ(io::preferredExtension(io::FileType::Jpeg), "jpg");
    EXPECT_EQ(io::preferredExtension(io::FileType::Tiff), "tif");
    EXPECT_EQ(io::preferredExtension(io::FileType::Unknown), "");
    EXPECT_STREQ(io::fileTypeName(io::FileType::Bmp), "BMP");
    EXPECT_STREQ(io::fileTypeName(io::FileType::Unknown), "unknown");
}

}  // namespace
