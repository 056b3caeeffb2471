// BMP and GIF files, ICC profiles, EXIF metadata, TIFF compression and injected write failures.
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::vector<uint8_t> Profile(const char* name)
{
    const std::string s = ReadAll(std::string("/usr/share/color/icc/colord/") + name);
    return std::vector<uint8_t>(s.begin(), s.end());
}

io::Image Pattern(int w, int h, int channels)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(w, h, channels, 8));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                img.row(y)[size_t(x) * channels + c] = uint8_t(x * 40 + y * 17 + c * 90);
    return img;
}

uint16_t TiffCompression(const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    uint16_t c = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &c);
    TIFFClose(tif);
    return c;
}

TEST(Formats, BmpRoundTripsWithAndWithoutAlphaAndProfile)
{
    TempDir dir;
    const std::vector<uint8_t> adobe = Profile("AdobeRGB1998.icc");
    for (int channels : {3, 4})
        for (bool withProfile : {false, true}) {
            const io::Image img = Pattern(13, 7, channels);  // odd width: row padding
            io::WriteOptions o;
            if (withProfile)
                o.iccProfile = adobe;
            std::string error;
            const std::string path = dir / ("x" + std::to_string(channels) + std::to_string(withProfile) + ".bmp");
            ASSERT_TRUE(io::writeImage(path, img, io::FileType::Bmp, o, error)) << error;
            io::Image back;
            io::SourceInfo info;
            ASSERT_TRUE(io::readImage(path, back, info, error)) << error;
            EXPECT_EQ(info.type, io::FileType::Bmp);
            EXPECT_EQ(back.channels, channels);
            EXPECT_EQ(back.pixels, img.pixels) << channels << withProfile;
        }
}

TEST(Formats, PalettedAndRunLengthBmp)
{
    // 3 x 2 pixels, 8 bits a pixel, palette of two colours; second file RLE8 of the same picture.
    auto header = [](uint32_t compression, uint32_t dataSize, uint32_t fileSize, uint32_t w = 3, uint32_t h = 2) {
        std::vector<uint8_t> v = {'B', 'M'};
        auto p32 = [&](uint32_t x) {
            for (int i = 0; i < 4; ++i)
                v.push_back(uint8_t(x >> (8 * i)));
        };
        auto p16 = [&](uint16_t x) {
            v.push_back(uint8_t(x));
            v.push_back(uint8_t(x >> 8));
        };
        p32(fileSize); p32(0); p32(14 + 40 + 8);
        p32(40); p32(w); p32(h); p16(1); p16(8); p32(compression); p32(dataSize); p32(0); p32(0); p32(2); p32(0);
        // palette: index 0 red, index 1 blue (stored B, G, R, 0)
        for (uint8_t b : {0, 0, 255, 0, 255, 0, 0, 0})
            v.push_back(b);
        return v;
    };
    TempDir dir;
    // Bottom row first: bottom = 1 0 1, top = 0 0 1.
    std::vector<uint8_t> raw = header(0, 8, 14 + 40 + 8 + 8);
    for (uint8_t b : {1, 0, 1, 0, 0, 0, 1, 0})
        raw.push_back(b);
    std::vector<uint8_t> rle = header(1, 12, 14 + 40 + 8 + 14);
    for (uint8_t b : {1, 1, 1, 0, 1, 1, 0, 0, 2, 0, 1, 1, 0, 1})
        rle.push_back(b);
    for (const auto& [name, bytes] : {std::make_pair("raw.bmp", raw), std::make_pair("rle.bmp", rle)}) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        io::Image img;
        io::SourceInfo info;
        std::string error;
        ASSERT_TRUE(io::readImage(dir / name, img, info, error)) << name << error;
        EXPECT_EQ(info.model, io::ColorModel::Indexed);
        const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
        const uint8_t* expected[2][3] = {{red, red, blue}, {blue, red, blue}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(0, memcmp(img.row(y) + x * 3, expected[y][x], 3)) << name << " " << x << "," << y;
    }
    // A row of 4: a literal run of three (padded to an even count) and then a repeated pixel.
    std::vector<uint8_t> literal = header(1, 10, 14 + 40 + 8 + 10, 4, 1);
    for (uint8_t b : {0, 3, 1, 0, 1, 0, 1, 1, 0, 1})
        literal.push_back(b);
    std::ofstream(dir / "literal.bmp", std::ios::binary).write(reinterpret_cast<const char*>(literal.data()), literal.size());
    io::Image img;
    std::string error;
    ASSERT_TRUE(io::readImage(dir / "literal.bmp", img, error)) << error;
    ASSERT_EQ(img.width, 4);
    const uint8_t row[12] = {0, 0, 255, 255, 0, 0, 0, 0, 255, 0, 0, 255};
    EXPECT_EQ(0, memcmp(img.row(0), row, sizeof row));
}

