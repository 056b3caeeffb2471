// Stand-ins until the camera-module and function-table follow-up of the plug-in hosting (issue
// 88) arrives: no folder yields a camera module, and no library carries a function-table record.
#include "PluginManager.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void PluginManager::loadCamerasInFolder(const QString&) {}
LMV_WEAK void PluginManager::addPluginFilters(Pipe*) {}
LMV_WEAK void PluginManager::notifyPluginData(PluginLibrary*, OptionData&, bool) {}
LMV_WEAK void PluginManager::unregisterPluginData(PluginLibrary*) {}
