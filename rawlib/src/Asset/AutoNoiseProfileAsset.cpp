/*
 * Measures a noise profile on the image entering the pipe's "OrvalisLMVNoise" step and keeps the
 * result as raw bytes. run() returns blocked while a prerequisite is not valid and starts again
 * from the top when woken, with m_tiles carrying over between those runs. Once all is valid,
 * assemble() joins the tiles into one buffer, the noise library measures it, and a successful
 * result is copied into the camera reader's profile set through getProfile().
 */
#include "Asset/AutoNoiseProfileAsset.h"

#include "Asset/AssetManager.h"
#include "Metadata/ExifIds.h"
#include "Utilities/Image/BImage.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/ImagePipeline.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/PostPipe.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QMutexLocker>

#include <cstring>
#include <memory>

// Stored in place of a measured profile when the measurement fails, so m_profile has the same
// length either way.
const LMVNProfile AutoNoiseProfileAsset::m_InvalidLMVProfile = {};

namespace {
// Every measurement in the process, one at a time.
QMutex s_SingleThreadNNLock;

constexpr int kNoProfileSlots = 5;

// Takes a prerequisite for the run: false (with `blocked` set) while it is not valid.
bool take(Asset* asset, AutoUser& user, TMReturnStatus& blocked)
{
    user.record(asset);
    TMWaitList* list = asset->waitRedispatch();
    if (!asset->valid()) {
        blocked = TMReturnStatus(TMReturnStatus::Blocked, list);
        return false;
    }
    list->lock()->unlock();
    return true;
}
} // namespace

// A null master leaves the asset without parent or version, and run() then fails with 1. If a
// master is given but no version is found, run() gets no stack and ends with 1003.
AutoNoiseProfileAsset::AutoNoiseProfileAsset(AssetPtr<ImageMasterAsset> master, int mip, int preset)
    : Asset(master, Asset::s_allocator), m_mip(mip), m_preset(preset)
{
    if (master.isNull())
        return;
    ContainerChildItem child;
    child.hid = master->row().masterVersionHID;
    AssetManager* assets = AssetManager::instance();
    if (!assets)
        return;
    // The row's child is the master's version; a master without one (no catalogue row for its
    // version yet) is measured through its first version.
    if (assets->containerTable.getItemByHid(child) && child.childID.isValid())
        m_version = AssetPtr<VersionAsset>(assets->getAsset(child.childID, "", false));
    if (m_version.isNull()) {
        // The master's own list is asked first; the version table is queried just when that list
        // is empty.
        QList<DbID> versions = master->versions();
        if (versions.isEmpty())
            versions = assets->versionTable.versionsForMaster(master->dbId());
        if (!versions.isEmpty())
            m_version = AssetPtr<VersionAsset>(assets->getAsset(versions.first(), "", false));
    }
}

// The tiles were given a raw pointer to this asset by addDependent(), so it has to be withdrawn
// before the object is gone.
AutoNoiseProfileAsset::~AutoNoiseProfileAsset()
{
    delete[] m_profile;
    m_version.reset();
    m_stack.reset();
    for (const AssetPtr<StackTile>& tile : m_tiles)
        if (!tile.isNull())
            tile->removeDependent(this);
    m_tiles.clear();
}

AssetPtr<ImageMasterAsset> AutoNoiseProfileAsset::imageMaster() const
{
    return AssetPtr<ImageMasterAsset>(AssetRef(parent()));
}

// Drops the tiles and the stack once the asset leaves the queue. The inner scope releases the data
// lock before the base class's dequeued() runs.
void AutoNoiseProfileAsset::dequeued()
{
    {
        QMutexLocker lock(dataLock());
        m_tiles.clear();
        m_stack.reset();
    }
    Asset::dequeued();
}

