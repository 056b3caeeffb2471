/*
 * Keeps an ordered selection of records and changes it in batches. beginChange() empties the
 * staging maps, the add, remove, set and setList calls fill them, and endChange() applies them,
 * settles the hot item, rebuilds the selected, visible and active lists and emits both signals.
 * Until then the readers still see the previous state. Each list also registers itself under a
 * uid, so that it can be found again by number.
 */
#include "Browser/SelectionList.h"

#include <QMutexLocker>

QAtomicInt SelectionList::s_nextUid(0);
// Holds plain pointers and owns none: the constructor enters a list and the destructor takes it
// out, both under s_uidMapLock.
QMap<int, SelectionList*> SelectionList::s_uidMap;
QMutex SelectionList::s_uidMapLock;

SelectionList::SelectionList() : m_uid(s_nextUid.fetchAndAddOrdered(1))
{
    QMutexLocker lock(&s_uidMapLock);
    s_uidMap.insert(m_uid, this);
}

SelectionList::~SelectionList()
{
    QMutexLocker lock(&s_uidMapLock);
    s_uidMap.remove(m_uid);
}

// Gives null for an unknown uid. The lock covers only the lookup, so the caller must know that the
// list outlives its use of the pointer.
SelectionList* SelectionList::listFromUid(int uid)
{
    QMutexLocker lock(&s_uidMapLock);
    return s_uidMap.value(uid, nullptr);
}

const SelectionRecord& SelectionList::hotness() const
{
    // Static because the function returns a reference, which must outlive the call.
    static const SelectionRecord s_none;
    if (m_hot.isNull())
        return s_none;
    auto it = m_current.constFind(m_hot);
    return it == m_current.constEnd() ? s_none : it.value();
}

namespace {
QList<DbID> idsOf(const QList<SelectionRecord>& records)
{
    QList<DbID> ids;
    ids.reserve(records.size());
    for (const SelectionRecord& r : records)
        ids.append(r.id);
    return ids;
}
} // namespace

QList<DbID> SelectionList::selectedDbIDs() const { return idsOf(m_selected); }
QList<DbID> SelectionList::visibleDbIDs() const { return idsOf(m_visible); }
QList<DbID> SelectionList::activeDbIDs() const { return idsOf(m_active); }

void SelectionList::beginChange()
{
    m_added.clear();
    m_removed.clear();
    m_changed.clear();
    m_pendingHot = m_hot;
}

// Finds the staged copy of an item to edit, making one in m_changed from the current record at the
// first edit. The current record itself stays as it is until endChange().
SelectionRecord& SelectionList::findChangableReference(HID hid)
{
    auto changed = m_changed.find(hid);
    if (changed != m_changed.end())
        return changed.value();
    auto added = m_added.find(hid);
    if (added != m_added.end())
        return added.value();
    auto current = m_current.constFind(hid);
    if (current != m_current.constEnd())
        return m_changed.insert(hid, current.value()).value();
    // An unknown item gets a blank scratch record, so a write to it is dropped and nothing is
    // staged.
    m_scratch = SelectionRecord();
    return m_scratch;
}

void SelectionList::addItem(SelectionRecord record)
{
    m_removed.remove(record.hid);
    record.sequence = m_nextSequence++;
    m_added.insert(record.hid, record);
}

void SelectionList::removeItem(const SelectionRecord& record) { removeItem(record.hid); }

void SelectionList::removeItem(HID hid)
{
    // Only a current item is staged as removed; one added in this same change just disappears from
    // m_added.
    auto current = m_current.constFind(hid);
    if (current != m_current.constEnd())
        m_removed.insert(hid, current.value());
    m_added.remove(hid);
    m_changed.remove(hid);
}

void SelectionList::setMark(HID hid, quint32 flag, bool on) { findChangableReference(hid).setFlag(flag, on); }

void SelectionList::setVisible(HID hid, bool visible) { setMark(hid, SelectionRecord::Visible, visible); }
void SelectionList::setActive(HID hid, bool active) { setMark(hid, SelectionRecord::Active, active); }
void SelectionList::setPinned(HID hid, bool pinned) { setMark(hid, SelectionRecord::Pinned, pinned); }
// Switching off clears the pending hot item whichever hid is passed.
void SelectionList::setHot(HID hid, bool hot) { m_pendingHot = hot ? hid : HID(); }
void SelectionList::setParentId(HID hid, DbID newid) { findChangableReference(hid).parentId = newid; }
void SelectionList::setLastTouched(HID hid) { m_lastTouched = hid; }

