#pragma once
// The base of every region drawn as a list of points (polygon, bezier, brush and the shape
// clones): points relative to a position, a feather radius, the editing state, copies per mip
// level, the cache identity of its alpha image, its XMP and text forms, its alpha masks and its
// editing with the mouse, keys and wheel. Each edit works on a full-size copy posted as an
// undoable change; the stored region changes only when the settings take the change.

#include "Regions/CloneRegion.h"
#include "Regions/IRegionAlphaMaskProvider.h"
#include "Regions/SettingsRegion.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <QUuid>

class CShapeRegionItem;
class QGraphicsSceneHoverEvent;
class QGraphicsSceneMouseEvent;
class QGraphicsSceneWheelEvent;
class QKeyEvent;
class QStyleOptionGraphicsItem;

class CShapeRegion : public QObject, public SettingsRegion, public CloneRegionBase, public IRegionAlphaMaskProvider
{
    Q_OBJECT
public:
    enum eMouseMode { MouseDefault = 0 };
    enum eInputMode { CreatingShape = 0, EditingShape = 1 };

    // Distance in pixels within which a point is picked or a point inserted on the outline.
    static constexpr int kPickDistance = 12;

    explicit CShapeRegion(SettingsRegion::RegionType type);
    // A copy at a mip level (0 and -1 keep full-size coordinates); the source's lock is not taken.
    CShapeRegion(const CShapeRegion* source, int mip);
    ~CShapeRegion() override;

    // Clone part
    void swapOffset() override {}
    void setCompositionMode(ICloneRegion::eCompositionMode mode) override;

    // Region part
    bool saveXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    bool loadXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    const char* regionText() const override { return "Shape Base"; }
    TMReturnStatus renderAlpha(StackTile& tile, BImage* alpha, const PipeSettings& ps, bool inverted,
                               SettingsLayer* layer) override;
    bool alphaInTile(BImageTileAsset* tile, Settings* settings, int layerId, int, int mip) override;
    bool alphaInTile(StackTile& tile, SettingsLayer* layer, const PipeSettings& ps) override;
    QList<BaseAssetPtr> dependencies(const AssetPtr<VersionAsset>& version, StackTile& tile) override;
    SettingsRegionItem* createGraphicsItem(const AssetPtr<VersionAsset>& version,
                                           const AssetPtr<SettingsAsset>& settingsAsset, int layerId,
                                           int layerPosition, int regionId, QGraphicsScene* scene,
                                           QGraphicsItem* parent) override;
    SettingsRegion& operator=(const SettingsRegion& other) override;
    void update(const SettingsRegion& other) override;
    void applyTransform(const QTransform& t) override;
    int xmpVersion() const override { return 1; }
    bool hasFeather() const override { return m_featherRadius > 2; }
    CHudWidget* createPopup() override;

    // Outline and masks
    virtual QPainterPath* shapePath() = 0;
    virtual QImage createSourceAlphaImg();
    // The part `part` (in the pixels of the whole image above) drawn at 1 / `reduction` of its
    // size; at 1 it holds the very pixels of the whole image there.
    virtual QImage createSourceAlphaImg(const QRect& part, int reduction);
    Utilities::Array2D<char> createMask(const QTransform& t, int mip, QRect& outRect, bool noFeather,
                                        const QRect& within) override;
    // The outline grown outward by the radius; null with fewer than two points. The caller owns it.
    QPainterPath* createFeatherPath(const QPainterPath& path, double radius) const;

    // Point edits
    virtual void addPoint(const QPoint& p, int index);
    virtual void setPoint(int index, const QPoint& p);
    virtual void removePoint(int index);
    virtual void removeLastPoint();
    virtual void setTempPoint(const QPoint& p);
    virtual void addTempPoint(const QPoint& p);
    virtual void removeTempPoint();
    void setTempIndex(int index) { m_tempIndex = index; }
    virtual int findPointIndex(const QPoint& p) const;
    virtual bool contains(const QPointF& p) = 0;
    virtual void scale(double factor);

    // Geometry queries the subclasses supply
    virtual double distSquared(const QPointF& p, int* segment = nullptr) = 0;
    virtual double featheredDist(const QPointF& p) = 0;
    virtual QRectF boundingRect() = 0;
    virtual QRectF itemBoundingRect() = 0;
    virtual QRectF baseBoundingRect() = 0;
    virtual QPainterPath shape();
    virtual void buildShape() = 0;
    virtual QPointF nearestPointToSegment(int i, int j, const QPointF& p, double unused) = 0;
    virtual void paint(QPainter& painter, const QStyleOptionGraphicsItem* option, CShapeRegionItem* item) = 0;
    virtual void paintPoints(QPainter& painter);

