/*
 * Indexes the tiles of a prerequisite list once, then answers lookups by column, row, mip and
 * step. The constructor fills the map, and lookups by pixel or for an image go through tileAt, so
 * a miss ends in the same BError. The asset list is kept beside the raw pointers to hold the tiles
 * for the mapper's life.
 */
#include "Pipe/TileMapper.h"

#include "Utilities/BError.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"

#include <QDebug>

namespace {
[[noreturn]] void oldTileList(int line)
{
    throw BError(QStringLiteral("Old tile list"), IBError::StaleTileList, QStringLiteral("src/Pipe/TileMapper"), line);
}
} // namespace

TileMapper::TileMapper(const QList<BaseAssetPtr>& tiles, int mip) : m_held(tiles), m_mip(mip)
{
    for (const BaseAssetPtr& p : tiles) {
        StackTile* t = p.tile();
        if (!t)
            continue;
        // The first tile's stack sets the size that tileAtXY divides by.
        TileStack* s = t->stackPointer();
        if (m_tileSize.isEmpty())
            m_tileSize = s->tileSize();
        m_tiles.insert(Key(t->column(), t->row(), s->mip(), t->step()), t);
    }
}

StackTile* TileMapper::tileAt(int column, int row, int step, int mip) const
{
    StackTile* t = m_tiles.value(Key(column, row, mip < 0 ? m_mip : mip, step), nullptr);
    if (!t)
        oldTileList(__LINE__);
    return t;
}

StackTile* TileMapper::tileAtXY(int x, int y, int step, int mip) const
{
    // By the tiles' own size: 512-pixel tiles exist too.
    if (m_tileSize.isEmpty() || x < 0 || y < 0)
        oldTileList(__LINE__);
    // With 512-pixel tiles, x = 1030 gives column 2.
    return tileAt(x / m_tileSize.width(), y / m_tileSize.height(), step, mip);
}

BImage* TileMapper::imageAt(int column, int row, int step, int mip) const
{
    BImage* image = tileAt(column, row, step, mip)->image();
    if (!image)
        oldTileList(__LINE__);
    return image;
}

QList<StackTile*> TileMapper::tilesIn(const QRect&, int, int) const
{
    qDebug("You are not allowed to look up tiles by ROI when running");
    return QList<StackTile*>();
}
