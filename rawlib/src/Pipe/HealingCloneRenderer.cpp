/*
 * Computes the healed pixels of a stack's blemish regions as a chain of states that run() steps
 * through: build masks, derive rectangles and row segments, gather pixels, run the algorithm,
 * done. Each stage works on the shared job list under the data lock and moves on by a
 * compare-and-swap, so an invalidate() from another thread, which takes no lock, makes the swap
 * fail and the chain start over. A stage that has to wait for a tile throws; run() returns that
 * status with the state unchanged, and the next call resumes there. renderOn() reads the finished
 * jobs and works only in the done state.
 */
#include "Pipe/HealingCloneRenderer.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Regions/CloneRegion.h"
#include "Globals/Globals.h"
#include "Regions/IRegionAlphaMaskProvider.h"
#include "Pipe/ImagePipeline.h"
#include "Pipe/LayerHelper.h"
#include "Pipe/PipeFilter.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileProcessingRect.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"
#include "lmv/BoundedSetting.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QMutexLocker>

#include <cmath>
#include <map>
#include <stdexcept>

namespace {
const QString kSource = QStringLiteral("src/Pipe/HealingCloneRenderer");
// The error code of a failure that is not a BError.
const int kOtherFailure = 1043;

// Gives -1 when there is no stack or its pipeline lacks the filter.
int stepOf(const AssetPtr<TileStack>& stack)
{
    PipeFilter* f = stack.isNull() ? nullptr : stack->pipe().filter(QStringLiteral("HealingCloneLayer"));
    return f ? f->step() : -1;
}

int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }

// Gives a settings snapshot back on every way out.
struct SnapshotHold
{
    AssetPtr<VersionAsset> version;
    ProcessingSettings* settings = nullptr;
    explicit SnapshotHold(const AssetPtr<VersionAsset>& v) : version(v)
    {
        // A null version leaves settings null, which setupMasks() reports as a missing layer.
        if (!version.isNull())
            settings = version->processingSettingsAcquire();
    }
    ~SnapshotHold()
    {
        if (settings)
            version->processingSettingsRelease(settings);
    }
    // A copy would release the same snapshot a second time.
    SnapshotHold(const SnapshotHold&) = delete;
    SnapshotHold& operator=(const SnapshotHold&) = delete;
};

// Holds an asset for the caller and ends the run blocked on it while it is not valid.
void waitFor(Asset* a, AutoUser& users)
{
    if (!a)
        return;
    // Recorded before the validity test, so the asset is already held while the caller reads its
    // pixels.
    users.record(a);
    if (a->valid())
        return;
    // The list comes back locked. If the asset is still not valid, the list goes out with the
    // exception, still locked; if it became valid in the meantime, the lock is released here and
    // the caller carries on.
    TMWaitList* list = a->waitRedispatch();
    if (!a->valid())
        throw TMReturnStatus(TMReturnStatus::Blocked, list);
    list->lock()->unlock();
}
} // namespace

void (*HealingCloneRenderer::s_beforeAlgorithm)(HealingCloneRenderer*) = nullptr;

// The work for one region, filled in stage by stage. The mask and its rectangle come first, then
// the two larger rectangles and the segments, then the pixels. After the algorithm targetPixels
// holds the healed result, and only it, the mask and the rectangles are still needed by
// renderOn().
struct RegionJob
{
    int id = 0;
    QPoint offset;
    // The offset divided by 2^level and rounded to whole pixels of this level.
    QPoint levelOffset;
    QRect sourceRect;
    QRect targetRect;
    // One pixel smaller on each side than targetRect; the mask is indexed relative to this
    // rectangle.
    QRect maskRect;
    Utilities::Array2D<char> mask;
    HealingClone::Image sourcePixels;
    HealingClone::Image targetPixels;
    std::vector<std::vector<HealingClone::Segment>> segments;
};

// The last healed result of one region, with a digest of the inputs it was made from. A different
// digest means the result is computed again and replaced.
struct CacheEntry
{
    QByteArray digest;
    std::vector<HealingClone::Pixel> pixels;
    unsigned long width = 0;
    unsigned long height = 0;
};

class HealingCloneRenderer::Private
{
public:
    // Shared with threads that invalidate without a lock. The value is the current stage; the flag
    // is what the running algorithm polls, since it does not look at the stage.
    struct AtomicState
    {
        std::atomic<int> value{0};
        std::atomic<bool> invalidated{false};
        bool invalidate()
        {
            // The stage goes back before the flag goes up, so an algorithm stopped by the flag
            // returns after the stage was set to 0.
            value.store(0);
            invalidated.store(true);
            return true;
        }
    };

