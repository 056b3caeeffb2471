// What the rows of a TIFF check as a read starts, where libtiff itself would not see it: every
// plane's strip of a band within the file (libtiff reads only the bytes a strip's rows need, so a
// planar file cut inside what its last plane's strip claims reads whole otherwise), and a tag cut
// off with the file.
#include "Pipe/TiffRows.h"

#include "../../../../shims/imageio/tests/DamagedPhotos.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void le16(Bytes& v, uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
void le32(Bytes& v, uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i))); }

// A planar RGB TIFF of 4 x 2 pixels, one strip a plane after the directory; strip `long` claims
// `more` bytes past its rows, of which the file holds `held`. With `description`, an entry of 40
// bytes at `descriptionAt`: an ImageDescription, or one of tag `tag` and type `type`.
Bytes planarTiff(int longStrip, uint32_t more, uint32_t held, uint32_t descriptionAt = 0, uint32_t tag = 270,
                 uint32_t type = 2)
{
    Bytes v = {'I', 'I', 42, 0};
    le32(v, 8);
    const uint32_t entries = descriptionAt ? 11 : 10;
    const uint32_t after = 8 + 2 + 12 * entries + 4;
    const uint32_t bits = after, offsets = bits + 6, counts = offsets + 12, data = counts + 12;
    le16(v, entries);
    struct Entry
    {
        uint32_t tag, type, count, value;
    };
    std::vector<Entry> list = {{256, 3, 1, 4},       {257, 3, 1, 2}, {258, 3, 3, bits}, {259, 3, 1, 1},
                               {262, 3, 1, 2},       {273, 4, 3, offsets}, {277, 3, 1, 3}, {278, 3, 1, 2},
                               {279, 4, 3, counts},  {284, 3, 1, 2}};  // planar
    if (descriptionAt)
        list.push_back({tag, type, 40, descriptionAt});
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    for (const Entry& e : list) {
        le16(v, e.tag); le16(v, e.type); le32(v, e.count);
        if (e.type == 3 && e.count == 1) { le16(v, e.value); le16(v, 0); } else { le32(v, e.value); }
    }
    le32(v, 0);
    for (int k = 0; k < 3; ++k)
        le16(v, 8);
    for (uint32_t k = 0; k < 3; ++k)
        le32(v, data + 8 * k);
    for (int k = 0; k < 3; ++k)
        le32(v, 8 + (k == longStrip ? more : 0));
    for (int k = 0; k < 24; ++k)
        v.push_back(uint8_t(k * 10));
    v.insert(v.end(), held, 'd');
    if (held)
        v.back() = 0;  // a text ends in its NUL
    return v;
}

// An uncompressed CMYK TIFF of 2 x 2 pixels of 16-bit samples, as libtiff writes one.
Bytes cmyk16(const std::string& path)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2u);
    std::vector<uint16_t> row(8, 30000);
    for (uint32_t y = 0; y < 2; ++y)
        TIFFWriteScanline(t, row.data(), y, 0);
    TIFFClose(t);
    return damaged::readFile(path);
}

