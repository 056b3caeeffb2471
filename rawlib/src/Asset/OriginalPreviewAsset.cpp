/*
 * Has the master's camera reader extract the embedded preview into this asset's buffer, once the
 * master, its reader asset and its EXIF asset are valid. A run that meets an asset that is not yet
 * valid returns Blocked with that asset's wait list, and the next run starts again from the top.
 */
#include "Asset/OriginalPreviewAsset.h"

#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"

TMReturnStatus OriginalPreviewAsset::run()
{
    if (const int woken = wakeError())
        return finishRun(woken);
    AutoUser user;
    user.record(this);
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (master.isNull())
        return finishRun(1);
    auto wait = [&](Asset* needed, TMReturnStatus& status) {
        user.record(needed);
        TMWaitList* list = needed->waitRedispatch();
        if (!needed->valid()) {
            status = TMReturnStatus(TMReturnStatus::Blocked, list);
            return false;
        }
        // Only the valid path unlocks; a Blocked return hands the list over still locked.
        list->lock()->unlock();
        return true;
    };
    TMReturnStatus blocked;
    if (!wait(master.get(), blocked))
        return blocked;
    AssetPtr<CameraReaderAsset> readerAsset = master->cameraReaderAsset();
    AssetPtr<ExifAsset> exif = master->exifAsset();
    if (readerAsset.isNull() || exif.isNull())
        return finishRun(1);
    if (!wait(readerAsset.get(), blocked) || !wait(exif.get(), blocked))
        return blocked;
    {
        QMutexLocker lock(&readerAsset->readerLock);
        readerAsset->parseMakerAndSetupFromExif(exif->exifList);
    }
    char* bytes = nullptr;
    int length = 0;
    CameraReader* reader = readerAsset->cameraReader();
    if (!reader || !reader->extractJpegPreview(&bytes, &length) || !bytes) {
        // A reader may fail after it has allocated; delete[] on null does nothing.
        delete[] bytes;
        return finishRun(1);
    }
    {
        QMutexLocker lock(dataLock());
        takeBytes(bytes, length);
    }
    touch();
    return finishRun(0);
}