    int level = 0;
    std::vector<std::unique_ptr<RegionJob>> jobs;
    // Keyed by region id. reset() leaves it alone, so regions whose inputs did not change are not
    // healed again after an invalidation.
    std::map<int, CacheEntry> cache;
    AtomicState state;
    std::atomic<int> algorithmRuns{0};

    // Drops the jobs and enters the mask stage. The caller holds the data lock, because renderOn()
    // and jobCount() walk the same list.
    void reset()
    {
        while (!jobs.empty())
            jobs.pop_back();
        int expected = 0;
        if (!state.value.compare_exchange_strong(expected, 1)) {
            state.value.store(0);
            state.invalidated.store(true);
        }
    }
};

HealingCloneRenderer::HealingCloneRenderer(const AssetPtr<TileStack>& stack)
    : Renderer(stack, stepOf(stack)), d(new Private)
{
    d->level = stack.isNull() ? 0 : stack->mip();
}

HealingCloneRenderer::~HealingCloneRenderer() = default;

bool HealingCloneRenderer::valid() { return d->state.value.load() == kDone; }

bool HealingCloneRenderer::invalidate() { return d->state.invalidate(); }

int HealingCloneRenderer::state() const { return d->state.value.load(); }

int HealingCloneRenderer::algorithmRuns() const { return d->algorithmRuns.load(); }

// Takes the lock because run() may be rebuilding the list on another thread.
int HealingCloneRenderer::jobCount() const
{
    QMutexLocker lock(const_cast<HealingCloneRenderer*>(this)->dataLock());
    return int(d->jobs.size());
}

bool HealingCloneRenderer::advance(int from, int to)
{
    int expected = from;
    if (d->state.value.compare_exchange_strong(expected, to))
        return true;
    // A failed swap has put the actual state into expected. Zero means an invalidate() got in
    // first and the restart is already due; any other value is out of sequence and is forced back
    // to the reset.
    if (expected != 0) {
        d->state.value.store(0);
        d->state.invalidated.store(true);
    }
    return false;
}

// The test is written as !(e > 0) because a comparison with a NaN is false, so a NaN is rejected
// along with zero and negatives. Infinity would pass it and is caught by isfinite().
double HealingCloneRenderer::epsilonFromSetting(const QVariant& value)
{
    bool ok = false;
    const double e = value.toDouble(&ok);
    // Zero, negative or not a number would never end the sweeps.
    if (!ok || !(e > 0) || !std::isfinite(e)) {
        qWarning() << "HealingCloneRenderer - unusable HealingClone/AlgorithmEpsilon" << value << ", using"
                   << HealingClone::kDefaultEpsilon;
        return HealingClone::kDefaultEpsilon;
    }
    return e;
}

double HealingCloneRenderer::algorithmEpsilon()
{
    // Initialised on first use and kept, so a changed setting takes effect only in a new process.
    // Cached results therefore need no record of the tolerance they were made with.
    static const double s_epsilon = [] {
        BSettings2 store(Product::LibraryType);
        // Above 0 and at most 1: a tiny one would keep the sweeps going as a zero one never ends them.
        return lmv::readReal(store, QStringLiteral("HealingClone/AlgorithmEpsilon"), HealingClone::kDefaultEpsilon,
                             1e-4,
                             1.0, lmv::Outside::Default);
    }();
    return s_epsilon;
}

