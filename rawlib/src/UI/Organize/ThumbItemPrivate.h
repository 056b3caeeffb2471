#pragma once
// The state of a thumbnail item. The fields the loaders write from their task threads are
// marked; the GUI thread reads and writes those only under the grid's item lock.

#include "UI/Organize/ThumbItem.h"

#include <QMutex>
#include <QPixmap>

#include <atomic>

class ThumbItem::Private
{
public:
    ThumbController* m_controller = nullptr;
    AssetPtr<VersionAsset> m_version;
    AssetPtr<ImageMasterAsset> m_imageMaster;
    QString m_filename; // loaders
    QMutex m_itemMutex;
    QImage m_image;
    QPixmap m_pixmap;
    bool m_imageMissing = false;
    int m_rotation = 0;      // loaders
    int m_pixmapRotation = 0;
    int m_rating = 0;        // loaders
    int m_tag = 0;           // loaders
    int m_label = 0;         // loaders
    unsigned m_stackCount = 0;
    bool m_isMaster = false;        // loaders
    bool m_masterReference = false; // loaders
    bool m_hasSettings = false;     // loaders
    bool m_hasPencil = false;       // loaders
    bool m_hasCrop = false;         // loaders
    bool m_metaDirty = false;       // loaders
    bool m_fileExists = true;
    QPixmap m_namePixmap;
    QPixmap m_countPixmap;
    bool m_hover = false;
    StackItem* m_stackItem = nullptr;
    HID m_hid;
    AssetPtr<ThumbQImageAsset> m_imageAsset; // loaders
    BaseAssetPtr m_versionThumb;
    double m_alpha = 1.0;
    QPointF m_pressPos;
    QRectF m_boundingRect;
    bool m_selected = false;
    bool m_hot = false;
    bool m_hasThumb = false; // loaders
    // Raised by the loaders under the item lock and by a size change, which may come while the
    // grid holds that lock already (a new item's first layout): atomic, not locked.
    std::atomic<bool> m_namePixmapDirty{true};
    bool m_countPixmapDirty = true;
    bool m_pressConsumed = false;
    bool m_doubleClicked = false;
};

// Takes the grid's item lock when there is one.
class ItemLockGuard
{
public:
    explicit ItemLockGuard(QMutex* m) : m_mutex(m)
    {
        if (m_mutex)
            m_mutex->lock();
    }
    ~ItemLockGuard()
    {
        if (m_mutex)
            m_mutex->unlock();
    }
    ItemLockGuard(const ItemLockGuard&) = delete;
    ItemLockGuard& operator=(const ItemLockGuard&) = delete;

private:
    QMutex* m_mutex;
};
