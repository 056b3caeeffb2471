// The hub's run-time side: the hot version and its signals, settings changes made by plug-ins,
// and plug-in data of the hot version.
#include "Plugins/PluginHubImpl.h"

#include "Commands/BulkSettingsChangedCmd.h"
#include "Commands/Commander.h"
#include "Options/OptionList.h"
#include "Asset/PluginDataAsset.h"
#include "Plugins/PluginImageSettingsImpl.h"
#include "Plugins/PluginOptionListImpl.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Tasks/TMMangler.h"
#include "Asset/VersionAsset.h"

#include <QMetaMethod>

namespace {
// Base priorities for a version's plug-in data: doHotnessChanged sets 190000 while the version is
// hot and puts 120000 back when it stops being hot.
constexpr int kHotDataPriority = 190000;
constexpr int kColdDataPriority = 120000;

// Gives a null pointer for a null version, so callers need only test the result before they
// connect to the data or look something up in it.
AssetPtr<PluginDataAsset> dataOf(const AssetPtr<VersionAsset>& version)
{
    return version.isNull() ? AssetPtr<PluginDataAsset>() : AssetPtr<PluginDataAsset>(AssetRef(version->pluginData()));
}

void waitFor(Asset* asset, BMutexLocker* locker = nullptr)
{
    if (!asset)
        return;
    AutoUser user;
    asset->waitBlock(user, locker);
}
} // namespace

// Takes down everything tied to the old hot version before it sets up the new one, because the old
// settings and plug-in data are reached through m_hotVersion. A null hotness ends after the
// take-down with hotnessCleared.
void PluginHubImpl::doHotnessChanged(const AssetPtr<VersionAsset>& hotness)
{
    if (!m_hotVersion.isNull()) {
        AssetPtr<PluginDataAsset> data = dataOf(m_hotVersion);
        if (!data.isNull()) {
            // Null signal and null slot drop every connection from this data object to the hub, so
            // data finished late for the old version is no longer passed on to plug-ins.
            disconnect(data.get(), nullptr, this, nullptr);
            data->setBasePriority(kColdDataPriority);
        }
        AssetPtr<SettingsAsset> settings = m_hotVersion->settingsAsset();
        if (!settings.isNull())
            removeAsset(settings);
        removeAsset(m_hotVersion);
        m_hotVersion.reset();
    }
    m_hotVersion = hotness;
    if (m_hotVersion.isNull()) {
        // While m_inSignal is set, beginSettingsChange returns null, so a slot called directly by
        // this signal cannot start a settings change from inside it.
        m_inSignal = true;
        emit hotnessCleared();
        m_inSignal = false;
        return;
    }
    addAsset(m_hotVersion, 0);
    AssetPtr<SettingsAsset> settings = m_hotVersion->settingsAsset();
    if (!settings.isNull())
        addAsset(settings, 0);
    AssetPtr<PluginDataAsset> data = dataOf(m_hotVersion);
    if (!data.isNull()) {
        connect(data.get(), &PluginDataAsset::pluginDataCompleted, this, &PluginHubImpl::handlePluginDataCompeted);
        connect(data.get(), &PluginDataAsset::pluginDataDeleted, this, &PluginHubImpl::handlePluginDataDeleted);
        data->setBasePriority(kHotDataPriority);
    }
    // Looked up once and kept. With no listener the method stops here and spares acquiring a
    // settings snapshot.
    static const QMetaMethod signal = QMetaMethod::fromSignal(&PluginHubImpl::hotnessChanged);
    if (!isSignalConnected(signal))
        return;
    // The local pointer keeps the release below on the same version that gave the snapshot, even
    // if a slot brings about a change of m_hotVersion during the signal.
    AssetPtr<VersionAsset> version = m_hotVersion;
    ProcessingSettings* snapshot = version->processingSettingsAcquire();
    if (!snapshot)
        return;
    m_inSignal = true;
    emit hotnessChanged(*snapshot->proxy());
    m_inSignal = false;
    version->processingSettingsRelease(snapshot);
}

