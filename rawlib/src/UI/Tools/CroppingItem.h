#pragma once
// The on-image crop tool: a child of the image item while the crop tool is on, in pixels of the
// straightened, uncropped image. Corners and edges are dragged (flipping past the opposite
// side), the inside moves, outside draws a new rectangle, clicks fit or preset, the wheel grows
// and shrinks; each finished gesture is one "Adjust crop" change. Drawing: CroppingItemPaint.cpp.

#include "Asset/AssetRequestor.h"

#include <QGraphicsItem>
#include <QObject>
#include <QRectF>

class ImageItem;
class VersionAsset;

class CroppingItem : public QObject, public QGraphicsItem, public AssetRequestor
{
public:
    explicit CroppingItem(ImageItem* item);
    ~CroppingItem() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QRectF boundingRect() const override;
    void assetChanged(const BaseAssetPtr&) override {}
    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* change, bool before) override;

    void setGrabPt(QPointF p);
    // The position and size label texts for a view rotated by `rotation` degrees (0, 90, -90,
    // 180); false for any other rotation, which shows no labels.
    static bool labelTexts(int rotation, const QRectF& crop, const QSizeF& image, QString& position, QString& size);
    void sendSettingsUpdate();

    AssetPtr<VersionAsset> m_version;
    QRectF m_cropRect;
    QRectF m_imageRect;
    int m_wheelStep = 25;
    float m_viewScale = 1;
    int m_zone = 9;
    bool m_dragging = false;
    int m_cropStyle = 0;
    bool m_lockAspect = false;
    bool m_cropOn = false;
    double m_aspectWidth = -1;
    double m_aspectHeight = -1;
    double m_dpi = 300;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    bool gate(QPointF scenePos) const;
    void readImageRect();
    QRectF versionCrop();
    void shiftIntoImage();
    void dragCorner(int zone, QPointF P, bool ratio);
    void dragEdge(int zone, QPointF P, bool ratio);
    void setDpiFromRect();
};
