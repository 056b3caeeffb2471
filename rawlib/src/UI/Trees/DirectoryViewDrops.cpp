// Drops onto the folder tree: versions of browsed folders (the temporary catalogue) are copied
// or moved into the folder under the cursor by one undoable command; folders dragged within
// the tree move on disk, and their rows in the temporary catalogue follow.
#include "UI/Trees/DirectoryView.h"

#include "Asset/AssetManager.h"
#include "UI/Trees/BaseDirectory.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Commands/Commander.h"
#include "Asset/ContainerAsset.h"
#include "Commands/CopyMoveVersionCommand.h"
#include "DbManager/DbManager.h"
#include "Utilities/FileUtilities.h"
#include "Commands/FolderCommandSupport.h"
#include "Asset/FolderImportAsset.h"
#include "UI/Trees/FolderQueue.h"
#include "Globals/Globals.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Browser/SelectionList.h"

#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QReadWriteLock>
#include <QTimer>
#include <QUrl>

std::function<QObject*(const QDropEvent*)> DirectoryView::s_dragSource;

namespace {

// How long a drag must rest on a folder before it opens. The wait starts anew when the drag
// reaches another row, not when it moves within the same one.
const int kAutoOpenMs = 750;

bool fromTemporaryCatalogue(const SelectionRecord& record) { return record.parentId.db == DbManager::s_tmpDb; }

PathAllocator* pathAllocator()
{
    // Null when there is no such allocator or it has another type; containerOf() then finds
    // nothing.
    return dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
}

// The folder container of a catalogue path; `status` is its wait's result (0 when valid).
AssetPtr<ContainerAsset> containerOf(const QString& assetPath, DbIndex db, AutoUser& user, int& status)
{
    // A null result leaves the status at 0, so callers must test the pointer as well as the
    // status. An unknown path and a path that fails its wait both give null.
    status = 0;
    PathAllocator* paths = pathAllocator();
    if (!paths)
        return AssetPtr<ContainerAsset>();
    AssetPtr<PathAsset> path(AssetRef(paths->findAsset(BString(assetPath), db)));
    if (path.isNull() || path->waitBlock(user) != 0)
        return AssetPtr<ContainerAsset>();
    AssetPtr<ContainerAsset> container(
        AssetManager::instance()->ioAssetManager()->getAsset(BString(), "container", path->dbId()));
    if (!container.isNull())
        status = container->waitBlock(user);
    return container;
}

// Gives a Paths row of the temporary catalogue a new parent, through its shared asset when the
// allocator has one, so that no cached path keeps the old chain.
bool reparentRow(PathTableItem row, const DbID& newParent)
{
    PathTable table;
    PathTableItem clash;
    // Looks for a row of the same name below the new parent. If "2023" moves below a parent that
    // already has a "2023" row, nothing is changed and the function returns false.
    clash.parentID = newParent;
    clash.nodeName = row.nodeName;
    if (table.getItemByPath(clash, BString(), newParent.db)) {
        // Another row of that name is there already: two rows would name one folder.
        qDebug().noquote() << "DirectoryView::dropEvent() - path row already below its new parent:"
                           << QString(row.nodeName);
        return false;
    }
    AutoUser user;
    AssetPtr<PathAsset> asset = FolderAssets::path(row.id, user);
    AssetPtr<PathAsset> parent = FolderAssets::path(newParent, user);
    // Without both shared assets there is no cached chain to correct through them, so the row is
    // written straight to the table. The row is a by-value copy, so the caller's item keeps its
    // old parent.
    if (asset.isNull() || parent.isNull()) {
        row.parentID = newParent;
        return table.updateItem(row);
    }
    // The lock is static and so covers all path assets while the chain changes. The parent pointer
    // is set only after updatePTI() succeeded; on failure the asset keeps its old parent.
    QWriteLocker write(&PathAsset::s_rwlock);
    if (!asset->updatePTI(newParent))
        return false;
    asset->setParentPath(parent);
    return true;
}

// The canonical form of a folder, or its cleaned absolute form when it cannot be resolved.
QString canonicalFolder(const QString& path)
{
    // canonicalFilePath() resolves links and returns an empty string for something that does not
    // exist. If "/pics" links to "/data/pics", both spellings give "/data/pics", and this is what
    // lets dropEvent() compare folders reliably.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

} // namespace

bool DirectoryView::isOwnFolderDrag(const QDropEvent* event) const
{
    QObject* source = s_dragSource ? s_dragSource(event) : event->source();
    // The source is null for a drag from another program, so folders dropped from outside do not
    // count as the tree's own.
    return source == viewport() && event->mimeData() && event->mimeData()->hasUrls();
}

void DirectoryView::dragEnterEvent(QDragEnterEvent* event)
{
    qDebug("DirectoryView::dragEnterEvent()");
    const QMimeData* data = event->mimeData();
    if (!data) {
        QAbstractItemView::dragEnterEvent(event);
        return;
    }
    // The cast succeeds only for the very object made inside this process, so it also tells a drag
    // of versions from one of folders.
    const auto* versions = qobject_cast<const SelectionMime*>(data);
    const Qt::DropAction action = event->proposedAction();
    if (versions && (action == Qt::CopyAction || action == Qt::MoveAction)) {
        // A single record from another catalogue turns the whole drag away.
        for (const SelectionRecord& record : versions->list().selectedRecords()) {
            if (!fromTemporaryCatalogue(record)) {
                qDebug("Tried to drag files from a catalog to the File System View");
                event->ignore();
                return;
            }
        }
    } else {
        if (!isOwnFolderDrag(event)) {
            qDebug("Not my mime type");
            QAbstractItemView::dragEnterEvent(event);
            return;
        }
        if (action == Qt::CopyAction) {
            CWarningDialog(tr("Use the Copy Queue"), QStringLiteral("DirViewCopyFolder"), nullptr,
                           tr("Please use a batch copy job to copy folders."))
                .runInform();
            return;
        }
        const QList<QUrl> urls = data->urls();
        qDebug().nospace() << "DirectoryView processing drag of " << urls.size() << " folders.";
        // This loop only writes to the log and does not refuse the drag; dropEvent() skips each
        // entry that is not a folder.
        for (const QUrl& url : urls) {
            const QString path = url.toLocalFile();
            if (!QFileInfo(path).isDir()) {
                qDebug().noquote() << "Directory View only handles dragging folders" << path;
                break;
            }
        }
    }

    QTreeWidgetItem* item = itemAt(event->pos());
    setFocus();
    // Holds for the length of the drag; dragLeaveEvent() and dropEvent() set SingleSelection
    // again.
    setSelectionMode(ExtendedSelection);
    qDebug("Accepting enter event");
    event->accept();
    if (item) {
        dropItem = item;
        // The selection serves only as a highlight for the target. It does not browse the folder,
        // since browsing hangs on the press and double-click signals.
        item->setSelected(true);
        autoOpenTimer->start(kAutoOpenMs);
    }
}

void DirectoryView::dragMoveEvent(QDragMoveEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!qobject_cast<const SelectionMime*>(data) && !isOwnFolderDrag(event)) {
        event->ignore();
        autoOpenTimer->stop();
        dropItem = nullptr;
        return;
    }
    QTreeWidgetItem* item = itemAt(event->pos());
    if (!item)
        return;
    event->accept();
    // Returning early on the same row lets the timer run on, so small movements do not put off the
    // opening.
    if (item == dropItem)
        return;
    autoOpenTimer->stop();
    if (dropItem)
        dropItem->setSelected(false);
    dropItem = item;
    item->setSelected(true);
    autoOpenTimer->start(kAutoOpenMs);
}

