// What the library globals read of the loaded plug-ins' manifests: their translations. (The
// plug-in report for the log is the system report's, in UI/Dialogs/SystemInfoServices.cpp.)
#include "Globals/GlobalsServices.h"

#include "Globals/Globals.h"
#include "Plugins/PluginHubImpl.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"

namespace GlobalsServices {
QStringList pluginLocaleFiles(PluginManager* manager)
{
    QStringList files;
    // Loading a plug-in makes the hub: without it nothing is loaded.
    if (!manager || !PluginHubImpl::existing())
        return files;
    for (PluginLibrary* library : manager->libraries())
        files += library->manifest.absoluteLocaleFiles();
    return files;
}
} // namespace GlobalsServices
