// Opening a catalogue while a cache cleaning is due: only the catalogue named "cachedb" is
// cleaned and loses its rows marked removed; any other keeps every row, its old versions and the
// cache's old preview files.
#include "Catalogue/AssetDB.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"

#include "../../Asset/tests/QtApp.h"
#include "../../../testsupport/CatalogueSupport.h"

#include <QDateTime>

#include <functional>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every table whose rows carry the removed mark, with what else a row of it needs.
const struct {
    const char* table;
    const char* columns;
    const char* values;
} kMarked[] = {{"ID", "", ""},
               {"MasterFile", "filename, pathId, fileDate, xmpDate, ", "'IMG_1.JPG', 0, '', '', "},
               {"Master", "", ""},
               {"Exif", "exif, ", "x'00', "},
               {"Version", "", ""},
               {"Paths", "nodeName, ", "'Pictures', "},
               {"Container", "", ""},
               {"ContainerInfo", "", ""},
               {"Root", "", ""},
               {"Settings", "modifiedDate, ", "'', "},
               {"NewSettings", "", ""},
               {"NewSettingsMulti", "", ""},
               {"History", "", ""},
               {"Revision", "", ""},
               {"thumb", "thumb, ", "x'00', "},
               {"metadata", "", ""},
               {"browse", "", ""}};
const char* const kSchedule = "/Preferences/Cache/";

// The debug lines the library writes while a test looks.
QMutex s_logLock;
QStringList* s_log = nullptr;
void keepLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&s_logLock);
    if (s_log)
        s_log->append(text);
}
struct LogCapture {
    QStringList lines;
    QtMessageHandler before;
    LogCapture()
    {
        QMutexLocker lock(&s_logLock);
        s_log = &lines;
        before = qInstallMessageHandler(keepLine);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(before);
        QMutexLocker lock(&s_logLock);
        s_log = nullptr;
    }
    QStringList matching(const QString& part) const
    {
        QMutexLocker lock(&s_logLock);
        return lines.filter(part);
    }
};

QTemporaryDir& home()
{
    static QTemporaryDir* dir = new QTemporaryDir;
    return *dir;
}

class OpenPurge : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testApp();
        if (!globals)
            globals = new Globals;
        globals->userHome = home().path() + QStringLiteral("/user");
        DbManager::instance();
    }

    static qlonglong insert(DbIndex db, const QString& sql, const QVariantList& values = {})
    {
        BSqlQuery q(db, true);
        EXPECT_TRUE(AssetDB::run(q, sql, values)) << sql.toStdString();
        return q.lastInsertId().toLongLong();
    }
    // A "cachedb" catalogue in `folder`, opened while a cleaning is due that takes an old version.
    DbIndex openDueCache(const QString& folder, const std::function<void(DbIndex)>& fill)
    {
        DbManager* manager = DbManager::instance();
        const DbIndex made = registerTestCatalogue(folder, true, QStringLiteral("made"));
        EXPECT_NE(made, 0u);
        fill(made);
        const QString viewed =
            QDateTime::currentDateTime().addDays(-100).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        const qlonglong version = 60000 + made;
        insert(made, QStringLiteral("insert into ContainerInfo (id, pathID, remove, viewed) values (?, 0, 0, ?)"),
               {version, viewed});
        insert(made, QStringLiteral("insert into Container (id, childID, type, remove) values (?, ?, 2, 0)"),
               {version, version});
        insert(made, QStringLiteral("insert into Version (id, masterID, remove) values (?, ?, 0)"), {version, version});
        globals->settings.setValue(QLatin1String(kSchedule) + QStringLiteral("sessions"), 1);
        globals->settings.setValue(QLatin1String(kSchedule) + QStringLiteral("runsSinceClean"), 3);
        const BString name("cachedb");
        return manager->open(name, name, manager->spec(made).guid, BString(folder), false, false, false);
    }
    static int count(DbIndex db, const QString& table, const QString& where)
    {
        BSqlQuery q(db, false);
        return AssetDB::run(q, QStringLiteral("select count(*) from %1 where %2").arg(table, where)) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    }
    static bool has(DbIndex db, const QString& table, qlonglong rowid)
    {
        BSqlQuery q(db, false);
        return AssetDB::run(q, QStringLiteral("select count(*) from %1 where rowid = ?").arg(table), {rowid}) &&
               q.next() && q.value(0).toInt() == 1;
    }
};

