#include "Commands/ImportKeywordsCommand.h"

#include "Asset/AssetManager.h"
#include "Catalogue/MetaTableItem.h"
#include "DbManager/DbManager.h"

#include <QDebug>
#include <QStringList>
#include <QTextStream>

#include <stdexcept>

ImportKeywordsCommand::ImportKeywordsCommand(QTextStream& stream, DbID parent)
{
    MetaDataTable& metaData = AssetManager::instance()->metaDataTable;
    unsigned long long db = parent.db;
    if (db == 0) {
        // The menu's import names no catalogue: the keywords go to the first mounted one, whose
        // keyword tree the browser shows. Without an open catalogue there is nowhere to put them.
        DbManager* manager = DbManager::instance();
        const QList<DbIndex> mounted = manager ? manager->mounted() : QList<DbIndex>();
        if (mounted.isEmpty())
            throw std::runtime_error("no open catalogue to import keywords into");
        db = mounted.first();
    }
    MetaTableItem item;
    QString root;
    if (parent.db != 0 && parent.id != 0) {
        item.id = parent;
        if (!metaData.getItem(item, parent.db)) {
            qDebug().noquote().nospace() << "importKeywords() - couldn't get parent keyword with ID: " << parent;
            return;
        }
        root = item.path.toQString();
    } else {
        if (!metaData.getMetaRoot(item, db)) {
            qDebug() << "importKeywords() - couldn't get the root of the metadata tree in catalogue" << db;
            return;
        }
        root = item.path.toQString() + QStringLiteral(";Keywords");
    }
    // The names below the root, one per level.
    QStringList levels;
    int previousDepth = -1;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        const int depth = line.count(QLatin1Char('\t'));
        const QString keyword = line.simplified();
        if (keyword.isEmpty())
            continue;
        item.clear();
        item.type = BString("STRING");
        if (depth == previousDepth) {
            if (!levels.isEmpty())
                levels.removeLast();
        } else if (depth < previousDepth) {
            const int drop = previousDepth - depth + 1;
            // Never above the import's root: such a line lands at the first level.
            if (drop >= levels.size())
                levels.clear();
            else
                levels.erase(levels.end() - drop, levels.end());
        }
        levels.append(keyword);
        item.path = BString(root + QLatin1Char(';') + levels.join(QLatin1Char(';')));
        // A keyword the catalogue refused is left out; the others are imported, and undone, as read.
        if (!metaData.addPath(item, db, &m_undo))
            qWarning().noquote() << "A keyword could not be imported:" << item.path.toQString();
        previousDepth = depth;
    }
}
