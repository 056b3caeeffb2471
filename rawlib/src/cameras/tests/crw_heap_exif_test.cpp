// A Canon CRW read without its side file takes its EXIF from its own heap: when the heap names no
// camera, or LibRaw cannot read what the heap holds, the read fails and gives the list nothing,
// rather than an EXIF of no make and no model taken as read; so with every other makers family.

// First: its writer has a member named as a Qt keyword.
#include "SmallRaws.h"

#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "CameraReader/CameraReader.h"
#include "Metadata/ExifIds.h"
#include "Metadata/ExifList.h"
#include "cameras/CRWReader.h"

#include "FileBytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

using filebytes::readAll;
using filebytes::writeFile;

void put16(QByteArray& b, int at, unsigned v)
{
    b[at] = char(v & 255);
    b[at + 1] = char(v >> 8 & 255);
}

void put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

unsigned get16(const QByteArray& b, int at) { return uchar(b[at]) | unsigned(uchar(b[at + 1])) << 8; }

// The place of the heap's directory record of `type` (type, length, offset), or -1.
int recordOf(const QByteArray& b, unsigned type)
{
    const int headerLength = 26;
    const int directory = int(uchar(b[b.size() - 4]) | uchar(b[b.size() - 3]) << 8 | uchar(b[b.size() - 2]) << 16) +
                          headerLength;
    const int count = int(get16(b, directory));
    for (int i = 0; i < count; ++i) {
        const int r = directory + 2 + 10 * i;
        if (get16(b, r) == type)
            return r;
    }
    return -1;
}

} // namespace

TEST(CrwHeapExif, AHeapThatNamesNoCameraOrThatLibRawCannotReadGivesNoExif)
{
    ExifList::buildFactoryDefaults();
    CameraReaderFactory::initialize();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CameraRawFixture::Options o = smallraws::options();
    CameraRawFixture::Result r;
    const QString whole = dir.filePath(QStringLiteral("IMG_0001.CRW"));
    ASSERT_TRUE(CameraRawFixture::write(whole, *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
    const QByteArray good = readAll(whole);
    const int names = recordOf(good, 0x080a), sensor = recordOf(good, 0x1031), picture = recordOf(good, 0x1810);
    ASSERT_GT(names, 0);
    ASSERT_GT(sensor, 0);
    ASSERT_GT(picture, 0);
    // The D30's reader, chosen for the whole file, then made over each damaged copy.
    std::unique_ptr<CameraReader> chosen(CameraReaderFactory::createCameraReaderForFile(BString(whole)));
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(dynamic_cast<CRWReader*>(chosen->plugin()), nullptr);

    const struct
    {
        const char* name;
        std::function<void(QByteArray&)> damage;
        bool read;
    } cases[] = {
        {"whole", [](QByteArray&) {}, true},
        // The names' data past the heap's end: the heap names no camera.
        {"names past the heap's end", [&](QByteArray& b) { put32(b, names + 6, quint32(b.size())); }, false},
        // No names record at all (its type another's).
        {"no names record", [&](QByteArray& b) { put16(b, names, 0x0805); }, false},
        // Names of no make: an empty text before the model.
        {"an empty make", [&](QByteArray& b) {
             const int at = 26 + int(uchar(b[names + 6]) | uchar(b[names + 7]) << 8 | uchar(b[names + 8]) << 16);
             b[at] = '\0';
         }, false},
        // The heap names its camera, but its sensor's and picture's sizes are lost: LibRaw
        // finds no raw image.
        {"no sizes", [&](QByteArray& b) { put16(b, sensor, 0x1fff), put16(b, picture, 0x1ffe); }, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray b = good;
        c.damage(b);
        // Each its own name: the route keeps what it identified of the last file it read.
        const QString path = writeFile(dir.filePath(QStringLiteral("IMG_%1.CRW").arg(100 + n++)), b);
        CameraDescriptor* camera = chosen->descriptor().clone();
        CameraReader reader(chosen->group(), camera, BString(path));
        reader.setPlugin(camera->createPlugin(&reader, chosen->group()->makerUpper(), QString()), false);
        ASSERT_NE(dynamic_cast<CRWReader*>(reader.plugin()), nullptr);
        ExifList list;
        CameraImageExifList wrapper(&list, false);
        EXPECT_EQ(bool(reader.readExif(wrapper)), c.read);
        bool found = false;
        const QString make = QString(list.getString(ExifId::kMake, 0, found));
        EXPECT_EQ(found, c.read);
        if (c.read) {
            EXPECT_EQ(make, QStringLiteral("Canon"));
        }
    }
}

// So with the other makers' families: a file of the family's name that holds no EXIF, no TIFF
// directory and nothing LibRaw reads gives no EXIF, where the whole file gives its make.
TEST(MakersRawExif, AFileWithNothingReadableGivesNoExifInEveryFamily)
{
    ExifList::buildFactoryDefaults();
    CameraReaderFactory::initialize();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    using F = CameraRawFixture::Family;
    for (const F family : {F::Cr2, F::Nef, F::Arw, F::Orf, F::Rw2, F::Pef, F::Srw, F::Mrw}) {
        const CameraRawFixture::Camera& cam = *CameraRawFixture::camera(family);
        SCOPED_TRACE(cam.extension);
        CameraRawFixture::Options o = smallraws::options();
        CameraRawFixture::Result r;
        const QString whole = dir.filePath(QStringLiteral("whole.") + QLatin1String(cam.extension));
        ASSERT_TRUE(CameraRawFixture::write(whole, cam, o, r));
        std::unique_ptr<CameraReader> chosen(CameraReaderFactory::createCameraReaderForFile(BString(whole)));
        ASSERT_NE(chosen, nullptr);
        // As many bytes as the whole file, none of them a container's.
        const QString noise = writeFile(dir.filePath(QStringLiteral("noise.") + QLatin1String(cam.extension)),
                                        QByteArray(int(QFile(whole).size()), 'x'));
        for (const QString& path : {whole, noise}) {
            const bool isWhole = path == whole;
            SCOPED_TRACE(isWhole ? "whole" : "noise");
            CameraDescriptor* camera = chosen->descriptor().clone();
            CameraReader reader(chosen->group(), camera, BString(path));
            reader.setPlugin(camera->createPlugin(&reader, chosen->group()->makerUpper(), QString()), false);
            ASSERT_NE(reader.plugin(), nullptr);
            ExifList list;
            CameraImageExifList wrapper(&list, false);
            EXPECT_EQ(bool(reader.readExif(wrapper)), isWhole);
            bool found = false;
            list.getString(ExifId::kMake, 0, found);
            EXPECT_EQ(found, isWhole);
        }
    }
}
