#pragma once
// New versions of the selected versions' masters, as one undoable step: settings copied from
// the current, the master's or the import settings, or built from the defaults; each new
// version stacked with its source. The constructor does the work and keeps one record per
// version made; undo takes the versions out by soft removal and redo puts them back with the
// same ids and hids.

#include "Commands/BUndoData.h"
#include "Catalogue/ContainerChildItem.h"
#include "Catalogue/DbID.h"
#include "Commands/SelectionCommand.h"
#include "Settings/Settings.h"
#include "Commands/VersionCommandSupport.h"

#include <QList>
#include <QMap>

class ImageMasterAsset;

// One version made.
struct NvRecord {
    DbID newStack;   // the stack made for the source and the new version; null when it lay in one
    HID stackRow;    // the new stack's row in the parent container
    DbID parentContainer;
    DbID newThumb;
    DbID newSettings;
    DbID newImportSettings;
    DbID sourceSettings;
    ContainerChildItem sourceRowBefore;
    ContainerChildItem newVersionRow;
    ContainerChildItem sourceRowInStack; // empty without a new stack
};

// Default settings built for a master's image; `settings` null when nothing could be built.
struct NewVersionDefaults {
    std::unique_ptr<Settings> settings;
    QString sortDate;
};
NewVersionDefaults buildNewVersionDefaults(const AssetPtr<ImageMasterAsset>& master);
// Stores them under a new settings id in catalogue db, inside the caller's transaction.
DbID storeNewVersionDefaults(Settings* settings, unsigned long long db);

class NewVersionCommand : public SelectionCommand
{
public:
    enum Action { FromCurrent = 4, FromMaster = 5, FromImport = 6, FromDefaults = 7 };

    NewVersionCommand(const SelectionList& selection, int action);
    ~NewVersionCommand() override;

    bool undo() override;
    bool redo() override;

    // Last made first.
    const QList<NvRecord>& records() const { return m_records; }
    const BUndoData& undoData() const { return m_undo; }

private:
    bool makeOne(const SelectionRecord& record, int action);
    bool redoOne(const NvRecord& record);
    bool undoOne(const NvRecord& record);

    QList<NvRecord> m_records;
    BUndoData m_undo;
    bool m_doneInConstructor = true;
    // The settings rows undo deleted, by settings id; redo writes exactly these back.
    QMap<DbID, QList<versioncommands::StoredSettingsRow>> m_keptSettings;
    QMap<DbID, versioncommands::StoredHistory> m_keptHistory;
};
