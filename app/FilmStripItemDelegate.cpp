/*
 * Paints from the pixmap cache alone and never loads an image itself. On a miss it draws the
 * placeholder and asks the thumbnail cache for the picture, which a later repaint finds under the
 * same path.
 */
#include "FilmStripItemDelegate.h"

#include "FilmStripThumbsCache.h"

#include <QPainter>
#include <QPixmapCache>

namespace {
const char* const BACKGROUND_COLOR = "#3d3d3d";
const char* const BACKGROUND_COLOR_SELECTED = "#D8D8D8";
}  // namespace

FilmStripItemDelegate::FilmStripItemDelegate(QSharedPointer<FilmStripThumbsCache> cache, QObject* parent)
    : QAbstractItemDelegate(parent), m_cache(std::move(cache)), m_placeholder(QStringLiteral(":/Style/Images/loading.svg"))
{
}

QSize FilmStripItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(CELL, CELL);
}

void FilmStripItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    const QRect r = option.rect;
    painter->fillRect(r, QColor(QLatin1String(option.state & QStyle::State_Selected ? BACKGROUND_COLOR_SELECTED
                                                                                    : BACKGROUND_COLOR)));
    painter->drawLine(r.right(), 0, r.right(), CELL);
    const QString path = index.data(Qt::DisplayRole).toString();
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap = m_placeholder;
        // Runs again at each repaint until the picture arrives; the cache ignores an item it is
        // already working on.
        if (m_cache)
            m_cache->cacheImageAsync(path, index);
    }
    // Drawn unscaled and centred: a pixmap 94 wide leaves (100 - 94) / 2 = 3 pixels on each side.
    painter->drawPixmap(r.left() + (CELL - pixmap.width()) / 2, (CELL - pixmap.height()) / 2, pixmap.width(),
                        pixmap.height(), pixmap, 0, 0, pixmap.width(), pixmap.height());
}
