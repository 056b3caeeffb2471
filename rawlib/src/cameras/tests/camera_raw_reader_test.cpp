// The camera makers' raw readers on small TIFF-based raw files written here (an uncompressed
// 16-bit CFA image under a real camera's make and model, which LibRaw reads as that camera):
// the engine gets LibRaw's figures, the samples come out through the white-balance table per
// CFA channel with the file's as-shot white, cancellation releases the samples, an unlisted
// model reads through the family's generic row, and damaged or foreign files are refused by
// the staged lmv-develop with one line, a non-zero status and nothing written.

// First: its writer has a member named as a Qt keyword.
#include "TemperatureReadBack.h"
#include "SmallRaws.h"

#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "CameraReader/CameraReader.h"
#include "Metadata/ExifIds.h"
#include "Metadata/ExifList.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BufferedPointer.h"
#include "Utilities/Image/CancellationSource.h"
#include "cameras/CameraRawReader.h"
#include "cameras/CameraRawRoute.h"
#include "cameras/CiffHeap.h"
#include "cameras/CRWReader.h"
#include "cameras/LibRawSource.h"
#include "cameras/FujiReader.h"
#include "cameras/NefReader.h"

#include <gtest/gtest.h>

#include <libraw/libraw.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "PreadHook.h"
#include "RawToDecode.h"

namespace {

class ExifTables : public ::testing::Environment
{
public:
    void SetUp() override { ExifList::buildFactoryDefaults(); }
};
const ::testing::Environment* const kExifTables = ::testing::AddGlobalTestEnvironment(new ExifTables);

struct RawFile
{
    QByteArray make, model;
    int width = 64, height = 48;
    // The sample at (x, y); the CFA is red, green / green, blue.
    std::function<uint16_t(int, int)> sample = [](int x, int y) {
        return uint16_t((y & 1) == 0 ? ((x & 1) == 0 ? 1000 : 2000) : ((x & 1) == 0 ? 2000 : 3000));
    };
    bool zeroStrip = false; // the strip's byte count says 0
    bool bigEndianSamples = false; // as a Fuji RAF stores them
    int claimedWidth = 0, claimedHeight = 0; // sizes the directory gives instead, when set
};

// A little-endian TIFF whose one directory is the CFA image, its strip last.
QByteArray tiffOf(const RawFile& f)
{
    QByteArray out("II*\0\x08\0\0\0", 8);
    struct Tag
    {
        uint16_t tag, type;
        uint32_t count;
        QByteArray value; // bytes of the value
    };
    auto u16 = [](uint32_t v) { return QByteArray(1, char(v & 255)) + QByteArray(1, char(v >> 8 & 255)); };
    auto u32 = [&](uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
    QByteArray strip;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            strip += f.bigEndianSamples ? QByteArray(1, char(f.sample(x, y) >> 8)) + QByteArray(1, char(f.sample(x, y) & 255))
                                        : u16(f.sample(x, y));
    QList<Tag> tags = {
        {254, 4, 1, u32(0)},
        {256, 4, 1, u32(uint32_t(f.claimedWidth ? f.claimedWidth : f.width))},
        {257, 4, 1, u32(uint32_t(f.claimedHeight ? f.claimedHeight : f.height))},
        {258, 3, 1, u16(16) + u16(0)},
        {259, 3, 1, u16(1) + u16(0)},
        {262, 3, 1, u16(32803) + u16(0)},
        {271, 2, uint32_t(f.make.size() + 1), f.make + QByteArray(1, '\0')},
        {272, 2, uint32_t(f.model.size() + 1), f.model + QByteArray(1, '\0')},
        {273, 4, 1, QByteArray()}, // the strip's offset, filled below
        {277, 3, 1, u16(1) + u16(0)},
        {278, 4, 1, u32(uint32_t(f.claimedHeight ? f.claimedHeight : f.height))},
        {279, 4, 1, u32(f.zeroStrip ? 0u : uint32_t(strip.size()))},
        {33421, 3, 2, u16(2) + u16(2)},
        {33422, 1, 4, QByteArray("\0\1\1\2", 4)},
    };
    const uint32_t ifdSize = 2 + 12 * uint32_t(tags.size()) + 4;
    QByteArray extra;
    uint32_t extraAt = 8 + ifdSize;
    QByteArray ifd = u16(uint32_t(tags.size()));
    for (const Tag& t : tags) {
        ifd += u16(t.tag) + u16(t.type) + u32(t.count);
        if (t.tag == 273) {
            ifd += QByteArray(4, '\0'); // patched once the extra bytes are known
        } else if (t.value.size() <= 4) {
            ifd += t.value + QByteArray(4 - t.value.size(), '\0');
        } else {
            ifd += u32(extraAt + uint32_t(extra.size()));
            extra += t.value;
            if (extra.size() & 1)
                extra += '\0';
        }
    }
    ifd += u32(0);
    const uint32_t stripAt = 8 + ifdSize + uint32_t(extra.size());
    for (int i = 0; i < tags.size(); ++i)
        if (tags[i].tag == 273)
            ifd.replace(2 + 12 * i + 8, 4, u32(stripAt));
    return out + ifd + extra + strip;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

RawFile nikonD3()
{
    RawFile f;
    f.make = "NIKON CORPORATION";
    f.model = "NIKON D3";
    return f;
}

class Never : public ICancellationSource
{
public:
    void throwIfCancelled(QString, int) const override {}
    bool isCancelled() const override { return false; }
};

class Always : public ICancellationSource
{
public:
    void throwIfCancelled(QString f, int l) const override
    {
        throw BError(QStringLiteral("decompressRawData cancelled"), IBError::Cancelled, f, l);
    }
    bool isCancelled() const override { return true; }
};

class CameraRawReaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        CameraReaderFactory::initialize();
    }

    // The engine of `path`, its metadata read as the library's assets read it.
    std::unique_ptr<CameraReader> open(const QString& path) { return openReader(path); }

    QTemporaryDir dir;
};

// The engine's ISO is the file's where LibRaw reads one (a CR2's EXIF ISO, whatever the engine
// held), and stays what the engine had where the file has none.
TEST_F(CameraRawReaders, TheEnginesIsoIsTheFilesWhereItHasOne)
{
    CameraRawFixture::Options o = smallraws::options();
    CameraRawFixture::Result r;
    const QString cr2 = dir.filePath(QStringLiteral("iso.cr2"));
    ASSERT_TRUE(CameraRawFixture::write(cr2, *CameraRawFixture::camera(CameraRawFixture::Family::Cr2), o, r));
    const struct
    {
        const char* name;
        QString path;
        int iso; // 0: the engine's own
    } files[] = {
        {"a CR2 of ISO 200", cr2, 200},
        {"a NEF without ISO", writeFile(dir.filePath(QStringLiteral("d3.nef")), tiffOf(nikonD3())), 0},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(f.path)));
        ASSERT_NE(reader, nullptr);
        ExifList list;
        CameraImageExifList wrapper(&list, false);
        reader->readExif(wrapper);
        reader->parseMaker(&wrapper);
        reader->setupFromExif(&wrapper);
        if (f.iso) {
            EXPECT_EQ(reader->iso(), f.iso);
        }
        for (const int held : {640, 50}) {
            reader->setISO(held);
            ASSERT_EQ(reader->plugin()->setupFromExif(&wrapper), 1);
            EXPECT_EQ(reader->iso(), f.iso ? f.iso : held);
        }
    }
}

// LibRaw's own figures for the Nikon D3: its D65 white as multipliers (raw-identify -v: "Derived
// D65 multipliers: 2.064844 0.932305 1.112316") and the first row of its XYZ-to-camera matrix.
const double kD3Red = 2.064844 / 0.932305, kD3Blue = 1.112316 / 0.932305;

TEST_F(CameraRawReaders, TheEngineTakesLibRawsFiguresOverTheTable)
{
    std::unique_ptr<CameraReader> reader = open(writeFile(dir.filePath("d3.nef"), tiffOf(nikonD3())));
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(dynamic_cast<NefReader*>(reader->plugin()), nullptr);
    EXPECT_EQ(reader->rawWidth(), 64);
    EXPECT_EQ(reader->rawHeight(), 48);
    // LibRaw keeps four of the D3's columns out of the image (raw-identify: 252 of 256).
    EXPECT_EQ(reader->rawClipRect().size(), QSize(60, 48));
    EXPECT_EQ(reader->imageSize(), QSize(60, 48));
    EXPECT_EQ(reader->grx(), 1);
    EXPECT_EQ(reader->gry(), 0);
    const float* wb = reader->whitebal();
    EXPECT_NEAR(wb[0], kD3Red, 1e-3);
    EXPECT_FLOAT_EQ(wb[1], 1.0f);
    EXPECT_FLOAT_EQ(wb[2], 1.0f);
    EXPECT_NEAR(wb[3], kD3Blue, 1e-3);
    float r = 0, g = 0, b = 0;
    reader->getOWB(r, g, b);
    EXPECT_NEAR(r, 0.25 * kD3Red, 1e-3);
    EXPECT_FLOAT_EQ(g, 0.25f);
    EXPECT_NEAR(b, 0.25 * kD3Blue, 1e-3);
    const tag_dngcamerainfo& info = reader->dngInfo();
    ASSERT_NE(info.colorMatrix1, nullptr);
    EXPECT_NEAR(info.colorMatrix1[0], 0.8139, 1e-4);
    EXPECT_NEAR(info.colorMatrix1[1], -0.2171, 1e-4);
    EXPECT_EQ(info.calibrationIlluminant1, 21u);
    // The as-shot white develops as a neutral of about D65, and a preset of another light
    // moves the multipliers the way the light does.
    int temp = 0, tint = 0;
    ASSERT_TRUE(reader->calcTemp(r, g, b, &temp, &tint));
    EXPECT_NEAR(temp, 6500, 250);
    expectTemperatureKeptByTheEngine(*reader, r * 1.1f, g, b);
    float r3 = 0, g3 = 0, b3 = 0;
    ASSERT_TRUE(reader->getWB(r3, g3, b3, kWb3000));
    EXPECT_LT(r3, r);
    EXPECT_GT(b3, b);
    EXPECT_FALSE(reader->getCameraProfileNew(0).isEmpty());
}

TEST_F(CameraRawReaders, SamplesComeThroughTheTablePerChannel)
{
    std::unique_ptr<CameraReader> reader = open(writeFile(dir.filePath("d3.nef"), tiffOf(nikonD3())));
    ASSERT_NE(reader, nullptr);
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    ASSERT_TRUE(reader->extractRawData(*raw));
    int bits = 0;
    ASSERT_TRUE(reader->decompressRawData(*out, *raw, &bits, Never()));
    ASSERT_EQ(out->size(), 64u * 48u);
    const int white = reader->whiteLevel();
    ASSERT_GT(white, 3000);
    // Red, green and blue sites: the sample scaled from the white level to the table's full
    // scale, times the channel's gain, on the 14-bit output scale.
    const double full = (1 << bits) - 1;
    auto expected = [&](double v, double gain) {
        return std::min(v * full / white * gain, full * gain) * std::pow(2.0, 14 - bits);
    };
    out->seek(0);
    const unsigned short redSite = (*out)[0], greenSite = (*out)[1], blueSite = (*out)[64 + 1];
    EXPECT_NEAR(redSite, expected(1000, kD3Red), 8);
    EXPECT_NEAR(greenSite, expected(2000, 1.0), 8);
    EXPECT_NEAR(blueSite, expected(3000, kD3Blue), 8);
    EXPECT_EQ((*out)[64], greenSite);
}

// A file of some tens of megabytes is copied for LibRaw in parts and goes through the table in
// bands: every sample of every row comes out as every other sample of its channel and value
// does, and a brighter sample never comes out darker.
TEST_F(CameraRawReaders, ALargeFileComesThroughWholeInEveryPart)
{
    RawFile f = nikonD3();
    f.width = 4096;
    f.height = 4100; // 32 MiB and more of samples
    auto value = [](int x, int y) { return uint16_t(200 + (x * 7 + y * 13) % 3001); };
    f.sample = value;
    std::unique_ptr<CameraReader> reader = open(writeFile(dir.filePath("large.nef"), tiffOf(f)));
    ASSERT_NE(reader, nullptr);
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    ASSERT_TRUE(reader->extractRawData(*raw));
    ASSERT_TRUE(reader->decompressRawData(*out, *raw, nullptr, Never()));
    ASSERT_EQ(out->size(), uint64_t(f.width) * uint64_t(f.height));
    // What each channel's first sample of a value came out as (-1: not met yet).
    std::vector<int> seen(4 * 65536, -1);
    std::vector<unsigned short> row(size_t(f.width), 0);
    for (int y = 0; y < f.height; ++y) {
        out->seek((unsigned long)(uint64_t(y) * uint64_t(f.width)));
        out->copyTo(row.data(), (unsigned long)f.width);
        for (int x = 0; x < f.width; ++x) {
            int& first = seen[size_t((y & 1) * 2 + (x & 1)) * 65536 + value(x, y)];
            if (first < 0)
                first = row[size_t(x)];
            ASSERT_EQ(row[size_t(x)], first) << x << "," << y;
        }
    }
    for (int c = 0; c < 4; ++c) {
        int last = 0;
        for (int v = 0; v < 65536; ++v) {
            const int got = seen[size_t(c) * 65536 + size_t(v)];
            if (got < 0)
                continue;
            ASSERT_GE(got, last) << "channel " << c << " value " << v;
            last = got;
        }
        EXPECT_GT(last, 0) << "channel " << c;
    }
}

// A file of 16 MiB or more is read by a few threads side by side, a part per buffer block: the
// buffer holds the file's bytes, each in its place, whatever the length of the last part (one
// byte, a whole block, one byte short of one).
TEST_F(CameraRawReaders, ALargeFileIsReadByteForByteWhateverItsLastPart)
{
    const QByteArray nef = tiffOf(nikonD3());
    // The bytes after the camera's, all different from their neighbours' places.
    auto padded = [&](qint64 size) {
        QByteArray bytes = nef;
        bytes.reserve(int(size));
        for (qint64 i = bytes.size(); i < size; ++i)
            bytes.append(char((i * 131 + (i >> 9)) & 0xFF));
        return bytes;
    };
    auto readBack = [&](const QByteArray& bytes, QByteArray& got, unsigned& block) {
        std::unique_ptr<CameraReader> reader = open(writeFile(dir.filePath("padded.nef"), bytes));
        ASSERT_NE(reader, nullptr);
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
        ASSERT_TRUE(reader->extractRawData(*raw));
        ASSERT_EQ(raw->size(), uint64_t(bytes.size()));
        got = QByteArray(bytes.size(), '\0');
        raw->seek(0);
        block = unsigned(raw->available());
        raw->copyTo(reinterpret_cast<unsigned char*>(got.data()), (unsigned long)got.size());
    };
    const qint64 sixteen = qint64(16) << 20;
    QByteArray got;
    unsigned block = 0;
    readBack(padded(sixteen), got, block);
    ASSERT_GT(block, 1u);
    const qint64 blocks = (sixteen + block - 1) / block + 1;
    for (const qint64 last : {qint64(1), qint64(block), qint64(block) - 1, qint64(block) / 2}) {
        const qint64 size = (blocks - 1) * block + last;
        SCOPED_TRACE(testing::Message() << size << " bytes, the last part " << last);
        const QByteArray bytes = padded(size);
        unsigned b = 0;
        readBack(bytes, got, b);
        ASSERT_EQ(got.size(), bytes.size());
        ASSERT_TRUE(got == bytes);
    }
}

// Reads that give less than asked are taken up where they stopped: a large file read in parts,
// as the file is opened and as its bytes are handed on, holds every byte in its place.
TEST_F(CameraRawReaders, ReadsThatComeShortAreTakenUpWhereTheyStopped)
{
    QByteArray bytes = tiffOf(nikonD3());
    const qint64 size = (qint64(16) << 20) + 12345;
    for (qint64 i = bytes.size(); i < size; ++i)
        bytes.append(char((i * 131 + (i >> 9)) & 0xFF));
    const QString path = writeFile(dir.filePath("short.nef"), bytes);
    for (const int64_t most : {int64_t(65537), int64_t((1 << 20) + 3)}) {
        SCOPED_TRACE(testing::Message() << "reads of at most " << most << " bytes");
        g_preadMost = most;
        std::unique_ptr<CameraReader> reader = open(path);
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
        const bool read = reader && reader->extractRawData(*raw);
        g_preadMost = -1;
        ASSERT_NE(reader, nullptr);
        ASSERT_TRUE(read) << dynamic_cast<CameraRawReader*>(reader->plugin())->errorText().toStdString();
        ASSERT_EQ(raw->size(), uint64_t(size));
        QByteArray got(int(size), '\0');
        raw->seek(0);
        raw->copyTo(reinterpret_cast<unsigned char*>(got.data()), (unsigned long)got.size());
        EXPECT_TRUE(got == bytes);
        LibRawSource source;
        g_preadMost = most;
        const bool opened = source.openFile(path);
        g_preadMost = -1;
        ASSERT_TRUE(opened) << source.error().toStdString();
        EXPECT_EQ(source.info().model, QStringLiteral("D3"));
    }
}

// A read interrupted by a signal is made again: the file is read whole, byte for byte, as it is
// opened and as its bytes are handed on, with the first read or the first few interrupted (each
// part's read then succeeds with the interruption's errno still set, which says nothing of it).
TEST_F(CameraRawReaders, ReadsInterruptedBySignalsAreMadeAgain)
{
    QByteArray bytes = tiffOf(nikonD3());
    const qint64 size = (qint64(16) << 20) + 777;
    for (qint64 i = bytes.size(); i < size; ++i)
        bytes.append(char((i * 131 + (i >> 9)) & 0xFF));
    const QString path = writeFile(dir.filePath("interrupted.nef"), bytes);
    for (const int interrupted : {1, 3}) {
        SCOPED_TRACE(testing::Message() << interrupted << " reads interrupted");
        std::unique_ptr<CameraReader> reader = open(path);
        ASSERT_NE(reader, nullptr);
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
        g_preadLeft = 1000;
        g_preadInterrupted = interrupted;
        const bool read = reader->extractRawData(*raw);
        g_preadInterrupted = 0;
        g_preadLeft = -1;
        ASSERT_TRUE(read) << dynamic_cast<CameraRawReader*>(reader->plugin())->errorText().toStdString();
        ASSERT_EQ(raw->size(), uint64_t(size));
        QByteArray got(int(size), '\0');
        raw->seek(0);
        raw->copyTo(reinterpret_cast<unsigned char*>(got.data()), (unsigned long)got.size());
        EXPECT_TRUE(got == bytes);
        LibRawSource source;
        g_preadLeft = 1000;
        g_preadInterrupted = interrupted;
        const bool opened = source.openFile(path);
        g_preadInterrupted = 0;
        g_preadLeft = -1;
        ASSERT_TRUE(opened) << source.error().toStdString();
        EXPECT_EQ(source.info().model, QStringLiteral("D3"));
    }
}

// A large file whose end cannot be read (it shrank after its size was taken) is refused as not
// read in full, wherever the end comes (in the first part, in the last, a byte before the end),
// and the reading ends; read whole, it is taken.
TEST_F(CameraRawReaders, ALargeFileThatEndsEarlyWhileReadIsRefused)
{
    QByteArray bytes = tiffOf(nikonD3());
    const qint64 size = (qint64(16) << 20) + 4099;
    bytes.append(QByteArray(int(size - bytes.size()), '\x5a'));
    const QString path = writeFile(dir.filePath("shrinking.nef"), bytes);
    for (const int64_t end : {int64_t(-1), int64_t(0), int64_t(4096), int64_t(size / 2), int64_t(size - 1)}) {
        SCOPED_TRACE(end);
        std::unique_ptr<CameraReader> reader = open(path);
        ASSERT_NE(reader, nullptr);
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
        g_preadEnd = end;
        const bool read = reader->extractRawData(*raw);
        g_preadEnd = -1;
        EXPECT_EQ(read, end < 0);
        if (end < 0) {
            EXPECT_EQ(raw->size(), uint64_t(size));
        } else {
            const auto* plugin = dynamic_cast<CameraRawReader*>(reader->plugin());
            ASSERT_NE(plugin, nullptr);
            EXPECT_EQ(plugin->errorText(),
                      QStringLiteral("'shrinking.nef' cannot be read: the file could not be read in full"));
        }
    }
}

