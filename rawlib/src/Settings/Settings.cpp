// Construction, copying and the layer edits of a version's settings.
#include "Settings/Settings.h"

#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Plugins/PluginImageSettingsImpl.h"
#include "Settings/SettingsLayer.h"

#include <climits>

// The returned list is shared, so callers copy out of it and must not delete it. The answer can
// change over time: once the globals hold a default list, that one is returned instead of the
// fallback.
OptionList* settingsDefaultOptions()
{
    if (globals && globals->defaultOptions)
        return globals->defaultOptions;
    // Before the library's globals exist (tools, tests), the same list built the same way.
    static OptionList* fallback = [] {
        OptionList::buildFactoryDefaults();
        OptionList* list = new OptionList(false);
        list->clearMetaData();
        return list;
    }();
    return fallback;
}

Settings::Settings(bool withMainLayer) : m_proxy(new PluginImageSettingsImpl(this))
{
    if (!withMainLayer)
        return;
    // Id and position are set before addLayer because it files the layer under both values.
    SettingsLayer* main = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
    main->layerId = kMainLayerId;
    main->layerPos = 0;
    addLayer(main);
    curLayer = kMainLayerId;
}

// Deep copy: each layer is cloned, while the delegated constructor gives the new object its own
// proxy. A null source leaves a settings object without layers.
Settings::Settings(const Settings* other) : Settings(false)
{
    if (!other)
        return;
    curLayer = other->curLayer;
    geometryChanged = other->geometryChanged;
    allChanged = other->allChanged;
    delLayers = other->delLayers;
    for (SettingsLayer* source : other->layers) {
        SettingsLayer* copy = new SettingsLayer(source);
        const int id = layers.contains(copy->layerId) ? nextLayerID() : copy->layerId;
        layers.insert(id, copy);
        int pos = copy->layerPos;
        // The position map holds one layer per key, so a clash would push an earlier layer out.
        // The copy goes past the top instead: with 0 and 1 filled, a second 1 is entered at 2.
        if (layersByPosition.contains(pos))
            pos = layersByPosition.isEmpty() ? 0 : layersByPosition.lastKey() + 1;
        layersByPosition.insert(pos, copy);
    }
}

Settings::Settings(const Settings& other) : Settings(&other) {}

Settings& Settings::operator=(const Settings& other)
{
    // Self-assignment has to stop here, since destroyLayers would delete the very layers about to
    // be copied.
    if (&other == this)
        return *this;
    destroyLayers();
    copyLayersFrom(other);
    delLayers = other.delLayers;
    allChanged = other.allChanged;
    curLayer = other.curLayer;
    return *this;
}

Settings::~Settings()
{
    destroyLayers();
    delete m_proxy;
}

// Both maps point at the same objects, so deletion runs over the id map only and the position map
// is just emptied.
void Settings::destroyLayers()
{
    qDeleteAll(layers);
    layers.clear();
    layersByPosition.clear();
}

void Settings::copyLayersFrom(const Settings& other)
{
    for (SettingsLayer* source : other.layers)
        addLayer(new SettingsLayer(source));
}

// Takes ownership of the layer. A layerPos of -1 asks for the place above the highest one in use,
// or 0 when there is none.
void Settings::addLayer(SettingsLayer* layer)
{
    if (!layer)
        return;
    // A layer stored under the same id is dropped for good, its position entry with it, so that
    // nothing points at it once it is gone.
    SettingsLayer* replaced = layers.value(layer->layerId, nullptr);
    // Adding a pointer that is already stored must not delete it, hence the second test.
    if (replaced && replaced != layer) {
        for (auto it = layersByPosition.begin(); it != layersByPosition.end();) {
            if (it.value() == replaced)
                it = layersByPosition.erase(it);
            else
                ++it;
        }
        delete replaced;
    }
    layers.insert(layer->layerId, layer);
    if (layer->layerPos == -1)
        layer->layerPos = layersByPosition.isEmpty() ? 0 : layersByPosition.lastKey() + 1;
    layersByPosition.insert(layer->layerPos, layer);
}

SettingsLayer* Settings::layerByID(int id) const
{
    SettingsLayer* layer = layers.value(id, nullptr);
    // An id of -1 falls back to the main layer; other unknown ids give null.
    if (!layer && id == -1)
        layer = layers.value(kMainLayerId, nullptr);
    return layer;
}

