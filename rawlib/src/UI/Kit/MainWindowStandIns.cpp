// Stand-ins until the main window and its tool boxes arrive (issue 107): no tab to switch, no
// view mode to restore, no stack actions to enable.
#include "BToolBox.h"
#include "DorrinMainWindow.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void BToolBox::setCurrentTabIndex(int) {}
LMV_WEAK void DorrinMainWindow::restoreLastViewMode() {}
LMV_WEAK void DorrinMainWindow::enableStacking(bool) {}
