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

    [[nodiscard]] bool initialize(unsigned long long db);
    [[nodiscard]] bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
    [[nodiscard]] bool getItem(VersionTableItem& item);
    [[nodiscard]] bool addItem(VersionTableItem& item, unsigned long long db);
    [[nodiscard]] bool addID(DbID id, const BString& uuid);
    [[nodiscard]] bool updateItem(VersionTableItem& item);
    [[nodiscard]] bool isIDValid(DbID id);
    QList<DbID> versionsForMaster(DbID master);
    [[nodiscard]] bool deleteID(DbID id);
    DbID getMasterID(DbID id);
    DbID getThumbID(DbID id);
    DbID getSettingID(DbID id);
    [[nodiscard]] bool setMasterID(DbID id, DbID value);
    [[nodiscard]] bool setThumbID(DbID id, DbID value);
    [[nodiscard]] bool setSettingID(DbID id, DbID value);

protected:
    // The version with its thumbnail and settings records, in one level.
    bool markRemoved(DbID id, bool removed) override;

private:
    [[nodiscard]] bool hideWithRecords(DbID id);
    [[nodiscard]] bool showWithRecords(DbID id);
    DbID getColumn(DbID id, const char* column);
    [[nodiscard]] bool setColumn(DbID id, const char* column, DbID value);
};
