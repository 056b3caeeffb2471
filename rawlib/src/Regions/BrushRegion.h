/*
 * Models a mask as an ordered list of painted strokes. Each stroke carries its own size,
 * intensity, colour and mode, while the region holds the settings of the brush in hand. The
 * region's item walks strokes() in order and asks each for view tiles through tiledImage. The
 * stroke under the mouse is painted piece by piece instead, with buildPath, createBrushImage and
 * dabAlong, and drawnIndex records how far that has got. Order matters, because an eraser stroke
 * takes away coverage laid down before it and leaves later strokes alone.
 */
#pragma once
// Brush strokes (polylines painted with a soft round brush, adding or erasing coverage) and the
// brush region that holds them, with its XMP form, mip copies, alpha and its painting by mouse.

#include "Regions/ShapeRegion.h"

#include <QColor>
#include <QMap>
#include <QMatrix>
#include <QImage>
#include <QMutex>
#include <QPolygon>

class CBrushStroke;
class QImageTile;

class CBrushRegion : public CShapeRegion
{
    Q_OBJECT
public:
    // The item composites a PaintEraser stroke with DestinationOut and a PaintNormal stroke with
    // SourceOver.
    enum PaintMode { PaintNormal = 0, PaintEraser = 1 };

    explicit CBrushRegion(QSize size);
    CBrushRegion(const CBrushRegion* other, int mipLevel);
    ~CBrushRegion() override;

    // Reports a difference even when a region is compared with itself, so a caller that skips work
    // on equality does the work for brushes.
    bool operator==(const SettingsRegion&) const override { return false; }
    CHudWidget* createPopup() override;
    // A CBrushRegionItem below its sibling items.
    SettingsRegionItem* createGraphicsItem(const AssetPtr<VersionAsset>& version,
                                           const AssetPtr<SettingsAsset>& settingsAsset, int layerId,
                                           int layerPosition, int regionId, QGraphicsScene* scene,
                                           QGraphicsItem* parent) override;
    bool saveXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    bool loadXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    const char* regionText() const override { return "Brush"; }
    BString genericName() const override;
    TMReturnStatus renderAlpha(StackTile& tile, BImage* alpha, const PipeSettings& ps, bool invert,
                               SettingsLayer* layer) override;
    bool alphaInTile(StackTile& tile, SettingsLayer* layer, const PipeSettings& ps) override;
    QList<BaseAssetPtr> dependencies(const AssetPtr<VersionAsset>&, StackTile&) override { return {}; }
    SettingsRegion* duplicate() const override;
    SettingsRegion& operator=(const SettingsRegion& other) override;
    void update(const SettingsRegion& other) override;
    void applyTransform(const QTransform& t) override;
    int xmpVersion() const override { return 1; }
    // There is no outline to hand out, so callers have to cope with a null path.
    QPainterPath* shapePath() override { return nullptr; }
    bool contains(const QPointF&) override { return false; }
    void paint(QPainter& painter, const QStyleOptionGraphicsItem* option, CShapeRegionItem* item) override;
    // A constant squared distance of about 316 pixels, whatever the point. Together with
    // contains() returning false, it keeps geometric hit tests from finding a stroke.
    double distSquared(const QPointF&, int* = nullptr) override { return 100000.0; }
    double featheredDist(const QPointF&) override { return 0; }
    // A brush has no separate feather: the base class's feather radius is the brush size here, so
    // code that adjusts feathers through the base resizes the brush.
    int getFeatherRadius() const override { return m_brushSize; }
    QRectF boundingRect() override { return baseBoundingRect(); }
    QRectF itemBoundingRect() override { return boundingRect(); }
    CShapeRegion* createMipShape(int m) const override;
    // Goes through setBrushSize, so a feather set from outside is held to the same limits.
    void setFeatherRadius(int r) override { setBrushSize(r); }
    QRectF baseBoundingRect() override;
    void buildShape() override;
    QPointF nearestPointToSegment(int, int, const QPointF&, double) override { return QPointF(0, 0); }

