#pragma once
// The on-image crop tool: a child of the image item while the crop tool is on. So far only what
// the image item calls; its gestures and drawing come with the crop tools.

#include "AssetRequestor.h"

#include <QGraphicsItem>
#include <QObject>

class ImageItem;

class CroppingItem : public QObject, public QGraphicsItem, public AssetRequestor
{
public:
    explicit CroppingItem(ImageItem* item);
    ~CroppingItem() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QRectF boundingRect() const override;
    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* change, bool before) override;
};
