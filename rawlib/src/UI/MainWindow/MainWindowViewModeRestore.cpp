// Back to the view mode shown before the current one (kept apart: tests of the callers stand in
// for it).
#include "DorrinMainWindow.h"

void DorrinMainWindow::restoreLastViewMode()
{
    setViewMode(viewModes(m_previousViewMode));
}
