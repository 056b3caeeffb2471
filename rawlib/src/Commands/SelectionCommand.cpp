/*
 * Makes a change of selection undoable, and builds on that to take versions out of the catalogue
 * together with their files. The base command edits a private copy of the selection, and undo or
 * redo puts the before or after snapshot onto the live list, which is looked up by uid on each
 * replay. The removal does its work in its constructor: it gathers rows and paths, removes rows
 * one transaction at a time, disposes of the files, then clears up masters and stacks in a second
 * pass. What a version lost is kept in one record per version id, and undo and redo run over those
 * records. The constructor reports failure by throwing an int, undo and redo by returning false.
 */
#include "Commands/SelectionCommand.h"

#include "Asset/AssetManager.h"
#include "Commands/Commander.h"
#include "Asset/VersionAsset.h"

#include "Catalogue/AssetDB.h"
#include "Utilities/BError.h"
#include "Catalogue/BrowseTable.h"
#include "Commands/CommandServices.h"
#include "Asset/ContainerAsset.h"
#include "Catalogue/ContainerInfoTable.h"
#include "DbManager/Database.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Catalogue/MasterFileTable.h"
#include "Catalogue/MasterTable.h"
#include "Catalogue/NewSettingsTable.h"
#include "Asset/PathAsset.h"
#include "Utilities/SystemUtilities.h"
#include "Commands/VersionCommandSupport.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QReadLocker>

using versioncommands::Progress;

// Copies the records into a list owned by this command, so a derived constructor can take items
// out of m_working without touching the live list. The uid is kept instead of a pointer because
// the live list may be gone by the time of an undo.
SelectionCommand::SelectionCommand(const SelectionList& list)
    : BCommand(), m_working(new SelectionList), m_listUid(list.uid())
{
    m_working->beginChange();
    m_working->setList(list.selectedRecords());
    m_working->endChange();
    // The copy, not the live list: the live list may change before finalize runs.
    m_before = m_working->selectedRecords();
    // This second change stays open on purpose: edits made through m_working gather in it until
    // finalize calls endChange.
    m_working->beginChange();
    m_lastTouchedBefore = list.lastTouched();
    m_working->setLastTouched(m_lastTouchedBefore);
}

// Still holds the working list when finalize has not run. That includes a derived constructor that
// throws, since the finished base part is then destroyed; after finalize the pointer is null and
// the delete does nothing.
SelectionCommand::~SelectionCommand()
{
    delete m_working;
}

// Closes the open change, takes the after snapshot and tells whether records or last touched item
// differ from before. The working list is dropped on the first call, so a later call answers from
// the stored snapshots. Until it has run, m_after is not filled in and redo has nothing meaningful
// to apply.
bool SelectionCommand::finalize()
{
    if (!m_working)
        return m_lastTouchedBefore != m_lastTouchedAfter || m_before != m_after;
    m_lastTouchedAfter = m_working->lastTouched();
    m_working->endChange();
    m_after = m_working->selectedRecords();
    delete m_working;
    m_working = nullptr;
    if (m_lastTouchedBefore != m_lastTouchedAfter)
        return true;
    return m_before != m_after;
}

// Shared by undo and redo. If the list with this uid no longer exists, nothing happens, and the
// hot version is left alone too.
void SelectionCommand::apply(const QList<SelectionRecord>& records, HID lastTouched)
{
    SelectionList* live = SelectionList::listFromUid(m_listUid);
    if (!live)
        return;
    live->setLastTouched(lastTouched);
    live->beginChange();
    live->setList(records);
    live->endChange();
    // The hot item is read back after endChange, because it depends on the records just set. An
    // invalid id leaves version null, which clears the commander's hot version.
    const SelectionRecord hot = live->hotness();
    AssetPtr<VersionAsset> version;
    if (hot.id.isValid())
        version = AssetPtr<VersionAsset>(AssetManager::instance()->getAsset(hot.id, "", false));
    // A version that cannot be loaded clears the hot version rather than leaving a dead one.
    if (!version.isNull()) {
        AutoUser user;
        if (version->waitBlock(user) != 0 || !version->valid())
            version = AssetPtr<VersionAsset>();
    }
    Commander::instance()->setHotness(version);
}