    // Accessors
    bool isDirty() const { return m_dirty; }
    bool isDrawingFeather() const { return m_drawFeather; }
    bool isDrawingPoints() const { return m_drawPoints; }
    int mipLevel() const { return m_mipLevel; }
    virtual int getFeatherRadius() const { return m_featherRadius; }
    void setPos(QPoint p);
    QPoint getPos() const { return m_pos; }
    QPen pen() const { return m_pen; }
    const QList<QPoint>& points() const { return m_points; }
    QPoint tempPoint() const { return m_tempPoint; }
    bool hasTempPoint() const { return m_tempPointPresent; }
    int tempIndex() const { return m_tempIndex; }
    bool featherKeyPending() const { return m_featherKeyPending; }
    bool spaceHeld() const { return m_spaceHeld; }
    eMouseMode mouseMode() const { return m_mouseMode; }
    eInputMode inputMode() const { return m_inputMode; }

    CShapeRegion* getMipShape(int mip);
    virtual CShapeRegion* createMipShape(int mip) const = 0;
    QString getCacheID() const;
    void resetCacheID() { m_cacheId = QUuid::createUuid(); }
    // A new cache identity, the mip copies dropped and the outline marked for rebuilding.
    void resetCaches();
    QString getCacheString();
    QString createCacheString() const;

    // Editing, each with the item the event came through
    virtual void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item);
    virtual void hoverMoveEvent(QGraphicsSceneHoverEvent* event, SettingsRegionItem* item);
    virtual bool mouseMoveEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item);
    virtual void mousePressEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item);
    virtual void mouseReleaseEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item);
    virtual void keyPressEvent(QKeyEvent* event, SettingsRegionItem* item);
    virtual void keyReleaseEvent(QKeyEvent* event, SettingsRegionItem* item);
    virtual void wheelEvent(QGraphicsSceneWheelEvent* event, SettingsRegionItem* item);

    void adjustFeatherRadius(int& r) const;
    void setFeatherRadius(int r, SettingsRegionItem* item, QString undoText);
    // Posts the copy (owned from here) as an undoable change, or deletes the region when the
    // copy has at most one point left; a copy larger than three times the image is refused.
    void postShapeChange(CShapeRegion* copy, SettingsRegionItem* item, QString undoText, bool flag);

    // Static geometry
    static int polyCentroid(const QList<QPoint>& points, QPointF& centroid, double* area);
    static bool isClockwise(const QList<QPoint>& points);
    static QString pointListToString(const QList<QPoint>& points);
    static QList<QPoint> pointListFromString(const QString& text);
    static bool linesIntersect(const QPoint& a, const QPoint& b, const QPoint& c, const QPoint& d);
    static bool linesIntersectY(const QPoint& a, const QPoint& b, int y);
    static int findXIntersect(QPoint a, QPoint b, int y);
    static QPointF nearestPointToLine(const QPointF& a, const QPointF& b, const QPointF& p);
    static void drawPoint(QPainter& painter, const QPointF& p, const QColor& color, int size, bool thick);
    // Nearest integer with halves upward.
    static int roundHalfUp(double v);

    // The plain kind of a clone region's copy (a duplicated heal/clone layer).
    void setPlainType(SettingsRegion::RegionType type) { m_type = type; }

    void loadClonePrefs() { CloneRegionBase::loadPrefs(regionText()); }
    void saveClonePrefs(int) const { CloneRegionBase::savePrefs(regionText()); }

public Q_SLOTS:
    void setDirty(bool bIsDirty = true);
    virtual void setFeatherRadius(int r);
    void setFeatherRadius(int r, SettingsRegionItem* pItem);
    void setDrawFeather(bool bDrawFeather = true);
    void setMipLevel(int level) { m_mipLevel = level; }
    void setDrawPoints(bool on = true) { m_drawPoints = on; }
    void setMouseMode(eMouseMode mode);
    void setInputMode(eInputMode mode);
    void clear();
    void setPen(QPen pen) { m_pen = pen; }
    void clearScaledPolysList();

Q_SIGNALS:
    void shapeChanged();
    void deleted();

protected:
    // Called by scale() under the lock once the points are scaled by f and moved by shift, for
    // points a subclass keeps besides the outline's.
    virtual void scaleExtraPoints(double, const QPoint&) {}
    // A press adds a point while creating; while editing it picks a point to drag, removes it
    // (Alt) or inserts one on the outline (Shift). `flag` goes with the edits posted while editing.
    void editPointsOnPress(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item, bool flag);
    // The shape fields copied by assignment and update (the pen only by assignment).
    void copyShapeFields(const CShapeRegion& other, bool withPen);

    QList<QPoint> m_points;
    QPoint m_pos;
    int m_featherRadius = 2;
    QUuid m_cacheId;
    QString m_cacheString;
    int m_mipLevel = 0;
    QPoint m_tempPoint;
    bool m_tempPointPresent = false;
    int m_tempIndex = -1;
    bool m_dirty = true;
    bool m_featherKeyPending = false;
    bool m_spaceHeld = false;
    bool m_drawFeather = true;
    bool m_drawPoints = true;
    eMouseMode m_mouseMode = MouseDefault;
    eInputMode m_inputMode = CreatingShape;
    QMap<int, CShapeRegion*> m_mipShapes;
    mutable QMutex m_lock;
    QPen m_pen;
    QList<class CPolygonRegion*> m_scaledPolys;
    mutable QMutex m_scaledLock;
};
