// What the library globals read of the loaded plug-ins' manifests: their translations and a
// report of their versions for the log.
#include "GlobalsServices.h"

#include "Globals.h"
#include "PluginHubImpl.h"
#include "PluginLibrary.h"
#include "PluginManager.h"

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

QString pluginInfoReport()
{
    QString report;
    if (!globals || !globals->pluginManager || !PluginHubImpl::existing())
        return report;
    for (PluginLibrary* library : globals->pluginManager->libraries())
        if (library->bundlePath != PluginLibrary::kBuiltinPath)
            report += library->manifest.dialogInfoString();
    return report;
}
} // namespace GlobalsServices
