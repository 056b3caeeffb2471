#include "QImageTile.h"

#include <cstring>

QImageTile::QImageTile(QRect r, int c, int rw)
    : image(nullptr), painter(nullptr), key(keyForXY(short(c), short(rw))), rect(r), column(c), row(rw)
{
    image = new QImage(r.width() + 1, r.height() + 1, QImage::Format_ARGB32);
    fastZero(image);
    painter = new QPainter(image);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(-r.left(), -r.top());
}

QImageTile::~QImageTile()
{
    delete painter;
    delete image;
}

int QImageTile::keyForXY(short x, short y)
{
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
    const int row = int(short(key & 0xFFFF));
    return new QImageTile(QRect(column * kSize, row * kSize, kSize, kSize), column, row);
}
