#include "Commands/DBFolderCommands.h"

#include "Asset/AssetManager.h"
#include "Utilities/BError.h"
#include "Commands/Commander.h"
#include "Asset/ContainerAsset.h"
#include "Commands/CommandViewServices.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Commands/FolderCommandSupport.h"
#include "Asset/PathAsset.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QReadLocker>
#include <QThread>
#include <QWriteLocker>

namespace {

AssetManager* tables() { return AssetManager::instance(); }

template <class T> AssetPtr<T> fetch(const DbID& id)
{
    return AssetPtr<T>(tables()->getAsset(id, "", false));
}

[[noreturn]] void fail(const QString& message = QString())
{
    if (!message.isEmpty())
        QMessageLogger().debug().noquote() << message;
    throw 1;
}

// Makes a missing directory with its parents; true when this call made it.
bool makeDirectory(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return false;
    return QDir().mkpath(path);
}

} // namespace

// ---------------------------------------------------------------- DBNewFolderCommand

DBNewFolderCommand::DBNewFolderCommand(DbID parentId, BString name) : m_name(name), m_parentId(parentId)
{
    const QString why = FolderName::problem(name.toQString());
    if (!why.isEmpty()) {
        Commander::instance()->showMessage(why, 2.0, true);
        fail(QStringLiteral("New folder refused: ") + why);
    }
    AutoUser user;
    AssetPtr<ContainerAsset> parent = fetch<ContainerAsset>(parentId);
    if (parent.isNull())
        fail(QStringLiteral("Failed to get container  in new folder cmd"));
    parent->waitBlock(user);
    DbID pathId, reference;
    {
        QMutexLocker lock(parent->dataLock());
        pathId = parent->item.pathID;
        reference = parent->item.reference;
    }
    AssetPtr<PathAsset> parentPath = FolderAssets::path(pathId, user);
    if (parentPath.isNull()) {
        qDebug().nospace() << "Failed to get path " << pathId << " in new folder cmd";
        throw 1;
    }
    QString catalogPath;
    {
        QReadLocker read(&PathAsset::s_rwlock);
        catalogPath = parentPath->getPath().toQString() + QLatin1Char('/') + name.toQString();
    }
    QString targetPath;
    if (reference.id != 0) {
        parent->validate();
        if (reference.db == 0)
            fail(QStringLiteral("New DB Folder failed to get referenced target's path id"));
        AssetPtr<PathAsset> target(tables()->getAsset(reference, "", false));
        if (target.isNull()) {
            qDebug("New DB Folder failed to get path asset %lld:%lld", qlonglong(reference.db), qlonglong(reference.id));
            throw 1;
        }
        target->waitBlock(user);
        if (!target->valid())
            fail(QStringLiteral("New DB Folder failed to validate target's path asset"));
        QReadLocker read(&PathAsset::s_rwlock);
        targetPath = target->getPath().toQString() + QLatin1Char('/') + name.toQString();
    }
    // Names compare exactly: another case is another folder.
    QList<ContainerChildItem> entries;
    {
        QMutexLocker lock(parent->dataLock());
        entries = parent->item.childItemMap().values();
    }
    for (const ContainerChildItem& entry : qAsConst(entries)) {
        if (entry.type != 4 || !entry.childID.isValid())
            continue;
        AssetPtr<ContainerAsset> sibling = FolderAssets::container(entry.childID, user);
        AssetPtr<PathAsset> siblingPath = FolderAssets::pathOf(sibling, user);
        if (siblingPath.isNull())
            continue;
        QReadLocker read(&PathAsset::s_rwlock);
        if (siblingPath->getLastNameInPath().toQString() == name.toQString())
            fail(QStringLiteral("Invalid duplicate name when creating new folder"));
    }

    try {
        makeRows(parent, catalogPath, targetPath);
    } catch (const BError&) {
        fail(QStringLiteral("New folder command: catalogue failure"));
    }
}

