// DNG files written by the test generator, opened through the reader registry and decoded:
// every storage variant gives the generator's mosaic through the lookup table with the file's
// clip, phase, levels and neutral; Pentax-made DNGs read the same through the Pentax reader;
// truncated and corrupted files are refused with a message and never crash.

#include "../../../testsupport/DngFixture.h"
#include "DngSuiteCamera.h"

#include "Utilities/Image/BufferedPointer.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Pipe/ICameraImage.h"
#include "Utilities/BError.h"
#include "Utilities/Image/CancellationSource.h"
#include "cameras/DngLayout.h"
#include "cameras/DngRawDecoder.h"
#include "cameras/DngReader.h"
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"
#include "cameras/PefReader.h"
#include "CameraReader.Utils/WhiteBalanceLookupTable.h"

#include "RawToDecode.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <memory>

namespace {

const QString kTestModel = QStringLiteral("Test Camera");

class DngReaderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dngtestcamera::registerModel(kTestModel);
    }

    QString write(const DngFixture::Options& o, DngFixture::Result& r, const QString& name = QStringLiteral("t.dng"))
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(DngFixture::write(path, o, r)) << name.toStdString();
        return path;
    }

    static DngFixture::Options options()
    {
        DngFixture::Options o;
        static const QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
        o.photo = photo;
        return o;
    }

    QTemporaryDir dir;
};

struct Opened
{
    std::unique_ptr<CameraReader> reader;
    std::unique_ptr<ExifList> list;
    std::unique_ptr<CameraImageExifList> wrap;
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw;
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out;
    bool exif = false, extracted = false, decoded = false;
};

Opened openAndDecode(const QString& path)
{
    Opened o;
    o.reader.reset(CameraReaderFactory::createCameraReaderForFile(BString(path)));
    if (!o.reader)
        return o;
    o.list.reset(new ExifList);
    o.wrap.reset(new CameraImageExifList(o.list.get(), false));
    o.exif = o.reader->readExif(*o.wrap);
    o.reader->setupFromExif(o.wrap.get());
    o.raw.reset(createNewUint8Buffer());
    o.out.reset(createNewUint16Buffer());
    o.extracted = o.reader->extractRawData(*o.raw);
    CancellationSource never;
    o.decoded = o.extracted && o.reader->decompressRawData(*o.out, *o.raw, nullptr, never);
    return o;
}

QString errorOf(CameraReader& reader)
{
    if (auto* d = dynamic_cast<DngReader*>(reader.plugin()))
        return d->errorText();
    if (auto* p = dynamic_cast<PefReader*>(reader.plugin()))
        return p->errorText();
    return QString();
}

// The generator's mosaic through a lookup table made from the file's levels and gains.
std::vector<uint16_t> expectedSamples(const DngFixture::Result& r, CameraReader& reader, int bits)
{
    WhiteBalanceLookupTable table;
    unsigned blacks[4];
    int offsets[4];
    auto channel = [&](int x, int y) {
        const bool redRow = (y & 1) == r.gry;
        const bool green = redRow ? (x & 1) == r.grx : (x & 1) != r.grx;
        return green ? (redRow ? 1 : 2) : (redRow ? 0 : 3);
    };
    // The black levels are given per position from the active area's corner (margins 4, 2).
    for (int p = 0; p < 4; ++p)
        blacks[channel(4 + p % 2, 2 + p / 2)] = unsigned(r.black[p]);
    table.init(bits, blacks, reader.whiteLevel(), reader.whitebal());
    offsets[0] = table.redOffset();
    offsets[1] = table.rGreenOffset();
    offsets[2] = table.bGreenOffset();
    offsets[3] = table.blueOffset();
    std::vector<uint16_t> out(r.linear.size());
    for (int y = 0; y < r.rawHeight; ++y)
        for (int x = 0; x < r.rawWidth; ++x) {
            const size_t k = size_t(y) * size_t(r.rawWidth) + size_t(x);
            out[k] = table.lut()[offsets[channel(x, y)] + std::min<int>(r.linear[k], table.maxPad() - 1)];
        }
    return out;
}

std::vector<uint16_t> samplesOf(IMemoryBufferPtr<unsigned short>& out)
{
    std::vector<uint16_t> v(size_t(out.size()));
    out.seek(0);
    out.copyTo(v.data(), (unsigned long)v.size());
    return v;
}

struct Variant
{
    const char* name;
    DngFixture::Storage storage;
    bool bigEndian;
    bool tiled;
    int redPosition;
    int marginLeft = 4, marginTop = 2; // raw samples left of and above the active area
    int height = 48, rowsPerStrip = 16;
};

