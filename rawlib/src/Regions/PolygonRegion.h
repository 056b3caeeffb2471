#pragma once
// A shape region whose outline is a closed polygon of straight edges through its points, with a
// hexagonal feather hull per edge, distances and feather weights, scanline crossings and offset
// polygons. The same class serves as the working hull polygons of polygon and bezier regions.

#include "Regions/ShapeRegion.h"

class CPolygonRegion : public CShapeRegion
{
    Q_OBJECT
public:
    CPolygonRegion();
    CPolygonRegion(const CPolygonRegion* source, int level);
    explicit CPolygonRegion(const QList<QPoint>& points);
    ~CPolygonRegion() override;

    bool operator==(const SettingsRegion&) const override { return false; }
    const char* regionText() const override { return "Polygon"; }
    BString genericName() const override;
    SettingsRegion* duplicate() const override;
    SettingsRegion& operator=(const SettingsRegion& other) override;
    void update(const SettingsRegion& other) override;
    bool paintRegion(QPainter*, Settings*, int, int) override { return true; }

    QPainterPath* shapePath() override { return m_shapePath; }
    bool contains(const QPointF& p) override;
    void paint(QPainter& painter, const QStyleOptionGraphicsItem* option, CShapeRegionItem* item) override;
    double distSquared(const QPointF& p, int* segment = nullptr) override;
    double featheredDist(const QPointF& p) override;
    QRectF boundingRect() override;
    QRectF itemBoundingRect() override { return boundingRect(); }
    QPainterPath shape() override;
    CShapeRegion* createMipShape(int mip) const override;
    QRectF baseBoundingRect() override;
    void buildShape() override;
    QPointF nearestPointToSegment(int i, int j, const QPointF& p, double unused) override;

    virtual const QList<QPoint>& getPoints() const { return m_points; }
    virtual void scaledPolygon(CPolygonRegion& out, double d, bool rounded);
    virtual void createScaledPolygon(const QList<QPoint>& in, QList<QPoint>& out, double d, bool rounded);
    virtual void buildScaledPolygons();
    virtual void buildPolygon(int i, int j, CPolygonRegion& out, double d);
    virtual void buildIntersectMap(QMultiMap<int, CPolygonRegion*>& map, int y);
    virtual void buildShapeIntersectList(const QMultiMap<int, CPolygonRegion*>& map, QList<int>& xs, int y);
    virtual void findIntersectionsForSegment(int i, int j, int y, QList<int>& xs);
    virtual double featheredDistForPolys(QList<CPolygonRegion*>& list, int x, int y);
    virtual QPainterPath createRoundedPath(QPointF a, QPointF b, double r);

    QList<CPolygonRegion*> scaledPolygons() const { return m_scaledPolys; }
    QPainterPath* featherPath() const { return m_featherPath; }

protected:
    void discardPaths();
    // The shared drawing of polygon and bezier outlines.
    void paintOutline(QPainter& painter, CShapeRegionItem* item);
    // Squared distance to edge i -> j by nearestPointToSegment.
    double segmentDistSquared(int i, int j, const QPointF& p);

    QPainterPath* m_shapePath = nullptr;
    QPainterPath* m_featherPath = nullptr;
};
