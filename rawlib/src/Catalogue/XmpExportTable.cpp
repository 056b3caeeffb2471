/*
 * Holds the queue of masters whose sidecars are to be written, as a table in the root database
 * shared by the catalogues. addMaster() and addMasters() insert rows with inflight 0,
 * grabNextMaster() sets a row to 1 and returns its master, and removeMaster() deletes it. A row
 * left in flight is not grabbed again until cleanUp() resets it.
 */
#include "Catalogue/XmpExportTable.h"

#include "DbManager/DbManager.h"

#include <QDebug>
#include <QSqlError>

namespace {
const int kUniqueViolation = 19;
const char* const kColumns = "db TEXT, id INTEGER, tmp INTEGER, inflight INTEGER";

DbConnection& root() { return DbManager::instance()->rootConnection(); }
// Rows name their catalogue by guid text, not by its index here; grabNextMaster() turns the guid
// back into an index.
QString catalogueText(DbID id) { return DbManager::instance()->guid(id.db).toString(); }
void logError(const BSqlQuery& query) { qDebug().noquote() << query.lastError().text(); }
} // namespace

bool XmpExportTable::initialize()
{
    BSqlQuery query(root(), true);
    // The pair is unique because row ids repeat between catalogues: master 5 of two catalogues
    // makes two rows, while a second insert for the same one is refused, which isQueued() relies
    // on.
    const bool ok = runQuiet(query, QStringLiteral("create table if not exists %1(%2, UNIQUE (db,id))")
                                        .arg(QString(m_name), QLatin1String(kColumns)));
    if (!ok)
        qDebug().noquote() << "ERROR: " << query.lastQuery() << query.lastError().text();
    return ok;
}

// With keep set only the rows marked tmp are deleted, otherwise the whole queue is. Rows that
// remain lose their inflight mark and can be grabbed again.
void XmpExportTable::cleanUp(bool keep)
{
    BSqlQuery query(root(), true);
    const QString name = m_name;
    for (const QString& sql : {QStringLiteral("DELETE from %1 %2").arg(name, keep ? QStringLiteral("where tmp != 0")
                                                                                   : QString()),
                               QStringLiteral("update %1 set inflight = 0 where inflight != 0").arg(name)})
        if (!runQuiet(query, sql))
            qDebug().noquote() << "ERROR with " << query.lastQuery();
}

bool XmpExportTable::upgrade(unsigned int step, unsigned long long, BSqlQuery& query)
{
    if (step != 1)
        return true;
    const QString name = m_name;
    bool ok = true;
    // The order matters: the rename must free the name first, or the create would find the table
    // present and do nothing.
    for (const QString& sql :
         {QStringLiteral("ALTER TABLE %1 rename to %1_old").arg(name),
          QStringLiteral("CREATE TABLE if not exists %1(%2, UNIQUE (db,id))").arg(name, QLatin1String(kColumns)),
          QStringLiteral("INSERT INTO %1 (db, id, tmp, inflight) select db, id, tmp, inflight from %1_old").arg(name),
          QStringLiteral("DROP TABLE %1_old").arg(name)})
        ok = runQuiet(query, sql) && ok;
    return ok;
}

// Rows in flight are counted too, and a failed query also gives 0.
int XmpExportTable::count()
{
    BSqlQuery query(root(), true);
    if (!runQuiet(query, QStringLiteral("select count(*) from %1").arg(QString(m_name))) || !query.next())
        return 0;
    return query.value(0).toInt();
}

// A refused insert of a master that is queued already. SQLite gives one code to every constraint
// (a uniqueness, a check, a trigger's refusal), so the row itself says whether it is there.
bool XmpExportTable::isQueued(BSqlQuery& failed, DbID master)
{
    if (failed.lastError().nativeErrorCode().toInt() != kUniqueViolation)
        return false;
    // A second query is used so that the failed one keeps its error text for the caller to log.
    BSqlQuery probe(root(), true);
    return runQuiet(probe, QStringLiteral("select 1 from %1 where db = ? and id = ?").arg(QString(m_name)),
                    {catalogueText(master), key(master.id)}) &&
           probe.next();
}

