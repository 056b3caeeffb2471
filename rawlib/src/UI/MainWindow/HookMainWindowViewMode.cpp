// The main window's current view mode; -1 without a main window.
#include "Globals/GlobalsServices.h"

#include "UI/Kit/DorrinMainWindow.h"

int GlobalsServices::mainWindowViewMode(DorrinMainWindow* window)
{
    return window ? window->viewMode : -1;
}