// A buffer that shares its strips with another pointer keeps them (a fresh allocation leaves a
// shared buffer as it is): where they hold less than the file, the read fails with the reason,
// a small file read at once and a large one in parts alike, and never runs on.
TEST_F(CameraRawReaders, ABufferThatHoldsLessThanTheFileFailsTheRead)
{
    const QByteArray small = tiffOf(nikonD3());
    QByteArray large = small;
    large.append(QByteArray(int((qint64(16) << 20) + 4099 - large.size()), '\x5a'));
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"read at once", small}, {"read in parts", large}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CameraReader> reader = open(writeFile(dir.filePath("held.nef"), c.bytes));
        ASSERT_NE(reader, nullptr);
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> held(createNewUint8Buffer());
        held->allocate(100, -1);
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(held->clonedPtr());
        EXPECT_FALSE(reader->extractRawData(*raw));
        const auto* plugin = dynamic_cast<CameraRawReader*>(reader->plugin());
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(plugin->errorText(), QStringLiteral("'held.nef' cannot be read: the file could not be read in full"));
    }
}

TEST_F(CameraRawReaders, ACancelledDecodeReleasesTheSamples)
{
    RawFile f = nikonD3();
    f.height = 300; // the first poll is at row 255
    std::unique_ptr<CameraReader> reader = open(writeFile(dir.filePath("tall.nef"), tiffOf(f)));
    ASSERT_NE(reader, nullptr);
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    ASSERT_TRUE(reader->extractRawData(*raw));
    // The engine polls once before the reader: a source that cancels from its second poll on.
    class Later : public ICancellationSource
    {
    public:
        void throwIfCancelled(QString f, int l) const override
        {
            if (++calls > 1)
                throw BError(QStringLiteral("decompressRawData cancelled"), IBError::Cancelled, f, l);
        }
        bool isCancelled() const override { return calls > 1; }
        mutable int calls = 0;
    } later;
    EXPECT_THROW(reader->decompressRawData(*out, *raw, nullptr, later), IBError);
    EXPECT_EQ(later.calls, 2);
    EXPECT_EQ(out->size(), 0u);

    // A picture of fewer rows than the poll interval is never polled by the reader.
    std::unique_ptr<CameraReader> small = open(writeFile(dir.filePath("small.nef"), tiffOf(nikonD3())));
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw2(createNewUint8Buffer());
    ASSERT_TRUE(small->extractRawData(*raw2));
    Later once;
    EXPECT_TRUE(small->decompressRawData(*out, *raw2, nullptr, once));
    EXPECT_EQ(once.calls, 1);
}

TEST_F(CameraRawReaders, AFileEmptiedAfterOpeningIsNotReadAsRawData)
{
    // Opened and read as a Nikon file, then emptied on disk before its bytes are taken.
    const QString path = writeFile(dir.filePath("emptied.nef"), tiffOf(nikonD3()));
    std::unique_ptr<CameraReader> reader = open(path);
    ASSERT_NE(reader, nullptr);
    QFile f(path);
    ASSERT_TRUE(f.resize(0));
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    EXPECT_FALSE(reader->extractRawData(*raw));
    EXPECT_EQ(raw->size(), 0u);
}

TEST_F(CameraRawReaders, TheExifDirectoryIsCheckedLikeTheFirst)
{
    // The first directory points at an EXIF directory whose one entry (an exposure time, 8
    // bytes) lies past the file's end: refused before LibRaw reads anything.
    static const unsigned char kExifEntryOutside[] = {
        0x49, 0x49, 0x2a, 0x00, 0x08, 0x00, 0x00, 0x00,                   // header, directory at 8
        0x01, 0x00, 0x69, 0x87, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1a, 0x00, 0x00, 0x00, // EXIF at 26
        0x00, 0x00, 0x00, 0x00,                                           // no next directory
        0x01, 0x00, 0x9a, 0x82, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, // at 4096
        0x00, 0x00, 0x00, 0x00};
    unsigned char bytes[sizeof kExifEntryOutside];
    std::copy(kExifEntryOutside, kExifEntryOutside + sizeof kExifEntryOutside, bytes);
    LibRawSource source;
    EXPECT_FALSE(source.openMemory(bytes, sizeof bytes));
    EXPECT_EQ(source.failure(), LibRawSource::Failure::Damaged);
    EXPECT_EQ(source.error(), QStringLiteral("its directory entry for tag 33434 points outside the file"));
}

TEST_F(CameraRawReaders, AnUnlistedModelReadsThroughTheGenericRow)
{
    RawFile f = nikonD3();
    f.model = "NIKON D850"; // LibRaw knows it; the Nikon table does not
    std::unique_ptr<CameraReader> reader = open(writeFile(dir.filePath("d3x.nef"), tiffOf(f)));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->cameraType(), QStringLiteral("kGenericRaw"));
    EXPECT_EQ(reader->rawWidth(), 64);
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    ASSERT_TRUE(reader->extractRawData(*raw));
    EXPECT_TRUE(reader->decompressRawData(*out, *raw, nullptr, Never()));

    // A Canon file named as a Nikon one finds no Nikon reader at all.
    RawFile canon = nikonD3();
    canon.make = "Canon";
    canon.model = "Canon EOS 5D Mark II";
    EXPECT_EQ(open(writeFile(dir.filePath("canon.nef"), tiffOf(canon))), nullptr);
}

// A Canon CRW without its ".THM" side file: the names come from its own heap as the camera wrote
// them, so the camera's table row reads it, and the shot's figures from the heap through LibRaw.
TEST_F(CameraRawReaders, ACrwWithoutItsSideFileTakesItsExifFromItsHeap)
{
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 96;
    o.height = 64;
    CameraRawFixture::Result r;
    const QString path = dir.filePath(QStringLiteral("IMG_0001.CRW"));
    ASSERT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
    ASSERT_FALSE(QFile::exists(dir.filePath(QStringLiteral("IMG_0001.THM"))));

    std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(dynamic_cast<CRWReader*>(reader->plugin()), nullptr);
    EXPECT_EQ(reader->descriptor().modelName(), QStringLiteral("Canon EOS D30"));
    EXPECT_EQ(reader->cameraType(), QStringLiteral("CANOND30"));
    ExifList list;
    CameraImageExifList wrapper(&list, false);
    ASSERT_TRUE(reader->readExif(wrapper));
    bool found = false;
    EXPECT_EQ(QString(list.getString(ExifId::kMake, 0, found)), QStringLiteral("Canon"));
    EXPECT_EQ(QString(list.getString(ExifId::kModel, 0, found)), QStringLiteral("Canon EOS D30"));
    EXPECT_EQ(list.getInt(ExifId::kIso, 0, found), 200);
    EXPECT_TRUE(found);
    EXPECT_NEAR(list.getDouble(ExifId::kExposeuretime, 0, found), 1.0 / 128, 1e-6);
    EXPECT_FALSE(list.contains(int(ExifId::kShutter), 0)) << "seconds are no APEX value";
    EXPECT_NEAR(list.getDouble(ExifId::kFnumber, 0, found), 5.657, 1e-3);
    EXPECT_NEAR(list.getDouble(ExifId::kFocallength, 0, found), 35, 1e-6);
    EXPECT_EQ(QString(list.getString(ExifId::kDatetime, 0, found)), QStringLiteral("2001:09:09 01:46:40"));
    reader->parseMaker(&wrapper);
    reader->setupFromExif(&wrapper);
    EXPECT_EQ(reader->rawClipRect(), QRect(0, 0, 96, 64));
}

// A camera that declares crop margins (as a camera module may) has its CRW clipped to them once
// the EXIF is read, with its side file or without; one that declares none keeps LibRaw's area.
TEST_F(CameraRawReaders, ACrwsClipIsTheCamerasDeclaredMarginsAfterItsExif)
{
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 96;
    o.height = 64;
    CameraRawFixture::Result r;
    const struct
    {
        const char* name;
        bool sideFile;
        int margins[4]; // left, top, right, bottom
        QRect clip;
    } cases[] = {
        // Margins count from the raw area's edges: 104 x 64 (LibRaw's rows are 8 samples wider
        // than the picture).
        {"declared, no side file", false, {2, 4, 6, 8}, QRect(QPoint(2, 4), QPoint(97, 55))},
        {"declared, with a side file", true, {2, 4, 6, 8}, QRect(QPoint(2, 4), QPoint(97, 55))},
        {"none declared", false, {-1, -1, -1, -1}, QRect(0, 0, 96, 64)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = QStringLiteral("IMG_%1").arg(QString::number(100 + n++));
        const QString path = dir.filePath(base + QStringLiteral(".CRW"));
        ASSERT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
        if (c.sideFile) {
            TIFF* tif = TIFFOpen(QFile::encodeName(dir.filePath(base + QStringLiteral(".THM"))).constData(), "w");
            ASSERT_NE(tif, nullptr);
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tif, TIFFTAG_MAKE, "Canon");
            TIFFSetField(tif, TIFFTAG_MODEL, "Canon EOS D30");
            unsigned char row[2] = {1, 2};
            TIFFWriteScanline(tif, row, 0, 0);
            TIFFClose(tif);
        }
        // The reader the registry makes, over a copy of its camera with the margins declared.
        std::unique_ptr<CameraReader> chosen(CameraReaderFactory::createCameraReaderForFile(BString(path)));
        ASSERT_NE(chosen, nullptr);
        CameraDescriptor* camera = chosen->descriptor().clone();
        camera->setCropLeft(c.margins[0]);
        camera->setCropTop(c.margins[1]);
        camera->setCropRight(c.margins[2]);
        camera->setCropBottom(c.margins[3]);
        CameraReader reader(chosen->group(), camera, BString(path));
        reader.setPlugin(camera->createPlugin(&reader, chosen->group()->makerUpper(), QString()), false);
        ASSERT_NE(dynamic_cast<CRWReader*>(reader.plugin()), nullptr);
        ExifList list;
        CameraImageExifList wrapper(&list, false);
        ASSERT_TRUE(reader.readExif(wrapper));
        EXPECT_EQ(QSize(reader.rawWidth(), reader.rawHeight()), QSize(104, 64));
        EXPECT_EQ(reader.rawClipRect(), c.clip);
        EXPECT_EQ(reader.getMipSize(0), c.clip.size());
    }
}

