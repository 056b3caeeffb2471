#pragma once
// Filters a plug-in adds to the processing pipe: once per tile, or once per tile and settings
// layer. Part of the plug-in kit: the order of the virtual operations is fixed.

#include "Plugins/kit/PluginViews_0.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QTransform>

class PluginFilter_0
{
public:
    virtual ~PluginFilter_0() {}
    // The step name, unique in the pipe.
    virtual QString name() const = 0;
    virtual bool needsToRun(const PluginImageSettings_0& options, const PluginPipeSettings_0& pipe) const = 0;
    virtual bool isSlow(const PluginImageSettings_0& options, const PluginPipeSettings_0& pipe) const = 0;
    virtual bool isLargeRadius(const PluginImageSettings_0& options, const PluginPipeSettings_0& pipe) const = 0;
    virtual bool isPixelSource(const PluginImageSettings_0& options, const PluginPipeSettings_0& pipe) const = 0;
    virtual QTransform transform(const PluginImageSettings_0& options, const PluginPipeSettings_0& pipe,
                                 const QSize& size) const = 0;
    virtual QSize size(const PluginImageSettings_0& options, const PluginPipeSettings_0& pipe,
                       const QSize& size) const = 0;
    virtual QList<PluginDependency*> prerequisites(const PluginImageSettings_0& options,
                                                   const PluginPipeSettings_0& pipe, PluginTile_0& tile) const = 0;
    virtual bool run(const PluginImageSettings_0& options, const PluginPipeSettings_0& pipe,
                     PluginTile_0& tile) const = 0;
};

class PluginLayerFilter_0
{
public:
    virtual ~PluginLayerFilter_0() {}
    virtual QString name() const = 0;
    virtual bool needsToRun(const PluginImageSettings_0& options, const PluginPipeSettings_0& pipe,
                            const PluginOptionList_0& layerOptions) const = 0;
    virtual bool isSlow(const PluginImageSettings_0& options, const PluginPipeSettings_0& pipe) const = 0;
    virtual bool isLargeRadius(const PluginImageSettings_0& options, const PluginPipeSettings_0& pipe) const = 0;
    virtual QList<PluginDependency*> prerequisites(const PluginImageSettings_0& options,
                                                   const PluginPipeSettings_0& pipe, PluginTile_0& tile) const = 0;
    // Holds its place in the table; the library never calls it.
    virtual void reserved() {}
    // layer: the layer's position.
    virtual bool run(const PluginImageSettings_0& options, const PluginPipeSettings_0& pipe, PluginTile_0& tile,
                     const PluginOptionList_0& layerOptions, int layer) const = 0;
};
