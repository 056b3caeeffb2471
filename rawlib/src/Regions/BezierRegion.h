/*
 * Extends the polygon region so that the stretch between two points bends instead of running
 * straight. The inherited point list still fixes where the outline passes; a second list of handle
 * pairs fixes how it reaches and leaves those points, so an edit of the points has to keep both
 * lists in step. Drawing, hit testing and row intersection address a segment by its two point
 * indexes, from which its four cubic control points are put together.
 */
#pragma once
// A shape region whose outline is a closed curve of cubic segments through its points; each point
// has an incoming and an outgoing handle computed from its neighbours.

#include "Regions/PolygonRegion.h"

#include <QPair>

class CBezierRegion : public CPolygonRegion
{
    Q_OBJECT
public:
    // Whole-pixel coordinates, as for the points themselves, so a computed handle position loses
    // its fraction when stored.
    typedef QPair<QPoint, QPoint> Handles; // first: incoming, second: outgoing

    CBezierRegion();
    CBezierRegion(const CBezierRegion* source, int level);
    CBezierRegion(const CPolygonRegion* polygon, int level);

    // Unequal even when a region is compared with itself, so this operator can't be used to detect
    // an unchanged region.
    bool operator==(const SettingsRegion&) const override { return false; }
    // The meta handle is passed by value, but its copies share one reference-counted XMP object,
    // so what is written here reaches the caller.
    bool saveXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    bool loadXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    const char* regionText() const override { return "Bezier"; }
    BString genericName() const override;
    SettingsRegion* duplicate() const override;
    SettingsRegion& operator=(const SettingsRegion& other) override;
    void update(const SettingsRegion& other) override;
    void applyTransform(const QTransform& t) override;
    void addPoint(const QPoint& p, int index) override;
    void removePoint(int index) override;
    void addTempPoint(const QPoint& p) override;
    void removeTempPoint() override;
    void paint(QPainter& painter, const QStyleOptionGraphicsItem* option, CShapeRegionItem* item) override;
    void paintPoints(QPainter& painter) override;
    double featheredDist(const QPointF& p) override;
    CShapeRegion* createMipShape(int mip) const override;
    void buildShape() override;
    QPointF nearestPointToSegment(int i, int j, const QPointF& p, double unused) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item) override;
    bool mouseMoveEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item) override;

    virtual int xmpBezierVersion() const { return 1; }
    void buildScaledPolygons() override;
    virtual void buildPolygon(int i, int j, CPolygonRegion& out);
    virtual bool segmentIsClose(int i, int j, QPointF p, double unused);
    virtual void calculateControlPoints();
    void findIntersectionsForSegment(int i, int j, int y, QList<int>& xs) override;

    void removeLastControlPoint();
    static QString controlPointListToString(const QList<Handles>& pairs);
    static QList<Handles> controlPointListFromString(const QString& text);

    const QList<Handles>& controlPoints() const { return m_pairs; }
    // Only stores the flag; a repaint has to be asked for separately.
    void setShowHandles(bool on) { m_showHandles = on; }
    bool showHandles() const { return m_showHandles; }

protected:
    void scaleExtraPoints(double f, const QPoint& shift) override;
    // The four control points of segment i -> j.
    void segmentControls(int i, int j, QPointF v[4]) const;

    QList<Handles> m_pairs;
    bool m_showHandles = false;
};
