#pragma once
// The one object through which a plug-in talks to the raw library, and the interface every
// plug-in library implements (its factory "d5plugin" returns a new Plugin_0). Part of the
// plug-in kit: the order of the virtual operations is fixed. Plug-ins connect to the hub's
// signals by name, through the library's meta-object.

#include "Plugins/kit/PluginData_0.h"
#include "Plugins/kit/PluginFilter_0.h"
#include "Plugins/kit/PluginViews_0.h"

#include <QList>
#include <QObject>
#include <QString>

class QWidget;

class PluginHub_0 : public QObject
{
public:
    enum Placement { Prepend = 0, Append = 1, Before = 2, After = 3 };

    virtual bool addFilter(PluginFilter_0* filter, Placement placement, const QString& step) = 0;
    virtual bool addFilter(PluginLayerFilter_0* filter, Placement placement, const QString& step) = 0;
    virtual int step(const PluginFilter_0* filter) = 0;
    virtual int step(const PluginLayerFilter_0* filter) = 0;
    virtual int step(const QString& name) = 0;
    virtual bool addBoolOption(int id, const QString& name, const QString& displayName, const QString& description,
                               const QString& filterName, bool defaultValue, bool zeroValue, int attributes) = 0;
    virtual bool addIntOption(int id, const QString& name, const QString& displayName, const QString& description,
                              const QString& filterName, int defaultValue, int zeroValue, int attributes) = 0;
    virtual bool addStringOption(int id, const QString& name, const QString& displayName,
                                 const QString& description, const QString& filterName,
                                 const QString& defaultValue, const QString& zeroValue, int attributes) = 0;
    virtual bool addDoubleOption(int id, const QString& name, const QString& displayName,
                                 const QString& description, const QString& filterName, double defaultValue,
                                 double zeroValue, int attributes) = 0;
    // Opens a settings change of the hot version; null when none can be opened.
    virtual PluginOptionList_0* beginSettingsChange(const QString& name) = 0;
    // Applies the open change as one undoable step.
    virtual void endSettingChange() = 0;
    // Asks for plug-in data ("<plug-in>:<data>") of the hot version; pluginDataComplete follows.
    virtual bool startPluginData(const QString& name) = 0;
    virtual int optionIdForName(const QString& optionName, int owner) = 0;
    virtual int exifIdForName(const QString& optionName) = 0;

    // Signals, implemented by the library's hub.
    virtual void hotnessChanged(const PluginImageSettings& options) = 0;
    virtual void hotnessCleared() = 0;
    virtual void settingsChanged(const PluginImageSettings& options, const PluginImageSettings& changed,
                                 int currentLayer) = 0;
    virtual void controlChanged(const QString& optionName, int groupId, int layer, const PluginImageSettings& options,
                                const PluginOptionList& current, PluginOptionList& changes) = 0;
    virtual void pluginDataComplete(const QString& dataName, const PluginData* data) = 0;
    virtual void pluginDataInvalid(const QString& dataName) = 0;
};

class Plugin_0
{
public:
    virtual ~Plugin_0() {}
    // The interface version the plug-in was built for.
    virtual int version() { return 3; }
    // Plug-ins are initialised in ascending priority.
    virtual int priority() = 0;
    virtual QString name() = 0;
    virtual QString group() = 0;
    virtual bool init(PluginHub_0* hub, int number, int groupId, const QString& bundlePath) = 0;
    virtual bool registerFilters() = 0;
    virtual bool registerOptions() = 0;
    virtual bool finish() = 0;
    virtual PluginDependency* createDependency(const QString& name) = 0;
    virtual void toolWidgetCreated(QWidget* widget) = 0;
    // User-interface files, relative to the bundle's "ui" folder.
    virtual QList<QString> toolFiles() = 0;
    virtual QList<QWidget*> toolWidgets() = 0;
};

// The factory every plug-in library exports.
extern "C" {
typedef Plugin_0* (*DorrinPluginFactory)();
}
