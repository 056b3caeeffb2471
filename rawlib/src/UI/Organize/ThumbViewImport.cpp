// Importing the files behind the selected thumbnails: one import job per folder, each naming
// exactly the selected files of that folder, with the settings of the last selective import
// (quick) or of the import dialog.
#include "Utilities/BUuid.h"
#include "Utilities/UserPrompt.h"
#include "Commands/Commander.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "UI/Dialogs/ImportDialog.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportManager.h"
#include "Catalogue/ImportSettings.h"
#include "Asset/MemoryManager.h"
#include "Asset/AssetManager.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/ThumbViewPrivate.h"
#include "Asset/VersionAllocator.h"
#include "lmv/BoundedSetting.h"

#include <QCheckBox>
#include <QDebug>
#include <QFileInfo>
#include <QSettings>

#include <functional>

// Runs the import dialog; tests replace it.
std::function<int(ImportDialog&)> g_thumbRunImportDialog;

namespace {
bool catalogueValid(const ImportSettings& s)
{
    // The text is parsed into a QUuid first; text that is no UUID becomes the null one and is
    // looked up as such.
    if (DbManager::instance()->spec(QUuid(s.libraryUuid)) == DbSpec::Invalid) {
        qDebug() << "Catalog ID is not valid";
        return false;
    }
    return true;
}
} // namespace

void ThumbView::importSelectedFiles(SelectionList& selection, int action)
{
    try {
        QSettings* store = thumbview::settings();
        ImportSettings settings;
        const QString stored = store ? lmv::readText(*store,
                                                     QStringLiteral("/LastRun/SelectiveImportSettings")) : QString();
        bool quick = !stored.isEmpty();
        if (quick) {
            settings.fromString(stored);
            // Stored settings that rename files are not reused silently, so the dialog opens for
            // them.
            if (settings.renameOn)
                quick = false;
        }
        bool accepted = false;
        // The dialog is skipped only for action 93, and then only with stored settings that do not
        // rename and whose catalogue is still known.
        if (action == 93 && quick && catalogueValid(settings))
            accepted = true;
        if (!accepted) {
            ImportDialog dialog(globals ? reinterpret_cast<QWidget*>(globals->mainWindow) : nullptr,
                                QString::fromLatin1(ImportDialog::kSelectedFiles));
            dialog.importSettings().importPath =
                store ? lmv::readText(*store, QStringLiteral("/Browser/lastselectedpath")) : QString();
            if (dialog.recurseSubfolders)
                dialog.recurseSubfolders->setEnabled(true);
            const int result = g_thumbRunImportDialog ? g_thumbRunImportDialog(dialog) : dialog.exec();
            // Acceptance takes the dialog's result 1 as well as a chosen database and container.
            // The catalogue check afterwards can only withdraw it.
            accepted = result == 1 && dialog.locationDb() != 0 && dialog.locationContainer() != 0;
            // The dialog's settings replace the stored ones even after a cancel, but they are
            // saved and used only once accepted holds.
            settings = dialog.importSettings();
            if (!catalogueValid(settings))
                accepted = false;
        }
        if (!accepted) {
            Commander::instance()->showMessage(QStringLiteral("Import files cancelled"), 2.0, true);
            return;
        }
        Commander::instance()->showMessage(QStringLiteral("Importing selected files"), 3.0, false);
        // Saved before any job is made, so the next quick import starts from these settings even
        // if no job comes of this one.
        if (store)
            store->setValue(QStringLiteral("/LastRun/SelectiveImportSettings"), settings.toString());

        // If no allocator of this type is found, every selected id yields a null version, the file
        // list stays empty and no job is made.
        auto* allocator =
            dynamic_cast<VersionAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Version")));
        // The map is keyed by folder and sorted, so files of one folder come out next to each
        // other. The grouping loop below depends on that.
        QMultiMap<QString, QString> files;
        for (const DbID& id : selection.selectedDbIDs()) {
            AssetPtr<VersionAsset> version =
                allocator ? AssetPtr<VersionAsset>(AssetRef(allocator->findAsset(id))) : AssetPtr<VersionAsset>();
            if (version.isNull())
                continue;
            AssetPtr<ImageMasterAsset> master = version->imageMaster();
            if (master.isNull())
                continue;
            AutoUser user;
            // The master is waited on before its path is read.
            master->waitBlock(user);
            const QFileInfo file(QString(master->filePathName()));
            qDebug().noquote() << "Importing file " << QStringLiteral("\"%1\"").arg(file.absoluteFilePath());
            files.insert(file.absolutePath(), file.fileName());
        }
        QList<QPair<QUuid, ImportSettings>> jobs;
        // Each job starts from the chosen settings; only the import path and the file filter
        // differ from folder to folder.
        ImportSettings working = settings;
        QString current;
        QUuid uid;
        bool started = false;
        for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
            // A new key closes the previous folder's job and opens another with its own uid and an
            // empty filter. Files x and y in /a and z in /b give two jobs, one filtered to x and
            // y, the other to z. The started flag lets the first key open a group even if it
            // equals the empty initial value.
            if (!started || it.key() != current) {
                if (started && !working.folderFilter.isEmpty())
                    jobs << qMakePair(uid, working);
                uid = BUuid::createUuid();
                working.importPath = it.key();
                working.folderFilter.clear();
                current = it.key();
                started = true;
            }
            working.folderFilter << it.value();
        }
        // The last folder has no following key to close it, so its job is added here.
        if (started && !working.folderFilter.isEmpty())
            jobs << qMakePair(uid, working);
        for (const auto& job : qAsConst(jobs)) {
            qDebug() << "===> Selective Import Settings";
            qDebug().noquote() << QStringLiteral("\"%1\"").arg(job.second.toString());
            ImportJobTable::ImportJob row;
            row.db = QUuid(job.second.libraryUuid);
            row.state = 0;
            row.tmp = true;
            row.data = job.second.toString();
            // A null uid in the returned row means the job was not stored. The user is told and
            // the remaining folders still get theirs; the import manager hears only of stored
            // jobs.
            if (AssetManager::instance()->importJobTable.createJob(row, job.first).uid.isNull()) {
                UserPrompt::notStored(tr("The import could not be started: the catalogue did not store its job"));
                continue;
            }
            ImportManager::instance()->jobAdded();
        }
    } catch (int code) {
        // Only exceptions thrown as int end here. Jobs stored before the throw remain.
        qDebug("import selected command failed %d", code);
    }
}