void HealingCloneRenderer::setupMasks()
{
    AssetPtr<TileStack> s = stack();
    SnapshotHold hold(s.isNull() ? AssetPtr<VersionAsset>() : s->version());
    SettingsLayer* layer = hold.settings ? LayerHelper::healCloneLayer(*hold.settings) : nullptr;
    if (!layer)
        throw BError(QStringLiteral("NULL Layer"), IBError::NullSettingsLayer, kSource, __LINE__);
    // A disabled layer is finished at once with no jobs. The renderer becomes valid, and
    // renderOn() then finds no region and paints nothing.
    if (!layer->enabled()) {
        advance(kMasks, kDone);
        return;
    }
    const QTransform transform = s->transformAt(step());
    // The step's image: a mask never reaches past it, whatever size a region claims.
    const QRect image(QPoint(0, 0), s->sizeAt(step()));
    QMutexLocker lock(dataLock());
    // The state may have been reset while the settings were fetched or the lock was awaited.
    if (d->state.value.load() != kMasks)
        return;
    for (SettingsRegion* region : LayerHelper::filterOrderedCloneRegions(*layer, ICloneRegion::Blemish, true, false)) {
        if (!region->enabled())
            continue;
        auto* provider = dynamic_cast<IRegionAlphaMaskProvider*>(region);
        auto* clone = dynamic_cast<ICloneRegion*>(region);
        if (!provider || !clone)
            continue;
        QRect rect;
        // A region without feather asks for a hard mask, matching the filter, which replaces
        // pixels outright for such a region on an opaque layer.
        Utilities::Array2D<char> mask =
            provider->createMask(transform, d->level, rect, !region->hasFeather(), image);
        // The mask must have exactly the size of its rectangle: later stages turn image
        // coordinates into mask indices by subtracting the rectangle's corner.
        if (rect.width() <= 2 || rect.height() <= 2 || mask.width() != unsigned(rect.width()) ||
            mask.height() != unsigned(rect.height()))
            continue;
        auto job = std::make_unique<RegionJob>();
        job->id = region->regionid;
        job->offset = clone->offset();
        const double f = std::ldexp(1.0, d->level);
        // At level 1 an offset of (5, -5) becomes (2.5, -2.5) and then (3, -2): halves go up, also
        // for negative values.
        job->levelOffset = QPoint(roundHalfUp(job->offset.x() / f), roundHalfUp(job->offset.y() / f));
        job->maskRect = rect;
        job->mask = std::move(mask);
        d->jobs.push_back(std::move(job));
    }
    // Entries are removed only if the stage was still current, that is, if this layer snapshot was
    // not overtaken by an invalidation.
    if (advance(kMasks, kRegions))
        cleanupCache(*layer);
}

void HealingCloneRenderer::setupRegions()
{
    QMutexLocker lock(dataLock());
    for (const std::unique_ptr<RegionJob>& job : d->jobs) {
        if (d->state.value.load() != kRegions)
            return;
        // The extra pixel on each side is the frame from which the algorithm takes its ratios. A
        // 10 x 10 mask at (100, 50) gives a 12 x 12 target at (99, 49); with a level offset of
        // (20, 0) the source lies at (119, 49).
        job->targetRect = job->maskRect.adjusted(-1, -1, 1, 1);
        job->sourceRect = job->targetRect.translated(job->levelOffset);
        const unsigned long rows = job->mask.height(), length = job->mask.width();
        job->segments.assign(size_t(job->targetRect.height()), {});
        for (unsigned long i = 0; i < rows; ++i) {
            const char* m = job->mask.rowData(i);
            unsigned long j = 0;
            while (j < length) {
                if (!m[j]) {
                    ++j;
                    continue;
                }
                const unsigned long j1 = j;
                while (j < length && m[j])
                    ++j;
                // Mask coordinates move by one in both directions because of the frame. Mask row 0
                // with the values 0 1 1 0 gives j1 = 1 and j = 3, stored in row 1 as the run 2 to
                // 4, end excluded. The first and last rows stay empty and no run touches an outer
                // column, as clone() requires.
                job->segments[i + 1].push_back({j1 + 1, j + 1});
            }
        }
    }
    advance(kRegions, kPixels);
}

void HealingCloneRenderer::setupAlgorithm()
{
    QMutexLocker lock(dataLock());
    AssetPtr<TileStack> s = stack();
    const int st = step();
    const PipeSettings& pipe = s->pipeSettings();
    for (const std::unique_ptr<RegionJob>& job : d->jobs) {
        if (d->state.value.load() != kPixels)
            return;
        // A wait for a later job ends the whole stage by exception, and the stage then starts
        // again from the first job. Pixels already copied are kept.
        if (!job->targetPixels.isEmpty() && !job->sourcePixels.isEmpty())
            continue; // gathered before a wait
        // One holder per job: its tiles are let go once their pixels have been copied.
        AutoUser users;
        QList<AssetPtr<StackTile>> sources = s->tilesIn(job->sourceRect, st - 1);
        for (const AssetPtr<StackTile>& t : sources)
            waitFor(t.get(), users);
        // The step's tiles start as copies of their input: the input tiles give the same pixels.
        QList<AssetPtr<StackTile>> targets;
        for (const AssetPtr<StackTile>& t : s->tilesIn(job->targetRect, st)) {
            // Waiting for this step's own tiles would be circular, because the filter lists this
            // renderer among their prerequisites.
            AssetPtr<StackTile> input = s->tileAtXY(t->x(), t->y(), st - 1);
            if (input.isNull())
                continue;
            waitFor(input.get(), users);
            targets.append(input);
        }
        const TileProcessingRect targetTiles(targets, pipe.tileSize(), pipe.tilePad());
        const TileProcessingRect sourceTiles(sources, pipe.tileSize(), pipe.tilePad());
        job->targetPixels = getPixels(targetTiles, job->targetRect, s->sizeAt(st));
        job->sourcePixels = getPixels(sourceTiles, job->sourceRect, s->sizeAt(st - 1));
    }
    advance(kPixels, kAlgorithm);
}

