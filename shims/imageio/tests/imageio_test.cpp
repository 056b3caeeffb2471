// Reading and writing JPEG, PNG and TIFF files; errors and atomic replacement.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Codecs.h"
#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

std::string Photo(const char* name) { return std::string(LMV_TESTDATA_DIR) + "/photos/" + name; }

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

io::Image Gradient(int w, int h, int channels, int bits)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(w, h, channels, bits));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                const unsigned v = unsigned(x * 997 + y * 131 + c * 7919);
                if (bits == 8)
                    img.row(y)[size_t(x) * channels + c] = uint8_t(v);
                else
                    reinterpret_cast<uint16_t*>(img.row(y))[size_t(x) * channels + c] = uint16_t(v * 13);
            }
    return img;
}

TEST(ImageIO, ReadsTheSamplePhotographs)
{
    struct Case {
        const char* name;
        int w, h, bits;
    } cases[] = {{"coffee.png", 600, 400, 8},
                 {"camera.png", 512, 512, 8},  // grey becomes RGB
                 {"rocket.jpg", 640, 427, 8},
                 {"coffee_rgb16.tif", 600, 400, 16}};
    for (const Case& c : cases) {
        io::Image img;
        std::string error;
        ASSERT_TRUE(io::readImage(Photo(c.name), img, error)) << error;
        EXPECT_EQ(img.width, c.w) << c.name;
        EXPECT_EQ(img.height, c.h) << c.name;
        EXPECT_EQ(img.channels, 3) << c.name;
        EXPECT_EQ(img.bitsPerSample, c.bits) << c.name;
    }
}

TEST(ImageIO, SixteenBitTiffMatchesItsEightBitSource)
{
    io::Image png, tif;
    std::string error;
    ASSERT_TRUE(io::readImage(Photo("coffee.png"), png, error));
    ASSERT_TRUE(io::readImage(Photo("coffee_rgb16.tif"), tif, error));
    for (int y : {0, 123, 399})
        for (int x : {0, 321, 599}) {
            const uint16_t wide = reinterpret_cast<const uint16_t*>(tif.row(y))[x * 3 + 1];
            EXPECT_EQ(wide >> 8, png.row(y)[x * 3 + 1]);
        }
}

TEST(ImageIO, LosslessRoundTrips)
{
    TempDir dir;
    struct Case {
        const char* name;
        io::FileType type;
        int channels, bits;
    } cases[] = {{"a.png", io::FileType::Png, 3, 8},   {"b.png", io::FileType::Png, 4, 16},
                 {"c.tif", io::FileType::Tiff, 3, 16}, {"d.tiff", io::FileType::Tiff, 4, 8},
                 {"e.png", io::FileType::Png, 3, 16},  {"f.tif", io::FileType::Tiff, 3, 8}};
    for (const Case& c : cases) {
      for (const int side : {0, 1}) {  // a photograph, and a single pixel
        const std::string name = (side ? "one-" : "") + std::string(c.name);
        const io::Image img = side ? Gradient(1, 1, c.channels, c.bits) : Gradient(37, 23, c.channels, c.bits);
        std::string error;
        ASSERT_TRUE(io::writeImage(dir / name, img, c.type, {}, error)) << name << error;
        EXPECT_EQ(io::sniffFileType(dir / name), c.type);
        io::Image back;
        ASSERT_TRUE(io::readImage(dir / name, back, error)) << error;
        EXPECT_EQ(back.channels, c.channels) << name;
        EXPECT_EQ(back.bitsPerSample, c.bits) << name;
        EXPECT_EQ(back.pixels, img.pixels) << name;
      }
    }
    EXPECT_EQ(dir.entries().size(), 12u);  // no temporary files left
}

