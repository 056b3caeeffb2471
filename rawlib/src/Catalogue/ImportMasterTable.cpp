/*
 * Lists the files of each import job in the catalogue that the job fills, and follows them from
 * Listed to Done. Methods that are given a job find its catalogue through jobToDbIndex, which
 * reads the job's row in the root database once and then remembers the index. For a job not looked
 * up before, that row must therefore still exist, so a finished job's file rows are deleted before
 * its job row. The list methods resolve the catalogue from the first record and write in one
 * transaction level, so a list must hold files of a single job.
 */
#include "Catalogue/ImportMasterTable.h"

#include "DbManager/DbManager.h"

#include <QDebug>
#include <QSqlError>

namespace {
// id and state are fixed at 0, which is Listed: the values in the ImportMaster record are ignored
// on insert and reach the table through updateMaster.
const char* const kInsert = "insert into ImportMaster (id, jobUid, path, state) values ('0', ?, ?, '0')";
const int kUniqueViolation = 19;

QString text(const QUuid& uid) { return uid.toString(); }

// A file already listed for its job is not a failure.
bool isDuplicate(const BSqlQuery& query) { return query.lastError().nativeErrorCode().toInt() == kUniqueViolation; }

// Shared by initialize() and the upgrade, so both give the same layout. The unique pair lets two
// jobs list the same path, while one job holds it once.
QString createTable(const QString& name)
{
    return QStringLiteral("CREATE TABLE if not exists %1 (id INTEGER, jobUid TEXT, path TEXT, state INTEGER, "
                          "UNIQUE(jobUid,path))")
        .arg(name);
}
} // namespace

bool ImportMasterTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    return run(query, createTable(QStringLiteral("ImportMaster"))) &&
           run(query, QStringLiteral("create index if not exists ImportMaster_Path_Idx  on ImportMaster(path)"));
}

// Sorts the jobs into those whose file rows go (listed) and those whose rows stay (live). With
// onlyTemporary, a temporary job A and a lasting job B, listed is A and live is B: the first
// delete drops A's rows, the second everything that is not B's. Without onlyTemporary live stays
// empty and the table is emptied.
void ImportMasterTable::cleanUp(unsigned long long db, bool onlyTemporary)
{
    QVariantList listed;
    QVariantList live;
    {
        BSqlQuery query(DbManager::instance()->rootConnection(), false);
        // Leaving here matters: with the job list unread, live would be empty and the delete below
        // would take the rows of jobs that are still to be resumed.
        if (!run(query, QStringLiteral("select uid, tmp from ImportJob")))
            return;
        while (query.next()) {
            const QVariant uid = query.value(0).toString();
            if (!onlyTemporary || query.value(1).toInt() != 0)
                listed.append(uid);
            else
                live.append(uid);
        }
    }
    // Rows a refused statement leaves are cleaned at the next start the same way (run() logs it).
    BSqlQuery query(db, true);
    if (!listed.isEmpty())
        (void)run(query,
                  QStringLiteral("DELETE from ImportMaster where jobUid in (%1)").arg(placeholders(listed.size())),
                  listed);
    // Rows of jobs that no longer exist are read by nobody: their job row was what located them.
    if (live.isEmpty())
        (void)run(query, QStringLiteral("DELETE from ImportMaster"));
    else
        (void)run(query,
                  QStringLiteral("DELETE from ImportMaster where jobUid not in (%1)").arg(placeholders(live.size())),
                  live);
}

