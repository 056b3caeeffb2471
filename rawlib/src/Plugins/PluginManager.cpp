// The plug-in manager's registry: construction, the folders loaded at start-up, numbering and
// groups, look-ups, the hot-version and settings forwarding, and shutdown.

#include "Plugins/PluginManager.h"

#include "cameras/BuiltinReaderFamilies.h"
#include "Plugins/CameraModuleLibrary.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Plugins/OptionData.h"
#include "Plugins/Plugin.h"
#include "Plugins/PluginLibrary.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Utilities/SystemUtilities.h"
#include "Asset/VersionAsset.h"

#include <QFile>

#include <dlfcn.h>

namespace {
// Plug-ins known to keep up with the large tiles: only the built-in one is known here, and a
// guessed name would let an unknown plug-in run with large tiles.
const char* const kWhiteList[] = {
    "DorrinBuiltin",
};
} // namespace

// ---- receiver ----

void PluginReceiver::init()
{
    QObject::connect(Commander::instance(), &Commander::hotnessChanged, this, &PluginReceiver::hotnessChanged);
}

void PluginReceiver::hotnessChanged(const AssetPtr<VersionAsset>& version)
{
    if (m_manager)
        m_manager->hotnessChanged(version);
}

// ---- construction ----

PluginManager::PluginManager()
{
    CameraReaderFactory::initialize();
    // The registry is filled once per process, and emptied by a shutdown: a library started
    // again in the same process registers its readers anew.
    if (!CameraReaderFactory::s_list)
        BuiltinReaderFamilies::registerAll();
    m_pluginVersions.insert(3);
    m_sdkVersions.insert(8);
    for (const char* name : kWhiteList)
        m_whiteList.insert(QString::fromLatin1(name), false);
}

PluginManager::~PluginManager()
{
    delete m_receiver;
    m_receiver = nullptr;
    // The registry goes before the libraries, whose records it names.
    m_byNumber.clear();
    m_byName.clear();
    m_byIdentifier.clear();
    m_groupNames.clear();
    m_groupIds.clear();
    // Loaded plug-ins stay mapped until the process ends: the main pipe keeps their filters, and
    // their objects are never deleted (they are kept here for the process's life).
    static QList<Plugin_0*>* s_kept = new QList<Plugin_0*>;
    for (PluginLibrary* library : qAsConst(m_libraries)) {
        if (library->isLoaded())
            dlopen(QFile::encodeName(library->fileName()).constData(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        if (library->plugin)
            s_kept->append(library->plugin);
    }
    qDeleteAll(m_libraries);
    m_libraries.clear();
}

void PluginManager::init(bool loadApplicationCameraModules)
{
    const QString systemHome = globals ? QString(globals->systemHome) : QString();
    const QStringList pluginFolders = {getPluginInstallationPath(),
                                       macSystemApplicationSupportPath() + QLatin1String("/Kestravon/Plugins"),
                                       systemHome + QLatin1String("/plugins")};
    for (const QString& folder : pluginFolders)
        loadPluginsInFolder(folder);
    loadCamerasInFolder(systemHome + QLatin1String("/cameras"));
    loadCamerasInFolder(getCameraInstallationPath());
    if (loadApplicationCameraModules && globals) {
        BSettings2 application(Product::Type(1));
        loadCamerasInFolder(getCameraInstallationPath(globals->readUserHome(application)));
    }
    delete m_receiver;
    m_receiver = new PluginReceiver(this);
    initPipeStages();
}

// ---- registry ----

void PluginManager::enter(PluginLibrary* library, const QString& name, const QString& identifier,
                          const QString& group)
{
    if (!library)
        return;
    library->number = m_nextNumber;
    m_byNumber.insert(library->number, library);
    m_byName.insert(name, library);
    m_byIdentifier.insert(identifier, library);
    auto found = m_groupIds.constFind(group);
    if (found != m_groupIds.constEnd()) {
        library->groupId = found.value();
    } else {
        m_groupNames.insert(library->number, group);
        m_groupIds.insert(group, library->number);
        library->groupId = library->number;
    }
}

void PluginManager::admit(PluginLibrary* library)
{
    if (!library)
        return;
    m_libraries.append(library);
    ++m_nextNumber;
}

void PluginManager::withdraw(PluginLibrary* library, const QString& name, const QString& identifier)
{
    // A plug-in that failed after it was entered leaves nothing pointing at it; its number is
    // given to the next plug-in.
    if (!library)
        return;
    if (m_byNumber.value(library->number) == library)
        m_byNumber.remove(library->number);
    if (m_byName.value(name) == library)
        m_byName.remove(name);
    if (m_byIdentifier.value(identifier) == library)
        m_byIdentifier.remove(identifier);
    if (library->groupId == library->number) {
        const QString group = m_groupNames.take(library->number);
        m_groupIds.remove(group);
    }
}

PluginLibrary* PluginManager::lib(int number) const
{
    return m_byNumber.value(number, nullptr);
}

PluginLibrary* PluginManager::lib(const QString& name) const
{
    return m_byName.value(name, nullptr);
}

QString PluginManager::groupName(int id) const
{
    return m_groupNames.value(id);
}

int PluginManager::groupId(const QString& name) const
{
    return m_groupIds.value(name, -1);
}

bool PluginManager::checkPluginVersion(int version)
{
    return version == 7;
}

// ---- hot version and settings forwarding ----

void PluginManager::stopFollowingHotVersion()
{
    if (m_hotVersion.isNull())
        return;
    AssetPtr<SettingsAsset> settings = m_hotVersion->settingsAsset();
    if (!settings.isNull())
        removeAsset(settings);
    removeAsset(m_hotVersion);
}

void PluginManager::hotnessChanged(const AssetPtr<VersionAsset>& version)
{
    stopFollowingHotVersion();
    m_hotVersion = version;
    if (m_hotVersion.isNull())
        return;
    addAsset(m_hotVersion, 0);
    AssetPtr<SettingsAsset> settings = m_hotVersion->settingsAsset();
    if (!settings.isNull())
        addAsset(settings, 0);
}

void PluginManager::settingsChanged(const AssetPtr<SettingsAsset>& settings, const AssetPtr<VersionAsset>&,
                                    Settings* passed, bool aboutToChange)
{
    if (!passed || settings.isNull())
        return;
    const int layerId = passed->curLayer;
    SettingsLayer* given = passed->layerByID(layerId);
    SettingsLayer* current = settings->settings.layerByID(layerId);
    SettingsLayer* base = settings->settings.layerByID(0);
    if (!given || !current || !base)
        return;
    BString empty;
    OptionData data{};
    data.layerId = layerId;
    data.passed = BHandle(given->options);
    data.current = BHandle(current->options);
    data.base = BHandle(base->options);
    data.text = BHandle(&empty);
    for (PluginLibrary* library : qAsConst(m_libraries))
        if (library->pluginData)
            notifyPluginData(library, data, aboutToChange);
}

void PluginManager::initReceiver()
{
    if (m_receiver)
        m_receiver->init();
}

// ---- shutdown ----

bool PluginManager::cleanup()
{
    for (PluginLibrary* library : qAsConst(m_libraries)) {
        if (!library->pluginData)
            continue;
        unregisterPluginData(library);
        library->pluginData->cleanup();
    }
    buttonCallbacks.clear();
    settingsButtonValues.clear();
    m_pipeStages.clear();
    stopFollowingHotVersion();
    // CameraReaderFactory::release() would free the families that the readers of cached masters
    // still point into; they stay registered until the process ends.
    return true;
}
