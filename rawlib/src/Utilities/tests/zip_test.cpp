// Packing folders into zip archives and unpacking them safely.

#include "Utilities/QuaZipUtil.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipnewinfo.h>

namespace {

QStringList entryNames(const QString& archivePath)
{
    QuaZip zip(archivePath);
    if (!zip.open(QuaZip::mdUnzip))
        return {"<unreadable>"};
    QStringList names = zip.getFileNameList();
    names.sort();
    return names;
}

// An archive with the given entries, written as stored names without any checking.
void makeArchive(const QString& path, const QList<QPair<QString, QByteArray>>& entries, bool stored = false)
{
    QuaZip zip(path);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto& e : entries) {
        QuaZipFile out(&zip);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly, QuaZipNewInfo(e.first), nullptr, 0, stored ? 0 : Z_DEFLATED));
        out.write(e.second);
        out.close();
    }
    zip.close();
}
} // namespace

TEST(Zip, PackAndUnpackRoundTrip)
{
    QTemporaryDir dir;
    const QString pack = dir.path() + "/Pack";
    touch(pack + "/a.txt", "alpha");
    touch(pack + "/sub/b.bin", QByteArray(10000, 'b'));
    touch(pack + "/.hidden", "h");
    QDir().mkpath(pack + "/empty");
    const QString extension = "kvz";
    QString written;
    ASSERT_TRUE(QuaZipUtil::zip(QDir(pack), &extension, &written));
    EXPECT_EQ(written, dir.path() + "/Pack.kvz");
    EXPECT_EQ(entryNames(written), QStringList({"Pack/a.txt", "Pack/sub/b.bin"}));

    QString defaultPath;
    ASSERT_TRUE(QuaZipUtil::zip(QDir(pack), nullptr, &defaultPath));
    EXPECT_EQ(defaultPath, dir.path() + "/Pack.zip");

    const QString out = dir.path() + "/out";
    ASSERT_TRUE(QuaZipUtil::unzip(QFileInfo(written), out));
    EXPECT_EQ(readAll(out + "/Pack/a.txt"), QByteArray("alpha"));
    EXPECT_EQ(readAll(out + "/Pack/sub/b.bin"), QByteArray(10000, 'b'));

    // An empty target means beside the archive; existing files are replaced.
    touch(dir.path() + "/Pack/a.txt", "changed");
    ASSERT_TRUE(QuaZipUtil::unzip(QFileInfo(written), QString()));
    EXPECT_EQ(readAll(dir.path() + "/Pack/a.txt"), QByteArray("alpha"));
}

TEST(Zip, MissingFolderOrArchive)
{
    QTemporaryDir dir;
    QString written = "untouched";
    EXPECT_FALSE(QuaZipUtil::zip(QDir(dir.path() + "/none"), nullptr, &written));
    EXPECT_EQ(written, QString("untouched"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QuaZipUtil::unzip(QFileInfo(dir.path() + "/none.zip"), dir.path()));
    touch(dir.path() + "/junk.zip", "not a zip archive");
    EXPECT_FALSE(QuaZipUtil::unzip(QFileInfo(dir.path() + "/junk.zip"), dir.path() + "/t"));
}

TEST(Zip, FoldersAndEmptyEntries)
{
    QTemporaryDir dir;
    const QString archive = dir.path() + "/a.zip";
    makeArchive(archive, {{"A/", ""}, {"A/b.txt", "b"}, {"c.txt", ""}});
    ASSERT_TRUE(QuaZipUtil::unzip(QFileInfo(archive), dir.path() + "/t"));
    EXPECT_TRUE(QFileInfo(dir.path() + "/t/A").isDir());
    EXPECT_EQ(readAll(dir.path() + "/t/A/b.txt"), QByteArray("b"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/t/c.txt"));
}

TEST(Zip, MaliciousArchivesWriteNothing)
{
    QTemporaryDir dir;
    const QString outside = dir.path() + "/escape.txt";
    const QString absolute = dir.path() + "/abs/escape.txt";
    const QList<QList<QPair<QString, QByteArray>>> archives = {
        {{"good.txt", "g"}, {"../escape.txt", "bad"}},
        {{"good.txt", "g"}, {absolute, "bad"}},
        {{"good.txt", "g"}, {"sub/../../escape.txt", "bad"}},
    };
    int i = 0;
    for (const auto& entries : archives) {
        const QString archive = dir.path() + QString("/m%1.zip").arg(i);
        const QString target = dir.path() + QString("/target%1").arg(i++);
        makeArchive(archive, entries);
        EXPECT_FALSE(QuaZipUtil::unzip(QFileInfo(archive), target)) << entries[1].first.toStdString();
        EXPECT_FALSE(QFile::exists(outside));
        EXPECT_FALSE(QFile::exists(absolute));
        EXPECT_FALSE(QFile::exists(target + "/good.txt"));
    }
}

TEST(Zip, LinksInTheTargetAreNotFollowed)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/elsewhere");
    touch(dir.path() + "/elsewhere/victim.txt", "keep");
    const QString target = dir.path() + "/target";
    QDir().mkpath(target);
    QFile::link(dir.path() + "/elsewhere", target + "/A");
    QFile::link(dir.path() + "/elsewhere/victim.txt", target + "/v.txt");
    for (const char* name : {"A/victim.txt", "v.txt"}) {
        const QString archive = dir.path() + "/l.zip";
        QFile::remove(archive);
        makeArchive(archive, {{name, "overwritten"}});
        EXPECT_FALSE(QuaZipUtil::unzip(QFileInfo(archive), target)) << name;
        EXPECT_EQ(readAll(dir.path() + "/elsewhere/victim.txt"), QByteArray("keep")) << name;
    }
}

TEST(Zip, DamagedEntryFailsOthersStillExtracted)
{
    QTemporaryDir dir;
    const QString archive = dir.path() + "/d.zip";
    makeArchive(archive, {{"first.txt", QByteArray(200, 'x')}, {"second.txt", "second"}}, true);
    QByteArray bytes = readAll(archive);
    // Change a byte of the first entry's stored data: its checksum no longer matches.
    const int at = bytes.indexOf(QByteArray(200, 'x')) + 100;
    ASSERT_GT(at, 100);
    bytes[at] = char(bytes[at] ^ 0x55);
    touch(archive, bytes);
    touch(dir.path() + "/t/first.txt", "previous");
    EXPECT_FALSE(QuaZipUtil::unzip(QFileInfo(archive), dir.path() + "/t"));
    EXPECT_EQ(readAll(dir.path() + "/t/second.txt"), QByteArray("second"));
    EXPECT_EQ(readAll(dir.path() + "/t/first.txt"), QByteArray("previous")); // not replaced by a damaged entry
}

TEST(Zip, LinkLoopsArePackedOnce)
{
    QTemporaryDir dir;
    const QString pack = dir.path() + "/Loop";
    touch(pack + "/f.txt", "f");
    QFile::link(pack, pack + "/self");
    QString written;
    ASSERT_TRUE(QuaZipUtil::zip(QDir(pack), nullptr, &written));
    EXPECT_EQ(entryNames(written), QStringList({"Loop/f.txt"}));
}
