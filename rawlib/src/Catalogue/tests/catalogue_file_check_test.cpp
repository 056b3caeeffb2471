// The check of a catalogue's files by their own bytes: a file shorter than its header counts is
// named as cut short, with the bytes left and those it should have; a header that is no
// database's is named as damaged; whole files pass.
#include "../../../testsupport/BusyWaitsSeen.h"
#include "Catalogue/AssetDB.h"

#include "../../Asset/tests/QtApp.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

// A database of several pages of `pageSize` bytes.
QByteArray database(const QString& path, int pageSize)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check-maker"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("PRAGMA page_size = %1").arg(pageSize)));
        EXPECT_TRUE(q.exec(QStringLiteral("create table t (v text)")));
        for (int i = 0; i < 40; ++i)
            EXPECT_TRUE(q.exec(QStringLiteral("insert into t values ('%1')").arg(QString(200, QChar('a' + i % 26)))));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check-maker"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(CatalogueFileCheck, AFileShorterThanItsHeaderCountsIsCutShort)
{
    testApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString scratch = dir.filePath(QStringLiteral("scratch"));
    for (const int pageSize : {1024, 4096}) {
        SCOPED_TRACE(pageSize);
        QFile::remove(scratch);
        const QByteArray whole = database(scratch, pageSize);
        const quint32 pages = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(whole.constData()) + 28);
        ASSERT_GT(pages, 2u);
        ASSERT_EQ(qint64(whole.size()), qint64(pages) * pageSize);
        const QString thumbs = dir.filePath(QStringLiteral("thumbs"));

        write(thumbs, whole);
        EXPECT_TRUE(AssetDB::checkFiles(dir.path(), false).isEmpty()) << "a whole file";

        for (const int left : {300, pageSize + 100}) {
            SCOPED_TRACE(left);
            write(thumbs, whole.left(left));
            const QList<AssetDB::FileDamage> damage = AssetDB::checkFiles(dir.path(), false);
            ASSERT_EQ(damage.size(), 1);
            EXPECT_EQ(damage[0].path, thumbs);
            EXPECT_EQ(damage[0].found, QStringLiteral("it is cut short (%1 of its %2 bytes are left)")
                                           .arg(left)
                                           .arg(qint64(pages) * pageSize));
        }

        QByteArray foreign = whole.left(300);
        foreign[0] = 'T';
        write(thumbs, foreign);
        const QList<AssetDB::FileDamage> damage = AssetDB::checkFiles(dir.path(), false);
        ASSERT_EQ(damage.size(), 1);
        EXPECT_EQ(damage[0].found, QStringLiteral("it is not a database file (its header is damaged)"));
        QFile::remove(thumbs);
    }
}

