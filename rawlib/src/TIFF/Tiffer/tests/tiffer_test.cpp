// The TIFF directory reader over hand-made structures: header and chains, typed single values,
// arrays and their reads, mini directories, and the error texts and types.

#include "TIFF/Tiffer/Tiffer.h"
#include "TiffBuilder.h"
#include "../../../Utilities/Image/tests/StripTestSource.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BufferedPointer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using E = TiffBuilder::Entry;

// The byte array is declared before the buffer because members are built in that order and QBuffer
// keeps a pointer to the array, not a copy. A test that later shrinks the array therefore shrinks
// the device as well.
struct Device
{
    explicit Device(const QByteArray& bytes) : data(bytes), buffer(&data) {}
    QByteArray data;
    QBuffer buffer;
};

// A readable device that cannot seek.
class Pipe : public QBuffer
{
public:
    explicit Pipe(QByteArray* a) : QBuffer(a) {}
    bool isSequential() const override { return true; }
};

// Runs the call and checks the IBError it throws. The text is compared as a prefix, since some
// messages go on after the colon, while type and file must match exactly. A call that returns
// normally is recorded as a failure, but the test carries on.
template <class F>
void expectError(F f, const QString& text, IBError::eType type)
{
    try {
        f();
        ADD_FAILURE() << "no error, expected " << text.toStdString();
    } catch (const IBError& e) {
        EXPECT_TRUE(e.message().startsWith(text)) << e.message().toStdString();
        EXPECT_EQ(e.type(), type);
        EXPECT_EQ(e.file(), QStringLiteral("src/TIFF/Tiffer"));
    }
}

TEST(Tiffer, HeaderWithoutDirectories)
{
    TiffBuilder t(true);
    // A first directory offset of 0 means the chain is empty, so nothing after the header is
    // needed.
    t.header(0);
    Device d(t.data);
    Tiffer tiffer(d.buffer, 0);
    EXPECT_EQ(tiffer.numIfds(), 0);
    // An index outside the chain, negative or too large, gives a null pointer and no error.
    EXPECT_EQ(tiffer.getIfd(0), nullptr);
    EXPECT_EQ(tiffer.getIfd(-1), nullptr);
    EXPECT_TRUE(tiffer.littleEndian());
}

TEST(Tiffer, ByteOrderMarkAndMagic)
{
    // Any mark other than II is read as big-endian. The builder writes big-endian here, so 640 is
    // stored as 02 80; read the other way round it would come out as 32770.
    for (const char* mark : {"MM", "XY", "IM"}) {
        TiffBuilder t(false);
        t.header(8);
        t.data.replace(0, 2, mark);
        t.data.replace(2, 2, t.n16(7)); // a wrong magic is accepted
        t.ifd({E{256, 3, 1, t.f16(640)}}, 0);
        Device d(t.data);
        Tiffer tiffer(d.buffer, 0);
        EXPECT_FALSE(tiffer.littleEndian()) << mark;
        ASSERT_EQ(tiffer.numIfds(), 1);
        tiffer.getIfd(0)->parse({256}, false);
        EXPECT_EQ(tiffer.getIfd(0)->value(256).toInt(), 640);
    }
}

TEST(Tiffer, ChainOfDirectoriesAtABaseOffset)
{
    for (bool le : {true, false}) {
        TiffBuilder t(le);
        t.data = QByteArray(12, 'x'); // a container header before the TIFF structure
        t.base = 12;
        t.header(8);
        // The offsets returned here count from the TIFF header and not from the start of the data,
        // so they can be written into the chain as they are.
        const quint32 a = t.ifd({E{1, 3, 1, t.f16(1)}, E{2, 3, 1, t.f16(2)}}, 0);
        const quint32 b = t.ifd({E{3, 3, 1, t.f16(3)}}, 0);
        const quint32 c = t.ifd({}, 0);
        // The link to the next directory follows the 2-byte count and the 12-byte entries. With
        // the first directory at 8 and two entries it sits at 8 + 2 + 24 = 34. It is patched
        // afterwards because the target is known only once the next directory is built.
        t.patch32(a + 2 + 12 * 2, b);
        t.patch32(b + 2 + 12, c);
        Device d(t.data);
        Tiffer tiffer(d.buffer, 12);
        ASSERT_EQ(tiffer.numIfds(), 3);
        EXPECT_EQ(tiffer.getIfd(0)->numTags(), 2u);
        EXPECT_EQ(tiffer.getIfd(1)->numTags(), 1u);
        EXPECT_EQ(tiffer.getIfd(2)->numTags(), 0u);
        // Walking the chain gives the number of entries only; the tags themselves appear after
        // parse.
        EXPECT_TRUE(tiffer.getIfd(0)->tagData().isEmpty());
        EXPECT_EQ(tiffer.fileOffset(5), 17u);
        tiffer.getIfd(1)->parse({3}, false);
        EXPECT_EQ(tiffer.getIfd(1)->value(3).toInt(), 3);

        // A sub-directory built from an offset found in the chain.
        Tiffer::Ifd sub(d.buffer, b, tiffer.fileOffset(0), le, 0);
        sub.parse({3}, false);
        EXPECT_EQ(sub.value(3).toInt(), 3);
    }
}

