/*
 * Prepares the source data a batch item needs before it renders. BatchAsset::preflightAsset may
 * wait in place while it picks the asset to load: the tile preflight for JPEG and TIFF masters,
 * the uncompressed raw data for other cameras, or null when there is nothing to load ahead. The
 * preflight's own run does not wait; it reports Blocked and starts again from its first line when
 * called again, keeping what it already holds in m_tileStack and m_tiles.
 */
#include "Batch/JpegBatchPreflightAsset.h"

#include "Asset/AssetManager.h"
#include "Batch/BatchAsset.h"
#include "Batch/BatchItem.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/ImagePipeline.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/PipeSettings.h"
#include "Asset/ProxyVersionAsset.h"
#include "Settings/SettingsAsset.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/UnCompressedRawDataAsset.h"

namespace {
// False means the caller must return `blocked` at once. waitRedispatch answers with the wait list
// locked: for an asset not yet valid the lock goes along with the Blocked status, and for a valid
// one it is released here.
bool waitValid(AutoUser& user, Asset* needed, TMReturnStatus& blocked)
{
    user.record(needed);
    TMWaitList* list = needed->waitRedispatch();
    if (!needed->valid()) {
        blocked = TMReturnStatus(TMReturnStatus::Blocked, list);
        return false;
    }
    list->lock()->unlock();
    return true;
}

// Waits in place (the caller is the controller's staging step, which must not be left with an
// item taken from its queue); false when the asset did not become valid.
bool waitInPlace(Asset* asset)
{
    AutoUser user;
    user.record(asset);
    return asset->waitBlock(user) == 0 && asset->valid();
}
} // namespace

JpegBatchPreflightAsset::JpegBatchPreflightAsset(AssetPtr<VersionAsset> version)
    : Asset(BaseAssetPtr(), Asset::s_allocator), m_version(version)
{
}

JpegBatchPreflightAsset::~JpegBatchPreflightAsset()
{
    m_tiles.clear();
    m_tileStack = AssetPtr<TileStack>();
    m_version = AssetPtr<VersionAsset>();
}

TMReturnStatus JpegBatchPreflightAsset::run()
{
    if (wakeError() != 0)
        return finishRun(1);
    if (m_version.isNull())
        return finishRun(1);
    AutoUser user;
    TMReturnStatus blocked;
    // Settings, reader and EXIF data may be absent and are then skipped; a missing master ends the
    // run as failed.
    AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
    if (!settings.isNull() && !waitValid(user, settings.get(), blocked))
        return blocked;
    AssetPtr<ImageMasterAsset> master = m_version->imageMaster();
    if (master.isNull())
        return finishRun(1);
    if (!waitValid(user, master.get(), blocked))
        return blocked;
    AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
    if (!reader.isNull() && !waitValid(user, reader.get(), blocked))
        return blocked;
    AssetPtr<ExifAsset> exif = master->exifAsset();
    if (!exif.isNull() && !waitValid(user, exif.get(), blocked))
        return blocked;

    try {
        // A run that resumes after blocking on the corner tile finds the stack set and does not
        // ask for the tiles again. m_tileStack is assigned last, so a throw part way leaves it
        // null and the next run builds the list afresh.
        if (m_tileStack.isNull()) {
            AssetPtr<TileStack> stack = m_version->tileStack(0);
            if (stack.isNull())
                return finishRun(1);
            const bool tiff = stack->pipeSettings().fileType() == PipeSettings::Tiff;
            PipeFilter* source = stack->pipe().filter(tiff ? QStringLiteral("TiffSrc") : QStringLiteral("JpegSrc"));
            if (!source)
                return finishRun(1);
            const int step = source->step();
            m_sourceSize = stack->sizeAt(step);
            m_tiles.clear();
            m_tiles = stack->tilesIn(QRect(0, 0, m_sourceSize.width(), m_sourceSize.height()), step);
            m_tileStack = stack;
        }
        // With a positive priority the run also waits for the bottom right tile, the one at 5999,
        // 3999 for a 6000 x 4000 source. Otherwise it finishes with the tiles requested but
        // perhaps not yet decoded.
        if (priority() > 0) {
            AssetPtr<StackTile> corner = m_tileStack->tileAtXY(m_sourceSize.width() - 1, m_sourceSize.height() - 1);
            if (corner.isNull())
                return finishRun(1023);
            if (!waitValid(user, corner.get(), blocked))
                return blocked;
        }
    } catch (const TMReturnStatus& status) {
        // A status thrown by the pipeline calls becomes this run's own answer.
        return status;
    }
    m_done = true;
    touch();
    return finishRun(0);
}

BaseAssetPtr BatchAsset::preflightAsset()
{
    if (m_version.isNull()) {
        if (!m_item || !m_item->versionId.isValid())
            return BaseAssetPtr();
        AssetPtr<VersionAsset> catalogued(AssetManager::instance()->getAsset(m_item->versionId, "", false));
        if (catalogued.isNull() || dynamic_cast<ProxyVersionAsset*>(catalogued.get()))
            return BaseAssetPtr();
        if (!waitInPlace(catalogued.get()))
            return BaseAssetPtr();
        Allocator* heavy = Asset::s_heavyAllocator ? Asset::s_heavyAllocator : Asset::s_allocator;
        // The batch works on a proxy with the catalogued version's master and row; m_version keeps
        // it, so a later call skips the lookup.
        AssetPtr<ProxyVersionAsset> proxy(new ProxyVersionAsset(catalogued->imageMaster(), heavy));
        proxy->setRow(catalogued->row());
        m_version = proxy;
    }
    if (m_item && !m_item->outputs.isEmpty()) {
        // An item whose outputs are all copies gets no preflight. A null output counts as
        // something other than a copy, and an empty list skips this test.
        bool copiesOnly = true;
        for (const OutputFormat* format : m_item->outputs)
            if (!format || format->getType() != OutputFormat::copy)
                copiesOnly = false;
        if (copiesOnly)
            return BaseAssetPtr();
    }
    AssetPtr<ImageMasterAsset> master = m_version->imageMaster();
    if (master.isNull() || !waitInPlace(master.get()))
        return BaseAssetPtr();
    const QString camera = master->getCamera();
    if (camera.isEmpty())
        return BaseAssetPtr();
    if (camera == QLatin1String("GenericJpeg") || camera == QLatin1String("GenericTiff"))
        return BaseAssetPtr(new JpegBatchPreflightAsset(AssetPtr<VersionAsset>(m_version.get())));
    return BaseAssetPtr(master->unCompressedRawDataAsset().get());
}
