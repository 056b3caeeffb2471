// Stand-ins until the catalogue tree and the folder tree arrive (issue 99): no rows, no
// selection, no folder.
#include "BaseDirectory.h"
#include "DBModel.h"
#include "DBView.h"
#include "DirectoryView.h"
#include "FolderQueue.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK DBView::DBView(QWidget* parent, const char* name) : QTreeView(parent) { setObjectName(QLatin1String(name)); }
LMV_WEAK QList<DbID> DBView::selectedContainerIds() { return QList<DbID>(); }
LMV_WEAK void DBView::forceSelection(const QItemSelection&) {}
LMV_WEAK bool DBView::isRecursive() { return recursive; }
LMV_WEAK void DBView::setRecursive(bool on) { recursive = on; }

LMV_WEAK void DBItem::setItemData(const BaseAssetPtr&, int) {}

LMV_WEAK QModelIndex DBModel::findID(DbID, QModelIndex) { return QModelIndex(); }
LMV_WEAK QList<DbID> DBSelectionModel::getSelectedDbIDs() { return QList<DbID>(); }

LMV_WEAK void DirectoryView::setDir(const QString&) {}
LMV_WEAK void DirectoryView::clearSelection() { QTreeWidget::clearSelection(); }
LMV_WEAK QString DirectoryView::cleanDir() { return QString(); }
// The folder tree's refresh and items come with the folder tree (issue 110).
LMV_WEAK void DirectoryView::refresh() {}
LMV_WEAK QString BaseDirectory::fullName() { return QString(); }

// The folder bookmarks come with the catalogue tree (issue 99): until then a save writes nothing.
LMV_WEAK bool FolderQueue::saveQueue() { return true; }