    void hoverMoveEvent(QGraphicsSceneHoverEvent* event, SettingsRegionItem* item) override;
    bool mouseMoveEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent*, SettingsRegionItem* item) override;
    void keyPressEvent(QKeyEvent* event, SettingsRegionItem* item) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event, SettingsRegionItem* item) override;

    // Held to 2..400: a request for 0 gives 2, and 1000 gives 400.
    void setBrushSize(int size) { m_brushSize = qBound(2, size, 400); }
    int brushSize() const { return m_brushSize; }
    void setIntensity(double v) { m_intensity = v; }
    double intensity() const { return m_intensity; }
    void setBrushColor(QColor c) { m_brushColor = c; }
    QColor brushColor() const { return m_brushColor; }
    void setShowStrokes(bool on) { m_showStrokes = on; }
    bool doesShowStrokes() const { return m_showStrokes; }
    void setPaintMode(PaintMode mode) { m_paintMode = mode; }
    PaintMode paintMode() const { return m_paintMode; }
    bool tempEraser() const { return m_tempEraser; }
    QRect imageRect() const { return m_imageRect; }
    // The first point of the stroke being drawn not yet painted into the view tiles.
    int drawnIndex() const { return m_drawnIndex; }
    // The item sets this to the index of the last point it painted, so the next segment starts on
    // that point and joins the previous one without a gap.
    void setDrawnIndex(int i) { m_drawnIndex = i; }

    // List order is painting order. The pointers still belong to the region, so a caller must not
    // delete them or keep them past deleteStrokes.
    const QList<CBrushStroke*>& strokes() const { return m_strokes; }
    // Takes ownership of the stroke.
    void appendStroke(CBrushStroke* stroke) { m_strokes.append(stroke); }
    void copyStrokes(const QList<CBrushStroke*>& strokes);
    void deleteStrokes();

    // Both first and last are indices into points, so last is at most points.size() - 1.
    static QPainterPath buildPath(const QList<QPoint>& points, int first, int last);
    // The caller owns the returned image and must delete it.
    static QImage* createBrushImage(int size, QColor color, double intensity, double scale);
    static void drawBrush(QPainter& painter, QSize size, QColor color, double intensity);
    // Dabs of the brush image along the path, one every eighth of the brush width, into the tiles
    // of the map under each dab.
    static void dabAlong(const QPainterPath& path, const QImage& brush, QMap<int, QImageTile*>& tiles);

protected:
    void copyBrush(const CBrushRegion& other);

    QPainterPath* m_pathCache = nullptr;
    int m_drawnIndex = 0;
    QRect m_imageRect;
    QList<CBrushStroke*> m_strokes;
    int m_brushSize = 80;
    double m_intensity = 0.5;
    QColor m_brushColor = Qt::white;
    bool m_showStrokes = false;
    PaintMode m_paintMode = PaintNormal;
    bool m_tempEraser = false;
};

// One stroke: its points and brush settings, plus two caches derived from them, a raster and a set
// of view tiles.
class CBrushStroke
{
public:
    CBrushStroke(int size, double intensity, QColor color, CBrushRegion::PaintMode mode);
    // Copying has to be written by hand because the QMutex member cannot be copied; the same holds
    // for operator=.
    CBrushStroke(const CBrushStroke& other);
    virtual ~CBrushStroke();

    virtual void setBrushSize(int size);
    virtual int brushSize() const { return m_brushSize; }
    virtual void setIntensity(double v);
    virtual double intensity() const { return m_intensity; }
    virtual void setPoints(const QList<QPoint>& points);
    virtual void setPoints(const QPolygon& points);
    virtual void setPaintMode(CBrushRegion::PaintMode mode) { m_paintMode = mode; }
    virtual CBrushRegion::PaintMode paintMode() const { return m_paintMode; }
    virtual void append(QPoint p);
    // The index must lie in 0..points().size() - 1; there is no fallback for one outside it.
    virtual QPoint at(int i) const { return m_points.at(i); }
    virtual QRect boundingRect() const;
    // The stroke's raster, its pixel (0, 0) at boundingRect's top-left; rebuilt when dirty.
    virtual QImage image();
    // Deletes the view tiles; the next tiledImage builds them again.
    virtual void clearTiles();
    // The stroke at view resolution in 256-pixel tiles for the view matrix M, rebuilt only when
    // M differs from the matrix they were built for.
    virtual const QMap<int, QImageTile*>& tiledImage(QMatrix M);
    QList<QImageTile*> tilesAt(QPoint p, QSize s);
    QMatrix tileMatrix() const { return m_tileMatrix; }
    virtual void scale(double f);
    virtual CBrushStroke& operator=(const CBrushStroke& other);
    virtual bool saveXMP(TXMPMeta<XQString> meta, QString path, QString ns);
    virtual bool loadXMP(TXMPMeta<XQString> meta, QString path, QString ns);
    virtual void applyTransform(const QTransform& t);
    virtual int xmpVersion() const { return 1; }
    virtual void copy(const CBrushStroke& other);

    const QPolygon& points() const { return m_points; }
    QColor color() const { return m_color; }
    void setColor(QColor c) { m_color = c; }

private:
    QPolygon m_points;
    int m_brushSize;
    double m_intensity;
    QColor m_color;
    CBrushRegion::PaintMode m_paintMode;
    QImage m_image;
    // Starts true so that the first call of image() builds the raster.
    bool m_dirty = true;
    QMutex m_mutex;
    // Tiles by their integer key, the same key the item uses to match them with its own composite
    // tiles.
    QMap<int, QImageTile*> m_tiles;
    // All zeros is a matrix no usable view has, so the first tiledImage call finds a difference
    // and builds.
    QMatrix m_tileMatrix{0, 0, 0, 0, 0, 0};
};
