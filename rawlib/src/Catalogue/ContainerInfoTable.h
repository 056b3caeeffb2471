#pragma once
// Table ContainerInfo: the own properties of each folder or stack of a catalogue.

#include "Catalogue/AssetDB.h"
#include "Catalogue/ContainerTable.h"
#include "Catalogue/IDTable.h"

class ContainerInfoTable : public AssetDB
{
public:
    ContainerInfoTable() : AssetDB("ContainerInfo") {}

    bool initialize(unsigned long long db);
    bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
    bool getItem(ContainerItem& item);
    bool getForLibPath(ContainerItem& item, unsigned long long db);
    // A container id is always of type 4, whatever `type` says.
    bool addItem(ContainerItem& item, IDTable::IDType type, unsigned long long db);
    bool updateItem(ContainerItem& item);
    bool updateOpen(ContainerItem& item);
    bool updateViewed(ContainerItem& item);
    bool updateRefereceID(ContainerItem& item);
    bool deleteID(DbID id);
    bool isIDValid(DbID id);

    // "yyyy-MM-dd HH:mm:ss.zzz" in local time, the form of the viewed stamps.
    static QString now();

private:
    bool read(ContainerItem& item, unsigned long long db, const QString& where, const QVariant& value, bool byPath);
};
