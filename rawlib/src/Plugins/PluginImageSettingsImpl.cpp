/*
 * Translates between the layer positions that plug-ins use and the layer ids by which Settings
 * keeps its layers, and reads the settings afresh on each call.
 */
#include "Plugins/PluginImageSettingsImpl.h"

#include "Options/OptionList.h"
#include "Plugins/PluginOptionListImpl.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"

int PluginImageSettingsImpl::count() const
{
    return m_settings ? m_settings->layers.size() : 0;
}

PluginOptionList_0* PluginImageSettingsImpl::options(int layer) const
{
    if (!m_settings)
        return nullptr;
    const SettingsLayer* found = m_settings->layersByPosition.value(layer, nullptr);
    if (!found) {
        // Falls back to comparing each layer's own layerPos when the position index has no entry.
        for (const SettingsLayer* l : m_settings->layers)
            if (l && l->layerPos == layer)
                found = l;
    }
    return found && found->options ? found->options->proxy() : nullptr;
}

int PluginImageSettingsImpl::currentLayer() const
{
    if (!m_settings)
        return -1;
    // curLayer is an id: if it is 7 and that layer stands at position 2, the result is 2.
    const SettingsLayer* layer = m_settings->layers.value(m_settings->curLayer, nullptr);
    return layer ? layer->layerPos : -1;
}
