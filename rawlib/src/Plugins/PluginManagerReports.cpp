// What the library globals read of the loaded plug-ins' manifests: their translations and a
// report of their versions for the log.
#include "Globals/GlobalsServices.h"

#include "Globals/Globals.h"
#include "Plugins/PluginHubImpl.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"
#include "UI/Dialogs/SystemInfoDialog.h"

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

// The start-up log carries the system report's plug-in section.
QString pluginInfoReport()
{
    return SystemInfoDialog::pluginInfo();
}
} // namespace GlobalsServices
