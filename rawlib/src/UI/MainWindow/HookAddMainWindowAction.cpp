// Actions made elsewhere (keyword shortcuts) join the main window's registry.
#include "Globals/GlobalsServices.h"

#include "UI/Kit/DorrinMainWindow.h"

void GlobalsServices::addMainWindowAction(DorrinMainWindow* window, QAction* action, int id)
{
    if (window)
        window->addAction(action, DorrinMainWindow::Actions(id));
}
