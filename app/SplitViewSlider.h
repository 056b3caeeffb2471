// The dividing line of a split view with its round handle. Dragging moves the line; a click on it
// plays a sweep that reveals the first view (and, from the left rest, returns after a pause).
// Not a QObject: it keeps its model connections and drops them when destroyed.
#pragma once

#include <QGraphicsItemGroup>
#include <QList>
#include <QMetaObject>

#include <functional>

class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QPropertyAnimation;
class SplitViewModel;

class SplitViewSlider : public QGraphicsItemGroup {
public:
    // Runs `step` after `ms` milliseconds unless the slider is gone by then.
    using Scheduler = std::function<void(int ms, QObject* guard, std::function<void()> step)>;

    SplitViewSlider(SplitViewModel* model, QGraphicsItem* parent = nullptr);
    ~SplitViewSlider() override;

    bool isMoving() const { return m_moving; }
    void animateToLeft();
    void animateToRight();
    void updatePosition(double x);

    QGraphicsLineItem* line() const { return m_line; }
    QGraphicsPixmapItem* handle() const { return m_handle; }
    QPropertyAnimation* animation() const { return m_animation; }
    // The delay of the return sweep goes through this (a coarse single-shot timer by default).
    void setScheduler(Scheduler scheduler) { m_schedule = std::move(scheduler); }

    static constexpr int SWEEP_MS = 1000;
    static constexpr int RETURN_DELAY_MS = 2500;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void placeHandle(const QRectF& rect, double zoom);
    void animateTo(double end);

    SplitViewModel* m_model;
    QGraphicsLineItem* m_line;
    QGraphicsPixmapItem* m_handle;
    QPropertyAnimation* m_animation;
    bool m_moving = false;
    QList<QMetaObject::Connection> m_connections;
    Scheduler m_schedule;
};