// Each of the shot's figures goes into the EXIF list as a number and as the rational text the
// catalogue keeps: a time within a thousandth of a whole fraction of a second as "1/N", any
// other figure to four decimals, reduced; a figure no camera gives (a damaged header's) not at
// all. The CRW's exposure record holds the time as an APEX value, replaced here by each case's.
TEST_F(CameraRawReaders, EachFigureGoesInAsANumberAndAsItsRationalText)
{
    CameraRawFixture::Options o = smallraws::options();
    CameraRawFixture::Result r;
    const QString whole = dir.filePath(QStringLiteral("figures.crw"));
    ASSERT_TRUE(CameraRawFixture::write(whole, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QByteArray exposure = CameraRawFixture::crw::u32s({0, CameraRawFixture::crw::floatBits(7.0f), CameraRawFixture::crw::floatBits(5.0f)});
    const int at = bytes.indexOf(exposure);
    ASSERT_GT(at, 0);
    ASSERT_EQ(bytes.indexOf(exposure, at + 1), -1);
    struct Case
    {
        const char* name;
        double seconds;
        const char* text; // null: left out
    };
    const Case cases[] = {
        {"1/128 s", 1.0 / 128, "1/128"},
        {"a third of a second, less a thousandth", 1 / (3 * 1.0009), "1/3"},
        {"a third of a second, less more than a thousandth", 1 / (3 * 1.0011), "333/1000"},
        {"a third of a second, more than a thousandth longer", 1 / (3 * 0.9989), "3337/10000"},
        {"half a second", 0.5, "1/2"},
        {"one second", 1, "1/1"},
        {"a second, less a ten-thousandth", 0.9999, "1/1"},
        {"a second, less more than a thousandth", 0.9985, "1997/2000"},
        {"two seconds", 2, "2/1"},
        {"two minutes and a half", 150, "150/1"},
        {"1/524288 s", std::ldexp(1.0, -19), "1/524288"},
        {"below a millionth of a second", std::ldexp(1.0, -20), nullptr},
        {"97 days", std::ldexp(1.0, 23), "8388608/1"},
        {"194 days", std::ldexp(1.0, 24), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray changed = bytes;
        changed.replace(at, exposure.size(),
                        CameraRawFixture::crw::u32s({0, CameraRawFixture::crw::floatBits(float(-std::log2(c.seconds))),
                                                     CameraRawFixture::crw::floatBits(5.0f)}));
        const QString path = writeFile(dir.filePath(QStringLiteral("IMG_0002.CRW")), changed);
        std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
        ASSERT_NE(reader, nullptr);
        ExifList list;
        CameraImageExifList wrapper(&list, false);
        ASSERT_TRUE(reader->readExif(wrapper));
        bool found = false;
        if (!c.text) {
            EXPECT_FALSE(list.contains(ExifId::kExposeuretime, 0));
            EXPECT_FALSE(list.contains(ExifId::kExposeuretimerat, 0));
        } else {
            EXPECT_NEAR(list.getDouble(ExifId::kExposeuretime, 0, found), c.seconds, c.seconds * 1e-6);
            EXPECT_TRUE(found);
            EXPECT_EQ(QString(list.getString(ExifId::kExposeuretimerat, 0, found)), QLatin1String(c.text));
            EXPECT_TRUE(found);
        }
        // f/5.657 (APEX 5) to four decimals, and 35 mm: whole figures reduce to N/1.
        EXPECT_EQ(QString(list.getString(ExifId::kFnumberrat, 0, found)), QStringLiteral("56569/10000"));
        EXPECT_EQ(QString(list.getString(ExifId::kFocallengthrat, 0, found)), QStringLiteral("35/1"));
    }
}

// The EXIF white-balance mode of a raw read through LibRaw: 0 (auto) where the camera chose its
// white itself; none where it was set to one (its figures say which).
TEST_F(CameraRawReaders, TheWhiteBalanceModeSaysWhetherTheCameraChoseItsWhite)
{
    for (const bool chose : {true, false}) {
        SCOPED_TRACE(chose ? "the camera chose" : "set on the camera");
        CameraRawFixture::Options o;
        o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
        o.width = 96;
        o.height = 64;
        o.cameraChoseWhite = chose;
        CameraRawFixture::Result r;
        const QString path = dir.filePath(chose ? QStringLiteral("IMG_0003.CRW") : QStringLiteral("IMG_0004.CRW"));
        ASSERT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
        std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
        ASSERT_NE(reader, nullptr);
        ExifList list;
        CameraImageExifList wrapper(&list, false);
        ASSERT_TRUE(reader->readExif(wrapper));
        ASSERT_EQ(list.contains(int(ExifId::kWbmode), 0), chose);
        if (chose) {
            bool found = false;
            EXPECT_EQ(list.getInt(ExifId::kWbmode, 0, found), 0);
            EXPECT_TRUE(found);
        }
    }
}

// What the catalogue keeps of a CRW's EXIF (the list as its packet stores it, read back): the
// shot's exposure time in seconds, f-number and focal length as LibRaw read them from the heap.
TEST_F(CameraRawReaders, ACrwKeepsItsShotFiguresInTheCatalogue)
{
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 96;
    o.height = 64;
    CameraRawFixture::Result r;
    const QString path = dir.filePath(QStringLiteral("IMG_0002.CRW"));
    ASSERT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
    std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
    ASSERT_NE(reader, nullptr);
    ExifList list;
    CameraImageExifList wrapper(&list, false);
    ASSERT_TRUE(reader->readExif(wrapper));
    XQString packet;
    ASSERT_TRUE(list.encodeXMP(packet));
    ExifList kept;
    ASSERT_TRUE(kept.decodeXMP(packet));
    bool found = false;
    EXPECT_NEAR(kept.getDouble(ExifId::kExposeuretime, 0, found), 1.0 / 128, 1e-6);
    EXPECT_TRUE(found) << "exposure time";
    EXPECT_NEAR(kept.getDouble(ExifId::kFnumber, 0, found), 5.657, 1e-3);
    EXPECT_TRUE(found) << "f-number";
    EXPECT_NEAR(kept.getDouble(ExifId::kFocallength, 0, found), 35, 1e-6);
    EXPECT_TRUE(found) << "focal length";
    // The packet keeps no dates (of any file): the version takes its date from the list read,
    // the shot's date as a camera's TIFF directory gives it.
    EXPECT_EQ(QString(list.getString(ExifId::kOriginaldatetime, 0, found)), QStringLiteral("2001:09:09 01:46:40"));
    EXPECT_TRUE(found) << "date";
}

// A D30 shot under a warm lamp whose camera chose its white: LibRaw's mark, daylight until the
// camera's picture is measured, then the white that picture shows (daylight's gains over the
// lamp's). A white the camera was set to stays the file's; a picture that is no rendering of the
// shot (turned, cut otherwise, clipped, black) is not measured.
TEST_F(CameraRawReaders, ACameraThatChoseItsWhiteTakesItFromItsPicture)
{
    const double lamp[3] = {1.7, 1, 0.5};
    auto crw = [&](const QString& name, bool chose, const QImage& photo, double exposure = 0.5) {
        CameraRawFixture::Options o;
        o.photo = photo;
        o.width = 160;
        o.height = 96;
        o.exposure = exposure;
        o.cameraChoseWhite = chose;
        std::copy(lamp, lamp + 3, o.light);
        CameraRawFixture::Result r;
        const QString path = dir.filePath(name);
        EXPECT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
        return std::make_pair(path, r);
    };
    const QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    ASSERT_FALSE(photo.isNull());

    const auto chose = crw(QStringLiteral("auto.crw"), true, photo);
    LibRawSource source;
    ASSERT_TRUE(source.openFile(chose.first)) << source.error().toStdString();
    EXPECT_TRUE(source.info().cameraChoseWhite);
    EXPECT_EQ(source.info().whiteSource, CameraRawInfo::White::Daylight);
    const double daylight[3] = {source.info().asShot[0], 1, source.info().asShot[2]};
    ASSERT_TRUE(source.takeWhiteFromCameraPicture());
    EXPECT_EQ(source.info().whiteSource, CameraRawInfo::White::CameraPicture);
    EXPECT_NEAR(source.info().asShot[0], daylight[0] / lamp[0], 0.03 * daylight[0] / lamp[0]);
    EXPECT_DOUBLE_EQ(source.info().asShot[1], 1);
    EXPECT_NEAR(source.info().asShot[2], daylight[2] / lamp[2], 0.03 * daylight[2] / lamp[2]);

    // Over-exposed, the lamp's red clips on the sensor: the places it clipped are not measured.
    const auto bright = crw(QStringLiteral("bright.crw"), true, photo, 1.0);
    LibRawSource over;
    ASSERT_TRUE(over.openFile(bright.first));
    ASSERT_TRUE(over.takeWhiteFromCameraPicture());
    EXPECT_NEAR(over.info().asShot[0], daylight[0] / lamp[0], 0.05 * daylight[0] / lamp[0]);
    EXPECT_NEAR(over.info().asShot[2], daylight[2] / lamp[2], 0.05 * daylight[2] / lamp[2]);

    const auto preset = crw(QStringLiteral("preset.crw"), false, photo);
    LibRawSource set;
    ASSERT_TRUE(set.openFile(preset.first));
    EXPECT_FALSE(set.info().cameraChoseWhite);
    EXPECT_EQ(set.info().whiteSource, CameraRawInfo::White::AsShot);
    const double asShot = set.info().asShot[0];
    EXPECT_FALSE(set.takeWhiteFromCameraPicture());
    EXPECT_DOUBLE_EQ(set.info().asShot[0], asShot);

    // The measure itself, over the shot's own samples (unpacked for the measure) and pictures
    // that are no rendering of it.
    ASSERT_NE(source.samples(), nullptr);
    const QImage own = photo.copy(0, 0, 160, 96).scaled(80, 48);
    double m[3];
    EXPECT_TRUE(LibRawSource::whiteOfPicture(source.samples(), source.pitch(), source.info(), own, m));
    QImage white(80, 48, QImage::Format_RGB888);
    white.fill(Qt::white);
    QImage black(80, 48, QImage::Format_RGB888);
    black.fill(Qt::black);
    QImage nearlyClipped = white;
    for (int x = 0; x < 80; x += 10)
        nearlyClipped.setPixel(x, 20, qRgb(120, 110, 100));
    const struct {
        const char* name;
        QImage picture;
    } refused[] = {
        {"turned", own.transformed(QTransform().rotate(90))},
        {"cut to another framing", own.copy(0, 0, 60, 48)},
        {"clipped", white},
        {"black", black},
        {"clipped but for a few places", nearlyClipped},
        {"empty", QImage()},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(LibRawSource::whiteOfPicture(source.samples(), source.pitch(), source.info(), c.picture, m))
            << c.name;

    EXPECT_FALSE(LibRawSource::whiteOfPicture(nullptr, 0, source.info(), own, m)) << "no samples";

    // A matrix under which the picture's colour comes out below zero in every camera channel
    // (each of its rows takes sRGB's white to a positive value, green to a negative one): the
    // balanced values say nothing, however their ratios come out.
    const double srgbToXyz[3][3] = {{0.412453, 0.357580, 0.180423},
                                    {0.212671, 0.715160, 0.072169},
                                    {0.019334, 0.119193, 0.950227}};
    const double row[3] = {1.0, -0.5, 0.5}; // camera values of sRGB's red, green and blue
    double inv[3][3];
    const auto& a = srgbToXyz;
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            inv[i][j] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
        }
    CameraRawInfo negative = source.info();
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            negative.colorMatrix[i * 3 + k] = row[0] * inv[0][k] + row[1] * inv[1][k] + row[2] * inv[2][k];
    QImage green(80, 48, QImage::Format_RGB888);
    green.fill(qRgb(6, 249, 6));
    EXPECT_FALSE(LibRawSource::whiteOfPicture(source.samples(), source.pitch(), negative, green, m))
        << "every balanced value below zero";
    // The same picture under the shot's own matrix is measured: it is the matrix that refuses it.
    EXPECT_TRUE(LibRawSource::whiteOfPicture(source.samples(), source.pitch(), source.info(), green, m));
}

// A camera's embedded picture that is damaged, by any finding of the suite's JPEG rule, or that is
// no rendering of this shot (another photograph framed alike, the shot turned over) shows no white
// of the shot: daylight stays, and the as-shot white with it. Its own picture is taken.
TEST_F(CameraRawReaders, ACameraPictureDamagedOrOfAnotherShotLeavesDaylight)
{
    const QImage photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png")).convertToFormat(QImage::Format_RGB888);
    const QImage coffee = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png")).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(photo.isNull());
    ASSERT_FALSE(coffee.isNull());
    const QImage shot = photo.copy(0, 0, 160, 96).scaled(80, 48);
    const QByteArray own = DngFixture::jpegOf(shot);
    // The scan's data: after its header, up to the end marker.
    const int sos = own.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(sos, 0);
    const int scan = sos + 2 + (uchar(own[sos + 2]) << 8 | uchar(own[sos + 3])), scanBytes = own.size() - 2 - scan;
    ASSERT_GT(scanBytes, 64);
    // Damage near the end leaves a decoder that does not say so a picture of the scene all but
    // its last rows: only the rule tells it apart.
    const int late = own.size() - 2 - 24;
    ASSERT_GT(late, scan + scanBytes / 2);
    QByteArray badCode = own;
    badCode.replace(late, 6, QByteArray("\xFF\x00\xFF\x00\xFF\x00", 6)); // ones: no code of the tables
    const struct
    {
        const char* name;
        QByteArray picture;
        bool taken;
    } cases[] = {
        {"its own", own, true},
        {"cut a few bytes short", own.left(own.size() - 12), false},
        {"cut in half", own.left(own.size() / 2), false},
        {"its scan ending early", own.left(late) + QByteArray("\xFF\xD9", 2), false},
        {"a code its tables do not have", badCode, false},
        {"no image after its start marker", QByteArray("\xFF\xD8", 2) + QByteArray(600, '\0'), false},
        {"another photograph framed alike", DngFixture::jpegOf(coffee.scaled(80, 48)), false},
        {"the shot turned over", DngFixture::jpegOf(shot.mirrored(true, true)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRawFixture::Options o;
        o.photo = photo;
        o.width = 160;
        o.height = 96;
        o.exposure = 0.5;
        o.cameraChoseWhite = true;
        o.light[0] = 1.7; // a warm lamp
        o.light[2] = 0.5;
        o.previewJpeg = c.picture;
        CameraRawFixture::Result r;
        const QString path = dir.filePath(QStringLiteral("lamp.crw"));
        ASSERT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
        LibRawSource source;
        ASSERT_TRUE(source.openFile(path)) << source.error().toStdString();
        ASSERT_EQ(source.info().previewLength, c.picture.size());
        const double daylight[3] = {source.info().asShot[0], 1, source.info().asShot[2]};
        EXPECT_EQ(source.takeWhiteFromCameraPicture(), c.taken);
        EXPECT_EQ(source.info().whiteSource,
                  c.taken ? CameraRawInfo::White::CameraPicture : CameraRawInfo::White::Daylight);
        if (c.taken) {
            EXPECT_NEAR(source.info().asShot[0], daylight[0] / 1.7, 0.03 * daylight[0] / 1.7);
        } else {
            EXPECT_DOUBLE_EQ(source.info().asShot[0], daylight[0]);
            EXPECT_DOUBLE_EQ(source.info().asShot[2], daylight[2]);
        }
    }
}

// The agreement of a picture's scene with the shot's: its own rendering agrees, under any tone
// curve, down to 8 columns and rows; another photograph, the shot turned over, a flat picture or
// one of fewer columns or rows do not.
TEST_F(CameraRawReaders, OnlyAPictureOfTheShotsSceneAgreesWithIt)
{
    const QImage photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png")).convertToFormat(QImage::Format_RGB888);
    CameraRawFixture::Options o;
    o.photo = photo;
    o.width = 160;
    o.height = 96;
    o.preview = false;
    CameraRawFixture::Result r;
    const QString path = dir.filePath(QStringLiteral("shot.crw"));
    ASSERT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
    LibRawSource source;
    ASSERT_TRUE(source.openFile(path) && source.unpack()) << source.error().toStdString();
    const QImage shot = photo.copy(0, 0, 160, 96).scaled(80, 48);
    QImage curved = shot;
    for (int y = 0; y < curved.height(); ++y) {
        uchar* p = curved.scanLine(y);
        for (int i = 0; i < curved.width() * 3; ++i)
            p[i] = uchar(std::lround(255 * std::pow(p[i] / 255.0, 0.6)));
    }
    QImage flat(80, 48, QImage::Format_RGB888);
    flat.fill(qRgb(120, 120, 120));
    const struct
    {
        const char* name;
        QImage picture;
        bool agrees;
    } cases[] = {
        {"its own", shot, true},
        {"its own under another tone curve", curved, true},
        {"its own at a quarter", photo.copy(0, 0, 160, 96).scaled(40, 24), true},
        // too few columns or rows to judge a scene by: no agreement, however like it
        {"its own in 7 columns", photo.copy(0, 0, 160, 96).scaled(7, 48), false},
        {"its own in 7 rows", photo.copy(0, 0, 160, 96).scaled(80, 7), false},
        {"its own in 8 columns and rows", photo.copy(0, 0, 160, 96).scaled(8, 8), true},
        {"another photograph", QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png")).scaled(80, 48), false},
        {"the shot turned over", shot.mirrored(true, true), false},
        {"the shot mirrored", shot.mirrored(true, false), false},
        {"a flat picture", flat, false},
    };
    for (const auto& c : cases) {
        double agreement = 0;
        EXPECT_EQ(LibRawSource::pictureShowsShot(source.samples(), source.pitch(), source.info(), c.picture, &agreement),
                  c.agrees)
            << c.name << ": " << agreement;
    }
}

// sRGB's matrix from XYZ, a row for each of sRGB's channels.
const double kXyzToSrgb[3][3] = {{3.240479, -1.537150, -0.498535}, {-0.969256, 1.875992, 0.041556},
                                 {0.055648, -0.204043, 1.057311}};

// A picture of 32 x 32 samples, red at even rows and columns, every channel's black 100 and its
// white 4000 above it.
CameraRawInfo squarePictureInfo()
{
    CameraRawInfo info;
    info.rawWidth = 32;
    info.rawHeight = 32;
    info.crop = QRect(0, 0, 32, 32);
    info.grx = 1, info.gry = 0;
    std::fill(std::begin(info.black), std::end(info.black), 100u);
    info.white = 4100;
    return info;
}

// The measure subtracts each channel's own black from its samples, and passes over a place where
// a sample reaches 95 % of the range above the channels' mean black. A neutral picture under a
// matrix taking sRGB to the camera's channels unchanged: the multipliers are green's mean over
// red's and over blue's, above their blacks.
TEST(CameraPictureWhite, EachChannelsBlackIsSubtractedAndNearClipPlacesPassedOver)
{
    CameraRawInfo info;
    info.rawWidth = 32;
    info.rawHeight = 32;
    info.crop = QRect(0, 0, 32, 32);
    info.grx = 1, info.gry = 0; // red at even rows and columns
    info.colorMatrix = QVector<double>(&kXyzToSrgb[0][0], &kXyzToSrgb[0][0] + 9);
    const unsigned blacks[4] = {100, 200, 300, 400};
    std::copy(blacks, blacks + 4, info.black);
    info.white = 1250; // 1000 above the mean black: samples reaching 950 above their black are clipped
    QImage grey(8, 8, QImage::Format_RGB888);
    grey.fill(qRgb(128, 128, 128));
    const struct
    {
        const char* name;
        double above[4]; // each channel's samples above its black
        bool measured;
        double red, blue;
        int clippedPlaces = 0; // columns of the picture whose places hold one sample at the clip
    } cases[] = {
        {"unequal channels", {100, 200, 200, 400}, true, 2.0, 0.5},
        {"greens apart", {300, 100, 300, 150}, true, 200.0 / 300, 200.0 / 150},
        {"blue a level below the clip", {400, 400, 400, 949}, true, 1.0, 400.0 / 949},
        {"blue at the clip", {400, 400, 400, 950}, false, 0, 0},
        {"red at the clip", {950, 400, 400, 400}, false, 0, 0},
        {"a green a level below the clip", {400, 949, 400, 400}, true, (949 + 400) / 2.0 / 400, (949 + 400) / 2.0 / 400},
        // One sample of a place at the clip passes the whole place over (its last, a blue):
        // every place, or the left half's, whose others then measure alone.
        {"one sample of every place at the clip", {400, 400, 400, 400}, false, 0, 0, 8},
        {"one sample of the left half's places at the clip", {400, 200, 200, 400}, true, 0.5, 0.5, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> samples(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int ch = info.channelAt(x, y);
                // the picture's pixels are 4 x 4 samples: the last of each
                const bool clip = x % 4 == 3 && y % 4 == 3 && x / 4 < c.clippedPlaces;
                samples[size_t(y * 32 + x)] = uint16_t(blacks[ch] + (clip ? 950 : c.above[ch]));
            }
        double m[3] = {0, 0, 0};
        ASSERT_EQ(LibRawSource::whiteOfPicture(samples.data(), 32, info, grey, m), c.measured);
        if (c.measured) {
            EXPECT_NEAR(m[0], c.red, 1e-9 * c.red);
            EXPECT_DOUBLE_EQ(m[1], 1.0);
            EXPECT_NEAR(m[2], c.blue, 1e-9 * c.blue);
        }
    }
}

// A white measured below zero in red or in blue (a matrix whose camera red or blue takes the
// picture's colour below zero, green staying above) is no white: the picture is not measured.
TEST(CameraPictureWhite, ARedOrBlueBelowZeroIsNoWhite)
{
    CameraRawInfo info = squarePictureInfo();
    std::vector<uint16_t> samples(32 * 32, uint16_t(500));
    QImage green(8, 8, QImage::Format_RGB888);
    green.fill(qRgb(6, 249, 6));
    const double identity[3] = {1, 0, 0}, below[3] = {1, -0.5, 0.5};
    const struct
    {
        const char* name;
        const double* red; // the camera's red and blue of sRGB's red, green and blue (green's is sRGB's)
        const double* blue;
        bool measured;
    } cases[] = {
        {"both above zero", identity, identity, true},
        {"red below zero", below, identity, false},
        {"blue below zero", identity, below, false},
        {"both below zero", below, below, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Camera rows over sRGB: the matrix from XYZ is each row through sRGB's matrix from XYZ.
        const double blueRow[3] = {c.blue[2], c.blue[1], c.blue[0]}; // blue's own colour first
        const double greenRow[3] = {0, 1, 0};
        const double* rows[3] = {c.red, greenRow, blueRow};
        info.colorMatrix = QVector<double>(9, 0.0);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    info.colorMatrix[i * 3 + k] += rows[i][l] * kXyzToSrgb[l][k];
        double m[3] = {0, 0, 0};
        ASSERT_EQ(LibRawSource::whiteOfPicture(samples.data(), 32, info, green, m), c.measured);
        if (c.measured) {
            EXPECT_GT(m[0], 0.0);
            EXPECT_GT(m[2], 0.0);
            EXPECT_DOUBLE_EQ(m[1], 1.0);
        }
    }
}

// What of a picture is measured: one framed as the shot (its sides' scales within 3 % of each
// other), at its places neither near clipped (a channel at 250 or more) nor near black (one at 5 or
// less), and only when at least a twentieth of its places are measured.
// Only the visible area is measured: the margins around the crop (here far brighter, though
// unclipped) never reach a place's sums, whatever the picture's scale, even where a place's
// samples would run past the crop's right or bottom edge.
TEST(CameraPictureWhite, TheMarginsAroundTheCropAreNeverMeasured)
{
    CameraRawInfo info;
    info.rawWidth = 40;
    info.rawHeight = 38;
    info.crop = QRect(4, 2, 32, 32); // margins of 4 left and right, 2 above, 4 below
    info.grx = 1, info.gry = 0;
    info.colorMatrix = QVector<double>(&kXyzToSrgb[0][0], &kXyzToSrgb[0][0] + 9);
    std::fill(std::begin(info.black), std::end(info.black), 100u);
    info.white = 1100; // clipped from 950 above black
    const double above[4] = {100, 200, 200, 400}; // multipliers 2 and 0.5
    std::vector<uint16_t> samples(size_t(info.rawWidth) * size_t(info.rawHeight));
    for (int y = 0; y < info.rawHeight; ++y)
        for (int x = 0; x < info.rawWidth; ++x)
            samples[size_t(y * info.rawWidth + x)] =
                uint16_t(100 + (info.crop.contains(x, y) ? above[info.channelAt(x, y)] : 900));
    for (int side : {32, 16, 11, 8}) {
        SCOPED_TRACE(side);
        QImage grey(side, side, QImage::Format_RGB888);
        grey.fill(qRgb(128, 128, 128));
        double m[3] = {0, 0, 0};
        ASSERT_TRUE(LibRawSource::whiteOfPicture(samples.data(), info.rawWidth, info, grey, m));
        EXPECT_NEAR(m[0], 2.0, 1e-9);
        EXPECT_DOUBLE_EQ(m[1], 1.0);
        EXPECT_NEAR(m[2], 0.5, 1e-9);
    }
}

// A source that has opened nothing, or whose opening failed, unpacks nothing: it says so, or
// keeps the opening's own failure and reason.
TEST(LibRawSourceOrder, NothingIsUnpackedWithoutAnOpenedFile)
{
    LibRawSource fresh;
    EXPECT_FALSE(fresh.unpack());
    EXPECT_EQ(fresh.failure(), LibRawSource::Failure::Damaged);
    EXPECT_EQ(fresh.error(), QStringLiteral("nothing was opened"));
    EXPECT_EQ(fresh.samples(), nullptr);
    EXPECT_EQ(fresh.pitch(), 0);
    EXPECT_FALSE(fresh.takeWhiteFromCameraPicture());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = dir.filePath(QStringLiteral("empty.nef"));
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const unsigned char noRaw[] = {0x49, 0x49, 0x2a, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const struct
    {
        const char* name;
        std::function<bool(LibRawSource&)> open;
        LibRawSource::Failure failure;
    } cases[] = {
        {"a missing file", [&](LibRawSource& s) { return s.openFile(dir.filePath(QStringLiteral("none.nef"))); },
         LibRawSource::Failure::CannotOpen},
        {"an empty file", [&](LibRawSource& s) { return s.openFile(empty); }, LibRawSource::Failure::Damaged},
        {"a TIFF without raw data", [&](LibRawSource& s) { return s.openMemory(noRaw, sizeof noRaw); },
         LibRawSource::Failure::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibRawSource source;
        ASSERT_FALSE(c.open(source));
        const LibRawSource::Failure failure = source.failure();
        const QString error = source.error();
        ASSERT_NE(failure, LibRawSource::Failure::None);
        if (c.failure != LibRawSource::Failure::None) {
            EXPECT_EQ(failure, c.failure);
        }
        ASSERT_FALSE(error.isEmpty());
        EXPECT_FALSE(source.unpack());
        EXPECT_EQ(source.failure(), failure);
        EXPECT_EQ(source.error(), error);
        EXPECT_EQ(source.samples(), nullptr);
    }
}

TEST(CameraPictureWhite, OnlyAPictureFramedAsTheShotIsMeasuredAtItsPlacesInRange)
{
    CameraRawInfo info;
    info.rawWidth = 200;
    info.rawHeight = 200;
    info.crop = QRect(0, 0, 200, 200);
    info.grx = 1, info.gry = 0;
    info.colorMatrix = QVector<double>(&kXyzToSrgb[0][0], &kXyzToSrgb[0][0] + 9);
    std::fill(std::begin(info.black), std::end(info.black), 100u);
    info.white = 4100;
    // Red 400 above black, greens 800, blue 200: multipliers 2 and 4 where measured.
    std::vector<uint16_t> samples(200 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const int ch = info.channelAt(x, y);
            samples[size_t(y * 200 + x)] = uint16_t(100 + (ch == 0 ? 400 : ch == 3 ? 200 : 800));
        }
    // A grey picture of `w` x `h` whose first `usable` places (row by row) are `grey`, the rest white.
    auto picture = [](int w, int h, int usable, QRgb grey) {
        QImage p(w, h, QImage::Format_RGB888);
        p.fill(Qt::white);
        for (int i = 0; i < usable; ++i)
            p.setPixel(i % w, i / w, grey);
        return p;
    };
    const QRgb mid = qRgb(128, 128, 128);
    const struct
    {
        const char* name;
        QImage picture;
        bool measured;
    } cases[] = {
        {"framed as the shot", picture(100, 100, 10000, mid), true},
        {"sides 2 % apart", picture(100, 98, 9800, mid), true},
        {"sides 4 % apart", picture(100, 96, 9600, mid), false},
        {"sides 4 % apart the other way", picture(96, 100, 9600, mid), false},
        {"a twentieth measured", picture(40, 40, 80, mid), true},
        {"one place short of a twentieth", picture(40, 40, 79, mid), false},
        {"a channel at 249", picture(40, 40, 1600, qRgb(249, 128, 128)), true},
        {"a channel at 250", picture(40, 40, 1600, qRgb(128, 250, 128)), false},
        {"a channel at 6", picture(40, 40, 1600, qRgb(128, 128, 6)), true},
        {"a channel at 5", picture(40, 40, 1600, qRgb(5, 128, 128)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double m[3] = {0, 0, 0};
        ASSERT_EQ(LibRawSource::whiteOfPicture(samples.data(), 200, info, c.picture, m), c.measured);
        if (c.measured && qGray(c.picture.pixel(0, 0)) == 128) {
            EXPECT_NEAR(m[0], 2.0, 1e-9);
            EXPECT_NEAR(m[2], 4.0, 1e-9);
        }
    }
}

// A white its picture shows more than four times from daylight's, in red or in blue, either way,
// is no rendering of the shot: daylight stays. Within four times it is taken.
TEST_F(CameraRawReaders, ACameraPicturesWhiteFarFromDaylightIsNotTaken)
{
    const QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    ASSERT_FALSE(photo.isNull());
    const struct
    {
        double lamp[3];
        bool taken;
    } cases[] = {
        {{5.5, 1, 1}, false}, {{0.18, 1, 1}, false}, {{1, 1, 5.5}, false}, {{1, 1, 0.18}, false},
        {{3.3, 1, 1}, true},  {{0.3, 1, 1}, true},   {{1, 1, 3.3}, true},  {{1, 1, 0.3}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "lamp " << c.lamp[0] << " " << c.lamp[1] << " " << c.lamp[2]);
        CameraRawFixture::Options o;
        o.photo = photo;
        o.width = 160;
        o.height = 96;
        o.exposure = 0.15;
        o.cameraChoseWhite = true;
        std::copy(c.lamp, c.lamp + 3, o.light);
        CameraRawFixture::Result r;
        const QString path = dir.filePath(QStringLiteral("lamp.crw"));
        ASSERT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
        LibRawSource source;
        ASSERT_TRUE(source.openFile(path)) << source.error().toStdString();
        ASSERT_EQ(source.info().whiteSource, CameraRawInfo::White::Daylight);
        const double daylight[3] = {source.info().asShot[0], 1, source.info().asShot[2]};
        EXPECT_EQ(source.takeWhiteFromCameraPicture(), c.taken);
        if (c.taken) {
            EXPECT_EQ(source.info().whiteSource, CameraRawInfo::White::CameraPicture);
            EXPECT_NEAR(source.info().asShot[0], daylight[0] / c.lamp[0], 0.05 * daylight[0] / c.lamp[0]);
            EXPECT_NEAR(source.info().asShot[2], daylight[2] / c.lamp[2], 0.05 * daylight[2] / c.lamp[2]);
        } else {
            EXPECT_EQ(source.info().whiteSource, CameraRawInfo::White::Daylight);
            EXPECT_DOUBLE_EQ(source.info().asShot[0], daylight[0]);
            EXPECT_DOUBLE_EQ(source.info().asShot[2], daylight[2]);
        }
    }
}

// A camera that chose its white itself is loaded with the white its own picture shows, also when
// the file was identified before without it (as the reader's choice, or an import, identifies).
TEST_F(CameraRawReaders, ALoadTakesThePicturesWhiteAfterAnIdentificationWithoutIt)
{
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    ASSERT_FALSE(o.photo.isNull());
    o.width = 160;
    o.height = 96;
    o.exposure = 0.15;
    o.cameraChoseWhite = true;
    o.light[0] = 1.6;
    o.light[2] = 0.6;
    for (const bool identifiedFirst : {false, true}) {
        SCOPED_TRACE(identifiedFirst ? "identified first" : "opened at once");
        CameraRawFixture::Result r;
        const QString path = dir.filePath(identifiedFirst ? QStringLiteral("first.crw") : QStringLiteral("once.crw"));
        ASSERT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
        LibRawSource source;
        ASSERT_TRUE(source.openFile(path)) << source.error().toStdString();
        const double daylight[2] = {source.info().asShot[0], source.info().asShot[2]};
        ASSERT_TRUE(source.takeWhiteFromCameraPicture());
        const double pictures[2] = {source.info().asShot[0], source.info().asShot[2]};
        ASSERT_GT(std::fabs(pictures[0] / daylight[0] - 1), 0.2) << "the picture's white is not told from daylight's";
        if (identifiedFirst) {
            CameraRawInfo info;
            ASSERT_TRUE(CameraRawRoute::identify(path, info));
            ASSERT_NE(info.whiteSource, CameraRawInfo::White::CameraPicture);
        }
        std::unique_ptr<CameraReader> reader = open(path);
        ASSERT_NE(reader, nullptr);
        float red = 0, green = 0, blue = 0;
        ASSERT_EQ(reader->plugin()->getOWB(red, green, blue), 1);
        ASSERT_GT(green, 0.0f);
        EXPECT_NEAR(red / green, pictures[0], 1e-4 * pictures[0]);
        EXPECT_NEAR(blue / green, pictures[1], 1e-4 * pictures[1]);
    }
}

// A reader's loading keeps what it identified, with the white it took: naming the white afterwards
// (as the catalogue does) reads the file no more, for a file with the camera's as-shot figures and
// for a camera that chose its white (whose kept figures are the ones taken from its picture).
TEST_F(CameraRawReaders, AFileLoadedIsNotReadAgainToNameItsWhite)
{
    auto bytesRead = [] {
        QFile io(QStringLiteral("/proc/self/io"));
        if (!io.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray& line : io.readAll().split('\n'))
            if (line.startsWith("rchar:"))
                return line.mid(6).trimmed().toLongLong();
        return qint64(-1);
    };
    const struct {
        CameraRawFixture::Family family;
        bool cameraChoseWhite;
        const char* white;
    } cases[] = {
        {CameraRawFixture::Family::Nef, false, "as shot"},
        {CameraRawFixture::Family::Crw, true, "the camera's own, as its embedded picture shows it"},
    };
    for (const auto& c : cases) {
        const CameraRawFixture::Camera& cam = *CameraRawFixture::camera(c.family);
        SCOPED_TRACE(cam.extension);
        CameraRawFixture::Options o;
        o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
        o.width = 256;
        o.height = 192;
        o.cameraChoseWhite = c.cameraChoseWhite;
        o.light[0] = 1.3;
        o.light[2] = 0.7;
        CameraRawFixture::Result r;
        const QString path = dir.filePath(QStringLiteral("loaded.%1").arg(QLatin1String(cam.extension)));
        ASSERT_TRUE(CameraRawFixture::write(path, cam, o, r));
        std::unique_ptr<CameraReader> reader = open(path);
        ASSERT_NE(reader, nullptr);
        float red = 0, green = 0, blue = 0;
        ASSERT_EQ(reader->plugin()->getOWB(red, green, blue), 1);
        const qint64 before = bytesRead();
        ASSERT_GE(before, 0);
        EXPECT_EQ(CameraRawRoute::whiteUsed(path), QLatin1String(c.white));
        EXPECT_LT(bytesRead() - before, QFileInfo(path).size() / 2) << "the loaded file was read again";
    }
}

// Samples exist only between an unpack and the next opening: whichever way the source is
// opened again (a file, the caller's bytes, an opening that fails), it offers none until it
// unpacks again.
TEST_F(CameraRawReaders, AnOpeningLetsTheLastUnpacksSamplesGo)
{
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    ASSERT_FALSE(o.photo.isNull());
    o.width = 128;
    o.height = 64;
    CameraRawFixture::Result r;
    const QString path = dir.filePath(QStringLiteral("again.crw"));
    ASSERT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const struct
    {
        const char* name;
        std::function<bool(LibRawSource&)> open;
        bool opens;
    } cases[] = {
        {"the file", [&](LibRawSource& s) { return s.openFile(path); }, true},
        {"its bytes", [&](LibRawSource& s) { return s.openMemory(bytes.constData(), size_t(bytes.size())); }, true},
        {"no bytes", [&](LibRawSource& s) { return s.openMemory(bytes.constData(), 0); }, false},
        {"a missing file", [&](LibRawSource& s) { return s.openFile(dir.filePath(QStringLiteral("none.crw"))); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibRawSource source;
        ASSERT_TRUE(source.openFile(path)) << source.error().toStdString();
        ASSERT_TRUE(source.unpack()) << source.error().toStdString();
        ASSERT_NE(source.samples(), nullptr);
        ASSERT_GE(source.pitch(), r.rawWidth);
        EXPECT_EQ(c.open(source), c.opens) << source.error().toStdString();
        EXPECT_EQ(source.samples(), nullptr);
        EXPECT_EQ(source.pitch(), 0);
        if (c.opens) {
            ASSERT_TRUE(source.unpack()) << source.error().toStdString();
            ASSERT_NE(source.samples(), nullptr);
            EXPECT_EQ(source.samples()[0], r.raw[0]);
        }
    }
}

// A source opened again holds nothing of the file it held: the second file's figures and samples
// are its own, LibRaw's reading of the first is let go (the address checker's stage sees a leak),
// and after an opening that fails nothing of the first file is read any more: its bytes are gone
// (the stage sees a read of freed memory).
TEST_F(CameraRawReaders, ASourceOpenedAgainHoldsOnlyItsNewFile)
{
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    ASSERT_FALSE(o.photo.isNull());
    o.width = 160;
    o.height = 96;
    o.exposure = 0.15;
    o.cameraChoseWhite = true;
    o.light[0] = 1.6;
    o.light[2] = 0.6;
    CameraRawFixture::Result first, second;
    const QString one = dir.filePath(QStringLiteral("one.crw")), two = dir.filePath(QStringLiteral("two.crw"));
    ASSERT_TRUE(CameraRawFixture::write(one, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, first));
    o.width = 128;
    o.height = 64;
    o.cameraChoseWhite = false;
    ASSERT_TRUE(CameraRawFixture::write(two, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, second));

    LibRawSource source;
    ASSERT_TRUE(source.openFile(one)) << source.error().toStdString();
    ASSERT_TRUE(source.unpack()) << source.error().toStdString();
    ASSERT_TRUE(source.openFile(two)) << source.error().toStdString();
    EXPECT_EQ(source.info().rawWidth, second.rawWidth);
    EXPECT_EQ(source.info().rawHeight, second.rawHeight);
    EXPECT_FALSE(source.info().cameraChoseWhite);
    ASSERT_TRUE(source.unpack()) << source.error().toStdString();
    const uint16_t* samples = source.samples();
    ASSERT_NE(samples, nullptr);
    for (int y = 0; y < second.rawHeight; ++y)
        for (int x = 0; x < second.rawWidth; ++x)
            ASSERT_EQ(samples[size_t(y) * size_t(source.pitch()) + size_t(x)],
                      second.raw[size_t(y) * size_t(second.rawWidth) + size_t(x)])
                << "at " << x << ", " << y;

    // A file refused before LibRaw reads it (a TIFF whose first directory lies outside it).
    const QString bad = dir.filePath(QStringLiteral("bad.crw"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("II*\0\0\0\0\x7f", 8) + QByteArray(64, '\0'));
    }
    LibRawSource again;
    ASSERT_TRUE(again.openFile(one)) << again.error().toStdString();
    ASSERT_TRUE(again.info().cameraChoseWhite);
    EXPECT_FALSE(again.openFile(bad));
    EXPECT_EQ(again.failure(), LibRawSource::Failure::Damaged);
    EXPECT_TRUE(again.error().contains(QLatin1String("outside the file"))) << again.error().toStdString();
    EXPECT_FALSE(again.takeWhiteFromCameraPicture());
    EXPECT_FALSE(again.unpack());
    EXPECT_EQ(again.samples(), nullptr);
}

// A heap is read in the byte order its header names: the same make and model written in both.
// A header naming neither ("IM", "MI", a lower-case "ii") is damaged: nothing is read of it.
TEST(CiffHeapOrder, TheMakeAndModelAreReadInEitherByteOrder)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const struct
    {
        const char* mark;
        bool little; // the order the heap is written in
        bool valid;
    } orders[] = {{"II", true, true}, {"MM", false, true}, {"IM", true, false},
                  {"MI", false, false}, {"IM", false, false}, {"ii", true, false}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.mark);
        const bool little = order.little;
        QByteArray b;
        auto put16 = [&](unsigned v) {
            b += little ? char(v & 255) : char(v >> 8 & 255);
            b += little ? char(v >> 8 & 255) : char(v & 255);
        };
        auto put32 = [&](quint32 v) {
            if (little)
                put16(v & 0xFFFF), put16(v >> 16);
            else
                put16(v >> 16), put16(v & 0xFFFF);
        };
        b += order.mark;
        put32(26);
        b += "HEAPCCDR";
        b += QByteArray(26 - b.size(), '\0');
        const QByteArray names("Maker\0Model X\0", 14);
        b += names;
        put16(1);       // one record
        put16(0x080a);  // the make and model
        put32(quint32(names.size()));
        put32(0);
        put32(quint32(names.size()));  // the directory's place in the heap
        const QString path = tmp.filePath(QStringLiteral("order.crw"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(b), b.size());
        out.close();
        QString make, model, why;
        const bool inside =
            CiffHeap::directoryInside(reinterpret_cast<const unsigned char*>(b.constData()), uint64_t(b.size()), why);
        if (!order.valid) {
            EXPECT_FALSE(CiffHeap::makeAndModel(path, make, model)) << make.toStdString();
            EXPECT_FALSE(inside);
            EXPECT_EQ(why, QStringLiteral("its heap's header is damaged"));
            continue;
        }
        ASSERT_TRUE(CiffHeap::makeAndModel(path, make, model));
        EXPECT_EQ(make, QStringLiteral("Maker"));
        EXPECT_EQ(model, QStringLiteral("Model X"));
        EXPECT_TRUE(inside) << why.toStdString();
    }
}

// The heap's directory and records are read only inside the heap that holds them.
TEST_F(CameraRawReaders, ACrwHeapIsReadOnlyWithinItself)
{
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 64;
    o.height = 32;
    o.preview = false;
    CameraRawFixture::Result r;
    const QString whole = dir.filePath(QStringLiteral("whole.crw"));
    ASSERT_TRUE(CameraRawFixture::write(whole, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray good = in.readAll();
    QString make, model;
    ASSERT_TRUE(CiffHeap::makeAndModel(whole, make, model));
    EXPECT_EQ(make, QStringLiteral("Canon"));
    EXPECT_EQ(model, QStringLiteral("Canon EOS D30"));

    auto put32 = [](QByteArray& b, int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (8 * i));
    };
    const int directory = int(uchar(good[good.size() - 4]) | uchar(good[good.size() - 3]) << 8 |
                              uchar(good[good.size() - 2]) << 16) + 26;
    // The make and model record is the directory's second.
    const int names = directory + 2 + 10;
    ASSERT_EQ(uchar(good[names]) | uchar(good[names + 1]) << 8, 0x080a);
    // The reason the refusal gives after "the raw data of 'bad.crw' is damaged: ", whole: the
    // heap's own check and LibRaw's later failure start alike.
    const QString outside = QStringLiteral("its heap's directory lies outside the file");
    const struct
    {
        const char* name;
        std::function<void(QByteArray&)> damage;
        // the heap's directory itself: the file is refused as damaged before LibRaw reads it
        // (empty: whatever LibRaw makes of it)
        QString reason;
    } cases[] = {
        {"directory past the end", [&](QByteArray& b) { put32(b, b.size() - 4, 0x7ffffff0); }, outside},
        {"directory at the offset's own bytes", [&](QByteArray& b) { put32(b, b.size() - 4, quint32(b.size() - 26 - 4)); }, outside},
        {"a record count beyond the directory", [&](QByteArray& b) { b[directory] = char(200), b[directory + 1] = 0; }, outside},
        {"names longer than the heap", [&](QByteArray& b) { put32(b, names + 2, 0x7fffffff); }, QString()},
        {"names past the heap's end", [&](QByteArray& b) { put32(b, names + 6, quint32(b.size())); }, QString()},
        // the offset then read from the photograph's own bytes lands inside, on no directory
        {"cut before the directory", [&](QByteArray& b) { b = b.left(directory); },
         QStringLiteral("its heap names no camera (a cut-off file?)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray b = good;
        c.damage(b);
        const QString path = writeFile(dir.filePath(QStringLiteral("bad.crw")), b);
        make.clear();
        model.clear();
        EXPECT_FALSE(CiffHeap::makeAndModel(path, make, model));
        // Whatever LibRaw makes of it, the reader's choice does not crash.
        std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
        // A heap whose directory is lost is damaged, not of a kind LibRaw cannot read.
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(CameraRawRoute::refusal(path), QStringLiteral("the raw data of 'bad.crw' is damaged: ") + c.reason);
        }
    }
    // A count of one record more than the room left before the offset at the end.
    QByteArray b = good;
    const int records = uchar(good[directory]) | uchar(good[directory + 1]) << 8;
    const int room = (good.size() - 4 - directory - 2) / 10;
    ASSERT_GE(room, records);
    b[directory] = char(room + 1), b[directory + 1] = char((room + 1) >> 8);
    EXPECT_EQ(CameraRawRoute::refusal(writeFile(dir.filePath(QStringLiteral("bad.crw")), b)),
              QStringLiteral("the raw data of 'bad.crw' is damaged: ") + outside);

    // Cut within its first bytes: from the heap's signature on (14 bytes) it is a damaged heap,
    // whose header must end inside the file and leave room for the heap's last word.
    const struct
    {
        int keep;
        QString reason;
    } cuts[] = {
        {14, QStringLiteral("its heap's header is damaged")},
        {26, QStringLiteral("its heap's header is damaged")},
        {27, QStringLiteral("its heap lies outside the file")},
        {31, QStringLiteral("its heap lies outside the file")},
        {32, outside},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.keep);
        EXPECT_EQ(CameraRawRoute::refusal(writeFile(dir.filePath(QStringLiteral("bad.crw")), good.left(c.keep))),
                  QStringLiteral("the raw data of 'bad.crw' is damaged: ") + c.reason);
    }
    // Bytes of any other kind are no heap to check: a TIFF's, and a CRW's first 13 bytes.
    for (const QByteArray& other : {QByteArray("II*\0\x08\0\0\0\0\0\0\0\0\0\0\0", 16), good.left(13)}) {
        QString why;
        EXPECT_TRUE(CiffHeap::directoryInside(reinterpret_cast<const unsigned char*>(other.constData()),
                                              uint64_t(other.size()), why))
            << why.toStdString();
    }
}

// A heap whose first record is a heap holding the whole heap again (itself) is read down a few
// levels only: the names after that record are still found, and the reading ends.
TEST_F(CameraRawReaders, AHeapThatHoldsItselfIsReadToABoundedDepth)
{
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 64;
    o.height = 32;
    o.preview = false;
    CameraRawFixture::Result r;
    const QString whole = dir.filePath(QStringLiteral("whole.crw"));
    ASSERT_TRUE(CameraRawFixture::write(whole, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray b = in.readAll();
    const int headerLength = 26;
    const int directory = int(uchar(b[b.size() - 4]) | uchar(b[b.size() - 3]) << 8 | uchar(b[b.size() - 2]) << 16) +
                          headerLength;
    const int first = directory + 2, names = directory + 2 + 10;
    ASSERT_EQ(uchar(b[names]) | uchar(b[names + 1]) << 8, 0x080a);
    ASSERT_NE(uchar(b[first]) | uchar(b[first + 1]) << 8, 0x080a);
    // The first record: a heap (kind 5) of the whole heap's bytes, from its start.
    const quint32 length = quint32(b.size() - headerLength);
    const quint32 fields[3] = {0x2800, length, 0};
    for (int i = 0; i < 2; ++i)
        b[first + i] = char(fields[0] >> (8 * i));
    for (int f = 1; f < 3; ++f)
        for (int i = 0; i < 4; ++i)
            b[first + 2 + (f - 1) * 4 + i] = char(fields[f] >> (8 * i));
    const QString path = writeFile(dir.filePath(QStringLiteral("itself.crw")), b);
    QString make, model;
    EXPECT_TRUE(CiffHeap::makeAndModel(path, make, model));
    EXPECT_EQ(make, QStringLiteral("Canon"));
    EXPECT_EQ(model, QStringLiteral("Canon EOS D30"));
}

// A little-endian CIFF heap built record by record: the payload, then the directory (a count,
// records of type, length and offset in the heap) and the directory's place at the heap's end.
struct CiffRecord
{
    unsigned type;
    quint32 length, offset;
};
QByteArray ciffHeap(const QByteArray& payload, const std::vector<CiffRecord>& records, int count = -1)
{
    QByteArray b = payload;
    auto put16 = [&](unsigned v) { b += char(v & 255), b += char(v >> 8 & 255); };
    auto put32 = [&](quint32 v) { put16(v & 0xFFFF), put16(v >> 16); };
    put16(count < 0 ? unsigned(records.size()) : unsigned(count));
    for (const CiffRecord& r : records)
        put16(r.type), put32(r.length), put32(r.offset);
    put32(quint32(payload.size()));
    return b;
}
// The heap's length once it holds `records` records after `payload` bytes.
quint32 ciffHeapLength(int payload, int records) { return quint32(payload + 2 + 10 * records + 4); }
QByteArray ciffFile(const QByteArray& heap)
{
    QByteArray b("II\x1a\0\0\0HEAPCCDR", 14);
    return b + QByteArray(26 - b.size(), '\0') + heap;
}

template <int N>
QByteArray raw(const char (&s)[N])
{
    return QByteArray(s, N - 1);
}

// The make and model come from the first names record that lies within its heap (a record may
// end at, or be empty at, the heap's very end), found in the heaps below it that the record
// types mark as heaps, down to a bounded depth, and only in a directory whose records fit.
TEST(CiffHeapNames, TheFirstNamesRecordWithinItsHeapNamesTheCamera)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray a("Maker A\0Model A\0", 16), b("Maker B\0Model B\0", 16), ab = a + b;
    const quint32 L = ciffHeapLength(ab.size(), 2);
    // A heap below the top one, holding `names` alone; as a record of the type given.
    const QByteArray inner = ciffHeap(b, {{0x080a, 16, 0}});
    auto holding = [&](unsigned type) { return ciffHeap(inner, {{type, quint32(inner.size()), 0}}); };
    // Heaps nested `levels` deep below the top one, the innermost holding the names.
    auto nested = [&](int levels) {
        QByteArray h = inner;
        for (int i = 0; i < levels; ++i)
            h = ciffHeap(h, {{0x3000, quint32(h.size()), 0}});
        return h;
    };
    // A directory of `count` records of no use before the names record (its last).
    auto manyRecords = [&](int count) {
        std::vector<CiffRecord> r(size_t(count - 1), CiffRecord{0x0032, 0, 0});
        r.push_back({0x080a, 16, 0});
        return ciffHeap(a, r);
    };
    // A heap of one names record holding all of `names`.
    auto only = [](const QByteArray& names) { return ciffHeap(names, {{0x080a, quint32(names.size()), 0}}); };
    const struct
    {
        const char* name;
        QByteArray heap;
        bool found;
        const char* make;
        const char* model;
    } cases[] = {
        {"the first of two", ciffHeap(ab, {{0x080a, 16, 0}, {0x080a, 16, 16}}), true, "Maker A", "Model A"},
        {"the first starts a byte past the heap", ciffHeap(ab, {{0x080a, 0, L + 1}, {0x080a, 16, 16}}), true, "Maker B", "Model B"},
        {"the first runs a byte past the heap", ciffHeap(ab, {{0x080a, L - 16 + 1, 16}, {0x080a, 16, 0}}), true, "Maker A", "Model A"},
        {"the first ends at the heap's end", ciffHeap(ab, {{0x080a, L - 16, 16}, {0x080a, 16, 0}}), true, "Maker B", "Model B"},
        {"the first is empty at the heap's end", ciffHeap(ab, {{0x080a, 0, L}, {0x080a, 16, 16}}), false, "", ""},
        {"the first covers the whole heap", ciffHeap(ab, {{0x080a, L, 0}, {0x080a, 16, 16}}), true, "Maker A", "Model A"},
        // bits 14 and 15: the record's data lie in itself, no heap to read
        {"data in the record itself", ciffHeap(inner, {{0x6800, quint32(inner.size()), 0}}), false, "", ""},
        {"below, in a heap of kind 5", holding(0x2800), true, "Maker B", "Model B"},
        {"below, in a heap of kind 6", holding(0x3000), true, "Maker B", "Model B"},
        {"below, in a record of kind 4", holding(0x2000), false, "", ""},
        {"below, in a record of kind 7", holding(0x3800), false, "", ""},
        {"eight heaps down", nested(8), true, "Maker B", "Model B"},
        {"nine heaps down", nested(9), false, "", ""},
        {"1024 records", manyRecords(1024), true, "Maker A", "Model A"},
        {"1025 records", manyRecords(1025), false, "", ""},
        // a heap below whose record count runs past its own end, though not past the file's
        {"a heap below with a record too many",
         ciffHeap(ciffHeap(b, {{0x080a, 16, 0}}, 2) + QByteArray(64, '\0'), {{0x2800, quint32(16 + 2 + 10 + 4), 0}}), false, "", ""},
        {"a heap below shorter than its last word", ciffHeap(inner, {{0x2800, 5, quint32(inner.size() - 5)}}), false, "", ""},
        {"a one-letter make", only(raw("K\0M\0")), true, "K", "M"},
        {"no make", only(raw("\0Model\0")), false, "", ""},
        {"no model", only(raw("Maker\0\0")), false, "", ""},
        {"no end after the model", only(raw("Maker\0Model Z")), true, "Maker", "Model Z"},
        {"spaces around and within", only(raw(" Maker   C \0  Model  C\0")), true, "Maker C", "Model C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath(QStringLiteral("names.crw"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(ciffFile(c.heap)), ciffFile(c.heap).size());
        out.close();
        QString make, model;
        ASSERT_EQ(CiffHeap::makeAndModel(path, make, model), c.found);
        if (c.found) {
            EXPECT_EQ(make, QLatin1String(c.make));
            EXPECT_EQ(model, QLatin1String(c.model));
        }
    }
}

// A heap below whose own directory is damaged, or that is too short to hold one, holds no names:
// it is passed over, and the names in a record after it are read.
TEST(CiffHeapNames, ADamagedHeapBelowIsPassedOverForTheRecordsAfterIt)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray inner = ciffHeap(raw("x"), {{0x0032, 1, 0}});
    QByteArray onItsOffset = ciffHeap(QByteArray(), {});
    onItsOffset[onItsOffset.size() - 4] = 1; // the directory then overlaps the offset's bytes
    const struct
    {
        const char* name;
        QByteArray heap; // the heap below, before the names
    } cases[] = {
        {"a sound heap without names", inner},
        {"too short for a directory", QByteArray(5, '\0')},
        {"its directory on its offset's bytes", onItsOffset},
        {"its directory's place past its end", ciffHeap(QByteArray(), {}).replace(2, 4, raw("\x40\0\0\0"))},
        {"a record more than it holds", ciffHeap(raw("x"), {{0x0032, 1, 0}}, 2)},
        {"more records than a directory may hold", ciffHeap(QByteArray(), std::vector<CiffRecord>(1025, {0x0032, 0, 0}))},
    };
    const QByteArray names("Maker A\0Model A\0", 16);
    for (const auto& c : cases) {
        for (const unsigned kind : {0x2800u, 0x3000u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", of type " << std::hex << kind);
            const QByteArray top = ciffHeap(c.heap + names, {{kind, quint32(c.heap.size()), 0},
                                                               {0x080a, 16, quint32(c.heap.size())}});
            const QString path = tmp.filePath(QStringLiteral("below.crw"));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(ciffFile(top)), ciffFile(top).size());
            out.close();
            QString make, model;
            ASSERT_TRUE(CiffHeap::makeAndModel(path, make, model));
            EXPECT_EQ(make, QStringLiteral("Maker A"));
            EXPECT_EQ(model, QStringLiteral("Model A"));
        }
    }
}

// LibRaw's XYZ-to-camera matrix when it has one; for a camera it has none for but a camera-to-sRGB
// matrix (a Kodak DC50), that matrix taken back to XYZ-to-camera: the matrix LibRaw made it
// from; with neither, the file is refused rather than developed in guessed colours.
TEST(LibRawColour, TheMatrixComesFromTheColourDataLibRawGives)
{
    const double camera[9] = {0.9900, -0.2771, -0.1324, -0.7072, 1.4229, 0.3140, -0.2790, 0.3344, 0.8861};
    // LibRaw's own making of its camera-to-sRGB matrix and daylight multipliers from a matrix:
    // camera values of the sRGB primaries, rows scaled to sum 1, inverted.
    static const double srgbToXyz[3][3] = {{0.412453, 0.357580, 0.180423},
                                           {0.212671, 0.715160, 0.072169},
                                           {0.019334, 0.119193, 0.950227}};
    double camRgb[3][3];
    float preMul[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        double sum = 0;
        for (int j = 0; j < 3; ++j) {
            camRgb[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                camRgb[i][j] += camera[i * 3 + k] * srgbToXyz[k][j];
            sum += camRgb[i][j];
        }
        for (int j = 0; j < 3; ++j)
            camRgb[i][j] /= sum;
        preMul[i] = float(1 / sum);
    }
    const double det = camRgb[0][0] * (camRgb[1][1] * camRgb[2][2] - camRgb[1][2] * camRgb[2][1]) -
                       camRgb[0][1] * (camRgb[1][0] * camRgb[2][2] - camRgb[1][2] * camRgb[2][0]) +
                       camRgb[0][2] * (camRgb[1][0] * camRgb[2][1] - camRgb[1][1] * camRgb[2][0]);
    float rgbCam[3][4] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            rgbCam[i][j] = float((camRgb[r0][c0] * camRgb[r1][c1] - camRgb[r0][c1] * camRgb[r1][c0]) / det);
        }
    float given[4][3] = {}, zero[4][3] = {};
    for (int i = 0; i < 9; ++i)
        given[i / 3][i % 3] = float(camera[i]);

    QVector<double> m;
    QString why;
    ASSERT_TRUE(LibRawSource::cameraMatrix(given, rgbCam, preMul, m, why));
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(float(m[i]), float(camera[i])) << i;

    ASSERT_TRUE(LibRawSource::cameraMatrix(zero, rgbCam, preMul, m, why));
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], camera[i], 2e-4) << i;

    // Without multipliers the rows keep LibRaw's white balance in them: still its colours.
    const float none[4] = {0, 0, 0, 0};
    ASSERT_TRUE(LibRawSource::cameraMatrix(zero, rgbCam, none, m, why));
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i] / preMul[i / 3], camera[i], 2e-4) << i;
    // Multipliers count only when all three are above zero: one of them zero or below, in any
    // place, leaves the rows as without them.
    for (int at = 0; at < 3; ++at)
        for (const float bad : {0.0f, -1.0f}) {
            SCOPED_TRACE(testing::Message() << "multiplier " << at << " at " << bad);
            float partly[4] = {preMul[0], preMul[1], preMul[2], 0};
            partly[at] = bad;
            ASSERT_TRUE(LibRawSource::cameraMatrix(zero, rgbCam, partly, m, why));
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(m[i] / preMul[i / 3], camera[i], 2e-4) << i;
        }

    const float empty[3][4] = {};
    EXPECT_FALSE(LibRawSource::cameraMatrix(zero, empty, preMul, m, why));
    EXPECT_TRUE(why.contains(QLatin1String("no colour matrix"))) << why.toStdString();

    // LibRaw's identity default is no colour data either, with or without multipliers; a
    // matrix one step from it is the camera's own.
    const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (const float* mul : {static_cast<const float*>(preMul), none}) {
        why.clear();
        EXPECT_FALSE(LibRawSource::cameraMatrix(zero, identity, mul, m, why));
        EXPECT_TRUE(why.contains(QLatin1String("identity default"))) << why.toStdString();
    }
    float nearIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0.01f, 0}, {0, 0, 1, 0}};
    EXPECT_TRUE(LibRawSource::cameraMatrix(zero, nearIdentity, preMul, m, why));
    nearIdentity[1][2] = 0;
    nearIdentity[2][2] = 0.98f;
    EXPECT_TRUE(LibRawSource::cameraMatrix(zero, nearIdentity, preMul, m, why));
}

struct Refusal
{
    const char* name;
    std::function<QByteArray()> bytes;
    const char* says;
};

TEST_F(CameraRawReaders, DamagedOrForeignFilesAreRefusedWithOneLine)
{
    // A Canon EOS 5D Mark II CR2 of the test support, its JPEG preview left out.
    auto canonFile = [&] {
        CameraRawFixture::Options o = smallraws::options();
        CameraRawFixture::Result r;
        const QString path = dir.filePath(QStringLiteral("whole.cr2"));
        EXPECT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Cr2), o, r));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const QByteArray good = tiffOf(nikonD3());
    RawFile huge = nikonD3();
    RawFile zero = nikonD3();
    zero.zeroStrip = true;
    RawFile canon = nikonD3();
    canon.make = "Canon";
    canon.model = "Canon EOS 5D Mark II";
    const Refusal cases[] = {
        {"truncated.nef", [&] { return good.left(good.size() / 2); }, "is damaged: unexpected end of file"},
        {"huge.nef",
         [&] {
             // Width and height entries claim 60000 x 60000 samples over the same few bytes.
             QByteArray b = good;
             for (int i = 0; i < 14; ++i) {
                 const int e = 10 + 12 * i, tag = uchar(b[e]) | uchar(b[e + 1]) << 8;
                 if (tag == 256 || tag == 257) {
                     b[e + 8] = char(60000 & 255);
                     b[e + 9] = char(60000 >> 8);
                 }
             }
             return b;
         },
         "is damaged: it claims 60000 x 60000 samples"},
        {"zero.nef", [&] { return tiffOf(zero).left(good.size() - 64 * 48 * 2); }, "is damaged"},
        {"canon.nef", [&] { return tiffOf(canon); }, "is not a Nikon raw file: LibRaw reads it as Canon"},
        {"empty.nef", [] { return QByteArray(); }, "is damaged: the file is empty"},
        // Canon's lossless JPEG, cut inside its entropy-coded data and with a byte of it broken.
        {"cut.cr2",
         [&] {
             // The stream ends (its end marker) halfway through its entropy-coded data.
             QByteArray b = canonFile();
             const int scan = b.lastIndexOf(QByteArray("\xFF\xDA", 2)), end = b.lastIndexOf(QByteArray("\xFF\xD9", 2));
             EXPECT_GT(scan, 0);
             EXPECT_GT(end, scan);
             b.replace((scan + end) / 2, 2, QByteArray("\xFF\xD9", 2));
             return b;
         },
         "is damaged: unexpected end of file"},
        {"slices.cr2",
         [&] {
             // The slice widths (tag 50752, three shorts) say 0: LibRaw's loader would divide by them.
             QByteArray b = canonFile();
             const int entry = b.indexOf(QByteArray("\x40\xC6\x03\x00\x03\x00\x00\x00", 8));
             EXPECT_GT(entry, 0);
             const int at = int(uchar(b[entry + 8]) | uchar(b[entry + 9]) << 8 | uchar(b[entry + 10]) << 16);
             b.replace(at + 2, 4, QByteArray(4, '\0'));
             return b;
         },
         "is damaged: its raw data's slices have no width"},
        {"huffman.cr2",
         [&] {
             // Three codes of one bit: a table no decoder can hold.
             QByteArray b = canonFile();
             const int table = b.lastIndexOf(QByteArray("\xFF\xC4", 2));
             EXPECT_GT(table, 0);
             b[table + 5] = 3;
             return b;
         },
         "is damaged: corrupt Huffman table"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir.filePath(QLatin1String(c.name)), c.bytes());
        const QString target = path + QStringLiteral(".tif");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(v), dir.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LMV_DEVELOP), {path, target});
        ASSERT_TRUE(p.waitForFinished(-1));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(p.exitCode(), 0);
        QStringList lines;
        for (const QString& l : QString::fromLocal8Bit(p.readAllStandardError()).split(QLatin1Char('\n')))
            if (l.startsWith(QLatin1String("lmv-develop:")))
                lines << l;
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines[0].contains(QLatin1String(c.says))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("'%1'").arg(path))) << "named as given: " << lines[0].toStdString();
        EXPECT_FALSE(QFile::exists(target));
    }
}

// A CFA TIFF under a Canon pro body's make and model, as the EOS-1D writes its raw files: LibRaw
// reads it as that camera, so the Canon family takes it and lmv-develop develops it; a TIFF
// photograph stays the TIFF reader's and lmv-develop's "TIFF image".
TEST_F(CameraRawReaders, ACanonRawTifIsReadAsCanonRawAndAPlainTiffStaysATiff)
{
    RawFile c1d;
    c1d.make = "Canon";
    c1d.model = "Canon EOS-1D";
    const QString raw = writeFile(dir.filePath("c1d.TIF"), tiffOf(c1d));
    const QString plain = dir.filePath("plain.tif");
    QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    ASSERT_TRUE(photo.save(plain));
    struct Case
    {
        QString path;
        const char* qualName;
        bool develops;
    };
    for (const Case& c : {Case{raw, "CanonCR2", true}, Case{plain, "GenericTiff", false}}) {
        SCOPED_TRACE(c.path.toStdString());
        std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(c.path)));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(QString(reader->qualName()), QLatin1String(c.qualName));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(v), dir.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LMV_DEVELOP), {c.path, c.path + QStringLiteral(".out.tif")});
        ASSERT_TRUE(p.waitForFinished(-1));
        const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.develops ? 0 : 1) << errors.toStdString();
        EXPECT_EQ(errors.contains(QLatin1String("is a TIFF image, not a camera raw file")), !c.develops)
            << errors.toStdString();
        EXPECT_EQ(QFile::exists(c.path + QStringLiteral(".out.tif")), c.develops);
    }
}

