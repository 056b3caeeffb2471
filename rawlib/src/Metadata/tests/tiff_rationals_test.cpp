// Exact rational texts from TIFF handles: the client layer keeps each rational entry's pairs as
// stored, for the main directory and for a sub-directory entered afterwards.

#include "Metadata/ExifList.h"
#include "TIFF/TiffClientIo.h"
#include "../../TIFF/Tiffer/tests/TiffBuilder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using V = TiffBuilder::Value;

// Writes a small TIFF with a main and an EXIF directory into a temporary folder. It must outlive
// each use of path, because QTemporaryDir deletes the folder when it is destroyed.
struct RationalFile
{
    explicit RationalFile(bool le) : t(le)
    {
        t.header(8);
        const quint32 ifd0 = t.ifdWithData({{0x0100, 3, 1, t.f16(1)},
                                            {0x0101, 3, 1, t.f16(1)},
                                            {0x0102, 3, 1, t.f16(8)},
                                            {0x0106, 3, 1, t.f16(1)},
                                            {0x0111, 4, 1, t.n32(0)},
                                            {0x0117, 4, 1, t.n32(1)},
                                            {0x011A, 5, 1, t.words32({300, 1})},
                                            {0x011B, 5, 1, t.words32({50, 0})},
                                            {0x8769, 4, 1, t.n32(0)}},
                                           0);
        // Type 10 holds signed pairs, so -55 goes in as its two's complement bits. Tag 0x9205 has
        // three pairs, which lets the test ask for fewer and for more than are stored.
        exifAt = t.ifdWithData({{0x829A, 5, 1, t.words32({1, 250})},
                                {0x829D, 5, 1, t.words32({28, 10})},
                                {0x9203, 10, 1, t.words32({quint32(-55), 10})},
                                {0x9204, 10, 1, t.words32({quint32(-2), 3})},
                                {0x9205, 5, 3, t.words32({48, 1, 51, 1, 3049, 100})}},
                               0);
        // The EXIF pointer is entry 8, written as 0 until the offset was known. Its value field
        // follows the 2-byte count, eight 12-byte entries and 8 bytes of its own: ifd0 + 106.
        t.patch32(ifd0 + 2 + 12 * 8 + 8, exifAt);
        path = dir.filePath(QStringLiteral("r.tif"));
        QFile f(path);
        // EXPECT and not ASSERT, which gtest does not allow in a constructor. The destructor of f
        // closes the file before a test opens it.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(t.data);
    }
    TiffBuilder t;
    quint32 exifAt = 0;
    QTemporaryDir dir;
    QString path;
};

TEST(TiffRationals, ExactPairsOfTheDirectoryReadLast)
{
    for (bool le : {true, false}) {
        RationalFile f(le);
        TIFF* tif = TiffClientIo::openPath(QFile::encodeName(f.path).constData(), "r");
        ASSERT_NE(tif, nullptr);
        EXPECT_EQ(ExifList::fromTifRat(tif, 0x011A), QStringLiteral("300/1"));
        // A zero denominator has no quotient, but the pair must still come back as text.
        EXPECT_EQ(ExifList::fromTifRat(tif, 0x011B), QStringLiteral("50/0"));
        // Both numbers lie outside the 16-bit tag range; cut to 16 bits, 0x10000 would turn into
        // tag 0.
        EXPECT_EQ(ExifList::fromTifRat(tif, 0x10000), QString());
        EXPECT_EQ(ExifList::fromTifRat(tif, -1), QString());
        EXPECT_EQ(ExifList::fromTifRat(tif, 0x829A), QString()); // not read yet

        ASSERT_TRUE(TIFFReadEXIFDirectory(tif, f.exifAt));
        // The scan takes the handle's current directory, so it has to follow the move to the EXIF
        // one.
        TiffClientIo::scanCurrentDirectory(tif);
        EXPECT_EQ(ExifList::fromTifRat(tif, 0x829A), QStringLiteral("1/250"));
        EXPECT_EQ(ExifList::fromTifRat(tif, 0x829D), QStringLiteral("28/10"));
        EXPECT_EQ(ExifList::fromTifRatS(tif, 0x9203), QStringLiteral("-55/10"));
        EXPECT_EQ(ExifList::fromTifRatS(tif, 0x9204), QStringLiteral("-2/3"));
        // The same stored bits read as unsigned: 2^32 - 2 = 4294967294.
        EXPECT_EQ(ExifList::fromTifRat(tif, 0x9204), QStringLiteral("4294967294/3"));
        EXPECT_EQ(ExifList::fromTifRat(tif, 0x9205, 3), QStringLiteral("48/1,51/1,3049/100"));
        EXPECT_EQ(ExifList::fromTifRat(tif, 0x9205, 2), QStringLiteral("48/1,51/1"));
        EXPECT_EQ(ExifList::fromTifRat(tif, 0x9205, 5), QStringLiteral("48/1,51/1,3049/100"));
        EXPECT_EQ(ExifList::fromTifRat(tif, 0x9205, 0), QString());
        TIFFClose(tif);
    }
}

TEST(TiffRationals, PairsPastTheFileEndAreNotKept)
{
    RationalFile f(true);
    // XResolution is entry 6, so its offset field lies at 8 + 2 + 72 + 8 = 90.
    QByteArray bytes = f.t.data;
    // Point XResolution's data far past the end of the file.
    bytes.replace(8 + 2 + 12 * 6 + 8, 4, f.t.n32(0x7FFFFFF0));
    QFile out(f.path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    out.close();
    TIFF* tif = TiffClientIo::openPath(QFile::encodeName(f.path).constData(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(ExifList::fromTifRat(tif, 0x011A), QString());
    // One unreadable value must not cost its neighbour.
    EXPECT_EQ(ExifList::fromTifRat(tif, 0x011B), QStringLiteral("50/0"));
    TIFFClose(tif);
}

} // namespace
