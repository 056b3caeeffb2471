// The image loader of the thumbnail grid: per pass, the items without a thumbnail (on screen
// first) start their images while fewer than four are loading; a finished image frees its slot.
#include "Browse/ThumbLoaders.h"

#include "Asset/ThumbQImageAsset.h"
#include "Asset/ThumbViewServices.h"

ThumbThumbAsset::ThumbThumbAsset(ThumbView* v) : Asset(BaseAssetPtr(), Asset::s_allocator), view(v) {}

ThumbThumbAsset::~ThumbThumbAsset() = default;

int ThumbThumbAsset::inFlightCount()
{
    QMutexLocker lock(waitList()->lock());
    return inFlight.size();
}

void ThumbThumbAsset::restart()
{
    QMutex* lock = waitList()->lock();
    lock->lock();
    // Both flags change under the lock that guards the end of run(), so a pass about to finish
    // sees the request and goes round again.
    done.store(false);
    m_restarted = true;
    waitRedispatchLocked();
    lock->unlock();
}

void ThumbThumbAsset::thumbComplete(ThumbQImageAsset* image)
{
    QMutexLocker lock(waitList()->lock());
    image->removeDependent(this);
    for (auto it = inFlight.begin(); it != inFlight.end();) {
        if (it.value().second.get() == image) {
            // Keeps a reference until the next run, so that erasing the entry cannot destroy the
            // image in the middle of its own notice.
            m_finished.append(it.value().second);
            it = inFlight.erase(it);
        } else {
            ++it;
        }
    }
    done.store(false);
    m_restarted = true;
    waitRedispatchLocked();
}

TMReturnStatus ThumbThumbAsset::run()
{
    for (;;) {
        if (viewGone.load()) {
            TMReturnStatus status = finishRun(0);
            done.store(true);
            touch();
            return status;
        }
        QList<AssetPtr<ThumbQImageAsset>> release;
        int free = 0;
        {
            QMutexLocker lock(waitList()->lock());
            m_restarted = false;
            release.swap(m_finished);
            // With three images loading, one slot is free.
            free = kMaxInFlight - inFlight.size();
        }
        // Dropped after the lock is released: a dying image calls thumbComplete(), which takes
        // that lock itself.
        release.clear();

        QList<ThumbItem*> candidates;
        int onScreenCount = 0;
        QMutexLocker items(ThumbViewServices::itemLock(view));
        const QMap<HID, ThumbItem*>& shown = ThumbViewServices::items(view);
        for (auto it = shown.constBegin(); it != shown.constEnd(); ++it) {
            ThumbItem* item = it.value();
            if (item && !ThumbViewServices::hasThumb(item)) {
                if (onScreen.value(it.key())) {
                    candidates.prepend(item);
                    ++onScreenCount;
                } else {
                    candidates.append(item);
                }
            }
            // With two free slots the scan ends at the second item on screen, since both now lead
            // the list. With none free it ends after the first item unless that one is on screen.
            if (onScreenCount == free)
                break;
        }
        // One candidate on screen makes the whole pass high, including items off screen started in
        // it.
        const bool high = onScreenCount > 0;
        while (free > 0 && !candidates.isEmpty()) {
            ThumbItem* item = candidates.takeFirst();
            AssetPtr<ThumbQImageAsset> image = ThumbViewServices::startImage(item, high);
            if (image.isNull())
                continue;
            image->addDependent(this, 120000 - priority());
            image->setWaiter(BaseAssetPtr(this));
            // The loader registers first and then checks under the image's lock. An image already
            // finished takes no slot; any other is recorded before its notice can arrive. Image
            // lock before loader lock is also the order in thumbComplete().
            QMutexLocker imageLock(image->waitList()->lock());
            if (!image->valid()) {
                QMutexLocker lock(waitList()->lock());
                inFlight.insert(ThumbViewServices::hid(item), qMakePair(item, image));
                --free;
            }
        }
        items.unlock();

        TMReturnStatus status = finishRun(0);
        // finishRun() leaves the wait-list lock held, which protects these reads. A run that
        // returns keeps it held; another pass must unlock it first.
        if (inFlight.size() > kMaxInFlight - 1 || candidates.isEmpty()) {
            if (!m_restarted) {
                done.store(true);
                touch();
                return status;
            }
        }
        status.list->lock()->unlock();
    }
}

// The image's notice reaches the loader that started it.
void thumbImageComplete(Asset* waiter, ThumbQImageAsset* image)
{
    if (auto* loader = dynamic_cast<ThumbThumbAsset*>(waiter))
        loader->thumbComplete(image);
}
