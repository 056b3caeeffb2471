// The main window's version actions, run by the grid: which versions they work on (the
// selection, the one thumbnail whose menu is open, or the images of the multi-image view) and
// the command or dialog each one runs.
#include "Asset/AssetManager.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Commands/Commander.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Commands/GroupedSettingsCommands.h"
#include "Globals/Globals.h"
#include "ExternalEditor/HdrEditor.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Commands/NewVersionCommand.h"
#include "UI/Rename/RenameDialog.h"
#include "UI/Rename/RenameDialogForm.h"
#include "Commands/RenameVersionCommand.h"
#include "Commands/SelectionCommand.h"
#include "Commands/StackCommand.h"
#include "Commands/ToggleStackCommand.h"
#include "UI/Organize/ThumbView.h"
#include "Asset/VersionAllocator.h"
#include "Catalogue/XmpManager.h"

#include "DbManager/Database.h"
#include "Utilities/UserPrompt.h"
#include "DbManager/DbConnection.h"
#include "DbManager/DbManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSpinBox>
#include <QSqlError>
#include <QUrl>

#include <functional>

// Opens a folder on the desktop; tests replace it.
std::function<bool(const QUrl&)> g_thumbOpenUrl;

namespace {
// Matches on the hid alone. The record's DbID plays no part, so the same version listed under
// another hid does not count as held.
bool holdsRecord(const SelectionList& list, HID hid)
{
    for (const SelectionRecord& r : list.selectedRecords())
        if (r.hid == hid)
            return true;
    return false;
}

// Labels, finalizes and pushes a command, in that order: finalize() runs while the caller still
// holds the pointer, and push() hands the command to the Commander. It is a template so that both
// calls are made on the concrete command type. An int thrown by finalize() skips the push and ends
// in the catch of actionTriggered().
template <class Command> void pushSelectionCommand(Command* command, const QString& text)
{
    command->setText(text);
    command->finalize();
    Commander::instance()->push(command);
}
} // namespace

