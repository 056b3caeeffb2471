// The replay of a catalogue change record. Both directions run their steps twice: the checking
// pass fetches and waits for every asset a step needs and aborts on a missing one before
// anything is written; the applying pass repeats the steps inside one transaction with all
// their effects. A step that fails raises Abort, and so does a commit the catalogue refuses;
// the transaction is rolled back, and whatever the applying pass changed beside the rows (child
// lists, keys, master files, version lists, stack states, node children) is taken back, newest
// first, so that memory, files and rows agree again.
#include "Commands/BUndoData.h"

#include "Asset/AssetManager.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Commands/CommandServices.h"
#include "Asset/ContainerAsset.h"
#include "Commands/CopyMoveDBCommand.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "MetaBrowser/MetaDataAsset.h"
#include "Asset/PathAsset.h"
#include "Browser/SnooperHub.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QFileInfo>
#include <QMessageBox>

#include <functional>
#include <memory>

namespace {

// Thrown by value from a step and caught in replay(). An empty message means the step fails
// without a log line of its own. endsFirstRedo has replay() clear m_firstRedo even though the redo
// did not succeed.
struct Abort {
    QString message;
    bool endsFirstRedo = false;
};

// Keyed by the hid of the child row. The value names two containers: first is where the row lay
// before the change, second where the change put it. QMap iterates by hid, not by container, so
// moveChildren has to collect neighbouring rows of the same pair itself.
typedef QMap<HID, QPair<DbID, DbID>> ChildMoves;

// One object carries out one pass: replay() makes one for checking and a second for applying. The
// steps are shared, so a step must do its fetching and refusing in both passes and leave every
// write, file move and notice behind a test of `applying`.
class Replay
{
public:
    Replay(BUndoData& record, bool applying) : r(record), applying(applying), tables(AssetManager::instance()) {}

    // The result may be null, and each step decides what that means. Steps that cannot do without
    // the asset abort; childRows, pathsAdded, associations, masterFileRows and versionRows carry
    // on or skip the entry.
    template <class T> AssetPtr<T> fetch(const DbID& id)
    {
        return AssetPtr<T>(tables->getAsset(id, "", false));
    }
    // A null asset counts as not ready, and so does any result of waitBlock other than 0. wait()
    // below ignores the result, for steps that can go on without the asset or that test valid()
    // themselves.
    bool ready(const BaseAssetPtr& a) { return !a.isNull() && a->waitBlock(user) == 0; }
    void wait(const BaseAssetPtr& a)
    {
        if (!a.isNull())
            a->waitBlock(user);
    }
    // Being noreturn, it lets the code after a failed test use the pointer without an else branch.
    // Inside this class the name hides the C library's abort(): the call throws, the stack
    // unwinds, and mutex lockers held by the step release their locks.
    [[noreturn]] void abort(const QString& message = QString(), bool endsFirstRedo = false)
    {
        throw Abort{message, endsFirstRedo};
    }
    void waitMetaNode(const AssetPtr<MetaDataAsset>& node)
    {
        if (node.isNull())
            return;
        if (!node->valid())
            wait(node);
        // The node itself is waited for only when it is not valid yet, its ancestors in any case.
        // Each ancestor is waited for before it is asked for its own parent, and the walk ends at
        // the first null parent.
        for (AssetPtr<MetaDataAsset> p = node->parentAsset(); !p.isNull(); p = p->parentAsset())
            wait(p);
    }

    // ---- taking back ----

    // Registers how to take back a change the applying pass has just made beside the rows.
    void onFailure(std::function<void()> back)
    {
        // The checking pass changes nothing, so it registers nothing. Call this before anything
        // that can still throw, or the change would stay behind. The function runs after the step
        // has returned or unwound, so it must capture copies and never references to the step's
        // locals.
        if (applying)
            m_takeBack.append(std::move(back));
    }

    // Runs the registered take-backs, newest first; the rows have gone with the rollback.
    void takeBack()
    {
        // The entry leaves the list before it is called, so one that throws is not tried again and
        // the older ones still run. Newest first matters when two steps touch the same object: the
        // later take-back restores the state between the two changes, the earlier one the state
        // before both.
        while (!m_takeBack.isEmpty()) {
            std::function<void()> back = m_takeBack.takeLast();
            try {
                back();
            } catch (...) {
                qDebug("A change of the failed catalogue replay could not be taken back");
            }
        }
    }

    // Before a change of the child list: the entries of `items` as the container holds them now
    // come back, and those it does not hold go again, with their notices.
    void keepChildren(const AssetPtr<ContainerAsset>& container, const QList<ContainerChildItem>& items)
    {
        if (!applying || container.isNull())
            return;
        QList<ContainerChildItem> held, notHeld;
        {
            // The lock covers only the reading of the map. The entries are copied out, so later
            // edits of the map do not alter what will be put back.
            QMutexLocker lock(container->dataLock());
            const QMap<HID, ContainerChildItem>& map = container->item.childItemMap();
            for (const ContainerChildItem& item : items) {
                const auto it = map.constFind(item.hid);
                if (it != map.constEnd())
                    held.append(it.value());
                else
                    notHeld.append(item);
            }
        }
        // With items 5 and 7 and a container that holds only 5, held is {5} and notHeld is {7}:
        // the take-back drops 7 and puts the old entry of 5 back. The lambda is mutable so that
        // its captured lists are not const when they are handed over.
        onFailure([container, held, notHeld]() mutable {
            if (!notHeld.isEmpty())
                container->removeChildrenRefs(notHeld, true, true);
            if (!held.isEmpty())
                container->addChildrenRefs(held, true);
        });
    }

