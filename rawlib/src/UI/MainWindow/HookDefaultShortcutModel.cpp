// The main window's model of every action with its default key.
#include "GlobalsServices.h"

#include "DorrinMainWindow.h"

ShortcutSettingsModel* GlobalsServices::defaultShortcutModel(DorrinMainWindow* window)
{
    return window ? window->actionShortcutModel() : nullptr;
}
