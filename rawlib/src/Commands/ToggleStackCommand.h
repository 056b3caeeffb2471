#pragma once
// Opens the closed stacks and closes the open ones that hold the given items, one catalogue
// transaction each; closing a stack reduces the selection among its members to its top item.

#include "Commands/BUndoData.h"
#include "Commands/SelectionCommand.h"

#include <QMap>
#include <QMultiMap>

// The records of a selection list grouped by the catalogue of their hid.
struct DbSelectionRecordMap : public QMultiMap<unsigned long long, SelectionRecord> {
    explicit DbSelectionRecordMap(const SelectionList& list);
};

class ToggleStackCommand : public SelectionCommand
{
public:
    explicit ToggleStackCommand(const SelectionList& items);
    ~ToggleStackCommand() override;
    bool undo() override;
    bool redo() override;

    const QMap<unsigned long long, BUndoData>& records() const { return m_undo; }

private:
    QMap<unsigned long long, BUndoData> m_undo;
};
