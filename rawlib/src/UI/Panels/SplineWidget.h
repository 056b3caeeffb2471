#pragma once
// A square plot of a spline with its control points over quarter, half and full frames.

#include <QWidget>

class ISpline;

class SplineWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SplineWidget(QWidget* parent = nullptr);

    // The plot square: the largest square, centred along the longer side.
    QRect plotSquare() const;
    void drawSpline(QPainter& painter, QRect square);

    // Set by the owner; not owned.
    ISpline* spline = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};