TEST_F(CameraRawReaders, SizesTheFileCannotHoldAreRefusedBeforeUnpacking)
{
    // The directory claims far more samples than the file's bytes hold even at one bit each;
    // the sizes that fit are read as given.
    struct Case
    {
        int width, height;
    };
    const Case cases[] = {{64, 48}, {4096, 3072}, {2048, 4096}, {20000, 15000}};
    for (const Case& c : cases) {
        RawFile f = nikonD3();
        const bool fits = c.width == f.width && c.height == f.height;
        f.claimedWidth = c.width;
        f.claimedHeight = c.height;
        const QByteArray bytes = tiffOf(f);
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " in " << bytes.size() << " bytes");
        LibRawSource source;
        EXPECT_EQ(source.openFile(writeFile(dir.filePath("claims.nef"), bytes)), fits);
        if (fits)
            continue;
        EXPECT_EQ(source.failure(), LibRawSource::Failure::Damaged);
        EXPECT_EQ(source.error(), QStringLiteral("it claims %1 x %2 samples, more than its %3 bytes can hold")
                                      .arg(c.width)
                                      .arg(c.height)
                                      .arg(bytes.size()));
        EXPECT_FALSE(source.unpack());
    }
}

TEST_F(CameraRawReaders, TheBindingRefusesSensorsThePipeCannotDemosaic)
{
    // LibRaw's limits are set before anything is unpacked, and a good file passes them.
    LibRawSource source;
    ASSERT_TRUE(source.openFile(writeFile(dir.filePath("d3.nef"), tiffOf(nikonD3()))));
    EXPECT_EQ(source.info().maker, QStringLiteral("Nikon"));
    EXPECT_EQ(source.info().model, QStringLiteral("D3"));
    ASSERT_TRUE(source.unpack());
    EXPECT_EQ(source.samples()[0], 1000);
    EXPECT_EQ(source.samples()[source.pitch() + 1], 3000);

    // A CFA pattern entry whose 36 bytes lie past the file's end (LibRaw 0.20 reads a pattern of
    // garbage from there and crashes) is refused before LibRaw parses anything.
    static const unsigned char kPatternOutside[] = {
        0x49, 0x49, 0x2a, 0x00, 0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x8e, 0x82, 0x01, 0x00, 0x24, 0x00,
        0x00, 0x00, 0x07, 0x05, 0xff, 0x61, 0x06, 0xc2, 0x06, 0x23, 0x07, 0x84, 0x07, 0x00, 0x00, 0x00,
        0x00, 0x8e, 0x01, 0x00, 0x24, 0x00, 0x00, 0x00, 0x07, 0x05, 0xff, 0x07, 0x06, 0xc2, 0x06, 0x23,
        0x07, 0x84, 0x07, 0x00, 0x00, 0x07, 0x05, 0xff, 0x61, 0x06, 0xc2, 0x06, 0x23, 0x07, 0x84, 0x07};
    // LibRaw reads it as a TIFF whatever its version number says.
    for (const uint16_t version : {uint16_t(42), uint16_t(0x01B5)}) {
        unsigned char bytes[sizeof kPatternOutside];
        std::copy(kPatternOutside, kPatternOutside + sizeof kPatternOutside, bytes);
        bytes[2] = uint8_t(version & 255);
        bytes[3] = uint8_t(version >> 8);
        LibRawSource outside;
        EXPECT_FALSE(outside.openMemory(bytes, sizeof bytes)) << version;
        EXPECT_EQ(outside.failure(), LibRawSource::Failure::Damaged);
        EXPECT_EQ(outside.error(), QStringLiteral("its directory entry for tag 33422 points outside the file"));
    }
    LibRawSource outsideFile;
    EXPECT_FALSE(outsideFile.openFile(writeFile(
        dir.filePath("outside.nef"),
        QByteArray(reinterpret_cast<const char*>(kPatternOutside), int(sizeof kPatternOutside)))));
    EXPECT_EQ(outsideFile.failure(), LibRawSource::Failure::Damaged);

    // Channels of a Bayer layout follow the CFA phase.
    CameraRawInfo bayer;
    bayer.grx = 1;
    bayer.gry = 0;
    EXPECT_EQ(bayer.channelAt(0, 0), 0);
    EXPECT_EQ(bayer.channelAt(1, 0), 1);
    EXPECT_EQ(bayer.channelAt(0, 1), 2);
    EXPECT_EQ(bayer.channelAt(1, 1), 3);
    bayer.grx = 0;
    bayer.gry = 1;
    EXPECT_EQ(bayer.channelAt(1, 1), 0);
    EXPECT_EQ(bayer.channelAt(0, 0), 3);
}