// Copies the profile into the slot for this asset's mip, replacing what was there. The set owns
// the copy and frees it with delete[], so it must come from new[]. run() calls this under the
// reader's profile lock, where the reader has one.
bool AutoNoiseProfileAsset::getProfile(NNProfile_tag& set)
{
    // The set has slots for mips 0 to 4 only.
    if (m_mip < 0 || m_mip >= kNoProfileSlots)
        return false;
    set.size[m_mip] = m_profileLength;
    if (set.data[m_mip]) {
        qDebug("Deleting old %s data for mip %d", qPrintable(set.name), m_mip);
        delete[] set.data[m_mip];
        set.data[m_mip] = nullptr;
    }
    // At least one byte is allocated, so the slot is non-null even for an empty profile, whose
    // recorded size is 0.
    set.data[m_mip] = new unsigned char[size_t(std::max(m_profileLength, 1))];
    if (m_profileLength > 0)
        memcpy(set.data[m_mip], m_profile, size_t(m_profileLength));
    return true;
}

// Copies no more than `out` can hold. Without a profile it still returns true and leaves `out`
// unchanged.
bool AutoNoiseProfileAsset::getLmvProfile(LMVNProfile& out)
{
    const int n = std::min<int>(m_profileLength, sizeof(LMVNProfile));
    if (n > 0)
        memcpy(out.bytes, m_profile, size_t(n));
    return true;
}

// Reads ISO and camera model for the measurement. A missing ISO stays -1 and a high one is capped,
// so 6400 becomes 3200. A missing model is told by hasModel, not by the empty string.
void AutoNoiseProfileAsset::exifParameters(ExifAsset* exif, int& iso, QByteArray& model, bool& hasModel)
{
    iso = -1;
    model.clear();
    hasModel = false;
    if (!exif || !exif->exifList)
        return;
    bool found = false;
    const int value = exif->exifList->getInt(ExifId::kIso, 0, found);
    if (found)
        iso = std::min(value, 3200);
    found = false;
    const QString name = exif->exifList->getString(ExifId::kModel, 0, found).toQString().trimmed();
    if (found) {
        model = name.toLocal8Bit();
        hasModel = true;
    }
}

// Expects the tiles row by row from the top left. With W = 1000 and 256-pixel tiles there are 4
// columns, so image row 300 is row 44 of the tiles starting at index 4.
void AutoNoiseProfileAsset::assemble(const QList<AssetPtr<StackTile>>& tiles, int W, int H, int tw, int th,
                                     LmvNPixel* out)
{
    if (W <= 0 || H <= 0 || tw <= 0 || th <= 0)
        return;
    const int cols = (W + tw - 1) / tw;
    for (int y = 0; y < H; ++y) {
        const int inTile = y % th;
        int index = (y / th) * cols;
        int written = 0;
        LmvNPixel* row = out + size_t(y) * W;
        while (written < W && index < tiles.size()) {
            // The last column takes what is left: at written = 768, 768 + 256 exceeds 1000, so n
            // is 1000 % 256 = 232. When W is a multiple of tw the remainder is never used.
            const int n = written + tw > W ? W % tw : tw;
            BImage* image = tiles.at(index).isNull() ? nullptr : tiles.at(index)->image();
            // Pixels without tile data are left as they are in `out`; run() passes a zeroed
            // buffer, so they read as 0.
            if (image && image->origin && inTile < image->height) {
                const int count = std::min(n, image->width);
                const uint8_t* base = image->origin + ptrdiff_t(inTile) * image->rowBytes;
                if (image->bytesPerChannel == 2) {
                    const auto* p0 = reinterpret_cast<const uint16_t*>(base);
                    const auto* p1 = reinterpret_cast<const uint16_t*>(base + image->planeBytes);
                    const auto* p2 = reinterpret_cast<const uint16_t*>(base + 2 * ptrdiff_t(image->planeBytes));
                    for (int x = 0; x < count; ++x)
                        row[written + x] = LmvNPixel{p0[x], p1[x], p2[x]};
                } else {
                    // 8-bit planes: widened into the high byte.
                    const uint8_t* p0 = base;
                    const uint8_t* p1 = base + image->planeBytes;
                    const uint8_t* p2 = base + 2 * ptrdiff_t(image->planeBytes);
                    // The shift brings 8-bit samples near the 16-bit range: 255 becomes 65280.
                    for (int x = 0; x < count; ++x)
                        row[written + x] =
                            LmvNPixel{uint16_t(p0[x] << 8), uint16_t(p1[x] << 8), uint16_t(p2[x] << 8)};
                }
            }
            // Advances by the nominal width even if the image was missing or narrower, which keeps
            // later tiles in their right columns.
            written += n;
            ++index;
        }
    }
}

