#pragma once
// The viewer item of a brush region: caches the committed strokes and the stroke being drawn in
// 256-pixel view tiles, and takes the mouse only while the brush tool is active.

#include "Regions/ShapeRegionItem.h"

#include <QList>
#include <QMap>
#include <QMatrix>

class CBrushRegion;
class QImageTile;

class CBrushRegionItem : public CShapeRegionItem
{
    Q_OBJECT
public:
    CBrushRegionItem(const AssetPtr<VersionAsset>& version, const AssetPtr<SettingsAsset>& settingsAsset,
                     SettingsRegion* region, int layerId, int layerPosition, int regionId, QGraphicsScene* scene,
                     QGraphicsItem* parent);
    ~CBrushRegionItem() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;

    // Drops the stroke being drawn and forgets the view matrix, so the next paint rebuilds.
    virtual void clearTiles();
    virtual void clearStrokeTiles();
    // The committed strokes composited for the view matrix M; eraser strokes clear earlier ones.
    virtual void drawTiledStrokes(QMatrix M);
    // Rebuilds the composite when M changed, and paints the new segment of the stroke being drawn.
    virtual void buildTiledImage(QMatrix M);
    virtual void paintTiles(QPainter& painter);
    QList<QImageTile*> tilesAt(QPoint p, QSize s);

    const QMap<int, QImageTile*>& liveTileMap() const { return m_liveTiles; }
    const QMap<int, QImageTile*>& strokeTileMap() const { return m_strokeTiles; }
    QMatrix tileMatrix() const { return m_tileMatrix; }

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool showsStrokes() const;

    QMap<int, QImageTile*> m_liveTiles;
    QMap<int, QImageTile*> m_strokeTiles;
    CBrushRegion* m_brush = nullptr;
    QMatrix m_tileMatrix{0, 0, 0, 0, 0, 0};
};
