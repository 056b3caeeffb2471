/*
 * Works out, for one version and mip, what each pipe step yields, and makes the tiles of the steps
 * on demand. A settings change raises the revision; the getters compare it with the revision their
 * lists were made for and rebuild them through updateRunSteps when the two differ. One mutex
 * guards the lists, tiles and children, another the stack's own hold on the settings snapshot.
 * Tiles are created under the first mutex, so code that holds it must not call a getter that locks
 * it again.
 */
#include "Pipe/TileStack.h"

#include "Asset/AnonAllocator.h"
#include "Utilities/Image/BImagePool.h"
#include "Pipe/ExtraPipeSettings.h"
#include "Pipe/ImagePipeline.h"
#include "Asset/MemoryManager.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Settings/ProcessingSettings.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileSize.h"
#include "Asset/VersionAsset.h"

#include <QDebug>

Allocator* TileStack::s_allocator = nullptr;
Allocator* TileStack::s_tileAllocator = nullptr;

struct TileStackAllocatorRegistration
{
    static Allocator* createAllocator()
    {
        return new CachingAllocator(&TileStack::s_allocator, 8, 8, 12, false, QStringLiteral("TileStack"));
    }
};

struct StackTileAllocatorRegistration
{
    static Allocator* createAllocator()
    {
        // Built inside the memory manager's construction, so the pool's size is worked out from
        // the manager's figures rather than by making the pool, which asks for the manager.
        unsigned size, count;
        BImagePool::plannedSize(MemoryManager::s_size, MemoryManager::s_sizePreference, &size, &count);
        return new StackTileAllocator(&TileStack::s_tileAllocator, 1000, false, QStringLiteral("StackTile"), count);
    }
};

namespace {
// Registered while the library loads, the stacks' allocator first.
const AllocatorRegistration s_stackRegistration(&TileStackAllocatorRegistration::createAllocator);
const AllocatorRegistration s_tileRegistration(&StackTileAllocatorRegistration::createAllocator);

Allocator* stackAllocator()
{
    MemoryManager::instance(); // builds the registered allocators
    return TileStack::s_allocator;
}

BString readerOf(const AssetPtr<VersionAsset>& version)
{
    return version.isNull() ? BString() : version->readerName();
}

ProcessingSettings& emptySettings()
{
    // One shared object for the whole process; releaseSettings knows it by its address, so it must
    // stay a single static.
    static ProcessingSettings s_empty;
    return s_empty;
}
} // namespace

TileStack::TileStack(const AssetPtr<VersionAsset>& version, int mip, bool applyCrop)
    : Asset(version, stackAllocator()), m_pipe(Pipe::instance()), m_extra(nullptr),
      m_pipeSettings(mip, applyCrop, QSize(TileSize::s_width, TileSize::s_height), TileSize::s_pad, version,
                     readerOf(version), nullptr)
{
    init();
}

TileStack::TileStack(ImagePipeline& pipe, ExtraPipeSettings* extra, const AssetPtr<VersionAsset>& version, int mip,
                     bool applyCrop)
    : Asset(version, stackAllocator()), m_pipe(&pipe), m_extra(extra),
      m_pipeSettings(mip, applyCrop, QSize(TileSize::s_width, TileSize::s_height), TileSize::s_pad, version,
                     readerOf(version), extra)
{
    init();
}

namespace {
// A snapshot given back however the steps that read it end: a filter throws on settings it
// cannot read (a damaged settings file), and a hold left behind outlives the version.
struct HeldSettings
{
    TileStack& stack;
    ProcessingSettings* settings;
    ~HeldSettings() { stack.releaseSettings(settings); }
};
} // namespace

