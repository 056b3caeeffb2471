#pragma once
// The viewer item of a circular region: draws the circles, moves the region by dragging and
// resizes it with the wheel and the bracket keys, each change posted as an undoable edit. The
// circular clone item adds the source circle and its drag.

#include "Regions/SettingsRegionItem.h"

#include <QObject>
#include <QRecursiveMutex>

class CHudPopup;
class ILayerContextView;
class CircularSettingsRegion;

class CircularRegionItem : public QObject, public SettingsRegionItem
{
    Q_OBJECT
public:
    CircularRegionItem(const AssetPtr<VersionAsset>& version, const AssetPtr<SettingsAsset>& settingsAsset,
                       SettingsRegion* region, int layerId, int layerPosition, int regionId, QGraphicsScene* scene,
                       QGraphicsItem* parent);
    ~CircularRegionItem() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void myUpdate(SettingsRegion* region, SettingsLayer* layer) override;
    virtual void setRad1(int v);
    virtual void setRad2(int v);
    virtual void postRegionChange(SettingsRegion* region, SettingsRegionItem* item, QString text);

    CircularSettingsRegion* region() const;
    bool isHovered() const { return m_hovered; }

public Q_SLOTS:
    virtual void shapeDeleted();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

    CircularSettingsRegion* m_region = nullptr;
    bool m_hovered = false;
    bool m_featherKeyPending = false;
    mutable QRecursiveMutex m_lock;
    // Made on the first context-menu request; the popup holds the view.
    CHudPopup* m_contextPopup = nullptr;
    ILayerContextView* m_contextView = nullptr;
};

class CircularCloneItem : public CircularRegionItem
{
    Q_OBJECT
public:
    CircularCloneItem(const AssetPtr<VersionAsset>& version, const AssetPtr<SettingsAsset>& settingsAsset,
                      SettingsRegion* region, int layerId, int layerPosition, int regionId, QGraphicsScene* scene,
                      QGraphicsItem* parent);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // The clone region when the item shows one that is enabled and not in Heal mode.
    class CircularCloneRegion* draggableClone() const;
    QPointF m_dragPoint;
};
