// A text entry of a TIFF ends at its first zero byte: the zero that ends it is no character. A
// CFA TIFF of an early Canon body is known by its maker-note JPEG only when its first directory
// names a model; an entry that holds nothing but its ending zero names none.
#include "cameras/CR2CamerasDescriptor.h"
#include "cameras/CheckedTiff.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Overwrites two bytes in place, low byte first, so b must already reach past at + 1; 34665
// (0x8769) is stored as 69 87.
void put16(QByteArray& b, int at, uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// The same for four bytes: the shift by 8 * i puts the lowest byte first, and the buffer must
// already hold all four.
void put32(QByteArray& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// Little-endian: the first directory's make, model (its bytes as the entry holds them, its
// count their number) and EXIF pointer; the EXIF directory's maker note, a directory whose
// entry 129 points at a JPEG start.
QByteArray canonTiff(const QByteArray& make, const QByteArray& model)
{
    QByteArray b(8, '\0');
    b[0] = 'I';
    b[1] = 'I';
    put16(b, 2, 42);
    // The first directory starts at offset 8, directly after the eight header bytes.
    put32(b, 4, 8);
    const int ifd0 = 8, entries0 = 3;
    // A directory is a two-byte count, twelve bytes an entry and a four-byte link to the next one,
    // so the space for values begins at 8 + 2 + 36 + 4 = 50.
    const int data = ifd0 + 2 + entries0 * 12 + 4;
    b.resize(data);
    put16(b, ifd0, entries0);
    // Fills a twelve-byte slot that must already be in the buffer: tag at 0, type at 2, count at
    // 4, and at 8 the value or the offset where it lies.
    auto entry = [&](int dir, int i, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        const int at = dir + 2 + i * 12;
        put16(b, at, tag);
        put16(b, at + 2, type);
        put32(b, at + 4, count);
        put32(b, at + 8, value);
    };
    // TIFF keeps a value of up to four bytes in the entry itself and a longer one elsewhere, by
    // offset. Both forms are needed here: "D30" with its zero sits inside the entry, "EOS D60"
    // with its zero outside it.
    auto text = [&](int i, uint16_t tag, const QByteArray& bytes) {
        if (bytes.size() <= 4) {
            // The value field is zeroed before the bytes are copied in, so "D30" given without its
            // zero has a count of 3 and a zero in the unused fourth byte.
            entry(ifd0, i, tag, 2, uint32_t(bytes.size()), 0);
            for (int k = 0; k < bytes.size(); ++k)
                b[ifd0 + 2 + i * 12 + 8 + k] = bytes[k];
            return;
        }
        // The offset is the buffer's size before the append, so the entry has to be written first.
        entry(ifd0, i, tag, 2, uint32_t(bytes.size()), uint32_t(b.size()));
        b.append(bytes);
        // Keeps the next offset even, as TIFF asks; the padding byte is not part of the entry's
        // count.
        if (b.size() % 2)
            b.append('\0');
    };
    text(0, 271, make);
    text(1, 272, model);
    const int exif = b.size();
    // The pointer can be filled in only now, since the texts before it decide where the EXIF
    // directory lands. With a 10-byte make at 50 and an 8-byte model at 60 it is at 68, the maker
    // note at 86 and the JPEG at 104.
    entry(ifd0, 2, 34665, 4, 1, uint32_t(exif));
    b.append(QByteArray(2 + 12 + 4, '\0'));
    put16(b, exif, 1);
    const int note = b.size();
    const int noteLength = 2 + 12 + 4;
    entry(exif, 0, 37500, 7, noteLength, uint32_t(note));
    b.append(QByteArray(noteLength, '\0'));
    put16(b, note, 1);
    const int jpeg = b.size();
    entry(note, 0, 129, 4, 1, uint32_t(jpeg));
    b.append(QByteArray("\xFF\xD8\xFF\xD9", 4));
    return b;
}

// Returns an empty path when the file can't be opened or takes fewer bytes than given. The file is
// closed on return, so a reader finds its whole content.
QString written(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

TEST(Cr2ModelText, AModelOfNothingButItsEndingZeroNamesNoModel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        // The lengths are given explicitly because a QByteArray made from a bare literal stops at
        // its first zero, which would drop the very bytes under test.
        QByteArray make, model;
        bool known;
    } cases[] = {
        {"a model", QByteArray("Canon EOS\0", 10), QByteArray("EOS D60\0", 8), true},
        {"a short model", QByteArray("Canon\0", 6), QByteArray("D30\0", 4), true},
        {"a model without its zero", QByteArray("Canon\0", 6), QByteArray("D30", 3), true},
        {"an empty model", QByteArray("Canon\0", 6), QByteArray("\0", 1), false},
        {"an empty model of zeros", QByteArray("Canon\0", 6), QByteArray("\0\0\0\0\0\0", 6), false},
        {"no model bytes", QByteArray("Canon\0", 6), QByteArray(), false},
        {"another maker", QByteArray("Nikon\0", 6), QByteArray("D30\0", 4), false},
        {"an empty make", QByteArray("\0", 1), QByteArray("D30\0", 4), false},
    };
    const CR2CamerasDescriptor group(QStringLiteral("Canon CR2"), QStringLiteral("Canon"), QStringLiteral(".CR2"),
                                     QStringLiteral(".TIF"), QStringLiteral("*.CR2"));
    int n = 0;
    for (const auto& c : cases) {
        const QString path = written(dir, QStringLiteral("f%1.tif").arg(++n), canonTiff(c.make, c.model));
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(group.handlesFile(path), c.known) << c.name;
    }
}

// A model entry of another type than text (bytes, undefined) holds no text: it names no model.
TEST(Cr2ModelText, AModelEntryOfAnotherTypeNamesNoModel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CR2CamerasDescriptor group(QStringLiteral("Canon CR2"), QStringLiteral("Canon"), QStringLiteral(".CR2"),
                                     QStringLiteral(".TIF"), QStringLiteral("*.CR2"));
    // Type 2 is text and serves as the control; 1 and 7 also have one-byte elements, so the count
    // of 8 still fits and only the type differs.
    for (const uint16_t type : {2, 1, 7}) {
        SCOPED_TRACE(type);
        QByteArray b = canonTiff(QByteArray("Canon\0", 6), QByteArray("EOS D60\0", 8));
        put16(b, 8 + 2 + 12 * 1 + 2, type); // the model, the first directory's second entry
        const QString path = written(dir, QStringLiteral("type%1.tif").arg(type), b);
        ASSERT_FALSE(path.isEmpty());
        CheckedTiff tiff(path);
        ASSERT_TRUE(tiff.open());
        QList<CheckedTiff::Entry> ifd0;
        ASSERT_TRUE(tiff.directory(tiff.firstIfd(), tiff.size(), ifd0));
        EXPECT_EQ(tiff.ascii(CheckedTiff::find(ifd0, 272)), type == 2 ? QStringLiteral("EOS D60") : QString());
        EXPECT_EQ(group.handlesFile(path), type == 2);
    }
}

// Reads the model entry directly, without the descriptor, from values inside the entry and outside
// it, with an ending zero, without one, and with a zero in the middle.
TEST(Cr2ModelText, ATextEntryIsItsBytesUpToTheFirstZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        QByteArray model;
        const char* text;
    } cases[] = {
        {QByteArray("EOS D60\0", 8), "EOS D60"},
        {QByteArray("D30\0", 4), "D30"},
        {QByteArray("D30", 3), "D30"},
        {QByteArray("\0", 1), ""},
        {QByteArray("AB\0CD\0", 6), "AB"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path =
            written(dir, QStringLiteral("t%1.tif").arg(++n), canonTiff(QByteArray("Canon\0", 6), c.model));
        CheckedTiff tiff(path);
        ASSERT_TRUE(tiff.open());
        QList<CheckedTiff::Entry> ifd0;
        ASSERT_TRUE(tiff.directory(tiff.firstIfd(), tiff.size(), ifd0));
        const QString got = tiff.ascii(CheckedTiff::find(ifd0, 272));
        EXPECT_EQ(got, QString::fromLatin1(c.text)) << c.text;
        // A kept ending zero would show here as a length of 8 for "EOS D60" instead of 7.
        EXPECT_EQ(got.size(), int(qstrlen(c.text))) << c.text;
        EXPECT_EQ(tiff.ascii(CheckedTiff::find(ifd0, 271)), QStringLiteral("Canon"));
    }
}

} // namespace
