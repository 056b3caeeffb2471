// Memory files over strip-buffered bytes: TIFF round trips through the codec, the handle
// table, and the refusals.

#include "StripTestSource.h"
#include "Utilities/Image/TileMemoryFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Small blocks, so that every file crosses many strips.
struct TileFiles : ::testing::Test
{
    // Declared before the swap that points to it, so it is built first and destroyed last. Both
    // still exist when TearDown runs, which lets leftOpen allocate from this source.
    TestSource source{1000};
    StripSourceSwap swap{&source};
    void TearDown() override { EXPECT_EQ(leftOpen(), 0) << "a test left handles behind"; }
    static int leftOpen()
    {
        // Every handle free: 60 opens succeed.
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> b(createNewUint8Buffer());
        // Opening an empty buffer for reading is refused, which would count as a missing handle,
        // so the buffer needs some bytes.
        b->allocate(10, -1);
        std::vector<int> fds;
        for (int i = 0; i < kMfsTileMaxFiles; ++i)
            fds.push_back(mfstile_open(*b, "r"));
        int missing = 0;
        for (int fd : fds) {
            if (fd < 0) {
                ++missing;
                continue;
            }
            // A handle returns to the table only after both calls, close first. The check must
            // leave the table empty for the next test.
            mfstile_close(fd);
            mfstile_destroy(fd, false);
        }
        return missing;
    }
};

// The product alone repeats every 256 bytes; adding i / 97 breaks that period, so data displaced
// by 256 bytes would still be noticed.
std::vector<unsigned char> pattern(int w, int h)
{
    std::vector<unsigned char> v(size_t(w) * size_t(h) * 3);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = (unsigned char)(i * 31 + i / 97);
    return v;
}

// The fields must be set before the first scanline, as they fix the row size and the encoding. A
// failed ASSERT leaves just this helper, and the calling test goes on.
void writeTiff(TIFF* out, int w, int h, const std::vector<unsigned char>& px)
{
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 8);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(TIFFWriteScanline(out, const_cast<unsigned char*>(px.data()) + size_t(y) * w * 3, uint32_t(y), 0), 1);
}

// A scanline that cannot be read yields an empty vector, which then fails the caller's comparison
// with the pixels.
std::vector<unsigned char> readTiff(TIFF* in, int w, int h)
{
    uint32_t rw = 0, rh = 0;
    TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &rw);
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &rh);
    EXPECT_EQ(int(rw), w);
    EXPECT_EQ(int(rh), h);
    std::vector<unsigned char> v(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        if (TIFFReadScanline(in, v.data() + size_t(y) * w * 3, uint32_t(y), 0) != 1)
            return {};
    return v;
}

} // namespace

TEST_F(TileFiles, TiffRoundTripInAFreshBuffer)
{
    const int w = 61, h = 37;
    const auto px = pattern(w, h);
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> none(createNewUint8Buffer());
    // Write mode accepts a buffer without storage, whereas read mode refuses it.
    const int fd = mfstile_open(*none, "w");
    ASSERT_GE(fd, 0);
    TIFF* out = TIFFTileMemOpen(fd, "mem.tif", "w");
    ASSERT_NE(out, nullptr);
    writeTiff(out, w, h, px);
    TIFFClose(out); // closes the file, keeps it
    EXPECT_EQ(mfstile_tell(fd), -1);

    IMemoryBufferPtr<unsigned char>* made = nullptr;
    // The handle outlives the close, so the buffer can still be fetched through it. Its size is
    // the room allocated, not the length of the TIFF: the raw pixels take just 61 * 37 * 3 = 6771
    // bytes.
    ASSERT_EQ(mfstile_map(fd, &made), 0);
    ASSERT_NE(made, none.get()) << "an empty buffer gets one of the file system's own";
    EXPECT_EQ(made->size(), 32769u);
    // A file begins at the buffer's current position, so the buffer has to be rewound before it is
    // opened for reading.
    made->seek(0);
    const int rd = mfstile_open(*made, "r");
    ASSERT_GE(rd, 0);
    TIFF* in = TIFFTileMemOpen(rd, "mem.tif", "r");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(readTiff(in, w, h), px);
    TIFFClose(in);
    // Two handles refer to the same buffer. The reader goes first and leaves the buffer alone; the
    // handle that created it then frees it.
    EXPECT_EQ(mfstile_destroy(rd, false), 0);
    EXPECT_EQ(mfstile_destroy(fd, true), 0);
    EXPECT_EQ(source.live.load(), 0) << "the created buffer went with its handle";
}

