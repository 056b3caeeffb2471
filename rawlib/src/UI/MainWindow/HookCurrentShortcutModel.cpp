// The main window's live (user) shortcut model.
#include "Globals/GlobalsServices.h"

#include "UI/Kit/DorrinMainWindow.h"

ShortcutSettingsModel* GlobalsServices::currentShortcutModel(DorrinMainWindow* window)
{
    return window ? window->shortcutModel() : nullptr;
}
