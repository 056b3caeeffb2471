// Taking a key away from a queue or copy set.
#include "Globals/GlobalsServices.h"

#include "UI/Kit/DorrinMainWindow.h"

void GlobalsServices::setHotkeyForQueue(DorrinMainWindow* window, const QString& kind, const QString& name, const QKeySequence& key)
{
    if (window)
        window->setHotkeyForQueue(kind, name, key);
}
