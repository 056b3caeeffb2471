// One verdict on a photograph's colour profile, orientation and directory entries in every format:
// a damaged profile is damage wherever it is stored, a whole one that does not fit the pixels is
// read as sRGB and said; a writer's private tag is one no standard defines, in its place; parts
// that carry nothing of the picture are left out and said.
#include <gtest/gtest.h>

#include <lcms2.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DamagedPhotos.h"
#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;
using damaged::Bytes;

namespace {

void le16(Bytes& v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void le32(Bytes& v, uint32_t x)
{
    le16(v, x & 0xFFFF);
    le16(v, x >> 16);
}
void be32(Bytes& v, uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}
uint32_t be32At(const Bytes& v, size_t at)
{
    return uint32_t(v[at]) << 24 | uint32_t(v[at + 1]) << 16 | uint32_t(v[at + 2]) << 8 | v[at + 3];
}
void setBe32(Bytes& v, size_t at, uint32_t x)
{
    for (int k = 0; k < 4; ++k)
        v[at + size_t(k)] = uint8_t(x >> (24 - 8 * k));
}

Bytes deflated(const Bytes& raw)
{
    uLongf n = compressBound(uLong(raw.size()));
    Bytes out(n);
    compress(out.data(), &n, raw.data(), uLong(raw.size()));
    out.resize(n);
    return out;
}

void pngChunk(Bytes& v, const char* type, const Bytes& data)
{
    be32(v, uint32_t(data.size()));
    const size_t start = v.size();
    v.insert(v.end(), type, type + 4);
    v.insert(v.end(), data.begin(), data.end());
    be32(v, uint32_t(crc32(0, v.data() + start, uInt(v.size() - start))));
}

// A 4 x 4 RGB picture of fixed colours.
io::Image picture()
{
    io::Image img;
    EXPECT_TRUE(img.allocate(4, 4, 3, 8));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x)
            img.row(y)[x] = uint8_t(40 + 12 * x + 9 * y);
    return img;
}

// A PNG of the picture with `chunks` before its data (each a type and its data); `iccMethod` >= 0
// adds a profile chunk of `icc` with that compression method.
Bytes png(const std::vector<std::pair<const char*, Bytes>>& chunks, const Bytes& icc = {}, int iccMethod = 0)
{
    Bytes v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    be32(ihdr, 4);
    be32(ihdr, 4);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    pngChunk(v, "IHDR", ihdr);
    if (!icc.empty()) {
        Bytes d = {'I', 'C', 'C', 0, uint8_t(iccMethod)};
        const Bytes z = deflated(icc);
        d.insert(d.end(), z.begin(), z.end());
        pngChunk(v, "iCCP", d);
    }
    for (const auto& c : chunks)
        pngChunk(v, c.first, c.second);
    const io::Image img = picture();
    Bytes raw;
    for (int y = 0; y < 4; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), img.row(y), img.row(y) + 12);
    }
    pngChunk(v, "IDAT", deflated(raw));
    pngChunk(v, "IEND", {});
    return v;
}

struct Entry {
    uint16_t tag, type;
    uint32_t count;
    Bytes data;  // the value's bytes (held in the entry when they fit)
};

// A little-endian TIFF stream whose first directory holds `entries` in the order given (the
// places of their data filled in), then `tail` (a strip's data, say) at `tailAt`.
Bytes tiffStream(const std::vector<Entry>& entries, const Bytes& tail, uint32_t* tailAt = nullptr)
{
    Bytes v = {'I', 'I', 42, 0};
    le32(v, 8);
    le16(v, uint32_t(entries.size()));
    uint32_t data = uint32_t(8 + 2 + entries.size() * 12 + 4);
    Bytes after;
    for (const Entry& e : entries) {
        le16(v, e.tag);
        le16(v, e.type);
        le32(v, e.count);
        if (e.data.size() <= 4) {
            Bytes value = e.data;
            value.resize(4, 0);
            v.insert(v.end(), value.begin(), value.end());
        } else {
            le32(v, data + uint32_t(after.size()));
            after.insert(after.end(), e.data.begin(), e.data.end());
            if (after.size() % 2)
                after.push_back(0);
        }
    }
    le32(v, 0);
    v.insert(v.end(), after.begin(), after.end());
    if (tailAt)
        *tailAt = uint32_t(v.size());
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}

