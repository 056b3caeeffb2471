#pragma once
// A set of pipeline tiles covering the region a filter works on: kept alive and in use while the
// rectangle exists, and found by pixel.

#include "Asset/Asset.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>

class StackTile;

class TileProcessingRect
{
public:
    TileProcessingRect(QList<AssetPtr<StackTile>>& tiles, QSize tileSize, int pad);
    // Entries that are not tiles are skipped.
    TileProcessingRect(const QList<BaseAssetPtr>& assets, QSize tileSize, int pad);
    virtual ~TileProcessingRect();
    TileProcessingRect(const TileProcessingRect&) = delete;
    TileProcessingRect& operator=(const TileProcessingRect&) = delete;

    // The tile containing the pixel (negative coordinates count as 0), or null.
    AssetPtr<StackTile> tileAtXY(int x, int y) const;
    // Writes every tile's image as 16-bit PNG "<prefix>_(<x>x<y>).<extension>" (a debugging aid).
    void saveImages(const QString& prefix, const QString& extension);

    QMap<QPair<int, int>, AssetPtr<StackTile>> tilesByPosition;
    QSize tileSize;
    int pad;
    AutoUser tileUsers;
    QRect bounds;

private:
    void add(StackTile* tile, int& minX, int& minY, int& maxX, int& maxY);
    void finish(int minX, int minY, int maxX, int maxY);
};
