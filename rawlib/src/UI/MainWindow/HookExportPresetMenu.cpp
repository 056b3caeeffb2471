// The batch queues changed: the menu bar rebuilds its export preset menu.
#include "GlobalsServices.h"

#include "DorrinMainWindow.h"
#include "DorrinMenuBar.h"
#include "Globals.h"

void GlobalsServices::updateExportPresetMenu()
{
    if (globals && globals->mainWindow && globals->mainWindow->menuBarWidget())
        globals->mainWindow->menuBarWidget()->updateExprotPresetMenu();
}
