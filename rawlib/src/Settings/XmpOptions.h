/*
 * Declares two helpers with the same shape and a tracker. Both helpers take callbacks instead of
 * returning option lists, so that settings are touched only while the helper keeps their asset in
 * use. The public steps below setOptions build the change and send it off, and can also be called
 * one by one. The tracker is a QObject for its signals and an AssetRequestor for the asset
 * notices.
 */
#pragma once
// Safe reading and changing of one version's option values: the proxy version of an open file
// (changed in place, no history), a catalogue version (an undoable settings command), and a
// tracker of the hot version and its settings changes.

#include "Asset/Asset.h"
#include "Asset/AssetRequestor.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class OptionList;
class ProxyVersionAsset;
class Settings;
class SettingsAsset;
class SettingsLayer;
class VersionAsset;

namespace XmpOptions {

class ProxyHelper
{
public:
    explicit ProxyHelper(ProxyVersionAsset* version) : version(version) {}

    bool lockAndUseSettings(std::function<bool(Settings&)> use) const;
    // The list passed to read belongs to the settings; copy values out rather than keeping the
    // reference.
    bool getOptions(std::function<bool(const OptionList&)> read) const;
    bool setOptions(std::function<bool(OptionList&)> write) const;
    SettingsLayer* createSettingsLayer(std::unique_ptr<OptionList> options) const;
    void updateAndPushSettings(std::unique_ptr<SettingsLayer> layer, Settings& settings) const;

    // Not owned. Null is allowed: the calls that use the settings then return false.
    ProxyVersionAsset* version;
};

class Helper
{
public:
    explicit Helper(VersionAsset* version, int layerId = -1) : version(version), layerId(layerId) {}

    bool lockAndUseSettings(std::function<bool(const Settings&)> use) const;
    bool getOptions(std::function<bool(const OptionList&)> read) const;
    bool setOptions(QString undoText, std::function<bool(OptionList&)> write) const;
    SettingsLayer* createSettingsLayer(const Settings& settings, std::unique_ptr<OptionList> options) const;
    void sendSettingsChangedCommand(QString undoText, std::unique_ptr<SettingsLayer> layer) const;

    VersionAsset* version;
    // -1 stands for the layer that is current when the settings are used, not when the helper is
    // made.
    int layerId;
};

class Tracker : public QObject, public AssetRequestor
{
    Q_OBJECT
public:
    explicit Tracker(QObject* parent = nullptr);
    ~Tracker() override;

    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* settings, bool before) override;
    AssetPtr<VersionAsset> hotVersion() const { return m_hotVersion; }

public Q_SLOTS:
    void onHotnessChanged(const AssetPtr<VersionAsset>& version);

Q_SIGNALS:
    void photoHotnessChanged();
    void hotPhotoOptionsChanged(const Settings* settings);

private:
    void stopFollowing();

    // Both are registered with the asset system while set, so they change through stopFollowing()
    // and onHotnessChanged().
    AssetPtr<VersionAsset> m_hotVersion;
    AssetPtr<SettingsAsset> m_hotSettings;
};

} // namespace XmpOptions
