// Checks made on the bytes of a raw or JPEG file before any decoder trusts them: the TIFF
// directories LibRaw would follow, Canon's lossless JPEG tables and differences, and the
// compressed X-Trans header.

#include "Utilities/Image/BufferedPointer.h"
#include "cameras/CanonLosslessJpeg.h"
#include "cameras/LibRawSource.h"
#include "cameras/XtransCompressed.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

QByteArray le16(uint32_t v) { return QByteArray(1, char(v & 255)) + QByteArray(1, char(v >> 8 & 255)); }
QByteArray le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
QByteArray entry(uint16_t tag, uint16_t type, uint32_t count, const QByteArray& value)
{
    return le16(tag) + le16(type) + le32(count) + value + QByteArray(4 - value.size(), '\0');
}

// A little-endian TIFF whose first directory points (by `pointerTag`) at `directories` further
// directories of one CFA pattern entry each; the one numbered `outside` has its pattern's 36
// bytes past the file's end.
QByteArray tiffWithSubDirectories(uint16_t pointerTag, uint16_t pointerType, int directories, int outside)
{
    const uint32_t first = 8, list = first + 18;
    const uint32_t subs = directories > 1 ? list + 4 * uint32_t(directories) : list;
    QByteArray pointers;
    for (int k = 0; k < directories; ++k)
        pointers += le32(subs + 18 * uint32_t(k));
    QByteArray out("II*\0", 4);
    out += le32(first);
    out += le16(1) + entry(pointerTag, pointerType, uint32_t(directories), directories > 1 ? le32(list) : pointers) + le32(0);
    if (directories > 1)
        out += pointers;
    for (int k = 0; k < directories; ++k) {
        out += le16(1);
        out += k == outside ? entry(33422, 1, 36, le32(0x10000)) : entry(33422, 1, 4, QByteArray("\0\1\1\2", 4));
        out += le32(0);
    }
    return out;
}

// Canon's lossless JPEG: two components, 4 columns and 2 rows, through one Huffman table of three
// 2-bit codes for differences of the given bit counts.
std::vector<uint8_t> losslessFrame(int tableId, int precision, const uint8_t sizes[3], const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> f = {0xFF, 0xD8};
    const uint8_t dht[] = {0xFF, 0xC4, 0x00, 22, uint8_t(tableId), 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           sizes[0], sizes[1], sizes[2]};
    const uint8_t sof[] = {0xFF, 0xC3, 0x00, 14, uint8_t(precision), 0, 2, 0, 4, 2, 1, 0x11, 0, 2, 0x11, 0};
    const uint8_t selector = uint8_t((tableId & 15) << 4);
    const uint8_t sos[] = {0xFF, 0xDA, 0x00, 10, 2, 1, selector, 2, selector, 1, 0, 0};
    f.insert(f.end(), std::begin(dht), std::end(dht));
    f.insert(f.end(), std::begin(sof), std::end(sof));
    f.insert(f.end(), std::begin(sos), std::end(sos));
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0xFF);
    f.push_back(0xD9);
    return f;
}

} // namespace

// The sub-directories and the EXIF directory are held to the file like the first directory.
TEST(RawDirectoryCheck, EntriesOfLinkedDirectoriesMustLieInsideTheFile)
{
    struct Case
    {
        uint16_t tag, type;
        int directories, outside;
    };
    const Case cases[] = {{330, 4, 1, 0}, {330, 13, 3, 2}, {34665, 4, 1, 0}, {34665, 13, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " type " << c.type << " directory " << c.outside);
        const QByteArray bytes = tiffWithSubDirectories(c.tag, c.type, c.directories, c.outside);
        LibRawSource source;
        EXPECT_FALSE(source.openMemory(bytes.constData(), size_t(bytes.size())));
        EXPECT_EQ(source.failure(), LibRawSource::Failure::Damaged);
        EXPECT_EQ(source.error(), QStringLiteral("its directory entry for tag 33422 points outside the file"));
    }
}

TEST(CanonLosslessTables, TablesZeroToThreeAreTakenAndFourIsRefused)
{
    const unsigned short noSlices[3] = {0, 0, 0};
    const uint8_t sizes[3] = {0, 1, 2};
    // "01" "1" (+1), then fifteen "00"; padded with ones.
    const std::vector<uint8_t> data = {0x60, 0x00, 0x00, 0x00, 0x7F};
    for (int id = 0; id <= 4; ++id) {
        SCOPED_TRACE(id);
        const std::vector<uint8_t> f = losslessFrame(id, 12, sizes, data);
        std::vector<uint16_t> out(16, 7);
        std::string error;
        const auto result = CanonLosslessJpeg::decode(f.data(), f.size(), 8, 2, noSlices, out.data(), 8, error);
        if (id <= 3) {
            ASSERT_EQ(result, CanonLosslessJpeg::Result::Decoded) << error;
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(out[size_t(k)], k % 2 == 0 ? 2049 : 2048) << k;
        } else {
            EXPECT_EQ(result, CanonLosslessJpeg::Result::Damaged);
            EXPECT_EQ(error, "corrupt Huffman table");
        }
    }
}

