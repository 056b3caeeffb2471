#pragma once
// Table Paths: the folder tree of a catalogue, one node per path component, linked to the node
// above by parentID. A folder is named by the row id of its last node.

#include "Catalogue/AssetDB.h"

struct PathTableItem
{
    DbID id;
    DbID parentID;
    BString nodeName;

    void setNodeName(const QString& name) { nodeName = name; }
};

class PathTable : public AssetDB
{
public:
    PathTable() : AssetDB("Paths") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    [[nodiscard]] bool getItem(PathTableItem& item);
    // The live child of item.parentID named item.nodeName; the text is not consulted.
    [[nodiscard]] bool getItemByPath(PathTableItem& item, const BString& text, unsigned long long db);
    [[nodiscard]] bool addItem(PathTableItem& item, unsigned long long db);
    [[nodiscard]] bool updateItem(PathTableItem& item);
    [[nodiscard]] bool deleteID(DbID id);
    [[nodiscard]] bool isIDValid(DbID id);
    // The stored path text of a node, rebuilt from its ancestors; empty for a missing node.
    BString getNameRecursive(const DbID& id);
    [[nodiscard]] bool doesPathExist(PathTableItem& item, unsigned long long db, const BString& path);
    [[nodiscard]] bool addItems(PathTableItem& item, unsigned long long db, const BString& path);
    [[nodiscard]] bool getItemOrAdd(PathTableItem& item, unsigned long long db, const BString& path);
    [[nodiscard]] bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;

    // The nodes of a stored path: "/" first for an absolute one, empty parts dropped.
    static QStringList splitPath(const QString& path);

private:
    [[nodiscard]] bool walk(PathTableItem& item, unsigned long long db, const BString& path, bool add);
    [[nodiscard]] bool reroot(unsigned long long db, BSqlQuery& query);
};
