// What the globals, the preferences and the queues ask of the main window: its hotkey check,
// queue hotkeys, shortcut models and the export preset menu.
#include "GlobalsServices.h"

#include "DorrinMainWindow.h"
#include "DorrinMenuBar.h"
#include "Globals.h"

namespace GlobalsServices {

void updateExportPresetMenu()
{
    if (globals && globals->mainWindow && globals->mainWindow->menuBarWidget())
        globals->mainWindow->menuBarWidget()->updateExprotPresetMenu();
}

bool hotkeyInUse(DorrinMainWindow* window, QKeySequence& key, QString& owner, ShortcutSettingsModel* model)
{
    owner.clear();
    return window && window->hotkeyInUse(key, owner, model);
}

void setHotkeyForQueue(DorrinMainWindow* window, const QString& kind, const QString& name, const QKeySequence& key)
{
    if (window)
        window->setHotkeyForQueue(kind, name, key);
}

ShortcutSettingsModel* currentShortcutModel(DorrinMainWindow* window)
{
    return window ? window->shortcutModel() : nullptr;
}

ShortcutSettingsModel* defaultShortcutModel(DorrinMainWindow* window)
{
    return window ? window->actionShortcutModel() : nullptr;
}

} // namespace GlobalsServices
