#pragma once
// Polygon and bezier clone regions: the plain shape plus a source area (the shape moved by the
// offset) that is drawn and dragged.

#include "Regions/BezierRegion.h"
#include "Regions/PolygonRegion.h"

// What both clone shapes add to their plain shape: the offset keys, the source area's outline and
// its dragging. Defined for CPolygonRegion and CBezierRegion only.
template <class Shape>
class ShapeCloneRegion : public Shape
{
public:
    ShapeCloneRegion() = default;
    ShapeCloneRegion(const ShapeCloneRegion* source, int mip) : Shape(source, mip) {}

    void swapOffset() override;
    bool saveXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    bool loadXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    void savePrefs(int) const override { this->saveClonePrefs(0); }
    void loadPrefs() override { this->loadClonePrefs(); }
    SettingsRegion& operator=(const SettingsRegion& other) override;
    void update(const SettingsRegion& other) override;
    void paint(QPainter& painter, const QStyleOptionGraphicsItem* option, CShapeRegionItem* item) override;
    QPainterPath shape() override;
    QRectF itemBoundingRect() override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item) override;
    bool mouseMoveEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item) override;

    virtual QPainterPath clonePath();
    virtual QPainterPath cloneFeatherPath();

private:
    QPointF m_dragPoint;
};

extern template class ShapeCloneRegion<CPolygonRegion>;
extern template class ShapeCloneRegion<CBezierRegion>;

class PolygonCloneRegion : public ShapeCloneRegion<CPolygonRegion>
{
    Q_OBJECT
public:
    PolygonCloneRegion();
    PolygonCloneRegion(const PolygonCloneRegion* source, int mip);

    const char* regionText() const override { return "PolygonClone"; }
    BString genericName() const override;
    SettingsRegion* duplicate() const override;
    CShapeRegion* createMipShape(int mip) const override;
};

class BezierCloneRegion : public ShapeCloneRegion<CBezierRegion>
{
    Q_OBJECT
public:
    BezierCloneRegion();
    BezierCloneRegion(const BezierCloneRegion* source, int mip);

    const char* regionText() const override { return "BezierClone"; }
    BString genericName() const override;
    SettingsRegion* duplicate() const override;
    CShapeRegion* createMipShape(int mip) const override;
};
