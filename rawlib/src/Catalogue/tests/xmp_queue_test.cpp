// The sidecar export queues and their two managers. The writers run for real; the masters named
// here have no rows, so each writer fails at once, which ends it like any other.
#include "QueueFixture.h"

#include "Commands/CommandServices.h"
#include "Catalogue/XmpExportTable.h"
#include "Catalogue/XmpManager.h"
#include "Asset/AssetHub.h"
#include "Batch/WorkieHub.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Base for the queue tests. The two accessors return the tables held by the asset database itself,
// the same objects the managers work on, so a row added here is one a manager can grab. queue()
// gives one string per row, with the in-flight flag as its last part.
class XmpQueue : public Queues
{
protected:
    XmpExportTable& standard() { return assets->xmpExportTable; }
    XmpExportTable& own() { return assets->bXmpExportTable; }
    QStringList queue(const XmpExportTable& t) { return rows(QString(t.tableName())); }
    // Both ends are included: from 1 to 4 adds the ids 1, 2, 3 and 4 in one call.
    void addRange(XmpExportTable& t, DbIndex index, int from, int to, bool tmp = false)
    {
        QList<DbID> list;
        for (int i = from; i <= to; ++i)
            list << DbID(index, quint64(i));
        // ASSERT_TRUE returns only from this helper, so after a failed add the calling test still
        // runs on and its own checks fail too.
        ASSERT_TRUE(t.addMasters(list, tmp));
    }
};

TEST_F(XmpQueue, AMasterIsQueuedOncePerQueue)
{
    LogCapture log;
    EXPECT_TRUE(standard().addMaster(DbID(db, 3), false));
    EXPECT_TRUE(standard().addMaster(DbID(db, 3), true)) << "already queued counts as success";
    EXPECT_TRUE(own().addMaster(DbID(db, 3), false)) << "a master may be in both queues";
    // A mixed batch: 3 is queued already, 1 and 2 are new. The batch succeeds and leaves three
    // rows, not four. The expected list below is in id order although 3 went in first.
    EXPECT_TRUE(standard().addMasters({DbID(db, 1), DbID(db, 3), DbID(db, 2)}, false));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_EQ(queue(standard()), QStringList({row(db, 1, 0), row(db, 2, 0), row(db, 3, 0)}));
    EXPECT_EQ(queue(own()), QStringList{row(db, 3, 0)});
    EXPECT_EQ(standard().count(), 3);
    EXPECT_TRUE(standard().removeMaster(DbID(db, 2)));
    EXPECT_EQ(standard().count(), 2);
}

// SQLite gives a refusal by a trigger the code of a duplicate: only a master that has its row is
// queued, another refusal fails the add and is logged.
TEST_F(XmpQueue, ARefusalThatIsNoDuplicateIsNotTakenForOne)
{
    ASSERT_TRUE(standard().addMaster(DbID(db, 3), false));
    // The trigger refuses id 5 alone. In the batch below 5 stands between a duplicate and a new
    // master, so the test also shows that a refusal does not stop the masters after it from being
    // queued.
    rootSql("create trigger refuseFive before insert on XmpExport when new.id = 5 "
            "begin select raise(abort, 'refused here'); end");
    LogCapture log;
    QList<DbID> queued;
    EXPECT_FALSE(standard().addMasters({DbID(db, 3), DbID(db, 5), DbID(db, 6)}, false, &queued));
    // The out list names the masters that have a row after the call, not just the new ones: 3 is
    // in it although its row was there before, and 5 is missing.
    EXPECT_EQ(queued, (QList<DbID>{DbID(db, 3), DbID(db, 6)}));
    // Checked before the single add of 5 below, so the one line counted here comes from the batch.
    EXPECT_EQ(log.lines().filter("refused here").size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_FALSE(standard().addMaster(DbID(db, 5), false));
    EXPECT_TRUE(standard().addMaster(DbID(db, 3), false)) << "queued already";
    EXPECT_EQ(queue(standard()), QStringList({row(db, 3, 0), row(db, 6, 0)}));
    rootSql("drop trigger refuseFive");
}

// The count is of waiting and running rows alike; a queue whose table cannot be read holds
// nothing to wait for.
TEST_F(XmpQueue, TheCountIsOfTheRowsAndNothingForAQueueWithoutItsTable)
{
    EXPECT_EQ(standard().count(), 0) << "an empty queue";
    addRange(standard(), db, 1, 4);
    // Set by hand, as no grab runs in this test. The count stays 4: three rows waiting and one in
    // flight.
    rootSql("update XmpExport set inflight = 1 where id = 2");
    EXPECT_EQ(standard().count(), 4);
    EXPECT_EQ(own().count(), 0) << "the other queue is its own";
    // Constructed without initialize(), so there is no table by this name and the count falls back
    // to 0.
    XmpExportTable never("XmpExportNeverMade");
    EXPECT_EQ(never.count(), 0);
}

// A queue's table is made once; one that cannot be made (its name taken by an index) is refused,
// and the refused statement is logged with SQLite's reason, while a table that is made logs nothing.
QStringList* s_lines = nullptr;
// Qt takes a plain function as its message handler, which cannot capture a test's local list. The
// list is therefore reached through s_lines, and text that arrives while it is null is dropped.
void keepLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (s_lines)
        s_lines->append(text);
}

