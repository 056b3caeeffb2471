/*
 * Stores the import queue in the root database and turns its rows into ImportJob records.
 * createJob inserts a row, wakes ImportManager and answers by reading the row back through job().
 * jobs() first deletes the rows whose catalogue DbManager has no description of, then lists what
 * is left. Both readers build their records with fromRow, so a new column has to be added to both
 * select lists and to that function.
 */
#include "Catalogue/ImportJobTable.h"

#include "DbManager/DbManager.h"
#include "Catalogue/ImportManager.h"

#include <QDebug>
#include <QSqlError>

namespace {
DbConnection& root() { return DbManager::instance()->rootConnection(); }
QString text(const QUuid& uid) { return uid.toString(); }

// Text that is not a uuid becomes a null QUuid, as QUuid's string constructor does not fail.
ImportJobTable::ImportJob fromRow(const QUuid& uid, const QVariant& db, const QVariant& state, const QVariant& tmp,
                                  const QVariant& data)
{
    ImportJobTable::ImportJob job;
    job.uid = uid;
    job.db = QUuid(db.toString());
    job.state = state.toInt();
    job.tmp = tmp.toInt() != 0;
    job.data = data.toString();
    return job;
}
} // namespace

// uid has no unique constraint, so createJob needs a fresh one: updates and deletes by uid touch
// each row that carries it.
bool ImportJobTable::initialize()
{
    BSqlQuery query(root(), true);
    return run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS ImportJob (uid TEXT, db TEXT, state INTEGER, tmp "
                                     "INTEGER, data BLOB)"));
}

void ImportJobTable::cleanUp(bool onlyTemporary)
{
    BSqlQuery query(root(), true);
    // Rows it leaves are cleaned at the next start the same way (run() logs the failure).
    (void)run(query, onlyTemporary ? QStringLiteral("delete from ImportJob where tmp != 0")
                                   : QStringLiteral("delete from ImportJob "));
}

// An unknown uid and a failed select look the same to the caller: a record whose uid is null.
ImportJobTable::ImportJob ImportJobTable::job(QUuid uid)
{
    BSqlQuery query(root(), false);
    if (!runQuiet(query, QStringLiteral("select db, state, tmp, data from ImportJob where uid = ?"), {text(uid)})) {
        qDebug().noquote() << query.lastError().text();
        return ImportJob();
    }
    if (!query.next())
        return ImportJob();
    return fromRow(uid, query.value(0), query.value(1), query.value(2), query.value(3));
}

ImportJobTable::ImportJob ImportJobTable::createJob(const ImportJob& job, QUuid uid)
{
    bool added;
    {
        // The block destroys the insert's query before the manager is told and job() opens its
        // own.
        BSqlQuery query(root(), true);
        added = run(query,
                    QStringLiteral("INSERT INTO ImportJob (uid, db, state, tmp, data) VALUES (?, ?, ?, ?, ?)"),
                    {text(uid), text(job.db), job.state, job.tmp ? 1 : 0, QString(job.data)});
    }
    // A caller that runs the importer itself must have claimed uid by now, since the listing this
    // causes would start the job.
    if (added)
        ImportManager::instance()->jobAdded();
    return this->job(uid);
}

bool ImportJobTable::updateJobState(const ImportJob& job, int state)
{
    BSqlQuery query(root(), true);
    return run(query, QStringLiteral("update ImportJob set state = ? where uid = ?"), {state, text(job.uid)});
}

bool ImportJobTable::updateJobData(const ImportJob& job, BString data)
{
    BSqlQuery query(root(), true);
    return run(query, QStringLiteral("update ImportJob set data = ? where uid = ?"), {QString(data), text(job.uid)});
}

// Uses just job.uid, so the empty record that job() gives for a missing row matches no real job.
bool ImportJobTable::removeJob(const ImportJob& job)
{
    BSqlQuery query(root(), true);
    return run(query, QStringLiteral("DELETE from ImportJob where uid = ?"), {text(job.uid)});
}

QList<ImportJobTable::ImportJob> ImportJobTable::jobs(int state)
{
    DbManager* manager = DbManager::instance();
    QVariantList known;
    // Every description held, also that of a catalogue still being opened: it sits in the slot
    // past slotCount() until its open ends, and its jobs must outlive a listing made meanwhile.
    for (DbIndex i = 1;; ++i) {
        const DbSpec spec = manager->spec(i);
        if (spec.index == DbSpec::Invalid.index)
            break;
        // A slot whose description carries another index is passed over without ending the walk.
        if (spec.index == i)
            known.append(text(spec.guid));
    }
    BSqlQuery query(root(), true);
    // With no catalogue known the purge is skipped, which leaves the queue whole.
    if (!known.isEmpty()) {
        QStringList marks;
        // Three known catalogues give "?,?,?", one mark for each bound guid.
        for (int i = 0; i < known.size(); ++i)
            marks << QStringLiteral("?");
        // A job of a gone catalogue that stays is dropped again at the next listing (run() logs it).
        (void)run(query,
                  QStringLiteral("delete from ImportJob where db not in (%1)").arg(marks.join(QLatin1Char(','))),
                  known);
    }
    QList<ImportJob> result;
    const bool ran =
        state == -1 ? run(query, QStringLiteral("select uid, db, state, tmp, data from ImportJob"))
                    : run(query, QStringLiteral("select uid, db, state, tmp, data from ImportJob where state = ?"),
                          {state});
    // A failed select reads as an empty queue.
    if (!ran)
        return result;
    while (query.next())
        result.append(fromRow(QUuid(query.value(0).toString()), query.value(1), query.value(2), query.value(3),
                              query.value(4)));
    return result;
}
