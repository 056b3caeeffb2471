// The import's check that a file's image data lies within it, family by family, on small files
// cut short (camera makers' raw files whose directory comes first, as the cameras write them,
// so LibRaw still identifies the cut file; a JPEG photograph; a DNG and a TIFF of the test
// support), and a folder of cut and foreign files imported by the staged lmv-import in both of
// its modes: each of them named and left out of the catalogue, every whole file imported.

// First: its writer has a member named as a Qt keyword.
#include "../../../testsupport/DngFixture.h"

#include "../../../testsupport/CameraRawFixture.h"
#include "../../../testsupport/FujiRafFixture.h"
#include "../../../testsupport/LosslessJpegWriter.h"
#include "cameras/DngLayout.h"
#include "cameras/DngReader.h"
#include "cameras/ImageDataCheck.h"
#include "TiffLayouts.h"

#include "../../../../shims/imageio/tests/DamagedPhotos.h"

#include "FileBytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <functional>

namespace {

// A little-endian CFA TIFF under a camera's make and model, its directory first and its one
// strip of 16-bit samples last, as LibRaw reads the model's files.
QByteArray makersRaw(const QByteArray& make, const QByteArray& model, int width = 128, int height = 96,
                     int rowsPerStrip = 0)
{
    if (rowsPerStrip <= 0)
        rowsPerStrip = height;
    const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    const uint32_t stripBytes = uint32_t(width) * uint32_t(rowsPerStrip) * 2;
    auto u16 = [](uint32_t v) { return QByteArray(1, char(v & 255)) + QByteArray(1, char(v >> 8 & 255)); };
    auto u32 = [&](uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
    QByteArray strip;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            strip += u16(uint32_t(600 + (x * 37 + y * 11) % 3000));
    struct Tag
    {
        uint16_t tag, type;
        uint32_t count;
        QByteArray value;
    };
    const QList<Tag> tags = {
        {254, 4, 1, u32(0)},
        {256, 4, 1, u32(uint32_t(width))},
        {257, 4, 1, u32(uint32_t(height))},
        {258, 3, 1, u16(16) + u16(0)},
        {259, 3, 1, u16(1) + u16(0)},
        {262, 3, 1, u16(32803) + u16(0)},
        {271, 2, uint32_t(make.size() + 1), make + QByteArray(1, '\0')},
        {272, 2, uint32_t(model.size() + 1), model + QByteArray(1, '\0')},
        {273, 4, uint32_t(strips), QByteArray()},
        {277, 3, 1, u16(1) + u16(0)},
        {278, 4, 1, u32(uint32_t(rowsPerStrip))},
        {279, 4, uint32_t(strips), QByteArray()},
        {33421, 3, 2, u16(2) + u16(2)},
        {33422, 1, 4, QByteArray("\0\1\1\2", 4)},
    };
    const uint32_t extraAt = 8 + 2 + 12 * uint32_t(tags.size()) + 4;
    QByteArray ifd = u16(uint32_t(tags.size())), extra;
    int stripEntry = 0, countEntry = 0, countsAt = 0;
    for (const Tag& t : tags) {
        ifd += u16(t.tag) + u16(t.type) + u32(t.count);
        if (t.tag == 273) {
            stripEntry = ifd.size();
            ifd += QByteArray(4, '\0');
        } else if (t.tag == 279) {
            // One strip: the count in the entry; more: a list among the extra bytes.
            countEntry = ifd.size();
            ifd += QByteArray(4, '\0');
            if (strips > 1) {
                countsAt = extra.size();
                for (int i = 0; i < strips; ++i)
                    extra += u32(i + 1 < strips ? stripBytes : uint32_t(strip.size()) - stripBytes * uint32_t(strips - 1));
            }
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
    const uint32_t stripsAt = extraAt + uint32_t(extra.size()) + (strips > 1 ? 4 * uint32_t(strips) : 0);
    if (strips > 1) {
        ifd.replace(countEntry, 4, u32(extraAt + uint32_t(countsAt)));
        ifd.replace(stripEntry, 4, u32(extraAt + uint32_t(extra.size())));
        for (int i = 0; i < strips; ++i)
            extra += u32(stripsAt + stripBytes * uint32_t(i));
    } else {
        ifd.replace(countEntry, 4, u32(uint32_t(strip.size())));
        ifd.replace(stripEntry, 4, u32(stripsAt));
    }
    return QByteArray("II*\0\x08\0\0\0", 8) + ifd + extra + strip;
}

using filebytes::readAll;
using filebytes::writeFile;

QByteArray dngBytes(const QString& dir)
{
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 128;
    o.height = 96;
    o.preview = false;
    DngFixture::Result r;
    const QString path = dir + QStringLiteral("/whole.dng");
    EXPECT_TRUE(DngFixture::write(path, o, r));
    return readAll(path);
}

QByteArray tiffBytes(const QString& dir)
{
    const QString path = dir + QStringLiteral("/whole.tif");
    EXPECT_TRUE(QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png")).save(path, "TIFF"));
    return readAll(path);
}

QByteArray qbytes(const damaged::Bytes& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size())); }

// The sample photograph as a tiled TIFF (or in strips), some of whose pieces cannot be read.
QByteArray damagedTiff(const QString& dir, bool tiled, const std::set<uint32_t>& unreadable)
{
    const QString path = dir + QStringLiteral("/made.tif");
    EXPECT_TRUE(damaged::writeTiff(QFile::encodeName(path).toStdString(), damaged::decode(damaged::rocket()), tiled,
                                   unreadable));
    const QByteArray bytes = readAll(path);
    QFile::remove(path);
    return bytes;
}

const QByteArray kPentax = makersRaw("PENTAX Corporation", "PENTAX K-5");
const QByteArray kSony = makersRaw("SONY", "ILCE-7M3");
const QByteArray kNikon = makersRaw("NIKON CORPORATION", "NIKON D3");
const QByteArray kCanon = makersRaw("Canon", "Canon EOS 5D Mark II");
const QString kJpeg = QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg");

} // namespace

TEST(ImageDataCheck, EachFamilyTakesItsWholeFileAndRefusesItCut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char* name;
        QByteArray whole;
        const char* says; // of the file cut to 60 %
    };
    const QList<Case> cases = {
        {"k5.pef", kPentax, "is damaged: unexpected end of file"},
        {"a7.arw", kSony, "is damaged: unexpected end of file"},
        {"d3.nef", kNikon, "is damaged: unexpected end of file"},
        {"5d.cr2", kCanon, "is damaged: unexpected end of file"},
        {"rocket.jpg", readAll(kJpeg), "is a truncated JPEG file"},
        {"rocket.jpeg", readAll(kJpeg), "is a truncated JPEG file"},
        {"ROCKET.JPG", readAll(kJpeg), "is a truncated JPEG file"},
        {"photo.dng", dngBytes(dir.path()), "the file is cut off"},
        // Qt writes the directory last: the cut file has none.
        {"photo.tif", tiffBytes(dir.path()), "is a damaged TIFF file: its first directory lies outside the file"},
        {"scan.tif", makersRaw("Flatbed", "Scanner"), "is a truncated TIFF file: strip 0 (24576 bytes at offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.whole.size(), 1000);
        const QString whole = writeFile(dir.filePath(QStringLiteral("whole-") + QLatin1String(c.name)), c.whole);
        // A TIFF of one sample a pixel (the scanner's) is whole but not rendered.
        EXPECT_EQ(ImageDataCheck::refusal(whole),
                  QLatin1String(c.name) == QLatin1String("scan.tif")
                      ? QStringLiteral("'whole-scan.tif' is a TIFF file of a layout that is not supported: it is a "
                                       "greyscale image (1 sample a pixel; colour images of 3 or 4 samples are "
                                       "rendered)")
                      : QString());
        const QString cut = writeFile(dir.filePath(QLatin1String(c.name)), c.whole.left(c.whole.size() * 6 / 10));
        const QString why = ImageDataCheck::refusal(cut);
        EXPECT_TRUE(why.contains(QLatin1String(c.says))) << why.toStdString();
    }
    // A JPEG ends at its end-of-image marker: one byte short of it is short of the image.
    const QByteArray jpeg = readAll(kJpeg);
    EXPECT_EQ(ImageDataCheck::jpegRefusal(jpeg, QStringLiteral("r.jpg")), QString());
    EXPECT_EQ(ImageDataCheck::jpegRefusal(jpeg.left(jpeg.lastIndexOf("\xff\xd9")), QStringLiteral("r.jpg")),
              QStringLiteral("'r.jpg' is a truncated JPEG file"));
    EXPECT_EQ(ImageDataCheck::jpegRefusal(kPentax, QStringLiteral("k5.jpg")), QStringLiteral("'k5.jpg' is not a JPEG file"));
    // Every cut of the file is refused, each answer read from the bytes that are there.
    for (int size = 0; size < jpeg.size() - 1; size += size < 4096 ? 1 : 1237) {
        const QByteArray cut(jpeg.constData(), size); // its own buffer, so a read past it shows under a sanitizer
        ASSERT_FALSE(ImageDataCheck::jpegRefusal(cut, QStringLiteral("r.jpg")).isEmpty()) << size;
    }
    EXPECT_EQ(ImageDataCheck::refusal(writeFile(dir.filePath("empty.arw"), QByteArray())), QStringLiteral("the file is empty"));
}

// Where `tag`'s value field lies in the directory at `ifd` of a little-endian TIFF (0: none).
int valueField(const QByteArray& b, uint32_t ifd, uint16_t tag)
{
    const int n = qFromLittleEndian<quint16>(b.constData() + ifd);
    for (int i = 0; i < n; ++i) {
        const int e = int(ifd) + 2 + 12 * i;
        if (qFromLittleEndian<quint16>(b.constData() + e) == tag)
            return e + 8;
    }
    return 0;
}

// A DNG's raw strip that runs past the end of the file: "cut off" where it starts inside the file,
// "damaged or cut off" where its offset lies past the end.
TEST(ImageDataCheck, ADngStripPastTheEndSaysWhetherItStartsInsideTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray whole = dngBytes(dir.path());
    ASSERT_EQ(whole.left(4), QByteArray("II*\0", 4));
    const int sub = valueField(whole, qFromLittleEndian<quint32>(whole.constData() + 4), 330);
    ASSERT_GT(sub, 0);
    const uint32_t raw = qFromLittleEndian<quint32>(whole.constData() + sub);
    int offset = valueField(whole, raw, 273), count = valueField(whole, raw, 279);
    ASSERT_GT(offset, 0);
    ASSERT_GT(count, 0);
    // strip 0's offset and byte count, SHORT or LONG (more than fit the field are held elsewhere)
    const auto wide = [&](int field) { return qFromLittleEndian<quint16>(whole.constData() + field - 6) == 4; };
    const bool offsetWide = wide(offset), countWide = wide(count);
    for (int* field : {&offset, &count}) {
        const quint32 n = qFromLittleEndian<quint32>(whole.constData() + *field - 4);
        if (n * (wide(*field) ? 4 : 2) > 4)
            *field = int(qFromLittleEndian<quint32>(whole.constData() + *field));
    }
    const auto get = [](const QByteArray& b, int at, bool isWide) {
        return isWide ? qFromLittleEndian<quint32>(b.constData() + at) : qFromLittleEndian<quint16>(b.constData() + at);
    };
    const auto put = [](QByteArray& b, int at, bool isWide, quint32 v) {
        if (isWide)
            qToLittleEndian<quint32>(v, b.data() + at);
        else
            qToLittleEndian<quint16>(quint16(v), b.data() + at);
    };
    const quint32 at = get(whole, offset, offsetWide);
    const quint32 bytes = get(whole, count, countWide);
    const quint32 size = quint32(whole.size());
    ASSERT_LT(size + 1000, 65536u) << "the values fit a SHORT";
    struct Case {
        quint32 at, bytes;
        QString says;
    } cases[] = {
        {at, size - at + 1000, QStringLiteral("the file is cut off: strip 0 (%1 bytes at offset %2) lies past the end of "
                                              "the file (%3 bytes)").arg(size - at + 1000).arg(at).arg(size)},
        {size + 16, bytes, QStringLiteral("the file is damaged or cut off: strip 0 (%1 bytes at offset %2) lies past "
                                          "the end of the file (%3 bytes)").arg(bytes).arg(size + 16).arg(size)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        QByteArray twin = whole;
        put(twin, offset, offsetWide, c.at);
        put(twin, count, countWide, c.bytes);
        EXPECT_EQ(ImageDataCheck::refusal(writeFile(dir.filePath("twin.dng"), twin)), c.says);
    }
}

// The EXIF directory is walked with the others: one that the raw strip overlaps is damage; one
// whose entries cannot be read ends its branch, and its count claims nothing.
TEST(ImageDataCheck, TheExifDirectoryOfADngIsWalkedWithTheOthers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray whole = dngBytes(dir.path());
    const uint32_t ifd0 = qFromLittleEndian<quint32>(whole.constData() + 4);
    const int sub = valueField(whole, ifd0, 330);
    ASSERT_GT(sub, 0);
    const uint32_t raw = qFromLittleEndian<quint32>(whole.constData() + sub);
    int offset = valueField(whole, raw, 273);
    ASSERT_GT(offset, 0);
    const bool wide = qFromLittleEndian<quint16>(whole.constData() + offset - 6) == 4;
    if (qFromLittleEndian<quint32>(whole.constData() + offset - 4) * (wide ? 4 : 2) > 4)
        offset = int(qFromLittleEndian<quint32>(whole.constData() + offset));
    const quint32 strip = wide ? qFromLittleEndian<quint32>(whole.constData() + offset)
                               : qFromLittleEndian<quint16>(whole.constData() + offset);
    // IFD0's XMP entry (the next tag in order) made the EXIF pointer, pointing at the first strip's bytes
    const int pointer = valueField(whole, ifd0, 700);
    ASSERT_GT(pointer, 0);
    struct Case {
        quint16 count; // what the strip's first bytes say as the EXIF directory's count
        bool damaged;
    } cases[] = {{1, true}, {0xFFFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        QByteArray twin = whole;
        qToLittleEndian<quint16>(34665, twin.data() + pointer - 8);
        qToLittleEndian<quint16>(4, twin.data() + pointer - 6);
        qToLittleEndian<quint32>(1, twin.data() + pointer - 4);
        qToLittleEndian<quint32>(strip, twin.data() + pointer);
        // one entry (ExifVersion, 4 bytes held in it), then no next directory
        qToLittleEndian<quint16>(c.count, twin.data() + strip);
        qToLittleEndian<quint16>(0x9000, twin.data() + strip + 2);
        qToLittleEndian<quint16>(7, twin.data() + strip + 4);
        qToLittleEndian<quint32>(4, twin.data() + strip + 6);
        std::memcpy(twin.data() + strip + 10, "0230", 4);
        qToLittleEndian<quint32>(0, twin.data() + strip + 14);
        const QString why = DngReader::refusal(writeFile(dir.filePath("exif.dng"), twin));
        if (c.damaged)
            EXPECT_TRUE(why.contains(QStringLiteral("overlaps its directory at offset %1").arg(strip))) << why.toStdString();
        else
            EXPECT_EQ(why, QString());
    }
}

// A TIFF cut inside its strips is refused whichever strip the cut falls in, though each strip alone
// is smaller than the file: a strip's end is checked against the bytes that follow its offset.
TEST(ImageDataCheck, ATiffCutInsideAnyOfItsStripsIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray whole = makersRaw("Flatbed", "Scanner", 128, 96, 24);  // four strips of 6144 bytes
    const int stripsAt = whole.size() - 4 * 6144;
    EXPECT_TRUE(ImageDataCheck::refusal(writeFile(dir.filePath("scan.tif"), whole)).contains(QLatin1String("not supported")));
    for (const auto& [size, strip] : {std::pair<int, int>{whole.size() - 1, 3}, {whole.size() - 6143, 3},
                                      {stripsAt + 2 * 6144 + 100, 2}, {stripsAt + 6144, 1}, {stripsAt + 1, 0}}) {
        SCOPED_TRACE(size);
        const QString why = ImageDataCheck::refusal(writeFile(dir.filePath("scan.tif"), whole.left(size)));
        EXPECT_TRUE(why.startsWith(QStringLiteral("'scan.tif' is a truncated TIFF file: strip %1 (6144 bytes at offset %2)")
                                       .arg(strip)
                                       .arg(stripsAt + 6144 * strip)))
            << why.toStdString();
    }
    // Offsets and byte counts of a different number of strips say nothing sure of the strips.
    for (const auto& [tag, count] : {std::pair<uint16_t, uint32_t>{279, 3}, {279, 5}, {273, 3}}) {
        SCOPED_TRACE(testing::Message() << tag << " of " << count);
        QByteArray entry(8, '\0'), changed(8, '\0');
        qToLittleEndian<quint16>(tag, entry.data());
        qToLittleEndian<quint16>(4, entry.data() + 2);
        qToLittleEndian<quint32>(4, entry.data() + 4);
        changed = entry;
        qToLittleEndian<quint32>(count, changed.data() + 4);
        ASSERT_EQ(whole.count(entry), 1);
        EXPECT_EQ(ImageDataCheck::refusal(writeFile(dir.filePath("scan.tif"), QByteArray(whole).replace(entry, changed))),
                  QStringLiteral("'scan.tif' is a damaged TIFF file: the places of its strips cannot be read"));
    }
    // A strip placed at or past the file's end is refused as such, however far past it lies.
    QByteArray lastAt(4, '\0');
    qToLittleEndian<quint32>(quint32(stripsAt + 3 * 6144), lastAt.data());
    ASSERT_EQ(whole.count(lastAt), 1);
    for (const quint32 at : {quint32(whole.size()), quint32(whole.size() + 1), quint32(0xfffffff0u)}) {
        SCOPED_TRACE(at);
        QByteArray moved(4, '\0');
        qToLittleEndian<quint32>(at, moved.data());
        const QString why = ImageDataCheck::refusal(writeFile(dir.filePath("scan.tif"), QByteArray(whole).replace(lastAt, moved)));
        EXPECT_TRUE(why.startsWith(QStringLiteral("'scan.tif' is a truncated TIFF file: strip 3 (6144 bytes at offset %1)").arg(at)))
            << why.toStdString();
    }
}

// A BigTIFF's strips are checked against the file as a classic TIFF's are: a strip ending at the
// file's very end is whole, one byte less is cut, and a directory libtiff cannot read refuses it.
TEST(ImageDataCheck, ABigTiffsLastStripMayEndAtTheFilesEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 8 x 4 RGB, 8 bits, one strip after the directory, its last byte the file's last.
    QByteArray b("II", 2);
    auto u16 = [&](quint16 v) { b += char(v & 255), b += char(v >> 8); };
    auto u64 = [&](quint64 v) { for (int i = 0; i < 8; ++i) b += char(v >> (8 * i) & 255); };
    const quint64 stripAt = 16 + 8 + 9 * 20 + 8, stripBytes = 8 * 4 * 3;
    u16(43), u16(8), u16(0), u64(16);
    u64(9);
    auto entry = [&](quint16 tag, quint16 type, quint64 count, quint64 value) { u16(tag), u16(type), u64(count), u64(value); };
    entry(256, 3, 1, 8);
    entry(257, 3, 1, 4);
    entry(258, 3, 3, 8 | 8ull << 16 | 8ull << 32);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 16, 1, stripAt);
    entry(277, 3, 1, 3);
    entry(278, 3, 1, 4);
    entry(279, 16, 1, stripBytes);
    u64(0);
    ASSERT_EQ(quint64(b.size()), stripAt);
    for (quint64 i = 0; i < stripBytes; ++i)
        b += char(i * 7 % 251);
    EXPECT_EQ(ImageDataCheck::refusal(writeFile(dir.filePath("big.tif"), b)), QString());
    EXPECT_EQ(ImageDataCheck::refusal(writeFile(dir.filePath("big.tif"), b.left(b.size() - 1))),
              QStringLiteral("'big.tif' is a truncated TIFF file: strip 0 (96 bytes at offset 212) lies past the end of "
                             "the file (307 bytes)"));
    QByteArray lost = b;
    lost[8] = char(0xF0);  // the first directory far past the end
    EXPECT_TRUE(ImageDataCheck::refusal(writeFile(dir.filePath("big.tif"), lost))
                    .startsWith(QStringLiteral("'big.tif' is a damaged TIFF file: ")));
}

// The file's name in a refusal is the name as it is, whatever "%N" it holds.
TEST(ImageDataCheck, ANameHoldingPlaceholderLikeTextIsNamedAsItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray whole = makersRaw("Flatbed", "Scanner", 128, 96, 24);  // four strips of 6144 bytes
    const int stripsAt = whole.size() - 4 * 6144;
    for (const char* name : {"s%2c%1n.tif", "%3%4%5.tif", "a%1.tif"}) {
        SCOPED_TRACE(name);
        const QString why = ImageDataCheck::refusal(writeFile(dir.filePath(name), whole.left(stripsAt + 6144 + 100)));
        EXPECT_TRUE(why.startsWith(QStringLiteral("'%1' is a truncated TIFF file: strip 1 (6144 bytes at offset %2)")
                                       .arg(QString::fromUtf8(name), QString::number(stripsAt + 6144))))
            << why.toStdString();
    }
}

// A JPEG needs both a frame header and scan data: the segments of one without the other, ended
// properly, are no image; a file cut just after its scan header has no data and no end.
TEST(ImageDataCheck, AJpegWithoutScanDataOrFrameHeaderIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray jpeg = readAll(kJpeg), end("\xff\xd9", 2);
    const int sos = jpeg.indexOf(QByteArray("\xff\xda", 2));
    ASSERT_GT(sos, 0);
    int sof = -1;
    for (const char m : {'\xc0', '\xc1', '\xc2'})
        if (sof < 0)
            sof = jpeg.indexOf(QByteArray("\xff", 1) + m);
    ASSERT_GT(sof, 0);
    ASSERT_LT(sof, sos);
    const int sofLength = (uchar(jpeg[sof + 2]) << 8 | uchar(jpeg[sof + 3])) + 2;
    const int sosLength = (uchar(jpeg[sos + 2]) << 8 | uchar(jpeg[sos + 3])) + 2;
    const QByteArray frameOnly = jpeg.left(sos) + end;
    const QByteArray scanOnly = QByteArray(jpeg).remove(sof, sofLength);
    const QString none = QStringLiteral("'r.jpg' holds no JPEG image");
    EXPECT_EQ(ImageDataCheck::jpegRefusal(frameOnly, QStringLiteral("r.jpg")), none);
    // A scan without its frame is refused with the decoder's own reason.
    const QString scanWhy = ImageDataCheck::jpegRefusal(scanOnly, QStringLiteral("r.jpg"));
    EXPECT_TRUE(scanWhy.startsWith(QStringLiteral("'r.jpg' is a damaged JPEG file: "))) << scanWhy.toStdString();
    EXPECT_EQ(ImageDataCheck::jpegRefusal(jpeg.left(2) + end, QStringLiteral("r.jpg")), none);
    EXPECT_EQ(ImageDataCheck::jpegRefusal(jpeg.left(sos + sosLength), QStringLiteral("r.jpg")),
              QStringLiteral("'r.jpg' is a truncated JPEG file"));
    // A scan header followed at once by the end of the image holds no data either.
    const QString noData = ImageDataCheck::jpegRefusal(jpeg.left(sos + sosLength) + end, QStringLiteral("r.jpg"));
    EXPECT_TRUE(noData.startsWith(QStringLiteral("'r.jpg' is a damaged JPEG file: its image data end before the picture does")))
        << noData.toStdString();
    // The same through the import's check of a file.
    EXPECT_EQ(ImageDataCheck::refusal(writeFile(dir.filePath("r.jpg"), frameOnly)), none);
    EXPECT_EQ(ImageDataCheck::refusal(writeFile(dir.filePath("r.jpg"), jpeg)), QString());
}

// What the import and the job say of a folder of cut and foreign files beside whole ones, run
// twice each: status 1, every such file named once per run, none in the catalogue.
TEST(ImageDataCheck, AFolderOfCutFilesImportsOnlyItsWholeOnes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("photos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray jpeg = readAll(kJpeg);
    writeFile(folder + QStringLiteral("/good.jpg"), jpeg);
    writeFile(folder + QStringLiteral("/good.nef"), kNikon);
    const QMap<QString, QByteArray> refused = {
        {QStringLiteral("cut.pef"), kPentax.left(kPentax.size() * 6 / 10)},
        {QStringLiteral("cut.arw"), kSony.left(kSony.size() * 6 / 10)},
        {QStringLiteral("cut.nef"), kNikon.left(kNikon.size() * 6 / 10)},
        {QStringLiteral("cut.cr2"), kCanon.left(kCanon.size() * 6 / 10)},
        {QStringLiteral("cut.jpg"), jpeg.left(40000)},
        {QStringLiteral("tiny.arw"), kSony.left(1000)},
        {QStringLiteral("noise.arw"),
         [] {
             QByteArray b(20000, '\0');
             QRandomGenerator random(7);
             for (char& c : b)
                 c = char(random.bounded(256));
             return b;
         }()},
        {QStringLiteral("pentax.jpg"), kPentax},
        {QStringLiteral("tall.jpg"), qbytes(damaged::claimingRows(damaged::rocket(), 30000))},
        {QStringLiteral("half.jpg"), qbytes(damaged::cutInHalf(damaged::rocket()))},
        {QStringLiteral("tiles.tif"), damagedTiff(dir.path(), true, {3, 11, 12, 20, 33, 41})},
    };
    for (auto it = refused.begin(); it != refused.end(); ++it)
        writeFile(folder + QLatin1Char('/') + it.key(), it.value());

    auto run = [&](const QStringList& args, QString* out, QString* err) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(v), dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LMV_STAGE_DIR "/bin/lmv-import"), args);
        EXPECT_TRUE(p.waitForFinished(-1));
        *out = QString::fromLocal8Bit(p.readAllStandardOutput());
        *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    for (const QString& mode : {QStringLiteral("import"), QStringLiteral("job")}) {
        const QString catalogue = dir.filePath(mode + QStringLiteral("-cat"));
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE((mode + QStringLiteral(" run %1").arg(round + 1)).toStdString());
            QString out, err;
            EXPECT_EQ(run({mode, catalogue, folder}, &out, &err), 1) << out.toStdString() << err.toStdString();
            const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (auto it = refused.begin(); it != refused.end(); ++it) {
                int named = 0;
                for (const QString& l : lines)
                    if (l.contains(QLatin1Char('/') + it.key() + QLatin1Char(':')) ||
                        l.startsWith(QStringLiteral("lmv-import: ") + it.key() + QLatin1Char(':')))
                        named += l.endsWith(QLatin1String("; not imported")) ? 1 : 100;
                EXPECT_EQ(named, 1) << it.key().toStdString() << "\n" << err.toStdString();
            }
            if (mode == QLatin1String("import") && round == 0) {
                for (const char* good : {"good.jpg: master", "good.nef: master"})
                    EXPECT_TRUE(out.contains(QLatin1String(good))) << good << "\n" << out.toStdString();
            }
        }
        // The catalogue holds the two whole files and nothing of the others.
        const QString imported = mode == QLatin1String("job") ? catalogue + QStringLiteral("/library/photos") : folder;
        QString out, err;
        EXPECT_EQ(run({QStringLiteral("check"), catalogue, imported}, &out, &err), 0) << err.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String("checked 2 masters, 2 with EXIF,")))
            << out.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String(", 2 versions,"))) << out.toStdString();
    }
}

