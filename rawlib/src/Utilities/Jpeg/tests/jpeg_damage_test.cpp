// The codec wrapper's damage rule, from each of its sources (memory, a file, a strip buffer): every
// warning of data the decoder could not read is damage with its reason; header notes and a
// camera's few bytes of padding before the end marker are not.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "Utilities/Image/BufferedPointer.h"
#include "Utilities/Jpeg/BufferedJpegDecompressor.h"
#include "Utilities/Jpeg/JpegDecompressor.h"

#include "../../../../../shims/imageio/tests/DamagedPhotos.h"

namespace {

enum class From { Memory, File, Buffer };

struct Outcome {
    JpegDecompressor::Damage damage = JpegDecompressor::Damage::None;
    std::string why;
    bool threw = false;
};

// Decodes every row as the renderers do (stopping at the first damage) and says what the codec met.
Outcome decode(damaged::Bytes bytes, From from, const QString& folder)
{
    Outcome o;
    JpegDecompressor d;
    d.create();
    QFile file(folder + QStringLiteral("/photo.jpg"));
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> buffer;
    std::unique_ptr<IBufferedJpegDecompressor> source;
    switch (from) {
    case From::Memory: d.setSourceMemory(bytes.data(), bytes.size()); break;
    case From::File:
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
            return o;
        file.close();
        if (!file.open(QIODevice::ReadOnly))
            return o;
        d.setSourceFile(&file);
        break;
    case From::Buffer:
        buffer.reset(createNewUint8Buffer());
        buffer->allocate((unsigned long)bytes.size(), -1);
        buffer->seek(0);
        buffer->copy(bytes.data(), (unsigned long)bytes.size());
        buffer->seek(0);
        source.reset(d.createAndInitBufferedDecompressor(*buffer));
        break;
    }
    try {
        d.readHeader(true);
        d.start();
        std::vector<unsigned char> row(size_t(d.outputWidth()) * size_t(d.outputComponetsNumber()));
        unsigned char* rows[1] = {row.data()};
        while (d.outputScanline() < d.outputHeight() && d.damage() == JpegDecompressor::Damage::None)
            d.readScanlines(rows, 1);
        if (d.damage() == JpegDecompressor::Damage::None)
            d.finish();
    } catch (const LibjpegError&) {
        o.threw = true;
    }
    o.damage = d.damage();
    o.why = d.damageReason();
    return o;
}

TEST(JpegDamage, EveryWarningOfUnreadableDataIsDamageWithItsReasonFromEverySource)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const damaged::Bytes baseline = damaged::rocket();
    ASSERT_GT(baseline.size(), 100000u);
    const damaged::Bytes progressive = damaged::transcoded(baseline, true);
    const damaged::Bytes restarts = damaged::transcoded(baseline, false, 1);
    using D = JpegDecompressor::Damage;
    const struct {
        const char* name;
        damaged::Bytes bytes;
        D damage;
        const char* why;
    } cases[] = {
        {"bad code", damaged::withBadHuffmanCode(baseline), D::Corrupt, "a code its Huffman tables do not have"},
        {"bad code, restarts", damaged::withBadHuffmanCode(restarts), D::Corrupt, "a code its Huffman tables do not have"},
        {"lost its place", damaged::withReportedPadding(baseline, 17), D::Corrupt,
         "the decoder lost its place: bytes of no block lie before a marker"},
        {"bytes before a restart", damaged::withBytesBeforeRestart(restarts, 2, 1), D::Corrupt,
         "the decoder lost its place: bytes of no block lie before a marker"},
        {"restart lost", damaged::withoutRestartInterval(restarts, 4), D::Corrupt, "a restart marker is missing"},
        {"bogus progression", damaged::withBogusProgression(progressive), D::Corrupt,
         "a scan refines coefficients no scan before it began"},
        {"scans missing", damaged::cutBeforeScan(progressive, 3), D::EndsEarly, "scans the picture needs are missing"},
        {"half", damaged::cutInHalf(baseline), D::EndsEarly, "the image data end before the picture does"},
        {"cut", damaged::Bytes(baseline.begin(), baseline.begin() + long(baseline.size() / 2)), D::Truncated,
         "the file ends before its end marker"},
        {"padding", damaged::withReportedPadding(baseline, 16), D::None, ""},
        {"padding, progressive", damaged::withReportedPadding(progressive, 16), D::None, ""},
        {"whole", baseline, D::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.bytes.size(), 1000u);
        for (From from : {From::Memory, From::File, From::Buffer}) {
            SCOPED_TRACE(int(from));
            const Outcome o = decode(c.bytes, from, dir.path());
            EXPECT_FALSE(o.threw);
            EXPECT_EQ(o.damage, c.damage);
            EXPECT_EQ(o.why, c.why);
        }
    }
}

// A header that claims more pixels than the file's bytes could hold is refused before the start
// allocates the frame (a progressive file's coefficients are all kept: gigabytes from 200 bytes).
TEST(JpegDamage, AHeaderClaimingMorePixelsThanTheDataHoldIsRefusedAtTheStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const damaged::Bytes progressive = damaged::transcoded(damaged::rocket(), true);
    for (From from : {From::Memory, From::File}) {
        SCOPED_TRACE(int(from));
        EXPECT_TRUE(decode(damaged::claimingRows(progressive, 60000, 60000), from, dir.path()).threw);
        // The same photograph claiming a few more rows than its scans hold starts, and is damaged.
        const Outcome taller = decode(damaged::claimingRows(progressive, 600), from, dir.path());
        EXPECT_FALSE(taller.threw);
        EXPECT_NE(taller.damage, JpegDecompressor::Damage::None);
    }
}

}  // namespace
