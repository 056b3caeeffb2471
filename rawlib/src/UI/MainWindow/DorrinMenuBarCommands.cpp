// The commands behind the menu entries. Most hand the work to other subsystems; the quick
// adjustments push one undoable partial settings change each.
#include "UI/MainWindow/DorrinMenuBar.h"

#include "Utilities/UserPrompt.h"
#include "Asset/AssetManager.h"
#include "Asset/Asset.h"
#include "Utilities/BUuid.h"
#include "Batch/BatchQueue.h"
#include "Batch/BatchQueueCommands.h"
#include "UI/Batch/BatchConvertDialog.h"
#include "Catalogue/CFileOpener.h"
#include "UI/SettingsTree/CSettingsTreeDialog.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "cameras/CameraDataExporter.h"
#include "Catalogue/CameraDefaults.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ContainerAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "UI/Kit/CEHandler.h"
#include "UI/Dialogs/CheckForUpdate.h"
#include "UI/Dialogs/CheckForUpdatesDialog.h"
#include "Commands/Commander.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "UI/Kit/CustomEvents.h"
#include "Asset/DNGWriter.h"
#include "DbManager/DbManager.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Batch/FileExportBatch.h"
#include "Utilities/FileUtilities.h"
#include "Print/FilePrintBatch.h"
#include "UI/Dialogs/GetHelp.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "UI/Dialogs/ImportDialog.h"
#include "Asset/LumivantAsset.h"
#include "UI/Preferences/LumivantConfigDialog.h"
#include "Utilities/Product.h"
#include "Utilities/TextConversions.h"
#include "UI/Viewer/MultiImageView.h"
#include "UI/Queues/NewBatchSettingsDialog.h"
#include "Options/OptionList.h"
#include "Catalogue/PathTable.h"
#include "UI/Queues/PrintProgressDialog.h"
#include "Catalogue/ProgramArguments.h"
#include "Browser/SelectionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "UI/Dialogs/SystemInfoDialog.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/UberWindow.h"
#include "UI/Trees/DirectoryView.h"
#include "Asset/VersionAsset.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QTextStream>
#include <QUrl>
#include <QUrlQuery>

namespace {
using W = DorrinMainWindow;

// Null when there is no globals object or it holds no main window. A non-null result therefore
// also proves that globals exists, which is why newUber(), newBrowser() and newJWindow() use
// globals without a test of their own.
DorrinMainWindow* mainWindow()
{
    return globals ? globals->mainWindow : nullptr;
}

// Null without a main window, so a caller that compares an action with the result must first rule
// out a null action.
QAction* mainAction(int id)
{
    DorrinMainWindow* w = mainWindow();
    return w ? w->action(id) : nullptr;
}

// The organize window the commands act on. newUber() and newJWindow() replace it, so fetch it anew
// in each command and test it for null rather than keeping the pointer.
UberWindow* topWindow()
{
    DorrinMainWindow* w = mainWindow();
    return w ? w->m_topWindow : nullptr;
}

// Null when the slot was called directly instead of through a signal, or when the sender is no
// QAction. The slots that need an entry's data or text return early in that case.
QAction* senderAction(QObject* sender)
{
    return qobject_cast<QAction*>(sender);
}

void status(const QString& text, double seconds, bool warning)
{
    Commander::instance()->showMessage(text, seconds, warning);
}

// A partial change: a bare option list as the layer of the version's current layer id.
void pushPartial(const AssetPtr<VersionAsset>& version, const Settings& current, OptionList* options,
                 const QString& text)
{
    // Built with false and given its single layer by hand, unlike the Settings(true) used further
    // down, whose layer 0 is written to straight away.
    auto* change = new Settings(false);
    auto* layer = new SettingsLayer;
    // A negative curLayer means no current layer, and the change then addresses id 0 at position
    // 0. With curLayer 2 and that layer at position 1, the change gets layerId 2 and layerPos 1,
    // so it names the same layer the values were read from.
    const SettingsLayer* currentLayer = current.curLayer >= 0 ? current.layerByID(current.curLayer) : nullptr;
    layer->layerId = currentLayer ? currentLayer->layerId : 0;
    layer->layerPos = currentLayer ? currentLayer->layerPos : 0;
    // The list is handed over, not copied: adjust() allocates it and must neither delete it nor
    // write to it after this call.
    layer->options = options;
    change->addLayer(layer);
    change->curLayer = layer->layerId;
    Commander::instance()->push(
        new SettingsChangedCmd(QList<DbID>() << version->dbId(), change, text, QStringList()));
}

// The common steps of the quick adjustments: the active version, its settings under their lock,
// the step from the sender's data. `apply` fills the change from the current layer's options.
template <class Apply>
void adjust(QObject* sender, Apply apply)
{
    // Held in a local pointer, so the whole adjustment works on one version even if the hot
    // version changes meanwhile.
    AssetPtr<VersionAsset> version = Commander::instance()->hotVersion;
    if (version.isNull())
        return;
    AutoUser user;
    user.record(version.get());
    if (version->waitBlock(user) != 0 || !version->valid())
        return;
    AssetPtr<SettingsAsset> settings = version->settingsAsset();
    if (settings.isNull())
        return;
    // Stays in scope to the end of the function, so the settings remain locked while the old value
    // is read, the new one is worked out and the command is pushed. That matters because `current`
    // below is a reference into the asset, not a copy.
    BMutexLocker locker;
    user.record(settings.get());
    if (settings->waitBlock(user, &locker) != 0)
        return;
    const Settings& current = settings->settings;
    // The same fallback as in pushPartial(): without a current layer the old value comes from
    // layer 0, the layer the change will then address.
    SettingsLayer* layer = current.layerByID(current.curLayer < 0 ? 0 : current.curLayer);
    // May be null, so each `apply` function has to cope with a missing option list.
    OptionList* now = layer ? layer->options : nullptr;
    QAction* action = senderAction(sender);
    if (!action)
        return;
    // Allocated after the last early return, so no path leaves the list behind without an owner.
    auto* change = new OptionList(true);
    apply(now, action->data(), change);
    change->setBool(QStringLiteral("hasSettings"), 0, true);
    // The entry's text serves twice, as the text of the command and as the status message, so
    // renaming a menu entry changes both.
    pushPartial(version, current, change, action->text());
    status(action->text(), 1, false);
}

// Gives 0 when there is no list. `found` is not passed on, so callers cannot tell a missing option
// from a stored value.
int intOf(OptionList* list, const char* name)
{
    bool found = false;
    return list ? list->getInt(QString::fromLatin1(name), 0, found) : 0;
}
} // namespace