void SelectionList::setList(const QList<SelectionRecord>& newList)
{
    m_pendingHot = HID();
    QMap<HID, bool> kept;
    for (const SelectionRecord& wanted : newList) {
        kept.insert(wanted.hid, true);
        auto current = m_current.constFind(wanted.hid);
        if (current != m_current.constEnd()) {
            if (current.value() != wanted) {
                SelectionRecord changed = wanted;
                // A kept item holds its place. With A at 4, B at 5 and 6 next, setList({C, B})
                // gives C 6 and drops A, so the order is B, C.
                changed.sequence = current->sequence;
                m_changed.insert(wanted.hid, changed);
            }
        } else {
            m_removed.remove(wanted.hid);
            SelectionRecord added = wanted;
            added.sequence = m_nextSequence++;
            m_added.insert(wanted.hid, added);
        }
        if (wanted.isHot())
            m_pendingHot = wanted.hid;
    }
    const QList<HID> current = m_current.keys();
    for (const HID& hid : current)
        if (!kept.contains(hid))
            removeItem(hid);
}

void SelectionList::putCurrent(const SelectionRecord& record)
{
    auto replaced = m_current.constFind(record.hid);
    // Without this, an item with a new sequence would stay under its old one too and be listed
    // twice.
    if (replaced != m_current.constEnd())
        m_bySequence.remove(replaced->sequence);
    m_current.insert(record.hid, record);
    m_bySequence.insert(record.sequence, record);
}

void SelectionList::endChange()
{
    // The present hot item is reported as changed.
    if (m_hot.isValid() && !m_removed.contains(m_hot))
        findChangableReference(m_hot);
    // A removed hot item hands over to the last item of the previous order that stays.
    if (m_removed.contains(m_pendingHot)) {
        m_pendingHot = HID();
        // m_selected still has the previous order here. With A, B, C selected and C hot, removing
        // B and C makes A hot.
        for (int i = m_selected.size() - 1; i >= 0; --i) {
            if (!m_removed.contains(m_selected[i].hid)) {
                m_pendingHot = m_selected[i].hid;
                break;
            }
        }
        // firstKey() is the lowest HID, not the earliest added.
        if (m_pendingHot.isNull() && !m_added.isEmpty())
            m_pendingHot = m_added.firstKey();
    }
    if (m_pendingHot.isValid())
        findChangableReference(m_pendingHot);

    for (const SelectionRecord& record : qAsConst(m_added))
        putCurrent(record);
    for (auto it = m_removed.constBegin(); it != m_removed.constEnd(); ++it) {
        const SelectionRecord gone = m_current.value(it.key());
        m_current.remove(it.key());
        m_bySequence.remove(gone.sequence);
    }
    for (const SelectionRecord& record : qAsConst(m_changed))
        putCurrent(record);

    m_selected.clear();
    m_visible.clear();
    m_active.clear();

    auto mark = [this](HID hid, bool hot) {
        auto it = m_current.find(hid);
        if (it == m_current.end())
            return;
        it->setFlag(SelectionRecord::Hot, hot);
        m_bySequence[it->sequence].setFlag(SelectionRecord::Hot, hot);
    };
    // Clear before set: when the hot item stays the same, the reverse order would leave it
    // unmarked.
    mark(m_hot, false);
    mark(m_pendingHot, true);
    m_hot = m_pendingHot;

    // The map iterates by ascending sequence, which gives the lists their order.
    for (const SelectionRecord& record : qAsConst(m_bySequence)) {
        m_selected.append(record);
        if (record.isVisible())
            m_visible.append(record);
        if (record.isActive() || record.isHot())
            m_active.append(record);
    }

    // Copied before emitting, so a slot that starts another change can't empty what the second
    // signal carries.
    QList<SelectionRecord> added = m_added.values();
    QList<SelectionRecord> removed = m_removed.values();
    QList<SelectionRecord> changed = m_changed.values();
    emit selectionChanged();
    emit selectionChanged(added, removed, changed);
}

// Takes its own copy of the visible records. A hot item that is not among them leaves the copy
// without one.
SelectionMime::SelectionMime(const SelectionList& list)
{
    m_list.beginChange();
    m_list.setList(list.visibleRecords());
    m_list.endChange();
}
