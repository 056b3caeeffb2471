/*
 * Ties one image master to its catalogue row and its source file. A run waits for the folder
 * asset, looks up or adds the Master row by file name and folder, takes over that row's id, fills
 * the version list if it is empty and notes whether the file exists. Some setters mark the master
 * dirty, and write() then stores the row and, when due, the sidecar. Child assets are made in
 * their slots on first request and dropped once only the master holds them. The methods here
 * change the row, the version list and the slots under the master's data lock, while path lookups
 * also rely on PathAsset::s_rwlock.
 */
#include "Asset/ImageMasterAsset.h"

#include "Asset/AssetHub.h"
#include "Asset/AssetManager.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "DbManager/DbManager.h"
#include "Asset/ExifAsset.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAllocator.h"
#include "Asset/OriginalPreviewAsset.h"
#include "Asset/OriginalThumbAsset.h"
#include "Asset/PathAsset.h"
#include "Asset/RawDataAsset.h"
#include "Asset/UnCompressedRawDataAsset.h"
#include "Catalogue/VersionTable.h"
#include "Tasks/CMutex.h"

#include <QDebug>
#include <QDir>
#include <QUuid>

#include <cmath>

Allocator* ImageMasterAsset::s_allocator = nullptr;
void (*ImageMasterAsset::s_afterFileCheck)(ImageMasterAsset*) = nullptr;

namespace {
// The library's powers of two by mip level.
const double kPow2[17] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
const int kMaxMip = 16;

// Null when the master lives in another kind of allocator; rekey() and reid() then set the fields
// themselves.
PathNamedAllocator* masterAllocator(Asset* a) { return dynamic_cast<PathNamedAllocator*>(a->allocator()); }
} // namespace

ImageMasterAsset::ImageMasterAsset(const BString& fileName, const DbID& folder)
    : IoAsset(BaseAssetPtr(), s_allocator ? s_allocator : Asset::s_allocator)
{
    // The array holds bare pointers, so each constructor must fill all 6 x 5 of them: dropChild()
    // and autoNoiseProfileAsset() dereference them without a test.
    for (auto& row : m_noise)
        for (auto& slot : row)
            slot = new ChildAssetPtr<Asset>(this);
    // Only the catalogue is known yet; the id stays 0 until runInline() has found the row and
    // calls reid().
    setDbId(DbID(folder.db, 0));
    m_fileName = fileName;
    m_pathId = folder;
}

ImageMasterAsset::ImageMasterAsset(const BaseAssetPtr& parent, Allocator* allocator) : IoAsset(parent, allocator)
{
    for (auto& row : m_noise)
        for (auto& slot : row)
            slot = new ChildAssetPtr<Asset>(this);
}

ImageMasterAsset::~ImageMasterAsset()
{
    // Members are destroyed only after this body, so the children are let go here while the
    // master's own fields still exist.
    m_exif.set(nullptr);
    m_cameraReader.set(nullptr);
    m_thumb.set(nullptr);
    m_preview.set(nullptr);
    m_uncompressed.set(nullptr);
    m_raw.set(nullptr);
    for (auto& row : m_noise)
        for (auto& slot : row)
            delete slot;
}

BaseAssetManager* ImageMasterAsset::manager() const { return AssetManager::instance(); }

bool ImageMasterAsset::valid()
{
    // Valid means that the row has an id, so a master is invalid before its first successful run
    // and again after dissociate().
    QMutexLocker lock(dataLock());
    return m_row.id.isValid();
}

void ImageMasterAsset::remove() { Asset::remove(); }

// ---------------------------------------------------------------- identity

BString ImageMasterAsset::pathFromID(DbID id)
{
    AssetManager* assets = AssetManager::instance();
    const MasterFileTableItem row = assets->masterFileTable.getItem(id);
    // The answer is built from the row's folder id alone; no file name is appended. Without a
    // valid folder id it is empty.
    if (!row.path.id.isValid())
        return BString();
    return assets->pathTable.getNameRecursive(row.path.id);
}

void ImageMasterAsset::rekey(const BString& fileName, const DbID& folder)
{
    // Masters are found by name and folder through this allocator, so the key has to change there
    // and not just in the fields.
    if (PathNamedAllocator* names = masterAllocator(this))
        names->rekey(this, fileName, folder);
    else
        m_fileName = fileName, m_pathId = folder;
}

void ImageMasterAsset::reid(const DbID& id)
{
    if (PathNamedAllocator* names = masterAllocator(this))
        names->reid(this, id);
    else
        setDbId(id);
}