void DBNewFolderCommand::makeRows(const AssetPtr<ContainerAsset>& parent, const QString& catalogPath,
                                  const QString& targetPath)
{
    const unsigned long long db = m_parentId.db;
    BSqlQuery query(db, true);
    TransactionLevel level(query);
    PathTableItem pathRow;
    if (!tables()->pathTable.getItemOrAdd(pathRow, db, BString(catalogPath)) || !pathRow.id.isValid())
        fail(QStringLiteral("Failed to add path in new folder"));
    PathTableItem targetRow;
    if (!targetPath.isEmpty() &&
        (!tables()->pathTable.getItemOrAdd(targetRow, db, BString(targetPath)) || !targetRow.id.isValid()))
        fail(QStringLiteral("Failed to add path in new folder"));
    ContainerItem record;
    record.pathID = pathRow.id;
    record.open = false;
    record.topItemID = DbID();
    record.parentID = m_parentId;
    record.description = BString();
    record.reference = targetPath.isEmpty() ? DbID() : targetRow.id;
    if (!tables()->containerInfoTable.addItem(record, IDTable::Container, db))
        fail(QStringLiteral("New\tFolder Command failed to add new  cotainer"));
    ContainerChildItem entry;
    entry.childID = record.id;
    entry.type = 4;
    entry.id = m_parentId;
    QList<ContainerChildItem> one{entry};
    if (!parent->addChildren(one, true, true))
        fail(QStringLiteral("New folder command failed to add the folder's entry"));
    m_folderId = record.id;
    m_entryHid = one.first().hid;
    const QString directory = DbManager::instance()->expandFilesystemPath(db, BString(catalogPath)).toQString();
    const QString targetDirectory =
        targetPath.isEmpty() ? QString()
                             : DbManager::instance()->expandFilesystemPath(db, BString(targetPath)).toQString();
    const bool madeDirectory = makeDirectory(directory);
    const bool madeTarget = makeDirectory(targetDirectory);
    bool committed = false;
    try {
        committed = level.commit();
    } catch (...) {
        committed = false;
    }
    if (!committed) {
        // The entry went into the parent with the insert: it leaves with the rows.
        parent->removeChildrenRefs(one, true, true);
        if (madeDirectory)
            // Only an empty folder goes: one that stays still holds files.
            (void)QDir().rmdir(directory);
        if (madeTarget)
            // Only an empty folder goes: one that stays still holds files.
            (void)QDir().rmdir(targetDirectory);
        m_folderId = DbID();
        m_entryHid = HID();
        fail(QStringLiteral("New folder command could not commit"));
    }
}

bool DBNewFolderCommand::setRemoved(bool removed, const char* failure)
{
    AutoUser user;
    AssetPtr<ContainerAsset> parent = fetch<ContainerAsset>(m_parentId);
    if (parent.isNull()) {
        qDebug("%s", failure);
        return false;
    }
    parent->waitBlock(user);
    ContainerChildItem entry;
    entry.childID = m_folderId;
    entry.hid = m_entryHid;
    entry.type = 4;
    entry.id = parent->dbId();
    QList<ContainerChildItem> one{entry};
    try {
        BSqlQuery query(m_parentId.db, true);
        TransactionLevel level(query);
        ContainerInfoTable& infos = tables()->containerInfoTable;
        ContainerTable& rows = tables()->containerTable;
        // A mark that cannot be written leaves the folder as it was.
        if (m_folderId.isValid() && !(removed ? infos.removeID(m_folderId) : infos.unRemoveID(m_folderId)))
            return false;
        if (m_entryHid.isValid() && !(removed ? rows.removeHID(m_entryHid) : rows.unRemoveHID(m_entryHid)))
            return false;
        if (removed) {
            if (!level.commit())
                return false;
            parent->removeChildrenRefs(one, true, true);
            return true;
        }
        // The entry's row is rewritten live and the entry returns to the parent's children.
        if (!parent->addChildren(one, true, true))
            return false;
        if (!level.commit()) {
            parent->removeChildrenRefs(one, true, true);
            return false;
        }
        return true;
    } catch (...) {
        qDebug("New folder command: catalogue failure");
        return false;
    }
}

