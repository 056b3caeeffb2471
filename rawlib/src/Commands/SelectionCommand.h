#pragma once
// An undoable change of a selection list, and the base of every command that also changes what
// is selected. The creator edits a private copy (the working list); finalize() fixes the state
// before and after, and redo/undo apply one or the other to the live list, found again by uid
// because the view that owns it may be gone by then.

#include "BUndoStack.h"
#include "DbID.h"
#include "SelectionList.h"

#include <QList>

class SelectionCommand : public BCommand
{
public:
    explicit SelectionCommand(const SelectionList& list);
    ~SelectionCommand() override;

    bool undo() override;
    bool redo() override;

    // Closes the working list's change bracket, fixes the after state and frees the working
    // list; true when the command changes anything.
    bool finalize();

    // The private copy the creator edits, already inside a change bracket; null after finalize.
    SelectionList* workingList() const { return m_working; }

    int listUid() const { return m_listUid; }
    const QList<SelectionRecord>& recordsBefore() const { return m_before; }
    const QList<SelectionRecord>& recordsAfter() const { return m_after; }

    // Set by a command whose work cannot be undone; the creator clears the stack after the push.
    bool clearUndoHistory = false;

protected:
    SelectionList* m_working = nullptr;

private:
    void apply(const QList<SelectionRecord>& records, HID lastTouched);

    int m_listUid = 0;
    HID m_lastTouchedBefore;
    HID m_lastTouchedAfter;
    QList<SelectionRecord> m_before;
    QList<SelectionRecord> m_after;
};