Bytes u16(uint32_t x)
{
    Bytes v;
    le16(v, x);
    return v;
}
Bytes u32(uint32_t x)
{
    Bytes v;
    le32(v, x);
    return v;
}

// A TIFF file of the picture, uncompressed, with `extra` entries placed where `at` says (an index
// into its sorted entries; past the end: last).
Bytes tiffOf(const std::vector<std::pair<size_t, Entry>>& extra, uint16_t compression = 1)
{
    const io::Image img = picture();
    Bytes pixels;
    for (int y = 0; y < 4; ++y)
        pixels.insert(pixels.end(), img.row(y), img.row(y) + 12);
    // The strip's offset is known once the directory is: built twice.
    uint32_t stripAt = 0;
    std::vector<Entry> entries;
    for (int round = 0; round < 2; ++round) {
        entries = {{256, 3, 1, u16(4)},     {257, 3, 1, u16(4)},       {258, 3, 3, {8, 0, 8, 0, 8, 0}},
                   {259, 3, 1, u16(compression)}, {262, 3, 1, u16(2)}, {273, 4, 1, u32(stripAt)},
                   {274, 3, 1, u16(1)},     {277, 3, 1, u16(3)},       {278, 3, 1, u16(4)},
                   {279, 4, 1, u32(48)},    {284, 3, 1, u16(1)}};
        for (const auto& e : extra)
            entries.insert(entries.begin() + long(std::min(e.first, entries.size())), e.second);
        tiffStream(entries, pixels, &stripAt);
    }
    return tiffStream(entries, pixels);
}

Bytes srgb() { return io::builtinSrgbProfile(); }

Bytes grayProfile()
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(p, nullptr, &n);
    Bytes out(n);
    cmsSaveProfileToMem(p, out.data(), &n);
    cmsCloseProfile(p);
    return out;
}

// The tag table's entry of `sig` in a profile.
size_t tagEntry(const Bytes& icc, const char* sig)
{
    for (uint32_t i = 0, n = be32At(icc, 128); i < n; ++i)
        if (std::memcmp(&icc[132 + 12 * i], sig, 4) == 0)
            return 132 + 12 * i;
    ADD_FAILURE() << "no tag " << sig;
    return 0;
}

struct Read {
    bool ok = false;
    std::string error;
    io::Image image;
    io::SourceInfo info;
};

Read readOf(const std::string& path)
{
    Read r;
    r.ok = io::readImage(path, r.image, r.info, r.error);
    return r;
}

// The picture written as `type` with `icc` embedded as it is.
Bytes withProfile(const TempDir& dir, io::FileType type, const Bytes& icc)
{
    if (type == io::FileType::Png)
        return png({}, icc);
    const std::string path = dir / "written";
    io::WriteOptions options;
    options.iccProfile = icc;
    std::string error;
    EXPECT_TRUE(io::writeImage(path, picture(), type, options, error)) << error;
    return damaged::readFile(path);
}

}  // namespace

// A profile lcms opens but whose tag table is empty or points past its end reads as none (the
// photograph as sRGB): damage, in each format that carries one.
TEST(PhotographVerdict, ADamagedProfileIsDamageInEveryFormat)
{
    TempDir dir;
    Bytes noTags = srgb();
    setBe32(noTags, 128, 0);
    Bytes redPast = srgb();
    setBe32(redPast, tagEntry(redPast, "rXYZ") + 4, uint32_t(redPast.size()) - 8);
    Bytes gray = grayProfile();
    const struct {
        const char* name;
        Bytes icc;
        const char* says;  // null: read, the profile kept
    } profiles[] = {
        {"whole", srgb(), nullptr},
        {"no tags", noTags, "its colour profile holds no tags"},
        {"red past its end", redPast, "its colour profile's tag 'rXYZ' lies past the profile's end"},
    };
    const struct {
        const char* name;
        io::FileType type;
    } formats[] = {{"jpg", io::FileType::Jpeg}, {"png", io::FileType::Png}, {"tif", io::FileType::Tiff},
                   {"bmp", io::FileType::Bmp}};
    for (const auto& f : formats)
        for (const auto& p : profiles) {
            SCOPED_TRACE(std::string(p.name) + " in " + f.name);
            const std::string path = dir / (std::string("photo.") + f.name);
            ASSERT_TRUE(damaged::writeFile(path, withProfile(dir, f.type, p.icc)));
            const Read r = readOf(path);
            if (!p.says) {
                ASSERT_TRUE(r.ok) << r.error;
                EXPECT_EQ(r.info.iccProfile, p.icc);
                EXPECT_EQ(r.info.leftOut, "");
                continue;
            }
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find(p.says), std::string::npos) << r.error;
            EXPECT_TRUE(r.image.pixels.empty());
        }
}

