// What the rows of a TIFF check as a read starts, where libtiff itself would not see it: every
// plane's strip of a band within the file (libtiff reads only the bytes a strip's rows need, so a
// planar file cut inside what its last plane's strip claims reads whole otherwise), and a tag cut
// off with the file.
#include "Pipe/TiffRows.h"

#include "../../../../shims/imageio/tests/DamagedPhotos.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void le16(Bytes& v, uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
void le32(Bytes& v, uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i))); }

// A planar RGB TIFF of 4 x 2 pixels, one strip a plane after the directory; strip `long` claims
// `more` bytes past its rows, of which the file holds `held`. With `description`, an
// ImageDescription of 40 bytes at `descriptionAt`.
Bytes planarTiff(int longStrip, uint32_t more, uint32_t held, uint32_t descriptionAt = 0)
{
    Bytes v = {'I', 'I', 42, 0};
    le32(v, 8);
    const uint32_t entries = descriptionAt ? 11 : 10;
    const uint32_t after = 8 + 2 + 12 * entries + 4;
    const uint32_t bits = after, offsets = bits + 6, counts = offsets + 12, data = counts + 12;
    le16(v, entries);
    const auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
        le16(v, tag); le16(v, type); le32(v, count);
        if (type == 3 && count == 1) { le16(v, value); le16(v, 0); } else { le32(v, value); }
    };
    entry(256, 3, 1, 4);
    entry(257, 3, 1, 2);
    entry(258, 3, 3, bits);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    if (descriptionAt)
        entry(270, 2, 40, descriptionAt);
    entry(273, 4, 3, offsets);
    entry(277, 3, 1, 3);
    entry(278, 3, 1, 2);
    entry(279, 4, 3, counts);
    entry(284, 3, 1, 2);  // planar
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
