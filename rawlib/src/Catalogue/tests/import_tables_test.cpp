// Import jobs in the root database and their file rows in the catalogue they fill.
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportMasterTable.h"

#include "CatalogueFixture.h"

namespace {
// Jobs are addressed by uid and file rows by the uid of their job plus a path, so the tests first
// make a job and then hang files on it. The job's guid for its catalogue is what links the two
// tables.
class ImportTables : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        // With false the clean-up removes jobs of both kinds, temporary or not. Tests that count
        // jobs, such as the one expecting exactly one in the listing, need this empty start.
        jobsTable().cleanUp(false);
    }
    ImportJobTable& jobsTable() { return assets->importJobTable; }
    ImportMasterTable& files() { return assets->importMasterTable; }

    // The record's own uid stays null, since the stored job takes the uid given as second
    // argument. Use the uid of the returned record, not one set beforehand. The catalogue is named
    // by its guid, not by the index in db.
    ImportJobTable::ImportJob newJob(bool tmp = false, const QString& data = QStringLiteral("<x/>"))
    {
        ImportJobTable::ImportJob job;
        job.db = DbManager::instance()->spec(db).guid;
        job.tmp = tmp;
        job.data = BString(data);
        return jobsTable().createJob(job, QUuid::createUuid());
    }
    // State and id keep their defaults; a row stored this way is found again under Listed.
    ImportMasterTable::ImportMaster file(const QUuid& job, const QString& path)
    {
        ImportMasterTable::ImportMaster m;
        m.jobUid = job;
        m.path = BString(path);
        return m;
    }
};
} // namespace

TEST_F(ImportTables, JobsAreStoredAsGivenUnderTheUidPassed)
{
    ImportJobTable::ImportJob job;
    // This uid differs on purpose from the one passed to createJob. The passed one must win, so
    // the lookup by job.uid further down has to find nothing.
    job.uid = QUuid::createUuid();
    job.db = DbManager::instance()->spec(db).guid;
    job.state = 0;
    // The apostrophe would end a quoted SQL literal, so the text only comes back whole if it is
    // passed as a value.
    job.data = BString("it's <dorp:x/>");
    const QUuid uid = QUuid::createUuid();
    const ImportJobTable::ImportJob stored = jobsTable().createJob(job, uid);
    EXPECT_EQ(stored.uid, uid);
    EXPECT_EQ(stored.db, job.db);
    EXPECT_EQ(QString(stored.data), "it's <dorp:x/>");
    EXPECT_TRUE(jobsTable().job(job.uid).uid.isNull());
    ASSERT_TRUE(jobsTable().updateJobData(stored, BString("x'); DROP TABLE ImportJob;--")));
    // The const record still carries the first data text. The read below expects the second one,
    // so changing the state must not write the record's data back.
    ASSERT_TRUE(jobsTable().updateJobState(stored, 1));
    const ImportJobTable::ImportJob again = jobsTable().job(uid);
    EXPECT_EQ(QString(again.data), "x'); DROP TABLE ImportJob;--");
    EXPECT_EQ(again.state, 1);
    ASSERT_TRUE(jobsTable().removeJob(again));
    // A missing job is answered with a default record, not an error. Callers tell it by the null
    // uid.
    const ImportJobTable::ImportJob gone = jobsTable().job(uid);
    EXPECT_TRUE(gone.uid.isNull());
    EXPECT_TRUE(gone.db.isNull());
    EXPECT_EQ(gone.state, 0);
    EXPECT_FALSE(gone.tmp);
}

TEST_F(ImportTables, JobsOfUnknownCataloguesAreDropped)
{
    const ImportJobTable::ImportJob mine = newJob();
    ImportJobTable::ImportJob stray;
    // A random guid matches no catalogue. The job is created all the same, and the listing is
    // where it must not show up.
    stray.db = QUuid::createUuid();
    jobsTable().createJob(stray, QUuid::createUuid());
    const QList<ImportJobTable::ImportJob> all = jobsTable().jobs(-1);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].uid, mine.uid);
    EXPECT_TRUE(jobsTable().jobs(1).isEmpty());
}

