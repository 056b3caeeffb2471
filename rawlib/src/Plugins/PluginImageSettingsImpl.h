#pragma once
// The plug-in view of one image's development settings: its layers, their option lists and the
// current layer's position. Each Settings makes its own and deletes it with itself.

#include "Plugins/kit/PluginViews_0.h"

class Settings;

class PluginImageSettingsImpl : public PluginImageSettings_0
{
public:
    explicit PluginImageSettingsImpl(const Settings* settings) : m_settings(settings) {}

    int count() const override;
    // Null when no layer stands at that position or it has no options.
    PluginOptionList_0* options(int layer) const override;
    // Position of the current layer, -1 when there is none.
    int currentLayer() const override;

    const Settings* settings() const { return m_settings; }

private:
    const Settings* m_settings;
};