void HealingCloneRenderer::runAlgorithm()
{
    // The flag may still be up from an earlier restart and would stop the algorithm at once. It
    // must be lowered before the state is read below: an invalidate() that completed earlier has
    // left the state at 0, which ends the loop, and a later one raises the flag again.
    d->state.invalidated.store(false);
    QMutexLocker lock(dataLock());
    const double epsilon = algorithmEpsilon();
    for (const std::unique_ptr<RegionJob>& job : d->jobs) {
        if (d->state.value.load() != kAlgorithm)
            return;
        // Hashed before healing, because clone() overwrites targetPixels with its result.
        QCryptographicHash sha(QCryptographicHash::Sha1);
        sha.addData(reinterpret_cast<const char*>(job->sourcePixels.data()),
                    int(job->sourcePixels.size() * sizeof(HealingClone::Pixel)));
        sha.addData(reinterpret_cast<const char*>(job->targetPixels.data()),
                    int(job->targetPixels.size() * sizeof(HealingClone::Pixel)));
        sha.addData(job->mask.data(), int(job->mask.size()));
        const QByteArray digest = sha.result();
        auto hit = d->cache.find(job->id);
        if (hit != d->cache.end() && hit->second.digest == digest) {
            // The cached pixels are copied, not moved, so that the entry can serve the next
            // recomputation too.
            HealingClone::Image healed(hit->second.width, hit->second.height);
            std::copy(hit->second.pixels.begin(), hit->second.pixels.end(), healed.data());
            job->targetPixels = std::move(healed);
        } else {
            if (s_beforeAlgorithm)
                s_beforeAlgorithm(this);
            ++d->algorithmRuns;
            HealingClone::clone(job->targetPixels, job->sourcePixels, job->segments, epsilon, d->state.invalidated,
                                {d->level, job->id});
            if (job->targetPixels.isEmpty())
                return; // cancelled: the state is back at the reset
            CacheEntry& e = d->cache[job->id];
            e.digest = digest;
            e.pixels.assign(job->targetPixels.data(), job->targetPixels.data() + job->targetPixels.size());
            e.width = job->targetPixels.width();
            e.height = job->targetPixels.height();
        }
        job->sourcePixels.clear();
        // Swapping with an empty vector gives the memory back, which clear() need not do.
        // targetPixels stays for renderOn().
        std::vector<std::vector<HealingClone::Segment>>().swap(job->segments);
    }
    advance(kAlgorithm, kDone);
}

HealingClone::Image HealingCloneRenderer::getPixels(const TileProcessingRect& tiles, const QRect& rect,
                                                    const QSize& imageSize)
{
    // Starts out black, which is what remains where no tile covers a pixel or where the rectangle
    // misses the image entirely. The result is still not empty then, so setupAlgorithm() counts
    // the job as gathered.
    HealingClone::Image out(unsigned(std::max(0, rect.width())), unsigned(std::max(0, rect.height())),
                            HealingClone::Pixel{{0, 0, 0}});
    const QRect inside = rect & QRect(QPoint(0, 0), imageSize);
    if (inside.isEmpty() || out.isEmpty())
        return out;
    AssetPtr<StackTile> current;
    BImage* img = nullptr;
    QRect active;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // The tile is looked up only when the scan leaves the active area of the current one,
            // not for every pixel.
            if (current.isNull() || !active.contains(x, y)) {
                current = tiles.tileAtXY(x, y);
                if (current.isNull())
                    continue;
                img = current->image();
                if (!img)
                    throw BError(QStringLiteral("Tile image is (null)!"), IBError::NullImage, kSource, __LINE__);
                active = QRect(QPoint(current->x(), current->y()), current->activeSize());
                if (!active.contains(x, y)) {
                    // The tile found does not own this pixel, so it is dropped and the next pixel
                    // searches afresh.
                    current.reset();
                    continue;
                }
            }
            // Tile coordinates count from the active area while data16 starts at the pad. In a
            // tile at x = 256 with a pad of 2, image column 257 is found in column 3.
            const size_t at = size_t(y - current->y() + img->padLines) * img->rowWords() +
                              size_t(x - current->x() + img->padWidth);
            HealingClone::Pixel& p = out.at(unsigned(x - rect.left()), unsigned(y - rect.top()));
            for (int c = 0; c < 3; ++c)
                p[c] = img->data16[size_t(c) * img->planeWords() + at];
        }
    if (inside != rect)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (inside.contains(x, y))
                    continue;
                const int cx = qBound(inside.left(), x, inside.right()), cy = qBound(inside.top(), y, inside.bottom());
                // The clamped position lies inside the image, so the first pass has already
                // handled it. With a left edge of -2, column 0 of the result repeats column 2,
                // which is image column 0.
                out.at(unsigned(x - rect.left()), unsigned(y - rect.top())) =
                    out.at(unsigned(cx - rect.left()), unsigned(cy - rect.top()));
            }
    return out;
}

