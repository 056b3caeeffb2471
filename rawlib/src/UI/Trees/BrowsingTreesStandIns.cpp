// Stand-ins until the folder tree arrives (issue 110): no folder.
#include "BaseDirectory.h"
#include "DirectoryView.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void DirectoryView::setDir(const QString&) {}
LMV_WEAK void DirectoryView::clearSelection() { QTreeWidget::clearSelection(); }
LMV_WEAK QString DirectoryView::cleanDir() { return QString(); }
LMV_WEAK void DirectoryView::refresh() {}
LMV_WEAK QString BaseDirectory::fullName() { return QString(); }
