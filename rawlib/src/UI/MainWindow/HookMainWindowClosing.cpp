// Whether the main window is closing, for the schedulers that must start nothing more then.
#include "Globals/GlobalsServices.h"

#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"

bool GlobalsServices::mainWindowClosing()
{
    if (!globals || !globals->mainWindow || !globals->mainWindow->isClosing())
        return false;
    globals->mainWindow->exitCheck();
    return true;
}