// A Fuji RAF around the TIFF: the header, a CFA header whose tag 0x131 gives an X-Trans layout
// (when `layout` is given: 36 colours of raw rows 0 to 5), and the TIFF with the raw image.
QByteArray rafOf(const RawFile& f, const QByteArray& layout)
{
    auto be16 = [](uint32_t v) { return QByteArray(1, char(v >> 8 & 255)) + QByteArray(1, char(v & 255)); };
    auto be32 = [&](uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); };
    QByteArray cfa = be32(layout.isEmpty() ? 0 : 1);
    if (!layout.isEmpty()) {
        QByteArray reversed(layout);
        std::reverse(reversed.begin(), reversed.end()); // the file lists the layout backwards
        cfa += be16(0x131) + be16(36) + reversed;
    }
    const QByteArray tiff = tiffOf(f);
    const uint32_t cfaAt = 160, tiffAt = (cfaAt + uint32_t(cfa.size()) + 15) & ~15u;
    QByteArray head = QByteArray("FUJIFILMCCD-RAW 0201FF383501") + QByteArray(160 - 28, '\0');
    head.replace(92, 8, be32(cfaAt) + be32(uint32_t(cfa.size())));
    head.replace(100, 8, be32(tiffAt) + be32(uint32_t(tiff.size())));
    QByteArray out = head + cfa;
    out += QByteArray(int(tiffAt) - out.size(), '\0');
    return out + tiff;
}