void TileStack::init()
{
    if (!version().isNull())
        m_pipeSettings.setCameraReader(version()->cameraReaderAsset());
    m_stepCount = m_pipe->filterCount();
    // The array has at least one element even for a pipe without filters. Each entry starts at 1,
    // the starting value of m_revision, so a new stack has all steps at the current revision.
    m_stepRevisions.reset(new std::atomic<int>[size_t(qMax(1, m_stepCount))]);
    for (int s = 0; s < m_stepCount; ++s)
        m_stepRevisions[size_t(s)].store(1);
}

TileStack::~TileStack()
{
    {
        // Gives back the stack's own hold, if acquireSettings ever took one. Holds handed to
        // callers are theirs to release.
        QMutexLocker lock(&m_settingsLock);
        if (m_settings && !version().isNull())
            version()->processingSettingsRelease(m_settings);
        m_settings = nullptr;
    }
    // The stack owns the extra settings passed to its constructor; on the main pipe this is null
    // and the delete does nothing.
    delete m_extra;
}

QString TileStack::caption() { return QStringLiteral("TileStack"); }

// A new stack has 0 against 1 here, so it is not valid until its steps have been worked out once.
bool TileStack::valid() { return m_stepsRevision.load() == m_revision.load(); }

TMReturnStatus TileStack::run()
{
    updateRunSteps();
    return finishRun(0);
}

void TileStack::effectiveZeroRefs()
{
    // Only the stack's own tiles and children still hold it: let them go, outside the lock, as
    // their release comes back here.
    TileMap tiles, cached;
    std::map<QString, std::unique_ptr<ChildAssetPtr<Asset>>> children;
    {
        QMutexLocker lock(&m_lock);
        tiles.swap(m_tiles);
        cached.swap(m_cached);
        children.swap(m_children);
    }
}

int TileStack::stepRevision(int step) const
{
    // A step outside the pipe gets the overall revision, the newest there is.
    if (step < 0 || step >= m_stepCount)
        return m_revision.load();
    return m_stepRevisions[size_t(step)].load();
}

ProcessingSettings* TileStack::acquireSettings()
{
    // With a version two holds are taken: one that the stack keeps until the settings change, and
    // one for the caller. If the version yields no snapshot, the caller gets the shared empty
    // settings.
    if (!version().isNull()) {
        {
            // The stack's own hold, given back when the settings change.
            QMutexLocker lock(&m_settingsLock);
            if (!m_settings)
                m_settings = version()->processingSettingsAcquire();
        }
        if (ProcessingSettings* ps = version()->processingSettingsAcquire())
            return ps;
    }
    return &emptySettings();
}

void TileStack::releaseSettings(ProcessingSettings* settings)
{
    // The shared empty settings were never counted by a version, so they must not be released to
    // one.
    if (settings && settings != &emptySettings() && !version().isNull())
        version()->processingSettingsRelease(settings);
}

void TileStack::updateRunSteps()
{
    // Read before the settings are acquired. If a change raises the revision from 4 to 5 during
    // the loop, 4 is stored at the end, the two still differ, and the next getter works the steps
    // out again.
    const int revision = m_revision.load();
    ProcessingSettings* ps = acquireSettings();
    const HeldSettings held{*this, ps};
    QVector<bool> run(m_stepCount);
    QVector<int> whitePoints(m_stepCount);
    QVector<QSize> sizes(m_stepCount);
    QVector<QTransform> transforms(m_stepCount);
    QSize in;
    QTransform t;
    // Size and transform carry over a step that does not run: if step 1 yields 3000 x 2000 and
    // step 2 is off, entry 2 is 3000 x 2000 too. Its white point is 0.
    for (int s = 0; s < m_stepCount; ++s) {
        PipeFilter* f = m_pipe->filterAt(s);
        const bool runs = f->needsToRun(*ps, m_pipeSettings);
        int wp = 0;
        if (runs) {
            // Kept apart from `in`, because transform() below still needs the size that enters the
            // step.
            const QSize out = f->size(*ps, m_pipeSettings, in);
            t = t * f->transform(*ps, m_pipeSettings, in);
            wp = f->whitePoint(*ps, m_pipeSettings);
            in = out;
        }
        run[s] = runs;
        whitePoints[s] = wp;
        sizes[s] = in;
        transforms[s] = t;
    }
    // The filters are asked before the lock is taken. The four lists then change together, so
    // whoever holds the lock finds them from the same pass.
    QMutexLocker lock(&m_lock);
    m_runSteps = run;
    m_whitePoints = whitePoints;
    m_sizes = sizes;
    m_transforms = transforms;
    m_stepsRevision.store(revision);
}