void ImageMasterAsset::dissociate()
{
    // A fresh UUID gives a name no file has, which frees the old key for another master. The
    // folder stays the same, and the emptied row makes valid() false.
    const BString dead = BString(QUuid::createUuid().toString() + QStringLiteral(".dead"));
    rekey(dead, pathId());
    allocator()->untouchAsset(this);
    QMutexLocker lock(dataLock());
    m_row = MasterTableItem();
}

// ---------------------------------------------------------------- row

MasterTableItem ImageMasterAsset::row()
{
    QMutexLocker lock(dataLock());
    return m_row;
}

void ImageMasterAsset::setExifID(const DbID& id)
{
    // The id and the dirty flag change under one lock. runInline() tests both under it, so a
    // re-run cannot take the master for clean and overwrite the new id.
    QMutexLocker lock(dataLock());
    m_row.exifID = id;
    setDirty(true);
}

void ImageMasterAsset::setThumbID(const DbID& id)
{
    QMutexLocker lock(dataLock());
    m_row.thumbID = id;
    setDirty(true);
}

DbID ImageMasterAsset::exifID()
{
    QMutexLocker lock(dataLock());
    return m_row.exifID;
}

DbID ImageMasterAsset::thumbID()
{
    QMutexLocker lock(dataLock());
    return m_row.thumbID;
}

void ImageMasterAsset::setPresetList(const QStringList& presets)
{
    QMutexLocker lock(dataLock());
    m_presets = presets;
}

QStringList ImageMasterAsset::presetList()
{
    QMutexLocker lock(dataLock());
    return m_presets;
}

void ImageMasterAsset::setImportKeywords(const BString& keywords)
{
    QMutexLocker lock(dataLock());
    m_importKeywords = keywords;
}

BString ImageMasterAsset::importKeywords()
{
    QMutexLocker lock(dataLock());
    return m_importKeywords;
}

void ImageMasterAsset::setSidecarSync(bool sync)
{
    QMutexLocker lock(dataLock());
    m_sidecarSync = sync;
}

bool ImageMasterAsset::sidecarSync()
{
    QMutexLocker lock(dataLock());
    return m_sidecarSync;
}

DbID ImageMasterAsset::read(const QFileInfo&, const DbID&, const QString&) { return DbID(); }

int ImageMasterAsset::readLayerZeroSettings(const QFileInfo&, Settings*) { return -1; }

// ---------------------------------------------------------------- file

BString ImageMasterAsset::filePathNameLocked()
{
    AssetPtr<PathAsset> folder = pathAsset();
    if (folder.isNull() || !folder->valid())
        return BString();
    // The stored path is expanded for the catalogue the folder belongs to, then joined with the
    // file name and made absolute.
    const BString stored = folder->getPath();
    const BString expanded = DbManager::instance()->expandFilesystemPath(folder->dbId().db, stored);
    return BString(QFileInfo(QDir(expanded.toQString()), m_fileName.toQString()).absoluteFilePath());
}

BString ImageMasterAsset::filePathName()
{
    // Empty while the folder is missing or not yet valid, so callers must be ready for that.
    AssetPtr<PathAsset> folder = pathAsset();
    if (folder.isNull() || !folder->valid())
        return BString();
    QReadLocker lock(&PathAsset::s_rwlock);
    return filePathNameLocked();
}

QSize ImageMasterAsset::mipSize(int level)
{
    quint32 w, h;
    {
        QMutexLocker lock(dataLock());
        w = m_row.fileWidth;
        h = m_row.fileHeight;
    }
    // Sizes are rounded to the nearest pixel: a width of 6001 at level 1 gives 3000.5 + 0.5, so
    // 3001. Small images can reach 0: 6000 at level 16 is about 0.09 and ends as 0.
    if (level < 1)
        return QSize(int(w), int(h));
    // Levels past the table's end answer as its last.
    const double scale = kPow2[level > kMaxMip ? kMaxMip : level];
    return QSize(int(double(w) / scale + 0.5), int(double(h) / scale + 0.5));
}

