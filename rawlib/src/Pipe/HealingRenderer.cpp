/*
 * Renders the heal step of a whole stack by driving one heal tile per grid cell through repeated
 * passes. run() is a state machine that sorts the input tiles into touched and untouched ones,
 * creates the heal tiles, then alternates between dispatching a pass and waiting for it. When it
 * must wait it returns Blocked or Yield and later continues from the saved state and phase. A
 * changed stack revision diverts it to the abort path, and both paths hand the output tiles back
 * before the shared maps, the settings snapshot and the stack are released.
 */
#include "Pipe/HealingRenderer.h"

#include "Regions/CloneRegion.h"
#include "Asset/HealTileAsset.h"
#include "Pipe/ImagePipeline.h"
#include "Pipe/LayerHelper.h"
#include "Pipe/PipeFilter.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Pipe/StackTile.h"
#include "Tasks/TMMangler.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QDebug>

namespace {
// A result of -1 makes run() finish at once, since it needs a step of at least 1 to have an input
// step below it.
int healStep(const AssetPtr<TileStack>& stack)
{
    PipeFilter* f = stack.isNull() ? nullptr : stack->pipe().filter(QStringLiteral("HealRendererFilter"));
    return f ? f->step() : -1;
}
} // namespace

void (*HealingRenderer::s_passStarting)(HealingRenderer*, int) = nullptr;

HealingRenderer::HealingRenderer(const AssetPtr<TileStack>& stack) : Renderer(stack, healStep(stack)) {}

HealingRenderer::~HealingRenderer() = default;

AssetPtr<HealTileAsset> HealingRenderer::tileAtXY(int x, int y)
{
    AssetPtr<TileStack> s = stack();
    if (s.isNull())
        return AssetPtr<HealTileAsset>();
    const QSize ts = s->tileSize();
    if (ts.isEmpty())
        return AssetPtr<HealTileAsset>();
    // Rounds down to the corner of the grid cell: with tiles 256 wide, x = 700 gives 700 - 188 =
    // 512.
    const Origin o(x - x % ts.width(), y - y % ts.height());
    // Callers may ask while run() is filling or clearing the maps. Before the tiles are created
    // and after they are released the answer is null.
    QMutexLocker lock(&m_mapLock);
    auto it = m_healTiles.find(o);
    if (it != m_healTiles.end())
        return it->second;
    auto pass = m_passTiles.find(o);
    return pass != m_passTiles.end() ? pass->second : AssetPtr<HealTileAsset>();
}

// Visits untouched and touched cells alike. It takes no lock: it serves the steps of run(), which
// itself fills and clears these maps. The callback must not add or remove entries.
void HealingRenderer::forEachHealTile(const std::function<void(HealTileAsset*)>& f)
{
    for (auto& e : m_passTiles)
        f(e.second.get());
    for (auto& e : m_healTiles)
        f(e.second.get());
}

// The caller must hold the lock of the tile's wait list and must not unlock it afterwards. The
// revision is set before the wake-up, so that whoever is woken finds it in place.
void HealingRenderer::handBack(StackTile* tile)
{
    tile->setRenderedRevision(revision, 0);
    TMMangler::instance()->wake(tile->waitList()); // releases the tile's lock
}