// A 4-bit run-length BMP: an absolute run's pixels are the nibbles in order, high one first (an odd
// count leaves the last byte's low nibble unused, the run padded to whole words), and a repeated
// run alternates its byte's two nibbles.
TEST(Formats, FourBitRunLengthBmpTakesEachNibbleInTurn)
{
    const std::vector<uint8_t> runs = {0, 7, 0x12, 0x34, 0x56, 0x70, 5, 0x9A, 0, 9, 0xBC, 0xDE, 0xF1, 0x23, 0x40, 0, 0, 1};
    // (7 pixels in 4 bytes; 5 repeated; 9 pixels in 5 bytes and a byte of padding; the end.)
    const uint32_t w = 21, paletteAt = 14 + 40, dataAt = paletteAt + 16 * 4;
    std::vector<uint8_t> v = {'B', 'M'};
    auto p32 = [&](uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v.push_back(uint8_t(x >> (8 * i)));
    };
    auto p16 = [&](uint16_t x) {
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
    };
    p32(dataAt + uint32_t(runs.size())); p32(0); p32(dataAt);
    p32(40); p32(w); p32(1); p16(1); p16(4); p32(2); p32(uint32_t(runs.size())); p32(0); p32(0); p32(16); p32(0);
    // Index i: red 16 i, green 255 - 16 i, blue i (stored B, G, R, 0).
    for (int i = 0; i < 16; ++i)
        for (int b : {i, 255 - 16 * i, 16 * i, 0})
            v.push_back(uint8_t(b));
    v.insert(v.end(), runs.begin(), runs.end());
    TempDir dir;
    std::ofstream(dir / "rle4.bmp", std::ios::binary).write(reinterpret_cast<const char*>(v.data()), v.size());
    io::Image img;
    std::string error;
    ASSERT_TRUE(io::readImage(dir / "rle4.bmp", img, error)) << error;
    ASSERT_EQ(img.width, int(w));
    ASSERT_EQ(img.channels, 3);
    const int indices[w] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 9, 10, 9, 11, 12, 13, 14, 15, 1, 2, 3, 4};
    for (int x = 0; x < int(w); ++x) {
        const uint8_t* px = img.row(0) + x * 3;
        const int i = indices[x];
        EXPECT_EQ(int(px[0]), 16 * i) << x;
        EXPECT_EQ(int(px[1]), 255 - 16 * i) << x;
        EXPECT_EQ(int(px[2]), i) << x;
    }
}

// A palette PNG (3 x 1: red, transparent, blue) or a grey one (its transparent level 0) written
// here with libpng, its transparency in a tRNS chunk.
bool WriteTransparentPng(const std::string& path, bool palette)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, 3, 1, 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    png_byte alpha[2] = {255, 0};
    png_color_16 key{};
    if (palette) {
        png_set_PLTE(png, info, colours, 3);
        png_set_tRNS(png, info, alpha, 2, nullptr);
    } else {
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    png_byte row[3] = {0, 1, 2};
    if (!palette) {
        row[0] = 90;
        row[1] = 0;
        row[2] = 200;
    }
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// Transparency a PNG keeps in a tRNS chunk is read as a real alpha channel: the transparent
// entry or level 0, everything else opaque.
TEST(Formats, PngTransparencyChunkBecomesAlpha)
{
    TempDir dir;
    for (const bool palette : {true, false}) {
        SCOPED_TRACE(palette ? "palette" : "grey");
        const std::string path = dir / (palette ? "palette.png" : "grey.png");
        ASSERT_TRUE(WriteTransparentPng(path, palette));
        io::Image img;
        io::SourceInfo info;
        std::string error;
        ASSERT_TRUE(io::readImage(path, img, info, error)) << error;
        ASSERT_EQ(img.channels, 4);
        EXPECT_TRUE(info.hasAlpha);
        const uint8_t* px = img.row(0);
        const std::vector<uint8_t> got(px, px + 12);
        const std::vector<uint8_t> expected = palette ? std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255}
                                                      : std::vector<uint8_t>{90, 90, 90, 255, 0, 0, 0, 0, 200, 200, 200, 255};
        EXPECT_EQ(got, expected);
    }
}

TEST(Formats, GifFirstFrameWithTransparency)
{
    TempDir dir;
    int err = 0;
    GifFileType* gif = EGifOpenFileName((dir / "a.gif").c_str(), false, &err);
    ASSERT_NE(gif, nullptr);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    ASSERT_EQ(EGifPutScreenDesc(gif, 4, 2, 2, 0, map), GIF_OK);
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 0;
    gcb.DelayTime = 0;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 4, 2, false, nullptr), GIF_OK);
    GifPixelType rows[2][4] = {{1, 2, 3, 0}, {0, 3, 2, 1}};
    EGifPutLine(gif, rows[0], 4);
    EGifPutLine(gif, rows[1], 4);
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);

    io::Image img;
    io::SourceInfo info;
    std::string error;
    ASSERT_TRUE(io::readImage(dir / "a.gif", img, info, error)) << error;
    EXPECT_EQ(info.type, io::FileType::Gif);
    EXPECT_TRUE(info.hasAlpha);
    ASSERT_EQ(img.channels, 4);
    const uint8_t* p = img.row(0);
    EXPECT_EQ(p[0], 255);       // red
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(p[12 + 3], 0);    // transparent
    EXPECT_EQ(img.row(1)[4 + 2], 255);  // blue
    // GIF files are read only.
    EXPECT_FALSE(io::writeImage(dir / "b.gif", img, io::FileType::Gif, {}, error));
}

