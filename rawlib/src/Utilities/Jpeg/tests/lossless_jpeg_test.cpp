// The three lossless JPEG readers against streams from the test encoder: exact round trips,
// slices, reduced-size layouts, restarts, and refusal of broken streams.

#include "../../../../testsupport/LosslessJpegWriter.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BufferedPointer.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "CameraReader/CameraReader.h"
#include "Utilities/Image/CancellationSource.h"
#include "Utilities/Jpeg/LosslessJpeg.h"
#include "Utilities/Jpeg/LosslessJpegDecoder.h"
#include "Utilities/Jpeg/LosslessJpegDngDecoder.h"
#include "CameraReader.Utils/WhiteBalanceLookupTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace LosslessJpegWriter;

namespace {

// Makes repeatable samples below 2^precision. From four samples on, v[1] and v[2] are the highest
// value and zero, so two neighbours differ by the full range: 4095 and 0 at 12 bits. With half set
// the range loses one bit, which leaves 0 to 32767 at 16 bits.
std::vector<uint16_t> randomSamples(size_t n, int precision, unsigned seed, bool half = false)
{
    if (half) // keeps predictions 4-6 inside what a difference can express
        --precision;
    std::mt19937 rng(seed);
    std::vector<uint16_t> v(n);
    // Smooth ramps with noise, so every predictor sees both small and large differences.
    for (size_t i = 0; i < n; ++i)
        v[i] = uint16_t(((i * 37) + (rng() % 97)) % (1u << precision));
    if (n > 3) {
        v[1] = uint16_t((1u << precision) - 1);
        v[2] = 0;
    }
    return v;
}

// Wraps a byte array in the buffer type the decoders read. The second seek returns to the first
// byte after the copy, so that reading starts there.
std::unique_ptr<IMemoryBufferPtr<unsigned char>> byteBuffer(const QByteArray& bytes)
{
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> b(createNewUint8Buffer());
    b->allocate((unsigned long)bytes.size(), -1);
    b->seek(0);
    b->copy(reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    b->seek(0);
    return b;
}

// Makes an output buffer filled with 0xAB bytes. A sample that a decoder did not write reads
// 0xABAB, which is how a test recognises an untouched output.
std::unique_ptr<IMemoryBufferPtr<unsigned short>> sampleBuffer(int width, int height)
{
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> b(createNewUint16Buffer());
    b->allocate((unsigned long)(width * height), width);
    b->memset(0xAB);
    return b;
}

// Copies out the first n samples. The seek is needed because a decode may leave the position
// elsewhere; n must not exceed the buffer's size.
std::vector<uint16_t> contents(IMemoryBufferPtr<unsigned short>& b, size_t n)
{
    std::vector<uint16_t> v(n);
    b.seek(0);
    b.copyTo(v.data(), (unsigned long)n);
    return v;
}

// The camera reader a decoder needs, reduced to the raw size and the colour filter phase. The
// decoders get a plain pointer to it, so an Engine has to outlive them. The streams come from
// buffers, not from the path given here.
struct Engine
{
    std::unique_ptr<CameraReader> reader;
    Engine(int w, int h, int grx = 0, int gry = 0)
    {
        auto* d = new CameraDescriptor;
        d->setGrx(grx);
        d->setGry(gry);
        reader.reset(new CameraReader(nullptr, d, BString("/nonexistent.raw")));
        reader->setRawWidth(w);
        reader->setRawHeight(h);
    }
};

// What the decoders' default table makes of sample s (black 0, white 2^P - 1, gains 1).
std::vector<uint16_t> throughTable(const std::vector<uint16_t>& samples, int precision)
{
    // Uses the same table class as the decoders, so a comparison with this result checks how the
    // table is applied, not what it holds. With all gains at 1 the channels agree, so no channel
    // offset is needed.
    WhiteBalanceLookupTable t;
    const float gains[4] = {1, 1, 1, 1};
    t.init(precision, 0, (1 << precision) - 1, gains);
    std::vector<uint16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        out[i] = t.lut()[samples[i]];
    return out;
}

// Cancels at the first poll, with an error type that differs from the CorruptJpegData of damaged
// streams.
class ThrowingSource : public ICancellationSource
{
public:
    void throwIfCancelled(QString file, int line) const override
    {
        throw BError(QStringLiteral("decompressRawData cancelled"), IBError::Cancelled, file, line);
    }
    bool isCancelled() const override { return true; }
};

} // namespace

// Decodes each stream three ways: LosslessJpegDecoder applies its default table, while the DNG
// decoder, into a buffer and into plain memory, gets no table and has to return the samples
// exactly as encoded.
TEST(LosslessJpegDecoders, RoundTripEveryPredictorPrecisionAndComponentCount)
{
    CancellationSource never;
    for (int predictor = 1; predictor <= 7; ++predictor) {
        for (int precision : {8, 10, 12, 14, 15, 16}) {
            for (int comps = 1; comps <= 4; ++comps) {
                SCOPED_TRACE(testing::Message() << "psv " << predictor << " P " << precision << " comps " << comps);
                const int width = 6, height = 5; // frame
                // The components of a frame pixel become neighbouring raw columns: 6 pixels of 3
                // components make 18.
                const int rawW = width * comps, rawH = height;
                if (rawW % 2)
                    continue;
                const auto samples = randomSamples(size_t(rawW * rawH), precision, unsigned(predictor * 100 + precision),
                                                   predictor >= 4 && predictor <= 6);
                Options o;
                o.precision = precision;
                o.predictor = predictor;
                o.frameComponents = comps;
                const QByteArray stream = encode(samples, width, height, o);
                Engine e(rawW, rawH);
                auto in = byteBuffer(stream);

                LosslessJpegDecoder dec(e.reader.get());
                auto out = sampleBuffer(rawW, rawH);
                ASSERT_TRUE(dec.decode(*out, *in, never));
                EXPECT_EQ(dec.bitDepth(), precision);
                EXPECT_EQ(contents(*out, samples.size()), throughTable(samples, precision));

                CLosslessJpegDngDecoder dng(e.reader.get());
                auto out2 = sampleBuffer(rawW, rawH);
                // The input is passed on without a rewind after the first decode, so a decoder has
                // to find the start of the stream itself.
                ASSERT_TRUE(dng.decode(*out2, *in, never, nullptr));
                EXPECT_EQ(contents(*out2, samples.size()), samples);

                // This entry takes the size of the destination in bytes, hence two for each
                // sample.
                std::vector<uint16_t> plain(samples.size(), 0);
                CLosslessJpegDngDecoder dngPlain(e.reader.get());
                ASSERT_TRUE(dngPlain.decode(reinterpret_cast<unsigned char*>(const_cast<char*>(stream.data())),
                                            stream.size(), reinterpret_cast<unsigned char*>(plain.data()),
                                            int(plain.size() * 2), nullptr));
                EXPECT_EQ(plain, samples);
            }
        }
    }
}

TEST(LosslessJpegDecoders, LongCodesRestartsPointTransformAndTwoTables)
{
    CancellationSource never;
    struct Case
    {
        const char* name;
        Options o;
    };
    std::vector<Case> cases;
    {
        Options o;
        o.precision = 16;
        o.tables = {Table::Long};
        cases.push_back({"codes with 28 bits", o});
    }
    {
        Options o;
        o.restartInterval = 8; // one frame row
        cases.push_back({"restart every row", o});
    }
    {
        Options o;
        // The precision option is the depth that comes out: bitDepth() and the samples are
        // compared at 12 bits, although the frame is said to have 14.
        o.precision = 12;
        o.pointTransform = 2;
        cases.push_back({"point transform 2 on 14 bits", o});
    }
    {
        Options o;
        o.frameComponents = 2;
        // Two components with different code tables: a decoder that used one table for both would
        // lose its place in the bits.
        o.tables = {Table::Balanced, Table::Unary};
        o.precision = 16;
        cases.push_back({"tables 0 and 1", o});
    }
    {
        Options o;
        // Here the Huffman tables follow the frame header, so a decoder cannot expect them to be
        // known when it reads the frame.
        o.tablesAfterFrame = true;
        o.sof0 = true;
        cases.push_back({"SOF0 frame", o});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = 8, height = 4;
        const int rawW = width * c.o.frameComponents;
        const auto samples = randomSamples(size_t(rawW * height), c.o.precision, 7);
        const QByteArray stream = encode(samples, width, height, c.o);
        Engine e(rawW, height);
        auto in = byteBuffer(stream);
        LosslessJpegDecoder dec(e.reader.get());
        auto out = sampleBuffer(rawW, height);
        ASSERT_TRUE(dec.decode(*out, *in, never));
        EXPECT_EQ(dec.bitDepth(), c.o.precision);
        EXPECT_EQ(contents(*out, samples.size()), throughTable(samples, c.o.precision));
        CLosslessJpegDngDecoder dng(e.reader.get());
        auto out2 = sampleBuffer(rawW, height);
        ASSERT_TRUE(dng.decode(*out2, *in, never, nullptr));
        EXPECT_EQ(contents(*out2, samples.size()), samples);
    }
}

// In the slice layout the stream fills vertical bands one after the other. Two bands of 8 columns
// and a last one of 8 make 24. Stream sample 8 is row 1, column 0; sample 48 starts the second
// band at row 0, column 8.
TEST(LosslessJpegDecoders, Cr2SlicesFillTheImageColumnBandsTopDown)
{
    CancellationSource never;
    const int rawW = 24, rawH = 6, n = 2, w = 8, wl = 8;
    const auto raw = randomSamples(size_t(rawW * rawH), 12, 3);
    const auto stream = sliceOrder(raw, rawW, rawH, n, w, wl);
    Options o;
    o.frameComponents = 2;
    // Four pixels of 2 components give 8 samples, the width of one band, so the 144 samples need
    // 18 frame rows for 6 raw rows.
    const int frameWidth = 4, frameHeight = int(stream.size()) / (frameWidth * 2);
    const QByteArray bytes = encode(stream, frameWidth, frameHeight, o);
    Engine e(rawW, rawH);
    auto in = byteBuffer(bytes);
    const unsigned short slice[3] = {n, w, wl};

    LosslessJpegDecoder dec(e.reader.get());
    dec.setCr2Slice(slice);
    auto out = sampleBuffer(rawW, rawH);
    ASSERT_TRUE(dec.decode(*out, *in, never));
    EXPECT_EQ(contents(*out, raw.size()), throughTable(raw, 12));

    // The DNG decoder's slices are as tall as the frame: one frame row per raw row here.
    const QByteArray bytes2 = encode(stream, 12, rawH, o);
    auto in2 = byteBuffer(bytes2);
    CLosslessJpegDngDecoder dng(e.reader.get());
    dng.setCr2Slice(slice);
    auto out2 = sampleBuffer(rawW, rawH);
    ASSERT_TRUE(dng.decode(*out2, *in2, never, nullptr));
    EXPECT_EQ(contents(*out2, raw.size()), raw);
    // Slices wider than the raw image are refused.
    const unsigned short wide[3] = {3, 8, 8};
    // Three bands of 8 and a last one of 8 come to 32 columns, more than the 24 of the raw image.
    CLosslessJpegDngDecoder dng2(e.reader.get());
    dng2.setCr2Slice(wide);
    auto out3 = sampleBuffer(rawW, rawH);
    EXPECT_FALSE(dng2.decode(*out3, *in2, never, nullptr));
    LosslessJpegDecoder dec2(e.reader.get());
    dec2.setCr2Slice(wide);
    EXPECT_FALSE(dec2.decode(*out3, *in2, never));
}

TEST(LosslessJpegDecoders, ChannelOffsetsFollowTheCfaPhase)
{
    CancellationSource never;
    // grx 1, gry 1: row 0 is a blue row taking (blue-row green, blue); a gain on blue shows it.
    const int rawW = 4, rawH = 2;
    std::vector<uint16_t> samples = {100, 100, 100, 100, 100, 100, 100, 100};
    const QByteArray bytes = encode(samples, 4, 2, Options());
    Engine e(rawW, rawH, 1, 1);
    auto in = byteBuffer(bytes);
    LosslessJpegDecoder dec(e.reader.get());
    const float gains[4] = {1, 1, 1, 2}; // red, red-row green, blue-row green, blue
    // Has to come before decode, in place of the default table. At gain 1 a 12-bit sample of 100
    // comes out as 400, so blue at gain 2 gives 800; a wrong phase would put the 800 elsewhere.
    dec.setWb(0u, 4095, gains);
    auto out = sampleBuffer(rawW, rawH);
    ASSERT_TRUE(dec.decode(*out, *in, never));
    const auto v = contents(*out, 8);
    EXPECT_EQ(v[0], 400);
    EXPECT_EQ(v[1], 800); // blue, doubled
    EXPECT_EQ(v[4], 400);
    EXPECT_EQ(v[5], 400); // red row: (red, red-row green)
}

// Four different gains give each channel its own result, 400, 800, 1200 or 1600, so swapped
// channels show. In each case gain 2, the red-row green, starts in column grx of row gry, and the
// other three follow from that.
TEST(LosslessJpegDecoders, EveryCfaPhaseTakesItsOwnChannels)
{
    CancellationSource never;
    const int rawW = 4, rawH = 2;
    const std::vector<uint16_t> samples(8, 100);
    const QByteArray bytes = encode(samples, 4, 2, Options());
    const float gains[4] = {1, 2, 3, 4}; // red, red-row green, blue-row green, blue
    const struct {
        int grx, gry;
        int channelGain[8]; // the gain each sample of the two rows went through
    } cases[] = {
        {0, 0, {2, 1, 2, 1, 4, 3, 4, 3}},
        {1, 0, {1, 2, 1, 2, 3, 4, 3, 4}},
        {0, 1, {4, 3, 4, 3, 2, 1, 2, 1}},
        {1, 1, {3, 4, 3, 4, 1, 2, 1, 2}},
    };
    for (const auto& c : cases) {
        Engine e(rawW, rawH, c.grx, c.gry);
        std::vector<uint16_t> expected;
        for (int g : c.channelGain)
            expected.push_back(uint16_t(400 * g));

        LosslessJpegDecoder dec(e.reader.get());
        dec.setWb(0u, 4095, gains);
        auto in = byteBuffer(bytes);
        auto out = sampleBuffer(rawW, rawH);
        ASSERT_TRUE(dec.decode(*out, *in, never));
        EXPECT_EQ(contents(*out, 8), expected) << "grx " << c.grx << " gry " << c.gry;

        CLosslessJpegDngDecoder dng(e.reader.get());
        // The DNG decoder gets a finished table instead of gains. Black, white and gains are those
        // given to setWb above, so the same expected values hold.
        auto* table = new WhiteBalanceLookupTable; // the decoder takes it
        ASSERT_TRUE(table->init(12, 0, 4095, gains));
        auto inDng = byteBuffer(bytes);
        auto outDng = sampleBuffer(rawW, rawH);
        ASSERT_TRUE(dng.decode(*outDng, *inDng, never, table));
        EXPECT_EQ(contents(*outDng, 8), expected) << "DNG, grx " << c.grx << " gry " << c.gry;
    }
}

namespace {
// A plug-in reader's own white-balance table: every gain it is given counts twice.
class DoublingTable : public WhiteBalanceLookupTable
{
public:
    // Both overloads of init are overridden, for one black level and for an array of them, so the
    // doubling takes effect whichever one the decoder calls.
    bool init(int bits, int black, int white, const float* gains) override
    {
        const float doubled[4] = {2 * gains[0], 2 * gains[1], 2 * gains[2], 2 * gains[3]};
        return WhiteBalanceLookupTable::init(bits, black, white, doubled);
    }
    bool init(int bits, unsigned int* blacks, int white, const float* gains) override
    {
        const float doubled[4] = {2 * gains[0], 2 * gains[1], 2 * gains[2], 2 * gains[3]};
        return WhiteBalanceLookupTable::init(bits, blacks, white, doubled);
    }
};

class DoublingFactory : public CameraReaderObjectsFactory
{
public:
    using CameraReaderObjectsFactory::CameraReaderObjectsFactory;
    IWhiteBalanceLookupTable* createWhiteBalanceLookupTable() override { return new DoublingTable; }
};

// A reader with a factory of its own, through which a decoder gets the doubling table. The factory
// is a member, so pointers to it end with the reader.
class PluginReader : public CameraReader
{
public:
    PluginReader() : CameraReader(nullptr, new CameraDescriptor, BString("/nonexistent.raw")), m_factory(this)
    {
        setRawWidth(4);
        setRawHeight(2);
    }
    ICameraReaderObjectsFactory* objectsFactory() const override
    {
        return const_cast<DoublingFactory*>(&m_factory);
    }

private:
    DoublingFactory m_factory;
};
} // namespace

// With gain 1 the standard table turns 100 into 400. The 800 expected here needs DoublingTable, so
// the decoder has to ask the reader's factory instead of making a table itself.
TEST(LosslessJpegDecoders, TheEnginesFactoryMakesTheTable)
{
    CancellationSource never;
    const std::vector<uint16_t> samples(8, 100);
    PluginReader reader;
    LosslessJpegDecoder dec(&reader);
    const float gains[4] = {1, 1, 1, 1};
    dec.setWb(0u, 4095, gains);
    auto in = byteBuffer(encode(samples, 4, 2, Options()));
    auto out = sampleBuffer(4, 2);
    ASSERT_TRUE(dec.decode(*out, *in, never));
    EXPECT_EQ(contents(*out, 8), std::vector<uint16_t>(8, 800));
}

TEST(LosslessJpegDecoders, BrokenHeadersAreRefusedAndTheOutputUntouched)
{
    CancellationSource never;
    const int width = 8, height = 4;
    const auto samples = randomSamples(size_t(width * height), 12, 5);
    const QByteArray good = encode(samples, width, height, Options());
    // Offsets for the patches below. Marker and length take four bytes; in the frame header the
    // precision follows at 4, the height at 5 and 6, the width at 7 and 8 and the component count
    // at 9. In the table segment, 4 is the class and id byte and the 16 code counts start at 5.
    const int sof = good.indexOf(QByteArray("\xFF\xC3", 2));
    const int dht = good.indexOf(QByteArray("\xFF\xC4", 2));
    ASSERT_GT(sof, 0);
    ASSERT_GT(dht, 0);
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int rawW = 8, rawH = 4;
        bool dngAccepts = false; // the DNG decoder takes the first table for a missing one
    };
    std::vector<Case> cases;
    // Changes one byte in a copy. QByteArray shares its data until it is written to, so good stays
    // intact for the next case.
    auto patched = [&](int at, char value) {
        QByteArray b = good;
        b[at] = value;
        return b;
    };
    cases.push_back({"precision 0", patched(sof + 4, 0)});
    cases.push_back({"precision 17", patched(sof + 4, 17)});
    cases.push_back({"seven components", patched(sof + 9, 7)});
    // Changes the low byte of the height: 40 rows of 8 samples for an output that holds 32
    // samples.
    cases.push_back({"frame taller than the output", patched(sof + 6, 40)});
    // The table becomes number 1 while the scan still asks for 0.
    cases.push_back({"only table 1", patched(dht + 4, 1), 8, 4, true});
    // Index 3 of the counts is the number of 4-bit codes. A count of 200 asks for more symbols
    // than the segment holds.
    cases.push_back({"table counts past the segment", patched(dht + 5 + 3, char(200))});
    cases.push_back({"no start of image", patched(1, 0)});
    cases.push_back({"marker below FF01", patched(2, 0)});
    // The cut falls between the two height bytes.
    cases.push_back({"cut in the header", good.left(sof + 6)});
    cases.push_back({"empty", QByteArray()});
    // Seven by five gives 35 samples, enough for the 32 of the frame, so the first decoder refuses
    // the odd width and not the size.
    cases.push_back({"odd raw width", good, 7, 5, true}); // unmapped samples need no pairs
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e(c.rawW, c.rawH);
        auto in = byteBuffer(c.bytes);
        auto out = sampleBuffer(c.rawW, c.rawH);
        LosslessJpegDecoder dec(e.reader.get());
        try {
            EXPECT_FALSE(dec.decode(*out, *in, never));
        } catch (const IBError& err) {
            ADD_FAILURE() << "threw " << err.message().toStdString();
        }
        EXPECT_EQ(out->size(), uint64_t(c.rawW * c.rawH));
        // The fill pattern is still there, so the refusal has to come before the first sample is
        // written. For the DNG decoder just the size is checked below, since two of the cases
        // decode.
        EXPECT_EQ(contents(*out, 1)[0], 0xABAB);
        CLosslessJpegDngDecoder dng(e.reader.get());
        auto out2 = sampleBuffer(c.rawW, c.rawH);
        try {
            EXPECT_EQ(dng.decode(*out2, *in, never, nullptr), c.dngAccepts) << c.name;
        } catch (const IBError& err) {
            ADD_FAILURE() << "threw " << err.message().toStdString();
        }
        EXPECT_EQ(out2->size(), uint64_t(c.rawW * c.rawH));
    }
}

