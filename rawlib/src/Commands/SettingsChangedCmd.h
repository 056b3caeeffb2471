#pragma once
// The undoable change of the settings of one or more versions. Its first run folds the change
// into each version's open history record or appends a new record, cutting off (and keeping)
// the records after the current one; undo steps each version back one record and swaps the
// command's record for the cut branch; redo swaps them again. The catalogue's History and
// Revision rows of records out of a history are marked removed.

#include "Commands/BUndoData.h"
#include "Commands/BUndoStack.h"
#include "Catalogue/DbID.h"

#include <QList>
#include <QMap>
#include <QStringList>

class Settings;
class SettingsHistoryRecord;

class SettingsChangedCmd : public BCommand
{
public:
    // Takes `settings` (only what changes); `versions` must not be empty. The changed option
    // names are not kept.
    SettingsChangedCmd(QList<DbID> versions, Settings* settings, QString text, QStringList changedOptions);
    SettingsChangedCmd();
    void init(QList<DbID> versions, Settings* settings, QString text);
    ~SettingsChangedCmd() override;

    bool redo() override;
    bool undo() override;
    int id() const override { return 1; }
    bool mergeWith(const BUndoCommand* other) override;

    void pruneHistory(DbID version);
    void restoreHistory();

    BUndoData undoData;
    QList<DbID> versions;
    Settings* settings = nullptr;
    QString text;
    bool firstRedo = true;
    bool mergeable = false;
    QMap<DbID, QList<SettingsHistoryRecord*>> undoneRecords;
    QMap<DbID, QList<SettingsHistoryRecord*>> prunedRecords;
};