TEST(Formats, ProfilesAreEmbeddedAndConvertedBack)
{
    TempDir dir;
    const std::vector<uint8_t> adobe = Profile("AdobeRGB1998.icc");
    ASSERT_FALSE(adobe.empty()) << "colord-data is needed";
    io::Image srgb;
    // Four blocks of 16 x 16 pixels, so JPEG's chroma subsampling keeps the colours.
    ASSERT_TRUE(srgb.allocate(64, 16, 3, 8));
    const uint8_t colours[12] = {220, 30, 30, 30, 200, 40, 20, 40, 210, 128, 128, 128};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            memcpy(srgb.row(y) + x * 3, colours + (x / 16) * 3, 3);
    io::Image inAdobe = srgb;
    std::string error;
    ASSERT_TRUE(io::convertProfile(inAdobe, {}, adobe, error)) << error;
    EXPECT_NE(inAdobe.pixels, srgb.pixels);  // saturated colours move
    for (const auto& [name, type] : {std::make_pair("a.jpg", io::FileType::Jpeg), std::make_pair("a.png", io::FileType::Png),
                                     std::make_pair("a.tif", io::FileType::Tiff), std::make_pair("a.bmp", io::FileType::Bmp)}) {
        io::WriteOptions o;
        o.iccProfile = adobe;
        o.jpegQuality = 100;
        ASSERT_TRUE(io::writeImage(dir / name, inAdobe, type, o, error)) << error;
        io::Image back;
        io::SourceInfo info;
        ASSERT_TRUE(io::readImage(dir / name, back, info, error)) << error;
        ASSERT_EQ(info.iccProfile, adobe) << name;
        ASSERT_TRUE(io::convertProfile(back, info.iccProfile, {}, error)) << error;
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(back.row(8)[(8 + 16 * (i / 3)) * 3 + i % 3], colours[i], type == io::FileType::Jpeg ? 6 : 2)
                << name << " " << i;
    }
    EXPECT_FALSE(io::isUsableRgbProfile({1, 2, 3}));
    io::Image copy = srgb;
    EXPECT_FALSE(io::convertProfile(copy, {1, 2, 3}, {}, error));
    EXPECT_EQ(copy.pixels, srgb.pixels);
}

TEST(Formats, EightBitTiffIsLzwSixteenBitStaysSixteen)
{
    TempDir dir;
    std::string error;
    ASSERT_TRUE(io::writeImage(dir / "a.tif", Pattern(8, 8, 4), io::FileType::Tiff, {}, error)) << error;
    EXPECT_EQ(TiffCompression(dir / "a.tif"), COMPRESSION_LZW);
    io::Image wide;
    ASSERT_TRUE(io::readImage(Photo("coffee_rgb16.tif"), wide, error)) << error;
    ASSERT_TRUE(io::writeImage(dir / "b.tif", wide, io::FileType::Tiff, {}, error)) << error;
    io::Image back;
    ASSERT_TRUE(io::readImage(dir / "b.tif", back, error)) << error;
    EXPECT_EQ(back.bitsPerSample, 16);
    EXPECT_EQ(back.pixels, wide.pixels);
}


