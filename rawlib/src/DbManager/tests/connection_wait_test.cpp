// A thread that keeps a catalogue statement open while it waits for a task which needs the same
// catalogue: the task's statement waits for the connection only so long, then fails with a
// message, and the task ends with an error instead of both waiting for ever.
#include "../../../testsupport/ThreadState.h"
#include "Asset/AssetRequestor.h"
#include "Catalogue/AssetDB.h"
#include "DbManager/Database.h"
#include "DbManager/DbConnection.h"
#include "DbManager/DbManager.h"
#include "Tasks/TMMangler.h"

#include "../../Asset/tests/QtApp.h"
#include "../../Asset/tests/TestAssets.h"
#include "../../../testsupport/CatalogueSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

QStringList s_critical;
QtMessageHandler s_previous = nullptr;
void recordCritical(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtCriticalMsg)
        s_critical << text;
    else if (s_previous)
        s_previous(type, context, text);
}

struct ConnectionWait : ::testing::Test
{
    AnonAllocator alloc{nullptr, 1000, false, "ConnectionWait"};
    int savedTimeout = 0;
    void SetUp() override
    {
        testApp();
        ensureResources();
        savedTimeout = SimpleDbConnection::s_acquireTimeoutMs.load();
        SimpleDbConnection::s_acquireTimeoutMs.store(1500);
        s_critical.clear();
        s_previous = qInstallMessageHandler(recordCritical);
    }
    void TearDown() override
    {
        qInstallMessageHandler(s_previous);
        SimpleDbConnection::s_acquireTimeoutMs.store(savedTimeout);
        EXPECT_TRUE(assetsGone(alloc));
    }
};

} // namespace

TEST_F(ConnectionWait, ATaskNeedingTheConnectionThatItsWaiterHoldsFailsInsteadOfWaitingForEver)
{
    QTemporaryDir dir;
    const DbIndex db = registerTestCatalogue(dir.path());
    ASSERT_NE(db, 0u);
    std::atomic<bool> ended{false};
    std::atomic<bool> selected{false};
    std::atomic<pid_t> worker{0};
    AssetPtr<ValueAsset> task(new ValueAsset(&alloc));
    task->m_body = [&](ValueAsset& self) {
        worker = lmvtest::currentThreadId();
        BSqlQuery query(db, false);
        selected = query.exec(QStringLiteral("select count(*) from Version")) && query.next();
        self.m_error = selected ? 0 : 1;
        ended = true;
    };
    {
        BSqlQuery held(db, false);
        ASSERT_TRUE(held.exec(QStringLiteral("select 1")));
        TMMangler::instance()->run(task.get(), true);
        // Bounded here only to keep a failure from hanging the suite: without the connection's
        // own limit the task never ends while `held` lives.
        EXPECT_TRUE(waitFor([&] { return ended.load(); })) << "the task still waits for the connection";
    }
    ASSERT_TRUE(waitFor([&] { return ended.load(); }));
    EXPECT_FALSE(selected.load());
    EXPECT_TRUE(waitFor([&] { return task->waitList()->error() != 0; }));
    ASSERT_FALSE(s_critical.isEmpty());
    EXPECT_TRUE(s_critical.first().contains(QStringLiteral("connection was not free")))
        << s_critical.first().toStdString();

    // Once the holder let go, the same statement runs, and a failed wait left nothing held.
    std::atomic<bool> again{false};
    AssetPtr<ValueAsset> later(new ValueAsset(&alloc));
    later->m_body = [&](ValueAsset& self) {
        BSqlQuery query(db, false);
        again = query.exec(QStringLiteral("select count(*) from Version")) && query.next();
        self.m_error = again ? 0 : 1;
    };
    AutoUser user;
    EXPECT_EQ(later->waitBlock(user), 0);
    EXPECT_TRUE(again.load());
    BSqlQuery mine(db, true);
    EXPECT_TRUE(mine.exec(QStringLiteral("select 1")));
}

// A statement whose connection could not be had within the limit fails whatever is asked of it:
// a statement with or without values, through the connection or by itself, a level begun,
// committed or rolled back. Nothing of it reaches the catalogue, and the failed wait is told once.
TEST_F(ConnectionWait, AStatementRefusedItsConnectionFailsEveryStatementAndLevel)
{
    QTemporaryDir dir;
    const DbIndex db = registerTestCatalogue(dir.path());
    ASSERT_NE(db, 0u);
    SimpleDbConnection::s_acquireTimeoutMs.store(50);
    struct
    {
        bool database = true, plain = true, bound = true, direct = true, transaction = true, commit = true,
             rollback = true, levelCommit = true;
    } seen;
    {
        BSqlQuery held(db, false);
        std::thread other([&] {
            BSqlQuery q(db, true);
            seen.database = q.connection().database() != nullptr;
            seen.plain = AssetDB::run(q, QStringLiteral("insert into Info (key, value) values ('refused-plain', 'x')"));
            seen.bound = AssetDB::run(q, QStringLiteral("insert into Info (key, value) values (?, 'x')"),
                                      {QStringLiteral("refused-bound")});
            seen.direct = q.exec(QStringLiteral("insert into Info (key, value) values ('refused-direct', 'x')"));
            seen.transaction = q.connection().transaction(true);
            seen.commit = q.connection().commit();
            seen.rollback = q.connection().rollback();
            TransactionLevel level(q);
            seen.levelCommit = level.commit();
        });
        other.join();
    }
    EXPECT_FALSE(seen.database);
    EXPECT_FALSE(seen.plain);
    EXPECT_FALSE(seen.bound);
    EXPECT_FALSE(seen.direct);
    EXPECT_FALSE(seen.transaction);
    EXPECT_FALSE(seen.commit);
    EXPECT_FALSE(seen.rollback);
    EXPECT_FALSE(seen.levelCommit);
    EXPECT_EQ(s_critical.size(), 1) << "one wait failed";
    BSqlQuery check(db, false);
    ASSERT_TRUE(AssetDB::run(check, QStringLiteral("select count(*) from Info where key like 'refused-%'")) &&
                check.next());
    EXPECT_EQ(check.value(0).toInt(), 0);
}