TEST(Tiffer, LoopingChainStops)
{
    TiffBuilder t(true);
    t.header(8);
    const quint32 a = t.ifd({E{1, 3, 1, t.f16(1)}}, 0);
    // The second link leads to offset 8 again. The walk must recognise a directory it has already
    // listed, or it would never end; it stops with the two distinct ones.
    const quint32 b = t.ifd({}, a); // leads back to the first directory
    t.patch32(a + 2 + 12, b);
    Device d(t.data);
    Tiffer tiffer(d.buffer, 0);
    EXPECT_EQ(tiffer.numIfds(), 2);
}

TEST(Tiffer, SingleValuesByType)
{
    struct Case
    {
        quint16 type;
        quint32 raw;  // value field as a number in file order (left-aligned for small types)
        int width;    // bytes of the value field that hold it
        ITiffer::eDataType keptType;
        QVariant value;
    };
    // Types 0, 1 and 7 are all kept as UByte, and 13 is kept as UInt like 4. The raw values have
    // their top bit set where the sign matters: 0x80 is -128 as type 6 but 128 as type 7.
    const Case cases[] = {
        {3, 0xFFFF, 2, ITiffer::UShort, 65535},
        {8, 0xFFFF, 2, ITiffer::SShort, -1},
        {6, 0x80, 1, ITiffer::SByte, -128},
        {7, 0x80, 1, ITiffer::UByte, 128},
        {1, 0x80, 1, ITiffer::UByte, 128},
        {0, 0x80, 1, ITiffer::UByte, 128},
        {4, 0xFFFFFFFE, 4, ITiffer::UInt, 4294967294u},
        {13, 1234, 4, ITiffer::UInt, 1234u},
        {9, 0xFFFFFFFE, 4, ITiffer::SInt, -2},
    };
    for (bool le : {true, false}) {
        for (const Case& c : cases) {
            TiffBuilder t(le);
            t.header(8);
            // Small values fill the first bytes of the 4-byte field in either byte order. In a
            // big-endian file a reader that took the whole field as one number would see
            // 0xFFFF0000 instead of 0xFFFF.
            const QByteArray field = c.width == 1 ? t.f8(quint8(c.raw)) : c.width == 2 ? t.f16(quint16(c.raw)) : t.f32(c.raw);
            t.ifd({E{100, c.type, 1, field}}, 0);
            Device d(t.data);
            Tiffer tiffer(d.buffer, 0);
            ITiffer::IIfdBase* ifd = tiffer.getIfd(0);
            ifd->parse({100}, false);
            ASSERT_TRUE(ifd->contains(100)) << c.type;
            EXPECT_EQ(ifd->type(100), c.keptType) << c.type;
            EXPECT_EQ(ifd->value(100), c.value) << c.type << " le " << le;
            // A single value held by the entry itself reports size 0 and offset 0; its content
            // comes from value and needs no read.
            EXPECT_EQ(ifd->size(100), 0u);
            EXPECT_EQ(ifd->offset(100), 0u);
        }
    }
}

