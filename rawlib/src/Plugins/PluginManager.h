#pragma once
// The raw library's registry of plug-ins and camera modules: plug-in numbers, option groups, the
// folders searched, the hot version whose settings changes reach function-table plug-ins, and
// the shutdown of what the plug-ins registered.

#include "Asset/AssetRequestor.h"
#include "Utilities/BString.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class CameraModuleLibrary;
class CWarningDialog;
class PluginFileDataLoader;
class Pipe;
class PluginLibrary;
class PluginManager;
struct DorrinPluginData;
struct OptionData;

// Relays the commander's hot-version signal to the manager.
class PluginReceiver : public QObject
{
    Q_OBJECT
public:
    explicit PluginReceiver(PluginManager* manager) : m_manager(manager) {}
    // Connects the commander's signal (made on demand) to the slot.
    void init();

public slots:
    void hotnessChanged(const AssetPtr<VersionAsset>& version);

private:
    PluginManager* m_manager;
};

class PluginManager : public QObject, public AssetRequestor
{
    Q_OBJECT
public:
    using ButtonKey = QPair<qint64, BString>;
    using ButtonCallback = int (*)(DorrinPluginData*, OptionData*);

    PluginManager();
    ~PluginManager() override;

    void init(bool loadApplicationCameraModules);

    // home + "/Plugins (64-bit)" below the user home folder: installed plug-ins.
    static QString getPluginInstallationPath();
    // home + "/Cameras (64-bit)": installed camera modules are its sub-folders.
    static QString getCameraInstallationPath(const QString& home);
    // The same below the library's user home folder.
    static QString getCameraInstallationPath();

    // Install plug-ins, respectively camera modules, from their archives; every outcome is
    // reported in a dialog.
    void installPlugins(const QStringList& archives);
    void installCameras(const QStringList& archives);
    void installPlugin(const QString& archive);
    void installCamera(const QString& archive);
    // Unpacks the archive into a temporary folder, checks that it holds one folder and loads and
    // validates its manifest into loader; throws a QString.
    void readInfoFromKvpxmlFile(const QString& archive, const QString& kind, QString& folderName,
                                PluginFileDataLoader& loader);

    // Test hooks: the first answers each installation dialog while it is shown (true accepts);
    // the second, asked before each step of replacing an installed bundle ("aside", "moveIn",
    // "removeOld"), fails that step when it returns false.
    static std::function<bool(CWarningDialog&)> s_installDialogHook;
    static std::function<bool(const QString&)> s_installStepHook;

    // Bundle loading; each failed bundle is logged and the next one tried.
    void loadPluginsInFolder(const QString& folder);
    void loadCamerasInFolder(const QString& folder);

    PluginLibrary* lib(int number) const;
    PluginLibrary* lib(const QString& name) const;
    // Empty for an id that is not registered (0, the library's own options, included).
    QString groupName(int id) const;
    // -1 for a name that is not registered.
    int groupId(const QString& name) const;

    // Pipe stages and the plug-ins' filters (the plug-in hosting places them).
    void initPipeStages();
    void addPluginFilters(Pipe* pipe);
    void initializePlugins();

    void hotnessChanged(const AssetPtr<VersionAsset>& version);
    void settingsChanged(const AssetPtr<SettingsAsset>& settings, const AssetPtr<VersionAsset>& version,
                         Settings* passed, bool aboutToChange) override;
    void initReceiver();

    // The function-table interface version: 7.
    static bool checkPluginVersion(int version);

    // Unregisters function-table plug-ins, clears the callbacks and stages, stops following the
    // hot version and releases the camera reader families.
    bool cleanup();

    // Registration of one plug-in that passed its checks (number, name, identifier, group); the
    // loader calls it and then, once the plug-in is fully loaded, admit() or withdraw().
    void enter(PluginLibrary* library, const QString& name, const QString& identifier, const QString& group);
    void admit(PluginLibrary* library);
    void withdraw(PluginLibrary* library, const QString& name, const QString& identifier);

    bool slowTiles() const { return m_slowTiles; }
    void setSlowTiles() { m_slowTiles = true; }
    const QList<PluginLibrary*>& libraries() const { return m_libraries; }
    const QMap<QString, bool>& whiteList() const { return m_whiteList; }
    const QSet<int>& acceptedPluginVersions() const { return m_pluginVersions; }
    const QSet<int>& acceptedSdkVersions() const { return m_sdkVersions; }
    const QMap<int, BString>& pipeStages() const { return m_pipeStages; }
    int cameraModuleCount() const { return int(m_cameraModules.size()); }
    int nextPluginNumber() const { return m_nextNumber; }
    AssetPtr<VersionAsset> hotVersion() const { return m_hotVersion; }
    PluginReceiver* receiver() const { return m_receiver; }

    QMap<ButtonKey, ButtonCallback> buttonCallbacks;
    QMap<ButtonKey, int> settingsButtonValues;

private:
    void stopFollowingHotVersion();
    // Tells a function-table plug-in of a settings change (its record's callbacks).
    static void notifyPluginData(PluginLibrary* library, OptionData& data, bool aboutToChange);
    // Calls the plug-in library's "unRegisterPlugin" with its record, when it has one.
    static void unregisterPluginData(PluginLibrary* library);

    QList<PluginLibrary*> m_libraries;
    QMap<int, PluginLibrary*> m_byNumber;
    QMap<QString, PluginLibrary*> m_byName;
    QMap<QString, PluginLibrary*> m_byIdentifier;
    QMap<int, QString> m_groupNames;
    QMap<QString, int> m_groupIds;
    QSet<int> m_pluginVersions;
    QSet<int> m_sdkVersions;
    QMap<QString, bool> m_whiteList;
    bool m_slowTiles = false;
    QMap<int, BString> m_pipeStages;
    AssetPtr<VersionAsset> m_hotVersion;
    PluginReceiver* m_receiver = nullptr;
    int m_nextNumber = 1;
    // By bundle folder base name; destroyed with the manager, which unloads their libraries.
    std::map<QString, CameraModuleLibrary> m_cameraModules;
};