bool ImportMasterTable::upgrade(unsigned int version, unsigned long long db, BSqlQuery& query)
{
    // Rebuilds the table so that its rows come under the layout of createTable. The && chain stops
    // at the first failure, so the old table is dropped only after its rows were copied; a
    // repeated pair of job and path among them fails the copy and the step.
    if (version == 1) {
        const QString name = m_name;
        const bool ok = run(query, QStringLiteral("ALTER TABLE %1 rename to %1_old").arg(name)) &&
                        run(query, createTable(name)) &&
                        run(query, QStringLiteral("INSERT INTO %1 (id, jobUid, path, state) select id, jobUid, path, "
                                                  "state from %1_old")
                                       .arg(name)) &&
                        run(query, QStringLiteral("DROP TABLE %1_old").arg(name));
        logUpgrade(version, db, ok);
        return ok;
    }
    // This step corrects image sizes in the master table and leaves ImportMaster alone. The blanks
    // inside the quoted camera names belong to the compared values and must stay.
    if (version == 3) {
        const bool a = run(query, QStringLiteral("update master set fileWidth = '4290' where camera = 'NefReader' AND "
                                                 "id in (select DISTINCT masterID from version left join browse on "
                                                 "version.id = browse.childId where browse.value = 'NIKON D90' OR "
                                                 "browse.value = 'Nikon D5000')"));
        const bool b = run(query, QStringLiteral("update master set fileWidth = '3328', fileHeight = '2496' where "
                                                 "camera = 'OrfReader' AND id in (select DISTINCT masterID from version "
                                                 "left join browse on version.id = browse.childId where browse.value = "
                                                 "'E-300           ' OR browse.value = 'E-500           ')"));
        const bool c = run(query, QStringLiteral("update master set fileWidth = '3244', fileHeight = '2433' where "
                                                 "camera = 'OrfReader' AND id in (select DISTINCT masterID from version "
                                                 "left join browse on version.id = browse.childId where browse.value = "
                                                 "'E-330           ')"));
        // The three corrections run independently of each other; a failed one shows in the log and
        // does not hold up the upgrade.
        logUpgrade(version, db, a && b && c);
        return true;
    }
    return true;
}

// An index once found is answered from the map without reading ImportJob again, so the job still
// resolves after its row is deleted. Failures are not remembered: a job whose catalogue opens
// later is found by a later call.
unsigned long long ImportMasterTable::jobToDbIndex(QUuid jobUid)
{
    QMutexLocker lock(&m_cacheLock);
    auto cached = m_jobCatalogues.constFind(jobUid);
    if (cached != m_jobCatalogues.constEnd())
        return cached.value();
    DbManager* manager = DbManager::instance();
    BSqlQuery query(manager->rootConnection(), false);
    if (!run(query, QStringLiteral("select db from ImportJob where uid = ?"), {text(jobUid)}) || !query.next()) {
        qDebug() << "Import job is MIA" << jobUid;
        return 0;
    }
    const unsigned long long db = manager->index(QUuid(query.value(0).toString()));
    if (db == 0) {
        qDebug() << "Import job is MIA" << jobUid << "(its catalogue is not open)";
        return 0;
    }
    m_jobCatalogues.insert(jobUid, db);
    return db;
}

bool ImportMasterTable::addMaster(const ImportMaster& master, unsigned long long db)
{
    // A db given by the caller is used as it is, without looking for the job's row.
    if (db == 0)
        db = jobToDbIndex(master.jobUid);
    if (db == 0)
        return false;
    BSqlQuery query(db, true);
    // Run quietly because a path already listed is expected and counts as success; other errors
    // are logged below.
    if (runQuiet(query, QLatin1String(kInsert), {text(master.jobUid), QString(master.path)}) || isDuplicate(query))
        return true;
    logFailure(query);
    return false;
}

bool ImportMasterTable::addMasters(const QList<ImportMaster>& masters)
{
    if (masters.isEmpty())
        return true;
    const unsigned long long db = jobToDbIndex(masters.first().jobUid);
    if (db == 0)
        return true;
    BSqlQuery query(db, true);
    TransactionLevel level(query);
    // Each file that can be recorded is; the answer says whether all were.
    bool all = true;
    for (const ImportMaster& m : masters)
        if (!runQuiet(query, QLatin1String(kInsert), {text(m.jobUid), QString(m.path)}) && !isDuplicate(query)) {
            logFailure(query);
            all = false;
        }
    // commit() stands first so that it runs even when a file failed. If the second of three files
    // is refused, the first and third are kept and the answer is false.
    return level.commit() && all;
}

bool ImportMasterTable::removeMaster(const ImportMaster& master) { return removeMasters(QList<ImportMaster>{master}); }