// A JPEG is read by the reader's own decoder: every coefficient, to the end marker. Data that ends
// before the picture does (a frame header claiming more rows than the scan holds, a copy cut in
// half with its end marker put back, a progressive copy cut between scans), a lost restart marker,
// a frame without a scan: each refused with its reason. Whole files in every layout are taken.
TEST(ImageDataCheck, TheJpegDecoderRefusesMissingDataAndTakesEveryWholeLayout)
{
    const damaged::Bytes baseline = damaged::rocket(), progressive = damaged::transcoded(baseline, true),
                         restarts = damaged::transcoded(baseline, false, 1);
    for (const damaged::Bytes& whole : {baseline, progressive, restarts, damaged::transcoded(baseline, true, 2)}) {
        ASSERT_GT(whole.size(), 100000u);
        EXPECT_EQ(ImageDataCheck::jpegRefusal(qbytes(whole), QStringLiteral("r.jpg")), QString());
    }
    const QString endsEarly = QStringLiteral("'r.jpg' is a damaged JPEG file: its image data end before the picture does");
    // The segments up to the scan, and the scan's own header without its data.
    const long scanAt = damaged::segment(baseline, 0xDA);
    const damaged::Bytes frameOnly(baseline.begin(), baseline.begin() + scanAt);
    const damaged::Bytes scanHeaderOnly(baseline.begin(),
                                        baseline.begin() + scanAt + 2 + (baseline[size_t(scanAt) + 2] << 8 | baseline[size_t(scanAt) + 3]));
    const struct
    {
        const char* name;
        damaged::Bytes bytes;
        QString says;
    } cases[] = {
        {"tall", damaged::claimingRows(baseline, 30000), endsEarly + QStringLiteral(" (the header gives 640 x 30000 pixels)")},
        {"half", damaged::cutInHalf(baseline), endsEarly + QStringLiteral(" (the header gives 640 x 427 pixels)")},
        {"progressive tall", damaged::claimingRows(progressive, 30000), endsEarly},
        {"progressive half", damaged::cutInHalf(progressive), endsEarly},
        {"progressive without its last scans", damaged::cutBeforeScan(progressive, 3), endsEarly},
        {"restarts half", damaged::cutInHalf(restarts), endsEarly},
        {"restart interval lost", damaged::withoutRestartInterval(restarts, 5),
         QStringLiteral("'r.jpg' is a damaged JPEG file: its image data are corrupt (a restart marker is missing)")},
        {"a bad Huffman code", damaged::withBadHuffmanCode(baseline),
         QStringLiteral("'r.jpg' is a damaged JPEG file: its image data are corrupt (a code its Huffman tables do "
                        "not have)")},
        {"restarts without the end marker", damaged::Bytes(restarts.begin(), restarts.end() - 2),
         QStringLiteral("'r.jpg' is a truncated JPEG file")},
        {"a frame header, no scan", [&] { auto v = frameOnly; v.push_back(0xFF); v.push_back(0xD9); return v; }(),
         QStringLiteral("'r.jpg' holds no JPEG image")},
        {"a scan header, no data", [&] { auto v = scanHeaderOnly; v.push_back(0xFF); v.push_back(0xD9); return v; }(),
         endsEarly},
        // Nothing is allocated for what the file cannot hold (a progressive file's coefficients).
        {"a small file claiming 2000 x 2000",
         damaged::claimingRows(damaged::encodedCorner(damaged::decode(baseline), 16, 16, true), 2000, 2000),
         QStringLiteral("'r.jpg' is a damaged JPEG file: its header claims 2000 x 2000 pixels, more than the file can "
                        "hold")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.bytes.size(), 100u);
        const QString why = ImageDataCheck::jpegRefusal(qbytes(c.bytes), QStringLiteral("r.jpg"));
        EXPECT_TRUE(why.startsWith(c.says)) << why.toStdString();
    }

    // The bound is 4096 pixels a byte: a header claiming exactly that many is read (and found
    // to end early), one row more is refused for its claim.
    const damaged::Bytes corner = damaged::encodedCorner(damaged::decode(baseline), 16, 16, true);
    const uint16_t rows = uint16_t(corner.size());
    const QString claims = QStringLiteral("'r.jpg' is a damaged JPEG file: its header claims 4096 x ");
    const QString atBound = ImageDataCheck::jpegRefusal(qbytes(damaged::claimingRows(corner, rows, 4096)), QStringLiteral("r.jpg"));
    EXPECT_TRUE(atBound.startsWith(endsEarly)) << atBound.toStdString();
    const QString past = ImageDataCheck::jpegRefusal(qbytes(damaged::claimingRows(corner, uint16_t(rows + 1), 4096)),
                                                     QStringLiteral("r.jpg"));
    EXPECT_EQ(past, claims + QString::number(rows + 1) + QStringLiteral(" pixels, more than the file can hold")) << past.toStdString();
    // One column more is a pixel a byte more than the bound: refused too.
    const QString wider = ImageDataCheck::jpegRefusal(qbytes(damaged::claimingRows(corner, rows, 4097)), QStringLiteral("r.jpg"));
    EXPECT_EQ(wider, QStringLiteral("'r.jpg' is a damaged JPEG file: its header claims 4097 x ") + QString::number(rows) +
                         QStringLiteral(" pixels, more than the file can hold"))
        << wider.toStdString();
}

