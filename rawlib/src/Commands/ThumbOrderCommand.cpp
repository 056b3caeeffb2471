/*
 * Moves dragged rows into the target container, dissolves the stacks this nearly empties and works
 * out new user order numbers, noting each step in one change record. The constructor makes three
 * passes: it checks and sorts the dragged rows without changing them, then moves them source by
 * source, then computes the numbers. The moves come first because dissolving a stack edits the
 * display order that the numbering walks. A Failed or BError raised on the way ends in a catch
 * block that plays the record backwards and throws 1. Undo and redo replay the same record, then
 * announce the sort and the order change.
 */
#include "Commands/ThumbOrderCommand.h"

#include "Asset/AssetManager.h"
#include "Utilities/BError.h"
#include "Asset/ContainerAsset.h"
#include "Commands/CommandViewServices.h"
#include "Globals/Globals.h"
#include "Browser/SelectionList.h"
#include "Browser/SnooperHub.h"

#include <QDebug>
#include <QMap>

namespace {

// Carries a string literal from a helper or lambda to the constructor's own catch block. It never
// leaves the constructor, whose caller sees the integer 1.
struct Failed {
    const char* message;
};

[[noreturn]] void fail(const char* message) { throw Failed{message}; }

ContainerTable& rows() { return AssetManager::instance()->containerTable; }

// The result can be null, so callers test it before use.
AssetPtr<ContainerAsset> fetch(const DbID& id) { return AssetPtr<ContainerAsset>(AssetManager::instance()->getAsset(id, "", false)); }

// A valid pathID marks a folder; a container without one is handled as a stack. The function takes
// the data lock itself, so it is called with that lock released.
bool isFolder(const AssetPtr<ContainerAsset>& c)
{
    QMutexLocker lock(c->dataLock());
    return c->item.pathID.isValid();
}

} // namespace

