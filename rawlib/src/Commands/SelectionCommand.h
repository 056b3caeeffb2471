#pragma once
// An undoable change of a selection list, and the base of every command that also changes what
// is selected. The creator edits a private copy (the working list); finalize() fixes the state
// before and after, and redo/undo apply one or the other to the live list, found again by uid
// because the view that owns it may be gone by then.

#include "Commands/BUndoData.h"
#include "Commands/BUndoStack.h"
#include "Catalogue/DbID.h"
#include "Browser/SelectionList.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <functional>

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

// Removes versions as one undoable step: their rows, metadata links and version records, and for
// a master version the whole master with its file and sidecars, which go to the trash (or, on a
// volume without one and with the user's consent, are deleted at once). One record per version.
class RemoveVersionCommand : public SelectionCommand
{
public:
    RemoveVersionCommand(const SelectionList& selection, bool visibleOnly, bool keepMasterVersions,
                         bool removeMasterFiles, const SelectionList& items);
    ~RemoveVersionCommand() override;

    bool undo() override;
    bool redo() override;

    const QMap<DbID, BUndoData>& records() const { return m_records; }

    // Whether a file can go to the trash; null asks the desktop.
    static std::function<bool(const QString&)> s_canMoveToTrash;
    // The user's answer to deleting at once; null shows the box.
    static std::function<bool()> s_confirmImmediateDeletion;
    // A failure injected once the files are in the trash.
    static std::function<bool()> s_failAfterTrash;
    // Moves files to the trash as dorrin::moveToTrash does; null uses it.
    static std::function<bool(const QStringList&, QStringList&)> s_moveToTrash;

private:
    // Takes back every record and brings its trashed files back (a failed constructor).
    void restoreAll();
    bool trashFilesOf(BUndoData& record);

    QMap<DbID, BUndoData> m_records;
    // Records that are undone at the moment; a retried undo or redo skips what is already done.
    QSet<DbID> m_undone;
    bool m_doneInConstructor = true;
};
