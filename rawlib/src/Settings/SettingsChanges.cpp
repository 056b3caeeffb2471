// Changes of settings: applying one, the change between two settings, the change that reverts
// one, and whether two changes touch the same things.
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"

namespace {
const char* const kInvertRegions = "invertRegions";

// A missing list counts as not inverted.
bool invertFlag(const OptionList* list)
{
    return list && list->getBool(QString::fromLatin1(kInvertRegions));
}

// Makes room at `from` in a position index: when an entry sits exactly there, it and every entry
// above it move up. Layers each move up by one; regions are renumbered from + 1, from + 2, ...
template <class T>
void shiftUpFrom(QMap<int, T*>& byPosition, int from, int T::*position, bool renumberInOrder)
{
    // A free position needs no room, so nothing moves even if there are entries above it.
    if (!byPosition.contains(from))
        return;
    // With entries at 2, 3 and 5 and room wanted at 2, moving each up by one gives 3, 4 and 6,
    // while renumbering gives 3, 4 and 5. Only the position stored in each object changes, not the
    // map's keys, so the caller has to reorder the index right after.
    int next = from + 1;
    for (auto it = byPosition.find(from); it != byPosition.end(); ++it) {
        if (!it.value())
            continue;
        it.value()->*position = renumberInOrder ? next++ : it.key() + 1;
    }
}

// Two missing lists match, but a missing list does not match an empty one.
bool sameOptionSet(OptionList* a, OptionList* b)
{
    if (!a || !b)
        return !a && !b;
    return a->similar(b);
}
}

// Applies a change to these settings; the change itself is only read, and new layers are copies of
// its own. Deletions come after the layer updates, so an id found in both lists ends up deleted.
void Settings::update(Settings* change, bool mergeLists)
{
    if (!change)
        return;
    bool positionsChanged = false;
    for (SettingsLayer* changeLayer : change->layers) {
        if (SettingsLayer* target = layers.value(changeLayer->layerId, nullptr)) {
            const int oldPos = target->layerPos;
            target->update(changeLayer, mergeLists);
            if (oldPos != changeLayer->layerPos)
                positionsChanged = true;
        } else {
            SettingsLayer* copy = new SettingsLayer(changeLayer);
            layers.insert(copy->layerId, copy);
            // Without this the new layer would share its position with the one already there. Put
            // in at 1 among layers at 0, 1 and 2, it moves the last two to 2 and 3.
            shiftUpFrom<SettingsLayer>(layersByPosition, copy->layerPos, &SettingsLayer::layerPos, false);
            reorderLayers(false);
        }
    }
    if (positionsChanged)
        reorderLayers(false);
    for (int i = change->delLayers.size() - 1; i >= 0; --i) {
        SettingsLayer* layer = layers.take(change->delLayers.at(i));
        if (!layer)
            continue;
        // The index may hold another layer under this position, so the entry is erased only if it
        // is this very layer. It has to go before the delete, or the index would keep a dangling
        // pointer.
        auto own = layersByPosition.find(layer->layerPos);
        if (own != layersByPosition.end() && own.value() == layer)
            layersByPosition.erase(own);
        delete layer;
    }
    // A change with curLayer -1 leaves the current layer as it is.
    if (change->curLayer != -1)
        curLayer = change->curLayer;
    // One renumbering after all deletions is enough for the gaps they leave.
    if (!change->delLayers.isEmpty())
        reorderLayers(true);
}