// Empty when the rows read the file to its last row; else what stopped them, and at which row.
std::string rowsRefusal(const QTemporaryDir& dir, const Bytes& bytes)
{
    const std::string path = QFile::encodeName(dir.filePath(QStringLiteral("planar.tif"))).toStdString();
    if (!damaged::writeFile(path, bytes))
        return "not written";
    QString errors;
    TIFFOpenOptions* options = TiffRows::openOptions(&errors);
    TIFF* tif = TIFFOpenExt(path.c_str(), "rm", options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return "not opened: " + errors.toStdString();
    TiffRows rows;
    std::string why = rows.begin(tif, &errors).toStdString();
    if (!why.empty())
        why = "at its start: " + why;
    if (why.empty()) {
        std::vector<uint8_t> row(size_t(rows.rowBytes()));
        while (rows.row() < rows.height() && why.empty())
            if (!rows.next(row.data()))
                why = "row " + std::to_string(rows.row()) + ": " + errors.toStdString();
    }
    if (why.empty() && !errors.isEmpty())
        why = errors.toStdString();
    rows.end();
    TIFFClose(tif);
    return why;
}

TEST(TiffRowsStartChecks, EveryPlanesStripOfTheFirstBandIsWithinTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(rowsRefusal(dir, planarTiff(2, 6, 6)), "");
    for (const int strip : {0, 1, 2}) {
        SCOPED_TRACE(strip);
        const std::string why = rowsRefusal(dir, planarTiff(strip, 6, strip == 2 ? 2 : 0));
        if (strip == 2) {
            EXPECT_NE(why.find("row 0: "), std::string::npos) << why;
            EXPECT_NE(why.find("strip 2 (14 bytes at offset"), std::string::npos) << why;
            EXPECT_NE(why.find("lies past the end of the file"), std::string::npos) << why;
        } else {
            // An earlier plane's strip claiming the next one's bytes is within the file.
            EXPECT_EQ(why, "");
        }
    }
}

// A tag whose data were cut off with the file refuses the read at its start, named.
TEST(TiffRowsStartChecks, ATagCutOffWithTheFileRefusesTheReadAtItsStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Where the text lies: past the strips, in a file with its entry.
    const Bytes whole = planarTiff(2, 0, 40, 1);
    const uint32_t at = uint32_t(whole.size() - 40);
    EXPECT_EQ(rowsRefusal(dir, planarTiff(2, 0, 40, at)), "");
    const std::string why = rowsRefusal(dir, planarTiff(2, 0, 20, at));
    EXPECT_EQ(why.rfind("at its start: ", 0), 0u) << why;
    EXPECT_NE(why.find("\"ImageDescription\""), std::string::npos) << why;
    // Tags libtiff keeps as it finds them (a packet, a profile, a writer's own): the same, and so
    // on a handle whose warnings go elsewhere (the read's own check, whatever libtiff says of the
    // tag).
    for (const auto& [tag, type] : {std::make_pair(270u, 2u), std::make_pair(700u, 1u), std::make_pair(34675u, 7u),
                                    std::make_pair(40000u, 7u)}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(rowsRefusal(dir, planarTiff(2, 0, 40, at, tag, type)), "");
        const std::string cut = rowsRefusal(dir, planarTiff(2, 0, 20, at, tag, type));
        EXPECT_EQ(cut.rfind("at its start: ", 0), 0u) << cut;
        for (const uint32_t held : {40u, 20u}) {
            const std::string path = QFile::encodeName(dir.filePath(QStringLiteral("quiet.tif"))).toStdString();
            ASSERT_TRUE(damaged::writeFile(path, planarTiff(2, 0, held, at, tag, type)));
            TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
            TIFFOpenOptionsSetWarningHandlerExtR(
                options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; }, nullptr);
            TIFF* tif = TIFFOpenExt(path.c_str(), "rm", options);
            TIFFOpenOptionsFree(options);
            ASSERT_NE(tif, nullptr);
            TiffRows rows;
            const std::string why = rows.begin(tif, nullptr).toStdString();
            if (held == 40) {
                EXPECT_EQ(why, "");
            } else {
                EXPECT_NE(why.find("data lie past the end of the file"), std::string::npos) << why;
                EXPECT_TRUE(rows.damagedLayout());
            }
            rows.end();
            TIFFClose(tif);
        }
    }
}

}  // namespace

namespace {

// A valid file of a layout libtiff has no reader for is not supported, not damaged.
TEST(TiffRowsStartChecks, ALayoutLibtiffCannotReadIsNotCalledDamage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = QFile::encodeName(dir.filePath(QStringLiteral("cmyk16.tif"))).toStdString();
    const Bytes file = cmyk16(path);
    ASSERT_FALSE(file.empty());
    QString errors;
    TIFFOpenOptions* options = TiffRows::openOptions(&errors);
    TIFF* tif = TIFFOpenExt(path.c_str(), "rm", options);
    TIFFOpenOptionsFree(options);
    ASSERT_NE(tif, nullptr) << errors.toStdString();
    TiffRows rows;
    const std::string why = rows.begin(tif, &errors).toStdString();
    EXPECT_NE(why.find("its colour layout cannot be read"), std::string::npos) << why;
    EXPECT_FALSE(rows.damagedLayout()) << why;
    rows.end();
    TIFFClose(tif);
}

}  // namespace