// A TIFF's strips lie within the file and decode, the first, the last and the only one alike:
// strips of 3 bytes (their data cut away, the counts mended) are refused with the strip and
// libtiff's reason. A tiled TIFF is not rendered, whole or not.
TEST(ImageDataCheck, TiffPiecesThatCannotBeDecodedAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString whole = writeFile(dir.filePath(QStringLiteral("whole.tif")), damagedTiff(dir.path(), false, {}));
    EXPECT_EQ(ImageDataCheck::refusal(whole), QString());
    // 640 x 427 in strips of 16 rows: strips 0 to 26.
    for (const auto& [unreadable, first] : {std::pair<std::set<uint32_t>, int>{{11, 12, 20}, 11}, {{0}, 0}, {{26}, 26}}) {
        SCOPED_TRACE(first);
        const QString bad = writeFile(dir.filePath(QStringLiteral("bad.tif")), damagedTiff(dir.path(), false, unreadable));
        const QString why = ImageDataCheck::refusal(bad);
        EXPECT_TRUE(why.startsWith(QStringLiteral("'bad.tif' is a damaged TIFF file: strip %1 cannot be read (LZWDecode: ")
                                       .arg(first)))
            << why.toStdString();
    }
    for (const std::set<uint32_t>& unreadable : {std::set<uint32_t>{}, std::set<uint32_t>{11}})
        EXPECT_EQ(ImageDataCheck::refusal(writeFile(dir.filePath(QStringLiteral("tiles.tif")),
                                                    damagedTiff(dir.path(), true, unreadable))),
                  QStringLiteral("'tiles.tif' is a TIFF file of a layout that is not supported: its image is stored in "
                                 "tiles"));
}