ThumbOrderCommand::ThumbOrderCommand(DbID target, QList<HID> order, int insertAt, int sort,
                                     const SelectionList& dragged, bool renumber)
    : m_sortBefore(sort), m_sortAfter(sort), m_target(target)
{
    m_undo.m_db = target.db;
    AutoUser user;
    try {
        AssetPtr<ContainerAsset> destination = fetch(target);
        if (destination.isNull())
            fail("ThumbOrderCommand failed to get target container");
        destination->waitBlock(user);
        if (!destination->valid())
            fail("ThumbOrderCommand failed to validate target container");
        // The sort changes only when a folder is renumbered under another sort. Otherwise both
        // sort values stay equal and showSort does nothing.
        if (renumber && sort != kCustomSort && isFolder(destination))
            m_sortAfter = kCustomSort;

        // The dragged rows: those to move, by source, and those that take the dropped numbers.
        QList<HID> inserted;
        QMap<DbID, QList<ContainerChildItem>> moves;
        QMap<DbID, AssetPtr<ContainerAsset>> sources;
        QMap<DbID, AssetPtr<ContainerAsset>> stackParents;
        // The rows are all checked before the first move, so a failure in this loop leaves nothing
        // to take back.
        for (const SelectionRecord& record : dragged.selectedRecords()) {
            ContainerChildItem row;
            row.hid = record.hid;
            // The lookup fills in row.id, the container that holds the row. The hid is set again
            // afterwards so that the row is sure to carry the one asked for.
            if (!rows().getItemByHid(row) || !row.id.isValid())
                fail("ThumbOrderCommand failed to get container child by hid");
            row.hid = record.hid;
            // Already in the target: the row needs a new number but no move.
            if (row.id == target) {
                inserted.append(row.hid);
                continue;
            }
            // Cached by id, so several rows from one source fetch it and wait for it once.
            AssetPtr<ContainerAsset> source = sources.value(row.id);
            if (source.isNull()) {
                source = fetch(row.id);
                if (source.isNull() || source->waitBlock(user) != 0 || !source->valid())
                    fail("ThumbOrderCommand failed to get parent container");
                sources.insert(row.id, source);
            }
            if (isFolder(source)) {
                moves[row.id].append(row);
                inserted.append(row.hid);
                continue;
            }
            AssetPtr<ContainerAsset> stackParent;
            bool open;
            HID stackHid;
            {
                // Copied under the lock, which is released before the wait on the parent.
                QMutexLocker lock(source->dataLock());
                stackParent = source->parent;
                open = source->item.open;
                stackHid = source->item.hid;
            }
            if (stackParent.isNull() || stackParent->waitBlock(user) != 0 || !stackParent->valid())
                fail("ThumbOrderCommand failed to get stack's parent");
            stackParents.insert(row.id, stackParent);
            if (open)
                moves[row.id].append(row);
            else if (!inserted.contains(stackHid))
                inserted.append(stackHid); // a closed stack moves as a whole: its own row is numbered
        }

        // Moves, one source at a time in id order; a stack left with one image or none goes.
        for (auto it = moves.begin(); it != moves.end(); ++it) {
            const DbID sourceId = it.key();
            QList<ContainerChildItem> moving = it.value();
            // The copies are pointed at the target before addChildren gets them; the source id
            // survives as the map key, for the record below.
            for (ContainerChildItem& row : moving)
                row.id = target;
            if (!destination->addChildren(moving, true, true))
                fail("ThumbOrderCommand failed to move rows into the target container");
            // Recorded once the add has succeeded and before the source drops its references, so
            // that a failure from here on can still be taken back.
            for (const ContainerChildItem& row : qAsConst(moving))
                m_undo.m_restoreParents.insert(row.hid, qMakePair(sourceId, target));
            AssetPtr<ContainerAsset> source = fetch(sourceId);
            if (source.isNull())
                fail("problem removing child refs from parent container");
            source->removeChildrenRefs(moving, true, true);
            if (isFolder(source))
                continue;
            AssetPtr<ContainerAsset> parent = stackParents.value(sourceId);
            QList<ContainerChildItem> left;
            HID stackHid;
            {
                QMutexLocker lock(source->dataLock());
                left = source->item.childItemMap().values();
                stackHid = source->item.hid;
            }
            // Example: stack S holds A and B, and the order is X, S, Y. Dragging A out leaves B,
            // so the order becomes X, B, Y, B moves to the stack's parent, and clearing the list
            // lets the next block dissolve S.
            if (left.size() == 1) {
                // The last image takes the stack's place.
                ContainerChildItem last = left.first();
                const int at = order.indexOf(stackHid);
                if (at >= 0)
                    order[at] = last.hid;
                QList<ContainerChildItem> one{last};
                source->removeChildrenRefs(one, true, true);
                one.first().id = parent->dbId();
                if (!parent->addChildren(one, true, true))
                    fail("ThumbOrderCommand failed to move the stack's last image");
                m_undo.m_restoreParents.insert(last.hid, qMakePair(sourceId, parent->dbId()));
                left.clear();
            }
            if (left.isEmpty()) {
                ContainerChildItem stackRow;
                bool found = false;
                {
                    QMutexLocker lock(parent->dataLock());
                    auto row = parent->item.childItemMap().constFind(stackHid);
                    if (row != parent->item.childItemMap().constEnd()) {
                        stackRow = row.value();
                        found = true;
                    }
                }
                if (found) {
                    stackRow.isStack = true;
                    // Recorded first: a refusal takes back whichever of the two rows went.
                    m_undo.m_containersRemoved.insert(sourceId, qMakePair(parent->dbId(), stackRow.hid));
                    if (!rows().removeHID(stackRow.hid) ||
                        !AssetManager::instance()->containerInfoTable.removeID(sourceId))
                        fail("ThumbOrderCommand failed to remove an emptied stack");
                    QList<ContainerChildItem> one{stackRow};
                    parent->removeChildrenRefs(one, true, true);
                }
                order.removeAll(stackHid);
            }
        }

        if (renumber) {
            m_userOrder = true;
            // Maps each hid to its row before and after. The numbers are only recorded here, not
            // written to the table.
            QMap<HID, QPair<ContainerChildItem, ContainerChildItem>> changed;
            auto number = [&](const HID& hid, quint32 userOrder) {
                auto known = changed.find(hid);
                // A row numbered a second time keeps its first snapshot as the "before" side; only
                // the new number is replaced.
                if (known != changed.end()) {
                    known.value().second.userOrder = userOrder;
                    return;
                }
                ContainerChildItem row;
                row.hid = hid;
                // The table answers true for a missing row too; a missing row leaves no container.
                if (!rows().getItemByHid(row) || !row.id.isValid())
                    fail("ThumbOrderCommand failed to get container child by hid");
                row.hid = hid;
                ContainerChildItem after = row;
                after.userOrder = userOrder;
                changed.insert(hid, qMakePair(row, after));
            };
            auto numberInserted = [&]() {
                for (int k = 0; k < inserted.size(); ++k)
                    number(inserted.at(k), quint32(insertAt + k));
            };
            // Example: with order A, B, C, D and A dropped at 2, A first gets 0 and B gets 1. At
            // 2, A is renumbered to 2, then C gets 3 and D gets 4, which sorts as B, A, C, D.
            int n = 0;
            for (const HID& hid : qAsConst(order)) {
                if (n == insertAt && !inserted.isEmpty()) {
                    numberInserted();
                    n = insertAt + inserted.size();
                }
                // A dropped row met again keeps its dropped number; its old place leaves a gap.
                if (!changed.contains(hid))
                    number(hid, quint32(n));
                ++n;
            }
            // A drop behind the last item is not met inside the loop: with three items and
            // insertAt 3, n reaches 3 only as the loop ends.
            if (n == insertAt && !inserted.isEmpty())
                numberInserted();
            for (auto it = changed.constBegin(); it != changed.constEnd(); ++it)
                m_undo.m_childRows.append(it.value());
        }
    } catch (const Failed& failure) {
        // No destructor runs for an object whose constructor throws, so the reversal has to happen
        // here. The new numbers are cleared first because they were never written.
        qDebug("%s", failure.message);
        // What was moved and dissolved goes back; nothing of it reaches the stack.
        m_undo.m_childRows.clear();
        if (!m_undo.m_restoreParents.isEmpty() || !m_undo.m_containersRemoved.isEmpty())
            if (!m_undo.undo())
                qDebug("ThumbOrderCommand could not take back its moves");
        throw 1;
    } catch (const BError&) {
        qDebug("ThumbOrderCommand: catalogue failure");
        m_undo.m_childRows.clear();
        if ((!m_undo.m_restoreParents.isEmpty() || !m_undo.m_containersRemoved.isEmpty()) && !m_undo.undo())
            qDebug("ThumbOrderCommand could not take back its moves");
        throw 1;
    }
}

void ThumbOrderCommand::showSort(int sort)
{
    if (m_sortBefore == m_sortAfter)
        return;
    CommandViewServices::showThumbSort(sort);
}

bool ThumbOrderCommand::redo()
{
    // The view and the listeners are told only after the record has replayed, so a failed replay
    // leaves the displayed sort alone.
    const bool ok = m_undo.redo();
    if (!ok)
        return false;
    showSort(m_sortAfter);
    if (m_userOrder)
        SnooperHub::postContainerUserOrderChanged(m_target);
    return true;
}

bool ThumbOrderCommand::undo()
{
    const bool ok = m_undo.undo();
    if (!ok)
        return false;
    showSort(m_sortBefore);
    if (m_userOrder)
        SnooperHub::postContainerUserOrderChanged(m_target);
    return true;
}
