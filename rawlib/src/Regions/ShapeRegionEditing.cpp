// Editing a shape region over the viewer: point edits, the mouse, key and wheel rules, scaling
// and the posting of edited copies as undoable changes.
#include "Regions/ShapeRegion.h"

#include "Asset/ImageMasterAsset.h"
#include "Regions/SettingsRegionItem.h"
#include "Utilities/SystemUtilities.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QPainter>

#include <cmath>

namespace {
// Rounds instead of truncating: -0.6 becomes -1, where a cast to int would give 0.
QPoint eventPoint(const QPointF& p) { return QPoint(qRound(p.x()), qRound(p.y())); }
}

// ---- point edits ----

void CShapeRegion::addPoint(const QPoint& p, int index)
{
    {
        QMutexLocker lock(&m_lock);
        // A repeat of the last point is dropped for a plain append only; an insertion at an
        // explicit index is not checked for duplicates.
        if (index == -1 && !m_points.isEmpty() && m_points.last() == p)
            return;
        // With three points, index 3 appends, index 1 goes between the first two, and -5 is held
        // to 0 and goes to the front.
        if (index == -1 || index >= m_points.size())
            m_points.append(p);
        else
            m_points.insert(qMax(0, index), p);
        m_tempPointPresent = false;
        m_dirty = true;
    }
    // Sent after the inner block has released m_lock, so a directly connected slot does not run
    // with the lock held.
    emit shapeChanged();
}

void CShapeRegion::setPoint(int index, const QPoint& p)
{
    {
        QMutexLocker lock(&m_lock);
        if (index < 0 || index >= m_points.size())
            return;
        m_points[index] = p;
        m_tempPointPresent = false;
        m_tempIndex = -1;
        m_dirty = true;
    }
    emit shapeChanged();
}

void CShapeRegion::removePoint(int index)
{
    {
        QMutexLocker lock(&m_lock);
        if (index < 0 || index >= m_points.size())
            return;
        // Later points move down one index. Clearing m_tempPointPresent makes mouseReleaseEvent()
        // disregard a m_tempIndex that still counts by the old order.
        m_points.removeAt(index);
        m_tempPointPresent = false;
        m_dirty = true;
    }
    emit shapeChanged();
}

void CShapeRegion::removeLastPoint()
{
    {
        QMutexLocker lock(&m_lock);
        if (m_points.isEmpty())
            return;
        m_points.removeLast();
    }
    emit shapeChanged();
}

// Changes the preview only and sends no signal, so the caller has to repaint the item. While a
// shape is being created, a pointer on the last point leaves the previous preview in place.
void CShapeRegion::setTempPoint(const QPoint& p)
{
    {
        QMutexLocker lock(&m_lock);
        if (!m_points.isEmpty() && m_points.last() == p && m_inputMode == CreatingShape)
            return;
        m_tempPoint = p;
        m_tempPointPresent = true;
        m_dirty = true;
    }
}

// The provisional point goes into m_points itself, not m_tempPoint, so it counts as a real vertex
// until removeTempPoint() takes the last entry off. A point appended in between would be the one
// removed.
void CShapeRegion::addTempPoint(const QPoint& p) { m_points.append(p); }

void CShapeRegion::removeTempPoint()
{
    if (!m_points.isEmpty())
        m_points.removeLast();
}

int CShapeRegion::findPointIndex(const QPoint& p) const
{
    // The pick area is a square that excludes its border, and the lowest index wins where several
    // points lie within reach.
    for (int i = 0; i < m_points.size(); ++i)
        if (std::abs(m_points[i].x() - p.x()) < kPickDistance && std::abs(m_points[i].y() - p.y()) < kPickDistance)
            return i;
    return -1;
}

