/*
 * Tests the libjpeg wrappers and the Photoshop resource parser on streams built in memory. For the
 * marker tests, encode() compresses a tiny image while a callback writes ICC, XMP or IPTC
 * segments; Decoded then reads the header back, and the test inspects the saved segments or the
 * profile that the reader returns. Markers have to be written after start and before the first
 * row, and a decoder has to know which markers to keep before it reads the header. The codec tests
 * cover scaling, lifetime, damaged input and the output targets.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "Utilities/Jpeg/JpegCompressor.h"
#include "Utilities/Jpeg/JpegDecompressor.h"
#include "Utilities/Jpeg/JpegMarkers.h"

namespace {
// Makes repeatable test data. The step 131 is odd, so the 256 bytes of a block all differ, and i
// >> 8 shifts the next block: with seed 1, byte 0 is 7 and byte 256 is 8. Data joined at a wrong
// offset therefore fails a memcmp.
std::vector<unsigned char> bytes(size_t n, unsigned seed)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return v;
}

// Encodes a small grey-ramp image; `markers` runs between start and the first row.
std::vector<unsigned char> encode(int w, int h, const std::function<void(JpegCompressor&)>& markers = {})
{
    JpegCompressor c;
    c.create();
    // The output has to be attached before start, which already sends the first bytes of the
    // stream.
    std::unique_ptr<IBufferedJpegCompressor> out(c.createAndInitBufferedCompressor());
    c.setImageWidth(unsigned(w));
    c.setImageHeight(unsigned(h));
    c.setInputComponents(3);
    c.setInputColorSpace(2);
    // libjpeg derives its defaults from the input colour space, so that is set first; the quality
    // follows because the defaults reset the quantisation tables.
    c.setDefaults();
    c.setQuality(90, true);
    c.start(true);
    if (markers)
        markers(c);
    std::vector<unsigned char> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w * 3; ++x)
            row[size_t(x)] = static_cast<unsigned char>((x + y) & 0xFF);
        unsigned char* rows[1] = {row.data()};
        c.writeScanlines(rows, 1);
    }
    c.finish();
    std::vector<unsigned char> data(out->size());
    out->serializeData(data.data());
    return data;
}

// A decoder that has read the header and is ready for the marker readers. The constructor takes a
// non-const reference, so a temporary cannot be passed; the tests keep the bytes in a local that
// outlives the decoder.
struct Decoded {
    JpegDecompressor d;
    explicit Decoded(std::vector<unsigned char>& data)
    {
        d.create();
        // libjpeg drops application segments unless told to keep them before the header is read.
        // The limit 0xFFFF exceeds the longest segment body, 65533 bytes, so nothing is cut short.
        d.saveMarkers(JPEG_APP0 + 1, 0xFFFF);
        d.saveMarkers(JPEG_APP0 + 13, 0xFFFF);
        d.setupReadIccProfile();
        d.setSourceMemory(data.data(), data.size());
        d.readHeader(true);
    }
};

// Writes one APP2 segment by hand, so that a test can choose sequence numbers and counts that
// contradict each other; neither is checked here. The payload may have at most 65519 bytes, since
// 14 bytes go in front of it and a segment body ends at 65533.
void writeIccSegment(JpegCompressor& c, int seq, int count, const std::vector<unsigned char>& payload)
{
    jpeg_compress_struct* cinfo = c.codec();
    // The length covers the 12-byte tag with its closing zero, the two numbers and the payload:
    // 100 bytes give 114. libjpeg adds the two length bytes itself, and exactly this many bytes
    // must follow.
    jpeg_write_m_header(cinfo, JPEG_APP0 + 2, unsigned(payload.size() + 14));
    for (char ch : {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', '\0'})
        jpeg_write_m_byte(cinfo, ch);
    jpeg_write_m_byte(cinfo, seq);
    jpeg_write_m_byte(cinfo, count);
    for (unsigned char b : payload)
        jpeg_write_m_byte(cinfo, b);
}

// Collects the saved segments with this marker code in stream order. The pointers belong to the
// decompressor and end with it. A marker that was not requested before readHeader looks the same
// here as one that was not written.
std::vector<jpeg_saved_marker_ptr> segments(JpegDecompressor& d, int marker)
{
    std::vector<jpeg_saved_marker_ptr> v;
    for (jpeg_saved_marker_ptr m = d.codec()->marker_list; m; m = m->next)
        if (m->marker == marker)
            v.push_back(m);
    return v;
}
} // namespace

TEST(JpegMarkers, IccProfileSplitsAt65486Bytes)
{
    // 65486 bytes just fill one segment, 65487 need a second one for the last byte, and 200000
    // need four, the last with 3542 bytes. The division below rounds up: (65487 + 65485) / 65486
    // is 2.
    for (size_t n : {size_t(65486), size_t(65487), size_t(200000)}) {
        const auto profile = bytes(n, 1);
        auto data = encode(16, 16, [&](JpegCompressor& c) { c.writeIccProfile(profile.data(), unsigned(n)); });
        Decoded dec(data);
        const auto segs = segments(dec.d, JPEG_APP0 + 2);
        const size_t expected = (n + 65485) / 65486;
        ASSERT_EQ(segs.size(), expected);
        EXPECT_EQ(segs[0]->data_length, std::min<size_t>(n, 65486) + 14);
        // After the 12-byte tag, byte 12 is the sequence number and byte 13 the total count.
        EXPECT_EQ(segs.back()->data[13], expected);
        unsigned char* icc = nullptr;
        unsigned len = 0;
        ASSERT_TRUE(dec.d.readIccProfile(&icc, &len));
        ASSERT_EQ(len, n);
        EXPECT_EQ(std::memcmp(icc, profile.data(), n), 0);
        // The profile is a malloc block that the caller owns, hence free and not delete[].
        std::free(icc);
    }
}

// Segment 2 is written first, so joining in stream order would put its 50 bytes in front. The
// reader has to go by the sequence numbers.
TEST(JpegMarkers, IccSegmentsAreJoinedInSequenceOrder)
{
    const auto first = bytes(100, 2), second = bytes(50, 3);
    auto data = encode(8, 8, [&](JpegCompressor& c) {
        writeIccSegment(c, 2, 2, second);
        writeIccSegment(c, 1, 2, first);
    });
    Decoded dec(data);
    unsigned char* icc = nullptr;
    unsigned len = 0;
    ASSERT_TRUE(dec.d.readIccProfile(&icc, &len));
    ASSERT_EQ(len, 150u);
    EXPECT_EQ(std::memcmp(icc, first.data(), 100), 0);
    EXPECT_EQ(std::memcmp(icc + 100, second.data(), 50), 0);
    std::free(icc);
}

// Each callback leaves segments that cannot form a profile; the last one is empty, so that stream
// has no ICC segment at all.
TEST(JpegMarkers, InconsistentIccSegmentsFail)
{
    const auto p = bytes(10, 4);
    const std::vector<std::function<void(JpegCompressor&)>> broken = {
        [&](JpegCompressor& c) { writeIccSegment(c, 1, 3, p); writeIccSegment(c, 3, 3, p); }, // 2 missing
        [&](JpegCompressor& c) { writeIccSegment(c, 1, 2, p); writeIccSegment(c, 1, 2, p); }, // repeated
        [&](JpegCompressor& c) { writeIccSegment(c, 0, 1, p); },                              // zero
        [&](JpegCompressor& c) { writeIccSegment(c, 1, 2, p); writeIccSegment(c, 2, 3, p); }, // counts differ
        [&](JpegCompressor& c) { writeIccSegment(c, 1, 1, {}); },                             // empty
        {}};
    for (size_t i = 0; i < broken.size(); ++i) {
        auto data = encode(8, 8, broken[i]);
        Decoded dec(data);
        // Both outputs start out neither null nor zero, so the checks below prove that a failed
        // read resets them.
        unsigned char* icc = reinterpret_cast<unsigned char*>(1);
        unsigned len = 7;
        EXPECT_FALSE(dec.d.readIccProfile(&icc, &len)) << i;
        EXPECT_EQ(icc, nullptr);
        EXPECT_EQ(len, 0u);
    }
}

TEST(JpegMarkers, XmpPacketRoundTripAndLimits)
{
    const std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>hello</x:xmpmeta>";
    auto data = encode(8, 8, [&](JpegCompressor& c) {
        c.writeXmpProfile(reinterpret_cast<const unsigned char*>(packet.data()), unsigned(packet.size()));
    });
    Decoded dec(data);
    unsigned char* xmp = nullptr;
    unsigned len = 0;
    ASSERT_TRUE(dec.d.readXmpPacket(&xmp, &len));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(xmp), len), packet);

    // 65504 bytes are the most one segment takes: with the 29-byte XMP signature and the 2 length
    // bytes they reach 65535. A packet one byte longer is not split; the stream then has no APP1
    // segment.
    for (unsigned n : {65504u, 65505u}) {
        std::vector<unsigned char> big(n, 'a');
        auto d2 = encode(8, 8, [&](JpegCompressor& c) { c.writeXmpProfile(big.data(), n); });
        Decoded dec2(d2);
        const auto segs = segments(dec2.d, JPEG_APP0 + 1);
        EXPECT_EQ(segs.size(), n == 65504u ? 1u : 0u);
    }
}

// With one zero in front, the text comes back without it. With two, the second zero still stands
// where the packet should begin, and the read fails.
TEST(JpegMarkers, XmpWithLeadingZeroIsSkippedOnce)
{
    for (int zeros : {1, 2}) {
        std::vector<unsigned char> packet(size_t(zeros), 0);
        for (char ch : std::string("<xmp/>"))
            packet.push_back(static_cast<unsigned char>(ch));
        auto data = encode(8, 8, [&](JpegCompressor& c) { c.writeXmpProfile(packet.data(), unsigned(packet.size())); });
        Decoded dec(data);
        unsigned char* xmp = nullptr;
        unsigned len = 0;
        const bool ok = dec.d.readXmpPacket(&xmp, &len);
        if (zeros == 1) {
            ASSERT_TRUE(ok);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(xmp), len), "<xmp/>");
        } else {
            EXPECT_FALSE(ok);
        }
    }
}

TEST(JpegMarkers, IptcRoundTripKeepsHeaderAndSplits)
{
    // One resource block: id 1028, empty name, 5 bytes of data (odd: one pad byte).
    std::vector<unsigned char> resources = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0};
    auto data = encode(8, 8, [&](JpegCompressor& c) { c.writeIptcProfile(resources.data(), unsigned(resources.size())); });
    Decoded dec(data);
    unsigned char* iptc = nullptr;
    unsigned len = 0;
    ASSERT_TRUE(dec.d.readIptcProfile(&iptc, &len));
    ASSERT_EQ(len, resources.size() + 14);
    EXPECT_EQ(std::memcmp(iptc, "Photoshop 3.0", 14), 0);
    EXPECT_EQ(std::memcmp(iptc + 14, resources.data(), resources.size()), 0);
    // The parser expects a block signature at the first byte. In the whole result it meets the
    // 14-byte header and finds nothing; in the part behind the header it finds resource 1028.
    Utilities::PhotoshopApp13::SourceData whole{reinterpret_cast<const char*>(iptc), len};
    Utilities::PhotoshopApp13::Resource id;
    id.id = 1028;
    EXPECT_FALSE(Utilities::PhotoshopApp13::extractResource(whole, id, [](const Utilities::PhotoshopApp13&) { return true; }));
    Utilities::PhotoshopApp13::SourceData body{reinterpret_cast<const char*>(iptc + 14), len - 14};
    uint32_t size = 0;
    EXPECT_TRUE(Utilities::PhotoshopApp13::extractResource(body, id, [&](const Utilities::PhotoshopApp13& r) {
        size = r.dataSize();
        return true;
    }));
    EXPECT_EQ(size, 5u);

    // Too long for one segment: 65486 bytes go into the first and 4514 into the second, each with
    // 14 more for the header.
    std::vector<unsigned char> big(70000, 7);
    auto d2 = encode(8, 8, [&](JpegCompressor& c) { c.writeIptcProfile(big.data(), unsigned(big.size())); });
    Decoded dec2(d2);
    const auto segs = segments(dec2.d, JPEG_APP0 + 13);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0]->data_length, 65486u + 14);
    EXPECT_EQ(segs[1]->data_length, 70000u - 65486 + 14);
}

namespace {
// Builds one resource block: signature, id, name with a length byte, data size, data, with the
// numbers stored high byte first. The name may have at most 255 bytes, as its length goes into one
// byte.
std::vector<unsigned char> block(uint16_t id, const std::string& name, const std::vector<unsigned char>& data)
{
    std::vector<unsigned char> b;
    b.reserve(14 + name.size() + data.size());  // grown once: GCC 12 misreads the copy of a regrown vector
    b.assign({'8', 'B', 'I', 'M', uint8_t(id >> 8), uint8_t(id), uint8_t(name.size())});
    b.insert(b.end(), name.begin(), name.end());
    // The length byte counts towards the even length: an empty name takes 1 byte and gets a pad, a
    // one-letter name takes 2 and gets none. Both blocks thus have 12 bytes before the data.
    if ((1 + name.size()) % 2)
        b.push_back(0);
    const uint32_t s = uint32_t(data.size());
    for (int k = 3; k >= 0; --k)
        b.push_back(uint8_t(s >> (8 * k)));
    b.insert(b.end(), data.begin(), data.end());
    // The pad is not counted in the size stored above, so 3 bytes of data occupy 4.
    if (s % 2)
        b.push_back(0);
    return b;
}
} // namespace

TEST(PhotoshopApp13, WalksBlocksWithAnyNameLength)
{
    // A thumbnail resource starts with a 28-byte header whose first four bytes are the format, 1
    // for JPEG. The other fields stay zero here, so the length checked below has to come from the
    // resource size: 33 - 28 = 5.
    std::vector<unsigned char> thumb(28, 0);
    thumb[3] = 1;
    for (unsigned char ch : {0xFF, 0xD8, 0x01, 0xFF, 0xD9})
        thumb.push_back(ch);
    std::vector<unsigned char> src;
    // The thumbnail stands last, behind names and data of odd and even length. One wrong pad would
    // make the walk miss the next signature.
    for (const auto& b : {block(1000, "", {1, 2, 3}), block(1001, "x", {4}), block(1002, std::string(200, 'n'), {5, 6}),
                          block(1036, "thumb", thumb)})
        src.insert(src.end(), b.begin(), b.end());
    EXPECT_EQ(block(1, "", {}).size(), 12u);
    EXPECT_EQ(block(1, "x", {}).size(), 12u);
    Utilities::PhotoshopApp13::SourceData s{reinterpret_cast<const char*>(src.data()), src.size()};
    char* jpeg = nullptr;
    int len = 0;
    ASSERT_TRUE(Utilities::PhotoshopApp13::extractJpegThumbnail(s, &jpeg, &len));
    ASSERT_EQ(len, 5);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[4]), 0xD9);
    delete[] jpeg;

    Utilities::PhotoshopApp13 r;
    // parse returns the whole block length: 12 bytes up to the data, 3 of data and 1 pad byte.
    EXPECT_EQ(r.parse(reinterpret_cast<const char*>(src.data())), 16);

    thumb[3] = 2; // raw bitmap thumbnail
    auto raw = block(1036, "", thumb);
    Utilities::PhotoshopApp13::SourceData s2{reinterpret_cast<const char*>(raw.data()), raw.size()};
    EXPECT_FALSE(Utilities::PhotoshopApp13::extractJpegThumbnail(s2, &jpeg, &len));
}

TEST(PhotoshopApp13, StopsAtBadOrTruncatedBlocks)
{
    auto good = block(1036, "", std::vector<unsigned char>(40, 1));
    std::vector<unsigned char> bad = good;
    bad[0] = 'X';
    char* jpeg = nullptr;
    int len = 0;
    Utilities::PhotoshopApp13::SourceData s{reinterpret_cast<const char*>(bad.data()), bad.size()};
    EXPECT_FALSE(Utilities::PhotoshopApp13::extractJpegThumbnail(s, &jpeg, &len));
    // Cuts the 52-byte block at each length from 1 to 51, so the end falls in the signature, id,
    // name, size and data in turn. The callback must not see a partial block.
    for (size_t cut = 1; cut < good.size(); ++cut) {
        std::vector<unsigned char> part(good.begin(), good.begin() + long(cut));
        Utilities::PhotoshopApp13::SourceData t{reinterpret_cast<const char*>(part.data()), part.size()};
        int called = 0;
        Utilities::PhotoshopApp13::Resource id;
        id.id = 1036;
        EXPECT_FALSE(Utilities::PhotoshopApp13::extractResource(t, id, [&](const Utilities::PhotoshopApp13&) {
            ++called;
            return true;
        }));
        EXPECT_EQ(called, 0) << cut;
    }
}

TEST(JpegCodec, ScaleForSize)
{
    struct Case {
        int w, h;
        unsigned long max;
        bool set;
        unsigned denom;
    };
    // The expected denominators are the smallest powers of two that bring the longer side within
    // the limit: 3000 / 8 = 375 is still above 256, 3000 / 16 is about 187. An image already
    // within it gives false and keeps 1.
    for (const Case& k : {Case{3000, 2000, 256, true, 16}, Case{3000, 2000, 4000, false, 1}, Case{1000, 1000, 512, true, 2}}) {
        JpegDecompressor d;
        d.create();
        d.codec()->image_width = JDIMENSION(k.w);
        d.codec()->image_height = JDIMENSION(k.h);
        d.codec()->scale_denom = 1;
        EXPECT_EQ(d.setupScaleForSize(k.max), k.set);
        EXPECT_EQ(d.codec()->scale_denom, k.denom);
    }
}

TEST(JpegCodec, CreateAndDestroyTakeEffectOnce)
{
    JpegCompressor c;
    c.create();
    c.create();
    EXPECT_TRUE(c.isCreated());
    c.destroy();
    c.destroy();
    EXPECT_FALSE(c.isCreated());
}

// The same streams over the memory source and the file source (which reads 4096 bytes at a time).
TEST(JpegCodec, BadStreamsThrowOrEndEarly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int files = 0;
    // Hands the bytes to the codec from memory or from a file holding them.
    auto setSource = [&](JpegDecompressor& d, std::vector<unsigned char>& data, bool fromFile, QFile& file) {
        if (!fromFile) {
            d.setSourceMemory(data.data(), data.size());
            return true;
        }
        file.setFileName(dir.filePath(QStringLiteral("%1.jpg").arg(++files)));
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char*>(data.data()), qint64(data.size())) != qint64(data.size()))
            return false;
        file.close();
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // The codec gets a pointer, so the QFile has to stay open in the caller while rows are
        // read.
        d.setSourceFile(&file);
        return true;
    };
    // A wide image, so that its cut still spans several pieces of the file source.
    auto data = encode(640, 480);
    size_t sos = 0;
    for (size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xDA) {
            sos = i;
            break;
        }
    ASSERT_GT(sos, 0u);
    // The cut keeps 8232 bytes from the marker on; asking for more than 12288 ensures that it
    // really removes image data.
    ASSERT_GT(data.size(), sos + 3 * 4096);
    std::vector<unsigned char> cut(data.begin(), data.begin() + long(sos + 2 * 4096 + 40));
    std::vector<unsigned char> broken = data;
    for (size_t i = 0; i + 1 < broken.size(); ++i)
        if (broken[i] == 0xFF && broken[i + 1] == 0xC4) {
            broken[i + 4] = 0x7F; // table class/id out of range
            break;
        }

    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file source" : "memory source");
        // Empty: the codec's own "empty input" error, not a stream made up of an end marker.
        std::vector<unsigned char> empty;
        {
            JpegDecompressor d;
            d.create();
            QFile f;
            ASSERT_TRUE(setSource(d, empty, fromFile, f));
            try {
                d.readHeader(true);
                ADD_FAILURE() << "no exception";
            } catch (const LibjpegError& e) {
                EXPECT_STREQ(e.what(), "Empty input file");
            }
        }
        // Truncated: decodes every row with a premature-end warning, no exception.
        {
            JpegDecompressor d;
            d.create();
            QFile f;
            ASSERT_TRUE(setSource(d, cut, fromFile, f));
            EXPECT_EQ(d.readHeader(true), 1);
            ASSERT_TRUE(d.start());
            std::vector<unsigned char> row(640 * 3);
            while (d.outputScanline() < d.outputHeight()) {
                unsigned char* rows[1] = {row.data()};
                ASSERT_EQ(d.readScanlines(rows, 1), 1u);
            }
            // libjpeg counts a premature end as a warning and fills in the rest of the image. The
            // rows still arrive, so damage() is what tells such an image from a complete one.
            EXPECT_GT(d.codec()->err->num_warnings, 0);
            EXPECT_EQ(d.damage(), JpegDecompressor::Damage::Truncated);
        }
        // A broken Huffman table header: the codec's message arrives as the exception text.
        JpegDecompressor d;
        d.create();
        QFile f;
        ASSERT_TRUE(setSource(d, broken, fromFile, f));
        try {
            d.readHeader(true);
            ADD_FAILURE() << "no exception";
        } catch (const LibjpegError& e) {
            EXPECT_GT(std::strlen(e.what()), 5u);
        }
    }
}

TEST(JpegCodec, MemoryDestinationRefusesToOverflow)
{
    // A flat image compresses to very little, but the standard Huffman tables alone take more than
    // 200 bytes. The error may surface in start, in a row or in finish, so all three stand inside
    // the expected throw.
    std::vector<unsigned char> small(200);
    JpegCompressor c;
    c.create();
    c.setMemoryDestination(small.data(), int(small.size()));
    c.setImageWidth(64);
    c.setImageHeight(64);
    c.setInputComponents(3);
    c.setInputColorSpace(2);
    c.setDefaults();
    EXPECT_THROW(
        {
            c.start(true);
            std::vector<unsigned char> row(64 * 3, 77);
            for (int y = 0; y < 64; ++y) {
                unsigned char* rows[1] = {row.data()};
                c.writeScanlines(rows, 1);
            }
            c.finish();
        },
        LibjpegError);
}

TEST(JpegCodec, FileSourceAndBufferedOutput)
{
    const auto profile = bytes(3000, 9);
    auto data = encode(40, 30, [&](JpegCompressor& c) { c.writeIccProfile(profile.data(), unsigned(profile.size())); });
    QTemporaryDir dir;
    QFile f(dir.filePath("a.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    JpegDecompressor d;
    d.create();
    d.setupReadIccProfile();
    d.setSourceFile(&f);
    ASSERT_EQ(d.readHeader(true), 1);
    EXPECT_EQ(d.imageWidth(), 40u);
    unsigned char* icc = nullptr;
    unsigned len = 0;
    ASSERT_TRUE(d.readIccProfile(&icc, &len));
    EXPECT_EQ(len, 3000u);
    std::free(icc);
    ASSERT_TRUE(d.start());
    std::vector<unsigned char> row(40 * 3);
    while (d.outputScanline() < d.outputHeight()) {
        unsigned char* rows[1] = {row.data()};
        ASSERT_EQ(d.readScanlines(rows, 1), 1u);
    }
    // libjpeg treats finish as an error while rows are still unread, so it comes after the loop.
    EXPECT_TRUE(d.finish());
}

TEST(JpegCodec, BufferedCompressorChunksAndWrites)
{
    JpegCompressor c;
    c.create();
    std::unique_ptr<IBufferedJpegCompressor> out(c.createAndInitBufferedCompressor());
    // Noise compresses badly: more than one 256 KiB chunk.
    const int w = 600, h = 600;
    c.setImageWidth(w);
    c.setImageHeight(h);
    c.setInputComponents(3);
    c.setInputColorSpace(2);
    c.setDefaults();
    c.setQuality(100, true);
    c.start(true);
    std::vector<unsigned char> row(size_t(w) * 3);
    unsigned state = 1;
    for (int y = 0; y < h; ++y) {
        // A linear congruential generator gives the same noise in each run; its top byte is used
        // because the low bits repeat after short periods.
        for (auto& b : row) {
            state = state * 1103515245u + 12345u;
            b = static_cast<unsigned char>(state >> 24);
        }
        unsigned char* rows[1] = {row.data()};
        c.writeScanlines(rows, 1);
    }
    c.finish();
    auto* buffered = static_cast<CBufferedJpegCompressor*>(out.get());
    ASSERT_GE(buffered->chunks().size(), 2u);
    EXPECT_EQ(buffered->chunks().front().second, CBufferedJpegCompressor::kChunkSize);
    QByteArray viaStream;
    QBuffer sink(&viaStream);
    sink.open(QIODevice::WriteOnly);
    QDataStream ds(&sink);
    EXPECT_EQ(out->writeOutput(ds), out->size());
    std::vector<unsigned char> joined(out->size());
    out->serializeData(joined.data());
    EXPECT_EQ(std::memcmp(joined.data(), viaStream.constData(), joined.size()), 0);
    QTemporaryDir dir;
    QFile f(dir.filePath("ro.jpg"));
    // Opening for reading needs an existing file, so an empty one is created first. Writing to it
    // then fails, which shows as a result other than size().
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(out->writeOutput(f), out->size());
}
