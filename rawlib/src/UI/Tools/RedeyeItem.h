#pragma once
// The red-eye tool on the image: a circle of the current red-eye size follows the pointer, and
// every press adds an eye area there to the version's red-eye track (relative to the image
// before rotation and crop), re-expressing the rotated and cropped tracks in the same change.

#include "Asset/AssetRequestor.h"
#include "Catalogue/DbID.h"

#include <QGraphicsItem>
#include <QObject>
#include <QRect>

class ImageItem;
class OptionList;
class TileStack;
class VersionAsset;

class RedeyeItem : public QObject, public QGraphicsItem, public AssetRequestor
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    RedeyeItem(ImageItem* item, AssetPtr<TileStack> stack);
    ~RedeyeItem() override;

    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* settings, bool before) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QRectF boundingRect() const override;

    QRect getRedeyeArea(QPointF p) const;
    void sendSettingsChange(OptionList* list, QString text);

    AssetPtr<VersionAsset> m_version;
    AssetPtr<TileStack> m_stack;
    QRectF m_bounds;
    QPointF m_centre;
    float m_radius = 0;
    QString m_track;

public Q_SLOTS:
    void mouseHover(DbID id, QPointF mouseScenePos);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};
