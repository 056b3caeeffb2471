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

bool InfoTable::initialize(BSqlQuery& query)
{
    return runQuiet(query, QStringLiteral("create table if not exists Info ( key TEXT, value TEXT )"));
}

void InfoTable::setProperty(BSqlQuery& query, const QString& key, const QVariant& value)
{
    TransactionLevel level(query);
    runQuiet(query, QStringLiteral("delete from Info where key = ?"), {key});
    runQuiet(query, QStringLiteral("insert into Info (key, value) values (?, ?)"), {key, value.toString()});
    level.commit();
}

QVariant InfoTable::property(BSqlQuery& query, const QString& key)
{
    if (runQuiet(query, QStringLiteral("select value from Info where key = ?"), {key}) && query.next())
        return query.value(0);
    return QVariant();
}

QList<QPair<QString, QVariant>> InfoTable::properties(BSqlQuery& query, const QString& pattern)
{
    QList<QPair<QString, QVariant>> rows;
    if (!runQuiet(query, QStringLiteral("select key, value from Info where key like ?"), {pattern}))
        return rows;
    while (query.next())
        rows.append(qMakePair(query.value(0).toString(), query.value(1)));
    return rows;
}

void InfoTable::removeProperty(BSqlQuery& query, const QString& key)
{
    runQuiet(query, QStringLiteral("delete from Info where key = ?"), {key});
}

void InfoTable::setProperty(unsigned long long db, const QString& key, const QVariant& value)
{
    BSqlQuery query(db, true);
    setProperty(query, key, value);
}

void InfoTable::setProperty(DbConnection& connection, const QString& key, const QVariant& value)
{
    BSqlQuery query(connection, true);
    setProperty(query, key, value);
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

void InfoTable::removeProperty(unsigned long long db, const QString& key)
{
    BSqlQuery query(db, true);
    removeProperty(query, key);
}

void InfoTable::removeProperty(DbConnection& connection, const QString& key)
{
    BSqlQuery query(connection, true);
    removeProperty(query, key);
}
