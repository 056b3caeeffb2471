#pragma once
// Table settingsDb.Settings: per settings id, the history step its stored settings stand at
// and the time of the last store.

#include "Catalogue/AssetDB.h"

struct SettingsTableItem
{
    DbID id;
    qint64 currentHistory = -1;
    BString modifiedDate;
};

class SettingsTable : public AssetDB
{
public:
    SettingsTable() : AssetDB("Settings") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    [[nodiscard]] bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
    // A row under a new settings id; row id 0 when the insert failed.
    [[nodiscard]] DbID addSettings(SettingsTableItem& item, unsigned long long db);
    // A row under the row id of `id`, in catalogue db.
    [[nodiscard]] bool addSettings(DbID id, unsigned long long db);
    [[nodiscard]] bool getItem(SettingsTableItem& item);
    [[nodiscard]] bool updateSettings(SettingsTableItem& item);
};
