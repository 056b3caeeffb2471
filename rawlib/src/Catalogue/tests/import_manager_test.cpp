// The import manager over a catalogue on disk: importers started per queued job with the limit
// on temporary jobs, the top job's priority, cancelling, claimed jobs, and each job deleted with
// its file rows once its importer completes.
#include "Catalogue/ImportManager.h"

#include "Asset/AssetHub.h"
#include "DbManager/Database.h"
#include "Tasks/TMMangler.h"

#include "../../Asset/tests/ImportJobFixture.h"

#include <algorithm>

using namespace importfixture;

namespace {

// Fixture for the tests below. They put rows in the import job table and watch through runningJobs
// and the table itself what the manager makes of them. The asset hub is the task monitor for as
// long as a test lasts.
class Manager : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        container = containerFor(library, db);
        ASSERT_NE(container, 0u);
    }
    void TearDown() override
    {
        // Importers can still be at work when a test body ends, so they are waited for before the
        // monitor is taken away and the base fixture tears down. The result is not checked: a wait
        // that gives up does not fail the test.
        spinUntil([] { return ImportManager::instance()->runningJobs().isEmpty(); });
        TMMangler::instance()->setMonitor(nullptr);
        ImportJob::TearDown();
    }
    // Only adds the row; nothing runs until the manager is told of it, by the insert's own notice
    // or by doJobAdded. An empty from keeps the import path that settings() gave.
    QUuid job(bool tmp, const QString& from = QString())
    {
        ImportSettings s = settings(1, container);
        if (!from.isEmpty())
            s.importPath = from;
        ImportJobTable::ImportJob row;
        // The row names its catalogue by GUID, not by the index that db holds.
        row.db = DbManager::instance()->spec(db).guid;
        row.tmp = tmp;
        row.data = BString(s.toString());
        return assets->importJobTable.createJob(row, QUuid::createUuid()).uid;
    }
    // A job that has been deleted is recognised by the lookup answering with a different uid from
    // the one asked for.
    bool queued(const QUuid& uid) { return assets->importJobTable.job(uid).uid == uid; }
    // A failed query gives -1, so a check for 0 rows cannot pass because the query went wrong.
    int fileRows(const QUuid& uid)
    {
        BSqlQuery q(db, false);
        if (!AssetDB::run(q, "select count(*) from ImportMaster where jobUid = ?", {uid.toString()}) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    // Done means that the row has left the table. It says nothing of whether the import succeeded,
    // and an empty list counts as done.
    bool allDone(const QList<QUuid>& uids)
    {
        return std::none_of(uids.begin(), uids.end(), [this](const QUuid& u) { return queued(u); });
    }
    unsigned long long container = 0;
};

// Runs first in this program: nothing has called init yet.
TEST_F(Manager, BeforeInitNothingRuns)
{
    ImportManager* m = ImportManager::instance();
    const QUuid uid = job(false);
    // Lets the notice of the insert arrive, so that the empty list below means the manager
    // declined the job, not that it had yet to hear of it.
    QCoreApplication::processEvents();
    spinFor(50);
    EXPECT_TRUE(m->runningJobs().isEmpty());
    EXPECT_TRUE(queued(uid));
    m->setTopJob(uid);
    EXPECT_EQ(m->topJob(), uid) << "only recorded";
    m->cancelJob(uid);
    EXPECT_TRUE(queued(uid)) << "no importer to cancel: the job stays";

    startedImportManager();
    EXPECT_EQ(m->basePriority(), ImportManager::kBasePriority);
    EXPECT_TRUE(spinUntil([&] { return !queued(uid); })) << "init starts the jobs left in the table";
}

TEST_F(Manager, CastsByName)
{
    ImportManager* m = ImportManager::instance();
    EXPECT_STREQ(m->metaObject()->className(), "ImportManager");
    EXPECT_EQ(m->qt_metacast("ImportManager"), static_cast<void*>(m));
    // The expected pointer is cast to the base first: with several bases, the AssetRequestor part
    // may lie at another address than the object itself.
    EXPECT_EQ(m->qt_metacast("AssetRequestor"), static_cast<void*>(static_cast<AssetRequestor*>(m)));
}

TEST_F(Manager, AtMostTwoTemporaryJobsAtATime)
{
    ImportManager* m = startedImportManager();
    const QList<QUuid> temporary = {job(true), job(true), job(true)};
    // An ordinary job does not count towards the limit: of the three temporary jobs two start, and
    // with this one that makes 3 running.
    const QUuid ordinary = job(false);
    // The notifications of the inserts are still queued: this call starts the jobs.
    m->doJobAdded();
    QList<QUuid> running = m->runningJobs();
    EXPECT_EQ(running.size(), 3);
    EXPECT_TRUE(running.contains(ordinary));
    EXPECT_EQ(int(std::count_if(temporary.begin(), temporary.end(), [&](const QUuid& u) { return running.contains(u); })),
              ImportManager::kMaxTemporaryJobs);
    const QUuid held = *std::find_if(temporary.begin(), temporary.end(), [&](const QUuid& u) { return !running.contains(u); });
    m->doJobAdded();
    EXPECT_EQ(m->runningJobs(), running) << "a second notice starts nothing new";

    // The condition doubles as a sampler: each poll notes how many temporary jobs run at that
    // moment, so the limit is also watched while the held job takes over a free place.
    int most = 0;
    const bool done = spinUntil(
        [&] {
            const QList<QUuid> now = m->runningJobs();
            most = std::max(most, int(std::count_if(temporary.begin(), temporary.end(),
                                                    [&](const QUuid& u) { return now.contains(u); })));
            return allDone(temporary + QList<QUuid>{ordinary});
        });
    EXPECT_TRUE(done);
    EXPECT_EQ(most, 2);
    EXPECT_FALSE(queued(held)) << "the third ran once one of the first two completed";
}

TEST_F(Manager, OrdinaryJobsAllStartAtOnce)
{
    ImportManager* m = startedImportManager();
    // Five is well above the limit of two for temporary jobs, so a limit wrongly applied to
    // ordinary ones would show.
    QList<QUuid> uids;
    for (int i = 0; i < 5; ++i)
        uids << job(false);
    m->doJobAdded();
    for (const QUuid& u : uids)
        EXPECT_TRUE(m->runningJobs().contains(u));
    EXPECT_TRUE(spinUntil([&] { return allDone(uids); }));
}

TEST_F(Manager, TheTopJobRunsAheadAt1000)
{
    ImportManager* m = startedImportManager();
    const QUuid first = job(false), second = job(false);
    // Set before the job starts, so the priority has to be given at the start and not by a later
    // change to a running importer.
    m->setTopJob(second);
    m->doJobAdded();
    EXPECT_EQ(m->jobPriority(second), ImportManager::kTopJobPriority) << "started at 1000";
    EXPECT_EQ(m->jobPriority(first), 0);
    m->setTopJob(second);
    EXPECT_EQ(m->jobPriority(second), ImportManager::kTopJobPriority) << "the same top job again";
    // Moves the priority between two running jobs: first goes from 0 to 1000, second from 1000
    // back to 0.
    m->setTopJob(first);
    EXPECT_EQ(m->jobPriority(first), ImportManager::kTopJobPriority);
    EXPECT_EQ(m->jobPriority(second), 0) << "the previous top job drops back";
    EXPECT_EQ(m->topJob(), first);
    EXPECT_TRUE(spinUntil([&] { return allDone({first, second}); }));
    EXPECT_EQ(m->topJob(), first) << "stays set after its job completed";
}

TEST_F(Manager, CompletedAndCancelledJobsGoWithTheirFileRows)
{
    ImportManager* m = startedImportManager();
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(writeJpeg(QString("%1/big/p%2.jpg").arg(source).arg(i), "Acme", "X", 1, "2021:01:01 00:00:00", i));
    const QUuid done = job(false, source + "/big");
    const QUuid cancelled = job(false, source + "/big");
    m->doJobAdded();
    // Must follow doJobAdded: without an importer cancelJob leaves the job in the table, and the
    // wait below would not end well.
    m->cancelJob(cancelled);
    EXPECT_TRUE(spinUntil([&] { return allDone({done, cancelled}); }));
    EXPECT_EQ(fileRows(done), 0);
    EXPECT_EQ(fileRows(cancelled), 0) << "a cancelled job ends like any other";
    EXPECT_TRUE(m->runningJobs().isEmpty());
}

// A job stopped because the catalogue could not be written is reported with its reason for the
// window to show, keeps its rows for the next start, and is not run again meanwhile (each run
// would fail the same way).
TEST_F(Manager, AJobStoppedByAFailedCommitIsReportedAndKept)
{
    ImportManager* m = startedImportManager();
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(writeJpeg(QString("%1/full/p%2.jpg").arg(source).arg(i), "Acme", "X", 1, "2021:01:01 00:00:00", i));
    struct Report {
        QUuid uid;
        int error;
        QString text;
    };
    QList<Report> reports;
    const QMetaObject::Connection seen = QObject::connect(
        m, &ImportManager::jobFailed, m, [&](QUuid uid, int error, QString text) { reports.append({uid, error, text}); },
        Qt::QueuedConnection);
    const QUuid uid = job(false, source + "/full");
    // With 8 the job gets far enough to write file rows before it is stopped; the check of
    // fileRows near the end needs them.
    Database::failCommitsAfter(8);
    m->doJobAdded();
    const bool reported = spinUntil([&] { return !reports.isEmpty(); });
    // The first run must have left the list before the manager is notified again, or it would be
    // taken for a second run below.
    EXPECT_TRUE(spinUntil([&] { return !m->runningJobs().contains(uid); }));
    // The disk is still full when another job is queued.
    Database::failCommitsAfter(0);
    m->doJobAdded();
    spinFor(500);
    // A second run could have failed and gone before this look, so the number of reports is
    // checked as well.
    const bool runAgain = m->runningJobs().contains(uid);
    // Undone before the first ASSERT, which leaves the test when it fails: the commit setting is
    // static and would carry over to later tests, and the connected lambda refers to locals of
    // this one while the manager lives on.
    Database::failCommitsAfter(-1);
    QObject::disconnect(seen);
    ASSERT_TRUE(reported);
    ASSERT_EQ(reports.size(), 1) << "run again in the same session";
    EXPECT_FALSE(runAgain);
    EXPECT_EQ(reports[0].uid, uid);
    EXPECT_EQ(reports[0].error, int(FolderImportAsset::CatalogueNotWritten));
    EXPECT_TRUE(reports[0].text.contains("the disk is full")) << reports[0].text.toStdString();
    EXPECT_TRUE(queued(uid));
    EXPECT_GT(fileRows(uid), 0);
    // The manager keeps a failed job, so the test clears it away itself, the file rows before the
    // job they belong to.
    assets->importMasterTable.removeMasters(uid);
    assets->importJobTable.removeJob(assets->importJobTable.job(uid));
}

TEST_F(Manager, AClaimedJobIsLeftToItsCreator)
{
    ImportManager* m = startedImportManager();
    const QUuid uid = QUuid::createUuid();
    // The uid is chosen by the creator so that the claim can stand before the row exists. Claimed
    // after createJob, the job could be started by a notice that came in between.
    m->claimJob(uid);
    ImportJobTable::ImportJob row;
    row.db = DbManager::instance()->spec(db).guid;
    row.tmp = true;
    row.data = BString(settings(1, container).toString());
    assets->importJobTable.createJob(row, uid);
    m->doJobAdded();
    spinFor(100);
    EXPECT_FALSE(m->runningJobs().contains(uid));
    EXPECT_TRUE(queued(uid)) << "not imported a second time";
    // The creator runs it, deletes it and lets go.
    EXPECT_EQ(runJob(uid), 0);
    assets->importMasterTable.removeMasters(uid);
    assets->importJobTable.removeJob(assets->importJobTable.job(uid));
    // Released only once the row is gone: a job still in the table would no longer be held back,
    // and the next notice could start it.
    m->releaseJob(uid);
    m->doJobAdded();
    EXPECT_TRUE(m->runningJobs().isEmpty());
}

} // namespace
