#pragma once
// Table Exif: the EXIF metadata of each master as one XMP text; and table Root, the id of the
// catalogue's root item.

#include "Catalogue/AssetDB.h"
#include "Utilities/XQString.h"

class ExifTable : public AssetDB
{
public:
    ExifTable() : AssetDB("Exif") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    [[nodiscard]] bool isExifValid(DbID id);
    XQString getExif(DbID id);
    [[nodiscard]] DbID addExif(XQString text, unsigned long long db);
    [[nodiscard]] bool updateExif(DbID id, XQString text);
    [[nodiscard]] bool removeExif(DbID id);
    [[nodiscard]] bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
};

struct RootItem
{
    quint64 db = 0;
    quint64 id = 0;
};

class RootTable : public AssetDB
{
public:
    RootTable() : AssetDB("Root") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    RootItem getRootItem(unsigned long long db);
    [[nodiscard]] bool setRootItem(RootItem& item);
    bool upgrade(unsigned int, unsigned long long, BSqlQuery&) override { return true; }
};
