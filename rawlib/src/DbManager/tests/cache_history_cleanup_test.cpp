// The start-up's clean-up of the cache catalogue: every version whose settings have a history
// gets a copy of its current settings as its new import settings, its old import settings go,
// and no settings keep a history; versions without a history are left alone. One process makes
// the cache catalogue and its rows, a second start (this process) cleans it.
#include "Catalogue/AssetDB.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"

#include "../../Asset/tests/QtApp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

const char* const kChildHome = "LMV_CACHE_HISTORY_HOME";
// More versions with a history than one statement binds, so that the clean-up goes in parts.
const int kWithHistory = AssetDB::idsPerStatement + 7;
const int kWithout = 3;
const qlonglong kVersion = 100000, kSettings = 200000, kImport = 300000;

[[maybe_unused]] bool run(DbIndex db, const QString& sql, const QVariantList& values = {})
{
    BSqlQuery q(db, true);
    return AssetDB::run(q, sql, values);
}

QVariant scalar(DbIndex db, const QString& sql, const QVariantList& values = {})
{
    BSqlQuery q(db, false);
    return AssetDB::run(q, sql, values) && q.next() ? q.value(0) : QVariant();
}

// Version k: settings kSettings + k with the row ("Exposure", "k"), import settings kImport + k
// with the row ("Exposure", "old"); the first kWithHistory have a current history entry.
void writeRows(DbIndex db)
{
    BSqlQuery q(db, true);
    TransactionLevel level(q);
    for (int k = 0; k < kWithHistory + kWithout; ++k) {
        const qlonglong v = kVersion + k, s = kSettings + k, i = kImport + k;
        ASSERT_TRUE(AssetDB::run(q, "insert into ID (id, type, remove, refcount) values (?, 0, 0, 1)", {v}));
        ASSERT_TRUE(AssetDB::run(q, "insert into ID (id, type, remove, refcount) values (?, 0, 0, 1)", {s}));
        ASSERT_TRUE(AssetDB::run(q, "insert into ID (id, type, remove, refcount) values (?, 0, 0, 1)", {i}));
        ASSERT_TRUE(AssetDB::run(q, "insert into Version (id, settingID, importSettingID, remove) values (?, ?, ?, 0)",
                                 {v, s, i}));
        ASSERT_TRUE(AssetDB::run(q, "insert into Settings (id, currentHistory, modifiedDate, remove) values (?, ?, '', 0)",
                                 {s, k < kWithHistory ? k % 3 : -1}));
        ASSERT_TRUE(AssetDB::run(q, "insert into NewSettings (settingsID, layer, name, value, remove) "
                                    "values (?, 0, 'Exposure', ?, 0)",
                                 {s, QString::number(k)}));
        ASSERT_TRUE(AssetDB::run(q, "insert into NewSettings (settingsID, layer, name, value, remove) "
                                    "values (?, 1, 'Crop', 'c', 0)",
                                 {s}));
        ASSERT_TRUE(AssetDB::run(q, "insert into NewSettings (settingsID, layer, name, value, remove) "
                                    "values (?, 0, 'Exposure', 'old', 0)",
                                 {i}));
    }
    ASSERT_TRUE(level.commit());
}

void startLibrary(const QString& home)
{
    testApp();
    if (!globals)
        globals = new Globals;
    globals->userHome = BString(home + QStringLiteral("/user"));
}

} // namespace

// The first start: makes the cache catalogue, then writes the rows the next start cleans.
TEST(CacheHistoryChild, Prepare)
{
    const QString home = qEnvironmentVariable(kChildHome);
    if (home.isEmpty())
        GTEST_SKIP() << "runs as a child process only";
    startLibrary(home);
    DbManager* manager = DbManager::instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(DbManager::s_tmpDb, 0u);
    writeRows(DbManager::s_tmpDb);
    QFile identity(home + QStringLiteral("/cache-guid"));
    ASSERT_TRUE(identity.open(QIODevice::WriteOnly));
    identity.write(manager->guid(DbManager::s_tmpDb).toString().toUtf8());
    identity.close();
    manager->unlockAllCatalogs(); // a process that ends well releases its lock
}