bool ImportMasterTable::removeMasters(const QList<ImportMaster>& masters)
{
    if (masters.isEmpty())
        return true;
    const QUuid job = masters.first().jobUid;
    const unsigned long long db = jobToDbIndex(job);
    if (db == 0)
        return true;
    BSqlQuery query(db, true);
    TransactionLevel level(query);
    bool all = true;
    for (const ImportMaster& m : masters)
        all = run(query, QStringLiteral("DELETE from ImportMaster where path=? and jobUid = ?"),
                  {QString(m.path), text(job)}) &&
              all;
    return level.commit() && all;
}

// Removes the job's rows in every state, and needs the catalogue to be found: false also means
// that it was not.
bool ImportMasterTable::removeMasters(QUuid jobUid)
{
    const unsigned long long db = jobToDbIndex(jobUid);
    if (db == 0)
        return false;
    BSqlQuery query(db, true);
    return run(query, QStringLiteral("DELETE from ImportMaster where jobUid = ?"), {text(jobUid)});
}

bool ImportMasterTable::updateMaster(const ImportMaster& master) { return updateMaster(QList<ImportMaster>{master}); }

// Writes id and state together, so a record with its id left at 0 clears the stored one. It stops
// at the first failure: if the third of five records fails, two are written and the last two are
// not tried.
bool ImportMasterTable::updateMaster(const QList<ImportMaster>& masters)
{
    if (masters.isEmpty())
        return true;
    const QUuid job = masters.first().jobUid;
    const unsigned long long db = jobToDbIndex(job);
    if (db == 0)
        return false;
    BSqlQuery query(db, true);
    TransactionLevel level(query);
    for (const ImportMaster& m : masters) {
        if (!run(query, QStringLiteral("update ImportMaster set id=?, state=? where path=? and jobUid = ?"),
                 {key(m.id), int(m.state), QString(m.path), text(job)})) {
            (void)level.commit(); // the records before it stay written; the answer is false anyway
            return false;
        }
    }
    return level.commit();
}

// A limit of 0 means all rows. Each call starts again at the lowest path, so a caller working in
// batches must move the files it got to another state before asking for more. An empty list can
// also mean a failed read or a catalogue that was not found.
QList<ImportMasterTable::ImportMaster> ImportMasterTable::getMasters(QUuid jobUid, State state, int limit)
{
    QList<ImportMaster> result;
    const unsigned long long db = jobToDbIndex(jobUid);
    if (db == 0)
        return result;
    BSqlQuery query(db, false);
    QString sql = QStringLiteral("select path, id from ImportMaster where jobUid = ? and state = ? order by path");
    QVariantList values{text(jobUid), int(state)};
    if (limit != 0) {
        sql += QStringLiteral(" limit ?");
        values.append(limit);
    }
    if (!run(query, sql, values))
        return result;
    while (query.next()) {
        ImportMaster m;
        m.jobUid = jobUid;
        m.state = state;
        m.path = query.value(0).toString();
        m.id = query.value(1).toULongLong();
        result.append(m);
    }
    return result;
}

// Names each job with at least one file row here, whatever the state of its files and whether or
// not its ImportJob row exists.
QList<BString> ImportMasterTable::getActiveJobs(unsigned long long db)
{
    QList<BString> result;
    BSqlQuery query(db, false);
    if (!run(query, QStringLiteral("select DISTINCT jobUid from ImportMaster")))
        return result;
    while (query.next())
        result.append(BString(query.value(0).toString()));
    return result;
}

QPair<int, int> ImportMasterTable::getProgress(QUuid jobUid)
{
    QPair<int, int> progress(0, 0);
    const unsigned long long db = jobToDbIndex(jobUid);
    if (db == 0)
        return progress;
    BSqlQuery query(db, false);
    if (!run(query, QStringLiteral("select state, count(state) from ImportMaster where jobUid = ? group by state"),
             {text(jobUid)}))
        return progress;
    // One row per state: 2 Listed, 1 MetadataAdded and 5 Done add up to (5, 8). A job without
    // files gives (0, 0), so a caller must check the total before dividing by it.
    while (query.next()) {
        const int count = query.value(1).toInt();
        if (query.value(0).toInt() == Done)
            progress.first += count;
        progress.second += count;
    }
    return progress;
}