bool SelectionCommand::redo()
{
    apply(m_after, m_lastTouchedAfter);
    return true;
}

bool SelectionCommand::undo()
{
    apply(m_before, m_lastTouchedBefore);
    return true;
}

// ---- RemoveVersionCommand ----

namespace {

// Carries no data; its type alone separates a failure of one row, caught inside the removal loop,
// from the int codes that leave the constructor.
struct RowFailed {
};

void removeLog(const char* text)
{
    qDebug().noquote() << QString::fromLatin1(text);
}

// Call this only inside the try block of the row loop: the type is local to this file and that is
// the one place that catches it.
[[noreturn]] void rowFailed(const char* text)
{
    removeLog(text);
    throw RowFailed();
}

// Gets an asset and waits until it is usable. A null id, an asset that cannot be had, a failed
// wait and an invalid asset all give a null pointer, so callers need a single null test.
template <class T> AssetPtr<T> loaded(const DbID& id, bool dead = false)
{
    if (id.isNull())
        return AssetPtr<T>();
    AssetPtr<T> a(AssetManager::instance()->getAsset(id, "", dead));
    if (a.isNull())
        return a;
    AutoUser user;
    if (a->waitBlock(user) != 0 || !a->valid())
        return AssetPtr<T>();
    return a;
}

// The same wait and validity test as in loaded, for a pointer the caller already has.
template <class T> bool waitValid(const AssetPtr<T>& a)
{
    if (a.isNull())
        return false;
    AutoUser user;
    return a->waitBlock(user) == 0 && a->valid();
}

// Logs first and shows a box only under a QApplication, so the code also runs in a process without
// widgets. Without globals the application name serves as title.
void critical(const QString& text)
{
    qDebug().noquote() << text;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::critical(nullptr, (globals ? globals->dialogTitle() : QCoreApplication::applicationName()), text);
}

void inform(const QString& text)
{
    qDebug().noquote() << text;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::information(nullptr, (globals ? globals->dialogTitle() : QCoreApplication::applicationName()), text);
}

// Without a callback and without a QApplication nobody can be asked, so the answer is no and the
// removal is cancelled.
bool askImmediateDeletion()
{
    if (RemoveVersionCommand::s_confirmImmediateDeletion)
        return RemoveVersionCommand::s_confirmImmediateDeletion();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Delete Immediately"),
                    QStringLiteral("Delete all versions immediately?\n\nThis command cannot be undone."));
    box.setInformativeText(
        QStringLiteral("Some of the selected files are located on a volume that does not support a %1. ")
            .arg(QStringLiteral("Trash Can")) +
        QStringLiteral("The files must be deleted immediately. This action cannot be undone.\n\n") +
        QStringLiteral("Please note that this will clear your Undo history."));
    QPushButton* del = box.addButton(QStringLiteral("Delete"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.exec();
    // With buttons added by hand the result of exec does not identify the choice, so the clicked
    // button is compared. Closing the box or pressing Escape counts as Cancel and gives false.
    return box.clickedButton() == del;
}

bool canTrash(const QString& path)
{
    if (RemoveVersionCommand::s_canMoveToTrash)
        return RemoveVersionCommand::s_canMoveToTrash(path);
    return dorrin::canMoveToTrash(path);
}

// The folder a row's preview lies in: its container's, or for a stack its parent's.
AssetPtr<PathAsset> previewFolder(const ContainerChildItem& row)
{
    AssetPtr<ContainerAsset> container(AssetManager::instance()->getAsset(row.id, "", false));
    if (container.isNull()) {
        removeLog("Remove Version Command failed to get parent container");
        throw 1;
    }
    {
        AutoUser user;
        container->waitBlock(user);
    }
    // A container with a null pathID is treated as a stack, and its parent supplies the folder.
    // Both ids are copied under the data lock, which is released before loaded may have to wait
    // for the parent.
    DbID pathId, parentId;
    {
        QMutexLocker lock(container->dataLock());
        pathId = container->item.pathID;
        parentId = container->item.parentID;
    }
    if (pathId.isNull()) {
        container = loaded<ContainerAsset>(parentId);
        if (container.isNull()) {
            removeLog("Remove Version Command failed to get stack's parent");
            throw 1;
        }
    }
    AssetPtr<PathAsset> folder = container->pathAsset();
    if (!waitValid(folder)) {
        removeLog("Remove Version command failed to validate parent container's path asset");
        throw 1;
    }
    return folder;
}

} // namespace

// These four may stay empty. An empty function means the real trash test, the message box, no
// forced failure and the real move to the trash, in this order.
std::function<bool(const QString&)> RemoveVersionCommand::s_canMoveToTrash;
std::function<bool()> RemoveVersionCommand::s_confirmImmediateDeletion;
std::function<bool()> RemoveVersionCommand::s_failAfterTrash;
std::function<bool(const QStringList&, QStringList&)> RemoveVersionCommand::s_moveToTrash;

// Performs the removal at once instead of waiting for redo. It throws 401 when there is nothing to
// remove, 1025 when immediate deletion is declined, and 1 for other failures it detects itself. Up
// to the row loop an unusable version, master or container ends the whole command; inside that
// loop a failing row is skipped once an earlier one has succeeded.
RemoveVersionCommand::RemoveVersionCommand(const SelectionList& selection, bool visibleOnly, bool keepMasterVersions,
                                           bool removeMasterFiles, const SelectionList& items)
    : SelectionCommand(selection)
{
    AssetManager* tables = AssetManager::instance();
    QMap<HID, ContainerChildItem> toRemove;
    QMap<DbID, QStringList> files;
    QMap<DbID, DbID> masterVersions; // master version -> master
    QMap<DbID, DbID> stacked;        // version -> stack
    // A non-empty items list decides what is removed, while the snapshots of the base class still
    // come from selection.
    const QList<SelectionRecord> records =
        items.selectedRecords().isEmpty() ? selection.selectedRecords() : items.selectedRecords();

    for (const SelectionRecord& r : records) {
        if (visibleOnly && !r.isVisible())
            continue;
        AssetPtr<VersionAsset> version = loaded<VersionAsset>(r.id);
        if (version.isNull()) {
            removeLog("Remove Version Command failed to get version");
            throw 1;
        }
        AssetPtr<ImageMasterAsset> master = version->imageMaster();
        if (!waitValid(master)) {
            removeLog("Remove Version Command failed to get master");
            throw 1;
        }
        ContainerChildItem row;
        row.hid = r.hid;
        if (!tables->containerTable.getItemByHid(row) || row.id.isNull()) {
            removeLog("Remove Version failed to get container child by hid");
            throw 1;
        }
        // A row that is not the master's own goes alone. The master's own row takes the whole
        // master with it, or is left out entirely when keepMasterVersions is set.
        if (r.hid != master->row().masterVersionHID) {
            if (m_working)
                m_working->removeItem(r.hid);
            toRemove.insert(row.hid, row);
            continue;
        }
        if (keepMasterVersions)
            continue;
        masterVersions.insert(row.childID, master->dbId());
        if (m_working)
            m_working->removeItem(r.hid);
        if (removeMasterFiles) {
            AssetPtr<PathAsset> folder = master->pathAsset();
            if (!waitValid(folder)) {
                removeLog("Remove Version command failed to validate masters path asset");
                throw 1;
            }
            // Sidecars are named both after the full file name and after the name without its last
            // suffix. For /a/x.1.nef that gives /a/x.1.nef.xmp and /a/x.1.xmp, as completeBaseName
            // cuts only the final suffix. The upper case forms are listed for file systems that
            // tell case apart; names that do not exist are dropped later.
            const QString p = master->filePathName().toQString();
            const QFileInfo info(p);
            const QString b = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
            files[row.childID] << p << p + ".xmp" << p + ".dor" << b + ".xmp" << b + ".thm" << b + ".wav"
                                << p + ".DOR" << b + ".XMP" << b + ".THM" << b + ".WAV";
        }
        // Brings in the rows of the master's versions, selected or not, among them versions that
        // visibleOnly would have skipped. The map is keyed by hid, so a row that was also selected
        // by itself is still removed once.
        for (const ContainerChildItem& ref : tables->containerTable.getCCIsByID(master->versions())) {
            if (loaded<VersionAsset>(ref.childID).isNull()) {
                removeLog("Remove Version Command failed to get version in remove master loop");
                throw 1;
            }
            toRemove.insert(ref.hid, ref);
        }
    }
    {
        QList<DbID> leaving;
        for (const ContainerChildItem& row : qAsConst(toRemove))
            leaving.append(row.childID);
        CommandServices::uncountVersions(leaving);
    }
    // Reached for instance when the selection holds only masters' own rows and keepMasterVersions
    // is set, or when visibleOnly filters out everything.
    if (toRemove.isEmpty())
        throw 401;

    // Preview names are worked out while the rows still stand, because the folder is found through
    // the row's container or that container's parent.
    for (const ContainerChildItem& row : qAsConst(toRemove)) {
        AssetPtr<VersionAsset> version = loaded<VersionAsset>(row.childID);
        AssetPtr<PathAsset> folder = previewFolder(row);
        if (version.isNull())
            continue;
        QReadLocker lock(&PathAsset::s_rwlock);
        const QString preview = version->getPreviewFileName(folder).toQString();
        if (!preview.isEmpty())
            files[row.childID] << preview;
    }

    // One existing file that cannot go to the trash switches the whole removal to immediate
    // deletion, so the question comes up at most once. It is asked before the row loop, so a
    // refusal leaves rows and files where they are.
    bool immediate = false;
    for (const QStringList& list : qAsConst(files)) {
        for (const QString& path : list) {
            if (!immediate && QFileInfo::exists(path) && !canTrash(path)) {
                if (!askImmediateDeletion()) {
                    BError error(QStringLiteral("Remove version cancelled"), IBError::eType(1025));
                    error.printMessage();
                    throw int(1025);
                }
                immediate = true;
            }
        }
    }

    Progress progress(QStringLiteral("Removing versions"), toRemove.size() * 3);
    bool anySucceeded = false;
    QStringList toDelete;
    QSet<QString> lowerSeen;
    for (const ContainerChildItem& row : qAsConst(toRemove)) {
        const DbID vid = row.childID;
        const unsigned long long db = row.hid.db;
        // A version can have several rows, and they share one record. The copy lets a failing row
        // drop its own additions and keep what earlier rows of the same version put there.
        BUndoData before = m_records.value(vid);
        BUndoData& rec = m_records[vid];
        // What memory changes a failing row must take back.
        AssetPtr<ImageMasterAsset> detachedFrom;
        AssetPtr<ContainerAsset> takenFrom;
        try {
            // Assets first: they load on other threads, which need the connection held below.
            AssetPtr<VersionAsset> version(tables->getAsset(vid, "", true));
            const bool versionValid = waitValid(version);
            AssetPtr<ImageMasterAsset> master = versionValid ? version->imageMaster() : AssetPtr<ImageMasterAsset>();
            const bool masterValid = waitValid(master);
            AssetPtr<ContainerAsset> container = loaded<ContainerAsset>(row.id);
            BSqlQuery query(db, true);
            TransactionLevel level(query);
            rec.m_db = db;
            // Only the last reference takes the version itself along. With two rows to remove, the
            // first finds a count of 2 and removes just its row; the second finds 1 and also
            // removes the metadata and the version id.
            if (tables->containerTable.countVersionRefs(vid) <= 1) {
                QList<HID> meta;
                if (!tables->browseTable.getVersionData(vid, meta))
                    rowFailed("Problem getting version's meta data");
                rec.m_versionMetaRemoved += meta;
                if (!meta.isEmpty() && !tables->browseTable.setDataRemoved(meta, true, true))
                    rowFailed("Problem removing version's meta data");
                if (!versionValid)
                    rowFailed("RemoveVersionCommand:version asset not valid");
                if (!masterValid)
                    rowFailed("RemoveVersionCommand:imageMaster asset not valid");
                if (!tables->versionTable.removeID(vid))
                    rowFailed("Problem removing version id from the version table");
                master->removeVersion(vid);
                detachedFrom = master;
            }
            if (container.isNull())
                rowFailed("Problem removing version from parent container");
            {
                // Remembers that the version came out of a stack, so the second pass can check
                // whether that stack has become too small.
                QMutexLocker lock(container->dataLock());
                if (container->item.pathID.isNull())
                    stacked.insert(vid, row.id);
            }
            // The row goes from the table first and then from the container in memory. takenFrom
            // is set only after the second step, so the handler below puts back just what was
            // really taken out.
            if (!tables->containerTable.removeHID(row.hid))
                rowFailed("Problem removing version from parent container");
            QList<ContainerChildItem> refs{row};
            container->removeChildrenRefs(refs, true, true);
            takenFrom = container;
            rec.m_versionsRemoved.insert(qMakePair(vid, row.hid), qMakePair(row.master, row.id));
            if ((db == 1 || (globals && globals->DoAllowCatalogXMPCreation)) && !masterVersions.contains(vid) &&
                !rec.m_xmpMasters.contains(row.master))
                rec.m_xmpMasters.append(row.master);
            QStringList mine;
            for (const QString& path : files.value(vid)) {
                if (!QFileInfo::exists(path))
                    continue;
                qDebug().noquote() << "trashing" << path;
                const QString lower = path.toLower();
                // On a file system that ignores case, x.xmp and x.XMP are one file and both
                // spellings exist. The second spelling is skipped then, or the same file would be
                // handed over for deletion twice.
                if (QFileInfo::exists(path.toUpper()) && QFileInfo::exists(lower) && lowerSeen.contains(lower)) {
                    qDebug().noquote() << "Duplicated " << path;
                    continue;
                }
                lowerSeen.insert(lower);
                qDebug().noquote() << "Deleting" << path;
                mine << path;
            }
            // Paths enter the record and the delete list only after the commit, so a row that
            // fails leaves its files alone. The empty second half of each pair is the place in the
            // trash, filled in by trashFilesOf.
            if (!level.commit())
                rowFailed("Problem removing version from parent container");
            for (const QString& path : qAsConst(mine))
                rec.m_filesMoved.append(qMakePair(BString(path), BString()));
            toDelete += mine;
            progress.advance();
            anySucceeded = true;
        } catch (const RowFailed&) {
            // Memory changes are taken back in the reverse order of making them: the child
            // reference first, then the master's version entry.
            if (takenFrom) {
                QList<ContainerChildItem> refs{row};
                takenFrom->addChildrenRefs(refs, true);
            }
            if (detachedFrom)
                detachedFrom->appendVersion(vid);
            stacked.remove(vid);
            // A zero m_db in the copy means no earlier row had filled this record, so it is
            // removed rather than left empty.
            if (before.m_db == 0)
                m_records.remove(vid);
            else
                rec = before;
            // Without any success so far the command gives up. After one, the failing row is
            // passed over and the loop goes on.
            if (!anySucceeded)
                throw 1;
        }
    }

    // Files: deleted at once, or to the trash with each file's place there kept in its record.
    if (!toDelete.isEmpty()) {
        if (immediate) {
            if (!dorrin::deleteImmediately(toDelete))
                critical(QStringLiteral("Error Deleting files"));
            // Files deleted at once cannot be brought back, so the undo history is marked to be
            // cleared.
            clearUndoHistory = true;
        } else {
            bool all = true;
            // The call stands left of the && so that it still runs for the remaining records after
            // one has failed.
            for (auto it = m_records.begin(); it != m_records.end(); ++it)
                all = trashFilesOf(it.value()) && all;
            if (!all) {
                critical(QStringLiteral("Error Deleting files"));
                // A version whose files stayed keeps its rows: its other files come back too.
                for (auto it = m_records.begin(); it != m_records.end();) {
                    bool stayed = false;
                    // A file counts as stayed when it has no place in the trash and still exists
                    // at its former path. One that has vanished in the meantime does not hold the
                    // record back.
                    for (const auto& pair : qAsConst(it.value().m_filesMoved))
                        stayed = stayed || (pair.second.isEmpty() && QFileInfo::exists(pair.first.toQString()));
                    if (!stayed) {
                        ++it;
                        continue;
                    }
                    QStringList former, trashed;
                    for (const auto& pair : qAsConst(it.value().m_filesMoved))
                        if (!pair.second.isEmpty()) {
                            former << pair.first.toQString();
                            trashed << pair.second.toQString();
                        }
                    if (!dorrin::removeFromTrash(former, trashed))
                        critical(QStringLiteral("The files of a version that stayed could not be taken out of the trash"));
                    // The rows were removed by this constructor and redo has not run on the record
                    // yet, so the flag is cleared by hand before undo, as in restoreAll.
                    it.value().m_firstRedo = false;
                    if (!it.value().undo())
                        critical(QStringLiteral("A version whose files stayed could not get its rows back"));
                    // Dropping the record also keeps the version out of the second pass and out of
                    // later undo and redo; erase hands back the next entry, hence no increment
                    // here.
                    it = m_records.erase(it);
                }
            }
        }
    }
    progress.advance();

    bool failed = s_failAfterTrash && s_failAfterTrash();
    // The second pass handles what depends on the rows already being gone: a master's own tables
    // and shrunken stacks. Rows without a record are skipped. Unlike in the first pass, one
    // failure here stops the loop and everything is restored.
    for (auto rowIt = toRemove.constBegin(); !failed && rowIt != toRemove.constEnd(); ++rowIt) {
        const ContainerChildItem& row = rowIt.value();
        const DbID vid = row.childID;
        auto recIt = m_records.find(vid);
        if (recIt == m_records.end())
            continue;
        BUndoData& rec = recIt.value();
        AssetPtr<ContainerAsset> stack, parent;
        // The stack and its parent are loaded before the query is opened, for the same reason as
        // in the first pass.
        if (stacked.contains(vid)) {
            stack = loaded<ContainerAsset>(stacked.value(vid));
            DbID parentId;
            if (!stack.isNull()) {
                QMutexLocker lock(stack->dataLock());
                parentId = stack->item.parentID;
            }
            parent = loaded<ContainerAsset>(parentId);
        }
        BSqlQuery query(row.hid.db, true);
        TransactionLevel level(query);
        if (masterVersions.contains(vid)) {
            const DbID master = masterVersions.value(vid);
            VersionTableItem item;
            item.id = vid;
            // The first pass may already have called removeID for this version, yet the item must
            // still be readable here, since it names the import settings to remove.
            if (!tables->versionTable.getItem(item)) {
                removeLog("Problem reading the version");
                failed = true;
                break;
            }
            if (item.importSettingID.isValid() && !tables->newSettingsTable.removeID(item.importSettingID)) {
                removeLog("Problem removing import settings");
                failed = true;
                break;
            }
            if (item.importSettingID.isValid())
                rec.m_settingsRemoved.append(item.importSettingID);
            if (!tables->masterTable.removeID(master) || !tables->masterFileTable.removeID(master)) {
                removeLog("Problem removing master");
                failed = true;
                break;
            }
            rec.m_mastersRemoved.append(master);
            rec.m_xmpMasters.removeAll(master);
        }
        if (stacked.contains(vid)) {
            // Without both the stack is left as it is: a stack of one is still a valid stack.
            if (!stack.isNull() && !parent.isNull()) {
                QList<HID> children;
                {
                    QMutexLocker lock(stack->dataLock());
                    children = stack->item.children();
                }
                // A stack left with one version is dissolved. From a stack of A and B in folder F,
                // removing A moves B to F and then removes the stack's own row from F. With two
                // versions left the stack stays; with none left the move is skipped and just the
                // stack goes.
                if (children.size() == 1) {
                    ContainerChildItem child;
                    child.hid = children.first();
                    // Unread, its row would be rewritten without the version it names.
                    if (!stack->getChildByHid(child)) {
                        failed = true;
                        break;
                    }
                    QList<ContainerChildItem> moved{child};
                    stack->removeChildrenRefs(moved, true, true);
                    moved.first().id = parent->dbId();
                    // The child has already left the stack in memory, so on failure it gets the
                    // stack's id again and is put back before the loop ends.
                    if (!parent->addChildren(moved, true, true)) {
                        moved.first().id = stack->dbId();
                        stack->addChildrenRefs(moved, true);
                        failed = true;
                        break;
                    }
                    // Keyed by the moved row, with the old parent first and the new one second, so
                    // the move can be reversed.
                    rec.m_restoreParents.insert(child.hid, qMakePair(stack->dbId(), parent->dbId()));
                    children.clear();
                }
                if (children.isEmpty()) {
                    ContainerChildItem own;
                    {
                        QMutexLocker lock(parent->dataLock());
                        for (const ContainerChildItem& c : parent->item.childItemMap())
                            if (c.childID == stack->dbId())
                                own = c;
                    }
                    // When two versions leave the same stack, the first one's turn removes the
                    // stack's row from the parent. The second then finds no such row, its hid
                    // stays invalid and nothing is removed twice.
                    if (own.hid.isValid()) {
                        if (!tables->containerTable.removeHID(own.hid) ||
                            !tables->containerInfoTable.removeID(stack->dbId())) {
                            failed = true;
                            break;
                        }
                        QList<ContainerChildItem> refs{own};
                        parent->removeChildrenRefs(refs, true, true);
                        rec.m_containersRemoved.insert(stack->dbId(), qMakePair(parent->dbId(), own.hid));
                    }
                }
            }
        }
        if (!level.commit()) {
            failed = true;
            break;
        }
        progress.advance();
    }
    progress.close();
    // Restoring comes before the message and the throw, because a constructor that throws leaves
    // no command object that could undo the work.
    if (failed) {
        // Nothing is left half done without a command to take it back.
        restoreAll();
        if (anySucceeded)
            inform(QStringLiteral("This operation was only partially completed."));
        throw 1;
    }
}

RemoveVersionCommand::~RemoveVersionCommand() = default;

// Moves a record's files to the trash and notes where each one went. Places are matched by index:
// with three files and two places returned, the third gets an empty place, which undo and
// restoreAll read as not in the trash. A redo overwrites the places of the earlier run. A record
// without files counts as success.
bool RemoveVersionCommand::trashFilesOf(BUndoData& record)
{
    QStringList former;
    for (const auto& pair : qAsConst(record.m_filesMoved))
        former << pair.first.toQString();
    if (former.isEmpty())
        return true;
    QStringList trashed;
    const bool all = s_moveToTrash ? s_moveToTrash(former, trashed) : dorrin::moveToTrash(former, trashed);
    for (int i = 0; i < record.m_filesMoved.size(); ++i)
        record.m_filesMoved[i].second = BString(i < trashed.size() ? trashed.at(i) : QString());
    if (all)
        qDebug().noquote() << "successfully moved" << former << "to the trash at" << trashed;
    return all;
}

// Brings back the rows and then the files that have a place in the trash. A record that fails is
// reported and the others are still tried; the records are cleared in either case.
void RemoveVersionCommand::restoreAll()
{
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        it.value().m_firstRedo = false;
        if (!it.value().undo())
            critical(QStringLiteral("Error restoring the removed versions' rows"));
        QStringList former, trashed;
        for (const auto& pair : qAsConst(it.value().m_filesMoved))
            if (!pair.second.isEmpty()) {
                former << pair.first.toQString();
                trashed << pair.second.toQString();
            }
        if (!former.isEmpty() && !dorrin::removeFromTrash(former, trashed))
            critical(QStringLiteral("Error undo Deleting files"));
    }
    m_records.clear();
}

