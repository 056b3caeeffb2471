// A lock, or a lock's temporary, that names a process id no process can have (beyond pid_t, 0 or
// below, no number): such a number, cut to a pid_t, would name another process or a process
// group, so it is taken for no process at all. The lock stays, and is refused as damaged, not as
// in use, with the file to remove; the temporary stays too, as one of a name this program does
// not write.

#include "DbManager/DbManager.h"

#include "Catalogue/AssetDB.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <unistd.h>

#include "AcknowledgedBoxes.h"
#include "LibraryFixture.h"

namespace {

dbtest::Library& library() { return dbtest::library("lock_holder_id_test"); }

using dbtest::Boxes;

QByteArray bootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("-");
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 2^31 and 3e9 cut to negative ids (a process group, which has no member: "gone"); 2^32 + 1 cuts
// to 1, which runs.
const char* const kBeyond[] = {"2147483648", "3000000000", "4294967297"};
// Those, and ids that are no process's at all.
const char* const kNoProcess[] = {"2147483648", "3000000000", "4294967297", "0", "-12", "pid"};

TEST(LockHolderId, ALockNamingAnIdBeyondAnyProcessIsKeptAndRefused)
{
    DbManager* m = library().manager;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/catalogue";
    ASSERT_TRUE(QDir().mkpath(folder));
    const DbIndex index =
        m->open(BString("holder"), BString("holder"), QUuid::createUuid(), BString(folder), true, false, true);
    ASSERT_NE(index, 0u);
    const QString lockFile = folder + "/" + DbManager::kLockFileName;
    const QByteArray host = QSysInfo::machineHostName().toUtf8().replace(' ', '_');
    for (const char* pid : kNoProcess) {
        SCOPED_TRACE(pid);
        const QByteArray foreign =
            QUuid::createUuid().toString().toUtf8() + '\n' + pid + ' ' + host + ' ' + bootId() + " 1";
        ASSERT_TRUE(write(lockFile, foreign));
        Boxes boxes;
        EXPECT_FALSE(m->lockCatalog(m->spec(index)));
        EXPECT_EQ(contents(lockFile).toStdString(), foreign.toStdString());
        EXPECT_EQ(boxes.titles, QStringList{"Catalog Lock Damaged"});
        EXPECT_EQ(AssetDB::lastOpenRefusal(),
                  QStringLiteral("its lock file '%1' is damaged: it names the process id '%2', which no process can "
                                 "have; remove it if no other program uses the catalogue")
                      .arg(lockFile, QString::fromLatin1(pid)));
    }
    // A live process of this host is in use, as before.
    const QByteArray live = QUuid::createUuid().toString().toUtf8() + '\n' + QByteArray::number(qint64(::getppid())) +
                            ' ' + host + ' ' + bootId() + " -";
    ASSERT_TRUE(write(lockFile, live));
    Boxes boxes;
    EXPECT_FALSE(m->lockCatalog(m->spec(index)));
    EXPECT_EQ(boxes.titles, QStringList{"Catalog in Use"});
    EXPECT_TRUE(AssetDB::lastOpenRefusal().startsWith("it is in use by another program"))
        << AssetDB::lastOpenRefusal().toStdString();
}

TEST(LockHolderId, ATemporaryNamingAnIdBeyondAnyProcessIsLeft)
{
    DbManager* m = library().manager;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/catalogue";
    ASSERT_TRUE(QDir().mkpath(folder));
    const DbIndex index =
        m->open(BString("temporary"), BString("temporary"), QUuid::createUuid(), BString(folder), true, false, true);
    ASSERT_NE(index, 0u);
    const QString lockFile = folder + "/" + DbManager::kLockFileName;
    for (const char* pid : kBeyond) {
        SCOPED_TRACE(pid);
        const QString temporary = lockFile + "." + pid + ".part";
        ASSERT_TRUE(write(temporary, "half a lock"));
        Boxes boxes;
        EXPECT_TRUE(m->lockCatalog(m->spec(index))) << "this process's own lock";
        EXPECT_TRUE(QFile::exists(temporary));
        EXPECT_TRUE(boxes.titles.isEmpty());
        ASSERT_TRUE(QFile::remove(temporary));
    }
}

} // namespace