bool SettingsLayer::update(SettingsLayer* change, bool mergeLists)
{
    if (!change)
        return true;
    // A negative position in the change means that the layer stays where it is.
    if (change->layerPos >= 0)
        layerPos = change->layerPos;
    bool invert = invertFlag(options);
    if (change->options) {
        if (!options)
            options = new OptionList(true);
        options->update(change->options, mergeLists);
        invert = invertFlag(change->options);
    }
    // Removal follows the update, so an option that is both set and removed by the change ends up
    // removed.
    if (change->removedOptions && options)
        options->removeUpdate(change->removedOptions);
    // Deletions must come before the regions are added. diff() lists every old region as deleted
    // and carries the wanted ones whole, so the other order would delete what had just been added.
    for (int id : change->deletedRegions) {
        if (!regions.contains(id))
            continue;
        SettingsRegion* region = regions.take(id);
        if (region) {
            auto own = regionsByPosition.find(region->regionpos);
            if (own != regionsByPosition.end() && own.value() == region)
                regionsByPosition.erase(own);
        }
        delete region;
    }
    if (!change->deletedRegions.isEmpty())
        reorderRegions(true);
    if (!change->regions.isEmpty()) {
        bool positionsChanged = false;
        for (SettingsRegion* changeRegion : change->regions) {
            if (!changeRegion)
                continue;
            SettingsRegion* existing = regions.value(changeRegion->regionid, nullptr);
            // A region with the same id and type is updated in place, so pointers to it stay good.
            // One of another type is replaced by a copy, and an unknown id is added as a new
            // region.
            if (existing && existing->type() == changeRegion->type()) {
                const int oldPos = existing->regionpos;
                existing->update(*changeRegion);
                existing->setInvertsAlpha(invert);
                if (oldPos != changeRegion->regionpos)
                    positionsChanged = true;
            } else if (existing) {
                // If no copy can be made, the existing region stays untouched.
                SettingsRegion* copy = changeRegion->duplicate();
                if (!copy)
                    continue;
                copy->setInvertsAlpha(invert);
                // The new one takes the old one's place in both indexes and in the stacking order.
                copy->regionid = existing->regionid;
                copy->regionpos = existing->regionpos;
                // The insert overwrites the old pointer under this id, and the loop below does the
                // same in the position index. Only then is the old region referenced by neither
                // index and free to be deleted.
                regions.insert(copy->regionid, copy);
                for (auto it = regionsByPosition.begin(); it != regionsByPosition.end(); ++it)
                    if (it.value() == existing)
                        it.value() = copy;
                delete existing;
                reorderRegions(true);
            } else {
                SettingsRegion* copy = changeRegion->duplicate();
                if (!copy)
                    continue;
                copy->setInvertsAlpha(invert);
                regions.insert(copy->regionid, copy);
                shiftUpFrom<SettingsRegion>(regionsByPosition, changeRegion->regionpos, &SettingsRegion::regionpos,
                                           true);
                reorderRegions(false);
            }
        }
        if (positionsChanged)
            reorderRegions(false);
    }
    // An empty name in the change means that the name is not changed, so a change cannot clear
    // one.
    if (!change->name.isEmpty())
        name = change->name;
    // In a change, -1 leaves the current region alone and -2 clears it, which the layer itself
    // stores as -1. Any other value is taken over as it is.
    if (change->currentRegion == -2)
        currentRegion = -1;
    else if (change->currentRegion != -1)
        currentRegion = change->currentRegion;
    // Unlike the name or the position, this has no value for "unchanged". Each layer of a change
    // must carry the state the layer is to have, even if it touches only options; diff() and
    // inverse() both set it.
    m_enabled = change->m_enabled;
    return true;
}

// Fills these settings, which should start out empty, with the change that leads from `from` to
// `to`. Layers only in `from` are listed as deleted, layers only in `to` are copied whole. With
// either one null nothing is filled in, and the result is still true.
bool Settings::diff(Settings* from, Settings* to)
{
    if (!from || !to)
        return true;
    curLayer = to->curLayer;
    for (int id : from->layers.keys())
        if (!to->layers.contains(id))
            delLayers.append(id);
    for (SettingsLayer* toLayer : to->layers) {
        SettingsLayer* fromLayer = from->layers.value(toLayer->layerId, nullptr);
        if (!fromLayer) {
            addLayer(new SettingsLayer(toLayer));
            continue;
        }
        SettingsLayer* layer = new SettingsLayer();
        if (toLayer->options) {
            const OptionTable* table = toLayer->options->constTable();
            for (int i = 0; i < table->count(); ++i) {
                const OptionDefinition* d = table->definition(i);
                // An option that `to` holds is carried even when its value is the same in both.
                // One held only by `from` is listed as removed, and one held by neither is left
                // out.
                if (toLayer->options->contains(d->id, d->owner)) {
                    if (!layer->options)
                        layer->options = new OptionList(true);
                    layer->options->copyOption(toLayer->options, d->id, d->owner);
                } else if (fromLayer->options && fromLayer->options->contains(d->id, d->owner)) {
                    if (!layer->removedOptions)
                        layer->removedOptions = new OptionList(true);
                    layer->removedOptions->add(d->id, d->owner);
                }
            }
        }
        for (SettingsRegion* region : toLayer->regions)
            if (SettingsRegion* copy = region ? region->duplicate() : nullptr)
                layer->addRegion(copy);
        // Regions are replaced, not compared: with regions 1 and 2 before and 2 and 3 after, the
        // change deletes 1 and 2 and brings copies of 2 and 3. This relies on
        // SettingsLayer::update() deleting first.
        layer->deletedRegions = fromLayer->regions.keys();
        layer->layerId = toLayer->layerId;
        layer->layerPos = toLayer->layerPos;
        layer->name = toLayer->name;
        layer->setEnabled(toLayer->enabled());
        addLayer(layer);
    }
    return true;
}