TEST_F(TileFiles, TiffRoundTripInAWindowOfACallersBuffer)
{
    const int w = 90, h = 50; // the file crosses many 1000-byte strips
    const auto px = pattern(w, h);
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> buf(createNewUint8Buffer());
    buf->allocate(60000, -1);
    // A known fill value makes a stray write in front of the window visible at offset 122.
    buf->memset(0xEE);
    buf->seek(123);
    const int fd = mfstile_open(*buf, "w");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(mfstile_tell(fd), 0) << "the window starts at the buffer's position";
    TIFF* out = TIFFTileMemOpen(fd, "window.tif", "w");
    ASSERT_NE(out, nullptr);
    writeTiff(out, w, h, px);
    TIFFClose(out);
    // Even with true the buffer survives, because the file system frees just the buffers it
    // created itself.
    EXPECT_EQ(mfstile_destroy(fd, true), 0);
    EXPECT_EQ(buf->size(), 60000u) << "a caller's buffer is never freed";
    buf->seek(122);
    EXPECT_EQ(**buf, 0xEE) << "nothing before the window is touched";

    // Writing and the check above moved the position, so it must be set to the window's start
    // again.
    buf->seek(123);
    const int rd = mfstile_open(*buf, "r");
    TIFF* in = TIFFTileMemOpen(rd, "window.tif", "r");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(readTiff(in, w, h), px);
    TIFFClose(in);
    EXPECT_EQ(mfstile_destroy(rd, false), 0);
}

TEST_F(TileFiles, SixtyHandlesThenNone)
{
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> buf(createNewUint8Buffer());
    buf->allocate(100, -1);
    std::vector<int> fds;
    for (int i = 0; i < kMfsTileMaxFiles; ++i) {
        fds.push_back(mfstile_open(*buf, "a"));
        ASSERT_EQ(fds.back(), i) << "lowest free handle first";
    }
    EXPECT_EQ(mfstile_open(*buf, "a"), -1);
    ASSERT_EQ(mfstile_close(fds[17]), 0);
    // Closing ends access but keeps the entry taken; destroy is what frees it. Handle 17 is then
    // the lowest free one, so fds still lists every open handle for the cleanup loop.
    EXPECT_EQ(mfstile_open(*buf, "a"), -1) << "closed handles still count";
    ASSERT_EQ(mfstile_destroy(fds[17], false), 0);
    EXPECT_EQ(mfstile_open(*buf, "a"), 17);
    for (int fd : fds) {
        mfstile_close(fd);
        mfstile_destroy(fd, false);
    }
}

TEST_F(TileFiles, ReadsWritesSeeksAndRefusals)
{
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> empty(createNewUint8Buffer());
    EXPECT_EQ(mfstile_open(*empty, "r"), -1);
    EXPECT_EQ(mfstile_open(*empty, "x"), -1);

    std::unique_ptr<IMemoryBufferPtr<unsigned char>> buf(createNewUint8Buffer());
    buf->allocate(2500, -1);
    std::vector<unsigned char> bytes(2500);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (unsigned char)(i * 7);
    buf->copy(bytes.data(), 2500);
    bytes[100] = 0x12;
    bytes[101] = 0x34;
    // Indexing counts from the buffer's position, so these writes reach offsets 100 and 101 and
    // keep the buffer equal to the vector. The position also becomes the start of the window
    // opened next.
    buf->seek(100);
    (*buf)[0] = 0x12;
    (*buf)[1] = 0x34;

    const int fd = mfstile_open(*buf, "r");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(mfstile_tell(fd), 0);
    unsigned short word = 0;
    // The first byte is the high one: 0x12, 0x34 gives 0x1234.
    EXPECT_TRUE(mfstile_readWordB(fd, word));
    EXPECT_EQ(word, 0x1234);
    // The size covers the whole buffer, not the 2400 bytes from the window's start.
    EXPECT_EQ(mfstile_size(fd), 2500);

    // Reads across strips, never in part.
    std::vector<unsigned char> got(1500);
    // The result is 100 + 898 = 998, while tell counts from the window and would give 898. The
    // 1500 bytes read next run from 998 to 2497 and touch three strips.
    EXPECT_EQ(mfstile_lseek(fd, 898, 0), 998) << "counted from the buffer's beginning";
    EXPECT_EQ(mfstile_read(fd, got.data(), 1500), 1500);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + 998));
    EXPECT_EQ(mfstile_tell(fd), 898 + 1500);
    // A read that does not fit returns 0 and leaves the position alone, which is why the two
    // remaining bytes can still be read afterwards.
    EXPECT_EQ(mfstile_read(fd, got.data(), 3), 0) << "only two bytes left";
    EXPECT_EQ(mfstile_read(fd, got.data(), 2), 2);
    EXPECT_EQ(mfstile_tell(fd), 2400) << "at the very end";
    EXPECT_FALSE(mfstile_readWordB(fd, word));
    // Going back 2400 from the end reaches the window's start, reported as buffer offset 100. One
    // more byte back is refused.
    EXPECT_EQ(mfstile_lseek(fd, -2400, 1), 100);
    EXPECT_EQ(mfstile_lseek(fd, -1, 1), -1) << "before the window";
    EXPECT_EQ(mfstile_lseek(fd, -1, 0), -1);
    EXPECT_EQ(mfstile_lseek(fd, 5000, 0), -1) << "beyond the buffer";
    // An unknown origin returns 0 rather than the current buffer offset of 100, and the position
    // stays at the window's start.
    EXPECT_EQ(mfstile_lseek(fd, 0, 7), 0);
    EXPECT_EQ(mfstile_write(fd, bytes.data(), 1), -1) << "read-only";
    EXPECT_EQ(mfstile_destroy(fd, false), -1) << "still open";
    EXPECT_EQ(mfstile_tell(fd), 0) << "and untouched";
    EXPECT_EQ(mfstile_close(fd), 0);
    EXPECT_EQ(mfstile_close(fd), -1);
    EXPECT_EQ(mfstile_read(fd, got.data(), 1), -1);
    // Size works on a closed handle, while read does not; after destroy, size is refused too.
    EXPECT_EQ(mfstile_size(fd), 2500) << "a closed file keeps its data";
    EXPECT_EQ(mfstile_destroy(fd, false), 0);
    EXPECT_EQ(mfstile_size(fd), -1);

    // Writes land in place and stop at the buffer's end.
    buf->seek(0);
    const int wd = mfstile_open(*buf, "a");
    const std::vector<unsigned char> ones(1200, 1);
    EXPECT_EQ(mfstile_lseek(wd, 1900, 0), 1900);
    // The 600 bytes fill 1900 to 2499, across the strip boundary at 2000, and end exactly at the
    // buffer's end. Byte 1899 must keep its old value.
    EXPECT_EQ(mfstile_write(wd, ones.data(), 600), 600);
    EXPECT_EQ(mfstile_write(wd, ones.data(), 1), -1) << "the strips cannot grow";
    EXPECT_EQ(mfstile_lseek(wd, 0, 2), 2500);
    buf->seek(1899);
    EXPECT_EQ(**buf, bytes[1899]);
    buf->seek(2499);
    EXPECT_EQ(**buf, 1);
    mfstile_close(wd);
    mfstile_destroy(wd, true); // a caller's buffer stays
    EXPECT_EQ(buf->size(), 2500u);
}

