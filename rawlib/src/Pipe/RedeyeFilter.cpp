/*
 * Links a tile of this step to the shared renderer in two stages. prerequisites() finds or creates
 * the renderer as a child asset of the stack and puts it at the head of the tile's list; run()
 * counts on that order, waits until the listed assets are valid and asks the renderer for the
 * pixels. invalidate() reaches the same child asset, so a reset covers the whole stack.
 */
#include "Pipe/RedeyeFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilterFactories.h"
#include "Settings/ProcessingSettings.h"
#include "Pipe/RedeyeRenderer.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"

#include <QMutexLocker>

namespace {
const QString kSource = QStringLiteral("src/Pipe/RedeyeFilter");
const QString kRendererName = QStringLiteral("RedeyeRenderer");

RedeyeRenderer* rendererOf(TileStack& stack)
{
    return dynamic_cast<RedeyeRenderer*>(stack.childAsset(kRendererName).asset());
}
} // namespace

RedeyeFilter::~RedeyeFilter() = default;

QString RedeyeFilter::name() const { return QStringLiteral("Redeye"); }

bool RedeyeFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings&)
{
    SettingsLayer* main = ps.layerByID(0);
    if (!main || !main->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    bool found = false;
    // kRedeyeTrack alone decides here: while it is empty the step is off, whatever the two tracks
    // hold that chooseTrack() tries before it.
    return main->options->getBool(OptionId::kRedeyeEnable, 0,
                                  found) && !main->options->getString(OptionId::kRedeyeTrack, 0,
                                  found).isEmpty();
}

bool RedeyeFilter::isSlow(const ProcessingSettings&, const PipeSettings&) { return false; }

bool RedeyeFilter::isPixelSource(const ProcessingSettings&, const PipeSettings&) { return false; }

QSize RedeyeFilter::size(const ProcessingSettings&, const PipeSettings&, const QSize& in) { return in; }

void RedeyeFilter::invalidate(const ProcessingSettings&, const PipeSettings&, TileStack& stack)
{
    // Until prerequisites() has added the renderer, the cast yields null and there is nothing to
    // reset.
    if (RedeyeRenderer* r = rendererOf(stack))
        r->invalidate();
}

QList<BaseAssetPtr> RedeyeFilter::prerequisites(const ProcessingSettings& ps, const PipeSettings&, StackTile& tile)
{
    AssetPtr<TileStack> stack = tile.stack();
    AssetPtr<RedeyeRenderer> renderer;
    {
        // Look-up and creation share one lock, so two tiles preparing at once cannot each add a
        // renderer. It is released before the renderer takes its own lock below.
        QMutexLocker lock(stack->waitList()->lock());
        renderer = AssetPtr<RedeyeRenderer>(AssetRef(stack->childAsset(kRendererName)));
        if (renderer.isNull()) {
            stack->addChildAsset(kRendererName, BaseAssetPtr(new RedeyeRenderer(stack)));
            renderer = AssetPtr<RedeyeRenderer>(AssetRef(stack->childAsset(kRendererName)));
        }
    }
    QList<BaseAssetPtr> list;
    if (renderer.isNull())
        return list;
    renderer->getRedeyeTileList(ps, list);
    // Only the buffer tile under this one matters here; the renderer waits for the others.
    for (int i = list.size() - 1; i >= 0; --i) {
        // The loop runs from the back so that removeAt() shifts only entries already checked.
        StackTile* t = list.at(i).tile();
        if (!t || t->x() != tile.x() || t->y() != tile.y())
            list.removeAt(i);
    }
    list.prepend(renderer);
    return list;
}

void RedeyeFilter::run(const ProcessingSettings&, const PipeSettings&, StackTile& tile)
{
    const QList<BaseAssetPtr> pre = tile.prerequisites();
    AutoUser users;
    for (const BaseAssetPtr& p : pre) {
        Asset* a = p.asset();
        if (!a)
            continue;
        users.record(a);
        // valid() is read with the wait list's lock held; a blocked tile hands the list on in that
        // state, otherwise it is unlocked here.
        TMWaitList* list = a->waitRedispatch();
        if (!a->valid())
            throw TMReturnStatus(TMReturnStatus::Blocked, list);
        list->lock()->unlock();
    }
    auto* renderer = pre.isEmpty() ? nullptr : dynamic_cast<RedeyeRenderer*>(pre.first().asset());
    if (!renderer)
        return;
    // Entry 0 is the renderer, so the search for the buffer tile starts at 1.
    StackTile* buffer = nullptr;
    for (int i = 1; i < pre.size() && !buffer; ++i) {
        StackTile* t = pre.at(i).tile();
        if (t && t->x() == tile.x() && t->y() == tile.y())
            buffer = t;
    }
    if (!buffer)
        return; // no area touches the tile
    // Invalidated since the wait: wait for the next pass.
    while (!renderer->deliver(tile, buffer)) {
        TMWaitList* list = renderer->waitRedispatch();
        if (!renderer->valid())
            throw TMReturnStatus(TMReturnStatus::Blocked, list);
        list->lock()->unlock();
    }
}

PipeFilter* PipeFilterFactories::createRedeyeFilter() { return new RedeyeFilter; }
