#pragma once
// The one selection type of the library's interface and of its commands: an ordered set of
// records, one per shown item (a container row, HID), each naming the version it shows and the
// container or stack holding it, with four marks. All edits are made inside a change bracket
// (beginChange ... endChange); closing it applies them at once and announces them. Lists are
// registered by a process-wide uid so that undo commands can find theirs again, or learn it is
// gone. A list itself lives on the GUI thread and has no lock; only the registry is shared.

#include "Catalogue/DbID.h"

#include <QAtomicInt>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMimeData>
#include <QMutex>
#include <QObject>

struct SelectionRecord {
    enum Flags : quint32 { Visible = 0x1, Active = 0x2, Hot = 0x4, Pinned = 0x8 };

    SelectionRecord() = default;
    SelectionRecord(HID h, DbID parent, DbID version) : hid(h), parentId(parent), id(version) {}

    // The order number does not take part: a record keeps its identity wherever it stands.
    bool operator==(const SelectionRecord& o) const
    {
        return hid == o.hid && parentId == o.parentId && id == o.id && flags == o.flags;
    }
    bool operator!=(const SelectionRecord& o) const { return !(*this == o); }

    bool isVisible() const { return flags & Visible; }
    bool isActive() const { return flags & Active; }
    bool isHot() const { return flags & Hot; }
    bool isPinned() const { return flags & Pinned; }
    void setFlag(quint32 flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }

    HID hid;
    DbID parentId;
    DbID id;
    quint32 flags = 0;
    quint32 sequence = 0;
};
Q_DECLARE_METATYPE(SelectionRecord)

class SelectionList : public QObject
{
    Q_OBJECT
public:
    SelectionList();
    ~SelectionList() override;

    static SelectionList* listFromUid(int uid);

    int uid() const { return m_uid; }
    const QList<SelectionRecord>& selectedRecords() const { return m_selected; }
    const QList<SelectionRecord>& visibleRecords() const { return m_visible; }
    const QList<SelectionRecord>& activeRecords() const { return m_active; }
    HID lastTouched() const { return m_lastTouched; }

    // The current record of the hot item; an all-zero record when there is none.
    const SelectionRecord& hotness() const;
    QList<DbID> selectedDbIDs() const;
    QList<DbID> visibleDbIDs() const;
    QList<DbID> activeDbIDs() const;

    // The record to edit for `hid` in the open change; edits of a scratch record for an item
    // that is neither current nor pending-added go nowhere.
    SelectionRecord& findChangableReference(HID hid);

signals:
    void selectionChanged();
    void selectionChanged(QList<SelectionRecord>& added, QList<SelectionRecord>& removed,
                          QList<SelectionRecord>& changed);

public slots:
    void beginChange();
    void endChange();
    void setList(const QList<SelectionRecord>& newList);
    void addItem(SelectionRecord record);
    void removeItem(const SelectionRecord& record);
    void removeItem(HID hid);
    void setVisible(HID hid, bool visible);
    void setActive(HID hid, bool active);
    void setHot(HID hid, bool hot);
    void setPinned(HID hid, bool pinned);
    void setParentId(HID hid, DbID newid);
    void setLastTouched(HID hid);

private:
    // Puts `record` into the current map and the order, dropping the order entry of a record
    // it replaces.
    void putCurrent(const SelectionRecord& record);
    void setMark(HID hid, quint32 flag, bool on);

    static QAtomicInt s_nextUid;
    static QMap<int, SelectionList*> s_uidMap;
    static QMutex s_uidMapLock;

    const int m_uid;
    quint32 m_nextSequence = 1;
    QMap<HID, SelectionRecord> m_current;
    QMap<quint32, SelectionRecord> m_bySequence;
    QList<SelectionRecord> m_selected;
    QList<SelectionRecord> m_visible;
    QList<SelectionRecord> m_active;
    QMap<HID, SelectionRecord> m_added;
    QMap<HID, SelectionRecord> m_removed;
    QMap<HID, SelectionRecord> m_changed;
    HID m_pendingHot;
    HID m_hot;
    HID m_lastTouched;
    SelectionRecord m_scratch;
};

// Drag and drop of a selection: a copy of the visible records of the list it was made from.
// It carries no formats; receivers recognise it by its type.
class SelectionMime : public QMimeData
{
    Q_OBJECT
public:
    explicit SelectionMime(const SelectionList& list);
    SelectionList& list() { return m_list; }
    const SelectionList& list() const { return m_list; }

private:
    SelectionList m_list;
};
