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

    bool initialize(unsigned long long db);
    bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
    bool addOrUpdate(const QMultiMap<int, NewSettingsItem>& items, unsigned long long db, bool inTransaction,
                     bool keepListValues) const;
    // Layer -1 reads every layer.
    bool getItems(QMultiMap<int, NewSettingsItem>& out, DbID id, int layer) const;
    DbID duplicateSettings(DbID source, DbID target, bool inTransaction);
    bool deleteSettings(DbID id);
    bool removeID(DbID id) override;
    bool unRemoveID(DbID id) override;

    // Readers of a version's stored settings against the commands that rewrite them.
    static QReadWriteLock s_rwLock;

private:
    bool setRemoved(DbID id, int value);
};
