/*
 * Groups selected rows into a stack, or moves them out of their stacks into the parent folder. The
 * work is done in the constructors: records are checked, rows moved one by one, and stacks left
 * with fewer than two members dissolved in a second pass. Changes are noted in m_undo once they
 * have succeeded, so undo, later redos and the roll back of a failed constructor use the same
 * notes. Helpers report failure by throwing Failed, which the constructors turn into a thrown
 * integer 1.
 */
#include "Commands/StackCommand.h"

#include "Asset/AssetManager.h"
#include "Asset/ContainerAsset.h"
#include "Catalogue/ContainerInfoTable.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/VersionAsset.h"

#include <QDebug>

namespace {

// Carries no data: the message is logged before the throw, and both constructors catch it to run
// rollBack().
struct Failed {
};

// Null when the id has no asset, when waiting for it fails or when the asset is not valid, so
// callers need a single null test.
template <class T> AssetPtr<T> live(const DbID& id)
{
    AssetPtr<T> a(AssetManager::instance()->getAsset(id, "", false));
    if (a.isNull())
        return a;
    AutoUser user;
    if (a->waitBlock(user) != 0 || !a->valid())
        return AssetPtr<T>();
    return a;
}

void fail(const QString& message)
{
    // An empty message gives a silent failure, which check() uses for a record without hid or id.
    if (!message.isEmpty())
        qDebug().noquote() << message;
    throw Failed();
}

// A container without a path id counts as a stack; one with a path id is treated as a folder.
bool isStack(const AssetPtr<ContainerAsset>& c)
{
    QMutexLocker lock(c->dataLock());
    return c->item.pathID.isNull();
}

int memberCount(const AssetPtr<ContainerAsset>& c)
{
    QMutexLocker lock(c->dataLock());
    return c->item.childItemMap().size();
}

// The checks every selected record passes: the row and its container, loaded and valid.
struct Checked {
    ContainerChildItem row;
    AssetPtr<ContainerAsset> container;
};

Checked check(const SelectionRecord& r, const QString& who, const QString& whoHid)
{
    if (r.hid.isNull() || r.id.isNull())
        fail(QString());
    AssetPtr<VersionAsset> version = live<VersionAsset>(r.id);
    if (version.isNull() || version->imageMaster().isNull())
        fail(who + QStringLiteral("failed to get version"));
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    AutoUser user;
    if (master->waitBlock(user) != 0 || !master->valid())
        fail(who + QStringLiteral("failed to get version"));
    Checked c;
    c.row.hid = r.hid;
    // Looked up by hid, so row.id names the container that holds the row according to the table,
    // not according to the selection.
    if (!AssetManager::instance()->containerTable.getItemByHid(c.row) || c.row.id.isNull())
        fail(whoHid + QStringLiteral(" failed to get hid info"));
    c.container = live<ContainerAsset>(c.row.id);
    if (c.container.isNull())
        fail(who + QStringLiteral("failed to get parent container"));
    return c;
}

// Moves a row from one container to another: out of the first in memory, rewritten into the
// second under its own hid.
bool moveRow(ContainerChildItem row, const AssetPtr<ContainerAsset>& from, const AssetPtr<ContainerAsset>& to)
{
    QList<ContainerChildItem> items{row};
    from->removeChildrenRefs(items, true, true);
    // The row's id names its container, so it changes between the two calls: the removal sees the
    // old one, the addition the new one.
    items.first().id = to->dbId();
    return to->addChildren(items, false, true);
}

AssetPtr<ContainerAsset> parentOf(const AssetPtr<ContainerAsset>& stack)
{
    DbID parent;
    {
        // The lock covers just the copy of the id; the wait for the parent comes after its
        // release.
        QMutexLocker lock(stack->dataLock());
        parent = stack->item.parentID;
    }
    return live<ContainerAsset>(parent);
}

// Takes out a stack left with fewer than two members: a last member goes to the folder, and
// the stack's row and record are marked removed.
void dissolve(BUndoData& undo, const AssetPtr<ContainerAsset>& stack, bool keepOrder, const QString& hidMessage)
{
    AssetPtr<ContainerAsset> parent = parentOf(stack);
    if (parent.isNull())
        fail(QStringLiteral("Stack without a parent container"));
    QList<HID> children;
    {
        QMutexLocker lock(stack->dataLock());
        children = stack->item.children();
    }
    // A stack emptied completely has no member to move and goes straight to the removal of its own
    // row.
    if (children.size() == 1) {
        ContainerChildItem child;
        child.hid = children.first();
        if (!AssetManager::instance()->containerTable.getItemByHid(child))
            fail(hidMessage);
        // Unstacking clears the order of the last member, stacking keeps it.
        if (!keepOrder)
            child.userOrder = 0;
        if (!moveRow(child, stack, parent))
            fail(QStringLiteral("Stack failed to move the last member"));
        undo.m_restoreParents.insert(child.hid, qMakePair(stack->dbId(), parent->dbId()));
    }
    ContainerChildItem own;
    {
        QMutexLocker lock(parent->dataLock());
        for (const ContainerChildItem& c : parent->item.childItemMap())
            if (c.childID == stack->dbId())
                own = c;
    }
    if (own.hid.isNull())
        fail(QStringLiteral("Stack has no row in its parent"));
    AssetManager* tables = AssetManager::instance();
    // Both table removals come before the stack's row leaves the parent's list in memory, so a
    // failure here leaves that row listed.
    if (!tables->containerTable.removeHID(own.hid) || !tables->containerInfoTable.removeID(stack->dbId()))
        fail(QStringLiteral("Stack failed to remove the stack"));
    QList<ContainerChildItem> items{own};
    parent->removeChildrenRefs(items, true, true);
    undo.m_containersRemoved.insert(own.childID, qMakePair(parent->dbId(), own.hid));
}

// A failed constructor takes back what it recorded, then reports the failure as the integer 1.
[[noreturn]] void rollBack(BUndoData& undo)
{
    undo.m_firstRedo = false;
    // undo() is skipped when no change was noted, since there is nothing to take back.
    if ((!undo.m_restoreParents.isEmpty() || !undo.m_containersAdded.isEmpty() || !undo.m_containersRemoved.isEmpty()) &&
        !undo.undo())
        qDebug("The failed stack change could not take back all it did");
    throw 1;
}

} // namespace