TEST_F(XmpQueue, ATableThatCannotBeMadeIsRefusedAndLoggedWithItsStatement)
{
    rootSql("create table XmpClashHolder (v INTEGER)");
    // Tables and indexes share one set of names in SQLite, and "if not exists" forgives only an
    // existing table or view. An index of the same name still makes the create statement fail.
    rootSql("create index XmpClash on XmpClashHolder(v)");
    QStringList lines;
    // The list is local to the test, so s_lines must be cleared before it goes. Nothing is
    // asserted until the old handler is back, since an early return would leave this one installed
    // with a dangling pointer; the results are kept in variables instead.
    s_lines = &lines;
    const QtMessageHandler before = qInstallMessageHandler(keepLine);
    XmpExportTable made("XmpMadeHere");
    const bool madeOk = made.initialize();
    // A copy taken between the two calls, so that lines logged for the first table can be told
    // from those of the second.
    const QStringList afterMade = lines;
    XmpExportTable clash("XmpClash");
    const bool clashOk = clash.initialize();
    qInstallMessageHandler(before);
    s_lines = nullptr;

    EXPECT_TRUE(madeOk);
    EXPECT_TRUE(afterMade.filter(QStringLiteral("ERROR")).isEmpty()) << afterMade.join('|').toStdString();
    EXPECT_EQ(made.count(), 0) << "the made table is there to count";
    EXPECT_FALSE(clashOk);
    const QStringList errors = lines.filter(QStringLiteral("ERROR: "));
    ASSERT_EQ(errors.size(), 1) << lines.join('|').toStdString();
    EXPECT_TRUE(errors.first().contains(QStringLiteral("create table if not exists XmpClash("))) << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains(QStringLiteral("already an index named XmpClash"))) << errors.first().toStdString();
    rootSql("drop table XmpMadeHere");
    // Dropping the table takes its index XmpClash with it.
    rootSql("drop table XmpClashHolder");
}

TEST_F(XmpQueue, GrabsSkipClosedCataloguesAndKeepTheCache)
{
    addRange(standard(), closed, 1, 2);
    addRange(standard(), cache, 3, 3, true);
    rootSql("update XmpExport set inflight = 1 where id = 2");
    // The grab passes over the closed catalogue's rows 1 and 2 and deletes them, then marks the
    // cache's row 3 as in flight and returns it.
    EXPECT_EQ(standard().grabNextMaster(), DbID(cache, 3));
    EXPECT_EQ(queue(standard()), QStringList{row(cache, 3, 1)}) << "the closed catalogue's rows went, in flight too";
    // Row 3 is still in the table but in flight, so there is nothing left to hand out and the null
    // id comes back.
    EXPECT_EQ(standard().grabNextMaster(), DbID());

    addRange(standard(), db, 4, 5);
    // Rows 4 and 5 are waiting and go; row 3 is in flight and is left for its writer.
    EXPECT_TRUE(standard().removeAll());
    EXPECT_EQ(queue(standard()), QStringList{row(cache, 3, 1)}) << "the writer's row stays";

    addRange(standard(), db, 6, 6);
    // Unlike removeAll(), this also takes a row in flight: row 3 was added as temporary and goes,
    // row 6 was not and stays.
    standard().cleanUp(true);
    EXPECT_EQ(queue(standard()), QStringList{row(db, 6, 0)}) << "temporary rows go, the rest waits again";
    standard().cleanUp(false);
    EXPECT_TRUE(queue(standard()).isEmpty());
}