bool ImageMasterAsset::isStale(bool ignoreSidecar)
{
    AssetManager* assets = AssetManager::instance();
    const DbID id = dbId();
    // A master without a file row has no dates to compare with and counts as current.
    if (!assets->masterFileTable.isIDValid(id))
        return false;
    const MasterFileTableItem file = assets->masterFileTable.getItem(id);
    const BString path = DbManager::instance()->expandFilesystemPath(row().id.db, filePathName());
    // Any difference counts, not just a newer date, so a file replaced by an older copy is stale
    // too.
    if (catalogueDate(MasterFileTable::readFileDate(path)) != file.fileDate)
        return true;
    if (ignoreSidecar)
        return false;
    return catalogueDate(MasterFileTable::readXmpDate(path)) != file.xmpDate;
}

void ImageMasterAsset::fileExistsHint(bool exists)
{
    {
        // The hint is only compared and its value is not stored; the run looks at the disk itself.
        QMutexLocker lock(dataLock());
        if (exists == m_fileExists)
            return;
    }
    // The wait list's lock covers both the test and its outcome. If a run has already found the
    // file missing and a child then reports it present, the flag makes that run go again instead
    // of losing the hint.
    QMutexLocker lock(waitList()->lock());
    if (!isActive())
        TMMangler::instance()->run(this, true);
    else
        m_recheckFile = true;
}

long ImageMasterAsset::updateProperties()
{
    AssetPtr<CameraReaderAsset> readerAsset = cameraReaderAsset();
    CameraReader* reader = readerAsset->cameraReader();
    if (!reader)
        return 0;
    const QRect clip = reader->rawClipRect();
    const QString camera = reader->qualName();
    MasterTableItem item;
    {
        QMutexLocker lock(dataLock());
        // QRect's bottom() and right() are inclusive, hence the + 1: rows 0 to 3999 give a height
        // of 4000.
        m_row.fileHeight = quint32(clip.bottom() - clip.top() + 1);
        m_row.fileWidth = quint32(clip.right() - clip.left() + 1);
        m_row.camera = BString(camera);
        item = m_row;
    }
    // The sizes and the camera are read from the file again at its next look.
    if (!AssetManager::instance()->masterTable.updateItem(item))
        qDebug() << "The master's sizes could not be stored:" << dbId();
    return 0;
}

void ImageMasterAsset::setReference(bool reference)
{
    // The dirty flag is left alone here, as in the two setters below; the change reaches the
    // catalogue when update() next stores the whole row.
    QMutexLocker lock(dataLock());
    m_row.reference = reference;
}

void ImageMasterAsset::clearAdded()
{
    QMutexLocker lock(dataLock());
    m_row.isNew = false;
}

void ImageMasterAsset::setMasterVersionHID(const HID& hid)
{
    QMutexLocker lock(dataLock());
    m_row.masterVersionHID = hid;
}

void ImageMasterAsset::update(bool)
{
    // The row is copied under the master lock whoever holds it; the statement runs outside.
    MasterTableItem item = row();
    if (!AssetManager::instance()->masterTable.updateItem(item))
        qDebug() << "The master's row could not be written:" << dbId();
}

bool ImageMasterAsset::write(const BaseAssetPtr& requester)
{
    // A clean master stores neither its row nor its sidecar, even if a sidecar sync is set.
    if (isDirty()) {
        if (valid())
            update(false);
        const bool sync = sidecarSync();
        // Without globals, writing is allowed. Where it is not allowed, the sync mark stays set
        // although the master becomes clean.
        const bool mayWrite = dbId().db == 1 || !globals || globals->DoAllowCatalogXMPCreation;
        if (sync && mayWrite) {
            // A sidecar not written stays due (and the master dirty): the next write tries again.
            if (!justWrite())
                return false;
            setSidecarSync(false);
        }
    }
    setDirty(false);
    Asset::write(requester);
    return true;
}

// ---------------------------------------------------------------- running

