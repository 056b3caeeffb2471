/*
 * Fills the thumbnail from the first source that delivers: the catalogue's table, the camera
 * reader, or a render of one of the master's versions. run() may be entered several times, since
 * each asset that is not yet valid makes it return Blocked; m_rendered carries an unfinished
 * render from one entry to the next. New bytes are stored in the table before takeBytes() moves
 * them into the buffer and frees them. runInline() takes the same path without the waits and
 * without the render.
 */
#include "Asset/OriginalThumbAsset.h"

#include "Asset/AssetManager.h"
#include "Asset/AssetWaits.h"
#include "Asset/JpegOutputAsset.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionWriterAsset.h"
#include "Pipe/TileStack.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/PathAsset.h"

#include <QDebug>

#include <cstring>

OriginalThumbAsset::OriginalThumbAsset(const AssetPtr<ImageMasterAsset>& master) : OriginalEJpegAsset(master) {}

OriginalThumbAsset::~OriginalThumbAsset() = default;

QString OriginalThumbAsset::caption() { return QStringLiteral("OriginalThumb"); }

bool OriginalThumbAsset::fromCatalogue(ImageMasterAsset* master)
{
    ThumbTable& thumbs = AssetManager::instance()->thumbTable;
    const DbID id = master->thumbID();
    if (!id.isValid() || !thumbs.isThumbValid(id))
        return false;
    ThumbTable::ThumbTableData stored = thumbs.getThumb(id);
    QMutexLocker lock(dataLock());
    // The array from the table belongs to this call, and takeBytes() frees it after copying.
    takeBytes(reinterpret_cast<char*>(stored.data), int(stored.size));
    return true;
}

// On success the caller owns the array in *bytes. On failure *bytes is null again, except with a
// null reader, where the outputs are left untouched.
bool OriginalThumbAsset::extract(CameraReader* reader, char** bytes, int* length)
{
    if (!reader)
        return false;
    *bytes = nullptr;
    *length = 0;
    if (reader->extractJpegThumb(bytes, length) && *bytes)
        return true;
    // A failed attempt may still have left an array, which has to go before the preview call
    // overwrites the pointer.
    delete[] *bytes;
    *bytes = nullptr;
    if (reader->extractJpegPreview(bytes, length) && *bytes)
        return true;
    delete[] *bytes;
    *bytes = nullptr;
    return false;
}

// Leaves ownership of the bytes with the caller, which still hands them to takeBytes(). The master
// keeps its old thumb id when the table returns an invalid one.
void OriginalThumbAsset::store(ImageMasterAsset* master, char* bytes, int length)
{
    ThumbTable::ThumbTableData data;
    data.data = reinterpret_cast<unsigned char*>(bytes);
    data.size = quint32(length);
    const DbID id = AssetManager::instance()->thumbTable.addThumb(data, master->dbId().db);
    if (id.isValid())
        master->setThumbID(id);
}

