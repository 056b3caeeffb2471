#pragma once
// The command that changes the settings (or only the metadata) of many versions at once, one
// history step per catalogue. The constructor writes the change; the first redo does nothing;
// later undo and redo replay the step's History rows directly in each catalogue, and hide or
// show the history revisions each version leaves behind or picks up again.

#include "Commands/BUndoData.h"
#include "Commands/BUndoStack.h"
#include "Catalogue/DbID.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPair>
#include <QString>

class Settings;

class BulkSettingsChangedCmd : public BCommand
{
public:
    // `settings` may be null (a metadata-only change carried by the text); it is copied.
    // `optionFilter` is empty or a comma-separated list of quoted option names whose rows are
    // cleared before the new ones are written; only names the option table knows are taken.
    BulkSettingsChangedCmd(QList<DbID>& versions, Settings* settings, QString text, QString optionFilter);
    BulkSettingsChangedCmd();
    ~BulkSettingsChangedCmd() override;

    void init(QList<DbID>& versions, Settings* settings, QString text);
    // The first application: new rows, the history step (historyIndex -2) or the stored step
    // `historyIndex`, mirror columns, dirty masters and the metadata index. One transaction per
    // catalogue; false when a catalogue's work was rolled back.
    bool doSetttingsWork(QList<DbID>& versions, Settings* settings, QString text, QString optionFilter,
                         qint64 historyIndex, Settings* oldSettings);
    void pruneHistory(QList<DbID>& versions);
    void restoreHistory();

    // Marks the listed revisions of each version visible (add) or hidden. Only the version's own
    // History rows change, since one bulk step shares its revision among many versions; a
    // Revision row is hidden only once no visible History row of it remains.
    static void addRemoveRevisions(QMap<DbID, QList<qint64>>& revisions, bool add);

    bool redo() override;
    bool undo() override;
    int id() const override { return 1; }
    bool mergeWith(const BUndoCommand* other) override;

    // The replay of the stored step: old values (undo) or new values (redo).
    bool doUndoRedo(bool undo);

    // The option filter reduced to names the option table knows, unquoted; the rest is dropped.
    static QStringList filterNames(const QString& optionFilter);
    // "Apply default:", "Apply initial settings" or "Reset all" at the start of the text.
    static bool isResetText(const QString& text);

    BUndoData undoData;
    QMap<quint64, BUndoData> undoDataByDb;
    QList<DbID> versions;
    Settings* settings = nullptr;
    QString text;
    bool firstRedo = true;
    bool mergeable = false;
    QMap<DbID, QList<qint64>> undoneRevisions;
    QMap<DbID, QList<qint64>> prunedRevisions;
    QMap<quint64, QList<QPair<qint64, qint64>>> previousSteps;
    QList<DbID> newRevisions;
    QMultiMap<quint64, DbID> versionsByDb;
    bool metaOnly = false;
    bool ownsHistory = true;
    bool notified = false;

};
