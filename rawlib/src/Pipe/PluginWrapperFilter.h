#pragma once
// Runs one pipe routine of an old-kind plug-in at its stage, per settings layer: the plug-in says
// which layers need it and gets one record per tile and layer.

#include "Pipe/LayerFilter.h"

class Plugin;
struct BPluginPipeData;

class PluginWrapperFilter : public LayerFilter
{
public:
    PluginWrapperFilter(Plugin* plugin, int stage);
    // "<plug-in name>:<stage>": the filter's key in the pipe.
    QString name() const override;
    bool needsMainLayerCopy() const override { return m_wantsMainLayerCopy; }
    bool needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe, SettingsLayer* layer) const override;
    void runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                  SettingsLayer* layer) const override;

    Plugin* plugin() const { return m_plugin; }
    int stage() const { return m_stage; }

private:
    Plugin* m_plugin; // not owned
    int m_stage;
    bool m_wantsMainLayerCopy = false;
};
