#pragma once
// Table Container: the children of folders and stacks, one row per placement; and the
// in-memory container record with its children by hid.

#include "Catalogue/AssetDB.h"
#include "Catalogue/ContainerChildItem.h"

#include <QList>
#include <QMap>

struct ContainerItem
{
    ContainerItem() = default;
    // A copy carries the container's own fields and none of its children.
    ContainerItem(const ContainerItem& other);
    ContainerItem& operator=(const ContainerItem& other) = default;

    void addChild(const ContainerChildItem& child);
    void removeChild(const ContainerChildItem& child);
    void clearChildren();
    // The hids of the children in (catalogue, hid) order, rebuilt when stale.
    QList<HID>& children();
    QMap<HID, ContainerChildItem>& childItemMap() { return childMap; }
    bool updateOpen();
    bool updateViewed();

    DbID id;
    HID hid;
    DbID pathID;
    bool open = false;
    DbID topItemID;
    DbID parentID;
    BString description;
    QMap<HID, ContainerChildItem> childMap;
    QList<HID> childList;
    bool childListStale = false;
    DbID reference;
};

class ContainerTable : public AssetDB
{
public:
    ContainerTable() : AssetDB("Container") {}

    bool initialize(unsigned long long db);
    bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
    virtual bool removeHID(HID hid);
    virtual bool unRemoveHID(HID hid);
    bool removeID(DbID id) override;
    bool unRemoveID(DbID id) override;
    bool getItem(ContainerItem& item);
    unsigned int countVersionRefs(const DbID& child);
    QList<ContainerChildItem> getCCIsByID(DbID child);
    QList<ContainerChildItem> getCCIsByID(const QList<DbID>& children);
    bool getItemById(ContainerChildItem& child);
    bool getItemByHid(ContainerChildItem& child);
    bool addItem(ContainerItem& item, QList<ContainerChildItem>& children, bool inTransaction);
    bool addChildItem(ContainerItem& item, ContainerChildItem& child, bool);
    bool updateItem(ContainerItem& item);
    bool updateChildItem(ContainerChildItem& child);
    bool deleteID(DbID id);
    bool isIDValid(DbID id);

private:
    bool writeUpdate(BSqlQuery& query, quint64 container, const ContainerChildItem& child);
    bool writeInsert(BSqlQuery& query, quint64 container, const ContainerChildItem& child);
    static ContainerChildItem readChild(const BSqlQuery& query, quint64 db, bool withId);
    bool setRemoveHID(HID hid, int value);
};