TEST_F(XmpQueue, TheRebuildKeepsTheRows)
{
    addRange(own(), db, 1, 2);
    BSqlQuery q(DbManager::instance()->rootConnection(), true);
    q.connection().transaction(true);
    EXPECT_TRUE(own().upgrade(1, 0, q));
    EXPECT_TRUE(own().upgrade(7, 0, q));
    q.connection().commit();
    EXPECT_EQ(queue(own()), QStringList({row(db, 1, 0), row(db, 2, 0)}));
    // Adding 1 again succeeds without a second row, so the one-row-per-master rule is still in
    // force after the rebuild.
    EXPECT_TRUE(own().addMaster(DbID(db, 1), false));
    EXPECT_EQ(own().count(), 2);
}

// The first upgrade step brings a queue of the oldest form (no one-row-per-master rule) to the
// current one with its rows; the other steps leave the table as it is.
TEST_F(XmpQueue, TheFirstStepRebuildsAnOldQueueWithItsRows)
{
    const QString name = QString(own().tableName());
    // Reads the create statement SQLite keeps for the table, or an empty string if there is no
    // such table. Comparing this text shows whether a step rebuilt the table, which the rows alone
    // would not tell.
    auto tableSql = [&] {
        BSqlQuery q(DbManager::instance()->rootConnection(), false);
        return AssetDB::run(q, QStringLiteral("select sql from sqlite_master where type = 'table' and name = ?"), {name}) &&
                       q.next()
                   ? q.value(0).toString()
                   : QString();
    };
    rootSql(QStringLiteral("DROP TABLE %1").arg(name));
    rootSql(QStringLiteral("CREATE TABLE %1(db TEXT, id INTEGER, tmp INTEGER, inflight INTEGER)").arg(name));
    // The db column holds the catalogue's guid as text, so rows inserted by hand need the real
    // guid to match what row(db, ...) expects.
    const QString guid = DbManager::instance()->guid(db).toString();
    for (int id : {1, 2})
        rootSql(QStringLiteral("INSERT INTO %1 (db, id, tmp, inflight) values (?, ?, 0, 0)").arg(name), {guid, id});
    const QString old = tableSql();
    // Makes sure the test starts without the rule; otherwise the check for UNIQUE at the end would
    // pass with no rebuild at all.
    ASSERT_FALSE(old.contains(QLatin1String("UNIQUE")));
    {
        BSqlQuery q(DbManager::instance()->rootConnection(), true);
        q.connection().transaction(true);
        for (unsigned step : {0u, 2u, 7u})
            EXPECT_TRUE(own().upgrade(step, 0, q)) << step;
        q.connection().commit();
    }
    EXPECT_EQ(tableSql(), old) << "only the first step rebuilds";
    {
        BSqlQuery q(DbManager::instance()->rootConnection(), true);
        q.connection().transaction(true);
        EXPECT_TRUE(own().upgrade(1, 0, q));
        q.connection().commit();
    }
    EXPECT_TRUE(tableSql().contains(QLatin1String("UNIQUE"))) << tableSql().toStdString();
    EXPECT_EQ(queue(own()), QStringList({row(db, 1, 0), row(db, 2, 0)}));
    // Row 2 came in through the copy, not through addMaster(), so this shows that the rule covers
    // the copied rows as well.
    EXPECT_TRUE(own().addMaster(DbID(db, 2), false));
    EXPECT_EQ(own().count(), 2) << "a master queued already is not queued twice";
}