namespace {

QString layoutFile(const QString& dir, const tifflayouts::Layout& l, int w = 70, int h = 45)
{
    const QString path = dir + QStringLiteral("/layout.tif");
    EXPECT_TRUE(tifflayouts::write(QFile::encodeName(path).toStdString(), l, w, h)) << l.name;
    return path;
}

// Where strip `index` of the TIFF at `path` lies.
std::pair<qint64, qint64> stripPlace(const QString& path, uint32_t index)
{
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
    EXPECT_NE(t, nullptr);
    if (!t)
        return {0, 0};
    const std::pair<qint64, qint64> place(qint64(TIFFGetStrileOffset(t, index)), qint64(TIFFGetStrileByteCount(t, index)));
    TIFFClose(t);
    return place;
}

} // namespace

// What the import takes is what the renderer renders: every layout it renders is taken, every
// other one is refused as not supported, saying which, and never called damaged.
TEST(ImageDataCheck, TiffLayoutsAreTakenWhereTheyRenderAndCalledNotSupportedWhereNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const tifflayouts::Layout& l : tifflayouts::rendered()) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(ImageDataCheck::refusal(layoutFile(dir.path(), l)), QString());
    }
    for (const tifflayouts::Refused& r : tifflayouts::notRendered()) {
        SCOPED_TRACE(r.layout.name);
        const QString why = ImageDataCheck::refusal(layoutFile(dir.path(), r.layout));
        EXPECT_TRUE(why.startsWith(QStringLiteral("'layout.tif' is a TIFF file of a layout that is not supported: ") +
                                   QLatin1String(r.says)))
            << why.toStdString();
    }
}