TEST_F(CameraRawReaders, FujiFilesOfBothSensorsDecodeAndDevelop)
{
    static const char kLayout[37] = "\1\1\0\1\1\2\1\1\2\1\1\0\2\0\1\0\2\1\1\1\2\1\1\0\1\1\0\1\1\2\0\2\1\2\0\1";
    const QByteArray layout(kLayout, 36);
    auto levelOf = [](int colour) { return uint16_t(colour == 0 ? 1000 : colour == 1 ? 2000 : 3000); };
    struct Case
    {
        const char* model;
        bool xtrans;
    };
    for (const Case& c : {Case{"X-A1", false}, Case{"X-T1", true}}) {
        SCOPED_TRACE(c.model);
        RawFile f;
        f.make = "FUJIFILM";
        f.model = c.model;
        f.width = 96;
        f.height = 72;
        f.bigEndianSamples = true;
        f.sample = [&](int x, int y) {
            return levelOf(c.xtrans ? layout[(y % 6) * 6 + x % 6] : (y & 1) == 0 ? ((x & 1) == 0 ? 0 : 1) : ((x & 1) == 0 ? 1 : 2));
        };
        const QString path = writeFile(dir.filePath(QStringLiteral("%1.raf").arg(QLatin1String(c.model))),
                                       rafOf(f, c.xtrans ? layout : QByteArray()));
        std::unique_ptr<CameraReader> reader = open(path);
        ASSERT_NE(reader, nullptr);
        ASSERT_NE(dynamic_cast<FujiReader*>(reader->plugin()), nullptr);
        EXPECT_EQ(reader->isXtransFilter(), c.xtrans);
        const tag_dngcamerainfo& info = reader->dngInfo();
        if (c.xtrans) {
            // The layout the demosaic reads starts at the clip's corner.
            ASSERT_EQ(info.cfaRepeatRows, 6);
            ASSERT_EQ(info.cfaRepeatCols, 6);
            const QRect clip = reader->rawClipRect();
            for (int k = 0; k < 36; ++k)
                EXPECT_EQ(int(info.cfaPattern[k]), int(layout[((clip.top() + k / 6) % 6) * 6 + (clip.left() + k % 6) % 6]))
                    << k;
        }
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
        std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
        ASSERT_TRUE(reader->extractRawData(*raw));
        ASSERT_TRUE(reader->decompressRawData(*out, *raw, nullptr, Never()));
        // Every site of one colour decodes alike, and red and blue carry their gains over green.
        const float* wb = reader->whitebal();
        unsigned short seen[3] = {0, 0, 0};
        bool alike = true;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const int colour = c.xtrans ? layout[(y % 6) * 6 + x % 6] : (y & 1) == 0 ? ((x & 1) == 0 ? 0 : 1) : ((x & 1) == 0 ? 1 : 2);
                out->seek((unsigned long)(y * 96 + x));
                if (!seen[colour])
                    seen[colour] = **out;
                alike = alike && seen[colour] == **out;
            }
        EXPECT_TRUE(alike);
        EXPECT_NEAR(double(seen[0]) / seen[1], 0.5 * wb[0], 0.01);
        EXPECT_NEAR(double(seen[2]) / seen[1], 1.5 * wb[3], 0.01);

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(v), dir.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LMV_DEVELOP), {path, path + QStringLiteral(".tif")});
        ASSERT_TRUE(p.waitForFinished(-1));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_EQ(QImage(path + QStringLiteral(".tif")).size(), reader->rawClipRect().size());
    }
}

// Each family's own container (written by the test support the way the camera writes it): the
// engine takes the fixture's raw size, visible area, as-shot white and matrix, every sample
// comes out as its own level less its channel's black, scaled to the white level, times the
// channel's as-shot gain, and the embedded preview is the one written.
class CameraRawFamilies : public ::testing::TestWithParam<CameraRawFixture::Camera>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        CameraReaderFactory::initialize();
    }
    QTemporaryDir dir;
};

TEST_P(CameraRawFamilies, TheReaderDecodesWhatTheFileHolds)
{
    const CameraRawFixture::Camera& cam = GetParam();
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 96;
    o.height = 64;
    CameraRawFixture::Result r;
    const QString path = dir.filePath(QStringLiteral("shot.%1").arg(QLatin1String(cam.extension)));
    ASSERT_TRUE(CameraRawFixture::write(path, cam, o, r));

    std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(dynamic_cast<CameraRawReader*>(reader->plugin()), nullptr);
    ExifList list;
    CameraImageExifList wrapper(&list, false);
    reader->readExif(wrapper);
    reader->parseMaker(&wrapper);
    reader->setupFromExif(&wrapper);
    EXPECT_EQ(reader->rawWidth(), r.rawWidth);
    EXPECT_EQ(reader->rawHeight(), r.rawHeight);
    EXPECT_EQ(reader->rawClipRect(), QRect(r.left, r.top, r.width, r.height));
    EXPECT_EQ(reader->whiteLevel(), cam.white);
    const float* wb = reader->whitebal();
    EXPECT_NEAR(wb[0], r.multipliers[0] / r.multipliers[1], 1e-3);
    EXPECT_NEAR(wb[3], r.multipliers[2] / r.multipliers[1], 1e-3);
    const tag_dngcamerainfo& info = reader->dngInfo();
    ASSERT_NE(info.colorMatrix1, nullptr);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(info.colorMatrix1[i], cam.xyzToCamera[i], 1e-4) << i;

    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    ASSERT_TRUE(reader->extractRawData(*raw));
    int bits = 0;
    ASSERT_TRUE(reader->decompressRawData(*out, *raw, &bits, Never()));
    ASSERT_EQ(out->size(), uint64_t(r.rawWidth) * uint64_t(r.rawHeight));
    // The samples come back at their first: the dark-frame statistics copy them whole from
    // where the cursor stands.
    EXPECT_EQ(out->position(), 0u);
    const double full = (1 << bits) - 1, outScale = std::pow(2.0, 14 - bits);
    const int ry = cam.redPosition / 2, rx = cam.redPosition % 2;
    int wrong = 0;
    for (int y = r.top; y < r.top + r.height; ++y)
        for (int x = r.left; x < r.left + r.width; ++x) {
            const int p = (y & 1) * 2 + (x & 1);
            const int colour = (y & 1) == ry ? ((x & 1) == rx ? 0 : 1) : ((x & 1) == rx ? 1 : 2);
            const double gain = colour == 0 ? wb[0] : colour == 2 ? wb[3] : 1.0;
            const double level = r.raw[size_t(y) * size_t(r.rawWidth) + size_t(x)] - cam.black[p];
            const double want =
                std::min(std::max(0.0, level) * full / (cam.white - cam.black[p]) * gain, full * gain) * outScale;
            out->seek((unsigned long)(uint64_t(y) * uint64_t(r.rawWidth) + uint64_t(x)));
            // One step of the table, on the output scale.
            if (std::abs(double(**out) - want) > outScale + 1 + want * 1e-4 && wrong++ < 3)
                ADD_FAILURE() << "sample " << x << ", " << y << ": " << **out << " for " << want;
        }
    EXPECT_EQ(wrong, 0);
    // The black level the decode leaves for later readers is the four channels' mean, to the
    // nearest level (a half rounds up).
    const int blackSum = cam.black[0] + cam.black[1] + cam.black[2] + cam.black[3];
    EXPECT_EQ(reader->blackLevel(), int(std::floor(blackSum / 4.0 + 0.5)));

    if (!r.preview.isEmpty()) {
        char* data = nullptr;
        int size = 0;
        ASSERT_TRUE(reader->extractJpegPreview(&data, &size));
        EXPECT_EQ(QByteArray(data, size), r.preview);
        delete[] data;
    }
}

// A maker's raw file that stores 16-bit samples where its camera's white level is far lower (the
// white-balance table covers twice the white): every sample beyond the table reads its own
// channel's clip, never the next channel's curve nor past the table's end. (The lookup is the one
// every maker's file goes through; an uncompressed NEF is the family whose reader takes the
// stored depth as it is.)
TEST_F(CameraRawReaders, SamplesBeyondTheTablesRangeReadAsTheirChannelsClip)
{
    CameraRawFixture::Camera cam = *CameraRawFixture::camera(CameraRawFixture::Family::Nef);
    cam.bits = 16;
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 96;
    o.height = 64;
    o.exposure = 8;
    o.headroom = 16;
    CameraRawFixture::Result r;
    const QString path = dir.filePath(QStringLiteral("over.%1").arg(QLatin1String(cam.extension)));
    ASSERT_TRUE(CameraRawFixture::write(path, cam, o, r));
    std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
    ASSERT_NE(reader, nullptr);
    ExifList list;
    CameraImageExifList wrapper(&list, false);
    reader->readExif(wrapper);
    reader->parseMaker(&wrapper);
    reader->setupFromExif(&wrapper);
    ASSERT_EQ(reader->whiteLevel(), cam.white);
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    ASSERT_TRUE(reader->extractRawData(*raw));
    int bits = 0;
    ASSERT_TRUE(reader->decompressRawData(*out, *raw, &bits, Never()));
    ASSERT_EQ(out->size(), uint64_t(r.rawWidth) * uint64_t(r.rawHeight));
    const int top = *std::max_element(r.raw.begin(), r.raw.end());
    ASSERT_GT(top, 2 << bits) << "no sample lies beyond the table";
    const float* wb = reader->whitebal();
    const double full = (1 << bits) - 1, outScale = std::pow(2.0, 14 - bits);
    const int ry = cam.redPosition / 2, rx = cam.redPosition % 2;
    int wrong = 0, beyond = 0;
    for (int y = 0; y < r.rawHeight; ++y)
        for (int x = 0; x < r.rawWidth; ++x) {
            const int p = (y & 1) * 2 + (x & 1);
            const int colour = (y & 1) == ry ? ((x & 1) == rx ? 0 : 1) : ((x & 1) == rx ? 1 : 2);
            const double gain = colour == 0 ? wb[0] : colour == 2 ? wb[3] : 1.0;
            const int sample = r.raw[size_t(y) * size_t(r.rawWidth) + size_t(x)];
            beyond += sample >= (2 << bits);
            const double level = sample - cam.black[p];
            const double want =
                std::min(std::min(std::max(0.0, level) * full / (cam.white - cam.black[p]) * gain, full * gain) * outScale,
                         65535.0);
            out->seek((unsigned long)(uint64_t(y) * uint64_t(r.rawWidth) + uint64_t(x)));
            if (std::abs(double(**out) - want) > outScale + 1 + want * 1e-4 && wrong++ < 3)
                ADD_FAILURE() << "sample " << x << ", " << y << " (" << sample << "): " << **out << " for " << want;
        }
    EXPECT_GT(beyond, 0);
    EXPECT_EQ(wrong, 0);
}

TEST_P(CameraRawFamilies, DevelopsThroughThePipe)
{
    const CameraRawFixture::Camera& cam = GetParam();
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 96;
    o.height = 64;
    CameraRawFixture::Result r;
    const QString path = dir.filePath(QStringLiteral("shot.%1").arg(QLatin1String(cam.extension)));
    ASSERT_TRUE(CameraRawFixture::write(path, cam, o, r));
    const QString target = path + QStringLiteral(".tif");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(v), dir.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LMV_DEVELOP), {path, target});
    ASSERT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage developed(target);
    EXPECT_EQ(developed.size(), QSize(r.width, r.height));
}

// A file cut inside its raw data says that its data end early, whichever loader of LibRaw reads
// it: one that says so itself (Nikon, Sony), and ones that stop without a word (Olympus, Pentax
// and Minolta packed data).
class CutCameraRaws : public CameraRawFamilies
{
};

TEST_P(CutCameraRaws, SayTheirDataEndEarly)
{
    const CameraRawFixture::Camera& cam = GetParam();
    CameraRawFixture::Options o = smallraws::options();
    CameraRawFixture::Result r;
    const QString whole = dir.filePath(QStringLiteral("whole.%1").arg(QLatin1String(cam.extension)));
    ASSERT_TRUE(CameraRawFixture::write(whole, cam, o, r));
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // A camera writes its directories before the data, so a cut file keeps them and loses the
    // data's end: an MRW is cut so. The test support writes TIFF directories after the data; as
    // a cut one, such a file has its strips' offsets in its directory moved on so that the data
    // run a third of their length past the file's end.
    LibRawSource source;
    ASSERT_TRUE(source.openFile(whole)) << source.error().toStdString();
    const uint32_t at = uint32_t(source.info().dataOffset);
    ASSERT_GT(at, 0u);
    QByteArray bytes = in.readAll();
    if (cam.family == CameraRawFixture::Family::Mrw) {
        bytes.truncate(int(at + (uint32_t(bytes.size()) - at) * 2 / 3));
    } else {
        const uint32_t moved = uint32_t(bytes.size()) - (uint32_t(bytes.size()) - at) * 2 / 3;
        const smallraws::StripValues strips = smallraws::stripsAt(bytes, at);
        ASSERT_FALSE(strips.offsets.empty());
        ASSERT_GT(strips.offsets.front(), int(at)) << "the data's offset is not in a directory after the data";
        // Every strip alike: a cut file keeps its strips' places.
        smallraws::moveStrips(bytes, strips, moved - at);
    }
    const QString name = QStringLiteral("cut.%1").arg(QLatin1String(cam.extension));
    const QString cut = writeFile(dir.filePath(name), bytes);
    const QString why = CameraRawRoute::refusal(cut);
    EXPECT_TRUE(why.contains(QStringLiteral("'%1'").arg(name))) << why.toStdString();
    EXPECT_TRUE(why.contains(QLatin1String("unexpected end of file"))) << why.toStdString();
}

// Every family of the test support's table, its file laid out as cameras lay it out (the raw data
// last; a CRW's are first by its format, its heap's directory last) and cut short by 1, 2, 8 and
// 100 bytes and by a row of its data: whichever loader reads it (the library's own, or LibRaw's,
// which may fill what is missing with bits of its own making and say nothing), the file is refused
// as damaged, a file whose data end with it saying that it ends early, or it decodes to the whole
// file's samples (a cut of padding that no sample needs). A cut of 100 bytes or a row is always
// refused.
class CutShortCameraRaws : public CameraRawFamilies
{
};

// The raw area's samples of the file at `path`, as the decoding unpacks them; false with `why`.
bool samplesOf(const QString& path, std::vector<uint16_t>& samples, QString& why)
{
    LibRawSource source;
    samples.clear();
    if (!source.openFile(path) || !source.unpack()) {
        why = source.error();
        return false;
    }
    for (int y = 0; y < source.info().rawHeight; ++y)
        samples.insert(samples.end(), source.samples() + size_t(y) * size_t(source.pitch()),
                       source.samples() + size_t(y) * size_t(source.pitch()) + size_t(source.info().rawWidth));
    return true;
}

