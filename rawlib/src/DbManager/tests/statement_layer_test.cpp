// The statement layer: nesting levels as the SQL they send, rollbacks, busy counts, the
// connection lock across threads, the failures, and the files a catalogue handle opens.
#include "../../../testsupport/ThreadState.h"
#include "Catalogue/AssetDB.h"
#include "Utilities/BError.h"
#include "DbManager/Database.h"
#include "DbManager/DbConnection.h"
#include "DbManager/DbManager.h"

#include "../../Asset/tests/QtApp.h"
#include "../../../testsupport/CatalogueSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <csignal>
#include <sys/resource.h>

namespace {
const QString kInsert = QStringLiteral("insert into t values (1)");
const QString kBegin = QStringLiteral("BEGIN EXCLUSIVE TRANSACTION");

int rows(Database& db)
{
    QSqlQuery q(db.handle());
    q.exec(QStringLiteral("select count(*) from t"));
    return q.next() ? q.value(0).toInt() : -1;
}

struct Script {
    const char* name;
    const char* ops; // T level, X exclusive level, S statement, s refused statement, C commit, R rollback, r rollback that
                     // answers false (no level open)
    QStringList trace;
    QList<bool> commits;
    int rowsAfter;
};
} // namespace

TEST(StatementLayer, NestingAndRollbackAsStatementTraces)
{
    testApp();
    const QString commit = QStringLiteral("COMMIT"), rollback = QStringLiteral("ROLLBACK");
    const Script scripts[] = {
        {"statement outside a level", "S", {kInsert}, {}, 1},
        {"first statement begins", "TSC", {kBegin, kInsert, commit}, {true}, 1},
        {"nested levels, one transaction", "TTSCC", {kBegin, kInsert, commit}, {true, true}, 1},
        {"empty level sends nothing", "TC", {}, {true}, 0},
        {"exclusive level begins at once", "XC", {kBegin, commit}, {true}, 0},
        {"rollback at depth one", "TSR", {kBegin, kInsert, rollback}, {}, 0},
        {"inner rollback, outer commit fails", "TTSRC", {kBegin, kInsert, rollback, rollback}, {false}, 0},
        {"below depth zero no BEGIN", "CCTSC", {kInsert}, {true, true, true}, 1},
        {"a rollback ends with its transaction", "TSRTSC", {kBegin, kInsert, rollback, kBegin, kInsert, commit},
         {true}, 1},
        {"an inner rollback ends with the outer level", "TTSRCTSC",
         {kBegin, kInsert, rollback, rollback, kBegin, kInsert, commit}, {false, true}, 1},
        {"after an inner rollback the outer level runs nothing", "TTSRsC",
         {kBegin, kInsert, rollback, rollback}, {false}, 0},
        {"nor does a new inner level of it", "TTSRTsCC", {kBegin, kInsert, rollback, rollback, rollback},
         {false, false}, 0},
        {"an inner rollback before any statement", "TTRsCTSC", {rollback, rollback, kBegin, kInsert, commit},
         {false, true}, 1},
        {"a rollback outside any level sends nothing, then a transaction", "rTTSCC", {kBegin, kInsert, commit},
         {true, true}, 1},
        {"a rollback outside any level, then a level of its own", "rTSC", {kBegin, kInsert, commit}, {true}, 1},
        {"a second rollback past the level", "TSRrTTSCC", {kBegin, kInsert, rollback, kBegin, kInsert, commit},
         {true, true}, 1},
        {"a rollback past the level leaves the next one atomic", "TSRrTSSR",
         {kBegin, kInsert, rollback, kBegin, kInsert, kInsert, rollback}, {}, 0},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        Database db(BString(":memory:"));
        QSqlQuery(db.handle()).exec(QStringLiteral("create table t (v INTEGER)"));
        QStringList trace;
        db.setTrace(&trace);
        const int activeBefore = DbManager::s_busy.activeCount();
        QList<bool> commits;
        QSqlQuery q(db.handle());
        for (const char* op = s.ops; *op; ++op) {
            switch (*op) {
            case 'T': db.transaction(false); break;
            case 'X': db.transaction(true); break;
            case 'S': EXPECT_TRUE(db.exec(q, kInsert, true)); break;
            case 's': EXPECT_FALSE(db.exec(q, kInsert, true)); break;
            case 'C': commits.append(db.commit()); break;
            case 'R': EXPECT_TRUE(db.rollback()); break;
            case 'r': EXPECT_FALSE(db.rollback()); break;
            }
        }
        db.setTrace(nullptr);
        EXPECT_EQ(trace, s.trace);
        EXPECT_EQ(commits, s.commits);
        EXPECT_EQ(rows(db), s.rowsAfter);
        if (db.depth() == 0) {
            EXPECT_FALSE(db.inExclusive());
            EXPECT_EQ(DbManager::s_busy.activeCount(), activeBefore);
        }
    }
}

