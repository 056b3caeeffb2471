#include "BUndoData.h"

#include "AssetManager.h"
#include "MetaDataAsset.h"
#include "MetaDataTable.h"

#include <QDebug>

void BUndoData::undo()
{
    MetaDataTable& table = AssetManager::instance()->metaDataTable;
    for (const DbID& id : qAsConst(pathsAdded)) {
        MetaTableItem node;
        node.id = id;
        if (table.getItem(node, id.db)) {
            const QString path = node.path;
            const QString above = path.left(qMax(0, path.lastIndexOf(QLatin1Char(';'))));
            AssetPtr<MetaDataAsset> parent(
                AssetManager::instance()->getAsset(BString(above), "metadata", DbID(id.db, 0)));
            if (!parent.isNull())
                parent->removeChild(id);
        }
        if (!table.setRemoved(id, true))
            qDebug("Problem undoing pathsAdded");
    }
}

bool BUndoData::redo()
{
    qDebug("KeywordCommand: Unremoving Paths");
    MetaDataTable& table = AssetManager::instance()->metaDataTable;
    for (const DbID& id : qAsConst(pathsAdded)) {
        if (!table.setRemoved(id, false)) {
            qDebug("Problem unremoving: %d", int(id.id));
            qDebug("Rolling back transaction");
            return false;
        }
    }
    return true;
}
