// The main window's hotkey check for the keyboard shortcut editors.
#include "Globals/GlobalsServices.h"

#include "UI/Kit/DorrinMainWindow.h"

bool GlobalsServices::hotkeyInUse(DorrinMainWindow* window, QKeySequence& key, QString& owner, ShortcutSettingsModel* model)
{
    owner.clear();
    return window && window->hotkeyInUse(key, owner, model);
}