// A commit that fails has ended its level: the rollback a caller runs after it finds none open
// and changes nothing, so the next unit of work still begins, and its rollback leaves none of its
// rows behind.
TEST(StatementLayer, ARollbackAfterARefusedCommitLeavesTheNextTransactionAtomic)
{
    testApp();
    Database db(BString(":memory:"));
    QSqlQuery(db.handle()).exec(QStringLiteral("create table t (v INTEGER)"));
    QSqlQuery q(db.handle());
    db.transaction(false);
    EXPECT_TRUE(db.exec(q, kInsert, true));
    Database::failCommitsAfter(0);
    EXPECT_FALSE(db.commit());
    Database::failCommitsAfter(-1);
    EXPECT_FALSE(db.rollback()) << "no level was open";
    EXPECT_EQ(db.depth(), 0);
    EXPECT_FALSE(db.inExclusive());
    EXPECT_EQ(rows(db), 0);
    QStringList trace;
    db.setTrace(&trace);
    db.transaction(false);
    EXPECT_TRUE(db.exec(q, kInsert, true));
    EXPECT_TRUE(db.exec(q, kInsert, true));
    EXPECT_TRUE(db.rollback());
    db.setTrace(nullptr);
    EXPECT_EQ(trace.value(0), kBegin);
    EXPECT_EQ(rows(db), 0) << "the second unit of work was rolled back whole";
    EXPECT_EQ(db.depth(), 0);
}

// A ROLLBACK the handle could not run leaves the transaction's fate unknown: the rollback says so,
// and its level is closed all the same.
TEST(StatementLayer, ARollbackThatDidNotRunAnswersFalse)
{
    testApp();
    Database db(BString(":memory:"));
    QSqlQuery(db.handle()).exec(QStringLiteral("create table t (v INTEGER)"));
    QSqlQuery q(db.handle());
    db.transaction(false);
    EXPECT_TRUE(db.exec(q, kInsert, true));
    db.handle().close();
    EXPECT_FALSE(db.rollback());
    EXPECT_EQ(db.depth(), 0);
    EXPECT_FALSE(db.inExclusive());
}

// SQLite ends a transaction by itself after some failures (a full disk): the commit that finds
// none is a failure, the level is closed and the next one begins afresh.
TEST(StatementLayer, ATransactionEndedBySqliteCommitsNothing)
{
    testApp();
    Database db(BString(":memory:"));
    QSqlQuery(db.handle()).exec(QStringLiteral("create table t (v INTEGER)"));
    QSqlQuery q(db.handle());
    db.transaction(false);
    EXPECT_TRUE(db.exec(q, kInsert, true));
    QSqlQuery(db.handle()).exec(QStringLiteral("ROLLBACK"));
    EXPECT_FALSE(db.commit());
    EXPECT_EQ(db.depth(), 0);
    EXPECT_FALSE(db.inExclusive());
    EXPECT_EQ(rows(db), 0);
    db.transaction(false);
    EXPECT_TRUE(db.exec(q, kInsert, true));
    EXPECT_TRUE(db.commit());
    EXPECT_EQ(rows(db), 1);
}

// A catalogue operation's level guard: gone without a commit, its statements are rolled back;
// an inner guard gone so fails the outer commit.
TEST(StatementLayer, ALevelGuardRollsBackUnlessCommitted)
{
    testApp();
    QTemporaryDir dir;
    const DbIndex db = registerTestCatalogue(dir.path());
    {
        BSqlQuery q(db, true);
        q.exec(QStringLiteral("create table t (v INTEGER)"));
    }
    auto count = [db] {
        BSqlQuery q(db, false);
        q.exec(QStringLiteral("select count(*) from t"));
        return q.next() ? q.value(0).toInt() : -1;
    };
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        {
            BSqlQuery q(db, true);
            TransactionLevel level(q, true);
            EXPECT_TRUE(q.connection().exec(q, kInsert));
            if (commit) {
                EXPECT_TRUE(level.commit());
            }
        }
        EXPECT_EQ(count(), commit ? 1 : 0);
    }
    {
        BSqlQuery q(db, true);
        TransactionLevel outer(q, true);
        {
            TransactionLevel inner(q);
            EXPECT_TRUE(q.connection().exec(q, kInsert));
        }
        EXPECT_FALSE(outer.commit());
    }
    EXPECT_EQ(count(), 1);
    BSqlQuery q(db, false);
    EXPECT_EQ(q.connection().database()->depth(), 0);
}