// ---- quick adjustments ----

void DorrinMenuBar::adjustExposure()
{
    // The change carries the resulting exposure, not the step: with 1.0 stored and an entry whose
    // data is 0.25, it holds 1.25.
    adjust(sender(), [](OptionList* now, const QVariant& data, OptionList* change) {
        bool found = false;
        const double current = now ? now->getDouble(QStringLiteral("exposureval"), 0, found) : 0.0;
        const double step = data.toDouble();
        // A step of exactly 0 is the reset entry and gives 0.0 whatever was stored. An entry
        // without data also reads as 0 and so resets too.
        double value = step == 0.0 ? 0.0 : current + step;
        // Repeated steps in binary fractions leave a remainder: three steps of 0.1 followed by one
        // of -0.3 end near 0.00000000000000006. Snapping the narrow band around zero makes
        // stepping back end at exactly 0; a value of 0.005 itself is kept.
        if (value > -0.005 && value < 0.005)
            value = 0.0;
        change->setDouble(QStringLiteral("exposureval"), 0, value);
    });
}

void DorrinMenuBar::adjustTint()
{
    // Relative like the exposure, but a step of 0 is no reset here: a stored tint of 10 becomes 5
    // with data -5 and stays 10 with data 0. The two white options travel in the same change as
    // the tint, so a single undo takes back all three.
    adjust(sender(), [](OptionList* now, const QVariant& data, OptionList* change) {
        change->setInt(QStringLiteral("whitetype"), 0, 7);
        change->setBool(QStringLiteral("whiteauto"), 0, true);
        change->setInt(QStringLiteral("tint"), 0, intOf(now, "tint") + data.toInt());
    });
}

void DorrinMenuBar::adjustTemperature()
{
    // Mirrors adjustTint() for the other value: 5000 with data 200 is stored as 5200. The tint is
    // not part of the change, as only the options written here are.
    adjust(sender(), [](OptionList* now, const QVariant& data, OptionList* change) {
        change->setInt(QStringLiteral("whitetype"), 0, 7);
        change->setBool(QStringLiteral("whiteauto"), 0, true);
        change->setInt(QStringLiteral("kelvin"), 0, intOf(now, "kelvin") + data.toInt());
    });
}

void DorrinMenuBar::adjustWBAsShot()
{
    // Copies the values kept under "okelvin" and "otint" over the working pair, so the result does
    // not depend on earlier adjustments. The entry's data is unused, but adjust() still needs a
    // sending action for the text.
    adjust(sender(), [](OptionList* now, const QVariant&, OptionList* change) {
        change->setInt(QStringLiteral("whitetype"), 0, 8);
        change->setInt(QStringLiteral("kelvin"), 0, intOf(now, "okelvin"));
        change->setInt(QStringLiteral("tint"), 0, intOf(now, "otint"));
    });
}