// An RGB or grey TIFF with one extra sample of each kind: associated and unassociated alpha are
// alpha, an unspecified extra sample is not; the extra sample is read either way, and grey is spread
// over red, green and blue.
TEST(Formats, TiffExtraSampleIsAlphaOnlyWhenMarkedSo)
{
    struct Case {
        uint16_t kind;
        bool alpha;
    };
    const Case cases[] = {{EXTRASAMPLE_ASSOCALPHA, true},
                          {EXTRASAMPLE_UNASSALPHA, true},
                          {EXTRASAMPLE_UNSPECIFIED, false}};
    TempDir dir;
    for (const uint16_t spp : {uint16_t(4), uint16_t(2)}) {
      for (const Case& c : cases) {
        for (const uint16_t bits : {uint16_t(8), uint16_t(16)}) {
            const std::string path = dir / ("extra" + std::to_string(spp) + "_" + std::to_string(c.kind) + "_" +
                                            std::to_string(bits) + ".tif");
            const uint32_t w = 5, h = 3;
            TIFF* tif = TIFFOpen(path.c_str(), "w");
            ASSERT_NE(tif, nullptr);
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spp == 4 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &c.kind);
            const size_t sample = bits / 8;
            std::vector<uint8_t> line(w * spp * sample);
            for (uint32_t y = 0; y < h; ++y) {
                for (size_t i = 0; i < line.size(); ++i)
                    line[i] = uint8_t(y * 40 + i);
                ASSERT_EQ(TIFFWriteScanline(tif, line.data(), y, 0), 1);
            }
            TIFFClose(tif);

            io::Image img;
            io::SourceInfo info;
            std::string error;
            ASSERT_TRUE(io::readImage(path, img, info, error)) << path << error;
            EXPECT_EQ(info.hasAlpha, c.alpha) << "extra sample kind " << c.kind << ", " << bits << " bit";
            ASSERT_EQ(img.channels, 4) << path;
            EXPECT_EQ(img.bitsPerSample, int(bits)) << path;
            // the last row: its first pixel's extra sample, and its second pixel's blue and extra sample
            const size_t extra = spp - 1, blue = spp == 4 ? 2 : 0;
            EXPECT_EQ(img.row(2)[3 * sample], uint8_t(80 + extra * sample)) << path;
            EXPECT_EQ(img.row(2)[6 * sample], uint8_t(80 + (spp + blue) * sample)) << path;
            EXPECT_EQ(img.row(2)[7 * sample], uint8_t(80 + (spp + extra) * sample)) << path;
        }
      }
    }
}
// A TIFF of three samples without a photometric tag: libtiff guesses RGB with a warning, and the read fails.
TEST(Formats, TiffOfThreeSamplesWithoutPhotometricIsRefused)
{
    const uint8_t pixels[12] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    std::vector<uint8_t> v = {'I', 'I', 42, 0};
    auto p16 = [&](uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); };
    auto p32 = [&](uint32_t x) { p16(x & 0xFFFF); p16(x >> 16); };
    const uint32_t bitsAt = 8, pixelsAt = 14, ifdAt = pixelsAt + sizeof pixels;
    p32(ifdAt);
    p16(8); p16(8); p16(8);
    v.insert(v.end(), pixels, pixels + sizeof pixels);
    const uint32_t entries[][4] = {{256, 3, 1, 2},        {257, 3, 1, 2},      {258, 3, 3, bitsAt}, {259, 3, 1, 1},
                                   {273, 4, 1, pixelsAt}, {277, 3, 1, 3},      {278, 3, 1, 2},
                                   {279, 4, 1, uint32_t(sizeof pixels)}};
    p16(sizeof entries / sizeof entries[0]);
    for (const auto& e : entries) {
        p16(e[0]); p16(e[1]); p32(e[2]);
        if (e[1] == 3 && e[2] == 1) { p16(e[3]); p16(0); } else { p32(e[3]); }
    }
    p32(0);
    TempDir dir;
    std::ofstream(dir / "plain.tif", std::ios::binary).write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size()));
    io::Image img;
    io::SourceInfo info;
    std::string error;
    // libtiff guesses RGB and warns (tiffinfo says so): a required tag lost is damage.
    EXPECT_FALSE(io::readImage(dir / "plain.tif", img, info, error));
    EXPECT_NE(error.find("Photometric"), std::string::npos) << error;
    EXPECT_TRUE(img.pixels.empty());
}

