#pragma once
// One thumbnail of the grid: the picture of one version with its frame, rating, pick tag,
// colour label, edit state, master or missing-file badge, name and stack count drawn over and
// around it. The grid's loaders fill it from their task threads under the grid's item lock;
// everything else runs on the GUI thread.

#include "Asset/AssetRequestor.h"
#include "Catalogue/DbID.h"
#include "Asset/ImageMasterAsset.h"
#include "UI/Organize/ThumbController.h"
#include "Asset/ThumbQImageAsset.h"
#include "Asset/VersionAsset.h"

#include <QGraphicsItem>
#include <QString>

class QMenu;
class QMutex;
class Settings;
class SettingsAsset;
class StackItem;

class ThumbItem : public QGraphicsItem, public AssetRequestor
{
public:
    enum { Type = UserType + 4201 };
    class Private;

    ThumbItem(ThumbController* controller, HID hid = HID());
    ~ThumbItem() override;

    int type() const override { return Type; }
    HID hid() const;
    AssetPtr<VersionAsset> version() const;
    ThumbController* thumbController() const;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void setVersion(AssetPtr<VersionAsset> version);

    void sizeChanged();
    void setImage(QImage image);
    QImage getImage() const;
    bool isAutoRotate() const;
    AssetPtr<ThumbQImageAsset> startImage(bool urgent);
    void redoImage();
    double alpha() const;
    void setAlpha(double alpha);

    void setSelected(bool selected);
    bool isSelected() const;
    void setHot(bool hot);
    bool isHot() const;
    void setStackItem(StackItem* stack, bool unused);
    StackItem* stackItem() const;
    bool isInStack() const { return stackItem() != nullptr; }
    HID stackHID() const;
    void setStackCount(unsigned count);
    unsigned stackCount() const;
    void setFilename(const QString& name);
    QString filename() const;
    void setMasterVersionHid(HID masterHid, bool reference);
    void setSettings(const QString& key, int value);
    void processSettings(Settings* settings);
    void setDirty(bool dirty);

    bool hasSettings();
    bool hasPencil() const;
    bool hasCrop() const;
    bool fileExists() const;
    bool metaDirty() const;
    bool hasThumb();
    int rating() const;
    int tag() const;
    int label() const;
    int rotation() const;
    bool isMaster() const;
    bool imageMissing() const;

    void setupMenu(QMenu& menu);

    // Requestor notices (GUI thread).
    void assetComplete(const BaseAssetPtr& asset, int error) override;
    void assetChanged(const BaseAssetPtr& asset) override;
    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* settings, bool flag) override;

    // The drag image with its badge for `count` dragged records (no badge for one).
    static QPixmap dragPixmap(const QPixmap& picture, int count, const QFont& font);
    // The image point under an item point (picture rectangle r, scaled picture pw x ph, full image SW x SH).
    static QPoint imagePoint(QPointF pos, QRectF r, int pw, int ph, int SW, int SH, int rotation);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    friend class ThumbItemTest;
    // The grid's item lock, shared with the loaders' task threads; null without a grid.
    QMutex* itemLock() const;
    void startDrag();
    void drawIcon(QPainter* p, const QTransform& scale, int feature, const QRectF& r);
    Private* d;
};