TEST(CacheHistory, TheNextStartMakesTheCurrentSettingsTheImportSettings)
{
    testApp(); // the program's own path for the child
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildHome), dir.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CacheHistoryChild.Prepare")});
    const bool finished = child.waitForFinished(-1);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(finished);
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    startLibrary(dir.path());
    ASSERT_NE(DbManager::instance(), nullptr);
    const DbIndex cache = DbManager::s_tmpDb;
    ASSERT_NE(cache, 0u);
    // The same cache catalogue, found again through its registration rather than made anew.
    QFile identity(dir.path() + QStringLiteral("/cache-guid"));
    ASSERT_TRUE(identity.open(QIODevice::ReadOnly));
    EXPECT_EQ(DbManager::instance()->guid(cache).toString(), QString::fromUtf8(identity.readAll()));
    EXPECT_NE(DbManager::instance()->spec(cache).id, 0u) << "registered";
    EXPECT_EQ(scalar(cache, "select count(*) from Settings where currentHistory != -1").toInt(), 0);
    EXPECT_EQ(scalar(cache, "select count(*) from Settings").toInt(), kWithHistory + kWithout);

    std::map<qlonglong, int> importUses;
    for (int k = 0; k < kWithHistory + kWithout; ++k) {
        SCOPED_TRACE(k);
        const qlonglong v = kVersion + k, s = kSettings + k, old = kImport + k;
        const qlonglong import = scalar(cache, "select importSettingID from Version where id = ?", {v}).toLongLong();
        EXPECT_EQ(scalar(cache, "select settingID from Version where id = ?", {v}).toLongLong(), s);
        if (k >= kWithHistory) {
            EXPECT_EQ(import, old) << "no history: left alone";
            EXPECT_EQ(scalar(cache, "select value from NewSettings where settingsID = ?", {old}).toString(), "old");
            continue;
        }
        ++importUses[import];
        EXPECT_NE(import, old);
        EXPECT_NE(import, s);
        EXPECT_EQ(scalar(cache, "select count(*) from ID where id = ?", {import}).toInt(), 1) << "a fresh id";
        EXPECT_EQ(scalar(cache, "select count(*) from ID where id = ?", {old}).toInt(), 0) << "the old id goes";
        EXPECT_EQ(scalar(cache, "select count(*) from NewSettings where settingsID = ?", {old}).toInt(), 0);
        // The current settings, copied row for row; they stay too.
        EXPECT_EQ(scalar(cache, "select count(*) from NewSettings where settingsID = ?", {import}).toInt(), 2);
        EXPECT_EQ(scalar(cache, "select value from NewSettings where settingsID = ? and name = 'Exposure' and layer = 0",
                         {import}).toString(),
                  QString::number(k));
        EXPECT_EQ(scalar(cache, "select value from NewSettings where settingsID = ? and name = 'Crop' and layer = 1",
                         {import}).toString(),
                  "c");
        EXPECT_EQ(scalar(cache, "select count(*) from NewSettings where settingsID = ?", {s}).toInt(), 2);
    }
    EXPECT_EQ(int(importUses.size()), kWithHistory) << "each version its own import settings";
    // Nothing beyond those: no second copy of a version's settings left without a version.
    EXPECT_EQ(scalar(cache, "select count(*) from NewSettings").toInt(), 4 * kWithHistory + 3 * kWithout);
    EXPECT_EQ(scalar(cache, "select count(*) from ID where id >= ?", {kVersion}).toInt(),
              3 * (kWithHistory + kWithout));
    EXPECT_EQ(scalar(cache, "select count(*) from NewSettings where settingsID not in (select settingID from Version "
                            "union select importSettingID from Version)")
                  .toInt(),
              0);
}