TEST(Tiffer, FloatDoubleRationalAndAscii)
{
    for (bool le : {true, false}) {
        TiffBuilder t(le);
        t.header(8);
        float f = 1.5f;
        // The bit patterns are copied into integers so that the builder can store them in either
        // byte order.
        quint32 fbits;
        std::memcpy(&fbits, &f, 4);
        double v = -2.75;
        quint64 dbits;
        std::memcpy(&dbits, &v, 8);
        // Header 8, count 2, five entries of 12 and the 4-byte link give 74. The double occupies
        // 74 to 81 and the rational starts at 82, so the data appended below must keep this order.
        const quint32 dataAt = 8 + 2 + 12 * 5 + 4;
        t.ifd({E{1, 11, 1, t.f32(fbits)}, E{2, 12, 1, t.f32(dataAt)}, E{3, 5, 1, t.f32(dataAt + 8)},
               E{4, 2, 1, t.f8('A')}, E{5, 99, 1, t.f32(0)}},
              0);
        t.data += t.n64(dbits);
        t.data += t.n32(1) + t.n32(250);
        Device d(t.data);
        Tiffer tiffer(d.buffer, 0);
        ITiffer::IIfdBase* ifd = tiffer.getIfd(0);
        ifd->parse({1, 2, 3, 4, 5}, false);
        EXPECT_FLOAT_EQ(ifd->value(1).toFloat(), 1.5f);
        // The double lies outside its entry, yet parse already fetches it and value returns it.
        // The rational is treated as an array of one pair: it has a size and an offset, no value,
        // and is fetched with read.
        EXPECT_EQ(ifd->type(2), ITiffer::Double);
        EXPECT_DOUBLE_EQ(ifd->value(2).toDouble(), -2.75);
        EXPECT_EQ(ifd->type(3), ITiffer::URational);
        EXPECT_EQ(ifd->size(3), 1u);
        EXPECT_EQ(ifd->offset(3), dataAt + 8);
        EXPECT_FALSE(ifd->value(3).isValid());
        QByteArray r;
        // The result is a byte count: one pair is two 4-byte numbers. The last argument asks for
        // conversion from the file's byte order.
        EXPECT_EQ(ifd->read(3, r, true), 8);
        EXPECT_EQ(tiffer.toArr32u(r)[0], 1u);
        EXPECT_EQ(tiffer.toArr32u(r)[1], 250u);
        EXPECT_FALSE(ifd->contains(4)); // a one-character text keeps nothing
        EXPECT_FALSE(ifd->contains(5)); // nor does an unknown type
    }
}

TEST(Tiffer, ArraysInsideAndOutsideTheEntry)
{
    for (bool le : {true, false}) {
        TiffBuilder t(le);
        t.data = QByteArray(4, 'x');
        t.base = 4;
        t.header(8);
        const quint32 dataAt = 8 + 2 + 12 * 2 + 4;
        // Two shorts fill the 4-byte value field exactly and stay in the entry. Three need 6
        // bytes, so that entry holds an offset instead, 8 + 2 + 24 + 4 = 38.
        t.ifd({E{10, 3, 2, t.n16(0x0102) + t.n16(0xA0B0)}, E{11, 3, 3, t.f32(dataAt)}}, 0);
        t.data += t.n16(1) + t.n16(2) + t.n16(0xFFFE);
        Device d(t.data);
        Tiffer tiffer(d.buffer, 4);
        ITiffer::IIfdBase* ifd = tiffer.getIfd(0);
        ifd->parse({10, 11}, false);
        EXPECT_EQ(ifd->size(10), 2u);
        EXPECT_EQ(ifd->offset(10), 8u + 2 + 8); // the value field, relative to the header
        EXPECT_EQ(ifd->size(11), 3u);
        EXPECT_EQ(ifd->offset(11), dataAt);

        QByteArray a;
        // Reading works alike for both places: offsets count from the header and the base of 4 is
        // added, so the field at 18 is fetched from byte 22.
        EXPECT_EQ(ifd->read(10, a, true), 4);
        EXPECT_EQ(tiffer.toArr16u(a)[0], 0x0102);
        EXPECT_EQ(tiffer.toArr16u(a)[1], 0xA0B0);
        EXPECT_EQ(ifd->read(11, a, true), 6);
        EXPECT_EQ(tiffer.toArr16u(a)[2], 0xFFFE);
        // The same bytes seen as signed: 0xFFFE is -2.
        EXPECT_EQ(tiffer.toArr16i(a)[2], -2);
        EXPECT_EQ(ifd->read(11, a, false), 6);
        EXPECT_EQ(a.mid(4, 2), t.n16(0xFFFE)); // unconverted: file order

        QByteArray untouched("keep");
        // An unknown tag gives -1 and leaves the caller's array alone. Neither this read nor the
        // setType below may add an entry for it.
        EXPECT_EQ(ifd->read(99, untouched, true), -1);
        EXPECT_EQ(untouched, QByteArray("keep"));
        EXPECT_EQ(ifd->tagData().size(), 2);
        EXPECT_FALSE(ifd->value(99).isValid());
        EXPECT_EQ(ifd->size(99), 0u);
        ifd->setType(99, ITiffer::UInt);
        EXPECT_FALSE(ifd->contains(99));
    }
}

