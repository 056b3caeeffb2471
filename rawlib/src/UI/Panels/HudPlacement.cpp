/*
 * Computes window positions from plain geometry, with the caller's State as the memory between
 * calls: optimalDisplayPoint() reads the last offset and angle and writes new ones.
 * availableArea() can supply the rectangle it works in. Each following window needs its own State,
 * or their offsets would mix.
 */
#include "UI/Panels/HudPlacement.h"

#include <QGuiApplication>
#include <QLineF>
#include <QScreen>
#include <QtMath>

#include <cmath>

namespace HudPlacement {

QRect availableArea(const QPoint& pos)
{
    QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QPoint optimalDisplayPoint(const QPoint& pos, bool smooth, const QRect& area, const QSize& size, bool round,
                           int margin, State& state)
{
    const QPoint centre(area.left() + area.width() / 2, area.top() + area.height() / 2);
    const QPoint d = centre - pos;
    const double dist = std::sqrt(double(d.x()) * d.x() + double(d.y()) * d.y());

    const int w = size.width();
    const int h = size.height();
    const double extent = round ? double(w) : double(std::sqrt(float(w) * float(w) + float(h) * float(h)));
    const double R = extent + margin;

    // The area shrunk by R on each side. Within it the last offset still fits, so the window just
    // follows. If the area is too small for R, the rectangle is empty and each call computes a new
    // place.
    const QRect inner(int(area.left() + R), int(area.top() + R), int(area.width() - 2 * R), int(area.height() - 2 * R));
    if (!inner.isEmpty() && inner.contains(pos) && state.displayOffset != QPoint(-1, -1))
        return pos + state.displayOffset;

    // Half the window plus the margin. A round window 100 by 100 with margin 20 has R = 120 and r
    // = 70. Without smoothing, a pointer at (100, 540) on a 1920 by 1080 area from (0, 0) gives g
    // = (70, 0), the corner (120, 490) and the offset (20, -50).
    const double r = R - extent / 2;
    QPoint g;
    double a;
    if (dist > 0) {
        g = QPoint(qRound(d.x() * r / dist), qRound(d.y() * r / dist));
        a = qRadiansToDegrees(std::atan2(double(g.y()), double(g.x())));
        if (a < 0)
            a += 360;
    } else {
        // The pointer sits exactly on the centre: no direction to it, so keep the last one.
        a = state.displayAngle;
        g = QPoint(qRound(std::cos(qDegreesToRadians(a)) * r), qRound(std::sin(qDegreesToRadians(a)) * r));
    }

    QPoint q;
    if (!smooth) {
        state.displayAngle = a;
        q = pos + g;
    } else {
        const double p = state.displayAngle;
        // Unwraps across 0 so that the turn takes the short way: from p = 359 to a = 5, a becomes
        // 365, the step is held to 3, and 362 is stored as 2.
        if (p > 270 && a < 90)
            a += 360;
        else if (p < 90 && a > 270)
            a -= 360;
        const double step = qBound(-double(kMaxTurn), a - p, double(kMaxTurn));
        double angle = p + step;
        if (angle > 360)
            angle -= 360;
        else if (angle < 0)
            angle += 360;
        state.displayAngle = angle;
        const double rad = qDegreesToRadians(angle);
        q = QPoint(int(pos.x() + std::cos(rad) * r), int(pos.y() + std::sin(rad) * r));
    }

    const QPoint corner = q - QPoint(w / 2, h / 2);
    state.displayOffset = corner - pos;
    return corner;
}

} // namespace HudPlacement
