/*
 * Applies one settings change to a set of versions and moves their history position back and forth
 * on undo and redo. A first run merges into the current history record, or cuts the later records
 * and appends a new one. Both directions run undoData first and stop if it fails. Records outside
 * a history wait in two maps, prunedRecords while the command is done and undoneRecords while it
 * is undone; pruneHistory() and restoreHistory() swap them and report the revisions to hide or
 * show.
 */
#include "Commands/SettingsChangedCmd.h"

#include "Asset/AssetManager.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Asset/VersionAsset.h"

#include <QDebug>

namespace {
// A version's asset and its settings asset, both waited for; empty when the version has none.
struct Reached {
    AssetPtr<VersionAsset> version;
    AssetPtr<SettingsAsset> settings;
    bool isNull() const { return version.isNull() || settings.isNull(); }
};

// The caller supplies the AutoUser, so it stays in scope while the caller works on the assets
// waited for here.
Reached reach(const DbID& id, AutoUser& user)
{
    Reached r;
    r.version = AssetPtr<VersionAsset>(AssetManager::instance()->getAsset(id, "", false));
    if (r.version.isNull())
        return r;
    r.version->waitBlock(user);
    r.settings = r.version->settingsAsset();
    if (!r.settings.isNull())
        r.settings->waitBlock(user);
    return r;
}

QList<qint64> revisionsOf(const QList<SettingsHistoryRecord*>& records)
{
    QList<qint64> revisions;
    for (const SettingsHistoryRecord* record : records)
        revisions.append(record->historyId);
    return revisions;
}
} // namespace

SettingsChangedCmd::SettingsChangedCmd(QList<DbID> versions, Settings* settings, QString text, QStringList)
{
    init(std::move(versions), settings, std::move(text));
}

SettingsChangedCmd::SettingsChangedCmd() = default;

void SettingsChangedCmd::init(QList<DbID> versions, Settings* settings, QString text)
{
    this->versions = std::move(versions);
    // The command owns the settings object, so a replaced one is deleted; passing the same pointer
    // again must not free it.
    if (settings != this->settings) {
        delete this->settings;
        this->settings = settings;
    }
    this->text = std::move(text);
    setText(this->text);
    firstRedo = true;
    mergeable = false;
    undoData.m_db = this->versions.isEmpty() ? 0 : this->versions.first().db;
}

SettingsChangedCmd::~SettingsChangedCmd()
{
    delete settings;
    for (const auto& records : qAsConst(undoneRecords))
        qDeleteAll(records);
    for (const auto& records : qAsConst(prunedRecords))
        qDeleteAll(records);
}

bool SettingsChangedCmd::redo()
{
    if (!undoData.redo())
        return false;
    for (const DbID& id : qAsConst(versions)) {
        AutoUser user;
        Reached r = reach(id, user);
        if (r.isNull())
            continue;
        SettingsAsset* asset = r.settings.get();
        if (firstRedo) {
            if (!settings)
                continue;
            // A successful merge adds no record and cuts nothing. The current record takes the new
            // text, and mergeable tells mergeWith() that this happened.
            if (asset->currentHistoryRecord() && asset->merge(settings)) {
                mergeable = true;
                asset->currentHistoryRecord()->text = text;
                asset->currentHistoryRecord()->unsaved = true;
            } else {
                SettingsHistoryRecord* record = asset->makeNewSettingsHistoryRecord(settings, text);
                settings->geometryChanged = false;
                // The cut comes before the append, while currentHistory still points at the old
                // record and the tail holds just the abandoned branch.
                pruneHistory(id);
                asset->addHistory(record);
                asset->lastChange = *settings;
            }
            asset->changeSettings(settings);
            continue;
        }
        auto undone = undoneRecords.find(id);
        if (undone != undoneRecords.end()) {
            pruneHistory(id);
            QList<SettingsHistoryRecord*> records = undone.value();
            undoneRecords.erase(undone);
            asset->restoreHistory(records);
            QMap<DbID, QList<qint64>> shown{{id, revisionsOf(records)}};
            BulkSettingsChangedCmd::addRemoveRevisions(shown, true);
            ++asset->currentHistory;
            qDebug() << "Hitory count: " << asset->history.size() << ", current history: " << asset->currentHistory;
        } else {
            // Without a cut branch, undo left the record in place and a step forward is enough:
            // with 3 records and position 1, 1 + 1 < 3 gives position 2. At the last record the
            // position stays.
            if (asset->currentHistory + 1 < asset->history.size())
                ++asset->currentHistory;
            qDebug() << "History count: " << asset->history.size() << ", current history: " << asset->currentHistory;
        }
        // A history emptied by other means while the command was undone has nothing to redo.
        if (SettingsHistoryRecord* record = asset->currentHistoryRecord())
            record->doRedo();
    }
    firstRedo = false;
    return true;
}