// A whole profile of another space than the pixels' is no profile of them, in every format: the
// photograph is read (as sRGB) and that is said. A PNG's profile whose header claims another
// size than it holds is judged as the other formats judge it.
TEST(PhotographVerdict, AWholeProfileThatDoesNotFitThePixelsIsReadAsSrgbAndSaid)
{
    TempDir dir;
    Bytes cmyk = srgb();
    std::memcpy(&cmyk[16], "CMYK", 4);
    const struct {
        const char* name;
        Bytes icc;
        const char* space;
    } profiles[] = {{"gray", grayProfile(), "GRAY"}, {"cmyk", cmyk, "CMYK"}};
    for (const auto& p : profiles)
        for (io::FileType type : {io::FileType::Jpeg, io::FileType::Png, io::FileType::Tiff}) {
            SCOPED_TRACE(std::string(p.name) + " in " + io::fileTypeName(type));
            const std::string path = dir / "photo";
            ASSERT_TRUE(damaged::writeFile(path, withProfile(dir, type, p.icc)));
            const Read r = readOf(path);
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_FALSE(io::isUsableRgbProfile(r.info.iccProfile));
            EXPECT_EQ(r.info.leftOut, std::string("its colour profile (of the ") + p.space +
                                          " space) does not fit its RGB pixels: they were read as sRGB");
        }
    // One rule for a header claiming 100 bytes less than the profile holds: the same verdict and
    // the same profile in every format.
    Bytes shortHeader = srgb();
    setBe32(shortHeader, 0, uint32_t(shortHeader.size()) - 100);
    std::vector<Read> reads;
    for (io::FileType type : {io::FileType::Jpeg, io::FileType::Png, io::FileType::Tiff}) {
        const std::string path = dir / (std::string("short.") + io::fileTypeName(type));
        ASSERT_TRUE(damaged::writeFile(path, withProfile(dir, type, shortHeader)));
        reads.push_back(readOf(path));
    }
    for (const Read& r : reads) {
        EXPECT_EQ(r.ok, reads.front().ok) << r.error;
        EXPECT_EQ(r.info.iccProfile, reads.front().info.iccProfile);
    }
}

TEST(PhotographVerdict, APngProfileOfAnUnknownCompressionMethodIsDamage)
{
    TempDir dir;
    const std::string path = dir / "method.png";
    ASSERT_TRUE(damaged::writeFile(path, png({}, srgb(), 1)));
    const Read r = readOf(path);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("its colour profile chunk names an unknown compression method (1)"), std::string::npos)
        << r.error;
}

