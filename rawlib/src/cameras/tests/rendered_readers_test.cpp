// The TIFF and JPEG readers on testdata photographs whose metadata exiv2 wrote: EXIF, IPTC,
// XMP and the ICC profile come out as written, thumbnails and previews too; white balance of
// rendered images is read on ERIMM's D50 white.

#include "TemperatureReadBack.h"
#include "../../../testsupport/DngFixture.h"

#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Metadata/ExifList.h"
#include "cameras/JpegReader.h"
#include "Options/OptionList.h"
#include "cameras/RenderedImageSupport.h"
#include "cameras/TiffReader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <lcms2.h>

#include <memory>

namespace {

QByteArray srgbProfile()
{
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

class RenderedReadersTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        CameraReaderFactory::initialize();
    }

    // A copy of a testdata photograph with metadata written by exiv2.
    QString tagged(const char* photo, const QString& name, const QByteArray& thumbnail)
    {
        const QString path = dir.filePath(name);
        QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + QLatin1String(photo), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Image.Make"] = "Lumivant";
        exif["Exif.Image.Model"] = "Bench Body";
        exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
        if (!thumbnail.isEmpty()) {
            Exiv2::ExifThumb thumb(exif);
            thumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()), long(thumbnail.size()));
        }
        image->iptcData()["Iptc.Application2.Headline"] = "Dusk launch";
        image->xmpData()["Xmp.dc.creator"] = "Orvalis test";
        Exiv2::DataBuf icc(reinterpret_cast<const Exiv2::byte*>(icc_.constData()), long(icc_.size()));
        image->setIccProfile(icc, true);
        image->writeMetadata();
        return path;
    }

    struct Read
    {
        std::unique_ptr<CameraReader> reader;
        ExifList list;
        bool exif = false;
    };

    std::unique_ptr<Read> read(const QString& path)
    {
        std::unique_ptr<Read> r(new Read);
        r->reader.reset(CameraReaderFactory::createCameraReaderForFile(BString(path)));
        if (r->reader) {
            CameraImageExifList wrap(&r->list, false);
            r->exif = r->reader->readExif(wrap);
        }
        return r;
    }

    QTemporaryDir dir;
    QByteArray icc_ = srgbProfile();
};

TEST_F(RenderedReadersTest, JpegMetadataThumbnailAndPreview)
{
    const QImage small = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket_sky.png")).scaled(80, 50);
    const QByteArray thumbnail = DngFixture::jpegOf(small.convertToFormat(QImage::Format_RGB888));
    const QString path = tagged("rocket.jpg", QStringLiteral("rocket.jpg"), thumbnail);
    auto r = read(path);
    ASSERT_TRUE(r->reader);
    EXPECT_EQ(QString(r->reader->qualName()), QStringLiteral("GenericJpeg"));
    EXPECT_NE(dynamic_cast<JpegReader*>(r->reader->plugin()), nullptr);
    EXPECT_FALSE(r->reader->isRAW());
    EXPECT_EQ(r->reader->dataFormat(), kDataFormatRendered);
    EXPECT_TRUE(r->exif);
    EXPECT_EQ(QString(r->list.getString(QStringLiteral("TIFFTAG_MAKE"))), QStringLiteral("Lumivant"));
    EXPECT_EQ(QString(r->list.getString(QStringLiteral("TIFFTAG_MODEL"))), QStringLiteral("Bench Body"));
    EXPECT_EQ(QString(r->list.getString(QStringLiteral("Headline"))), QStringLiteral("Dusk launch"));
    EXPECT_TRUE(r->reader->embeddedXMP().contains("Orvalis test"));
    EXPECT_EQ(r->reader->profileData(), icc_);
    EXPECT_EQ(QString(r->reader->profileName()), QStringLiteral("sRGB built-in"));

    char* data = nullptr;
    int size = 0;
    ASSERT_TRUE(r->reader->extractJpegThumb(&data, &size));
    EXPECT_EQ(QByteArray(data, size), thumbnail);
    delete[] data;
    ASSERT_TRUE(r->reader->extractJpegPreview(&data, &size));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray(data, size), f.readAll());
    delete[] data;
}