// A count that claims more than the file holds reads what the file holds, with no buffer sized by
// the claim (a damaged header must not make the reader ask for gigabytes).
TEST(Tiffer, ACountPastTheFileReadsOnlyWhatTheFileHolds)
{
    for (bool le : {true, false}) {
        TiffBuilder t(le);
        t.header(8);
        const quint32 dataAt = 8 + 2 + 12 + 4;
        // 0x40000000 shorts would be 0x80000000 bytes, one more than a signed 32-bit number can
        // hold. The data offset, 26, is inside the file, so parse accepts the entry, and only the
        // 6 bytes present are read.
        t.ifd({E{12, 3, 0x40000000u, t.f32(dataAt)}}, 0);
        t.data += t.n16(7) + t.n16(8) + t.n16(9);
        Device d(t.data);
        Tiffer tiffer(d.buffer, 0);
        ITiffer::IIfdBase* ifd = tiffer.getIfd(0);
        ifd->parse({12}, false);
        ASSERT_TRUE(ifd->contains(12));
        QByteArray a;
        EXPECT_EQ(ifd->read(12, a, true), 6);
        EXPECT_EQ(a.size(), 6);
        EXPECT_EQ(tiffer.toArr16u(a)[2], 9);
    }
}

TEST(Tiffer, ReadIntoStripBuffersConvertsAcrossStrips)
{
    // Source and swap are declared before the buffer, so they outlive it even when an assertion
    // ends the test early.
    TestSource source(6);
    StripSourceSwap swap(&source);
    TiffBuilder t(false);
    t.header(8);
    const quint32 dataAt = 8 + 2 + 12 + 4;
    t.ifd({E{20, 4, 4, t.f32(dataAt)}}, 0);
    for (quint32 v : {0x01020304u, 0x0A0B0C0Du, 7u, 0xFFFFFFFFu})
        t.data += t.n32(v);
    Device d(t.data);
    Tiffer tiffer(d.buffer, 0);
    ITiffer::IIfdBase* ifd = tiffer.getIfd(0);
    ifd->parse({20}, false);
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> buf(createNewUint8Buffer());
    EXPECT_EQ(ifd->read(20, *buf, 4, true), 16);
    quint32 out[4];
    // Copying starts at the buffer's current position, so it is set to the beginning first.
    buf->seek(0);
    buf->copyTo(reinterpret_cast<unsigned char*>(out), 16);
    EXPECT_EQ(out[0], 0x01020304u);
    EXPECT_EQ(out[1], 0x0A0B0C0Du);
    EXPECT_EQ(out[2], 7u);
    EXPECT_EQ(out[3], 0xFFFFFFFFu);
    // The buffer has to be gone before the count is checked: its end must give back everything it
    // took from the source.
    buf.reset();
    EXPECT_EQ(source.live, 0);
}

