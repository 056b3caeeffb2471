// What the grid's loaders call on an item from their task threads, always under the grid's
// item lock.
#include "UI/Organize/ThumbItemPrivate.h"

bool ThumbItem::hasSettings() { return d->m_hasSettings; }

void ThumbItem::setSettings(const QString& key, int value)
{
    // The key "hasSettings" feeds m_hasPencil, not the flag that hasSettings() returns.
    if (key == QLatin1String("autorotate"))
        d->m_rotation = value;
    else if (key == QLatin1String("tag"))
        d->m_tag = value;
    else if (key == QLatin1String("label"))
        d->m_label = value;
    else if (key == QLatin1String("rating"))
        d->m_rating = value;
    else if (key == QLatin1String("hasSettings"))
        d->m_hasPencil = value != 0;
    else if (key == QLatin1String("cropon"))
        d->m_hasCrop = value != 0;
    else if (key == QLatin1String("metaDirty"))
        d->m_metaDirty = value != 0;
    // Raised for any key, even one that matched nothing above, so hasSettings() says that a
    // setting was delivered, not which one.
    d->m_hasSettings = true;
}

void ThumbItem::setFilename(const QString& name)
{
    d->m_filename = name;
    d->m_namePixmapDirty = true;
}

void ThumbItem::setMasterVersionHid(HID masterHid, bool reference)
{
    d->m_isMaster = masterHid == d->m_hid;
    d->m_masterReference = reference;
}

bool ThumbItem::hasThumb() { return d->m_hasThumb; }

AssetPtr<ThumbQImageAsset> ThumbItem::startImage(bool urgent)
{
    QMutexLocker lock(&d->m_itemMutex);
    // Without a version nothing is started and m_hasThumb keeps its value; the caller gets a null
    // pointer.
    if (d->m_version.isNull())
        return AssetPtr<ThumbQImageAsset>();
    // Created once and reused by later calls, so urgent counts only in the call that creates the
    // asset.
    if (d->m_imageAsset.isNull()) {
        d->m_imageAsset = AssetPtr<ThumbQImageAsset>(new ThumbQImageAsset(d->m_version));
        addAsset(d->m_imageAsset, urgent ? 1000 : 0);
    }
    // True once loading has been asked for, not once the image is there.
    d->m_hasThumb = true;
    startAsset(d->m_imageAsset);
    return d->m_imageAsset;
}