TEST(LosslessJpegDecoders, TruncatedOrCorruptDataThrowsAndReleasesTheOutput)
{
    CancellationSource never;
    const int width = 16, height = 8;
    const auto samples = randomSamples(size_t(width * height), 12, 9);
    const QByteArray good = encode(samples, width, height, Options());
    const int sos = good.indexOf(QByteArray("\xFF\xDA", 2));
    Engine e(width, height);
    {
        // A scan header for one component takes 10 bytes with its marker, so 14 bytes of data
        // remain. Their 112 bits cannot hold 128 samples of at least one bit each.
        auto in = byteBuffer(good.left(sos + 14 + 10));
        auto out = sampleBuffer(width, height);
        LosslessJpegDecoder dec(e.reader.get());
        try {
            dec.decode(*out, *in, never);
            ADD_FAILURE() << "no error";
        } catch (const IBError& err) {
            EXPECT_EQ(err.type(), IBError::CorruptJpegData);
            EXPECT_EQ(err.message(), QStringLiteral("Bad data in JPEG stream"));
        }
        // Unlike a bad header, an error during decoding frees the output, so a half-filled image
        // cannot be taken for a good one.
        EXPECT_EQ(out->size(), 0u);
    }
    {
        // A sample outside 0 .. 2^P - 1 ends the decode with false.
        std::vector<uint16_t> big = samples;
        // 5000 needs 13 bits, so the stream is encoded with that precision and its header then
        // changed to claim 12, where samples end at 4095. The offset comes from the other stream,
        // so both must have the same layout up to the frame header.
        big[20] = 5000;
        Options o;
        o.precision = 13;
        QByteArray bytes = encode(big, width, height, o);
        bytes[good.indexOf(QByteArray("\xFF\xC3", 2)) + 4] = 12; // claims 12 bits
        auto in = byteBuffer(bytes);
        auto out = sampleBuffer(width, height);
        LosslessJpegDecoder dec(e.reader.get());
        EXPECT_FALSE(dec.decode(*out, *in, never));
        CLosslessJpegDngDecoder dng(e.reader.get());
        auto out2 = sampleBuffer(width, height);
        EXPECT_FALSE(dng.decode(*out2, *in, never, nullptr));
    }
}

