// Placing a catalogue's lock when the file system fails a step of the write: the write itself,
// the flush, the close (a network file system reports a deferred error there), or the link (a
// lock placed meanwhile). Each failure leaves no lock of ours, no temporary beside it, and says why.

#include "DbManager/DbManager.h"

#include "Catalogue/AssetDB.h"
#include "Globals/Globals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "AcknowledgedBoxes.h"
#include "LibraryFixture.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <cstring>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The steps that fail, a bit each.
enum Step : unsigned { None = 0, Write = 1, Fsync = 2, Close = 4, Link = 8, FolderOpen = 16 };
std::atomic<unsigned> g_failing{None};
std::atomic<int> g_failures{0};

// Only the lock's temporary ("<lock>.<pid>.part") is failed: everything else of the process
// goes straight to the kernel.
bool isLockTemporary(int fd)
{
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    const char* slash = std::strrchr(target, '/');
    const char* name = slash ? slash + 1 : target;
    const size_t length = std::strlen(name);
    return std::strncmp(name, DbManager::kLockFileName, std::strlen(DbManager::kLockFileName)) == 0 && length > 5 &&
           std::strcmp(name + length - 5, ".part") == 0;
}

bool failsHere(Step step, int fd)
{
    if (!(g_failing.load() & step) || !isLockTemporary(fd))
        return false;
    g_failures.fetch_add(1);
    return true;
}

} // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    if (failsHere(Step::Write, fd)) {
        errno = ENOSPC;
        return -1;
    }
    return ::syscall(SYS_write, fd, data, size);
}

