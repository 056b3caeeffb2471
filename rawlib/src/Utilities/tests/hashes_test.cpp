// Digest texts, TIFF checks, the TIFF handle of JPEG files, byte swaps and relative comparison.

#include "Utilities/Hashes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>

namespace {
QString write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.path() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
} // namespace

TEST(Hashes, KnownDigests)
{
    QTemporaryDir dir;
    BString abc(write(dir, "abc", "abc"));
    BString empty(write(dir, "empty", ""));
    BString missing(dir.path() + "/missing");
    BString out;
    HashMDF(&abc, out);
    EXPECT_EQ(QString(out), QString("4g12g4o1s6i2f5g6m4m1v3t18713v3i"));
    Hash(&empty, out);
    EXPECT_EQ(QString(out), QString("6kt4c6p4f05i4794094o7c7o223u"));
    HashMDF(&missing, out);
    EXPECT_EQ(QString(out), QString("6kt4c6p4f05i4794094o7c7o223u"));

    unsigned char bytes[] = {'a', 'b', 'c'};
    HashMem(bytes, 3, out);
    EXPECT_EQ(QString(out), QString("Bi00l161sq97r1lkm7tuihobve4"));
    _Hash(&abc, nullptr, 0, out);
    EXPECT_EQ(QString(out), QString("Bcrc6253ec8a47jq89mabvq1pue"));
    BString padded(write(dir, "padded", QByteArray("abc") + QByteArray(100, '\0')));
    BString out2;
    _Hash(&padded, nullptr, 0, out2);
    EXPECT_EQ(QString(out2), QString(out));
}

TEST(Hashes, TiffDirectories)
{
    // Little-endian header, first directory at 8 with one entry of type 3, next offset 0.
    unsigned char tiff[64] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    unsigned char* dir = tiff + 8;
    dir[0] = 1;
    dir[2 + 2] = 3; // type
    EXPECT_TRUE(validateTIFF(tiff, 64));
    EXPECT_FALSE(validateTIFF(tiff, 11));
    for (int type : {0, 13}) {
        dir[4] = type;
        EXPECT_FALSE(validateTIFF(tiff, 64)) << type;
    }
    dir[4] = 3;
    // The entry count, one entry and the next offset take 18 bytes: one more byte is needed.
    EXPECT_FALSE(validateTIFFDirectory(tiff, 8 + 18, dir, false));
    EXPECT_TRUE(validateTIFFDirectory(tiff, 8 + 19, dir, false));
    unsigned char zero[16] = {'I', 'I', 42, 0, 0, 0, 0, 0};
    EXPECT_TRUE(validateTIFF(zero, 16));
    unsigned char empty[16] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    EXPECT_FALSE(validateTIFFDirectory(empty, 14, empty + 8, false));
    EXPECT_TRUE(validateTIFFDirectory(empty, 15, empty + 8, false));

    // A chain that loops back to its first directory.
    dir[2 + 12] = 8;
    EXPECT_FALSE(validateTIFF(tiff, 64));

    // Big-endian.
    unsigned char mm[32] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0, 0, 0, 3};
    EXPECT_TRUE(validateTIFF(mm, 32));
}

TEST(Hashes, TiffHandleOfJpegExif)
{
    QTemporaryDir dir;
    QByteArray jpeg = QByteArray::fromHex("ffd8") + QByteArray::fromHex("ffe00010") + QByteArray(14, 'j');
    const int app1 = jpeg.size();
    jpeg += QByteArray::fromHex("ffe10020") + QByteArray("Exif\0\0", 6) + QByteArray("II*\0", 4) + QByteArray(22, 0);
    BString path(write(dir, "e.jpg", jpeg));
    QFile* file = openHandleTiff(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->pos(), app1 + 10);
    EXPECT_EQ(file->read(2), QByteArray("II"));
    delete file;

    BString tiff(write(dir, "t.tif", QByteArray("II*\0\x08\0\0\0", 8) + QByteArray(20, 0)));
    file = openHandleTiff(tiff);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->pos(), 0);
    delete file;

    BString other(write(dir, "o.bin", QByteArray(64, 'z')));
    EXPECT_EQ(openHandleTiff(other), nullptr);
    BString noExif(write(dir, "n.jpg", QByteArray::fromHex("ffd8ffe00010") + QByteArray(14, 'j')));
    EXPECT_EQ(openHandleTiff(noExif), nullptr);
}

TEST(Hashes, SwapsAndCloseness)
{
    unsigned int v32 = 0;
    const unsigned char in[4] = {0x11, 0x22, 0x33, 0x44};
    std::memcpy(&v32, in, 4);
    swapEndianArray32(&v32, 1);
    unsigned char out[4];
    std::memcpy(out, &v32, 4);
    EXPECT_EQ(out[0], 0x44);
    EXPECT_EQ(out[3], 0x11);
    swapEndianArray32(&v32, 0);
    swapEndianArray32(nullptr, 5);
    std::memcpy(out, &v32, 4);
    EXPECT_EQ(out[0], 0x44);
    unsigned short v16 = 0x1122;
    swapEndianArray16(&v16, 1);
    EXPECT_EQ(v16, 0x2211);
    unsigned long long v64 = 0x0102030405060708ull;
    swapEndianArray64(&v64, 1);
    EXPECT_EQ(v64, 0x0807060504030201ull);

    EXPECT_TRUE(areClose(100, 100.005));
    EXPECT_FALSE(areClose(100, 100.02));
    EXPECT_TRUE(areClose(0, 0));
    EXPECT_FALSE(areClose(0, 1e-300));
    EXPECT_FALSE(areClose(-2, -2));
}