void PluginHubImpl::settingsChanged(const AssetPtr<SettingsAsset>& settings, const AssetPtr<VersionAsset>&,
                                    Settings* changed, bool flag)
{
    using Signal = void (PluginHubImpl::*)(const PluginImageSettings&, const PluginImageSettings&, int);
    // settingsChanged names both this method and a signal, so the cast through Signal picks the
    // overload with two settings and a position.
    static const QMetaMethod signal = QMetaMethod::fromSignal(static_cast<Signal>(&PluginHubImpl::settingsChanged));
    if (flag || settings.isNull() || !changed || !isSignalConnected(signal))
        return;
    waitFor(settings.asset());
    Settings& current = settings->settings;
    SettingsLayer* layer = current.layerByID(current.curLayer);
    // Listeners get the layer's position, not its id: a current layer with layerPos 2 sends 2. If
    // curLayer names no layer, it is set to 0 in the settings themselves and -1 is sent.
    int position = -1;
    if (!layer)
        current.curLayer = 0;
    else
        position = layer->layerPos;
    m_inSignal = true;
    emit settingsChanged(*current.proxy(), *changed->proxy(), position);
    m_inSignal = false;
}

void PluginHubImpl::postControlChange(const QString& name, int groupId, const AssetPtr<SettingsAsset>& settings,
                                      OptionList* changes)
{
    if (settings.isNull() || !changes)
        return;
    Settings& current = settings->settings;
    SettingsLayer* layer = current.layerByID(current.curLayer);
    // Without a current layer or its options nothing is sent, unlike settingsChanged, which then
    // reports position -1.
    if (!layer || !layer->options)
        return;
    emit controlChanged(name, groupId, layer->layerPos, *current.proxy(), *layer->options->proxy(),
                        *changes->proxy());
}

// Opens a change that the plug-in fills through the returned option list and closes with
// endSettingChange. Null means no change was opened: outside the GUI, during one of the hub's
// guarded signals, or without a hot version, settings or current layer.
PluginOptionList_0* PluginHubImpl::beginSettingsChange(const QString& name)
{
    if (!TMMangler::instance()->isGui() || m_inSignal || m_hotVersion.isNull())
        return nullptr;
    AssetPtr<VersionAsset> version = m_hotVersion;
    waitFor(version.asset());
    AssetPtr<SettingsAsset> settings = version->settingsAsset();
    if (settings.isNull())
        return nullptr;
    AutoUser user;
    BMutexLocker locker;
    settings->waitBlock(user, &locker);
    const Settings& current = settings->settings;
    SettingsLayer* layer = current.layerByID(current.curLayer);
    if (!layer)
        return nullptr;
    // The pending layer starts with a fresh option list and takes only the id and position of the
    // current layer, so it carries what the plug-in sets and not a copy of the existing options.
    auto* pending = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
    pending->layerId = layer->layerId;
    pending->layerPos = layer->layerPos;
    // A second begin without an end discards the first change, so the list returned earlier must
    // not be used any more.
    delete m_pendingLayer;
    m_pendingLayer = pending;
    m_changeName = name;
    return pending->options->proxy();
}

void PluginHubImpl::endSettingChange()
{
    // Without a hot version there is nothing to apply the change to, so the pending layer and its
    // name are dropped.
    if (!m_pendingLayer || m_hotVersion.isNull()) {
        delete m_pendingLayer;
        m_pendingLayer = nullptr;
        m_changeName.clear();
        return;
    }
    Settings change(false);
    change.addLayer(m_pendingLayer); // the settings own the layer from here
    change.curLayer = m_pendingLayer->layerId;
    // Cleared without a delete because change now owns the layer; keeping the pointer would lead
    // the next begin to delete it again.
    m_pendingLayer = nullptr;
    QList<DbID> versions{m_hotVersion->dbId()};
    Commander::instance()->push(new BulkSettingsChangedCmd(versions, &change, m_changeName, QString()));
    m_changeName.clear();
}

// True means that the hot version has a wrapper under this name, not that its data is ready. Data
// that is already valid is signalled before the return; otherwise handlePluginDataCompeted calls
// here again on completion.
bool PluginHubImpl::startPluginData(const QString& name)
{
    if (m_hotVersion.isNull())
        return false;
    AssetPtr<VersionAsset> version = m_hotVersion;
    waitFor(version.asset());
    AssetPtr<PluginDataAsset> data = dataOf(version);
    if (data.isNull())
        return false;
    AssetPtr<PluginDataWrapperAsset> wrapper = data->wrapper(name);
    if (wrapper.isNull())
        return false;
    AutoUser user;
    user.record(wrapper.asset());
    if (!wrapper->valid()) {
        if (TMWaitList* list = wrapper->waitRedispatch())
            list->lock()->unlock();
    }
    if (wrapper->valid())
        emit pluginDataComplete(wrapper->name(), wrapper->data());
    return true;
}

void PluginHubImpl::handlePluginDataCompeted(const QString& name)
{
    startPluginData(name);
}

void PluginHubImpl::handlePluginDataDeleted(const QList<QString>& names)
{
    for (const QString& name : names)
        emit pluginDataInvalid(name);
}