void HealingCloneRenderer::renderOn(BImage* image, const QRect& rect, int regionId)
{
    QMutexLocker lock(dataLock());
    // Checked under the data lock, which the stages hold while they change the jobs.
    if (!valid())
        throw BError(QStringLiteral("Renderer image is not valid!"), IBError::InvalidTile, kSource, __LINE__);
    if (!image)
        return;
    RegionJob* job = nullptr;
    for (const std::unique_ptr<RegionJob>& j : d->jobs)
        if (j->id == regionId) {
            job = j.get();
            break;
        }
    // A region without a job, for example one whose mask was too small, is left unpainted without
    // an error.
    if (!job || job->targetPixels.isEmpty())
        return;
    const QRect A = job->targetRect & rect;
    const QRect& m = job->maskRect;
    const QRect& t = job->targetRect;
    // QRect's bottom and right are inclusive, so these loops leave out the outermost rows and
    // columns. For a target spanning 99 to 110 that fits in rect, x runs from 100 to 109, exactly
    // the mask's ten columns.
    for (int y = A.top() + 1; y < A.bottom(); ++y)
        for (int x = A.left() + 1; x < A.right(); ++x) {
            if (!m.contains(x, y) || !job->mask.at(unsigned(x - m.left()), unsigned(y - m.top())))
                continue;
            const HealingClone::Pixel& p = job->targetPixels.at(unsigned(x - t.left()), unsigned(y - t.top()));
            const size_t at = size_t(y - rect.top()) * image->rowWords() + size_t(x - rect.left());
            for (int c = 0; c < 3; ++c)
                image->data16[size_t(c) * image->planeWords() + at] = p[c];
        }
}

// Needs the data lock, held by setupMasks(). The test is for presence in the layer, so a region
// that is merely disabled keeps its result for when it is enabled again.
void HealingCloneRenderer::cleanupCache(const SettingsLayer& layer)
{
    for (auto it = d->cache.begin(); it != d->cache.end();) {
        if (!layer.regions.contains(it->first))
            it = d->cache.erase(it);
        else
            ++it;
    }
}

TMReturnStatus HealingCloneRenderer::run()
{
    try {
        for (;;) {
            switch (d->state.value.load()) {
            case kReset: {
                QMutexLocker lock(dataLock());
                d->reset();
                break;
            }
            case kMasks:
                setupMasks();
                break;
            case kRegions:
                setupRegions();
                break;
            case kPixels:
                setupAlgorithm();
                break;
            case kAlgorithm:
                runAlgorithm();
                break;
            case kDone:
                touch();
                return finishRun(0);
            default:
                d->state.value.store(kReset);
                break;
            }
        }
    } catch (TMReturnStatus& status) {
        // The state is untouched, so the next run() re-enters the stage that had to wait.
        return status;
    } catch (BError& e) {
        qDebug().noquote() << "Healing clone rendering failed:" << ('"' + e.errorMessage() + '"');
        // A failure also leaves the state short of done, so valid() stays false and renderOn()
        // refuses to paint.
        return finishRun(int(e.type()));
    } catch (std::exception& e) {
        qDebug() << "Healing clone rendering failed:" << e.what();
        return finishRun(kOtherFailure);
    }
}
