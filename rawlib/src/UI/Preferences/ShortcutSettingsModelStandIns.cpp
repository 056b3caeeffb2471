// Stand-in until the shortcut model arrives (issue 89): it holds no action.
#include "ShortcutSettingsModel.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK int ShortcutSettingsModel::setKeyforAction(QString, QKeySequence)
{
    return -1;
}
