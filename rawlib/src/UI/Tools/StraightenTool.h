#pragma once
// The straighten tool's line: a child of the image item while the straighten tool is on. So far
// only what the image item calls; its line and angle come with the crop tools.

#include "AssetRequestor.h"

#include <QGraphicsItem>
#include <QObject>

class ImageItem;

class StraightenTool : public QObject, public QGraphicsItem, public AssetRequestor
{
public:
    explicit StraightenTool(ImageItem* item);
    ~StraightenTool() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
