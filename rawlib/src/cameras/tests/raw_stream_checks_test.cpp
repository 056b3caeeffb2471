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
