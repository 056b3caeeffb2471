// The main pipe's window for plug-in filters: after its own filters, before its steps are
// numbered, the hub inserts into it while each plug-in registers its filters. (A file of its
// own, so a test program can put its own filters there instead.)
#include "Pipe/PipeFilterFactories.h"

#include "Globals/Globals.h"
#include "Pipe/Pipe.h"
#include "Plugins/PluginHubImpl.h"
#include "Plugins/PluginManager.h"

namespace PipeFilterFactories {
void insertPluginFilters(ImagePipeline* pipe)
{
    if (!globals || !globals->pluginManager)
        return;
    PluginHubImpl* hub = PluginHubImpl::instance();
    hub->setPipe(pipe);
    globals->pluginManager->initializePlugins();
    hub->setPipe(nullptr);
    // The stage routines of function-table plug-ins, by stage number.
    globals->pluginManager->addPluginFilters(static_cast<Pipe*>(pipe));
}
} // namespace PipeFilterFactories