// A handle is an index of the table: one past its last entry is refused like -1 by every call,
// whether the table's entries are free or all closed (what a destroy looks for), and the refusals
// leave every entry as it was.
TEST_F(TileFiles, HandlesOutsideTheTableAreRefused)
{
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> buf(createNewUint8Buffer());
    buf->allocate(100, -1);
    // Tries both neighbours of the valid range, -1 and the table's size, against each call. The
    // label and handle go into the trace, since the same checks run for two states of the table.
    auto refused = [](const char* table) {
        for (const long fd : {-1L, long(kMfsTileMaxFiles)}) {
            SCOPED_TRACE(testing::Message() << table << ", handle " << fd);
            unsigned char byte = 0;
            IMemoryBufferPtr<unsigned char>* mapped = nullptr;
            EXPECT_EQ(mfstile_tell(fd), -1);
            EXPECT_EQ(mfstile_lseek(fd, 0, 1), -1);
            EXPECT_EQ(mfstile_read(fd, &byte, 1), -1);
            EXPECT_EQ(mfstile_write(fd, &byte, 1), -1);
            EXPECT_EQ(mfstile_size(fd), -1);
            EXPECT_EQ(mfstile_map(fd, &mapped), -1);
            EXPECT_EQ(TIFFTileMemOpen(int(fd), "outside.tif", "r"), nullptr);
            EXPECT_EQ(mfstile_close(fd), -1);
            EXPECT_EQ(mfstile_destroy(fd, false), -1);
        }
    };
    // One handle used and given back: the table is set up and its first entry is free.
    const int first = mfstile_open(*buf, "a");
    ASSERT_EQ(first, 0);
    ASSERT_EQ(mfstile_close(first), 0);
    ASSERT_EQ(mfstile_destroy(first, false), 0);
    refused("every entry free");

    // Each handle is closed but not destroyed, so its entry stays taken and the next open moves on
    // to i + 1.
    for (int i = 0; i < kMfsTileMaxFiles; ++i) {
        ASSERT_EQ(mfstile_open(*buf, "a"), i);
        ASSERT_EQ(mfstile_close(i), 0);
    }
    refused("every entry closed");
    // A size of 100 shows that the entry still refers to its buffer after the refused calls.
    // Destroying it here also leaves the table empty for the check in TearDown.
    for (int i = 0; i < kMfsTileMaxFiles; ++i) {
        EXPECT_EQ(mfstile_size(i), 100) << i;
        EXPECT_EQ(mfstile_destroy(i, false), 0) << i;
    }
}
