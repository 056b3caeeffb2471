#include "Pipe/HealRendererFilter.h"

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
        if (auto* renderer = dynamic_cast<Renderer*>(stack->childAsset(QStringLiteral("HealingRenderer")).asset()))
            renderer->queueTile(cached->column(), cached->row());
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
