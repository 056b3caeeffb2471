// Copy and move of catalogue items. The constructor groups the selected rows by parent, copies
// them as new rows or moves them (a stack whose every member is selected moves as one row,
// several members of a stack go into a new stack), and records each change as soon as it is
// made, so that a failure part way can take the partly filled record back, files included.
#include "Commands/CopyMoveDBCommand.h"

#include "Catalogue/AssetDB.h"
#include "Asset/AssetManager.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ContainerAsset.h"
#include "Catalogue/ContainerInfoTable.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Catalogue/IDTable.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/ImportFilePlacement.h"
#include "Catalogue/MasterFileTable.h"
#include "Asset/PathAsset.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QFileInfo>
#include <QMultiMap>
#include <QReadLocker>
#include <QThread>

#include <iterator>

// Makes a catalogue copy or move inside the constructor and keeps a change record that undo and
// redo replay. Selected rows are gathered per parent into pending lists, which are written when
// the parent changes and once more at the end; for a move, rows are written before their files are
// touched. Helpers report failure by throwing an int, which the constructor catches in one place
// to run the rollback. Stack parents are brought into line with the stacks' rows after a move, an
// undo, a redo and a rollback, because finding a stack's folder depends on them.
int CopyMoveDBCommand::s_previewPauseMs = 1000;

namespace {

// Logs the text and throws the int 1. The constructor's handler catches int only, so a failure
// raised as another type inside its try block would pass by rollBack.
[[noreturn]] void fail(const QString& text)
{
    qDebug().noquote() << text;
    throw 1;
}

[[noreturn]] void fail(const QString& text, const DbID& id)
{
    qDebug().noquote() << text << id;
    throw 1;
}

// The asset of an id cast to T, waited for under the caller's user record; null when there is
// none, it is of another class or the wait fails.
template <class T> AssetPtr<T> obtain(const DbID& id, AutoUser& user)
{
    // A null id gives a null pointer at once, so callers may pass an unset master or parent id and
    // test just the result.
    if (id.isNull())
        return AssetPtr<T>();
    AssetPtr<T> a(AssetManager::instance()->getAsset(id, "", false));
    if (a.isNull() || a->waitBlock(user) != 0 || !a->valid())
        return AssetPtr<T>();
    return a;
}

// Returns a copy taken under the data lock, so the caller can read several fields that belong
// together without holding the lock.
ContainerItem infoOf(const AssetPtr<ContainerAsset>& c)
{
    QMutexLocker lock(c->dataLock());
    return c->item;
}

// A container without a path of its own is a stack; a folder container carries a pathID.
bool isStack(const AssetPtr<ContainerAsset>& c) { return infoOf(c).pathID.isNull(); }

// Counts under the lock on the live item instead of going through infoOf, whose copy of the item
// carries no children.
int memberCount(const AssetPtr<ContainerAsset>& c)
{
    QMutexLocker lock(c->dataLock());
    return c->item.childItemMap().size();
}

// The row by which a container's parent lists it, read afresh.
bool ownRow(const AssetPtr<ContainerAsset>& c, ContainerChildItem& row)
{
    const ContainerItem info = infoOf(c);
    // The row is reset so that the lookup goes by the container's hid alone and nothing of the
    // caller's former row survives. After a successful read, row.id names the container that lists
    // this one.
    row = ContainerChildItem();
    row.hid = info.hid;
    return row.hid.isValid() && AssetManager::instance()->containerTable.getItemByHid(row) && row.id.isValid();
}

// The container that holds a stack's own row (where the stack really lies), else its parent id.
AssetPtr<ContainerAsset> holderOf(const AssetPtr<ContainerAsset>& stack, AutoUser& user)
{
    ContainerChildItem row;
    if (ownRow(stack, row))
        return obtain<ContainerAsset>(row.id, user);
    return obtain<ContainerAsset>(infoOf(stack).parentID, user);
}

// A container's folder: its own, or for a stack that of the container holding it.
struct Folder {
    // Set even when the path asset could not be loaded, so a valid id here does not mean that path
    // is usable; the file work tests path itself.
    DbID pathId;
    AssetPtr<PathAsset> path;
};

Folder folderOf(AssetPtr<ContainerAsset> c, AutoUser& user)
{
    // A folder answers on the first step. A stack goes to its holder and asks again: for a stack
    // in a folder, depth 0 finds no pathID and depth 1 returns the folder. The limit of 8 steps
    // ends the walk should the parents ever form a circle, and the empty Folder then stands for no
    // folder at all.
    for (int depth = 0; depth < 8 && !c.isNull(); ++depth) {
        const ContainerItem info = infoOf(c);
        if (info.pathID.isValid()) {
            Folder f;
            f.pathId = info.pathID;
            f.path = c->pathAsset();
            if (f.path.isNull() || f.path->waitBlock(user) != 0 || !f.path->valid())
                f.path = AssetPtr<PathAsset>();
            return f;
        }
        c = holderOf(c, user);
    }
    return Folder();
}

// Turns the path stored in the catalogue into one of the file system. The caller passes a path
// that is not null and holds PathAsset::s_rwlock for reading.
QString expandedFolder(const AssetPtr<PathAsset>& path)
{
    return DbManager::instance()->expandFilesystemPath(path->dbId().db, path->getPath()).toQString();
}

// A file follows just the row of its master version, and only when the master is not a reference.
// If rows A and B are versions of one master and A is its master version, moving B re-parents B
// and leaves the file where it is.
bool movesFile(const AssetPtr<ImageMasterAsset>& master, const HID& row)
{
    const MasterTableItem m = master->row();
    return !m.reference && m.masterVersionHID == row;
}

} // namespace

