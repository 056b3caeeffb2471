#pragma once
// Table Browse of a catalogue's metadata database: the links of versions to metadata nodes,
// each with the version's value under the node.

#include "Catalogue/AssetDB.h"
#include "Catalogue/BrowseTableItem.h"
#include "Catalogue/MetaTableItem.h"

#include <QList>
#include <QMap>

struct BUndoData;
struct MetaVersionList;

// Keyword lists sort by their upper-case forms, compared as the locale does.
bool keywordsCompar(const QString& a, const QString& b);

class BrowseTable : public AssetDB
{
public:
    BrowseTable() : AssetDB("Browse") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    [[nodiscard]] bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
    [[nodiscard]] bool isIDValid(HID hid);
    [[nodiscard]] bool runQuery(const BString& sql, QList<DbID>& versions, QList<DbID>& masters, unsigned long long db);
    [[nodiscard]] bool getKeywordsForVersions(QMap<QString, int>& counts, const QList<DbID>& versions, const BString& name) const;
    [[nodiscard]] bool getKeywordsForVersion(BString& text, DbID version, const BString& name) const;
    [[nodiscard]] bool getChildItem(BrowseTableItem& item);
    [[nodiscard]] bool addChildItem(const MetaTableItem& node, BrowseTableItem& item, unsigned long long db, bool flag);
    [[nodiscard]] bool addVersions(DbID node, QList<BrowseTableItem>& items, bool inTransaction);
    [[nodiscard]] bool setVersionsRemoved(MetaVersionList& list, bool remove, bool inTransaction);
    [[nodiscard]] bool getVersionData(DbID version, QList<HID>& hids);
    [[nodiscard]] bool setDataRemoved(QList<HID>& hids, bool remove, bool inTransaction);
    [[nodiscard]] bool setRemoved(HID hid, bool remove);
    [[nodiscard]] bool moveItem(BrowseTableItem item, DbID node, QString value, bool inTransaction);
    [[nodiscard]] bool copyToNewVersion(DbID from, DbID to, BUndoData* undo);
};
