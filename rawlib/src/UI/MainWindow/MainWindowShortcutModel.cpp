// The user's shortcut model of the window's actions.
#include "DorrinMainWindow.h"

ShortcutSettingsModel* DorrinMainWindow::shortcutModel()
{
    return m_userShortcuts;
}
