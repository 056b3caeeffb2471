#pragma once
// Table Master: one row per image master (per image file of a catalogue), under the id of its
// MasterFile row: the ids of its EXIF block, thumbnail, IPTC data and preview, its pixel size,
// its camera reader, its version's hierarchy id, two flags and a date.

#include "Catalogue/AssetDB.h"

struct MasterTableItem
{
    DbID id;
    DbID exifID;
    DbID thumbID;
    DbID iptcID;
    DbID previewID;
    quint32 fileWidth = 0;
    quint32 fileHeight = 0;
    HID masterVersionHID;
    bool isNew = false;
    BString camera;
    BString spareText;
    bool reference = false;
    bool dirty = false;
    BString date;
};

class MasterTable : public AssetDB
{
public:
    MasterTable() : AssetDB("Master") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    MasterTableItem getItem(DbID id);
    [[nodiscard]] bool addItem(MasterTableItem& item);
    [[nodiscard]] bool updateItem(MasterTableItem& item);
    [[nodiscard]] bool deleteID(DbID id);
    [[nodiscard]] bool isIDValid(DbID id);
    [[nodiscard]] bool isMasterHID(DbID id, HID hid);
    // The master of a file in a folder, found or created with its file row.
    MasterTableItem getItemOrAdd(const BString& fileName, const BString& folderPath, const BString& uuid, DbID folder,
                                 HID versionHID);
    // Steps 2 (camera properties dropped, sizes worked out again), 10 (index on remove) and 13
    // (sizes of two readers corrected); every other step has nothing to do.
    [[nodiscard]] bool upgrade(unsigned int step, unsigned long long db, BSqlQuery& query) override;
};
