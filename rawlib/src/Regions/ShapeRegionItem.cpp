/*
 * Connects a shape region to the graphics scene: input events are passed to the region under
 * m_itemLock, and the region answers by posting edited copies through this item. The lock is
 * recursive because a handler can re-enter the item, as when a drag in mouseMoveEvent() moves it
 * and itemChange() locks again. The region is not owned here and may disappear at any time, so the
 * pointer is tested under the lock before use. Position changes made by the program are bracketed
 * with positionBeingSet; other ones become undoable moves.
 */
#include "Regions/ShapeRegionItem.h"

#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Regions/RegionContextPopup.h"
#include "Regions/RegionServices.h"
#include "Settings/SettingsLayer.h"
#include "Regions/ShapeRegion.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QMutexLocker>
#include <QPainter>

CShapeRegionItem::CShapeRegionItem(const AssetPtr<VersionAsset>& version, const AssetPtr<SettingsAsset>& settingsAsset,
                                   SettingsRegion* region, int layerId, int layerPosition, int regionId,
                                   QGraphicsScene* scene, QGraphicsItem* parent)
    : SettingsRegionItem(version, settingsAsset, region, layerId, layerPosition, regionId, scene, parent)
{
    // Without this, the setPos() below would reach itemChange() and post a move for an item that
    // is only being placed.
    positionBeingSet = true;
    if (region)
        regionType = int(region->type());
    // The region argument supplies the type only; events go to the one lookUpRegion() finds. The
    // cast gives null for another kind of region, and the item then stays without a shape.
    m_region = dynamic_cast<CShapeRegion*>(lookUpRegion());
    if (m_region)
        setPos(m_region->getPos());
    setVisible(true);
    if (parent && this->scene())
        installSceneEventFilter(parent);
    // The connection must be direct: the slot then runs inside the emit and clears m_region before
    // the region goes on being destroyed, where a queued call would leave a dangling pointer for a
    // while.
    if (m_region)
        connect(m_region, &CShapeRegion::deleted, this, &CShapeRegionItem::shapeDeleted, Qt::DirectConnection);
    positionBeingSet = false;
}

CShapeRegionItem::~CShapeRegionItem()
{
    // The popup owns the context view.
    RegionServices::deleteContextPopup(m_contextPopup);
}

CShapeRegion* CShapeRegionItem::region() const
{
    QMutexLocker lock(&m_itemLock);
    return m_region;
}

// Waits for m_itemLock, so a handler running in another thread finishes with the region before the
// pointer is cleared.
void CShapeRegionItem::shapeDeleted()
{
    QMutexLocker lock(&m_itemLock);
    m_region = nullptr;
}

QRectF CShapeRegionItem::boundingRect() const
{
    QMutexLocker lock(&m_itemLock);
    if (!m_region || !m_region->enabled())
        return QRectF();
    return m_region->itemBoundingRect();
}

QPainterPath CShapeRegionItem::shape() const
{
    QMutexLocker lock(&m_itemLock);
    return m_region ? m_region->shape() : QPainterPath();
}

void CShapeRegionItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (!RegionViewer::isRegionCursorMode(RegionViewer::cursorMode()))
        return;
    QMutexLocker lock(&m_itemLock);
    if (m_region && m_region->enabled() && painter)
        m_region->paint(*painter, option, this);
}

QVariant CShapeRegionItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (positionBeingSet)
        return value;
    QMutexLocker lock(&m_itemLock);
    if (change == ItemSceneHasChanged && parentItem()) {
        if (scene())
            installSceneEventFilter(parentItem());
        else
            removeSceneEventFilter(parentItem());
    } else if (change == ItemPositionHasChanged && scene() && m_region) {
        // The item has already moved; the live region has not. The new position goes into a
        // full-size copy, which is posted under the region's own id.
        CShapeRegion* copy = m_region->createMipShape(0);
        const QPointF p = value.toPointF();
        copy->setPos(QPoint(qRound(p.x()), qRound(p.y())));
        QMap<int, SettingsRegion*> map;
        map.insert(copy->regionid, copy);
        CommandHelper::postRegionsChange(map, nullptr, *this,
                                         QCoreApplication::translate("QObject", "Move Shape Region"), true, false);
    }
    return value;
}