    // Before a change of a master's version list.
    void keepVersions(const AssetPtr<ImageMasterAsset>& master, const DbID& version)
    {
        if (!applying || master.isNull())
            return;
        // The take-back compares this with the list as it is by then. If the step failed before it
        // reached its change, both answers agree and nothing is done; the version is neither
        // appended twice nor removed when absent.
        const bool had = master->versions().contains(version);
        onFailure([master, version, had] {
            const bool has = master->versions().contains(version);
            if (had && !has)
                master->appendVersion(version);
            else if (!had && has)
                master->removeVersion(version);
        });
    }

    // Before a master is rekeyed: its key and its reader's path as they are now.
    void keepKey(const AssetPtr<ImageMasterAsset>& master)
    {
        if (!applying || master.isNull())
            return;
        // All three are read now, because after the rekey the master would answer with its new
        // key. The take-back locks the master for itself, since the step's own lock has been
        // released by the time it runs.
        const BString name = master->fileName();
        const DbID folder = master->pathId();
        const BString path = master->filePathName();
        onFailure([master, name, folder, path] {
            QMutexLocker lock(master->dataLock());
            master->rekey(name, folder);
            giveReaderPath(master, path);
        });
    }

    // Before a node's child list changes by the child `id`.
    void keepNodeChild(const AssetPtr<MetaDataAsset>& parent, const DbID& id)
    {
        if (!applying || parent.isNull())
            return;
        bool had = false;
        MetaChildItem was;
        for (const MetaChildItem& child : parent->children())
            if (child.id == id) {
                had = true;
                was = child;
            }
        // The whole former child item is kept, not just its id. An entry present at take-back time
        // is removed first even if the child was there before, so that `was` replaces it instead
        // of standing beside it.
        onFailure([parent, id, had, was] {
            bool has = false;
            for (const MetaChildItem& child : parent->children())
                has = has || child.id == id;
            if (has)
                parent->removeChild(id, true);
            if (had)
                parent->addChild(was, true);
        });
    }

    // Fills in only the hid, the container and the type; the other fields keep their defaults.
    // That serves to take an entry out, but not to write a row, which is why childrenAdded
    // replaces it with the stored row on a redo.
    static ContainerChildItem versionRow(const HID& hid, const DbID& container)
    {
        ContainerChildItem item;
        item.hid = hid;
        item.id = container;
        item.type = 2;
        return item;
    }

    // ---- steps ----

    void childRows(bool forward)
    {
        // In each pair, first is the row before the change and second the row after it. A missing
        // container is no reason to abort here: the table row is written all the same and only the
        // update in memory is left out.
        for (const auto& pair : qAsConst(r.m_childRows)) {
            AssetPtr<ContainerAsset> container = fetch<ContainerAsset>(pair.first.id);
            wait(container);
            if (!applying)
                continue;
            ContainerChildItem row = forward ? pair.second : pair.first;
            // The undo writes the row before it touches the map, the redo after it. Either order
            // holds up: a refused write here leaves the map as it was, and one at the end of the
            // loop finds its take-back already registered.
            if (!forward && !tables->containerTable.updateChildItem(row))
                abort(QStringLiteral("Problem writing container row"));
            if (!container.isNull()) {
                const HID hid = pair.first.hid;
                QMutexLocker lock(container->dataLock());
                QMap<HID, ContainerChildItem>& map = container->item.childItemMap();
                const bool had = map.contains(hid);
                // For an absent hid, value() returns a default item without inserting one. `had`
                // tells the two cases apart, so the take-back removes the key instead of leaving
                // an empty entry under it.
                const ContainerChildItem was = map.value(hid);
                map[hid] = row;
                // The map is edited directly here, so the stale flag has to be set by hand. The
                // take-back edits the map as well and sets the flag again, rather than restoring
                // its former value.
                container->item.childListStale = true;
                onFailure([container, hid, had, was] {
                    QMutexLocker lock(container->dataLock());
                    if (had)
                        container->item.childItemMap()[hid] = was;
                    else
                        container->item.childItemMap().remove(hid);
                    container->item.childListStale = true;
                });
            }
            if (forward && !tables->containerTable.updateChildItem(row))
                abort(QStringLiteral("Problem writing container row"));
        }
    }

    void childrenAdded(bool forward)
    {
        // Each entry pairs the hid of a child row with the container it was added to. Rows are
        // first marked or unmarked one by one, then handed to their containers in batches.
        if (r.m_childrenAdded.isEmpty())
            return;
        // Each row leaves and rejoins its own container.
        QMap<DbID, QList<ContainerChildItem>> byContainer;
        for (const auto& entry : qAsConst(r.m_childrenAdded)) {
            if (!byContainer.contains(entry.second) && !ready(fetch<ContainerAsset>(entry.second)))
                abort(forward ? QStringLiteral("Redo Copy/Move can't get container")
                              : QStringLiteral("Undo Copy/Move can't get container"));
            // Indexing inserts an empty list, which marks the container as checked, so the test
            // above fetches each one once. Entries (5, A), (7, A) and (8, B) lead to two fetches,
            // and the loop below fills the lists to A: {5, 7} and B: {8}.
            byContainer[entry.second];
        }
        if (!applying)
            return;
        for (const auto& entry : qAsConst(r.m_childrenAdded)) {
            ContainerChildItem item = versionRow(entry.first, entry.second);
            const bool ok = forward ? tables->containerTable.unRemoveHID(entry.first)
                                    : tables->containerTable.removeHID(entry.first);
            if (!ok)
                abort(forward ? QStringLiteral("Redo Copy/Move remove version")
                              : QStringLiteral("Undo Copy/Move remove version"));
            // addChildren rewrites the whole row: take its version and order from the row itself,
            // or the version it names would be lost.
            ContainerChildItem stored = item;
            if (forward && tables->containerTable.getItemByHid(stored)) {
                // The recorded container wins over the one read from the row, so the row rejoins
                // the container this entry names.
                stored.id = entry.second;
                item = stored;
            }
            byContainer[entry.second].append(item);
        }
        for (auto it = byContainer.begin(); it != byContainer.end(); ++it) {
            AssetPtr<ContainerAsset> container = fetch<ContainerAsset>(it.key());
            if (container.isNull())
                abort(QStringLiteral("Copy/Move can't get container"));
            // Must come before the change, as it records what the container holds now. When a
            // later container fails, the ones already done in this loop are taken back too.
            keepChildren(container, it.value());
            // The undo's rows were marked by removeHID above, so only the container's entries have
            // to go. The redo writes rows through addChildren, so its answer is checked.
            if (!forward)
                container->removeChildrenRefs(it.value(), true, true);
            else if (!container->addChildren(it.value(), true, true))
                abort(QStringLiteral("Redo Copy/Move add version rows"));
        }
    }