// Slot shared by the version actions. It works in three steps: settle which versions are meant, as
// records (actionSelection) and as plain ids (ids); run the case for the action's number; then
// forget the thumbnail whose menu was open. The bool from the signal is not used, because the
// action is found through sender().
void ThumbView::actionTriggered(bool)
{
    // True only when a multi-image view exists and the main window is in some mode other than
    // thumbnails. In thumbnail mode the ordinary selection applies even though the view object
    // exists.
    const bool multiView = globals && globals->multiView && globals->mainWindow
                           && globals->mainWindow->viewMode != DorrinMainWindow::ThumbnailViewMode;
    // sender() is set only while a signal is being delivered, so a direct call of this slot ends
    // here without doing anything.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    // A menu opened on a thumbnail outside the selection acts on that thumbnail alone. Opened on a
    // selected one, it acts on the whole selection, so with A and B selected a menu on C gives C,
    // and a menu on B gives A and B.
    const bool single = m_contextHid.isValid() && !holdsRecord(m_selection, m_contextHid);
    SelectionList privateList;
    // The one thumbnail goes into a private list, which leaves the user's selection as it was. It
    // is also made hot, because removeVersions() and showMasterLocation() ask the list for its hot
    // record.
    if (single) {
        privateList.beginChange();
        privateList.addItem(SelectionRecord(m_contextHid, DbID(), m_contextVersion));
        privateList.setHot(m_contextHid, true);
        privateList.endChange();
    } else if (multiView) {
        // In the multi-image view only the active and hot records take part. Each is copied whole,
        // so it keeps its flags.
        privateList.beginChange();
        for (const SelectionRecord& r : m_selection.selectedRecords())
            if (r.flags & (SelectionRecord::Active | SelectionRecord::Hot))
                privateList.addItem(r);
        privateList.endChange();
    }
    // This is a reference, so in the ordinary case the commands receive the grid's real selection
    // and not a copy of it.
    SelectionList& actionSelection = single || multiView ? privateList : m_selection;
    AssetManager* assets = AssetManager::instance();
    int masters = 0, derived = 0;
    // Both counts serve removeVersions() alone: they fill its prompt, and the master count decides
    // whether there is a prompt at all.
    for (const SelectionRecord& r : actionSelection.selectedRecords()) {
        if (assets->masterTable.isMasterHID(r.id, r.hid))
            masters += int(r.flags & SelectionRecord::Visible);
        else
            ++derived;
    }
    // The context thumbnail is good for one action. If it stayed set, the next action started from
    // the main menu would be taken as aimed at the thumbnail of an earlier menu.
    auto clearContext = [this] {
        m_contextHid = HID();
        m_contextVersion = DbID();
    };
    if (actionSelection.selectedRecords().isEmpty()) {
        qDebug() << "No selection for ThumbView::actionTriggered()";
        clearContext();
        return;
    }
    // An action without this property yields 0, which matches no case, so nothing runs.
    const int id = action->property("Action").toInt();
    QList<DbID> ids;
    // The ids are read from the grid inside the top window, with this view as the fallback when
    // there is no such window or it holds no grid. A context thumbnail overrides both.
    ThumbView* top = this;
    if (globals)
        if (auto* window = globals->getTopWindow())
            if (auto* view = window->findChild<ThumbView*>())
                top = view;
    // In the multi-image view actions 49 and 51 still take all visible versions, because runHdr()
    // passes on every file for those two. Action 50 uses just the first file, so it follows the
    // active images like the remaining actions.
    if (single)
        ids << m_contextVersion;
    else if (multiView && (id == 49 || id == 51))
        ids = top->m_selection.visibleDbIDs();
    else if (multiView)
        ids = top->m_selection.activeDbIDs();
    else
        ids = top->m_selection.visibleDbIDs();
    // Checked apart from the records above, since a selection can hold records and still give no
    // visible or active ids. The code below relies on this: ids.first() needs at least one entry.
    if (ids.isEmpty()) {
        qDebug() << "No selection for ThumbView::actionTriggered()";
        clearContext();
        return;
    }
    // Stays true only if every id has the same catalogue as the first. New versions and stacks are
    // refused otherwise; the other actions do not look at it.
    bool oneCatalogue = true;
    for (const DbID& v : qAsConst(ids))
        oneCatalogue = oneCatalogue && v.db == ids.first().db;
    QWidget* topWindow = globals ? globals->getTopWindow() : nullptr;

    // The commands report failure by throwing an int, possibly already from their constructor or
    // from finalize(). Throwing there keeps a half-prepared command from being pushed.
    try {
        switch (id) {
        case 4:
        case 5:
        case 6:
        case 7: {
            if (!oneCatalogue) {
                CWarningDialog(tr("Kestravon Warning"), QStringLiteral("NewVersionMultiDB"), topWindow,
                               tr("The new version command cannot process selections from multiple catalogs."))
                    .runInform();
                break;
            }
            // The list is emptied first, so it ends up with this command's versions only. It is
            // filled from the command's records after finalize() and before push(), which means
            // the new hids are already known to the view when the command runs.
            m_specialVersions.clear();
            auto* command = new NewVersionCommand(actionSelection, id);
            command->setText(action->text());
            command->finalize();
            for (const NvRecord& r : command->records())
                m_specialVersions << r.newVersionRow.hid;
            // The flag is copied before push() because the pointer belongs to the Commander
            // afterwards. The history itself is cleared after the push, so that this command goes
            // with it.
            const bool clear = command->clearUndoHistory;
            Commander::instance()->push(command);
            if (clear)
                Commander::instance()->clear();
            break;
        }
        case 8:
            removeVersions(actionSelection, masters, derived, ids);
            break;
        case 9: {
            RenameDialog dialog(actionSelection, globals ? globals->mainWindow : nullptr);
            // 1 is QDialog::Accepted. On any other result no command is built and nothing reaches
            // the undo history.
            if (dialog.exec() == 1) {
                auto* command = new RenameVersionCommand(actionSelection, BString(dialog.renameStringEdit->text()),
                                                         dialog.childVersionsCheck->isChecked(),
                                                         dialog.seqSpinBox->value(),
                                                         dialog.m_JobNameCombo->currentText());
                pushSelectionCommand(command, QStringLiteral("Rename version"));
            }
            break;
        }
        // Only stacking needs the catalogue check, since it would join the versions into one
        // stack. Unstacking and toggling below accept a mixed selection.
        case 10:
            if (!oneCatalogue)
                CWarningDialog(tr("Kestravon Warning"), QStringLiteral("StackActionMultiDB"), topWindow,
                               tr("Stacks can't contain versions from multiple catalogs."))
                    .runInform();
            else
                pushSelectionCommand(new StackCommand(actionSelection), QStringLiteral("Stack versions"));
            break;
        case 11:
            pushSelectionCommand(new UnStackCommand(actionSelection), QStringLiteral("Unstack versions"));
            break;
        case 12:
            pushSelectionCommand(new ToggleStackCommand(actionSelection), QStringLiteral("Toggle stacks"));
            break;
        case 53:
        case 54:
        // These three commands work from the id list and not from the selection records, so they
        // follow the choice of ids made above. They are pushed without the finalize() call that
        // the selection commands get.
        case 172: {
            BUndoCommand* command = nullptr;
            QString text;
            if (id == 53) {
                text = QStringLiteral("Apply initial settings");
                auto* bulk = new BulkSettingsChangedCmd(ids, nullptr, text, QString());
                bulk->setText(text);
                command = bulk;
            } else if (id == 54) {
                text = QStringLiteral("Apply default settings");
                auto* defaults = new SetToDefaultsCommand(ids);
                defaults->setText(text);
                command = defaults;
            } else {
                text = QStringLiteral("Reset all settings");
                auto* reset = new ReSetAllSettingsCommand(ids);
                reset->setText(text);
                command = reset;
            }
            // The push comes first, so the message appears only if the command did not throw.
            Commander::instance()->push(command);
            Commander::instance()->showMessage(text, 1.0, false);
            break;
        }
        case 131:
        case 132:
            writeXmp(actionSelection, id);
            break;
        case 152:
            showMasterLocation(actionSelection);
            break;
        case 153:
            mergeMetadata(ids);
            break;
        case 49:
        case 50:
        case 51:
            runHdr(ids, id);
            break;
        case 92:
        case 93:
            importSelectedFiles(actionSelection, id);
            break;
        default:
            break;
        }
    } catch (int code) {
        // Failures are only logged here, with no message to the user. Control then goes on to
        // clearContext(), so a failed action does not leave its context thumbnail behind.
        switch (id) {
        case 4: case 5: case 6: case 7:
            qDebug("New version command failed %d", code);
            break;
        case 8:
            if (code == 401)
                qDebug("Remove Version command no work to do");
            else
                qDebug("Remove Version command failed %d", code);
            break;
        case 9:
            qDebug("Rename version command failed %d", code);
            break;
        case 10: case 11: case 12:
            qDebug("stack command failed %d", code);
            break;
        case 53:
            qDebug("Apply Import command failed %d", code);
            break;
        case 54:
            qDebug("Apply default failed %d", code);
            break;
        case 172:
            qDebug("Reset all settings failed %d", code);
            break;
        default:
            qDebug("Thumbnail action %d failed %d", id, code);
            break;
        }
    }
    clearContext();
}

