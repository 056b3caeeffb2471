// Whether the main window is closing, for the schedulers that must start nothing more then.
#include "GlobalsServices.h"

#include "DorrinMainWindow.h"
#include "Globals.h"

bool GlobalsServices::mainWindowClosing()
{
    if (!globals || !globals->mainWindow || !globals->mainWindow->isClosing())
        return false;
    globals->mainWindow->exitCheck();
    return true;
}
