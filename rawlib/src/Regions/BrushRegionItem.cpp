/*
 * Shows a brush region in the viewer from two tile sets, one for the committed strokes and one for
 * the stroke under the mouse. buildTiledImage brings both up to date for a view matrix and
 * paintTiles then copies them to the painter, so the build has to come first. clearTiles drops the
 * live tiles and resets the remembered matrix, which makes the next build composite the committed
 * strokes again if they are showing. Mouse events reach the base class only while the brush cursor
 * is active.
 */
#include "Regions/BrushRegionItem.h"

#include "Regions/BrushRegion.h"
#include "Regions/QImageTile.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>

CBrushRegionItem::CBrushRegionItem(const AssetPtr<VersionAsset>& version, const AssetPtr<SettingsAsset>& settingsAsset,
                                   SettingsRegion* region, int layerId, int layerPosition, int regionId,
                                   QGraphicsScene* scene, QGraphicsItem* parent)
    : CShapeRegionItem(version, settingsAsset, region, layerId, layerPosition, regionId, scene, parent)
{
    // Null when the region is of another kind; the methods that use the pointer test for that.
    m_brush = dynamic_cast<CBrushRegion*>(this->region());
}

CBrushRegionItem::~CBrushRegionItem()
{
    QImageTile::deleteTiles(m_liveTiles);
    QImageTile::deleteTiles(m_strokeTiles);
}

QRectF CBrushRegionItem::boundingRect() const
{
    // The base rectangle is treated as scene coordinates and brought back into the item's own. A
    // transform that cannot be inverted yields the identity, leaving the rectangle as it is.
    return sceneTransform().inverted().mapRect(CShapeRegionItem::boundingRect());
}

QPainterPath CBrushRegionItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void CBrushRegionItem::clearTiles()
{
    QImageTile::deleteTiles(m_liveTiles);
    m_tileMatrix = QMatrix(0, 0, 0, 0, 0, 0);
}

void CBrushRegionItem::clearStrokeTiles() { QImageTile::deleteTiles(m_strokeTiles); }

QList<QImageTile*> CBrushRegionItem::tilesAt(QPoint p, QSize s) { return QImageTile::tilesAt(m_liveTiles, p, s); }

bool CBrushRegionItem::showsStrokes() const
{
    // The cached pointer is used only while region() still returns something.
    CBrushRegion* b = region() ? m_brush : nullptr;
    return b && (!b->points().isEmpty() || b->doesShowStrokes() || b->spaceHeld());
}

void CBrushRegionItem::drawTiledStrokes(QMatrix M)
{
    clearStrokeTiles();
    CBrushRegion* b = region() ? m_brush : nullptr;
    if (!b)
        return;
    for (CBrushStroke* stroke : b->strokes()) {
        // These tiles belong to the stroke; they are drawn from here, not kept.
        const QMap<int, QImageTile*>& tiles = stroke->tiledImage(M);
        for (QImageTile* tile : tiles) {
            // The lookup inserts a null entry for a new key, and the reference lets the next lines
            // fill it in place.
            QImageTile*& mine = m_strokeTiles[tile->key];
            if (!mine)
                mine = QImageTile::createTile(tile->key);
            mine->painter->save();
            // DestinationOut scales what is there by one minus the eraser's alpha: 0.8 under an
            // eraser of 0.25 leaves 0.6. The painter lives on with its tile, hence the save and
            // restore.
            mine->painter->setCompositionMode(stroke->paintMode() == CBrushRegion::PaintEraser
                                                  ? QPainter::CompositionMode_DestinationOut
                                                  : QPainter::CompositionMode_SourceOver);
            mine->painter->drawImage(tile->rect.topLeft(), *tile->image);
            mine->painter->restore();
        }
    }
}

void CBrushRegionItem::buildTiledImage(QMatrix M)
{
    CBrushRegion* b = region() ? m_brush : nullptr;
    if (!b)
        return;
    // A new or removed stroke does not trigger this by itself: with M unchanged, clearTiles must
    // be called first. While strokes are hidden the matrix is not recorded, so showing them later
    // still builds.
    if (showsStrokes() && M != m_tileMatrix) {
        drawTiledStrokes(M);
        m_tileMatrix = M;
    }
    const QList<QPoint>& points = b->points();
    if (points.isEmpty())
        return;
    const int n = points.size();
    QList<QPoint> mapped;
    mapped.reserve(n);
    for (const QPoint& p : points)
        mapped.append(M.map(p));
    // With points 0 to 4 painted and three more added, drawnIndex is 4 and the path runs from 4 to
    // 7. The bound protects against an index left over from a longer stroke.
    const QPainterPath path = CBrushRegion::buildPath(mapped, qBound(0, b->drawnIndex(), n - 1), n - 1);
    if (!path.isEmpty()) {
        // The length of the matrix's first row gives the zoom even under rotation: half size
        // turned by 90 degrees has m11 = 0 and m12 = 0.5, so f = 0.5.
        const double f = std::sqrt(M.m11() * M.m11() + M.m12() * M.m12());
        QImage* brush = CBrushRegion::createBrushImage(b->brushSize(), b->brushColor(), b->intensity(), f);
        CBrushRegion::dabAlong(path, *brush, m_liveTiles);
        delete brush;
    }
    b->setDrawnIndex(n - 1);
}

void CBrushRegionItem::paintTiles(QPainter& painter)
{
    const QPainter::RenderHints hints = painter.renderHints();
    const QRect square(0, 0, QImageTile::kSize, QImageTile::kSize);
    if (showsStrokes())
        for (QImageTile* tile : m_strokeTiles)
            painter.drawImage(tile->rect.topLeft(), *tile->image, square);
    for (QImageTile* tile : m_liveTiles)
        painter.drawImage(tile->rect.topLeft(), *tile->image, square);
    // Setting the saved hints alone would not switch off others, so the current ones are cleared
    // first.
    painter.setRenderHints(painter.renderHints(), false);
    painter.setRenderHints(hints, true);
}

// Outside the brush tool the events fall through to the items underneath.
void CBrushRegionItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (RegionViewer::cursorMode() != RegionViewer::CUR_BRUSH) {
        event->ignore();
        return;
    }
    CShapeRegionItem::mouseDoubleClickEvent(event);
}

void CBrushRegionItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (RegionViewer::cursorMode() != RegionViewer::CUR_BRUSH) {
        event->ignore();
        return;
    }
    CShapeRegionItem::mouseMoveEvent(event);
}

void CBrushRegionItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (RegionViewer::cursorMode() != RegionViewer::CUR_BRUSH) {
        event->ignore();
        return;
    }
    CShapeRegionItem::mousePressEvent(event);
}

void CBrushRegionItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (RegionViewer::cursorMode() != RegionViewer::CUR_BRUSH) {
        event->ignore();
        return;
    }
    CShapeRegionItem::mouseReleaseEvent(event);
}

SettingsRegionItem* CBrushRegion::createGraphicsItem(const AssetPtr<VersionAsset>& version,
                                                     const AssetPtr<SettingsAsset>& settingsAsset, int layerId,
                                                     int layerPosition, int regionId, QGraphicsScene* scene,
                                                     QGraphicsItem* parent)
{
    auto* item = new CBrushRegionItem(version, settingsAsset, this, layerId, layerPosition, regionId, scene, parent);
    item->setZValue(-10000);
    return item;
}
