/*
 * Records which settings values each history step changed, and gives the steps their numbers and
 * names. Both addHistory overloads reduce their map to a list for write, which stores one row per
 * item; getHistory reads them back grouped by revision. RevisionTable keeps the next free number
 * per catalogue in m_nextRevision, with m_mutex guarding it. initialize fills that counter from
 * the stored rows, so it has to run on a catalogue with revisions before newRevision does.
 */
#include "Catalogue/HistoryTable.h"

#include <QStringList>

bool HistoryTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    // For an index, SQLite takes the schema from the index name; the table after ON has to stand
    // without one and is looked up in that same schema.
    return run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS settingsDb.History ( settingsID INTEGER, revision "
                                     "INTEGER, name TEXT, newValue TEXT, oldValue TEXT, layer INTEGER, remove INTEGER)")) &&
           run(query, QStringLiteral("CREATE INDEX IF NOT EXISTS settingsDb.History_settings_revision_name_Idx on "
                                     "History ( settingsID, revision, name )"));
}

bool HistoryTable::addHistory(QMap<int, NewSettingsItem> items, DbID id, bool inTransaction)
{
    return write(items.values(), id, inTransaction);
}

bool HistoryTable::addHistory(const QMultiMap<int, NewSettingsItem>& items, DbID id, bool inTransaction)
{
    // values() lists the items by ascending key and, for equal keys, the latest inserted first.
    // The keys themselves are not stored.
    return write(items.values(), id, inTransaction);
}

// With inTransaction set, the caller owns the transaction: after a false return the rows written
// so far are still in it, and the caller has to roll back. Otherwise the items are stored together
// or not at all. An empty list succeeds without writing.
bool HistoryTable::write(const QList<NewSettingsItem>& items, DbID id, bool inTransaction)
{
    BSqlQuery query(id.db, true);
    // A level that cannot be opened is none to write in.
    if (!inTransaction && !query.connection().transaction(false))
        return false;
    bool ok = true;
    for (const NewSettingsItem& item : items) {
        // The row belongs to the id passed in; the settingsID inside the item is not used.
        ok = run(query,
                 QStringLiteral("INSERT into History ( settingsID, revision, name, newValue, oldValue, layer, remove) "
                                "VALUES( ?,?,?,?,?,?,0)"),
                 {key(id.id), qlonglong(item.revision), item.name, item.value, item.oldValue, item.layer});
        if (!ok)
            break;
    }
    if (!inTransaction) {
        if (ok)
            return query.connection().commit();
        (void)query.connection().rollback(); // failing already; the handle logs a refused one
    }
    return ok;
}

bool HistoryTable::getHistory(QMultiMap<long long, NewSettingsItem>& out, DbID id)
{
    BSqlQuery query(id.db, false);
    if (!run(query,
             QStringLiteral("SELECT  revision, name, newValue, oldValue, layer from History where settingsID = ? AND "
                            "remove = 0"),
             {key(id.id)}))
        return false;
    while (query.next()) {
        NewSettingsItem item;
        item.settingsID = id.id;
        item.revision = query.value(0).toLongLong();
        item.name = query.value(1).toString();
        item.value = query.value(2).toString();
        item.oldValue = query.value(3).toString();
        item.layer = query.value(4).toInt();
        // Adds to out without clearing it. Two values changed in revision 7 stay as two entries
        // under key 7, and the map sorts the revisions, which the query does not.
        out.insert(item.revision, item);
    }
    return true;
}

// ---------------------------------------------------------------- RevisionTable

bool RevisionTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    if (!run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS settingsDb.Revision ( revision INTEGER PRIMARY KEY, "
                                   "newValue TEXT, remove INTEGER)")))
        return false;
    return initRevisions(db);
}

bool RevisionTable::initRevisions(unsigned long long db)
{
    BSqlQuery query(db, false);
    if (!run(query, QStringLiteral("SELECT revision from settingsDb.Revision order by revision DESC limit 1")))
        return false;
    // With 41 as the highest stored revision the next is 42. An empty table sets no entry, so the
    // first newRevision reads the default 0 and hands out 0.
    if (query.next()) {
        QMutexLocker lock(&m_mutex);
        m_nextRevision[db] = query.value(0).toLongLong() + 1;
    }
    return true;
}

long long RevisionTable::newRevision(unsigned long long db, const QString& name)
{
    BSqlQuery query(db, true);
    // Held from reading the counter until it is advanced, so two threads cannot take the same
    // number. A failed insert returns -1 and does not advance it.
    QMutexLocker lock(&m_mutex);
    if (!run(query, QStringLiteral("INSERT into Revision ( revision, 'newValue','remove') VALUES( ?, ?,0)"),
             {qlonglong(m_nextRevision[db]), name}))
        return -1;
    const long long revision = query.lastInsertId().toLongLong();
    m_nextRevision[db] = revision + 1;
    return revision;
}

// Stores a revision under a number the caller already has. If that number exists, the old name
// stays and the call still returns the number. The counter is not moved here; initRevisions sets
// it from the table.
long long RevisionTable::writeRevision(unsigned long long db, const QString& name, long long revision)
{
    BSqlQuery query(db, true);
    QMutexLocker lock(&m_mutex);
    if (!run(query, QStringLiteral("INSERT or ignore into Revision ( revision, 'newValue','remove') VALUES( ?, ?,0)"),
             {qlonglong(revision), name}))
        return -1;
    return revision;
}

bool RevisionTable::revisionNames(QMap<long long, QString>& names, const QList<long long>& revisions,
                                  unsigned long long db)
{
    if (revisions.isEmpty())
        return true;
    QStringList marks;
    QVariantList values;
    // One mark per value, bound in the same order: revisions 3 and 5 give "in ( ?,? )". Numbers
    // without a row get no entry in names.
    for (long long r : revisions) {
        marks.append(QStringLiteral("?"));
        values.append(qlonglong(r));
    }
    BSqlQuery query(db, false);
    QMutexLocker lock(&m_mutex);
    if (!run(query,
             QStringLiteral("SELECT revision, newValue FROM Revision where revision in ( %1 )").arg(marks.join(',')),
             values))
        return false;
    while (query.next())
        names[query.value(0).toLongLong()] = query.value(1).toString();
    return true;
}