TEST_F(ImportTables, FilesAreListedOncePerJobInPathOrder)
{
    const QUuid a = newJob().uid;
    const QUuid b = newJob().uid;
    // A file row is unique by job and path together: twice under a and once under b gives the
    // count of 2 below.
    EXPECT_TRUE(files().addMaster(file(a, "/p/o'neil.jpg"), 0));
    EXPECT_TRUE(files().addMaster(file(a, "/p/o'neil.jpg"), 0)) << "a duplicate is no failure";
    EXPECT_TRUE(files().addMaster(file(b, "/p/o'neil.jpg"), 0));
    EXPECT_EQ(scalar("select count(*) from ImportMaster").toInt(), 2);
    QList<ImportMasterTable::ImportMaster> batch;
    // Added from 11 down to 0, so that the order of insertion cannot pass for path order. The
    // padding to two digits makes text order equal number order, "/q/02.jpg" before "/q/10.jpg".
    for (int i = 11; i >= 0; --i)
        batch.append(file(a, QString("/q/%1.jpg").arg(i, 2, 10, QChar('0'))));
    batch.append(file(a, "/p/o'neil.jpg"));
    EXPECT_TRUE(files().addMasters(batch));
    // A limit of 0 means no limit. Twelve new paths plus the one stored before make 13; the
    // repeated path at the end of the batch adds none.
    EXPECT_EQ(files().getMasters(a, ImportMasterTable::Listed, 0).size(), 13);
    const QList<ImportMasterTable::ImportMaster> ten = files().getMasters(a, ImportMasterTable::Listed, 10);
    ASSERT_EQ(ten.size(), 10);
    EXPECT_EQ(QString(ten[0].path), "/p/o'neil.jpg");
    EXPECT_EQ(QString(ten[1].path), "/q/00.jpg");
    EXPECT_EQ(files().getActiveJobs(db).size(), 2);
}