// Unlike the adjustments above, this one goes to the thumbnail selection rather than the hot
// version, and as one command for all the ids. It stores an absolute value, so no old settings
// have to be read or locked first.
void DorrinMenuBar::adjustRotation()
{
    QAction* action = senderAction(sender());
    if (!action)
        return;
    // Written as it stands, not added to the present rotation, so triggering the same entry twice
    // gives the same result as once.
    const int index = action->data().toInt();
    UberWindow* top = topWindow();
    if (!top || !top->m_thumbView)
        return;
    QList<DbID> ids = top->m_thumbView->m_selection.visibleDbIDs();
    if (ids.isEmpty())
        return;
    // The command keeps a copy of the change.
    Settings settings(true);
    settings.layerByID(0)->options->setInt(QStringLiteral("autorotate"), 0, index);
    Commander::instance()->push(new BulkSettingsChangedCmd(ids, &settings, action->text(), QString()));
    status(action->text(), 1, false);
}

void DorrinMenuBar::configureLumivant()
{
    // Taken before the dialog opens and kept across it, so the result goes to the version that was
    // hot when the user started, even if another becomes hot in the meantime.
    AssetPtr<VersionAsset> version = Commander::instance()->hotVersion;
    if (version.isNull())
        return;
    LumivantConfigDialog dialog(mainWindow(), nullptr, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The variables go straight to the engine asset, while only the tint switch below travels in a
    // command. Without an engine asset the variables are skipped, yet the switch is still pushed.
    AssetPtr<LumivantAsset> engine(AssetRef(version->lumivant()));
    if (!engine.isNull())
        engine->setLumivantVariables(dialog.m_variables);
    // On the heap, in contrast to adjustRotation(): this command is handed the pointer itself, and
    // nothing here deletes the object afterwards.
    auto* settings = new Settings(true);
    // An int option read as a switch: a bool write would not take on it.
    settings->layerByID(0)->options->setInt(QStringLiteral("lvtintmeta"), 0, dialog.m_variables.tintType != 0 ? 1 : 0);
    Commander::instance()->push(new SettingsChangedCmd(QList<DbID>() << version->dbId(), settings,
                                                       QStringLiteral("Configure Lumivant"), QStringList()));
    status(QStringLiteral("Configure Lumivant"), 1, false);
}

// ---- default settings ----

void DorrinMenuBar::saveDefaultSettings()
{
    saveDefaults(false);
}

void DorrinMenuBar::saveCameraDefaultSettings()
{
    saveDefaults(true);
}

// Starts from the program's default options, lays the active image's own data over them, lets the
// user choose in the settings tree and stores what was left enabled. `perCamera` affects the file
// name and the messages; the settings are gathered the same way in both cases.
void DorrinMenuBar::saveDefaults(bool perCamera)
{
    const char* who = perCamera ? "saveCameraDefaultSettings()" : "saveDefaultSettings()";
    AssetPtr<VersionAsset> version = Commander::instance()->hotVersion;
    if (version.isNull()) {
        CWarningDialog(tr("No Selection"), QStringLiteral("saveDefaultSettingsNoSelection"), this,
                       tr("You must have an image selected."), QString(), QString())
            .runInform();
        status(tr("No defaults were saved, because there is no image selected"), 5, true);
        return;
    }
    AutoUser user;
    user.record(version.get());
    // The result of the wait is not looked at; the valid() test that follows decides whether to go
    // on.
    version->waitBlock(user);
    if (!version->valid()) {
        qDebug("%s - couldn't validate version asset", who);
        return;
    }
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    // A version without a master still gets a name: defaultsName() is then called with a null
    // camera reader.
    const BString fileName =
        defaultsName(master.isNull() ? AssetPtr<CameraReaderAsset>() : master->cameraReaderAsset(), perCamera);

    Settings settings(true);
    SettingsLayer* main = settings.layerByID(0);
    if (globals && globals->defaultOptions) {
        // The layer's own list is deleted because the copy takes its place. It has to be a copy:
        // the image data is merged into it and the dialog works on these settings, and neither may
        // alter the program-wide defaults.
        delete main->options;
        main->options = new OptionList(*globals->defaultOptions);
    }
    // Only the data that copyImageSpecificData() picks comes from the image; its other adjustments
    // do not reach the defaults. Without settings or a layer 0 the plain defaults are offered.
    AssetPtr<SettingsAsset> versionSettings = version->settingsAsset();
    if (!versionSettings.isNull()) {
        user.record(versionSettings.get());
        versionSettings->waitBlock(user);
        if (SettingsLayer* source = versionSettings->settings.layerByID(0))
            if (source->options)
                main->options->copyImageSpecificData(source->options);
    }
    CSettingsTreeDialog dialog(topWindow(), false);
    // The dialog receives the address of the local object, so `settings` has to be declared before
    // the dialog and outlive it.
    dialog.setImportSettings(&settings);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A separate object that belongs to this function, hence the delete at the end, which both the
    // success and the failure path reach.
    Settings* chosen = dialog.copyEnabledSettings();
    // The leading :: is required: without it the name would find the member saveDefaults(bool),
    // which hides the free function. Zero means success.
    const int result = ::saveDefaults(chosen, fileName);
    if (result != 0) {
        qDebug("%s wasn't successful", perCamera ? "saveCameraDefaultSettings()" : "saveDefaultSettings()");
        status((perCamera ? tr("Save camera default settings was unsuccessful for ")
                          : tr("Save default settings was unsuccessful for "))
                   + QString(fileName),
               5, true);
    } else {
        status((perCamera ? tr("Saved camera default settings ") : tr("Saved default settings ")) + QString(fileName),
               1, false);
    }
    delete chosen;
}

// ---- files, imports, exports ----

void DorrinMenuBar::fileOpen()
{
    QStringList filters;
    filters << tr("All Files (*)") << tr("Dorrin 4 Work Queues (*.work)");
    CameraReaderFactory::buildFileFilterList(filters);
    BSettings2* s = globals ? &globals->settings : nullptr;
    // Nothing stored: the folder tree's last folder; without a tree, or before it has one, home.
    QString folder;
    // Only the fallback is worked out here. A folder stored by an earlier use of the dialog takes
    // precedence when `start` is read below.
    if (UberWindow* top = topWindow())
        if (top->m_folderView)
            folder = top->m_folderView->getLastDir();
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString start = s ? lmv::readText(*s, QStringLiteral("/Dialogs/FileOpen/LastFolder"), folder) : folder;
    // Not const, because the dialog uses it both ways: it preselects this filter and writes back
    // the one the user ended with, which is then stored. The fallback is the last entry of the
    // list, so the order in which filters are added matters.
    QString filter = s ? lmv::readText(*s, QStringLiteral("/Dialogs/FileOpen/LastFilter"), filters.last())
                       : filters.last();
    const QStringList files = QFileDialog::getOpenFileNames(mainWindow(), tr("Select files to open"), start,
                                                            filters.join(QStringLiteral(";;")), &filter);
    if (files.isEmpty())
        return;
    new CFileOpener(files, false);
    // Reached only after files were chosen, so a cancelled dialog leaves the remembered folder and
    // filter alone. With files from a multiple selection, the first one's folder is stored.
    if (s) {
        s->setValue(QStringLiteral("/Dialogs/FileOpen/LastFolder"), QFileInfo(files.first()).absolutePath());
        s->setValue(QStringLiteral("/Dialogs/FileOpen/LastFilter"), filter);
    }
}

// Goes from the temporary database's top container to the path row of the opened files, and from
// that row's id to the container to be shown. Each stage that fails is logged and ends the command
// without touching the window.
void DorrinMenuBar::showOpenedFiles()
{
    const DbIndex tmp = DbManager::s_tmpDb;
    AssetManager* assets = AssetManager::instance();
    BaseAssetPtr top = assets->getAsset(DbID(tmp, 1), "container", false);
    if (top.isNull()) {
        qDebug() << "showOpenedFiles can't get the top of the db " << tmp;
        return;
    }
    AutoUser user;
    if (top->waitBlock(user) != 0) {
        qDebug() << "showOpenedFiles can't validate " << tmp;
        return;
    }
    // The folder row the file opener gathers opened files under.
    const BString stored = CFileOpener::openedFilesPath();
    PathTableItem row;
    // The lookup fills `row` when the path is known; otherwise addItems() records the path and
    // fills it. Either way row.id is what the next lookup needs.
    if (!assets->pathTable.doesPathExist(row, tmp, stored) && !assets->pathTable.addItems(row, tmp, stored)) {
        qDebug("The folder of the opened files could not be recorded");
        return;
    }
    BaseAssetPtr opened = assets->ioAssetManager()->getAsset(BString(), "container", row.id);
    // Until something is opened the folder has no container row: there is nothing to show.
    if (opened.isNull() || opened->waitBlock(user) != 0 || opened->dbId().id == 0) {
        qDebug() << "showOpenedFiles can't validate " << (opened.isNull() ? row.id : opened->dbId());
        return;
    }
    // Posted, not sent: the event is handled after this slot has returned to the event loop, when
    // `user` no longer holds the assets. Qt deletes a posted event itself, so it must come from
    // new.
    if (globals && globals->eventHandler)
        QCoreApplication::postEvent(globals->eventHandler, new ShowContainerEvent(opened->dbId()));
}

void DorrinMenuBar::FileImportFolder()
{
    // Works only as the slot of a menu action; code that already has a folder calls importFolder()
    // directly.
    if (!senderAction(sender()))
        return;
    BSettings2* s = globals ? &globals->settings : nullptr;
    const QString start = s ? lmv::readText(*s, QStringLiteral("/Browser/lastselectedpath"),
                                            QString(globals->catalogFolder))
                            : QString();
    const QString folder = QFileDialog::getExistingDirectory(
        mainWindow(), tr("Select a folder containing photos that you want to import into a catalog."), start,
        QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) {
        status(tr("Import cancelled"), 1, false);
        return;
    }
    // Stored before the import dialog opens, so the folder is remembered even if the user then
    // cancels that dialog.
    if (s)
        s->setValue(QStringLiteral("/Browser/lastselectedpath"), folder);
    importFolder(folder);
}

void DorrinMenuBar::importFolder(const QString& folder)
{
    ImportDialog dialog(mainWindow(), folder);
    dialog.importSettings().importPath = folder;
    if (dialog.recurseSubfolders)
        dialog.recurseSubfolders->setChecked(true);
    // Accepting is not enough: without a chosen location the import has no target and is reported
    // as cancelled.
    if (dialog.exec() == QDialog::Accepted && dialog.locationChosen()) {
        status(tr("Importing from ") + folder, 3, false);
        // A copy, so that importPath can be compressed for the job below while the dialog's own
        // settings keep the plain path, which is registered for showing the folder.
        ImportSettings settings = dialog.importSettings();
        const QUuid catalogue(settings.libraryUuid);
        const DbIndex index = DbManager::instance()->index(catalogue);
        settings.importPath = QString(DbManager::instance()->compressFilesystemPath(index, BString(settings.importPath)));
        ImportJobTable::ImportJob job;
        job.state = 0;
        job.db = catalogue;
        job.data = settings.toString();
        // The id is made here rather than left to the job table, so the folder can be registered
        // under it before the job exists. Once the job is created, its entry is therefore already
        // in place, however soon it ends.
        const QUuid uid = BUuid::createUuid();
        // The folder the dialog imports, which the user may have picked there.
        showFolderWhenImported(uid, dialog.importSettings().importPath, DbID(index, settings.libraryID));
        // A null uid in the returned job means it was not stored. No job will then end under this
        // id, so both entries made just before are taken out again.
        if (AssetManager::instance()->importJobTable.createJob(job, uid).uid.isNull()) {
            m_importedFolders.remove(uid);
            m_importedInto.remove(uid);
            UserPrompt::notStored(tr("The import could not be started: the catalogue did not store its job"));
        }
        return;
    }
    status(tr("Import cancelled"), 1, true);
}

void DorrinMenuBar::showFolderWhenImported(const QUuid& uid, const QString& folder, const DbID& into)
{
    // The two tables share their keys: whoever adds or removes an id in one must do the same in
    // the other, as importFolder() does on failure.
    m_importedFolders.insert(uid, folder);
    m_importedInto.insert(uid, into);
}

// Two lookups in the container's own database lead to the result: the path text gives a path row,
// and that row's id gives the container row. A miss at either one gives a null id, which tells the
// caller there is no such folder yet, not that something failed.
DbID DorrinMenuBar::importedFolderContainer(const QString& folder, const DbID& into)
{
    if (into.isNull())
        return DbID();
    const QString base = QString(ContainerAsset::pathFromID(into));
    if (base.isEmpty())
        return DbID();
    // As the import names it: the container's path followed by the folder's absolute path, the
    // folder part of a file's place there.
    const QString stored =
        QFileInfo(base + makeTmpDBPath(QDir(folder).absolutePath()) + QStringLiteral("/f")).path();
    AssetManager* assets = AssetManager::instance();
    PathTableItem path;
    if (!assets->pathTable.doesPathExist(path, into.db, BString(stored)))
        return DbID();
    // Serves as question and answer: pathID is filled in first, and getForLibPath() completes the
    // row, from which the id is returned.
    ContainerItem row;
    row.pathID = path.id;
    if (!assets->containerInfoTable.getForLibPath(row, into.db))
        return DbID();
    return row.id;
}

QString DorrinMenuBar::notImportedText(const QStringList& files)
{
    // Any count but 1 takes the plural form, with %n replaced by the number. Two files give a
    // heading that starts with "2 files" and two lines below it. An empty list would read as 0
    // files, so showNotImported() returns before it gets here.
    QString text = files.size() == 1 ? tr("1 file could not be read and was not imported:")
                                     : tr("%n files could not be read and were not imported:", nullptr, files.size());
    for (const QString& file : files)
        text += QLatin1Char('\n') + file;
    return text;
}

void DorrinMenuBar::showNotImported(const QStringList& files)
{
    if (files.isEmpty())
        return;
    // Logged as well as shown, so the names remain available after the message is closed.
    for (const QString& file : files)
        qWarning().noquote() << "Not imported:" << file;
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Import"), notImportedText(files), QMessageBox::Ok,
                                mainWindow());
    box->setObjectName(QStringLiteral("notImportedMessage"));
    // show() returns at once and no pointer is kept, so the box has to delete itself when the user
    // closes it. An automatic variable would vanish as soon as this function ended.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void DorrinMenuBar::showImportStopped(const QString& reason)
{
    qWarning().noquote() << "Import stopped:" << reason;
    // The job's own sentence says what happened and what is kept.
    const QString text = reason.isEmpty() ? tr("The import stopped before every file was imported.") : reason;
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Import"), text, QMessageBox::Ok, mainWindow());
    box->setObjectName(QStringLiteral("importStoppedMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void DorrinMenuBar::importKeywords()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Import Keywords"), QString(),
                                                      tr("Text Files (*.txt);;All Files (*.*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    // Text mode turns CR LF line ends into plain newlines, so keyword lists written on different
    // systems read alike.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // Reads through `file`, which is declared earlier and so is destroyed after the stream.
    QTextStream stream(&file);
    if (!AssetManager::instance()->metaDataTable.importKeywords(stream, DbID()))
        QMessageBox::warning(this, tr("Import Keywords"),
                             tr("Not every keyword of '%1' could be imported into the catalog.").arg(path));
}

void DorrinMenuBar::FileExport(QAction* action)
{
    int mode = -1;
    // The test for a null action comes first because mainAction() is null without a main window:
    // two nulls would compare equal and start export mode 0.
    if (action && action == mainAction(W::ACT_EXPORT_FILES))
        mode = 0;
    else if (action && action == mainAction(W::ACT_MAKE_A_COPY))
        mode = 1;
    else if (action && action == mainAction(W::ACT_CREATE_A_WEB_GALLERY))
        mode = 2;
    // Other actions that arrive through the same signal leave the mode at -1 and are ignored.
    if (mode < 0)
        return;
    if (FileExportBatch* batch = FileExportBatch::instance(mode))
        batch->runDialog();
}

void DorrinMenuBar::FileDownload()
{
    if (!senderAction(sender()))
        return;
    if (FileDownloadBatch* batch = FileDownloadBatch::instance())
        batch->runDialog();
}

void DorrinMenuBar::FilePrint()
{
    UberWindow* top = topWindow();
    if (!senderAction(sender()) || !top)
        return;
    if (FilePrintBatch* print = FilePrintBatch::instance()) {
        // The selection is handed over first and the progress dialog asked for afterwards; it may
        // be null, in which case nothing is shown.
        top->printSelected(print);
        if (PrintProgressDialog* d = print->dialog())
            d->show();
    }
}

void DorrinMenuBar::doBatch()
{
    BatchConvertDialog::staticDoConvert();
}

QString DorrinMenuBar::freeBatchName()
{
    const QString base = QStringLiteral("new queue");
    // Without globals or a queue list no name counts as taken, so the plain base name is proposed.
    auto taken = [](const QString& name) {
        if (!globals || !globals->batchQueues)
            return false;
        for (BatchQueue* q : globals->batchQueueList())
            if (q->name() == name)
                return true;
        return false;
    };
    QString name = base;
    // With "new queue" and "new queue_1" present, the loop tries both, then stops at "new
    // queue_2". A gap is reused: if only "new queue" and "new queue_2" exist, the result is "new
    // queue_1".
    for (int n = 1; taken(name); ++n)
        name = base + QLatin1Char('_') + QString::number(n);
    return name;
}

void DorrinMenuBar::DoSendToBatch(QAction* action)
{
    if (!action)
        return;
    BatchQueue* queue = nullptr;
    if (action == mainAction(W::ACT_NEW_BATCH_PRESET)) {
        // Created before the dialog so that it can show the queue's initial configuration. Until
        // the command below takes it, this function owns it, which is why a cancelled dialog must
        // delete it.
        auto* created = new BatchQueue(BString(freeBatchName()));
        NewBatchSettingsDialog dialog(mainWindow());
        dialog.setConfig(*created);
        if (dialog.exec() != QDialog::Accepted) {
            delete created;
            return;
        }
        // Comes before the command text is built, so the text carries the name left in the dialog,
        // not the proposed one.
        dialog.saveConfig(*created);
        auto* command = new NewBatchQueueCommand(created);
        command->setText(tr("New batch '%1'").arg(created->name()));
        Commander::instance()->push(command);
        // Still used after the push, to send the selection to the new queue at once; from the push
        // on it must not be deleted here.
        queue = created;
    } else {
        const QList<BatchQueue*> queues = globals && globals->batchQueues ? *globals->batchQueues : QList<BatchQueue*>();
        // Entries are matched by name through iconText(), which, unless set separately, is the
        // entry's text without the mnemonic ampersand. If two queues share a name, the first one
        // gets the images.
        for (BatchQueue* q : queues)
            if (!BatchQueue::isExcluded(q) && q->name() == action->iconText()) {
                queue = q;
                break;
            }
    }
    if (queue)
        if (UberWindow* top = topWindow())
            top->batchSelected(queue);
}

void DorrinMenuBar::HotkeyPress(QKeySequence keySeq)
{
    const QList<BatchQueue*> queues = globals && globals->batchQueues ? *globals->batchQueues : QList<BatchQueue*>();
    // Runs through to the end, unlike the search in DoSendToBatch(): each queue with this hotkey
    // receives the selection. The loop uses its own copy of the list, so a change to the shared
    // list during batchSelected() does not disturb it.
    for (BatchQueue* q : queues)
        if (!BatchQueue::isExcluded(q) && q->hotkey == keySeq)
            if (UberWindow* top = topWindow())
                top->batchSelected(q);
}

QString DorrinMenuBar::dngTarget(const QString& masterPath)
{
    // baseName() stops at the first dot: "/photos/IMG_1.v2.CR2" gives "/photos/IMG_1.dng". Masters
    // in one folder that differ only after that dot share a target, and the test in exportDNG()
    // then keeps the second export from overwriting the first.
    const QFileInfo info(masterPath);
    return info.path() + QLatin1Char('/') + info.baseName() + QStringLiteral(".dng");
}

void DorrinMenuBar::exportDNG()
{
    AssetPtr<VersionAsset> version = Commander::instance()->hotVersion;
    if (version.isNull())
        return;
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    if (master.isNull())
        return;
    const QString target = dngTarget(QString(master->filePathName()));
    // Never over an existing file: for a DNG master the target is the master itself.
    if (QFileInfo::exists(target)) {
        QMessageBox::warning(this, tr("DNG Export"),
                             tr("%1 already exists. The DNG file was not written.").arg(target));
        return;
    }
    AssetPtr<DNGWriter> writer(new DNGWriter(master, BString(target)));
    AutoUser user;
    user.record(writer.get());
    GuiRequestor::instance()->blockGui(writer, user, nullptr);
    QMessageBox::about(this, tr("DNG Export"), QString());
}

// ---- organize windows and views ----

void DorrinMenuBar::newUber()
{
    DorrinMainWindow* w = mainWindow();
    if (!w)
        return;
    auto* uber = new UberWindow(w->workspace(), Qt::WindowFlags());
    // Set before the window is registered and shown, so commands that go through topWindow()
    // already reach the new window.
    w->m_topWindow = uber;
    globals->addWindow(uber);
    uber->show();
    uber->setView(1, false);
}

void DorrinMenuBar::newBrowser()
{
    DorrinMainWindow* w = mainWindow();
    if (!w)
        return;
    const bool maximized =
        globals->windows.isEmpty() && lmv::readFlag(globals->settings, QStringLiteral("/LastRun/Maximized"), false);
    auto* uber = new UberWindow(w->innerWindow(), Qt::WindowFlags());
    // Here the new window fills the inner window as its central widget, whereas newUber() puts it
    // into the workspace. QMainWindow takes ownership of its central widget and drops the one it
    // had before.
    w->innerWindow()->setCentralWidget(uber);
    globals->addWindow(uber);
    if (globals->programArguments && !globals->programArguments->filenamesList().isEmpty())
        uber->m_openArgumentFiles = true;
    uber->setView(1, false);
    // A toggle, not a setting, so it depends on the state of a freshly built window and must run
    // once. It comes before restoreSettings(), so the stored splitter positions are applied to the
    // final orientation.
    if (lmv::readFlag(globals->settings, QStringLiteral("/UberWindow/alt1"), true))
        uber->toggleOrientation();
    // The last run's geometries, splitters, selection and hot version.
    uber->restoreSettings();
    if (!maximized)
        uber->showMaximized();
}

// The folder is not passed on as an argument but left in the settings, so it has to be written
// before the window is built.
void DorrinMenuBar::doBrowse(QString dir)
{
    if (globals)
        globals->settings.setValue(QStringLiteral("/Browser/dir"), dir);
    newBrowser();
}

void DorrinMenuBar::resetBrowser()
{
    if (globals)
        globals->settings.setValue(QStringLiteral("/Browser/dir"), QString());
}

void DorrinMenuBar::newJWindow()
{
    DorrinMainWindow* w = mainWindow();
    if (!w)
        return;
    ICCManager::instance()->cleanUp();
    const QString path = QString(globals->systemHome) + QStringLiteral("/../testfiles/j/test.jpg");
    auto* uber = new UberWindow(w->workspace(), Qt::WindowFlags());
    w->m_topWindow = uber;
    uber->setView(0, false);
    // Nonzero means the document could not be opened. The window is then closed again without
    // having been added to globals, because addWindow() follows only after success.
    if (uber->openDocInDir(path) != 0) {
        uber->hide();
        uber->close();
        return;
    }
    globals->addWindow(uber);
    uber->show();
    uber->setView(0, false);
    uber->setupActions();
}

void DorrinMenuBar::closeAs()
{
    if (UberWindow* top = topWindow())
        top->close();
}

namespace {
// Entries carry their number as object name, so "3" gives 3. A name that is no number gives 0, the
// same as no sender; renaming such an action therefore changes what its command does.
int senderNumber(QObject* sender)
{
    return sender ? sender->objectName().toInt() : 0;
}
} // namespace

void DorrinMenuBar::doView(bool)
{
    const int n = senderNumber(sender());
    // Modes above 3 form a second group, offset by 4, and the entries stay within the group in
    // use: entry 2 gives mode 2 when the present mode is 1, but mode 6 when it is 5.
    if (UberWindow* top = topWindow())
        top->setView(top->m_viewMode > 3 ? n + 4 : n, false);
}

void DorrinMenuBar::doPanel(bool b)
{
    const int n = senderNumber(sender());
    if (UberWindow* top = topWindow())
        top->togglePanel(n, b);
}

void DorrinMenuBar::toggleOrientation()
{
    UberWindow* top = topWindow();
    if (!top || !top->m_thumbView || !top->m_viewer)
        return;
    // Swapping makes sense only with both parts on screen. isVisible() is also false while the
    // window around them is hidden, so the command does nothing then either.
    if (top->m_thumbView->isVisible() && top->m_viewer->isVisible())
        top->toggleOrientation();
}

// The new state is not passed on: the viewer is only told that the display settings changed.
void DorrinMenuBar::toggleWarning(bool)
{
    UberWindow* top = topWindow();
    if (top && top->m_viewer)
        top->m_viewer->guiSettingsChanged();
}

// Copies nothing itself; whatever is connected to the signal acts on the set number taken from the
// sender's object name.
void DorrinMenuBar::copySettingsSet()
{
    const int n = senderNumber(sender());
    qDebug("Settings: %d", n);
    emit settingsSetCopied(n);
}

void DorrinMenuBar::doSetup()
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Null and 0 stand for every receiver and every event type, so events posted earlier in this
    // thread, such as the one from showOpenedFiles(), are delivered before the slot returns.
    QCoreApplication::sendPostedEvents(nullptr, 0);
}

// ---- help and links ----

void DorrinMenuBar::openCheckForUpdate()
{
    CheckForUpdate::instance().Check(true);
}

void DorrinMenuBar::openSystemInfo()
{
    SystemInfoDialog dialog(mainWindow(), nullptr, false, Qt::WindowFlags());
    dialog.exec();
}

void DorrinMenuBar::doHelp()
{
    GetHelp::instance().Check(QString());
}

void DorrinMenuBar::gotoLearningCenter()
{
    // The redirect service's host is the help link setting; the product code is the one the
    // help link sends.
    const QString host = globals ? lmv::readText(globals->settings, QString::fromLatin1(GetHelp::linkHostKey()))
                                 : QString();
    QUrl url = QUrl::fromEncoded(QByteArray("http://") + host.toUtf8() + QByteArray("/link"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("PROD"), QStringLiteral("195"));
    query.addQueryItem(QStringLiteral("type"), QStringLiteral("learn"));
    // Sent in capitals, so a language name such as "de" goes out as "DE".
    query.addQueryItem(QStringLiteral("LANG"), CurrentLanguage::get().nameOrJpIfJapanese().toUpper());
    url.setQuery(query);
    // Success means that the system accepted the address, not that the page loaded. A refusal is
    // only logged.
    if (!QDesktopServices::openUrl(url))
        qDebug() << "Failed to open learning center url " << url.toString();
}

void DorrinMenuBar::openGetMoreUrl()
{
    // Address and query both come from the shared redirect helpers, unlike in
    // gotoLearningCenter(), which puts its own together from the help link setting.
    QUrl url = Utilities::standardRedirectUrl();
    url.setQuery(Utilities::standardRedirectCommandQuery(QStringLiteral("purchase"), QStringLiteral("download")));
    if (!QDesktopServices::openUrl(url))
        qWarning() << "Opening Get More URL failed:" << url.toString();
}

void DorrinMenuBar::exportCameraDataToHtmlAndExit()
{
    CameraDataExporter::exportToHtmlAndExit();
}
