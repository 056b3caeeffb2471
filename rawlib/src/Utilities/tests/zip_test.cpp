// Packing folders into zip archives and unpacking them safely.

#include "Utilities/QuaZipUtil.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipnewinfo.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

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

// Runs `work` in a child whose files cannot grow past `limit` bytes (a write beyond fails as on a
// full disk); its answer comes back as the exit status: 0 true, 1 false, -1 when it did not exit.
int underFileSizeLimit(qint64 limit, const std::function<bool()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
        const rlimit l{rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &l);
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Bytes that deflate cannot shrink, the same on every run.
QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (char& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = char(x >> 24);
    }
    return bytes;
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

// Names that look harmless in part and climb out of the target as a whole: one hides the climb behind
// a NUL, one behind a first folder name longer than a short name buffer holds. The archive is refused
// whole: nothing lands outside and a file already in the target keeps its bytes.
TEST(Zip, ANameThatClimbsOutBehindAHarmlessStartRefusesTheArchive)
{
    const QByteArray climb = "/../../escape.txt";
    const QList<QPair<QByteArray, QByteArray>> names = {
        {"good.txt#" + climb, QByteArray("good.txt") + '\0' + climb},
        {QByteArray(300, 'a') + climb, QByteArray(300, 'a') + climb},
    };
    for (const auto& name : names) {
        QTemporaryDir dir;
        const QString archive = dir.path() + "/n.zip";
        makeArchive(archive, {{"first.txt", "first"}, {QString::fromLatin1(name.first), "bad"}});
        QByteArray bytes = readAll(archive);
        ASSERT_EQ(bytes.count(name.first), 2) << "the local and the central name";
        bytes.replace(name.first, name.second);
        touch(archive, bytes);

        const QString target = dir.path() + "/deep/target";
        touch(target + "/first.txt", "previous");
        EXPECT_FALSE(QuaZipUtil::unzip(QFileInfo(archive), target)) << name.first.left(20).toStdString();
        EXPECT_FALSE(QFile::exists(dir.path() + "/deep/escape.txt"));
        EXPECT_FALSE(QFile::exists(dir.path() + "/escape.txt"));
        EXPECT_EQ(readAll(target + "/first.txt"), QByteArray("previous")) << name.first.left(20).toStdString();
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"first.txt"}));
    }
}

// A disk that fills while an archive is packed fails the pack and leaves no archive behind: in an
// entry's header, in its data, which deflate holds back until the entry is closed, or in the closing
// central directory, which only reaches the disk with the last flush. An earlier archive of the same
// name keeps its bytes, and no temporary file is left beside it.
TEST(Zip, PackingOntoAFullDiskFailsAndLeavesNoArchive)
{
    QTemporaryDir dir;
    const QString pack = dir.path() + "/Pack";
    touch(pack + "/a.bin", noise(40000));
    QString written;
    ASSERT_TRUE(QuaZipUtil::zip(QDir(pack), nullptr, &written));
    const qint64 size = QFileInfo(written).size();
    ASSERT_GT(size, 40000);

    for (const qint64 limit : {qint64(20), qint64(1000), qint64(30000), size - 30, size - 1}) {
        for (const bool hadOne : {false, true}) {
            SCOPED_TRACE(testing::Message() << "room for " << limit << " of " << size << " bytes"
                                            << (hadOne ? ", an earlier archive in place" : ""));
            QFile::remove(written);
            QByteArray before;
            if (hadOne) {
                ASSERT_TRUE(QuaZipUtil::zip(QDir(pack), nullptr, nullptr));
                before = readAll(written);
                ASSERT_EQ(before.size(), size);
            }
            QString reported = "untouched";
            EXPECT_EQ(underFileSizeLimit(limit,
                                         [&] {
                                             const bool ok = QuaZipUtil::zip(QDir(pack), nullptr, &reported);
                                             return ok || reported != "untouched";
                                         }),
                      1);
            if (hadOne)
                EXPECT_EQ(readAll(written), before);
            else
                EXPECT_FALSE(QFile::exists(written));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      hadOne ? QStringList({"Pack", "Pack.zip"}) : QStringList({"Pack"}));
        }
    }
    QFile::remove(written);
    EXPECT_EQ(underFileSizeLimit(size, [&] { return QuaZipUtil::zip(QDir(pack), nullptr, nullptr); }), 0)
        << "exactly room enough";
    EXPECT_EQ(readAll(written).size(), size);
    EXPECT_EQ(entryNames(written), QStringList({"Pack/a.bin"}));
}

// An entry can pass the check of the whole archive and still be refused while unpacking: a target
// reached through a link to a deep folder, whose folders, once the archive makes them, have real
// paths past the system's limit, so they can no longer be resolved inside the target. Such an
// entry is not written, and the unpack does not report success.
TEST(Zip, AnEntryRefusedWhileUnpackingFailsTheUnpack)
{
    QTemporaryDir dir;
    QString real = dir.path();
    for (char c = 'a'; real.size() < 3000; ++c)
        real += "/" + QString(250, QChar(c));
    ASSERT_TRUE(QDir().mkpath(real));
    const QString target = dir.path() + "/t";
    ASSERT_TRUE(QFile::link(real, target));
    QStringList parts;
    for (char c = 'm'; c < 's'; ++c)
        parts << QString(200, QChar(c));
    const QString deep = parts.join('/');
    ASSERT_LT((target + "/" + deep + "/f.txt").size(), 4000) << "the path the unpack writes stays short";
    ASSERT_GT((real + "/" + deep).size(), 4200) << "its real path does not";
    // The folder tree is too deep to be removed by its real paths; through the link it is not.
    struct RemoveThroughTheLink
    {
        QString folder;
        ~RemoveThroughTheLink() { QDir(folder).removeRecursively(); }
    } removal{target + "/" + parts[0]};

    const QString archive = dir.path() + "/deep.zip";
    makeArchive(archive, {{deep + "/", ""}, {deep + "/f.txt", "f"}});
    const bool unpacked = QuaZipUtil::unzip(QFileInfo(archive), target);
    EXPECT_TRUE(QFileInfo(target + "/" + deep).isDir());
    EXPECT_EQ(unpacked, QFile::exists(target + "/" + deep + "/f.txt"))
        << "reported " << unpacked << ": the entry " << (unpacked ? "is missing" : "landed");
}

// A disk that fills while an entry is unpacked fails the unpack and keeps the file the entry would
// have replaced, whether the write itself fails (a large entry) or only the last buffered bytes do.
TEST(Zip, UnpackingOntoAFullDiskFailsAndKeepsTheOldFile)
{
    for (const int size : {40000, 10000}) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        QTemporaryDir dir;
        const QString archive = dir.path() + "/big.zip";
        makeArchive(archive, {{"first.txt", noise(size)}});
        const QString target = dir.path() + "/target";
        touch(target + "/first.txt", "previous");

        EXPECT_EQ(underFileSizeLimit(1000, [&] { return QuaZipUtil::unzip(QFileInfo(archive), target); }), 1);
        EXPECT_EQ(readAll(target + "/first.txt"), QByteArray("previous"));
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"first.txt"}))
            << "no temporary file is left behind";

        EXPECT_EQ(underFileSizeLimit(size, [&] { return QuaZipUtil::unzip(QFileInfo(archive), target); }), 0)
            << "exactly room enough";
        EXPECT_EQ(readAll(target + "/first.txt"), noise(size));
    }
}
