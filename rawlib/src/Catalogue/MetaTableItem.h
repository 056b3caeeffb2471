#pragma once
// A node of the metadata tree and the child entries a node lists.

#include "BString.h"
#include "DbID.h"

#include <QHash>
#include <QList>

struct MetaChildItem {
    MetaChildItem() = default;
    MetaChildItem(DbID childId, BString childName, BString childType, int count)
        : id(childId), name(childName), versionCount(count), type(childType)
    {
    }

    DbID id;
    BString name;
    int versionCount = 0;
    BString type;
    bool implied = false;
};

struct MetaTableItem {
    QList<DbID> idList;
    DbID id;
    DbID parent;
    BString path;
    BString value;
    BString type = BString("UNKNOWN");
    bool isPrivate = false;
    int versionCount = 0;
    QHash<DbID, MetaChildItem> children;
};