// Damage met while a strip still reads refuses the file: libjpeg's word of corrupt data in a JPEG
// strip (libtiff's call returns the rows, made up), in the middle, the last or the only strip.
// A first directory with no entries, or more than the file holds, is refused for what it is,
// whatever libtiff would make of it later.
TEST(ImageDataCheck, ATiffsFirstDirectoryEmptyOrPastTheEndIsRefusedAsSuch)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray whole = tiffBytes(dir.path());
    ASSERT_GT(whole.size(), 16);
    const uint32_t ifd = qFromLittleEndian<uint32_t>(whole.constData() + 4);
    ASSERT_EQ(whole.left(4), QByteArray("II*\0", 4));
    ASSERT_LT(ifd + 2, uint32_t(whole.size()));
    const QString path = dir.path() + QStringLiteral("/photo.tif");
    ASSERT_EQ(ImageDataCheck::refusal(writeFile(path, whole)), QString());
    const QString says =
        QStringLiteral("'photo.tif' is a damaged TIFF file: its first directory is empty or runs past the end of the file");
    const uint32_t entries = qFromLittleEndian<uint16_t>(whole.constData() + ifd);
    for (const uint32_t count : {0u, 0xFFFFu, entries + uint32_t(whole.size() - int(ifd)) / 12 + 1}) {
        SCOPED_TRACE(count);
        QByteArray bytes = whole;
        qToLittleEndian<uint16_t>(uint16_t(count), bytes.data() + ifd);
        EXPECT_EQ(ImageDataCheck::refusal(writeFile(path, bytes)), says);
    }
    // The directory's entries cut off by the file's end.
    EXPECT_EQ(ImageDataCheck::refusal(writeFile(path, whole.left(int(ifd) + 2 + 12 * int(entries) / 2))), says);
}

TEST(ImageDataCheck, DamageReportedWhileAStripStillReadsRefusesTheTiff)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    tifflayouts::Layout jpeg{"JPEG", COMPRESSION_JPEG, 8, false, false, false, PHOTOMETRIC_YCBCR};
    tifflayouts::Layout single = jpeg;
    single.rowsPerStrip = 1000;
    tifflayouts::Layout lzwSingle{"LZW, one strip", COMPRESSION_LZW, 8, false, false, false, PHOTOMETRIC_RGB, 3, 1000};
    tifflayouts::Layout planes = lzwSingle;
    planes.planar = true;
    tifflayouts::Layout old{"old-style JPEG"};
    old.oldJpeg = true;
    const struct
    {
        tifflayouts::Layout layout;
        int height;
        uint32_t strip;
        const char* says;
    } cases[] = {
        {jpeg, 64, 1, "strip 1 cannot be read (JPEGLib: Corrupt JPEG data"},
        {jpeg, 64, 3, "strip 3 cannot be read (JPEGLib: Corrupt JPEG data"},
        {single, 64, 0, "strip 0 cannot be read (JPEGLib: Corrupt JPEG data"},
        {lzwSingle, 45, 0, "strip 0 cannot be read ("},
        // The green plane's one strip, read whole for the band.
        {planes, 45, 1, "strip 0 cannot be read ("},
        // Read through libtiff's RGBA interface, which returns the rows it made up.
        {old, 64, 0, "strip 0 cannot be read (LibJpeg: Corrupt JPEG data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout.name << ", strip " << c.strip);
        const QString path = layoutFile(dir.path(), c.layout, 64, c.height);
        ASSERT_EQ(ImageDataCheck::refusal(path), QString());
        QByteArray bytes = readAll(path);
        const auto [at, length] = stripPlace(path, c.strip);
        ASSERT_GT(length, 64);
        // A run of fill bytes and a stray marker in the middle of the coded data.
        bytes.replace(int(at + length / 2), 12, QByteArray("\xff\xff\xff\xff\xff\xfe\x12\x34\xff\xff\xff\xff", 12));
        const QString why = ImageDataCheck::refusal(writeFile(path, bytes));
        EXPECT_TRUE(why.startsWith(QStringLiteral("'layout.tif' is a damaged TIFF file: ") + QLatin1String(c.says)))
            << why.toStdString();
    }
}

// Size fields that outgrow the file (one flipped bit making a width of 268,435,712, a length, the
// samples' bits) are refused from the header, before a row is allocated, with what they claim.
TEST(ImageDataCheck, TiffSizesTheFileCannotHoldAreRefusedFromTheHeader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const uint16_t compression : {uint16_t(COMPRESSION_LZW), uint16_t(COMPRESSION_NONE)}) {
        SCOPED_TRACE(compression);
        // One strip, so that a longer length leaves the strips' count as it is.
        tifflayouts::Layout l{"LZW", compression};
        l.rowsPerStrip = 0xffffffffu;
        const QString path = layoutFile(dir.path(), l, 256, 200);
        ASSERT_EQ(ImageDataCheck::refusal(path), QString());
        const QByteArray whole = readAll(path);
        // The entry of a SHORT or LONG tag, its value in place.
        auto entryValue = [&](uint16_t tag) {
            for (int n = 0, at = int(qFromLittleEndian<quint32>(whole.constData() + 4)),
                     count = qFromLittleEndian<quint16>(whole.constData() + at);
                 n < count; ++n) {
                const int e = at + 2 + 12 * n;
                if (qFromLittleEndian<quint16>(whole.constData() + e) == tag)
                    return e + 8;
            }
            ADD_FAILURE() << "no tag " << tag;
            return 0;
        };
        const struct
        {
            uint16_t tag;
            quint32 value;
            const char* says;
        } cases[] = {
            {256, 268435712u, "its header gives 268435712 x 200 pixels, more than its "},
            {257, 200u | 1u << 24, "its header gives 256 x 16777416 pixels, more than its "},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.tag);
            QByteArray bytes = whole;
            const int at = entryValue(c.tag);
            // Held as a LONG, as many writers hold sizes.
            qToLittleEndian<quint16>(4, bytes.data() + at - 6);
            qToLittleEndian<quint32>(c.value, bytes.data() + at);
            const QString why = ImageDataCheck::refusal(writeFile(dir.filePath(QStringLiteral("flipped.tif")), bytes));
            EXPECT_TRUE(why.startsWith(QStringLiteral("'flipped.tif' is a damaged TIFF file: ") + QLatin1String(c.says)))
                << why.toStdString();
        }
    }
}

// Compressed X-Trans data, which LibRaw decodes itself, has to begin within the file: data that
// begins where the file ends (only its header written) is refused, one byte more is enough here.
TEST(ImageDataCheck, CompressedXtransDataBeginningAtTheFilesEndIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        int tail;
        bool refused;
    } cases[] = {{0, true}, {1, false}, {4096, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        FujiRafFixture::Options o;
        o.sensor = FujiRafFixture::Sensor::Xtrans;
        o.width = 744; // a raw width of 768
        o.height = 72;
        o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png")).scaled(o.width, o.height);
        o.compressedTail = c.tail;
        FujiRafFixture::Result r;
        QString error;
        const QString path = dir.filePath(QStringLiteral("xe1.raf"));
        ASSERT_TRUE(FujiRafFixture::write(path, o, r, &error)) << error.toStdString();
        EXPECT_EQ(ImageDataCheck::refusal(path),
                  c.refused ? QStringLiteral("the raw data of 'xe1.raf' is damaged: its data lies outside the file")
                            : QString());
    }
}

// A DNG's lossless JPEG data is decoded at the check, piece by piece: data that lies within the
// file but does not decode (a piece's end marker moved into its rows) is refused with the piece;
// the whole file is taken.
TEST(ImageDataCheck, DngLosslessJpegDataThatDoesNotDecodeIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool tiled : {true, false}) {
        SCOPED_TRACE(tiled ? "tiles" : "strips");
        DngFixture::Options o;
        o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
        o.width = 128;
        o.height = 96;
        o.preview = false;
        o.storage = DngFixture::Storage::LosslessJpeg;
        o.tiled = tiled;
        DngFixture::Result r;
        const QString path = dir.filePath(QStringLiteral("ljpeg.dng"));
        ASSERT_TRUE(DngFixture::write(path, o, r));
        EXPECT_EQ(ImageDataCheck::refusal(path), QString());
        const QByteArray whole = readAll(path);
        // The second piece's coded data: after its scan header (the second SOS marker).
        int sos = whole.indexOf(QByteArray("\xff\xda", 2));
        sos = whole.indexOf(QByteArray("\xff\xda", 2), sos + 2);
        ASSERT_GT(sos, 0);
        QByteArray damaged = whole;
        // Its end marker moved up: the piece's rows run out of data.
        const int end = damaged.indexOf(QByteArray("\xff\xd9", 2), sos);
        ASSERT_GT(end, sos + 40);
        damaged.replace(sos + 30, 2, QByteArray("\xff\xd9", 2));
        const QString why = ImageDataCheck::refusal(writeFile(dir.filePath(QStringLiteral("cut.dng")), damaged));
        // (Lossless JPEG is written in tiles either way.)
        EXPECT_TRUE(why.startsWith(QStringLiteral("its lossless JPEG data is damaged: tile 1 of ")) &&
                    why.endsWith(QLatin1String(" cannot be decoded")))
            << why.toStdString();
    }
}