// An embedded profile that is no ICC profile (right size field, no profile behind it) is not
// taken, by the JPEG reader nor by the TIFF reader: the photograph keeps no profile.
// A photograph has one verdict in every program: an embedded profile that is no profile is damage
// here as in the image layer (read as none, the photograph would come out as sRGB).
TEST_F(RenderedReadersTest, AnEmbeddedProfileThatIsNoProfileRefusesThePhotographAsTheImageLayerDoes)
{
    QByteArray notAProfile(256, '\x5a');
    notAProfile[0] = 0;
    notAProfile[1] = 0;
    notAProfile[2] = 1;
    notAProfile[3] = 0; // 256 bytes, as the header's size says
    icc_ = notAProfile;
    for (const char* photo : {"rocket.jpg", "coffee_rgb16.tif"}) {
        SCOPED_TRACE(photo);
        const QString path = tagged(photo, QStringLiteral("bad_profile_") + QLatin1String(photo), QByteArray());
        auto r = read(path);
        ASSERT_TRUE(r->reader);
        EXPECT_FALSE(r->exif);
        EXPECT_TRUE(r->list.exifDamage().contains(QStringLiteral("colour profile"))) << r->list.exifDamage().toStdString();
        EXPECT_TRUE(r->reader->profileData().isEmpty());
    }
}