TEST(LosslessJpegDecoders, CancellationReleasesTheOutput)
{
    ThrowingSource cancel;
    const int width = 8, height = 4;
    const auto samples = randomSamples(size_t(width * height), 12, 11);
    const QByteArray good = encode(samples, width, height, Options());
    Engine e(width, height);
    auto in = byteBuffer(good);
    auto out = sampleBuffer(width, height);
    LosslessJpegDecoder dec(e.reader.get());
    // Both decoders let the exception through and free the output on the way, which leaves the
    // same state as corrupt data does.
    EXPECT_THROW(dec.decode(*out, *in, cancel), IBError);
    EXPECT_EQ(out->size(), 0u);
    auto out2 = sampleBuffer(width, height);
    CLosslessJpegDngDecoder dng(e.reader.get());
    EXPECT_THROW(dng.decode(*out2, *in, cancel, nullptr), IBError);
    EXPECT_EQ(out2->size(), 0u);
}

// Counts the polls without ever cancelling.
class CountingSource : public ICancellationSource
{
public:
    void throwIfCancelled(QString, int) const override { ++calls; }
    bool isCancelled() const override { return false; }
    // Mutable because polling is const in the interface and still has to count.
    mutable int calls = 0;
};

TEST(LosslessJpegDngDecoder, CancellationIsAskedOnceBeforeDecodingThenBeforeEvery256thRow)
{
    // Rows 0 to 254 need no poll; the one before row 255 is the first; the plain entry asks none.
    const struct {
        int height;
        int polls;
    } cases[] = {{255, 1}, {256, 2}, {511, 2}, {512, 3}};
    // The expected count is 1 + height / 256 in whole numbers: 255 rows give 1, 256 and 511 give
    // 2, and 512 give 3, with the last poll before row 511. Heights on both sides of a border
    // reveal a shift by one row.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height);
        const int width = 2;
        const auto samples = randomSamples(size_t(width * c.height), 12, unsigned(c.height));
        const QByteArray stream = encode(samples, width, c.height, Options());
        Engine e(width, c.height);
        auto in = byteBuffer(stream);
        auto out = sampleBuffer(width, c.height);
        CountingSource counting;
        CLosslessJpegDngDecoder dng(e.reader.get());
        ASSERT_TRUE(dng.decode(*out, *in, counting, nullptr));
        EXPECT_EQ(counting.calls, c.polls);
        EXPECT_EQ(contents(*out, samples.size()), samples);
    }
}

