// The members of each class of damage the libraries' strict tools refuse (fuzz/StrictTools.h, the
// programs themselves), one file each: the tools call it damaged and every read refuses it with a
// reason; its undamaged twin is called sound and read. Listed from the tools' own words: libjpeg's
// header warnings (a scan header that does not fit, a profile's chunks that do not add up),
// libtiff's notes on tags (a profile under another number), lcms refusing a profile, exiv2 warning
// of EXIF data, Pillow's load (a palette index past the table, run-length data that end early,
// bit fields without a run of bits; a PNG's palette index too), zlib over a PNG chunk of another
// compression method.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>

#include "../fuzz/StrictTools.h"
#include "Codecs.h"
#include "DamagedPhotos.h"
#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;
using Bytes = std::vector<uint8_t>;

namespace {

stricttools::Judge& tools()
{
    static stricttools::Judge judge;
    return judge;
}

void le16(Bytes& v, uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
void le32(Bytes& v, uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i))); }
void be32(Bytes& v, uint32_t x) { for (int i = 3; i >= 0; --i) v.push_back(uint8_t(x >> (8 * i))); }

Bytes profile() { return damaged::readFile(std::string(LMV_TESTDATA_DIR) + "/profiles/colord-AdobeRGB1998.icc"); }

// A small baseline JPEG with, when given, an APP1 EXIF block and a profile.
Bytes jpeg(const Bytes& exif, const Bytes& icc)
{
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = 48;
    c.image_height = 32;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    if (!exif.empty())
        jpeg_write_marker(&c, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
    if (!icc.empty())
        jpeg_write_icc_profile(&c, icc.data(), unsigned(icc.size()));
    std::vector<uint8_t> row(48 * 3);
    while (c.next_scanline < c.image_height) {
        for (size_t x = 0; x < row.size(); ++x)
            row[x] = uint8_t(x * 5 + c.next_scanline * 3);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// EXIF of one directory: the orientation (6), and a Make whose data lie at `makeAt` (12 bytes).
Bytes exif(uint32_t makeAt)
{
    Bytes v = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    le16(v, 2);
    le16(v, 0x010F); le16(v, 2); le32(v, 12); le32(v, makeAt);
    le16(v, 0x0112); le16(v, 3); le32(v, 1); le16(v, 6); le16(v, 0);
    le32(v, 0);
    const char make[12] = "a camera co";
    v.insert(v.end(), make, make + 12);
    return v;
}

// A TIFF as libtiff writes one, with the profile when given and a writer's private tag of a type
// libtiff does not know (number 65000, type 20) when asked.
Bytes tiff(const std::string& path, const Bytes& icc, bool privateTag)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 16u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 8u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8u);
    if (!icc.empty())
        TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
    std::vector<uint8_t> row(16 * 3);
    for (uint32_t y = 0; y < 8; ++y) {
        for (size_t x = 0; x < row.size(); ++x)
            row[x] = uint8_t(x * 9 + y * 17);
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFClose(t);
    Bytes f = damaged::readFile(path);
    if (privateTag) {
        // A directory of its own, the picture's entries copied, the private tag added in order.
        const uint32_t ifd = uint32_t(f[4] | f[5] << 8 | f[6] << 16 | f[7] << 24);
        const uint16_t n = uint16_t(f[ifd] | f[ifd + 1] << 8);
        const uint32_t at = uint32_t(f.size());
        Bytes d;
        le16(d, n + 1);
        d.insert(d.end(), f.begin() + ifd + 2, f.begin() + ifd + 2 + 12 * n);
        le16(d, 65000); le16(d, 20); le32(d, 4); le32(d, 0x01020304);
        le32(d, 0);
        f.insert(f.end(), d.begin(), d.end());
        f[4] = uint8_t(at); f[5] = uint8_t(at >> 8); f[6] = uint8_t(at >> 16); f[7] = uint8_t(at >> 24);
    }
    return f;
}

// An 8-bit BMP of 4 x 2 pixels, `colours` entries declared, the pixels given (run-length coded
// when `rle`); or a 32-bit one with the bit fields given.
Bytes bmp(uint32_t colours, const Bytes& pixels, bool rle)
{
    Bytes v = {'B', 'M'};
    const uint32_t palette = colours * 4;
    le32(v, uint32_t(14 + 40 + palette + pixels.size()));
    le32(v, 0);
    le32(v, 14 + 40 + palette);
    le32(v, 40); le32(v, 4); le32(v, 2); le16(v, 1); le16(v, 8);
    le32(v, rle ? 1 : 0); le32(v, uint32_t(pixels.size())); le32(v, 2835); le32(v, 2835); le32(v, colours); le32(v, 0);
    for (uint32_t i = 0; i < colours; ++i) {
        v.push_back(uint8_t(40 * i)); v.push_back(uint8_t(200 - 40 * i)); v.push_back(uint8_t(90)); v.push_back(0);
    }
    v.insert(v.end(), pixels.begin(), pixels.end());
    return v;
}

Bytes bitfieldsBmp(uint32_t r, uint32_t g, uint32_t b)
{
    Bytes v = {'B', 'M'};
    le32(v, 14 + 40 + 12 + 8 * 4);
    le32(v, 0);
    le32(v, 14 + 40 + 12);
    le32(v, 40); le32(v, 4); le32(v, 2); le16(v, 1); le16(v, 32);
    le32(v, 3); le32(v, 32); le32(v, 2835); le32(v, 2835); le32(v, 0); le32(v, 0);
    le32(v, r); le32(v, g); le32(v, b);
    for (int i = 0; i < 8; ++i)
        le32(v, 0x00A05020u + uint32_t(i) * 0x010101u);
    return v;
}

// `a` and `b`: the coded bytes after the first clear code and pixel.
Bytes gif(uint8_t a, uint8_t b)
{
    return {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00,  0x00, 0x00, 0xff, 0xff, 0xff,
            0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x02, 0x04, 0x04, a, b, 0x05, 0x00, 0x3b};
}

Bytes chunk(const char* name, const Bytes& body)
{
    Bytes v;
    be32(v, uint32_t(body.size()));
    v.insert(v.end(), name, name + 4);
    v.insert(v.end(), body.begin(), body.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(name), 4);
    if (!body.empty())
        crc = crc32(crc, body.data(), uInt(body.size()));
    be32(v, uint32_t(crc));
    return v;
}

Bytes deflated(const Bytes& in)
{
    uLongf size = compressBound(uLong(in.size()));
    Bytes out(size);
    compress(out.data(), &size, in.data(), uLong(in.size()));
    out.resize(size);
    return out;
}

// A palette PNG of 4 x 1 pixels with `entries` colours and the indexes given; a zTXt chunk of
// compression method `method` when not negative.
Bytes png(int entries, const Bytes& indexes, int method)
{
    Bytes v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    be32(ihdr, 4); be32(ihdr, 1);
    for (uint8_t b : {8, 3, 0, 0, 0})
        ihdr.push_back(b);
    const Bytes h = chunk("IHDR", ihdr);
    v.insert(v.end(), h.begin(), h.end());
    Bytes plte;
    for (int i = 0; i < entries; ++i)
        for (int k = 0; k < 3; ++k)
            plte.push_back(uint8_t(60 * i + 20 * k));
    const Bytes p = chunk("PLTE", plte);
    v.insert(v.end(), p.begin(), p.end());
    if (method >= 0) {
        Bytes z = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, uint8_t(method)};
        const Bytes text = deflated(Bytes(40, 'a'));
        z.insert(z.end(), text.begin(), text.end());
        const Bytes c = chunk("zTXt", z);
        v.insert(v.end(), c.begin(), c.end());
    }
    Bytes raw = {0};
    raw.insert(raw.end(), indexes.begin(), indexes.end());
    const Bytes d = chunk("IDAT", deflated(raw));
    v.insert(v.end(), d.begin(), d.end());
    const Bytes e = chunk("IEND", {});
    v.insert(v.end(), e.begin(), e.end());
    return v;
}

// The first segment of `marker` in a JPEG (its 0xFF).
size_t segment(const Bytes& j, int marker)
{
    const long at = damaged::segment(j, marker);
    return at < 0 ? 0 : size_t(at);
}

struct Member {
    std::string name;
    Bytes damagedCopy, twin;
    const char* says;  // a word of the reader's reason
};

// Every way a photograph is read: as RGB and RGBA, and a JPEG in bands.
std::string readBy(const std::string& path, std::string& reason)
{
    std::string taken;
    for (int way = 0; way < 3; ++way) {
        io::Image img;
        io::SourceInfo info;
        std::string error;
        bool read;
        if (way < 2) {
            io::ReadOptions o;
            o.jpegAsRgba = way == 1;
            read = io::readImage(path, img, info, error, o);
        } else {
            if (io::sniffFileType(path) != io::FileType::Jpeg)
                continue;
            read = io::detail::readJpegInBands(path, img, info, error, false, 2);
        }
        if (read)
            taken += std::to_string(way);
        else
            reason = error;
    }
    return taken;
}

TEST(StrictToolsMembers, EachMemberTheToolsRefuseIsRefusedAndItsTwinRead)
{
    ASSERT_EQ(stricttools::Judge::missingTools(), "") << "scripts/install-deps.sh installs the strict tools";
    TempDir dir;
    std::vector<Member> members;
    {
        // A scan header whose selection no longer fits a sequential JPEG (its end of spectral
        // selection 63 become 62).
        const Bytes twin = jpeg({}, {});
        Bytes v = twin;
        const size_t sos = segment(v, 0xDA);
        const size_t n = v[sos + 4];
        v[sos + 5 + 2 * n + 1] = 62;
        members.push_back({"scan header.jpg", v, twin, "a scan header that does not fit"});
    }
    {
        // A profile of one chunk said to be of two.
        const Bytes twin = jpeg({}, profile());
        Bytes v = twin;
        const size_t app2 = segment(v, 0xE2);
        ASSERT_EQ(std::memcmp(&v[app2 + 4], "ICC_PROFILE", 12), 0);
        v[app2 + 4 + 13] = 2;
        members.push_back({"profile chunks.jpg", v, twin, "chunks are missing"});
    }
    {
        // A profile stored whole whose tag table lcms cannot read (its count made huge).
        Bytes bad = profile();
        bad[128] = 0x7F;
        members.push_back({"profile lcms refuses.jpg", jpeg({}, bad), jpeg({}, profile()), "colour profile"});
        // A profile whose header claims four times the bytes stored (lcms opens what is there).
        Bytes claims = profile();
        const uint32_t four = uint32_t(claims.size() * 4);
        for (int k = 0; k < 4; ++k)
            claims[size_t(k)] = uint8_t(four >> (24 - 8 * k));
        members.push_back({"profile claims more.jpg", jpeg({}, claims), jpeg({}, profile()), "claims"});
        members.push_back({"profile lcms refuses.tif", tiff(dir / "a.tif", bad, false), tiff(dir / "b.tif", profile(), false),
                           "colour profile"});
    }
    {
        // The profile's tag renumbered: libtiff does not know it, and the profile would be lost.
        const Bytes twin = tiff(dir / "c.tif", profile(), false);
        Bytes v = twin;
        const uint32_t ifd = uint32_t(v[4] | v[5] << 8 | v[6] << 16 | v[7] << 24);
        for (size_t e = ifd + 2; e + 12 <= v.size(); e += 12)
            if (v[e] == (34675 & 0xFF) && v[e + 1] == (34675 >> 8)) {
                v[e] = (34676 & 0xFF);
                break;
            }
        members.push_back({"profile renumbered.tif", v, twin, "tag 34676"});
    }
    {
        // The Make's data pointed past the end of the EXIF block.
        members.push_back({"exif past the end.jpg", jpeg(exif(4000), {}), jpeg(exif(38), {}), "metadata are damaged"});
        // The EXIF segment's identifier in another case, and with its last byte changed: exiftool
        // reads each as the photograph's EXIF (turned on its side), exiv2 as another segment.
        Bytes upper = exif(38), end = exif(38);
        std::memcpy(upper.data(), "EXIF", 4);
        end[5] = 1;
        members.push_back({"exif identifier case.jpg", jpeg(upper, {}), jpeg(exif(38), {}), "identifier is damaged"});
        members.push_back({"exif identifier end.jpg", jpeg(end, {}), jpeg(exif(38), {}), "identifier is damaged"});
    }
    // An index past the two colours declared, as stored and as run-length data.
    members.push_back({"index past.bmp", bmp(2, {0, 1, 2, 0, 1, 0, 1, 0}, false), bmp(2, {0, 1, 1, 0, 1, 0, 1, 0}, false),
                       "palette index (2) past its 2 colours"});
    // A GIF of 4 x 1 pixels and two colours whose third pixel is index 2 (each code after a clear
    // code, three bits each).
    members.push_back({"index past.gif", gif(0x43, 0x31), gif(0xc3, 0x10), "colour index (2) past its table of 2 colours"});
    members.push_back({"rle index past.bmp", bmp(2, {4, 7, 0, 0, 4, 1, 0, 1}, true), bmp(2, {4, 1, 0, 0, 4, 1, 0, 1}, true),
                       "palette index"});
    // The end of the bitmap after its first row.
    members.push_back({"rle ends early.bmp", bmp(2, {4, 1, 0, 0, 0, 1}, true), bmp(2, {4, 1, 0, 0, 4, 0, 0, 1}, true),
                       "run-length data end"});
    // Bit fields that give two colours the same bits.
    members.push_back({"bitfields shared.bmp", bitfieldsBmp(0xFF0000, 0xFF0000, 0xFF), bitfieldsBmp(0xFF0000, 0xFF00, 0xFF),
                       "bit fields"});
    // A PNG pixel's index past the two colours of its table.
    members.push_back({"index past.png", png(2, {0, 1, 2, 1}, -1), png(2, {0, 1, 1, 1}, -1), "a palette index (2) past its 2 colours"});

    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        const std::string path = dir / m.name, twin = dir / ("twin of " + m.name);
        ASSERT_TRUE(damaged::writeFile(path, m.damagedCopy));
        ASSERT_TRUE(damaged::writeFile(twin, m.twin));
        const stricttools::Verdict whole = tools().judge(twin);
        EXPECT_FALSE(whole.damaged) << whole.why;
        std::string reason;
        EXPECT_EQ(readBy(twin, reason), io::sniffFileType(twin) == io::FileType::Jpeg ? "012" : "01") << reason;
        const stricttools::Verdict v = tools().judge(path);
        EXPECT_TRUE(v.damaged) << "the strict tools call it sound";
        reason.clear();
        EXPECT_EQ(readBy(path, reason), "") << "read though the tools say " << v.why;
        EXPECT_NE(reason.find(m.says), std::string::npos) << reason;
        EXPECT_NE(reason.find(path), std::string::npos) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << "one line";
    }
}