TEST_F(RenderedReadersTest, JpegWithoutExifStillReads)
{
    const QString path = dir.filePath(QStringLiteral("plain.jpg"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"), path));
    auto r = read(path);
    ASSERT_TRUE(r->reader);
    EXPECT_TRUE(r->exif);
    TiffHandle handle;
    EXPECT_EQ(r->reader->plugin()->openTiff(handle), 1);
    EXPECT_EQ(handle.get(), nullptr); // nothing a caller could take for a TIFF
    QString name;
    EXPECT_EQ(r->reader->plugin()->defaultProfile(name), 1);
    EXPECT_EQ(name, QStringLiteral("srgb.icm"));
}

// An engine that counts how often its file is opened.
class CountingEngine : public CameraReader
{
public:
    explicit CountingEngine(const QString& path) : CameraReader(nullptr, nullptr, BString(path)) {}
    QFile* openFile() override
    {
        ++opens;
        return CameraReader::openFile();
    }
    int opens = 0;
};

// A JPEG reader reads the file's segments once, whichever step asks first: the EXIF handles and
// thumbnail steps after it answer from that reading without opening the file again.
TEST_F(RenderedReadersTest, JpegSegmentsAreReadOnce)
{
    const QString path = tagged("rocket.jpg", QStringLiteral("rocket.jpg"), QByteArray());
    CountingEngine engine(path);
    JpegReader reader(&engine);
    char* data = nullptr;
    int size = 0;
    EXPECT_EQ(reader.extractJpegThumb(&data, &size), -1);
    EXPECT_TRUE(engine.embeddedXMP().contains("Orvalis test")); // the segments were read
    const int opens = engine.opens;
    EXPECT_GT(opens, 0);
    for (int k = 0; k < 3; ++k) {
        TiffHandle handle;
        EXPECT_EQ(reader.openTiff(handle), 1);
        EXPECT_EQ(reader.extractJpegThumb(&data, &size), -1);
    }
    EXPECT_EQ(engine.opens, opens);
}

TEST_F(RenderedReadersTest, TiffMetadata)
{
    const QString path = tagged("coffee_rgb16.tif", QStringLiteral("coffee.tif"), QByteArray());
    auto r = read(path);
    ASSERT_TRUE(r->reader);
    EXPECT_EQ(QString(r->reader->qualName()), QStringLiteral("GenericTiff"));
    EXPECT_NE(dynamic_cast<TiffReader*>(r->reader->plugin()), nullptr);
    EXPECT_TRUE(r->exif);
    EXPECT_EQ(QString(r->list.getString(QStringLiteral("TIFFTAG_MAKE"))), QStringLiteral("Lumivant"));
    EXPECT_EQ(QString(r->list.getString(QStringLiteral("Headline"))), QStringLiteral("Dusk launch"));
    EXPECT_TRUE(r->reader->embeddedXMP().contains("Orvalis test"));
    EXPECT_EQ(r->reader->profileData(), icc_);
    EXPECT_EQ(QString(r->reader->profileName()), QStringLiteral("sRGB built-in"));
}

TEST_F(RenderedReadersTest, EqualMultipliersAreAboutFiveThousandKelvin)
{
    const QString path = dir.filePath(QStringLiteral("plain.jpg"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"), path));
    auto r = read(path);
    ASSERT_TRUE(r->reader);
    int temp = 0, tint = 0;
    ASSERT_TRUE(r->reader->calcTemp(0.25f, 0.25f, 0.25f, &temp, &tint));
    EXPECT_NEAR(temp, 5000, 60);
    EXPECT_NEAR(tint, 0, 15);
    EXPECT_EQ(r->reader->temp(), temp);
    EXPECT_FALSE(r->reader->calcTemp(0.0f, 0.25f, 0.25f, &temp, &tint));
    expectTemperatureKeptByTheEngine(*r->reader, 0.3f, 0.25f, 0.2f);

    // Each preset's multipliers read back as its temperature.
    const int temperatures[6] = {3000, 4200, 5200, 6000, 7000, 5400};
    for (int mode = 0; mode < 6; ++mode) {
        float red, green, blue;
        ASSERT_EQ(RenderedImageSupport::presetWb(red, green, blue, mode), 1);
        EXPECT_FLOAT_EQ(green, 0.25f);
        ASSERT_TRUE(r->reader->calcTemp(red, green, blue, &temp, &tint));
        EXPECT_NEAR(temp, temperatures[mode], temperatures[mode] * 0.01) << mode;
    }
    float red, green, blue;
    EXPECT_EQ(RenderedImageSupport::presetWb(red, green, blue, 8), -1);
}

// The frame header gives the clip rectangle, whichever step comes first: the EXIF may come from
// the catalogue, so the set-up steps alone must fill it too.
TEST_F(RenderedReadersTest, JpegFrameIsTheClipRectangle)
{
    const QString path = tagged("rocket.jpg", QStringLiteral("rocket.jpg"), QByteArray());
    const QRect frame(0, 0, 640, 427);
    {
        auto r = read(path);
        ASSERT_TRUE(r->reader);
        EXPECT_EQ(r->reader->rawClipRect(), frame);
        EXPECT_EQ(r->reader->rawWidth(), 640);
        EXPECT_EQ(r->reader->rawHeight(), 427);
        EXPECT_EQ(r->reader->getMipSize(0), QSize(640, 427));
    }
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step == 0 ? "parseMaker" : "setupFromExif");
        std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
        ASSERT_TRUE(reader);
        ExifList list;
        CameraImageExifList wrap(&list, false);
        if (step == 0)
            reader->parseMaker(&wrap);
        else
            reader->setupFromExif(&wrap);
        EXPECT_EQ(reader->rawClipRect(), frame);
    }

    // A file cut inside its frame header keeps the empty rectangle.
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const int sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    const QString cut = dir.filePath(QStringLiteral("cut.jpg"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(sof + 5));
    out.close();
    std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(cut)));
    ASSERT_TRUE(reader);
    ExifList list;
    CameraImageExifList wrap(&list, false);
    reader->setupFromExif(&wrap);
    EXPECT_TRUE(reader->rawClipRect().isEmpty());
    EXPECT_EQ(reader->rawWidth(), 0);
}

// A TIFF master gets its size the same way, from the first directory.
TEST_F(RenderedReadersTest, TiffFirstDirectoryIsTheClipRectangle)
{
    const QString path = tagged("coffee_rgb16.tif", QStringLiteral("coffee.tif"), QByteArray());
    const QRect frame(0, 0, 600, 400);
    {
        auto r = read(path);
        ASSERT_TRUE(r->reader);
        EXPECT_EQ(r->reader->rawClipRect(), frame);
        EXPECT_EQ(r->reader->getMipSize(0), frame.size());
    }
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step == 0 ? "parseMaker" : "setupFromExif");
        std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
        ASSERT_TRUE(reader);
        ExifList list;
        CameraImageExifList wrap(&list, false);
        if (step == 0)
            reader->parseMaker(&wrap);
        else
            reader->setupFromExif(&wrap);
        EXPECT_EQ(reader->rawClipRect(), frame);
        EXPECT_EQ(reader->rawWidth(), frame.width());
        EXPECT_EQ(reader->rawHeight(), frame.height());
    }
}

