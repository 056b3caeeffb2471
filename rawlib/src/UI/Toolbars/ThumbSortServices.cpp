// The top tool bar's sort choice, for the thumbnail order commands.
#include "Commands/CommandViewServices.h"
#include "Globals/Globals.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Toolbars/TopToolBar.h"

void CommandViewServices::showThumbSort(int sort)
{
    TopToolBar* bar = globals && globals->mainWindow ? globals->mainWindow->topToolBar : nullptr;
    if (bar)
        bar->setSortCombo(sort);
}
