// What the library globals ask of the plug-in manager.
#include "Globals/GlobalsServices.h"
#include "Plugins/PluginManager.h"

namespace GlobalsServices {
PluginManager* createPluginManager()
{
    return new PluginManager;
}

void initPluginManager(PluginManager* manager, bool loadAppCameraModules)
{
    if (manager)
        manager->init(loadAppCameraModules);
}

void cleanupPluginManager(PluginManager* manager)
{
    if (manager)
        manager->cleanup();
}

void destroyPluginManager(PluginManager* manager)
{
    delete manager;
}

bool pluginManagerForcesSlowTiles(PluginManager* manager)
{
    return manager && manager->slowTiles();
}
} // namespace GlobalsServices
