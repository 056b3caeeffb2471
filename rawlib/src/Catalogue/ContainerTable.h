/*
 * Holds a container in memory together with its children, and declares the table class that loads
 * and stores such records. ContainerItem keeps the children in childMap, keyed by HID; childList
 * holds the same keys as a list, which children() refreshes once childListStale marks it as out of
 * date. ContainerTable finds rows by catalogue index, DbID or HID, and its bool results are
 * nodiscard, so callers have to look at them.
 */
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
    // Unlike the copy constructor, assignment takes all members, with childMap, childList and the
    // stale flag, so the two are not interchangeable.
    ContainerItem& operator=(const ContainerItem& other) = default;

    void addChild(const ContainerChildItem& child);
    void removeChild(const ContainerChildItem& child);
    void clearChildren();
    // The hids of the children in (catalogue, hid) order, rebuilt when stale.
    QList<HID>& children();
    // Hands out the map itself and leaves childListStale as it is: inserting or removing through
    // this reference does not mark childList for a rebuild.
    QMap<HID, ContainerChildItem>& childItemMap() { return childMap; }
    [[nodiscard]] bool updateOpen();
    [[nodiscard]] bool updateViewed();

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

    [[nodiscard]] bool initialize(unsigned long long db);
    // Statements run on the passed query belong to the transaction that DBUpdate::Update opened on
    // its connection; returning false rolls back the whole upgrade.
    [[nodiscard]] bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;
    [[nodiscard]] bool removeHID(HID hid);
    [[nodiscard]] bool unRemoveHID(HID hid);
    [[nodiscard]] bool getItem(ContainerItem& item);
    unsigned int countVersionRefs(const DbID& child);
    QList<ContainerChildItem> getCCIsByID(DbID child);
    QList<ContainerChildItem> getCCIsByID(const QList<DbID>& children);
    [[nodiscard]] bool getItemById(ContainerChildItem& child);
    [[nodiscard]] bool getItemByHid(ContainerChildItem& child);
    [[nodiscard]] bool addItem(ContainerItem& item, QList<ContainerChildItem>& children, bool inTransaction);
    [[nodiscard]] bool addChildItem(ContainerItem& item, ContainerChildItem& child, bool);
    [[nodiscard]] bool updateItem(ContainerItem& item);
    [[nodiscard]] bool updateChildItem(ContainerChildItem& child);
    [[nodiscard]] bool deleteID(DbID id);
    [[nodiscard]] bool isIDValid(DbID id);

private:
    [[nodiscard]] bool writeUpdate(BSqlQuery& query, quint64 container, const ContainerChildItem& child);
    [[nodiscard]] bool writeInsert(BSqlQuery& query, quint64 container, const ContainerChildItem& child);
    static ContainerChildItem readChild(const BSqlQuery& query, quint64 db, bool withId);
    [[nodiscard]] bool setRemoveHID(HID hid, int value);
};
