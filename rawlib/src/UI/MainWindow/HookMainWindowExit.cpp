// Triggers the main window's Exit action, as if the user had chosen Exit.
#include "Globals/GlobalsServices.h"

#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"

#include <QAction>

void GlobalsServices::triggerMainWindowExit()
{
    if (!globals || !globals->mainWindow)
        return;
    if (QAction* exit = globals->mainWindow->action(DorrinMainWindow::ACT_EXIT))
        exit->trigger();
}
