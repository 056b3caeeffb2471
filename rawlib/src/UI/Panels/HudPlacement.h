#pragma once
// Where a window that follows the pointer goes: beside the pointer, toward the centre of the
// screen, keeping its offset while the pointer stays well inside the screen and otherwise turning
// by at most 3 degrees per movement. The magnifier and the colour dropper share it.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace HudPlacement {

struct State {
    // Pointer to the window's top-left corner; (-1, -1): none yet.
    QPoint displayOffset{-1, -1};
    // Direction from the pointer to the window's centre, degrees in [0, 360].
    double displayAngle = 0.0;
};

constexpr int kMaxTurn = 3;

// The window's new top-left corner for the global pointer `pos` on the screen area `area`; the
// window is `size` large, round or not, kept `margin` pixels off the pointer.
QPoint optimalDisplayPoint(const QPoint& pos, bool smooth, const QRect& area, const QSize& size, bool round,
                           int margin, State& state);

// The available area of the screen under `pos` (the primary screen's when none is).
QRect availableArea(const QPoint& pos);

} // namespace HudPlacement