// Scales about the centroid: the points are multiplied from the origin, then shifted by the
// distance the centroid moved. A square with corners at 10 and 20 and f = 2 becomes 20 and 40, its
// centroid goes from 15 to 30, and the shift of -15 leaves corners at 5 and 25.
void CShapeRegion::scale(double f)
{
    QPointF c0, c1;
    if (polyCentroid(m_points, c0, nullptr) != 0) {
        qDebug("Couldn't compute Centroid - WTF!!!");
        return;
    }
    // Kept because rounding makes the scaling irreversible: dividing by f would not bring back the
    // exact points.
    const QList<QPoint> before = m_points;
    {
        QMutexLocker lock(&m_lock);
        for (QPoint& p : m_points)
            p = QPoint(qRound(p.x() * f), qRound(p.y() * f));
        m_dirty = true;
    }
    if (polyCentroid(m_points, c1, nullptr) != 0) {
        // A failed centroid leaves the shape as it was.
        qDebug("Couldn't compute Centroid - WTF!!!");
        QMutexLocker lock(&m_lock);
        m_points = before;
        return;
    }
    {
        QMutexLocker lock(&m_lock);
        const QPoint shift(qRound(c0.x() - c1.x()), qRound(c0.y() - c1.y()));
        for (QPoint& p : m_points)
            p += shift;
        scaleExtraPoints(f, shift);
        m_tempPointPresent = false;
    }
    emit shapeChanged();
}

// ---- feather ----

void CShapeRegion::adjustFeatherRadius(int& r) const
{
    if (r <= 1)
        r = 2;
    else if (compositionMode() == Blemish && r > 400)
        r = 400;
}

void CShapeRegion::setFeatherRadius(int r, SettingsRegionItem* item, QString undoText)
{
    // Clamped before the comparison, so that a request for 1 on a region already at 2 counts as no
    // change and leaves no undo entry.
    adjustFeatherRadius(r);
    if (r == m_featherRadius)
        return;
    CShapeRegion* copy = createMipShape(0);
    copy->setFeatherRadius(r);
    postShapeChange(copy, item, undoText, false);
}

// ---- posting ----

void CShapeRegion::postShapeChange(CShapeRegion* copy, SettingsRegionItem* item, QString undoText, bool flag)
{
    // Takes ownership of copy on every path: it is either handed to the command through the map or
    // deleted here, so callers must not touch it afterwards.
    if (!copy)
        return;
    if (!item) {
        delete copy;
        return;
    }
    // The mode tested is the copy's, so the area limit is skipped while points are being added but
    // applies to the change that ends creation. For a 6000 x 4000 image the bounding box may cover
    // up to 72 million pixels.
    if (copy->inputMode() != CreatingShape && !item->version.isNull()) {
        const QRectF b = copy->boundingRect();
        AssetPtr<ImageMasterAsset> master = item->version->imageMaster();
        if (!master.isNull()) {
            const QSize size = master->mipSize(0);
            const double imageArea = double(qint64(size.width()) * qint64(size.height()));
            if (b.width() * b.height() > 3 * imageArea) {
                qDebug("Region area is too large.");
                delete copy;
                return;
            }
        }
    }
    // A shape other than a brush needs two points to exist. Removing a point from a two-point
    // shape therefore ends in the else branch, which asks the region manager to delete the region
    // instead of posting an edit.
    if (copy->points().size() > 1 || copy->type() == Brush) {
        QMap<int, SettingsRegion*> map;
        map.insert(item->regionId, copy);
        CommandHelper::postRegionsChange(map, nullptr, *item, undoText, false, flag);
        QGraphicsItem* parent = item->parentItem();
        QGraphicsItem* grand = parent ? parent->parentItem() : nullptr;
        // Here the mode is this region's, not the copy's, so the post that ends creation does not
        // schedule a change of the image item.
        if (grand && RegionViewer::isImageItem(grand) && m_inputMode != CreatingShape)
            RegionViewer::scheduleChange(grand);
    } else {
        delete copy;
        if (QObject* manager = regionManagerReceiver())
            QCoreApplication::postEvent(manager, new DeleteRegionEvent(item->layerPosition, item->regionId));
    }
}

// ---- events ----

