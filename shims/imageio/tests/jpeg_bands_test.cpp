// A large frame's JPEG file is coded in bands of rows side by side and joined: the file must be
// the one the encoder writes in one piece, whatever the number of bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>
#include <jpeglib.h>
#include <lcms2.h>

#include "Codecs.h"
#include "DamagedPhotos.h"
#include "ImageIO.h"
#include "JpegFileWriter.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

std::string Photo(const char* name) { return std::string(LMV_TESTDATA_DIR) + "/photos/" + name; }

// Grain over blocks of very different brightness: the DC values jump between neighbouring blocks
// and at every band boundary, up and down, by small and large steps.
io::Image Grainy(int w, int h, int channels, int bits, unsigned seed)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(w, h, channels, bits));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grain(-40, 40);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int base = ((x / 24 + y / 40) % 5) * 60;
            for (int c = 0; c < channels; ++c) {
                const int v = std::clamp(base + grain(rng) + c * 17, 0, 255);
                if (bits == 8)
                    img.row(y)[size_t(x) * size_t(channels) + size_t(c)] = uint8_t(v);
                else
                    reinterpret_cast<uint16_t*>(img.row(y))[size_t(x) * size_t(channels) + size_t(c)] =
                        uint16_t(v * 257 + (x & 0xFF));
            }
        }
    return img;
}

io::Image Read(const char* name)
{
    io::Image img;
    std::string error;
    EXPECT_TRUE(io::readImage(Photo(name), img, error)) << error;
    return img;
}

std::vector<uint8_t> Coded(const io::Image& image, const io::WriteOptions& options, int bands)
{
    io::PixelBuffer out;
    std::string error;
    EXPECT_TRUE(io::detail::writeJpegInBands(image, options, bands, out, error)) << error;
    return std::vector<uint8_t>(out.begin(), out.end());
}

