#pragma once
// A metadata node with the browse items of the versions filed under it, collected per node path
// while values are indexed.

#include "Catalogue/BrowseTableItem.h"
#include "Catalogue/MetaTableItem.h"

#include <QHash>
#include <QList>
#include <QString>

struct MetaVersionList {
    MetaVersionList() = default;
    MetaVersionList(MetaTableItem node, BrowseTableItem item) : metaItem(node), browseItems{item} {}

    // Files the items under every node from the value's own node up to the second level of the
    // path, which ends with the value. Always true.
    static bool recursiveMetaInsert(QString path, QString type, QHash<QString, MetaVersionList>& lists,
                                    QList<BrowseTableItem>& items);

    MetaTableItem metaItem;
    QList<BrowseTableItem> browseItems;
};