void TileStack::ensureSteps()
{
    if (m_stepsRevision.load() != m_revision.load())
        updateRunSteps();
}

QVector<bool> TileStack::runSteps()
{
    ensureSteps();
    QMutexLocker lock(&m_lock);
    return m_runSteps;
}

bool TileStack::runsStep(int step)
{
    ensureSteps();
    QMutexLocker lock(&m_lock);
    return step >= 0 && step < m_runSteps.size() && m_runSteps.at(step);
}

QVector<int> TileStack::whitePoints()
{
    ensureSteps();
    QMutexLocker lock(&m_lock);
    return m_whitePoints;
}

QVector<QSize> TileStack::sizes()
{
    ensureSteps();
    QMutexLocker lock(&m_lock);
    return m_sizes;
}

QSize TileStack::sizeAt(int step)
{
    ensureSteps();
    QMutexLocker lock(&m_lock);
    return step >= 0 && step < m_sizes.size() ? m_sizes.at(step) : QSize();
}

QSize TileStack::size() { return sizeAt(lastStep()); }

QVector<QTransform> TileStack::transforms()
{
    ensureSteps();
    QMutexLocker lock(&m_lock);
    return m_transforms;
}

QTransform TileStack::transformAt(int step)
{
    ensureSteps();
    QMutexLocker lock(&m_lock);
    return step >= 0 && step < m_transforms.size() ? m_transforms.at(step) : QTransform();
}

QTransform TileStack::transform() { return transformAt(lastStep()); }

int TileStack::runningStep(int step)
{
    ensureSteps();
    QMutexLocker lock(&m_lock);
    // If steps 0 and 2 run, step 3 gives 2 and step 1 gives 0. A step past the end starts from the
    // last one.
    for (int s = qMin(step, m_runSteps.size() - 1); s >= 0; --s)
        if (m_runSteps.at(s))
            return s;
    return -1;
}

AssetPtr<StackTile> TileStack::tileLocked(TileMap& map, int step, int column, int row, bool cached)
{
    // The caller holds m_lock, so the size comes straight from m_sizes: sizeAt would lock the same
    // non-recursive mutex again and hang. For an image 1000 wide with 256-pixel tiles, column 3
    // starts at 768 and exists, while column 4 would start at 1024 and gives null. The 64-bit
    // products keep a huge column from overflowing into the grid.
    const QSize size = step >= 0 && step < m_sizes.size() ? m_sizes.at(step) : QSize();
    const QSize ts = tileSize();
    if (column < 0 || row < 0 || ts.isEmpty() || qint64(column) * ts.width() >= size.width() ||
        qint64(row) * ts.height() >= size.height())
        return AssetPtr<StackTile>();
    // The first request makes the tile and later ones get the same object, for as long as the map
    // keeps it.
    auto& slot = map[Key(step, column, row)];
    if (!slot) {
        // A filter may supply an allocator of its own; null means the shared one.
        Allocator* a = m_pipe->filterAt(step)->tileAllocator(*this);
        slot.reset(new ChildAssetPtr<StackTile>(this));
        slot->set(new StackTile(this, step, column, row, a ? a : s_tileAllocator, cached));
    }
    return AssetPtr<StackTile>(slot->get());
}

