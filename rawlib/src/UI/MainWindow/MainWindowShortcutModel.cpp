// The user's shortcut model of the window's actions.
#include "UI/Kit/DorrinMainWindow.h"

ShortcutSettingsModel* DorrinMainWindow::shortcutModel()
{
    return m_userShortcuts;
}