extern "C" int fsync(int fd)
{
    if (failsHere(Step::Fsync, fd)) {
        errno = EIO;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}

// Another process may place its lock between the look for one and the link of ours.
extern "C" int link(const char* from, const char* to)
{
    if ((g_failing.load() & Step::Link) && std::strstr(from, ".part")) {
        g_failures.fetch_add(1);
        errno = EEXIST;
        return -1;
    }
    return int(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

// The folder's own guard opens the folder to lock it; a folder the user may write into but not
// list refuses that open.
extern "C" int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if ((g_failing.load() & Step::FolderOpen) && (flags & O_DIRECTORY)) {
        g_failures.fetch_add(1);
        errno = EACCES;
        return -1;
    }
    return int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

extern "C" int close(int fd)
{
    const bool fail = failsHere(Step::Close, fd);
    const int result = int(::syscall(SYS_close, fd));
    if (fail) {
        errno = EDQUOT;
        return -1;
    }
    return result;
}

namespace {

using dbtest::Library;

Library& library() { return dbtest::library("lock_placing_test"); }

using dbtest::Boxes;

TEST(LockPlacing, AFailedStepOfThePlacingLeavesNoLockAndSaysWhy)
{
    DbManager* m = library().manager;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/catalogue";
    ASSERT_TRUE(QDir().mkpath(folder));
    const DbIndex index =
        m->open(BString("placing"), BString("placing"), QUuid::createUuid(), BString(folder), true, false, true);
    ASSERT_NE(index, 0u);
    const QString lockFile = folder + "/" + DbManager::kLockFileName;
    ASSERT_TRUE(QFile::exists(lockFile)) << "the open placed its lock";

    const struct {
        const char* what;
        unsigned steps;
        int failures;
        QString reason;
    } cases[] = {
        {"the write fails", Step::Write, 1, QStringLiteral("the disk is full")},
        {"the flush fails", Step::Fsync, 1, QString::fromLocal8Bit(std::strerror(EIO))},
        {"the close fails after a good write and flush", Step::Close, 1, QStringLiteral("the disk is full")},
        {"another lock is linked in first", Step::Link, 1, QString::fromLocal8Bit(std::strerror(EEXIST))},
        // The first failure is the one told.
        {"the flush fails, then the close", Step::Fsync | Step::Close, 2, QString::fromLocal8Bit(std::strerror(EIO))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QFile::remove(lockFile));
        g_failures.store(0);
        g_failing.store(c.steps);
        Boxes boxes;
        const bool locked = m->lockCatalog(m->spec(index));
        g_failing.store(Step::None);
        EXPECT_EQ(g_failures.load(), c.failures) << "each failing step was reached once";
        EXPECT_FALSE(locked);
        EXPECT_FALSE(QFile::exists(lockFile)) << "no lock from a write that failed";
        EXPECT_EQ(QDir(folder).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList())
            << "no temporary left";
        EXPECT_EQ(AssetDB::lastOpenRefusal(),
                  QStringLiteral("its lock file '%1' could not be made: %2").arg(lockFile, c.reason));
        EXPECT_EQ(boxes.titles, QStringList{"Catalog Unavailable"});

        // With the file system well again the same call places the lock whole.
        EXPECT_TRUE(m->lockCatalog(m->spec(index)));
        QFile lock(lockFile);
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        EXPECT_TRUE(lock.readAll().startsWith(m->stationId().toString().toUtf8() + '\n'));
    }
}

// A lock is placed readable by everyone and writable by its owner only (0644 less the umask),
// over a temporary of this process's id left behind (an earlier process of the same id, killed
// while it placed its lock), which goes with the placing.
TEST(LockPlacing, ALockIsPlacedWithItsModeOverALeftTemporaryOfThisProcessId)
{
    DbManager* m = library().manager;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/catalogue";
    ASSERT_TRUE(QDir().mkpath(folder));
    const DbIndex index =
        m->open(BString("mode"), BString("mode"), QUuid::createUuid(), BString(folder), true, false, true);
    ASSERT_NE(index, 0u);
    const QString lockFile = folder + "/" + DbManager::kLockFileName;
    const QString temporary = lockFile + "." + QString::number(QCoreApplication::applicationPid()) + ".part";
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        ASSERT_TRUE(QFile::remove(lockFile));
        {
            QFile left(temporary);
            ASSERT_TRUE(left.open(QIODevice::WriteOnly));
            left.write("half a lock");
        }
        const mode_t before = ::umask(mask);
        Boxes boxes;
        const bool locked = m->lockCatalog(m->spec(index));
        ::umask(before);
        EXPECT_TRUE(locked);
        EXPECT_TRUE(boxes.titles.isEmpty());
        EXPECT_FALSE(QFile::exists(temporary));
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(lockFile).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644 & ~mask);
        QFile lock(lockFile);
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        EXPECT_TRUE(lock.readAll().startsWith(m->stationId().toString().toUtf8() + '\n'));
    }
}

// A program started without a standard input has descriptor 0 free: the lock's temporary may get
// it (here the folder's guard cannot take it first), and 0 is a descriptor like any other.
TEST(LockPlacing, ATemporaryOnDescriptorZeroIsPlaced)
{
    DbManager* m = library().manager;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/catalogue";
    ASSERT_TRUE(QDir().mkpath(folder));
    const DbIndex index =
        m->open(BString("zero"), BString("zero"), QUuid::createUuid(), BString(folder), true, false, true);
    ASSERT_NE(index, 0u);
    const QString lockFile = folder + "/" + DbManager::kLockFileName;
    ASSERT_TRUE(QFile::remove(lockFile));

    const int savedInput = ::dup(0);
    ASSERT_GE(savedInput, 0);
    ASSERT_EQ(::close(0), 0);
    g_failures.store(0);
    g_failing.store(Step::FolderOpen);
    Boxes boxes;
    const bool locked = m->lockCatalog(m->spec(index));
    g_failing.store(Step::None);
    const bool zeroWasFree = ::fcntl(0, F_GETFD) < 0;
    ASSERT_EQ(::dup2(savedInput, 0), 0);
    ::close(savedInput);

    EXPECT_GE(g_failures.load(), 1) << "the guard's open was refused";
    EXPECT_TRUE(zeroWasFree) << "nothing kept descriptor 0";
    EXPECT_TRUE(locked);
    EXPECT_TRUE(boxes.titles.isEmpty());
    QFile lock(lockFile);
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    EXPECT_TRUE(lock.readAll().startsWith(m->stationId().toString().toUtf8() + '\n'));
}

} // namespace
