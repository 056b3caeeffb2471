#include "Pipe/HealRendererFilter.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Regions/CloneRegion.h"
#include "Pipe/LayerHelper.h"
#include "Pipe/Renderer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"

HealRendererFilter::~HealRendererFilter() = default;

bool HealRendererFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings&)
{
    return LayerHelper::containsCloneRegions(ps, ICloneRegion::Heal, false);
}

bool HealRendererFilter::isLargeRadius(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    return needsToRun(ps, pipe);
}

void HealRendererFilter::run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile)
{
    TileStack* stack = tile.stackPointer();
    if (!stack)
        return;
    AssetPtr<StackTile> cached = stack->getCachedBuffer(step(), tile.column(), tile.row());
    if (cached.isNull())
        return;
    AutoUser users;
    users.record(cached.get());
    TMWaitList* list = cached->waitList();
    list->lock()->lock();
    if (!cached->valid()) {
        BaseAssetPtr child = stack->childAsset(QStringLiteral("HealingRenderer"));
        auto* renderer = dynamic_cast<Renderer*>(child.asset());
        // Nothing would ever fill the buffer: the tile fails instead of waiting for good.
        if (!renderer) {
            list->lock()->unlock();
            throw BError(QStringLiteral("No HealingRenderer"), IBError::NullTile, QStringLiteral("src/Pipe/HealRendererFilter"),
                         __LINE__);
        }
        // Woken when the renderer has filled it; the run then starts again and copies. The tile
        // keeps the buffer while it waits: the stack may let its buffers go meanwhile.
        renderer->queueTile(cached->column(), cached->row());
        if (cached.get() != &tile)
            tile.holdWhileBlocked(cached);
        throw TMReturnStatus(TMReturnStatus::Blocked, list);
    }
    list->lock()->unlock();
    if (cached.get() != &tile && cached->image()) {
        tile.ensureImageValid(1, pipe, 3, 2, true);
        tile.image()->copy(cached->image());
    }
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createHealRendererFilter() { return new HealRendererFilter; }
