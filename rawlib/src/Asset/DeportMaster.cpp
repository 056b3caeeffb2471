/*
 * Takes a master out of the catalogue by removing the references to its versions and then the
 * master's own rows. The first pass checks that each reference leads to a folder and deletes
 * preview files, so a failure there leaves the catalogue rows as they were. The second pass gives
 * each reference its own transaction level and gathers the matching memory changes in an
 * AfterCommit, applied once the commit has succeeded. A reference that fails makes the answer
 * false, but the loop goes on to the next.
 */
#include "Asset/DeportMaster.h"

#include "Asset/AssetManager.h"
#include "Asset/ContainerAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/PathAsset.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QFile>

namespace {
// Callers must expect null: they test the pointer or pass it to waitValid, which answers false for
// it.
template <class T> AssetPtr<T> lookUp(const DbID& id)
{
    return AssetPtr<T>(AssetManager::instance()->getAsset(id, "", false));
}

bool waitValid(Asset* asset, AutoUser& user)
{
    if (!asset)
        return false;
    user.record(asset);
    asset->waitBlock(user);
    return asset->valid();
}

// A container without a valid path id is treated as a stack throughout. The data lock is taken and
// released here, so the answer is a snapshot.
bool hasFolder(const AssetPtr<ContainerAsset>& container)
{
    QMutexLocker lock(container->dataLock());
    return container->item.pathID.isValid();
}

// Memory changes that follow a committed reference.
struct AfterCommit
{
    // Set when the reference was the version's last one; the version then leaves its master in
    // memory as well.
    AssetPtr<ImageMasterAsset> master;
    DbID removedVersion;
    AssetPtr<ContainerAsset> container;
    QList<ContainerChildItem> reference;
    // Set when the reference's stack ends up empty: the parent that listed the stack, and the
    // stack's own entry there.
    AssetPtr<ContainerAsset> stackParent;
    QList<ContainerChildItem> stackEntry;
    // The stack, both lists and the move target are filled together when a stack's last member
    // moves to the parent; a null stack means nothing moved.
    AssetPtr<ContainerAsset> stack;
    QList<ContainerChildItem> movedOut;
    QList<ContainerChildItem> movedIn;
    AssetPtr<ContainerAsset> moveTarget;
};
} // namespace