AssetPtr<StackTile> TileStack::tileAt(int column, int row, int step)
{
    if (step >= m_stepCount || step < -1)
        return AssetPtr<StackTile>();
    ensureSteps();
    QMutexLocker lock(&m_lock);
    // Walks back to a running step as runningStep does, but inline, since m_lock is already held.
    // value() gives false past the end of the list.
    int s = lastStepFor(step);
    while (s >= 0 && !m_runSteps.value(s))
        --s;
    if (s < 0)
        return AssetPtr<StackTile>();
    return tileLocked(m_tiles, s, column, row, false);
}

AssetPtr<StackTile> TileStack::tileAtXY(int x, int y, int step)
{
    const QSize ts = tileSize();
    if (x < 0 || y < 0 || ts.isEmpty())
        return AssetPtr<StackTile>();
    return tileAt(x / ts.width(), y / ts.height(), step);
}

QList<AssetPtr<StackTile>> TileStack::tilesIn(const QRect& rect, int step)
{
    QList<AssetPtr<StackTile>> out;
    if (step >= m_stepCount || step < -1 || rect.isEmpty())
        return out;
    const int s = lastStepFor(step);
    const QRect area = rect.intersected(QRect(QPoint(0, 0), sizeAt(s)));
    const QSize ts = tileSize();
    if (area.isEmpty() || ts.isEmpty())
        return out;
    // QRect's right and bottom are the last pixels inside, hence the `<=`. With 256-pixel tiles, a
    // span from 200 to 600 takes columns 0 to 2.
    for (int row = area.top() / ts.height(); row <= area.bottom() / ts.height(); ++row)
        for (int col = area.left() / ts.width(); col <= area.right() / ts.width(); ++col) {
            AssetPtr<StackTile> t = tileAt(col, row, s);
            if (!t.isNull())
                out.append(t);
        }
    return out;
}

AssetPtr<StackTile> TileStack::getCachedBuffer(int step, int column, int row)
{
    if (step < 0 || step >= m_stepCount)
        return AssetPtr<StackTile>();
    ensureSteps();
    QMutexLocker lock(&m_lock);
    // Looks in m_cached, apart from m_tiles, so a buffer and a piped tile can exist for the same
    // key. Unlike tileAt, the step is used as given, even if it does not run.
    return tileLocked(m_cached, step, column, row, true);
}

BaseAssetPtr TileStack::childAsset(const QString& name)
{
    QMutexLocker lock(&m_lock);
    auto it = m_children.find(name);
    return it == m_children.end() ? BaseAssetPtr() : BaseAssetPtr(*it->second);
}

void TileStack::addChildAsset(const QString& name, const BaseAssetPtr& asset)
{
    // Declared outside the locked block, so a replaced child is let go only after the mutex is
    // free; its release may come back to this stack.
    std::unique_ptr<ChildAssetPtr<Asset>> old;
    {
        QMutexLocker lock(&m_lock);
        auto& slot = m_children[name];
        old.swap(slot);
        slot.reset(new ChildAssetPtr<Asset>(this));
        slot->set(asset.asset());
    }
}

void TileStack::versionSettingsChanged(int step)
{
    // A negative step means from the first, one past the end means the last.
    const int from = qBound(0, step, qMax(0, m_stepCount - 1));
    {
        QMutexLocker lock(&m_settingsLock);
        if (m_settings && !version().isNull())
            version()->processingSettingsRelease(m_settings);
        m_settings = nullptr;
    }
    m_workingSpace.store(-1);
    // With four steps at revision 1, a change from step 2 sets steps 2 and 3 to 2. Steps 0 and 1
    // stay at 1, so their tiles remain current.
    const int revision = ++m_revision;
    for (int s = from; s < m_stepCount; ++s)
        m_stepRevisions[size_t(s)].store(revision);
    {
        // Acquired after the old hold was dropped, which also gives the stack a new hold of its
        // own.
        ProcessingSettings* ps = acquireSettings();
        const HeldSettings held{*this, ps};
        for (int s = from; s < m_stepCount; ++s)
            m_pipe->filterAt(s)->invalidate(*ps, m_pipeSettings, *this);
    }
    ensureSteps();
}
