// Stand-ins until the organize window and its trees (issues 110 and 99) and the managers of the
// preview queue and of the sidecar export queues (issue 82) bring the
// real services; each of those deletes its own lines.
#include "CommandServices.h"

#define LMV_WEAK __attribute__((weak))

namespace CommandServices {
LMV_WEAK SelectionList* topSelectionList() { return nullptr; }
LMV_WEAK QWidget* catalogueTree() { return nullptr; }
LMV_WEAK QWidget* folderTree() { return nullptr; }
LMV_WEAK bool isCatalogueTree(QWidget*) { return false; }
LMV_WEAK bool isFolderTree(QWidget*) { return false; }
LMV_WEAK QList<DbID> selectedContainerIds(QWidget*) { return QList<DbID>(); }
LMV_WEAK void openToID(QWidget*, DbID, int) {}
LMV_WEAK QString lastDir(QWidget*) { return QString(); }
LMV_WEAK void setDir(QWidget*, const QString&) {}
LMV_WEAK void setVisibleDir(QWidget*, const QString&) {}
LMV_WEAK void queuePreviews(const QList<DbID>&, bool) {}
LMV_WEAK void queueXmpMasters(const QList<DbID>&, bool) {}
LMV_WEAK void wakeXmpWriter() {}
LMV_WEAK bool previewQueued(const DbID&) { return false; }
} // namespace CommandServices