namespace {

// A little-endian 4 x 4 RGB TIFF (classic or BigTIFF), one row a strip: the directory, the values
// that do not fit in it, then the four strips of 12 bytes, the last one ending the file. `place`
// may move strips (offset, byte count) before the directory is written.
QByteArray fourStripTiff(bool big, const std::function<void(QList<quint64>& at, QList<quint64>& bytes)>& place = {})
{
    const int strips = 4, stripBytes = 12;
    const quint64 header = big ? 16 : 8, entrySize = big ? 20 : 12, inlineBytes = big ? 8 : 4;
    struct Entry
    {
        quint16 tag, type;
        QList<quint64> values;
    };
    auto sizeOf = [](quint16 type) { return type == 3 ? 2 : type == 4 ? 4 : 8; };
    const quint16 wide = big ? 16 : 4;
    QList<Entry> entries = {{256, 3, {4}}, {257, 3, {4}}, {258, 3, {8, 8, 8}}, {259, 3, {1}}, {262, 3, {2}},
                            {273, wide, {}}, {277, 3, {3}}, {278, 3, {1}}, {279, wide, {}}};
    const quint64 ifdBytes = (big ? 8 : 2) + entrySize * quint64(entries.size()) + (big ? 8 : 4);
    quint64 outside = 0;
    for (Entry& e : entries) {
        const quint64 n = (e.tag == 273 || e.tag == 279) ? quint64(strips) : quint64(e.values.size());
        if (n * quint64(sizeOf(e.type)) > inlineBytes)
            outside += n * quint64(sizeOf(e.type));
    }
    const quint64 stripsAt = header + ifdBytes + outside;
    QList<quint64> at, bytes;
    for (int i = 0; i < strips; ++i)
        at.append(stripsAt + quint64(i * stripBytes)), bytes.append(quint64(stripBytes));
    if (place)
        place(at, bytes);
    entries[5].values = at;
    entries[8].values = bytes;

    QByteArray b, extra;
    auto put = [](QByteArray& to, quint64 v, int n) {
        for (int i = 0; i < n; ++i)
            to += char(v >> (8 * i) & 255);
    };
    b += "II";
    put(b, big ? 43 : 42, 2);
    if (big)
        put(b, 8, 2), put(b, 0, 2), put(b, header, 8);
    else
        put(b, header, 4);
    put(b, quint64(entries.size()), big ? 8 : 2);
    for (const Entry& e : entries) {
        const int n = sizeOf(e.type);
        put(b, e.tag, 2), put(b, e.type, 2), put(b, quint64(e.values.size()), big ? 8 : 4);
        QByteArray value;
        for (quint64 v : e.values)
            put(value, v, n);
        if (quint64(value.size()) > inlineBytes) {
            put(b, header + ifdBytes + quint64(extra.size()), int(inlineBytes));
            extra += value;
        } else {
            b += value + QByteArray(int(inlineBytes) - value.size(), '\0');
        }
    }
    put(b, 0, big ? 8 : 4);
    b += extra;
    for (int i = 0; i < strips * stripBytes; ++i)
        b += char(i * 7 % 251);
    return b;
}

} // namespace

// Each strip, the first to the last, lies within the file when it starts no later than the file's
// end and ends no later: an empty strip at the very end is inside (and refused for its data), one
// a byte further, or running a byte past the end, is refused for its place; in a classic TIFF and
// in a BigTIFF alike.
TEST(ImageDataCheck, EveryStripsPlaceIsCheckedAgainstTheFilesEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "BigTIFF" : "classic");
        const QByteArray whole = fourStripTiff(big);
        const quint64 size = quint64(whole.size()), lastAt = size - 12;
        const QString path = dir.filePath(QStringLiteral("s.tif"));
        ASSERT_EQ(ImageDataCheck::refusal(writeFile(path, whole)), QString());
        auto past = [&](int strip, quint64 bytes, quint64 at) {
            return QStringLiteral("'s.tif' is a truncated TIFF file: strip %1 (%2 bytes at offset %3) lies past the end "
                                  "of the file (%4 bytes)")
                .arg(QString::number(strip), QString::number(bytes), QString::number(at), QString::number(size));
        };
        const QString unreadable = QStringLiteral("'s.tif' is a damaged TIFF file: strip %1 cannot be read");
        const struct
        {
            int strip;
            quint64 at, bytes;
            QString says; // the whole refusal, or how it starts when `starts`
            bool starts;
        } cases[] = {
            {3, lastAt, 12, QString(), false},
            {3, lastAt + 1, 12, past(3, 12, lastAt + 1), false},
            {3, lastAt, 13, past(3, 13, lastAt), false},
            {3, size, 0, unreadable.arg(3), true},
            {3, size + 1, 0, past(3, 0, size + 1), false},
            {3, lastAt, 11, unreadable.arg(3), true},
            {0, size - 1, 12, past(0, 12, size - 1), false},
            {1, size + 1, 12, past(1, 12, size + 1), false},
            {2, size, 1, past(2, 1, size), false},
            {0, 0xfffffff0u, 12, past(0, 12, 0xfffffff0u), false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "strip " << c.strip << ": " << c.bytes << " bytes at " << c.at);
            const QByteArray b = fourStripTiff(big, [&](QList<quint64>& at, QList<quint64>& bytes) {
                at[c.strip] = c.at;
                bytes[c.strip] = c.bytes;
            });
            ASSERT_EQ(quint64(b.size()), size);
            const QString why = ImageDataCheck::refusal(writeFile(path, b));
            if (c.starts)
                EXPECT_TRUE(why.startsWith(c.says)) << why.toStdString();
            else
                EXPECT_EQ(why, c.says);
        }
    }
}

// Each piece of lossless JPEG data, the first to the last, is decoded only when it has data a
// decoder can take (some bytes, no more than 2 GiB, a width and rows, a raw width) that can be
// read; whatever fails names its piece. Data of other compressions is not decoded here.
TEST(ImageDataCheck, EachLosslessJpegPieceNeedsDataADecoderCanTake)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 128;
    o.height = 96;
    o.preview = false;
    o.storage = DngFixture::Storage::LosslessJpeg;
    DngFixture::Result r;
    const QString path = dir.filePath(QStringLiteral("ljpeg.dng"));
    ASSERT_TRUE(DngFixture::write(path, o, r));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    DngLayout whole;
    QString error;
    ASSERT_TRUE(DngLayoutReader::read(file, whole, error)) << error.toStdString();
    ASSERT_EQ(whole.compression, 7);
    ASSERT_TRUE(whole.tiled);
    const int n = whole.pieces.size(), last = n - 1;
    ASSERT_GE(n, 2);
    ASSERT_EQ(ImageDataCheck::losslessJpegRefusal(file, whole), QString());
    const QString pieceOf = QStringLiteral("tile %1 of ") + QString::number(n);
    auto noData = [&](int k) {
        return QStringLiteral("its lossless JPEG data is damaged: %1 has no data a decoder can take").arg(pieceOf.arg(k));
    };
    auto unread = [&](int k) { return QStringLiteral("its lossless JPEG data cannot be read: %1").arg(pieceOf.arg(k)); };
    auto undecoded = [&](int k) {
        return QStringLiteral("its lossless JPEG data is damaged: %1 cannot be decoded").arg(pieceOf.arg(k));
    };
    const struct
    {
        const char* name;
        std::function<void(DngLayout&)> change;
        QString says;
    } cases[] = {
        {"the last piece empty", [&](DngLayout& l) { l.pieces[last].length = 0; }, noData(last)},
        {"the first piece empty", [&](DngLayout& l) { l.pieces[0].length = 0; }, noData(0)},
        {"a piece over 2 GiB", [&](DngLayout& l) { l.pieces[last].length = 0x80000000u; }, noData(last)},
        {"a piece of no width", [&](DngLayout& l) { l.pieces[last].width = 0; }, noData(last)},
        {"a piece of a negative width", [&](DngLayout& l) { l.pieces[last].width = -1; }, noData(last)},
        {"a piece of no rows", [&](DngLayout& l) { l.pieces[last].rows = 0; }, noData(last)},
        {"a piece of negative rows", [&](DngLayout& l) { l.pieces[last].rows = -1; }, noData(last)},
        {"no raw width", [&](DngLayout& l) { l.width = 0; }, noData(0)},
        {"a piece past the file's end", [&](DngLayout& l) { l.pieces[last].offset = uint64_t(file.size()) + 1; }, unread(last)},
        {"a piece running past the file's end",
         [&](DngLayout& l) { l.pieces[last].length = uint64_t(file.size()) - l.pieces[last].offset + 1; }, unread(last)},
        {"the last piece's data cut to a byte", [&](DngLayout& l) { l.pieces[last].length = 1; }, undecoded(last)},
        {"another compression", [&](DngLayout& l) { l.compression = 1, l.pieces[last].length = 0; }, QString()},
        {"no pieces", [&](DngLayout& l) { l.pieces.clear(); }, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DngLayout l = whole;
        c.change(l);
        EXPECT_EQ(ImageDataCheck::losslessJpegRefusal(file, l), c.says);
    }
}