void CShapeRegionItem::myUpdate(SettingsRegion* region, SettingsLayer* layer)
{
    if (auto* shape = dynamic_cast<CShapeRegion*>(region)) {
        // Applying a posted move arrives here as well. Unless guarded, setPos() would make
        // itemChange() post the same move again.
        positionBeingSet = true;
        setPos(shape->getPos());
        positionBeingSet = false;
        scheduleChange();
    }
    SettingsRegionItem::myUpdate(region, layer);
}

void CShapeRegionItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->ignore();
        return;
    }
    QMutexLocker lock(&m_itemLock);
    event->accept();
    m_pressed = true;
    m_lastPos = event->pos();
    if (m_region)
        m_region->mousePressEvent(event, this);
    QGraphicsItem::mousePressEvent(event);
    update();
}

void CShapeRegionItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // A move event reports no single button, so the held buttons are tested here, unlike in the
    // press and release handlers.
    if (event->buttons() & Qt::RightButton) {
        event->ignore();
        return;
    }
    QMutexLocker lock(&m_itemLock);
    event->accept();
    m_lastPos = event->pos();
    if (!m_region)
        return;
    const int t = m_region->type();
    bool used = false;
    // The region gets the first chance at the move, so dragging a grabbed point does not drag the
    // whole shape. If it declines, the base class may move the item, except during creation, when
    // the shape stays where it is.
    if ((m_region->inputMode() == CShapeRegion::EditingShape && m_region->hasTempPoint()) ||
        t == SettingsRegion::Brush || t == SettingsRegion::PolygonClone || t == SettingsRegion::BezierClone)
        used = m_region->mouseMoveEvent(event, this);
    if (used)
        update();
    else if (m_region->inputMode() != CShapeRegion::CreatingShape)
        QGraphicsItem::mouseMoveEvent(event);
}

void CShapeRegionItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_lastPos = event->pos();
    m_pressed = false;
    {
        // The lock covers the region's handler only and is released before the base class handles
        // the event.
        QMutexLocker lock(&m_itemLock);
        if (m_region)
            m_region->mouseReleaseEvent(event, this);
    }
    QGraphicsItem::mouseReleaseEvent(event);
    update();
}

void CShapeRegionItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // The base handler is not called, since Qt's default turns a double click into another
    // mousePressEvent(), which would add a point while the shape is being finished.
    QMutexLocker lock(&m_itemLock);
    event->accept();
    m_lastPos = event->pos();
    if (m_region)
        m_region->mouseDoubleClickEvent(event, this);
}

void CShapeRegionItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    QMutexLocker lock(&m_itemLock);
    m_lastPos = event->pos();
    if (m_region)
        m_region->hoverMoveEvent(event, this);
    event->ignore();
    Commander::instance()->sendMouseHover(versionId, event->scenePos());
}

void CShapeRegionItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    // Key events go to the focused item, so taking focus on entry lets the bracket, Space and
    // Escape keys work without a click first.
    setFocus();
    QGraphicsItem::hoverEnterEvent(event);
    m_hovered = true;
}

void CShapeRegionItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsItem::hoverLeaveEvent(event);
    m_hovered = false;
}

void CShapeRegionItem::keyPressEvent(QKeyEvent* event)
{
    QMutexLocker lock(&m_itemLock);
    if (m_region)
        m_region->keyPressEvent(event, this);
}

void CShapeRegionItem::keyReleaseEvent(QKeyEvent* event)
{
    QMutexLocker lock(&m_itemLock);
    if (m_region)
        m_region->keyReleaseEvent(event, this);
}

void CShapeRegionItem::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    QMutexLocker lock(&m_itemLock);
    if (m_region)
        m_region->wheelEvent(event, this);
}

void CShapeRegionItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    // Held while the popup is set up, so shapeDeleted() cannot clear m_region from another thread
    // in the meantime.
    QMutexLocker lock(&m_itemLock);
    showRegionContextPopup(m_region, QStringLiteral("ShapeContextHud"), m_contextPopup, m_contextView, event);
}

SettingsRegionItem* CShapeRegion::createGraphicsItem(const AssetPtr<VersionAsset>& version,
                                                     const AssetPtr<SettingsAsset>& settingsAsset, int layerId,
                                                     int layerPosition, int regionId, QGraphicsScene* scene,
                                                     QGraphicsItem* parent)
{
    return new CShapeRegionItem(version, settingsAsset, this, layerId, layerPosition, regionId, scene, parent);
}
