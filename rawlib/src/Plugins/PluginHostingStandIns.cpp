// Stand-ins until the camera-module follow-up of the plug-in hosting (issue 88) arrives: no folder
// yields a camera module.
#include "PluginManager.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void PluginManager::loadCamerasInFolder(const QString&) {}
