#pragma once
// The metadata browse index and keyword rows of a bulk settings change: node items built once
// from the change, and their rows written inside each catalogue's transaction.

#include "Catalogue/NewSettingsItem.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QString>

class BSqlQuery;
class Settings;

namespace bulkmeta {

// One node of the metadata tree a value occupies.
struct NodeItem {
    quint64 settingsID = 0;
    int layer = 0;
    QString name;     // keyword items: the option; metadata items: the parent node's last component
    QString value;    // the node's own last path component
    QString path;     // the parent node's path
    QString pathLess; // keyword items: the keyword as entered; metadata items: the whole path
    bool implied = false;
    bool nuke = false;
};

// The node items of the keyword options and of the other metadata options, in item order.
void buildItems(const QList<NewSettingsItem>& items, QList<NodeItem>& keywords, QList<NodeItem>& metadata);

// Creates the missing tree nodes of `paths` (parents first); the ids made go into `created`.
void createNodes(BSqlQuery& query, const QMap<QString, QString>& pathTypes, QMap<QString, quint64>& created);

// The index update of one catalogue, after the settings rows are written (temp1, temp3 filled).
void updateIndex(BSqlQuery& query, Settings* settings, const QList<NodeItem>& keywords,
                 const QList<NodeItem>& metadata, QMap<QString, quint64>& created);

} // namespace bulkmeta
