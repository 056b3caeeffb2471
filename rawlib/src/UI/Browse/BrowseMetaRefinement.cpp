// The refinement text of the selected values: per mounted catalogue, one condition per parent
// node on the Browse table, the conditions joined by " and ".
#include "UI/Browse/BrowseMetaView.h"

#include "Metadata/BModulator.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "MetaBrowser/MetaDataModel.h"
#include "MetaBrowser/MetaDataPathCache.h"

namespace {
// Makes a value fit to stand between single quotes: quoteForSQL doubles a quote, so Mike's comes
// back as Mike''s. The caller writes the outer quotes.
QString quoted(const QString& value)
{
    if (globals && globals->modulator)
        return QString(globals->modulator->quoteForSQL(BString(value)));
    // Without a shared modulator a local one is built on first use and kept for later calls.
    static BModulator own;
    return QString(own.quoteForSQL(BString(value)));
}
} // namespace

RefinementStrings BrowseMetaView::refinementString()
{
    RefinementStrings result;
    if (!selectionModel())
        return result;
    // Parents in the order first met, each with its items in the order first met.
    QList<BrowseItem*> parents;
    QList<QList<BrowseItem*>> groups;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        auto* item = static_cast<BrowseItem*>(index.internalPointer());
        if (!item)
            continue;
        int g = parents.indexOf(item->parent());
        if (g < 0) {
            parents << item->parent();
            groups << QList<BrowseItem*>();
            g = parents.size() - 1;
        }
        // Overlapping selection ranges can report an item twice; without this test its value would
        // be repeated in the or list.
        if (!groups[g].contains(item))
            groups[g] << item;
    }
    const QList<DbIndex> mounted = DbManager::instance()->mounted();
    for (int g = 0; g < groups.size(); ++g) {
        // The joiner goes in for every mounted catalogue, which fits because the loop below adds a
        // term to each of them, even where the node is missing.
        if (g > 0)
            for (DbIndex db : mounted)
                result[db].text += QStringLiteral(" and ");
        const QString parentPath = parents[g] ? parents[g]->fullPath() : QString();
        for (DbIndex db : mounted) {
            const unsigned long long node = MetaDataPathCache::metaId(db, parentPath);
            QString& text = result[db].text;
            // A catalogue without this node gets the constant 0, which is false in SQL. Joined by
            // and, it makes the whole condition false there, whereas leaving the term out would
            // let the catalogue's other conditions match alone.
            if (node == 0) {
                text += QStringLiteral(" 0 ");
                continue;
            }
            text += QStringLiteral("C.childID in (select childid from Browse where id = ") + QString::number(node) +
                    QStringLiteral(" and (value = '") + quoted(groups[g].first()->name()) + QLatin1Char('\'');
            for (int i = 1; i < groups[g].size(); ++i)
                text += QStringLiteral(" or value = '") + quoted(groups[g][i]->name()) + QLatin1Char('\'');
            text += QStringLiteral("))");
        }
    }
    return result;
}
