#include "Plugin.h"

extern "C" void BRegisterPipeRoutines(long pluginData, PluginPipeRoutine routine, int stage, int priority)
{
    if (!pluginData || stage > Plugin::kLastStage)
        return;
    // The block is the plug-in's first member, so its address is the plug-in's.
    Plugin* plugin = reinterpret_cast<Plugin*>(pluginData);
    plugin->pipeRoutines.insert(stage, routine);
    plugin->stagePriorities.insert(stage, priority);
}
