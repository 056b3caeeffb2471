// The main window's model of every action with its default key.
#include "Globals/GlobalsServices.h"

#include "UI/Kit/DorrinMainWindow.h"

ShortcutSettingsModel* GlobalsServices::defaultShortcutModel(DorrinMainWindow* window)
{
    return window ? window->actionShortcutModel() : nullptr;
}
