#include "VersionCommandSupport.h"

#include "AssetDB.h"
#include "Database.h"

namespace versioncommands {

namespace {
const char* const kTables[] = {"NewSettings", "NewSettingsMulti"};
}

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

} // namespace versioncommands