// No image has a side of zero or less, other than three or four samples, or other than 8 or 16 bits.
TEST(ImageIO, AllocateRefusesImpossibleShapes)
{
    struct Case {
        int w, h, channels, bits;
        bool ok;
    } cases[] = {{1, 1, 3, 8, true},   {2, 3, 4, 16, true},  {0, 4, 3, 8, false},  {4, 0, 3, 8, false},
                 {-4, 4, 3, 8, false}, {4, -1, 4, 8, false}, {4, 4, 2, 8, false},  {4, 4, 5, 8, false},
                 {4, 4, 1, 8, false},  {4, 4, 3, 12, false}, {4, 4, 4, 32, false}};
    for (const Case& c : cases) {
        io::Image img;
        EXPECT_EQ(img.allocate(c.w, c.h, c.channels, c.bits), c.ok) << c.w << "x" << c.h << "x" << c.channels << "@" << c.bits;
        if (c.ok)
            EXPECT_EQ(img.pixels.size(), size_t(c.w) * c.h * c.channels * c.bits / 8);
        else
            EXPECT_EQ(img.width, 0);
    }
}

TEST(ImageIO, JpegKeepsEightBitsWithoutAlpha)
{
    TempDir dir;
    const io::Image img = Gradient(32, 16, 4, 16);
    std::string error;
    io::WriteOptions best;
    best.jpegQuality = 100;
    ASSERT_TRUE(io::writeImage(dir / "x.jpg", img, io::FileType::Jpeg, best, error)) << error;
    io::Image back;
    ASSERT_TRUE(io::readImage(dir / "x.jpg", back, error)) << error;
    EXPECT_EQ(back.channels, 3);
    EXPECT_EQ(back.bitsPerSample, 8);
    EXPECT_EQ(back.width, 32);
}

// Every layout of the same colours encodes to the same JPEG file: 8-bit RGB, 8-bit RGBA (the
// fourth sample ignored) and 16-bit RGB and RGBA (their high bytes).
TEST(ImageIO, JpegBytesDoNotDependOnTheSourceLayout)
{
    TempDir dir;
    io::Image photo;
    std::string error;
    ASSERT_TRUE(io::readImage(Photo("coffee.png"), photo, error)) << error;
    ASSERT_EQ(photo.channels, 3);
    ASSERT_EQ(photo.bitsPerSample, 8);
    auto layout = [&](int channels, int bits) {
        io::Image out;
        EXPECT_TRUE(out.allocate(photo.width, photo.height, channels, bits));
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x)
                for (int c = 0; c < channels; ++c) {
                    const unsigned v = c < 3 ? photo.row(y)[size_t(x) * 3 + c] : unsigned(x * 7 + y) & 0xFF;
                    if (bits == 8)
                        out.row(y)[size_t(x) * channels + c] = uint8_t(v);
                    else  // a low byte that the encoder must drop
                        reinterpret_cast<uint16_t*>(out.row(y))[size_t(x) * channels + c] = uint16_t(v << 8 | (x & 0xFF));
                }
        return out;
    };
    io::WriteOptions o;
    o.jpegQuality = 92;
    ASSERT_TRUE(io::writeImage(dir / "rgb8.jpg", photo, io::FileType::Jpeg, o, error)) << error;
    const std::string reference = ReadAll(dir / "rgb8.jpg");
    for (const auto& [channels, bits] : {std::make_pair(4, 8), std::make_pair(3, 16), std::make_pair(4, 16)}) {
        const std::string name = dir / ("x" + std::to_string(channels) + "_" + std::to_string(bits) + ".jpg");
        ASSERT_TRUE(io::writeImage(name, layout(channels, bits), io::FileType::Jpeg, o, error)) << error;
        EXPECT_TRUE(ReadAll(name) == reference) << channels << " samples of " << bits << " bits";
    }
}

