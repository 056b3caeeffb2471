#pragma once
// Table ID: the id allocator of a catalogue. Every row of the typed tables takes its row id
// here, and the row's type tells what a bare id stands for.

#include "Catalogue/AssetDB.h"

class IDTable : public AssetDB
{
public:
    enum IDType : int {
        None = 0,
        MasterFile = 1,
        Version = 2,
        Settings = 3,
        Container = 4,
        Path = 7,
        MetaData = 8,
    };

    // The reserved row: ids chosen by the database start above it.
    static const quint64 kReservedId = 1023;

    IDTable() : AssetDB("ID") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    // A new id in catalogue db; `id` 0 lets the database choose. 0:0 on failure.
    [[nodiscard]] DbID addID(IDType type, unsigned long long db, unsigned long long id);
    [[nodiscard]] bool isIDValid(DbID id);
    IDType getIDType(DbID id);
    [[nodiscard]] bool setIDType(DbID id, IDType type);
    unsigned int getRefCount(DbID id);
    [[nodiscard]] bool deleteID(DbID id);
    [[nodiscard]] bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
};