TEST_F(DngReaderTest, EveryVariantDecodesToTheGeneratorsMosaic)
{
    using S = DngFixture::Storage;
    const Variant variants[] = {
        {"16-bit strips, little-endian", S::Uncompressed16, false, false, 0},
        {"16-bit strips, big-endian", S::Uncompressed16, true, false, 1},
        {"16-bit tiles, little-endian", S::Uncompressed16, false, true, 2},
        {"16-bit tiles, big-endian", S::Uncompressed16, true, true, 3},
        {"packed 12-bit with a curve, strips", S::Packed12Curve, false, false, 0},
        {"packed 12-bit with a curve, big-endian tiles", S::Packed12Curve, true, true, 3},
        {"packed 14-bit strips", S::Packed14, false, false, 2},
        {"packed 14-bit big-endian tiles", S::Packed14, true, true, 1},
        {"lossless JPEG tiles, little-endian", S::LosslessJpeg, false, true, 1},
        {"lossless JPEG tiles, big-endian", S::LosslessJpeg, true, true, 2},
        {"16-bit strips, active area from the first row and column", S::Uncompressed16, false, false, 0, 0, 0},
        // One strip of all 306 rows, unpacked in parts of rows side by side, the last part shorter.
        {"16-bit, one strip", S::Uncompressed16, false, false, 1, 4, 2, 300, 1000},
        {"16-bit big-endian, one strip", S::Uncompressed16, true, false, 2, 4, 2, 300, 1000},
        {"packed 12-bit with a curve, one strip", S::Packed12Curve, false, false, 3, 4, 2, 300, 1000},
        {"packed 14-bit, one strip", S::Packed14, false, false, 0, 4, 2, 300, 1000},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        DngFixture::Options o = options();
        o.storage = v.storage;
        o.bigEndian = v.bigEndian;
        o.tiled = v.tiled;
        o.redPosition = v.redPosition;
        o.marginLeft = v.marginLeft;
        o.marginTop = v.marginTop;
        o.height = v.height;
        o.rowsPerStrip = v.rowsPerStrip;
        DngFixture::Result r;
        const QString path = write(o, r, QString::fromLatin1(v.name).replace(' ', '_') + ".dng");
        Opened d = openAndDecode(path);
        ASSERT_TRUE(d.reader);
        EXPECT_EQ(d.reader->qualName(), QStringLiteral("DngReader"));
        EXPECT_TRUE(d.exif);
        ASSERT_TRUE(d.decoded) << errorOf(*d.reader).toStdString();
        EXPECT_EQ(d.reader->rawWidth(), r.rawWidth);
        EXPECT_EQ(d.reader->rawHeight(), r.rawHeight);
        EXPECT_EQ(d.reader->grx(), r.grx);
        EXPECT_EQ(d.reader->gry(), r.gry);
        EXPECT_EQ(d.reader->rawClipRect(), QRect(o.marginLeft + o.cropX, o.marginTop + o.cropY, o.cropWidth, o.cropHeight));
        EXPECT_EQ(d.reader->whiteLevel(), o.whiteLevel);
        EXPECT_EQ(d.reader->isBigEndian(), v.bigEndian);
        // As-shot multipliers: the inverse neutral relative to green, green 0.25.
        EXPECT_FLOAT_EQ(d.reader->oWbGreen(), 0.25f);
        EXPECT_NEAR(d.reader->oWbRed(), 0.25 * r.neutral[1] / r.neutral[0], 1e-4);
        EXPECT_NEAR(d.reader->oWbBlue(), 0.25 * r.neutral[1] / r.neutral[2], 1e-4);
        EXPECT_NEAR(d.reader->whitebal()[0], r.neutral[1] / r.neutral[0], 1e-4);
        EXPECT_EQ(d.reader->dngInfo().colorMatrix1Rows, 3);
        EXPECT_NEAR(d.reader->dngInfo().colorMatrix1[3], o.xyzToCamera[3], 1e-4);
        EXPECT_EQ(d.reader->dngInfo().calibrationIlluminant1, 21u);
        EXPECT_EQ(d.reader->embeddedXMP(), o.xmp);
        // The samples come back at their first (the dark-frame statistics copy them whole from
        // where the cursor stands).
        EXPECT_EQ(d.out->position(), 0u);
        // White level 16000: a 14-bit table.
        const std::vector<uint16_t> got = samplesOf(*d.out), want = expectedSamples(r, *d.reader, 14);
        ASSERT_EQ(got.size(), want.size());
        size_t wrong = 0, first = 0;
        for (size_t k = 0; k < got.size(); ++k)
            if (got[k] != want[k] && wrong++ == 0)
                first = k;
        EXPECT_EQ(wrong, 0u) << "first at " << first % size_t(r.rawWidth) << "," << first / size_t(r.rawWidth)
                             << ": " << got[first] << " vs " << want[first];
    }
}

