#pragma once
// The pipe's adapters for plug-in filters: each pipe call becomes a call of the plug-in's filter
// with the plug-in views of the settings, the pipe settings and the tile. The plug-in keeps its
// filter; the pipe owns the adapter.

#include "Pipe/LayerFilter.h"
#include "Pipe/PipeFilter.h"

class PluginFilter_0;
class PluginLayerFilter_0;

// What the plug-in's prerequisites become for the scheduler: tiles, then data wrappers, then the
// tiles' stacks once each.
QList<BaseAssetPtr> pluginPrerequisites(const QList<class PluginDependency*>& dependencies, StackTile& tile);

class PluginPipeFilter : public PipeFilter
{
public:
    explicit PluginPipeFilter(PluginFilter_0& filter) : m_filter(filter) {}

    QString name() const override;
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isSlow(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isLargeRadius(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isPixelSource(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    QSize size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    QTransform transform(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    // Waits for the prerequisites, then runs the plug-in over them; "Old tile list" (1032) when
    // the plug-in asked for a tile it had not named.
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

    PluginFilter_0& pluginFilter() const { return m_filter; }

private:
    PluginFilter_0& m_filter;
};

class PluginPipeLayerFilter : public LayerFilter
{
public:
    explicit PluginPipeLayerFilter(PluginLayerFilter_0& filter) : m_filter(filter) {}

    QString name() const override;
    bool isSlow(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isLargeRadius(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    bool needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe, SettingsLayer* layer) const override;
    void runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                  SettingsLayer* layer) const override;

    PluginLayerFilter_0& pluginFilter() const { return m_filter; }

private:
    PluginLayerFilter_0& m_filter;
};
