#pragma once
// The raw library's registry of plug-ins and camera modules. Only the installation folders are
// here so far; the registry itself comes with the plug-in hosting.

#include <QString>
#include <QStringList>

class PluginManager
{
public:
    // home + "/Cameras (64-bit)": installed camera modules are its sub-folders.
    static QString getCameraInstallationPath(const QString& home);
    // The same below the library's user home folder.
    static QString getCameraInstallationPath();

    // Install plug-ins, respectively camera modules, from their archives.
    void installPlugins(const QStringList& archives);
    void installCameras(const QStringList& archives);
};
