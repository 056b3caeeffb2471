#pragma once
// The marker a drag shows between two thumbnails: a white line, moved 5 pixels towards the
// stack the drop would join.

#include <QGraphicsItem>

class InsertionItem : public QGraphicsItem
{
public:
    InsertionItem(double length, bool horizontal);
    ~InsertionItem() override = default;
    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // The line's end points for the marker's side.
    QLineF line() const;

    int m_side = 0;
    bool m_horizontal;
    QRectF m_rect;
};
