#pragma once
// Finds tiles and their images among a tile's prerequisites by grid position, step and mip
// level, so a filter can read pixels across tile boundaries.

#include "Asset/Asset.h"

#include <QList>
#include <QMap>
#include <QRect>
#include <QSize>

#include <tuple>

class BImage;
class StackTile;

class TileMapper
{
public:
    TileMapper(const QList<BaseAssetPtr>& tiles, int mip);

    // The tile with exactly these values (mip -1: the mapper's); BError 1032 "Old tile list"
    // when the list has none.
    StackTile* tileAt(int column, int row, int step, int mip = -1) const;
    // The tile holding a pixel of the step.
    StackTile* tileAtXY(int x, int y, int step, int mip = -1) const;
    // As tileAt, and also 1032 when the tile has no image.
    BImage* imageAt(int column, int row, int step, int mip = -1) const;
    // Not available while running: reports it and finds nothing.
    QList<StackTile*> tilesIn(const QRect& rect, int step, int mip = -1) const;

    QSize tileSize() const { return m_tileSize; }

private:
    using Key = std::tuple<int, int, int, int>; // column, row, mip, step
    QMap<Key, StackTile*> m_tiles;
    QList<BaseAssetPtr> m_held;
    int m_mip;
    QSize m_tileSize;
};
