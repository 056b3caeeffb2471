/*
 * Counts the pixels of a version's tiles into one histogram, as an asset whose run() starts again
 * from the top after each wait. A run goes through the version, the master, the camera reader and
 * then the tiles, and returns Blocked at the first that is not valid yet. The tile list stays in
 * m_tiles across those restarts, and complete() drops it when a run ends. The scale in m_data is
 * settled before counting, because the bins depend on it. run() and setStep() both work under the
 * data lock.
 */
#include "Asset/HistogramAsset.h"

#include "Asset/AnonAllocator.h"
#include "CameraReader/CameraReader.h"
#include "ICCManager/ICCManager.h"
#include "ICCManager/LabbyConversion.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

Allocator* HistogramAsset::s_allocator = nullptr;

Allocator* HistogramAllocatorRegistration::createAllocator()
{
    return new CachingAllocator(&HistogramAsset::s_allocator, 8, 8, 12, false, QStringLiteral("Histogram"));
}

static AllocatorRegistration s_histogramAllocatorRegistration(&HistogramAllocatorRegistration::createAllocator);

namespace {
Allocator* histogramAllocator()
{
    // The slot is null until the allocator exists, so the memory manager is asked for first; if
    // the slot is still null, the general asset allocator serves instead.
    if (!HistogramAsset::s_allocator)
        MemoryManager::instance();
    return HistogramAsset::s_allocator ? HistogramAsset::s_allocator : Asset::s_allocator;
}
} // namespace

int HistogramAsset::pipeStep(const QString& name)
{
    Pipe* pipe = Pipe::instance();
    if (!pipe || !pipe->hasFilter(name))
        return -1;
    return pipe->filter(name)->step();
}

int HistogramAsset::lastPipeStep()
{
    Pipe* pipe = Pipe::instance();
    // Never negative, even without a pipe or with an empty one, so it can serve as the upper bound
    // of every clamp here.
    return pipe ? std::max(0, pipe->filterCount() - 1) : 0;
}

HistogramAsset::HistogramAsset(AssetPtr<VersionAsset> version, int step, int mipLevel)
    : Asset(version, histogramAllocator())
{
    const int last = lastPipeStep();
    // A step out of range on either side means the last step. setStep(int) differs: it turns a
    // negative step into 0.
    m_step = step < 0 || step > last ? last : step;
    init(version, mipLevel);
}

HistogramAsset::HistogramAsset(AssetPtr<VersionAsset> version, const QString& stepName, int mipLevel)
    : Asset(version, histogramAllocator())
{
    const int last = lastPipeStep();
    const int step = stepName.isEmpty() ? last : pipeStep(stepName);
    // An empty name and a name the pipe lacks both end at the last step.
    m_step = std::min(std::max(step < 0 ? last : step, 0), last);
    init(version, mipLevel);
}

void HistogramAsset::init(AssetPtr<VersionAsset> version, int mipLevel)
{
    // Levels outside 0 to 4 become 4.
    m_mipLevel = mipLevel < 0 || mipLevel > 4 ? 4 : mipLevel;
    // Bits and shift belong together: 14 bits shifted by 6 give 256 bins, the largest value 16383
    // landing in bin 255.
    m_data.bits = 14;
    m_data.shift = 6;
    m_data.linear = false;
    if (!version.isNull())
        m_stack = version->tileStack(m_mipLevel, false);
    if (!m_stack.isNull())
        m_area = QRect(QPoint(0, 0), m_stack->sizeAt(m_step));
}

HistogramAsset::~HistogramAsset()
{
    // A histogram destroyed while it still waits is registered with its tiles, and must be taken
    // off them before it goes.
    for (const AssetPtr<StackTile>& tile : m_tiles)
        if (!tile.isNull())
            tile->removeDependent(this);
}

AssetPtr<VersionAsset> HistogramAsset::version() const { return AssetPtr<VersionAsset>(AssetRef(parent())); }

void HistogramAsset::setStep(int step)
{
    const int clamped = std::min(std::max(step, 0), lastPipeStep());
    QMutexLocker lock(dataLock());
    // Only a real change of step invalidates. The old counts may stay in m_data, since run()
    // clears them before it counts.
    if (clamped != m_step) {
        m_step = clamped;
        m_valid = false;
        if (!m_stack.isNull())
            m_area = QRect(QPoint(0, 0), m_stack->sizeAt(m_step));
    }
}

void HistogramAsset::setStep(const QString& stepName)
{
    const int last = lastPipeStep();
    const int step = stepName.isEmpty() ? last : pipeStep(stepName);
    setStep(step < 0 ? last : step);
}

// Every end of run() other than Blocked passes through here, with the data lock held. Dropping the
// tiles makes the next run ask the stack for them anew; only a run without error touches the
// asset.
TMReturnStatus HistogramAsset::complete(int error)
{
    for (const AssetPtr<StackTile>& tile : m_tiles)
        if (!tile.isNull())
            tile->removeDependent(this);
    m_tiles.clear();
    if (error == 0)
        touch();
    return finishRun(error);
}