// A file row the catalogue refuses (not as a duplicate: a trigger of the test's) is refused and
// logged with the statement and SQLite's reason; a duplicate is neither.
TEST_F(ImportTables, ARefusedFileRowIsLoggedWithItsStatementADuplicateIsNot)
{
    const QUuid a = newJob().uid;
    ASSERT_TRUE(files().addMaster(file(a, "/p/kept.jpg"), 0));
    {
        BSqlQuery q(db, true);
        // A row that does not fit another table (SQLite's "datatype mismatch"), not a constraint.
        ASSERT_TRUE(q.exec(QStringLiteral("create table RefusingHolder (id INTEGER PRIMARY KEY)")));
        // The trigger fires for one path only, so other inserts go through. An INTEGER PRIMARY KEY
        // cannot hold 'x', which makes SQLite fail the outer insert as well.
        ASSERT_TRUE(q.exec(QStringLiteral("create trigger refuse before insert on ImportMaster when new.path = "
                                          "'/p/refused.jpg' begin insert into RefusingHolder values ('x'); end")));
    }
    LogCapture duplicate;
    EXPECT_TRUE(files().addMaster(file(a, "/p/kept.jpg"), 0));
    EXPECT_EQ(duplicate.lines(), QStringList());
    {
        LogCapture log;
        EXPECT_FALSE(files().addMaster(file(a, "/p/refused.jpg"), 0));
        ASSERT_EQ(log.lines().size(), 2) << log.lines().join('|').toStdString();
        EXPECT_TRUE(log.lines()[0].contains(QLatin1String("ImportMaster"), Qt::CaseInsensitive)) << log.lines()[0].toStdString();
        EXPECT_TRUE(log.lines()[1].contains(QLatin1String("datatype mismatch"))) << log.lines()[1].toStdString();
    }
    // The others of a batch are kept; the answer says that one was refused.
    LogCapture batch;
    // The refused row stands in the middle: finding new.jpg afterwards proves that the batch goes
    // on past a refusal.
    EXPECT_FALSE(files().addMasters({file(a, "/p/kept.jpg"), file(a, "/p/refused.jpg"), file(a, "/p/new.jpg")}));
    EXPECT_EQ(batch.lines().filter(QStringLiteral("datatype mismatch")).size(), 1) << batch.lines().join('|').toStdString();
    EXPECT_EQ(scalar("select count(*) from ImportMaster where path = '/p/new.jpg'").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from ImportMaster where path = '/p/refused.jpg'").toInt(), 0);
}

TEST_F(ImportTables, ProgressCountsDoneOfAll)
{
    const QUuid job = newJob().uid;
    QList<ImportMasterTable::ImportMaster> all;
    for (int i = 0; i < 10; ++i)
        all.append(file(job, QString("/f/%1").arg(i)));
    ASSERT_TRUE(files().addMasters(all));
    for (int i = 0; i < 10; ++i) {
        // Rows 0 to 4 become Done, 5 and 6 MetadataAdded, 7 to 9 Listed. Only Done counts as
        // progress, hence 5 of 10.
        all[i].state = i < 5 ? ImportMasterTable::Done : i < 7 ? ImportMasterTable::MetadataAdded
                                                                 : ImportMasterTable::Listed;
        all[i].id = quint64(100 + i);
    }
    ASSERT_TRUE(files().updateMaster(all));
    EXPECT_TRUE(files().updateMaster(QList<ImportMasterTable::ImportMaster>())) << "nothing to write is no failure";
    EXPECT_EQ(files().getProgress(job), qMakePair(5, 10));
    // In path order "/f/0" is the first Done row, and it was given id 100.
    EXPECT_EQ(files().getMasters(job, ImportMasterTable::Done, 1).value(0).id, 100u);
    EXPECT_EQ(files().getProgress(newJob().uid), qMakePair(0, 0));

    // Records of two jobs: the first record's job applies to all.
    const QUuid other = newJob().uid;
    files().addMaster(file(other, "/f/0"), 0);
    // Both paths are removed from the first record's job. It loses "/f/0" and "/f/1", both Done,
    // so 5 of 10 becomes 3 of 8, while the other job keeps its single row.
    ASSERT_TRUE(files().removeMasters(QList<ImportMasterTable::ImportMaster>{file(job, "/f/0"), file(other, "/f/1")}));
    EXPECT_EQ(files().getProgress(job), qMakePair(3, 8));
    EXPECT_EQ(files().getProgress(other), qMakePair(0, 1));
    ASSERT_TRUE(files().removeMasters(job));
    EXPECT_EQ(files().getProgress(job), qMakePair(0, 0));
}

TEST_F(ImportTables, UpdateStopsAtTheFirstFailure)
{
    const QUuid job = newJob().uid;
    files().addMasters({file(job, "/a"), file(job, "/b"), file(job, "/c")});
    {
        BSqlQuery q(db, true);
        // Only the update of "/b" is aborted, so the outcome depends on the order of the rows:
        // "/a" is written before it, and "/c" would come after.
        ASSERT_TRUE(q.exec("CREATE TRIGGER refuse BEFORE UPDATE ON ImportMaster WHEN NEW.path = '/b' BEGIN "
                           "SELECT RAISE(ABORT, 'no'); END"));
    }
    QList<ImportMasterTable::ImportMaster> rows{file(job, "/a"), file(job, "/b"), file(job, "/c")};
    for (auto& r : rows)
        r.state = ImportMasterTable::Done;
    EXPECT_FALSE(files().updateMaster(rows));
    EXPECT_EQ(files().getProgress(job), qMakePair(1, 3)) << "the row before the failure stays written";
    // The depth must be back at 0 after a failure too, or later writes would run inside a level
    // that nobody ends.
    EXPECT_EQ(DbManager::instance()->connection(db)->database()->depth(), 0) << "the level ended";
}

TEST_F(ImportTables, AJobWithoutARowHasNoCatalogue)
{
    const QUuid ghost = QUuid::createUuid();
    LogCapture log;
    // Index 0 stands for no catalogue. The calls below start from the same unknown job and answer
    // false, empty or zero.
    EXPECT_EQ(files().jobToDbIndex(ghost), 0u);
    EXPECT_TRUE(log.lines().join("\n").contains("Import job is MIA"));
    EXPECT_FALSE(files().addMaster(file(ghost, "/x"), 0));
    EXPECT_TRUE(files().getMasters(ghost, ImportMasterTable::Listed, 0).isEmpty());
    EXPECT_EQ(files().getProgress(ghost), qMakePair(0, 0));
    EXPECT_FALSE(files().updateMaster(file(ghost, "/x")));
    EXPECT_FALSE(files().removeMasters(ghost));
    // Unlike addMaster, the batch form answers true for an unknown job. The count of 0 below shows
    // that nothing was stored.
    EXPECT_TRUE(files().addMasters({file(ghost, "/x")}));
    EXPECT_EQ(scalar("select count(*) from ImportMaster").toInt(), 0);
}

TEST_F(ImportTables, CleanUpDropsTemporaryJobsAndTheirFiles)
{
    const QUuid keep = newJob(false).uid;
    const QUuid tmp = newJob(true).uid;
    files().addMaster(file(keep, "/k"), 0);
    files().addMaster(file(tmp, "/t"), 0);
    // The flag limits the clean-up to temporary jobs; false takes all. The file rows go first,
    // while the job rows they refer to still exist.
    files().cleanUp(db, true);
    jobsTable().cleanUp(true);
    EXPECT_EQ(scalar("select count(*) from ImportMaster").toInt(), 1);
    EXPECT_FALSE(jobsTable().job(keep).uid.isNull());
    EXPECT_TRUE(jobsTable().job(tmp).uid.isNull());
    files().cleanUp(db, false);
    jobsTable().cleanUp(false);
    EXPECT_EQ(scalar("select count(*) from ImportMaster").toInt(), 0);
    EXPECT_TRUE(jobsTable().jobs(-1).isEmpty());
}

TEST_F(ImportTables, SchemaStepsOfTheFileTable)
{
    BSqlQuery query(db, true);
    // The steps run on a file table without rows, and each must still succeed. After them the path
    // index is gone.
    EXPECT_TRUE(files().upgrade(3, db, query)) << "no matching masters";
    EXPECT_TRUE(files().upgrade(2, db, query));
    EXPECT_TRUE(files().upgrade(1, db, query));
    EXPECT_EQ(scalar("select count(*) from sqlite_master where name = 'ImportMaster_Path_Idx'").toInt(), 0);
    EXPECT_TRUE(assets->importJobTable.upgrade(1, 0, query));
}