// False does not mean that nothing happened: previews may already be deleted and other references
// committed.
bool deportMaster(AssetPtr<ImageMasterAsset> master)
{
    if (master.isNull())
        return false;
    AssetManager* assets = AssetManager::instance();
    AutoUser user;
    // Keyed by hid, so a row listed twice is handled once.
    QMap<HID, ContainerChildItem> references;
    for (const ContainerChildItem& ref : assets->containerTable.getCCIsByID(master->versions()))
        references.insert(ref.hid, ref);

    // First pass: find every reference's folder and delete the versions' preview files.
    for (const ContainerChildItem& ref : qAsConst(references)) {
        AssetPtr<VersionAsset> version = lookUp<VersionAsset>(ref.childID);
        AssetPtr<ContainerAsset> container = lookUp<ContainerAsset>(ref.id);
        if (!waitValid(container.get(), user)) {
            qDebug("Deport master failed to get parent container");
            return false;
        }
        AssetPtr<PathAsset> folder;
        // A stack has no folder of its own, so the preview's name is built from the folder of the
        // stack's parent.
        if (hasFolder(container)) {
            folder = container->pathAsset();
        } else {
            AssetPtr<ContainerAsset> parent;
            {
                QMutexLocker lock(container->dataLock());
                parent = container->parent;
            }
            // The parent pointer may be unset in memory; the parent id in the item is the
            // fallback.
            if (parent.isNull())
                parent = lookUp<ContainerAsset>(container->item.parentID);
            if (!waitValid(parent.get(), user)) {
                qDebug("Deport master failed to get stack's parent");
                return false;
            }
            folder = parent->pathAsset();
        }
        if (!waitValid(folder.get(), user)) {
            qDebug("Deport master failed to validate parent container's path asset");
            return false;
        }
        // Without its asset the version cannot name a preview. The folder check above has applied
        // all the same.
        if (version.isNull())
            continue;
        QReadLocker lock(&PathAsset::s_rwlock);
        const BString preview = version->getPreviewFileName(folder);
        if (!preview.isEmpty())
            // A cache file that stays is taken up again or cleared later.
            (void)QFile::remove(preview.toQString());
    }

    // Second pass: one transaction level per reference.
    bool result = true;
    // Maps a version to the stack it was found in. The entry outlasts its reference, so a later
    // reference of the same version looks at that stack again.
    QMap<DbID, DbID> stacks;
    QMap<HID, ContainerChildItem> movedRefs; // members moved out of a stack: their new rows
    for (const ContainerChildItem& listed : qAsConst(references)) {
        // Take a stack with rows h1 and h2, both of this master. Deporting h1 moves h2 into the
        // stack's parent as a new row, while references still lists h2. This lookup swaps in the
        // new row, so the right row and container are used.
        const ContainerChildItem ref = movedRefs.value(listed.hid, listed);
        AssetPtr<VersionAsset> version = lookUp<VersionAsset>(ref.childID);
        if (version.isNull()) {
            qDebug() << "Deport master skipped a reference without its version: " << ref.childID;
            continue;
        }
        BSqlQuery query(ref.hid.db, true);
        TransactionLevel level(query);
        AfterCommit after;
        // Null means no failure so far. The later steps test it, and once set it leads to the
        // rollback below.
        const char* failure = nullptr;
        // The version goes with its last reference. With two references, the first round counts 2
        // and removes just the reference; the second counts 1 and removes the version too. The
        // count must come before removeHID, which would lower it.
        if (assets->containerTable.countVersionRefs(ref.childID) <= 1) {
            QList<HID> links;
            if (!assets->browseTable.getVersionData(ref.childID, links))
                failure = "Problem getting version's meta data";
            // A version without metadata links has nothing to unlink.
            else if (!links.isEmpty() && !assets->browseTable.setDataRemoved(links, true, true))
                failure = "Problem removing version's meta data";
            else if (!assets->versionTable.removeID(ref.childID))
                failure = "Problem removing version id from the version table";
            else
                after.master = version->imageMaster(), after.removedVersion = ref.childID;
        }
        AssetPtr<ContainerAsset> container = lookUp<ContainerAsset>(ref.id);
        if (!failure && !container.isNull() && !hasFolder(container)) {
            qDebug("Found a stack");
            stacks.insert(ref.childID, ref.id);
        }
        if (!failure && !assets->containerTable.removeHID(ref.hid))
            failure = "Problem removing version from parent container";
        if (!failure) {
            after.container = container;
            after.reference = {ref};
            auto stack = stacks.constFind(ref.childID);
            if (stack != stacks.constEnd()) {
                AssetPtr<ContainerAsset> stackAsset = lookUp<ContainerAsset>(stack.value());
                if (!stackAsset.isNull()) {
                    AssetPtr<ContainerAsset> parent;
                    QMap<HID, ContainerChildItem> left;
                    {
                        QMutexLocker lock(stackAsset->dataLock());
                        parent = stackAsset->parent;
                        // Memory still lists the reference until the commit, so it is taken out of
                        // this copy by hand; what is left is what the stack will hold afterwards.
                        left = stackAsset->item.childItemMap();
                        left.remove(ref.hid);
                    }
                    if (parent.isNull())
                        parent = lookUp<ContainerAsset>(stackAsset->item.parentID);
                    // A stack's last member moves into the stack's parent, as removing a version
                    // from a stack does; the stack then goes as an empty one.
                    if (left.size() == 1 && !parent.isNull()) {
                        const ContainerChildItem last = left.first();
                        ContainerChildItem moved = last;
                        // The old hid belongs to the row in the stack, which is removed separately
                        // once the new row is in.
                        moved.hid = HID();
                        moved.isStack = false;
                        ContainerItem parentRow;
                        {
                            QMutexLocker lock(parent->dataLock());
                            parentRow.id = parent->item.id;
                        }
                        moved.id = parentRow.id;
                        // The move is noted for memory when both writes have succeeded. Clearing
                        // the copy then lets the block below treat the stack as empty.
                        if (assets->containerTable.addChildItem(parentRow, moved, true) &&
                            assets->containerTable.removeHID(last.hid)) {
                            after.stack = stackAsset;
                            after.movedOut = {last};
                            after.movedIn = {moved};
                            after.moveTarget = parent;
                            left.clear();
                        }
                    }
                    // Holds for a stack whose sole member was this reference as well as for one
                    // whose last member was just moved out.
                    if (left.isEmpty() && !parent.isNull()) {
                        QMutexLocker lock(parent->dataLock());
                        // The parent lists the stack as a child entry whose childID is the stack's
                        // own id.
                        for (const ContainerChildItem& entry : parent->item.childItemMap()) {
                            if (entry.childID != stack.value())
                                continue;
                            ContainerChildItem own = entry;
                            own.isStack = true;
                            // The emptied stack has two rows to lose, its entry in the parent and
                            // its container record. Failing on either gives up the whole
                            // reference, including the move above.
                            if (!assets->containerTable.removeHID(own.hid) ||
                                !assets->containerInfoTable.removeID(own.childID)) {
                                failure = "Problem removing the emptied stack";
                                break;
                            }
                            after.stackParent = parent;
                            after.stackEntry = {own};
                            break;
                        }
                    }
                }
            }
        }
        // No commit is tried after a failure, and a refused commit takes the same way out. The
        // gathered memory changes are then dropped unused, so the assets do not run ahead of the
        // catalogue.
        if (failure || !level.commit()) {
            qDebug("%s", failure ? failure : "Problem committing the deport of a reference");
            (void)level.rollback(); // failing already; the handle logs a refused one
            result = false;
            continue;
        }
        // The assets follow the catalogue only once it has taken the change.
        if (!after.master.isNull())
            after.master->removeVersion(after.removedVersion);
        if (!after.container.isNull() && !after.container->removeChildrenRefs(after.reference, true, true))
            qDebug("problem removing child refs from parent container");
        qDebug("Removed child refs");
        if (!after.stack.isNull()) {
            // Recorded after the commit, because a move that was rolled back leaves the old row in
            // force.
            movedRefs.insert(after.movedOut.first().hid, after.movedIn.first());
            // The member changes over from the stack to the parent before the stack's own entry
            // leaves the parent below.
            after.stack->removeChildrenRefs(after.movedOut, true, true);
            after.moveTarget->addChildrenRefs(after.movedIn, true);
        }
        if (!after.stackParent.isNull())
            after.stackParent->removeChildrenRefs(after.stackEntry, true, true);
    }

    // Rows that stay keep the master in the catalogue: it stays keyed to its file too.
    if (!assets->masterTable.removeID(master->dbId()) || !assets->masterFileTable.removeID(master->dbId())) {
        qDebug("Problem removing the deported master's rows");
        return false;
    }
    // Reached once both rows are gone; the test above does not try the file row when the master
    // row could not be removed.
    master->dissociate();
    // True requires that no reference failed in the second pass.
    return result;
}
