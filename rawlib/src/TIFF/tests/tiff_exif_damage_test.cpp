// The EXIF damage of a TIFF's directories as stored: each kind on a copy of a real file is named,
// the file itself and every sound camera and DNG file of the test data are whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>

#include "TIFF/TiffClientIo.h"

namespace {

QString source(const char* relative) { return QStringLiteral(LMV_TESTDATA_DIR "/") + QLatin1String(relative); }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The damage the layer finds in the file's first directory, or "not opened".
QString damageOf(const QString& path)
{
    TIFF* tif = TiffClientIo::openPath(QFile::encodeName(path).constData(), "rmc");
    if (!tif)
        return QStringLiteral("not opened");
    const QString why = TiffClientIo::exifDamage(tif);
    TIFFClose(tif);
    return why;
}

// coffee_rgb16.tif: little-endian, its one directory of 19 entries at 589742.
constexpr int kDirectory = 589742;
int entryAt(int i) { return kDirectory + 2 + 12 * i; }
void put16(QByteArray& b, int at, unsigned v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray& b, int at, quint32 v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = char((v >> (8 * k)) & 0xFF);
}

TEST(TiffExifDamage, EachKindOnACopyOfARealFileIsNamedAndTheFileIsWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray twin = readAll(source("photos/coffee_rgb16.tif"));
    ASSERT_EQ(twin.size(), 590078);
    ASSERT_EQ(quint8(twin[entryAt(15)]), 297 & 0xFF) << "PageNumber, SHORT x 2";
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        const char* says;
    };
    const Case cases[] = {
        {"unknown type", [](QByteArray& b) { put16(b, entryAt(15) + 2, 99); },
         "entry 0x0129 of its main directory has an unknown type (99)"},
        {"count that overflows", [](QByteArray& b) { put32(b, entryAt(17) + 4, 0x40000001u); },
         "entry 0x013e of its main directory counts 1073741825 values, more bytes than a file can hold"},
        {"data past the end", [](QByteArray& b) { put32(b, entryAt(18) + 8, 590070); },
         "the data of entry 0x013f of its main directory lie past the end of the file"},
        {"EXIF directory past the end",
         [](QByteArray& b) {
             put16(b, entryAt(15), 34665);
             put16(b, entryAt(15) + 2, 4);
             put32(b, entryAt(15) + 4, 1);
             put32(b, entryAt(15) + 8, 0x7FFFFF00u);
         },
         "its EXIF directory lies past the end of the file"},
        {"EXIF directory cut short",
         [](QByteArray& b) {
             // Pointed at the last bytes of the file, where a count of 300 entries is read.
             put16(b, entryAt(15), 34665);
             put16(b, entryAt(15) + 2, 4);
             put32(b, entryAt(15) + 4, 1);
             put32(b, entryAt(15) + 8, quint32(b.size() - 4));
             put16(b, b.size() - 4, 300);
         },
         "its EXIF directory of 300 entries is cut short by the end of the file"},
        {"EXIF directory ending at the file's last byte",
         [](QByteArray& b) {
             // One entry (ColorSpace, SHORT x 1) and no pointer to a next directory: whole.
             put16(b, entryAt(15), 34665);
             put16(b, entryAt(15) + 2, 4);
             put32(b, entryAt(15) + 4, 1);
             put32(b, entryAt(15) + 8, quint32(b.size()));
             QByteArray directory(14, '\0');
             put16(directory, 0, 1);
             put16(directory, 2, 0xA001);
             put16(directory, 4, 3);
             put32(directory, 6, 1);
             put16(directory, 10, 1);
             b += directory;
         },
         ""},
    };
    const QString path = dir.filePath(QStringLiteral("copy.tif"));
    const auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(twin));
    EXPECT_EQ(damageOf(path), QString());
    EXPECT_EQ(TiffClientIo::exifDamage(twin), QString()) << "as bytes";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray copy = twin;
        c.damage(copy);
        ASSERT_TRUE(write(copy));
        EXPECT_EQ(damageOf(path), QString::fromLatin1(c.says));
        // Walked from the bytes (a file the codec does not open, a JPEG's EXIF segment): the same.
        EXPECT_EQ(TiffClientIo::exifDamage(copy), QString::fromLatin1(c.says)) << "as bytes";
    }
}