// Both streams carry the same table segment but differ in precision and component count. A cache
// that compared the segment alone would hand the second decoder a table built for the first
// stream.
TEST(LosslessJpegDngDecoder, CachedTablesServeOnlyTheirOwnShape)
{
    CancellationSource never;
    // The same Huffman segment first at 8 bits and one component, then at 14 bits and two.
    const auto a = randomSamples(16, 8, 1);
    const QByteArray sa = encode(a, 16, 1, Options{8});
    Engine ea(16, 1);
    auto ina = byteBuffer(sa);
    auto outa = sampleBuffer(16, 1);
    CLosslessJpegDngDecoder da(ea.reader.get());
    ASSERT_TRUE(da.decode(*outa, *ina, never, nullptr));
    Options ob;
    ob.precision = 14;
    ob.frameComponents = 2;
    const auto b = randomSamples(32, 14, 2);
    const QByteArray sb = encode(b, 8, 2, ob);
    Engine eb(16, 2);
    auto inb = byteBuffer(sb);
    auto outb = sampleBuffer(16, 2);
    CLosslessJpegDngDecoder db(eb.reader.get());
    ASSERT_TRUE(db.decode(*outb, *inb, never, nullptr));
    EXPECT_EQ(contents(*outb, 32), b);
}

TEST(LosslessJpegDngDecoder, TooManyCodeNodesIsAnError)
{
    CancellationSource never;
    // One symbol with a 16-bit code needs more tree nodes than its segment has bytes.
    QByteArray s("\xFF\xD8", 2);
    // Class and id, 16 counts of which just the last is 1, and the symbol 0: a single code of 16
    // zero bits in 18 bytes.
    QByteArray dht;
    dht.append(char(0));
    for (int i = 1; i <= 16; ++i)
        dht.append(char(i == 16 ? 1 : 0));
    dht.append(char(0));
    segment(s, 0xC4, dht);
    segment(s, 0xC3, QByteArray("\x0C\x00\x01\x00\x02\x01\x01\x11\x00", 9));
    segment(s, 0xDA, QByteArray("\x01\x01\x00\x01\x00\x00", 6));
    // These 64 zero bits would cover two codes of 16 bits, so the error comes from building the
    // table and not from a lack of data.
    s.append(QByteArray(8, '\0'));
    Engine e(2, 1);
    auto in = byteBuffer(s);
    auto out = sampleBuffer(2, 1);
    CLosslessJpegDngDecoder dng(e.reader.get());
    try {
        dng.decode(*out, *in, never, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const IBError& err) {
        EXPECT_EQ(err.type(), IBError::TooManyHuffmanTables);
        EXPECT_EQ(err.message(), QStringLiteral("Too many HuffDecodes used."));
    }
    EXPECT_EQ(out->size(), 0u);
}

TEST(LosslessJpegDngDecoder, PlainMemoryChecksTheDestination)
{
    const auto samples = randomSamples(32, 12, 4);
    const QByteArray s = encode(samples, 8, 4, Options());
    Engine e(8, 4);
    // The frame has 32 samples, or 64 bytes, while this destination has 32 bytes, so the decode is
    // refused.
    std::vector<uint16_t> small(16, 0);
    CLosslessJpegDngDecoder dng(e.reader.get());
    EXPECT_FALSE(dng.decode(reinterpret_cast<unsigned char*>(const_cast<char*>(s.data())), s.size(),
                            reinterpret_cast<unsigned char*>(small.data()), int(small.size() * 2), nullptr));
    // Frame rows twice the raw width fill two destination rows each.
    Engine narrow(4, 8);
    std::vector<uint16_t> plain(32, 0);
    CLosslessJpegDngDecoder dng2(narrow.reader.get());
    ASSERT_TRUE(dng2.decode(reinterpret_cast<unsigned char*>(const_cast<char*>(s.data())), s.size(),
                            reinterpret_cast<unsigned char*>(plain.data()), int(plain.size() * 2), nullptr));
    // Samples are stored in stream order without gaps, so the wrapped rows keep the sequence:
    // frame row 0, samples 0 to 7, becomes raw rows 0 and 1.
    EXPECT_EQ(plain, samples);
}

// LosslessJpeg works row by row: init reads the headers, then decodeRow is called for the rows in
// ascending order with the same buffer, going on where the call before stopped.
TEST(LosslessJpegReducedSize, ReducedSizeLayoutsDecodeExactly)
{
    for (int sraw : {0, 1, 3}) {
        for (int psv : {1, 6}) {
            SCOPED_TRACE(testing::Message() << "sraw " << sraw << " psv " << psv);
            Options o;
            o.frameComponents = 3;
            o.sraw = sraw;
            o.precision = 15;
            o.predictor = psv;
            // Six pixels are one frame row, so with sraw 1 the restart interval is a single row.
            o.restartInterval = sraw == 1 ? 6 : 0;
            // sraw adds to the three components: 3, 4 or 6 values per pixel, so a row of 6 pixels
            // has 18, 24 or 36.
            const int comps = 3 + sraw, width = 6, height = 4;
            const auto samples = randomSamples(size_t(comps * width * height), 15, unsigned(sraw * 10 + psv));
            const QByteArray bytes = encode(samples, width, height, o);
            auto in = byteBuffer(bytes);
            LosslessJpeg lj;
            ASSERT_TRUE(lj.init(*in));
            EXPECT_EQ(lj.sraw(), sraw);
            EXPECT_EQ(lj.clrs(), comps);
            EXPECT_EQ(lj.wide(), width);
            EXPECT_EQ(lj.high(), height);
            for (int r = 0; r < height; ++r) {
                const unsigned short* row = lj.decodeRow(r, *in);
                ASSERT_NE(row, nullptr);
                for (int i = 0; i < comps * width; ++i)
                    ASSERT_EQ(row[i], samples[size_t(r * comps * width + i)]) << "row " << r << " at " << i;
            }
        }
    }
}

TEST(LosslessJpegReducedSize, BitsAndDifferences)
{
    // Category 3 with bits 010 is -5, with 110 is 6; category 16 is -32768 without extra bits.
    const unsigned short table[1 + 4] = {2, (2 << 8) | 3, (2 << 8) | 3, (2 << 8) | 16, (2 << 8) | 16};
    // 00 010 | 01 110 | 11 : -5, 6, -32768
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> b = byteBuffer(QByteArray("\x13\xBF", 2));
    // table[0] is the number of bits looked up at once; an entry has the code length in its high
    // byte and the category in its low byte. Category 3 reads three more bits, and a leading 0
    // makes the value negative: 010 is 2 - 7 = -5. The order of the three calls matters, because
    // each goes on at the bit where the one before ended.
    LosslessJpeg lj;
    EXPECT_EQ(lj.ljpegDiff(const_cast<unsigned short*>(table), *b), -5);
    EXPECT_EQ(lj.ljpegDiff(const_cast<unsigned short*>(table), *b), 6);
    EXPECT_EQ(lj.ljpegDiff(const_cast<unsigned short*>(table), *b), -32768);
    // A table symbol beyond category 16 is corrupt data, not a shift past the word.
    const unsigned short wild[1 + 2] = {1, (1 << 8) | 20, (1 << 8) | 20};
    auto w = byteBuffer(QByteArray("\x00\x00", 2));
    EXPECT_THROW(lj.ljpegDiff(const_cast<unsigned short*>(wild), *w), IBError);
}

// A bit pattern that no code of the table starts is corrupt data. Taken as a code of no bits it
// consumed nothing, so a frame that claimed 252 rows of 64776 pixels over 200 bytes decoded every
// one of its samples from the same bits (ten seconds under the fuzzer, for one file).
TEST(LosslessJpegReducedSize, APatternThatStartsNoCodeIsCorruptData)
{
    // Codes 0 (category 3) only: the patterns 1x start no code.
    const unsigned short table[1 + 4] = {2, (1 << 8) | 3, (1 << 8) | 3, 0, 0};
    // 0xC0 starts with the bits 11, which select the last entry of the table. It is 0, so its code
    // length is 0 too, the sign of an unassigned pattern.
    auto b = byteBuffer(QByteArray("\xC0\x00", 2));
    LosslessJpeg lj;
    try {
        lj.ljpegDiff(const_cast<unsigned short*>(table), *b);
        ADD_FAILURE() << "no error";
    } catch (const IBError& err) {
        EXPECT_EQ(err.type(), IBError::CorruptJpegData);
    }

    // The stream the fuzzer found: two components, 16 bits, 252 x 64776, one table whose codes
    // leave the patterns the data holds unassigned.
    const QByteArray found = QByteArray::fromHex(
        "ffd8ffc400460001000101000107010101010200000000000102030405060708090a0b0cd700000000000000010101010101"
        "0101010101010200010203040506f9f7f6f60b0c0d0e0f10ffc3000e1000fcfd0802011100021100ffda000a020100021001"
        "0000ff00f7ff00ff00ff00e0fc1fefc2ff00f7e17fbf0bff00df85fffc2fff007e17fbf0bffdf85fefc2ff00f7e17fbf0bff"
        "00df85fefc000061300000828710ff00fefc21fe010101010102000102030405060708090a0b0c0d0e0f10ffc3fefc2fff00"
        "7e17fbffffffffff000000ff030000ff");
    auto in = byteBuffer(found);
    LosslessJpeg frame;
    // The headers are well formed, so init accepts them; the bad pattern is met when rows are
    // decoded.
    ASSERT_TRUE(frame.init(*in));
    ASSERT_EQ(frame.wide(), 64776);
    EXPECT_THROW(
        {
            for (int r = 0; r < frame.high(); ++r)
                frame.decodeRow(r, *in);
        },
        IBError);
}

TEST(LosslessJpegReducedSize, BrokenStreams)
{
    // Two components: a one-component frame header (9 bytes) is followed by a skipped byte.
    Options two;
    two.frameComponents = 2;
    const auto samples = randomSamples(48, 12, 8);
    const QByteArray good = encode(samples, 8, 3, two);
    {
        // init judges the start by its second byte: D9 in place of D8 is refused here, while the
        // next block changes the first byte to 0 and is accepted.
        auto in = byteBuffer(QByteArray("\xFF\xD9", 2) + good.mid(2));
        LosslessJpeg lj;
        EXPECT_FALSE(lj.init(*in));
    }
    {
        auto in = byteBuffer(QByteArray("\x00\xD8", 2) + good.mid(2));
        LosslessJpeg lj;
        EXPECT_TRUE(lj.init(*in));
    }
    {
        const int sos = good.indexOf(QByteArray("\xFF\xDA", 2));
        // A scan header for two components takes 12 bytes, so 5 bytes of data remain: 40 bits for
        // 48 samples. The headers are whole, so init succeeds and the error comes from decodeRow.
        auto in = byteBuffer(good.left(sos + 14 + 3));
        LosslessJpeg lj;
        ASSERT_TRUE(lj.init(*in));
        try {
            for (int r = 0; r < 3; ++r)
                lj.decodeRow(r, *in);
            ADD_FAILURE() << "no error";
        } catch (const IBError& err) {
            EXPECT_EQ(err.type(), IBError::CorruptJpegData);
            EXPECT_EQ(err.message(),
                      QStringLiteral("LosslessJpeg::getbithuff: Error, corrupt data in lossless jpeg stream."));
        }
    }
    {
        std::vector<uint16_t> big = samples;
        // 4096 is one more than 12 bits allow. Encoding at 13 bits and then writing 12 into the
        // header gives valid codes with samples out of range. Sample 3 lies in the first row of
        // 16, so row 0 is enough.
        big[3] = 4096;
        Options o = two;
        o.precision = 13;
        QByteArray bytes = encode(big, 8, 3, o);
        bytes[good.indexOf(QByteArray("\xFF\xC3", 2)) + 4] = 12;
        auto in = byteBuffer(bytes);
        LosslessJpeg lj;
        ASSERT_TRUE(lj.init(*in));
        try {
            lj.decodeRow(0, *in);
            ADD_FAILURE() << "no error";
        } catch (const IBError& err) {
            EXPECT_EQ(err.message(),
                      QStringLiteral("LosslessJpeg::decodeRow: Error, corrupt data in lossless jpeg stream."));
        }
    }
}

TEST(LosslessJpegDecoders, OnlyTheLastHuffmanSegmentCountsAndTableOrderDoesNotMatter)
{
    CancellationSource never;
    const int width = 8, height = 3;
    Options o;
    o.frameComponents = 2;
    o.tables = {Table::Balanced, Table::Unary};
    const auto samples = randomSamples(size_t(width * 2 * height), 12, 21);
    const QByteArray good = encode(samples, width, height, o);
    const int dht = good.indexOf(QByteArray("\xFF\xC4", 2));
    // The length is stored high byte first and counts its own two bytes, so the body has len - 2.
    // The uchar casts keep a byte above 127 from turning negative.
    const int len = (uchar(good[dht + 2]) << 8) | uchar(good[dht + 3]);
    const QByteArray body = good.mid(dht + 4, len - 2);
    // One byte of class and id, 16 counts and 17 symbols make 34 bytes. The split holds as long as
    // the encoder gives table 0 exactly 17 symbols.
    const int half = 1 + 16 + 17; // one table definition
    // Table 1 defined before table 0, and a bogus segment before the real one.
    QByteArray swapped = body.mid(half) + body.left(half);
    // Defines table 0 with no codes, so a decoder that kept the first segment could not decode a
    // sample.
    QByteArray bogus;
    bogus.append(char(0));
    bogus.append(QByteArray(16, '\0'));
    QByteArray stream = good.left(dht);
    segment(stream, 0xC4, bogus);
    segment(stream, 0xC4, swapped);
    // The marker is not part of len, so dht + 2 + len is the first byte after the replaced
    // segment.
    stream += good.mid(dht + 2 + len);
    for (int pass = 0; pass < 2; ++pass) { // the second decode finds the tables in the cache
        Engine e(width * 2, height);
        auto in = byteBuffer(stream);
        auto out = sampleBuffer(width * 2, height);
        LosslessJpegDecoder dec(e.reader.get());
        ASSERT_TRUE(dec.decode(*out, *in, never)) << pass;
        EXPECT_EQ(contents(*out, samples.size()), throughTable(samples, 12));
        CLosslessJpegDngDecoder dng(e.reader.get());
        auto out2 = sampleBuffer(width * 2, height);
        ASSERT_TRUE(dng.decode(*out2, *in, never, nullptr));
        EXPECT_EQ(contents(*out2, samples.size()), samples);
    }
}