TEST(Formats, GreyAndCmykJpegAreTold)
{
    TempDir dir;
    auto write = [&](const std::string& path, J_COLOR_SPACE space, int components) {
        FILE* f = fopen(path.c_str(), "wb");
        jpeg_compress_struct c;
        jpeg_error_mgr e;
        c.err = jpeg_std_error(&e);
        jpeg_create_compress(&c);
        jpeg_stdio_dest(&c, f);
        c.image_width = 8;
        c.image_height = 8;
        c.input_components = components;
        c.in_color_space = space;
        jpeg_set_defaults(&c);
        jpeg_start_compress(&c, TRUE);
        std::vector<uint8_t> row(8 * components, 100);
        while (c.next_scanline < 8) {
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&c, &r, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        fclose(f);
    };
    write(dir / "grey.jpg", JCS_GRAYSCALE, 1);
    write(dir / "cmyk.jpg", JCS_CMYK, 4);
    io::Image img;
    io::SourceInfo info;
    std::string error;
    ASSERT_TRUE(io::readImage(dir / "grey.jpg", img, info, error)) << error;
    EXPECT_EQ(info.model, io::ColorModel::Grey);
    EXPECT_FALSE(io::readImage(dir / "cmyk.jpg", img, info, error));
    EXPECT_NE(error.find("CMYK"), std::string::npos) << error;

    // A CMYK TIFF is decoded to RGB and told as CMYK.
    TIFF* tif = TIFFOpen((dir / "cmyk.tif").c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2u);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<uint8_t> row(16, 0);
    row[0] = 255;  // full cyan in the first pixel
    TIFFWriteScanline(tif, row.data(), 0, 0);
    TIFFWriteScanline(tif, row.data(), 1, 0);
    TIFFClose(tif);
    ASSERT_TRUE(io::readImage(dir / "cmyk.tif", img, info, error)) << error;
    EXPECT_EQ(info.model, io::ColorModel::Cmyk);
    EXPECT_EQ(img.row(0)[0], 0);    // cyan: no red
    EXPECT_EQ(img.row(0)[3], 255);  // white
}

// Asked for four samples, a colour JPEG without a profile decodes into RGBA with the three-sample
// decode's colours and a fourth sample of 255, still without a real alpha channel; one with a
// profile, or a grey one, keeps the layout it is converted from.
TEST(Formats, JpegDecodesIntoFourSamplesWhenAskedAndPlain)
{
    TempDir dir;
    std::string error;
    io::Image photo;
    ASSERT_TRUE(io::readImage(Photo("coffee.png"), photo, error)) << error;
    io::WriteOptions plain;
    plain.jpegQuality = 92;
    ASSERT_TRUE(io::writeImage(dir / "plain.jpg", photo, io::FileType::Jpeg, plain, error)) << error;
    io::WriteOptions tagged = plain;
    tagged.iccProfile = Profile("AdobeRGB1998.icc");
    ASSERT_FALSE(tagged.iccProfile.empty()) << "colord-data is needed";
    ASSERT_TRUE(io::writeImage(dir / "tagged.jpg", photo, io::FileType::Jpeg, tagged, error)) << error;
    io::ReadOptions four;
    four.jpegAsRgba = true;

    io::Image three, rgba;
    io::SourceInfo info3, info4;
    ASSERT_TRUE(io::readImage(dir / "plain.jpg", three, info3, error)) << error;
    ASSERT_TRUE(io::readImage(dir / "plain.jpg", rgba, info4, error, four)) << error;
    ASSERT_EQ(three.channels, 3);
    ASSERT_EQ(rgba.channels, 4);
    ASSERT_EQ(rgba.width, three.width);
    ASSERT_EQ(rgba.height, three.height);
    EXPECT_FALSE(info4.hasAlpha);
    size_t differ = 0, opaque = 0;
    for (int y = 0; y < three.height; ++y)
        for (int x = 0; x < three.width; ++x) {
            differ += std::memcmp(rgba.row(y) + size_t(x) * 4, three.row(y) + size_t(x) * 3, 3) != 0;
            opaque += rgba.row(y)[size_t(x) * 4 + 3] == 255;
        }
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(opaque, size_t(three.width) * size_t(three.height));

    io::Image withProfile;
    ASSERT_TRUE(io::readImage(dir / "tagged.jpg", withProfile, info4, error, four)) << error;
    EXPECT_EQ(withProfile.channels, 3) << "a profile is converted from three samples";
    EXPECT_EQ(info4.iccProfile, tagged.iccProfile);
}

TEST(Formats, MetadataIsReadAndCopied)
{
    TempDir dir;
    io::Metadata meta;
    ASSERT_TRUE(io::readMetadata(Photo("chelsea_orient6.jpg"), meta));
    EXPECT_EQ(meta.orientation, 6);
    // A file that holds no image, or none at all, has no metadata to read, and says so.
    std::ofstream(dir / "text.jpg") << "not a picture";
    for (const std::string& none : {dir / "text.jpg", dir / "missing.jpg"}) {
        io::Metadata nothing;
        nothing.orientation = 3;
        EXPECT_FALSE(io::readMetadata(none, nothing)) << none;
        EXPECT_EQ(nothing.orientation, io::Metadata().orientation) << none;
    }

    // A source with ISO, flash, make and model.
    {
        auto image = Exiv2::ImageFactory::open(Photo("chelsea_orient6.jpg"));
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(6400);
        exif["Exif.Photo.Flash"] = uint16_t(16);
        exif["Exif.Image.Make"] = std::string("Maker");
        exif["Exif.Image.Model"] = std::string("Cam 1");
        std::string error;
        io::Image pixels;
        ASSERT_TRUE(io::readImage(Photo("chelsea_orient6.jpg"), pixels, error));
        ASSERT_TRUE(io::writeImage(dir / "src.jpg", pixels, io::FileType::Jpeg, {}, error));
        auto out = Exiv2::ImageFactory::open(dir / "src.jpg");
        out->readMetadata();
        exif["Exif.Image.Orientation"] = uint16_t(6);
        out->setExifData(exif);
        out->writeMetadata();
    }
    ASSERT_TRUE(io::readMetadata(dir / "src.jpg", meta));
    EXPECT_EQ(meta.iso, 6400);
    EXPECT_TRUE(meta.hasFlash);
    EXPECT_EQ(meta.flash, 16);
    EXPECT_EQ(meta.make, "Maker");
    EXPECT_EQ(meta.model, "Cam 1");

    // Copied into TIFF and JPEG outputs with a new orientation and Software text.
    for (const auto& [name, type] : {std::make_pair("o.tif", io::FileType::Tiff), std::make_pair("o.jpg", io::FileType::Jpeg)}) {
        io::WriteOptions o;
        o.metadata.fromPath = dir / "src.jpg";
        o.metadata.orientation = 1;
        o.metadata.software = "Test 1.0";
        o.iccProfile = Profile("sRGB.icc");
        std::string error;
        ASSERT_TRUE(io::writeImage(dir / name, Pattern(16, 8, 3), type, o, error)) << error;
        io::Metadata back;
        ASSERT_TRUE(io::readMetadata(dir / name, back));
        EXPECT_EQ(back.orientation, 1) << name;
        EXPECT_EQ(back.iso, 6400) << name;
        EXPECT_EQ(back.model, "Cam 1") << name;
        auto img = Exiv2::ImageFactory::open(dir / name);
        img->readMetadata();
        EXPECT_EQ(img->exifData()["Exif.Image.Software"].toString(), "Test 1.0");
        io::Image pixels;
        io::SourceInfo info;
        ASSERT_TRUE(io::readImage(dir / name, pixels, info, error)) << name << error;
        EXPECT_EQ(pixels.width, 16);
        EXPECT_EQ(info.iccProfile, Profile("sRGB.icc")) << name;
        if (type == io::FileType::Tiff) {
            EXPECT_EQ(TiffCompression(dir / name), COMPRESSION_LZW);
        }
    }
}

// Each metadata wish alone is written: an orientation of 1 as much as any other, a software name;
// with none (orientation 0: kept) the file carries no Exif of its own.
TEST(Formats, EachMetadataWishAloneIsWritten)
{
    TempDir dir;
    const struct
    {
        const char* what;
        int orientation;
        const char* software;
    } cases[] = {
        {"orientation 1 alone", 1, ""},
        {"orientation 8 alone", 8, ""},
        {"a software name alone", 0, "Test 2.0"},
        {"nothing", 0, ""},
    };
    for (const auto& c : cases)
        for (const auto& [name, type] : {std::make_pair("w.jpg", io::FileType::Jpeg), std::make_pair("w.tif", io::FileType::Tiff)}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << name);
            io::WriteOptions o;
            o.metadata.orientation = c.orientation;
            o.metadata.software = c.software;
            std::string error;
            ASSERT_TRUE(io::writeImage(dir / name, Pattern(16, 8, 3), type, o, error)) << error;
            auto img = Exiv2::ImageFactory::open(dir / name);
            img->readMetadata();
            const Exiv2::ExifData& exif = img->exifData();
            const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
            const auto software = exif.findKey(Exiv2::ExifKey("Exif.Image.Software"));
            if (c.orientation) {
                ASSERT_NE(orientation, exif.end());
                EXPECT_EQ(orientation->toLong(), c.orientation);
            }
            if (*c.software) {
                ASSERT_NE(software, exif.end());
                EXPECT_EQ(software->toString(), c.software);
            } else {
                EXPECT_EQ(software, exif.end());
            }
            if (type == io::FileType::Jpeg && !c.orientation) {
                EXPECT_EQ(orientation, exif.end());
            }
        }
}

