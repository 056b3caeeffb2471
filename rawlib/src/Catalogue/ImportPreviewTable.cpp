/*
 * Queues versions that wait for their previews, in the root database, with the catalogue stored as
 * its guid. insert() adds a row with inflight 0, grabNextVersion hands out a waiting row and marks
 * it 1, and removeVersion deletes it. A row that was grabbed but not removed is not handed out
 * again until cleanUp(true) resets it. The grabs select and mark inside one transaction level, so
 * a row counts as taken once that level commits.
 */
#include "Catalogue/ImportPreviewTable.h"

#include "DbManager/DbManager.h"

#include <QDebug>
#include <QSqlError>

namespace {
const int kUniqueViolation = 19;
const char* const kColumns = "db TEXT, id INTEGER, jobUid TEXT, tmp INTEGER, inflight INTEGER";

DbConnection& root() { return DbManager::instance()->rootConnection(); }
// A DbID holds a catalogue index while the table holds the guid; grabNextVersion turns it back
// with workIndex.
QString catalogueText(DbID id) { return DbManager::instance()->guid(id.db).toString(); }
bool isDuplicate(const BSqlQuery& query) { return query.lastError().nativeErrorCode().toInt() == kUniqueViolation; }
void logError(const BSqlQuery& query) { qDebug().noquote() << query.lastError().text(); }
} // namespace

bool ImportPreviewTable::initialize()
{
    BSqlQuery query(root(), true);
    return run(query,
               QStringLiteral("create table if not exists ImportPreview (%1, UNIQUE(db,id))").arg(QLatin1String(kColumns)));
}

// With keep, rows that were grabbed but not finished become available again; without it the queue
// is emptied.
void ImportPreviewTable::cleanUp(bool keep)
{
    BSqlQuery query(root(), true);
    // Rows it leaves are cleaned at the next start the same way (run() logs the failure).
    (void)run(query, keep ? QStringLiteral("update ImportPreview set inflight = 0 where inflight != 0")
                          : QStringLiteral("DELETE from ImportPreview"));
}

bool ImportPreviewTable::upgrade(unsigned int step, unsigned long long db, BSqlQuery& query)
{
    if (step != 1)
        return true;
    const QString name = m_name;
    bool ok = true;
    for (const QString& sql :
         {QStringLiteral("alter table %1 rename to %1_old").arg(name),
          QStringLiteral("create table if not exists %1(%2, UNIQUE (db,id))").arg(name, QLatin1String(kColumns)),
          QStringLiteral("insert into %1 (db, id, jobUid, tmp, inflight) select db, id, jobUid, tmp, inflight from "
                         "%1_old")
              .arg(name),
          QStringLiteral("drop table %1_old").arg(name)})
        ok = runQuiet(query, sql) && ok;
    logUpgrade(step, db, ok);
    return ok;
}

