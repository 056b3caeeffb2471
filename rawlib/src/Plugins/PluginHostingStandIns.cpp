// Stand-ins until the plug-in hosting (issue 88) opens bundles: no folder yields a plug-in or a
// camera module, there are no pipe stages, no plug-in filters and no function-table records.
#include "PluginManager.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void PluginManager::loadPluginsInFolder(const QString&) {}
LMV_WEAK void PluginManager::loadCamerasInFolder(const QString&) {}
LMV_WEAK void PluginManager::initPipeStages() {}
LMV_WEAK void PluginManager::addPluginFilters(Pipe*) {}
LMV_WEAK void PluginManager::initializePlugins() {}
LMV_WEAK void PluginManager::notifyPluginData(PluginLibrary*, OptionData&, bool) {}
LMV_WEAK void PluginManager::unregisterPluginData(PluginLibrary*) {}
