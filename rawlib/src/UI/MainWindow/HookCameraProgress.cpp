// Camera progress reaches the main window, which shows the tether status while cameras are
// attached.
#include "GlobalsServices.h"

#include "DorrinMainWindow.h"
#include "Globals.h"

void GlobalsServices::showCameraProgress(int, bool camerasAttached)
{
    if (globals && globals->mainWindow)
        globals->mainWindow->setTetherStatusVisible(camerasAttached);
}
