// The organize window of the main window while the main window has a central widget.
#include "GlobalsServices.h"

#include "DorrinMainWindow.h"
#include "UberWindow.h"

QWidget* GlobalsServices::topWindowOf(DorrinMainWindow* window)
{
    return window && window->centralWidget() ? window->m_topWindow : nullptr;
}