TEST_F(OpenPurge, OnlyTheCacheCatalogueIsCleanedWhenItOpens)
{
    DbManager* manager = DbManager::instance();
    const QString assets = home().path() + QStringLiteral("/user/cache/assets/old");
    const struct {
        const char* localName;
        bool cleaned;
    } cases[] = {{"mine", false}, {"Cachedb", false}, {"cachedb2", false}, {"cachedb", true}};
    int serial = 0;
    for (const auto& c : cases) {
        const QString what = QLatin1String(c.localName);
        const QString folder = home().path() + QStringLiteral("/cat%1").arg(++serial);
        const DbIndex made = registerTestCatalogue(folder, true, QStringLiteral("made"));
        ASSERT_NE(made, 0u) << what.toStdString();

        // In every marked table a row marked removed and one that is not.
        QMap<QString, QPair<qlonglong, qlonglong>> rows;
        for (const auto& m : kMarked) {
            const QString t = QLatin1String(m.table);
            const QString sql = QStringLiteral("insert into %1 (%2remove) values (%3?)")
                                    .arg(t, QLatin1String(m.columns), QLatin1String(m.values));
            const qlonglong marked = insert(made, sql, {1});
            const qlonglong kept = insert(made, sql, {0});
            rows.insert(t, {marked, kept});
        }
        // A version in a folder last viewed 100 days ago: the cleaning takes it.
        const QString viewed =
            QDateTime::currentDateTime().addDays(-100).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        const qlonglong version = 50000 + serial;
        insert(made, QStringLiteral("insert into ContainerInfo (id, pathID, remove, viewed) values (?, 0, 0, ?)"),
               {version, viewed});
        insert(made, QStringLiteral("insert into Container (id, childID, type, remove) values (?, ?, 2, 0)"),
               {version, version});
        insert(made, QStringLiteral("insert into Version (id, masterID, remove) values (?, ?, 0)"), {version, version});
        // An old preview file in the cache's own folder.
        const QString preview = assets + QStringLiteral("/%1prv.noindex").arg(version);
        QDir().mkpath(assets);
        {
            QFile f(preview);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write("preview"), 7);
            ASSERT_TRUE(f.flush()); // a write at close would date the file now
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-100), QFileDevice::FileModificationTime));
        }

        // A cleaning is due (every run, this the third since the last).
        globals->settings.setValue(QLatin1String(kSchedule) + QStringLiteral("sessions"), 1);
        globals->settings.setValue(QLatin1String(kSchedule) + QStringLiteral("runsSinceClean"), 3);
        const DbIndex opened = manager->open(BString(what), BString(what), manager->spec(made).guid, BString(folder),
                                             false, false, false);
        ASSERT_NE(opened, 0u) << what.toStdString();

        for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
            EXPECT_EQ(has(opened, it.key(), it.value().first), !c.cleaned)
                << what.toStdString() << ": marked row of " << it.key().toStdString();
            EXPECT_TRUE(has(opened, it.key(), it.value().second))
                << what.toStdString() << ": unmarked row of " << it.key().toStdString();
        }
        BSqlQuery q(opened, false);
        ASSERT_TRUE(AssetDB::run(q, QStringLiteral("select count(*) from Version where id = ?"), {version}) && q.next());
        EXPECT_EQ(q.value(0).toInt(), c.cleaned ? 0 : 1) << what.toStdString() << ": the old version";
        EXPECT_EQ(QFile::exists(preview), !c.cleaned) << what.toStdString() << ": the old preview file";
        EXPECT_EQ(globals->settings.value(QLatin1String(kSchedule) + QStringLiteral("runsSinceClean")).toInt(),
                  c.cleaned ? 0 : 3)
            << what.toStdString();
    }
}