void CShapeRegion::hoverMoveEvent(QGraphicsSceneHoverEvent* event, SettingsRegionItem* item)
{
    const QPoint pos = eventPoint(event->pos());
    event->ignore();
    if (m_inputMode == CreatingShape) {
        setTempPoint(pos);
        if (item)
            item->update();
        return;
    }
    const int i = findPointIndex(pos);
    // Existing points are tried before edges, and the preview snaps to the stored point. Its index
    // marks it as a point that can be dragged.
    if (i >= 0) {
        setTempPoint(m_points[i]);
        setTempIndex(i);
        if (item)
            item->update();
        return;
    }
    if ((event->modifiers() & Qt::ShiftModifier) && std::sqrt(distSquared(QPointF(pos))) <= kPickDistance) {
        setTempPoint(pos);
        // An index of -1 marks a preview that belongs to no existing point, which keeps
        // mouseReleaseEvent() from posting it as a move.
        setTempIndex(-1);
        if (item)
            item->update();
        return;
    }
    const bool shown = m_tempPointPresent;
    m_tempPointPresent = false;
    m_tempIndex = -1;
    if (shown && item)
        item->update();
}

void CShapeRegion::mousePressEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item)
{
    editPointsOnPress(event, item, true);
}

// While creating, each press appends a point. While editing, Alt on a point removes it, a press on
// a point without Alt starts a drag held in the temp point, and Shift near an edge inserts. The
// flag reaches the posts for removal and insertion only.
void CShapeRegion::editPointsOnPress(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item, bool flag)
{
    const QPoint pos = eventPoint(event->pos());
    if (m_inputMode == CreatingShape) {
        CShapeRegion* copy = createMipShape(0);
        copy->addPoint(pos, -1);
        postShapeChange(copy, item, QCoreApplication::translate("QObject", "Add Point"), false);
        return;
    }
    if (m_inputMode != EditingShape)
        return;
    const int i = findPointIndex(pos);
    if (i >= 0 && (event->modifiers() & Qt::AltModifier)) {
        CShapeRegion* copy = createMipShape(0);
        copy->removePoint(i);
        postShapeChange(copy, item, QCoreApplication::translate("QObject", "Remove Point"), flag);
    } else if (i >= 0) {
        setTempPoint(m_points[i]);
        setTempIndex(i);
    } else if (event->modifiers() & Qt::ShiftModifier) {
        int segment = -1;
        const double d = std::sqrt(distSquared(QPointF(pos), &segment));
        qDebug("Add Point at: %d, dist = %f", segment + 1, d);
        if (d <= kPickDistance) {
            CShapeRegion* copy = createMipShape(0);
            // The new point goes in behind the one numbered like the segment: segment 2 gives
            // index 3, and the former point 3 becomes 4.
            copy->addPoint(pos, segment + 1);
            postShapeChange(copy, item, QCoreApplication::translate("QObject", "Add Point"), flag);
        }
    }
}

bool CShapeRegion::mouseMoveEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem*)
{
    if (m_inputMode != EditingShape)
        return false;
    setTempPoint(eventPoint(event->pos()));
    return true;
}

void CShapeRegion::mouseReleaseEvent(QGraphicsSceneMouseEvent*, SettingsRegionItem* item)
{
    if (!m_tempPointPresent || m_tempIndex == -1)
        return;
    CShapeRegion* copy = createMipShape(0);
    // The drag has so far lived in m_tempPoint alone, so m_points still holds the old position.
    // The copy must take index and point before the two lines below reset the preview.
    copy->setPoint(m_tempIndex, m_tempPoint);
    m_tempPointPresent = false;
    m_tempIndex = -1;
    setDirty(true);
    postShapeChange(copy, item, QCoreApplication::translate("QObject", "Move Point"), true);
}

// The event is left unnamed because keyPressEvent() passes null when Escape ends the shape; an
// override that reads it has to allow for that. Only the copy changes mode here.
void CShapeRegion::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*, SettingsRegionItem* item)
{
    if (m_inputMode != CreatingShape)
        return;
    CShapeRegion* copy = createMipShape(0);
    copy->setInputMode(EditingShape);
    postShapeChange(copy, item, QCoreApplication::translate("QObject", "End shape creation"), false);
}