    // Checks every distinct parent named by the map's values.
    void checkParents(const QMap<DbID, QPair<DbID, HID>>& map, const QString& message)
    {
        // In each value, first is the parent and second the hid of the row under which the parent
        // holds the container. Many entries can name the same parent, which is then waited for
        // once.
        QList<DbID> seen;
        for (const auto& value : map) {
            if (seen.contains(value.first))
                continue;
            seen.append(value.first);
            if (!ready(fetch<ContainerAsset>(value.first)))
                abort(message);
        }
    }

    void containersAdded(bool forward)
    {
        // This return also protects the call of last() below, which must not be made on an empty
        // map.
        if (r.m_containersAdded.isEmpty())
            return;
        checkParents(r.m_containersAdded, forward ? QStringLiteral("Redo Copy/Move can't get target container")
                                                  : QStringLiteral("Undo Copy/Move can't get target container"));
        if (!applying)
            return;
        const QString prefix = forward ? QStringLiteral("Redo") : QStringLiteral("Undo");
        QList<ContainerChildItem> items;
        // A container is marked in two places: its child row by hid and its info row by the
        // container's own id, the map key. Both must change, and a refusal of either aborts, so
        // the rollback never leaves one without the other.
        for (auto it = r.m_containersAdded.constBegin(); it != r.m_containersAdded.constEnd(); ++it) {
            const HID hid = it.value().second;
            ContainerChildItem item;
            item.hid = hid;
            if (forward) {
                if (!tables->containerTable.unRemoveHID(hid))
                    abort(prefix + QStringLiteral(" Copy/Move remove containerhid"));
                if (!tables->containerInfoTable.unRemoveID(it.key()))
                    abort(prefix + QStringLiteral(" Copy/Move remove container info"));
                // The redo reads the row after its marks are cleared, the undo reads it before
                // they are set. In both directions the row is thus read while it is not marked as
                // removed.
                if (!tables->containerTable.getItemByHid(item))
                    abort(prefix + QStringLiteral(" Copy/Move getItemByHid"));
            } else {
                if (!tables->containerTable.getItemByHid(item))
                    abort(prefix + QStringLiteral(" Copy/Move getItemByHid"));
                if (!tables->containerTable.removeHID(hid))
                    abort(prefix + QStringLiteral(" Copy/Move remove containerhid"));
                if (!tables->containerInfoTable.removeID(it.key()))
                    abort(prefix + QStringLiteral(" Copy/Move remove container info"));
            }
            items.append(item);
        }
        // All entries share one parent; the batch goes to the one named last.
        AssetPtr<ContainerAsset> parent = fetch<ContainerAsset>(r.m_containersAdded.last().first);
        if (parent.isNull())
            abort(prefix + QStringLiteral(" Copy/Move can't get target container"));
        keepChildren(parent, items);
        if (!forward)
            parent->removeChildrenRefs(items, true, true);
        else if (!parent->addChildren(items, true, true))
            abort(QStringLiteral("Redo Copy/Move add container rows"));
    }

    // Moves child rows from the first container of each value to the second (fromFirst) or back.
    void moveChildren(const ChildMoves& moves, bool fromFirst, const QString& originMessage,
                      const QString& targetMessage, bool endsFirstRedo)
    {
        // Both containers of every move are checked before the first row moves, and this runs in
        // the applying pass too. A container that can no longer be had stops the step before it
        // has changed anything.
        for (const auto& value : moves) {
            if (!ready(fetch<ContainerAsset>(value.first)))
                abort(originMessage, endsFirstRedo);
            if (!ready(fetch<ContainerAsset>(value.second)))
                abort(targetMessage, endsFirstRedo);
        }
        // An empty map has no first value, so it must be turned away before constBegin() is
        // dereferenced below.
        if (!applying || moves.isEmpty())
            return;
        QList<ContainerChildItem> items;
        QPair<DbID, DbID> group = moves.constBegin().value();
        // Works on `items` and `group` by reference, so it must be called before `group` is
        // changed to the next pair. With an empty list it does nothing.
        auto flush = [&]() {
            if (items.isEmpty())
                return;
            const DbID from = fromFirst ? group.first : group.second;
            const DbID to = fromFirst ? group.second : group.first;
            AssetPtr<ContainerAsset> origin = fetch<ContainerAsset>(from);
            AssetPtr<ContainerAsset> target = fetch<ContainerAsset>(to);
            if (origin.isNull() || target.isNull())
                abort(origin.isNull() ? originMessage : targetMessage, endsFirstRedo);
            // Each container is recorded just before its own change. On failure the target gives
            // the rows up first, then the origin gets its former entries back.
            keepChildren(origin, items);
            origin->removeChildrenRefs(items, true, true);
            keepChildren(target, items);
            // The rows are rewritten with the target as their container here.
            if (!target->addChildren(items, true, true))
                abort(QStringLiteral("Copy/Move can't write moved rows"));
            items.clear();
        };
        // Rows that follow each other with the same pair go in one batch. With 3: (A, B), 4: (A,
        // B) and 7: (A, C), reaching 7 moves {3, 4} from A to B, and the flush after the loop
        // moves {7} to C. A pair that turns up again later simply makes another batch.
        for (auto it = moves.constBegin(); it != moves.constEnd(); ++it) {
            if (it.value() != group) {
                flush();
                group = it.value();
            }
            ContainerChildItem item;
            item.hid = it.key();
            // A row that cannot be read still moves by its hid; its write below is checked.
            (void)tables->containerTable.getItemByHid(item);
            // Set after the read, so that the target container stands whatever the read has put
            // into the item.
            item.id = fromFirst ? group.second : group.first;
            items.append(item);
        }
        flush();
    }

