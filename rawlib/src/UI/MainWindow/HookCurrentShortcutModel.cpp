// The main window's live (user) shortcut model.
#include "GlobalsServices.h"

#include "DorrinMainWindow.h"

ShortcutSettingsModel* GlobalsServices::currentShortcutModel(DorrinMainWindow* window)
{
    return window ? window->shortcutModel() : nullptr;
}