// Bit fields all zero are the layout of none, as Pillow reads them: the pixels of the twin that
// gives the masks (a file read as black before).
TEST(StrictToolsMembers, BitFieldsAllZeroReadAsTheLayoutOfNone)
{
    TempDir dir;
    ASSERT_TRUE(damaged::writeFile(dir / "zero.bmp", bitfieldsBmp(0, 0, 0)));
    ASSERT_TRUE(damaged::writeFile(dir / "masks.bmp", bitfieldsBmp(0xFF0000, 0xFF00, 0xFF)));
    EXPECT_FALSE(tools().judge(dir / "zero.bmp").damaged) << tools().judge(dir / "zero.bmp").why;
    io::Image a, b;
    std::string error;
    ASSERT_TRUE(io::readImage(dir / "zero.bmp", a, error)) << error;
    ASSERT_TRUE(io::readImage(dir / "masks.bmp", b, error)) << error;
    EXPECT_TRUE(a.pixels == b.pixels);
    EXPECT_NE(a.row(0)[0], 0);
}

// A BMP of no pixel offset has its pixels right after its headers, as Pillow reads it; an offset
// inside the headers is damage.
TEST(StrictToolsMembers, ABmpOfNoPixelOffsetReadsAsItsTwin)
{
    TempDir dir;
    const Bytes twin = bmp(2, {0, 1, 1, 0, 1, 0, 1, 0}, false);
    Bytes none = twin, inside = twin;
    for (int k = 0; k < 4; ++k) {
        none[10 + size_t(k)] = 0;
        inside[10 + size_t(k)] = k == 0 ? 20 : 0;
    }
    ASSERT_TRUE(damaged::writeFile(dir / "twin.bmp", twin));
    ASSERT_TRUE(damaged::writeFile(dir / "none.bmp", none));
    ASSERT_TRUE(damaged::writeFile(dir / "inside.bmp", inside));
    EXPECT_FALSE(tools().judge(dir / "none.bmp").damaged) << tools().judge(dir / "none.bmp").why;
    io::Image a, b;
    std::string error;
    ASSERT_TRUE(io::readImage(dir / "twin.bmp", a, error)) << error;
    ASSERT_TRUE(io::readImage(dir / "none.bmp", b, error)) << error;
    EXPECT_TRUE(a.pixels == b.pixels);
    EXPECT_FALSE(io::readImage(dir / "inside.bmp", b, error));
    EXPECT_NE(error.find("its pixels' offset (20) lies inside its headers"), std::string::npos) << error;
}

// The short list: a writer's private tag of a type libtiff does not know (it says it leaves the tag
// unread) is no damage: the file reads as its twin without the tag, pixels and profile alike.
TEST(StrictToolsMembers, APrivateTagLibtiffDoesNotKnowReadsAsTheTwinWithoutIt)
{
    TempDir dir;
    const std::string with = dir / "private.tif", without = dir / "plain.tif";
    ASSERT_TRUE(damaged::writeFile(with, tiff(dir / "p.tif", profile(), true)));
    ASSERT_TRUE(damaged::writeFile(without, tiff(dir / "q.tif", profile(), false)));
    io::Image a, b;
    io::SourceInfo ia, ib;
    std::string error;
    ASSERT_TRUE(io::readImage(with, a, ia, error)) << error;
    ASSERT_TRUE(io::readImage(without, b, ib, error)) << error;
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_TRUE(a.pixels == b.pixels);
    EXPECT_EQ(ia.iccProfile, ib.iccProfile);
    io::Metadata ma, mb;
    io::readMetadata(with, ma);
    io::readMetadata(without, mb);
    EXPECT_EQ(ma.orientation, mb.orientation);
}

}  // namespace