bool Settings::removeLayer(int id)
{
    if (id >= 0)
        layers.remove(id);
    if (!layers.contains(curLayer)) {
        if (layers.isEmpty()) {
            curLayer = -1;
        } else {
            // The selection moves to the next higher id, not the next position. With ids 1, 2 and
            // 5, losing a current 2 selects 5; losing a current 5 gives -1.
            auto next = layers.upperBound(curLayer);
            curLayer = next == layers.end() ? -1 : next.key();
        }
    }
    return true;
}

// Hands the layer to the caller, who then owns it, or returns null for an unknown id. The
// remaining layers are renumbered either way.
SettingsLayer* Settings::takeLayerByID(int id)
{
    SettingsLayer* taken = nullptr;
    if (id >= 0 && layers.contains(id)) {
        taken = layers.take(id);
        auto above = layersByPosition.upperBound(taken->layerPos);
        curLayer = above == layersByPosition.end() ? -1 : above.value()->layerId;
        // The entry must go before reorderLayers, which would otherwise spend a position number on
        // the departed layer.
        auto own = layersByPosition.find(taken->layerPos);
        if (own != layersByPosition.end() && own.value() == taken)
            layersByPosition.erase(own);
    }
    reorderLayers(true);
    return taken;
}

void Settings::reorderLayers(bool renumber)
{
    // Numbering follows the old position map, so it has to run before that map is cleared.
    // Positions 0, 2, 5 become 0, 1, 2.
    if (renumber) {
        int pos = 0;
        for (SettingsLayer* layer : layersByPosition)
            layer->layerPos = pos++;
    }
    layersByPosition.clear();
    for (SettingsLayer* layer : layers)
        layersByPosition.insert(layer->layerPos, layer);
    if (!layers.contains(curLayer))
        curLayer = 0;
}

void Settings::moveLayer(int from, int to)
{
    if (!layersByPosition.contains(from))
        return;
    QList<SettingsLayer*> order = layersByPosition.values();
    // From here on, the position serves as a list index, which matches only while positions run
    // from 0 without gaps.
    if (from < 0 || from >= order.size())
        return;
    // An out-of-range target means the top: moving 0 to -1 in A, B, C gives B, C, A.
    if (to < 0 || to >= order.size())
        to = order.size() - 1;
    order.move(from, to);
    layersByPosition.clear();
    for (int i = 0; i < order.size(); ++i) {
        order[i]->layerPos = i;
        layersByPosition.insert(i, order[i]);
    }
}

int Settings::nextLayerID() const
{
    if (layers.isEmpty())
        return 1;
    const int largest = layers.lastKey();
    // Adding one to INT_MAX would overflow, so in that case the lowest free id from 1 upwards is
    // used.
    if (largest != INT_MAX)
        return largest + 1;
    int id = 1;
    while (layers.contains(id))
        ++id;
    return id;
}

void Settings::mergeWithDefaults()
{
    SettingsLayer* main = layerByID(kMainLayerId);
    OptionList* defaults = settingsDefaultOptions();
    if (!main || !main->options || !defaults)
        return;
    const OptionTable* table = defaults->constTable();
    for (int i = 0; i < table->count(); ++i) {
        const OptionDefinition* d = table->definition(i);
        // Camera- and lens-dependent options come from the image, never from defaults.
        if (d->flags & OptionTable::NoDefaultsMerge)
            continue;
        // Only options the main layer lacks are filled in; values already present stay untouched.
        if (!main->options->contains(d->id, d->owner) && defaults->contains(d->id, d->owner))
            main->options->copyOption(defaults, d->id, d->owner);
    }
}

void Settings::addDefaultMainLayer()
{
    OptionList* options = new OptionList(true);
    *options = *settingsDefaultOptions();
    SettingsLayer* main = new SettingsLayer(options, QMap<int, SettingsRegion*>());
    main->layerId = kMainLayerId;
    main->layerPos = 0;
    // An existing main layer is deleted and replaced by this call, so pointers to it become
    // invalid.
    addLayer(main);
    curLayer = kMainLayerId;
    options->clearMetaData();
}
