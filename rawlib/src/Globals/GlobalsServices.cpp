// Weak stand-ins for the services of GlobalsServices.h: each acts as if its subsystem were not
// linked in.

#include "GlobalsServices.h"

#define LMV_WEAK __attribute__((weak))

namespace GlobalsServices {
// Organise window issue (110): no window, so no import of its own to cancel.
LMV_WEAK void cancelTopWindowImport(QWidget*) {}
LMV_WEAK ModeSettings* createModes() { return nullptr; }
LMV_WEAK void destroyModes(ModeSettings*) {}
LMV_WEAK void loadAllModes(ModeSettings*) {}
LMV_WEAK void clearModeLists(ModeSettings*) {}
LMV_WEAK QWidget* mainWindowWidget(DorrinMainWindow*) { return nullptr; }
LMV_WEAK QWidget* topWindowOf(DorrinMainWindow*) { return nullptr; }
// Organise window and main window issues.
LMV_WEAK void showContainer(const DbID&) {}
LMV_WEAK void showCameraProgress(int, bool) {}
// Main window issue: no menu bar to rebuild.
LMV_WEAK void updateExportPresetMenu() {}
// Keyword hooks: the main window issue registers the actions and reads the view mode, the
// thumbnail grid issue gives the selection.
LMV_WEAK void addMainWindowAction(DorrinMainWindow*, QAction*, int) {}
LMV_WEAK int mainWindowViewMode(DorrinMainWindow*) { return -1; }
LMV_WEAK QList<DbID> topWindowVersions(bool) { return QList<DbID>(); }
// The main window issue (107) triggers its Exit action; without a main window nothing closes.
LMV_WEAK void triggerMainWindowExit() {}
// Raw library main window: action catalogue, menu bar and its commands, view modes, hotkeys, …
// (issue 107) owns the hotkey holders and the shortcut models: until then every key is free,
// no hotkey is cleared and there are no models.
LMV_WEAK bool hotkeyInUse(DorrinMainWindow*, QKeySequence&, QString& owner, ShortcutSettingsModel*)
{
    owner.clear();
    return false;
}
LMV_WEAK void setHotkeyForQueue(DorrinMainWindow*, const QString&, const QString&, const QKeySequence&) {}
LMV_WEAK ShortcutSettingsModel* currentShortcutModel(DorrinMainWindow*) { return nullptr; }
LMV_WEAK ShortcutSettingsModel* defaultShortcutModel(DorrinMainWindow*) { return nullptr; }
}