namespace {
int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size()); }
} // namespace

// The check of thousands of files in a row keeps none of them open, taken or refused.
TEST(ImageDataCheck, NoFileIsLeftOpenWhateverTheAnswer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto pastTheEnd = [](QList<quint64>& at, QList<quint64>&) { at[3] += 1; };
    const auto cut = [](QList<quint64>&, QList<quint64>& bytes) { bytes[2] = 11; };
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 64;
    o.height = 48;
    o.preview = false;
    DngFixture::Result r;
    ASSERT_TRUE(DngFixture::write(dir.filePath(QStringLiteral("d.dng")), o, r));
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool taken;
    } files[] = {
        {"whole.tif", fourStripTiff(false), true},
        {"past.tif", fourStripTiff(false, pastTheEnd), false},
        {"cut.tif", fourStripTiff(false, cut), false},
        {"bigwhole.tif", fourStripTiff(true), true},
        {"bigpast.tif", fourStripTiff(true, pastTheEnd), false},
        {"bigcut.tif", fourStripTiff(true, cut), false},
        {"d.dng", readAll(dir.filePath(QStringLiteral("d.dng"))), true},
        {"cut.dng", readAll(dir.filePath(QStringLiteral("d.dng"))).left(2000), false},
        {"scan.tif", makersRaw("Flatbed", "Scanner", 64, 48, 12), false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = writeFile(dir.filePath(QLatin1String(f.name)), f.bytes);
        const int before = openDescriptors();
        EXPECT_EQ(ImageDataCheck::refusal(path).isEmpty(), f.taken);
        EXPECT_EQ(openDescriptors(), before);
    }
}

// The first frame of a compression 7 piece says whether its JPEG is lossy: the DCT frames (baseline,
// extended, progressive, their differential and arithmetic forms) are refused as lossy; the
// lossless frames, and markers that are no frame (tables), are not taken for lossy ones.
TEST(ImageDataCheck, EveryDctFrameMarkerUnderCompressionSevenIsLossy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 64;
    o.height = 48;
    o.preview = false;
    o.storage = DngFixture::Storage::LosslessJpeg;
    DngFixture::Result r;
    const QString path = dir.filePath(QStringLiteral("ljpeg.dng"));
    ASSERT_TRUE(DngFixture::write(path, o, r));
    const QByteArray whole = readAll(path);
    DngLayout layout;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString error;
        ASSERT_TRUE(DngLayoutReader::read(file, layout, error)) << error.toStdString();
    }
    ASSERT_FALSE(layout.pieces.isEmpty());
    const int first = int(layout.pieces.first().offset);
    ASSERT_EQ(whole.mid(first, 2), QByteArray("\xff\xd8", 2));
    const int frame = whole.indexOf(QByteArray("\xff\xc3", 2), first);
    ASSERT_GT(frame, first);
    ASSERT_LT(frame, first + 1024);
    for (int marker = 0xC0; marker <= 0xCF; ++marker) {
        SCOPED_TRACE(testing::Message() << std::hex << marker);
        const bool lossy = marker != 0xC3 && marker != 0xC7 && marker != 0xCB && marker != 0xCF && marker != 0xC4 &&
                           marker != 0xC8 && marker != 0xCC;
        QByteArray b = whole;
        b[frame + 1] = char(marker);
        QFile file(writeFile(dir.filePath(QStringLiteral("marked.dng")), b));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        DngLayout l;
        QString error;
        const bool read = DngLayoutReader::read(file, l, error);
        if (lossy) {
            EXPECT_FALSE(read);
            EXPECT_EQ(error, QStringLiteral("lossy JPEG tiles (a DCT frame under compression 7) are not supported"));
        } else {
            EXPECT_FALSE(error.contains(QLatin1String("lossy"))) << error.toStdString();
        }
    }
}

// Bytes of no block before a JPEG's end marker are found when the decode finishes, after the
// last row: up to sixteen as libjpeg counts them are a camera's padding and the file is taken,
// more are data that lost their place and it is refused, for a baseline file and one with
// restart markers alike.
TEST(ImageDataCheck, BytesBeforeAJpegsEndMarkerAreTakenAsPaddingUpToSixteen)
{
    const damaged::Bytes baseline = damaged::rocket();
    const QString corrupt = QStringLiteral("'r.jpg' is a damaged JPEG file: its image data are corrupt (the decoder "
                                           "lost its place: bytes of no block lie before a marker)");
    for (const damaged::Bytes& whole : {baseline, damaged::transcoded(baseline, false, 1)}) {
        for (const int reported : {1, 16, 17, 40}) {
            SCOPED_TRACE(reported);
            const damaged::Bytes padded = damaged::withReportedPadding(whole, reported);
            ASSERT_FALSE(padded.empty());
            EXPECT_EQ(ImageDataCheck::jpegRefusal(qbytes(padded), QStringLiteral("r.jpg")),
                      reported <= 16 ? QString() : corrupt);
        }
    }
}

namespace {

// A JPEG of `width` x `height` pixels in CMYK colours (stored as YCCK when `ycck`), as a print
// workflow writes it: valid, and of colours the renderer does not take.
QByteArray cmykJpeg(int width, int height, bool ycck)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, ycck ? JCS_YCCK : JCS_CMYK);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(width) * 4);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 4; ++k)
                row[size_t(x) * 4 + size_t(k)] = uchar((x * 29 + int(c.next_scanline) * 13 + k * 60) & 255);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const QByteArray out(reinterpret_cast<const char*>(mem), int(size));
    free(mem);
    return out;
}

// A valid JPEG of 12-bit samples (extended sequential, one 8 x 8 block of mid grey): its tables
// hold one code each, the block's DC difference 0 and its end of block.
QByteArray twelveBitJpeg()
{
    QByteArray b("\xFF\xD8", 2);
    b += QByteArray("\xFF\xDB\x00\x43\x00", 5) + QByteArray(64, '\x01');
    b += QByteArray("\xFF\xC1\x00\x0B\x0C\x00\x08\x00\x08\x01\x01\x11\x00", 13);
    for (const char table : {'\x00', '\x10'})
        b += QByteArray("\xFF\xC4\x00\x14", 4) + QByteArray(1, table) + QByteArray(1, '\x01') + QByteArray(15, '\0') +
             QByteArray(1, '\0');
    b += QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    b += QByteArray("\x3F\xFF\xD9", 3);
    return b;
}

// A lossless JPEG (SOF3) of 8-bit grey samples: valid, of a coding process the renderer lacks.
QByteArray losslessJpeg(int width, int height)
{
    std::vector<uint16_t> samples(size_t(width) * size_t(height));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint16_t((i * 7) & 255);
    LosslessJpegWriter::Options o;
    o.precision = 8;
    return LosslessJpegWriter::encode(samples, width, height, o);
}

QByteArray rgbJpeg(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 5) & 255, (y * 3) & 255, (x + y) & 255));
    return DngFixture::jpegOf(picture);
}

// lmv-import run as a user runs it, its home in `home`; its exit status, standard output and error.
int runImport(const QString& home, const QStringList& args, QString& out, QString& err)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(v), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LMV_STAGE_DIR "/bin/lmv-import"), args);
    EXPECT_TRUE(p.waitForFinished(-1));
    out = QString::fromLocal8Bit(p.readAllStandardOutput());
    err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The lines of `text` that name the file `name`.
QStringList linesNaming(const QString& text, const QString& name)
{
    QStringList found;
    for (const QString& l : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (l.contains(QLatin1Char('\'') + name + QLatin1Char('\'')) || l.startsWith(name + QLatin1Char(':')) ||
            l.contains(QLatin1Char(' ') + name + QLatin1Char(':')) || l.contains(QLatin1Char('/') + name + QLatin1Char(':')))
            found << l;
    return found;
}

} // namespace

// The size rule the import, its job and its check share: each side from kMinSide to kMaxSide, at
// most kMaxPixels in all; a size outside is not supported (never damage), and an unknown one is
// no refusal.
TEST(ImageDataCheck, APhotographsSizeIsTakenWithinEachBoundAndNotSupportedPastIt)
{
    using namespace ImageDataCheck;
    const struct
    {
        qint64 width, height;
        bool taken;
    } cases[] = {
        {kMinSide, kMinSide, true},           {kMinSide - 1, 64, false},        {64, kMinSide - 1, false},
        {kMaxSide, kMinSide, true},           {kMaxSide + 1, kMinSide, false},  {kMinSide, kMaxSide + 1, false},
        {kMaxPixels / kMaxSide, kMaxSide, true}, {kMaxPixels / kMaxSide + 1, kMaxSide, false},
        {0, 100, true},                       {100, 0, true},
    };
    for (const auto& c : cases) {
        const QString why = sizeRefusal(QStringLiteral("p.jpg"), c.width, c.height);
        EXPECT_EQ(why.isEmpty(), c.taken) << c.width << " x " << c.height << ": " << why.toStdString();
        if (!c.taken) {
            EXPECT_EQ(why.toStdString(), QStringLiteral("'p.jpg' is a photograph of %1 x %2 pixels, a size that is not "
                                                        "supported (8 to 20000 pixels a side, 250000000 in all)")
                                             .arg(c.width)
                                             .arg(c.height)
                                             .toStdString());
        }
    }
}