TEST(Formats, AFailedCommitKeepsTheOriginal)
{
    TempDir dir;
    std::string error;
    ASSERT_TRUE(io::writeImage(dir / "keep.tif", Pattern(8, 8, 3), io::FileType::Tiff, {}, error));
    const std::string before = ReadAll(dir / "keep.tif");
    io::testing::failWritesBeforeCommit(true);
    const bool ok = io::writeImage(dir / "keep.tif", Pattern(9, 9, 3), io::FileType::Tiff, {}, error);
    io::testing::failWritesBeforeCommit(false);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("the disk is full"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(dir / "keep.tif"), before);
    EXPECT_EQ(dir.count(), 1u);
    // A folder that is a regular file.
    EXPECT_FALSE(io::writeImage(dir / "keep.tif/x.png", Pattern(8, 8, 3), io::FileType::Png, {}, error));
    EXPECT_EQ(ReadAll(dir / "keep.tif"), before);
}

}  // namespace

namespace {

TEST(Formats, TruncatedAndCorruptedBitmapsFailCleanly)
{
    TempDir dir;
    io::WriteOptions o;
    o.iccProfile = Profile("sRGB.icc");
    std::string error;
    ASSERT_TRUE(io::writeImage(dir / "ok.bmp", Pattern(5, 3, 4), io::FileType::Bmp, o, error)) << error;
    const std::string bytes = ReadAll(dir / "ok.bmp");
    // Every prefix is either refused with a message or decoded; none crashes.
    for (size_t n = 0; n < bytes.size(); n += 3) {
        std::ofstream(dir / "cut.bmp", std::ios::binary).write(bytes.data(), std::streamsize(n));
        io::Image img;
        io::SourceInfo info;
        if (!io::readImage(dir / "cut.bmp", img, info, error)) {
            EXPECT_FALSE(error.empty()) << n;
        }
    }
    // Header fields set to extremes.
    for (size_t at : {10u, 14u, 18u, 22u, 28u, 30u, 46u, 70u, 126u, 130u}) {
        for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x7F)}) {
            std::string b = bytes;
            for (size_t i = at; i < at + 4 && i < b.size(); ++i)
                b[i] = char(v);
            std::ofstream(dir / "bad.bmp", std::ios::binary).write(b.data(), std::streamsize(b.size()));
            io::Image img;
            io::SourceInfo info;
            if (!io::readImage(dir / "bad.bmp", img, info, error)) {
                EXPECT_FALSE(error.empty()) << at;
            }
        }
    }
}

}  // namespace