    void containersRemoved(bool forward)
    {
        if (r.m_containersRemoved.isEmpty())
            return;
        const QString prefix = forward ? QStringLiteral("Redo") : QStringLiteral("Undo");
        checkParents(r.m_containersRemoved, prefix + QStringLiteral(" Copy/Move can't get restore parent container"));
        if (!applying)
            return;
        // Unlike containersAdded, each entry goes to its own parent here, one at a time, so the
        // entries may have different parents.
        for (auto it = r.m_containersRemoved.constBegin(); it != r.m_containersRemoved.constEnd(); ++it) {
            AssetPtr<ContainerAsset> parent = fetch<ContainerAsset>(it.value().first);
            if (parent.isNull())
                abort(prefix + QStringLiteral(" Copy/Move can't get restore parent container"));
            const HID hid = it.value().second;
            QList<ContainerChildItem> items;
            if (forward) {
                ContainerChildItem item;
                item.hid = hid;
                // The redo only takes the entry out, so an item built from the record is enough.
                // The undo puts it back through addChildren, which writes the whole row, and
                // therefore has to read the stored one first.
                item.childID = it.key();
                item.id = parent->dbId();
                item.type = 4;
                items.append(item);
                if (!tables->containerTable.removeHID(hid))
                    abort(QStringLiteral("Redo Copy/Move remove containerhid"));
                if (!tables->containerInfoTable.removeID(it.key()))
                    abort(QStringLiteral("Redo Copy/Move remove container info"));
                keepChildren(parent, items);
                parent->removeChildrenRefs(items, true, true);
            } else {
                // The marks are cleared before the row is read and handed to the parent. A failure
                // at any of these points rolls the marks back with the transaction.
                if (!tables->containerTable.unRemoveHID(hid))
                    abort(QStringLiteral("Undo Copy/Move remove containerhid"));
                if (!tables->containerInfoTable.unRemoveID(it.key()))
                    abort(QStringLiteral("Undo Copy/Move remove container info"));
                ContainerChildItem item;
                item.hid = hid;
                if (!tables->containerTable.getItemByHid(item))
                    abort(QStringLiteral("Undo Copy/Move restoring removed containers"));
                items.append(item);
                keepChildren(parent, items);
                if (!parent->addChildren(items, true, true))
                    abort(QStringLiteral("Undo Copy/Move restoring removed containers"));
            }
        }
    }

    // The MasterFile row of a master, read by its id.
    static bool masterFileRow(const DbID& id, MasterFileTableItem& row)
    {
        // Returns false both when the query fails and when there is no such row, and leaves `row`
        // untouched in either case. mastersMoved relies on that to fill in the asset's own key
        // instead.
        BSqlQuery query(id.db, false);
        if (!AssetDB::run(query,
                          QStringLiteral("SELECT filename, pathID, fileDate, xmpDate, uuid FROM MasterFile WHERE id = ?"),
                          {AssetDB::key(id.id)}) ||
            !query.next())
            return false;
        row.id = id;
        row.filename = BString(query.value(0).toString());
        // The values are taken by position, so the numbers here must follow the column order of
        // the SELECT. The pathID column holds a bare number; the master's own catalogue index
        // completes it to a DbID.
        row.setPathID(DbID(id.db, query.value(1).toULongLong()), true);
        row.fileDate = BString(query.value(2).toString());
        row.xmpDate = BString(query.value(3).toString());
        row.uuid = BString(query.value(4).toString());
        return true;
    }

    // Points the master's row, key and reader at `path` in folder `pathId`.
    bool repoint(const AssetPtr<ImageMasterAsset>& master, const BString& path, const DbID& pathId)
    {
        // The row is read, changed in two fields and written back, so its dates and uuid stay as
        // stored. Key and reader follow only after the write has succeeded. The caller must hold
        // the master's data lock.
        MasterFileTableItem row;
        if (!masterFileRow(master->dbId(), row))
            return false;
        row.setPathID(pathId, true);
        // The mover may have given the file a counter suffix: the row names the file as it lies.
        row.filename = BString(QFileInfo(path.toQString()).fileName());
        if (!tables->masterFileTable.updateItem(row))
            return false;
        master->rekey(row.filename, pathId);
        giveReaderPath(master, path);
        return true;
    }

    static void giveReaderPath(const AssetPtr<ImageMasterAsset>& master, const BString& path)
    {
        // A master without a reader is no error; there is then no path to correct. The function is
        // static so that the take-back lambdas can call it without capturing the Replay.
        AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
        if (!reader.isNull() && reader->cameraReader())
            reader->cameraReader()->setFileName(path);
    }