TEST(Tiffer, ParseStopsAfterTheLastWantedTag)
{
    TiffBuilder t(true);
    t.header(8);
    t.ifd({E{257, 3, 1, t.f16(2)}, E{256, 3, 1, t.f16(1)}, E{300, 3, 1, t.f16(3)}}, 0);
    // Cut the structure after the second entry: reading further would fail.
    Device d(t.data.left(8 + 2 + 24));
    Tiffer::Ifd ifd(d.buffer, 8, 0, true, 0);
    // The wanted tags are listed in another order than the entries have in the file; the parse
    // ends once both have been found.
    ifd.parse({256, 257}, false);
    EXPECT_EQ(ifd.value(256).toInt(), 1);
    EXPECT_EQ(ifd.value(257).toInt(), 2);

    // Each parse starts afresh: an empty list drops the earlier tags and reads no entry, so the
    // cut does not matter.
    ifd.parse({}, false);
    EXPECT_TRUE(ifd.tagData().isEmpty());

    // All tags: the cut entry fails, the two before it stay.
    expectError([&] { ifd.parse({}, true); }, QStringLiteral("Tiffer::Ifd:Read error: "), IBError::ReadError);
    // Entries read before the failure are kept, so a caller that catches the error still has them.
    EXPECT_EQ(ifd.tagData().size(), 2);
}

TEST(Tiffer, MiniDirectory)
{
    for (bool le : {true, false}) {
        TiffBuilder t(le);
        t.data = QByteArray(3, 'x');
        const int at = t.data.size();
        // A mini directory has a 4-byte count, then records of tag, length in bytes and data, one
        // straight after the other. With the count at 3 the first record is at 7 and its data at
        // 11.
        t.data += t.n32(2);
        t.data += t.n16(0x100) + t.n16(4) + t.n16(3) + t.n16(0xFFFF);
        t.data += t.n16(0x130) + t.n16(2) + QByteArray("ab");
        Device d(t.data);
        Tiffer::MiniIfd mini(d.buffer, quint32(at), 0, le, 0);
        EXPECT_EQ(mini.numTags(), 2u);
        mini.parse({0x100, 0x130}, false);
        EXPECT_EQ(mini.type(0x100), ITiffer::Undefined);
        EXPECT_EQ(mini.size(0x100), 4u);
        EXPECT_EQ(mini.offset(0x100), quint32(at + 4 + 4));
        // The records carry no type, so the size is counted in bytes until one is set: 4 bytes
        // become 2 shorts. The type has to be set before a converting read, which needs the width
        // of the values to swap.
        mini.setType(0x100, ITiffer::UShort);
        EXPECT_EQ(mini.size(0x100), 2u);
        QByteArray a;
        EXPECT_EQ(mini.read(0x100, a, true), 4);
        EXPECT_EQ(qFromLittleEndian<quint16>(a.constData() + 2), 0xFFFF);
        EXPECT_EQ(qFromLittleEndian<quint16>(a.constData()), 3);
        EXPECT_EQ(mini.read(0x130, a, false), 2);
        EXPECT_EQ(a, QByteArray("ab"));
    }
}

TEST(Tiffer, DebugStrings)
{
    TiffBuilder t(true);
    t.header(8);
    t.ifd({E{1, 3, 1, t.f16(7)}, E{2, 5, 1, t.f32(100)}}, 0);
    // Parsing seeks to the data of the rational, so offset 100 must exist. The structure ends at
    // 38 and the padding takes the file to 138 bytes.
    t.data += QByteArray(100, '\0');
    Device d(t.data);
    Tiffer tiffer(d.buffer, 0);
    tiffer.getIfd(0)->parse({1, 2}, false);
    EXPECT_EQ(tiffer.getIfd(0)->tagData().value(1)->debugString(), QStringLiteral("type: UShort\tsize: 0\tvalue: 7"));
    EXPECT_EQ(tiffer.getIfd(0)->tagData().value(2)->debugString(), QStringLiteral("type: URational\tsize: 1\toffset: 100"));
    tiffer.print(); // re-parses every entry
    EXPECT_EQ(tiffer.getIfd(0)->tagData().size(), 2);
}