TMReturnStatus AutoNoiseProfileAsset::complete(int error) { return finishRun(error); }

TMReturnStatus AutoNoiseProfileAsset::run()
{
    if (!NoiseLibraryEntries::handle()) {
        qDebug("AutoNoiseProfileAsset::run() - Lumivant Noise library not loaded");
        return complete(1);
    }
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (master.isNull()) {
        qDebug("AutoNoiseProfileAsset::run() - no image master");
        return complete(1);
    }
    if (m_mip < 0) {
        qDebug() << "AutoNoiseProfileAsset::run() - bad mip " << m_mip;
        return complete(1);
    }
    AutoUser user;
    user.record(this);
    // A stale tile revision isn't treated as a failure: the run goes on and checks its
    // prerequisites again. Other errors withdraw the tile requests and end the run with that code.
    const int woken = wakeError();
    if (woken != 0 && woken != StackTile::kStaleRevision) {
        qDebug("AutoNoiseProfileAsset - cleaning up");
        QMutexLocker lock(dataLock());
        for (const AssetPtr<StackTile>& tile : m_tiles)
            if (!tile.isNull())
                tile->removeDependent(this);
        m_tiles.clear();
        return complete(woken);
    }

    QMutexLocker lock(dataLock());
    TMReturnStatus blocked;
    if (!take(master.get(), user, blocked))
        return blocked;
    AssetPtr<CameraReaderAsset> readerAsset = master->cameraReaderAsset();
    if (!readerAsset.isNull() && !take(readerAsset.get(), user, blocked))
        return blocked;
    if (!m_version.isNull() && !take(m_version.get(), user, blocked))
        return blocked;

    m_stack = m_version.isNull() ? AssetPtr<TileStack>() : m_version->tileStack(1);
    // The version's own stacks run the main pipe, which holds no noise step: the image entering
    // that step is then measured on a stack of the version over the post pipe.
    if (!m_stack.isNull() && !m_stack->pipe().hasFilter(QStringLiteral("OrvalisLMVNoise")))
        m_stack = AssetPtr<TileStack>(new TileStack(*PostPipe::instance(), nullptr, m_version, 1, true));
    if (!m_stack.isNull())
        user.record(m_stack.get());
    CameraReader* reader = readerAsset.isNull() ? nullptr : readerAsset->cameraReader();
    if (m_stack.isNull()) {
        qDebug("AutoNoiseProfileAsset has no stack");
        return complete(1003);
    }
    ImagePipeline& pipe = m_stack->pipe();
    // Tested again because the stack may have been replaced by one over the post pipe, which can
    // lack the step too.
    if (!pipe.hasFilter(QStringLiteral("OrvalisLMVNoise"))) {
        qDebug("No Orvalis LmvNoise filter loaded");
        return complete(1012);
    }
    const int s = pipe.filter(QStringLiteral("OrvalisLMVNoise"))->step();
    // Step s - 1 is the output that the noise step receives, so size and tiles are both taken
    // there.
    const QSize size = m_stack->sizeAt(s - 1);
    const int W = size.width(), H = size.height();
    if (m_tiles.isEmpty()) {
        // QRect built from two points includes both corners, hence the - 1: a width of 1000 covers
        // columns 0 to 999.
        const QRect roi(QPoint(0, 0), QPoint(W - 1, H - 1));
        m_tiles = m_stack->tilesIn(roi, s - 1);
        if (m_tiles.isEmpty()) {
            qDebug() << "No tiles in ROI " << roi;
            return complete(1012);
        }
        // All tiles are requested before the loop below waits on any of them. Otherwise each tile
        // would be asked for only after the one before it had become valid.
        for (const AssetPtr<StackTile>& tile : m_tiles) {
            tile->addDependent(this, 1000);
            tile->waitRedispatch()->lock()->unlock();
        }
    }
    for (const AssetPtr<StackTile>& tile : m_tiles)
        if (!take(tile.get(), user, blocked))
            return blocked;

    // The EXIF asset before the library lock: a blocked run must not hold it.
    int iso = -1;
    QByteArray model;
    bool hasModel = false;
    AssetPtr<ExifAsset> exif = master->exifAsset();
    if (!exif.isNull()) {
        if (!take(exif.get(), user, blocked))
            return blocked;
        exifParameters(exif.get(), iso, model, hasModel);
    }

    delete[] m_profile;
    m_profile = nullptr;
    m_profileLength = 0;
    // Starts as a failure, so a library without the measuring entry point ends up with the invalid
    // profile.
    int status = -1;
    {
        QMutexLocker single(&s_SingleThreadNNLock);
        // The trailing () zeroes the pixels, and the size_t casts keep the product from
        // overflowing int on large images.
        std::unique_ptr<LmvNPixel[]> buffer(new LmvNPixel[size_t(W) * size_t(H)]());
        assemble(m_tiles, W, H, m_stack->tileSize().width(), m_stack->tileSize().height(), buffer.get());
        LMVNParams params{};
        params.iISO = iso;
        params.pCameraModel = hasModel ? model.data() : nullptr;
        LMVNProfile out{};
        NoiseLibraryEntries::SetDefaults setDefaults = NoiseLibraryEntries::setDefaults();
        NoiseLibraryEntries::MeasureProfile measure = NoiseLibraryEntries::measureProfile();
        if (setDefaults)
            setDefaults(&params, m_preset);
        // The buffer holds three 16-bit samples per pixel without row padding, so a row is 6 * W
        // bytes, 6000 for W = 1000.
        if (measure)
            status = measure(&params, reinterpret_cast<unsigned char*>(buffer.get()), kNoiseFlags16, W, H, 6 * W,
                             nullptr, nullptr, &out);
        m_profile = new unsigned char[sizeof(LMVNProfile)];
        m_profileLength = int(sizeof(LMVNProfile));
        memcpy(m_profile, status == 0 ? out.bytes : m_InvalidLMVProfile.bytes, sizeof(LMVNProfile));
    }
    for (const AssetPtr<StackTile>& tile : m_tiles)
        if (!tile.isNull())
            tile->removeDependent(this);
    m_tiles.clear();

    // A failed measurement never reaches the reader's set, though the asset still becomes valid
    // with the substitute profile and finishes with 0.
    if (status == 0 && reader) {
        QMutex* profileLock = reader->getNNProfileLock();
        if (profileLock)
            profileLock->lock();
        if (NNProfile_tag* set = reader->getNNProfiles()) {
            getProfile(*set);
            // The first successful run names the asset and marks the set as automatic; an asset
            // that already has a name leaves the flag alone.
            if (m_name.isEmpty()) {
                m_name = BString("AUTO");
                set->automatic = true;
            }
        }
        if (profileLock)
            profileLock->unlock();
    }
    m_valid = true;
    touch();
    return complete(0);
}

Asset* makeAutoNoiseProfileAsset(const AssetPtr<ImageMasterAsset>& master, int mip, int preset)
{
    return new AutoNoiseProfileAsset(master, mip, preset);
}
