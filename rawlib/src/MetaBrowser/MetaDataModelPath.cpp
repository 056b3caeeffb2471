// The lookup by path that the container change command uses to select the browser's nodes again.
#include "MetaBrowser/MetaDataModel.h"

QModelIndex MetaDataModel::index(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || !m_root)
        return QModelIndex();
    BrowseItem* item = m_root;
    for (const QString& part : parts) {
        BrowseItem* next = nullptr;
        for (BrowseItem* child : item->children())
            if (child->name() == part) {
                next = child;
                break;
            }
        if (!next)
            return QModelIndex();
        item = next;
    }
    return createIndex(item->row(), 0, item);
}
