/*
 * Turns settings, view size and picture size into integer rectangles, keeping no state between
 * calls. marginsOf copies the settings into a plain struct; padRect takes the margins off the
 * view, frameRect centres in the rest a border box shaped for the picture, and imageViewRect takes
 * the border off again. zoom fits a slide into such a rectangle, and textRect places captions
 * within an area.
 */
#include "UI/Slideshow/SlideshowLayout.h"

#include <QFontMetrics>
#include <QMatrix>

#include <algorithm>
#include <cmath>

namespace SlideshowLayout {
namespace {

// Halves away from zero.
int nearest(double x)
{
    return static_cast<int>(std::round(x));
}

// The division is in doubles, so a zero height gives infinity or NaN instead of an integer
// division by zero.
double aspect(const QSize& size)
{
    return double(size.width()) / double(size.height());
}

} // namespace

Margins marginsOf(CSlideshowSettings& s)
{
    Margins m;
    m.left = s.leftPad();
    m.top = s.topPad();
    m.right = s.rightPad();
    m.bottom = s.bottomPad();
    m.frameWidth = s.frameWidth();
    m.frameHeight = s.frameHeight();
    m.frameVisible = s.isFrameVisible();
    return m;
}

// Both corners lie inside the rectangle, hence the extra 1: a view 1000 wide with side margins of
// 50 ends at 949 and is 900 wide.
QRect padRect(const QSize& view, const Margins& m)
{
    return QRect(QPoint(m.left, m.top), QPoint(view.width() - 1 - m.right, view.height() - 1 - m.bottom));
}

QRect frameRect(const QSize& view, const Margins& m, const QSize& picture)
{
    const QRect p = padRect(view, m);
    const double pw = p.width();
    const double ph = p.height();
    const double aw = pw - 2.0 * m.frameWidth;
    const double ah = ph - 2.0 * m.frameHeight;
    const double a = aspect(picture);
    // With 900 by 700 inside the margins, a border of 20 and an aspect of 1.5, 860 / 660 is 1.30,
    // so the width limits: h is 40 + 573.3 and the frame is 613 high, 43 below the top.
    if (aw / ah > a) {
        const double w = std::min(pw, 2.0 * m.frameWidth + a * ah);
        const int off = nearest((pw - w) * 0.5);
        return QRect(QPoint(p.left() + off, p.top()), QPoint(p.left() + off + nearest(w) - 1, p.bottom()));
    }
    // Also where the comparison fails on an invalid number.
    const double h = std::min(ph, 2.0 * m.frameHeight + aw / a);
    const int off = nearest((ph - h) * 0.5);
    return QRect(QPoint(p.left(), p.top() + off), QPoint(p.right(), p.top() + off + nearest(h) - 1));
}

QRect imageViewRect(const QSize& view, const Margins& m, const QSize& picture)
{
    const QRect f = frameRect(view, m, picture);
    if (!m.frameVisible)
        return f;
    const QRect r(QPoint(f.left() + m.frameWidth, f.top() + m.frameHeight),
                  QPoint(f.right() - m.frameWidth, f.bottom() - m.frameHeight));
    const double rw = r.width();
    const double rh = r.height();
    const double ratio = rw / rh;
    const double a = aspect(picture);
    // Rounding in frameRect can shift the ratio slightly, so the picture is fitted once more
    // unless it matches exactly.
    if (ratio == a)
        return r;
    if (ratio > a) {
        const double w = std::min(rw, a * rh);
        const int off = nearest((rw - w) * 0.5);
        return QRect(QPoint(r.left() + off, r.top()), QPoint(r.left() + off + nearest(w) - 1, r.bottom()));
    }
    const double h = std::min(rh, rw / a);
    const int off = nearest((rh - h) * 0.5);
    return QRect(QPoint(r.left(), r.top() + off), QPoint(r.right(), r.top() + off + nearest(h) - 1));
}

double zoom(const QRect& v, const QSize& slide)
{
    const double vw = v.width();
    const double vh = v.height();
    const double sw = slide.width();
    const double sh = slide.height();
    if (vw / vh > sw / sh)
        return vh / sh;
    return vw / sw;
}

QRect scaledImageRect(const QRect& roi, double zoom)
{
    return QMatrix(zoom, 0, 0, zoom, 0, 0).mapRect(roi);
}

QRect textRect(const QString& text, const QFont& font, int position, const QRect& a)
{
    const QRect b = QFontMetrics(font).boundingRect(text);
    const int left = 5;
    const int centre = a.width() / 2 - b.width() / 2;
    const int right = (a.right() - a.left()) - (b.right() - b.left()) - 5;
    const int top = 5;
    const int middle = a.height() / 2 - b.height() / 2;
    const int bottom = (a.bottom() - a.top()) - (b.bottom() - b.top()) - 5;
    int m = left;
    int v = top;
    switch (position) {
    case CSlideshowSettings::kTopLeft: m = left; v = top; break;
    case CSlideshowSettings::kTopCenter: m = centre; v = top; break;
    case CSlideshowSettings::kTopRight: m = right; v = top; break;
    case CSlideshowSettings::kMidLeft: m = left; v = middle; break;
    case CSlideshowSettings::kMidCenter: m = centre; v = middle; break;
    case CSlideshowSettings::kMidRight: m = right; v = middle; break;
    case CSlideshowSettings::kBottomLeft: m = left; v = bottom; break;
    case CSlideshowSettings::kBottomCenter: m = centre; v = bottom; break;
    case CSlideshowSettings::kBottomRight: m = right; v = bottom; break;
    default: break; // anything else sits at the top left
    }
    // Font metrics measure from the text's baseline origin, so their top is normally negative.
    // Taking off b's offset makes the result's top left that origin: with v = 5 and b.top() = -12
    // it lies 17 below the area's top.
    const int l = a.left() + m - b.left();
    const int t = a.top() + v - b.top();
    return QRect(QPoint(l, t), QPoint(l + (b.right() - b.left()), t + (b.bottom() - b.top())));
}

} // namespace SlideshowLayout