// A short wait for a holder that lets go in time is no failure.
TEST_F(ConnectionWait, AHolderThatLetsGoInTimeOnlyDelaysTheStatement)
{
    QTemporaryDir dir;
    const DbIndex db = registerTestCatalogue(dir.path());
    ASSERT_NE(db, 0u);
    std::atomic<bool> selected{false};
    std::atomic<pid_t> worker{0};
    AssetPtr<ValueAsset> task(new ValueAsset(&alloc));
    task->m_body = [&](ValueAsset& self) {
        worker = lmvtest::currentThreadId();
        BSqlQuery query(db, false);
        selected = query.exec(QStringLiteral("select count(*) from Version")) && query.next();
        self.m_error = selected ? 0 : 1;
    };
    {
        BSqlQuery held(db, false);
        TMMangler::instance()->run(task.get(), true);
        // Until the task is seen asleep on the held connection, or has got past it.
        lmvtest::waitUntilWaiting(worker, [&] { return selected.load(); });
        EXPECT_FALSE(selected.load());
    }
    AutoUser user;
    EXPECT_EQ(task->waitBlock(user), 0);
    EXPECT_TRUE(selected.load());
    EXPECT_TRUE(s_critical.isEmpty());
}

// A connection that sleeps because others are busy is woken when a statement ends and lets its
// connection go, not left to sleep out its own limit (five seconds): a sleep that lasted that
// long was never woken.
TEST_F(ConnectionWait, AStatementThatEndsWakesTheSleepingConnections)
{
    QTemporaryDir dir;
    const DbIndex db = registerTestCatalogue(dir.path());
    ASSERT_NE(db, 0u);
    BSqlQueryBusyHandler& busy = DbManager::s_busy;
    ASSERT_EQ(busy.waitingCount(), 0);
    busy.active();
    busy.active();
    std::atomic<bool> done{false};
    bool woken = false;
    std::thread sleeper([&] {
        woken = busy.tryBlock();
        done = true;
    });
    while (busy.waitingCount() != 1 && !done)
        std::this_thread::yield();
    ASSERT_FALSE(done.load()) << "two others were active: it sleeps";
    {
        BSqlQuery statement(db, false);
    }
    sleeper.join();
    EXPECT_TRUE(woken) << "it slept out its limit: the end of the statement did not wake it";
    EXPECT_EQ(busy.waitingCount(), 0);
    busy.inactive();
    busy.inactive();
}

// A busy connection waits only while at least two others are active and not waiting
// themselves; otherwise it wakes the waiters and goes on, so two connections never both sleep
// on each other.
TEST(BusyHandler, AWaiterLeavesNoOtherActiveConnectionToWaitFor)
{
    BSqlQueryBusyHandler busy;
    busy.active();
    busy.active();
    std::atomic<bool> firstDone{false};
    std::thread first([&] {
        busy.tryBlock(); // two active, none waiting: it waits
        firstDone = true;
    });
    while (busy.waitingCount() != 1 && !firstDone)
        std::this_thread::yield();
    std::atomic<bool> secondDone{false};
    int mostWaiting = 0;
    std::thread second([&] {
        busy.tryBlock(); // two active, one of them waiting: it goes on and wakes the first
        secondDone = true;
    });
    while (!secondDone)
        mostWaiting = std::max(mostWaiting, busy.waitingCount());
    second.join();
    first.join();
    EXPECT_LE(mostWaiting, 1) << "the second connection waited too";
    EXPECT_EQ(busy.waitingCount(), 0);
    busy.inactive();
    busy.inactive();
    EXPECT_EQ(busy.activeCount(), 0);
}

// With fewer than two connections active and not waiting a busy one goes straight on; from two
// upwards it sleeps until it is woken.
TEST(BusyHandler, ABusyConnectionSleepsOnlyWhileTwoAreActive)
{
    for (int active = 0; active <= 3; ++active) {
        SCOPED_TRACE(testing::Message() << active << " active");
        BSqlQueryBusyHandler busy;
        for (int k = 0; k < active; ++k)
            busy.active();
        std::atomic<bool> done{false};
        std::thread waiter([&] {
            busy.tryBlock();
            done = true;
        });
        bool slept = false;
        while (!done && !slept)
            slept = busy.waitingCount() == 1;
        EXPECT_EQ(slept, active >= 2);
        if (slept) {
            EXPECT_FALSE(done.load());
            busy.wakeAll();
        }
        waiter.join();
        EXPECT_EQ(busy.waitingCount(), 0);
        for (int k = 0; k < active; ++k)
            busy.inactive();
    }
}
