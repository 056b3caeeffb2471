#pragma once
// One 256 x 256 square of a tiled painting surface, addressed by a packed key: the column in the
// high 16 bits, the row in the low 16 (both signed). The image is one pixel wider and taller than
// the square, and its painter paints in surface coordinates.

#include <QImage>
#include <QList>
#include <QMap>
#include <QPainter>
#include <QRect>

class QImageTile
{
public:
    static constexpr int kSize = 256;

    QImageTile(QRect rect, int column, int row);
    virtual ~QImageTile();
    QImageTile(const QImageTile&) = delete;
    QImageTile& operator=(const QImageTile&) = delete;

    static int keyForXY(short x, short y);
    static void fastZero(QImage* image);
    // The tile of a key; the caller owns it.
    static QImageTile* createTile(int key);
    // The tiles of a map under a dab of size s centred on p, created when missing, column by
    // column (all rows of the first column first).
    static QList<QImageTile*> tilesAt(QMap<int, QImageTile*>& tiles, QPoint p, QSize s);
    static void deleteTiles(QMap<int, QImageTile*>& tiles);

    QImage* image;
    QPainter* painter;
    int key;
    QRect rect;
    int column;
    int row;
};
