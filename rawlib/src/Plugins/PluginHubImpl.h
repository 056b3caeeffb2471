#pragma once
// The library's plug-in hub: the one object plug-ins talk to. It places their filters while the
// main pipe is built, declares their options while the option table is built, answers ids and
// steps, collects their tools, follows the hot version for their signals, applies their settings
// changes as undoable steps and hands them plug-in data.

#include "Asset/AssetRequestor.h"
#include "Plugins/kit/PluginHub_0.h"

#include <QList>
#include <QMap>
#include <QString>

class ImagePipeline;
class OptionList;
class PluginLibrary;
class SettingsLayer;
class VersionAsset;

class PluginHubImpl : public PluginHub_0, public AssetRequestor
{
    Q_OBJECT
    Q_PROPERTY(unsigned int dorrinMajorVersion READ dorrinMajorVersionProperty CONSTANT)
    Q_PROPERTY(unsigned int dorrinMinorVersion READ dorrinMinorVersionProperty CONSTANT)
    Q_PROPERTY(unsigned int dorrinSubVersion READ dorrinSubVersionProperty CONSTANT)
    Q_PROPERTY(QString dorrinRevision READ dorrinRevisionProperty CONSTANT)
    Q_PROPERTY(QString pluginStorageHome READ pluginStorageHomeProperty CONSTANT)
public:
    // The library's version text: major, minor, sub-version and build.
    static const char* const kVersionText;

    static PluginHubImpl* instance();
    // The hub when something made it already (loading a plug-in does), else null.
    static PluginHubImpl* existing();

    bool addFilter(PluginFilter_0* filter, Placement placement, const QString& step) override;
    bool addFilter(PluginLayerFilter_0* filter, Placement placement, const QString& step) override;
    int step(const PluginFilter_0* filter) override;
    int step(const PluginLayerFilter_0* filter) override;
    int step(const QString& name) override;
    bool addBoolOption(int id, const QString& name, const QString& displayName, const QString& description,
                       const QString& filterName, bool defaultValue, bool zeroValue, int attributes) override;
    bool addIntOption(int id, const QString& name, const QString& displayName, const QString& description,
                      const QString& filterName, int defaultValue, int zeroValue, int attributes) override;
    bool addStringOption(int id, const QString& name, const QString& displayName, const QString& description,
                         const QString& filterName, const QString& defaultValue, const QString& zeroValue,
                         int attributes) override;
    bool addDoubleOption(int id, const QString& name, const QString& displayName, const QString& description,
                         const QString& filterName, double defaultValue, double zeroValue, int attributes) override;
    PluginOptionList_0* beginSettingsChange(const QString& name) override;
    void endSettingChange() override;
    bool startPluginData(const QString& name) override;

    // The window in which plug-ins add filters: the main pipe sets itself while it is built.
    void setPipe(ImagePipeline* pipe) { m_pipe = pipe; }
    ImagePipeline* pipe() const { return m_pipe; }

    // Lets the loaded plug-ins declare their options (the option table calls it while it is built).
    void registerPluginOptions();
    void registerPluginOptions(PluginLibrary* library);

    QList<QWidget*> toolWidgets();
    QList<QString> toolFiles();
    QList<QWidget*> toolWidgets(const QString& identifier);
    QList<QString> toolFiles(const QString& identifier);
    // Tells the plug-in named by the widget's "DORRIN_PLUGIN_NAME" property that it was created.
    void settingWidgetCreated(QWidget* widget);

    // Called by the settings panels when a control changes an option of the settings being edited.
    void postControlChange(const QString& name, int groupId, const AssetPtr<SettingsAsset>& settings,
                           OptionList* changes);
    void settingsChanged(const AssetPtr<SettingsAsset>& settings, const AssetPtr<VersionAsset>& version,
                         Settings* changed, bool flag) override;

    unsigned int dorrinMajorVersionProperty() const;
    unsigned int dorrinMinorVersionProperty() const;
    unsigned int dorrinSubVersionProperty() const;
    QString dorrinRevisionProperty() const;
    QString pluginStorageHomeProperty() const;
    // The three numbers and the revision of a version text ("a.b.c.d-revision").
    static void parseVersion(const QString& text, unsigned int& major, unsigned int& minor, unsigned int& sub,
                             QString& revision);

    AssetPtr<VersionAsset> hotVersion() const { return m_hotVersion; }
    int currentGroupId() const { return m_currentGroupId; }

signals:
    void hotnessChanged(const PluginImageSettings& options) override;
    void hotnessCleared() override;
    void settingsChanged(const PluginImageSettings& options, const PluginImageSettings& changed,
                         int currentLayer) override;
    void controlChanged(const QString& optionName, int groupId, int layer, const PluginImageSettings& options,
                        const PluginOptionList& current, PluginOptionList& changes) override;
    void pluginDataComplete(const QString& dataName, const PluginData* data) override;
    void pluginDataInvalid(const QString& dataName) override;

public slots:
    void doHotnessChanged(const AssetPtr<VersionAsset>& hotness);
    int optionIdForName(const QString& optionName, int owner) override;
    int exifIdForName(const QString& optionName) override;
    QString filterNameForStep(int step);

private slots:
    void handlePluginDataCompeted(const QString& name);
    void handlePluginDataDeleted(const QList<QString>& names);

private:
    PluginHubImpl();
    void collectTools();
    template <class Adapter, class Filter>
    bool insert(Filter* filter, Placement placement, const QString& step);
    int stepOfName(const QString& name);

    ImagePipeline* m_pipe = nullptr;
    int m_currentGroupId = 0;
    AssetPtr<VersionAsset> m_hotVersion;
    QString m_changeName;
    SettingsLayer* m_pendingLayer = nullptr;
    bool m_toolsCollected = false;
    bool m_inSignal = false;
    QList<QWidget*> m_toolWidgetList;
    QList<QString> m_toolFileList;
    QMap<QString, QList<QWidget*>> m_toolWidgetsById;
    QMap<QString, QList<QString>> m_toolFilesById;
};
