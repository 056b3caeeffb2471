// The main window as a widget, the parent of the library's dialogs (one hook per file: tests stand in for single hooks).
#include "Globals/GlobalsServices.h"

#include "UI/Kit/DorrinMainWindow.h"

QWidget* GlobalsServices::mainWindowWidget(DorrinMainWindow* window)
{
    return window;
}
