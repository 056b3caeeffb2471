/*
 * Keeps one row per settings id in a catalogue's Settings table. A row starts through one of the
 * two addSettings() calls, under an id drawn from IDTable or under one the caller already has;
 * getItem() and updateSettings() then read and rewrite its history step and date. The remove
 * column hides a row without deleting it, and getItem() skips hidden rows.
 */
#include "Catalogue/SettingsTable.h"

#include "Catalogue/IDTable.h"

#include <QDebug>

namespace {
const char* const kCreate = "CREATE TABLE IF NOT EXISTS settingsDb.Settings ( id INTEGER PRIMARY KEY, currentHistory "
                            "INTEGER, modifiedDate TEXT NOT NULL, remove INTEGER)";
}

bool SettingsTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    return run(query, QLatin1String(kCreate));
}

// The new id is only returned, not written into item, and the date starts empty whatever
// item.modifiedDate holds.
DbID SettingsTable::addSettings(SettingsTableItem& item, unsigned long long db)
{
    if (item.id.isValid())
        qDebug("!! trying to insert item into settings with non-null id");
    BSqlQuery query(db, true);
    // The id is drawn and its row inserted inside one level, so an early return commits neither.
    TransactionLevel level(query);
    IDTable ids;
    const DbID id = ids.addID(IDTable::Settings, db, 0);
    if (id.isNull())
        return DbID(db, 0);
    if (!run(query,
             QStringLiteral("INSERT INTO Settings  (id, currentHistory, modifiedDate, remove)  VALUES( ?, ?, '', 0 )"),
             {key(id.id), item.currentHistory}) ||
        !level.commit())
        return DbID(db, 0);
    return id;
}

bool SettingsTable::addSettings(DbID id, unsigned long long db)
{
    BSqlQuery query(db, true);
    // The quoted '-1' and '0' are stored as numbers, because SQLite converts such text in INTEGER
    // columns.
    return run(query,
               QStringLiteral("INSERT INTO Settings (id, currentHistory, modifiedDate, remove)  VALUES( ?,'-1', '', '0' )"),
               {key(id.id)});
}

// On false the item is left as it was: both fields are assigned only once a visible row has been
// read.
bool SettingsTable::getItem(SettingsTableItem& item)
{
    if (item.id.isNull())
        return false;
    BSqlQuery query(item.id.db, false);
    if (!run(query,
             QStringLiteral("SELECT currenthistory, modifiedDate FROM Settings WHERE id = ? and remove = 0 LIMIT 1"),
             {key(item.id.id)}) ||
        !query.next())
        return false;
    item.currentHistory = query.value(0).toLongLong();
    item.modifiedDate = query.value(1).toString();
    return true;
}

bool SettingsTable::updateSettings(SettingsTableItem& item)
{
    if (item.id.isNull())
        return false;
    BSqlQuery query(item.id.db, true);
    TransactionLevel level(query, true);
    const bool ok = run(query, QStringLiteral("Update Settings set currentHistory = ?, modifiedDate = ? WHERE id = ?"),
                        {item.currentHistory, QString(item.modifiedDate), key(item.id.id)});
    // The level is closed even after a failed update, and success needs both results.
    const bool committed = level.commit();
    return ok && committed;
}

bool SettingsTable::upgrade(unsigned int version, unsigned long long db, BSqlQuery& query)
{
    if (version != 6)
        return true;
    const QString name = m_name;
    // A rename that fails leaves no old table to copy from: the copy then fails and says so.
    (void)runQuiet(query, QStringLiteral("ALTER TABLE %1 rename to %1_old").arg(name));
    const bool created = run(query, QLatin1String(kCreate));
    // Dates are not carried over: every copied row starts with an empty text, which satisfies NOT
    // NULL.
    const bool copied = run(query, QStringLiteral("INSERT INTO %1 (id, currentHistory, modifiedDate, remove) select id, "
                                                  "currentHistory, '', remove from %1_old")
                                       .arg(name));
    const bool dropped = run(query, QStringLiteral("DROP TABLE %1_old").arg(name));
    const bool ok = created && copied && dropped;
    logUpgrade(version, db, ok);
    return ok;
}