// The segments before a JPEG's scan are read as far as all their bytes are in the file, a segment
// or the scan's marker ending with the file's last byte included: the file is whole up to its
// scan only when the scan's marker is there.
TEST(RenderedJpegSegments, ASegmentEndingWithTheFileIsRead)
{
    const QByteArray tiff("II*\0\x08\0\0\0\0\0\0\0\0\0", 14);
    const QByteArray exifBody = QByteArray("Exif\0\0", 6) + tiff;
    auto segment = [](int code, const QByteArray& body) {
        QByteArray b("\xFF", 1);
        b.append(char(code));
        b.append(char((body.size() + 2) >> 8));
        b.append(char((body.size() + 2) & 0xFF));
        return b + body;
    };
    const QByteArray soi("\xFF\xD8", 2);
    const QByteArray exif = segment(0xE1, exifBody);
    const QByteArray sos("\xFF\xDA\x00\x08", 4);
    const struct
    {
        const char* what;
        QByteArray file;
        bool exif, valid;
    } cases[] = {
        {"the scan's marker ends the file", soi + exif + sos, true, true},
        {"the scan's marker cut", soi + exif + sos.left(3), true, false},
        {"the Exif segment ends the file", soi + exif, true, false},
        {"the Exif segment one byte short", soi + exif.left(exif.size() - 1), false, false},
        {"an end of image ends the file", soi + exif + QByteArray("\xFF\xD9\x00\x00", 4), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QBuffer device;
        device.setData(c.file);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const RenderedImageSupport::JpegSegments s = RenderedImageSupport::readJpegSegments(device);
        EXPECT_EQ(s.valid, c.valid);
        EXPECT_EQ(s.exif, c.exif ? tiff : QByteArray());
        if (c.exif) {
            EXPECT_EQ(s.exifStart, 2 + 4 + 6);
        }
    }
}

// Fill bytes (0xFF) before a marker are stepped over as a decoder does: the segments after them
// are read, with the Exif block's place in the file counted past the fill.
TEST(RenderedJpegSegments, FillBytesBeforeAMarkerAreSteppedOver)
{
    const QByteArray tiff("II*\0\x08\0\0\0\0\0\0\0\0\0", 14);
    auto segment = [](int code, const QByteArray& body) {
        QByteArray b("\xFF", 1);
        b.append(char(code));
        b.append(char((body.size() + 2) >> 8));
        b.append(char((body.size() + 2) & 0xFF));
        return b + body;
    };
    const QByteArray soi("\xFF\xD8", 2);
    const QByteArray exif = segment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
    const QByteArray icc1 = segment(0xE2, QByteArray("ICC_PROFILE\0\x01\x02", 14) + "first");
    const QByteArray icc2 = segment(0xE2, QByteArray("ICC_PROFILE\0\x02\x02", 14) + "second");
    const QByteArray sos("\xFF\xDA\x00\x08", 4);
    const QByteArray fill("\xFF", 1), fills(3, '\xFF');
    const struct
    {
        const char* what;
        QByteArray file;
        qint64 exifStart;
        bool icc;
    } cases[] = {
        {"one before the Exif segment", soi + fill + exif + sos, 3 + 4 + 6, false},
        {"three before the Exif segment", soi + fills + exif + sos, 5 + 4 + 6, false},
        {"before the second profile chunk and the scan", soi + exif + icc1 + fill + icc2 + fills + sos, 2 + 4 + 6, true},
        {"before every marker", soi + fill + exif + fill + icc1 + fill + icc2 + fill + sos, 3 + 4 + 6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QBuffer device;
        device.setData(c.file);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const RenderedImageSupport::JpegSegments s = RenderedImageSupport::readJpegSegments(device);
        EXPECT_TRUE(s.valid);
        EXPECT_EQ(s.exif, tiff);
        EXPECT_EQ(s.exifStart, c.exifStart);
        EXPECT_EQ(s.icc, c.icc ? QByteArray("firstsecond") : QByteArray());
    }
    // A byte other than 0xFF where a marker belongs still ends the walk: nothing after it is read.
    QBuffer device;
    device.setData(soi + QByteArray("\x00", 1) + exif + sos);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    const RenderedImageSupport::JpegSegments s = RenderedImageSupport::readJpegSegments(device);
    EXPECT_FALSE(s.valid);
    EXPECT_TRUE(s.exif.isEmpty());
}

} // namespace

// The EXIF thumbnail is where the second directory's offset and length put it, only if it lies
// wholly in the data after their first byte: an offset of 0 (the header's own bytes) or past the
// end, an empty length or one running a byte past the end, and a directory lacking either tag,
// give none.
TEST(RenderedExifThumbnail, ItIsTakenOnlyWhereItLiesInTheData)
{
    // A little-endian TIFF: the first directory (one orientation entry), then the second.
    auto tiff = [](const std::vector<std::pair<int, quint32>>& second, int size) {
        QByteArray b("II*\0", 4);
        auto put16 = [&](unsigned v) { b += char(v & 255), b += char(v >> 8 & 255); };
        auto put32 = [&](quint32 v) { put16(v & 0xFFFF), put16(v >> 16); };
        put32(8);
        put16(1);
        put16(274), put16(3), put32(1), put32(1);
        put32(quint32(8 + 2 + 12 + 4));
        put16(unsigned(second.size()));
        for (const auto& e : second)
            put16(unsigned(e.first)), put16(4), put32(1), put32(e.second);
        put32(0);
        b += QByteArray(size - b.size(), '\x11');
        return b;
    };
    const int size = 200;
    const struct
    {
        const char* name;
        std::vector<std::pair<int, quint32>> second;
        bool found;
    } cases[] = {
        {"inside", {{513, 100}, {514, 50}}, true},
        {"ending with the data", {{513, 100}, {514, 100}}, true},
        {"from the second byte to the end", {{513, 1}, {514, 199}}, true},
        {"a byte past the end", {{513, 100}, {514, 101}}, false},
        {"at the header's first byte", {{513, 0}, {514, 50}}, false},
        {"empty", {{513, 100}, {514, 0}}, false},
        {"starting past the end", {{513, 201}, {514, 1}}, false},
        {"no length", {{513, 100}}, false},
        {"no offset", {{514, 50}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = tiff(c.second, size);
        ASSERT_EQ(bytes.size(), size);
        qint64 offset = -1, length = -1;
        EXPECT_EQ(RenderedImageSupport::exifThumbnail(bytes, offset, length), c.found);
        if (c.found) {
            EXPECT_EQ(offset, qint64(c.second[0].second));
            EXPECT_EQ(length, qint64(c.second[1].second));
        }
    }
    qint64 offset = -1, length = -1;
    EXPECT_FALSE(RenderedImageSupport::exifThumbnail(QByteArray("II*\0\x08\0\0", 7), offset, length)) << "too short";
}

// A directory that gives no columns or no rows is no frame: the engine takes no size at all, not
// even the one dimension the file did give (libtiff refuses such a directory as it opens it).
TEST_F(RenderedReadersTest, ATiffWithoutColumnsOrRowsGivesNoFrameSize)
{
    // A grey 8-bit TIFF whose directory claims `width` x `height`: one strip, or one tile of 16 x 16.
    auto grey = [](quint32 width, quint32 height, bool tiled) {
        QByteArray b("II*\0\x08\0\0\0", 8);
        auto put16 = [&b](unsigned v) { b += char(v & 0xFF), b += char(v >> 8 & 0xFF); };
        auto put32 = [&](quint32 v) { put16(v & 0xFFFF), put16(v >> 16); };
        const quint32 samples = tiled ? 16 * 16 : std::max<quint32>(width, 1) * std::max<quint32>(height, 1);
        std::vector<std::pair<unsigned, quint32>> tags = {{256, width}, {257, height}, {258, 8}, {259, 1}, {262, 1}};
        if (tiled)
            tags.insert(tags.end(), {{277, 1}, {322, 16}, {323, 16}, {324, 0}, {325, samples}});
        else
            tags.insert(tags.end(), {{273, 0}, {277, 1}, {278, std::max<quint32>(height, 1)}, {279, samples}});
        const quint32 dataAt = 8 + 2 + 12 * quint32(tags.size()) + 4;
        put16(unsigned(tags.size()));
        for (const auto& t : tags) {
            const bool isShort = t.first >= 258 && t.first <= 277;
            put16(t.first), put16(isShort ? 3 : 4), put32(1);
            const quint32 v = t.first == 273 || t.first == 324 ? dataAt : t.second;
            if (isShort)
                put16(v), put16(0);
            else
                put32(v);
        }
        put32(0);
        b += QByteArray(int(samples), '\x80');
        return b;
    };
    const struct
    {
        const char* name;
        quint32 width, height;
        bool tiled;
        QRect frame;
    } cases[] = {
        {"a whole frame", 60, 40, false, QRect(0, 0, 60, 40)},
        {"no columns", 0, 40, false, QRect()},
        {"no rows", 60, 0, false, QRect()},
        {"a whole tile", 16, 16, true, QRect(0, 0, 16, 16)},
        {"a tile of no columns", 0, 16, true, QRect()},
        {"a tile of no rows", 16, 0, true, QRect()},
    };
    for (const auto& c : cases) {
        for (int step = 0; step < 2; ++step) {
            SCOPED_TRACE(testing::Message() << c.name << (step == 0 ? ", parseMaker" : ", setupFromExif"));
            const QString path = dir.filePath(QStringLiteral("%1x%2%3.tif").arg(c.width).arg(c.height).arg(c.tiled ? "t" : ""));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(grey(c.width, c.height, c.tiled));
            f.close();
            std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
            ASSERT_TRUE(reader);
            ASSERT_NE(dynamic_cast<TiffReader*>(reader->plugin()), nullptr);
            ExifList list;
            CameraImageExifList wrap(&list, false);
            if (step == 0)
                reader->parseMaker(&wrap);
            else
                reader->setupFromExif(&wrap);
            if (c.frame.isEmpty())
                EXPECT_TRUE(reader->rawClipRect().isEmpty()) << reader->rawClipRect().width();
            else
                EXPECT_EQ(reader->rawClipRect(), c.frame);
            EXPECT_EQ(reader->rawWidth(), c.frame.width());
            EXPECT_EQ(reader->rawHeight(), c.frame.height());
        }
    }
}