void DirectoryView::dragLeaveEvent(QDragLeaveEvent*)
{
    qDebug("DirectoryView::dragLeaveEvent()");
    dropItem = nullptr;
    setSelectionMode(SingleSelection);
    autoOpenTimer->stop();
    clearFocus();
}

// Works in three stages. The row under the cursor gives the target folder; then the temporary
// catalogue is made to hold a container for that folder; then versions go into one command, or
// folders are renamed on disk one by one and their path rows follow. The second stage is needed by
// both kinds of drop, since the command takes the container's id and the moved rows need new
// parents.
void DirectoryView::dropEvent(QDropEvent* event)
{
    autoOpenTimer->stop();
    setSelectionMode(SingleSelection);
    qDebug("DirectoryView::dropEvent()");

    const auto* versions = qobject_cast<const SelectionMime*>(event->mimeData());
    const bool folders = !versions && isOwnFolderDrag(event);
    if (!versions && !folders)
        return;
    // The target is the row under the cursor at the moment of the drop, not the row remembered for
    // the highlight.
    auto* node = dynamic_cast<BaseDirectory*>(itemAt(event->pos()));
    dropItem = nullptr;
    if (!node)
        return;

    // A favourite's full name is its queue's name; the folder it stands for is the queue's path.
    const QString target = node->isFavorite && node->folderQueue ? node->folderQueue->folderPath : node->fullName();
    qDebug().noquote() << "DirectoryView::dropEvent()- Looking for target folder " + target;
    const QString absolute = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    // A folder has two paths in the temporary catalogue: this one, below its data home, leads to
    // the folder's container, and the plain absolute path leads to the row that realRow holds.
    const QString assetPath = QString(globals->getDBTmpDataHome()) + makeTmpDBPath(absolute);
    const DbIndex tmp = DbManager::s_tmpDb;

    PathTable paths;
    PathTableItem realRow;
    PathTableItem known;
    bool lookUpReal = true;
    // A folder without an asset path yet gets its path and container made now, so it can be a
    // target without having been opened before.
    if (!paths.doesPathExist(known, tmp, BString(assetPath))) {
        qDebug().noquote() << "DirectoryView::dropEvent() - Adding path " + assetPath;
        if (!FolderImportAsset::DBmkdirRecursive(BaseAssetPtr(), assetPath, true, tmp, true)) {
            qDebug("...failed");
            event->ignore();
            return;
        }
        qDebug().noquote() << "DirectoryView::dropEvent() - Adding path " + absolute;
        if (!paths.getItemOrAdd(realRow, tmp, BString(absolute))) {
            qDebug("...failed");
            event->ignore();
            return;
        }
        AutoUser user;
        int status = 0;
        AssetPtr<ContainerAsset> container = containerOf(assetPath, tmp, user, status);
        if (!container.isNull() && status == 0 && realRow.id.isValid()) {
            // The reference ties the container to the row of the real folder. The record is copied
            // under the lock, so the table can be written after the lock is released.
            ContainerItem record;
            {
                QMutexLocker lock(container->dataLock());
                container->item.reference = realRow.id;
                record = container->item;
            }
            if (!AssetManager::instance()->containerInfoTable.updateItem(record))
                qDebug() << "The folder's reference could not be stored:" << record.id;
        }
        // A row just found or added needs no second search; an invalid id sends the code to the
        // lookup below.
        lookUpReal = !realRow.id.isValid();
    }
    if (lookUpReal) {
        realRow = PathTableItem();
        // Not found, the row stays empty, as for a folder the cache has never seen.
        (void)paths.doesPathExist(realRow, tmp, BString(absolute));
    }

    AutoUser user;
    int status = 0;
    // Fetched here for both cases, whether the container was just made or was there before.
    AssetPtr<ContainerAsset> container = containerOf(assetPath, tmp, user, status);
    if (container.isNull()) {
        qDebug("DirectoryView::dropEvent() - can't get a container to use");
        event->ignore();
        return;
    }
    if (status != 0) {
        qDebug() << "DirectoryView::dropEvent() - can't validate " << container->dbId();
        event->ignore();
        return;
    }

    if (versions) {
        const QList<SelectionRecord>& records = versions->list().selectedRecords();
        // dragEnterEvent() has gone through all records of a copy or move, so only the first is
        // tested again.
        if (!records.isEmpty() && !fromTemporaryCatalogue(records.first())) {
            event->ignore();
            return;
        }
        event->setDropAction(event->proposedAction());
        event->accept();
        if (records.isEmpty())
            return; // nothing to copy or move, and no empty step in the history
        try {
            const bool move = event->proposedAction() == Qt::MoveAction;
            if (move || event->proposedAction() == Qt::CopyAction) {
                auto* command = new CopyMoveVersionCommand(versions->list(), container->dbId(), true, move, 0);
                command->setText(move ? tr("Move Versions") : tr("Copy Versions"));
                // Finalizing comes before the push, so an int thrown up to this point keeps the
                // command out of the history.
                command->finalize();
                Commander::instance()->push(command);
                Commander::instance()->showMessage(move ? tr("Moving versions") : tr("Copying versions"), 1, false);
            }
        } catch (int code) {
            // Code 2 is reported to the user as nothing to do for some versions; other codes only
            // reach the log.
            if (code == 2)
                Commander::instance()->showMessage(QObject::tr("No copy or move action required for some versions."),
                                                   2, true);
            else
                qDebug("Copy/Move command failed");
        }
        return;
    }

    // Tested again although dragEnterEvent() did so, because a modifier key can change the
    // proposed action during the drag.
    if (event->proposedAction() == Qt::CopyAction) {
        CWarningDialog(tr("Use the Copy Queue"), QStringLiteral("DirViewCopyFolder"), nullptr,
                       tr("Please use a copy queue output for copying folders."))
            .runInform();
        return;
    }

    DbID containerPathRow;
    {
        // Copied under the lock; this path row becomes the new parent of the asset rows moved
        // below.
        QMutexLocker lock(container->dataLock());
        containerPathRow = container->item.pathID;
    }
    const QString tmpHome = QString(globals->getDBTmpDataHome());
    const QString targetCanonical = canonicalFolder(absolute);
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString local = url.toLocalFile();
        if (local.isEmpty() || !QFileInfo(local).isDir())
            continue;
        const QString from = QDir::cleanPath(QFileInfo(local).absoluteFilePath());
        const QString name = QFileInfo(from).fileName();
        const QString to = absolute + QLatin1Char('/') + name;
        const QString fromCanonical = canonicalFolder(from);
        // Dropping "/pics/2023" on "/pics/2023/jan" is refused, because the target starts with
        // "/pics/2023/". The added slash keeps a sibling such as "/pics/2023b" from matching. The
        // name is empty for a root folder, which cannot be moved.
        if (name.isEmpty() || targetCanonical == fromCanonical ||
            targetCanonical.startsWith(fromCanonical + QLatin1Char('/'))) {
            // A folder cannot go into itself or into one of its own subfolders.
            Commander::instance()->showMessage(tr("The folder '%1' cannot be moved into itself.").arg(from), 2, true);
            continue;
        }
        // Dropping "/pics/2023" on "/pics" would change nothing. This test comes before the one
        // for an existing target, which would otherwise report the folder as standing in its own
        // way.
        if (canonicalFolder(QFileInfo(from).absolutePath()) == targetCanonical) {
            qDebug().noquote() << "DirectoryView::dropEvent() - already in the target folder:" << from;
            continue;
        }
        // Never replace what is there, not even an empty folder or a dangling link.
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
            Commander::instance()->showMessage(
                tr("The folder '%1' was not moved: '%2' already exists.").arg(from, to), 2, true);
            continue;
        }
        // The disk goes first: when the rename fails, the path rows stay as they are and the next
        // folder gets its turn.
        if (!QDir().rename(from, to)) {
            qDebug().noquote() << "DirectoryView::dropEvent() - couldn't move" << from << "to" << to;
            continue;
        }
        const QString oldReal = makeTmpDBPath(from);
        const QString oldAsset = tmpHome + makeTmpDBPath(from);
        // Both rows are still found under the old path, since the table has not changed yet. The
        // folder keeps its name, so only the parent id needs changing: the plain row goes below
        // the target's real row, the asset row below the container's path row. Rows of subfolders
        // point to their parent by id and so come along.
        const QList<QPair<QString, DbID>> rows = {{oldReal, realRow.id}, {oldAsset, containerPathRow}};
        for (const auto& entry : rows) {
            PathTableItem row;
            // A folder that was never entered in the temporary catalogue has no row here, and
            // there is nothing to correct.
            if (!paths.doesPathExist(row, tmp, BString(entry.first))) {
                qDebug().noquote() << "Couldn't get path table item for " + entry.first;
                continue;
            }
            // The target's real row may not have been found above; its id is then not usable as a
            // parent and the row is left alone.
            if (entry.second.isValid() && entry.second.id != 0)
                reparentRow(row, entry.second);
        }
    }
    // Rebuilds the tree from the disk and deletes all nodes, so the target node must not be used
    // after this. It runs even if no folder was moved.
    refresh();
}
