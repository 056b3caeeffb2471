// Placing imported files: byte-identical copies under exactly the name asked for, nothing
// replaced, failures that keep the source and leave no file, moves across file systems that are
// verified copies, and the removal of temporaries an interrupted import left.
#include "Asset/ImportFilePlacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sys/file.h>

namespace {

// Random content makes a chunk that is dropped, repeated or written at the wrong offset show up in
// a comparison, which a constant fill could hide.
QByteArray bytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(QRandomGenerator::global()->generate() & 0xff);
    return b;
}

// Opening with WriteOnly truncates, so a second call on the same path replaces the content. The
// QFile closes on return, so the data is flushed before the next step. A failed ASSERT leaves only
// this helper; the calling test runs on.
void write(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// A file that can't be opened reads as empty, the same as an empty file, so comparisons mean
// something only against non-empty data.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QDir::Hidden is needed because the temporaries start with a dot; without it a leftover would go
// unnoticed. Subfolders are not listed, and the name order lets callers compare against a fixed
// list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(ImportFilePlacement, CopyIsExactAndNeverReplaces)
{
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/it's [1], Größe.jpg");
    // 3 * 1048576 + 17 = 3145745 bytes, so the odd 17 at the end also test a short last piece.
    const QByteArray data = bytes(3 * (1 << 20) + 17); // more than one chunk
    write(source, data);
    QDir().mkpath(dir.path() + QStringLiteral("/out"));
    const QString target = dir.path() + QStringLiteral("/out/it's [1], Größe.jpg");
    QString error;
    ASSERT_TRUE(ImportFilePlacement::copyVerified(source, target, error)) << error.toStdString();
    EXPECT_EQ(read(target), data);
    EXPECT_EQ(read(source), data);

    // The source must now differ from the target, or a wrongful overwrite would leave the same
    // bytes and pass unseen.
    write(source, "changed");
    EXPECT_FALSE(ImportFilePlacement::copyVerified(source, target, error));
    EXPECT_EQ(read(target), data) << "an existing file is never replaced";
    EXPECT_EQ(entries(dir.path() + QStringLiteral("/out")), QStringList({QStringLiteral("it's [1], Größe.jpg")}));
}

TEST(ImportFilePlacement, FailuresKeepTheSourceAndLeaveNoFile)
{
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/a.jpg");
    write(source, "abc");
    QString error;
    EXPECT_FALSE(ImportFilePlacement::copyVerified(dir.path() + QStringLiteral("/gone.jpg"),
                                                   dir.path() + QStringLiteral("/b.jpg"), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ImportFilePlacement::copyVerified(source, dir.path() + QStringLiteral("/no/such/b.jpg"), error));
    EXPECT_FALSE(ImportFilePlacement::moveVerified(source, dir.path() + QStringLiteral("/no/such/b.jpg"), error));
    EXPECT_EQ(read(source), QByteArray("abc"));
    // The listing also shows that neither b.jpg nor a hidden temporary was left behind.
    EXPECT_EQ(entries(dir.path()), QStringList({QStringLiteral("a.jpg")}));

    // Created only after the listing above, which expects a.jpg alone.
    write(dir.path() + QStringLiteral("/c.jpg"), "old");
    EXPECT_FALSE(ImportFilePlacement::moveVerified(source, dir.path() + QStringLiteral("/c.jpg"), error));
    EXPECT_EQ(read(dir.path() + QStringLiteral("/c.jpg")), QByteArray("old"));
    EXPECT_EQ(read(source), QByteArray("abc"));
}

TEST(ImportFilePlacement, MoveWithinAndAcrossFileSystems)
{
    QTemporaryDir disk;
    const QString target = disk.path() + QStringLiteral("/moved.tif");
    const QByteArray data = bytes(100000);
    QString error;

    const QString local = disk.path() + QStringLiteral("/local.tif");
    write(local, data);
    ASSERT_TRUE(ImportFilePlacement::moveVerified(local, target, error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_EQ(read(target), data);

    QTemporaryDir memory(QStringLiteral("/dev/shm/lmv-place-XXXXXX"));
    struct stat a, b;
    // The device numbers decide whether this is really a cross-system move. isValid() comes first
    // so that stat never runs on a folder that wasn't created. Skipping here still keeps the
    // results of the move within one file system.
    if (!memory.isValid() || ::stat(QFile::encodeName(memory.path()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(disk.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    const QString far = memory.path() + QStringLiteral("/far.tif");
    write(far, data);
    const QString across = disk.path() + QStringLiteral("/across.tif");
    ASSERT_TRUE(ImportFilePlacement::moveVerified(far, across, error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(far));
    EXPECT_EQ(read(across), data);
    EXPECT_EQ(entries(disk.path()), QStringList({QStringLiteral("across.tif"), QStringLiteral("moved.tif")}));
}

TEST(ImportFilePlacement, StaleTemporariesGoAndNothingElse)
{
    QTemporaryDir dir;
    // Only the first two have the leading dot, a hexadecimal part and the .part ending together.
    // keep.part lacks the dot, .hidden.jpg the ending, and notHex has letters outside a-f.
    for (const char* name : {".a.jpg.1f3a.part", ".b.tif.deadbeef.part", "keep.part", ".hidden.jpg", "c.jpg",
                             ".x.jpg.notHex.part"})
        write(dir.path() + QLatin1Char('/') + QLatin1String(name), "x");
    EXPECT_EQ(ImportFilePlacement::removeStaleTemporaries(dir.path()), 2);
    EXPECT_EQ(entries(dir.path()), QStringList({QStringLiteral(".hidden.jpg"), QStringLiteral(".x.jpg.notHex.part"),
                                                QStringLiteral("c.jpg"), QStringLiteral("keep.part")}));

    // A temporary that a running import still writes (and so holds locked) is no orphan.
    const QString busy = dir.path() + QStringLiteral("/.d.jpg.12ab.part");
    write(busy, "x");
    QFile writer(busy);
    ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
    // An flock lock belongs to the open file, not the process, so it conflicts even with another
    // open of the same path from this test.
    ASSERT_EQ(::flock(writer.handle(), LOCK_EX), 0);
    EXPECT_EQ(ImportFilePlacement::removeStaleTemporaries(dir.path()), 0);
    EXPECT_TRUE(QFileInfo::exists(busy));
    // Closing drops the lock. The name and content are unchanged, so the lock alone explains why
    // the count goes from 0 to 1.
    writer.close();
    EXPECT_EQ(ImportFilePlacement::removeStaleTemporaries(dir.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(busy));
}

} // namespace