void SettingsChangedCmd::pruneHistory(DbID version)
{
    AutoUser user;
    Reached r = reach(version, user);
    if (r.isNull())
        return;
    SettingsAsset* asset = r.settings.get();
    QMap<DbID, QList<qint64>> hidden;
    // With 4 records and position 1, 1 differs from 3 and the records at 2 and 3 are cut. At the
    // last record there is nothing to cut and no entry is made.
    if (asset->currentHistory != asset->history.size() - 1) {
        QList<SettingsHistoryRecord*> cut = asset->pruneHistory();
        if (prunedRecords.contains(version))
            qDeleteAll(prunedRecords.value(version));
        prunedRecords.insert(version, cut);
        hidden.insert(version, revisionsOf(cut));
    }
    BulkSettingsChangedCmd::addRemoveRevisions(hidden, false);
}

bool SettingsChangedCmd::undo()
{
    if (!undoData.undo())
        return false;
    for (const DbID& id : qAsConst(versions)) {
        AutoUser user;
        Reached r = reach(id, user);
        if (r.isNull())
            continue;
        SettingsAsset* asset = r.settings.get();
        const int current = asset->currentHistory;
        if (SettingsHistoryRecord* record = asset->currentHistoryRecord()) {
            record->doUndo();
            asset->currentHistory = current - 1;
        }
    }
    restoreHistory();
    return true;
}

// Must run after undo has stepped back. Example: records A B C D stood at B and the first run left
// A B X. With the position at B again, the cut yields X for undoneRecords, and C D return from
// prunedRecords. Versions without a cut branch are skipped and keep their record in the history.
void SettingsChangedCmd::restoreHistory()
{
    QMap<DbID, QList<qint64>> hide;
    QMap<DbID, QList<qint64>> show;
    for (const DbID& id : qAsConst(versions)) {
        if (!prunedRecords.contains(id))
            continue;
        AutoUser user;
        Reached r = reach(id, user);
        if (r.isNull())
            continue;
        SettingsAsset* asset = r.settings.get();
        QList<SettingsHistoryRecord*> own = asset->pruneHistory();
        if (undoneRecords.contains(id))
            qDeleteAll(undoneRecords.value(id));
        undoneRecords.insert(id, own);
        hide.insert(id, revisionsOf(own));
        // take() removes the entry, because the records go back to the asset's history and the
        // destructor must not free them.
        QList<SettingsHistoryRecord*> branch = prunedRecords.take(id);
        asset->restoreHistory(branch);
        show.insert(id, revisionsOf(branch));
    }
    BulkSettingsChangedCmd::addRemoveRevisions(hide, false);
    BulkSettingsChangedCmd::addRemoveRevisions(show, true);
}

// Succeeds when the newer command's first run merged into an open history record; no record of its
// own exists then, so taking over its text is enough.
bool SettingsChangedCmd::mergeWith(const BUndoCommand* other)
{
    const SettingsChangedCmd* newer = dynamic_cast<const SettingsChangedCmd*>(other);
    if (!newer || !newer->mergeable)
        return false;
    text = newer->text;
    setText(text);
    mergeable = false;
    return true;
}