int ImageMasterAsset::runInline()
{
    // Returns 0 on success and 1 on failure. The lock is held for the whole run, which is why the
    // path is asked for through filePathNameLocked().
    QReadLocker pathLock(&PathAsset::s_rwlock);
    const BString path = filePathNameLocked();
    if (path.isEmpty())
        return 1;
    AssetPtr<PathAsset> folder = pathAsset();
    AssetManager* assets = AssetManager::instance();
    const MasterTableItem found =
        assets->masterTable.getItemOrAdd(m_fileName, folder->getPath(), BString(), pathId(), HID());
    // A row that could not be read or added leaves the master invalid: that is no success.
    if (!found.id.isValid())
        return 1;
    {
        // A re-run (a child saw the file come or go) must not drop changes not yet written.
        QMutexLocker lock(dataLock());
        // A dirty row with the same id is kept, for instance after setExifID(). On a first run the
        // row has no valid id yet, so the found row is taken even if the master is dirty.
        if (!(isDirty() && m_row.id == found.id))
            m_row = found;
    }
    reid(found.id);
    bool fill;
    {
        QMutexLocker lock(dataLock());
        fill = m_versions.isEmpty();
    }
    // The query runs outside the lock, so the list is tested again afterwards: a version appended
    // meanwhile must not be overwritten. A list that stays empty is asked for again at the next
    // run.
    if (fill) {
        const QList<DbID> ids = assets->versionTable.versionsForMaster(found.id);
        QMutexLocker lock(dataLock());
        if (m_versions.isEmpty())
            m_versions = ids;
    }
    const bool exists = QFileInfo::exists(filePathNameLocked().toQString());
    if (s_afterFileCheck)
        s_afterFileCheck(this);
    bool changed = false;
    {
        QMutexLocker lock(dataLock());
        if (exists != m_fileExists) {
            m_fileExists = exists;
            changed = true;
        }
    }
    // Sent after the lock is released, and only on a change. As m_fileExists starts out false, a
    // first run on a missing file sends nothing.
    if (changed)
        sendAssetChanged();
    return 0;
}

TMReturnStatus ImageMasterAsset::run()
{
    AutoUser user;
    AssetPtr<PathAsset> folder = pathAsset();
    if (!folder.isNull()) {
        user.record(folder.get());
        // The list comes back with its lock held, and the folder's validity is tested under it. A
        // valid folder needs no wait, so the lock is released below; otherwise the list goes out
        // with the Blocked status still locked.
        TMWaitList* list = folder->waitRedispatch();
        if (!folder->valid())
            return TMReturnStatus(TMReturnStatus::Blocked, list);
        list->lock()->unlock();
    }
    const int rc = runInline();
    if (rc != 0) {
        qDebug("ImageMasterAsset::run() - runInline returned an error");
        return finishRun(rc);
    }
    touch();
    TMReturnStatus status = finishRun(0);
    // Yield replaces the normal status so that the file is looked at again. The flag is a plain
    // bool, so several hints during one run cost one further run.
    if (m_recheckFile) {
        m_recheckFile = false;
        status.status = TMReturnStatus::Yield;
    }
    return status;
}

// ---------------------------------------------------------------- children

template <class T> AssetPtr<T> ImageMasterAsset::child(ChildAssetPtr<Asset>& slot)
{
    AutoUser user;
    user.record(this);
    // Test and creation happen under one lock, so two threads asking at once get the same child.
    // The cast holds because each accessor below pairs its slot with one class.
    QMutexLocker lock(dataLock());
    if (slot.isNull())
        slot.set(new T(AssetPtr<ImageMasterAsset>(this)));
    return AssetPtr<T>(static_cast<T*>(slot.get()));
}

AssetPtr<CameraReaderAsset> ImageMasterAsset::cameraReaderAsset() { return child<CameraReaderAsset>(m_cameraReader); }
AssetPtr<ExifAsset> ImageMasterAsset::exifAsset() { return child<ExifAsset>(m_exif); }
AssetPtr<OriginalThumbAsset> ImageMasterAsset::originalThumbAsset() { return child<OriginalThumbAsset>(m_thumb); }
AssetPtr<OriginalPreviewAsset> ImageMasterAsset::originalPreviewAsset()
{
    return child<OriginalPreviewAsset>(m_preview);
}
AssetPtr<UnCompressedRawDataAsset> ImageMasterAsset::unCompressedRawDataAsset()
{
    return child<UnCompressedRawDataAsset>(m_uncompressed);
}
AssetPtr<RawDataAsset> ImageMasterAsset::rawDataAsset() { return child<RawDataAsset>(m_raw); }

BaseAssetPtr ImageMasterAsset::autoNoiseProfileAsset(int mip, int preset)
{
    // Accepts mips 0 to 5 and presets 0 to 4; mip 6 already gives a null pointer.
    if (mip < 0 || mip >= kNoiseMips || preset < 0 || preset >= kNoisePresets) {
        qDebug("ImageMasterAsset::autoNoiseProfileAsset() - no slot for %d, %d", mip, preset);
        return BaseAssetPtr();
    }
    AutoUser user;
    user.record(this);
    QMutexLocker lock(dataLock());
    ChildAssetPtr<Asset>& slot = *m_noise[mip][preset];
    if (slot.isNull())
        slot.set(makeAutoNoiseProfileAsset(AssetPtr<ImageMasterAsset>(this), mip, preset));
    return BaseAssetPtr(slot.get());
}

