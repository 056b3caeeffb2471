/*
 * Cuts a painting surface into square tiles that come into being the first time a dab touches
 * them. A dab's rectangle is turned into a range of columns and rows, each pair is packed into a
 * key, and a tile missing from the caller's map is made from that key alone. The map keeps the
 * tiles, so the lists handed out merely borrow them until deleteTiles empties the map.
 */
#include "Regions/QImageTile.h"

#include <cmath>
#include <cstring>

QImageTile::QImageTile(QRect r, int c, int rw)
    : image(nullptr), painter(nullptr), key(keyForXY(short(c), short(rw))), rect(r), column(c), row(rw)
{
    image = new QImage(r.width() + 1, r.height() + 1, QImage::Format_ARGB32);
    // A QImage of a given size starts with undefined pixels, so it is cleared before the painter
    // draws on it.
    fastZero(image);
    painter = new QPainter(image);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(-r.left(), -r.top());
}

QImageTile::~QImageTile()
{
    // The painter goes first: a QPainter must end before the image it paints on is destroyed.
    delete painter;
    delete image;
}

int QImageTile::keyForXY(short x, short y)
{
    // The row is masked because a negative one would sign-extend over the column bits. Column -1,
    // row 2 packs to 0xFFFF0002.
    return int((unsigned(int(x)) << 16) | (unsigned(int(y)) & 0xFFFFu));
}

void QImageTile::fastZero(QImage* image)
{
    if (image && !image->isNull())
        std::memset(image->bits(), 0, size_t(image->sizeInBytes()));
}

QImageTile* QImageTile::createTile(int key)
{
    const int column = key >> 16;
    // The cast through short brings back the sign of the row, which the mask removed; the shift
    // does the same for the column.
    const int row = int(short(key & 0xFFFF));
    return new QImageTile(QRect(column * kSize, row * kSize, kSize, kSize), column, row);
}

QList<QImageTile*> QImageTile::tilesAt(QMap<int, QImageTile*>& tiles, QPoint p, QSize s)
{
    // Both edges are inclusive. Width 5 at x = 10 covers 8 to 12, and width 4 covers 8 to 11, the
    // extra pixel lying on the left.
    const int x0 = p.x() - int((s.width() + 0.5) * 0.5), x1 = x0 + s.width() - 1;
    const int y0 = p.y() - int((s.height() + 0.5) * 0.5), y1 = y0 + s.height() - 1;
    // Floor, since integer division rounds towards zero: x = -1 belongs to column -1, not 0.
    const int c0 = int(std::floor(x0 / double(kSize))), c1 = int(std::floor(x1 / double(kSize)));
    const int r0 = int(std::floor(y0 / double(kSize))), r1 = int(std::floor(y1 / double(kSize)));
    QList<QImageTile*> out;
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r) {
            const int k = keyForXY(short(c), short(r));
            // The reference into the map stores the new tile at once, so a later dab finds the
            // same one.
            QImageTile*& t = tiles[k];
            if (!t)
                t = createTile(k);
            out.append(t);
        }
    return out;
}

void QImageTile::deleteTiles(QMap<int, QImageTile*>& tiles)
{
    qDeleteAll(tiles);
    tiles.clear();
}