    // A master's files move only when they can arrive under their recorded names: the master
    // file at its recorded place and nothing in the way; otherwise the replay is refused before
    // anything is written, so that the catalogue keeps naming the file's real place. A file the
    // owning command has already moved itself is only followed by its row.
    void mastersMoved(bool forward)
    {
        for (auto it = r.m_mastersMoved.constBegin(); it != r.m_mastersMoved.constEnd(); ++it) {
            AssetPtr<ImageMasterAsset> master = fetch<ImageMasterAsset>(it.key());
            if (!ready(master))
                abort(QStringLiteral("Could get/validate master during undo master move"));
            // Each side is a folder id with the full path of the file in it. The undo swaps the
            // two sides, and the rest of the step need not know the direction, apart from what
            // happens when a move fails.
            const auto& from = forward ? it.value().first : it.value().second;
            const auto& to = forward ? it.value().second : it.value().first;
            // Take a move from /a/x to /b/x. With the file at /a/x, the group of files must fit at
            // /b; with the file only at /b/x, the row alone follows; with the file at neither
            // place the replay aborts. The test is made in both passes, so a file that vanishes in
            // between is noticed.
            const bool atSource = QFileInfo::exists(from.second.toQString());
            if (atSource ? !CopyMoveDBCommand::SimilarFilesFit(from.second, to.second)
                         : !QFileInfo::exists(to.second.toQString()))
                abort(QStringLiteral("Master file cannot be moved: ") + from.second.toQString() +
                      QStringLiteral(" to ") + to.second.toQString());
            if (!applying)
                continue;
            // Held for the rest of this entry, so that file, row, key and reader path change
            // together for anyone who takes the same lock.
            QMutexLocker lock(master->dataLock());
            // A copy, because the mover may change the name it is given. From here on `target`,
            // not the recorded path, says where the file lies.
            BString target = to.second;
            if (atSource) {
                BString source = from.second;
                const int answer = CopyMoveDBCommand::CopySimilarFiles(source, target);
                // The row follows the file only: a file that did not arrive leaves the row naming
                // where the file still is.
                if (answer == QMessageBox::Abort || !QFileInfo::exists(target.toQString())) {
                    lock.unlock();
                    // A redo leaves this master's row and key alone and goes on with the next one.
                    // An undo aborts instead, and everything done so far is taken back.
                    if (forward) {
                        qDebug("Failure to move origianl file");
                        continue;
                    }
                    abort(QStringLiteral("Failure to move original file"));
                }
            }
            // The key to go back to is the one the row gave; without the row, the asset's own.
            MasterFileTableItem before;
            if (!masterFileRow(master->dbId(), before)) {
                before.filename = master->fileName();
                before.path.id = master->pathId();
            }
            const BString origin = from.second;
            const bool filesMoved = atSource;
            // Registered before repoint(), so that a refused row write also brings the files back.
            // `target` is captured as the mover left it. When the files were not moved by this
            // step, only the key and the reader's path return.
            onFailure([master, origin, target, before, filesMoved] {
                QMutexLocker lock(master->dataLock());
                BString back = target;
                BString to = origin;
                if (filesMoved) {
                    const int answer = CopyMoveDBCommand::CopySimilarFiles(back, to);
                    // A file that came back under another name counts as not moved back, too: the
                    // rows restored by the rollback name the original path. It is only logged,
                    // since the remaining take-backs still have to run.
                    if (answer == QMessageBox::Abort || to.toQString() != origin.toQString() ||
                        !QFileInfo::exists(origin.toQString()))
                        qDebug() << "Could not move master file back from" << target.toQString() << "to"
                                 << origin.toQString();
                }
                master->rekey(before.filename, before.path.id);
                giveReaderPath(master, filesMoved ? to : origin);
            });
            if (!repoint(master, target, to.first))
                abort(QStringLiteral("Problem writing the moved master's file row"));
        }
    }

    void pathsAdded(bool forward)
    {
        if (r.m_pathsAdded.isEmpty())
            return;
        // The redo clears the removed marks of all nodes first and attaches them to their parents
        // afterwards.
        if (forward) {
            qDebug("KeywordCommand: Unremoving Paths");
            if (applying) {
                for (const DbID& id : qAsConst(r.m_pathsAdded)) {
                    if (!tables->metaDataTable.setRemoved(id, false)) {
                        qDebug() << "Problem unremoving:" << id;
                        qDebug("Rolling back transaction");
                        abort();
                    }
                }
            }
        }
        // Before the applying pass has cleared their marks the nodes are still removed; an asset
        // made for one then would stay behind as a failed one, so the redo fetches them only there.
        if (forward && !applying)
            return;
        for (const DbID& id : qAsConst(r.m_pathsAdded)) {
            AssetPtr<MetaDataAsset> node = fetch<MetaDataAsset>(id);
            if (node.isNull())
                continue;
            waitMetaNode(node);
            if (!applying)
                continue;
            AssetPtr<MetaDataAsset> parent = node->parentAsset();
            if (parent.isNull())
                continue;
            if (!parent->valid())
                wait(parent);
            // Comes after the parent has been waited for, so the child list recorded here is the
            // loaded one, and before either change below.
            keepNodeChild(parent, id);
            if (forward) {
                const MetaTableItem item = node->item();
                // The path joins the names of all levels with semicolons, and the child entry
                // needs just the last one: "Places;Norway;Oslo" gives "Oslo". A path without a
                // semicolon is used whole.
                const QString path = item.path.toQString();
                parent->addChild(MetaChildItem(id, BString(path.section(QLatin1Char(';'), -1)), item.type,
                                               node->versionCount()),
                                 true);
            } else {
                parent->removeChild(id, true);
            }
        }
        // The undo marks the nodes only after all of them have been detached, because the loop
        // above still has to fetch each node and its parent.
        if (!forward && applying) {
            for (const DbID& id : qAsConst(r.m_pathsAdded))
                if (!tables->metaDataTable.setRemoved(id, true))
                    abort(QStringLiteral("Problem undoing pathsAdded"));
        }
    }

    void removedMarks(AssetDB& table, const QList<DbID>& ids, bool remove)
    {
        if (!applying)
            return;
        // Serves the thumb and the settings table alike through their common base. A refused mark
        // aborts without a message, so the log shows nothing from this step.
        for (const DbID& id : ids)
            if (!(remove ? table.removeID(id) : table.unRemoveID(id)))
                abort();
    }

