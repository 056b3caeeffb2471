#pragma once
// Table Version: one row per version of an image master: its master, thumbnail, current and
// import-time settings, name, rating, colour label, tag, sort date and uuid.

#include "Catalogue/AssetDB.h"

#include <QList>

struct VersionTableItem
{
    DbID id;
    DbID masterID;
    DbID thumbID;
    DbID settingID;
    DbID importSettingID;
    DbID previewID;
    qint32 rating = 0;
    qint32 label = 0;
    qint32 tag = 0;
    BString name;
    BString sortdate;
    BString uuid;
};

class VersionTable : public AssetDB
{
public:
    VersionTable() : AssetDB("Version") {}

    bool initialize(unsigned long long db);
    bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
    bool getItem(VersionTableItem& item);
    bool addItem(VersionTableItem& item, unsigned long long db);
    bool addID(DbID id, const BString& uuid);
    bool updateItem(VersionTableItem& item);
    // With its thumbnail and settings records, in one level.
    bool removeID(DbID id) override;
    bool unRemoveID(DbID id) override;
    bool isIDValid(DbID id);
    QList<DbID> versionsForMaster(DbID master);
    bool deleteID(DbID id);
    DbID getMasterID(DbID id);
    DbID getThumbID(DbID id);
    DbID getSettingID(DbID id);
    bool setMasterID(DbID id, DbID value);
    bool setThumbID(DbID id, DbID value);
    bool setSettingID(DbID id, DbID value);

private:
    DbID getColumn(DbID id, const char* column);
    bool setColumn(DbID id, const char* column, DbID value);
};