// A frame still being made: the encoder asks for rows as it reads them, and each row exists only
// once granted here (before that it is blank), so a row read before its grant changes the bytes.
// Grants of exactly the rows asked, of several at a time and of all at once, on each layout the
// encoder reads (8-bit rows as they are, 16-bit ones narrowed).
TEST(ImageIO, JpegWrittenWhileItsRowsAreMadeHasTheBytesOfTheFinishedFrame)
{
    TempDir dir;
    std::string error;
    io::WriteOptions o;
    o.jpegQuality = 92;
    for (const auto& [channels, bits] : {std::make_pair(4, 8), std::make_pair(3, 8), std::make_pair(3, 16)}) {
        const io::Image finished = Gradient(45, 37, channels, bits);
        ASSERT_TRUE(io::writeImage(dir / "whole.jpg", finished, io::FileType::Jpeg, o, error)) << error;
        const std::string reference = ReadAll(dir / "whole.jpg");
        for (int grant : {0, 6, 37}) {
            SCOPED_TRACE(testing::Message() << channels << " samples of " << bits << " bits, " << grant << " more rows");
            io::Image frame;
            ASSERT_TRUE(frame.allocate(finished.width, finished.height, channels, bits));
            int made = 0, lastAsked = 0;
            bool fell = false;
            io::WriteOptions gated = o;
            gated.rowsReady = [&](int rows) {
                fell = fell || rows <= lastAsked;
                lastAsked = rows;
                for (const int end = std::min(finished.height, rows + grant); made < end; ++made)
                    std::memcpy(frame.row(made), finished.row(made), finished.stride);
                return made;
            };
            ASSERT_TRUE(io::writeImage(dir / "made.jpg", frame, io::FileType::Jpeg, gated, error)) << error;
            EXPECT_TRUE(ReadAll(dir / "made.jpg") == reference);
            EXPECT_FALSE(fell);
            EXPECT_EQ(made, finished.height);
        }
    }
}

// Rows that will not come fail the write, which leaves the file that was there as it was; the
// types that read the frame whole ask for all of it first.
TEST(ImageIO, AFrameWhoseRowsDoNotComeIsNotWritten)
{
    TempDir dir;
    std::string error;
    const io::Image frame = Gradient(40, 30, 4, 8);
    for (const auto& [type, name] : {std::make_pair(io::FileType::Jpeg, "out.jpg"), std::make_pair(io::FileType::Png, "out.png")}) {
        SCOPED_TRACE(name);
        WriteAll(dir / name, "earlier output");
        std::vector<int> asked;
        io::WriteOptions o;
        o.rowsReady = [&](int rows) {
            asked.push_back(rows);
            return std::min(rows, 11);
        };
        EXPECT_FALSE(io::writeImage(dir / name, frame, type, o, error));
        EXPECT_NE(error.find("not finished"), std::string::npos) << error;
        EXPECT_EQ(ReadAll(dir / name), "earlier output");
        ASSERT_FALSE(asked.empty());
        if (type == io::FileType::Png)
            EXPECT_EQ(asked, std::vector<int>{30});
        else
            EXPECT_EQ(asked.back(), 12);
    }
}

// A write that asks for no metadata is the encoder's bytes as they are, whatever the type; one
// whose rows are all there when asked is the same file.
TEST(ImageIO, AWriteWithoutMetadataIsTheEncodersBytes)
{
    TempDir dir;
    std::string error;
    const io::Image frame = Gradient(40, 30, 3, 8);
    const struct {
        const char* name;
        io::FileType type;
    } types[] = {{"a.jpg", io::FileType::Jpeg}, {"a.png", io::FileType::Png}, {"a.tif", io::FileType::Tiff},
                 {"a.bmp", io::FileType::Bmp}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.name);
        io::WriteOptions plain;
        std::vector<uint8_t> encoded;
        switch (t.type) {
        case io::FileType::Jpeg: {
            io::PixelBuffer out;
            ASSERT_TRUE(io::detail::writeJpeg(frame, plain, out, error)) << error;
            encoded.assign(out.begin(), out.end());
            break;
        }
        case io::FileType::Png: ASSERT_TRUE(io::detail::writePng(frame, plain, encoded, error)) << error; break;
        case io::FileType::Tiff: ASSERT_TRUE(io::detail::writeTiff(frame, plain, encoded, error)) << error; break;
        default: ASSERT_TRUE(io::detail::writeBmp(frame, plain, encoded, error)) << error; break;
        }
        ASSERT_TRUE(io::writeImage(dir / t.name, frame, t.type, plain, error)) << error;
        EXPECT_TRUE(ReadAll(dir / t.name) == std::string(encoded.begin(), encoded.end()));
        io::WriteOptions ready = plain;
        ready.rowsReady = [&](int rows) { return rows; };
        ASSERT_TRUE(io::writeImage(dir / t.name, frame, t.type, ready, error)) << error;
        EXPECT_TRUE(ReadAll(dir / t.name) == std::string(encoded.begin(), encoded.end())) << "all rows ready";
    }
}