namespace {

// A bitmap cut anywhere short of its end is refused, whatever part the cut falls in: the file
// header, the bitmap header, the masks, the pixels or a profile kept after them.
TEST(Formats, EveryCutOfABitmapIsRefused)
{
    TempDir dir;
    std::string error;
    io::WriteOptions withProfile;
    withProfile.iccProfile = Profile("sRGB.icc");
    const struct {
        const char* name;
        int channels;
        const io::WriteOptions options;
    } layouts[] = {{"rgb.bmp", 3, io::WriteOptions()}, {"rgba.bmp", 4, io::WriteOptions()},
                   {"profile.bmp", 3, withProfile}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        ASSERT_TRUE(io::writeImage(dir / l.name, Pattern(5, 3, l.channels), io::FileType::Bmp, l.options, error))
            << error;
        const std::string bytes = ReadAll(dir / l.name);
        // Every byte through the headers and the pixels, then steps through the profile to its last byte.
        for (size_t n = 0; n < bytes.size(); n = n < 400 || n + 61 >= bytes.size() ? n + 1 : n + 61) {
            std::ofstream(dir / "cut.bmp", std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(n));
            io::Image img;
            io::SourceInfo info;
            error.clear();
            ASSERT_FALSE(io::readImage(dir / "cut.bmp", img, info, error)) << "cut to " << n << " of " << bytes.size();
            if (n >= 2) {  // "BM": shorter is no bitmap at all
                EXPECT_EQ(error.rfind("'" + (dir / "cut.bmp") + "' is not a readable BMP file: ", 0), 0u)
                    << n << ": " << error;
            }
            EXPECT_EQ(img.width, 0) << n;
        }
    }
}

}  // namespace

namespace {

// The bitmap header's size says which header it is: a size no header has, or one running past the
// file, is refused and names the header, whatever the rest of the file holds.
TEST(Formats, ABitmapHeaderOfNoKnownSizeIsRefused)
{
    TempDir dir;
    std::string error;
    ASSERT_TRUE(io::writeImage(dir / "ok.bmp", Pattern(5, 3, 3), io::FileType::Bmp, io::WriteOptions(), error)) << error;
    const std::string bytes = ReadAll(dir / "ok.bmp");
    const struct {
        uint32_t size;
        std::string reason;
    } headers[] = {{0, "unknown header (0 bytes)"},
                   {11, "unknown header (11 bytes)"},
                   {13, "unknown header (13 bytes)"},
                   {39, "unknown header (39 bytes)"},
                   {60, "unknown header (60 bytes)"},
                   {0x7FFFFFF0u, "unknown header (2147483632 bytes)"},
                   {0xFFFFFFFFu, "unknown header (4294967295 bytes)"},
                   {uint32_t(bytes.size()), "unknown header (" + std::to_string(bytes.size()) + " bytes)"},
                   // A header of a size there is, longer than the file.
                   {124, "truncated header"}};
    for (const auto& h : headers) {
        SCOPED_TRACE(h.size);
        std::string b = bytes;
        for (int i = 0; i < 4; ++i)
            b[14 + i] = char((h.size >> (8 * i)) & 0xFF);
        std::ofstream(dir / "bad.bmp", std::ios::binary | std::ios::trunc).write(b.data(), std::streamsize(b.size()));
        io::Image img;
        io::SourceInfo info;
        EXPECT_FALSE(io::readImage(dir / "bad.bmp", img, info, error));
        EXPECT_EQ(error, "'" + (dir / "bad.bmp") + "' is not a readable BMP file: " + h.reason);
        EXPECT_EQ(img.width, 0);
    }
}

// A TIFF write that fails says its own reason, not one libtiff gave this thread before it (its
// reports of other files come to the same process-wide handler while a write has it).
TEST(Formats, AFailedTiffWriteSaysItsOwnReason)
{
    io::Image image;
    ASSERT_TRUE(image.allocate(8, 4, 3, 8));
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(io::detail::writeTiff(image, io::WriteOptions(), out, error)) << error;
    TempDir dir;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // A report of another file on this thread, through the handler the write left in place.
        TIFF* missing = TIFFOpen((dir.path + "/missing.tif").c_str(), "r");
        ASSERT_EQ(missing, nullptr);
        io::Image empty = image;
        empty.width = 0;
        error.clear();
        EXPECT_FALSE(io::detail::writeTiff(empty, io::WriteOptions(), out, error));
        EXPECT_NE(error.find("scanline size is zero"), std::string::npos) << error;
        EXPECT_EQ(error.find("missing.tif"), std::string::npos) << error;
    }
}