// The decode takes the engine as it stands: a white the user set after the file was read is the
// one applied, never the file's as-shot again; only an engine no longer set up for this file's
// sizes is set up from the file once more.
TEST_F(DngReaderTest, TheDecodeKeepsTheEnginesWhiteAndRestoresOnlyItsLayout)
{
    const struct
    {
        const char* name;
        std::function<void(CameraReader&)> before; // after the raw data is extracted
        float red, blue;                            // the white expected at the decode
    } cases[] = {
        {"the file's as-shot white", [](CameraReader&) {}, 0, 0},
        {"a white set by the user",
         [](CameraReader& e) {
             float* wb = e.whitebal();
             wb[0] = 2.5f;
             wb[3] = 1.25f;
         },
         2.5f, 1.25f},
        {"an engine whose width was reset", [](CameraReader& e) { e.setRawWidth(0); }, 0, 0},
        {"an engine whose height was reset", [](CameraReader& e) { e.setRawHeight(7); }, 0, 0},
    };
    DngFixture::Result r;
    const QString path = write(options(), r);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawToDecode d;
        ASSERT_NO_FATAL_FAILURE(openToDecode(path, d));
        CameraReader* reader = d.reader.get();
        auto& raw = d.raw;
        auto& out = d.out;
        const float asShotRed = reader->whitebal()[0], asShotBlue = reader->whitebal()[3];
        c.before(*reader);
        CancellationSource never;
        ASSERT_TRUE(reader->decompressRawData(*out, *raw, nullptr, never)) << errorOf(*reader).toStdString();
        EXPECT_EQ(reader->rawWidth(), r.rawWidth);
        EXPECT_EQ(reader->rawHeight(), r.rawHeight);
        EXPECT_FLOAT_EQ(reader->whitebal()[0], c.red > 0 ? c.red : asShotRed);
        EXPECT_FLOAT_EQ(reader->whitebal()[3], c.blue > 0 ? c.blue : asShotBlue);
        EXPECT_NEAR(asShotRed, r.neutral[1] / r.neutral[0], 1e-4);
        const std::vector<uint16_t> got = samplesOf(*out), want = expectedSamples(r, *reader, 14);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
    }
}