TEST(StatementLayer, CommitComesWithTheOutermostLevel)
{
    Database db(BString(":memory:"));
    QSqlQuery(db.handle()).exec(QStringLiteral("create table t (v INTEGER)"));
    QStringList trace;
    db.setTrace(&trace);
    QSqlQuery q(db.handle());
    db.transaction(false);
    db.transaction(false);
    db.exec(q, kInsert, true);
    EXPECT_TRUE(db.commit());
    EXPECT_FALSE(trace.contains(QStringLiteral("COMMIT")));
    EXPECT_TRUE(db.commit());
    EXPECT_EQ(trace.last(), QStringLiteral("COMMIT"));
}

TEST(StatementLayer, PreparedFirstStatementKeepsItsValues)
{
    Database db(BString(":memory:"));
    QSqlQuery(db.handle()).exec(QStringLiteral("create table t (a INTEGER, b TEXT)"));
    QStringList trace;
    db.setTrace(&trace);
    db.transaction(false);
    QSqlQuery q(db.handle());
    q.prepare(QStringLiteral("insert into t values (?, ?)"));
    q.addBindValue(7);
    q.addBindValue(QStringLiteral("x'); DROP TABLE t;--"));
    EXPECT_TRUE(db.exec(q, true));
    EXPECT_TRUE(db.commit());
    EXPECT_EQ(trace.value(0), kBegin);
    QSqlQuery check(db.handle());
    check.exec(QStringLiteral("select a, b from t"));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toInt(), 7);
    EXPECT_EQ(check.value(1).toString(), QStringLiteral("x'); DROP TABLE t;--"));
}

TEST(StatementLayer, ScratchHandlesAreSeparateDatabases)
{
    Database a(BString(":memory:")), b(BString(":memory:"));
    EXPECT_NE(a.handle().connectionName(), b.handle().connectionName());
    EXPECT_TRUE(QSqlQuery(a.handle()).exec(QStringLiteral("create table only_a (v)")));
    EXPECT_FALSE(QSqlQuery(b.handle()).exec(QStringLiteral("select * from only_a")));
}

