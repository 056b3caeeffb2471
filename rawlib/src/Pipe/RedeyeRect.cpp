/*
 * Computes an eye's bounding square and writes the eye as track text.
 */
#include "Pipe/RedeyeRect.h"

#include <cmath>
#include <climits>

namespace {
// Half the integer range leaves room for left + side to stay an int.
bool fitsInt(double v) { return std::isfinite(v) && v > double(INT_MIN) / 2 && v < double(INT_MAX) / 2; }
} // namespace

void RedeyeRect::updateBox()
{
    const double left = std::trunc(x - radius), top = std::trunc(y - radius);
    const float side = std::trunc(2.0f * radius);
    if (!fitsInt(left) || !fitsInt(top) || !fitsInt(side) || side < 0) {
        box = QRect();
        return;
    }
    box = QRect(int(left), int(top), int(side), int(side));
}

QString RedeyeRect::formatNumber(double v) { return QString::number(v, 'g', 6); }

QString RedeyeRect::toTrackString(QSize size) const
{
    // The radius scales by the width: 15 in a 3000 x 2000 image gives 0.005.
    const float r = radius / float(size.width());
    const double nx = x / size.width(), ny = y / size.height();
    return QStringLiteral("%1,%2,%3;").arg(formatNumber(r), formatNumber(nx), formatNumber(ny));
}
