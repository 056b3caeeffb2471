/*
 * Changes the layers of several versions through one helper, withSettings(), which locks a
 * version's settings, runs the change and then emits the signal unlocked. Undo depends on what
 * redo stored: a map from version to layer id for added layers, and lists in the order of the
 * versions for removed layers and previous selections. A version without an asset ends the run
 * with false; one whose wait fails is passed over.
 */
#include "Commands/SettingsLayerCommands.h"

#include "Asset/AssetManager.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"

#include <functional>

namespace {
// NoAsset: the asset manager returned nothing for the version. Passed: waiting for it failed and
// neither callback ran. Done: both callbacks ran, though the change may have been given null.
enum class Reach { NoAsset, Passed, Done };

// Waits for the version and its settings; runs `change` on the settings while their data lock is
// held (null when they cannot be had), then `after` with the lock released.
Reach withSettings(const DbID& id, const std::function<void(Settings*)>& change, const std::function<void()>& after)
{
    AssetPtr<VersionAsset> version(AssetManager::instance()->getAsset(id, "", false));
    if (version.isNull())
        return Reach::NoAsset;
    AutoUser user;
    if (version->waitBlock(user) != 0)
        return Reach::Passed;
    AssetPtr<SettingsAsset> settings = version->settingsAsset();
    {
        // The locker's scope ends before after() runs, so a signal receiver can take the same
        // settings lock.
        BMutexLocker locker;
        const bool reached = !settings.isNull() && settings->waitBlock(user, &locker) == 0;
        change(reached ? &settings->settings : nullptr);
    }
    after();
    return Reach::Done;
}
} // namespace

AddSettingsLayer::~AddSettingsLayer() = default;

bool AddSettingsLayer::redo()
{
    for (const DbID& v : qAsConst(versions)) {
        int signalled = 0;
        const Reach r = withSettings(
            v,
            [&](Settings* s) {
                if (!s)
                    return;
                auto* layer = new SettingsLayer(new OptionList(false), QMap<int, SettingsRegion*>());
                layer->layerId = s->nextLayerID();
                // A new layer goes behind the highest position: keys 0, 1 and 3 give 4, an empty
                // map gives 0.
                layer->layerPos = s->layersByPosition.isEmpty() ? 0 : s->layersByPosition.lastKey() + 1;
                s->addLayer(layer);
                m_added.insert(v, layer->layerId);
                signalled = s->layers.size() - 1;
            },
            [&] { emit layerAdded(v, signalled); });
        if (r == Reach::NoAsset)
            return false;
    }
    return true;
}

bool AddSettingsLayer::undo()
{
    for (const DbID& v : qAsConst(versions)) {
        int signalled = -1;
        const Reach r = withSettings(
            v,
            [&](Settings* s) {
                if (!s)
                    return;
                // Counted before the removal, so the signal carries the same index as in redo:
                // with three layers both give 2.
                const int n = s->layers.size();
                if (m_added.contains(v))
                    delete s->takeLayerByID(m_added.take(v));
                s->removeLayer(-1);
                signalled = n - 1;
            },
            [&] { emit layerRemoved(v, signalled); });
        if (r == Reach::NoAsset)
            return false;
    }
    return true;
}

// The command owns the layers it has taken out until undo hands them back to a version's settings.
// The lists may hold null entries, which qDeleteAll accepts.
RemoveSettingsLayer::~RemoveSettingsLayer()
{
    qDeleteAll(removedLayers);
    qDeleteAll(m_unplaced);
}

bool RemoveSettingsLayer::redo()
{
    for (const DbID& v : qAsConst(versions)) {
        int current = -1;
        SettingsLayer* taken = nullptr;
        const Reach r = withSettings(
            v,
            [&](Settings* s) {
                if (!s)
                    return;
                current = s->curLayer;
                if (current != Settings::kMainLayerId)
                    taken = s->takeLayerByID(current);
                s->removeLayer(-1);
            },
            [&] { emit layerRemoved(v, current - 1); });
        if (r == Reach::NoAsset)
            return false;
        // Appended even when null, which happens when the main layer was current or the settings
        // could not be had. For versions A, B, C with B on its main layer the list is a, null, c,
        // and undo stays aligned.
        removedLayers.append(taken);
    }
    return true;
}

bool RemoveSettingsLayer::undo()
{
    for (const DbID& v : qAsConst(versions)) {
        int current = -1;
        bool reached = false;
        bool placed = false;
        bool taken = false;
        SettingsLayer* layer = nullptr;
        // Every version redo reached has its entry, so each one takes its own, even when its
        // settings cannot be had now; otherwise the later versions would get the wrong layers.
        auto takeEntry = [&] {
            if (!taken && !removedLayers.isEmpty())
                layer = removedLayers.takeFirst();
            taken = true;
        };
        const Reach r = withSettings(
            v,
            [&](Settings* s) {
                takeEntry();
                if (!s)
                    return;
                reached = true;
                if (layer) {
                    s->addLayer(layer);
                    // The settings hold the layer now; a pointer left here would also land in
                    // m_unplaced and be freed twice.
                    layer = nullptr;
                    placed = true;
                    current = s->curLayer;
                }
            },
            [&] {
                // Nothing was taken for this version (main layer current): nothing comes back.
                if (!reached || placed)
                    emit layerAdded(v, current);
            });
        if (r == Reach::NoAsset)
            return false;
        // Covers a passed version, whose change callback did not run. After a normal run the taken
        // flag makes this call do nothing.
        takeEntry();
        if (layer)
            m_unplaced.append(layer);
    }
    return true;
}

bool SelectSettingsLayer::redo()
{
    for (const DbID& v : qAsConst(versions)) {
        int previous = 0;
        const Reach r = withSettings(
            v,
            [&](Settings* s) {
                if (!s)
                    return;
                previous = s->curLayer;
                s->curLayer = targetLayer;
            },
            [&] { emit layerSelected(v, targetLayer); });
        if (r == Reach::NoAsset)
            return false;
        // A version whose settings were not reached gets the entry 0, which keeps the list in step
        // with versions.
        previousLayers.append(previous);
    }
    return true;
}

// Entries are taken from the front, so a complete undo empties the list and the next redo fills it
// afresh.
bool SelectSettingsLayer::undo()
{
    for (const DbID& v : qAsConst(versions)) {
        int id = 0;
        bool taken = false;
        int entry = 0;
        // As with removed layers, each version redo reached takes its own entry.
        auto takeEntry = [&] {
            if (!taken && !previousLayers.isEmpty())
                entry = previousLayers.takeFirst();
            taken = true;
        };
        const Reach r = withSettings(
            v,
            [&](Settings* s) {
                takeEntry();
                if (!s)
                    return;
                id = entry;
                s->curLayer = id;
            },
            [&] { emit layerSelected(v, id); });
        if (r == Reach::NoAsset)
            return false;
        takeEntry();
    }
    return true;
}
