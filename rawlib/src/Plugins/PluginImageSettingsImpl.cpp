#include "PluginImageSettingsImpl.h"

#include "Settings.h"
#include "SettingsLayer.h"

int PluginImageSettingsImpl::count() const
{
    return m_settings ? m_settings->layers.size() : 0;
}

int PluginImageSettingsImpl::currentLayer() const
{
    if (!m_settings)
        return -1;
    const SettingsLayer* layer = m_settings->layers.value(m_settings->curLayer, nullptr);
    return layer ? layer->layerPos : -1;
}
