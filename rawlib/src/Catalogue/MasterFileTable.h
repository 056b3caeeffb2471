#pragma once
// Table MasterFile: one row per image file of a catalogue, with its folder, the dates of the
// file and of its sidecar when the row was written, and its uuid.

#include "Catalogue/AssetDB.h"
#include "Catalogue/PathTable.h"

#include <QDateTime>

struct MasterFileTableItem
{
    MasterFileTableItem() = default;
    // The file name keeps only the last component of folderPath + "/" + fileName.
    MasterFileTableItem(const BString& fileName, const DbID& folder, const BString& folderPath);

    void setFilename(const QString& name) { filename = name; }
    void setFileDate(const QDateTime& date);
    void setXmpDate(const QDateTime& date);
    void setPathID(DbID folder, bool read);
    // A file name and a folder with both parts set.
    bool usable() const { return !filename.isEmpty() && path.id.isValid(); }

    DbID id;
    PathTableItem path;
    BString filename;
    BString uuid;
    BString fileDate;
    BString xmpDate;
};

class MasterFileTable : public AssetDB
{
public:
    MasterFileTable() : AssetDB("MasterFile") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    [[nodiscard]] bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
    // 0 no row, 1 a live row, 2 only a removed row; on 1 and 2 fills id and uuid.
    int getFileExist(MasterFileTableItem& item);
    [[nodiscard]] bool addItem(MasterFileTableItem& item, unsigned long long db);
    [[nodiscard]] bool setRemoveItem(MasterFileTableItem& item, int value);
    MasterFileTableItem getItem(DbID id);
    [[nodiscard]] bool getItem(MasterFileTableItem& item);
    [[nodiscard]] bool updateItem(MasterFileTableItem& item);
    [[nodiscard]] bool deleteID(DbID id);
    [[nodiscard]] bool isIDValid(DbID id);

    static QDateTime readFileDate(const BString& path);
    static QDateTime readXmpDate(const BString& path);
};

// The date text of the catalogue: "yyyy-MM-dd HH:mm:ss.zzz" in UTC; empty for an invalid date.
BString catalogueDate(const QDateTime& date);