UnStackCommand::UnStackCommand(const SelectionList& items) : SelectionCommand(items)
{
    const QList<SelectionRecord> records = items.selectedRecords();
    if (!records.isEmpty())
        m_undo.m_db = records.first().hid.db;
    try {
        QMap<DbID, AssetPtr<ContainerAsset>> toDissolve;
        for (const SelectionRecord& r : records) {
            Checked c = check(r, QStringLiteral("Unstack Command"), QStringLiteral("Unstack"));
            // Rows that lie directly in a folder are ignored.
            if (!isStack(c.container))
                continue;
            AssetPtr<ContainerAsset> parent = parentOf(c.container);
            if (parent.isNull())
                fail(QStringLiteral("Unstack Commandfailed to get parent container"));
            c.row.userOrder = 0;
            if (!moveRow(c.row, c.container, parent))
                fail(QStringLiteral("Unstack failed to move a row"));
            m_undo.m_restoreParents.insert(c.row.hid, qMakePair(c.container->dbId(), parent->dbId()));
            // Noted now and dissolved later, because further records may belong to the same stack.
            // With two of three members selected, one is left and the second pass moves it to the
            // folder. With all three selected the count goes 2, 1, 0 and the map still holds one
            // entry.
            if (memberCount(c.container) < 2)
                toDissolve.insert(c.container->dbId(), c.container);
        }
        for (const AssetPtr<ContainerAsset>& stack : qAsConst(toDissolve))
            dissolve(m_undo, stack, false, QStringLiteral("Unstack failed to get hid info in pass 2"));
    } catch (const Failed&) {
        // A constructor that throws gets no destructor call for its object, so the moves already
        // made are taken back here.
        rollBack(m_undo);
    }
}

UnStackCommand::~UnStackCommand() = default;

// The first call just clears the flags, as the constructor has already done the work; later calls
// go through m_undo.
bool UnStackCommand::redo()
{
    if (!m_doneInConstructor && !m_undo.redo())
        return false;
    m_undo.m_firstRedo = false;
    m_doneInConstructor = false;
    return true;
}

bool UnStackCommand::undo() { return m_undo.undo(); }