// Counts rows in flight too, and answers 0 when the count fails.
int ImportPreviewTable::count()
{
    BSqlQuery query(root(), true);
    if (!runQuiet(query, QStringLiteral("select count(db) from ImportPreview")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

// Also true for a version that is in flight.
bool ImportPreviewTable::containVersion(DbID version)
{
    BSqlQuery query(root(), true);
    if (!runQuiet(query, QStringLiteral("select db, id from ImportPreview where db = ? and id = ?"),
                  {catalogueText(version), key(version.id)})) {
        logError(query);
        return false;
    }
    return query.next();
}

// False means that no row was added, either because the version is already queued, which is not
// logged, or because of an error, which is.
bool ImportPreviewTable::insert(BSqlQuery& query, DbID version, const QUuid& job, bool tmp)
{
    if (runQuiet(query, QStringLiteral("insert into ImportPreview (db, id, jobUid, tmp, inflight) values (?, ?, ?, ?, 0)"),
                 {catalogueText(version), key(version.id), job.toString(), tmp ? 1 : 0}))
        return true;
    if (!isDuplicate(query))
        logError(query);
    return false;
}

bool ImportPreviewTable::addVersion(DbID version, QUuid job, bool tmp)
{
    BSqlQuery query(root(), true);
    return insert(query, version, job, tmp);
}

bool ImportPreviewTable::addVersions(QList<DbID>& versions, bool tmp)
{
    if (versions.isEmpty())
        return true;
    BSqlQuery query(root(), true);
    DbConnection& connection = query.connection();
    if (!connection.transaction(true))
        return false;
    // All or nothing: a version already queued also undoes the batch. The rows carry a null job
    // uid, so removeAll() for a real job does not reach them.
    for (const DbID& version : qAsConst(versions))
        if (!insert(query, version, QUuid(), tmp)) {
            (void)connection.rollback(); // failing already; the handle logs a refused one
            return false;
        }
    return connection.commit();
}

// Neither logs nor rolls back, which is left to the callers. Deleting a version that is not queued
// succeeds.
bool ImportPreviewTable::removeVersion(BSqlQuery& query, DbID version)
{
    return runQuiet(query, QStringLiteral("DELETE from ImportPreview where id = ? and db = ?"),
                    {key(version.id), catalogueText(version)});
}

bool ImportPreviewTable::removeVersion(DbID version)
{
    BSqlQuery query(root(), true);
    if (removeVersion(query, version))
        return true;
    logError(query);
    return false;
}

bool ImportPreviewTable::removeVersions(const QList<DbID>& versions)
{
    BSqlQuery query(root(), true);
    TransactionLevel level(query);
    for (const DbID& version : versions)
        if (!removeVersion(query, version)) {
            (void)level.rollback(); // failing already; the handle logs a refused one
            return false;
        }
    return level.commit();
}

// Temporary rows come first, then the order of job and id: a temporary version 9 is handed out
// before a lasting version 5. Callers hold the transaction level. An empty DbID means that nothing
// waits or a statement failed.
DbID ImportPreviewTable::grabNextVersion(BSqlQuery& query)
{
    DbManager* manager = DbManager::instance();
    for (;;) {
        if (!runQuiet(query, QStringLiteral("select db, id from ImportPreview where inflight = 0 order by tmp desc, "
                                            "jobUid asc, id asc limit 1")) ||
            !query.next())
            return DbID();
        const QString db = query.value(0).toString();
        const QVariant id = query.value(1);
        const DbIndex index = manager->workIndex(QUuid(db));
        if (index == 0) {
            // A catalogue that is not open here any more: its previews cannot be built.
            if (!runQuiet(query, QStringLiteral("delete from ImportPreview where db=?"), {db}))
                return DbID();
            // The loop ends because each such turn deletes at least the row just selected.
            continue;
        }
        // The mark hides the row from the next select, which lets grabNextVersions call this
        // repeatedly within one level.
        if (!runQuiet(query, QStringLiteral("update ImportPreview set inflight = 1 where id = ? and db = ?"), {id, db}))
            return DbID();
        return DbID(index, id.toULongLong());
    }
}

DbID ImportPreviewTable::grabNextVersion()
{
    BSqlQuery query(root(), true);
    TransactionLevel level(query);
    const DbID grabbed = grabNextVersion(query);
    // A grab that is not kept leaves the row for the next one.
    return level.commit() ? grabbed : DbID();
}

QList<DbID> ImportPreviewTable::grabNextVersions(int n)
{
    QList<DbID> grabbed;
    BSqlQuery query(root(), true);
    TransactionLevel level(query);
    while (grabbed.size() < n) {
        const DbID next = grabNextVersion(query);
        // Fewer waiting rows than asked for is normal: n = 8 with three waiting answers three.
        if (next.db == 0 || next.id == 0)
            break;
        grabbed.append(next);
    }
    return level.commit() ? grabbed : QList<DbID>(); // as above
}

// Rows in flight are already handed out and stay until removeVersion or cleanUp deals with them.
bool ImportPreviewTable::removeAll(QUuid job)
{
    BSqlQuery query(root(), true);
    if (runQuiet(query, QStringLiteral("DELETE from ImportPreview where jobUid = ? and inflight = 0"), {job.toString()}))
        return true;
    logError(query);
    return false;
}