CopyMoveDBCommand::CopyMoveDBCommand(const SelectionList& selection, DbID target, bool isMove)
    : SelectionCommand(selection), m_targetId(target), m_isMove(isMove)
{
    m_undoData.m_db = target.db;
    m_working->setList(selection.selectedRecords());
    m_working->endChange();

    // Refused before anything changed: nothing to take back, and no catalogue to take it back in
    // when the target names none.
    AutoUser user;
    AssetPtr<ContainerAsset> T = obtain<ContainerAsset>(target, user);
    if (T.isNull())
        fail(QStringLiteral("Invalid target container in DB Copy/Move: "), target);

    // Items of one parent come out in the reverse of their selection order.
    QMultiMap<DbID, QPair<DbID, HID>> byParent;
    for (const SelectionRecord& r : selection.selectedRecords()) {
        // Records of other databases are passed over without a message. The command fails only
        // when this leaves nothing to do.
        if (r.id.db == target.db)
            byParent.insert(r.parentId, qMakePair(r.parentId, r.hid));
    }
    if (byParent.isEmpty())
        fail(QStringLiteral("CopyMoveDBCommand - target database doesn't match any of the selection list items"));

    try {
        AssetPtr<ContainerAsset> X, Y;
        QList<ContainerChildItem> copies, moves;
        // Writes what has been gathered for the group just finished. It captures X and Y by
        // reference, so it has to run before either is pointed at the next group's containers. On
        // the first call both lists are empty and the still null X and Y are not touched.
        auto flush = [&](const QString& failure) {
            if (!copies.isEmpty()) {
                for (ContainerChildItem& c : copies)
                    c.id = Y->dbId();
                if (!Y->addChildren(copies, false, true))
                    fail(failure);
                // The copies went in without a hid, so the record can be written only after
                // addChildren has succeeded and the rows carry their new ones.
                for (const ContainerChildItem& c : qAsConst(copies))
                    m_undoData.m_childrenAdded.append(qMakePair(c.hid, Y->dbId()));
                copies.clear();
            }
            doMoveStuff(moves, X, Y, user);
        };

        DbID previous;
        // QMultiMap iterates in key order, so the rows of one parent lie next to each other. That
        // is why a change of key is enough to know that a group is complete.
        for (auto it = byParent.constBegin(); it != byParent.constEnd(); ++it) {
            const DbID P = it.key();
            // Leaves the iterator on the last row of this parent, not past it, because the
            // continue that follows still runs the loop's own increment.
            auto lastOfParent = [&] {
                while (std::next(it) != byParent.constEnd() && std::next(it).key() == P)
                    ++it;
            };
            if (P != previous) {
                flush(QStringLiteral("CopyMoveDBCommand - Error adding kids to containere"));
                previous = P;
                X = obtain<ContainerAsset>(P, user);
                if (X.isNull())
                    fail(QStringLiteral("Couldn't get/validate container during copy/move: "), P);
                // Rows moved onto the container that holds them stay where they are.
                if (m_isMove && P == target) {
                    lastOfParent();
                    continue;
                }
                const bool several = std::next(it) != byParent.constEnd() && std::next(it).key() == P;
                // Two of three members selected go into a new stack in the target; a single member
                // goes straight into the target. Copying all three also makes a new stack, since
                // taking the stack over whole is meant for moves alone.
                if (isStack(X) && several) {
                    if (m_isMove && byParent.count(P) == memberCount(X)) {
                        // Every member: the stack moves as a whole, by its own row.
                        AssetPtr<ContainerAsset> holder = holderOf(X, user);
                        ContainerChildItem stackRow;
                        if (holder.isNull() || !ownRow(X, stackRow))
                            fail(QStringLiteral("Could get/validate parent container  during copy/move"));
                        // From here the source is the container that lists the stack, because the
                        // row to move is the stack's own. X is replaced only after ownRow has read
                        // that row from the stack.
                        X = holder;
                        moves.append(stackRow);
                        Y = T;
                        lastOfParent();
                        continue;
                    }
                    ContainerItem info;
                    info.open = true;
                    info.parentID = target;
                    AssetManager* tables = AssetManager::instance();
                    if (!tables->containerInfoTable.addItem(info, IDTable::Container, target.db) || info.id.isNull())
                        fail(QStringLiteral("Could not create new stack in copy/move"));
                    // The info row now exists, but no container lists it and the record does not
                    // know it. Until the record takes over, this id is how rollBack finds the row
                    // to remove.
                    m_orphanStack = info.id;
                    ContainerChildItem stackRow;
                    stackRow.childID = info.id;
                    stackRow.type = IDTable::Container;
                    stackRow.isStack = true;
                    stackRow.id = target;
                    QList<ContainerChildItem> rows{stackRow};
                    if (!T->addChildren(rows, false, true))
                        fail(QStringLiteral("Could not create new stack in copy/move"));
                    // The hid comes from rows, the list handed to addChildren; stackRow is an
                    // earlier copy and has none.
                    m_undoData.m_containersAdded.insert(info.id, qMakePair(target, rows.first().hid));
                    m_orphanStack = DbID();
                    Y = obtain<ContainerAsset>(info.id, user);
                    if (Y.isNull())
                        fail(QStringLiteral("Couldn't get/validate dst container during copy/move: "), info.id);
                } else {
                    Y = T;
                }
            }
            ContainerChildItem row;
            row.hid = it.value().second;
            if (!AssetManager::instance()->containerTable.getItemByHid(row))
                fail(QStringLiteral("CopyMoveDBCommand - Couldn't read item: "), DbID(row.hid.db, row.hid.hid));
            if (m_isMove) {
                moves.append(row);
            } else {
                // Cleared only after the row was read by it. The copy keeps the child, type and
                // master of the source row but must not carry that row's key.
                row.hid = HID();
                copies.append(row);
            }
        }
        // No change of parent follows the last group, so it is written here.
        flush(QStringLiteral("Error adding kids to container during copy/move"));
    } catch (int) {
        // A constructor that throws gets no destructor call for its own class, so the partial
        // change has to be taken back before the exception leaves.
        rollBack();
        throw 1;
    }
    // Every later redo replays the whole record; the first only clears the flag.
    m_undoData.m_firstRedo = false;
    // The preview pairs are read by rollBack only, which can no longer run once the constructor
    // has succeeded.
    m_previewsMoved.clear();
}

