// The system report's side of the globals' hooks.
#include "Globals/GlobalsServices.h"

#include "UI/Dialogs/SystemInfoDialog.h"

namespace GlobalsServices {
// The start-up log carries the system report's plug-in section.
QString pluginInfoReport()
{
    return SystemInfoDialog::pluginInfo();
}
} // namespace GlobalsServices