StackCommand::StackCommand(const SelectionList& items) : SelectionCommand(items)
{
    const QList<SelectionRecord> records = items.selectedRecords();
    // No row has moved yet, so this exception needs no roll back.
    if (records.size() < 2)
        throw 1;
    try {
        QList<QPair<HID, AssetPtr<ContainerAsset>>> rows;
        AssetPtr<ContainerAsset> target;
        AssetPtr<ContainerAsset> folder;
        bool newStackNeeded = false;
        bool folderRecordSeen = false;
        for (const SelectionRecord& r : records) {
            Checked c = check(r, QStringLiteral("Stack Command "), QStringLiteral("Stack"));
            rows.append(qMakePair(c.row.hid, c.container));
            // Picks the target. A stack member followed by a folder row adds to that stack;
            // members of two different stacks, or a folder row that comes first, ask for a new
            // one. The order of the records therefore matters.
            if (isStack(c.container)) {
                if (target.isNull() && !newStackNeeded)
                    target = c.container;
                else if (!target.isNull() && target->dbId() != c.container->dbId()) {
                    newStackNeeded = true;
                    target = AssetPtr<ContainerAsset>();
                }
                if (folder.isNull())
                    folder = parentOf(c.container);
            } else if (folder.isNull()) {
                folder = c.container;
                newStackNeeded = true;
                folderRecordSeen = true;
            } else {
                folderRecordSeen = true;
            }
        }
        // Members of a single stack with no folder row also get a new stack: selecting two out of
        // five splits them off.
        if (newStackNeeded || !folderRecordSeen || target.isNull()) {
            if (folder.isNull())
                fail(QStringLiteral("No Folder to make stack in stack command"));
            AssetManager* tables = AssetManager::instance();
            ContainerItem info;
            info.open = true;
            info.parentID = folder->dbId();
            if (!tables->containerInfoTable.addItem(info, IDTable::IDType(4), folder->dbId().db))
                fail(QStringLiteral("New\tstack Command failed to add new  cotainer"));
            ContainerChildItem row;
            row.childID = info.id;
            row.id = folder->dbId();
            row.type = 4;
            row.isStack = true;
            QList<ContainerChildItem> added{row};
            if (!folder->addChildren(added, false, true)) {
                // A ContainerInfo row that stays has no place in any folder: nothing lists it.
                (void)tables->containerInfoTable.removeID(info.id);
                fail(QStringLiteral("New\tstack Command failed to add new  cotainer"));
            }
            // Noted before the new stack is fetched, so that rollBack() sees it when a later step
            // fails.
            m_undo.m_containersAdded.insert(info.id, qMakePair(folder->dbId(), added.first().hid));
            target = live<ContainerAsset>(info.id);
            if (target.isNull())
                fail(QStringLiteral("Stack Command failed to get the new stack"));
        }
        m_undo.m_db = folder.isNull() ? target->dbId().db : folder->dbId().db;
        QMap<DbID, AssetPtr<ContainerAsset>> emptied;
        for (const auto& entry : qAsConst(rows)) {
            if (entry.second->dbId() == target->dbId())
                continue;
            ContainerChildItem row;
            row.hid = entry.first;
            // Just the hid was kept, so the row is read again before it moves.
            if (!AssetManager::instance()->containerTable.getItemByHid(row))
                fail(QStringLiteral("Stack failed to get hid info"));
            if (!moveRow(row, entry.second, target))
                fail(QStringLiteral("Stack failed to move a row"));
            m_undo.m_restoreParents.insert(row.hid, qMakePair(entry.second->dbId(), target->dbId()));
            if (memberCount(entry.second) < 2)
                emptied.insert(entry.second->dbId(), entry.second);
        }
        // A folder that drops below two rows lands in this map as well; the isStack() test keeps
        // it from being dissolved.
        for (const AssetPtr<ContainerAsset>& c : qAsConst(emptied))
            if (isStack(c))
                dissolve(m_undo, c, true, QStringLiteral("Stack failed to get hid info in pass 2"));
    } catch (const Failed&) {
        rollBack(m_undo);
    }
}

StackCommand::~StackCommand() = default;

// Works as in UnStackCommand: the constructor's work counts as the first redo.
bool StackCommand::redo()
{
    if (!m_doneInConstructor && !m_undo.redo())
        return false;
    m_undo.m_firstRedo = false;
    m_doneInConstructor = false;
    return true;
}

bool StackCommand::undo() { return m_undo.undo(); }
