/*
 * Files a set of version links under the node of their value and then under each node above it,
 * one level per turn, until fewer than three levels are left. For "R;A;B;v" the list of "R;A;B"
 * gets the value "v", and that of "R;A" gets "B" marked as implied.
 */
#include "Catalogue/MetaVersionList.h"

#include <QStringList>

bool MetaVersionList::recursiveMetaInsert(QString path, QString type, QHash<QString, MetaVersionList>& lists,
                                          QList<BrowseTableItem>& items)
{
    for (;;) {
        const QStringList levels = path.split(QLatin1Char(';'));
        if (levels.size() < 3) {
            for (BrowseTableItem& item : items)
                item.implied = false;
            return true;
        }
        QString node;
        QString value;
        // An IPTC text keeps the ";" it holds: its node is always four levels deep.
        if (type == QLatin1String("STRING") && path.startsWith(QLatin1String("Root of All Meta;IPTC"))
            && path.count(QLatin1Char(';')) > 3) {
            // With more than three separators, the fifth level onwards is the text, so "a;b" stays
            // one value.
            node = levels.mid(0, 4).join(QLatin1Char(';'));
            value = levels.mid(4).join(QLatin1Char(';'));
        } else {
            value = levels.last();
            node = levels.mid(0, levels.size() - 1).join(QLatin1Char(';'));
        }
        for (BrowseTableItem& item : items)
            item.value = BString(value);
        auto found = lists.find(node);
        if (found == lists.end()) {
            MetaVersionList entry;
            entry.metaItem.path = BString(node);
            entry.metaItem.type = BString(type);
            entry.browseItems = items;
            lists.insert(node, entry);
        } else {
            found->browseItems += items;
        }
        // The lists hold copies, so marking the items now affects only the levels above.
        if (!items.isEmpty() && !items.first().implied)
            for (BrowseTableItem& item : items)
                item.implied = true;
        path = node;
    }
}
