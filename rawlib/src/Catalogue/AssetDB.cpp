#include "Catalogue/AssetDB.h"

#include <QDebug>
#include <QSqlError>
#include <QStringList>

bool AssetDB::s_removeImports = false;

AssetDB::AssetDB(const char* name) : m_name(name) {}

AssetDB::~AssetDB() = default;

bool AssetDB::runQuiet(BSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (values.isEmpty())
        return query.connection().exec(query, sql);
    query.prepare(sql);
    for (const QVariant& v : values) {
        // An empty text is stored as the empty text, as the catalogue always has, not as NULL.
        if (v.type() == QVariant::String && v.isNull())
            query.addBindValue(QString(QLatin1String("")));
        else
            query.addBindValue(v);
    }
    return query.connection().exec(query);
}

bool AssetDB::writeForID(DbID id, const QString& sql)
{
    if (id.isNull())
        return false;
    BSqlQuery query(id.db, true);
    return run(query, sql, {key(id.id)});
}

bool AssetDB::rowForID(DbID id, const QString& sql)
{
    if (id.isNull())
        return false;
    BSqlQuery query(id.db, false);
    return run(query, sql, {key(id.id)}) && query.next();
}

QString AssetDB::placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

bool AssetDB::run(BSqlQuery& query, const QString& sql, const QVariantList& values)
{
    const bool ok = runQuiet(query, sql, values);
    if (!ok)
        logFailure(query);
    return ok;
}

void AssetDB::logFailure(const BSqlQuery& query)
{
    qDebug().noquote() << query.lastQuery();
    qDebug().noquote() << query.lastError().text();
}

void AssetDB::logUpgrade(unsigned int version, unsigned long long db, bool ok) const
{
    qDebug() << "upgrade " << QString(m_name) << " on DB " << db << " to version " << version << " was "
             << (ok ? "true" : "false");
}

bool AssetDB::setRemove(DbID id, int value)
{
    BSqlQuery query(id.db, true);
    return run(query, QStringLiteral("UPDATE %1 SET remove = ? WHERE id = ?").arg(QString(m_name)),
               {value, key(id.id)});
}

// A null id has nothing to remove, and nothing to bring back.
bool AssetDB::markRemoved(DbID id, bool removed)
{
    if (id.isNull())
        return removed;
    return setRemove(id, removed ? 1 : 0);
}

// ---------------------------------------------------------------- TransactionLevel

TransactionLevel::TransactionLevel(BSqlQuery& query, bool beginNow) : m_connection(query.connection())
{
    // A level that could not be opened is none to end: its commit answers false.
    m_open = m_connection.transaction(beginNow);
}

TransactionLevel::~TransactionLevel()
{
    // A destructor has no one to answer: the handle logs a rollback it could not run.
    if (m_open)
        (void)m_connection.rollback();
}

bool TransactionLevel::commit()
{
    if (!m_open)
        return false;
    m_open = false;
    return m_connection.commit();
}

bool TransactionLevel::rollback()
{
    if (!m_open)
        return false;
    m_open = false;
    return m_connection.rollback();
}