    void versionMeta(bool remove)
    {
        if (!applying || r.m_versionMetaRemoved.isEmpty())
            return;
        // The table gets a copy, so the record keeps its own list unchanged for the next replay.
        QList<HID> rows = r.m_versionMetaRemoved;
        if (!tables->browseTable.setDataRemoved(rows, remove, true))
            abort(QStringLiteral("Problem removing version's meta data"));
    }

    void versionsRemoved(bool forward)
    {
        // The key pairs the version with the hid of its child row; the value pairs its master with
        // its container. Both assets must be ready, since the version leaves or rejoins the lists
        // of both.
        for (auto it = r.m_versionsRemoved.constBegin(); it != r.m_versionsRemoved.constEnd(); ++it) {
            AssetPtr<ImageMasterAsset> master = fetch<ImageMasterAsset>(it.value().first);
            if (!ready(master))
                abort(QStringLiteral("Undo remove version can't get image master asset"));
            AssetPtr<ContainerAsset> container = fetch<ContainerAsset>(it.value().second);
            if (!ready(container))
                abort(QStringLiteral("Undo remove version can't get container asset"));
            if (!applying)
                continue;
            const DbID version = it.key().first;
            const HID hid = it.key().second;
            // Both marks or neither: a refused one would leave half of the removal on disk.
            const bool marked = forward ? tables->versionTable.removeID(version) && tables->containerTable.removeHID(hid)
                                        : tables->versionTable.unRemoveID(version) &&
                                              tables->containerTable.unRemoveHID(hid);
            if (!marked)
                abort(forward ? QStringLiteral("Redo remove version can't mark its rows")
                              : QStringLiteral("Undo remove version can't restore its rows"));
            ContainerChildItem item;
            item.hid = hid;
            // Unread, the entry still leaves or rejoins the container by its hid.
            (void)tables->containerTable.getItemByHid(item);
            QList<ContainerChildItem> items{item};
            // Both lists are recorded before either is changed. The marks above need no such care,
            // as the rollback restores them.
            keepChildren(container, items);
            keepVersions(master, version);
            if (forward) {
                container->removeChildrenRefs(items, true, true);
                master->removeVersion(version);
            } else {
                container->addChildrenRefs(items, true);
                master->appendVersion(version);
            }
        }
    }