TEST_P(CutShortCameraRaws, AreRefusedOrKeepEverySample)
{
    const CameraRawFixture::Camera& cam = GetParam();
    CameraRawFixture::Options o = smallraws::options();
    o.dataLast = true;
    CameraRawFixture::Result r;
    const QString whole = dir.filePath(QStringLiteral("whole.%1").arg(QLatin1String(cam.extension)));
    ASSERT_TRUE(CameraRawFixture::write(whole, cam, o, r));
    std::vector<uint16_t> want;
    QString why;
    ASSERT_TRUE(samplesOf(whole, want, why)) << why.toStdString();
    ASSERT_EQ(want, r.raw) << "the whole file decodes to the samples written";
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    LibRawSource source;
    ASSERT_TRUE(source.openFile(whole));
    const int64_t at = source.info().dataOffset;
    ASSERT_GT(at, 0);
    ASSERT_LT(at, bytes.size());
    // A row of the data: their bytes over their rows where they end with the file.
    const int row = r.dataLast ? int((bytes.size() - at) / r.rawHeight) : r.rawWidth;
    ASSERT_GT(row, 8);
    for (const int cut : {1, 2, 8, 100, row}) {
        SCOPED_TRACE(testing::Message() << "cut by " << cut << " bytes");
        const QString name = QStringLiteral("cut%1.%2").arg(QString::number(cut), QLatin1String(cam.extension));
        const QString path = writeFile(dir.filePath(name), bytes.left(bytes.size() - cut));
        const QString refused = CameraRawRoute::refusal(path);
        if (refused.isEmpty()) {
            std::vector<uint16_t> got;
            EXPECT_TRUE(samplesOf(path, got, why)) << why.toStdString();
            EXPECT_TRUE(got == want) << "a cut file decodes with samples of its own making";
            EXPECT_LT(cut, 100) << "a cut of every sample's bytes past the end is taken";
            continue;
        }
        EXPECT_TRUE(refused.startsWith(QStringLiteral("the raw data of '%1' is damaged: ").arg(name)))
            << refused.toStdString();
        if (r.dataLast) {
            EXPECT_TRUE(refused.contains(QLatin1String("unexpected end of file"))) << refused.toStdString();
        }
    }
}

// Samples of a family's raw area as LibRaw unpacks them: from the bytes in memory (as the
// decoding reads a file) and from the file by LibRaw's own loaders; false with `why` set.
bool unpackBoth(const QString& path, std::vector<uint16_t> (&samples)[2], QString (&why)[2])
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    bool ok[2];
    for (int way = 0; way < 2; ++way) {
        LibRawSource source;
        ok[way] = (way == 0 ? source.openMemory(bytes.constData(), size_t(bytes.size())) : source.openFile(path)) &&
                  source.unpack();
        why[way] = source.error();
        samples[way].clear();
        if (ok[way])
            for (int y = 0; y < source.info().rawHeight; ++y)
                samples[way].insert(samples[way].end(), source.samples() + size_t(y) * size_t(source.pitch()),
                                    source.samples() + size_t(y) * size_t(source.pitch()) + size_t(source.info().rawWidth));
    }
    EXPECT_EQ(ok[0], ok[1]) << why[0].toStdString() << " / " << why[1].toStdString();
    return ok[0] && ok[1];
}

// A 16-bit sample of the image area above the bits of its white level is corrupt data: the file
// is refused, saying where, as LibRaw's own loader says it; a Nikon's level is lifted for the
// unpacking, so its file decodes with the sample as stored.
TEST_F(CameraRawReaders, SixteenBitSamplesAboveTheWhiteLevelAreCorruptButANikonsAreKept)
{
    struct Case
    {
        CameraRawFixture::Family family;
        uint16_t sample;
        bool refused;
    };
    const Case cases[] = {
        {CameraRawFixture::Family::Arw, 16384, true},
        {CameraRawFixture::Family::Arw, 65535, true},
        {CameraRawFixture::Family::Arw, 16383, false},
        {CameraRawFixture::Family::Nef, 16384, false},
        {CameraRawFixture::Family::Nef, 65535, false},
    };
    for (const Case& c : cases) {
        const CameraRawFixture::Camera& cam = *CameraRawFixture::camera(c.family);
        SCOPED_TRACE(std::string(cam.extension) + " " + std::to_string(c.sample));
        CameraRawFixture::Options o = smallraws::options();
        CameraRawFixture::Result r;
        const QString whole = dir.filePath(QStringLiteral("whole.%1").arg(QLatin1String(cam.extension)));
        ASSERT_TRUE(CameraRawFixture::write(whole, cam, o, r));
        LibRawSource source;
        ASSERT_TRUE(source.openFile(whole)) << source.error().toStdString();
        const int64_t at = source.info().dataOffset;
        ASSERT_GT(at, 0);
        QFile in(whole);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        // One sample inside the visible area, in the file's byte order.
        const int x = r.left + 37, y = r.top + 21;
        const size_t index = size_t(y) * size_t(r.rawWidth) + size_t(x);
        const int64_t byte = at + int64_t(index) * 2;
        ASSERT_LE(byte + 2, bytes.size());
        const bool big = bytes.startsWith("MM");
        bytes[int(byte)] = char(big ? c.sample >> 8 : c.sample & 255);
        bytes[int(byte + 1)] = char(big ? c.sample & 255 : c.sample >> 8);
        const QString name = QStringLiteral("over.%1").arg(QLatin1String(cam.extension));
        const QString path = writeFile(dir.filePath(name), bytes);

        std::vector<uint16_t> samples[2];
        QString why[2];
        const bool decoded = unpackBoth(path, samples, why);
        EXPECT_EQ(why[0], why[1]);
        const QString refusal = CameraRawRoute::refusal(path);
        if (c.refused) {
            EXPECT_FALSE(decoded);
            EXPECT_TRUE(why[0].contains(QLatin1String("corrupt data at offset "))) << why[0].toStdString();
            EXPECT_TRUE(refusal.contains(QStringLiteral("'%1'").arg(name))) << refusal.toStdString();
            EXPECT_TRUE(refusal.contains(QLatin1String("is damaged: corrupt data at offset "))) << refusal.toStdString();
            continue;
        }
        ASSERT_TRUE(decoded) << why[0].toStdString();
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        std::vector<uint16_t> want = r.raw;
        want[index] = c.sample;
        EXPECT_TRUE(samples[0] == want);
        EXPECT_TRUE(samples[1] == want);
    }
}

// Packed rows whose bits do not end on a byte (12-bit rows of an odd width) decode from memory as
// LibRaw's own loader decodes them from the file. The test support writes even widths only: its
// file's width entry is made one less.
TEST_F(CameraRawReaders, PackedRowsThatEndInsideAByteDecodeAsLibRawsOwnLoaderDecodesThem)
{
    for (CameraRawFixture::Family family : {CameraRawFixture::Family::Pef, CameraRawFixture::Family::Srw}) {
        const CameraRawFixture::Camera& cam = *CameraRawFixture::camera(family);
        SCOPED_TRACE(cam.extension);
        ASSERT_EQ(cam.bits, 12);
        CameraRawFixture::Options o = smallraws::options();
        CameraRawFixture::Result r;
        const QString whole = dir.filePath(QStringLiteral("whole.%1").arg(QLatin1String(cam.extension)));
        ASSERT_TRUE(CameraRawFixture::write(whole, cam, o, r));
        QFile in(whole);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        // The image width entry (a long of 96), in the file's byte order.
        CameraRawFixture::Order od;
        od.big = bytes.startsWith("MM");
        QByteArray entry;
        od.u16(entry, 0x0100);
        od.u16(entry, CameraRawFixture::Long);
        od.u32(entry, 1);
        QByteArray narrower = entry;
        od.u32(entry, uint32_t(r.rawWidth));
        od.u32(narrower, uint32_t(r.rawWidth - 1));
        const int at = bytes.indexOf(entry);
        ASSERT_GT(at, 0);
        ASSERT_EQ(bytes.indexOf(entry, at + 1), -1);
        bytes.replace(at, entry.size(), narrower);
        const QString path = writeFile(dir.filePath(QStringLiteral("odd.%1").arg(QLatin1String(cam.extension))), bytes);

        std::vector<uint16_t> samples[2];
        QString why[2];
        ASSERT_TRUE(unpackBoth(path, samples, why)) << why[0].toStdString() << " / " << why[1].toStdString();
        EXPECT_TRUE(samples[0] == samples[1]);
        // The first row is the codes as written (LibRaw's rows after it start where its reading
        // of the bits between puts them).
        ASSERT_EQ(samples[0].size(), size_t(r.rawWidth - 1) * size_t(r.rawHeight));
        EXPECT_TRUE(std::equal(samples[0].begin(), samples[0].begin() + (r.rawWidth - 1), r.raw.begin()));
    }
}

// Bit-packed rows of a raw tall enough to be unpacked in bands side by side: every row, the first
// and last of each band too, holds the codes as written, as LibRaw's own loader gives them, and no
// band writes a sample of the next (a race the ThreadSanitizer stage sees).
TEST_F(CameraRawReaders, PackedRowsUnpackedInBandsSideBySideHoldTheCodesAsWritten)
{
    for (CameraRawFixture::Family family : {CameraRawFixture::Family::Pef, CameraRawFixture::Family::Srw}) {
        const CameraRawFixture::Camera& cam = *CameraRawFixture::camera(family);
        SCOPED_TRACE(cam.extension);
        ASSERT_EQ(cam.bits, 12);
        CameraRawFixture::Options o;
        // A picture made here, already in the writer's format: no conversion runs on Qt's threads,
        // which the sanitizer does not see into.
        QImage photo(96, 520, QImage::Format_RGB888);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 29) & 255, (x * y) & 255));
        o.photo = photo;
        o.width = 96;
        o.height = 520; // eight bands of 65 rows where eight processors are had, else fewer
        o.preview = false;
        CameraRawFixture::Result r;
        const QString path = dir.filePath(QStringLiteral("tall.%1").arg(QLatin1String(cam.extension)));
        ASSERT_TRUE(CameraRawFixture::write(path, cam, o, r));
        std::vector<uint16_t> samples[2];
        QString why[2];
        ASSERT_TRUE(unpackBoth(path, samples, why)) << why[0].toStdString() << " / " << why[1].toStdString();
        ASSERT_EQ(samples[0].size(), size_t(r.rawWidth) * size_t(r.rawHeight));
        EXPECT_TRUE(samples[0] == r.raw);
        EXPECT_TRUE(samples[0] == samples[1]);
    }
}

// A small raw of `cam` written at `path`: what the writer made, where LibRaw finds its raw data,
// and the file's bytes.
void writeSmallRaw(const QString& path, const CameraRawFixture::Camera& cam, CameraRawFixture::Result& r, uint32_t& at,
                   QByteArray& bytes)
{
    ASSERT_TRUE(CameraRawFixture::write(path, cam, smallraws::options(), r));
    LibRawSource source;
    ASSERT_TRUE(source.openFile(path)) << source.error().toStdString();
    at = uint32_t(source.info().dataOffset);
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    bytes = in.readAll();
}

// Raw data ending with the file's last byte are read; data running one byte (or more) past it say
// that the file ends early, bit-packed (where LibRaw's loader would carry on without a word) or
// not.
TEST_F(CameraRawReaders, RawDataRunningPastTheFilesEndByAByteAreRefused)
{
    for (CameraRawFixture::Family family : {CameraRawFixture::Family::Pef, CameraRawFixture::Family::Nef}) {
        const CameraRawFixture::Camera& cam = *CameraRawFixture::camera(family);
        SCOPED_TRACE(cam.extension);
        CameraRawFixture::Result r;
        uint32_t at = 0;
        QByteArray bytes;
        ASSERT_NO_FATAL_FAILURE(writeSmallRaw(dir.filePath(QStringLiteral("whole.%1").arg(QLatin1String(cam.extension))), cam, r, at, bytes));
        ASSERT_GT(at, 0u);
        const smallraws::StripValues strips = smallraws::stripsAt(bytes, at);
        ASSERT_FALSE(strips.offsets.empty());
        ASSERT_GT(strips.offsets.front(), int(at)) << "the data's offset is not in a directory after the data";
        // The NEF's samples are 16-bit words, the PEF's packed.
        const uint32_t rowBytes = uint32_t(r.rawWidth) * uint32_t(family == CameraRawFixture::Family::Nef ? 16 : cam.bits) / 8;
        const uint32_t dataBytes = rowBytes * uint32_t(r.rawHeight);
        for (const uint32_t past : {0u, 1u, 2u, rowBytes}) {
            SCOPED_TRACE(testing::Message() << "the data " << past << " bytes past the end");
            // Every strip moved on alike (the NEF's four among them), as data laid out later.
            QByteArray moved = bytes;
            smallraws::moveStrips(moved, strips, uint32_t(bytes.size()) - dataBytes + past - at);
            const QString name = QStringLiteral("past.%1").arg(QLatin1String(cam.extension));
            const QString why = CameraRawRoute::refusal(writeFile(dir.filePath(name), moved));
            EXPECT_EQ(why.contains(QLatin1String("unexpected end of file")), past > 0) << why.toStdString();
        }
    }
}

// Rows packed in a layout LibRaw reads by its load flags (a Nikon's ten 12-bit samples in sixteen
// bytes; an Olympus's words) decode as LibRaw alone decodes them from the file, as plain packed and
// 16-bit rows do.
TEST_F(CameraRawReaders, RowsOfEveryPackingDecodeAsLibRawAloneDecodesThem)
{
    struct Case
    {
        const char* name;
        CameraRawFixture::Family family;
        bool nikonPacking; // compression 34713 with ten samples in sixteen bytes
    };
    const Case cases[] = {
        {"nef, ten samples in sixteen bytes", CameraRawFixture::Family::Nef, true},
        {"orf", CameraRawFixture::Family::Orf, false},
        {"nef", CameraRawFixture::Family::Nef, false},
        {"pef", CameraRawFixture::Family::Pef, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CameraRawFixture::Camera& cam = *CameraRawFixture::camera(c.family);
        CameraRawFixture::Options o = smallraws::options();
        CameraRawFixture::Result r;
        const QString whole = dir.filePath(QStringLiteral("whole.%1").arg(QLatin1String(cam.extension)));
        ASSERT_TRUE(CameraRawFixture::write(whole, cam, o, r));
        QFile in(whole);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        if (c.nikonPacking) {
            // The 14-bit samples the support writes, declared 12-bit Nikon packing: the first
            // strip's count makes LibRaw take ten samples in sixteen bytes.
            CameraRawFixture::Order od;
            od.big = bytes.startsWith("MM");
            const auto replaceShort = [&](uint16_t tag, uint16_t from, uint16_t to) {
                QByteArray entry, other;
                od.u16(entry, tag);
                od.u16(entry, CameraRawFixture::Short);
                od.u32(entry, 1);
                other = entry;
                od.u16(entry, from);
                od.u16(other, to);
                const int at = bytes.indexOf(entry);
                ASSERT_GT(at, 0) << tag;
                ASSERT_EQ(bytes.indexOf(entry, at + 1), -1) << tag;
                bytes.replace(at, other.size(), other);
            };
            replaceShort(0x0102, 14, 12);
            replaceShort(0x0103, 1, 34713);
            // One strip of all the rows, its count the packing's: the support's four strips of
            // sixteen rows would overlap it.
            const auto replaceLongs = [&](uint16_t tag, uint32_t count, uint32_t value) {
                QByteArray entry, other;
                od.u16(entry, tag);
                od.u16(entry, CameraRawFixture::Long);
                od.u32(entry, count);
                const int at = bytes.indexOf(entry);
                ASSERT_GT(at, 0) << tag;
                ASSERT_EQ(bytes.indexOf(entry, at + 1), -1) << tag;
                od.u16(other, tag);
                od.u16(other, CameraRawFixture::Long);
                od.u32(other, 1);
                od.u32(other, value);
                bytes.replace(at, other.size(), other);
            };
            const int strips = (r.rawHeight + 15) / 16;
            QByteArray offsets;
            od.u16(offsets, 0x0111);
            od.u16(offsets, CameraRawFixture::Long);
            od.u32(offsets, uint32_t(strips));
            const int offsetsAt = bytes.indexOf(offsets);
            ASSERT_GT(offsetsAt, 0);
            const int array = int(smallraws::valueAt(bytes, od.big, offsetsAt + 8, 4));
            const uint32_t dataAt = smallraws::valueAt(bytes, od.big, array, 4);
            replaceLongs(0x0111, uint32_t(strips), dataAt);
            replaceLongs(0x0117, uint32_t(strips), uint32_t((r.rawWidth + 9) / 10 * 16 * r.rawHeight));
            replaceLongs(0x0116, 1, uint32_t(r.rawHeight));
            // Rows of 153 bytes: ten samples in fifteen, then a byte that must be 0.
            LibRawSource source;
            ASSERT_TRUE(source.openFile(writeFile(dir.filePath(QStringLiteral("probe.nef")), bytes)));
            const int64_t data = source.info().dataOffset;
            for (int y = 0; y < r.rawHeight; ++y)
                for (int j = 0; j < 153; ++j)
                    bytes[int(data + y * 153 + j)] = char(j % 16 == 15 ? 0 : (j * 37 + y * 11) & 255);
        }
        const QString path = writeFile(dir.filePath(QStringLiteral("packed.%1").arg(QLatin1String(cam.extension))), bytes);
        // LibRaw alone, reading the file through its own stream and loaders.
        LibRaw own;
        ASSERT_EQ(own.open_file(QFile::encodeName(path).constData()), LIBRAW_SUCCESS);
        ASSERT_EQ(own.unpack(), LIBRAW_SUCCESS);
        ASSERT_EQ(own.error_count(), 0);
        ASSERT_EQ(int(own.imgdata.sizes.raw_width), r.rawWidth);
        const size_t ownPitch = own.imgdata.sizes.raw_pitch / 2;
        std::vector<uint16_t> want;
        for (int y = 0; y < r.rawHeight; ++y)
            want.insert(want.end(), own.imgdata.rawdata.raw_image + size_t(y) * ownPitch,
                        own.imgdata.rawdata.raw_image + size_t(y) * ownPitch + size_t(r.rawWidth));
        if (!c.nikonPacking) {
            EXPECT_TRUE(want == r.raw) << "LibRaw reads the samples as written";
        }
        LibRawSource source;
        ASSERT_TRUE(source.openFile(path) && source.unpack()) << source.error().toStdString();
        std::vector<uint16_t> got;
        for (int y = 0; y < r.rawHeight; ++y)
            got.insert(got.end(), source.samples() + size_t(y) * size_t(source.pitch()),
                       source.samples() + size_t(y) * size_t(source.pitch()) + size_t(r.rawWidth));
        EXPECT_TRUE(got == want);
    }
}

std::vector<CameraRawFixture::Camera> plainlyStoredCameras()
{
    std::vector<CameraRawFixture::Camera> out;
    for (CameraRawFixture::Family f : {CameraRawFixture::Family::Nef, CameraRawFixture::Family::Arw,
                                       CameraRawFixture::Family::Orf, CameraRawFixture::Family::Pef,
                                       CameraRawFixture::Family::Mrw})
        out.push_back(*CameraRawFixture::camera(f));
    return out;
}

INSTANTIATE_TEST_SUITE_P(Models, CutCameraRaws, ::testing::ValuesIn(plainlyStoredCameras()),
                         [](const ::testing::TestParamInfo<CameraRawFixture::Camera>& info) {
                             return std::string(info.param.extension);
                         });

INSTANTIATE_TEST_SUITE_P(Models, CutShortCameraRaws, ::testing::ValuesIn(CameraRawFixture::cameras()),
                         [](const ::testing::TestParamInfo<CameraRawFixture::Camera>& info) {
                             return std::string(info.param.extension);
                         });

INSTANTIATE_TEST_SUITE_P(Models, CameraRawFamilies, ::testing::ValuesIn(CameraRawFixture::cameras()),
                         [](const ::testing::TestParamInfo<CameraRawFixture::Camera>& info) {
                             return std::string(info.param.extension);
                         });

// A CRW whose bytes cannot all be read names no camera: a heap read short (here a file of 2 GiB,
// more than one read can hold; sparse, so it costs no disk) is not taken for one that names it.
TEST_F(CameraRawReaders, ACrwNotReadWholeNamesNoCamera)
{
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 64;
    o.height = 32;
    o.preview = false;
    CameraRawFixture::Result r;
    const QString path = dir.filePath(QStringLiteral("huge.crw"));
    ASSERT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
    QString make, model;
    ASSERT_TRUE(CiffHeap::makeAndModel(path, make, model));
    ASSERT_EQ(make, QStringLiteral("Canon"));
    QFile grow(path);
    ASSERT_TRUE(grow.resize(qint64(1) << 31));
    QString unread = QStringLiteral("unset"), unreadModel = QStringLiteral("unset");
    EXPECT_FALSE(CiffHeap::makeAndModel(path, unread, unreadModel));
    EXPECT_EQ(unread, QStringLiteral("unset"));
}

// Bit-packed data that end with the last byte of the bytes given are unpacked from those bytes
// alone: the last samples of each row, within eight bytes of the end, are read byte by byte up
// to it. The bytes here end where a page no one may read starts, so a read past them dies.
TEST_F(CameraRawReaders, PackedDataEndingWithTheBytesGivenAreReadNoFurther)
{
    const CameraRawFixture::Camera& cam = *CameraRawFixture::camera(CameraRawFixture::Family::Pef);
    CameraRawFixture::Options o = smallraws::options();
    o.dataLast = true;
    CameraRawFixture::Result r;
    const QString whole = dir.filePath(QStringLiteral("whole.pef"));
    ASSERT_TRUE(CameraRawFixture::write(whole, cam, o, r));
    LibRawSource first;
    ASSERT_TRUE(first.openFile(whole)) << first.error().toStdString();
    const uint32_t at = uint32_t(first.info().dataOffset);
    ASSERT_GT(at, 0u);
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    const uint32_t dataBytes = uint32_t(r.rawWidth) * uint32_t(cam.bits) / 8 * uint32_t(r.rawHeight);
    ASSERT_EQ(at + dataBytes, uint32_t(bytes.size())) << "the data do not end with the file's last byte";

    // As unpacked from bytes with room after them.
    std::vector<uint16_t> expected;
    {
        LibRawSource source;
        ASSERT_TRUE(source.openMemory(bytes.constData(), size_t(bytes.size())) && source.unpack())
            << source.error().toStdString();
        for (int y = 0; y < source.info().rawHeight; ++y)
            expected.insert(expected.end(), source.samples() + size_t(y) * size_t(source.pitch()),
                            source.samples() + size_t(y) * size_t(source.pitch()) + size_t(source.info().rawWidth));
    }
    ASSERT_EQ(expected.size(), size_t(r.rawWidth) * size_t(r.rawHeight));

    const size_t page = size_t(::sysconf(_SC_PAGESIZE)), size = size_t(bytes.size());
    const size_t span = (size + page - 1) / page * page;
    void* const map = ::mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(::mprotect(static_cast<char*>(map) + span, page, PROT_NONE), 0);
    char* const start = static_cast<char*>(map) + span - size;
    std::memcpy(start, bytes.constData(), size);
    {
        LibRawSource source;
        ASSERT_TRUE(source.openMemory(start, size)) << source.error().toStdString();
        ASSERT_TRUE(source.unpack()) << source.error().toStdString();
        std::vector<uint16_t> got;
        for (int y = 0; y < source.info().rawHeight; ++y)
            got.insert(got.end(), source.samples() + size_t(y) * size_t(source.pitch()),
                       source.samples() + size_t(y) * size_t(source.pitch()) + size_t(source.info().rawWidth));
        EXPECT_TRUE(got == expected);
    }
    ::munmap(map, span + page);
}

} // namespace