// The first call follows the constructor, so it runs redo on the records but neither trashes files
// nor uncounts versions again. Later calls handle only records listed in m_undone. A failing
// record stops the loop, stays in m_undone, and the selection is not applied.
bool RemoveVersionCommand::redo()
{
    bool all = true;
    const bool first = m_doneInConstructor;
    Progress progress(QStringLiteral("Redo remove versions"), m_records.size(), !first);
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        if (!first && !m_undone.contains(it.key()))
            continue;
        if (!it.value().redo()) {
            removeLog("RemoveVersionCommand::redo() error. Aborting");
            all = false;
            break;
        }
        m_undone.remove(it.key());
        // The rows are already redone at this point, so a file that cannot be trashed is reported
        // but does not change the result.
        if (!first && !trashFilesOf(it.value()))
            critical(QStringLiteral("Error during redo removing versions"));
        progress.advance();
    }
    if (all)
        SelectionCommand::redo();
    if (!first)
        CommandServices::uncountVersions(m_records.keys());
    m_doneInConstructor = false;
    return all;
}

// Undone records are noted one by one, so a stopped undo can be resumed. If A is undone and B
// fails, the next undo skips A and starts at B, while a redo in between touches only A. The
// selection is restored only when the loop reaches the end.
bool RemoveVersionCommand::undo()
{
    Progress progress(QStringLiteral("Undo remove versions"), 0, !m_records.isEmpty());
    bool all = true;
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        if (m_undone.contains(it.key()))
            continue;
        // A file whose former place is taken stays in the trash, and so does its record.
        bool taken = false;
        // Checked for all files of the record before its rows are touched, so one occupied path
        // holds back the whole version and rows and files stay in step.
        for (const auto& pair : qAsConst(it.value().m_filesMoved))
            taken = taken || (!pair.second.isEmpty() && QFileInfo::exists(pair.first.toQString()));
        if (taken) {
            removeLog("RemoveVersionCommand::undo() error. Aborting");
            all = false;
            break;
        }
        if (!it.value().undo()) {
            removeLog("RemoveVersionCommand::undo() error. Aborting");
            all = false;
            break;
        }
        m_undone.insert(it.key());
        QStringList former, trashed;
        for (const auto& pair : qAsConst(it.value().m_filesMoved))
            if (!pair.second.isEmpty()) {
                former << pair.first.toQString();
                trashed << pair.second.toQString();
            }
        // Files come out of the trash after the rows are back. Records without trashed files are
        // finished here; a failed retrieval is reported, but the record still counts as undone.
        if (former.isEmpty())
            continue;
        if (dorrin::removeFromTrash(former, trashed))
            qDebug().noquote() << "successfully retrieved" << former << "from the trash at" << trashed;
        else
            critical(QStringLiteral("Error undo Deleting files"));
    }
    if (all)
        SelectionCommand::undo();
    CommandServices::recountVersions(m_records.keys());
    return all;
}
