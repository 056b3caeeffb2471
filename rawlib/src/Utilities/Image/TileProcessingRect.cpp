/*
 * Indexes pipeline tiles by pixel position and works out the rectangle they cover. Both
 * constructors start from inverted extremes and pass each tile to add, which records it, files it
 * under its (x, y) and widens the extremes; finish then turns them into bounds. Lookups snap a
 * pixel to the tile grid, so a tile is found only if its position is a multiple of the tile size.
 */
#include "Utilities/Image/TileProcessingRect.h"

#include "Utilities/Image/BImage.h"
#include "Utilities/Image/ImageServices.h"

#include <climits>

TileProcessingRect::TileProcessingRect(QList<AssetPtr<StackTile>>& tiles, QSize size, int p)
    : tileSize(size), pad(p)
{
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (const AssetPtr<StackTile>& t : tiles)
        if (!t.isNull())
            add(ImageServices::tileOf(t.asset()), minX, minY, maxX, maxY);
    finish(minX, minY, maxX, maxY);
}

TileProcessingRect::TileProcessingRect(const QList<BaseAssetPtr>& assets, QSize size, int p)
    : tileSize(size), pad(p)
{
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (const BaseAssetPtr& a : assets)
        if (StackTile* t = a.tile())
            add(t, minX, minY, maxX, maxY);
    finish(minX, minY, maxX, maxY);
}

TileProcessingRect::~TileProcessingRect()
{
    tileUsers.clear();
    tilesByPosition.clear();
}

void TileProcessingRect::add(StackTile* tile, int& minX, int& minY, int& maxX, int& maxY)
{
    tileUsers.record(ImageServices::tileAsset(tile));
    const int x = ImageServices::tileX(tile), y = ImageServices::tileY(tile);
    // The map holds one tile per position, so a later tile at the same x and y replaces the
    // earlier one here.
    tilesByPosition.insert(qMakePair(x, y), ImageServices::heldTile(tile));
    minX = qMin(minX, x);
    minY = qMin(minY, y);
    maxX = qMax(maxX, x);
    maxY = qMax(maxY, y);
}

void TileProcessingRect::finish(int minX, int minY, int maxX, int maxY)
{
    // Computed in 64 bits: with no tiles the extremes are the integer limits.
    bounds.setLeft(minX);
    bounds.setTop(minY);
    // QRect edges are inclusive: tile origins 0 and 256 with width 256 give right edge 511.
    bounds.setRight(int(qint64(maxX) + tileSize.width() - 1));
    bounds.setBottom(int(qint64(maxY) + tileSize.height() - 1));
}

AssetPtr<StackTile> TileProcessingRect::tileAtXY(int x, int y) const
{
    // A zero width or height would make the remainders below divide by zero.
    if (tileSize.isEmpty())
        return AssetPtr<StackTile>();
    x = qMax(0, x);
    y = qMax(0, y);
    // Rounds down to the tile's origin: with 256-pixel tiles, x = 300 becomes 256.
    x -= x % tileSize.width();
    y -= y % tileSize.height();
    return tilesByPosition.value(qMakePair(x, y));
}

void TileProcessingRect::saveImages(const QString& prefix, const QString& extension)
{
    for (auto it = tilesByPosition.constBegin(); it != tilesByPosition.constEnd(); ++it)
        // A debugging dump: a tile that cannot be written is only missing from it.
        if (BImage* image = ImageServices::tileImage(ImageServices::tileOf(it.value().asset())))
            (void)image->savePng(BString(QStringLiteral("%1_(%2x%3).%4")
                                       .arg(prefix,
                                            QString::number(it.key().first),
                                            QString::number(it.key().second),
                                            extension)),
                           16);
}
