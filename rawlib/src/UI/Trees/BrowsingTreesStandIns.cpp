// Stand-ins until the catalogue tree and the folder tree arrive (issue 99): no rows, no
// selection, no folder.
#include "DBModel.h"
#include "DBView.h"
#include "DirectoryView.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK DBView::DBView(QWidget* parent, const char* name) : QTreeView(parent) { setObjectName(QLatin1String(name)); }
LMV_WEAK QList<DbID> DBView::selectedContainerIds() { return QList<DbID>(); }
LMV_WEAK void DBView::forceSelection(const QItemSelection&) {}
LMV_WEAK bool DBView::isRecursive() { return recursive; }
LMV_WEAK void DBView::setRecursive(bool on) { recursive = on; }

LMV_WEAK QModelIndex DBModel::findID(DbID, QModelIndex) { return QModelIndex(); }
LMV_WEAK QList<DbID> DBSelectionModel::getSelectedDbIDs() { return QList<DbID>(); }

LMV_WEAK void DirectoryView::setDir(const QString&) {}
LMV_WEAK void DirectoryView::clearSelection() { QTreeWidget::clearSelection(); }
LMV_WEAK QString DirectoryView::cleanDir() { return QString(); }