// A DNG that gives no white level has its samples' full scale as white: 2^bits - 1 for the
// stored bit depth, 65535 after a linearization table; one that gives it keeps its own.
TEST_F(DngReaderTest, WithoutAWhiteLevelTheSamplesFullScaleIsWhite)
{
    using S = DngFixture::Storage;
    const struct
    {
        const char* name;
        S storage;
        bool written;
        int white;
    } cases[] = {
        {"16-bit, none given", S::Uncompressed16, false, 65535},
        {"packed 14-bit, none given", S::Packed14, false, 16383},
        {"packed 12-bit with a curve, none given", S::Packed12Curve, false, 65535},
        {"lossless JPEG, none given", S::LosslessJpeg, false, 65535},
        {"packed 14-bit, 16000 given", S::Packed14, true, 16000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DngFixture::Options o = options();
        o.storage = c.storage;
        o.writeWhiteLevel = c.written;
        DngFixture::Result r;
        const QString path = write(o, r, QString::fromLatin1(c.name).replace(' ', '_') + ".dng");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        DngLayout l;
        QString error;
        ASSERT_TRUE(DngLayoutReader::read(file, l, error)) << error.toStdString();
        EXPECT_EQ(l.whiteLevel, c.white);
    }
}

namespace {
// A caller that gives up once the decode has begun: the reader's look before it passes, every
// later one finds the decode cancelled.
class CancelledOnceBegun : public ICancellationSource
{
public:
    void throwIfCancelled(QString file, int line) const override
    {
        if (looks++ > 0)
            throw BError(QStringLiteral("cancelled by the test"), IBError::Cancelled, file, line);
    }
    bool isCancelled() const override { return looks.load() > 0; }
    mutable std::atomic<int> looks{0};
};
} // namespace

// A decode whose caller gave up while it runs ends with the cancellation at its next look,
// whatever the file's storage: it does not run to the end of a file of several hundred rows.
TEST_F(DngReaderTest, ACancelledDecodeEndsWithTheCancellation)
{
    using S = DngFixture::Storage;
    const Variant variants[] = {
        {"16-bit strips", S::Uncompressed16, false, false, 0},
        {"16-bit tiles", S::Uncompressed16, false, true, 0},
        {"packed 14-bit strips", S::Packed14, false, false, 0},
        {"lossless JPEG tiles", S::LosslessJpeg, false, true, 0},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        DngFixture::Options o = options();
        o.storage = v.storage;
        o.tiled = v.tiled;
        o.width = 96;
        o.height = 392;
        o.cropWidth = 88;
        o.cropHeight = 384;
        o.reference = false;
        DngFixture::Result r;
        const QString path = write(o, r, QString::fromLatin1(v.name).replace(' ', '_') + ".dng");
        RawToDecode d;
        ASSERT_NO_FATAL_FAILURE(openToDecode(path, d));
        CameraReader* reader = d.reader.get();
        auto& raw = d.raw;
        auto& out = d.out;
        CancelledOnceBegun cancel;
        int type = 0;
        bool decoded = false;
        try {
            decoded = reader->decompressRawData(*out, *raw, nullptr, cancel);
        } catch (const IBError& e) {
            type = e.type();
        }
        EXPECT_FALSE(decoded);
        EXPECT_EQ(type, int(IBError::Cancelled));
        EXPECT_GE(cancel.looks.load(), 2);
    }
}

// A strip of several megabytes is read a few at a time: every sample still where it belongs.
TEST_F(DngReaderTest, AStripOfManyMegabytesDecodesWhole)
{
    DngFixture::Options o = options();
    o.photo = o.photo.scaled(1800, 1400);
    o.width = 1800;
    o.height = 1400;
    o.cropX = o.cropY = 0;
    o.cropWidth = 1800;
    o.cropHeight = 1400;
    o.rowsPerStrip = 2000; // one strip of 1,806 x 1,406 16-bit samples: 5 MB
    DngFixture::Result r;
    const QString path = write(o, r, QStringLiteral("large-strip.dng"));
    Opened d = openAndDecode(path);
    ASSERT_TRUE(d.reader);
    ASSERT_TRUE(d.decoded) << errorOf(*d.reader).toStdString();
    const std::vector<uint16_t> got = samplesOf(*d.out), want = expectedSamples(r, *d.reader, 14);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
}

// The pieces' bytes are gathered one after the other; a piece the file no longer holds whole (it
// was cut after its layout was read) fails the gathering, saying which, and keeps nothing.
TEST_F(DngReaderTest, APieceThatCannotBeReadWholeFailsTheGathering)
{
    DngFixture::Options o = options();
    o.rowsPerStrip = 16;
    DngFixture::Result r;
    QFile file(write(o, r, QStringLiteral("pieces.dng")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    DngLayout l;
    QString error;
    {
        QBuffer whole;
        whole.setData(bytes);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        ASSERT_TRUE(DngLayoutReader::read(whole, l, error)) << error.toStdString();
    }
    ASSERT_GE(l.pieces.size(), 3);
    QByteArray expected;
    for (const DngPiece& p : l.pieces)
        expected += bytes.mid(int(p.offset), int(p.length));
    // The pieces in the order of their places in the file: the last one's end is where cuts go.
    const DngPiece* last = &l.pieces.first();
    for (const DngPiece& p : l.pieces)
        if (p.offset > last->offset)
            last = &p;
    const struct
    {
        const char* what;
        int keep; // bytes the device holds
        bool whole;
    } cases[] = {
        {"whole", bytes.size(), true},
        {"to the last piece's end", int(last->offset + last->length), true},
        {"one byte short of it", int(last->offset + last->length) - 1, false},
        {"cut before the last piece", int(last->offset) - 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QBuffer device;
        device.setData(bytes.left(c.keep));
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
        error.clear();
        EXPECT_EQ(DngRawDecoder::gather(l, device, *raw, error), c.whole) << error.toStdString();
        if (c.whole) {
            ASSERT_EQ(raw->size(), uint64_t(expected.size()));
            QByteArray got(expected.size(), '\0');
            raw->seek(0);
            raw->copyTo(reinterpret_cast<unsigned char*>(got.data()), (unsigned long)got.size());
            EXPECT_TRUE(got == expected);
        } else {
            // The first piece, in the gathering's order, that the cut reaches.
            const DngPiece* cut = nullptr;
            for (const DngPiece& p : l.pieces)
                if (!cut && p.offset + p.length > uint64_t(c.keep))
                    cut = &p;
            ASSERT_NE(cut, nullptr);
            EXPECT_EQ(error, QStringLiteral("%1 bytes at offset %2 could not be read")
                                 .arg(QString::number(cut->length), QString::number(cut->offset)));
            EXPECT_EQ(raw->size(), 0u);
        }
    }
}

TEST_F(DngReaderTest, PreviewComesOutOfTheFile)
{
    DngFixture::Options o = options();
    DngFixture::Result r;
    Opened d = openAndDecode(write(o, r));
    ASSERT_TRUE(d.reader);
    char* data = nullptr;
    int size = 0;
    ASSERT_TRUE(d.reader->extractJpegPreview(&data, &size));
    EXPECT_EQ(QByteArray(data, size), r.preview);
    delete[] data;
    // No thumbnail of its own: the preview is small enough to serve as it.
    data = nullptr;
    ASSERT_TRUE(d.reader->extractJpegThumb(&data, &size));
    EXPECT_EQ(QByteArray(data, size), r.preview);
    delete[] data;
}

TEST_F(DngReaderTest, PentaxMadeDngReadsTheSameThroughThePentaxReader)
{
    DngFixture::Options o = options();
    o.storage = DngFixture::Storage::LosslessJpeg;
    o.model = QStringLiteral("M (Typ 240)"); // a model of the built-in DNG table
    DngFixture::Result r1, r2;
    const QString generic = write(o, r1, QStringLiteral("generic.dng"));
    o.make = QStringLiteral("PENTAX");
    o.model = QStringLiteral("PENTAX 645Z");
    const QString pentax = write(o, r2, QStringLiteral("pentax.dng"));
    Opened a = openAndDecode(generic), b = openAndDecode(pentax);
    ASSERT_TRUE(a.reader && b.reader);
    EXPECT_EQ(a.reader->qualName(), QStringLiteral("DngReader"));
    EXPECT_EQ(b.reader->qualName(), QStringLiteral("PefReader"));
    EXPECT_NE(dynamic_cast<PefReader*>(b.reader->plugin()), nullptr);
    ASSERT_TRUE(a.decoded && b.decoded) << errorOf(*b.reader).toStdString();
    // The file's levels win over the Pentax row's.
    EXPECT_EQ(b.reader->whiteLevel(), o.whiteLevel);
    EXPECT_EQ(b.reader->rawClipRect(), a.reader->rawClipRect());
    EXPECT_EQ(samplesOf(*a.out), samplesOf(*b.out));
}

// Overwrites an entry of the raw image's directory (the one with CFA photometric, or another
// photometric) in a little-endian file: its count, or its value or offset field; its type too
// when one is given.
bool patchRawEntry(QByteArray& file, quint16 tag, bool count, quint32 value, quint16 photometric = 32803,
                   quint16 type = 0)
{
    auto u16 = [&](int at) { return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(file.constData()) + at); };
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(file.constData()) + at); };
    QList<quint32> dirs{u32(4)};
    for (int n = 0; n < dirs.size(); ++n) {
        const int at = int(dirs[n]);
        const int entries = u16(at);
        int hit = -1;
        bool cfa = false;
        for (int i = 0; i < entries; ++i) {
            const int e = at + 2 + 12 * i;
            if (u16(e) == 330) {
                const quint32 c = u32(e + 4);
                for (quint32 k = 0; k < c; ++k)
                    dirs << (c == 1 ? u32(e + 8) : u32(int(u32(e + 8) + 4 * k)));
            }
            if (u16(e) == 262 && u16(e + 8) == photometric)
                cfa = true;
            if (u16(e) == tag)
                hit = e;
        }
        if (cfa && hit >= 0) {
            if (type)
                qToLittleEndian<quint16>(type, reinterpret_cast<uchar*>(file.data()) + hit + 2);
            qToLittleEndian<quint32>(value, reinterpret_cast<uchar*>(file.data()) + hit + (count ? 4 : 8));
            return true;
        }
    }
    return false;
}

TEST_F(DngReaderTest, BrokenFilesAreRefusedWithAClearMessage)
{
    DngFixture::Options o = options();
    o.tiled = true;
    DngFixture::Result r;
    QFile f(write(o, r, QStringLiteral("good.dng")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();

    struct Damage
    {
        const char* name;
        quint16 tag;
        bool count;
        quint32 value;
        const char* message; // a part of the refusal text
        quint16 tag2 = 0;    // a second entry's value, when given
        quint32 value2 = 0;
        quint16 type = 0;    // the entry's type, when changed
    };
    const Damage damages[] = {
        {"tile offsets past the end", 324, false, 0x7ffffff0u, "past the end"},
        {"too few tile byte counts", 325, true, 2, "do not cover"},
        {"tile width that does not cover", 322, false, 16, "do not cover"},
        {"width and height whose product overflows", 256, false, 0xfffeu, "too large", 257, 0xfffeu},
        {"very tall", 257, false, 0x000ffffeu, "do not cover"},
        {"impossible CFA pattern length", 33422, true, 0x40000000u, "more than"},
        {"deflate compression", 259, false, 8, "compression 8"},
        // A number no int holds is no compression any check takes, and is named as such.
        {"compression as a LONG no int holds", 259, false, 0xFFFFFFFFu, "compression -1 is not supported", 0, 0, 4},
        {"compression as a LONG of 2^31", 259, false, 0x80000000u, "compression -1 is not supported", 0, 0, 4},
        {"compression 7 as a LONG", 259, false, 7 | 0x10000u, "compression 65543 is not supported", 0, 0, 4},
        {"linear raw", 262, false, 34892, "linear DNG"},
        {"black level table of impossible length", 50714, true, 0x20000000u, "more than"},
        {"20 bits per sample", 258, false, 20, "bits per sample are not supported"},
        {"4 bits per sample", 258, false, 4, "bits per sample are not supported"},
        // Sizes below one or above 2^20 (as a LONG) are named with their value.
        {"image width 0", 256, false, 0, "image width 0 is not a usable size"},
        {"image height 0", 257, false, 0, "image height 0 is not a usable size"},
        {"tile width 0", 322, false, 0, "tile width 0 is not a usable size"},
        {"tile length 0", 323, false, 0, "tile length 0 is not a usable size"},
        {"tile length above 2^20", 323, false, (1u << 20) + 1, "tile length 1048577 is not a usable size", 0, 0, 4},
        {"image width above 2^20", 256, false, (1u << 20) + 1, "image width 1048577 is not a usable size", 0, 0, 4},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        QByteArray bytes = good;
        ASSERT_TRUE(patchRawEntry(bytes, d.tag, d.count, d.value, 32803, d.type));
        if (d.tag2) {
            ASSERT_TRUE(patchRawEntry(bytes, d.tag2, false, d.value2));
        }
        QFile out(dir.filePath(QStringLiteral("broken.dng")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        Opened b = openAndDecode(out.fileName());
        ASSERT_TRUE(b.reader);
        EXPECT_FALSE(b.exif);
        EXPECT_FALSE(b.extracted);
        EXPECT_FALSE(b.decoded);
        EXPECT_TRUE(errorOf(*b.reader).contains(QLatin1String(d.message))) << errorOf(*b.reader).toStdString();
    }

    // A black level at or above the white is named with its value in full.
    {
        DngFixture::Options high = options();
        high.black[0] = 1234567;
        DngFixture::Result hr;
        Opened b = openAndDecode(write(high, hr, QStringLiteral("black.dng")));
        ASSERT_TRUE(b.reader);
        EXPECT_FALSE(b.decoded);
        EXPECT_TRUE(errorOf(*b.reader).contains(QLatin1String("black level 1234567 is not below the white level 16000")))
            << errorOf(*b.reader).toStdString();
    }

    // So is a white level out of range.
    {
        DngFixture::Options high = options();
        high.whiteLevel = (1 << 20) + 1;
        DngFixture::Result hr;
        Opened b = openAndDecode(write(high, hr, QStringLiteral("white.dng")));
        ASSERT_TRUE(b.reader);
        EXPECT_FALSE(b.decoded);
        EXPECT_TRUE(errorOf(*b.reader).contains(QLatin1String("white level 1048577 is out of range")))
            << errorOf(*b.reader).toStdString();
    }

    // Cut anywhere: refused, never read past the end.
    for (int size : {8, 16, 200, good.size() / 3, good.size() / 2, good.size() - 300, good.size() - 1}) {
        SCOPED_TRACE(size);
        QFile out(dir.filePath(QStringLiteral("short.dng")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(good.left(size));
        out.close();
        Opened b = openAndDecode(out.fileName());
        // Make and model gone: no family takes it. Otherwise a refusal says why.
        if (b.reader && !b.decoded) {
            EXPECT_FALSE(errorOf(*b.reader).isEmpty());
        }
    }
}

// A file that is no DNG at all is refused as such, not with what the TIFF parser met.
TEST_F(DngReaderTest, FilesThatAreNoDngSaySo)
{
    struct Case
    {
        const char* photo;
        const char* says;
    };
    for (const Case& c : {Case{"rocket.jpg", "not a DNG file but a JPEG image"},
                          Case{"coffee.png", "not a DNG file (no TIFF header)"},
                          Case{"coffee_rgb16.tif", "not a DNG file (a TIFF without the DNG version tag)"}}) {
        const QString renamed = dir.filePath(QLatin1String(c.photo) + QStringLiteral(".dng"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + QLatin1String(c.photo), renamed));
        const QString why = DngReader::refusal(renamed);
        EXPECT_TRUE(why.contains(QLatin1String(c.says))) << c.photo << ": " << why.toStdString();
    }
}

TEST_F(DngReaderTest, BrokenPreviewLeavesTheRawImageReadable)
{
    DngFixture::Options o = options();
    DngFixture::Result r;
    QFile f(write(o, r, QStringLiteral("good.dng")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // The preview's one strip becomes five whose offsets lie past the end.
    ASSERT_TRUE(patchRawEntry(bytes, 273, true, 5, PHOTOMETRIC_YCBCR));
    ASSERT_TRUE(patchRawEntry(bytes, 273, false, 0x7ffffff0u, PHOTOMETRIC_YCBCR));
    // And a sub-file type no int holds on the thumbnail directory.
    ASSERT_TRUE(patchRawEntry(bytes, 254, false, 0x9a000000u, PHOTOMETRIC_RGB));
    QFile out(dir.filePath(QStringLiteral("preview.dng")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    Opened d = openAndDecode(out.fileName());
    ASSERT_TRUE(d.reader);
    EXPECT_TRUE(d.decoded) << errorOf(*d.reader).toStdString();
    char* data = nullptr;
    int size = 0;
    EXPECT_FALSE(d.reader->extractJpegPreview(&data, &size));
}

TEST_F(DngReaderTest, CorruptLosslessJpegDataDecodesOrFailsButStaysInBounds)
{
    DngFixture::Options o = options();
    o.storage = DngFixture::Storage::LosslessJpeg;
    DngFixture::Result r;
    QFile f(write(o, r, QStringLiteral("lj.dng")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    for (int seed = 1; seed <= 6; ++seed) {
        QByteArray bytes = good;
        // Scribble over the tile data (it sits between the thumbnail and the raw directory).
        for (int i = 0; i < 40; ++i) {
            const int at = 2000 + (seed * 7919 + i * 104729) % std::max(1, good.size() / 2);
            bytes[at] = char(bytes[at] ^ char(seed * 37 + i));
        }
        QFile out(dir.filePath(QStringLiteral("scribbled.dng")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        Opened b = openAndDecode(out.fileName());
        if (b.reader && !b.decoded) {
            EXPECT_FALSE(errorOf(*b.reader).isEmpty());
        }
    }
}

// A lossless JPEG piece its decoder cannot read fails the decode, naming the piece: the first, one
// between and the last (the writer lays lossless JPEG out in tiles, asked for strips or not).
TEST_F(DngReaderTest, ALosslessPieceThatCannotBeDecodedIsNamed)
{
    for (const bool tiled : {true, false}) {
        SCOPED_TRACE(tiled ? "tiles" : "strips");
        DngFixture::Options o = options();
        o.storage = DngFixture::Storage::LosslessJpeg;
        o.tiled = tiled;
        DngFixture::Result r;
        QFile f(write(o, r, QStringLiteral("pieces.dng")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray good = f.readAll();
        f.close();
        DngLayout layout;
        {
            QBuffer device;
            device.setData(good);
            ASSERT_TRUE(device.open(QIODevice::ReadOnly));
            QString error;
            ASSERT_TRUE(DngLayoutReader::read(device, layout, error)) << error.toStdString();
        }
        const int pieces = layout.pieces.size();
        ASSERT_GE(pieces, 3);
        for (const int n : {0, 1, pieces - 1}) {
            SCOPED_TRACE(n);
            QByteArray bytes = good;
            // No start of image where the piece's stream begins.
            const int at = int(layout.pieces[n].offset);
            ASSERT_EQ(uchar(bytes[at]), 0xFF);
            bytes[at] = 0;
            bytes[at + 1] = 0;
            QFile out(dir.filePath(QStringLiteral("broken.dng")));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
            out.close();
            Opened b = openAndDecode(out.fileName());
            ASSERT_TRUE(b.reader);
            EXPECT_FALSE(b.decoded);
            const QString said = QStringLiteral("lossless JPEG %1 %2 could not be decoded")
                                     .arg(QLatin1String(layout.tiled ? "tile" : "strip"), QString::number(n));
            EXPECT_TRUE(errorOf(*b.reader).contains(said)) << errorOf(*b.reader).toStdString();
        }
    }
}

// Images and tiles as the pipeline hands them to the demosaic step.
struct FakeImage : ICameraImage
{
    int w, h, pad, channels;
    std::vector<uint16_t> data;
    FakeImage(int width, int height, int p, int c)
        : w(width), h(height), pad(p), channels(c), data(size_t(width + 2 * p) * size_t(height + 2 * p) * size_t(c))
    {
    }
    int width() const override { return w; }
    int height() const override { return h; }
    int paddedWidth() const override { return w + 2 * pad; }
    int paddedHeight() const override { return h + 2 * pad; }
    int planeWords() const override { return 1; }
    int rowWords() const override { return (w + 2 * pad) * channels; }
    int nextPixel16() const override { return channels; }
    uint16_t* scanLine16(int row) const override
    {
        return const_cast<uint16_t*>(&data[(size_t(row + pad) * size_t(w + 2 * pad) + size_t(pad)) * size_t(channels)]);
    }
};

// A wrapper that does not own the image, as the pipeline's tiles hand out (the caller deletes it).
struct FakeView : ICameraImage
{
    FakeImage* img;
    explicit FakeView(FakeImage* i) : img(i) {}
    int width() const override { return img->width(); }
    int height() const override { return img->height(); }
    int paddedWidth() const override { return img->paddedWidth(); }
    int paddedHeight() const override { return img->paddedHeight(); }
    int planeWords() const override { return img->planeWords(); }
    int rowWords() const override { return img->rowWords(); }
    int nextPixel16() const override { return img->nextPixel16(); }
    uint16_t* scanLine16(int row) const override { return img->scanLine16(row); }
};

struct FakeTile : ICameraImageTile
{
    int tx, ty;
    FakeImage* img;
    FakeTile(int x, int y, FakeImage* i) : tx(x), ty(y), img(i) {}
    int col() const override { return 0; }
    int row() const override { return 0; }
    int x() const override { return tx; }
    int y() const override { return ty; }
    int step() const override { return 0; }
    QSize activeSize() const override { return QSize(img->w, img->h); }
    bool valid() const override { return true; }
    ICameraImage* image() override { return new FakeView(img); }
    ICameraImage* tmpImage() override { return nullptr; }
    ICameraImage* originalImage() override { return nullptr; }
    QSharedPointer<ICameraImagePipeSettings> pipeSettings() override { return {}; }
    QSharedPointer<ICameraImageUncompressedRawData> uncompressedRawData() override { return {}; }
};

TEST_F(DngReaderTest, DemosaicStepPlacesTheTileByTheClipAndPhase)
{
    // A flat colour, and an odd crop origin so that the clip moves the CFA phase.
    DngFixture::Options o = options();
    QImage flat(80, 60, QImage::Format_RGB888);
    flat.fill(QColor(200, 140, 60));
    o.photo = flat;
    o.cropX = 1;
    o.cropY = 3;
    DngFixture::Result r;
    Opened d = openAndDecode(write(o, r));
    ASSERT_TRUE(d.decoded);
    const std::vector<uint16_t> raw = samplesOf(*d.out);
    const QRect clip = d.reader->rawClipRect();
    // The decoded value of each colour, read at the clip's corner.
    int colour[3] = {-1, -1, -1};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const int rx = clip.left() + 10 + x, ry = clip.top() + 10 + y;
            const bool redRow = (ry & 1) == r.gry;
            const bool green = redRow ? (rx & 1) == r.grx : (rx & 1) != r.grx;
            colour[green ? 1 : redRow ? 0 : 2] = raw[size_t(ry) * size_t(r.rawWidth) + size_t(rx)];
        }
    ASSERT_GT(std::abs(colour[0] - colour[2]), 1000);

    const int tileX = 16, tileY = 8, tw = 24, th = 16;
    FakeImage mosaic(tw, th, 8, 1), planes(tw, th, 4, 3);
    for (int y = -8; y < th + 8; ++y)
        for (int x = -8; x < tw + 8; ++x)
            mosaic.scanLine16(y)[x] =
                raw[size_t(clip.top() + tileY + y) * size_t(r.rawWidth) + size_t(clip.left() + tileX + x)];
    FakeTile tile(tileX, tileY, &planes);
    ASSERT_TRUE(d.reader->runDemosaic(&tile, &mosaic));
    for (int y = -4; y < th + 4; ++y)
        for (int x = -4; x < tw + 4; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(planes.scanLine16(y)[x * 3 + c], colour[c], 2) << x << "," << y << " channel " << c;

    // A mosaic border too small for the tile's pad is refused.
    FakeImage thin(tw, th, 4, 1);
    EXPECT_FALSE(d.reader->runDemosaic(&tile, &thin));
}

// Samples above the lookup table's range (a 12-bit white level, 16-bit codes beyond twice it)
// read their channel's last entry: never the next channel's part, nor past the table's end.
TEST_F(DngReaderTest, SamplesAboveTheTablesRangeReadTheirChannelsLastEntry)
{
    DngFixture::Options o = options();
    o.whiteLevel = 4095;
    o.storage = DngFixture::Storage::Uncompressed16;
    DngFixture::Result r;
    const QString path = write(o, r, QStringLiteral("over.dng"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The first strip's samples lie in the file as written, little-endian.
    const int rw = r.rawWidth;
    QByteArray firstRows;
    for (int k = 0; k < 2 * rw; ++k)
        firstRows += char(r.stored[size_t(k)] & 255), firstRows += char(r.stored[size_t(k)] >> 8);
    const int strip = bytes.indexOf(firstRows);
    ASSERT_GE(strip, 0);
    ASSERT_EQ(bytes.indexOf(firstRows, strip + 1), -1);
    // One sample of each channel, and one at the top of the 16-bit range.
    const QList<QPair<QPoint, uint16_t>> over = {
        {{10, 4}, 9000}, {{11, 4}, 9000}, {{10, 5}, 9000}, {{11, 5}, 65535}, {{12, 5}, 40000}};
    for (const auto& [at, value] : over) {
        const size_t k = size_t(at.y()) * size_t(rw) + size_t(at.x());
        bytes[strip + int(2 * k)] = char(value & 255);
        bytes[strip + int(2 * k) + 1] = char(value >> 8);
        r.stored[k] = r.linear[k] = value;
    }
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();

    Opened d = openAndDecode(path);
    ASSERT_TRUE(d.decoded) << errorOf(*d.reader).toStdString();
    ASSERT_EQ(d.reader->whiteLevel(), 4095);
    const std::vector<uint16_t> got = samplesOf(*d.out), want = expectedSamples(r, *d.reader, 12);
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [at, value] : over) {
        const size_t k = size_t(at.y()) * size_t(rw) + size_t(at.x());
        EXPECT_EQ(got[k], want[k]) << at.x() << "," << at.y();
    }
    EXPECT_TRUE(got == want);
}

// The make, model and XMP packet are the bytes the file holds, in its order, whatever numeric
// type their entries give: a big-endian file whose entries say SHORT or LONG reads the same
// texts as one that says ASCII or BYTE (nothing is swapped as numbers would be).
TEST_F(DngReaderTest, TextsAreTheFilesBytesWhateverTypeTheirEntriesGive)
{
    DngFixture::Options o = options();
    o.bigEndian = true;
    o.make = QStringLiteral("Lumivant Co"); // 12 bytes with the NUL: whole SHORTs and LONGs
    o.model = QStringLiteral("Test Camera");
    o.xmp += QByteArray((4 - o.xmp.size() % 4) % 4, ' ');
    DngFixture::Result r;
    QFile f(write(o, r, QStringLiteral("texts.dng")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    ASSERT_TRUE(good.startsWith("MM"));

    // Gives the first directory's entry for tag the type, with the count its bytes then make.
    auto retype = [](QByteArray& file, quint16 tag, quint16 type, unsigned width) {
        auto* b = reinterpret_cast<uchar*>(file.data());
        const quint32 dir = qFromBigEndian<quint32>(b + 4);
        const int entries = qFromBigEndian<quint16>(b + dir);
        for (int i = 0; i < entries; ++i) {
            uchar* e = b + dir + 2 + 12 * i;
            if (qFromBigEndian<quint16>(e) != tag)
                continue;
            // Written as ASCII or BYTE: the count is the bytes.
            const quint32 bytes = qFromBigEndian<quint32>(e + 4);
            if (bytes % width)
                return false;
            qToBigEndian<quint16>(type, e + 2);
            qToBigEndian<quint32>(bytes / width, e + 4);
            return true;
        }
        return false;
    };
    const struct
    {
        const char* name;
        quint16 type;
        unsigned width;
    } cases[] = {{"as written", 0, 1}, {"SHORT", 3, 2}, {"LONG", 4, 4}, {"SLONG", 9, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = good;
        if (c.type) {
            ASSERT_TRUE(retype(bytes, 271, c.type, c.width));
            ASSERT_TRUE(retype(bytes, 272, c.type, c.width));
            ASSERT_TRUE(retype(bytes, 700, c.type, c.width));
        }
        QBuffer device;
        device.setData(bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        DngLayout l;
        QString error;
        ASSERT_TRUE(DngLayoutReader::read(device, l, error)) << error.toStdString();
        EXPECT_EQ(l.make, o.make);
        EXPECT_EQ(l.model, o.model);
        EXPECT_EQ(l.xmp, o.xmp);
    }
}

} // namespace