TEST(StatementLayer, EncodingOfCatalogueAndRootHandles)
{
    testApp();
    QTemporaryDir dir;
    const DbIndex db = registerTestCatalogue(dir.path() + QStringLiteral("/cat"));
    ASSERT_NE(db, 0u);
    BSqlQuery q(db, false);
    q.exec(QStringLiteral("PRAGMA encoding"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("UTF-16le"));

    Database root(BString(dir.path() + QStringLiteral("/rootdb")));
    QSqlQuery r(root.handle());
    r.exec(QStringLiteral("PRAGMA encoding"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("UTF-8"));
    for (const char* file : {"base", "meta", "thumbs", "settings"})
        EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/cat/") + QLatin1String(file))) << file;
    q.exec(QStringLiteral("PRAGMA journal_mode"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("delete"));
}

TEST(StatementLayer, OpeningWithoutCreateNeverMakesAMissingBase)
{
    testApp();
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/absent");
    const DbIndex before = DbManager::instance()->slotCount();
    EXPECT_EQ(registerTestCatalogue(folder, false), 0u);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/base")));
    EXPECT_EQ(DbManager::instance()->slotCount(), before);
    // The failed open gave its index back.
    const DbIndex next = registerTestCatalogue(dir.path() + QStringLiteral("/made"));
    EXPECT_EQ(next, before);
}

TEST(StatementLayer, FailuresThrowAfterTheDiskError)
{
    testApp();
    try {
        BSqlQuery q(0, false);
        FAIL() << "a query of index 0 has no connection";
    } catch (const IBError& e) {
        EXPECT_EQ(e.type(), IBError::NoDbConnection);
        EXPECT_EQ(e.message(), QStringLiteral("No connection in BSqlQuery constructor"));
        EXPECT_EQ(e.file(), QStringLiteral("src/DbManager"));
    }
    EXPECT_THROW(BSqlQuery(DbManager::instance()->slotCount() + 5, true), IBError);
}

TEST(StatementLayer, TransactionObject)
{
    testApp();
    QTemporaryDir dir;
    const DbIndex db = registerTestCatalogue(dir.path());
    {
        BSqlQuery q(db, true);
        q.exec(QStringLiteral("create table t (v INTEGER)"));
    }
    BSqlTransaction idle(db, true);
    EXPECT_FALSE(idle.commit());
    EXPECT_FALSE(idle.rollback());
    {
        BSqlTransaction open(db, true);
        open.transaction();
        BSqlQuery q(db, true);
        EXPECT_TRUE(q.connection().exec(q, kInsert));
    } // destroyed while open: rolled back
    BSqlQuery q(db, false);
    q.exec(QStringLiteral("select count(*) from t"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.connection().database()->depth(), 0);

    BSqlTransaction done(db, true);
    done.transaction();
    {
        BSqlQuery w(db, true);
        w.connection().exec(w, kInsert);
    }
    EXPECT_TRUE(done.commit());
}

// A transaction object's level begins no SQL transaction by itself, whichever way it holds the
// connection: the catalogue is locked only once a write of the level needs it, and the level's
// commit keeps that write.
TEST(StatementLayer, ATransactionObjectsLevelBeginsNothingUntilItWrites)
{
    testApp();
    QTemporaryDir dir;
    const DbIndex db = registerTestCatalogue(dir.path());
    {
        BSqlQuery q(db, true);
        q.exec(QStringLiteral("create table t (v INTEGER)"));
    }
    for (const bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "held exclusively" : "held shared");
        const int activeBefore = DbManager::s_busy.activeCount();
        BSqlTransaction level(db, exclusive);
        level.transaction();
        {
            BSqlQuery look(db, false);
            const Database* database = look.connection().database();
            ASSERT_NE(database, nullptr);
            EXPECT_EQ(database->depth(), 1);
            EXPECT_FALSE(database->inExclusive());
            EXPECT_EQ(DbManager::s_busy.activeCount(), activeBefore);
        }
        {
            BSqlQuery w(db, true);
            EXPECT_TRUE(w.connection().exec(w, kInsert));
            EXPECT_TRUE(w.connection().database()->inExclusive());
        }
        EXPECT_TRUE(level.commit());
        BSqlQuery q(db, false);
        EXPECT_EQ(q.connection().database()->depth(), 0);
        EXPECT_FALSE(q.connection().database()->inExclusive());
    }
    BSqlQuery q(db, false);
    q.exec(QStringLiteral("select count(*) from t"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

TEST(StatementLayer, QueriesHoldTheirConnectionForLife)
{
    testApp();
    QTemporaryDir dir;
    const DbIndex db = registerTestCatalogue(dir.path());
    std::atomic<bool> ran{false};
    std::atomic<pid_t> otherId{0};
    std::thread other;
    // The other thread is seen asleep on the connection's lock, or has got past it.
    auto otherWaits = [&] {
        lmvtest::waitUntilWaiting(otherId, [&] { return ran.load(); });
        return !ran.load();
    };
    {
        BSqlQuery outer(db, false);
        {
            BSqlQuery inner(db, true); // same thread: does not block
            EXPECT_TRUE(inner.connection().exec(inner, QStringLiteral("select 1")));
            other = std::thread([&] {
                otherId = lmvtest::currentThreadId();
                BSqlQuery third(db, false);
                ran = true;
            });
            EXPECT_TRUE(otherWaits());
        }
        EXPECT_TRUE(otherWaits()) << "the inner statement's end let the other thread in";
    }
    other.join();
    EXPECT_TRUE(ran.load());
}

TEST(StatementLayer, RootConnectionOpenAndClose)
{
    SimpleDbConnection root;
    EXPECT_EQ(root.database(), nullptr);
    root.open(BString(":memory:"));
    {
        BSqlQuery q(root, true);
        EXPECT_TRUE(root.exec(q, QStringLiteral("create table x (v)")));
    }
    root.open(BString(":memory:"));
    {
        BSqlQuery q(root, false);
        EXPECT_FALSE(root.exec(q, QStringLiteral("select * from x")));
    }
    root.close();
    EXPECT_EQ(root.database(), nullptr);
}

// Only a failure of the disk loses the transaction: a refused statement (a broken constraint)
// fails alone and the level goes on and commits.
TEST(StatementLayer, AStatementRefusedForItsValuesLeavesTheTransactionGoing)
{
    testApp();
    Database db(BString(":memory:"));
    QSqlQuery(db.handle()).exec(QStringLiteral("create table t (v INTEGER UNIQUE)"));
    QSqlQuery q(db.handle());
    db.transaction(false);
    EXPECT_TRUE(db.exec(q, kInsert, true));
    EXPECT_FALSE(db.exec(q, kInsert, true)) << "a second 1 breaks the constraint";
    EXPECT_FALSE(db.writeFailed());
    EXPECT_TRUE(db.exec(q, QStringLiteral("insert into t values (2)"), true));
    EXPECT_TRUE(db.commit());
    EXPECT_EQ(rows(db), 2);
}

// A statement outside any level runs on its own: no exclusive transaction is opened for it.
TEST(StatementLayer, AStatementOutsideALevelOpensNoTransaction)
{
    testApp();
    Database db(BString(":memory:"));
    QSqlQuery(db.handle()).exec(QStringLiteral("create table t (v INTEGER)"));
    QStringList trace;
    db.setTrace(&trace);
    QSqlQuery q(db.handle());
    EXPECT_TRUE(db.exec(q, kInsert, false));
    EXPECT_FALSE(trace.contains(kBegin)) << trace.join(" | ").toStdString();
    EXPECT_FALSE(db.inExclusive());
    EXPECT_EQ(db.depth(), 0);
}

// A full disk (a page limit the database reaches) loses the transaction: later statements of
// the level are refused unrun, and the outermost commit rolls everything back.
TEST(StatementLayer, AfterAFullDiskTheLevelRefusesItsStatements)
{
    testApp();
    Database db(BString(":memory:"));
    QSqlQuery setup(db.handle());
    setup.exec(QStringLiteral("create table t (v)"));
    setup.exec(QStringLiteral("pragma page_count"));
    ASSERT_TRUE(setup.next());
    const int pages = setup.value(0).toInt();
    ASSERT_TRUE(setup.exec(QStringLiteral("pragma max_page_count = %1").arg(pages)));
    QStringList trace;
    db.setTrace(&trace);
    QSqlQuery q(db.handle());
    db.transaction(false);
    EXPECT_FALSE(db.exec(q, QStringLiteral("insert into t values (zeroblob(100000))"), true));
    EXPECT_TRUE(db.writeFailed());
    EXPECT_EQ(Database::lastWriteFailure(), 13);
    trace.clear();
    EXPECT_FALSE(db.exec(q, kInsert, true)) << "a statement after the failure";
    EXPECT_FALSE(trace.contains(kInsert)) << "it is not run";
    EXPECT_FALSE(db.commit());
    EXPECT_EQ(db.depth(), 0);
    EXPECT_EQ(rows(db), 0);
}

// The other failures of the disk lose the transaction as a full one does, and each is named for
// what it was: an input/output error (a write past the process's file-size limit) and a journal
// that cannot be made (its name leads into a folder that is not there).
TEST(StatementLayer, EveryFailureOfTheDiskLosesTheTransactionAndIsNamed)
{
    testApp();
    struct Case {
        const char* name;
        int code;
        const char* says;
    };
    const Case cases[] = {{"input/output error", 10, "an input/output error"},
                          {"journal that cannot be made", 14, "could not be made on its disk"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unit.db"));
        Database db{BString(path)};
        ASSERT_TRUE(db.isOpen());
        QSqlQuery q(db.handle());
        ASSERT_TRUE(db.exec(q, QStringLiteral("create table t (v)"), true));
        ASSERT_TRUE(db.exec(q, kInsert, true));
        const bool ioError = c.code == 10;
        if (!ioError) {
            ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("no-such-folder/journal")), path + "-journal"));
        }
        db.transaction(false);
        rlimit before{};
        void (*handler)(int) = SIG_DFL;
        if (ioError) {
            handler = std::signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
            rlimit tiny = before;
            tiny.rlim_cur = 1;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
        }
        const bool written = db.exec(q, QStringLiteral("insert into t values (zeroblob(100000))"), true);
        if (ioError) {
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, handler);
        }
        EXPECT_FALSE(written);
        EXPECT_TRUE(db.writeFailed());
        EXPECT_EQ(Database::lastWriteFailure(), c.code);
        EXPECT_TRUE(Database::lastWriteFailureText().contains(QLatin1String(c.says)))
            << Database::lastWriteFailureText().toStdString();
        EXPECT_FALSE(db.exec(q, kInsert, true)) << "the level refuses what follows";
        EXPECT_FALSE(db.commit());
        EXPECT_EQ(db.depth(), 0);
        EXPECT_EQ(rows(db), 1);
    }
}

// On a catalogue file: an inner level rolled back inside an outer one leaves nothing of the
// outer level's unit of work in the file, neither before the inner level nor after it, and the
// next transaction works as usual.
TEST(StatementLayer, AnInnerRollbackLeavesNothingOfTheOuterLevelInTheFile)
{
    testApp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.db"));
    auto rowsInFile = [&] {
        const QString name = QStringLiteral("reader");
        int n = -1;
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            reader.setDatabaseName(path);
            if (reader.open()) {
                QSqlQuery q(reader);
                if (q.exec(QStringLiteral("select count(*) from t")) && q.next())
                    n = q.value(0).toInt();
            }
            reader.close();
        }
        QSqlDatabase::removeDatabase(name);
        return n;
    };
    {
        Database db{BString(path)};
        ASSERT_TRUE(db.isOpen());
        QSqlQuery q(db.handle());
        ASSERT_TRUE(db.exec(q, QStringLiteral("create table t (v INTEGER)"), true));
        db.transaction(false);
        EXPECT_TRUE(db.exec(q, QStringLiteral("insert into t values (1)"), true));
        db.transaction(false);
        EXPECT_TRUE(db.exec(q, QStringLiteral("insert into t values (2)"), true));
        EXPECT_TRUE(db.rollback());
        EXPECT_FALSE(db.exec(q, QStringLiteral("insert into t values (3)"), true));
        EXPECT_FALSE(db.exec(q, QStringLiteral("update t set v = 4"), true));
        EXPECT_FALSE(db.commit());
        EXPECT_EQ(db.depth(), 0);
        EXPECT_EQ(rowsInFile(), 0);
        db.transaction(false);
        EXPECT_TRUE(db.exec(q, QStringLiteral("insert into t values (5)"), true));
        EXPECT_TRUE(db.commit());
    }
    EXPECT_EQ(rowsInFile(), 1);
}

namespace {
// A file whose table t reads and whose table big ends in a page of garbage.
void writeDamagedFile(const QString& path)
{
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage-maker"));
        raw.setDatabaseName(path);
        ASSERT_TRUE(raw.open());
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec(QStringLiteral("create table t (v INTEGER)")));
        ASSERT_TRUE(q.exec(QStringLiteral("create table big (v BLOB)")));
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into big values (randomblob(3000))")));
        q.finish();
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage-maker"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray all = f.readAll();
    const int pageSize = (uchar(all.at(16)) << 8) | uchar(all.at(17));
    ASSERT_GE(all.size() / pageSize, 3);
    QRandomGenerator random(7);
    for (int i = all.size() - pageSize; i < all.size(); ++i)
        all[i] = char(random.bounded(256));
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(all), all.size());
}
} // namespace

