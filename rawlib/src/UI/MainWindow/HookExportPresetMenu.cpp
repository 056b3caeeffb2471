// The batch queues changed: the menu bar rebuilds its export preset menu.
#include "Globals/GlobalsServices.h"

#include "UI/Kit/DorrinMainWindow.h"
#include "UI/MainWindow/DorrinMenuBar.h"
#include "Globals/Globals.h"

void GlobalsServices::updateExportPresetMenu()
{
    if (globals && globals->mainWindow && globals->mainWindow->menuBarWidget())
        globals->mainWindow->menuBarWidget()->updateExprotPresetMenu();
}
