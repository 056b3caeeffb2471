// The rows of a TIFF hold one strip's decoded samples while they read it, and no longer than
// until they are ended: a renderer that is done with a large file keeps nothing of it.
#include "Pipe/TiffRows.h"

#include "../../cameras/tests/TiffLayouts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <vector>

namespace {

TEST(TiffRowsLetGo, EndingTheRowsGivesBackTheStripTheyRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One strip a plane of 16-bit samples: the rows decode all three planes at once, 40 MB, a
    // block the allocator maps on its own and gives back to the system when it is freed.
    const int w = 2600, h = 2600;
    tifflayouts::Layout l{"separate planes, 16-bit, one strip each", COMPRESSION_ADOBE_DEFLATE, 16};
    l.planar = true;
    l.rowsPerStrip = uint32_t(h);
    const std::string path = QFile::encodeName(dir.filePath(QStringLiteral("one-strip.tif"))).toStdString();
    ASSERT_TRUE(tifflayouts::write(path, l, w, h));
    const size_t band = size_t(w) * size_t(h) * 3 * 2;

    const size_t idle = mallinfo2().hblkhd;
    QString errors;
    TIFFOpenOptions* options = TiffRows::openOptions(&errors);
    TIFF* tif = TIFFOpenExt(path.c_str(), "rm", options);
    TIFFOpenOptionsFree(options);
    ASSERT_NE(tif, nullptr);
    errors.clear();
    TiffRows rows;
    ASSERT_EQ(rows.begin(tif, &errors).toStdString(), std::string());
    std::vector<uint8_t> row(size_t(rows.rowBytes()));
    ASSERT_TRUE(rows.next(row.data()));
    EXPECT_EQ(row[0] | row[1] << 8, tifflayouts::sample16(0, 0, 0));
    const size_t reading = mallinfo2().hblkhd;
    if (reading < idle + band)
        GTEST_SKIP() << "the allocator does not report its mapped blocks here";

    rows.end();
    const size_t ended = mallinfo2().hblkhd;
    EXPECT_LE(ended + band, reading) << "the strip's samples are still held after the end";
    TIFFClose(tif);
}

} // namespace