// An index that no longer holds its table's rows (two indexes' trees swapped, every page still
// reached once) is damage only the whole check finds: a check names it with its count of findings;
// the quick check an import makes leaves the cross-check of indexes and tables out.
TEST(CatalogueFileCheck, AnIndexOutOfStepWithItsTableIsFoundByTheWholeCheckOnly)
{
    testApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString meta = dir.filePath(QStringLiteral("meta"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check-maker"));
        db.setDatabaseName(meta);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* sql : {"create table t (v text)", "create index i on t (v)", "create table e (v text)",
                                "create index j on e (v)"})
            ASSERT_TRUE(q.exec(QLatin1String(sql))) << sql;
        for (int n = 0; n < 30; ++n)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into t values ('row %1')").arg(n)));
        ASSERT_TRUE(q.exec(QStringLiteral("select rootpage from sqlite_master where name = 'i'")) && q.next());
        const int i = q.value(0).toInt();
        ASSERT_TRUE(q.exec(QStringLiteral("select rootpage from sqlite_master where name = 'j'")) && q.next());
        const int j = q.value(0).toInt();
        q.finish();
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA writable_schema = ON")));
        ASSERT_TRUE(q.exec(QStringLiteral("update sqlite_master set rootpage = %1 where name = 'i'").arg(j)));
        ASSERT_TRUE(q.exec(QStringLiteral("update sqlite_master set rootpage = %1 where name = 'j'").arg(i)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check-maker"));

    const QList<AssetDB::FileDamage> damage = AssetDB::checkFiles(dir.path(), true);
    ASSERT_EQ(damage.size(), 1);
    EXPECT_EQ(damage[0].path, meta);
    EXPECT_EQ(damage[0].found, QStringLiteral("wrong # of entries in index j"));
    // both indexes' counts wrong, and each of the 30 rows the one of t misses
    EXPECT_EQ(damage[0].findings, 32);
    EXPECT_TRUE(AssetDB::checkFiles(dir.path(), false).isEmpty());
}

// The header's own fields, each on both sides of its rule: the page size (a power of two from 512,
// 1 standing for 65536), the page count (trusted only while the change counter matches the version
// it was written at, and never when 0), and a header shorter than its 100 bytes.
TEST(CatalogueFileCheck, TheHeaderIsWeighedByEachOfItsFields)
{
    testApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString scratch = dir.filePath(QStringLiteral("scratch"));
    const QByteArray whole = database(scratch, 1024);
    const quint32 pages = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(whole.constData()) + 28);
    ASSERT_GT(pages, 4u);
    auto u32 = [](QByteArray& b, int at, quint32 v) { qToBigEndian<quint32>(v, reinterpret_cast<uchar*>(b.data()) + at); };
    auto u16 = [](QByteArray& b, int at, quint16 v) { qToBigEndian<quint16>(v, reinterpret_cast<uchar*>(b.data()) + at); };
    const QString notADatabase = QStringLiteral("it is not a database file (its header is damaged)");
    auto cutShort = [](qint64 left, qint64 bytes) {
        return QStringLiteral("it is cut short (%1 of its %2 bytes are left)").arg(QString::number(left), QString::number(bytes));
    };
    const qint64 twoPages = 2 * 1024;
    struct Case {
        const char* name;
        std::function<QByteArray()> bytes;
        QString found;
    };
    const Case cases[] = {
        {"two pages left", [&] { return whole.left(twoPages); }, cutShort(twoPages, qint64(pages) * 1024)},
        {"two pages left, its counter out of step",
         [&] {
             QByteArray b = whole.left(twoPages);
             u32(b, 92, qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(b.constData()) + 24) + 1);
             return b;
         },
         QString()},
        {"two pages left, a page count of 0",
         [&] {
             QByteArray b = whole.left(twoPages);
             u32(b, 28, 0);
             return b;
         },
         QString()},
        {"a page size of 1 (65536)",
         [&] {
             QByteArray b = whole.left(twoPages);
             u16(b, 16, 1);
             return b;
         },
         cutShort(twoPages, qint64(pages) * 65536)},
        {"a page size of 256", [&] { QByteArray b = whole.left(twoPages); u16(b, 16, 256); return b; }, notADatabase},
        {"a page size of 1000", [&] { QByteArray b = whole.left(twoPages); u16(b, 16, 1000); return b; }, notADatabase},
        {"a header of 99 bytes", [&] { return whole.left(99); }, notADatabase},
    };
    const QString thumbs = dir.filePath(QStringLiteral("thumbs"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(thumbs, c.bytes());
        const QList<AssetDB::FileDamage> damage = AssetDB::checkFiles(dir.path(), false);
        if (c.found.isNull()) {
            for (const AssetDB::FileDamage& d : damage)
                EXPECT_FALSE(d.found.startsWith(QLatin1String("it is cut short"))) << d.found.toStdString();
        } else {
            ASSERT_EQ(damage.size(), 1);
            EXPECT_EQ(damage[0].path, thumbs);
            EXPECT_EQ(damage[0].found, c.found);
        }
    }
}

// A check leaves no connection of its own behind, whatever it found in each file: a whole file, a
// damaged header, a cut-short file and one SQLite cannot read. A connection left registered holds
// its driver for the life of the process, and the next check of the same file replaces it with
// Qt's "duplicate connection name" warning.
TEST(CatalogueFileCheck, ACheckLeavesNoConnectionBehind)
{
    testApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray whole = database(dir.filePath(QStringLiteral("scratch")), 1024);
    QByteArray foreign = whole.left(300);
    foreign[0] = 'T';
    write(dir.filePath(QStringLiteral("base")), whole);
    write(dir.filePath(QStringLiteral("meta")), foreign);
    write(dir.filePath(QStringLiteral("thumbs")), whole.left(1024 + 100));
    write(dir.filePath(QStringLiteral("settings")), QByteArray(4096, 'x'));
    const QStringList before = QSqlDatabase::connectionNames();
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        const QList<AssetDB::FileDamage> damage = AssetDB::checkFiles(dir.path(), full);
        EXPECT_EQ(damage.size(), 3);
        EXPECT_EQ(QSqlDatabase::connectionNames(), before);
    }
}

// A file that another connection is writing (the application holding its lock for a moment) is
// waited for, not named as damaged: the check of a catalogue in use must not turn a lock into a
// refusal.
TEST(CatalogueFileCheck, AFileHeldByAWriterIsWaitedForNotCalledDamaged)
{
    testApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("base"));
    database(base, 1024);
    lmvtest::BusyWaitsSeen seen;
    ASSERT_TRUE(seen.ok());
    std::promise<bool> locked;
    std::atomic<bool> checked{false};
    std::atomic<int> waitsWhileHeld{0};
    std::thread writer([&] {
        bool held = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check-writer"));
            db.setDatabaseName(base);
            if (db.open()) {
                QSqlQuery q(db);
                held = q.exec(QStringLiteral("BEGIN EXCLUSIVE")) && q.exec(QStringLiteral("insert into t values ('w')"));
                locked.set_value(held);
                // Held until the check is seen waiting for it (or has ended without waiting).
                while (held && lmvtest::BusyWaitsSeen::waits() == 0 && !checked.load())
                    std::this_thread::yield();
                waitsWhileHeld = lmvtest::BusyWaitsSeen::waits();
                if (held)
                    q.exec(QStringLiteral("COMMIT"));
            } else {
                locked.set_value(false);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check-writer"));
    });
    const bool held = locked.get_future().get();
    const QList<AssetDB::FileDamage> damage = AssetDB::checkFiles(dir.path(), false);
    checked = true;
    writer.join();
    ASSERT_TRUE(held);
    EXPECT_GT(waitsWhileHeld.load(), 0) << "the check did not wait for the writer's lock";
    EXPECT_TRUE(damage.isEmpty()) << damage.value(0).found.toStdString();
}

// A file another program keeps locked past the check's wait is not damage: it comes back busy,
// with SQLite's own words and one finding, while the files beside it are checked as usual (a
// whole one passes, a damaged one is named).
TEST(CatalogueFileCheck, AFileLockedPastTheWaitIsBusyNotDamaged)
{
    testApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("base"));
    const QByteArray whole = database(base, 1024);
    write(dir.filePath(QStringLiteral("meta")), whole);
    QByteArray foreign = whole.left(300);
    foreign[0] = 'T';
    write(dir.filePath(QStringLiteral("settings")), foreign);
    std::promise<bool> locked;
    std::promise<void> checked;
    std::thread writer([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check-holder"));
            db.setDatabaseName(base);
            bool held = false;
            if (db.open()) {
                QSqlQuery q(db);
                held = q.exec(QStringLiteral("BEGIN EXCLUSIVE")) && q.exec(QStringLiteral("insert into t values ('w')"));
                locked.set_value(held);
                // Held until the check is done, whatever they take.
                checked.get_future().wait();
                if (held)
                    q.exec(QStringLiteral("ROLLBACK"));
            } else {
                locked.set_value(false);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check-holder"));
    });
    const bool held = locked.get_future().get();
    QList<AssetDB::FileDamage> damage;
    if (held)
        damage = AssetDB::checkFiles(dir.path(), false);
    checked.set_value();
    writer.join();
    ASSERT_TRUE(held);
    ASSERT_EQ(damage.size(), 2);
    EXPECT_EQ(damage[0].path, base);
    EXPECT_TRUE(damage[0].busy);
    EXPECT_EQ(damage[0].found, QStringLiteral("database is locked"));
    EXPECT_EQ(damage[0].findings, 1);
    EXPECT_EQ(damage[1].path, dir.filePath(QStringLiteral("settings")));
    EXPECT_FALSE(damage[1].busy);
    EXPECT_EQ(damage[1].found, QStringLiteral("it is not a database file (its header is damaged)"));
    EXPECT_EQ(damage[1].findings, 1);
    // Once let go, the same file is whole.
    for (const AssetDB::FileDamage& d : AssetDB::checkFiles(dir.path(), false))
        EXPECT_NE(d.path, base) << d.found.toStdString();
}

// What SQLite's check finds is named in its own words, the first finding with the count of all of
// them, by the quick check and the whole one alike: a row of several findings (after the name of
// the schema) counts each, a first read that fails on a whole header gives SQLite's error, and a
// damage found without a row of its own counts once.
TEST(CatalogueFileCheck, WhatTheCheckFindsIsNamedInSQLitesWordsWithItsCount)
{
    testApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A table and, freed by a drop, the pages of another: the free list in the header holds them.
    const QString scratch = dir.filePath(QStringLiteral("scratch"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check-maker"));
        db.setDatabaseName(scratch);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* sql : {"PRAGMA page_size = 1024", "create table t (v text)", "create table g (v text)"})
            ASSERT_TRUE(q.exec(QLatin1String(sql))) << sql;
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into g values ('%1')").arg(QString(200, QChar('a' + i % 26)))));
        ASSERT_TRUE(q.exec(QStringLiteral("drop table g")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check-maker"));
    QFile f(scratch);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    const int pages = whole.size() / 1024;
    ASSERT_GT(pages, 6);
    ASSERT_EQ(qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(whole.constData()) + 36), quint32(pages - 2))
        << "every page past the two tables' roots is free";

    struct Case {
        const char* name;
        int at;   // first byte changed
        int bytes;
        char to;
        QString found;
        int findings;
    };
    const Case cases[] = {
        // The free list lost: each free page is never used, all in one row.
        {"free list lost", 32, 8, '\0', QStringLiteral("Page 3 is never used"), pages - 2},
        {"first page's kind unknown", 100, 2, '\xff', QStringLiteral("database disk image is malformed"), 1},
        {"first page's free space out of bounds", 105, 2, '\xff', QStringLiteral("Page 1: free space corruption"), 1},
    };
    const QString meta = dir.filePath(QStringLiteral("meta"));
    for (const Case& c : cases)
        for (const bool full : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(full);
            write(meta, QByteArray(whole).replace(c.at, c.bytes, QByteArray(c.bytes, c.to)));
            const QList<AssetDB::FileDamage> damage = AssetDB::checkFiles(dir.path(), full);
            ASSERT_EQ(damage.size(), 1);
            EXPECT_EQ(damage[0].path, meta);
            EXPECT_EQ(damage[0].found, c.found);
            EXPECT_EQ(damage[0].findings, c.findings);
            EXPECT_FALSE(damage[0].busy);
        }
    write(meta, whole);
    EXPECT_TRUE(AssetDB::checkFiles(dir.path(), true).isEmpty()) << "the file as made";
}

// Only a file that is missing or holds nothing yet (SQLite makes its tables at the first open) is
// passed over; one with even a single byte is read and, when it is no database, named. Each of the
// four files is weighed the same way.
TEST(CatalogueFileCheck, AnyByteInAFileMakesItCheckedOnlyAnEmptyFileIsPassedOver)
{
    testApp();
    const QString notADatabase = QStringLiteral("it is not a database file (its header is damaged)");
    for (const char* name : {"base", "meta", "thumbs", "settings"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(AssetDB::checkFiles(dir.path(), true).isEmpty()) << "no file at all";
        for (const int size : {0, 1, 2, 16}) {
            SCOPED_TRACE(size);
            write(path, QByteArray("SQLite format 3\0", 16).left(size));
            for (const bool full : {false, true}) {
                const QList<AssetDB::FileDamage> damage = AssetDB::checkFiles(dir.path(), full);
                if (size == 0) {
                    EXPECT_TRUE(damage.isEmpty()) << "an empty file is a catalogue not yet begun";
                    continue;
                }
                ASSERT_EQ(damage.size(), 1);
                EXPECT_EQ(damage[0].path, path);
                EXPECT_EQ(damage[0].found, notADatabase);
                EXPECT_FALSE(damage[0].busy);
            }
            EXPECT_EQ(QFileInfo(path).size(), size) << "the check writes nothing";
        }
    }
}