// A difference of 16 bits is -32768 and takes no further bits from the stream.
TEST(CanonLosslessTables, SixteenBitDifferenceIsHalfTheRangeDown)
{
    const unsigned short noSlices[3] = {0, 0, 0};
    const uint8_t sizes[3] = {0, 1, 16};
    // "10" (16 bits: -32768), then fifteen "00".
    const std::vector<uint8_t> f = losslessFrame(0, 16, sizes, {0x80, 0x00, 0x00, 0x00});
    std::vector<uint16_t> out(16, 7);
    std::string error;
    ASSERT_EQ(CanonLosslessJpeg::decode(f.data(), f.size(), 8, 2, noSlices, out.data(), 8, error),
              CanonLosslessJpeg::Result::Decoded)
        << error;
    // The first component starts at the middle of the range less 32768; the second at the middle.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(out[size_t(k)], k % 2 == 0 ? 0 : 32768) << k;
}

TEST(XtransHeaderCheck, AHeaderWithoutBlocksIsRefused)
{
    // 768 x 6 samples, 14 bits; byte 13 is the number of blocks in a row.
    unsigned char h[16] = {0x49, 0x53, 1, 16, 14, 0x00, 0x06, 0x03, 0x00, 0x03, 0x00, 0x03, 0x00, 1, 0x00, 0x01};
    for (unsigned char blocks : {1, 0}) {
        SCOPED_TRACE(int(blocks));
        h[13] = blocks;
        const QByteArray bytes = QByteArray(reinterpret_cast<const char*>(h), 16) + QByteArray(32, '\0');
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> b(createNewUint8Buffer());
        b->allocate((unsigned long)bytes.size(), -1);
        b->seek(0);
        b->copy(reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
        b->seek(0);
        XtransCompressed x(*b);
        EXPECT_EQ(x.parseXtransHeader(), blocks == 1);
        EXPECT_EQ(x.rawSize(), blocks == 1 ? QSize(768, 6) : QSize(0, 0));
    }
}

namespace {

struct Entry
{
    uint16_t tag, type;
    uint32_t count, value; // the value itself when its data fit in four bytes, else their offset
};

// A TIFF in either byte order: its first directory at 8 (these entries, then `next`), then
// `payload`. Sizes are known before it is built: 8 + 2 + 12 * entries + 4 + payload.
QByteArray tiffOf(bool little, const std::vector<Entry>& entries, uint32_t next, const QByteArray& payload)
{
    QByteArray b(little ? "II" : "MM", 2);
    auto put16 = [&](uint32_t v) {
        b += little ? char(v & 255) : char(v >> 8 & 255);
        b += little ? char(v >> 8 & 255) : char(v & 255);
    };
    auto put32 = [&](uint32_t v) {
        if (little)
            put16(v & 0xFFFF), put16(v >> 16);
        else
            put16(v >> 16), put16(v & 0xFFFF);
    };
    put16(42), put32(8);
    put16(uint32_t(entries.size()));
    for (const Entry& e : entries)
        put16(e.tag), put16(e.type), put32(e.count), put32(e.value);
    put32(next);
    return b + payload;
}
uint32_t sizeOf(int entries, int payload) { return uint32_t(8 + 2 + 12 * entries + 4 + payload); }

// A directory of one entry, in the byte order given, to place in a payload at `at`.
QByteArray directoryOf(bool little, const Entry& e, uint32_t next)
{
    const QByteArray whole = tiffOf(little, {e}, next, QByteArray());
    return whole.mid(8);
}

} // namespace

// Every entry's data is held to the file's end by its type's size (an entry of four bytes or
// fewer holds its data itself; one of a type no reader knows is passed over), in either byte
// order, in the first directory, the next ones and the sub- and EXIF directories, which only
// those two tags (as LONG or IFD) lead to; and each directory itself must lie inside.
TEST(RawDirectoryCheck, EveryEntrysDataIsHeldToTheFilesEnd)
{
    const QString outside = QStringLiteral("its directory entry for tag %1 points outside the file");
    const int payload = 64;
    const uint32_t size = sizeOf(1, payload);
    struct Case
    {
        std::string name;
        std::vector<Entry> entries;
        uint32_t next;
        QByteArray payload; // empty: `payload` zero bytes
        QString why;        // empty: no directory is refused
    };
    std::vector<Case> cases;
    // Each type by its size: as many values as make eight bytes, ending at the end, then a byte past it.
    const std::pair<uint16_t, uint32_t> types[] = {{1, 1}, {2, 1}, {6, 1}, {7, 1}, {3, 2},  {8, 2}, {4, 4},
                                                   {9, 4}, {11, 4}, {13, 4}, {5, 8}, {10, 8}, {12, 8}};
    for (const auto& [type, bytes] : types) {
        const uint32_t n = 8 / bytes;
        cases.push_back({"type " + std::to_string(type) + " ending at the end", {{33422, type, n, size - 8}}, 0, {}, QString()});
        cases.push_back({"type " + std::to_string(type) + " a byte past", {{33422, type, n, size - 7}}, 0, {}, outside.arg(33422)});
    }
    const uint32_t far = 0xFFFFFFF0u;
    cases.push_back({"four bytes held in the entry", {{33422, 1, 4, far}}, 0, {}, QString()});
    cases.push_back({"five bytes", {{33422, 1, 5, far}}, 0, {}, outside.arg(33422)});
    cases.push_back({"two shorts held in the entry", {{33423, 3, 2, far}}, 0, {}, QString()});
    cases.push_back({"an unknown type", {{33422, 14, 8, far}}, 0, {}, QString()});
    cases.push_back({"no values", {{33422, 4, 0, far}}, 0, {}, QString()});
    // The next directory, at the payload's start.
    const uint32_t second = sizeOf(1, 0);
    auto withSecond = [&](const Entry& e, uint32_t next = 0) {
        QByteArray p = directoryOf(true, e, next);
        return p + QByteArray(payload - p.size(), '\0');
    };
    cases.push_back({"the next directory's entry past the end", {{254, 4, 1, 0}}, second, withSecond({33422, 1, 8, size - 7}), outside.arg(33422)});
    cases.push_back({"the next directory's entry at the end", {{254, 4, 1, 0}}, second, withSecond({33422, 1, 8, size - 8}), QString()});
    cases.push_back({"the next directory past the end", {{254, 4, 1, 0}}, size - 1, {}, QStringLiteral("a directory lies outside the file")});
    cases.push_back({"the next directory its last word short", {{254, 4, 1, 0}}, size - 5, {}, QStringLiteral("a directory runs past the file's end")});
    cases.push_back({"the next directory of no entries at the end", {{254, 4, 1, 0}}, size - 6, {}, QString()});
    // A directory reached again: the chain would go round for ever.
    cases.push_back({"a directory that is its own next", {{254, 4, 1, 0}}, second, withSecond({254, 4, 1, 0}, second),
                     QStringLiteral("its directories form a loop (the directory at offset %1 is reached twice)").arg(second)});
    // Directories that tags lead to: sub-directories and EXIF as LONG or IFD, and no other.
    for (const auto& [tag, type, walked] : {std::make_tuple(330, 4, true), std::make_tuple(330, 13, true),
                                            std::make_tuple(34665, 4, true), std::make_tuple(34665, 13, true),
                                            std::make_tuple(330, 3, false), std::make_tuple(331, 4, false),
                                            std::make_tuple(34853, 4, false)}) {
        cases.push_back({"tag " + std::to_string(tag) + " of type " + std::to_string(type),
                         {{uint16_t(tag), uint16_t(type), 1, second}}, 0, withSecond({33422, 1, 8, size - 7}),
                         walked ? outside.arg(33422) : QString()});
    }
    for (const bool little : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (little ? "II: " : "MM: ") << c.name);
            QByteArray p = c.payload.isEmpty() ? QByteArray(payload, '\0') : c.payload;
            if (!little && !c.payload.isEmpty()) {
                // The payload's directory again, in the file's byte order.
                const QByteArray le = p;
                p = QByteArray(payload, '\0');
                const auto at16 = [&](int k) { return uint32_t(uchar(le[k])) | uint32_t(uchar(le[k + 1])) << 8; };
                const auto at32 = [&](int k) { return at16(k) | at16(k + 2) << 16; };
                const QByteArray be = directoryOf(false, {uint16_t(at16(2)), uint16_t(at16(4)), at32(6), at32(10)}, at32(14));
                p.replace(0, be.size(), be);
            }
            const QByteArray bytes = tiffOf(little, c.entries, c.next, p);
            ASSERT_EQ(uint32_t(bytes.size()), size);
            LibRawSource source;
            const bool opened = source.openMemory(bytes.constData(), size_t(bytes.size()));
            if (c.why.isEmpty()) {
                EXPECT_FALSE(source.error().contains(QLatin1String("directory"))) << source.error().toStdString();
            } else {
                EXPECT_FALSE(opened);
                EXPECT_EQ(source.failure(), LibRawSource::Failure::Damaged);
                EXPECT_EQ(source.error(), c.why);
            }
        }
    }
    // Bytes of no TIFF byte order, and fewer than a header's, are no directory to check.
    for (const QByteArray& other : {QByteArray("XX*\0\x08\0\0\0\xff\xff", 10), QByteArray("II*\0\xf0\xff\xff", 7)}) {
        LibRawSource source;
        source.openMemory(other.constData(), size_t(other.size()));
        EXPECT_FALSE(source.error().contains(QLatin1String("directory"))) << source.error().toStdString();
    }
}