void CShapeRegion::keyPressEvent(QKeyEvent* event, SettingsRegionItem* item)
{
    const bool spaceBefore = m_spaceHeld;
    switch (event->key()) {
    case Qt::Key_Escape:
        m_spaceHeld = false;
        if (m_inputMode == CreatingShape)
            mouseDoubleClickEvent(nullptr, item);
        break;
    case Qt::Key_BracketLeft:
        m_spaceHeld = false;
        // Called without an item, so nothing is posted at this point. The pending flag leaves that
        // to keyReleaseEvent(), and several presses before a release become one undoable change.
        setFeatherRadius(getFeatherRadius() - 1);
        m_featherKeyPending = true;
        break;
    case Qt::Key_BracketRight:
        m_spaceHeld = false;
        setFeatherRadius(getFeatherRadius() + 1);
        m_featherKeyPending = true;
        break;
    case Qt::Key_Space:
        m_spaceHeld = true;
        break;
    default:
        m_spaceHeld = false;
        break;
    }
    if (item && (m_dirty || m_featherKeyPending || spaceBefore != m_spaceHeld))
        item->update();
}

void CShapeRegion::keyReleaseEvent(QKeyEvent* event, SettingsRegionItem* item)
{
    if (m_featherKeyPending) {
        CShapeRegion* copy = createMipShape(0);
        postShapeChange(copy, item, QCoreApplication::translate("QObject", "Scale Feather Radius"), false);
        m_featherKeyPending = false;
    }
    if (event && event->key() == Qt::Key_Space) {
        m_spaceHeld = false;
        if (item)
            item->update();
    }
}

void CShapeRegion::wheelEvent(QGraphicsSceneWheelEvent* event, SettingsRegionItem* item)
{
    double d = event->delta();
    if (!RegionViewer::wheelUpZoomsIn())
        d = -d;
    const double divisor = (event->modifiers() & Qt::ShiftModifier) ? 64 : 16;
    if (contains(event->pos())) {
        // A wheel delta of 120 gives 120 / 128 * 0.01 + 1, about 1.009, and with Shift 120 / 512 *
        // 0.01 + 1, about 1.002. The floor of 0.1 keeps a large negative delta from collapsing or
        // mirroring the shape.
        const double factor = qMax(0.1, d / (divisor * 8) * 0.01 + 1);
        CShapeRegion* copy = createMipShape(0);
        copy->scale(factor);
        postShapeChange(copy, item, QCoreApplication::translate("QObject", "Scale Shape"), false);
    } else {
        // The cast drops the fraction after the addition, so steps differ by direction: from
        // radius 20, a delta of 120 gives 27 and -120 gives 12.
        setFeatherRadius(int(getFeatherRadius() + d / divisor), item,
                         QCoreApplication::translate("QObject", "Scale Feather Radius"));
    }
}

// ---- drawing the points ----

void CShapeRegion::paintPoints(QPainter& painter)
{
    for (const QPoint& p : m_points)
        drawPoint(painter, p, QColor(0, 0, 153, 200), 4, false);
    if (m_tempPointPresent)
        drawPoint(painter, m_tempPoint, QColor(118, 0, 3, 200), 6, true);
}

void CShapeRegion::drawPoint(QPainter& painter, const QPointF& p, const QColor& color, int size, bool thick)
{
    const double zoom = painterZoom(painter);
    // Sizes are meant in screen pixels, so they are divided by the zoom: at 0.5 a size of 4 is
    // drawn with a radius of 8 region units.
    const double z = zoom > 0 ? 1 / zoom : 1;
    painter.save();
    QPen pen(color);
    if (thick)
        pen.setWidth(int(4 * z));
    painter.setPen(pen);
    painter.setBrush(QBrush(QColor(200, 200, 210, 120), Qt::SolidPattern));
    painter.drawEllipse(QRectF(p - QPointF(size * z, size * z), QSizeF(2 * size * z, 2 * size * z)));
    painter.restore();
}