TEST(JpegBands, TheFileIsTheSameWhateverTheNumberOfBands)
{
    struct Case {
        const char* what;
        io::Image image;
        int quality;
        bool profile;
    };
    const std::vector<Case> cases = {
        {"a photograph", Read("chelsea.png"), 92, false},
        {"a JPEG photograph, RGBA", [] {
             io::Image i = Read("rocket.jpg");
             io::Image rgba;
             EXPECT_TRUE(rgba.allocate(i.width, i.height, 4, 8));
             for (int y = 0; y < i.height; ++y)
                 for (int x = 0; x < i.width; ++x)
                     for (int c = 0; c < 4; ++c)
                         rgba.row(y)[size_t(x) * 4 + size_t(c)] = c < 3 ? i.row(y)[size_t(x) * 3 + size_t(c)] : 0x5A;
             return rgba;
         }(), 92, true},
        {"grain, odd size, RGB", Grainy(1001, 999, 3, 8, 1), 92, false},
        {"grain, RGBA, best quality", Grainy(640, 517, 4, 8, 2), 100, false},
        {"grain, RGBA, low quality", Grainy(333, 480, 4, 8, 3), 10, false},
        {"grain, 16-bit", Grainy(517, 301, 3, 16, 4), 75, false},
        {"one block row of 16 more", Grainy(64, 33, 3, 8, 5), 92, false},
        {"one block row", Grainy(40, 16, 3, 8, 7), 92, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        io::WriteOptions options;
        options.jpegQuality = c.quality;
        if (c.profile)
            options.iccProfile.assign(3000, 0x42);
        const std::vector<uint8_t> whole = Coded(c.image, options, 1);
        ASSERT_GT(whole.size(), 100u);
        const int blockRows = (c.image.height + 15) / 16;
        for (bool walk : {false, true}) {
            SCOPED_TRACE(walk ? "each band's end walked" : "each band's end told by the next band");
            io::testing::walkJpegBandEnds(walk);
            for (int bands : {2, 3, 7, 16, 1000}) {
                SCOPED_TRACE(bands);
                // Joined, not coded again in one piece after a band could not be walked; where
                // each band's data end is told by the next band's first row unless walking is asked.
                const int joined = io::testing::jpegBandsJoined(), walked = io::testing::jpegBandEndsWalked();
                EXPECT_TRUE(Coded(c.image, options, bands) == whole);
                EXPECT_EQ(io::testing::jpegBandsJoined(), joined + 1);
                EXPECT_EQ(io::testing::jpegBandEndsWalked() - walked, walk ? std::min(bands, blockRows) - 1 : 0);
            }
        }
        io::testing::walkJpegBandEnds(false);
    }
}

// The public writer takes the banded road on a large frame: what it writes reads back at the
// frame's size and is the file coded in one piece.
// A frame without rows or without columns has nothing to split: in bands it fares as in one piece.
TEST(JpegBands, AFrameWithoutRowsOrColumnsFaresAsInOnePiece)
{
    for (const auto& [width, height] : {std::pair<int, int>{0, 256}, {256, 0}, {0, 0}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        io::Image image;
        image.width = width;
        image.height = height;
        image.channels = 3;
        image.bitsPerSample = 8;
        io::WriteOptions o;
        std::string wholeError, bandsError;
        io::PixelBuffer whole, banded;
        const bool wholeOk = io::detail::writeJpegInBands(image, o, 1, whole, wholeError);
        const bool bandsOk = io::detail::writeJpegInBands(image, o, 4, banded, bandsError);
        EXPECT_FALSE(wholeOk);
        EXPECT_EQ(bandsOk, wholeOk);
        EXPECT_EQ(bandsError, wholeError);
        EXPECT_EQ(banded.size(), 0u);
    }
}

// A write whose rows do not come fails and leaves no coded bytes behind for a caller to take,
// asked for in one piece or in bands, the buffer empty or holding an earlier file.
TEST(JpegBands, AWriteWhoseRowsDoNotComeLeavesNoBytes)
{
    const io::Image image = Read("chelsea.png");
    io::WriteOptions o;
    o.jpegQuality = 90;
    o.rowsReady = [](int rows) { return std::min(rows, 40); };
    for (const int bands : {1, 3}) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(testing::Message() << bands << " bands" << (earlier ? ", an earlier file in the buffer" : ""));
            io::PixelBuffer out;
            std::string error;
            if (earlier) {
                io::WriteOptions whole;
                ASSERT_TRUE(io::detail::writeJpegInBands(image, whole, bands, out, error)) << error;
                ASSERT_GT(out.size(), 0u);
            }
            EXPECT_FALSE(io::detail::writeJpegInBands(image, o, bands, out, error));
            EXPECT_NE(error.find("not finished"), std::string::npos) << error;
            EXPECT_EQ(out.size(), 0u);
        }
    }
}

TEST(JpegBands, ALargeFrameIsWrittenAsInOnePiece)
{
    const io::Image big = Grainy(2400, 1600, 4, 8, 6);
    io::WriteOptions options;
    io::PixelBuffer out;
    std::string error;
    const int joined = io::testing::jpegBandsJoined();
    ASSERT_TRUE(io::detail::writeJpeg(big, options, out, error)) << error;
    EXPECT_EQ(io::testing::jpegBandsJoined(), joined + 1);
    EXPECT_TRUE(std::vector<uint8_t>(out.begin(), out.end()) == Coded(big, options, 1));
}

}  // namespace

