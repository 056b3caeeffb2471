// What the library globals read of the loaded plug-ins' manifests: their translations and a
// report of their versions for the log.
#include "GlobalsServices.h"

#include "Globals.h"
#include "PluginLibrary.h"
#include "PluginManager.h"

namespace GlobalsServices {
QStringList pluginLocaleFiles(PluginManager* manager)
{
    QStringList files;
    if (!manager)
        return files;
    for (PluginLibrary* library : manager->libraries())
        files += library->manifest.absoluteLocaleFiles();
    return files;
}

QString pluginInfoReport()
{
    QString report;
    if (!globals || !globals->pluginManager)
        return report;
    for (PluginLibrary* library : globals->pluginManager->libraries())
        if (library->bundlePath != PluginLibrary::kBuiltinPath)
            report += library->manifest.dialogInfoString();
    return report;
}
} // namespace GlobalsServices