TMReturnStatus HealingRenderer::run()
{
    if (state == kFinish)
        state = kStart;
    for (;;) {
        // Tested before every step, so a change of the stack is noticed after each wait as well.
        // The start, finish and abort states are exempt; otherwise an abort would be entered again
        // and again and never reach its end.
        if (state != kStart && state != kFinish && state != kAbort && !m_stack.isNull() &&
            m_stack->revision() != revision)
            state = kAbort;
        switch (state) {
        case kStart:
            iteration = healLayerPosition = revision = 0;
            m_stack = stack();
            if (m_stack.isNull() || m_step < 1)
                return finishRun(0);
            // The revision this render belongs to; the test at the top of the loop compares
            // against it.
            revision = m_stack->revision();
            state = kCollectTiles;
            phase = 1;
            break;

        case kCollectTiles: {
            const AssetPtr<VersionAsset>& version = m_stack->version();
            // Held over all passes and given back in kFinish, which the error and abort paths
            // reach too.
            m_settings = version.isNull() ? nullptr : version->processingSettingsAcquire();
            ProcessingSettings* settings = m_settings.load();
            SettingsLayer* layer = settings ? LayerHelper::healCloneLayer(*settings) : nullptr;
            if (!layer) {
                state = kError;
                break;
            }
            healLayerPosition = layer->layerPos;
            const QSize size = m_stack->sizeAt(m_step);
            // Every input tile starts out as untouched; the loop below moves out those that a heal
            // region reaches.
            for (const AssetPtr<StackTile>& t : m_stack->tilesIn(QRect(QPoint(0, 0), size), m_step - 1))
                m_passInputs[Origin(t->x(), t->y())] = t;
            const PipeSettings& pipe = m_stack->pipeSettings();
            for (SettingsRegion* region : LayerHelper::filterCloneRegions(*layer, ICloneRegion::Heal, false, true))
                for (auto it = m_passInputs.begin(); it != m_passInputs.end();) {
                    if (region->alphaInTile(*it->second, layer, pipe)) {
                        m_healInputs[it->first] = it->second;
                        // Moving the tile out keeps it in one map only and spares it the tests of
                        // further regions. Of 12 tiles with 3 touched, 3 end up as heal inputs and
                        // 9 as pass-through.
                        it = m_passInputs.erase(it);
                    } else {
                        ++it;
                    }
                }
            state = kCreateTiles;
            break;
        }

        case kCreateTiles: {
            const QSize ts = m_stack->tileSize();
            auto create = [&](std::map<Origin, AssetPtr<StackTile>>& inputs, std::map<Origin, AssetPtr<HealTileAsset>>& out,
                              bool passThrough) {
                for (auto& e : inputs) {
                    // The output is the buffer the heal filter waits for at this grid cell.
                    AssetPtr<StackTile> output =
                        m_stack->getCachedBuffer(m_step, e.first.first / ts.width(), e.first.second / ts.height());
                    // Recorded so that output and heal tile stay in use across the waits, until
                    // kFinish clears the holder.
                    m_users.record(output.get());
                    AssetPtr<HealTileAsset> heal(new HealTileAsset(this, e.second, output, passThrough));
                    m_users.record(heal.get());
                    QMutexLocker lock(&m_mapLock);
                    out[e.first] = heal;
                }
                inputs.clear();
            };
            create(m_passInputs, m_passTiles, true);
            create(m_healInputs, m_healTiles, false);
            forEachHealTile([this](HealTileAsset* h) {
                h->addDependent(this, 0);
                // waitRedispatch() returns with the list locked. Nothing is waited for here, so
                // the lock is released at once; kIterate does the waiting.
                h->waitRedispatch()->lock()->unlock();
            });
            state = kIterate;
            phase = 0;
            break;
        }

        // Phase 0 waits for all tiles to become valid once, phase 1 dispatches a pass over the
        // touched tiles, and phase 2 waits for that pass. After that, phases 1 and 2 alternate
        // until the last pass is over. Untouched tiles take part in phase 0 only.
        case kIterate: {
            if (phase == 0 || phase == 2) {
                TMWaitList* blocked = nullptr;
                auto check = [&](HealTileAsset* h) {
                    // One unfinished tile is enough to block on. Going on would lock a second
                    // list, and only one can be returned.
                    if (blocked)
                        return;
                    h->waitList()->lock()->lock();
                    if (!h->valid())
                        blocked = h->waitList(); // stays locked for the scheduler
                    else
                        h->waitList()->lock()->unlock();
                };
                if (phase == 0)
                    forEachHealTile(check);
                else
                    for (auto& e : m_healTiles)
                        check(e.second.get());
                // The phase is unchanged, so the next run() checks all the tiles again and may
                // block on another one.
                if (blocked)
                    return TMReturnStatus(TMReturnStatus::Blocked, blocked);
            }
            auto startPass = [this] {
                m_dispatched.clear();
                for (auto& e : m_healTiles) {
                    // The pass number is stored before done is lowered, so a thread that sees this
                    // change of done also sees the new number.
                    e.second->iteration.store(iteration);
                    e.second->done.store(false);
                }
                phase = 1;
                // Called with the tiles already reset for the pass but none of them dispatched.
                if (s_passStarting)
                    s_passStarting(this, iteration);
            };
            if (phase == 0) {
                startPass();
            } else if (phase == 1) {
                // A heal tile that has finished its last pass may still be winding down on its
                // worker: dispatching it then would be lost, so the renderer yields and comes back.
                for (auto& e : m_healTiles) {
                    HealTileAsset* h = e.second.get();
                    // After a yield the loop starts again from the first tile; this set keeps
                    // tiles of the same pass from being dispatched twice.
                    if (m_dispatched.count(h))
                        continue;
                    // Activity and validity are read, and the tile dispatched, under its lock, so
                    // its state cannot change between the test and the dispatch by anyone who
                    // takes that lock.
                    h->waitList()->lock()->lock();
                    const bool busy = h->isActive();
                    if (!busy && !h->valid())
                        TMMangler::instance()->run(h, true);
                    h->waitList()->lock()->unlock();
                    if (busy)
                        return TMReturnStatus(TMReturnStatus::Yield, nullptr);
                    m_dispatched.insert(h);
                }
                m_dispatched.clear();
                phase = 2;
            } else {
                ++iteration;
                // Passes are numbered from 0 and kLastIteration is included: with a value of 3
                // there would be four passes.
                if (iteration > kLastIteration) {
                    const QSize ts = m_stack->tileSize();
                    forEachHealTile([&](HealTileAsset* h) {
                        StackTile* out = h->outputTile().get();
                        if (!out)
                            return;
                        // Not unlocked in this block: handBack() passes the lock on to the
                        // wake-up, which releases it.
                        out->waitList()->lock()->lock();
                        removeTile(out->x() / ts.width(), out->y() / ts.height());
                        handBack(out);
                    });
                    state = kFinish;
                } else {
                    startPass();
                }
            }
            break;
        }

        case kAbort: {
            {
                QMutexLocker lock(waitList()->lock());
                const QSize ts = m_stack.isNull() ? QSize() : m_stack->tileSize();
                forEachHealTile([&](HealTileAsset* h) {
                    // All tiles are told to stop before any is waited for, so they wind down side
                    // by side.
                    h->abort.store(true);
                    if (StackTile* out = h->outputTile().get())
                        abortTile(out->x() / ts.width(), out->y() / ts.height());
                });
            }
            TMWaitList* running = nullptr;
            forEachHealTile([&](HealTileAsset* h) {
                if (running)
                    return;
                h->waitList()->lock()->lock();
                // The list of the first tile still running stays locked and is returned with the
                // status. The next run() comes back to this state and looks again, until no tile
                // is active.
                if (h->isActive())
                    running = h->waitList();
                else
                    h->waitList()->lock()->unlock();
            });
            if (running)
                return TMReturnStatus(TMReturnStatus::Blocked, running);
            // Every aborted tile goes back, also those of a render that made no heal tiles.
            QList<QPair<Cell, AssetPtr<StackTile>>> aborted;
            {
                // Works on a snapshot, because the loop below takes each tile's lock first, then
                // the renderer's, then the queue lock. Locking tiles while holding the queue lock
                // would reverse that order and could deadlock.
                QMutexLocker queue(&m_queueLock);
                for (auto it = m_aborted.cbegin(); it != m_aborted.cend(); ++it)
                    aborted.append(qMakePair(it.key(), it.value()));
            }
            for (const auto& a : aborted) {
                StackTile* t = a.second.get();
                t->waitList()->lock()->lock();
                bool still = false;
                {
                    QMutexLocker lock(waitList()->lock());
                    QMutexLocker queue(&m_queueLock);
                    // The tile may have left the set between the snapshot and the taking of its
                    // lock. In that case it is only unlocked, not handed back.
                    still = m_aborted.contains(a.first);
                }
                if (still)
                    handBack(t);
                else
                    t->waitList()->lock()->unlock();
            }
            {
                QMutexLocker lock(waitList()->lock());
                QMutexLocker queue(&m_queueLock);
                m_aborted.clear();
            }
            state = kFinish;
            break;
        }

        case kFinish: {
            // Must come before the maps are cleared, since they are the way to the tiles.
            forEachHealTile([this](HealTileAsset* h) { h->removeDependent(this); });
            // Taking the pointer and leaving null in one step means a snapshot is released once.
            // The stack is still needed for that, so it is reset further down.
            ProcessingSettings* settings = m_settings.exchange(nullptr);
            if (settings && !m_stack.isNull() && !m_stack->version().isNull())
                m_stack->version()->processingSettingsRelease(settings);
            {
                QMutexLocker lock(&m_mapLock);
                m_passInputs.clear();
                m_healInputs.clear();
                m_healTiles.clear();
                m_passTiles.clear();
            }
            m_users.clear();
            m_dispatched.clear();
            m_stack.reset();
            // Set before returning, so the next run() begins a new render.
            state = kStart;
            return finishOrContinue();
        }

        case kError: {
            qDebug() << "HealingRenderer - kError";
            {
                QMutexLocker lock(waitList()->lock());
                const QSize ts = m_stack->tileSize();
                forEachHealTile([&](HealTileAsset* h) {
                    if (StackTile* out = h->outputTile().get())
                        abortTile(out->x() / ts.width(), out->y() / ts.height());
                });
                const QSize size = m_stack->sizeAt(m_step);
                // Rounds up so that a partly filled last column counts: 1000 pixels in tiles of
                // 256 give 1255 / 256 = 4 columns.
                const int cols = (size.width() + ts.width() - 1) / ts.width();
                const int rows = (size.height() + ts.height() - 1) / ts.height();
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < cols; ++c)
                        abortTile(c, r);
            }
            state = kAbort;
            break;
        }
        default:
            state = kStart;
            return finishRun(0);
        }
    }
}
