/*
 * Extracts the raw bytes of a master's file in a scheduled run. The run needs the master's camera
 * reader and Exif assets to be valid, and blocks on whichever is not. It then gives the Exif list
 * to the reader, which extracts into m_data. rawValid turns true only after a successful
 * extraction and false again in invalidate, which first waits for the users to leave.
 */
#include "Asset/RawDataAsset.h"

#include "Asset/AnonAllocator.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"

#include <QDebug>
#include <QThread>

Allocator* RawDataAsset::s_allocator = nullptr;

RawDataAsset::RawDataAsset(const AssetPtr<ImageMasterAsset>& master)
    : IoDataAsset(BaseAssetPtr(master), s_allocator ? s_allocator : Asset::s_heavyAllocator)
{
}

RawDataAsset::~RawDataAsset() = default;

AssetPtr<ImageMasterAsset> RawDataAsset::imageMaster() const { return AssetPtr<ImageMasterAsset>(AssetRef(parent())); }

TMReturnStatus RawDataAsset::run()
{
    // A wait that ended in an error ends this run with the same code, before any asset is looked
    // up.
    if (const int woken = wakeError())
        return finishRun(woken);
    AutoUser user;
    user.record(this);
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (master.isNull()) {
        qDebug("RawDataAsset::run() - no image master");
        return finishRun(1);
    }
    AssetPtr<CameraReaderAsset> readerAsset = master->cameraReaderAsset();
    if (readerAsset.isNull()) {
        qDebug("RawDataAsset::run() - no camera reader");
        return finishRun(1);
    }
    AssetPtr<ExifAsset> exif = master->exifAsset();
    if (exif.isNull()) {
        qDebug("RawDataAsset::run() - no exif");
        return finishRun(1);
    }
    for (Asset* needed : {static_cast<Asset*>(readerAsset.get()), static_cast<Asset*>(exif.get())}) {
        user.record(needed);
        // The wait list comes back locked. A blocked status carries it still locked; when the
        // asset is already valid, it has to be unlocked here.
        TMWaitList* list = needed->waitRedispatch();
        if (!needed->valid())
            return TMReturnStatus(TMReturnStatus::Blocked, list);
        list->lock()->unlock();
    }
    {
        QMutexLocker lock(&readerAsset->readerLock);
        readerAsset->parseMakerAndSetupFromExif(exif->exifList);
    }
    CameraReader* reader = readerAsset->cameraReader();
    qDebug() << "Extracting RAW data: " << QString(reader->fileName());
    MemoryBufferPtrImpl<unsigned char> out(m_data);
    const bool ok = reader->extractRawData(out);
    // The master is told the outcome either way, so a failed extraction also reaches it as a hint
    // about the file.
    master->fileExistsHint(ok);
    if (!ok) {
        qDebug("RawDataAsset::run() - extract raw data returned an error");
        qDebug() << "\t\t" << QString(master->filePathName());
        return finishRun(1);
    }
    rawValid = true;
    touch();
    return finishRun(0);
}

void RawDataAsset::invalidate()
{
    QMutexLocker lock(waitList()->lock());
    while (uses() != 0) {
        lock.unlock();
        // The list's lock is let go during the sleep, so that users needing it can finish; the
        // count is read again under the lock.
        QThread::msleep(50);
        lock.relock();
    }
    m_data.deref();
    rawValid = false;
}

Allocator* RawDataAllocatorRegistration::createAllocator()
{
    return new AnonAllocator(&RawDataAsset::s_allocator, 0x7FFFFF, false, QStringLiteral("RawData"));
}

namespace {
const AllocatorRegistration s_registration(&RawDataAllocatorRegistration::createAllocator);
}