// The header names the heap's start: any length from the header's own 14 bytes on, so long as
// the heap then fits in the file; a length inside the header's own bytes, or at or past the
// file's end, is a damaged header. The names are read from wherever the heap starts.
TEST(CiffHeapHeader, TheHeapStartsWhereTheHeaderLengthSays)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray names("Maker H\0Model H\0", 16);
    const QByteArray heap = ciffHeap(names, {{0x080a, 16, 0}});
    const QByteArray empty = ciffHeap(QByteArray(), {}); // 6 bytes: no records, its directory at 0
    // A 14-byte header naming `length`, then `gap` bytes and `body`.
    auto file = [](quint32 length, int gap, const QByteArray& body) {
        QByteArray b("II", 2);
        for (int i = 0; i < 4; ++i)
            b += char(length >> (8 * i));
        b += "HEAPCCDR";
        return b + QByteArray(gap, '\0') + body;
    };
    const int whole = 14 + heap.size();
    const QString damaged = QStringLiteral("its heap's header is damaged");
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool inside;
        const char* why; // when not inside
        bool named;
    } cases[] = {
        {"a length of 14", file(14, 0, heap), true, "", true},
        {"a length of 13", file(13, 0, heap), false, "its heap's header is damaged", false},
        {"a length of 0", file(0, 0, heap), false, "its heap's header is damaged", false},
        {"a length of 26", file(26, 12, heap), true, "", true},
        {"a length of 40", file(40, 26, heap), true, "", true},
        {"a length of the file's size", file(quint32(whole), 0, heap), false, "its heap's header is damaged", false},
        {"a length past the file", file(quint32(whole + 1), 0, heap), false, "its heap's header is damaged", false},
        {"a length leaving five bytes", file(quint32(whole - 5), 0, heap), false, "its heap lies outside the file", false},
        {"a heap of six bytes after 14", file(14, 0, empty), true, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_EQ(CiffHeap::directoryInside(reinterpret_cast<const unsigned char*>(c.bytes.constData()),
                                            uint64_t(c.bytes.size()), why),
                  c.inside)
            << why.toStdString();
        if (!c.inside) {
            EXPECT_EQ(why, QLatin1String(c.why));
        }
        const QString path = tmp.filePath(QStringLiteral("header.crw"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(c.bytes), c.bytes.size());
        out.close();
        QString make, model;
        ASSERT_EQ(CiffHeap::makeAndModel(path, make, model), c.named);
        if (c.named) {
            EXPECT_EQ(make, QStringLiteral("Maker H"));
            EXPECT_EQ(model, QStringLiteral("Model H"));
        }
    }
}

// The measure balances each camera channel to sRGB's white through the matrix: a matrix under
// which sRGB's white gives a channel nothing or less (in any of the three) has no white to
// balance to, and the picture is not measured; the same samples and picture under a matrix
// whose channels all see white above zero are.
TEST(CameraPictureWhite, AChannelThatSeesNoWhiteUnderTheMatrixIsNotMeasured)
{
    CameraRawInfo info = squarePictureInfo();
    std::vector<uint16_t> samples(32 * 32, uint16_t(500));
    QImage grey(8, 8, QImage::Format_RGB888);
    grey.fill(qRgb(128, 128, 128));
    // The camera's values of sRGB's red, green and blue, by camera channel.
    const double red[3] = {1, 0, 0}, green[3] = {0, 1, 0}, blue[3] = {0, 0, 1};
    const double negative[3] = {0.2, -0.6, 0.2}; // white at -0.2
    const double below[3] = {-0.4, 0.1, 0.2};    // white at -0.1
    const struct
    {
        const char* name;
        const double* rows[3];
        bool measured;
    } cases[] = {
        {"every channel above zero", {red, green, blue}, true},
        {"red below zero at white", {negative, green, blue}, false},
        {"green below zero at white", {red, negative, blue}, false},
        {"blue below zero at white", {red, green, negative}, false},
        {"red a little below zero at white", {below, green, blue}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        info.colorMatrix = QVector<double>(9, 0.0);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    info.colorMatrix[i * 3 + k] += c.rows[i][l] * kXyzToSrgb[l][k];
        double m[3] = {-7, -7, -7};
        ASSERT_EQ(LibRawSource::whiteOfPicture(samples.data(), 32, info, grey, m), c.measured);
        if (c.measured) {
            EXPECT_NEAR(m[0], 1.0, 1e-3);
            EXPECT_DOUBLE_EQ(m[1], 1.0);
            EXPECT_NEAR(m[2], 1.0, 1e-3);
        }
    }
}

// A heap's records end before its last word, the directory's place: a heap below whose last record
// runs on into that word, and past the heap into the bytes after it, holds nothing and is passed
// over, though those bytes would make it a names record lying within the heap.
TEST(CiffHeapNames, ARecordRunningIntoTheHeapsLastWordIsNotRead)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray below("Maker B\0Model B\0", 16), after("Maker A\0Model A\0", 16);
    // One record after the names: its type, then its length and offset read from the heap's last
    // word (16, the names' length) and from the four zero bytes after the heap (offset 0).
    const QByteArray overrun = below + raw("\x01\0") + raw("\x0a\x08") + raw("\x10\0\0\0");
    const struct
    {
        const char* name;
        QByteArray heap;
        const char* make;
    } cases[] = {
        {"the record ends at the last word", ciffHeap(below, {{0x080a, 16, 0}}), "Maker B"},
        {"the record runs four bytes past the heap", overrun, "Maker A"},
    };
    for (const auto& c : cases) {
        for (const unsigned kind : {0x2800u, 0x3000u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", of type " << std::hex << kind);
            const QByteArray top = ciffHeap(c.heap + QByteArray(4, '\0') + after,
                                            {{kind, quint32(c.heap.size()), 0},
                                             {0x080a, 16, quint32(c.heap.size() + 4)}});
            const QString path = tmp.filePath(QStringLiteral("overrun.crw"));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(ciffFile(top)), ciffFile(top).size());
            out.close();
            QString make, model;
            ASSERT_TRUE(CiffHeap::makeAndModel(path, make, model));
            EXPECT_EQ(make, QLatin1String(c.make));
        }
    }
}

// A file read in one part: a read interrupted by a signal is made again, and a read that finds
// the file's end before its size ends the reading and refuses the file, an interruption before
// it or not (its errno then still says EINTR, which says nothing of a read of no bytes). The
// reads stop after g_preadLeft's count whatever the reader does: a reader going on at the end
// runs that count out.
TEST_F(CameraRawReaders, AReadThatFindsTheEndEndsTheReadingAfterAnInterruptionToo)
{
    QByteArray bytes = tiffOf(nikonD3());
    const qint64 size = qint64(1) << 20;
    bytes.append(QByteArray(int(size - bytes.size()), '\x5a'));
    const QString path = writeFile(dir.filePath("one-part.nef"), bytes);
    const struct
    {
        const char* name;
        int interrupted;
        int64_t end; // where the file ends as it is read (-1: its size)
    } cases[] = {
        {"whole", 0, -1},
        {"whole, the first read interrupted", 1, -1},
        {"whole, the first two reads interrupted", 2, -1},
        {"ends halfway", 0, size / 2},
        {"ends halfway, the first read interrupted", 1, size / 2},
        {"ends a byte short, the first read interrupted", 1, size - 1},
        {"ends at once, the first read interrupted", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibRawSource source;
        g_preadLeft = 1000;
        g_preadInterrupted = c.interrupted;
        g_preadEnd = c.end;
        const bool opened = source.openFile(path);
        const int64_t left = g_preadLeft.load();
        g_preadEnd = -1;
        g_preadInterrupted = 0;
        g_preadLeft = -1;
        EXPECT_GT(left, 0) << "the reading went on at the file's end";
        EXPECT_EQ(opened, c.end < 0) << source.error().toStdString();
        if (c.end < 0) {
            EXPECT_EQ(source.info().model, QStringLiteral("D3"));
        } else {
            EXPECT_EQ(source.failure(), LibRawSource::Failure::CannotOpen);
            EXPECT_EQ(source.error(), QStringLiteral("the file cannot be read (it was cut short while it was read)"));
        }
    }
}

// Each opening of bytes in memory by LibRaw, counted: the program's own definition is the one its
// statically linked reader calls.
#include <dlfcn.h>
namespace {
std::atomic<int> g_bufferOpens{0};
} // namespace
int LibRaw::open_buffer(void* buffer, size_t size)
{
    using Open = int (*)(LibRaw*, void*, size_t);
    static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "_ZN6LibRaw11open_bufferEPvm"));
    ++g_bufferOpens;
    return real(this, buffer, size);
}

// Raw data that start past the file's end, near it or far (beyond what the loaders would be given
// of their own past it), are refused as the file is opened: its strip is named, LibRaw never opens
// the bytes, and nothing unpacks. So is an ORF whose header claims a raw image whose two bytes a
// sample would pass 512 MiB, its data past the end.
TEST_F(CameraRawReaders, DataStartingPastTheEndAreRefusedAsTheFileOpens)
{
    const CameraRawFixture::Camera& cam = *CameraRawFixture::camera(CameraRawFixture::Family::Orf);
    CameraRawFixture::Result r;
    uint32_t at = 0;
    QByteArray bytes;
    ASSERT_NO_FATAL_FAILURE(writeSmallRaw(dir.filePath(QStringLiteral("whole.orf")), cam, r, at, bytes));
    const bool big = bytes.startsWith("MM");
    auto word = [big](uint32_t v, int n = 4) { return smallraws::word(big, v, n); };
    const uint32_t count = uint32_t(r.rawWidth) * uint32_t(r.rawHeight) * uint32_t(cam.bits) / 8;
    const auto refusedAtOpening = [&](const QByteArray& b, uint32_t dataAt, uint32_t dataBytes) {
        LibRawSource s;
        g_bufferOpens = 0;
        EXPECT_FALSE(s.openMemory(b.constData(), size_t(b.size())));
        EXPECT_EQ(g_bufferOpens.load(), 0) << "LibRaw opened the bytes";
        EXPECT_EQ(s.failure(), LibRawSource::Failure::Damaged);
        EXPECT_EQ(s.error(), QStringLiteral("its strip 0 (%1 bytes at offset %2) lies past the end of the file (%3 bytes)")
                                 .arg(dataBytes)
                                 .arg(dataAt)
                                 .arg(b.size()));
        EXPECT_FALSE(s.unpack());
    };
    const int entry = bytes.lastIndexOf(word(at));
    ASSERT_GT(entry, int(at)) << "the data's offset is not in a directory after the data";
    // How far past the end the loaders find bytes.
    const uint32_t padding = uint32_t(r.rawWidth) * uint32_t(r.rawHeight) * 2 + 4096;
    for (const uint32_t past : {1u, padding / 4, padding + 1000, padding * 3}) {
        SCOPED_TRACE(testing::Message() << "the data start " << past << " bytes past the end");
        QByteArray moved = bytes;
        moved.replace(entry, 4, word(uint32_t(bytes.size()) + past));
        refusedAtOpening(moved, uint32_t(bytes.size()) + past, count);
    }
    SCOPED_TRACE("16400 x 16400 samples");
    // The directory's entries of the raw size (32-bit values) and of the data's offset.
    auto entryOf = [&](unsigned tag, uint32_t value) {
        return bytes.lastIndexOf(word(tag, 2) + word(4, 2) + word(1, 4) + word(value, 4));
    };
    const int width = entryOf(256, uint32_t(r.rawWidth)), height = entryOf(257, uint32_t(r.rawHeight));
    const int rows = entryOf(0x116, uint32_t(r.rawHeight)), counted = entryOf(0x117, count);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    ASSERT_GT(rows, 0);
    ASSERT_GT(counted, 0);
    // Zeros of 2 bytes a sample pass 512 MiB; the file is made long enough to hold them at a bit each.
    const uint32_t side = 16400;
    bytes.replace(width + 8, 4, word(side));
    bytes.replace(height + 8, 4, word(side));
    bytes.replace(rows + 8, 4, word(side));
    bytes.replace(counted + 8, 4, word(side * side / 8 * uint32_t(cam.bits)));
    bytes.append(QByteArray(int(uint64_t(side) * side / 8) + 4096 - bytes.size(), '\0'));
    bytes.replace(entry, 4, word(uint32_t(bytes.size()) + 1000));
    refusedAtOpening(bytes, uint32_t(bytes.size()) + 1000, side * side / 8 * uint32_t(cam.bits));
}

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>

#if defined(LMV_FENCED_ALLOC) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The unpacking of the file named in the environment, in a program whose every heap block ends
// at a page nothing may touch (the test below runs it so): a step past the file's bytes or past
// the sample rows stops it there.
TEST(CameraRawUnpackFenced, DISABLED_UnpacksTheFileNamedInTheEnvironment)
{
    const char* path = std::getenv("LMV_UNPACK_FILE");
    ASSERT_NE(path, nullptr);
    LibRawSource source;
    ASSERT_TRUE(source.openFile(QString::fromLocal8Bit(path))) << source.error().toStdString();
    ASSERT_TRUE(source.unpack()) << source.error().toStdString();
    const int W = source.info().rawWidth, H = source.info().rawHeight;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(source.samples()[size_t(y) * size_t(source.pitch()) + size_t(x)], uint16_t(100 + y * 3 + (x & 1)))
                << "row " << y << ", column " << x;
}

// A file's rows are unpacked in bands side by side: each band its own rows, none reading past the
// file's last byte (the data end the file here) nor writing past the last row, for a picture of
// one band and for pictures whose last band is short or full.
TEST_F(CameraRawReaders, UnpackingInBandsStaysInsideTheFileAndTheSampleRows)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    for (const int rows : {48, 200, 512}) {
        SCOPED_TRACE(testing::Message() << rows << " rows");
        RawFile f = nikonD3();
        f.height = rows;
        f.sample = [](int x, int y) { return uint16_t(100 + y * 3 + (x & 1)); };
        const QByteArray file = tiffOf(f);
        const QString path = writeFile(dir.filePath(QStringLiteral("rows%1.nef").arg(rows)), file);
        const QString err = dir.filePath(QStringLiteral("rows%1.err").arg(rows));
        const std::string filter = "--gtest_filter=CameraRawUnpackFenced.DISABLED_UnpacksTheFileNamedInTheEnvironment";
        const std::string fileVar = "LMV_UNPACK_FILE=" + QFile::encodeName(path).toStdString();
        const std::string preload = std::string("LD_PRELOAD=") + LMV_FENCED_ALLOC;
        std::vector<std::string> env = {fileVar, preload, "QT_QPA_PLATFORM=offscreen"};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "LMV_UNPACK_FILE=", 16) != 0 &&
                std::strncmp(*e, "GTEST_", 6) != 0)
                env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(&e[0]);
        envp.push_back(nullptr);
        std::string also = "--gtest_also_run_disabled_tests", filterArg = filter;
        char* argv[] = {self, &also[0], &filterArg[0], nullptr};
        const std::string errName = QFile::encodeName(err).toStdString();
        const pid_t child = fork();
        if (child == 0) {
            const int fd = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0)
                _exit(127);
            execve(self, argv, envp.data());
            _exit(127);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        QFile log(err);
        const QByteArray said = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ": "
                                       << said.right(2000).toStdString();
        EXPECT_EQ(WEXITSTATUS(status), 0) << said.right(2000).toStdString();
        EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.right(2000).toStdString();
    }
}
#endif