// A master queued already counts as success; its row keeps the tmp and inflight values it has.
bool XmpExportTable::addMaster(DbID master, bool tmp)
{
    BSqlQuery query(root(), true);
    if (runQuiet(query, QStringLiteral("insert into %1 (db, id, tmp, inflight) values (?, ?, ?, 0)").arg(QString(m_name)),
                 {catalogueText(master), key(master.id), tmp ? 1 : 0}))
        return true;
    if (isQueued(query, master))
        return true;
    logError(query);
    return false;
}

bool XmpExportTable::addMasters(QList<DbID> masters, bool tmp, QList<DbID>* queued)
{
    BSqlQuery query(root(), true);
    TransactionLevel level(query);
    const QString sql = QStringLiteral("INSERT into %1 (db, id, tmp, inflight) values (?,?,?,0)").arg(QString(m_name));
    // Each master that can be queued is; the answer says whether all were.
    bool all = true;
    QList<DbID> rows;
    for (const DbID& master : qAsConst(masters)) {
        if (runQuiet(query, sql, {catalogueText(master), key(master.id), tmp ? 1 : 0}) || isQueued(query, master)) {
            // The list reported back includes masters that were queued before this call.
            rows << master;
        } else {
            logError(query);
            all = false;
        }
    }
    // Without the commit none of the new rows is kept, so the list is emptied, whatever the single
    // inserts answered.
    if (!level.commit()) {
        rows.clear();
        all = false;
    }
    if (queued)
        *queued = rows;
    return all;
}

// Deletes the row whether or not it is in flight. A master that is not queued is no error, as the
// DELETE then simply matches nothing.
bool XmpExportTable::removeMaster(DbID master)
{
    BSqlQuery query(root(), true);
    if (runQuiet(query, QStringLiteral("DELETE from %1 where id = ? and db = ?").arg(QString(m_name)),
                 {key(master.id), catalogueText(master)}))
        return true;
    logError(query);
    return false;
}

DbID XmpExportTable::grabNextMaster()
{
    const QString name = m_name;
    DbManager* manager = DbManager::instance();
    BSqlQuery query(root(), true);
    // Finding a free row and marking it belong to one level, and the master is returned only if
    // the mark was committed.
    TransactionLevel level(query);
    DbID grabbed;
    for (;;) {
        if (!runQuiet(query, QStringLiteral("select db, id from %1 where inflight = 0 limit 1").arg(name)) ||
            !query.next())
            break;
        // Both values are copied out before the query runs its next statement, which discards the
        // current row.
        const QString db = query.value(0).toString();
        const QVariant id = query.value(1);
        const DbIndex index = manager->workIndex(QUuid(db));
        if (index == 0) {
            // A catalogue that is not open here any more: its sidecars cannot be written.
            if (!runQuiet(query, QStringLiteral("delete from %1 where db=?").arg(name), {db}))
                break;
            // The delete took out at least the row just read, so the loop ends. With three rows of
            // a closed catalogue ahead of one of an open catalogue, the first pass deletes the
            // three and the second grabs the other.
            continue;
        }
        if (runQuiet(query, QStringLiteral("update %1 set inflight = 1 where id = ? and db = ?").arg(name), {id, db}))
            grabbed = DbID(index, id.toULongLong());
        break;
    }
    // A grab that is not kept leaves the row for the next one.
    if (!level.commit())
        return DbID();
    return grabbed;
}

// Empties only the waiting part of the queue: masters already grabbed keep their rows until
// removeMaster() or cleanUp().
bool XmpExportTable::removeAll()
{
    BSqlQuery query(root(), true);
    if (runQuiet(query, QStringLiteral("DELETE from %1 where inflight = 0").arg(QString(m_name))))
        return true;
    logError(query);
    return false;
}
