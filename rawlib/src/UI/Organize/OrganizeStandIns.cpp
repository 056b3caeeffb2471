// Stand-ins until the organize window arrives (issue 110, "Raw library organize window: ..."): no
// folder is browsed and no slideshow shown.
#include "UberWindow.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void UberWindow::setBrowseDir(const QString&, bool) {}
LMV_WEAK void UberWindow::showSlideshow() {}
// Queue choice and folder sending: issue "Raw library organize window: ...". Nothing is queued.
LMV_WEAK void UberWindow::batchSelected(BatchQueue*) {}
LMV_WEAK void UberWindow::sendFolderToBatchQueue(const QString&, BatchQueue*, FolderQueueFlags) {}
LMV_WEAK void UberWindow::printSelected(PrintQueue*) {}

// Tool box: issue "Raw library organize window: panels and view modes, queue tool box and
// catalogue search, ...". No search field.
#include "QueueToolBox.h"
LMV_WEAK CSimpleSearchWidget* QueueToolBox::searchWidget() { return nullptr; }
