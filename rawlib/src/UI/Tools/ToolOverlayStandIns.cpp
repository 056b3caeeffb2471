// Stand-ins until the crop, straighten and red-eye tools arrive (issue 104): each overlay is an
// empty child of the image item that draws nothing and takes no input.
#include "CroppingItem.h"
#include "ImageItem.h"
#include "RedeyeItem.h"
#include "StraightenTool.h"
#include "TileStack.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK CroppingItem::CroppingItem(ImageItem* item) : QGraphicsItem(item) {}
LMV_WEAK CroppingItem::~CroppingItem() = default;
LMV_WEAK void CroppingItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}
LMV_WEAK QRectF CroppingItem::boundingRect() const { return QRectF(); }
LMV_WEAK void CroppingItem::settingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>&, Settings*,
                                            bool)
{
}

LMV_WEAK StraightenTool::StraightenTool(ImageItem* item) : QGraphicsItem(item) {}
LMV_WEAK StraightenTool::~StraightenTool() = default;
LMV_WEAK QRectF StraightenTool::boundingRect() const { return QRectF(); }
LMV_WEAK void StraightenTool::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

LMV_WEAK RedeyeItem::RedeyeItem(ImageItem* item, AssetPtr<TileStack>) : QGraphicsItem(item) {}
LMV_WEAK RedeyeItem::~RedeyeItem() = default;
LMV_WEAK void RedeyeItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}
LMV_WEAK QRectF RedeyeItem::boundingRect() const { return QRectF(); }