bool DBNewFolderCommand::undo()
{
    return setRemoved(true, "Failed to get container  in new fodler cmd undo");
}

bool DBNewFolderCommand::redo()
{
    if (m_firstRedo) {
        m_firstRedo = false;
        return true;
    }
    return setRemoved(false, "Failed to get container  in new folder cmd redo");
}

// ---------------------------------------------------------------- DBRemoveEmptyFolderCommand

DBRemoveEmptyFolderCommand::DBRemoveEmptyFolderCommand(DbID folderId, HID entryHid, BString name)
    : m_name(name), m_entryHid(entryHid), m_folderId(folderId)
{
    AutoUser user;
    AssetPtr<ContainerAsset> folder = fetch<ContainerAsset>(folderId);
    if (folder.isNull())
        fail(QStringLiteral("Failed to get container  in remove folder cmd"));
    folder->waitBlock(user);
    DbID pathId;
    {
        QMutexLocker lock(folder->dataLock());
        pathId = folder->item.pathID;
    }
    AssetPtr<PathAsset> path = FolderAssets::path(pathId, user);
    if (path.isNull()) {
        qDebug().nospace() << "Failed to get path " << pathId << " in remove folder cmd";
        throw 1;
    }
    AssetPtr<ContainerAsset> parent;
    {
        QMutexLocker lock(folder->dataLock());
        parent = folder->parent;
    }
    if (parent.isNull())
        throw 1;
    parent->waitBlock(user);
    if (!parent->valid())
        throw 1;
    const unsigned long long db = folderId.db;
    BString catalogPath;
    {
        QReadLocker read(&PathAsset::s_rwlock);
        catalogPath = path->getPath();
    }
    PathTableItem pathRow;
    if (!tables()->pathTable.doesPathExist(pathRow, db, catalogPath))
        throw 1;
    m_pathId = pathRow.id;
    m_fsPath = DbManager::instance()->expandFilesystemPath(db, catalogPath);
    m_undo.m_db = db;
    ContainerChildItem entry;
    {
        QMutexLocker lock(parent->dataLock());
        auto it = parent->item.childItemMap().constFind(entryHid);
        if (it == parent->item.childItemMap().constEnd())
            return; // not listed: nothing to remove
        entry = it.value();
    }
    // The three marks are one change: a failure leaves all three rows live.
    try {
        BSqlQuery query(db, true);
        TransactionLevel level(query);
        if (!tables()->containerTable.removeHID(entryHid) || !tables()->containerInfoTable.removeID(entry.childID) ||
            !tables()->pathTable.removeID(m_pathId))
            fail(QStringLiteral("Remove empty folder command could not mark the folder's rows removed"));
        if (!level.commit())
            fail(QStringLiteral("Remove empty folder command could not commit"));
    } catch (const BError&) {
        fail(QStringLiteral("Remove empty folder command: catalogue failure"));
    }
    path->remove(pathRow.nodeName, pathRow.parentID);
    QList<ContainerChildItem> one{entry};
    parent->removeChildrenRefs(one, false, true);
    m_undo.m_containersRemoved.insert(entry.childID, qMakePair(parent->dbId(), entryHid));
    m_removed = true;
}

