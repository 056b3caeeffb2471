// The one conflict check every hotkey editor asks before it assigns a key. Holders are looked at
// in a fixed order: queue shortcuts, the export preset menu, copy sets, then the actions.
#include "UI/Kit/DorrinMainWindow.h"

#include "Commands/CopySetDataController.h"
#include "Globals/Globals.h"
#include "UI/Preferences/ShortcutSettingsModel.h"

#include <QShortcut>

bool DorrinMainWindow::hotkeyInUse(QKeySequence& key, QString& owner, ShortcutSettingsModel* model)
{
    owner.clear();
    if (key.isEmpty())
        return false;
    for (auto it = m_queueShortcuts.constBegin(); it != m_queueShortcuts.constEnd(); ++it) {
        if (it.value() && it.value()->key() == key) {
            owner = queueNameForHotkey(key);
            return true;
        }
    }
    for (auto it = m_exportMenuShortcuts.constBegin(); it != m_exportMenuShortcuts.constEnd(); ++it) {
        if (it.value() == key) {
            owner = QStringLiteral("Batch|") + it.key();
            return true;
        }
    }
    if (globals && globals->copySetDataController && globals->copySetDataController->hotkeyInUse(key, owner))
        return true;
    ShortcutSettingsModel* m = model ? model : m_userShortcuts;
    if (!m)
        return false;
    owner = m->keyInUse(key);
    return !owner.isEmpty();
}
