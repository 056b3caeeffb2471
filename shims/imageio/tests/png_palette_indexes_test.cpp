// A palette PNG's pixels are the colours of its table, looked up by the reader; an index past the
// table (libpng gives it black without a word) refuses the file. Judged against libpng's own
// expansion of the same file and against the strict tools.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "../fuzz/StrictTools.h"
#include "DamagePlaces.h"
#include "DamagedPhotos.h"
#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;
using damaged::Bytes;

namespace {

std::string seedPath() { return std::string(LMV_TESTDATA_DIR) + "/../shims/imageio/fuzz/seeds/interlaced-palette.png"; }

void be32(Bytes& v, uint32_t x)
{
    for (int i = 3; i >= 0; --i)
        v.push_back(uint8_t(x >> (8 * i)));
}

void addChunk(Bytes& v, const char* name, const Bytes& body)
{
    be32(v, uint32_t(body.size()));
    v.insert(v.end(), name, name + 4);
    v.insert(v.end(), body.begin(), body.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(name), 4);
    if (!body.empty())  // zlib restarts the sum on no data
        crc = crc32(crc, body.data(), uInt(body.size()));
    be32(v, uint32_t(crc));
}

// A palette PNG of `w` x 1 pixels of `depth` bits, `entries` colours, the indexes given (packed by
// the function), and alphas for the first entries when `alphas` is not empty.
Bytes palettePng(int depth, int entries, const std::vector<int>& indexes, const Bytes& alphas = {})
{
    Bytes v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    be32(ihdr, uint32_t(indexes.size()));
    be32(ihdr, 1);
    for (uint8_t b : {uint8_t(depth), uint8_t(3), uint8_t(0), uint8_t(0), uint8_t(0)})
        ihdr.push_back(b);
    addChunk(v, "IHDR", ihdr);
    Bytes plte;
    for (int i = 0; i < entries; ++i)
        for (int k = 0; k < 3; ++k)
            plte.push_back(uint8_t(50 * i + 20 * k + 10));
    addChunk(v, "PLTE", plte);
    if (!alphas.empty())
        addChunk(v, "tRNS", alphas);
    Bytes raw = {0};
    const size_t perByte = size_t(8 / depth);
    raw.resize(1 + (indexes.size() + perByte - 1) / perByte, 0);
    for (size_t x = 0; x < indexes.size(); ++x)
        raw[1 + x / perByte] |= uint8_t(indexes[x] << (8 - depth * int(x % perByte + 1)));
    uLongf size = compressBound(uLong(raw.size()));
    Bytes z(size);
    compress(z.data(), &size, raw.data(), uLong(raw.size()));
    z.resize(size);
    addChunk(v, "IDAT", z);
    addChunk(v, "IEND", {});
    return v;
}

// libpng's own expansion of the file to RGB or RGBA (tRNS as alpha), for comparison.
bool libpngPixels(const std::string& path, std::vector<uint8_t>& pixels, int& channels)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_palette_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    channels = png_get_channels(png, info);
    const size_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    pixels.assign(w * h * size_t(channels), 0);
    std::vector<png_bytep> rows(h);
    for (size_t y = 0; y < h; ++y)
        rows[y] = pixels.data() + y * w * size_t(channels);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return true;
}

// The reader's RGB or RGBA pixels as read (PNG keeps its own channel count).
bool readerPixels(const std::string& path, std::vector<uint8_t>& pixels, int& channels, std::string& error)
{
    io::Image img;
    io::SourceInfo info;
    if (!io::readImage(path, img, info, error))
        return false;
    channels = img.channels;
    pixels.clear();
    for (int y = 0; y < img.height; ++y)
        pixels.insert(pixels.end(), img.row(y), img.row(y) + size_t(img.width) * size_t(img.channels));
    return true;
}

stricttools::Judge& tools()
{
    static stricttools::Judge judge;
    return judge;
}

struct Case {
    const char* name;
    Bytes whole, damagedCopy;
    const char* says;
};

TEST(PngPaletteIndexes, AnIndexPastTheTableIsRefusedAndTheWholeTwinReadsAsLibpngExpandsIt)
{
    ASSERT_EQ(stricttools::Judge::missingTools(), "") << "scripts/install-deps.sh installs the strict tools";
    TempDir dir;
    const Bytes seed = damaged::readFile(seedPath());
    places::Place plte;
    for (const places::Place& p : places::pngPlaces(seed))
        if (p.name.compare(0, 4, "PLTE") == 0)
            plte = p;
    ASSERT_EQ(plte.to - plte.from, 12u + 48u) << "the seed's table of 16 colours";
    const std::vector<Case> cases = {
        // The seed (interlaced, every one of its 16 colours used) with its table cut short.
        {"seed, 15 colours", seed, places::withPaletteCut(seed, plte, 15), "a palette index (15) past its 15 colours"},
        {"seed, 9 colours", seed, places::withPaletteCut(seed, plte, 9), "a palette index (15) past its 9 colours"},
        // Each depth below 8, the last pixel past a table smaller than the depth allows.
        {"1 bit", palettePng(1, 2, {0, 1, 1, 0, 1}), palettePng(1, 1, {0, 0, 0, 0, 1}), "a palette index (1) past its 1 colours"},
        {"2 bits", palettePng(2, 3, {0, 1, 2, 2, 1}), palettePng(2, 3, {0, 1, 2, 2, 3}), "a palette index (3) past its 3 colours"},
        {"4 bits", palettePng(4, 9, {0, 8, 3, 7, 1}), palettePng(4, 9, {0, 8, 3, 12, 1}), "a palette index (12) past its 9 colours"},
        {"8 bits", palettePng(8, 200, {0, 199, 7, 100}), palettePng(8, 200, {0, 200, 7, 100}), "a palette index (200) past its 200 colours"},
        // tRNS gives the table's entries their alphas and adds no entry.
        {"with tRNS", palettePng(8, 3, {0, 1, 2, 1}, {0, 128, 255}), palettePng(8, 3, {0, 1, 3, 1}, {0, 128, 255}),
         "a palette index (3) past its 3 colours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = dir / "whole.png", bad = dir / "damaged.png";
        ASSERT_TRUE(damaged::writeFile(whole, c.whole));
        ASSERT_TRUE(damaged::writeFile(bad, c.damagedCopy));
        EXPECT_FALSE(tools().judge(whole).damaged) << tools().judge(whole).why;
        EXPECT_TRUE(tools().judge(bad).damaged) << "the strict tools call it sound";
        std::vector<uint8_t> expected, got;
        int expectedChannels = 0, channels = 0;
        std::string error;
        ASSERT_TRUE(libpngPixels(whole, expected, expectedChannels));
        ASSERT_TRUE(readerPixels(whole, got, channels, error)) << error;
        EXPECT_EQ(channels, expectedChannels);
        EXPECT_TRUE(got == expected) << "the whole file's pixels differ from libpng's expansion";
        // Both reads: as RGB and as RGBA.
        for (bool rgba : {false, true}) {
            io::Image img;
            io::SourceInfo info;
            io::ReadOptions o;
            o.jpegAsRgba = rgba;
            error.clear();
            EXPECT_FALSE(io::readImage(bad, img, info, error, o));
            EXPECT_TRUE(img.pixels.empty());
            EXPECT_NE(error.find("'" + bad + "' is not a readable PNG file: " + c.says), std::string::npos) << error;
        }
    }
}

}  // namespace
