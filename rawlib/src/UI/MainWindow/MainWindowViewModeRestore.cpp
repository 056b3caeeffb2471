// Back to the view mode shown before the current one (kept apart: tests of the callers stand in
// for it).
#include "UI/Kit/DorrinMainWindow.h"

void DorrinMainWindow::restoreLastViewMode()
{
    setViewMode(viewModes(m_previousViewMode));
}
