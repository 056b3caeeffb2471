// Installation folders of the plug-in manager.

#include "Plugins/PluginManager.h"

#include "Globals/Globals.h"

QString PluginManager::getCameraInstallationPath(const QString& home)
{
    return home + QLatin1String("/Cameras") + QLatin1String(" (64-bit)");
}

QString PluginManager::getCameraInstallationPath()
{
    return getCameraInstallationPath(globals ? globals->userHome.toQString() : QString());
}

QString PluginManager::getPluginInstallationPath()
{
    return (globals ? globals->userHome.toQString() : QString()) + QLatin1String("/Plugins") +
           QLatin1String(" (64-bit)");
}
