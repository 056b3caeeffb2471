/*
 * Exercises memory files, the codec's client layer and the processor on top of them, with TIFFs
 * written by the codec or put together byte by byte. A memory file is opened, handed to the codec,
 * closed with it, mapped to collect the bytes and then destroyed, in that order. Its handles come
 * from one table of limited size shared by the tests here, so a test that keeps one takes it from
 * those that follow. The processor tests work on files in a temporary directory, some with
 * container bytes in front, or on memory files.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstring>
#include <vector>

#include "TIFF/MemoryFiles.h"
#include "TIFF/TiffClientIo.h"
#include "TIFF/TiffIoProcessor.h"

namespace {
// Writes a w x h grey 16-bit TIFF through a memory file and returns its bytes.
QByteArray writeMemoryTiff(int w, int h)
{
    // Without a caller's buffer the memory file allocates its own and grows it as the codec
    // writes.
    const long fd = mfs_open(nullptr, 0, 0, "w");
    EXPECT_GE(fd, 0);
    TIFF* tif = TIFFMemOpen(int(fd), "mem", "w");
    EXPECT_TRUE(tif);
    // The function returns a value, so a fatal assertion cannot be used; the null handle is left
    // by hand.
    if (!tif)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    // One row per strip, so reading the strips in order gives the rows in order.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(1));
    std::vector<uint16_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            row[size_t(x)] = uint16_t(1000 * y + x);
        EXPECT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 1);
    }
    TIFFClose(tif); // closes (not destroys) the memory file
    char* base = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(mfs_map(fd, &base, &size), 0);
    // The bytes are copied out while the mapping is valid; the destroy below frees the buffer that
    // base points into.
    QByteArray bytes(base, int(size));
    EXPECT_EQ(mfs_destroy(fd, true), 0);
    return bytes;
}

// Opens bytes as a read-only memory TIFF and reads every strip; false when the codec refuses.
bool readMemoryTiff(QByteArray bytes, std::vector<uint16_t>* pixels = nullptr)
{
    // The array is this function's own copy, and the memory file works directly on it, so it must
    // stay unchanged in size until the file is destroyed.
    const long fd = mfs_open(bytes.data(), bytes.size(), bytes.size(), "r");
    if (fd < 0)
        return false;
    bool ok = false;
    if (TIFF* tif = TIFFMemOpen(int(fd), "mem", "r")) {
        ok = true;
        const tmsize_t strip = TIFFStripSize(tif);
        // A damaged header can claim strips of any size and number. A strip of 1 MiB or more, or
        // of no size, leaves the buffer empty and the loop unused, and at most 4096 strips are
        // read. The result is then still true, as the codec did open the bytes.
        std::vector<char> buf(strip > 0 && strip < (1 << 20) ? size_t(strip) : 0);
        for (uint32_t s = 0; s < TIFFNumberOfStrips(tif) && s < 4096 && !buf.empty(); ++s) {
            const tmsize_t n = TIFFReadEncodedStrip(tif, s, buf.data(), tmsize_t(buf.size()));
            if (n < 0) {
                ok = false;
                break;
            }
            // Only the n bytes decoded are appended, since a strip can hold fewer than the full
            // size.
            if (pixels)
                pixels->insert(pixels->end(), reinterpret_cast<uint16_t*>(buf.data()),
                               reinterpret_cast<uint16_t*>(buf.data() + n));
        }
        TIFFClose(tif);
    } else {
        // TIFFClose closes the memory file along with the codec's handle. When the codec refused
        // the bytes nothing has closed it, and an open file cannot be destroyed.
        mfs_close(fd);
    }
    // The flag is false because the buffer belongs to the byte array, which frees it.
    mfs_destroy(fd, false);
    return ok;
}
} // namespace

TEST(MemoryFiles, SixtyHandlesThenReuse)
{
    std::vector<long> fds;
    for (int i = 0; i < kMfsMaxFiles; ++i) {
        const long fd = mfs_open(nullptr, 0, 0, "w");
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
    }
    // With every slot taken, a further open is refused.
    EXPECT_EQ(mfs_open(nullptr, 0, 0, "w"), -1);
    EXPECT_EQ(mfs_close(fds[7]), 0);
    EXPECT_EQ(mfs_destroy(fds[7], true), 0);
    // Closing and destroying frees exactly one slot, so the next open has to return that same
    // number. It also makes the list valid again, and the loop below can release every handle in
    // it.
    EXPECT_EQ(mfs_open(nullptr, 0, 0, "w"), fds[7]);
    for (long fd : fds) {
        mfs_close(fd);
        mfs_destroy(fd, true);
    }
}

TEST(MemoryFiles, ReadWriteSeekSemantics)
{
    const long fd = mfs_open(nullptr, 0, 0, "w");
    ASSERT_GE(fd, 0);
    std::vector<char> data(40000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    // The buffer starts empty, so this single write has to grow it to the full 40000 bytes.
    EXPECT_EQ(mfs_write(fd, data.data(), 40000), 40000);
    EXPECT_EQ(mfs_size(fd), 40000);
    char* base = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(mfs_map(fd, &base, &size), 0);
    EXPECT_EQ(size, 40000u);
    EXPECT_EQ(std::memcmp(base, data.data(), 40000), 0);

    EXPECT_EQ(mfs_lseek(fd, 39994, 0), 39994);
    char buf[10];
    EXPECT_EQ(mfs_read(fd, buf, 10), 0); // 6 left: no partial read
    EXPECT_EQ(mfs_tell(fd), 39994);
    EXPECT_EQ(mfs_read(fd, buf, 6), 6);
    // A position before the start is refused. The next call seeks from the end, whence 2, and so
    // gives the size.
    EXPECT_EQ(mfs_lseek(fd, -1, 0), -1);
    EXPECT_EQ(mfs_lseek(fd, 0, 2), 40000);
    EXPECT_EQ(mfs_destroy(fd, true), -1); // still open: "Mfs bad destroy"
    // The refused destroy changed nothing: the file is still open at the same position.
    EXPECT_EQ(mfs_tell(fd), 40000);
    mfs_close(fd);
    EXPECT_EQ(mfs_size(fd), 40000); // closed handles still answer their size
    EXPECT_EQ(mfs_map(fd, &base, &size), 0); // closed files can still be collected
    EXPECT_EQ(mfs_read(fd, buf, 1), -1);
    EXPECT_EQ(mfs_destroy(fd, true), 0);
    EXPECT_EQ(mfs_size(fd), -1);
    // The pointer is set to its own address, a value the mapping could not return, so the check
    // below shows that a refused map leaves it unwritten.
    base = reinterpret_cast<char*>(&base);
    EXPECT_EQ(mfs_map(fd, &base, &size), -1) << "a destroyed file is mapped no more";
    EXPECT_EQ(base, reinterpret_cast<char*>(&base));
    EXPECT_EQ(mfs_destroy(fd, true), -1) << "nor destroyed twice";
}

TEST(MemoryFiles, SeekPastEndAndBigEndianWords)
{
    std::vector<char> buffer(64, 0);
    buffer[0] = 0x12;
    buffer[1] = 0x34;
    // The caller's buffer has room for 64 bytes, of which 50 count as content. Opening it for
    // writing keeps that content, and reading begins at 0.
    long fd = mfs_open(buffer.data(), 64, 50, "w");
    ASSERT_GE(fd, 0);
    unsigned short word = 0;
    ASSERT_TRUE(mfs_readWordB(fd, word));
    EXPECT_EQ(word, 0x1234);
    // Reading the word moved the position to 2, so it is set back; otherwise the relative seek
    // would end at 62.
    mfs_lseek(fd, 0, 0);
    // Position 60 is past the content but inside the buffer, so the seek succeeds and the size
    // grows from 50 to 60.
    EXPECT_EQ(mfs_lseek(fd, 60, 1), 60);
    EXPECT_EQ(mfs_size(fd), 60);
    // A caller's buffer is never moved or freed: growing past it is refused.
    EXPECT_EQ(mfs_lseek(fd, 100, 0), -1);
    // From position 60, ten bytes would end at 70, beyond the 64 available.
    EXPECT_EQ(mfs_write(fd, buffer.data(), 10), -1);
    mfs_close(fd);
    mfs_destroy(fd, true);
    // Destroying with the flag set must still leave a caller's buffer in place, so it can be read
    // here.
    EXPECT_EQ(buffer[0], 0x12);

    fd = mfs_open(nullptr, 0, 0, "a");
    // A file that owns its buffer can grow, so the same kind of seek past the end now succeeds.
    EXPECT_EQ(mfs_lseek(fd, 100, 1), 100);
    EXPECT_EQ(mfs_size(fd), 100);
    mfs_close(fd);
    mfs_destroy(fd, true);

    // Reading needs a buffer to read from, and an unknown mode is refused even with one.
    EXPECT_EQ(mfs_open(nullptr, 0, 0, "r"), -1);
    EXPECT_EQ(mfs_open(buffer.data(), 64, 64, "x"), -1);
    fd = mfs_open(buffer.data(), 64, 64, "r");
    EXPECT_EQ(mfs_write(fd, buffer.data(), 1), -1);
    mfs_close(fd);
    mfs_destroy(fd, false);
}

TEST(MemoryFiles, TiffRoundTripInMemory)
{
    const QByteArray bytes = writeMemoryTiff(5, 4);
    // The pixels alone take 5 x 4 x 2 = 40 bytes, so a complete file must be larger.
    ASSERT_GT(bytes.size(), 40);
    std::vector<uint16_t> pixels;
    ASSERT_TRUE(readMemoryTiff(bytes, &pixels));
    ASSERT_EQ(pixels.size(), 20u);
    EXPECT_EQ(pixels[0], 0);
    // The last pixel is column 4 of row 3: 1000 * 3 + 4.
    EXPECT_EQ(pixels[19], 3004);
}

// Fixture for tests on real files. Its TIFF, 2 x 2 grey pixels of 8 bits, is assembled by hand so
// that it can carry header versions, entry types and a maker note value that the codec would not
// write itself.
class TiffFiles : public ::testing::Test {
protected:
    // Writes a TIFF into `path`, optionally after `prefix` bytes of a container.
    static void writeTiff(const QString& path, int prefix, uint16_t version = 42, bool makerNote = false)
    {
        QByteArray tiff;
        // Numbers are appended byte by byte, lowest first, so the file is little-endian on any
        // machine.
        auto le16 = [&](uint16_t v) { tiff.append(char(v & 0xFF)).append(char(v >> 8)); };
        auto le32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) tiff.append(char((v >> (8 * k)) & 0xFF)); };
        tiff.append("II");
        le16(version);
        le32(8);
        // This must equal the number of entries written below, because the data offset is computed
        // from it.
        const uint16_t entries = makerNote ? 9 : 8;
        le16(entries);
        auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
            le16(tag);
            le16(type);
            le32(count);
            le32(value);
        };
        // Header, count, entries and the closing link come first: 8 + 2 + 96 + 4 = 110, or 122
        // with the maker note. The offset counts from the TIFF header, so a prefix does not change
        // it.
        const uint32_t dataOffset = 8 + 2 + entries * 12 + 4;
        entry(256, 3, 1, 2);                      // width
        entry(257, 3, 1, 2);                      // length
        entry(258, 3, 1, 8);                      // bits
        entry(259, 3, 1, 1);                      // no compression
        entry(262, 3, 1, 1);                      // grey
        entry(273, 4, 1, dataOffset);             // strip offset
        entry(279, 4, 1, 4);                      // strip bytes
        entry(280, 4, 1, 0x1234);                 // LONG where SHORT is expected (RW2 raw offset)
        if (makerNote)
            entry(37500, 7, 4, 0xABCD);           // maker note value field
        le32(0);
        tiff.append("\x01\x02\x03\x04", 4);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(prefix, 'z'));
        f.write(tiff);
    }
};

// A compressed strip without byte counts is taken to run to the end of the file: the codec asks
// the client for the file's size, which counts from the TIFF's start offset in a container.
TEST_F(TiffFiles, AStripWithoutByteCountsRunsToTheEndOfTheFile)
{
    QByteArray tiff("II*\0", 4);
    auto le16 = [&](uint16_t v) { tiff.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto le32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) tiff.append(char((v >> (8 * k)) & 0xFF)); };
    le32(8);
    const uint16_t entries = 6;
    le16(entries);
    // Six entries put the strip at 8 + 2 + 72 + 4 = 86, and its 8 bytes end the TIFF at 94.
    const uint32_t dataOffset = 8 + 2 + entries * 12 + 4;
    // Tag 279, the byte counts, is left out. The length of the strip can then come only from the
    // file size: 94 - 86 = 8. With the prefix of 1000, a size taken from the start of the
    // container would be 1094 and reach far beyond the data.
    for (const auto& e : {std::array<uint32_t, 3>{256, 3, 3}, {257, 3, 2}, {258, 3, 8}, {259, 3, 32773}, {262, 3, 1},
                          {273, 4, dataOffset}}) {
        le16(uint16_t(e[0]));
        le16(uint16_t(e[1]));
        le32(1);
        le32(e[2]);
    }
    le32(0);
    tiff.append("\x02\x0b\x16\x21\x02\x2c\x37\x42", 8); // two rows of three literal bytes (PackBits)
    QTemporaryDir dir;
    for (const int prefix : {0, 1000}) {
        SCOPED_TRACE(prefix);
        const QString path = dir.filePath(QString("nocounts-%1.bin").arg(prefix));
        {
            // The block ends the writer, which flushes and closes the file before it is opened for
            // reading.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(prefix, 'z'));
            out.write(tiff);
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The position of the file when the processor is built becomes the start of the TIFF.
        ASSERT_TRUE(f.seek(prefix));
        TiffIoProcessor p(reinterpret_cast<long>(&f), "nocounts.bin", "r");
        ASSERT_TRUE(p.valid());
        uint8_t rows[6] = {0};
        ASSERT_EQ(p.readScanline(rows, 0, 0), 1);
        ASSERT_EQ(p.readScanline(rows + 3, 1, 0), 1);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rows), 6), QByteArray("\x0b\x16\x21\x2c\x37\x42", 6));
    }
}

TEST_F(TiffFiles, EmbeddedTiffIsReadFromItsStartOffset)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("container.bin");
    writeTiff(path, 1000, 42, true);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Every offset inside the TIFF counts from here; the strip at 122 is really at 1122 in the
    // container.
    ASSERT_TRUE(f.seek(1000));
    TiffIoProcessor p(reinterpret_cast<long>(&f), "container.bin", "r");
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(p.startOffset(), 1000);
    uint32_t w = 0;
    p.getField(TIFFTAG_IMAGEWIDTH, &w);
    EXPECT_EQ(w, 2u);
    uint8_t pixels[4] = {0};
    EXPECT_EQ(p.readEncodedStrip(0, pixels, 4), 4);
    EXPECT_EQ(pixels[3], 4);
    // The value field of the maker note entry is returned as stored; nothing needs to exist at
    // that offset.
    EXPECT_EQ(p.makerDataOffset(), 0xABCDu);
    // Tag 280 is a LONG here although the codec knows it as SHORT, so its value is taken from the
    // raw entry.
    EXPECT_EQ(p.RW2DataOffset(), 0x1234u);
    EXPECT_TRUE(p.isSeekOK(8));
    // The processor's position 8 is 1008 in the container, while the file size it reports leaves
    // out the prefix.
    EXPECT_EQ(f.pos(), 1008);
    EXPECT_EQ(p.getFileSize(), f.size() - 1000);
    uint8_t header[4];
    EXPECT_EQ(p.seekFile(0, SEEK_SET), 0);
    EXPECT_TRUE(p.isReadOK(header, 4));
    // Low byte of the version number 42.
    EXPECT_EQ(header[2], 42);
    EXPECT_EQ(p.typeShift(TIFF_SHORT), 0); // little-endian
    p.close();
    EXPECT_FALSE(p.valid());
}

TEST_F(TiffFiles, CameraHeaderVersionsAreAccepted)
{
    QTemporaryDir dir;
    // Stored low byte first, 0x4F52 makes the header begin with IIRO and 0x5352 with IIRS.
    for (uint16_t version : {uint16_t(85), uint16_t(0x4F52), uint16_t(0x5352), uint16_t(42)}) {
        const QString path = dir.filePath(QString("v%1.tif").arg(version));
        writeTiff(path, 0, version);
        TiffIoProcessor p(path.toLocal8Bit().constData(), "r");
        ASSERT_TRUE(p.valid()) << version;
        uint32_t h = 0;
        p.getField(TIFFTAG_IMAGELENGTH, &h);
        EXPECT_EQ(h, 2u);
    }
    const QString bad = dir.filePath("bad.tif");
    // Other numbers are still refused: 77 leaves the processor without a handle.
    writeTiff(bad, 0, 77);
    TiffIoProcessor p(bad.toLocal8Bit().constData(), "r");
    EXPECT_FALSE(p.valid());
}

TEST_F(TiffFiles, RationalArraysAreKeptPerIndex)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.tif");
    writeTiff(path, 0);
    TiffIoProcessor p(path.toLocal8Bit().constData(), "r");
    ASSERT_TRUE(p.valid());
    // One pair, 1 over 2, as two little-endian 4-byte numbers. The length passed along is in
    // bytes.
    unsigned char data[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(p.setFieldRAT(3, data, 8), 1);
    EXPECT_EQ(TiffClientIo::data(p.tiff())->rationals[3].size(), 8);
    unsigned char more[16] = {0};
    // Setting the same index again replaces the pairs: 16 bytes remain, not 24.
    p.setFieldRAT(3, more, 16);
    EXPECT_EQ(TiffClientIo::data(p.tiff())->rationals[3].size(), 16);

    // Pairs that cannot be had are refused and leave what was kept before.
    struct Bad {
        unsigned char* data;
        int length;
    };
    for (const Bad& b : {Bad{nullptr, 8}, Bad{data, -1}, Bad{nullptr, -4}}) {
        SCOPED_TRACE(b.length);
        EXPECT_EQ(p.setFieldRAT(3, b.data, b.length), 0);
        EXPECT_EQ(TiffClientIo::data(p.tiff())->rationals[3], QByteArray(16, '\0'));
        EXPECT_EQ(p.setFieldRAT(4, b.data, b.length), 0);
        // A refused call must not even create an empty entry for the index, which would look like
        // a value that had been set.
        EXPECT_EQ(TiffClientIo::data(p.tiff())->rationals.count(4), 0u);
    }
    EXPECT_EQ(p.setFieldRAT(5, nullptr, 0), 1) << "no pairs at all is a value";
    EXPECT_TRUE(TiffClientIo::data(p.tiff())->rationals[5].isEmpty());
}

// Every rational entry of a written directory holds the pairs a writer set for its tag, as given
// (not reduced, not rounded through the codec's single precision), in the file's byte order; an
// entry nobody set pairs for keeps the codec's.
TEST_F(TiffFiles, WrittenRationalsAreThePairsSetForTheirTags)
{
    QTemporaryDir dir;
    // The codec writes little-endian files with the first mode and big-endian ones with the
    // second.
    for (const char* mode : {"wl", "wb"}) {
        SCOPED_TRACE(mode);
        const QString path = dir.filePath(QString("rat-%1.tif").arg(mode));
        {
            TiffIoProcessor p(path.toLocal8Bit().constData(), mode);
            ASSERT_TRUE(p.valid());
            p.setField(TIFFTAG_IMAGEWIDTH, uint32_t(2));
            p.setField(TIFFTAG_IMAGELENGTH, uint32_t(1));
            p.setField(TIFFTAG_BITSPERSAMPLE, uint16_t(8));
            p.setField(TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
            p.setField(TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
            p.setField(TIFFTAG_XRESOLUTION, 0.5);
            p.setField(TIFFTAG_YRESOLUTION, 1.0 / 3.0);
            p.setField(TIFFTAG_XPOSITION, 2.25);
            // 2/4 shows that nothing is reduced. 100000001/300000003 is exactly one third, but its
            // terms are too long for single precision and would not come back from a rounded
            // value.
            uint32_t x[2] = {2, 4}, y[2] = {100000001, 300000003};
            ASSERT_EQ(p.setFieldRAT(TIFFTAG_XRESOLUTION, reinterpret_cast<unsigned char*>(x), 8), 1);
            ASSERT_EQ(p.setFieldRAT(TIFFTAG_YRESOLUTION, reinterpret_cast<unsigned char*>(y), 8), 1);
            uint8_t row[2] = {1, 2};
            ASSERT_EQ(p.writeScanline(row, 0, 0), 1);
            ASSERT_EQ(p.writeDirectory(), 1);
            // The directory has to be written before its offset is known. The exact pairs are then
            // put over the codec's own in the entries already in the file.
            const uint64_t first = TiffClientIo::firstDirectoryOffset(p.tiff());
            ASSERT_GT(first, 0u);
            EXPECT_TRUE(TiffClientIo::writeExactRationals(p.tiff(), first));
        }
        TiffIoProcessor r(path.toLocal8Bit().constData(), "r");
        ASSERT_TRUE(r.valid());
        const auto& kept = TiffClientIo::data(r.tiff())->rationals;
        // Returns the numbers kept for a tag, numerator and denominator in turn, or an empty list
        // when the tag has none. They are copied out because the bytes need not be aligned for
        // 4-byte access.
        auto pairs = [&](unsigned tag) {
            const auto it = kept.find(tag);
            std::vector<uint32_t> v;
            if (it != kept.end())
                for (int k = 0; k + 4 <= it->second.size(); k += 4) {
                    uint32_t w;
                    std::memcpy(&w, it->second.constData() + k, 4);
                    v.push_back(w);
                }
            return v;
        };
        EXPECT_EQ(pairs(TIFFTAG_XRESOLUTION), (std::vector<uint32_t>{2, 4}));
        EXPECT_EQ(pairs(TIFFTAG_YRESOLUTION), (std::vector<uint32_t>{100000001, 300000003}));
        const std::vector<uint32_t> codec = pairs(TIFFTAG_XPOSITION);
        ASSERT_EQ(codec.size(), 2u);
        // No pair was set for this tag, so the codec chose the terms; only their quotient is known
        // beforehand.
        EXPECT_DOUBLE_EQ(double(codec[0]) / double(codec[1]), 2.25);
        uint8_t back[2] = {0};
        ASSERT_EQ(r.readScanline(back, 0, 0), 1);
        EXPECT_EQ(back[1], 2) << "the image data is left as written";
    }
}

TEST(MemoryTiff, TruncatedAndCorruptBytesFailCleanly)
{
    const QByteArray valid = writeMemoryTiff(6, 5);
    ASSERT_TRUE(readMemoryTiff(valid));
    // The cuts fall in the header, the pixels and the directory. The result is ignored because
    // some shortened files may still open.
    for (int cut = 0; cut < valid.size(); cut += 3)
        readMemoryTiff(valid.left(cut)); // must not crash or read past the bytes
    // Seven bytes are less than a complete header, so here a refusal is required.
    EXPECT_FALSE(readMemoryTiff(valid.left(7)));
    // The fixed seed makes the sequence the same in each run, so a failure can be repeated.
    unsigned state = 7;
    for (int i = 0; i < 300; ++i) {
        QByteArray bad = valid;
        for (int k = 0; k < 3; ++k) {
            state = state * 1103515245u + 12345u;
            // Position and new value come from different bits of the state, and the remainder
            // keeps the position inside the array.
            bad[int((state >> 8) % unsigned(bad.size()))] = char(state >> 24);
        }
        readMemoryTiff(bad);
    }
}

TEST(MemoryTiff, MetadataTagsSurviveMemoryAndFileRoundTrips)
{
    QByteArray icc(3000, '\x11'), xmp("<x:xmpmeta>tiff</x:xmpmeta>"), iptc(40, '\x22');
    const long fd = mfs_open(nullptr, 0, 0, "w");
    TIFF* tif = TIFFMemOpen(int(fd), "mem", "w");
    ASSERT_TRUE(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(4));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(2));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    // These tags take a count and a pointer through a variable argument list, where nothing
    // converts the type, so the count is cast to the width the codec reads.
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.constData());
    TIFFSetField(tif, TIFFTAG_XMLPACKET, uint32_t(xmp.size()), xmp.constData());
    TIFFSetField(tif, TIFFTAG_PHOTOSHOP, uint32_t(iptc.size()), iptc.constData());
    uint16_t row[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (uint32_t y = 0; y < 2; ++y)
        ASSERT_EQ(TIFFWriteScanline(tif, row, y, 0), 1);
    // Closing writes the directory, so the file is mapped only afterwards.
    TIFFClose(tif);
    char* base = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(mfs_map(fd, &base, &size), 0);
    const QByteArray bytes(base, int(size));
    mfs_destroy(fd, true);

    auto check = [&](ITiffIoProcessor& p) {
        ASSERT_TRUE(p.valid());
        uint32_t n = 0;
        void* data = nullptr;
        ASSERT_TRUE(p.getField(TIFFTAG_ICCPROFILE, &n, &data));
        // The pointer refers to memory of the codec, so the bytes are copied into an array before
        // the next call.
        EXPECT_EQ(QByteArray(static_cast<const char*>(data), int(n)), icc);
        ASSERT_TRUE(p.getField(TIFFTAG_XMLPACKET, &n, &data));
        EXPECT_EQ(QByteArray(static_cast<const char*>(data), int(n)), xmp);
        ASSERT_TRUE(p.getField(TIFFTAG_PHOTOSHOP, &n, &data));
        EXPECT_EQ(QByteArray(static_cast<const char*>(data), int(n)), iptc);
        uint16_t back[12] = {0};
        ASSERT_EQ(p.readScanline(back, 1, 0), 1);
        // Row 1 is read without row 0 before it. Four pixels of three samples make 12 values, the
        // last being 12.
        EXPECT_EQ(back[11], 12);
    };
    // In memory.
    QByteArray copy = bytes;
    const long rfd = mfs_open(copy.data(), copy.size(), copy.size(), "r");
    {
        // The processor owns the handle it is given. The block ends it, which closes the memory
        // file, so that the destroy afterwards is accepted.
        TiffIoProcessor p(TIFFMemOpen(int(rfd), "mem", "r"));
        check(p);
    }
    mfs_destroy(rfd, false);
    // In a file.
    QTemporaryDir dir;
    QFile f(dir.filePath("meta.tif"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    TiffIoProcessor p(f.fileName().toLocal8Bit().constData(), "r");
    check(p);
}

// A handle out of range, or one never opened, has no size and maps nothing; the calls touch no
// memory of other handles.
TEST(MemoryFiles, HandlesOutOfRangeAreRefused)
{
    // One real handle stays open so that the refused calls run beside a file in use.
    const long open = mfs_open(nullptr, 0, 0, "w");
    ASSERT_GE(open, 0);
    // Handles count from 0, so kMfsMaxFiles is the first number past the last one.
    for (const long fd : {-1L, -2L, long(kMfsMaxFiles), long(kMfsMaxFiles) + 1}) {
        // Both outputs start with values a mapping would not give, so the checks show that a
        // refused call writes neither.
        char* base = reinterpret_cast<char*>(&base);
        unsigned long size = 12345;
        EXPECT_EQ(mfs_map(fd, &base, &size), -1) << fd;
        EXPECT_EQ(size, 12345u) << fd;
        EXPECT_EQ(mfs_size(fd), -1) << fd;
        EXPECT_EQ(mfs_tell(fd), -1) << fd;
        EXPECT_EQ(mfs_destroy(fd, true), -1) << fd;
    }
    mfs_close(open);
    mfs_destroy(open, true);
}

// A TIFF at the start of its file: its first byte is a place to seek and read from, and a raw read
// behind the codec's back (the maker data's) leaves the position where the caller had it, 0 too.
TEST_F(TiffFiles, TheFirstByteIsAPositionLikeAnyOther)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("start.tif");
    writeTiff(path, 0, 42, true);
    TiffIoProcessor p(path.toLocal8Bit().constData(), "r");
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(p.startOffset(), 0);
    EXPECT_TRUE(p.isSeekOK(0));
    uint8_t header[4] = {0};
    EXPECT_TRUE(p.isReadOK(header, 4));
    EXPECT_EQ(header[2], 42);
    // The position is 0 when the maker data offset is read. That raw read has to restore it, so 0
    // must not be taken for having no position to return to.
    EXPECT_EQ(p.seekFile(0, SEEK_SET), 0);
    EXPECT_EQ(p.makerDataOffset(), 0xABCDu);
    EXPECT_TRUE(p.isReadOK(header, 4));
    EXPECT_EQ(header[0], 'I') << "read from where the caller was";
    EXPECT_EQ(header[2], 42);
}

// The directory offsets of a TIFF at the start of its file: the header's first bytes are read
// like any others, and each raw read leaves the file where the caller had it, at 0 as elsewhere.
TEST_F(TiffFiles, DirectoryOffsetsAtTheFirstByteKeepTheCallersPosition)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("start.tif");
    writeTiff(path, 0, 42, true);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TIFF* tif = TiffClientIo::openQFile(&f, "start.tif", "r");
    ASSERT_TRUE(tif);
    // Position 0 is tried first and again after another one, so a position left over from an
    // earlier round would show.
    for (const qint64 at : {qint64(0), qint64(5), qint64(0)}) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(f.seek(at));
        // The header names 8 as the first directory, and the link behind that directory is 0,
        // which ends the chain.
        EXPECT_EQ(TiffClientIo::firstDirectoryOffset(tif), 8u);
        EXPECT_EQ(f.pos(), at);
        EXPECT_EQ(TiffClientIo::nextDirectoryOffset(tif, 8), 0u) << "one directory";
        EXPECT_EQ(f.pos(), at);
        ASSERT_TRUE(f.seek(at));
        TiffClientIo::scanCurrentDirectory(tif);
        EXPECT_EQ(f.pos(), at);
        EXPECT_EQ(TiffClientIo::data(tif)->makerDataOffset, 0xABCDu);
    }
    TIFFClose(tif);
}

// Moving to another directory, by the next one, by number or by offset, makes the raw entries
// those of the directory arrived at.
TEST_F(TiffFiles, RawEntriesFollowTheDirectoryMovedTo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("two.tif");
    {
        TIFF* tif = TiffClientIo::openPath(path.toLocal8Bit().constData(), "w");
        ASSERT_TRUE(tif);
        // Each pass ends in a directory of its own. Writing one clears the fields, so they are all
        // set again for the second.
        for (const char* software : {"first", "second"}) {
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(3));
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(1));
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
            TIFFSetField(tif, TIFFTAG_SOFTWARE, software);
            uint8_t row[3] = {1, 2, 3};
            ASSERT_EQ(TIFFWriteScanline(tif, row, 0, 0), 1);
            ASSERT_TRUE(TIFFWriteDirectory(tif));
        }
        TIFFClose(tif);
    }
    TiffIoProcessor p(path.toLocal8Bit().constData(), "r");
    ASSERT_TRUE(p.valid());
    // Reads the raw entry of the current directory, not the codec's field. The stored text ends in
    // a zero byte, at which the copy stops; a missing entry gives an empty array.
    auto software = [&] {
        QByteArray bytes;
        return TiffClientIo::entryBytes(p.tiff(), TIFFTAG_SOFTWARE, bytes) ? QByteArray(bytes.constData()) : QByteArray();
    };
    EXPECT_EQ(software(), "first");
    // The offset is noted while its directory is the current one, since the moves by offset below
    // need it.
    const uint64_t firstAt = p.currentDirOffset();
    ASSERT_EQ(p.readDirectory(), 1);
    EXPECT_EQ(software(), "second");
    const uint64_t secondAt = p.currentDirOffset();
    ASSERT_EQ(p.setDirectory(0), 1);
    EXPECT_EQ(software(), "first");
    ASSERT_EQ(p.setSubDirectory(secondAt), 1);
    EXPECT_EQ(software(), "second");
    // Moving backwards by offset must replace the entries as well, not only moving on.
    ASSERT_EQ(p.setSubDirectory(firstAt), 1);
    EXPECT_EQ(software(), "first");
}

// A handle given to a processor later is its own: closing the processor, or its end, closes the
// handle, which writes what was set on it.
TEST_F(TiffFiles, AHandleSetLaterIsClosedAndItsFileWritten)
{
    QTemporaryDir dir;
    auto write = [](TiffIoProcessor& p) {
        TIFF* tif = p.tiff();
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(3));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(2));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(2));
        uint8_t row[3] = {7, 8, 9};
        // Both rows hold the same values, so the second one, read back later, shows that the whole
        // strip was written.
        for (uint32_t y = 0; y < 2; ++y)
            EXPECT_EQ(TIFFWriteScanline(tif, row, y, 0), 1);
    };
    auto check = [](const QString& path) {
        TiffIoProcessor r(path.toLocal8Bit().constData(), "r");
        ASSERT_TRUE(r.valid()) << path.toStdString();
        uint32_t w = 0;
        r.getField(TIFFTAG_IMAGEWIDTH, &w);
        EXPECT_EQ(w, 3u);
        uint8_t back[3] = {0};
        ASSERT_EQ(r.readScanline(back, 1, 0), 1);
        EXPECT_EQ(back[2], 9);
    };
    const QString closed = dir.filePath("closed.tif"), ended = dir.filePath("ended.tif");
    {
        TiffIoProcessor p(static_cast<TIFF*>(nullptr));
        EXPECT_FALSE(p.valid());
        // The second argument asks for the handle held before to be closed; here there is none
        // yet.
        p.setTiff(TiffClientIo::openPath(closed.toLocal8Bit().constData(), "w"), true);
        ASSERT_TRUE(p.valid());
        write(p);
        p.close();
        EXPECT_FALSE(p.valid());
        // The file is read back while the processor still exists, so it is close that completed
        // it, not the destructor.
        check(closed);
        // A closed processor can take a new handle. This one is never closed explicitly; the end
        // of the block does it.
        p.setTiff(TiffClientIo::openPath(ended.toLocal8Bit().constData(), "w"), false);
        ASSERT_TRUE(p.valid());
        write(p);
    }
    check(ended);

    // A handle replaced with its closing asked for is closed there: its file is whole at once.
    const QString replaced = dir.filePath("replaced.tif"), next = dir.filePath("next.tif");
    TiffIoProcessor p(replaced.toLocal8Bit().constData(), "w");
    ASSERT_TRUE(p.valid());
    write(p);
    // The first handle is still open with data to write, so it must be closed before the new one
    // takes its place.
    p.setTiff(TiffClientIo::openPath(next.toLocal8Bit().constData(), "w"), true);
    ASSERT_TRUE(p.valid());
    check(replaced);
    write(p);
    p.close();
    check(next);
}
