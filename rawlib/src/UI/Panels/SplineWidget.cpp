/*
 * Plots a spline in the largest square that fits the widget. paintEvent draws three frames that
 * share the square's lower left corner, has drawSpline trace the curve, then puts control points
 * on top. Spline coordinates from 0 to 1 span the square, with y pointing up.
 */
#include "UI/Panels/SplineWidget.h"

#include "Utilities/ISpline.h"

#include <QPainter>
#include <QPainterPath>

SplineWidget::SplineWidget(QWidget* parent) : QWidget(parent) {}

QRect SplineWidget::plotSquare() const
{
    const int w = width(), h = height();
    const int s = qMin(w, h);
    // A widget of 300 x 200 gives s = 200 and a left edge of 150 - 100 = 50.
    if (w > h)
        return QRect(w / 2 - s / 2, 0, s, s);
    return QRect(0, h / 2 - s / 2, s, s);
}

void SplineWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect square = plotSquare();
    const int s = square.width();
    // Lower left corner as the plot's origin: the frames grow up and to the right from it.
    const int left = square.left();
    // QRect::bottom() would be one less, top + height - 1.
    const int bottom = square.top() + s;
    painter.setPen(QPen(Qt::darkBlue, 3));
    painter.drawRect(square);
    painter.setPen(QPen(Qt::darkBlue, 2));
    painter.drawRect(QRect(left, bottom - s / 2, s / 2, s / 2));
    painter.setPen(QPen(Qt::darkBlue, 1));
    painter.drawRect(QRect(left, bottom - s / 4, s / 4, s / 4));
    if (!spline)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    drawSpline(painter, square);
    painter.setPen(QPen(Qt::darkGreen, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QBrush(Qt::darkGreen, Qt::SolidPattern));
    const int n = spline->n();
    for (int i = 2; i <= n; ++i) {
        const QPointF centre(left + *spline->x(i) * s, bottom - *spline->y(i) * s);
        painter.drawEllipse(centre, 2.0, 2.0);
    }
}

void SplineWidget::drawSpline(QPainter& painter, QRect square)
{
    if (!spline)
        return;
    const int s = square.width();
    const double left = square.left();
    const double bottom = square.top() + s;
    const int n = spline->n();
    QPainterPath path(QPointF(left, bottom));
    // One sample per pixel column: with s = 200, i = 50 gives x = 0.25. An empty square skips the
    // loop and with it a division by zero.
    for (int i = 0; i < s; ++i) {
        double x = double(i) / s, y = 0;
        spline->applySpline(n, x, y);
        path.lineTo(left + x * s, bottom - y * s);
    }
    painter.setPen(QPen(Qt::darkRed));
    // drawPath fills with the current brush, so one left set by the caller would fill the area
    // under the curve.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}
