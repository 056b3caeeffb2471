/*
 * Decodes a master's raw bytes into sensor samples. run() needs the raw data, the camera reader
 * and the EXIF data to be valid, and gives up its turn with a Blocked status for each that is not;
 * it then starts again from the top when woken. The samples count as valid only after decoding,
 * balancing and the update of the master's properties. purge() and invalidate() drop them again.
 */
#include "Asset/UnCompressedRawDataAsset.h"

#include "Asset/AnonAllocator.h"
#include "Utilities/BError.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Utilities/Image/CancellationSource.h"
#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Pipe/PinkHueBalancer.h"
#include "Asset/RawDataAsset.h"

#include <QDebug>
#include <QThread>

Allocator* UnCompressedRawDataAsset::s_allocator = nullptr;

UnCompressedRawDataAsset::UnCompressedRawDataAsset(const AssetPtr<ImageMasterAsset>& master)
    : Asset(BaseAssetPtr(master), s_allocator ? s_allocator : Asset::s_heavyAllocator)
{
    // The wait list's state is guarded by its own lock, even during construction.
    QMutexLocker lock(waitList()->lock());
    waitList()->setPriorityFloor(kPriorityFloor);
}

UnCompressedRawDataAsset::~UnCompressedRawDataAsset()
{
    rawData.reset();
    samples.deref();
}

AssetPtr<ImageMasterAsset> UnCompressedRawDataAsset::imageMaster() const
{
    return AssetPtr<ImageMasterAsset>(AssetRef(parent()));
}

TMReturnStatus UnCompressedRawDataAsset::run()
{
    // Non-zero when something this run waited for failed; that error becomes the result instead of
    // another wait.
    if (const int woken = wakeError())
        return finishRun(woken);
    AutoUser user;
    user.record(this);
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (master.isNull()) {
        qDebug("UnCompressedRawDataAsset::run() - no camera reader or no exif");
        return finishRun(1);
    }
    // Kept in a member so that the raw bytes stay referenced from one blocked run to the next.
    if (rawData.isNull())
        rawData = master->rawDataAsset();
    // waitRedispatch() comes back with the list's lock held. If the asset is valid the lock is
    // released here; if not, it stays held and travels with the Blocked status, so no wake-up can
    // slip in between the check and the wait.
    auto wait = [&](Asset* needed, TMReturnStatus& status) {
        user.record(needed);
        TMWaitList* list = needed->waitRedispatch();
        if (!needed->valid()) {
            status = TMReturnStatus(TMReturnStatus::Blocked, list);
            return false;
        }
        list->lock()->unlock();
        return true;
    };
    TMReturnStatus blocked;
    if (!wait(rawData.get(), blocked))
        return blocked;
    AssetPtr<CameraReaderAsset> readerAsset = master->cameraReaderAsset();
    AssetPtr<ExifAsset> exif = master->exifAsset();
    if (readerAsset.isNull() || exif.isNull()) {
        rawData.reset();
        qDebug("UnCompressedRawDataAsset::run() - no camera reader or no exif");
        return finishRun(1);
    }
    if (!wait(readerAsset.get(), blocked) || !wait(exif.get(), blocked))
        return blocked;
    // A valid raw data asset can still be empty, which ends the run with error 1.
    if (rawData->data().size() == 0) {
        user.remove(rawData.get());
        rawData.reset();
        qDebug("UnCompressedRawDataAsset::run() raw data is invalid");
        return finishRun(1);
    }
    {
        // Held for the parse only, not during the long decode.
        QMutexLocker lock(&readerAsset->readerLock);
        readerAsset->parseMakerAndSetupFromExif(exif->exifList);
    }
    CameraReader* reader = readerAsset->cameraReader();
    try {
        qDebug() << "Decoding RAW data: " << QString(reader->fileName());
        MemoryBufferPtrImpl<unsigned short> out(samples);
        MemoryBufferPtrImpl<unsigned char> in(rawData->data());
        // One cancellation source serves both the decoder and the balancer, so either can be
        // stopped.
        RawDecompressionCancelled cancel(this);
        if (reader->decompressRawData(out, in, &bitsPerSample, cancel)) {
            PinkHueBalancer balancer(*reader, out, cancel);
            balancer.balance();
            decoded = true;
            // The use record is withdrawn before the reference it refers to is dropped.
            user.remove(rawData.get());
            rawData.reset();
            if (samples.size() == 0) {
                qDebug("UnCompressedRawDataAsset::run() - no data");
                return finishRun(1);
            }
            bool update = reader->propsDirty();
            if (!update) {
                const QSize full = master->mipSize(0);
                const QRect clip = reader->rawClipRect();
                // The clip rectangle's edges are inclusive: left 8 and right 4007 make a width of
                // 4000. A master whose full size differs has its properties read anew.
                update = full.width() != clip.right() - clip.left() + 1 ||
                         full.height() != clip.bottom() - clip.top() + 1;
            }
            if (update) {
                master->updateProperties();
                reader->setPropsDirty(false);
            }
            // Set last, because valid() reads it without a lock and samples and bitsPerSample must
            // be final by then.
            samplesValid = true;
            touch();
            return finishRun(0);
        }
        qDebug() << "Error decoding file: " << QString(reader->fileName());
        user.remove(rawData.get());
        rawData.reset();
        qDebug("UnCompressedRawDataAsset::run() reached the end");
        return finishRun(1);
    } catch (IBError& e) {
        qDebug() << e.errorMessage();
        user.remove(rawData.get());
        rawData.reset();
        return finishRun(e.type());
    }
}

void UnCompressedRawDataAsset::purge()
{
    samples.deref();
    samplesValid = false;
}

// Unlike purge(), waits until nobody uses the samples, polling every 50 ms with the lock released
// so that users can finish. A caller that itself counts as a user would wait forever.
void UnCompressedRawDataAsset::invalidate()
{
    QMutexLocker lock(waitList()->lock());
    while (uses() != 0) {
        lock.unlock();
        QThread::msleep(50);
        lock.relock();
    }
    samples.deref();
    samplesValid = false;
}

Allocator* UnCompressedRawDataAllocatorRegistration::createAllocator()
{
    return new CachingAllocator(&UnCompressedRawDataAsset::s_allocator, 3, 6, 8, false,
                                QStringLiteral("UncompressedRawData"));
}

namespace {
const AllocatorRegistration s_registration(&UnCompressedRawDataAllocatorRegistration::createAllocator);
}