// A name that is no regular file is refused saying what it is; a missing one with the system's
// reason. Nothing is opened for reading that could wait (a pipe) or never end (a device).
TEST(Formats, ANameThatIsNoRegularFileIsRefusedSayingWhatItIs)
{
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "folder.jpg").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0644), 0);
    const struct
    {
        std::string path;
        std::string error;
    } cases[] = {
        {dir / "folder.jpg", "'" + (dir / "folder.jpg") + "' is a folder, not a file"},
        {dir / "pipe.png", "'" + (dir / "pipe.png") + "' is a pipe, not a regular file"},
        {"/dev/zero", "'/dev/zero' is a device, not a regular file"},
        {dir / "missing.tif", "cannot open '" + (dir / "missing.tif") + "': No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        io::Image img;
        std::string error;
        EXPECT_FALSE(io::readImage(c.path, img, error));
        EXPECT_EQ(error, c.error);
    }
}

// Each reader opens the file itself (the name may have gone since the type was sniffed): one it
// cannot open fails with the name and gives no picture, a folder and a pipe included.
TEST(Formats, EachReaderRefusesANameItCannotOpen)
{
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    using Reader = bool (*)(const std::string&, io::Image&, io::SourceInfo&, std::string&);
    const struct {
        const char* name;
        Reader read;
    } readers[] = {
        {"JPEG", [](const std::string& p, io::Image& i, io::SourceInfo& s, std::string& e) {
             return io::detail::readJpeg(p, i, s, e);
         }},
        {"JPEG in bands", [](const std::string& p, io::Image& i, io::SourceInfo& s, std::string& e) {
             return io::detail::readJpegInBands(p, i, s, e, true, 3);
         }},
        {"PNG", io::detail::readPng},
        {"TIFF", io::detail::readTiff},
        {"BMP", io::detail::readBmp},
        {"GIF", io::detail::readGif},
    };
    for (const auto& r : readers)
        for (const std::string& path : {dir / "missing", dir / "folder", dir / "pipe"}) {
            SCOPED_TRACE(std::string(r.name) + ", " + path);
            io::Image img;
            io::SourceInfo info;
            std::string error;
            EXPECT_FALSE(r.read(path, img, info, error));
            EXPECT_NE(error.find("'" + path + "'"), std::string::npos) << error;
            EXPECT_TRUE(img.pixels.empty());
        }
}

// A program started with its standard input closed gets descriptor 0 for the first file it
// opens: every format is read through it as through any other.
TEST(Formats, EveryFormatIsReadOnDescriptorZero)
{
    TempDir dir;
    std::string error;
    std::vector<std::string> files;
    for (const auto& [name, type] : {std::make_pair("z.jpg", io::FileType::Jpeg), std::make_pair("z.png", io::FileType::Png),
                                     std::make_pair("z.tif", io::FileType::Tiff), std::make_pair("z.bmp", io::FileType::Bmp)}) {
        ASSERT_TRUE(io::writeImage(dir / name, Pattern(16, 8, 3), type, {}, error)) << error;
        files.push_back(dir / name);
    }
    files.push_back(std::string(LMV_TESTDATA_DIR) + "/../shims/imageio/fuzz/seeds/frame.gif");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        io::Image before;
        ASSERT_TRUE(io::readImage(file, before, error)) << error;
        const pid_t child = fork();
        if (child == 0) {
            close(0);
            io::Image img;
            std::string e;
            const bool ok = io::readImage(file, img, e) && img.width == before.width && img.height == before.height &&
                            img.pixels == before.pixels;
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace

namespace {

// An empty file is no photograph of any type: every reader refuses it with a reason and hands back
// no image. A JPEG reader that took it for a file cut short would call an empty file "truncated".
TEST(Formats, AnEmptyFileIsRefusedByEveryReader)
{
    TempDir dir;
    const std::string path = dir.path + "/empty";
    { std::ofstream touch(path, std::ios::binary); }
    using Reader = bool (*)(const std::string&, io::Image&, io::SourceInfo&, std::string&);
    const struct {
        const char* what;
        Reader read;
    } readers[] = {
        {"jpeg", [](const std::string& p, io::Image& o, io::SourceInfo& i, std::string& e) { return io::detail::readJpeg(p, o, i, e); }},
        {"jpeg as rgba", [](const std::string& p, io::Image& o, io::SourceInfo& i, std::string& e) { return io::detail::readJpeg(p, o, i, e, true); }},
        {"jpeg in bands", [](const std::string& p, io::Image& o, io::SourceInfo& i, std::string& e) { return io::detail::readJpegInBands(p, o, i, e, false, 4); }},
        {"png", io::detail::readPng},
        {"tiff", io::detail::readTiff},
        {"bmp", io::detail::readBmp},
        {"gif", io::detail::readGif},
        {"whole", [](const std::string& p, io::Image& o, io::SourceInfo&, std::string& e) { return io::readImage(p, o, e); }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.what);
        io::Image image;
        io::SourceInfo info;
        std::string error;
        EXPECT_FALSE(r.read(path, image, info, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("truncated"), std::string::npos) << error;
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.pixels.empty());
    }
}

}  // namespace