// The position that becomes active after the removed hids go; -1 for none.
int thumbNextActive(const QList<HID>& hids, int start, const QSet<HID>& removed)
{
    const int n = hids.size();
    bool forward = start < n - 1;
    // hits counts the ends of the list that were reached, and the second one stops the search.
    // Starting on the last position counts as having reached that end already, so one pass
    // backwards is enough. An empty list also starts at 1, meets j = -1 at once and gives -1.
    int hits = start >= n - 1 ? 1 : 0;
    int j = forward ? start + 1 : start - 1;
    while (hits < 2) {
        if (j < 0) {
            ++hits;
            forward = true;
        } else if (j >= n) {
            ++hits;
            forward = false;
        } else if (hids[j].isValid() && !removed.contains(hids[j])) {
            return j;
        }
        // This step also runs after a turn, bringing j back inside the list: from n to n - 1, or
        // from -1 to 0.
        j += forward ? 1 : -1;
    }
    return -1;
}

// Builds the HTML sentence that opens both removal prompts. Masters 3 and derived 0 names only the
// masters; masters 1 and derived 2 names both counts.
QString thumbRemovalSummary(int masters, int derived)
{
    if (derived < 1)
        return QStringLiteral("<p>%1 Master Version(s) are selected.</p>").arg(masters);
    return QStringLiteral("<p>%1 Master Version(s) and %2 derived Version(s) are selected.</p>")
        .arg(QString::number(masters), QString::number(derived));
}