// Any statement of the rebuild that fails makes the step fail, wherever it stands, so that the
// schema update rolls back rather than leave a queue without its rows or its rule.
TEST_F(XmpQueue, TheFirstStepFailsWhenAnyOfItsStatementsFails)
{
    // A name of its own and no initialize(): the only tables it has are those each case sets up,
    // and the real queues are not touched.
    XmpExportTable probe("XmpUpgradeProbe");
    const QString name = QString(probe.tableName());
    auto upgrade = [&] {
        BSqlQuery q(DbManager::instance()->rootConnection(), true);
        q.connection().transaction(true);
        const bool ok = probe.upgrade(1, 0, q);
        // Rolled back even after a success. SQLite undoes table changes with the transaction, so
        // each case leaves just what its setup made.
        q.connection().rollback();
        return ok;
    };
    auto drop = [&] {
        rootSql(QStringLiteral("DROP TABLE IF EXISTS %1").arg(name));
        rootSql(QStringLiteral("DROP TABLE IF EXISTS %1_old").arg(name));
    };
    // Each setup stops the rebuild at a chosen statement. In the third case the rename goes
    // through, and the copy then fails because it reads a column the table lacks. %1 is replaced
    // by the probe's name.
    const struct {
        const char* what;
        QStringList setup;
    } cases[] = {
        {"no table: the rename fails", {}},
        {"a table already under the _old name: the rename fails",
         {"CREATE TABLE %1(db TEXT, id INTEGER, tmp INTEGER, inflight INTEGER)",
          "CREATE TABLE %1_old(db TEXT, id INTEGER, tmp INTEGER, inflight INTEGER)"}},
        {"an old table without the inflight column: the copy fails",
         {"CREATE TABLE %1(db TEXT, id INTEGER, tmp INTEGER)", "INSERT INTO %1 values ('g', 1, 0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drop();
        for (const QString& sql : c.setup)
            rootSql(sql.arg(name));
        LogCapture log;
        EXPECT_FALSE(upgrade());
    }
    drop();
    rootSql(QStringLiteral("CREATE TABLE %1(db TEXT, id INTEGER, tmp INTEGER, inflight INTEGER)").arg(name));
    // The counter-check: with all four columns and no _old table the same helper succeeds, so the
    // failures above come from their setups.
    EXPECT_TRUE(upgrade()) << "the old shape itself upgrades";
    drop();
}

class XmpManagers : public XmpQueue
{
protected:
    // The managers outlive a test, and a writer may still be running when its body ends. Both must
    // be idle, with a null id as the master being written, before the base class takes down what
    // the writers use.
    void TearDown() override
    {
        for (XmpManager* m : {XmpManager::instanceStandard(), XmpManager::instanceDorrin()})
            spinUntil([m] { return m->writing() == DbID(); });
        XmpQueue::TearDown();
    }
    // Counts the rows whose last part is 1. The pattern is tied to the end of the string, so a
    // waiting row of master 1, which ends in ":0", is not counted.
    int inflight(const XmpExportTable& t) { return queue(t).filter(QRegularExpression(":1$")).size(); }
};

TEST_F(XmpManagers, TheTwoManagers)
{
    XmpManager* s = XmpManager::instanceStandard();
    XmpManager* d = XmpManager::instanceDorrin();
    EXPECT_FALSE(s->ownFormat());
    EXPECT_TRUE(d->ownFormat());
    EXPECT_EQ(s->table(), &standard());
    EXPECT_EQ(d->table(), &own());
    EXPECT_EQ(s->name(), "Export XMP");
    EXPECT_EQ(d->name(), "Save Settings");
    EXPECT_TRUE(s->description().isEmpty());
    EXPECT_TRUE(s->isCancelable());
    EXPECT_FALSE(d->isCancelable());
    EXPECT_FALSE(s->isPausable());
    EXPECT_FALSE(s->isPaused());

    // The table is empty here, so the notice finds nothing to grab and the manager stays idle and
    // complete.
    s->itemAdded();
    EXPECT_EQ(s->writing(), DbID()) << "an empty queue starts no writer";
    EXPECT_TRUE(s->isIdle());
    EXPECT_TRUE(s->isComplete());
}

TEST_F(XmpManagers, OneWriterAtATimeAndEveryRowGoes)
{
    XmpManager* d = XmpManager::instanceDorrin();
    addRange(own(), db, 1, 6);
    // Rows put straight into the table are taken up on this notice.
    d->itemAdded();
    EXPECT_NE(d->writing(), DbID());
    // Still 6 with a writer running: the row being written counts as remaining until its writer
    // ends.
    EXPECT_EQ(d->remaining(), 6);
    int most = 0;
    EXPECT_TRUE(spinUntil(
        [&] {
            // Sampled at each poll. Expecting exactly 1 asks for two things: a running row was
            // seen at least once, and two were not seen together.
            most = std::max(most, inflight(own()));
            return own().count() == 0;
        }));
    EXPECT_EQ(most, 1);
    // The table can be empty before the manager has let go of the last master, so the totals are
    // read only after this second wait.
    EXPECT_TRUE(spinUntil([d] { return d->writing() == DbID(); }));
    EXPECT_EQ(d->completed(), 6);
    EXPECT_EQ(d->remaining(), 0);
    EXPECT_TRUE(d->isComplete());

    d->cancel();
    EXPECT_FALSE(d->isCancelled()) << "the own-format manager cannot be cancelled";
    addRange(own(), db, 7, 7);
    d->itemAdded();
    // The finished run's 6 are not carried over: a notice after a completed run starts the count
    // at 0.
    EXPECT_EQ(d->completed(), 0) << "a new run";
    EXPECT_TRUE(spinUntil([&] { return own().count() == 0; }));
}

namespace {
// The work states a job posts to the progress panel, as they pass the hub.
struct PostedStates : QObject
{
    // As an event filter on the hub it sees each event before the hub does, for as long as this
    // object lives.
    explicit PostedStates(int job) : m_job(job) { AssetHub::instance()->installEventFilter(this); }
    ~PostedStates() override { AssetHub::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The type is tested first because the static_cast is valid only for an EnvelopeEvent.
        // Other notifications, and the states of other jobs, are then passed by.
        if (e->type() == QEvent::Type(EnvelopeEvent::kType))
            if (auto* s = dynamic_cast<NotifyWorkStatusChanged*>(static_cast<EnvelopeEvent*>(e)->notification()))
                if (s->status().id == m_job)
                    states << s->status();
        // False lets the event go on to the hub, so listening does not change what is delivered.
        return false;
    }
    QList<WorkStatus> states;
    int m_job;
};
} // namespace

// The progress panel hears of a run as it goes: the queue's count when it changes, and at its end
// nothing left, every row done and the run complete.
TEST_F(XmpManagers, TheProgressOfARunIsPostedAsItGoes)
{
    XmpManager* d = XmpManager::instanceDorrin();
    // The manager is shared between tests, so the run must start from rest for its first posted
    // state to be its own.
    ASSERT_TRUE(spinUntil([d] { return d->writing() == DbID() && d->remaining() == 0; }));
    PostedStates posted(d->id());
    addRange(own(), db, 1, 4);
    d->itemAdded();
    ASSERT_TRUE(spinUntil([&] { return own().count() == 0 && d->writing() == DbID(); }));
    // The states travel as events, so the last one may still be waiting after the writer has
    // ended. Events are processed until a state with nothing remaining has arrived.
    ASSERT_TRUE(spinUntil(
        [&] {
            QCoreApplication::processEvents();
            return !posted.states.isEmpty() && posted.states.last().remaining == 0;
        }));
    EXPECT_EQ(posted.states.first().remaining, 4);
    // The run's size is what is left and what is done together, from its start to its end.
    for (const WorkStatus& s : posted.states)
        EXPECT_EQ(s.totalJobs, s.remaining + s.completed);
    const WorkStatus& last = posted.states.last();
    EXPECT_EQ(last.completed, 4);
    EXPECT_EQ(last.totalJobs, 4);
    EXPECT_EQ(d->totalJobs(), 4);
    EXPECT_TRUE(last.isComplete);
    EXPECT_EQ(last.name, "Save Settings");
}

TEST_F(XmpManagers, CancellingTheStandardManager)
{
    XmpManager* s = XmpManager::instanceStandard();
    addRange(standard(), db, 1, 5);
    s->itemAdded();
    // Read before the cancel, so that the one row expected to survive it can be named without
    // assuming which master was grabbed first.
    const DbID running = s->writing();
    ASSERT_NE(running, DbID());
    // Of the five rows the four waiting ones are deleted at once; the row in flight stays until
    // its writer ends.
    s->cancel();
    EXPECT_TRUE(s->isCancelled());
    EXPECT_EQ(queue(standard()), QStringList{row(db, running.id, 1)}) << "the waiting rows are gone at once";
    EXPECT_TRUE(spinUntil([&] { return standard().count() == 0; })) << "the running writer finishes";
    EXPECT_TRUE(spinUntil([s] { return s->remaining() == 0; }));
    EXPECT_TRUE(s->isCancelled()) << "until the next notice";
    // The queue is empty by now, yet the notice alone clears the cancelled state.
    s->itemAdded();
    EXPECT_FALSE(s->isCancelled());
}

TEST_F(XmpManagers, TheCommandsQueueTheLibrarysOwnSidecars)
{
    // With true the masters go to the library's own queue and the standard one stays empty. They
    // come from two catalogues, the cache and db, and share that queue.
    CommandServices::queueXmpMasters({DbID(cache, 1), DbID(db, 2)}, true);
    EXPECT_EQ(own().count(), 2);
    EXPECT_EQ(standard().count(), 0);
    // Queueing and waking are separate calls; both rows are counted above before the writer is
    // woken to drain them.
    CommandServices::wakeXmpWriter();
    EXPECT_TRUE(spinUntil([&] { return own().count() == 0; }));
}

} // namespace
