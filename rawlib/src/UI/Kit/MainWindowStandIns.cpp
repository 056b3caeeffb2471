// Stand-ins until the main window and its tool boxes arrive (issue 107): no tab to switch, no
// view mode to restore, no stack actions to enable. Of the hotkey holders only the copy sets
// exist so far; there are no queues and no shortcut model.
#include "BToolBox.h"
#include "CopySetDataController.h"
#include "DorrinMainWindow.h"
#include "Globals.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void BToolBox::setCurrentTabIndex(int) {}
LMV_WEAK void DorrinMainWindow::restoreLastViewMode() {}
LMV_WEAK void DorrinMainWindow::enableStacking(bool) {}

LMV_WEAK bool DorrinMainWindow::hotkeyInUse(QKeySequence& key, QString& owner, ShortcutSettingsModel*)
{
    owner.clear();
    if (key.isEmpty() || !globals || !globals->copySetDataController)
        return false;
    return globals->copySetDataController->hotkeyInUse(key, owner);
}

LMV_WEAK void DorrinMainWindow::setHotkeyForQueue(QString kind, QString name, QKeySequence key)
{
    if (kind.compare(QLatin1String("CopySet"), Qt::CaseInsensitive) == 0 && globals
        && globals->copySetDataController)
        globals->copySetDataController->setHotkeyForCopySet(name, key);
}

LMV_WEAK QString DorrinMainWindow::queueNameForHotkey(QKeySequence& key)
{
    if (!globals || !globals->copySetDataController)
        return QString();
    return globals->copySetDataController->copySetNameForHotkey(key);
}

LMV_WEAK ShortcutSettingsModel* DorrinMainWindow::shortcutModel()
{
    return nullptr;
}