// A tag is a writer's private one when no standard defines it: its entry, of a type that does
// not exist, is passed over in its place; a standard's tag in such a type, or an entry of such a
// type out of the directory's order (an orientation, a compression or a profile whose tag and
// type were overwritten), is damage.
TEST(PhotographVerdict, AnEntryOfNoTypeIsDamageUnlessItIsAPrivateTagInItsPlace)
{
    TempDir dir;
    const Bytes icc = srgb();
    const auto renamed = [&](uint16_t tag) {
        Bytes t = tiffOf({});
        // The entries start at 10, 12 bytes each; overwrite the one of `tag`.
        for (size_t e = 10; e + 12 <= t.size(); e += 12)
            if ((t[e] | t[e + 1] << 8) == tag) {
                t[e] = t[e + 1] = t[e + 2] = t[e + 3] = 0xFF;
                return t;
            }
        ADD_FAILURE() << "no entry " << tag;
        return t;
    };
    const struct {
        const char* name;
        Bytes bytes;
        const char* says;  // null: read as the picture
    } cases[] = {
        {"whole.tif", tiffOf({}), nullptr},
        {"private short.tif", tiffOf({{99, {0x8000, 3, 1, u16(7)}}}), nullptr},
        {"private of no type.tif", tiffOf({{99, {0x8000, 0xFFFF, 1, u16(7)}}}), nullptr},
        {"profile.tif", tiffOf({{99, {0x8773, 7, uint32_t(icc.size()), icc}}}), nullptr},
        {"exposure of no type.tif", tiffOf({{99, {0x829A, 0xFFFF, 1, u32(5)}}}),
         "33434"},
        {"orientation renamed.tif", renamed(274), "is of a type that does not exist and out of its directory's order"},
        {"compression renamed.tif", renamed(259), "is of a type that does not exist and out of its directory's order"},
        {"profile renamed.tif", tiffOf({{99, {0xFFFF, 0xFFFF, uint32_t(icc.size()), icc}}}),
         "a colour profile is stored under tag 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        ASSERT_TRUE(damaged::writeFile(path, c.bytes));
        const Read r = readOf(path);
        if (!c.says) {
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.image.row(3)[11], picture().row(3)[11]);
            continue;
        }
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
}

// A PNG's eXIf chunk gives its orientation: damaged EXIF data there are damage, as in a JPEG or a
// TIFF, and whole ones give the orientation.
TEST(PhotographVerdict, APngsExifIsJudgedAndGivesItsOrientation)
{
    TempDir dir;
    const Bytes turned = tiffStream({{274, 3, 1, u16(6)}}, {});
    const Bytes noType = tiffStream({{274, 0xFFFF, 1, u16(6)}}, {});
    Bytes noHeader = turned;
    noHeader[2] = 0;
    const struct {
        const char* name;
        Bytes exif;
        const char* says;
    } cases[] = {
        {"turned.png", turned, nullptr},
        {"orientation of no type.png", noType, "its entry of tag 274 is of a type (65535) that does not exist"},
        {"no header.png", noHeader, "its eXIf chunk does not begin with a TIFF header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        ASSERT_TRUE(damaged::writeFile(path, png({{"eXIf", c.exif}})));
        const Read r = readOf(path);
        if (!c.says) {
            ASSERT_TRUE(r.ok) << r.error;
            io::Metadata meta;
            ASSERT_TRUE(io::readMetadata(path, meta));
            EXPECT_EQ(meta.orientation, 6);
            continue;
        }
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_NE(io::exifDamage(path), "") << "the orientation's reader is told";
    }
}

// Parts that carry neither pixels, orientation nor colour, damaged, are left out and said; a GIF's
// stray byte between records and a small frame placed off its small screen are read as the
// tolerant readers read them; a palette BMP of alpha bit fields is refused as they refuse it.
TEST(PhotographVerdict, PartsOutsideThePictureAreLeftOutAndSaid)
{
    TempDir dir;
    Bytes trailing = png({});
    trailing.push_back(0);
    Bytes grayBackground = png({});
    {
        // A grey picture's background level past its eight bits.
        Bytes g = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        Bytes ihdr;
        be32(ihdr, 2);
        be32(ihdr, 1);
        ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
        pngChunk(g, "IHDR", ihdr);
        pngChunk(g, "bKGD", {1, 44});
        pngChunk(g, "IDAT", deflated({0, 10, 200}));
        pngChunk(g, "IEND", {});
        grayBackground = g;
    }
    // A JPEG whose XMP packet names one property twice.
    Bytes xmp = damaged::rocket();
    {
        const std::string packet =
            "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') +
            "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
            "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
            "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/jpeg</dc:format><dc:format>image/jpeg"
            "</dc:format></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
        Bytes segment = {0xFF, 0xE1, uint8_t((packet.size() + 2) >> 8), uint8_t(packet.size() + 2)};
        segment.insert(segment.end(), packet.begin(), packet.end());
        xmp.insert(xmp.begin() + 2, segment.begin(), segment.end());
    }
    const struct {
        const char* name;
        Bytes bytes;
        const char* leftOut;
    } cases[] = {
        {"one byte after.png", trailing, "1 byte after its end chunk was left out"},
        {"background.png", grayBackground, "its bKGD chunk was left out (invalid gray level)"},
        {"xmp twice.jpg", xmp, "its XMP packet was left out (exiv2: XMP Toolkit error 203"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        ASSERT_TRUE(damaged::writeFile(path, c.bytes));
        const Read r = readOf(path);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.info.leftOut.rfind(c.leftOut, 0), 0u) << r.info.leftOut;
    }
    // GIFs: a 2 x 2 picture of a two-colour table, and the same frame placed far off a 1 x 1 screen.
    const auto gif = [](uint16_t sw, uint16_t sh, uint16_t left, uint16_t top, bool stray, int extension = -1) {
        Bytes g = {'G', 'I', 'F', '8', '9', 'a'};
        le16(g, sw);
        le16(g, sh);
        g.insert(g.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
        if (stray)
            g.push_back(0x00);
        if (extension == 0xF9)  // a graphic control block of one byte where four belong
            g.insert(g.end(), {'!', 0xF9, 1, 0, 0});
        else if (extension >= 0)
            g.insert(g.end(), {'!', uint8_t(extension), 0});
        g.push_back(',');
        le16(g, left);
        le16(g, top);
        le16(g, 1);
        le16(g, 1);
        g.push_back(0);
        // Code size 2: clear (4), colour 1, end (5), in one sub-block.
        g.insert(g.end(), {2, 2, 0x4C, 0x01, 0, ';'});
        return g;
    };
    const struct {
        const char* name;
        Bytes bytes;
        int width;  // 0: refused
    } gifs[] = {
        {"whole.gif", gif(1, 1, 0, 0, false), 1},
        {"stray byte.gif", gif(1, 1, 0, 0, true), 1},
        {"far off.gif", gif(1, 1, 3000, 3000, false), 3001},
        // Placed so far off that the screen would be past what any photograph's offset makes.
        {"farther off.gif", gif(1, 1, 30000, 30000, false), 0},
        // Extensions: a comment is passed over, one of no kind there is refused (as Pillow does).
        {"comment.gif", gif(1, 1, 0, 0, false, 0xFE), 1},
        {"extension of no kind.gif", gif(1, 1, 0, 0, false, 0x04), 0},
        {"short graphic control.gif", gif(1, 1, 0, 0, false, 0xF9), 0},
    };
    for (const auto& c : gifs) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        ASSERT_TRUE(damaged::writeFile(path, c.bytes));
        const Read r = readOf(path);
        ASSERT_EQ(r.ok, c.width > 0) << r.error;
        if (c.width > 0) {
            EXPECT_EQ(r.image.width, c.width);
            const uint8_t* last = r.image.row(r.image.height - 1) + size_t(r.image.width - 1) * size_t(r.image.channels);
            EXPECT_EQ(last[0], 255) << "the frame's one pixel is white";
        }
    }
    // An 8-bit palette BMP of compression 6 (alpha bit fields).
    Bytes bmp = {'B', 'M'};
    le32(bmp, 14 + 40 + 16 + 8 + 4);
    le32(bmp, 0);
    le32(bmp, 14 + 40 + 16 + 8);
    le32(bmp, 40);
    le32(bmp, 1);
    le32(bmp, 1);
    le16(bmp, 1);
    le16(bmp, 8);
    le32(bmp, 6);
    le32(bmp, 4);
    le32(bmp, 2835);
    le32(bmp, 2835);
    le32(bmp, 2);
    le32(bmp, 0);
    for (uint32_t m : {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u})
        le32(bmp, m);
    bmp.insert(bmp.end(), {0, 0, 0, 0, 255, 255, 255, 0, 1, 0, 0, 0});
    const std::string path = dir / "alpha fields.bmp";
    ASSERT_TRUE(damaged::writeFile(path, bmp));
    const Read r = readOf(path);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("unsupported layout (8 bits, compression 6)"), std::string::npos) << r.error;
}