// Fills these settings with the change that takes `change` back. `base` must be the settings
// before the change was applied, because every restored value is read from it.
bool Settings::inverse(Settings* base, Settings* change)
{
    if (!base || !change)
        return true;
    curLayer = base->curLayer;
    // A layer the base does not know is one the change adds, so reverting deletes it. The loop
    // over the changed layers below skips it for that reason.
    for (int id : change->layers.keys())
        if (!base->layers.contains(id))
            delLayers.append(id);
    // A layer the change deletes comes back as a whole copy; an id the base never held needs no
    // revert.
    for (int id : change->delLayers)
        if (SettingsLayer* baseLayer = base->layers.value(id, nullptr))
            addLayer(new SettingsLayer(baseLayer));
    for (SettingsLayer* changeLayer : change->layers) {
        SettingsLayer* baseLayer = base->layers.value(changeLayer->layerId, nullptr);
        if (!baseLayer)
            continue;
        SettingsLayer* layer = new SettingsLayer();
        // May be called only for an option that the base layer holds, since it copies from the
        // base's list without checking. Both places that use it test this first.
        auto restore = [&](const OptionDefinition* d) {
            if (!layer->options)
                layer->options = new OptionList(true);
            layer->options->copyOption(baseLayer->options, d->id, d->owner);
        };
        if (changeLayer->options) {
            const OptionTable* table = changeLayer->options->constTable();
            for (int i = 0; i < table->count(); ++i) {
                const OptionDefinition* d = table->definition(i);
                if (!changeLayer->options->contains(d->id, d->owner))
                    continue;
                // If the change sets A to 5 and B to 1 over a base with A at 2 and no B, the
                // revert sets A to 2 and lists B as removed.
                if (baseLayer->options && baseLayer->options->contains(d->id, d->owner)) {
                    restore(d);
                } else {
                    if (!layer->removedOptions)
                        layer->removedOptions = new OptionList(true);
                    layer->removedOptions->add(d->id, d->owner);
                }
            }
        }
        // A removed option comes back only where the base held it: an option the base lacked
        // must stay absent after the revert.
        if (changeLayer->removedOptions && baseLayer->options) {
            const OptionTable* table = changeLayer->removedOptions->constTable();
            for (int i = 0; i < table->count(); ++i) {
                const OptionDefinition* d = table->definition(i);
                if (changeLayer->removedOptions->contains(d->id, d->owner)
                    && baseLayer->options->contains(d->id, d->owner))
                    restore(d);
            }
        }
        for (SettingsRegion* region : changeLayer->regions) {
            if (!region)
                continue;
            SettingsRegion* baseRegion = baseLayer->regions.value(region->regionid, nullptr);
            // A region the base held comes back as it was there, and one it lacked is deleted by
            // the revert. If the base's region cannot be copied, the revert leaves that region
            // out.
            if (SettingsRegion* copy = baseRegion ? baseRegion->duplicate() : nullptr)
                layer->regions.insert(region->regionid, copy);
            else if (!baseRegion)
                layer->deletedRegions.append(region->regionid);
        }
        // A change made by diff() can name a region both as deleted and as carried. The loop above
        // has then already put back the base's copy, so the second one is freed here.
        for (int id : changeLayer->deletedRegions) {
            SettingsRegion* baseRegion = baseLayer->regions.value(id, nullptr);
            SettingsRegion* copy = baseRegion ? baseRegion->duplicate() : nullptr;
            if (copy && !layer->regions.contains(id))
                layer->regions.insert(id, copy);
            else
                delete copy;
        }
        // The regions above went straight into the map by id, so the position index still has to
        // be brought in line.
        layer->reorderRegions(false);
        layer->layerId = changeLayer->layerId;
        // Position, name and enabled state are those of the base, even where the change did not
        // touch them.
        layer->layerPos = baseLayer->layerPos;
        layer->name = baseLayer->name;
        layer->setEnabled(baseLayer->enabled());
        addLayer(layer);
    }
    // geometryChanged is not carried over here; the history record sets it on its undo side
    // itself.
    if (change->allChanged)
        allChanged = true;
    return true;
}

// Tells whether two changes touch the same things, which lets the history merge them into one
// step. The deleted layers must be the same ids in the same order, and the current layer plays no
// part.
bool Settings::similar(Settings* other)
{
    if (!other)
        return false;
    if (layers.size() != other->layers.size() || delLayers != other->delLayers)
        return false;
    // Both maps have the same size by now, so the two iterators reach their ends together.
    auto mine = layers.begin();
    auto theirs = other->layers.begin();
    for (; mine != layers.end(); ++mine, ++theirs)
        if (!mine.value()->similar(theirs.value()))
            return false;
    return true;
}

bool SettingsLayer::similar(SettingsLayer* other)
{
    if (!other)
        return false;
    // Regions are compared by their number alone; the layer's name, position and current region
    // are not looked at.
    return regions.size() == other->regions.size() && sameOptionSet(options, other->options)
        && sameOptionSet(removedOptions, other->removedOptions) && m_enabled == other->m_enabled;
}
