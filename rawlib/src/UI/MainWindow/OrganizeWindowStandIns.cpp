// Stand-ins until the organize window arrives (issue 110, "Raw library organize window: panels
// and view modes, queue tool box and catalogue search, ..."): the window has no panels to show,
// no actions and opens nothing.
#include "UberWindow.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void UberWindow::togglePanel(int, bool) {}
LMV_WEAK void UberWindow::setupActions() {}
LMV_WEAK int UberWindow::openDocInDir(QString) { return 0; }
