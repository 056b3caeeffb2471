/*
 * Copies the stored settings and edit history of one settings id out of the catalogue and writes
 * them back later. Rows travel as plain values, and history rows as positional lists whose column
 * order in the SELECT must match that of the INSERT. The writers stop at the first failure and
 * leave earlier inserts in place, so the caller has to roll back its transaction.
 */
#include "Commands/VersionCommandSupport.h"

#include "Catalogue/AssetDB.h"
#include "DbManager/Database.h"

namespace versioncommands {

namespace {
// Indexed by a row's multi flag, 0 for false and 1 for true. Reader and writer both rely on this
// order to return a row to its own table.
const char* const kTables[] = {"NewSettings", "NewSettingsMulti"};
}

// The list is emptied first, but after a failure on the second table it still holds the first
// table's rows, so it counts only when the result is true.
bool readStoredSettings(const DbID& id, QList<StoredSettingsRow>& rows)
{
    rows.clear();
    BSqlQuery query(id.db, false);
    for (int t = 0; t < 2; ++t) {
        if (!AssetDB::run(query,
                          QStringLiteral("SELECT layer, name, value, remove FROM %1 WHERE settingsID = ?")
                              .arg(QLatin1String(kTables[t])),
                          {AssetDB::key(id.id)}))
            return false;
        while (query.next()) {
            StoredSettingsRow row;
            row.multi = t == 1;
            row.layer = query.value(0).toInt();
            row.name = query.value(1).toString();
            row.value = query.value(2);
            row.remove = query.value(3).toInt();
            rows.append(row);
        }
    }
    return true;
}

// The id comes from the argument and not from the rows, so rows read from one id can be written
// under another.
bool writeStoredSettings(const DbID& id, const QList<StoredSettingsRow>& rows)
{
    BSqlQuery query(id.db, true);
    for (const StoredSettingsRow& row : rows) {
        if (!AssetDB::run(query,
                          QStringLiteral("INSERT INTO %1 (settingsID, layer, name, value, remove) VALUES (?, ?, ?, ?, ?)")
                              .arg(QLatin1String(kTables[row.multi ? 1 : 0])),
                          {AssetDB::key(id.id), row.layer, row.name, row.value, row.remove}))
            return false;
    }
    return true;
}

namespace {
// The columns argument must equal the number of columns the SELECT names, since each row is later
// bound as it stands.
bool readRows(BSqlQuery& query, const QString& sql, const DbID& id, int columns, QList<QVariantList>& rows)
{
    if (!AssetDB::run(query, sql, {AssetDB::key(id.id)}))
        return false;
    while (query.next()) {
        QVariantList row;
        for (int c = 0; c < columns; ++c)
            row << query.value(c);
        rows << row;
    }
    return true;
}
} // namespace

bool readStoredHistory(const DbID& id, StoredHistory& stored)
{
    stored = StoredHistory();
    BSqlQuery query(id.db, false);
    return readRows(query,
                    QStringLiteral("SELECT settingsID, revision, name, newValue, oldValue, layer, remove FROM History "
                                   "WHERE settingsID = ?"),
                    id, 7, stored.history) &&
           readRows(query,
                    QStringLiteral("SELECT revision, newValue, remove FROM Revision WHERE revision IN (SELECT "
                                   "revision FROM History WHERE settingsID = ?)"),
                    id, 3, stored.revisions);
}

// History rows carry their own settingsID as first value; the id argument only picks the catalogue
// and drives the check for existing rows.
bool writeStoredHistory(const DbID& id, const StoredHistory& stored)
{
    BSqlQuery query(id.db, true);
    if (!AssetDB::run(query, QStringLiteral("SELECT count(*) FROM History WHERE settingsID = ?"), {AssetDB::key(id.id)}) ||
        !query.next())
        return false;
    if (query.value(0).toLongLong() > 0)
        return true;
    // OR IGNORE skips a revision that would break a uniqueness constraint, where a plain INSERT
    // would fail the whole call.
    for (const QVariantList& row : stored.revisions)
        if (!AssetDB::run(query, QStringLiteral("INSERT OR IGNORE INTO Revision (revision, newValue, remove) VALUES (?, ?, ?)"),
                          row))
            return false;
    for (const QVariantList& row : stored.history)
        if (!AssetDB::run(query,
                          QStringLiteral("INSERT INTO History (settingsID, revision, name, newValue, oldValue, layer, "
                                         "remove) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          row))
            return false;
    return true;
}

} // namespace versioncommands
