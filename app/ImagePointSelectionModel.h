// A point picked on an image, relative to it: x from 0 at the left edge to 1 at the right, y from
// 0 at the bottom edge to 1 at the top. The point always lies in the unit square; `moving` says
// whether the pick is still in progress (press or drag) or ended (release).
#pragma once

#include <QObject>
#include <QPointF>

class ImagePointSelectionModel : public QObject {
    Q_OBJECT
public:
    explicit ImagePointSelectionModel(QObject* parent = nullptr);

    QPointF selectedPoint() const { return m_point; }
    bool isMoving() const { return m_moving; }

public slots:
    // Clamps to the unit square; reports only a change of point or flag.
    void setPoint(QPointF point, bool moving);

signals:
    void pointSelected(QPointF point, bool moving);

private:
    QPointF m_point{0.0, 0.0};
    bool m_moving = false;
};
