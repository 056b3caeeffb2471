// Stand-ins until the organize window and its folder tree (issue 110) bring the real services.
#include "CommandServices.h"

#define LMV_WEAK __attribute__((weak))

namespace CommandServices {
LMV_WEAK SelectionList* topSelectionList() { return nullptr; }
LMV_WEAK QWidget* catalogueTree() { return nullptr; }
LMV_WEAK QWidget* folderTree() { return nullptr; }
LMV_WEAK bool isFolderTree(QWidget*) { return false; }
LMV_WEAK QString lastDir(QWidget*) { return QString(); }
LMV_WEAK void setDir(QWidget*, const QString&) {}
LMV_WEAK void setVisibleDir(QWidget*, const QString&) {}
} // namespace CommandServices