TMReturnStatus HistogramAsset::run()
{
    // A wait that ended on a failed tile (other than one finished for changed settings) ends the
    // run with that error rather than waiting for the tile again.
    const int previous = wakeError();
    QMutexLocker lock(dataLock());
    if (previous != 0 && previous != StackTile::kStaleRevision)
        return complete(previous);

    AutoUser user;
    AssetPtr<VersionAsset> ver = version();
    if (ver.isNull() || m_stack.isNull()) {
        qDebug("HistogramAsset::run() - no version or tile stack");
        return complete(1);
    }
    user.record(ver.asset());
    // The wait list comes back with its lock held, and validity is tested under it. A Blocked
    // return hands the list on as it is; the other path has to unlock it. The same pattern repeats
    // for the master, the reader and the tiles.
    TMWaitList* list = ver->waitRedispatch();
    if (!ver->valid())
        return TMReturnStatus(TMReturnStatus::Blocked, list);
    list->lock()->unlock();

    AssetPtr<ImageMasterAsset> master = ver->imageMaster();
    CameraReader* reader = nullptr;
    if (!master.isNull()) {
        user.record(master.asset());
        list = master->waitRedispatch();
        if (!master->valid())
            return TMReturnStatus(TMReturnStatus::Blocked, list);
        list->lock()->unlock();
        // Nothing to count for a missing file: the histogram stays invalid without failing. Checked
        // before the reader, whose failure on the missing file would otherwise end the run first.
        if (!master->fileExists())
            return complete(0);
        AssetPtr<CameraReaderAsset> readerAsset = master->cameraReaderAsset();
        if (!readerAsset.isNull()) {
            user.record(readerAsset.asset());
            list = readerAsset->waitRedispatch();
            if (!readerAsset->valid())
                return TMReturnStatus(TMReturnStatus::Blocked, list);
            list->lock()->unlock();
            reader = readerAsset->cameraReader();
        }
    }

    const int toWorking = pipeStep(QStringLiteral("CameraRgbToWorkingspace_Raw"));
    const int autoLevel = pipeStep(QStringLiteral("AutoLevel"));
    // A pipe without the conversion filter gives toWorking = -1, so no step counts as raw then.
    const bool rawValues = m_step < toWorking && !(reader && reader->dataFormat() == kDataFormatRendered);
    if (rawValues) {
        if (m_data.bits != 14)
            m_data.clear();
        m_data.bits = 14;
        m_data.shift = 6;
        // Luminance of camera values: the Y row of the camera profile's RGB-to-XYZ matrix.
        if (reader) {
            try {
                BString name(reader->getCameraProfileNew(0));
                QSharedPointer<ICCProfile> profile = ICCManager::instance()->getProfile(name, nullptr, CM_CURRENT);
                SLabbyParam* param = profile ? profile->rgbToXyzParam() : nullptr;
                if (param)
                    for (int i = 0; i < 3; ++i)
                        m_data.weights[i] = param->rgbToXyz.m[1][i];
            } catch (...) {
                // No usable profile: the weights stay as they are.
            }
        }
    } else {
        // Counts made on another scale cannot be mixed with new ones. Here 65535 >> 8 is 255,
        // again the last bin.
        if (m_data.bits != 16)
            m_data.clear();
        m_data.bits = 16;
        m_data.shift = 8;
    }
    // Linear up to and including the AutoLevel step: with AutoLevel at step 5, steps 0 to 5 are
    // linear and step 6 is not. Without that filter autoLevel is -1 and no step is linear.
    const bool linear = autoLevel >= m_step;
    if (linear != m_data.linear)
        m_data.clear();
    m_data.linear = linear;

    // Filled on the first pass only; a restart after a wait finds the list and does not register
    // with the tiles twice.
    if (m_tiles.isEmpty()) {
        if (m_area.isEmpty())
            m_area = QRect(QPoint(0, 0), m_stack->sizeAt(m_step));
        m_tiles = m_stack->tilesIn(m_area, m_step);
        for (const AssetPtr<StackTile>& tile : m_tiles) {
            tile->addDependent(this, 1000);
            // All tiles are set going here, before the loop below waits for them one at a time.
            if (!tile->valid())
                tile->redispatchIfNotActive()->lock()->unlock();
        }
    }
    for (const AssetPtr<StackTile>& tile : m_tiles) {
        user.record(tile.asset());
        TMWaitList* tileList = tile->waitRedispatch();
        if (!tile->valid())
            return TMReturnStatus(TMReturnStatus::Blocked, tileList);
        tileList->lock()->unlock();
    }
    // Counting starts only when all tiles are valid, and from empty bins, so a repeated run does
    // not add to the earlier counts.
    m_data.clear();
    for (const AssetPtr<StackTile>& tile : m_tiles)
        m_data.tabulateLinear(tile->image(), tile->activeSize());
    m_valid = true;
    return complete(0);
}

Asset* makeHistogramAsset(const AssetPtr<VersionAsset>& version, int step, int mipLevel)
{
    return new HistogramAsset(version, step, mipLevel);
}

void invalidateHistogram(Asset* histogram)
{
    // A null pointer or an asset of another type fails the cast and is ignored.
    if (auto* h = dynamic_cast<HistogramAsset*>(histogram))
        h->invalidate();
}
