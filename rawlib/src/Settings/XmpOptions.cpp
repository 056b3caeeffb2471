/*
 * Reads and changes the options of one layer by handing callbacks to a common step that waits for
 * the version, fetches its settings asset, waits for that too and then runs the callback on the
 * settings. A change is first written into a new option list, then wrapped in a layer and a
 * Settings object that holds just this layer. For a proxy version that object is merged straight
 * into the live settings and pushed; for a catalogue version it travels in a command given to the
 * Commander. The tracker follows the hot version and passes on its notices as signals.
 */
#include "Settings/XmpOptions.h"

#include "Commands/Commander.h"
#include "Options/OptionList.h"
#include "Asset/ProxyVersionAsset.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QMutexLocker>

namespace XmpOptions {

// ---- proxy versions ----

bool ProxyHelper::lockAndUseSettings(std::function<bool(Settings&)> use) const
{
    if (!version)
        return false;
    {
        // The inner scope ends this use of the version before the wait on its settings asset
        // begins.
        AutoUser user;
        version->waitBlock(user);
    }
    AssetPtr<SettingsAsset> asset = version->settingsAsset();
    if (asset.isNull()) {
        qDebug("XmpOptions::ProxyHelper::lockAndUseSettings: null settings asset.");
        return false;
    }
    AutoUser user;
    BMutexLocker locker;
    asset->waitBlock(user, &locker);
    // waitBlock may already have put the lock into locker; it is taken here if not. locker and
    // user live until the return, so the callback runs with the data lock held.
    if (locker.isEmpty())
        locker.lock(asset->dataLock());
    return use(asset->settings);
}

bool ProxyHelper::getOptions(std::function<bool(const OptionList&)> read) const
{
    return lockAndUseSettings([&](Settings& settings) {
        // Proxy settings are read from the layer at position 0, the place that createSettingsLayer
        // gives to a change.
        SettingsLayer* layer = settings.layersByPosition.value(0, nullptr);
        if (!layer || !layer->options) {
            qDebug("XmpOptions::ProxyHelper::getOptions: null layer or its options.");
            return false;
        }
        return read(*layer->options);
    });
}

bool ProxyHelper::setOptions(std::function<bool(OptionList&)> write) const
{
    // write fills a new list, not the live one, and does so before any lock is taken. If it
    // returns false, the settings have not been touched.
    std::unique_ptr<OptionList> options(new OptionList(true));
    if (!write(*options))
        return false;
    return lockAndUseSettings([&](Settings& settings) {
        // options is moved out here, so this callback can run once at most, which is how
        // lockAndUseSettings calls it.
        std::unique_ptr<SettingsLayer> layer(createSettingsLayer(std::move(options)));
        updateAndPushSettings(std::move(layer), settings);
        return true;
    });
}

SettingsLayer* ProxyHelper::createSettingsLayer(std::unique_ptr<OptionList> options) const
{
    // The layer takes over the option list, and the caller must take over the layer.
    auto* layer = new SettingsLayer(options.release(), QMap<int, SettingsRegion*>());
    layer->layerId = 0;
    layer->layerPos = 0;
    return layer;
}

void ProxyHelper::updateAndPushSettings(std::unique_ptr<SettingsLayer> layer, Settings& settings) const
{
    Settings change(false);
    change.addLayer(layer.release());
    change.curLayer = 0;
    // setOptions calls this from inside lockAndUseSettings, so both the update and the push happen
    // while the data lock is held.
    settings.update(&change, false);
    if (version)
        version->pushSettings();
}

// ---- catalogue versions ----

bool Helper::lockAndUseSettings(std::function<bool(const Settings&)> use) const
{
    if (!version)
        return false;
    {
        AutoUser user;
        version->waitBlock(user);
    }
    AssetPtr<SettingsAsset> asset = version->settingsAsset();
    if (asset.isNull()) {
        qDebug("XmpOptions::Helper::lockAndUseSettings: null settings asset.");
        return false;
    }
    AutoUser user;
    asset->waitBlock(user);
    return use(asset->settings);
}

bool Helper::getOptions(std::function<bool(const OptionList&)> read) const
{
    return lockAndUseSettings([&](const Settings& settings) {
        SettingsLayer* layer = nullptr;
        // A helper made with -1 follows the current layer: curLayer 3 reads layer 3, and curLayer
        // -1 reads layer 0. Any other layerId is looked up as it is.
        if (layerId == -1) {
            if (!settings.layers.isEmpty())
                layer = settings.layerByID(settings.curLayer == -1 ? 0 : settings.curLayer);
        } else {
            layer = settings.layerByID(layerId);
        }
        if (!layer || !layer->options) {
            qDebug("XmpOptions::Helper::getOptions: null layer or its options.");
            return false;
        }
        return read(*layer->options);
    });
}

bool Helper::setOptions(QString undoText, std::function<bool(OptionList&)> write) const
{
    std::unique_ptr<OptionList> options(new OptionList(true));
    if (!write(*options))
        return false;
    return lockAndUseSettings([&](const Settings& settings) {
        std::unique_ptr<SettingsLayer> layer(createSettingsLayer(settings, std::move(options)));
        sendSettingsChangedCommand(undoText, std::move(layer));
        return true;
    });
}

SettingsLayer* Helper::createSettingsLayer(const Settings& settings, std::unique_ptr<OptionList> options) const
{
    auto* layer = new SettingsLayer(options.release(), QMap<int, SettingsRegion*>());
    layer->layerId = layerId == -1 ? settings.curLayer : layerId;
    const SettingsLayer* target = settings.layerByID(layer->layerId);
    // The change takes the position of the layer it is meant for: if layer 2 stands at position 1,
    // so does the change. Without such a layer the position is -1.
    layer->layerPos = target ? target->layerPos : -1;
    return layer;
}

void Helper::sendSettingsChangedCommand(QString undoText, std::unique_ptr<SettingsLayer> layer) const
{
    auto* change = new Settings(false);
    change->addLayer(layer.release());
    // version must not be null here; setOptions arrives after lockAndUseSettings has checked it.
    // The command is given the raw change, which is not touched again.
    auto* cmd = new SettingsChangedCmd(QList<DbID>() << version->dbId(), change, undoText, QStringList());
    Commander::instance()->push(cmd);
}

// ---- tracker ----

Tracker::Tracker(QObject* parent) : QObject(parent)
{
    connect(Commander::instance(), &Commander::hotnessChanged, this, &Tracker::onHotnessChanged);
}

Tracker::~Tracker() { stopFollowing(); }

void Tracker::stopFollowing()
{
    if (!m_hotSettings.isNull())
        removeAsset(m_hotSettings);
    if (!m_hotVersion.isNull())
        removeAsset(m_hotVersion);
    m_hotSettings = AssetPtr<SettingsAsset>();
    m_hotVersion = AssetPtr<VersionAsset>();
}

void Tracker::onHotnessChanged(const AssetPtr<VersionAsset>& version)
{
    // A repeated notice for the same version must not register the assets again or emit the
    // signal.
    if (version == m_hotVersion)
        return;
    // Has to come before m_hotVersion is overwritten, since it finds the old registrations through
    // the members. A null version just ends the following, and the signal is still emitted.
    stopFollowing();
    m_hotVersion = version;
    if (!version.isNull()) {
        addAsset(version, 0);
        m_hotSettings = version->settingsAsset();
        if (!m_hotSettings.isNull())
            addAsset(m_hotSettings, 0);
    }
    emit photoHotnessChanged();
}

void Tracker::settingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>&, Settings* settings,
                              bool before)
{
    // The notice that comes before a change is dropped, so receivers hear of it once it has been
    // applied.
    if (!before)
        emit hotPhotoOptionsChanged(settings);
}

} // namespace XmpOptions
