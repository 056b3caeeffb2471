// The shortcut list, for the copy sets' hotkeys.
#include "Commands/CommandViewServices.h"
#include "UI/Preferences/ShortcutSettingsModel.h"

#include <QKeySequence>

void CommandViewServices::clearActionKey(ShortcutSettingsModel* actions, const QString& action)
{
    actions->setKeyforAction(action, QKeySequence());
}
