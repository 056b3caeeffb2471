// Camera progress reaches the main window, which shows the tether status while cameras are
// attached.
#include "Globals/GlobalsServices.h"

#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"

void GlobalsServices::showCameraProgress(int, bool camerasAttached)
{
    if (globals && globals->mainWindow)
        globals->mainWindow->setTetherStatusVisible(camerasAttached);
}