// A statement that meets a damaged page ends the handle's work: the transaction it was part of is
// rolled back once, by the outermost commit (or at once when the level is the outermost), no
// ROLLBACK is sent where no transaction was begun, nothing runs after it, and every commit fails.
// The damage is named by the file and what SQLite's own check found in it.
TEST(StatementLayer, DamageMetInAnyLevelLosesItsTransactionOnceAndRunsNothingMore)
{
    testApp();
    const QString commit = QStringLiteral("COMMIT"), rollback = QStringLiteral("ROLLBACK");
    const QString read = QStringLiteral("select sum(length(v)) from big");
    // D the read that meets the damage, n a statement of no exclusive level (refused after it).
    const Script scripts[] = {
        {"in an exclusive level", "XSDC", {kBegin, kInsert, read, rollback}, {false}, 0},
        {"before the level wrote", "XDC", {kBegin, read, rollback}, {false}, 0},
        {"in an inner level", "TTSDCC", {kBegin, kInsert, read, rollback}, {false, false}, 0},
        {"in an inner exclusive level", "TXSDCC", {kBegin, kInsert, read, rollback}, {false, false}, 0},
        {"rolled back by hand", "XSDR", {kBegin, kInsert, read, rollback}, {}, 0},
        {"outside a level, then a level", "SDTnC", {kInsert, read}, {false}, 1},
        {"outside a level, then a statement", "SDn", {kInsert, read}, {}, 1},
        {"in a level that began nothing", "TDnC", {read}, {false}, 0},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    QString firstTold;
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        const QString path = dir.filePath(QStringLiteral("damaged%1.db").arg(QString::number(++n)));
        writeDamagedFile(path);
        Database db{BString(path)};
        ASSERT_TRUE(db.isOpen());
        QStringList trace;
        db.setTrace(&trace);
        const int activeBefore = DbManager::s_busy.activeCount();
        QList<bool> commits;
        QSqlQuery q(db.handle());
        for (const char* op = s.ops; *op; ++op) {
            switch (*op) {
            case 'T': db.transaction(false); break;
            case 'X': db.transaction(true); break;
            case 'S': EXPECT_TRUE(db.exec(q, kInsert, true)); break;
            case 'n': EXPECT_FALSE(db.exec(q, kInsert, false)); break;
            case 'D':
                EXPECT_FALSE(db.exec(q, read, false));
                EXPECT_TRUE(db.isDamaged());
                // Met inside a level, the damage loses that level's transaction as a failed write does.
                EXPECT_EQ(db.writeFailed(), db.depth() > 0);
                break;
            case 'C': commits.append(db.commit()); break;
            case 'R': EXPECT_TRUE(db.rollback()); break;
            case 'r': EXPECT_FALSE(db.rollback()); break;
            }
        }
        db.setTrace(nullptr);
        EXPECT_EQ(trace, s.trace);
        EXPECT_EQ(commits, s.commits);
        EXPECT_EQ(rows(db), s.rowsAfter);
        EXPECT_EQ(db.depth(), 0);
        EXPECT_FALSE(db.inExclusive());
        EXPECT_FALSE(db.writeFailed()) << "no level is open, so none holds a failed write";
        EXPECT_EQ(DbManager::s_busy.activeCount(), activeBefore);
        if (n == 1) {
            // The first damage of the process is the one told, with the file's own finding.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage-check"));
            raw.setDatabaseName(path);
            ASSERT_TRUE(raw.open());
            QSqlQuery check(raw);
            ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA quick_check(1)")) && check.next());
            QString finding;
            for (const QString& line : check.value(0).toString().split(QLatin1Char('\n')))
                if (finding.isEmpty() && !line.startsWith(QLatin1String("*** in database")) && !line.trimmed().isEmpty())
                    finding = line.simplified();
            check.finish();
            raw.close();
            ASSERT_FALSE(finding.isEmpty());
            ASSERT_NE(finding, QStringLiteral("ok"));
            EXPECT_EQ(Database::damage(), QStringLiteral("its file '%1' is damaged: %2").arg(path, finding));
            EXPECT_EQ(Database::lastWriteFailureText(), Database::damage());
            firstTold = Database::damage();
        }
    }
    EXPECT_EQ(Database::damage(), firstTold) << "the damages met after the first leave what is told as it was";
    EXPECT_EQ(Database::lastWriteFailureText(), firstTold);
    QSqlDatabase::removeDatabase(QStringLiteral("damage-check"));
}

