// Writes the fuzz target's starting inputs: one small file of each format and layout the readers
// know, into the folder given as the argument.
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>
#include <tiffio.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ImageIO.h"

namespace io = lmv::imageio;

namespace {

// Elements go up by 37 and wrap at 256: element 7 is 259, kept as 3. The i / 11 term adds one more
// every eleven elements, so the sequence does not simply repeat after 256. It depends on the image
// alone, so every run gives the same seeds.
io::Image pattern(int w, int h, int channels, int bits)
{
    io::Image img;
    img.allocate(w, h, channels, bits);
    // The bound comes from what allocate made of the size, channels and bits, so the loop needs no
    // case for 16-bit images.
    for (size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = uint8_t(i * 37 + i / 11);
    return img;
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& v)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(v.data(), 1, v.size(), f) == v.size();
    // fclose stands first so that the file is closed after a short write too; it also reports
    // buffered bytes that could not be written out.
    return fclose(f) == 0 && ok;
}

// Low byte first, as BMP headers want it. le16 drops all above bit 15, which le32 relies on for
// its two halves: 62 becomes 3E 00 00 00.
void le16(std::vector<uint8_t>& v, uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
void le32(std::vector<uint8_t>& v, uint32_t x) { le16(v, x & 0xFFFF); le16(v, x >> 16); }

// A 48 x 32 picture with edges and grain, so that its coded data are as varied as a photograph's.
uint8_t photoSample(int x, int y, int c) { return uint8_t((x * 5 + y * 3 + c * 40 + ((x ^ y) & 7) * 9 + (x > 20) * 60) & 0xFF); }

// JPEG files of the layouts the decoder reads differently: progressive, restart markers,
// arithmetic coding, grey, no chroma subsampling.
bool jpegSeed(const std::string& path, bool progressive, int restartRows, bool arithmetic, bool grey, bool full)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error, so a false answer from here
    // means only that the file could not be opened or closed.
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = 48;
    c.image_height = 32;
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // Derives the component table from in_color_space and resets the coding parameters. The colour
    // space must therefore be set before it, and the progression, restart, arithmetic and sampling
    // choices after it, or they would be overwritten.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    // Counted in rows of MCUs; 0 writes no markers. With 1 and no subsampling, an MCU is 8 x 8, so
    // the 48 x 32 picture has a marker interval of 6 MCUs and 4 such rows.
    c.restart_in_rows = restartRows;
    c.arith_code = arithmetic ? TRUE : FALSE;
    // The defaults give luma 2 x 2 factors against 1 x 1 for chroma; all ones keeps chroma at full
    // size. A grey picture has a single component, so the other two entries are not touched.
    if (full && !grey)
        for (int k = 0; k < 3; ++k)
            c.comp_info[k].h_samp_factor = c.comp_info[k].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    // Sized for three channels; a grey picture fills and hands over only the first 48 bytes.
    std::vector<uint8_t> row(48 * 3);
    // jpeg_write_scanlines advances next_scanline, which is what moves this loop on.
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
        for (int x = 0; x < 48; ++x)
            for (int k = 0; k < c.input_components; ++k)
                row[size_t(x * c.input_components + k)] = photoSample(x, y, k);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    // Writes out the last coded data through the stdio destination, so it must come before fclose.
    // libjpeg does not close the file itself.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return fclose(f) == 0;
}

// TIFF files of each coding libtiff decodes for the readers: strips or tiles, bilevel for the fax
// codings.
bool tiffSeed(const std::string& path, uint16_t compression, bool tiled)
{
    // The fax codings take one bit per sample, so they get a single-sample picture; every other
    // coding gets 8-bit RGB.
    const bool bilevel = compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t)
        return false;
    const uint32_t w = 48, h = 32;
    const int spp = bilevel ? 1 : 3;
    // A tag libtiff refused would make a seed of another coding than its name says: it fails.
    bool tagsSet = true;
    // Remembers any refusal instead of stopping at it, so that all the calls can stand in a plain
    // row and be judged together.
    const auto set = [&](auto... values) {
        if (TIFFSetField(t, values...) != 1)
            tagsSet = false;
    };
    set(TIFFTAG_IMAGEWIDTH, w);
    set(TIFFTAG_IMAGELENGTH, h);
    set(TIFFTAG_BITSPERSAMPLE, uint16_t(bilevel ? 1 : 8));
    set(TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
    set(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    set(TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    set(TIFFTAG_COMPRESSION, compression);
    // Keeps the tile or strip loop from starting after a refused tag. The layout tags are set
    // after this point, which is why tagsSet is looked at again before the flush.
    bool ok = tagsSet;
    if (tiled) {
        set(TIFFTAG_TILEWIDTH, uint32_t(16));
        set(TIFFTAG_TILELENGTH, uint32_t(16));
        // Laid out for three 8-bit samples, so tiled goes with the RGB codings only. TIFF wants
        // tile sides in multiples of 16; 48 x 32 divides into 3 x 2 whole tiles, with no padding
        // at the edges.
        std::vector<uint8_t> tile(16 * 16 * 3);
        for (uint32_t ty = 0; ty < h && ok; ty += 16)
            for (uint32_t tx = 0; tx < w && ok; tx += 16) {
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        for (int k = 0; k < 3; ++k)
                            tile[size_t((y * 16 + x) * 3 + k)] = photoSample(int(tx) + x, int(ty) + y, k);
                ok = TIFFWriteTile(t, tile.data(), tx, ty, 0, 0) >= 0;
            }
    } else {
        set(TIFFTAG_ROWSPERSTRIP, uint32_t(8));
        // Eight pixels a byte make 6 bytes for a bilevel row, against 144 for RGB. Eight rows to a
        // strip give 4 strips, and suit the JPEG coding, which needs whole 8-row blocks in a
        // strip.
        std::vector<uint8_t> row(bilevel ? w / 8 : w * 3);
        for (uint32_t y = 0; y < h && ok; ++y) {
            // The two bilevel bytes alternate along the row and swap places every three rows: rows
            // 0 to 2 begin with 0x3C, rows 3 to 5 with 0xE1. Group 4 codes a row against the one
            // above, so it meets both equal and changed rows.
            for (size_t x = 0; x < row.size(); ++x)
                row[x] = bilevel ? uint8_t(((x + y / 3) & 1) ? 0xE1 : 0x3C) : photoSample(int(x / 3), int(y), int(x % 3));
            ok = TIFFWriteScanline(t, row.data(), y, 0) >= 0;
        }
    }
    // The directory goes out at the flush: TIFFClose says nothing of a write it refused.
    ok = ok && tagsSet && TIFFFlush(t) == 1;
    TIFFClose(t);
    return ok;
}

// A PNG with the metadata chunks libpng inflates and keeps (text of each kind, a profile), and
// an interlaced palette PNG.
bool pngSeed(const std::string& path, bool palette)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    // With no handlers given, a libpng error in the calls below jumps back here. The structures
    // are freed, the file is closed and the answer is false; a partly written file stays on disk.
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)fclose(f);
        return false;
    }
    png_init_io(p, f);
    const int w = 24, h = 16;
    png_set_IHDR(p, info, w, h, 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 palette ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[16];
    if (palette) {
        // Entry 5, for example, is (80, 175, 40). The pixel values below are masked with 15, so
        // none points past these 16 entries.
        for (int i = 0; i < 16; ++i)
            colours[i] = {png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 8)};
        png_set_PLTE(p, info, colours, 16);
    } else {
        // Zeroed so that the fields not set below, such as the language of the iTXt entry, are
        // null. The three compression values lead to a tEXt, a zTXt and an iTXt chunk.
        png_text text[3] = {};
        text[0].compression = PNG_TEXT_COMPRESSION_NONE;
        text[0].key = const_cast<char*>("Software");
        text[0].text = const_cast<char*>("seed");
        text[1].compression = PNG_TEXT_COMPRESSION_zTXt;
        text[1].key = const_cast<char*>("Comment");
        text[1].text = const_cast<char*>("a comment long enough to be worth compressing, compressing, compressing");
        text[2].compression = PNG_ITXT_COMPRESSION_zTXt;
        text[2].key = const_cast<char*>("XML:com.adobe.xmp");
        text[2].text = const_cast<char*>("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>");
        png_set_text(p, info, text, 3);
        // libpng keeps its own copies of the texts and the profile, so these locals may go out of
        // scope before png_write_info writes the chunks.
        const std::vector<uint8_t> icc = io::builtinSrgbProfile();
        png_set_iCCP(p, info, "sRGB", PNG_COMPRESSION_TYPE_BASE, icc.data(), png_uint_32(icc.size()));
    }
    png_write_info(p, info);
    // Rows are 72 bytes apart in both cases. A palette row has one byte a pixel, so libpng reads
    // only its first 24.
    std::vector<uint8_t> rows(size_t(w) * 3 * h);
    std::vector<png_bytep> pointers(h);
    for (int y = 0; y < h; ++y) {
        pointers[size_t(y)] = rows.data() + size_t(y) * w * 3;
        for (int x = 0; x < w * 3; ++x)
            pointers[size_t(y)][x] = palette ? uint8_t((x + y) & 15) : photoSample(x / 3, y, x % 3);
    }
    // Takes the whole picture at once because Adam7 goes over the rows in seven passes; libpng
    // runs them itself.
    png_write_image(p, pointers.data());
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return fclose(f) == 0;
}

