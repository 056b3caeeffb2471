#pragma once
// Table ContainerInfo: the own properties of each folder or stack of a catalogue.

#include "Catalogue/AssetDB.h"
#include "Catalogue/ContainerTable.h"
#include "Catalogue/IDTable.h"

class ContainerInfoTable : public AssetDB
{
public:
    ContainerInfoTable() : AssetDB("ContainerInfo") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    [[nodiscard]] bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
    [[nodiscard]] bool getItem(ContainerItem& item);
    [[nodiscard]] bool getForLibPath(ContainerItem& item, unsigned long long db);
    // A container id is always of type 4, whatever `type` says.
    [[nodiscard]] bool addItem(ContainerItem& item, IDTable::IDType type, unsigned long long db);
    [[nodiscard]] bool updateItem(ContainerItem& item);
    [[nodiscard]] bool updateOpen(ContainerItem& item);
    [[nodiscard]] bool updateViewed(ContainerItem& item);
    [[nodiscard]] bool updateRefereceID(ContainerItem& item);
    [[nodiscard]] bool deleteID(DbID id);
    [[nodiscard]] bool isIDValid(DbID id);

    // "yyyy-MM-dd HH:mm:ss.zzz" in local time, the form of the viewed stamps.
    static QString now();

private:
    [[nodiscard]] bool read(ContainerItem& item, unsigned long long db, const QString& where, const QVariant& value, bool byPath);
};
