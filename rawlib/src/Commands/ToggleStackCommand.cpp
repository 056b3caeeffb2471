/*
 * Flips the open state of the stacks that hold the selected items, one catalogue after another.
 * For each catalogue the constructor collects the stacks, adjusts the working selection, writes
 * the new states in a transaction, and only after the commit changes the live objects and tells
 * listeners. A committed catalogue can't be rolled back when a later one fails, so the stacks
 * already flipped are remembered and flipped back by hand. Undo and redo replay the records per
 * catalogue first and touch the selection only if that succeeds.
 */
#include "Commands/ToggleStackCommand.h"

#include "Asset/AssetManager.h"
#include "DbManager/Database.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "Browser/SnooperHub.h"

#include <QDebug>
#include <QSet>

namespace {

// Gives null both for a missing asset and for one that fails to load or validate, so callers need
// a single test.
AssetPtr<ContainerAsset> liveContainer(const DbID& id)
{
    AssetPtr<ContainerAsset> c(AssetManager::instance()->getAsset(id, "", false));
    if (c.isNull())
        return c;
    AutoUser user;
    if (c->waitBlock(user) != 0 || !c->valid())
        return AssetPtr<ContainerAsset>();
    return c;
}

} // namespace

DbSelectionRecordMap::DbSelectionRecordMap(const SelectionList& list)
{
    for (const SelectionRecord& r : list.selectedRecords())
        insert(r.hid.db, r);
}

ToggleStackCommand::ToggleStackCommand(const SelectionList& items) : SelectionCommand(items)
{
    if (items.selectedRecords().isEmpty()) {
        qDebug() << "ToggleStackCommand called with an empty selection";
        throw 1;
    }
    const DbSelectionRecordMap byDb(items);
    // Toggled stacks of earlier catalogues, taken back when a later one fails.
    QList<AssetPtr<ContainerAsset>> done;
    // Flips finished stacks back, newest first. Each one's current state is the toggled one, so
    // its opposite is the state it started with. The lambda always throws, so code after a call to
    // it does not run.
    auto failAll = [&]() {
        for (int i = done.size() - 1; i >= 0; --i) {
            bool open;
            {
                QMutexLocker lock(done[i]->dataLock());
                open = done[i]->item.open;
            }
            if (done[i]->setOpen(!open, true, true)) {
                done[i]->sendAssetChanged();
                SnooperHub::postStackStateChanged(done[i]->dbId(), !open);
            }
        }
        m_undo.clear();
        throw 1;
    };
    for (const unsigned long long db : byDb.uniqueKeys()) {
        const QList<SelectionRecord> records = byDb.values(db);
        // Keyed by id, so a stack with three selected members is toggled and recorded once, not
        // three times.
        QMap<DbID, AssetPtr<ContainerAsset>> stacks;
        for (const SelectionRecord& r : records) {
            if (r.parentId.isNull())
                continue;
            AssetPtr<ContainerAsset> c = liveContainer(r.parentId);
            if (c.isNull()) {
                qDebug().noquote() << QStringLiteral("Couldn't get/validate container during roll/unroll stack: %1:%2")
                                          .arg(QString::number(r.parentId.db), QString::number(r.parentId.id));
                failAll();
            }
            QMutexLocker lock(c->dataLock());
            // Only containers without a pathID are stacks; selected items that sit directly in a
            // folder are passed over.
            if (c->item.pathID.isNull())
                stacks.insert(c->dbId(), c);
        }
        // A catalogue with no stacks gets no transaction and no record: replaying an empty
        // record would open a transaction on no catalogue.
        if (stacks.isEmpty())
            continue;
        // The target states are fixed before anything is written, so the catalogue write and the
        // later change in memory use the same values.
        QMap<DbID, bool> newState;
        for (const AssetPtr<ContainerAsset>& s : qAsConst(stacks)) {
            bool open;
            {
                QMutexLocker lock(s->dataLock());
                open = s->item.open;
            }
            newState.insert(s->dbId(), !open);
            if (!open || !m_working)
                continue;
            // Closing hides all members but the top one. With top T and A and B selected, A and B
            // leave the selection and T joins it; with T and A selected, only A leaves.
            const ContainerChildItem top = s->getTopItem();
            bool topSelected = false;
            for (const SelectionRecord& r : records) {
                if (r.parentId != s->dbId())
                    continue;
                if (r.hid == top.hid)
                    topSelected = true;
                else
                    m_working->removeItem(r.hid);
            }
            if (!topSelected && top.hid.isValid()) {
                qDebug().noquote() << QStringLiteral("Adding top of stack to selection: %1").arg(top.hid.hid);
                m_working->addItem(SelectionRecord(top.hid, s->dbId(), top.childID));
            }
        }
        {
            BSqlQuery query(db, true);
            DbConnection& connection = query.connection();
            if (!connection.transaction(true))
                failAll();
            // This pass writes to the catalogue only. The live objects stay as they were until the
            // commit, so a rollback leaves nothing in memory to correct.
            for (const AssetPtr<ContainerAsset>& s : qAsConst(stacks)) {
                if (!s->setOpen(newState.value(s->dbId()), false, true)) {
                    (void)connection.rollback(); // failing already; the handle logs a refused one
                    failAll();
                }
            }
            // A failed commit has ended its level (and rolled it back): a rollback after it
            // would end the caller's level too.
            if (!connection.commit())
                failAll();
        }
        // The record is created only after the commit, so a catalogue whose transaction failed
        // never gets one.
        BUndoData& record = m_undo[db];
        for (const AssetPtr<ContainerAsset>& s : qAsConst(stacks)) {
            const bool open = newState.value(s->dbId());
            (void)s->setOpen(open, true, false); // memory only: cannot fail
            record.m_db = db;
            record.m_stacksToggled.append(s->dbId());
            done.append(s);
            s->sendAssetChanged();
            SnooperHub::postStackStateChanged(s->dbId(), open);
        }
    }
}

ToggleStackCommand::~ToggleStackCommand() = default;

// The push's run replays nothing: the records' first-redo flags skip the toggles.
bool ToggleStackCommand::redo()
{
    // If the replay fails, the selection is left as it is, so it does not run ahead of the stacks.
    if (!BUndoData::replayAll(m_undo, true))
        return false;
    SelectionCommand::redo();
    return true;
}

bool ToggleStackCommand::undo()
{
    if (!BUndoData::replayAll(m_undo, false))
        return false;
    SelectionCommand::undo();
    return true;
}