    void associations(const QMap<DbID, MetaVersionList>& map, bool remove, const QString& failure,
                      bool undoing)
    {
        // `remove` says what happens to the rows, `undoing` affects only the logging. Undoing
        // added associations therefore removes, and undoing removed ones adds.
        if (map.isEmpty())
            return;
        // The rows of all nodes are written before the first node is told, so a refused write
        // means that no listener has yet heard of this step's change.
        if (applying) {
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                MetaVersionList copy = it.value();
                if (!tables->browseTable.setVersionsRemoved(copy, remove, true)) {
                    if (!undoing)
                        qDebug("Rolling back transaction");
                    abort(failure);
                }
            }
        }
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            AssetPtr<MetaDataAsset> node = fetch<MetaDataAsset>(it.key());
            if (node.isNull()) {
                if (undoing && remove)
                    qDebug("MDA is null during undo");
                continue;
            }
            waitMetaNode(node);
            // The checking pass ends here for each node, having waited for it and its ancestors. A
            // node that is still not valid gets no notice, although its rows have been written.
            if (!applying || !node->valid())
                continue;
            const MetaVersionList list = it.value();
            const bool told = remove ? node->notifyVersionsRemoved(list) : node->notifyVersionsAdded(list);
            // Told, the listeners hear the opposite when the replay fails; their answer then
            // changes nothing more.
            onFailure([node, list, remove] {
                (void)(remove ? node->notifyVersionsAdded(list) : node->notifyVersionsRemoved(list));
            });
            // A node that answers false ends the telling of the nodes after it. The rows are not
            // affected; they were all written above.
            if (!told)
                break;
        }
    }

    void mastersRemoved(bool remove)
    {
        if (!applying)
            return;
        for (const DbID& id : qAsConst(r.m_mastersRemoved)) {
            // The second table is not touched when the first refuses. That half-done state lasts
            // only until the abort below has the transaction rolled back.
            const bool ok = remove ? tables->masterTable.removeID(id) && tables->masterFileTable.removeID(id)
                                   : tables->masterTable.unRemoveID(id) && tables->masterFileTable.unRemoveID(id);
            if (!ok)
                abort(remove ? QStringLiteral("Problems redoing remove master")
                             : QStringLiteral("Problems undoing remove master"));
        }
    }

    void stacksToggled(bool forward)
    {
        if (r.m_stacksToggled.isEmpty())
            return;
        const QString way = forward ? QStringLiteral("redoing") : QStringLiteral("undoing");
        qDebug().noquote() << way + QStringLiteral(" toggled stacks");
        // Toggling is its own inverse, so both directions do the same work and differ only in the
        // log text. An id listed twice would be toggled twice and end where it began.
        for (const DbID& id : qAsConst(r.m_stacksToggled)) {
            AssetPtr<ContainerAsset> stack = fetch<ContainerAsset>(id);
            wait(stack);
            if (stack.isNull() || !stack->valid())
                abort(QStringLiteral("Stack asset not valid %1 toggled stacks").arg(way));
            if (!applying)
                continue;
            // The present state decides the new one: a closed stack is opened, and the take-back
            // closes it again. The lock is held only for this read and is released before setOpen
            // is called.
            bool open;
            {
                QMutexLocker lock(stack->dataLock());
                open = stack->item.open;
            }
            // The state changes in memory before its write, which may then be refused.
            onFailure([stack, id, open] {
                (void)stack->setOpen(open, true, false); // memory only: cannot fail
                stack->sendAssetChanged();
                SnooperHub::postStackStateChanged(id, open);
            });
            if (!stack->setOpen(!open, true, true))
                abort();
            stack->sendAssetChanged();
            SnooperHub::postStackStateChanged(id, !open);
        }
    }

    void masterFileRows(bool after)
    {
        // An entry whose master or folder cannot be had is skipped as a whole, so its row is not
        // written either. The value holds the row before the change first and the row after it
        // second.
        for (auto it = r.m_masterFileRows.constBegin(); it != r.m_masterFileRows.constEnd(); ++it) {
            AssetPtr<ImageMasterAsset> master = fetch<ImageMasterAsset>(it.key());
            if (master.isNull())
                continue;
            wait(master);
            AssetPtr<PathAsset> folder = master->pathAsset();
            if (folder.isNull())
                continue;
            wait(folder);
            if (!applying)
                continue;
            MasterFileTableItem row = after ? it.value().second : it.value().first;
            keepKey(master);
            QMutexLocker lock(master->dataLock());
            if (!tables->masterFileTable.updateItem(row))
                abort(QStringLiteral("Problem writing master file row"));
            // Key and reader change only after the row has been accepted. The reader's path is
            // asked for after the rekey, so that it is not the one keepKey has just saved.
            master->rekey(row.filename, folder->dbId());
            giveReaderPath(master, master->filePathName());
        }
    }

    void associationsMoved(bool forward)
    {
        if (!applying)
            return;
        for (auto it = r.m_associationsMoved.constBegin(); it != r.m_associationsMoved.constEnd(); ++it) {
            BrowseTableItem row;
            row.hid = it.key();
            // moveItem reads the row again and refuses one that is not there.
            (void)tables->browseTable.getChildItem(row);
            // Each value holds two places, the one before the change and the one after it. This
            // step works on the rows alone: it fetches no assets, so the checking pass has nothing
            // to do here.
            const auto& place = forward ? it.value().second : it.value().first;
            if (!tables->browseTable.moveItem(row, place.first, place.second, true))
                abort(QStringLiteral("Problems redoing m_associationsMoved"));
        }
    }

    void versionRows(bool after)
    {
        for (auto it = r.m_versionRows.constBegin(); it != r.m_versionRows.constEnd(); ++it) {
            AssetPtr<VersionAsset> version = fetch<VersionAsset>(it.key());
            if (version.isNull())
                continue;
            wait(version);
            if (!applying)
                continue;
            VersionTableItem row = after ? it.value().second : it.value().first;
            if (!tables->versionTable.updateItem(row))
                abort(QStringLiteral("Problem writing version row"));
            // The take-back uses the row the asset holds now, not the one in the record, so memory
            // returns to exactly what it was. As the table is written first, a refused row leaves
            // the asset untouched.
            const VersionTableItem was = version->row();
            onFailure([version, was] {
                version->setRow(was);
                version->sendAssetChanged();
            });
            version->setRow(row);
            version->sendAssetChanged();
        }
    }

    void xmpMasters(bool always)
    {
        if (!applying || r.m_xmpMasters.isEmpty())
            return;
        const bool temporary = r.m_db == DbManager::s_tmpDb;
        // A redo always queues. An undo queues for the temporary catalogue, when there are no
        // globals, or when the setting allows it; the null test must stand before the setting is
        // read. The writer is woken by replay() only after the commit.
        if (always || temporary || !globals || globals->DoAllowCatalogXMPCreation)
            CommandServices::queueXmpMasters(r.m_xmpMasters, temporary);
    }

    void redoSteps()
    {
        childRows(true);
        // While m_firstRedo is set, only the steps outside this block run: the child rows before
        // it, and the master file rows, moved associations, version rows and XMP queue after it.
        // The order inside counts: added containers return before rows move, and containers are
        // removed only after the moves.
        if (!r.m_firstRedo) {
            childrenAdded(true);
            containersAdded(true);
            moveChildren(r.m_childrenMoved, true, QStringLiteral("Redo Copy/Move can't get O parent container/c"),
                         QStringLiteral("Redo Copy/Move can't get t parent container/c"), true);
            const QString parents = QStringLiteral("Redo Copy/Move can't get restore parent container");
            moveChildren(r.m_restoreParents, true, parents, parents, true);
            containersRemoved(true);
            mastersMoved(true);
            pathsAdded(true);
            removedMarks(tables->thumbTable, r.m_thumbsRemoved, true);
            removedMarks(tables->newSettingsTable, r.m_settingsRemoved, true);
            versionMeta(true);
            versionsRemoved(true);
            if (!r.m_associationsAdded.isEmpty())
                qDebug("Redoing associations added");
            associations(r.m_associationsAdded, false, QString(), false);
            if (!r.m_associationsRemoved.isEmpty())
                qDebug("redoing associations removed");
            associations(r.m_associationsRemoved, true, QString(), false);
            mastersRemoved(true);
            stacksToggled(true);
        }
        masterFileRows(true);
        associationsMoved(true);
        versionRows(true);
        xmpMasters(true);
    }

    void undoSteps()
    {
        // The undo runs its whole list whatever m_firstRedo says. It is not the exact mirror of
        // redoSteps: removed containers come back before the rows of m_restoreParents move, and
        // removed masters get their marks cleared before their versions do.
        childRows(false);
        childrenAdded(false);
        containersRemoved(false);
        const QString parents = QStringLiteral("Undo Copy/Move can't get restore parent container");
        moveChildren(r.m_restoreParents, false, parents, parents, false);
        containersAdded(false);
        moveChildren(r.m_childrenMoved, false, QStringLiteral("Undo Copy/Move can't get O parent container/c"),
                     QStringLiteral("Undo Copy/Move can't get t parent container/c"), false);
        mastersMoved(false);
        mastersRemoved(false);
        masterFileRows(false);
        versionsRemoved(false);
        removedMarks(tables->thumbTable, r.m_thumbsRemoved, false);
        removedMarks(tables->newSettingsTable, r.m_settingsRemoved, false);
        versionMeta(false);
        associations(r.m_associationsAdded, true, QStringLiteral("Problem undoing associationsAdded"), true);
        associationsMoved(false);
        pathsAdded(false);
        associations(r.m_associationsRemoved, false, QString(), true);
        versionRows(false);
        stacksToggled(false);
        xmpMasters(false);
    }

    // A reference, so the record must outlive the pass. The steps read it and hand out copies of
    // its lists and rows where a call might change them.
    BUndoData& r;
    const bool applying;
    AssetManager* tables;
    // One user for all the waits of this pass; it goes with the Replay object.
    AutoUser user;

