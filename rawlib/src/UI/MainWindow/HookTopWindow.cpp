// The organize window of the main window while the main window has a central widget.
#include "Globals/GlobalsServices.h"

#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Organize/UberWindow.h"

QWidget* GlobalsServices::topWindowOf(DorrinMainWindow* window)
{
    return window && window->centralWidget() ? window->m_topWindow : nullptr;
}