// The decoder reads the file in pieces of 64 KiB: markers it skips across the pieces' ends (three
// application segments of nearly 64 KiB ahead of the photograph's own) change neither the pixels
// nor, for a file cut inside its image data after them, the reason given.
TEST(ImageIO, JpegMarkersAndDataAcrossTheReadsPiecesDecodeAsWithoutThem)
{
    TempDir dir;
    const std::string plain = ReadAll(Photo("rocket.jpg"));
    std::string padded = plain.substr(0, 2);
    for (int i = 0; i < 3; ++i) {
        padded += "\xFF\xE3\xFF\xFF";
        padded += std::string(65533, char('a' + i));
    }
    padded += plain.substr(2);
    WriteAll(dir / "plain.jpg", plain);
    WriteAll(dir / "padded.jpg", padded);
    std::string error;
    io::Image a, b;
    ASSERT_TRUE(io::readImage(dir / "plain.jpg", a, error)) << error;
    ASSERT_TRUE(io::readImage(dir / "padded.jpg", b, error)) << error;
    EXPECT_TRUE(a.pixels == b.pixels);
    const size_t cut = plain.size() * 2 / 3;
    WriteAll(dir / "cut.jpg", plain.substr(0, cut));
    WriteAll(dir / "cut-padded.jpg", padded.substr(0, padded.size() - plain.size() + cut));
    std::string plainError, paddedError;
    EXPECT_FALSE(io::readImage(dir / "cut.jpg", a, plainError));
    EXPECT_FALSE(io::readImage(dir / "cut-padded.jpg", b, paddedError));
    EXPECT_FALSE(plainError.empty());
    const std::string name = dir / "cut.jpg", paddedName = dir / "cut-padded.jpg";
    ASSERT_NE(paddedError.find(paddedName), std::string::npos) << paddedError;
    EXPECT_EQ(paddedError.replace(paddedError.find(paddedName), paddedName.size(), name), plainError);
}

