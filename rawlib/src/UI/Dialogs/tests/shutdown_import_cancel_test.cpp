// The shutdown wait over a catalogue on disk: the imports the import manager runs are cancelled
// and go with their file rows; a job its creator claimed is left to it.
#include "UI/Dialogs/WaitForShutDownDialog.h"
#include "../../Kit/tests/UiDrain.h"

#include "Asset/AssetHub.h"
#include "Catalogue/ImportManager.h"
#include "Tasks/TMMangler.h"

#include "../../../Asset/tests/ImportJobFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <algorithm>

using namespace importfixture;

namespace {

class ShutdownImports : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        container = containerFor(library, db);
        ASSERT_NE(container, 0u);
        WaitForShutDownDialog::s_pollMs = 1;
        WaitForShutDownDialog::s_haltAll = [] { return true; };
    }
    void TearDown() override
    {
        spinUntil([] { return ImportManager::instance()->runningJobs().isEmpty(); });
        WaitForShutDownDialog::s_pollMs = WaitForShutDownDialog::kPollMs;
        TMMangler::instance()->setMonitor(nullptr);
        ImportJob::TearDown();
    }
    ImportJobTable::ImportJob row(bool tmp, const QString& from)
    {
        ImportSettings s = settings(1, container);
        s.importPath = from;
        ImportJobTable::ImportJob job;
        job.db = DbManager::instance()->spec(db).guid;
        job.tmp = tmp;
        job.data = BString(s.toString());
        return job;
    }
    QUuid job(bool tmp, const QString& from) { return assets->importJobTable.createJob(row(tmp, from), QUuid::createUuid()).uid; }
    bool queued(const QUuid& uid) { return assets->importJobTable.job(uid).uid == uid; }
    int fileRows(const QUuid& uid)
    {
        BSqlQuery q(db, false);
        if (!AssetDB::run(q, "select count(*) from ImportMaster where jobUid = ?", {uid.toString()}) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    void shutDown()
    {
        WaitForShutDownDialog dialog(nullptr, nullptr, false, Qt::WindowFlags());
        dialog.exec();
    }
    unsigned long long container = 0;
};

TEST_F(ShutdownImports, RunningImportsAreCancelledAndGoWithTheirFileRows)
{
    ImportManager* m = startedImportManager();
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(writeJpeg(QString("%1/big/p%2.jpg").arg(source).arg(i), "Acme", "X", 1, "2021:01:01 00:00:00", i));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(writeJpeg(QString("%1/late/q%2.jpg").arg(source).arg(i), "Acme", "X", 1, "2021:01:01 00:00:00", i));
    AssetPtr<ContainerAsset> target(assets->getAsset(DbID(db, container), "", false));
    ASSERT_FALSE(target.isNull());
    QList<QUuid> jobs;
    {
        // Held, the library folder keeps every importer short of its scan until the wait has begun,
        // so each one meets its cancel before it copies a file.
        QMutexLocker hold(target->dataLock());
        // An ordinary job and three temporary ones: the last waits for a temporary slot, so it has
        // no importer to cancel when the wait begins.
        jobs = {job(false, source + "/big"), job(true, source + "/big"), job(true, source + "/big"),
                job(true, source + "/late")};
        m->doJobAdded();
        ASSERT_EQ(m->runningJobs().size(), 3);
        shutDown();
    }
    EXPECT_TRUE(spinUntil([&] { return std::none_of(jobs.begin(), jobs.end(), [&](const QUuid& u) { return queued(u); }); }));
    EXPECT_TRUE(spinUntil([&] { return m->runningJobs().isEmpty(); }));
    for (const QUuid& uid : jobs)
        EXPECT_EQ(fileRows(uid), 0) << "a cancelled job's file rows go with it";
    EXPECT_EQ(QDir(library + "/big").entryList(QDir::Files).size(), 0) << "the running imports copied nothing";
    // Started once a slot freed, after the wait began: it runs as any queued job does.
    EXPECT_EQ(QDir(library + "/late").entryList(QDir::Files).size(), 2);
}

TEST_F(ShutdownImports, AClaimedJobIsLeftToItsCreator)
{
    ImportManager* m = startedImportManager();
    const QUuid uid = QUuid::createUuid();
    m->claimJob(uid);
    assets->importJobTable.createJob(row(true, source), uid);
    m->doJobAdded();
    ASSERT_FALSE(m->runningJobs().contains(uid));
    shutDown();
    // Everything the shutdown posted delivered and its tasks done: nothing can cancel it later.
    drainUi();
    EXPECT_TRUE(queued(uid)) << "no importer of the manager's to cancel: the creator ends it";
    assets->importJobTable.removeJob(assets->importJobTable.job(uid));
    m->releaseJob(uid);
}

} // namespace

LMV_XDG_SANDBOX_MAIN