// Confirms the removal, works out which thumbnail should become active, then removes and activates
// inside one undo macro. Without masters in the selection there is no prompt and removeFiles stays
// false, so derived versions go at once and no files are deleted.
void ThumbView::removeVersions(SelectionList& actionSelection, int masters, int derived, const QList<DbID>& ids)
{
    const QString trash = QStringLiteral("Trash Can");
    const QString summary = thumbRemovalSummary(masters, derived);
    bool removeFiles = false;
    // Browsed folders live in the cache catalogue: their masters go as files. The check is by the
    // catalogue's role, never by its index, so a user's catalogue never takes this path.
    if (masters > 0 && DbManager::s_tmpDb != 0 && ids.first().db == DbManager::s_tmpDb) {
        CWarningDialog dialog(tr("Confirm Removal of Master Versions"), QStringLiteral("removeFSMasters"), nullptr,
                              tr("%1This will delete and move the selected Master Files to your computer's %2, and will "
                                 "remove all of the versions derived from the selected master versions.")
                                  .arg(summary, trash),
                              tr("Delete Master Files"), QString());
        // Masters in the cache catalogue leave no choice: accepting the prompt means that their
        // files go too. Cancelling returns before any command is built.
        removeFiles = true;
        if (!dialog.runWarning())
            return;
    } else if (masters > 0) {
        CDualWarningDialog dialog(
            tr("Confirm Removal of Master Versions"), QStringLiteral("removeMasters"),
            tr("Move Master Files to Trash\nDelete the Master File and move it to your computer's %1.  You could be "
               "deleting your only copy of the file.")
                .arg(trash),
            QStringLiteral("deleteFiles"), nullptr,
            tr("%1This will remove all of the versions derived from the master version, even if they are in a "
               "different folder.")
                .arg(summary),
            tr("Remove Versions"));
        if (!dialog.runWarning(removeFiles))
            return;
    }
    AssetManager* assets = AssetManager::instance();
    // Collects every hid that is about to vanish, so that none of them is picked as the next
    // active thumbnail. Versions or masters that cannot be loaded are left out of this set; the
    // command still gets the full selection.
    QSet<HID> removed;
    for (const SelectionRecord& r : actionSelection.selectedRecords()) {
        if (!r.isVisible())
            continue;
        AutoUser user;
        AssetPtr<VersionAsset> version(assets->getAsset(r.id, "", false));
        if (version.isNull() || version->waitBlock(user) != 0)
            continue;
        AssetPtr<ImageMasterAsset> master = version->imageMaster();
        if (master.isNull() || master->waitBlock(user) != 0)
            continue;
        const MasterTableItem row = assets->masterTable.getItem(master->dbId());
        // Removing a master version takes all versions of that master with it, so all their hids
        // are added, including those that are not selected.
        if (r.hid == row.masterVersionHID) {
            for (const ContainerChildItem& c : assets->containerTable.getCCIsByID(master->versions()))
                removed.insert(c.hid);
        } else {
            removed.insert(r.hid);
        }
    }
    const SelectionRecord hot = actionSelection.hotness();
    const int start = m_indexOfHid.value(hot.hid, 0);
    int r = start;
    if (m_indexOfHid.contains(hot.hid)) {
        const DbID master = assets->versionTable.getMasterID(hot.id);
        const HID masterHid = master.isValid() ? assets->masterTable.getItem(master).masterVersionHID : HID();
        // When a derived version goes and its master stays in the grid, the master becomes active.
        // Otherwise the nearest remaining thumbnail is looked for, after the hot one first.
        if (!assets->masterTable.isMasterHID(hot.id, hot.hid) && masterHid.isValid() && !removed.contains(masterHid)
            && m_indexOfHid.contains(masterHid))
            r = m_indexOfHid.value(masterHid);
        else
            r = thumbNextActive(m_hids, start, removed);
    }
    // The next thumbnail is named before the removal runs: the grid may have dropped the removed
    // rows by the time it returns, and the position would then name a later thumbnail.
    const HID next = r < 0 || r >= m_hids.size() || r == start ? HID() : m_hids[r];
    auto* command = new RemoveVersionCommand(actionSelection, true, false, removeFiles, actionSelection);
    command->setText(QStringLiteral("Remove version"));
    command->finalize();
    Commander* commander = Commander::instance();
    // The macro joins the removal and the change of active thumbnail into one undo step. It opens
    // only after the command was built and finalized, so an exception from those leaves no macro
    // open.
    commander->beginMacro(QStringLiteral("Remove version"));
    const bool clear = command->clearUndoHistory;
    commander->push(command);
    if (!next.isValid()) {
        activateThumb(HID(), Qt::NoModifier);
    } else {
        activateThumb(next, Qt::NoModifier);
        // The index is looked up again because the removal may have moved the thumbnail or dropped
        // it from the grid.
        if (m_indexOfHid.contains(next))
            ensureVisible(rectOfIndex(m_indexOfHid.value(next)), 0, 0);
    }
    commander->endMacro();
    // The history is cleared once the macro is closed, not while it is still being recorded.
    if (clear)
        commander->clear();
}