TEST(ImageIO, BadInputGetsOneLineErrors)
{
    TempDir dir;
    const std::string jpeg = ReadAll(Photo("rocket.jpg"));
    WriteAll(dir / "trunc.jpg", jpeg.substr(0, jpeg.size() / 2));
    WriteAll(dir / "head.jpg", jpeg.substr(0, 200));
    const std::string png = ReadAll(Photo("chelsea.png"));
    WriteAll(dir / "trunc.png", png.substr(0, png.size() / 3));
    const std::string tif = ReadAll(Photo("coffee_rgb16.tif"));
    WriteAll(dir / "trunc.tif", tif.substr(0, 300));
    WriteAll(dir / "text.png", "not an image at all");
    WriteAll(dir / "empty.jpg", "");
    for (const char* name : {"trunc.jpg", "head.jpg", "trunc.png", "trunc.tif", "text.png", "empty.jpg", "missing.png"}) {
        io::Image img;
        std::string error;
        EXPECT_FALSE(io::readImage(dir / name, img, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_EQ(error.find('\n'), std::string::npos) << name;
        EXPECT_TRUE(img.pixels.empty()) << name;
    }
}

TEST(ImageIO, FailedWriteLeavesTheTargetUntouched)
{
    TempDir dir;
    WriteAll(dir / "keep.png", "original bytes");
    std::string error;
    io::Image empty;
    EXPECT_FALSE(io::writeImage(dir / "keep.png", empty, io::FileType::Png, {}, error));
    EXPECT_FALSE(io::writeImage(dir / "keep.png", Gradient(4, 4, 3, 8), io::FileType::Unknown, {}, error));
    EXPECT_EQ(ReadAll(dir / "keep.png"), "original bytes");
    EXPECT_FALSE(io::writeImage(dir.path + "/no/such/folder/x.png", Gradient(4, 4, 3, 8), io::FileType::Png, {}, error));
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.png"});

    // A successful write replaces the file and keeps its permissions.
    chmod((dir / "keep.png").c_str(), 0640);
    ASSERT_TRUE(io::writeImage(dir / "keep.png", Gradient(4, 4, 3, 8), io::FileType::Png, {}, error)) << error;
    struct stat st;
    ASSERT_EQ(stat((dir / "keep.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(io::sniffFileType(dir / "keep.png"), io::FileType::Png);
    EXPECT_EQ(dir.entries().size(), 1u);
}

TEST(ImageIO, FileTypeFromName)
{
    EXPECT_EQ(io::fileTypeFromName("a/b.JPG"), io::FileType::Jpeg);
    EXPECT_EQ(io::fileTypeFromName("b.jpeg"), io::FileType::Jpeg);
    EXPECT_EQ(io::fileTypeFromName("b.Tiff"), io::FileType::Tiff);
    EXPECT_EQ(io::fileTypeFromName("b.png"), io::FileType::Png);
    EXPECT_EQ(io::fileTypeFromName("b.bmp"), io::FileType::Unknown);
    EXPECT_EQ(io::anyFileTypeFromName("b.bmp"), io::FileType::Bmp);
    EXPECT_EQ(io::anyFileTypeFromName("x/b.GIF"), io::FileType::Gif);
    EXPECT_EQ(io::anyFileTypeFromName("b.Tif"), io::FileType::Tiff);
    EXPECT_EQ(io::anyFileTypeFromName("b.jpe"), io::FileType::Unknown);
    EXPECT_EQ(io::fileTypeFromName("dir.png/file"), io::FileType::Unknown);
}

// The type is read from the first bytes; a TIFF's first directory may lie anywhere (writers often put
// it after the pixels, beyond 16 MB), so only its four byte signature counts.
TEST(ImageIO, SniffReadsTheSignatureOnly)
{
    const struct {
        std::string head;
        io::FileType type;
    } cases[] = {{std::string("MM\0*\x01\x40\x00\x08", 8), io::FileType::Tiff},
                 {std::string("II*\0\x08\x00\x40\x01", 8), io::FileType::Tiff},
                 {std::string("MM\0+\x00\x08\x00\x00", 8), io::FileType::Tiff},
                 {std::string("II+\0\x08\x00\x00\x00", 8), io::FileType::Tiff},
                 {std::string("MM*\0\x00\x00\x00\x08", 8), io::FileType::Unknown},
                 {std::string("\xFF\xD8\xFF\xE1", 4), io::FileType::Jpeg},
                 {std::string("BM\x46\0", 4), io::FileType::Bmp},
                 {"GIF89a....", io::FileType::Gif},
                 {"GIF90a....", io::FileType::Unknown}};
    TempDir dir;
    for (const auto& c : cases) {
        WriteAll(dir / "x", c.head);
        EXPECT_EQ(io::sniffFileType(dir / "x"), c.type) << c.head;
    }
}

}  // namespace

namespace {

// A picture whose geometry does not hold together is refused before anything is written, with
// the same words for every fault and every format, and an earlier file of the name is kept; a
// picture exactly at each bound (rows packed tight, the buffer exactly full) is written.
TEST(WriteImage, AMalformedPictureIsRefusedAndTheEarlierFileKept)
{
    auto picture = [](int channels, int bits) {
        io::Image img;
        EXPECT_TRUE(img.allocate(4, 3, channels, bits));
        for (size_t i = 0; i < img.pixels.size(); ++i)
            img.pixels[i] = uint8_t(i * 7);
        return img;
    };
    struct Fault {
        const char* what;
        void (*spoil)(io::Image&);
    };
    const Fault faults[] = {
        {"no columns", [](io::Image& i) { i.width = 0; }},
        {"negative width", [](io::Image& i) { i.width = -4; }},
        {"no rows", [](io::Image& i) { i.height = 0; }},
        {"negative height", [](io::Image& i) { i.height = -3; }},
        {"two channels", [](io::Image& i) { i.channels = 2; }},
        {"one channel", [](io::Image& i) { i.channels = 1; }},
        {"five channels", [](io::Image& i) { i.channels = 5; }},
        {"12 bits", [](io::Image& i) { i.bitsPerSample = 12; }},
        {"no bits", [](io::Image& i) { i.bitsPerSample = 0; }},
        {"rows a byte short", [](io::Image& i) { i.stride -= 1; }},
        {"the buffer a byte short", [](io::Image& i) { i.pixels.resize(i.pixels.size() - 1); }},
        {"the buffer empty", [](io::Image& i) { i.pixels.clear(); }},
    };
    const std::pair<const char*, io::FileType> types[] = {
        {"a.jpg", io::FileType::Jpeg}, {"a.png", io::FileType::Png}, {"a.tif", io::FileType::Tiff}, {"a.bmp", io::FileType::Bmp}};
    for (const auto& [name, type] : types) {
        TempDir dir;
        ASSERT_FALSE(dir.path.empty());
        const std::string path = dir / name;
        std::ofstream(path, std::ios::binary) << "an earlier file";
        for (const Fault& f : faults) {
            SCOPED_TRACE(std::string(name) + ": " + f.what);
            io::Image img = picture(3, 8);
            f.spoil(img);
            std::string error;
            EXPECT_FALSE(io::writeImage(path, img, type, {}, error));
            EXPECT_EQ(error, "cannot write '" + path + "': the image is empty or malformed");
            EXPECT_EQ(ReadAll(path), "an earlier file");
            EXPECT_EQ(dir.entries().size(), 1u) << "something else was left in the folder";
        }
        // At the bounds: tight rows and a full buffer, 8-bit RGB and, where the format takes it,
        // 16-bit RGBA; also rows wider than the picture.
        io::Image tight = picture(3, 8);
        std::string error;
        EXPECT_TRUE(io::writeImage(path, tight, type, {}, error)) << name << ": " << error;
        io::Image wide = picture(3, 8);
        wide.stride += 5;
        wide.pixels.resize(wide.stride * size_t(wide.height));
        EXPECT_TRUE(io::writeImage(path, wide, type, {}, error)) << name << ": " << error;
        if (type == io::FileType::Png || type == io::FileType::Tiff) {
            EXPECT_TRUE(io::writeImage(path, picture(4, 16), type, {}, error)) << name << ": " << error;
        }
    }
}

}  // namespace

// Every type fails the write when a single row will not come, and leaves the earlier file; the
// types that read the frame whole ask once for all of it and write when all of it is there.
TEST(ImageIO, AFrameOneRowShortIsNotWrittenInAnyType)
{
    TempDir dir;
    std::string error;
    const io::Image frame = Gradient(40, 30, 3, 8);
    const struct {
        const char* name;
        io::FileType type;
    } types[] = {{"b.jpg", io::FileType::Jpeg}, {"b.png", io::FileType::Png}, {"b.tif", io::FileType::Tiff},
                 {"b.bmp", io::FileType::Bmp}};
    for (const auto& t : types) {
        for (int missing : {1, 0}) {
            SCOPED_TRACE(testing::Message() << t.name << ", " << missing << " rows missing");
            WriteAll(dir / t.name, "earlier output");
            io::WriteOptions o;
            o.rowsReady = [&](int rows) { return std::min(rows, frame.height - missing); };
            const bool written = io::writeImage(dir / t.name, frame, t.type, o, error);
            if (missing) {
                EXPECT_FALSE(written);
                EXPECT_NE(error.find("not finished"), std::string::npos) << error;
                EXPECT_EQ(ReadAll(dir / t.name), "earlier output");
            } else {
                EXPECT_TRUE(written) << error;
                io::Image back;
                ASSERT_TRUE(io::readImage(dir / t.name, back, error)) << error;
                EXPECT_EQ(back.height, frame.height);
            }
        }
    }
}
