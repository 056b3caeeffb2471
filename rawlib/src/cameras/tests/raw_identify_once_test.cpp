// A camera raw file is identified by LibRaw from the whole file in memory. Choosing the reader,
// loading its figures and naming the white afterwards each asked for it: an unchanged file is
// read once for all three, and a file changed in any way is read again.

#include "cameras/CameraRawRoute.h"
#include "cameras/LibRawSource.h"
#include "../../../testsupport/CameraRawFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using CameraRawFixture::Family;

// Bytes this process has had from read calls so far.
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

bool writeRaw(const QString& path, Family family, int width)
{
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = width;
    o.height = 64;
    CameraRawFixture::Result r;
    return CameraRawFixture::write(path, *CameraRawFixture::camera(family), o, r);
}

class RawIdentification : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_GE(bytesRead(), 0);
    }
    QTemporaryDir dir;
};

TEST_F(RawIdentification, AnUnchangedFileIsReadOnceForTheReaderItsLoadingAndItsWhite)
{
    const QString path = dir.filePath(QStringLiteral("once.nef"));
    ASSERT_TRUE(writeRaw(path, Family::Nef, 256));
    const qint64 size = QFileInfo(path).size();

    CameraRawInfo first;
    qint64 before = bytesRead();
    ASSERT_TRUE(CameraRawRoute::identify(path, first));
    EXPECT_GE(bytesRead() - before, size) << "the first identification reads the whole file";
    EXPECT_EQ(first.model, QStringLiteral("D810"));

    CameraRawInfo again;
    before = bytesRead();
    ASSERT_TRUE(CameraRawRoute::identify(path, again));
    EXPECT_TRUE(CameraRawRoute::carriesMakersRaw(path));
    const QString white = CameraRawRoute::whiteUsed(path);
    EXPECT_LT(bytesRead() - before, size / 2) << "an unchanged file was read again";
    EXPECT_EQ(again.model, first.model);
    EXPECT_EQ(again.rawWidth, first.rawWidth);
    EXPECT_EQ(again.white, first.white);
    EXPECT_EQ(white, QStringLiteral("as shot"));
}

// A camera that chose its white keeps no figures of it; loading takes it from the camera's own
// picture. Identified first without that (as the reader's choice does), the file still names
// the white loading takes, and only that is kept for it afterwards.
TEST_F(RawIdentification, AWhiteTakenFromTheCamerasPictureIsNotTheFirstIdentifications)
{
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 256;
    o.height = 192;
    o.cameraChoseWhite = true;
    o.light[0] = 1.3;
    o.light[2] = 0.7;
    CameraRawFixture::Result r;
    const QString path = dir.filePath(QStringLiteral("auto.crw"));
    ASSERT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(Family::Crw), o, r));
    CameraRawInfo info;
    ASSERT_TRUE(CameraRawRoute::identify(path, info));
    ASSERT_TRUE(info.cameraChoseWhite);
    EXPECT_NE(info.whiteSource, CameraRawInfo::White::CameraPicture);
    const QString taken = QStringLiteral("the camera's own, as its embedded picture shows it");
    EXPECT_EQ(CameraRawRoute::whiteUsed(path), taken);
    const qint64 before = bytesRead();
    EXPECT_EQ(CameraRawRoute::whiteUsed(path), taken);
    EXPECT_LT(bytesRead() - before, QFileInfo(path).size() / 2) << "the white taken was not kept";
}

// Each way a file can change under the same name: the figures then are the new file's.
TEST_F(RawIdentification, AFileChangedUnderItsNameIsReadAgain)
{
    struct Change {
        const char* what;
        void (*apply)(const QString& path, const QString& other);
    };
    const Change changes[] = {
        {"another file renamed over it",
         [](const QString& path, const QString& other) {
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
         }},
        {"rewritten in place",
         [](const QString& path, const QString& other) {
             QFile from(other), to(path);
             ASSERT_TRUE(from.open(QIODevice::ReadOnly));
             const QByteArray bytes = from.readAll();
             ASSERT_NE(bytes.size(), QFileInfo(path).size()) << "the case needs another size";
             ASSERT_TRUE(to.open(QIODevice::WriteOnly | QIODevice::Truncate));
             ASSERT_EQ(to.write(bytes), bytes.size());
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("changed.nef"));
        const QString other = dir.filePath(QStringLiteral("other.arw"));
        ASSERT_TRUE(writeRaw(path, Family::Nef, 256));
        ASSERT_TRUE(writeRaw(other, Family::Arw, 192));
        CameraRawInfo info;
        ASSERT_TRUE(CameraRawRoute::identify(path, info));
        EXPECT_EQ(info.model, QStringLiteral("D810"));
        c.apply(path, other);
        ASSERT_TRUE(CameraRawRoute::identify(path, info));
        EXPECT_EQ(info.model, QStringLiteral("ILCE-7M3"));
        EXPECT_FALSE(CameraRawRoute::carriesMakersRaw(path)) << "a Sony file under a Nikon name";
        EXPECT_TRUE(CameraRawRoute::whiteUsed(path).isEmpty());
        QFile::remove(path);
        QFile::remove(other);
    }
}

// A file identified before that is gone, or whose name now holds no regular file, is refused
// as if it had never been read.
TEST_F(RawIdentification, ANameThatNoLongerHoldsTheFileIsRefused)
{
    const QString path = dir.filePath(QStringLiteral("gone.nef"));
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a pipe in its place" : "removed");
        ASSERT_TRUE(writeRaw(path, Family::Nef, 256));
        CameraRawInfo info;
        ASSERT_TRUE(CameraRawRoute::identify(path, info));
        ASSERT_TRUE(QFile::remove(path));
        if (fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        EXPECT_FALSE(CameraRawRoute::identify(path, info));
        EXPECT_FALSE(CameraRawRoute::carriesMakersRaw(path));
        EXPECT_TRUE(CameraRawRoute::whiteUsed(path).isEmpty());
        QFile::remove(path);
    }
}

} // namespace

namespace {

// Naming the white of a file read for the first time: a file of another maker under a maker's
// suffix names none, as its reader would refuse it; the same bytes under their own maker's
// suffix name the camera's white.
TEST_F(RawIdentification, AFileOfAnotherMakerNamesNoWhiteOnItsFirstReading)
{
    const struct
    {
        Family family;
        const char* own;
        const char* other;
    } cases[] = {
        {Family::Arw, "arw", "nef"},
        {Family::Nef, "nef", "cr2"},
        {Family::Cr2, "cr2", "orf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.own);
        const QString mine = dir.filePath(QStringLiteral("mine.%1").arg(QLatin1String(c.own)));
        const QString foreign = dir.filePath(QStringLiteral("foreign.%1").arg(QLatin1String(c.other)));
        ASSERT_TRUE(writeRaw(mine, c.family, 192));
        ASSERT_TRUE(QFile::copy(mine, foreign));
        EXPECT_TRUE(CameraRawRoute::whiteUsed(foreign).isEmpty()) << CameraRawRoute::whiteUsed(foreign).toStdString();
        EXPECT_EQ(CameraRawRoute::whiteUsed(mine), QStringLiteral("as shot"));
        QFile::remove(mine);
        QFile::remove(foreign);
    }
}

} // namespace