// Queues sidecar files for the masters of the selected versions, one catalogue at a time, and
// clears the changed mark of those that were queued. Each catalogue has its own transaction, so an
// early return for one leaves the earlier ones committed.
void ThumbView::writeXmp(SelectionList& actionSelection, int action)
{
    QMultiMap<unsigned long long, DbID> byCatalogue;
    for (const DbID& v : actionSelection.selectedDbIDs())
        byCatalogue.insert(v.db, v);
    QString message = QStringLiteral("Write Standard XMP Files");
    bool refused = false;
    QStringList notQueued;  // the sidecars of masters the catalogue did not queue
    QString why;
    AssetManager* assets = AssetManager::instance();
    for (unsigned long long db : byCatalogue.uniqueKeys()) {
        BSqlQuery query(DbIndex(db), true);
        DbConnection& connection = query.connection();
        if (!connection.transaction(true)) {
            qDebug() << "No transaction on catalogue" << db << "to queue its sidecars in";
            return;
        }
        QStringList numbers;
        // Several versions of one master lead to a single entry through DISTINCT: three versions
        // of two masters queue two sidecars.
        for (const DbID& v : byCatalogue.values(db))
            numbers << QString::number(v.id);
        // Ids are numbers formed here, never outside text.
        if (!query.exec(QStringLiteral("SELECT DISTINCT masterID from Version where id in (%1)").arg(numbers.join(QLatin1Char(','))))) {
            qDebug() << query.lastQuery();
            qDebug() << query.lastError().text();
            // The connection is shared: its transaction must not stay open.
            (void)connection.rollback(); // failing already; the handle logs a refused one
            return;
        }
        // The rows are copied out before anything else, because the same query object runs the
        // UPDATE further down and would lose them.
        QList<DbID> masters;
        while (query.next())
            masters << DbID(db, query.value(0).toLongLong());
        if (!masters.isEmpty()) {
            // Action 131 uses the standard export table; the other action that comes here, 132,
            // uses the second one. The manager told about new items below must match the table
            // filled here.
            const bool own = action != 131;
            XmpExportTable& table = own ? assets->bXmpExportTable : assets->xmpExportTable;
            QList<DbID> queued;
            // The failure count is compared before and after the call. Only if it moved does the
            // last write error belong to this call; otherwise an older, unrelated text would be
            // shown.
            const quint64 failuresBefore = Database::writeFailures();
            if (!table.addMasters(masters, db == DbManager::s_tmpDb, &queued)) {
                refused = true;
                why = Database::writeFailures() != failuresBefore ? Database::lastWriteFailureText()
                                                                  : tr("the catalog refused their entries");
                // A refusal can be partial. The masters missing from queued are listed for the
                // user, and the queued ones continue as normal below.
                for (const DbID& master : qAsConst(masters))
                    if (!queued.contains(master))
                        notQueued << ImageMasterAsset::pathFromID(master).toQString() + QStringLiteral(".xmp");
            }
            if (own)
                message = QStringLiteral("Write Kestravon XMP File");
            // Only a master whose sidecar is queued loses its mark: the others are still to write.
            QStringList masterNumbers;
            for (const DbID& master : qAsConst(queued))
                masterNumbers << QString::number(master.id);
            if (!queued.isEmpty()) {
                (own ? XmpManager::instanceDorrin() : XmpManager::instanceStandard())->itemAdded();
                if (!query.exec(QStringLiteral("UPDATE Master set dirty = 0 where id in (%1)")
                                    .arg(masterNumbers.join(QLatin1Char(','))))) {
                    qDebug() << query.lastQuery();
                    qDebug() << query.lastError().text();
                    (void)connection.rollback(); // failing already; the handle logs a refused one
                    return;
                }
            }
        }
        // Marks that stay only make their sidecars be written once more.
        if (!connection.commit())
            qDebug() << "The masters' changed marks stay on catalogue" << db;
    }
    // A refusal does not stop the loop, so the prompt comes once, after all catalogues were tried,
    // with the paths gathered from each of them.
    if (refused) {
        message = tr("Not every XMP file could be queued for writing");
        // Their masters keep their changed marks: a later request queues them again.
        UserPrompt::notStored(tr("These XMP files could not be queued for writing (%1); their photographs stay "
                                 "marked as changed:\n%2")
                                  .arg(why, notQueued.join(QLatin1Char('\n'))));
    }
    Commander::instance()->showMessage(message, 1.0, false);
}