bool ImageMasterAsset::dropChild(Asset* target)
{
    bool dropped = false;
    auto test = [&](BaseAssetPtr& slot) {
        if (slot.isNull())
            return false;
        // With a target, the slot holding it matches. Without one, a slot matches when its child
        // has a single reference, which is the slot's own.
        return target ? slot.asset() == target : slot->refs() == 1;
    };
    auto visit = [&](auto& slot) {
        if (test(slot)) {
            slot.set(nullptr);
            dropped = true;
            return true;
        }
        return false;
    };
    // With a target the search ends at the first hit; without one, visit() goes on through every
    // slot.
    if (visit(m_exif) && target) return true;
    if (visit(m_cameraReader) && target) return true;
    if (visit(m_thumb) && target) return true;
    if (visit(m_preview) && target) return true;
    if (visit(m_uncompressed) && target) return true;
    if (visit(m_raw) && target) return true;
    for (auto& row : m_noise)
        for (auto* slot : row)
            if (visit(*slot) && target)
                return true;
    return dropped;
}

void ImageMasterAsset::singleRefChild(Asset* child)
{
    if (!child)
        return;
    // Children are created with a reference to the master, so dropping one could release the last.
    // Being declared before the lock, this reference outlives it, and the mutex is unlocked before
    // the master can go.
    BaseAssetPtr hold(this);
    QMutexLocker lock(dataLock());
    // Counted again under the lock, since another thread may have fetched the child meanwhile.
    if (child->effectiveRefs() != 1)
        return;
    Allocator* childAllocator = child->allocator();
    // A child from a lightweight allocator keeps its slot while the master has more than one
    // effective reference; other children go at once.
    if (effectiveRefs() <= 1 || !childAllocator || !childAllocator->lightweightAssets())
        dropChild(child);
}

int ImageMasterAsset::sweepChildren()
{
    int passes = 0;
    // Dropping one child can leave another with a single reference, so passes repeat until the
    // count holds still. Starting from 0 with a count of 3, if the first pass brings it to 2, a
    // second pass that drops nothing ends the loop.
    while (m_sweptChildren != quint32(childRefs())) {
        m_sweptChildren = quint32(childRefs());
        dropChild(nullptr);
        ++passes;
    }
    return passes;
}

void ImageMasterAsset::effectiveZeroRefs()
{
    {
        QMutexLocker lock(dataLock());
        // The count at the last sweep is remembered; while it is unchanged there is nothing new to
        // sweep.
        if (m_sweptChildren == quint32(childRefs()))
            return;
        // Without children nothing holds the master but outside references (maybe none).
        if (childRefs() == 0 || refs() == 0) {
            m_sweptChildren = quint32(childRefs());
            return;
        }
    }
    BaseAssetPtr hold(this);
    {
        QMutexLocker lock(dataLock());
        sweepChildren();
    }
}

void ImageMasterAsset::purge()
{
    {
        QMutexLocker lock(dataLock());
        // One more than the real count defeats the early return in effectiveZeroRefs(): with 2
        // child references, 3 is stored and the sweep goes ahead.
        m_sweptChildren = quint32(childRefs()) + 1;
    }
    effectiveZeroRefs();
}

// ---------------------------------------------------------------- versions list

QList<DbID> ImageMasterAsset::versions()
{
    // The caller gets its own copy and can walk it without the lock.
    QMutexLocker lock(dataLock());
    return m_versions;
}

void ImageMasterAsset::appendVersion(const DbID& id)
{
    QMutexLocker lock(dataLock());
    m_versions.append(id);
}

void ImageMasterAsset::removeVersion(const DbID& id)
{
    QMutexLocker lock(dataLock());
    // Also takes out repeated entries, which appendVersion() does not prevent.
    m_versions.removeAll(id);
}

namespace {
// Accepts derived classes too, and answers false for null. The comma expressions below serve only
// to register it during static initialisation.
bool isImageMaster(Asset* a) { return dynamic_cast<ImageMasterAsset*>(a) != nullptr; }
// The named lookup's default kind accepts a registered master.
const bool s_masterKind = (BaseAssetManager::registerKindTest("", &isImageMaster), true);
// A tracing mutex logs the locks of the masters it guards.
const bool s_mastersTraced = (CMutex::s_tracedOwner = &isImageMaster, true);
} // namespace