// The purge says what it removed, table by table, and only where it removed something: two
// marked rows of ID and one of Exif give "removed 2 from ID" and "removed 1 from Exif", a table
// with nothing marked gives no line at all.
TEST_F(OpenPurge, ThePurgeNamesEachTableItRemovedRowsFromWithTheCount)
{
    LogCapture log;
    const DbIndex opened = openDueCache(home().path() + QStringLiteral("/said"), [](DbIndex db) {
        for (int i = 0; i < 2; ++i)
            insert(db, QStringLiteral("insert into ID (remove) values (1)"));
        insert(db, QStringLiteral("insert into Exif (exif, remove) values (x'00', 1)"));
        insert(db, QStringLiteral("insert into Paths (nodeName, remove) values ('kept', 0)"));
    });
    ASSERT_NE(opened, 0u);
    EXPECT_EQ(count(opened, QStringLiteral("ID"), QStringLiteral("remove = 1")), 0);
    const QStringList removed = log.matching(QStringLiteral("removed"));
    EXPECT_TRUE(removed.contains(QStringLiteral("  removed 2 from ID"))) << removed.join('|').toStdString();
    EXPECT_TRUE(removed.contains(QStringLiteral("  removed 1 from Exif"))) << removed.join('|').toStdString();
    for (const QString& line : removed) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("  removed 0 "))) << line.toStdString();
        EXPECT_FALSE(line.endsWith(QStringLiteral(" from Paths"))) << line.toStdString();
    }
    EXPECT_EQ(log.matching(QStringLiteral("DB Purge Complete")).size(), 1);
}

// A table whose delete fails (here one without the removed mark) is named with SQLite's reason
// and the statement; the purge goes on but keeps nothing of what it did: the marked rows of the
// other tables are still there, and it does not say it completed.
TEST_F(OpenPurge, AFailedDeleteIsLoggedWithItsStatementAndThePurgeKeepsNothing)
{
    LogCapture log;
    const DbIndex opened = openDueCache(home().path() + QStringLiteral("/failed"), [](DbIndex db) {
        insert(db, QStringLiteral("insert into ID (remove) values (1)"));
        insert(db, QStringLiteral("drop table Root"));
        insert(db, QStringLiteral("create table Root (id INTEGER PRIMARY KEY)"));
    });
    ASSERT_NE(opened, 0u);
    const QStringList failed = log.matching(QStringLiteral("delete from Root where remove = 1;"));
    ASSERT_EQ(failed.size(), 1) << log.lines.join('|').toStdString();
    EXPECT_TRUE(failed.first().contains(QStringLiteral("no such column: remove"))) << failed.first().toStdString();
    EXPECT_EQ(count(opened, QStringLiteral("ID"), QStringLiteral("remove = 1")), 1);
    EXPECT_TRUE(log.matching(QStringLiteral("DB Purge Complete")).isEmpty());
}

} // namespace

// A new catalogue whose schema cannot be written: the open answers 0, the log says why, and
// only the files this open made go (a file that was there stays).
using CatalogueCreation = OpenPurge;
TEST_F(CatalogueCreation, ASchemaThatCannotBeWrittenIsLoggedWithItsCauseAndKeepsEarlierFiles)
{
    const QString folder = home().path() + QStringLiteral("/unwritable-schema");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile base(folder + QStringLiteral("/base"));
    ASSERT_TRUE(base.open(QIODevice::WriteOnly));
    const QByteArray garbage(8192, 'x');
    base.write(garbage);
    base.close();

    LogCapture log;
    DbManager* manager = DbManager::instance();
    const DbIndex opened = manager->open(BString("new"), BString("new"), QUuid::createUuid(), BString(folder), false,
                                         false, true);
    EXPECT_EQ(opened, 0u);
    EXPECT_FALSE(log.matching(QStringLiteral("could not be created; its files are removed")).isEmpty());
    EXPECT_FALSE(log.matching(QStringLiteral("No connection in BSqlQuery constructor")).isEmpty())
        << log.lines.join('\n').toStdString();
    ASSERT_TRUE(base.open(QIODevice::ReadOnly));
    EXPECT_EQ(base.readAll(), garbage);
}