private:
    // Stays empty in the checking pass. After a successful replay it is dropped without being run.
    QList<std::function<void()>> m_takeBack;
};

// Whether the record holds an entry that a replay would make or take back.
bool holdsChanges(const BUndoData& r)
{
    // Names each list that a step works on. A list added to the record must be added here as well,
    // or a replay on a closed catalogue would report success with that change undone by nobody.
    return !r.m_containersAdded.isEmpty() || !r.m_childrenAdded.isEmpty() || !r.m_childrenMoved.isEmpty()
        || !r.m_restoreParents.isEmpty() || !r.m_mastersMoved.isEmpty() || !r.m_stacksToggled.isEmpty()
        || !r.m_containersRemoved.isEmpty() || !r.m_versionsRemoved.isEmpty() || !r.m_mastersRemoved.isEmpty()
        || !r.m_settingsRemoved.isEmpty() || !r.m_thumbsRemoved.isEmpty() || !r.m_pathsAdded.isEmpty()
        || !r.m_associationsAdded.isEmpty() || !r.m_associationsRemoved.isEmpty()
        || !r.m_associationsMoved.isEmpty() || !r.m_versionMetaRemoved.isEmpty() || !r.m_versionRows.isEmpty()
        || !r.m_masterFileRows.isEmpty() || !r.m_childRows.isEmpty() || !r.m_xmpMasters.isEmpty();
}

} // namespace

BUndoData::BUndoData() = default;

// Assigning a fresh record resets every member to its default, the catalogue index and the
// first-redo flag included, so members added later need no line here.
void BUndoData::clear()
{
    *this = BUndoData();
}

bool BUndoData::redo()
{
    return replay(true);
}

bool BUndoData::undo()
{
    return replay(false);
}

bool BUndoData::replay(bool forward)
{
    // A record left at a catalogue that has no connection (index 0, the empty record) cannot be
    // opened on: asking for it would close the program as a disk failure.
    DbManager* manager = DbManager::instance();
    if (!manager || !manager->connection(m_db)) {
        // With the catalogue closed, a record that holds entries fails, while an empty one
        // succeeds because there is nothing to replay. An empty redo still ends the first-redo
        // state, as a normal successful redo does.
        if (holdsChanges(*this)) {
            qDebug("Catalogue change replay failed: catalogue %llu is not open", m_db);
            return false;
        }
        if (forward)
            m_firstRedo = false;
        return true;
    }
    // Both live outside the try block because the failure path needs them: the query for its
    // connection, on which the rollback is made, and the applying pass for its list of take-backs.
    std::unique_ptr<BSqlQuery> query;
    std::unique_ptr<Replay> applying;
    bool begun = false;
    bool ok = false;
    try {
        {
            // The inner block ends the checking pass, with its assets' user, before the
            // transaction begins. An abort in here leaves `begun` false and `applying` null, so
            // there is nothing to roll back or take back.
            Replay check(*this, false);
            forward ? check.redoSteps() : check.undoSteps();
        }
        query.reset(new BSqlQuery(m_db, true));
        if (!query->connection().transaction(false))
            throw Abort{QStringLiteral("Catalogue change replay could not begin its transaction")};
        begun = true;
        // Stored before its steps run, so that the take-backs registered so far can still be
        // reached when a step throws halfway.
        applying.reset(new Replay(*this, true));
        forward ? applying->redoSteps() : applying->undoSteps();
        // A refused commit (an inner level rolled back, a write that failed, a damaged file) has
        // ended the transaction with nothing of it kept.
        begun = false;
        if (!query->connection().commit())
            throw Abort{QStringLiteral("Catalogue change replay: the commit was refused")};
        ok = true;
    } catch (const Abort& failure) {
        // An abort without a message passes silently; the caller learns of it only from the false
        // result.
        if (!failure.message.isEmpty())
            QMessageLogger().debug().noquote() << failure.message;
        if (failure.endsFirstRedo)
            m_firstRedo = false;
    } catch (...) {
        // Any other exception counts as a failure as well and goes through the same rollback and
        // take-backs instead of reaching the caller.
        qDebug("Catalogue change replay failed");
    }
    if (!ok) {
        // False also after a refused commit, where no transaction is left to roll back. The
        // take-backs below run in that case all the same, because the applying pass had finished
        // its changes.
        if (begun) {
            try {
                // Nothing more can be done about a rollback that fails: the result is false anyway.
                (void)query->connection().rollback();
            } catch (...) {
            }
        }
        // The order is rollback, release of the query, then take-backs: these put memory and files
        // back to match rows that have already returned to their old state.
        query.reset();
        if (applying)
            applying->takeBack();
        return false;
    }
    query.reset();
    // Waking waits until the commit has held, so a failed replay never wakes the writer. The test
    // looks at the list alone: an undo that queued nothing because of the setting wakes it too.
    if (!m_xmpMasters.isEmpty())
        CommandServices::wakeXmpWriter();
    // Only a redo ends the first-redo state. From the next redo on, redoSteps runs its full list;
    // an undo leaves the flag as it is.
    if (forward)
        m_firstRedo = false;
    return true;
}
