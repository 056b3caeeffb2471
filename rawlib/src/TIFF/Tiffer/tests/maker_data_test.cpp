// The maker-note reader over a note held in a buffer, with values inside the buffer, inside the
// file only, and past the end of both.

#include "TIFF/Tiffer/MakerData.h"
#include "TiffBuilder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// A file of `prefix` bytes, then the note (the buffer handed to the reader), then data that
// only the file holds.
struct NoteFile
{
    NoteFile(bool le, unsigned start) : t(le)
    {
        const quint32 base = 100;
        QByteArray note(int(start), 'h'); // maker header before the directory
        const int dir = note.size();
        const int entries = 7;
        const quint32 inside = base + quint32(dir + 2 + 12 * entries); // data after the directory
        const quint32 outside = inside + 24;                           // past the buffer's end
        note += t.n16(entries);
        auto entry = [&](quint16 tag, quint16 type, quint32 count, const QByteArray& f) {
            note += t.n16(tag) + t.n16(type) + t.n32(count) + f;
        };
        entry(0x4b, 3, 1, t.f16(3));
        entry(0x4c, 5, 1, t.n32(inside));
        entry(0x20, 3, 3, t.n32(inside + 8));
        entry(0x30, 2, 1, t.f8('A'));
        entry(0x40, 4, 4, t.n32(5000)); // past the file's end
        entry(0x51, 2, 12, t.n32(outside));
        entry(0x60, 8, 1, t.f16(0xFFFE));
        note += t.n32(1) + t.n32(250);                          // the rational
        note += t.n16(1) + t.n16(2) + t.n16(0xFFFF) + t.n16(0); // the SHORT array, padded
        note += QByteArray(8, '\0');
        buffer = note;
        QByteArray whole = QByteArray(int(base), 'p') + note + QByteArray("ABCDEFGHIJKL");
        path = dir_.filePath(QStringLiteral("raw.bin"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(whole);
    }
    TiffBuilder t;
    QTemporaryDir dir_;
    QString path;
    QByteArray buffer;
};

const unsigned char* bytes(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }

TEST(MakerData, PicksWantedTagsInsideAndOutsideTheBuffer)
{
    for (bool le : {true, false}) {
        for (unsigned start : {0u, 12u}) {
            NoteFile nf(le, start);
            MakerData md({0x4b, 0x4c, 0x20, 0x30, 0x40, 0x51, 0x60});
            md.parse(bytes(nf.buffer), unsigned(nf.buffer.size()), 100, !le, nf.path, start);
            const auto& tags = md.tagData();
            SCOPED_TRACE(testing::Message() << "le " << le << " start " << start);

            ASSERT_TRUE(tags.contains(0x4b));
            EXPECT_EQ(tags[0x4b]->variant().toInt(), 3);
            EXPECT_EQ(tags[0x4b]->size(), 0u);
            EXPECT_EQ(tags[0x4b]->type(), 3);

            ASSERT_TRUE(tags.contains(0x4c));
            EXPECT_FALSE(tags[0x4c]->variant().isValid());
            EXPECT_EQ(tags[0x4c]->size(), 2u);
            EXPECT_EQ(tags[0x4c]->data32u()[0], 1u);
            EXPECT_EQ(tags[0x4c]->data32u()[1], 250u);

            ASSERT_TRUE(tags.contains(0x20));
            EXPECT_EQ(tags[0x20]->size(), 3u);
            EXPECT_EQ(tags[0x20]->data16u()[2], 0xFFFF);
            EXPECT_EQ(tags[0x20]->data16u()[1], 2);

            EXPECT_FALSE(tags.contains(0x30)); // one-character text
            EXPECT_FALSE(tags.contains(0x40)); // data past the end of the file

            ASSERT_TRUE(tags.contains(0x51)); // read from the file
            EXPECT_EQ(tags[0x51]->type(), 2);
            EXPECT_EQ(tags[0x51]->size(), 12u);
            EXPECT_EQ(QByteArray(tags[0x51]->data(), 12), QByteArray("ABCDEFGHIJKL"));

            ASSERT_TRUE(tags.contains(0x60));
            EXPECT_EQ(tags[0x60]->variant().toInt(), -2);
        }
    }
}

TEST(MakerData, EntriesOutliveTheBufferAndFileOnlyFetches)
{
    NoteFile nf(true, 12);
    MakerData md({0x4c, 0x20});
    {
        QByteArray copy = nf.buffer;
        // A base of all ones fetches every out-of-entry value from the file, at the offset itself.
        md.parse(bytes(copy), unsigned(copy.size()), 0xFFFFFFFFu, false, nf.path, 12);
        copy.fill('\0');
    }
    ASSERT_TRUE(md.tagData().contains(0x4c));
    EXPECT_EQ(md.tagData()[0x4c]->data32u()[1], 250u);
    EXPECT_EQ(md.tagData()[0x20]->data16u()[0], 1);

    // Out-of-buffer data with no file to read from: the entry is missing, the others stay.
    md.parse(bytes(nf.buffer), unsigned(nf.buffer.size()), 0xFFFFFFFFu, false, QStringLiteral("/nonexistent"), 12);
    EXPECT_TRUE(md.tagData().isEmpty());
}

TEST(MakerData, EmptyAndCutNotes)
{
    NoteFile nf(true, 0);
    MakerData none{QSet<unsigned short>()};
    none.parse(bytes(nf.buffer), unsigned(nf.buffer.size()), 100, false, nf.path, 0);
    EXPECT_TRUE(none.tagData().isEmpty());

    MakerData md({0x4b, 0x60});
    QByteArray zero(2, '\0');
    md.parse(bytes(zero), 2, 100, false, nf.path, 0);
    EXPECT_TRUE(md.tagData().isEmpty());

    // Start past the end, and a directory cut after its first entry.
    md.parse(bytes(nf.buffer), 1, 100, false, nf.path, 0);
    EXPECT_TRUE(md.tagData().isEmpty());
    md.parse(bytes(nf.buffer), 2 + 12 + 11, 100, false, nf.path, 0);
    EXPECT_EQ(md.tagData().size(), 1);
    EXPECT_TRUE(md.tagData().contains(0x4b));

    // A count larger than the entries present ends at the buffer's end; huge counts read nothing.
    QByteArray big = nf.buffer;
    big.replace(0, 2, nf.t.n16(0xFFFF));
    md.parse(bytes(big), unsigned(big.size()), 100, false, nf.path, 0);
    EXPECT_EQ(md.tagData().size(), 2);

    QByteArray huge = nf.buffer;
    huge.replace(2 + 12 * 4 + 4, 4, nf.t.n32(0x40000001)); // LONG × 0x40000001 wraps to 4 in 32 bits
    MakerData one({0x40});
    one.parse(bytes(huge), unsigned(huge.size()), 100, false, nf.path, 0);
    EXPECT_TRUE(one.tagData().isEmpty());
}

TEST(MakerData, FixEndiannessByType)
{
    MakerData::TagData d(12, QVariant(), QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    d.fixEndianness(true);
    EXPECT_EQ(QByteArray(d.data(), 8), QByteArray("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    MakerData::TagData s(8, QVariant(), QByteArray("\x01\x02\x03\x04", 4));
    s.fixEndianness(true);
    EXPECT_EQ(QByteArray(s.data(), 4), QByteArray("\x02\x01\x04\x03", 4));
    MakerData::TagData b(7, QVariant(), QByteArray("\x01\x02", 2));
    b.fixEndianness(true);
    EXPECT_EQ(QByteArray(b.data(), 2), QByteArray("\x01\x02", 2));
    EXPECT_EQ(b.size(), 2u);
    s.fixEndianness(false);
    EXPECT_EQ(QByteArray(s.data(), 4), QByteArray("\x02\x01\x04\x03", 4));
}

// Single values of one byte, two bytes and four: the signed types sign-extended, the others not.
TEST(MakerData, SingleValuesKeepTheirSign)
{
    struct Case {
        quint16 type;
        quint32 value;  // the value field's first bytes, by width
        int storedType;
        qint64 expected;
    } cases[] = {
        {1, 0xF0, 1, 240},   {7, 0xF0, 1, 240},    {6, 0xF0, 6, -16},       {6, 0x7F, 6, 127},
        {3, 0xFFFE, 3, 65534}, {8, 0xFFFE, 8, -2}, {4, 0xFFFFFFFE, 4, 4294967294LL},
        {9, 0xFFFFFFFE, 9, -2},
    };
    for (bool le : {true, false}) {
        TiffBuilder t(le);
        QByteArray note = t.n16(quint16(std::size(cases)));
        QSet<unsigned short> wanted;
        quint16 tag = 0x100;
        for (const Case& c : cases) {
            const int width = c.type == 3 || c.type == 8 ? 2 : c.type == 4 || c.type == 9 ? 4 : 1;
            const QByteArray field = width == 1 ? t.f8(quint8(c.value)) : width == 2 ? t.f16(quint16(c.value)) : t.n32(c.value);
            note += t.n16(tag) + t.n16(c.type) + t.n32(1) + field;
            wanted << tag++;
        }
        note += QByteArray(4, '\0');
        MakerData md(wanted);
        md.parse(bytes(note), unsigned(note.size()), 0xFFFFFFFFu, !le, QString(), 0);
        tag = 0x100;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "le " << le << " type " << c.type << " value " << c.value);
            ASSERT_TRUE(md.tagData().contains(tag));
            const auto* entry = md.tagData()[tag++];
            EXPECT_EQ(entry->type(), c.storedType);
            EXPECT_EQ(entry->variant().toLongLong(), c.expected);
        }
    }
}

} // namespace
