// Values on the edges of their entry's value field: the directory reader's byte-order conversion
// of every type that has one, and maker-note values of exactly five bytes (one past the field).

#include "TIFF/Tiffer/MakerData.h"
#include "TIFF/Tiffer/Tiffer.h"
#include "../Tiffer/tests/TiffBuilder.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

using E = TiffBuilder::Entry;

// Arrays of each type with a byte order read from a big-endian file come back in host order:
// IFD offsets (type 13) too, which are 32-bit words like LONG.
TEST(TiffValueFields, BigEndianArraysOfEveryWordTypeAreConverted)
{
    const struct
    {
        quint16 type;
        unsigned width;
    } types[] = {{3, 2}, {4, 4}, {8, 2}, {9, 4}, {13, 4}};
    for (const auto& c : types) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        TiffBuilder t(false);
        t.header(8);
        const quint32 dataAt = 8 + 2 + 12 + 4;
        const quint32 count = 8 / c.width;
        t.ifd({E{30, c.type, count, t.f32(dataAt)}}, 0);
        t.data += c.width == 2 ? t.words16({0x0102, 0xA0B0, 0x0304, 0xC0D0}) : t.words32({0x01020304u, 0xA0B0C0D0u});
        QByteArray bytes = t.data;
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        Tiffer tiffer(device, 0);
        ITiffer::IIfdBase* ifd = tiffer.getIfd(0);
        ASSERT_TRUE(ifd);
        ifd->parse({30}, false);
        QByteArray a;
        ASSERT_EQ(ifd->read(30, a, true), 8);
        if (c.width == 2) {
            EXPECT_EQ(tiffer.toArr16u(a)[0], 0x0102);
            EXPECT_EQ(tiffer.toArr16u(a)[3], 0xC0D0);
        } else {
            EXPECT_EQ(tiffer.toArr32u(a)[0], 0x01020304u);
            EXPECT_EQ(tiffer.toArr32u(a)[1], 0xA0B0C0D0u);
        }
        ASSERT_EQ(ifd->read(30, a, false), 8);
        EXPECT_EQ(a.left(2), QByteArray("\x01\x02", 2)) << "unconverted: file order";
    }
}

// A maker-note value of five bytes does not fit the four of its entry: it is read where the
// entry points, in the note or else in the file; four bytes are the entry's own.
TEST(TiffValueFields, FiveByteMakerNoteValuesAreReadWhereTheEntryPoints)
{
    for (bool le : {true, false}) {
        SCOPED_TRACE(le ? "little-endian" : "big-endian");
        TiffBuilder t(le);
        const quint32 base = 100;
        const int entries = 3;
        const quint32 inside = base + quint32(2 + 12 * entries);
        QByteArray note = t.n16(entries);
        auto entry = [&](quint16 tag, quint16 type, quint32 count, const QByteArray& field) {
            note += t.n16(tag) + t.n16(type) + t.n32(count) + field;
        };
        entry(0x10, 7, 5, t.n32(inside));     // five undefined bytes in the note
        entry(0x11, 2, 5, t.n32(inside + 6)); // a four-letter text and its end
        entry(0x12, 7, 4, QByteArray("wxyz"));
        note += QByteArray("ABCDE") + '\0' + QByteArray("TEXT") + '\0' + '\0';
        MakerData md({0x10, 0x11, 0x12});
        md.parse(reinterpret_cast<const unsigned char*>(note.constData()), unsigned(note.size()), base, !le,
                 QString(), 0);
        const auto& tags = md.tagData();
        ASSERT_TRUE(tags.contains(0x10));
        EXPECT_EQ(tags[0x10]->size(), 5u);
        EXPECT_EQ(QByteArray(tags[0x10]->data(), 5), QByteArray("ABCDE"));
        ASSERT_TRUE(tags.contains(0x11));
        EXPECT_EQ(QByteArray(tags[0x11]->data(), 4), QByteArray("TEXT"));
        ASSERT_TRUE(tags.contains(0x12));
        EXPECT_EQ(QByteArray(tags[0x12]->data(), 4), QByteArray("wxyz"));
    }
}

} // namespace
