/*
 * Decodes a source asset's JPEG bytes into an image that it owns. setSource() and
 * setExpectedSize() come before run(), which blocks on the source until that is valid, decodes
 * under both data locks and finishes with 0 or 1; image() then hands out the result.
 */
#include "Asset/JpgPixmapAsset.h"

#include <QDebug>

#include <vector>

JpgPixmapAsset::JpgPixmapAsset(Asset* parent) : Asset(BaseAssetPtr(parent), Asset::s_allocator) {}

JpgPixmapAsset::~JpgPixmapAsset() { delete m_image; }

bool JpgPixmapAsset::valid()
{
    QMutexLocker lock(dataLock());
    return m_image != nullptr;
}

void JpgPixmapAsset::setSource(IoDataAsset* source)
{
    QMutexLocker lock(dataLock());
    m_source = source; // counted, so the source cannot go while this asset may read it
}

void JpgPixmapAsset::setExpectedSize(int width, int height)
{
    QMutexLocker lock(dataLock());
    m_width = width;
    m_height = height;
}

QImage JpgPixmapAsset::image()
{
    QMutexLocker lock(dataLock());
    // QImage shares its pixels, so this copy is cheap and stays usable when a later run deletes
    // m_image.
    return m_image ? *m_image : QImage();
}

TMReturnStatus JpgPixmapAsset::run()
{
    BaseAssetPtr sourcePtr;
    int width, height;
    {
        // Takes a snapshot so that the waiting below happens without this asset's own lock.
        QMutexLocker lock(dataLock());
        sourcePtr = m_source;
        width = m_width;
        height = m_height;
    }
    auto* source = dynamic_cast<IoDataAsset*>(sourcePtr.asset());
    if (!source) {
        qDebug("JpgPixmapAsset::run() - no jpeg");
        return finishRun(1);
    }
    // The size only has to be positive; the decoded picture is not scaled to it.
    if (width <= 0 || height <= 0) {
        qDebug() << "JpgPixmapAsset::run() - bad width or height" << width << " " << height;
        return finishRun(1);
    }
    AutoUser user;
    user.record(source);
    // The list's lock is held while validity is tested, so the source cannot complete unnoticed in
    // between. The blocked return passes the list on; the other path unlocks it here.
    TMWaitList* sourceList = source->waitRedispatch();
    if (!source->valid())
        return TMReturnStatus(TMReturnStatus::Blocked, sourceList); // runs again when it completes
    sourceList->lock()->unlock();

    int error = 1;
    {
        // The data locks are let go before the wait list is taken to end the run: waiters take
        // the wait list first and the data lock second.
        QMutexLocker sourceLock(source->dataLock());
        QMutexLocker ownLock(dataLock());
        TBufferedPointer<unsigned char> shared(source->data());
        MemoryBufferPtrImpl<unsigned char> data(shared);
        const qint64 length = qint64(data.size());
        if (length == 0) {
            qDebug("Failed to have Jpeg jpegpixmapasset");
        } else {
            // Replaces an earlier picture. A failed decode leaves null, so valid() turns false,
            // whereas empty source data leaves the earlier picture in place.
            delete m_image;
            m_image = new QImage;
            std::vector<unsigned char> buffer(static_cast<size_t>(length));
            data.seek(0);
            data.copyTo(buffer.data(), static_cast<unsigned long>(length));
            if (m_image->loadFromData(buffer.data(), int(length), "JPEG")) {
                allocator()->touchAsset(this);
                error = 0;
            } else {
                qDebug("Failed to read Jpeg jpegpixmapasset");
                delete m_image;
                m_image = nullptr;
            }
        }
    }
    return finishRun(error);
}
