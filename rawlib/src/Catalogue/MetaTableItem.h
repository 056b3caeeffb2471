#pragma once
// A node of the metadata tree and the child entries a node lists.

#include "Utilities/BString.h"
#include "Catalogue/DbID.h"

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
    bool implied = false; // stands for an ancestor of a value, not a value
};

struct MetaTableItem {
    // Back to the state as built, except `value`, which keeps its text.
    void clear()
    {
        idList.clear();
        id = DbID();
        parent = DbID();
        path = BString("");
        type = BString("UNKNOWN");
        isPrivate = false;
        versionCount = 0;
        children.clear();
    }
    void clearChildren() { children.clear(); }
    BString getLastNameInPath() const { return lastName(path); }
    void removeChild(DbID child) { children.remove(child); }
    // An entry already listed for the id stays as it is.
    void addChild(const MetaChildItem& child)
    {
        if (!children.contains(child.id))
            children.insert(child.id, child);
    }

    // The text after the last ";" of a path; the whole path when it has none.
    static QString lastName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char(';')) + 1); }

    QList<DbID> idList;
    DbID id;
    DbID parent;
    BString path = BString("");
    BString value;
    BString type = BString("UNKNOWN");
    bool isPrivate = false;
    int versionCount = 0;
    QHash<DbID, MetaChildItem> children;
};