// A local-file URL of the file's folder: "#" or "?" in a folder name stay part of the path.
QUrl thumbMasterFolderUrl(const QString& file) { return QUrl::fromLocalFile(QFileInfo(file).absolutePath()); }

// Opens the folder of one master file, even when many versions are selected. Each failed lookup is
// logged and ends the method, with no message to the user.
void ThumbView::showMasterLocation(SelectionList& actionSelection)
{
    // The thumbnail whose menu was open wins over the hot one, also when it is part of a larger
    // selection.
    const DbID target = m_contextVersion.isValid() ? m_contextVersion : actionSelection.hotness().id;
    if (target.isNull()) {
        qDebug() << "Show master location needs a valid target";
        return;
    }
    auto* allocator = dynamic_cast<VersionAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Version")));
    AssetPtr<VersionAsset> version = allocator ? AssetPtr<VersionAsset>(AssetRef(allocator->findAsset(target))) : AssetPtr<VersionAsset>();
    if (version.isNull()) {
        qDebug() << "showMasterLocationAction couldn't get version asset " << target;
        return;
    }
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    if (master.isNull()) {
        qDebug() << "showMasterLocationAction couldn't get image master asset for " << target;
        return;
    }
    AutoUser user;
    // The path is read only after the master has loaded; a nonzero result means that it could not
    // be.
    if (master->waitBlock(user) != 0) {
        qDebug() << "showMasterLocationAction couldn't validate image master asset for" << target;
        return;
    }
    const QUrl url = thumbMasterFolderUrl(QString(master->filePathName()));
    // An empty std::function tests as false, so the desktop service is used unless a replacement
    // was set.
    const bool opened = g_thumbOpenUrl ? g_thumbOpenUrl(url) : QDesktopServices::openUrl(url);
    if (!opened)
        qDebug() << "Failed to open path " << url.toLocalFile();
}

