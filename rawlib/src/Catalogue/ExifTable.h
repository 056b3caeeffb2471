#pragma once
// Table Exif: the EXIF metadata of each master as one XMP text; and table Root, the id of the
// catalogue's root item.

#include "Catalogue/AssetDB.h"
#include "Utilities/XQString.h"

class ExifTable : public AssetDB
{
public:
    ExifTable() : AssetDB("Exif") {}

    bool initialize(unsigned long long db);
    bool isExifValid(DbID id);
    XQString getExif(DbID id);
    DbID addExif(XQString text, unsigned long long db);
    bool updateExif(DbID id, XQString text);
    bool removeExif(DbID id);
    bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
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

    bool initialize(unsigned long long db);
    RootItem getRootItem(unsigned long long db);
    bool setRootItem(RootItem& item);
    bool upgrade(unsigned int, unsigned long long, BSqlQuery&) override { return true; }
};