// RLE4 counterpart of rleBmp below: 6 x 2 pixels of a four-colour palette.
std::vector<uint8_t> rle4Bmp();

// 4 x 2 pixels, RLE8 with a two-colour palette.
std::vector<uint8_t> rleBmp()
{
    // Pairs of count and index: two of 1, two of 0, end of line, four of 1, end of bitmap. The
    // height is positive, so rows run from the bottom: the lower is 1 1 0 0, the upper 1 1 1 1.
    const std::vector<uint8_t> data = {2, 1, 2, 0, 0, 0, 4, 1, 0, 1};
    std::vector<uint8_t> v = {'B', 'M'};
    // File size: 14 for the file header, 40 for the info header, 8 for two palette entries and 10
    // of data make 72. The pixel offset written below is the same sum without the data, 62.
    le32(v, uint32_t(14 + 40 + 8 + data.size()));
    le32(v, 0);
    le32(v, 14 + 40 + 8);
    le32(v, 40);
    le32(v, 4);
    le32(v, 2);
    le16(v, 1);
    le16(v, 8);
    // Compression 1 is RLE8 and has to agree with the 8 bits per pixel just above.
    le32(v, 1);
    le32(v, uint32_t(data.size()));
    le32(v, 2835);
    le32(v, 2835);
    le32(v, 2);
    le32(v, 0);
    // Palette entries are blue, green, red and a spare byte: index 0 is red, index 1 green.
    for (uint8_t b : {0, 0, 255, 0, 255, 0, 0, 0})
        v.push_back(b);
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

// A run alternates the two nibbles of its byte, so 6, 0x12 gives 1 2 1 2 1 2. The literal 0x30,
// 0x10 gives 3 0 1, its fourth nibble being filler, and 3, 0x21 completes that row with 2 1 2.
std::vector<uint8_t> rle4Bmp()
{
    // A run of six, an end of line; three pixels given one by one, a run of three; the end.
    const std::vector<uint8_t> data = {6, 0x12, 0, 0, 0, 3, 0x30, 0x10, 3, 0x21, 0, 1};
    std::vector<uint8_t> v = {'B', 'M'};
    // 14 + 40 + 16 + 12 = 82 bytes, with the pixels at 70; the palette has four entries of four
    // bytes here.
    le32(v, uint32_t(14 + 40 + 16 + data.size()));
    le32(v, 0);
    le32(v, 14 + 40 + 16);
    le32(v, 40);
    le32(v, 6);
    le32(v, 2);
    le16(v, 1);
    le16(v, 4);
    le32(v, 2);
    le32(v, uint32_t(data.size()));
    le32(v, 2835);
    le32(v, 2835);
    le32(v, 4);
    le32(v, 0);
    for (uint8_t b : {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0})
        v.push_back(b);
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

bool gif(const std::string& path, bool interlaced)
{
    int err = 0;
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
    if (!g)
        return false;
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Selects GIF89a, the version that has the graphics control extension written below. It must
    // precede the screen descriptor, since the version goes out in the header ahead of it.
    EGifSetGifVersion(g, true);
    // A write the disk refuses shows in what these return, the last of them at the close.
    bool ok = EGifPutScreenDesc(g, 6, 4, 2, 0, map) == GIF_OK;
    // Index 0 is made transparent. Only the first line written contains it, as its first pixel, so
    // a single pixel of the frame is see-through.
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 0;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = ok && EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
    // The frame is 4 wide at left 1 on a screen 6 wide, which leaves columns 0 and 5 uncovered.
    ok = ok && EGifPutImageDesc(g, 1, 0, 4, 4, interlaced, nullptr) == GIF_OK;
    // EGifPutLine stores lines in the order given and does not reorder them. In the interlaced
    // file the four lines therefore belong to picture rows 0, 2, 1 and 3.
    for (int y = 0; y < 4 && ok; ++y) {
        GifPixelType row[4] = {GifPixelType(y & 3), 1, 2, 3};
        ok = EGifPutLine(g, row, 4) == GIF_OK;
    }
    // The close comes before the test of ok, so that the handle is released after a failed step as
    // well.
    ok = EGifCloseFile(g, &err) == GIF_OK && ok;
    // giflib copied the map for the screen descriptor, so this one is still ours to free.
    GifFreeMapObject(map);
    return ok;
}

// The PNG at `path` given an eXIf chunk before its data: EXIF of one directory whose orientation
// is 6 (the photograph turned).
bool withExifChunk(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> v;
    uint8_t buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
        v.insert(v.end(), buffer, buffer + n);
    (void)fclose(f);  // read only: closing it loses nothing
    // Chunks begin after the 8-byte signature. Each has a 4-byte big-endian length, a 4-byte type,
    // the data and a 4-byte CRC, hence steps of 12 plus the length: IHDR with its 13 bytes leads
    // from 8 to 33.
    size_t at = 8;
    while (at + 8 <= v.size() && std::string(v.begin() + long(at) + 4, v.begin() + long(at) + 8) != "IDAT")
        at += 12 + (size_t(v[at]) << 24 | size_t(v[at + 1]) << 16 | size_t(v[at + 2]) << 8 | v[at + 3]);
    // The walk ran off the end without meeting IDAT; the file is left as it was.
    if (at + 8 > v.size())
        return false;
    // Big-endian TIFF layout: the directory at offset 8 has one entry, tag 0x0112, type 3 (short),
    // count 1. The value 6 sits in the first two bytes of its 4-byte field, and a zero offset says
    // no directory follows. 26 bytes in all.
    std::vector<uint8_t> exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> chunk;
    for (int s = 24; s >= 0; s -= 8)
        chunk.push_back(uint8_t(exif.size() >> s));
    for (char c : std::string("eXIf"))
        chunk.push_back(uint8_t(c));
    chunk.insert(chunk.end(), exif.begin(), exif.end());
    // A PNG CRC covers the type and the data but not the length, so the first four bytes are
    // skipped.
    const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), chunk.data() + 4, uInt(chunk.size() - 4)));
    for (int s = 24; s >= 0; s -= 8)
        chunk.push_back(uint8_t(crc >> s));
    // PNG chunks hold no file offsets, so the later ones can move by these 38 bytes unchanged.
    v.insert(v.begin() + long(at), chunk.begin(), chunk.end());
    return writeBytes(path, v);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::string error;
    // The table below keeps pointers to these option sets, so they must outlive the loop that
    // writes the files.
    io::WriteOptions profile;
    profile.iccProfile = io::builtinSrgbProfile();
    io::WriteOptions tagged;
    tagged.metadata.orientation = 6;
    tagged.metadata.software = "seed";
    // Copied from tagged, so it has to come after the orientation and software are filled in.
    io::WriteOptions taggedProfile = tagged;
    taggedProfile.iccProfile = profile.iccProfile;
    const struct {
        const char* name;
        io::Image image;
        io::FileType type;
        const io::WriteOptions* options;
    } files[] = {
        {"rgb.jpg", pattern(16, 8, 3, 8), io::FileType::Jpeg, &tagged},
        {"rgba.png", pattern(5, 4, 4, 8), io::FileType::Png, nullptr},
        {"rgb16.png", pattern(4, 3, 3, 16), io::FileType::Png, nullptr},
        {"rgb.tif", pattern(5, 3, 3, 8), io::FileType::Tiff, &tagged},
        {"rgba16.tif", pattern(3, 3, 4, 16), io::FileType::Tiff, nullptr},
        {"rgb.bmp", pattern(5, 3, 3, 8), io::FileType::Bmp, nullptr},
        {"rgba-profile.bmp", pattern(2, 2, 4, 8), io::FileType::Bmp, &profile},
        // A profile and EXIF data in a TIFF's directory; a version 5 header of RGB pixels.
        {"profile.tif", pattern(4, 3, 3, 8), io::FileType::Tiff, &taggedProfile},
        {"rgb-profile.bmp", pattern(3, 2, 3, 8), io::FileType::Bmp, &profile},
        {"exif.png", pattern(4, 3, 3, 8), io::FileType::Png, nullptr},
    };
    // In the calls below ok stands on the right of &&, so one failed seed does not keep the others
    // from being written.
    bool ok = true;
    for (const auto& f : files)
        ok = io::writeImage(dir + "/" + f.name, f.image, f.type, f.options ? *f.options : io::WriteOptions(), error) && ok;
    // Rewrites a file the loop above has just made, so it cannot move ahead of it.
    ok = withExifChunk(dir + "/exif.png") && ok;
    ok = writeBytes(dir + "/rle8.bmp", rleBmp()) && ok;
    ok = writeBytes(dir + "/rle4.bmp", rle4Bmp()) && ok;
    // The flags are, in order: progressive, restart rows, arithmetic, grey, full chroma. With all
    // of them off this is the plain baseline file.
    ok = jpegSeed(dir + "/photo.jpg", false, 0, false, false, false) && ok;
    ok = jpegSeed(dir + "/progressive.jpg", true, 0, false, false, false) && ok;
    ok = jpegSeed(dir + "/restarts.jpg", false, 1, false, false, true) && ok;
    ok = jpegSeed(dir + "/arithmetic.jpg", false, 0, true, false, false) && ok;
    ok = jpegSeed(dir + "/grey-progressive-restarts.jpg", true, 1, false, true, false) && ok;
    ok = tiffSeed(dir + "/jpeg-strips.tif", COMPRESSION_JPEG, false) && ok;
    ok = tiffSeed(dir + "/jpeg-tiles.tif", COMPRESSION_JPEG, true) && ok;
    ok = tiffSeed(dir + "/g4.tif", COMPRESSION_CCITTFAX4, false) && ok;
    ok = tiffSeed(dir + "/g3.tif", COMPRESSION_CCITTFAX3, false) && ok;
    ok = tiffSeed(dir + "/packbits.tif", COMPRESSION_PACKBITS, false) && ok;
    ok = tiffSeed(dir + "/deflate-tiles.tif", COMPRESSION_ADOBE_DEFLATE, true) && ok;
    ok = tiffSeed(dir + "/lzw-tiles.tif", COMPRESSION_LZW, true) && ok;
    ok = pngSeed(dir + "/text-profile.png", false) && ok;
    ok = pngSeed(dir + "/interlaced-palette.png", true) && ok;
    ok = gif(dir + "/frame.gif", false) && ok;
    ok = gif(dir + "/interlaced.gif", true) && ok;
    // Only writeImage is given error to fill; for the other writers the exit status is what tells
    // of a failure.
    if (!ok)
        fprintf(stderr, "%s\n", error.c_str());
    return ok ? 0 : 1;
}
