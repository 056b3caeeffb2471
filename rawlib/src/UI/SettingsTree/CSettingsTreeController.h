#pragma once
// The settings selection tree: which options of a version's settings, and which of its layers,
// go into new settings (copies, copy sets, presets, default settings). The default selection
// is what differs from reference settings: the camera's defaults, else the global defaults.

#include "Asset/AssetRequestor.h"
#include "UI/SettingsTree/CSettingsItem.h"
#include "Commands/CopySetData.h"
#include "Catalogue/DbID.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QObject>
#include <QString>

class CBaseSettingsWidget;
class QAbstractItemModel;
class Settings;
class SettingsAsset;
class VersionAsset;

// The limit on the default selection: one option group (a null name: none), optionally with
// every option of it selected.
struct SettingsTreeOptionGroup {
    QString name;
    bool allOptions = false;
};

class CSettingsTreeController : public QObject, public AssetRequestor
{
    Q_OBJECT
public:
    // Installs a limit for its lifetime and puts the previous one back.
    class DefaultEnabledOptionGroupLimiter
    {
    public:
        DefaultEnabledOptionGroupLimiter(CSettingsTreeController& controller, const SettingsTreeOptionGroup& group);
        ~DefaultEnabledOptionGroupLimiter();

    private:
        CSettingsTreeController& m_controller;
        SettingsTreeOptionGroup m_previous;
    };

    explicit CSettingsTreeController(CBaseSettingsWidget* view = nullptr);
    ~CSettingsTreeController() override;

    virtual CSettingsItem* getRootItem();
    virtual void setItemEnabled(CSettingsItem* item, Qt::CheckState state);
    virtual QList<QString> layerNames();
    virtual int currentLayer() const { return m_currentLayer; }
    virtual void addView(CBaseSettingsWidget* view);
    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* settings, bool preliminary) override;
    virtual bool setImportSettings(Settings* settings);

    bool callSettingsChanged();
    void createSettingsMaps(Settings* settings);
    void createSettingsItems();

    void setupLayerPosCheckStateMap();
    QMap<int, Qt::CheckState>& layerPosToCheckStateMap() { return m_layerStates; }
    void layerPosToCheckStateMap(const QMap<int, Qt::CheckState>& states) { m_layerStates = states; }
    void copySetSelectedLayer(CopySetData::CopyLayers mode);
    CopySetData::CopyLayers copySetSelectedLayer();

    // New settings from the selection; owned by the caller.
    Settings* copyEnabledSettings();
    void copyAllLayers(Settings* target);
    void copyEnabledLayers(Settings* target);
    void copyEnabledLayers(CopySetData::CopyLayers mode, Settings* target);

    SettingsTreeOptionGroup limitDefaultEnabledToOptionGroup(const SettingsTreeOptionGroup& group);
    // The stored settings of a settings id; owned by the caller.
    Settings* getImportSettings(DbID& id);
    void printSettingsMaps();

    void setTreeModel(QAbstractItemModel* model) { m_treeModel = model; }
    Settings* watchedSettings() const { return m_watched; }
    Settings* referenceSettings() const { return m_reference; }
    const QList<QMultiMap<QString, CSettingsInfo>>& settingsMaps() const { return m_maps; }

    bool readOnly = false;
    bool singleColumn = false;
    bool hideUnselectedValues = false;
    bool copySetMode = false;

Q_SIGNALS:
    void layerIndexChanged(int index);

public Q_SLOTS:
    virtual void setVersion(const AssetPtr<VersionAsset>& version, Settings* settings = nullptr);
    void setCurrentLayer(int position);
    void enableAll();
    void enableAllButRotation();
    void enableForCopyAllSettings();
    void enableForSpecificSettings(Settings* settings);
    void enableNone();
    void resetEnabled();

private:
    void tellViews(CSettingsItem* from, CSettingsItem* to);
    CSettingsItem* groupItem(const QString& name) const;

    int m_currentLayer = -1;
    AssetPtr<VersionAsset> m_version;
    Settings* m_watched = nullptr;
    Settings* m_reference = nullptr;
    QList<CBaseSettingsWidget*> m_views;
    QList<QMultiMap<QString, CSettingsInfo>> m_maps;
    QList<CSettingsItem*> m_roots;
    QMap<int, Qt::CheckState> m_layerStates;
    QAbstractItemModel* m_treeModel = nullptr;
    SettingsTreeOptionGroup m_limit;
};
