// Stand-ins until the plug-in hosting arrives (its packages and installers, the issue after 68):
// no archive is installed.
#include "PluginManager.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void PluginManager::installPlugins(const QStringList&) {}
LMV_WEAK void PluginManager::installCameras(const QStringList&) {}