// A damaged handle begins no transaction: an exclusive level, or a write in a level that has
// not begun, fails as the statement layer fails (a BError) without sending BEGIN, and the
// level's commit answers false.
TEST(StatementLayer, ADamagedHandleBeginsNoTransaction)
{
    testApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("damaged.db"));
    writeDamagedFile(path);
    Database db{BString(path)};
    ASSERT_TRUE(db.isOpen());
    QSqlQuery q(db.handle());
    EXPECT_FALSE(db.exec(q, QStringLiteral("select sum(length(v)) from big"), false));
    ASSERT_TRUE(db.isDamaged());
    QStringList trace;
    db.setTrace(&trace);
    EXPECT_THROW(db.transaction(true), BError);
    EXPECT_FALSE(db.inExclusive());
    EXPECT_FALSE(db.commit());
    EXPECT_EQ(db.depth(), 0);
    db.transaction(false);
    EXPECT_THROW(db.exec(q, kInsert, true), BError);
    EXPECT_FALSE(db.inExclusive());
    EXPECT_FALSE(db.commit());
    EXPECT_EQ(db.depth(), 0);
    db.setTrace(nullptr);
    EXPECT_EQ(trace, QStringList()) << "nothing was sent";
    EXPECT_EQ(rows(db), 0);
}

