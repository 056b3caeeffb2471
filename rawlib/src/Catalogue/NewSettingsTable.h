#pragma once
// Tables settingsDb.NewSettings (one value per settings id, layer and option) and
// settingsDb.NewSettingsMulti (one row per element of a list option).

#include "Catalogue/AssetDB.h"
#include "Catalogue/NewSettingsItem.h"

#include <QMultiMap>
#include <QReadWriteLock>

class NewSettingsTable : public AssetDB
{
public:
    NewSettingsTable() : AssetDB("NEWSETTINGS") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    [[nodiscard]] bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
    [[nodiscard]] bool addOrUpdate(const QMultiMap<int, NewSettingsItem>& items, unsigned long long db, bool inTransaction,
                     bool keepListValues) const;
    // Layer -1 reads every layer.
    [[nodiscard]] bool getItems(QMultiMap<int, NewSettingsItem>& out, DbID id, int layer) const;
    [[nodiscard]] DbID duplicateSettings(DbID source, DbID target, bool inTransaction);
    [[nodiscard]] bool deleteSettings(DbID id);

    // Readers of a version's stored settings against the commands that rewrite them.
    static QReadWriteLock s_rwLock;

protected:
    // The value rows, the history and the Settings row of the id together.
    bool markRemoved(DbID id, bool removed) override;

private:
    [[nodiscard]] bool setRemoved(DbID id, int value);
};