// Runs in two passes under one progress dialog: the first finds the distinct masters of the
// versions, the second syncs each of them. The map is keyed by master id, so a master with several
// selected versions is synced once.
void ThumbView::mergeMetadata(const QList<DbID>& ids)
{
    auto* allocator = dynamic_cast<VersionAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Version")));
    QProgressDialog progress(QString(), tr("Cancel"), 0, ids.size(), nullptr);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setWindowTitle(tr("Merging Metadata..."));
    QMap<DbID, AssetPtr<ImageMasterAsset>> masters;
    AutoUser user;
    try {
        for (int i = 1; i <= ids.size(); ++i) {
            progress.setLabelText(QStringLiteral("%1 %2 %3 %4.")
                .arg(tr("Preparing job"), QString::number(i), tr("of"), QString::number(ids.size())));
            // For a modal dialog setValue() also processes pending events. That is how a click on
            // Cancel gets noticed, and it means that other event handlers can run in the middle of
            // this loop.
            progress.setValue(i);
            AssetPtr<VersionAsset> version =
                allocator ? AssetPtr<VersionAsset>(AssetRef(allocator->findAsset(ids[i - 1]))) : AssetPtr<VersionAsset>();
            if (!version.isNull()) {
                AssetPtr<ImageMasterAsset> master = version->imageMaster();
                if (!master.isNull()) {
                    master->waitBlock(user);
                    if (!masters.contains(master->dbId()))
                        masters.insert(master->dbId(), master);
                }
            }
            // Cancelling leaves through the same catch as an error. During this first pass no
            // master has been synced yet.
            if (progress.wasCanceled())
                throw 57005;
        }
        // The range changes from the number of versions to the number of masters, which can be
        // smaller.
        progress.setMaximum(masters.size());
        progress.setValue(1);
        int j = 0;
        for (auto it = masters.constBegin(); it != masters.constEnd(); ++it) {
            ++j;
            progress.setLabelText(QStringLiteral("%1 %2 %3 %4.")
                .arg(tr("Processing"), QString::number(j), tr("of"), QString::number(masters.size())));
            progress.setValue(j);
            // The first nonzero result ends the pass. Masters handled before it stay synced, and
            // the later ones are not tried.
            const int error = it.value()->syncMetaData(false);
            if (error)
                throw error;
            if (progress.wasCanceled())
                throw 57005;
        }
    } catch (int code) {
        qDebug() << "Reload meta data error : " << code;
    }
}

// Gathers the master file paths in the order of ids and opens the external editor with a switch
// for the action. Versions without an asset or master are skipped. Two versions of one master give
// its path twice.
void ThumbView::runHdr(const QList<DbID>& ids, int action)
{
    AssetManager* assets = AssetManager::instance();
    QStringList files, first;
    for (const DbID& id : ids) {
        AutoUser user;
        AssetPtr<VersionAsset> version(assets->getAsset(id, "", false));
        if (!version.isNull()) {
            version->waitBlock(user);
            AssetPtr<ImageMasterAsset> master = version->imageMaster();
            if (!master.isNull()) {
                master->waitBlock(user);
                files << QString(master->filePathName());
            }
        }
        // Takes a copy as soon as one path has been found and then stays fixed. For files a and b,
        // first is [a] while files grows to [a, b]. If the first version yields no path, the next
        // one that does is used.
        if (first.isEmpty())
            first = files;
    }
    if (action == 49)
        HdrEditor::open(QStringLiteral("-h"), files);
    else if (action == 50)
        HdrEditor::open(QStringLiteral("-a"), first);
    else
        HdrEditor::open(QStringLiteral("-b"), files);
}