namespace {

struct Coding {
    const char* what;
    int width, height, components;
    int h, v;  // sampling of the first component; the others 1 x 1
    int restartRows;
    bool progressive;
};

// A file coded by the library with the given layout.
std::string Encoded(const std::string& dir, const Coding& c)
{
    const std::string path = dir + "/" + std::to_string(c.width) + "x" + std::to_string(c.height) + "-" +
                             std::to_string(c.components) + std::to_string(c.h) + std::to_string(c.v) + "-" +
                             std::to_string(c.restartRows) + (c.progressive ? "p" : "") + ".jpg";
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(c.width);
    cinfo.image_height = JDIMENSION(c.height);
    cinfo.input_components = c.components;
    cinfo.in_color_space = c.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.comp_info[0].h_samp_factor = c.h;
    cinfo.comp_info[0].v_samp_factor = c.v;
    cinfo.restart_in_rows = c.restartRows;
    if (c.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const io::Image pixels = Grainy(c.width, c.height, 3, 8, unsigned(c.width * 31 + c.height));
    std::vector<uint8_t> row(size_t(c.width) * size_t(c.components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* src = pixels.row(int(cinfo.next_scanline));
        for (int x = 0; x < c.width; ++x)
            for (int k = 0; k < c.components; ++k)
                row[size_t(x) * size_t(c.components) + size_t(k)] = src[size_t(x) * 3 + size_t(k)];
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
    return path;
}

bool Decoded(const std::string& path, bool rgba, int bands, io::Image& image, std::string& error)
{
    io::SourceInfo info;
    error.clear();
    return io::detail::readJpegInBands(path, image, info, error, rgba, bands);
}

TEST(JpegBands, ADecodeInBandsGivesThePixelsOfOneInOnePiece)
{
    TempDir dir;
    const Coding codings[] = {
        {"4:2:0", 1003, 997, 3, 2, 2, 0, false},
        {"4:2:2", 640, 333, 3, 2, 1, 0, false},
        {"4:4:0", 517, 640, 3, 1, 2, 0, false},
        {"4:4:4", 400, 301, 3, 1, 1, 0, false},
        {"grey", 333, 517, 1, 1, 1, 0, false},
        {"restart markers", 800, 600, 3, 2, 2, 1, false},
        {"progressive (one piece)", 600, 400, 3, 2, 2, 0, true},
    };
    for (const Coding& c : codings) {
        SCOPED_TRACE(c.what);
        const std::string path = Encoded(dir.path, c);
        for (bool rgba : {false, true}) {
            io::Image whole;
            std::string error;
            ASSERT_TRUE(Decoded(path, rgba, 1, whole, error)) << error;
            for (int bands : {2, 3, 4, 9}) {
                SCOPED_TRACE(bands);
                io::Image banded;
                // A file of one scan without restart markers has every band but the first
                // decoded from its own rows on.
                const int fromStart = io::testing::jpegBandsReadFromTheirStart();
                ASSERT_TRUE(Decoded(path, rgba, bands, banded, error)) << error;
                EXPECT_EQ(io::testing::jpegBandsReadFromTheirStart() - fromStart,
                          c.restartRows || c.progressive ? 0 : bands - 1);
                ASSERT_EQ(banded.width, whole.width);
                ASSERT_EQ(banded.height, whole.height);
                ASSERT_EQ(banded.channels, whole.channels);
                for (int y = 0; y < whole.height; ++y)
                    ASSERT_EQ(std::memcmp(banded.row(y), whole.row(y), size_t(whole.width) * whole.bytesPerPixel()), 0)
                        << "row " << y;
            }
        }
    }
}

// A camera's zero padding before the end marker, past a scan whose blocks were all read: up to 16
// bytes (as libjpeg counts them) a read in bands takes as the read in one piece does, to the pixels
// of the file without them; more are refused in bands with the words of the read in one piece.
TEST(JpegBands, ZeroPaddingBeforeTheEndIsJudgedInBandsAsInOnePiece)
{
    TempDir dir;
    const Coding c{"4:2:0", 1003, 997, 3, 2, 2, 0, false};
    const std::string plain = Encoded(dir.path, c);
    std::ifstream in(plain, std::ios::binary);
    const damaged::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    io::Image reference;
    std::string error;
    ASSERT_TRUE(Decoded(plain, false, 1, reference, error)) << error;
    for (const int reported : {1, 16, 17, 40}) {
        SCOPED_TRACE(testing::Message() << reported << " bytes of padding");
        const damaged::Bytes padded = damaged::withReportedPadding(bytes, reported);
        ASSERT_FALSE(padded.empty());
        const std::string path = dir.path + "/padded.jpg";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(padded.data()),
                                                    std::streamsize(padded.size()));
        io::Image whole;
        std::string wholeError;
        const bool taken = Decoded(path, false, 1, whole, wholeError);
        EXPECT_EQ(taken, reported <= 16) << wholeError;
        for (int bands : {2, 4, 7}) {
            SCOPED_TRACE(bands);
            io::Image banded;
            std::string bandError;
            EXPECT_EQ(Decoded(path, false, bands, banded, bandError), taken) << bandError;
            EXPECT_EQ(bandError, wholeError);
            if (!taken) {
                EXPECT_EQ(banded.pixels.size(), 0u);
                continue;
            }
            ASSERT_EQ(banded.height, reference.height);
            for (int y = 0; y < reference.height; ++y)
                ASSERT_EQ(std::memcmp(banded.row(y), reference.row(y), size_t(reference.width) * reference.bytesPerPixel()),
                          0)
                    << "row " << y;
        }
    }
}

// Fill bytes may stand before any marker (libjpeg steps over them): the walks that find a band's
// frame height and the first scan step over them too, so such a file is decoded in bands, to the
// pixels of the file without them, and no walk is thrown out of step into a segment's contents.
TEST(JpegBands, FillBytesBeforeTheMarkersAreSteppedOver)
{
    TempDir dir;
    const Coding c{"4:2:0", 1003, 997, 3, 2, 2, 0, false};
    const std::string plain = Encoded(dir.path, c);
    std::string bytes;
    {
        std::ifstream in(plain, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Each segment up to the scan's start gets fill bytes before it: one, two or three.
    std::string filled = bytes.substr(0, 2);
    size_t i = 2, fills = 0;
    while (i + 4 <= bytes.size()) {
        ASSERT_EQ(uint8_t(bytes[i]), 0xFF);
        const uint8_t marker = uint8_t(bytes[i + 1]);
        const size_t length = (size_t(uint8_t(bytes[i + 2])) << 8) | uint8_t(bytes[i + 3]);
        filled.append(1 + fills % 3, char(0xFF));
        ++fills;
        if (marker == 0xDA) {
            filled.append(bytes, i, std::string::npos);
            break;
        }
        filled.append(bytes, i, 2 + length);
        i += 2 + length;
    }
    ASSERT_GE(fills, 4u) << "a frame, its tables and its scan";
    const std::string path = dir.path + "/filled.jpg";
    {
        std::ofstream out(path, std::ios::binary);
        out << filled;
    }
    io::Image whole, banded;
    std::string error;
    ASSERT_TRUE(Decoded(plain, false, 1, whole, error)) << error;
    const int fromStart = io::testing::jpegBandsReadFromTheirStart();
    ASSERT_TRUE(Decoded(path, false, 3, banded, error)) << error;
    EXPECT_EQ(io::testing::jpegBandsReadFromTheirStart() - fromStart, 2) << "not decoded in bands";
    ASSERT_EQ(banded.width, whole.width);
    ASSERT_EQ(banded.height, whole.height);
    for (int y = 0; y < whole.height; ++y)
        ASSERT_EQ(std::memcmp(banded.row(y), whole.row(y), size_t(whole.width) * whole.bytesPerPixel()), 0) << "row " << y;
}

// An optimised table holds only the DC sizes the file uses: a smooth ramp down a grey frame never
// uses the size of the DC a band starts from, so that band cannot be started on its own rows and
// is passed over to; its pixels are still those of a decode in one piece.
TEST(JpegBands, ABandWhoseStartingDcHasNoCodeIsStillDecodedAsInOnePiece)
{
    TempDir dir;
    // Ramps whose DC steps are small while the DC itself grows past the categories the steps use.
    const struct {
        int width, height, from, span;
    } ramps[] = {{256, 640, 128, 120}, {128, 960, 140, 110}, {64, 800, 20, 230}, {512, 480, 250, -200}};
    for (const auto& ramp : ramps) {
        SCOPED_TRACE(testing::Message() << ramp.width << "x" << ramp.height << " from " << ramp.from);
        const int width = ramp.width, height = ramp.height;
        const std::string path = dir.path + "/ramp.jpg";
        {
            JpegFileWriter w(path, width, height, 1);
            ASSERT_NE(w.file, nullptr);
            jpeg_set_quality(&w.cinfo, 90, TRUE);
            w.cinfo.optimize_coding = TRUE;
            w.writeRows([&](int y, uint8_t* line) {
                std::fill(line, line + width, uint8_t(ramp.from + y * ramp.span / height));
            });
        }
        io::Image whole;
        std::string error;
        ASSERT_TRUE(Decoded(path, false, 1, whole, error)) << error;
        for (int bands : {2, 3, 5}) {
            SCOPED_TRACE(bands);
            io::Image banded;
            ASSERT_TRUE(Decoded(path, false, bands, banded, error)) << error;
            ASSERT_EQ(banded.height, whole.height);
            for (int y = 0; y < whole.height; ++y)
                ASSERT_EQ(std::memcmp(banded.row(y), whole.row(y), size_t(whole.width) * whole.bytesPerPixel()), 0)
                    << "row " << y;
        }
    }
}

// A file cut or spoilt anywhere is refused with the words of a decode in one piece, whichever
// band's data the damage lies in.
TEST(JpegBands, DamageInAnyBandIsTheWholeFilesDamage)
{
    TempDir dir;
    const std::string good = Encoded(dir.path, {"4:2:0", 960, 1200, 3, 2, 2, 0, false});
    std::string bytes;
    {
        std::FILE* f = std::fopen(good.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            bytes.append(buf, n);
        std::fclose(f);
    }
    struct Spoil {
        const char* what;
        double at;  // of the file's length
        bool cut;   // cut there, or a marker put in the data there
        bool afterStuffedFF = false;  // cut at the first stuffed 0xFF from there on, the 0xFF kept: the
                                      // file's last byte is a marker's first, its code missing
    } spoils[] = {{"cut early", 0.15, true},   {"cut in the middle", 0.5, true}, {"cut near the end", 0.95, true},
                  {"a marker early", 0.1, false}, {"a marker late", 0.8, false},
                  {"cut early, after a 0xFF", 0.15, true, true}, {"cut late, after a 0xFF", 0.8, true, true}};
    for (const Spoil& sp : spoils) {
        SCOPED_TRACE(sp.what);
        std::string damaged = bytes;
        size_t at = size_t(double(bytes.size()) * sp.at);
        if (sp.afterStuffedFF) {
            at = bytes.find(std::string("\xFF\x00", 2), at);
            ASSERT_NE(at, std::string::npos);
            ++at;
        }
        if (sp.cut) {
            damaged.resize(at);
        } else {
            damaged[at] = char(0xFF);
            damaged[at + 1] = char(0xD0 + 3);  // a restart marker the file has no interval for
        }
        const std::string path = dir.path + "/damaged.jpg";
        {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(damaged.data(), 1, damaged.size(), f);
            std::fclose(f);
        }
        io::Image whole;
        std::string wholeError;
        EXPECT_FALSE(Decoded(path, true, 1, whole, wholeError));
        ASSERT_FALSE(wholeError.empty());
        for (int bands : {2, 4, 7}) {
            SCOPED_TRACE(bands);
            io::Image banded;
            std::string error;
            EXPECT_FALSE(Decoded(path, true, bands, banded, error));
            EXPECT_EQ(error, wholeError);
            EXPECT_EQ(banded.pixels.size(), 0u);
        }
    }
}

size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A marker the decoder cannot go on past, right after the image data, is an error of the library
// met only by the band that decodes the last rows: the read in bands fails with the words of the
// read in one piece, and a band that met it gives back its decoder's memory.
TEST(JpegBands, AnErrorAfterTheImageDataIsTheWholeFilesError)
{
    TempDir dir;
    const std::string good = Encoded(dir.path, {"4:2:0", 960, 1200, 3, 2, 2, 0, false});
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9");
    const auto segment = [&](char marker) {
        const size_t at = bytes.find(std::string{char(0xFF), marker});
        EXPECT_NE(at, std::string::npos);
        const size_t length = (size_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
        return bytes.substr(at, 2 + length);
    };
    const struct {
        const char* what;
        std::string inserted;  // before the end marker
        const char* says;
    } errors[] = {
        {"a marker of no known kind", std::string("\xFF\x02", 2), "marker"},
        {"a second frame header", segment(char(0xC0)), "SOF"},
        {"a second scan in a file of one", segment(char(0xDA)), "more than one scan"},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.what);
        std::string spoilt = bytes;
        spoilt.insert(spoilt.size() - 2, e.inserted);
        const std::string path = dir.path + "/spoilt.jpg";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << spoilt;
        }
        io::Image whole;
        std::string wholeError;
        EXPECT_FALSE(Decoded(path, false, 1, whole, wholeError));
        EXPECT_EQ(wholeError.rfind("'" + path + "' is not a readable JPEG file: ", 0), 0u) << wholeError;
        EXPECT_NE(wholeError.find(e.says), std::string::npos) << wholeError;
        const auto inBands = [&](int bands) {
            io::Image banded;
            std::string error;
            EXPECT_FALSE(Decoded(path, true, bands, banded, error));
            EXPECT_EQ(error, wholeError);
            EXPECT_EQ(banded.pixels.size(), 0u);
        };
        for (int bands : {2, 4, 7}) {
            SCOPED_TRACE(bands);
            const int fromStart = io::testing::jpegBandsReadFromTheirStart();
            inBands(bands);
            // The last band's own decode met the error; only its decode from the start says it.
            EXPECT_EQ(io::testing::jpegBandsReadFromTheirStart() - fromStart, bands - 2);
        }
        const size_t start = HeapInUse();
        for (int i = 0; i < 40; ++i)
            inBands(4);
        // A decoder of this frame holds over 100 KiB: forty kept are far over this.
        EXPECT_LT(HeapInUse(), start + (size_t(512) << 10));
    }
}

}  // namespace

namespace {

// The metadata of a written JPEG file are put in by rewriting its headers alone: the file is the
// one a rewrite of the whole file gives, with Exif, XMP and IPTC of a source, an orientation and
// a software name, and with an embedded profile before them.
TEST(JpegMetadata, TheHeadersRewrittenAloneGiveTheFileOfAWholeRewrite)
{
    TempDir dir;
    // A source with XMP and IPTC besides its Exif.
    const std::string source = dir.path + "/source.jpg";
    {
        std::FILE* in = std::fopen(Photo("chelsea_orient6.jpg").c_str(), "rb");
        std::FILE* out = std::fopen(source.c_str(), "wb");
        ASSERT_TRUE(in && out);
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
            std::fwrite(buf, 1, n, out);
        std::fclose(in);
        std::fclose(out);
        auto image = Exiv2::ImageFactory::open(source);
        image->readMetadata();
        image->xmpData()["Xmp.dc.title"] = "a cat";
        image->iptcData()["Iptc.Application2.Caption"] = "a cat on a sofa";
        image->writeMetadata();
    }
    struct Case {
        const char* what;
        io::MetadataCopy copy;
        bool profile;
    };
    std::vector<Case> cases(4);
    cases[0] = {"nothing to copy, a software name", {}, false};
    cases[0].copy.software = "Lumivant Omnis";
    cases[1] = {"Exif, XMP and IPTC of a source", {}, false};
    cases[1].copy.fromPath = source;
    cases[2] = {"a source, an orientation, a profile", {}, true};
    cases[2].copy.fromPath = source;
    cases[2].copy.orientation = 3;
    cases[3] = {"a source that is not a picture", {}, false};
    cases[3].copy.fromPath = dir.path + "/missing.jpg";
    const io::Image frame = Grainy(640, 480, 4, 8, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        io::WriteOptions options;
        if (c.profile) {
            cmsHPROFILE srgb = cmsCreate_sRGBProfile();
            cmsUInt32Number size = 0;
            ASSERT_TRUE(cmsSaveProfileToMem(srgb, nullptr, &size));
            options.iccProfile.resize(size);
            ASSERT_TRUE(cmsSaveProfileToMem(srgb, options.iccProfile.data(), &size));
            cmsCloseProfile(srgb);
        }
        io::PixelBuffer coded;
        std::string error;
        ASSERT_TRUE(io::detail::writeJpeg(frame, options, coded, error)) << error;
        std::vector<uint8_t> whole(coded.begin(), coded.end());
        ASSERT_TRUE(io::detail::writeMetadata(whole, c.copy, frame.width, frame.height, error)) << error;
        ASSERT_TRUE(io::detail::writeMetadata(coded, c.copy, frame.width, frame.height, error)) << error;
        EXPECT_TRUE(std::vector<uint8_t>(coded.begin(), coded.end()) == whole);
    }
    // A file whose headers come out shorter: its XMP and IPTC replaced by those of a source
    // without any. The data move down and nothing of the old end stays behind them.
    io::PixelBuffer coded;
    std::string error;
    ASSERT_TRUE(io::detail::writeJpeg(frame, io::WriteOptions{}, coded, error)) << error;
    ASSERT_TRUE(io::detail::writeMetadata(coded, cases[1].copy, frame.width, frame.height, error)) << error;
    io::MetadataCopy plain;
    plain.fromPath = Photo("chelsea_orient6.jpg");
    std::vector<uint8_t> whole(coded.begin(), coded.end());
    const size_t before = whole.size();
    ASSERT_TRUE(io::detail::writeMetadata(whole, plain, frame.width, frame.height, error)) << error;
    ASSERT_LT(whole.size(), before);
    ASSERT_TRUE(io::detail::writeMetadata(coded, plain, frame.width, frame.height, error)) << error;
    EXPECT_EQ(coded.size(), whole.size());
    EXPECT_TRUE(std::vector<uint8_t>(coded.begin(), coded.end()) == whole);
}

}  // namespace

namespace {

// A band whose first row of groups is the third (the earliest one that has a row before it for
// its neighbours and one more for the made-up row) is decoded from its own rows on, as any later
// one; a band that starts on the second passes over the data. The pixels are those of one piece.
TEST(JpegBands, TheEarliestBandThatCanStartOnItsOwnRowsDoes)
{
    TempDir dir;
    struct Case {
        Coding coding;
        int fromStart;  // of the second band
    } cases[] = {
        {{"4:2:0, second band from group row 2", 96, 64, 3, 2, 2, 0, false}, 1},
        {{"4:4:4, second band from group row 2", 40, 32, 3, 1, 1, 0, false}, 1},
        {{"grey, second band from group row 2", 40, 32, 1, 1, 1, 0, false}, 1},
        {{"4:2:0, second band from group row 1", 96, 48, 3, 2, 2, 0, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coding.what);
        const std::string path = Encoded(dir.path, c.coding);
        io::Image whole, banded;
        std::string error;
        ASSERT_TRUE(Decoded(path, false, 1, whole, error)) << error;
        const int fromStart = io::testing::jpegBandsReadFromTheirStart();
        ASSERT_TRUE(Decoded(path, false, 2, banded, error)) << error;
        EXPECT_EQ(io::testing::jpegBandsReadFromTheirStart() - fromStart, c.fromStart);
        ASSERT_EQ(banded.pixels.size(), whole.pixels.size());
        for (int y = 0; y < whole.height; ++y)
            ASSERT_EQ(std::memcmp(banded.row(y), whole.row(y), size_t(whole.width) * whole.bytesPerPixel()), 0)
                << "row " << y;
    }
}

// Bytes without a scan have nothing to keep behind rewritten headers: they get what the whole
// rewrite gives them, success or refusal alike.
TEST(JpegMetadata, BytesWithoutAScanGetTheWholeRewrite)
{
    io::PixelBuffer coded;
    std::string error;
    const io::Image frame = Grainy(64, 48, 3, 8, 3);
    ASSERT_TRUE(io::detail::writeJpeg(frame, io::WriteOptions{}, coded, error)) << error;
    const std::vector<uint8_t> file(coded.begin(), coded.end());
    size_t scanHeader = 0, dataAt = 0;
    ASSERT_TRUE(io::detail::findFirstScan(file.data(), file.size(), scanHeader, dataAt));
    std::vector<uint8_t> headersOnly(file.begin(), file.begin() + long(scanHeader));
    headersOnly.push_back(0xFF);
    headersOnly.push_back(0xD9);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"the headers and the end marker, no scan", headersOnly},
        {"the start marker alone", {0xFF, 0xD8, 0xFF, 0xD9}},
        {"not a JPEG file", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
    };
    io::MetadataCopy copy;
    copy.software = "Lumivant Omnis";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> whole = c.bytes;
        std::string wholeError;
        const bool wholeOk = io::detail::writeMetadata(whole, copy, frame.width, frame.height, wholeError);
        io::PixelBuffer buffer(c.bytes.begin(), c.bytes.end());
        std::string bufferError;
        EXPECT_EQ(io::detail::writeMetadata(buffer, copy, frame.width, frame.height, bufferError), wholeOk);
        EXPECT_EQ(bufferError, wholeError);
        EXPECT_TRUE(std::vector<uint8_t>(buffer.begin(), buffer.end()) == whole);
    }
}

}  // namespace

namespace {

// A file larger than its frame holds more than its image data: it is not read whole for the walk,
// and every band passes over the data before it, to the pixels of the decode in one piece.
TEST(JpegBands, AFileLargerThanItsFrameIsNotWalkedItsBandsPassOverTheData)
{
    TempDir dir;
    struct Case {
        const char* what;
        Coding coding;
        size_t trailing;  // bytes after the end of the image, making the file larger than its frame
    } cases[] = {
        {"grey, file larger than its frame", {"grey", 64, 96, 1, 1, 1, 0, false}, 64 * 96 * 8},
        {"4:2:0, file larger than its frame", {"4:2:0", 96, 128, 3, 2, 2, 0, false}, 96 * 128 * 8},
        {"4:4:4, file larger than its frame", {"4:4:4", 48, 96, 3, 1, 1, 0, false}, 48 * 96 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Encoded(dir.path, c.coding);
        io::Image whole;
        std::string error;
        ASSERT_TRUE(Decoded(path, false, 1, whole, error)) << error;
        {
            std::ofstream f(path, std::ios::binary | std::ios::app);
            const std::string tail(c.trailing, '\0');
            f.write(tail.data(), std::streamsize(tail.size()));
        }
        for (int bands : {2, 3, 4}) {
            SCOPED_TRACE(bands);
            io::Image banded;
            const int fromStart = io::testing::jpegBandsReadFromTheirStart();
            ASSERT_TRUE(Decoded(path, false, bands, banded, error)) << error;
            EXPECT_EQ(io::testing::jpegBandsReadFromTheirStart() - fromStart, 0);
            ASSERT_EQ(banded.pixels.size(), whole.pixels.size());
            for (int y = 0; y < whole.height; ++y)
                ASSERT_EQ(std::memcmp(banded.row(y), whole.row(y), size_t(whole.width) * whole.bytesPerPixel()), 0)
                    << "row " << y;
        }
    }
}

}  // namespace
