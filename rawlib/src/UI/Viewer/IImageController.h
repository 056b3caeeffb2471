#pragma once
// What a basic image view needs of the controller whose picture it shows (the slideshow is
// one), and the renderer the view hands its painting to.
#include "Asset/Asset.h"

#include <QRect>
#include <QSize>

class CBasicImageView;
class QPainter;
class VersionAsset;
class ViewImage;

class IImageRenderer
{
public:
    virtual ~IImageRenderer() = default;
    virtual void paint(QPainter& painter, const QRect& rect) = 0;
};

class IImageController
{
public:
    virtual ~IImageController() = default;
    virtual AssetPtr<VersionAsset> versionAsset() = 0;
    virtual CBasicImageView* imageView() = 0;
    virtual ViewImage* viewImage() = 0;
    virtual BaseAssetPtr viewImageAsset() = 0;
    virtual double zoom() = 0;
    // (-1, -1) while the size is not known.
    virtual QSize imageSize() = 0;
    virtual void viewResized() = 0;
    // May be null.
    virtual IImageRenderer* imageRenderer() = 0;
};
