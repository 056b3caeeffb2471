#pragma once
// Polygon and bezier clone regions: the plain shape plus a source area (the shape moved by the
// offset) that is drawn and dragged.

#include "BezierRegion.h"
#include "PolygonRegion.h"

class PolygonCloneRegion : public CPolygonRegion
{
    Q_OBJECT
public:
    PolygonCloneRegion();
    PolygonCloneRegion(const PolygonCloneRegion* source, int mip);

    void swapOffset() override;
    bool saveXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    bool loadXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    void savePrefs(int) const override { saveClonePrefs(0); }
    void loadPrefs() override { loadClonePrefs(); }
    const char* regionText() const override { return "PolygonClone"; }
    BString genericName() const override;
    SettingsRegion* duplicate() const override;
    SettingsRegion& operator=(const SettingsRegion& other) override;
    void update(const SettingsRegion& other) override;
    CShapeRegion* createMipShape(int mip) const override;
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

class BezierCloneRegion : public CBezierRegion
{
    Q_OBJECT
public:
    BezierCloneRegion();
    BezierCloneRegion(const BezierCloneRegion* source, int mip);

    void swapOffset() override;
    bool saveXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    bool loadXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    void savePrefs(int) const override { saveClonePrefs(0); }
    void loadPrefs() override { loadClonePrefs(); }
    const char* regionText() const override { return "BezierClone"; }
    BString genericName() const override;
    SettingsRegion* duplicate() const override;
    SettingsRegion& operator=(const SettingsRegion& other) override;
    void update(const SettingsRegion& other) override;
    CShapeRegion* createMipShape(int mip) const override;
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
