// The crop overlay: the shade outside the crop, the grid, the handle marker, the frame and the
// position and size labels. Sizes are chosen in screen pixels and divided by the view's zoom, so
// the overlay looks the same at every zoom.
#include "UI/Tools/CroppingItem.h"

#include "Globals/Globals.h"
#include "Utilities/SystemUtilities.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
// Draws the crop overlay from the item's rectangles, hovered zone and drag flag, layer on layer:
// shade, grid, handle marker, frame, then labels. The paint method stores the painter's zoom in
// m_viewScale and reads it back to place the labels. The labelTexts method does only the
// arithmetic of a rotated view, and its false result leaves the labels out. The fuzzyEqual helper
// compares relative to the smaller value, so 0 equals only an exact 0.
bool fuzzyEqual(double a, double b) { return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b)); }

// Display modes: 0 always, 1 never, 2 while dragging.
bool shown(int mode, bool dragging) { return mode == 0 || (mode == 2 && dragging); }
} // namespace

// Measures from the corner that the rotated view shows at top left. For a crop at 100,50 of 300 by
// 200 in a 1000 by 800 image, 90 degrees gives position 800 - 250 = 550,100 and size 200,300. On
// false both strings are left as they were.
bool CroppingItem::labelTexts(int rotation, const QRectF& crop, const QSizeF& image, QString& position, QString& size)
{
    const double L = crop.x(), T = crop.y(), W = crop.width(), H = crop.height(), R = L + W, B = T + H;
    const double iw = image.width(), ih = image.height();
    auto label = [](double a, double b) { return QStringLiteral(" %1,%2 ")
        .arg(QString::number(int(a + 0.5)), QString::number(int(b + 0.5))); };
    switch (rotation) {
    case 0: position = label(L, T); size = label(W, H); return true;
    case 90: position = label(ih - B, L); size = label(H, W); return true;
    case -90: position = label(T, iw - R); size = label(H, W); return true;
    case 180: position = label(iw - R, ih - B); size = label(W, H); return true;
    default: return false;
    }
}

void CroppingItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double L = m_cropRect.x(), T = m_cropRect.y(), W = m_cropRect.width(), H = m_cropRect.height();
    const double R = L + W, B = T + H;
    // Returning here also leaves m_viewScale at the value of the last full paint.
    if (W < 1 || H < 1 || !m_cropOn)
        return;
    const double zoom = painterZoom(*painter);
    m_viewScale = float(zoom);
    // One screen pixel in image pixels: 2 at a zoom of 0.5.
    const double s = 1.0 / zoom;
    const float opacity = globals ? globals->CropOpacity : 50.0f;
    const int gridMode = globals ? globals->cropGridOn : 0;
    const int gridSize = globals ? globals->cropGridSize : 3;
    const int frameMode = globals ? globals->cropFrameOn : 0;
    const int labelMode = globals ? globals->cropShowSize : 0;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);

    const QRectF& img = m_imageRect;
    // A crop that covers the whole image leaves nothing to shade.
    if (!(fuzzyEqual(L, img.x()) && fuzzyEqual(T, img.y()) && fuzzyEqual(W, img.width()) &&
          fuzzyEqual(H, img.height()))) {
        QPainterPath shade;
        // With the odd-even rule the crop, lying in both rectangles, counts twice and stays clear.
        shade.setFillRule(Qt::OddEvenFill);
        shade.addRect(img);
        shade.addRect(m_cropRect);
        // The opacity is a percentage: 50 becomes an alpha of 127.
        painter->fillPath(shade, QColor(0, 0, 0, int(opacity * 2.55f)));
    }

    // Truncates to whole image pixels, so above a zoom of 2 it is 0, which Qt draws as a cosmetic
    // line one screen pixel wide.
    const int frameWidth = int(2 * s);
    QPen framePen(Qt::darkGray, frameWidth, Qt::SolidLine);
    QPen linePen(Qt::black, s, Qt::SolidLine);
    QPen dotPen(Qt::darkGray, s, Qt::DotLine);
    QPen textPen(Qt::lightGray, 2 * s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    QPen markerPen(Qt::darkRed, std::max(2.0 * frameWidth, 0.7), Qt::SolidLine, Qt::RoundCap);

    // A stored section count of 0 has no spacing: no grid.
    if (shown(gridMode, m_dragging) && gridSize >= 1) {
        const int n = gridSize;
        // Grey dots over a solid black line keep the grid visible on bright and dark parts alike.
        auto both = [&](const QLineF& line) {
            painter->setPen(linePen);
            painter->drawLine(line);
            painter->setPen(dotPen);
            painter->drawLine(line);
        };
        // Runs to n inclusive, so the crop's own borders are drawn too: L = 10, W = 300 and n = 3
        // give x = 10, 110, 210 and 310.
        for (int i = 0; i <= n; ++i) {
            const int x = int(L + i * W / n);
            both(QLineF(x, int(T), x, int(B)));
        }
        for (int j = 0; j <= n; ++j) {
            const int y = int(T + j * H / n);
            both(QLineF(int(L), y, int(R), y));
        }
    }
    // Widened only after the grid, whose lambda holds this pen by reference; from here on it
    // serves the frame.
    linePen.setWidth(int(2 * s));

    // Zones count row by row from 0 at top left to 8 at bottom right. The inside, 4, and the
    // initial 9 have no handle to mark.
    if (m_zone != 4 && m_zone != 9) {
        const float k = 0.125f * float(int(std::min(W, H)));
        // Half the marker's size: 10 screen pixels once an eighth of the shorter side reaches 20,
        // less on small crops. A shorter side of 80 gives k = 10 and so 5 screen pixels.
        const float h = float(s) * (k >= 20 ? 10.0f : float(int(k)) * 0.5f);
        const double p = markerPen.widthF();
        painter->setPen(markerPen);
        painter->setBrush(Qt::NoBrush);
        auto square = [&](double x, double y) { painter->drawRect(QRectF(x - h, y - h, 2 * h, 2 * h)); };
        switch (m_zone) {
        case 0: square(L, T); break;
        case 2: square(R, T); break;
        case 6: square(L, B); break;
        case 8: square(R, B); break;
        // Edge markers stop 4 * h short of the corners and sit one pen width inside the crop.
        case 1: painter->drawLine(QLineF(L + 4 * h, T + p, R - 4 * h, T + p)); break;
        case 3: painter->drawLine(QLineF(L + p, T + 4 * h, L + p, B - 4 * h)); break;
        case 5: painter->drawLine(QLineF(R - p, T + 4 * h, R - p, B - 4 * h)); break;
        case 7: painter->drawLine(QLineF(L + 4 * h, B - p, R - 4 * h, B - p)); break;
        default: break;
        }
    }

    if (shown(frameMode, m_dragging)) {
        const int w = frameWidth;
        painter->setBrush(Qt::NoBrush);
        painter->setPen(framePen);
        painter->drawRect(QRectF(L - w, T - w, W + 2 * w, H + 2 * w));
        painter->setPen(linePen);
        painter->drawRect(m_cropRect);
    }

    if (shown(labelMode, m_dragging)) {
        QFont font(QStringLiteral("Lucida Grande"), 11, 75);
        painter->setFont(font);
        const QTransform world = painter->transform();
        const QPointF axis = world.map(QPointF(1, 0)) - world.map(QPointF(0, 0));
        // The angle of the image's x axis on screen, cut to whole degrees, since labelTexts
        // matches exact values.
        const int Q = int(std::atan2(axis.y(), axis.x()) * 180.0 / M_PI);
        const double S = m_viewScale;
        QString pos, size;
        if (labelTexts(Q, m_cropRect, img.size(), pos, size)) {
            painter->save();
            QTransform t = world;
            t.rotate(-Q);
            // Takes the scale out as well as the rotation and keeps the translation, so what
            // follows is in upright screen pixels and image coordinates must be multiplied by S.
            painter->setTransform(QTransform(1, t.m12(), t.m13(), t.m21(), 1, t.m23(), t.m31(), t.m32(), t.m33()));
            const QFontMetrics fm(font);
            const double th = fm.height() + 2;
            const double pw = fm.horizontalAdvance(pos), tw = fm.horizontalAdvance(size);
            QPointF a, b;
            // Puts a 8 pixels inside the visible top left corner of the crop and b inside the
            // bottom right. At 90 degrees image y runs leftwards, so with S = 0.5 and B = 250 the
            // left side is at -125 and a.x is -117. The default is 180, the only other angle
            // labelTexts accepts.
            switch (Q) {
            case 0: a = {S * L + 8, S * T + 8}; b = {S * R - 8 - tw, S * B - 8 - th}; break;
            case 90: a = {8 - S * B, S * L + 8}; b = {-8 - S * T - tw, S * R - 8 - th}; break;
            case -90: a = {S * T + 8, 8 - S * R}; b = {S * B - 8 - tw, -8 - S * L - th}; break;
            default: a = {8 - S * R, 8 - S * B}; b = {-8 - S * L - tw, -8 - S * T - th}; break;
            }
            const QRectF boxes[2] = {QRectF(a, QSizeF(pw, th)), QRectF(b, QSizeF(tw, th))};
            QPen outline = framePen;
            // The frame pen's width was in image pixels; here the unit is the screen pixel.
            outline.setWidth(2);
            painter->setPen(outline);
            painter->setBrush(QColor(0, 0, 0, 128));
            for (const QRectF& box : boxes)
                painter->drawRoundedRect(box, 4, 4, Qt::AbsoluteSize);
            painter->setPen(textPen);
            painter->drawText(boxes[0], pos);
            painter->drawText(boxes[1], size);
            painter->restore();
        }
    }
    painter->restore();
}
