#pragma once
// The layers and regions of the hot version, read from its settings asset and edited only through
// undoable change sets pushed on the command stack; refreshed by the settings' change notices.

#include "Asset/AssetRequestor.h"
#include "Regions/CloneRegion.h"
#include "Browser/SnooperHub.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class CRegionManagerView;
class RegionMimeData;
class Settings;
class SettingsAsset;
class SettingsLayer;
class SettingsRegion;
class VersionAsset;

class CRegionManager : public QObject, public AssetRequestor, public SettingsSnooper
{
    Q_OBJECT
public:
    static constexpr int kLayerLimit = 11;

    explicit CRegionManager(QObject* parent = nullptr);
    ~CRegionManager() override;

    // Queries
    SettingsLayer* getLayer(int position) const { return m_layers.value(position, nullptr); }
    int layerCount() const { return m_layers.size(); }
    SettingsRegion* getRegion(SettingsLayer* layer, int position) const;
    int regionCount(SettingsLayer* layer) const;
    int regionIndex(SettingsLayer* layer, SettingsRegion* region) const;
    SettingsLayer* layerForRegion(SettingsRegion* region) const;
    QString layerName(SettingsLayer* layer) const;
    QString regionName(SettingsRegion* region) const;
    bool canAddLayer(bool healClone);
    bool validateSettings(AssetPtr<VersionAsset>& version, AssetPtr<SettingsAsset>& settings, AutoUser& user);
    SettingsLayer* currentLayer() const { return m_currentLayer; }
    SettingsRegion* currentRegion() const { return m_currentRegion; }
    AssetPtr<VersionAsset> hotVersion() const { return m_hotVersion; }
    void addView(CRegionManagerView* view);

    // Edits, each an undoable change
    void setLayerName(SettingsLayer* layer, const QString& name);
    void setRegionName(SettingsRegion* region, const QString& name);
    void setLayerEnabled(SettingsLayer* layer, bool on);
    void setRegionEnabled(SettingsRegion* region, bool on);
    void addLayer();
    bool addHealCloneLayer();
    void setCompositionMode(ICloneRegion::eCompositionMode mode);
    void setCompositionMode(SettingsLayer* layer, SettingsRegion* region, ICloneRegion::eCompositionMode mode);
    void invertCurrentLayer();
    void duplicateCurrentLayer();
    void setCurrentLayer(SettingsLayer* layer, SettingsRegion* region);
    void setCurrentRegion(SettingsRegion* region);
    void deleteLayer(SettingsLayer* layer);
    void deleteRegion(SettingsRegion* region);
    // Carries out a drop of dragged layers or regions at `row` (-1: none), onto `target` (null:
    // between layers); false for a refused drop, which changes nothing.
    bool dropMove(const RegionMimeData* data, int row, int column, SettingsLayer* target);

    // Notices
    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* settings, bool before) override;
    void snoopedSettingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>&, Settings*) override {}
    void snoopedSettingsChanged(const QList<DbID>&, Settings*) override {}
    void snoopedVersionsMastersDirty(const QList<DbID>&) override {}
    virtual void postLayerChange(SettingsLayer* layer, QString text);
    virtual void postRegionChange(const SettingsLayer* layer, SettingsRegion* region, QString text);
    bool event(QEvent* e) override;

    // Shows the "Too Many Layers" box; replaceable so that the limit can be exercised unattended.
    static void (*s_tooManyLayers)();

public Q_SLOTS:
    virtual void hotnessChanged(const AssetPtr<VersionAsset>& newhot);

private:
    // Posts the change set (owned from here) for the hot version.
    void push(Settings* change, const QString& text);

    AssetPtr<VersionAsset> m_hotVersion;
    AssetPtr<SettingsAsset> m_hotSettings;
    QMap<int, SettingsLayer*> m_layers;
    // A panel may go before the manager.
    QList<QPointer<CRegionManagerView>> m_views;
    SettingsLayer* m_currentLayer = nullptr;
    SettingsRegion* m_currentRegion = nullptr;
};