TEST(Tiffer, Rebase)
{
    TiffBuilder t(true);
    // Read from base 0, the filler stands where the mark belongs, which means big-endian, and
    // bytes 4 to 7 are two fillers and the real mark, giving the offset 0x78784949.
    t.data = QByteArray(6, 'x');
    t.base = 6;
    t.header(8);
    t.ifd({E{1, 3, 1, t.f16(7)}}, 0);
    Device d(t.data);
    // Read at the wrong base, the first offset points far past the end.
    expectError([&] { Tiffer(d.buffer, 0); }, QStringLiteral("Tiffer::IIfdBase:Seek error."), IBError::ReadError);
    Tiffer tiffer(d.buffer, 6);
    ASSERT_EQ(tiffer.numIfds(), 1);
    tiffer.getIfd(0)->parse({1}, false);
    // Rebasing a directory forgets its parsed tags and reads the count again. Rebasing the whole
    // reader must replace the chain and not append to it, so one directory stays one.
    tiffer.getIfd(0)->rebase(8, 6, true, 0);
    EXPECT_TRUE(tiffer.getIfd(0)->tagData().isEmpty());
    EXPECT_EQ(tiffer.getIfd(0)->numTags(), 1u);
    tiffer.rebase(6);
    EXPECT_EQ(tiffer.numIfds(), 1);
}

TEST(Tiffer, ErrorsOnShortAndUnusableDevices)
{
    TiffBuilder t(true);
    t.header(8);
    t.ifd({E{1, 3, 1, t.f16(7)}, E{2, 3, 3, t.f32(4000)}}, 0);

    // Six bytes end in the middle of the header's directory offset.
    Device shortDev(t.data.left(6));
    expectError([&] { Tiffer(shortDev.buffer, 0); }, QStringLiteral("ITiffer:Read error: "), IBError::ReadError);

    // Two of the four link bytes are left. The entries are complete, so it is the walk along the
    // chain that fails.
    Device cutChain(t.data.left(8 + 2 + 24 + 2));
    expectError([&] { Tiffer(cutChain.buffer, 0); }, QStringLiteral("ITiffer:Read error: "), IBError::ReadError);

    // One byte remains at offset 8, too few for the 2-byte count of a directory and for the 4-byte
    // count of a mini directory.
    Device countCut(t.data.left(9));
    expectError([&] { Tiffer::Ifd(countCut.buffer, 8, 0, true, 0); }, QStringLiteral("Tiffer::Ifd:Read error: "),
                IBError::ReadError);
    expectError([&] { Tiffer::MiniIfd(countCut.buffer, 8, 0, true, 0); }, QStringLiteral("Tiffer::Ifd:Read error: "),
                IBError::ReadError);

    Device writeOnly(t.data);
    // The device is already open, but not for reading, and must be refused as it is.
    writeOnly.buffer.open(QIODevice::WriteOnly);
    expectError([&] { Tiffer(writeOnly.buffer, 0); }, QStringLiteral("ITiffer:Device not readable."), IBError::ReadError);
    expectError([&] { Tiffer::Ifd(writeOnly.buffer, 8, 0, true, 0); }, QStringLiteral("Tiffer::IIfdBase:Device not readable."),
                IBError::ReadError);

    QByteArray bytes = t.data;
    Pipe pipe(&bytes);
    expectError([&] { Tiffer(pipe, 0); }, QStringLiteral("ITiffer:Seek error."), IBError::ReadError);
    Pipe pipe2(&bytes);
    expectError([&] { Tiffer::Ifd(pipe2, 8, 0, true, 0); }, QStringLiteral("Tiffer::IIfdBase:Seek error."),
                IBError::ReadError);

    QFile missing(QStringLiteral("/nonexistent/none.tif"));
    expectError([&] { Tiffer(missing, 0); }, QStringLiteral("Unable to open device for reading: "), IBError::OpenFailed);

    // Data offsets past the end: parse fails on the seek, read on its seek.
    Device d(t.data);
    // The walk does not look at the data offsets, so the reader is built although the second entry
    // points to 4000 in a file of 38 bytes.
    Tiffer tiffer(d.buffer, 0);
    expectError([&] { tiffer.getIfd(0)->parse({2}, false); }, QStringLiteral("Tiffer::Ifd:Seek error."), IBError::ReadError);

    Device ok(t.data + QByteArray(4000, '\0'));
    Tiffer::Ifd ifd(ok.buffer, 8, 0, true, 0);
    ifd.parse({2}, false);
    // The buffer works on this array, so the file shrinks after a parse that succeeded, and read
    // has to notice by itself that its data is gone.
    ok.data.truncate(100);
    QByteArray a;
    expectError([&] { ifd.read(2, a, true); }, QStringLiteral("Tiffer::IIfdBase:Seek error."), IBError::ReadError);
}

} // namespace