bool DBRemoveEmptyFolderCommand::redo()
{
    if (!m_removed) {
        m_firstRedo = false;
        return true;
    }
    if (!m_firstRedo) {
        // The allocator forgets the folder's path again, so that a later lookup builds a fresh one.
        AutoUser user;
        AssetPtr<ContainerAsset> folder = fetch<ContainerAsset>(m_folderId);
        AssetPtr<PathAsset> path;
        if (!folder.isNull()) {
            folder->waitBlock(user);
            path = FolderAssets::pathOf(folder, user);
        }
        if (!path.isNull()) {
            BString catalogPath;
            {
                QReadLocker read(&PathAsset::s_rwlock);
                catalogPath = path->getPath();
            }
            PathTableItem row;
            if (tables()->pathTable.doesPathExist(row, m_folderId.db, catalogPath))
                path->remove(row.nodeName, row.parentID);
        }
    }
    m_firstRedo = false;
    const bool ok = m_undo.redo();
    if (!ok)
        return false;
    // The folder's path row stays: so does its container, which comes back with it.
    if (!tables()->pathTable.removeID(m_pathId)) {
        if (!m_undo.undo())
            qDebug("DBRemoveEmptyFolderCommand could not put the folder back");
        return false;
    }
    const QString directory = m_fsPath.toQString();
    if (!directory.isEmpty() && QFileInfo(directory).isDir())
        // Only an empty folder goes: one that stays still holds files.
        (void)QDir().rmdir(directory); // only an empty directory goes
    return true;
}

bool DBRemoveEmptyFolderCommand::undo()
{
    if (!m_removed)
        return true;
    const bool ok = m_undo.undo();
    if (!ok)
        return false;
    // The folder's path row stays removed: so does its container, which goes with it again.
    if (!tables()->pathTable.unRemoveID(m_pathId)) {
        if (!m_undo.redo())
            qDebug("DBRemoveEmptyFolderCommand could not remove the folder again");
        return false;
    }
    makeDirectory(m_fsPath.toQString());
    return true;
}

// ---------------------------------------------------------------- DBRenameFolderCommand

DBRenameFolderCommand::DBRenameFolderCommand(DbID folderId, BString newName, DBItem* item, DBModel*)
    : m_newName(newName), m_folderId(folderId), m_item(item)
{
    setText(QStringLiteral("Rename catalog folder to: ") + newName.toQString());
}

bool DBRenameFolderCommand::redo() { return renameTo(m_newName, true); }

bool DBRenameFolderCommand::undo() { return renameTo(m_oldName, false); }

bool DBRenameFolderCommand::renameTo(const BString& name, bool forward)
{
    const QString newName = name.toQString();
    const QString why = FolderName::problem(newName);
    if (!why.isEmpty()) {
        Commander::instance()->showMessage(why, 2.0, true);
        return false;
    }
    AutoUser user;
    AssetPtr<ContainerAsset> folder = fetch<ContainerAsset>(m_folderId);
    if (folder.isNull())
        return false;
    folder->waitBlock(user);
    AssetPtr<PathAsset> path = FolderAssets::pathOf(folder, user);
    if (path.isNull())
        return false;
    // Held until the path asset carries the new name, so that no path is built half-renamed.
    QWriteLocker write(&PathAsset::s_rwlock);
    const QString current = FolderAssets::directoryOf(path);
    const QString oldName = QDir(current).dirName();
    QString target = QFileInfo(current).absolutePath();
    if (!target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');
    target += newName;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return false;
    bool renamed = false;
    for (int attempt = 0; attempt < kAttempts && !renamed; ++attempt) {
        if (attempt > 0)
            QThread::msleep(kPauseMs);
        renamed = QDir().rename(current, target);
    }
    if (!renamed)
        return false;
    const BString oldNode = path->nodeName();
    path->setNodeName(name);
    if (!path->updatePTI(DbID())) {
        // The catalogue would name a folder that is gone, with every image below it.
        qDebug().noquote() << "Could not write the new folder name; renaming back" << target;
        path->setNodeName(oldNode);
        bool back = false;
        for (int attempt = 0; attempt < kAttempts && !back; ++attempt) {
            if (attempt > 0)
                QThread::msleep(kPauseMs);
            back = QDir().rename(target, current);
        }
        if (!back)
            qDebug().noquote() << "Could not rename" << target << "back to" << current;
        return false;
    }
    if (forward)
        m_oldName = BString(oldName);
    if (m_item)
        CommandViewServices::setItemData(m_item, folder, 0);
    return true;
}