// What counts as damage: a file that is no database at all is named with SQLite's reason and
// stops the handle as a malformed page does; a statement's own error (a typo, a broken
// constraint) is no damage, and the handle keeps working.
TEST(StatementLayer, AFileThatIsNoDatabaseIsDamageAStatementsOwnErrorIsNot)
{
    testApp();
    // The first damage of the process is the one told (each test runs in a process of its own).
    const QString toldBefore = Database::damage();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        const QString path = dir.filePath(QStringLiteral("fine.db"));
        Database db{BString(path)};
        ASSERT_TRUE(db.isOpen());
        QSqlQuery q(db.handle());
        ASSERT_TRUE(db.exec(q, QStringLiteral("create table t (v INTEGER UNIQUE)"), true));
        ASSERT_TRUE(db.exec(q, kInsert, true));
        EXPECT_FALSE(db.exec(q, QStringLiteral("selct * from t"), false));
        EXPECT_FALSE(db.exec(q, kInsert, true)) << "the unique value again";
        db.transaction(false);
        EXPECT_FALSE(db.exec(q, QStringLiteral("insert into nowhere values (1)"), true));
        EXPECT_TRUE(db.commit());
        EXPECT_FALSE(db.isDamaged());
        EXPECT_TRUE(db.exec(q, QStringLiteral("insert into t values (2)"), true));
        EXPECT_EQ(rows(db), 2);
        EXPECT_EQ(Database::damage(), toldBefore);
    }
    const QString path = dir.filePath(QStringLiteral("notes.db"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(QByteArray(8192, 'n')), 8192);
    }
    Database db{BString(path)};
    ASSERT_TRUE(db.isOpen());
    EXPECT_TRUE(db.isDamaged()) << "the open's own settings of the file met it";
    QSqlQuery q(db.handle());
    EXPECT_FALSE(db.exec(q, QStringLiteral("select count(*) from sqlite_master"), false));
    EXPECT_TRUE(db.isDamaged());
    EXPECT_EQ(Database::damage(), toldBefore.isEmpty()
                                      ? QStringLiteral("its file '%1' is damaged: file is not a database").arg(path)
                                      : toldBefore);
    EXPECT_EQ(Database::lastWriteFailure(), 26);
    EXPECT_EQ(Database::lastWriteFailureText(), Database::damage());
    EXPECT_FALSE(db.exec(q, QStringLiteral("create table t (v)"), false)) << "nothing runs after it";
    EXPECT_FALSE(db.writeFailed()) << "damage outside a level fails no transaction's write";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(8192, 'n'));
}

