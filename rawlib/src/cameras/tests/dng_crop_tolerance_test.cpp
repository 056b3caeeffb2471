// A DNG's default crop is taken when it lies inside the active area, a rounding of its rational
// values (a millionth of a sample) past the edge included, and is at least one sample each way;
// anything else is refused.

// First: its writer has a member named as a Qt keyword.
#include "../../../testsupport/DngFixture.h"

#include "cameras/DngLayout.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// TIFF tag numbers of the DNG's DefaultCropOrigin and DefaultCropSize, each an x and y pair.
const uint16_t kCropOrigin = 50719, kCropSize = 50720;

// Where the two RATIONAL values of `tag` lie in a little-endian file (its entry gives the
// offset), or -1.
int valuesOf(const QByteArray& b, uint16_t tag)
{
    // The first eight bytes of a directory entry: tag, type 5 (RATIONAL) and count 2, low bytes
    // first. For 50719 (0xC61F) they are 1F C6 05 00 02 00 00 00. The length 6 is passed because
    // the literal holds NULs, at which it would otherwise be cut.
    const QByteArray entry = QByteArray(1, char(tag & 255)) + char(tag >> 8) + QByteArray("\x05\0\x02\0\0\0", 6);
    const int at = b.indexOf(entry);
    // An entry is twelve bytes; its last four, read below, hold the offset of the values.
    if (at < 0 || at + 12 > b.size())
        return -1;
    const uchar* p = reinterpret_cast<const uchar*>(b.constData()) + at + 8;
    // The top byte is widened to unsigned first, as shifting it by 24 as an int could reach the
    // sign bit.
    return int(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
}

// Overwrites the eight bytes at `at`, numerator then denominator, low byte first; the caller makes
// sure they lie inside `b`.
void putRational(QByteArray& b, int at, uint32_t num, uint32_t den)
{
    for (int i = 0; i < 4; ++i) {
        b[at + i] = char(num >> (8 * i));
        b[at + 4 + i] = char(den >> (8 * i));
    }
}

// Reads the layout from memory, so that a case needs no file of its own; `error` stays empty if
// the buffer itself does not open.
bool layoutOf(const QByteArray& b, DngLayout& l, QString& error)
{
    QBuffer device;
    device.setData(b);
    return device.open(QIODevice::ReadOnly) && DngLayoutReader::read(device, l, error);
}

} // namespace

TEST(DngDefaultCrop, ACropPastTheActiveAreaOnlyByRoundingIsTaken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png")).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(o.photo.isNull());
    o.width = 64;
    o.height = 48;
    // Every case overwrites these values; the file only needs to hold both crop entries.
    o.cropX = 3;
    o.cropY = 5;
    o.cropWidth = 40;
    o.cropHeight = 30;
    const QString path = dir.filePath(QStringLiteral("crop.dng"));
    DngFixture::Result r;
    ASSERT_TRUE(DngFixture::write(path, o, r));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const int origin = valuesOf(bytes, kCropOrigin), size = valuesOf(bytes, kCropSize);
    ASSERT_GT(origin, 0);
    ASSERT_GT(size, 0);
    // Two RATIONALs take 16 bytes.
    ASSERT_LE(size + 16, bytes.size());
    const uint32_t M = 1000000;
    const struct
    {
        const char* name;
        uint32_t ox, oxd, oy, oyd, sx, sxd, sy, syd;
        bool taken;
        // In raw samples: the active area starts at (4, 2), so an origin of 3, 5 gives a crop at
        // (7, 7). Left empty where the crop is refused.
        QRect crop;
    } cases[] = {
        {"the whole area", 0, 1, 0, 1, 64, 1, 48, 1, true, QRect(4, 2, 64, 48)},
        {"a width a millionth past", 0, 1, 0, 1, 64 * M + 1, M, 48, 1, true, QRect(4, 2, 64, 48)},
        {"a height a millionth past", 0, 1, 0, 1, 64, 1, 48 * M + 1, M, true, QRect(4, 2, 64, 48)},
        {"an origin a millionth in", 1, M, 1, M, 64, 1, 48, 1, true, QRect(4, 2, 64, 48)},
        {"a width a hundred-thousandth past", 0, 1, 0, 1, 6400001, 100000, 48, 1, false, QRect()},
        {"a height a hundred-thousandth past", 0, 1, 0, 1, 64, 1, 4800001, 100000, false, QRect()},
        {"a width a whole sample past", 1, 1, 0, 1, 64, 1, 48, 1, false, QRect()},
        {"a height a whole sample past", 0, 1, 1, 1, 64, 1, 48, 1, false, QRect()},
        {"an inner crop", 3, 1, 5, 1, 40, 1, 30, 1, true, QRect(7, 7, 40, 30)},
        {"one sample wide", 63, 1, 0, 1, 1, 1, 48, 1, true, QRect(67, 2, 1, 48)},
        {"one sample high", 0, 1, 47, 1, 64, 1, 1, 1, true, QRect(4, 49, 64, 1)},
        {"under one sample wide", 0, 1, 0, 1, M - 1, M, 48, 1, false, QRect()},
        {"under one sample high", 0, 1, 0, 1, 64, 1, M - 1, M, false, QRect()},
        {"no width", 0, 1, 0, 1, 0, 1, 48, 1, false, QRect()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing to the copy detaches it, so each case starts from the file as written.
        QByteArray b = bytes;
        putRational(b, origin, c.ox, c.oxd);
        // The y value follows the eight bytes of x.
        putRational(b, origin + 8, c.oy, c.oyd);
        putRational(b, size, c.sx, c.sxd);
        putRational(b, size + 8, c.sy, c.syd);
        DngLayout l;
        QString error;
        const bool read = layoutOf(b, l, error);
        EXPECT_EQ(read, c.taken) << error.toStdString();
        if (c.taken)
            EXPECT_EQ(l.crop, c.crop);
        else
            EXPECT_TRUE(error.contains(QLatin1String("the default crop does not lie inside the active area")))
                << error.toStdString();
    }
}
