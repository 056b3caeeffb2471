#pragma once
// The frame the grid draws behind the thumbnails of one stack: a rounded outline traced row by
// row around the members' cells. Clicking the frame or its menu opens or closes the stack.

#include "Asset/ContainerAsset.h"
#include "Catalogue/DbID.h"

#include <QGraphicsItem>
#include <QList>
#include <QPainterPath>

class ThumbView;

class StackItem : public QGraphicsItem
{
public:
    enum { Type = UserType + 4202 };
    StackItem(ThumbView* view, DbID stackId);
    ~StackItem() override;

    int type() const override { return Type; }
    void addHID(HID hid);
    void removeHID(HID hid);
    void setHids(const QList<HID>& hids);
    void clearHIDs();
    void updateBoundingRect();
    QRectF boundingRect() const override { return m_boundingRect; }
    QPainterPath shape() const override { return m_outline; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void setHover(bool hover);
    void toggleExpanded();
    HID hid() const;
    HID firstHid() const;
    DbID stackId() const { return m_stackId; }
    const QList<HID>& members() const { return m_members; }
    bool memberHover() const { return m_memberHover; }

    // The outline's corner points for member cells in order (already grown by the margin).
    static QList<QPointF> outlinePoints(const QList<QRectF>& cells, bool expanded);
    // The rounded path through the points (radius 6).
    static QPainterPath roundedPath(const QList<QPointF>& points);

    ThumbView* m_view;
    DbID m_stackId;
    AssetPtr<ContainerAsset> m_container;
    QList<HID> m_members;
    int m_frameMargin = 3;
    int m_lineInset = 1;
    bool m_hover = false;
    bool m_memberHover = false;
    bool m_expanded = false;
    QRectF m_boundingRect;
    QPainterPath m_outline;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
};
