#pragma once
// Table Thumb in the attached thumbDb: JPEG thumbnails of masters and versions.

#include "Catalogue/AssetDB.h"

class ThumbTable : public AssetDB
{
public:
    // Thumbnail bytes handed in and out; getThumb's buffer is the caller's (delete[]).
    struct ThumbTableData
    {
        unsigned char* data = nullptr;
        quint32 size = 0;
    };

    ThumbTable() : AssetDB("Thumb") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    [[nodiscard]] bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
    ThumbTableData getThumb(DbID id);
    [[nodiscard]] bool isThumbValid(DbID id);
    [[nodiscard]] DbID addThumb(ThumbTableData& data, unsigned long long db);
    [[nodiscard]] bool updateThumb(DbID id, ThumbTableData data);
    [[nodiscard]] bool removeThumb(DbID id);
};