// Directories that lead back to one already walked end the walk there, and the walk still reaches
// what the other pointers lead to: a loop is no damage, the damage beyond it is.
TEST(TiffExifDamage, ADirectoryLoopEndsTheWalkAndTheRestIsStillWalked)
{
    // Little-endian: the main directory at 8 points to an EXIF directory at 26. That one points
    // back to the main one alone, or first to a GPS directory at 68 (sound, or placed past the
    // end) and then back to the main one and to itself.
    const auto file = [](bool gps, quint32 gpsAt) {
        QByteArray b("II*\0\x08\0\0\0", 8);
        const auto entry = [&](unsigned tag, quint32 value) {
            QByteArray e(12, '\0');
            put16(e, 0, tag);
            put16(e, 2, 4); // LONG
            put32(e, 4, 1);
            put32(e, 8, value);
            b += e;
        };
        b += QByteArray("\x01\0", 2);
        entry(34665, 26);
        b += QByteArray(4, '\0');
        b += gps ? QByteArray("\x03\0", 2) : QByteArray("\x01\0", 2);
        if (gps)
            entry(34853, gpsAt);
        entry(34665, 8);
        if (gps)
            entry(34665, 26);
        b += QByteArray(4, '\0');
        if (gps)
            b += QByteArray("\0\0\0\0\0\0", 6); // the GPS directory: no entries
        return b;
    };
    ASSERT_EQ(file(true, 68).size(), 74);
    // Walked on a thread of its own, so that a walk that never ends fails here by name.
    const auto walk = [](const QByteArray& bytes) {
        auto done = std::async(std::launch::async, [bytes] { return TiffClientIo::exifDamage(bytes); });
        if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the walk over a directory loop did not end";
            std::_Exit(1);
        }
        return done.get();
    };
    EXPECT_EQ(walk(file(false, 0)), QString());
    EXPECT_EQ(walk(file(true, 68)), QString());
    EXPECT_EQ(walk(file(true, 0x7FFF0000u)), QStringLiteral("its GPS directory lies past the end of the file"));
}

// A read that fails while the directories are walked (a disk that gives up after the open) is
// damage, never a whole file.
TEST(TiffExifDamage, AReadThatFailsDuringTheWalkIsDamage)
{
    const QByteArray bytes = readAll(source("photos/coffee_rgb16.tif"));
    ASSERT_EQ(bytes.size(), 590078);
    int64_t pos = 0;
    bool failing = false;
    TiffClientIo::RawProcs procs;
    procs.read = [&](void* buffer, int64_t n) -> int64_t {
        if (failing || pos < 0 || pos > bytes.size())
            return -1;
        const int64_t k = std::min<int64_t>(n, bytes.size() - pos);
        std::memcpy(buffer, bytes.constData() + pos, size_t(k));
        pos += k;
        return k;
    };
    procs.write = [](const void*, int64_t) -> int64_t { return -1; };
    procs.seek = [&](int64_t at, int whence) -> int64_t {
        pos = whence == SEEK_SET ? at : whence == SEEK_CUR ? pos + at : bytes.size() + at;
        return pos;
    };
    procs.size = [&]() -> int64_t { return bytes.size(); };
    procs.close = [] { return 0; };
    TIFF* tif = TiffClientIo::open(procs, "coffee", "rm");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(TiffClientIo::exifDamage(tif), QString()) << "read while the reads succeed";
    failing = true;
    // (what the walk could not read it takes as lying past the end)
    EXPECT_EQ(TiffClientIo::exifDamage(tif), QStringLiteral("its main directory lies past the end of the file"));
    failing = false;
    TIFFClose(tif);
}

// EXIF data as bytes are TIFF data: without the byte order mark they are damaged, whatever the
// number beside it (some raw formats put their own there).
TEST(TiffExifDamage, BytesWithoutAByteOrderMarkAreDamaged)
{
    const QByteArray directory("\0\0\0\0\0\0", 6); // no entries, no next directory
    EXPECT_EQ(TiffClientIo::exifDamage(QByteArray("II*\0\x08\0\0\0", 8) + directory), QString());
    EXPECT_EQ(TiffClientIo::exifDamage(QByteArray("IIRO\x08\0\0\0", 8) + directory), QString());
    EXPECT_EQ(TiffClientIo::exifDamage(QByteArray("MM\0*\0\0\0\x08", 8) + directory), QString());
    for (const QByteArray& bytes : {QByteArray("IM*\0\x08\0\0\0", 8) + directory, QByteArray("II*\0", 4), QByteArray()})
        EXPECT_EQ(TiffClientIo::exifDamage(bytes), QStringLiteral("its EXIF data do not begin with a TIFF header"))
            << bytes.toHex().toStdString();
}

// No sound file of the test data is refused: the photographs' TIFFs, the camera and DNG seeds (not
// the fuzz findings kept beside them).
TEST(TiffExifDamage, SoundFilesOfTheTestDataAreWhole)
{
    QStringList files = {source("photos/coffee_rgb16.tif")};
    for (const char* folder : {"../rawlib/fuzz/camera_raw_seeds", "../rawlib/fuzz/dng_seeds", "../shims/imageio/fuzz/seeds"}) {
        const QDir d(source(folder));
        for (const QString& name : d.entryList(QDir::Files))
            if (!name.startsWith(QLatin1String("found")) && !name.endsWith(QLatin1String(".jpg")) && !name.endsWith(QLatin1String(".png")) &&
                !name.endsWith(QLatin1String(".bmp")) && !name.endsWith(QLatin1String(".gif")))
                files << d.filePath(name);
    }
    ASSERT_GE(files.size(), 15);
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        const QString why = damageOf(f);
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    }
}

} // namespace
