/*
 * Stores text properties as key and value rows. Each public overload opens a query on a catalogue
 * or a connection, with true for writing and false for reading, and passes it to the private
 * function that holds the SQL. Reads report a failure as an empty result, writes as false.
 */
#include "Catalogue/InfoTable.h"

bool InfoTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    return initialize(query);
}

bool InfoTable::initialize(DbConnection& connection)
{
    BSqlQuery query(connection, true);
    return initialize(query);
}

// An existing table keeps its rows. The key column has no unique constraint, so one row per key
// rests on setProperty deleting before it inserts.
bool InfoTable::initialize(BSqlQuery& query)
{
    return runQuiet(query, QStringLiteral("create table if not exists Info ( key TEXT, value TEXT )"));
}

// The old row goes only with the new one in its place.
bool InfoTable::setProperty(BSqlQuery& query, const QString& key, const QVariant& value)
{
    // Opened before the delete so that both statements belong to it; the failure path returns
    // without a commit.
    TransactionLevel level(query);
    // Deleting an absent key is no error, so new and existing keys take the same path. The value
    // is stored as text: the number 5 comes back as "5".
    if (!runQuiet(query, QStringLiteral("delete from Info where key = ?"), {key}) ||
        !runQuiet(query, QStringLiteral("insert into Info (key, value) values (?, ?)"), {key, value.toString()})) {
        logFailure(query);
        return false;
    }
    return level.commit();
}

// An absent key and a failed select look the same to the caller.
QVariant InfoTable::property(BSqlQuery& query, const QString& key)
{
    if (runQuiet(query, QStringLiteral("select value from Info where key = ?"), {key}) && query.next())
        return query.value(0);
    return QVariant();
}

// The pattern is bound as a value, but "%" and "_" in it still act as wildcards. The rows come in
// no set order.
QList<QPair<QString, QVariant>> InfoTable::properties(BSqlQuery& query, const QString& pattern)
{
    QList<QPair<QString, QVariant>> rows;
    if (!runQuiet(query, QStringLiteral("select key, value from Info where key like ?"), {pattern}))
        return rows;
    while (query.next())
        rows.append(qMakePair(query.value(0).toString(), query.value(1)));
    return rows;
}

bool InfoTable::removeProperty(BSqlQuery& query, const QString& key)
{
    return runQuiet(query, QStringLiteral("delete from Info where key = ?"), {key});
}

bool InfoTable::setProperty(unsigned long long db, const QString& key, const QVariant& value)
{
    BSqlQuery query(db, true);
    return setProperty(query, key, value);
}

bool InfoTable::setProperty(DbConnection& connection, const QString& key, const QVariant& value)
{
    BSqlQuery query(connection, true);
    return setProperty(query, key, value);
}

QVariant InfoTable::property(unsigned long long db, const QString& key)
{
    BSqlQuery query(db, false);
    return property(query, key);
}

QVariant InfoTable::property(DbConnection& connection, const QString& key)
{
    BSqlQuery query(connection, false);
    return property(query, key);
}

QList<QPair<QString, QVariant>> InfoTable::properties(unsigned long long db, const QString& pattern)
{
    BSqlQuery query(db, false);
    return properties(query, pattern);
}

QList<QPair<QString, QVariant>> InfoTable::properties(DbConnection& connection, const QString& pattern)
{
    BSqlQuery query(connection, false);
    return properties(query, pattern);
}

bool InfoTable::removeProperty(unsigned long long db, const QString& key)
{
    BSqlQuery query(db, true);
    return removeProperty(query, key);
}

bool InfoTable::removeProperty(DbConnection& connection, const QString& key)
{
    BSqlQuery query(connection, true);
    return removeProperty(query, key);
}