CopyMoveDBCommand::~CopyMoveDBCommand() = default;

void CopyMoveDBCommand::rollBack()
{
    // A ContainerInfo row that stays has no place in any folder: nothing lists it.
    if (m_orphanStack.isValid())
        (void)AssetManager::instance()->containerInfoTable.removeID(m_orphanStack);
    m_undoData.m_firstRedo = false;
    if (!m_undoData.undo())
        qDebug("CopyMoveDBCommand - the partial change could not be taken back");
    followStackRows();
    // Taken back last to first, so a name used twice is released before it is needed again. A
    // preview that will not go back is logged and the others are still tried.
    for (int i = m_previewsMoved.size() - 1; i >= 0; --i) {
        QString error;
        const auto& p = m_previewsMoved.at(i);
        if (!ImportFilePlacement::moveVerified(p.second.toQString(), p.first.toQString(), error))
            qDebug().noquote() << "CopyMoveDBCommand - preview not moved back:" << error;
    }
    m_previewsMoved.clear();
}

void CopyMoveDBCommand::doMoveStuff(QList<ContainerChildItem>& rows, AssetPtr<ContainerAsset>& from,
                                    AssetPtr<ContainerAsset>& to, AutoUser& user)
{
    if (rows.isEmpty())
        return;
    AssetPtr<ContainerAsset> X = from;
    AssetPtr<ContainerAsset> Y = to;
    const DbID xId = X->dbId();
    const DbID yId = Y->dbId();
    // The rows leave the source's memory while they still carry its id. If the write below fails,
    // the id is set back and the references return, so memory and catalogue agree before the
    // exception is thrown.
    X->removeChildrenRefs(rows, false, true);
    for (ContainerChildItem& r : rows)
        r.id = yId;
    if (!Y->addChildren(rows, false, true)) {
        // Nothing was written: the rows stay listed where they are.
        for (ContainerChildItem& r : rows)
            r.id = xId;
        X->addChildrenRefs(rows, true);
        rows.clear();
        fail(QStringLiteral("Error moveing kids to container during copy/move"));
    }
    // Kept as a copy so that the caller's list is empty before the file work starts, which may
    // throw.
    const QList<ContainerChildItem> moved = rows;
    rows.clear();
    // Recorded before any file is touched: a failure in the file work then gives each row its old
    // parent back.
    for (const ContainerChildItem& r : moved)
        m_undoData.m_restoreParents.insert(r.hid, qMakePair(xId, yId));
    followStackRows();

    const Folder source = folderOf(X, user);
    const Folder destination = folderOf(Y, user);
    auto moveFilesOf = [&](const ContainerChildItem& v, const QString& masterFailure) {
        AssetPtr<ImageMasterAsset> master;
        // The row's own master id is tried first; when it is unset or cannot be loaded, the master
        // is found through the version.
        if (v.master.isValid())
            master = obtain<ImageMasterAsset>(v.master, user);
        if (master.isNull()) {
            AssetPtr<VersionAsset> version = obtain<VersionAsset>(v.childID, user);
            if (!version.isNull())
                master = version->imageMaster();
            if (!master.isNull() && (master->waitBlock(user) != 0 || !master->valid()))
                master = AssetPtr<ImageMasterAsset>();
        }
        if (master.isNull())
            fail(masterFailure);
        // Versions other than the master version are finished here, with their row moved and no
        // file to take along.
        if (!movesFile(master, v.hid))
            return;
        AssetPtr<VersionAsset> version = obtain<VersionAsset>(v.childID, user);
        if (version.isNull())
            fail(QStringLiteral("Could get/validate version during copy/move"));
        if (source.path.isNull() || destination.path.isNull()) {
            qDebug("CopyMoveDBCommand - a folder of the move has no path; the files stay");
            return;
        }
        BString oldPreview;
        {
            // The old preview name is asked for while the master still names its old file; the new
            // one is asked for after the master has been rekeyed.
            QReadLocker lock(&PathAsset::s_rwlock);
            oldPreview = version->getPreviewFileName(source.path);
        }
        const BString oldPath = master->filePathName();
        if (oldPath.isEmpty())
            return;
        QReadLocker pathLock(&PathAsset::s_rwlock);
        const QString destFolder = expandedFolder(destination.path);
        // Both sides of the test below go through QFileInfo::absolutePath. With the dummy name x
        // added, a folder /a/b yields /a/b, the same form that the file /a/b/p.raw yields, so a
        // plain comparison works.
        const QFileInfo oldFile(oldPath.toQString());
        // Into the folder the files already lie in: nothing to move.
        if (QFileInfo(destFolder + QStringLiteral("/x")).absolutePath() == oldFile.absolutePath())
            return;
        BString newPath(destFolder + QLatin1Char('/') + oldFile.fileName());
        {
            QMutexLocker lock(master->dataLock());
            // CopySimilarFiles takes both paths by non-const reference. The scratch copy keeps
            // oldPath intact for the record, while newPath is meant to come back changed when the
            // file had to take a suffix. Whether the master moved is then judged by the disk, not
            // by the returned answer.
            BString moving = oldPath;
            CopyMoveDBCommand::CopySimilarFiles(moving, newPath);
            if (QFileInfo::exists(oldPath.toQString()) || !QFileInfo::exists(newPath.toQString())) {
                // The user gave up on the master file: the catalogue keeps naming where it lies.
                qDebug().noquote() << "CopyMoveDBCommand - master file not moved:" << oldPath.toQString();
                return;
            }
            AssetManager* tables = AssetManager::instance();
            MasterFileTableItem row = tables->masterFileTable.getItem(master->dbId());
            const DbID beforePath = row.path.id.isValid() ? row.path.id : source.pathId;
            // The file is where it is now whatever follows: the record says so before any failure.
            m_undoData.m_mastersMoved.insert(
                master->dbId(), qMakePair(qMakePair(beforePath, oldPath), qMakePair(destination.pathId, newPath)));
            row.id = master->dbId();
            row.setPathID(destination.pathId, true);
            // A counter-suffixed move renamed the file: the row names the file as it lies.
            row.filename = BString(QFileInfo(newPath.toQString()).fileName());
            // The result is held back until the master and its camera reader name the new file as
            // well. Only then does a failed write throw, so rollBack starts from memory that
            // matches the disk.
            const bool written = tables->masterFileTable.updateItem(row);
            master->rekey(row.filename, destination.pathId);
            AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
            if (!reader.isNull() && reader->cameraReader())
                reader->cameraReader()->setFileName(newPath);
            if (!written)
                fail(QStringLiteral("CopyMoveDBCommand - Couldn't write the moved master's file row"));
        }
        const BString newPreview = version->getPreviewFileName(destination.path);
        if (oldPreview.isEmpty() || newPreview.isEmpty())
            return;
        bool renamed = false;
        if (QFileInfo::exists(oldPreview.toQString())) {
            // At most five attempts, each failure followed by the pause, so with 1000 ms a preview
            // that stays locked costs about five seconds. A preview that cannot be moved is logged
            // and does not fail the command.
            for (int attempt = 0; attempt < kPreviewAttempts && !renamed; ++attempt) {
                QString error;
                renamed = ImportFilePlacement::moveVerified(oldPreview.toQString(), newPreview.toQString(), error);
                if (!renamed)
                    QThread::msleep(ulong(s_previewPauseMs));
            }
        }
        if (renamed)
            m_previewsMoved.append(qMakePair(oldPreview, newPreview));
        else
            qDebug("Failed to rename preview file %s to %s", oldPreview.toQString().toLocal8Bit().constData(),
                   newPreview.toQString().toLocal8Bit().constData());
    };

    for (const ContainerChildItem& r : moved) {
        if (r.type == IDTable::Container) {
            AssetPtr<ContainerAsset> ca = obtain<ContainerAsset>(r.childID, user);
            if (ca.isNull())
                fail(QStringLiteral("Could get/validate ca during copy/move"));
            QList<ContainerChildItem> members;
            {
                QMutexLocker lock(ca->dataLock());
                // The members are copied so that the stack's lock is released before the file
                // work, which waits for other assets and takes their locks.
                members = ca->item.childItemMap().values();
            }
            for (const ContainerChildItem& m : qAsConst(members)) {
                if (m.type == 2)
                    moveFilesOf(m, QStringLiteral("Could get/validate master c during copy/move"));
            }
        } else if (r.type == 2) {
            moveFilesOf(r, QStringLiteral("Could get/validate master during copy/move"));
        }
    }

    // A source stack left with one member is dissolved: the member goes to the stack's folder.
    if (!isStack(X) || memberCount(X) != 1)
        return;
    // When two of three members have moved, one is left and the stack is dissolved. Its holder and
    // its own row must be read first, since the steps below remove the row that leads to them.
    AssetPtr<ContainerAsset> P = holderOf(X, user);
    ContainerChildItem S;
    if (P.isNull() || !ownRow(X, S))
        fail(QStringLiteral("Error getting/validating parent continaer"));
    QList<ContainerChildItem> last;
    {
        QMutexLocker lock(X->dataLock());
        last << X->item.childItemMap().first();
    }
    X->removeChildrenRefs(last, false, true);
    last.first().id = P->dbId();
    if (!P->addChildren(last, false, true)) {
        last.first().id = xId;
        X->addChildrenRefs(last, true);
        fail(QStringLiteral("Error getting/validating parent continaer"));
    }
    m_undoData.m_restoreParents.insert(last.first().hid, qMakePair(xId, P->dbId()));
    QList<ContainerChildItem> stackRows{S};
    P->removeChildrenRefs(stackRows, false, true);
    AssetManager* tables = AssetManager::instance();
    const bool rowRemoved = tables->containerTable.removeHID(S.hid);
    const bool infoRemoved = tables->containerInfoTable.removeID(xId);
    // Noted before the two results are tested, so that a removal that succeeded is taken back even
    // when the other one failed.
    m_undoData.m_containersRemoved.insert(xId, qMakePair(P->dbId(), S.hid));
    if (!rowRemoved || !infoRemoved)
        fail(QStringLiteral("Error getting/validating parent continaer"));
}

