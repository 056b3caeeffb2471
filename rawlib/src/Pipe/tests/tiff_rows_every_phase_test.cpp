// The rows of a TIFF (what the renderer and the import's check read) follow the image layer's one
// damage rule in every phase of the read: for every seed the rows render (the image fuzz target's
// TIFF seeds and a file carrying a profile, an XMP packet and texts after its strips), each place
// listed from the file itself (its header, directory, each tag's data, each strip or tile) is
// damaged in turn, and every copy libtiff's strict judgement calls damaged is refused.
#include "Pipe/TiffRows.h"

#include "../../../../shims/imageio/fuzz/StrictDecode.h"
#include "../../../../shims/imageio/tests/DamagePlaces.h"
#include "../../../../shims/imageio/tests/DamagedPhotos.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

using places::Bytes;

Bytes tiffWithMetadata(const std::string& path)
{
    const Bytes icc = damaged::readFile(std::string(LMV_TESTDATA_DIR) + "/profiles/colord-AdobeRGB1998.icc");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t)
        return Bytes();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 64u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 48u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16u);
    TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
    const char xmp[] = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>";
    TIFFSetField(t, TIFFTAG_XMLPACKET, uint32_t(sizeof xmp - 1), xmp);
    TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, "a photograph's description");
    std::vector<uint8_t> row(64 * 3);
    for (uint32_t y = 0; y < 48; ++y) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(i * 5 + y * 3 + (i / 7) * 11);
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFClose(t);
    return damaged::readFile(path);
}

// Empty when the rows read the file at `path` to its last row; else what stopped them.
std::string rowsRefusal(const std::string& path)
{
    QString errors;
    TIFFOpenOptions* options = TiffRows::openOptions(&errors);
    TIFF* tif = TIFFOpenExt(path.c_str(), "rm", options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return "not opened: " + errors.toStdString();
    TiffRows rows;
    std::string why = rows.begin(tif, &errors).toStdString();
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

TEST(TiffRowsEveryPhase, EveryCopyTheStrictJudgementCallsDamagedIsRefusedAtEveryPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = std::string(LMV_TESTDATA_DIR) + "/../shims/imageio/fuzz/seeds";
    std::vector<std::pair<std::string, Bytes>> seeds;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList({QStringLiteral("*.tif")}, QDir::Files))
        seeds.push_back({name.toStdString(), damaged::readFile(folder + "/" + name.toStdString())});
    const std::string path = QFile::encodeName(dir.filePath(QStringLiteral("copy.tif"))).toStdString();
    seeds.push_back({"metadata.tif", tiffWithMetadata(path)});
    int rendered = 0;
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(bytes.empty());
        ASSERT_FALSE(strict::tiff::decode(bytes.data(), bytes.size()).damaged);
        ASSERT_TRUE(damaged::writeFile(path, bytes));
        if (!rowsRefusal(path).empty())
            continue;  // a layout the rows do not render (tiles, one sample)
        ++rendered;
        for (const places::Place& p : places::tiffPlaces(bytes)) {
            SCOPED_TRACE(p.name);
            int damagedHere = 0;
            for (const places::Copy& c : places::damagedAt(bytes, p, places::Format::Tiff)) {
                const strict::Verdict v = strict::tiff::decode(c.bytes.data(), c.bytes.size());
                if (!v.damaged)
                    continue;
                ++damagedHere;
                ASSERT_TRUE(damaged::writeFile(path, c.bytes));
                EXPECT_NE(rowsRefusal(path), "") << c.what << ": the strict judgement says " << v.why;
            }
            EXPECT_GT(damagedHere, 0);
        }
    }
    EXPECT_GE(rendered, 4);
}

} // namespace
