// The reader adapters' operations over a version's assets; see CameraImageAdapters.h.

#include "Pipe/CameraImageAdapters.h"

#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/UnCompressedRawDataAsset.h"
#include "Asset/VersionAsset.h"
#include "Metadata/ExifList.h"
#include "Pipe/PipeSettings.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Tasks/TMMangler.h"
#include "Utilities/Image/BufferedPointer.h"

#include <memory>

namespace {

// Records a use of the asset in `user` and returns once it is valid: outside the scheduler's
// workers by blocking, in a task by throwing the blocked status with the asset's wait list
// still locked for the scheduler.
void waitValid(Asset* asset, AutoUser& user)
{
    if (TMMangler::instance()->isGui()) {
        asset->waitBlock(user);
        return;
    }
    user.record(asset);
    TMWaitList* list = asset->waitRedispatch();
    if (!asset->valid())
        throw TMReturnStatus(TMReturnStatus::Blocked, list);
    list->lock()->unlock();
}

AssetPtr<ImageMasterAsset> masterOf(const PipeSettings& settings)
{
    const AssetPtr<VersionAsset>& version = settings.version();
    return version.isNull() ? AssetPtr<ImageMasterAsset>() : version->imageMaster();
}

} // namespace

// ---- EXIF list of an asset ----

CameraImageExifList::CameraImageExifList(const AssetPtr<ExifAsset>& asset) : m_owns(false), m_list(nullptr)
{
    if (asset.isNull()) {
        m_owns = true;
        m_list = new ExifList;
        return;
    }
    // Released by the record's own destructor when the wait throws.
    std::unique_ptr<AutoUser> user(new AutoUser);
    waitValid(asset.get(), *user);
    m_list = asset->exifList;
    if (!m_list) {
        m_owns = true;
        m_list = new ExifList;
    }
    m_user = user.release();
}

CameraImageExifList::~CameraImageExifList()
{
    if (!m_owns)
        m_list = nullptr;
    delete m_user;
    delete m_list;
}

// ---- raw samples of an asset ----

CameraImageUncompressedRawData::CameraImageUncompressedRawData(const AssetPtr<UnCompressedRawDataAsset>& asset)
    : m_asset(asset)
{
    waitValid(m_asset.get(), m_user);
}

CameraImageUncompressedRawData::~CameraImageUncompressedRawData() { m_user.clear(); }

// The asset holds its samples in a buffered pointer only.
bool CameraImageUncompressedRawData::hasBufferedPointer() const { return true; }

IMemoryBufferPtr<unsigned short>* CameraImageUncompressedRawData::rawBufferedPointer() const
{
    return new MemoryBufferPtrImpl<unsigned short>(new TBufferedPointer<unsigned short>(m_asset->samples), true);
}

// ---- pipe settings ----

QSize CameraImagePipeSettings::size(int step, int mip) const
{
    const AssetPtr<VersionAsset>& version = m_settings->version();
    if (version.isNull())
        return QSize();
    AssetPtr<TileStack> stack = version->tileStack(mip < 0 ? m_settings->mip() : mip, m_settings->crop());
    return stack.isNull() ? QSize() : stack->sizeAt(step);
}

QString CameraImagePipeSettings::versionName() const
{
    const AssetPtr<VersionAsset>& version = m_settings->version();
    return version.isNull() ? QString() : QString(version->row().name);
}

ICameraImageExifList* CameraImagePipeSettings::exifList() const
{
    AssetPtr<ImageMasterAsset> master = masterOf(*m_settings);
    return new CameraImageExifList(master.isNull() ? AssetPtr<ExifAsset>() : master->exifAsset());
}

// ---- tile ----

QSharedPointer<ICameraImageUncompressedRawData> CameraImageTile::uncompressedRawData()
{
    TileStack* stack = m_tile->stackPointer();
    if (!stack)
        return {};
    AssetPtr<ImageMasterAsset> master = masterOf(stack->pipeSettings());
    AssetPtr<UnCompressedRawDataAsset> samples =
        master.isNull() ? AssetPtr<UnCompressedRawDataAsset>() : master->unCompressedRawDataAsset();
    if (samples.isNull())
        return {};
    return QSharedPointer<ICameraImageUncompressedRawData>(new CameraImageUncompressedRawData(samples));
}