// A stack row that moved takes its stack's parent with it, so that the stack's folder (for file
// work and for dissolving) is the one it now lies in.
void CopyMoveDBCommand::followStackRows()
{
    AssetManager* tables = AssetManager::instance();
    for (auto it = m_undoData.m_restoreParents.constBegin(); it != m_undoData.m_restoreParents.constEnd(); ++it) {
        // Each row is read afresh, so row.id is the parent it has now. That lets the same code
        // serve after a move, an undo and a redo without knowing the direction.
        ContainerChildItem row;
        row.hid = it.key();
        if (!tables->containerTable.getItemByHid(row) || row.type != IDTable::Container || row.childID.isNull())
            continue;
        {
            BSqlQuery q(row.childID.db, true);
            if (!AssetDB::run(q, QStringLiteral("UPDATE ContainerInfo SET parentID = ? WHERE id = ?"),
                              {AssetDB::key(row.id.id), AssetDB::key(row.childID.id)}))
                qDebug().noquote() << "CopyMoveDBCommand - stack parent not written" << row.childID;
        }
        AssetPtr<ContainerAsset> stack(tables->getAsset(row.childID, "", false));
        AssetPtr<ContainerAsset> parent(tables->getAsset(row.id, "", false));
        if (stack.isNull())
            continue;
        QMutexLocker lock(stack->dataLock());
        stack->item.parentID = row.id;
        if (!parent.isNull())
            stack->parent = parent;
    }
}

bool CopyMoveDBCommand::redo()
{
    if (m_doneInConstructor) {
        m_doneInConstructor = false;
        return true;
    }
    const bool ok = m_undoData.redo();
    // Runs even when the replay reports failure, because some of the rows may have changed their
    // parent before it stopped.
    followStackRows();
    return ok;
}

bool CopyMoveDBCommand::undo()
{
    const bool ok = m_undoData.undo();
    followStackRows();
    return ok;
}
