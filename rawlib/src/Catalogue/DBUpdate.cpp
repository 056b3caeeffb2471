/*
 * Compares the schema version stored in the info table with kSchemaVersion and, when it is behind,
 * takes the registered tables through the steps in between. NeedsToUpdate only reads; the shorter
 * Update overloads build a query and hand it to the last one, which does the work. That one
 * finishes a version for the matching tables before it starts the next, and writes the new version
 * number last, so tables and number change together or not at all.
 */
#include "Catalogue/DBUpdate.h"

#include "Catalogue/AssetDB.h"
#include "Asset/AssetManager.h"
#include "DbManager/Database.h"
#include "DbManager/DbConnection.h"

#include <QDebug>
#include <QProgressDialog>

namespace {
const char* const kReadVersion = "SELECT value FROM info WHERE key='SchemaVersion'";
} // namespace

DBUpdate* DBUpdate::instance()
{
    static DBUpdate s_instance;
    return &s_instance;
}

int DBUpdate::NeedsToUpdate(unsigned long long db)
{
    BSqlQuery query(db, true);
    if (!AssetDB::runQuiet(query, QLatin1String(kReadVersion)) || !query.next())
        return 3;
    // Text that is not a number converts to 0 and so counts as older. With kSchemaVersion at 20, a
    // stored 19 gives 3, 21 gives 2 and 20 gives 0.
    const unsigned int version = query.value(0).toUInt();
    if (version < kSchemaVersion)
        return 3;
    if (version > kSchemaVersion)
        return 2;
    qDebug() << "  DB" << db << "is already up to date";
    return 0;
}

bool DBUpdate::Update(unsigned long long db, bool rootTables, QProgressDialog* progress)
{
    BSqlQuery query(db, true);
    return Update(db, rootTables, query, progress);
}

bool DBUpdate::Update(DbConnection& connection, bool rootTables)
{
    BSqlQuery query(connection, true);
    // There is no catalogue index here: the tables and the log get 0 as db, and the query alone
    // carries the connection.
    return Update(0, rootTables, query, nullptr);
}

bool DBUpdate::Update(unsigned long long db, bool rootTables, BSqlQuery& query, QProgressDialog* progress)
{
    unsigned int start = 0;
    bool ok = true;
    if (AssetDB::runQuiet(query, QLatin1String(kReadVersion)) && query.next()) {
        const unsigned int version = query.value(0).toUInt();
        // A newer database also counts as success and is left untouched; only NeedsToUpdate tells
        // it apart.
        if (version > kSchemaVersion - 1) {
            qDebug() << "  DB" << db << "at version" << version;
            return true;
        }
        start = version;
    } else {
        // These statements run before the transaction below opens, so its rollback does not undo
        // them. start stays 0 and the steps begin at 1.
        ok = AssetDB::run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS info (key TEXT, value TEXT)")) &&
             AssetDB::run(query, QStringLiteral("INSERT INTO info (key, value) VALUES ('SchemaVersion', '0')"));
        qDebug() << "  Adding Schema Version to DB" << db;
    }
    DbConnection& connection = query.connection();
    ok = connection.transaction(true) && ok;
    const QList<AssetDB*> tables = AssetManager::instance()->tables();
    const int count = tables.size();
    // Skipped tables count too: with 5 tables and a stored version of 18 the maximum is 10, and
    // the third table in step 20 reports 2 + 1 * 5 = 7.
    if (progress)
        progress->setMaximum(count * int(kSchemaVersion - start));
    unsigned int failedAt = start;
    for (unsigned int v = start + 1; ok && v <= kSchemaVersion; ++v) {
        for (int i = 0; i < count && ok; ++i) {
            AssetDB* table = tables.at(i);
            if (table->isRootDbTable() == rootTables && !table->upgrade(v, db, query)) {
                ok = false;
                failedAt = v;
            }
            if (progress)
                progress->setValue(i + int(v - start - 1) * count);
        }
    }
    if (!ok) {
        qDebug() << "  FAILED upgrade to schema " << failedAt << " for DB " << db;
        (void)connection.rollback(); // failing already; the handle logs a refused one
        return false;
    }
    ok = AssetDB::run(query, QStringLiteral("UPDATE info SET value = ? WHERE key = 'SchemaVersion'"),
                      {QString::number(kSchemaVersion)});
    if (!ok) {
        // Upgraded tables under an old version number would be upgraded again next time.
        qDebug() << "  FAILED upgrade to schema " << kSchemaVersion << " for DB " << db;
        (void)connection.rollback(); // failing already; the handle logs a refused one
        return false;
    }
    qDebug() << "  SUCCESSFUL upgrade to schema " << kSchemaVersion << " for DB " << db;
    return connection.commit();
}
