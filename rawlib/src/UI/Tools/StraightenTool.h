#pragma once
// The straighten tool: a child of the image item while the tool is on. The user drags a line
// along something that ought to be level or plumb; the release sets "rotateangle" so that the
// line becomes exactly horizontal or vertical, as one undoable change that also carries the
// red-eye tracks through the new rotation and crop.

#include "Asset/AssetRequestor.h"

#include <QGraphicsItem>
#include <QObject>

class ImageItem;
class VersionAsset;

class StraightenTool : public QObject, public QGraphicsItem, public AssetRequestor
{
public:
    explicit StraightenTool(ImageItem* item);
    ~StraightenTool() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The angle of the line from `start` to `end` in radians, 0 to 2π, as the drawing shows it.
    static float lineAngle(QPointF start, QPointF end);
    // The straighten angle (degrees) that makes a line of direction `lineAngle` on a view
    // already rotated by `current` degrees level or plumb.
    static float straightenAngle(float lineAngle, float current);
    void sendSettingsUpdate();

    AssetPtr<VersionAsset> m_version;
    bool m_dragging = false;
    QPointF m_start;
    QPointF m_end;
    QRectF m_imageRect;
    float m_lineAngle = 0;
    float m_angle = 0;

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
};