// A handle with files attached names the one that holds the damage, not the first it checks:
// the catalogue's own file and a sound attached one are passed over for the damaged one after them.
TEST(StatementLayer, DamageInAnAttachedFileNamesThatFileNotTheSoundOnesBeforeIt)
{
    testApp();
    const QString toldBefore = Database::damage();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sound = dir.filePath(QStringLiteral("sound side.db"));
    const QString damaged = dir.filePath(QStringLiteral("damaged side.db"));
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sound-maker"));
        raw.setDatabaseName(sound);
        ASSERT_TRUE(raw.open());
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec(QStringLiteral("create table big (v BLOB)")));
        ASSERT_TRUE(q.exec(QStringLiteral("insert into big values (randomblob(3000))")));
        q.finish();
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sound-maker"));
    writeDamagedFile(damaged);
    QString finding;
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage-check"));
        raw.setDatabaseName(damaged);
        ASSERT_TRUE(raw.open());
        QSqlQuery check(raw);
        ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA quick_check(1)")) && check.next());
        for (const QString& line : check.value(0).toString().split(QLatin1Char('\n')))
            if (finding.isEmpty() && !line.startsWith(QLatin1String("*** in database")) && !line.trimmed().isEmpty())
                finding = line.simplified();
        check.finish();
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage-check"));
    ASSERT_FALSE(finding.isEmpty());
    ASSERT_NE(finding, QStringLiteral("ok"));

    const QString main = dir.filePath(QStringLiteral("catalogue.db"));
    Database db{BString(main)};
    ASSERT_TRUE(db.isOpen());
    QSqlQuery q(db.handle());
    ASSERT_TRUE(db.exec(q, QStringLiteral("create table t (v INTEGER)"), true));
    q.prepare(QStringLiteral("attach database ? as sound"));
    q.addBindValue(sound);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    q.prepare(QStringLiteral("attach database ? as side"));
    q.addBindValue(damaged);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    EXPECT_TRUE(db.exec(q, QStringLiteral("select count(*) from sound.big"), false));
    EXPECT_FALSE(db.exec(q, QStringLiteral("select sum(length(v)) from side.big"), false));
    EXPECT_TRUE(db.isDamaged());
    EXPECT_EQ(Database::damage(), toldBefore.isEmpty()
                                      ? QStringLiteral("its file '%1' is damaged: %2").arg(damaged, finding)
                                      : toldBefore);
}

// The one rule of a failure that is no answer, shared by every reader that keeps answers (the
// metadata path cache, the virtual container's listing): a catalogue held by another connection
// past the busy wait, or this connection not had in time from another thread. A statement the
// catalogue cannot run is its answer.
TEST(StatementLayer, AFailureIsHeldElsewhereOnlyWhenTheCatalogueWasHeld)
{
    testApp();
    QTemporaryDir dir;
    const DbIndex db = registerTestCatalogue(dir.path());
    {
        BSqlQuery q(db, false);
        ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from Info")));
        EXPECT_FALSE(q.heldElsewhere()) << "a statement that ran";
        EXPECT_FALSE(q.exec(QStringLiteral("select nothing from NoSuchTable")));
        EXPECT_FALSE(q.heldElsewhere()) << "a statement the catalogue cannot run";
    }
    {
        QSqlQuery own(DbManager::instance()->connection(db)->database()->handle());
        ASSERT_TRUE(own.exec(QStringLiteral("PRAGMA busy_timeout = 0")));
        {
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            holder.setDatabaseName(dir.path() + QStringLiteral("/base"));
            ASSERT_TRUE(holder.open());
            QSqlQuery hold(holder);
            ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            BSqlQuery q(db, false);
            EXPECT_FALSE(q.exec(QStringLiteral("select count(*) from Info")));
            EXPECT_TRUE(q.heldElsewhere()) << "another connection holds the file: "
                                           << q.lastError().text().toStdString();
            ASSERT_TRUE(hold.exec(QStringLiteral("ROLLBACK")));
            holder.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        ASSERT_TRUE(own.exec(QStringLiteral("PRAGMA busy_timeout = 5000")));
    }
    {
        const int before = SimpleDbConnection::s_acquireTimeoutMs.exchange(0);
        std::promise<void> held, done;
        std::thread holder([&] {
            BSqlQuery hold(db, true);
            held.set_value();
            done.get_future().wait();
        });
        held.get_future().wait();
        {
            BSqlQuery q(db, false);
            EXPECT_FALSE(q.exec(QStringLiteral("select count(*) from Info")));
            EXPECT_TRUE(q.heldElsewhere()) << "the connection was not had in time";
        }
        done.set_value();
        holder.join();
        SimpleDbConnection::s_acquireTimeoutMs.store(before);
    }
}
