#pragma once
// The viewer item of a shape region: forwards every input event to the live region, which edits
// copies and posts them; dragging the item posts "Move Shape Region".

#include "Regions/SettingsRegionItem.h"

#include <QObject>
#include <QRecursiveMutex>

class CHudPopup;
class ILayerContextView;
class CShapeRegion;

class CShapeRegionItem : public QObject, public SettingsRegionItem
{
    Q_OBJECT
public:
    CShapeRegionItem(const AssetPtr<VersionAsset>& version, const AssetPtr<SettingsAsset>& settingsAsset,
                     SettingsRegion* region, int layerId, int layerPosition, int regionId, QGraphicsScene* scene,
                     QGraphicsItem* parent);
    ~CShapeRegionItem() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void myUpdate(SettingsRegion* region, SettingsLayer* layer) override;

    CShapeRegion* region() const;
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    // The pointer's last position in item coordinates.
    QPointF lastPos() const { return m_lastPos; }

public Q_SLOTS:
    void shapeDeleted();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    CShapeRegion* m_region = nullptr;
    QPointF m_lastPos;
    mutable QRecursiveMutex m_itemLock;
    bool m_hovered = false;
    bool m_pressed = false;
    // Made on the first context-menu request; the popup holds the view.
    CHudPopup* m_contextPopup = nullptr;
    ILayerContextView* m_contextView = nullptr;
};
