// Every reader of the raw library takes a photograph only when its name stands for a regular
// file: a pipe without a writer would hold the reader in its open for good (and with it the
// import, the develop or the window), a device never ends. Each entry is run on a pipe, a device
// and a folder, under names of the kinds it reads, and must come back at once with a refusal;
// and each takes a regular file of a kind it reads, so that the refusals are not of every file.

// First: its writer has a member named as a Qt keyword.
#include "../../../testsupport/DngFixture.h"
#include "../../../testsupport/CameraRawFixture.h"

#include "cameras/CameraRawRoute.h"
#include "cameras/CiffHeap.h"
#include "cameras/DngReader.h"
#include "cameras/ImageDataCheck.h"
#include "cameras/LibRawSource.h"
#include "cameras/PefCameraGroupDescriptor.h"
#include "TIFF/TiffClientIo.h"
#include "Utilities/BString.h"
#include "Utilities/Hashes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Entry {
    const char* name;
    std::function<bool(const QString&)> refuses;  // true when the reader refused the file
    const char* takes;                            // a regular file it reads: "nef", "crw", "dng", "pef.dng"
};

const Entry kEntries[] = {
    {"LibRawSource::openFile", [](const QString& p) { LibRawSource s; return !s.openFile(p); }, "nef"},
    {"DngReader::refusal", [](const QString& p) { return !DngReader::refusal(p).isEmpty(); }, "dng"},
    {"CameraRawRoute::refusal", [](const QString& p) { return !CameraRawRoute::refusal(p).isEmpty(); }, "nef"},
    {"CameraRawRoute::carriesMakersRaw", [](const QString& p) { return !CameraRawRoute::carriesMakersRaw(p); }, "nef"},
    {"CiffHeap::makeAndModel", [](const QString& p) { QString make, model; return !CiffHeap::makeAndModel(p, make, model); }, "crw"},
    {"ImageDataCheck::refusal", [](const QString& p) { return !ImageDataCheck::refusal(p).isEmpty(); }, "nef"},
    {"PefCameraGroupDescriptor::handlesFile",
     [](const QString& p) {
         if (!p.endsWith(QLatin1String(".dng")))
             return true;  // it claims the other names by their extension, reading nothing
         PefCameraGroupDescriptor pef(QStringLiteral("PEF"), QStringLiteral("Pentax"), QStringLiteral("dng"),
                                      QStringLiteral("pef"), QStringLiteral("*.dng"));
         return !pef.handlesFile(p);
     },
     "pef.dng"},
    {"TiffClientIo::openPath",
     [](const QString& p) {
         TIFF* tif = TiffClientIo::openPath(QFile::encodeName(p).constData(), "r");
         if (tif)
             TIFFClose(tif);
         return tif == nullptr;
     },
     "dng"},
    {"openHandleTiff",
     [](const QString& p) {
         BString path(p);
         QFile* file = openHandleTiff(path);
         delete file;
         return file == nullptr;
     },
     "dng"},
};

class RegularFilesOnly : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
};

// A reader caught in the open of a pipe (no writer comes) or reading a device without end hangs
// the case until the test runner's limit ends it.
void expectRefusedAtOnce(const Entry& entry, const QString& file)
{
    SCOPED_TRACE(std::string(entry.name) + " on " + file.toStdString());
    EXPECT_TRUE(entry.refuses(file));
}

TEST_F(RegularFilesOnly, EveryReaderRefusesAPipeADeviceAndAFolderAtOnce)
{
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    for (const char* name : {"pipe.dng", "pipe.pef", "pipe.crw", "pipe.tif", "pipe.jpg", "pipe.nef"}) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0);
        files << path(name);
    }
    ASSERT_TRUE(QDir().mkpath(path("folder.dng")));
    files << path("folder.dng") << QStringLiteral("/dev/zero") << QStringLiteral("/dev/null");
    for (const Entry& entry : kEntries)
        for (const QString& file : files)
            expectRefusedAtOnce(entry, file);
}

// The same entries on regular files of the kinds they read: a refusal of every file would pass the
// test above.
TEST_F(RegularFilesOnly, EveryReaderTakesARegularFileOfAKindItReads)
{
    ASSERT_TRUE(dir.isValid());
    QImage photo(64, 48, QImage::Format_RGB888);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(40 + x * 3, 60 + y * 2, 90));
    QMap<QString, QString> files;
    for (const auto family : {CameraRawFixture::Family::Nef, CameraRawFixture::Family::Crw}) {
        const CameraRawFixture::Camera& cam = *CameraRawFixture::camera(family);
        CameraRawFixture::Options o;
        o.photo = photo;
        CameraRawFixture::Result r;
        const QString file = path(cam.extension) + QStringLiteral(".") + QLatin1String(cam.extension);
        ASSERT_TRUE(CameraRawFixture::write(file, cam, o, r)) << cam.extension;
        files.insert(QLatin1String(cam.extension), file);
    }
    for (const bool pentax : {false, true}) {
        DngFixture::Options o;
        o.photo = photo;
        if (pentax)
            o.make = QStringLiteral("PENTAX");
        DngFixture::Result r;
        const QString file = path(pentax ? "pef.dng" : "photo.dng");
        ASSERT_TRUE(DngFixture::write(file, o, r));
        files.insert(QLatin1String(pentax ? "pef.dng" : "dng"), file);
    }
    for (const Entry& entry : kEntries) {
        SCOPED_TRACE(std::string(entry.name) + " on " + entry.takes);
        ASSERT_TRUE(files.contains(QLatin1String(entry.takes)));
        EXPECT_FALSE(entry.refuses(files.value(QLatin1String(entry.takes))));
    }
}

}  // namespace
