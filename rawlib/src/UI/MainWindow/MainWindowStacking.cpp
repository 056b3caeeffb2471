// The stack and unstack commands are enabled together (kept apart: tests of the callers stand
// in for it).
#include "UI/Kit/DorrinMainWindow.h"

#include <QAction>

void DorrinMainWindow::enableStacking(bool on)
{
    if (QAction* a = action(ACT_STACK))
        a->setEnabled(on);
    if (QAction* a = action(ACT_UNSTACK))
        a->setEnabled(on);
}
