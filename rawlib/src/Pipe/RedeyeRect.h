#pragma once
// One marked eye in pixels of some image: its centre, radius and the square that bounds it.

#include <QRect>
#include <QSize>
#include <QString>

struct RedeyeRect
{
    double x = 0;
    double y = 0;
    float radius = 0;
    // left = trunc(x - radius), top = trunc(y - radius), side trunc(2 radius); null when those
    // are not finite or leave the integer range.
    QRect box;

    RedeyeRect() = default;
    RedeyeRect(double cx, double cy, float r) : x(cx), y(cy), radius(r) { updateBox(); }
    void updateBox();
    // The track entry "r,x,y;" normalised to `size`.
    QString toTrackString(QSize size) const;
    // 6 significant digits with "." in every locale, as the tracks store them.
    static QString formatNumber(double v);
};
