#pragma once
// The red-eye tool's marks: a child of the image item while the red-eye tool is on. So far only
// what the image item calls; its eye areas come with the red-eye tool.

#include "AssetRequestor.h"

#include <QGraphicsItem>
#include <QObject>

class ImageItem;
class TileStack;

class RedeyeItem : public QObject, public QGraphicsItem, public AssetRequestor
{
public:
    RedeyeItem(ImageItem* item, AssetPtr<TileStack> stack);
    ~RedeyeItem() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QRectF boundingRect() const override;
};