int OriginalThumbAsset::renderFromRaw(ImageMasterAsset* master, AutoUser& user, TMReturnStatus& blocked, char** bytes,
                                      int* length)
{
    // The render is created once; a later entry finds m_rendered set and goes straight to waiting
    // for it.
    if (m_rendered.isNull()) {
        AssetPtr<VersionAsset> version;
        // Ids that resolve to no asset are passed over, so the version used is the first one that
        // can be found, not necessarily the first listed.
        for (const DbID& id : master->versions()) {
            version = AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
            if (!version.isNull())
                break;
        }
        if (version.isNull())
            return 1;
        if (!waitAssetValid(user, version.get(), blocked))
            return -1;
        // The stack's settings and size wait for the version's assets by throwing the wait.
        try {
            AssetPtr<TileStack> full = version->tileStack(0);
            const QSize size = full.isNull() ? QSize() : full->size();
            if (size.isEmpty())
                return 1;
            // At the level and quality of a version's stored thumbnail, in sRGB as an embedded
            // thumbnail is read.
            m_rendered = VersionWriterAsset::renderJpeg(version, VersionWriterAsset::thumbnailLevel(size), 75, 1);
        } catch (const TMReturnStatus& status) {
            // A thrown wait becomes an ordinary -1 here, so that run() returns it as its own
            // Blocked status.
            blocked = status;
            return -1;
        }
    }
    if (!waitAssetValid(user, m_rendered.get(), blocked))
        return -1;
    // The local pointer keeps the output alive while its data is copied. The member is emptied
    // first, so that a later run begins a new render even if this one delivered no data.
    AssetPtr<JpegOutputAsset> rendered = m_rendered;
    m_rendered.reset();
    const int n = rendered->size();
    const char* data = n > 0 ? rendered->data() : nullptr;
    if (!data)
        return 1;
    *bytes = new char[size_t(n)];
    std::memcpy(*bytes, data, size_t(n));
    *length = n;
    rendered->setImage(AssetPtr<TileStack>());
    return 0;
}

TMReturnStatus OriginalThumbAsset::run()
{
    if (const int woken = wakeError()) {
        // A render that failed is not waited for again.
        m_rendered.reset();
        return finishRun(woken);
    }
    AutoUser user;
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (master.isNull()) {
        qDebug("OriginalThumbAsset::run() - no image master");
        return finishRun(1);
    }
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
    if (!wait(master.get(), blocked))
        return blocked;
    AssetPtr<PathAsset> folder = master->pathAsset();
    // A master without a folder asset is accepted; one that exists must be valid before the reader
    // is used.
    if (!folder.isNull() && !wait(folder.get(), blocked))
        return blocked;
    AssetPtr<CameraReaderAsset> readerAsset = master->cameraReaderAsset();
    if (readerAsset.isNull()) {
        qDebug("OriginalThumbAsset::run() - no camera reader");
        return finishRun(1);
    }
    if (!wait(readerAsset.get(), blocked))
        return blocked;
    if (!fromCatalogue(master.get())) {
        char* bytes = nullptr;
        int length = 0;
        // A render under way means the file was already found to embed nothing.
        if (!m_rendered.isNull() || !extract(readerAsset->cameraReader(), &bytes, &length)) {
            // The reader is no longer needed once the render takes over, so its record is dropped
            // before a wait that may span several runs.
            user.remove(readerAsset.get());
            const int rendered = renderFromRaw(master.get(), user, blocked, &bytes, &length);
            if (rendered < 0)
                return blocked;
            if (rendered > 0) {
                qDebug("OriginalThumbAsset::run() - problem extracting jpeg preview");
                return finishRun(1);
            }
        }
        {
            // The lock covers the table entry, the master's write and the buffer change together.
            // takeBytes() has to come last because it frees the array that store() reads.
            QMutexLocker lock(dataLock());
            store(master.get(), bytes, length);
            if (!master->write(BaseAssetPtr(this)))
                qWarning().noquote() << QStringLiteral("The XMP sidecar of '%1' could not be written; it is tried again "
                                                       "at the next change")
                                            .arg(master->filePathName().toQString());
            takeBytes(bytes, length);
        }
        user.remove(readerAsset.get());
    }
    touch();
    return finishRun(0);
}

int OriginalThumbAsset::runInline()
{
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (master.isNull())
        return 1;
    AssetPtr<CameraReaderAsset> readerAsset = master->cameraReaderAsset();
    if (readerAsset.isNull())
        return 1;
    if (fromCatalogue(master.get()))
        return 0;
    char* bytes = nullptr;
    int length = 0;
    // Finding nothing embedded still returns 0, but the asset does not become valid; rendering a
    // version is left to run().
    if (!extract(readerAsset->cameraReader(), &bytes, &length))
        return 0;
    QMutexLocker lock(dataLock());
    store(master.get(), bytes, length);
    takeBytes(bytes, length);
    return 0;
}