// Valid JPEG files of a kind the renderer does not decode are not supported, each named as such;
// damaged ones stay damaged.
TEST(ImageDataCheck, AValidJpegOfAKindNotDecodedIsNotSupportedNotDamaged)
{
    const QString kind = QStringLiteral("'k.jpg' is a JPEG file of a kind that is not supported: ");
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString why;
    } cases[] = {
        {"12-bit samples", twelveBitJpeg(), kind + QStringLiteral("12-bit samples")},
        {"CMYK", cmykJpeg(64, 48, false), kind + QStringLiteral("CMYK colours")},
        {"YCCK", cmykJpeg(64, 48, true), kind + QStringLiteral("YCCK colours")},
        {"lossless", losslessJpeg(64, 48), kind + QStringLiteral("its coding process (SOF type 0xc3)")},
        {"RGB", rgbJpeg(64, 48), QString()},
        {"RGB cut short", rgbJpeg(64, 48).left(300), QStringLiteral("'k.jpg' is a truncated JPEG file")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageDataCheck::jpegRefusal(c.bytes, QStringLiteral("k.jpg")).toStdString(), c.why.toStdString())
            << c.name;
}

// What the import takes, its job and its check take alike: a valid photograph of a kind or size
// that is not supported (every bound of the size rule, each JPEG kind the renderer lacks) is left
// out by `import` and by `job` and said to be not supported, never damaged; one a catalogue holds
// already (its file replaced since) is said so by `check`. Photographs at the bounds are taken.
TEST(ImageDataCheck, WhatIsValidButNotSupportedIsSaidSoByTheImportItsJobAndItsCheck)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    using namespace ImageDataCheck;
    const QMap<QString, QByteArray> notSupported = {
        {QStringLiteral("narrow.jpg"), rgbJpeg(int(kMinSide - 1), 64)},
        {QStringLiteral("low.jpg"), rgbJpeg(64, int(kMinSide - 1))},
        {QStringLiteral("wide.jpg"), rgbJpeg(int(kMaxSide + 1), int(kMinSide))},
        {QStringLiteral("tall.jpg"), rgbJpeg(int(kMinSide), int(kMaxSide + 1))},
        {QStringLiteral("twelve.jpg"), twelveBitJpeg()},
        {QStringLiteral("cmyk.jpg"), cmykJpeg(64, 48, false)},
        {QStringLiteral("ycck.jpg"), cmykJpeg(64, 48, true)},
        {QStringLiteral("lossless.jpg"), losslessJpeg(64, 48)},
    };
    const QMap<QString, QByteArray> taken = {
        {QStringLiteral("least.jpg"), rgbJpeg(int(kMinSide), int(kMinSide))},
        {QStringLiteral("widest.jpg"), rgbJpeg(int(kMaxSide), int(kMinSide))},
    };
    const QString folder = dir.filePath(QStringLiteral("photos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto* files : {&notSupported, &taken})
        for (auto it = files->begin(); it != files->end(); ++it)
            writeFile(folder + QLatin1Char('/') + it.key(), it.value());
    auto saidNotSupported = [&](const QString& text, const QString& name) {
        const QStringList lines = linesNaming(text, name);
        EXPECT_EQ(lines.size(), 1) << name.toStdString() << "\n" << text.toStdString();
        for (const QString& l : lines) {
            EXPECT_TRUE(l.contains(QLatin1String("not supported"))) << l.toStdString();
            EXPECT_FALSE(l.contains(QLatin1String("damaged")) || l.contains(QLatin1String("cut-off"))) << l.toStdString();
        }
    };
    for (const QString& mode : {QStringLiteral("import"), QStringLiteral("job")}) {
        SCOPED_TRACE(mode.toStdString());
        QString out, err;
        EXPECT_EQ(runImport(dir.path(), {mode, dir.filePath(mode), folder}, out, err), 1) << err.toStdString();
        for (auto it = notSupported.begin(); it != notSupported.end(); ++it)
            saidNotSupported(err, it.key());
        for (auto it = taken.begin(); it != taken.end(); ++it)
            EXPECT_TRUE(linesNaming(err, it.key()).isEmpty()) << it.key().toStdString() << "\n" << err.toStdString();
        const QString imported = mode == QLatin1String("job") ? dir.filePath(mode) + QStringLiteral("/library/photos") : folder;
        EXPECT_EQ(runImport(dir.path(), {QStringLiteral("check"), dir.filePath(mode), imported}, out, err), 0)
            << err.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String("checked 2 masters"))) << out.toStdString();
    }

    // A catalogue of valid photographs under those names, each file replaced afterwards.
    const QString held = dir.filePath(QStringLiteral("held"));
    ASSERT_TRUE(QDir().mkpath(held));
    for (auto it = notSupported.begin(); it != notSupported.end(); ++it)
        writeFile(held + QLatin1Char('/') + it.key(), rgbJpeg(64, 48));
    QString out, err;
    ASSERT_EQ(runImport(dir.path(), {QStringLiteral("import"), dir.filePath(QStringLiteral("held-cat")), held}, out, err), 0)
        << err.toStdString();
    for (auto it = notSupported.begin(); it != notSupported.end(); ++it)
        writeFile(held + QLatin1Char('/') + it.key(), it.value());
    EXPECT_EQ(runImport(dir.path(), {QStringLiteral("check"), dir.filePath(QStringLiteral("held-cat")), held}, out, err), 1);
    for (auto it = notSupported.begin(); it != notSupported.end(); ++it)
        saidNotSupported(out, it.key());
}

// The version's record says which white a camera raw is developed with: its as-shot temperature
// (the options of the white-balance filter) is the one of the white its development takes, in
// both of the import's modes. A CRW whose camera chose its white under a warm lamp: its own
// picture gives the lamp's (far below daylight's); that picture damaged (cut short) or of another
// photograph, and no picture at all, leave daylight's.
TEST(ImageDataCheck, TheVersionsAsShotTemperatureIsOfTheWhiteItsDevelopmentTakes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png")).convertToFormat(QImage::Format_RGB888);
    const QImage coffee = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png")).convertToFormat(QImage::Format_RGB888);
    const QByteArray own = DngFixture::jpegOf(photo.copy(0, 0, 160, 96).scaled(80, 48));
    const struct
    {
        const char* name;
        QByteArray picture; // empty: none
        bool lamp;          // the picture's white (the lamp's) is taken
    } cases[] = {
        {"own", own, true},
        {"cut", own.left(own.size() - 12), false},
        {"other", DngFixture::jpegOf(coffee.scaled(80, 48)), false},
        {"none", QByteArray(), false},
    };
    const QString folder = dir.filePath(QStringLiteral("raws"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& c : cases) {
        CameraRawFixture::Options o;
        o.photo = photo;
        o.width = 160;
        o.height = 96;
        o.exposure = 0.5;
        o.cameraChoseWhite = true;
        o.light[0] = 1.7;
        o.light[2] = 0.5;
        o.preview = !c.picture.isEmpty();
        o.previewJpeg = c.picture;
        CameraRawFixture::Result r;
        ASSERT_TRUE(CameraRawFixture::write(folder + QStringLiteral("/%1.crw").arg(QLatin1String(c.name)),
                                            *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
    }
    for (const QString& mode : {QStringLiteral("import"), QStringLiteral("job")}) {
        SCOPED_TRACE(mode.toStdString());
        const QString catalogue = dir.filePath(mode);
        QString out, err;
        ASSERT_EQ(runImport(dir.path(), {mode, catalogue, folder}, out, err), 0) << err.toStdString();
        // Each version's temperature, by its file's name.
        QMap<QString, int> kelvin;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("white-record"));
            db.setDatabaseName(catalogue + QStringLiteral("/base"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("attach database '%1' as s").arg(catalogue + QStringLiteral("/settings"))));
            ASSERT_TRUE(q.exec(QStringLiteral("select v.name, n.name, n.value from Version v join s.NewSettings n on "
                                              "n.settingsID = v.settingID where n.layer = 0 and n.name in ('kelvin', "
                                              "'okelvin', 'ckelvin', 'lkelvin')")));
            while (q.next()) {
                const QString name = q.value(0).toString();
                const int value = q.value(2).toInt();
                EXPECT_TRUE(!kelvin.contains(name) || kelvin.value(name) == value) << name.toStdString();
                kelvin[name] = value;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("white-record"));
        ASSERT_EQ(kelvin.size(), 4) << out.toStdString();
        const int daylight = kelvin.value(QStringLiteral("none.crw"));
        EXPECT_GT(daylight, 5000);
        for (const auto& c : cases) {
            const int k = kelvin.value(QStringLiteral("%1.crw").arg(QLatin1String(c.name)));
            if (c.lamp) {
                EXPECT_LT(k, daylight - 1500) << c.name;
            } else {
                EXPECT_EQ(k, daylight) << c.name;
            }
        }
    }
}
