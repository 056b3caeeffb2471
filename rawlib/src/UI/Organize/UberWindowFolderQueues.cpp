// Sending a whole file-system folder to a batch or print queue: the queue is prepared (for a batch,
// a temporary copy with its job name, destination and libraries settled), the folder is mirrored
// in the temporary catalogue, and an import job that names the queue is put ahead of the others.
// The import manager then hands the imported images to that queue.
#include "UI/Organize/UberWindow.h"

#include "Asset/AssetManager.h"
#include "Batch/BatchQueue.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "Batch/FileExportBatch.h"
#include "UI/Organize/FolderMirror.h"
#include "Globals/Globals.h"
#include "Catalogue/ImportManager.h"
#include "Catalogue/ImportSettings.h"
#include "UI/Queues/JobNamePrompt.h"
#include "Print/PrintQueue.h"
#include "UI/Queues/QueueWindowLinks.h"
#include "Rename/Rename.h"
#include "lmv/BoundedSetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMutexLocker>

namespace {

const char* const kJobNameKey = "/Dialogs/JobNamePrompt/jobName";
const char* const kDestDirKey = "/LastPrompt/destDirName";

QString tr(const char* text) { return QCoreApplication::translate("UberWindow", text); }

void batchNotProcessed(const char* key, const char* message)
{
    CWarningDialog warning(tr("The batch items were not processed."), QString::fromLatin1(key),
                           globals ? globals->dialogParent() : nullptr, tr(message));
    warning.runInform();
}

bool nameTaken(const QString& name)
{
    if (!globals || !globals->batchQueues)
        return false;
    for (BatchQueue* queue : globals->batchQueueList())
        if (!BatchQueue::isExcluded(queue) && queue->name() == name)
            return true;
    return false;
}

// A copy of the queue loaded from its file under a name no other queue has; null when the file
// gives no queue.
BatchQueue* temporaryCopy(BatchQueue* source)
{
    const QString base = source->name() + QStringLiteral(" ^^^copy");
    QString name = base;
    for (int counter = 1; nameTaken(name); ++counter)
        name = base + QLatin1Char('_') + QString::number(counter);

    QString file;
    if (auto* exporter = dynamic_cast<FileExportBatch*>(source))
        file = exporter->BuildFilename();
    else if (auto* download = dynamic_cast<FileDownloadBatch*>(source))
        file = download->BuildFilename();
    else
        file = BatchQueue::buildFilename(source->firstName());
    BatchQueue* copy = BatchQueue::loadQueue(file);
    if (!copy || copy->firstName().isEmpty()) {
        delete copy;
        return nullptr;
    }
    copy->setName(BString(name));
    copy->hotkey = QKeySequence();
    copy->isTempQueue = true;
    copy->originalTempQueueName = BString(source->name());
    return copy;
}

// Asks for the job name the queue's naming needs; false when the prompt was cancelled.
bool settleJobName(BatchQueue* queue)
{
    if (!queue->needsJobName() || !queue->lastJobName.isEmpty())
        return true;
    QSettings& settings = globals->settings;
    QString job;
    bool reset = false;
    {
        JobNamePrompt prompt(nullptr, "jobname", true, Qt::WindowFlags());
        prompt.m_JobNameCombo->setCurrentText(
            lmv::readText(settings, QLatin1String(kJobNameKey), QStringLiteral("jobname")));
        if (prompt.exec() != QDialog::Accepted)
            return false;
        job = prompt.m_JobNameCombo->currentText();
        reset = prompt.m_resetJobSeq->isChecked();
    }
    if (reset && globals->rename)
        globals->rename->restartJobSequence(job);
    queue->lastJobName = job;
    settings.setValue(QLatin1String(kJobNameKey), job);
    return true;
}

// Settles the folder of a queue that asks for its destination; false when none was chosen.
bool settleDestination(BatchQueue* queue)
{
    if (queue->dstdirmode != 2 || (!queue->lastDestination.isEmpty() && queue->promptonce))
        return true;
    QSettings& settings = globals->settings;
    QString start = queue->dstdir.toQString();
    if (start.isEmpty())
        start = lmv::readText(settings, QLatin1String(kDestDirKey));
    if (start.isEmpty())
        start = globals->catalogFolder.toQString();
    const QString chosen =
        QueueWindowLinks::getExistingDirectory(globals->dialogParent(), tr("Select a destination"), start);
    if (chosen.isEmpty())
        return false;
    settings.setValue(QLatin1String(kDestDirKey), chosen);
    queue->lastDestination = chosen;
    return true;
}

// Mirrors the folder in the temporary catalogue and files the job that imports it in place for
// the named queue; a null uid when the folder's container could not be made.
QUuid fileImportJob(const QString& path, const QString& queueName, int queueType, UberWindow::FolderQueueFlags flags)
{
    if (!FolderMirror::available()) {
        qDebug() << "sendFolder: no temporary catalogue for" << path;
        return QUuid();
    }
    const QString folder = QDir(path).absolutePath();
    AssetManager* assets = AssetManager::instance();
    PathTableItem row;
    const DbID folderPathId =
        assets->pathTable.getItemOrAdd(row, DbManager::s_tmpDb, BString(folder)) ? row.id : DbID();
    AutoUser held;
    AssetPtr<ContainerAsset> container = FolderMirror::container(folder, held);
    if (container.isNull()) {
        qDebug() << "sendFolder: no container for the mirror of" << folder;
        return QUuid();
    }
    ContainerItem item;
    {
        QMutexLocker lock(container->dataLock());
        container->item.reference = folderPathId;
        item = container->item;
    }
    if (!assets->containerInfoTable.updateItem(item))
        qDebug() << "The folder's reference could not be stored:" << item.id;

    ImportSettings settings;
    settings.recurse = flags.testFlag(UberWindow::IncludeSubfolders);
    settings.libraryID = item.id.id;
    settings.importPath = folder;
    settings.queueName = queueName;
    settings.queueType = queueType;
    settings.queueOnlyNewFiles = flags.testFlag(UberWindow::OnlyNewFiles);
    return FolderMirror::fileInPlaceImport(settings).uid;
}

} // namespace

void UberWindow::sendFolderToBatchQueue(const QString& path, BatchQueue* queue, FolderQueueFlags flags)
{
    if (!globals)
        return;
    const bool importOnly = flags.testFlag(ImportOnly);
    const bool given = flags.testFlag(UseGivenQueue);
    BatchQueue* prepared = nullptr;
    // A queue handed in by the caller stays the caller's, whatever happens here.
    auto discard = [&] {
        if (!given)
            delete prepared;
        prepared = nullptr;
    };
    if (!importOnly) {
        if (!queue)
            return;
        prepared = given ? queue : temporaryCopy(queue);
        if (!prepared) {
            batchNotProcessed("batchLoadFailed", "Unable to load batch.");
            return;
        }
        if (!settleJobName(prepared)) {
            batchNotProcessed("batchNoJobName", "Please enter a job name.");
            discard();
            return;
        }
        prepared->askForJob = false;
        if (!settleDestination(prepared)) {
            batchNotProcessed("batchNoDestDir", "Please choose a destination.");
            discard();
            return;
        }
        prepared->promptonce = true;
        if (!prepared->promptForLibrary(true)) {
            batchNotProcessed("batchNoLibrary", "Please choose a library.");
            discard();
            return;
        }
    }

    const QUuid uid = fileImportJob(path, prepared ? prepared->name() : QString(), importOnly ? 3 : 1, flags);
    if (uid.isNull()) {
        discard();
        return;
    }
    if (prepared) {
        prepared->importJobId = uid;
        if (!given)
            globals->addBatchQueue(prepared);
    }
    ImportManager::instance()->setTopJob(uid);
}

void UberWindow::sendFolderToPrintQueue(const QString& path, PrintQueue* queue, FolderQueueFlags flags)
{
    if (!globals)
        return;
    const bool importOnly = flags.testFlag(ImportOnly);
    if (!importOnly && (!queue || !queue->showPrintDialog(true)))
        return;
    const QUuid uid = fileImportJob(path, importOnly ? QString() : queue->name(), importOnly ? 3 : 2, flags);
    if (!uid.isNull())
        ImportManager::instance()->setTopJob(uid);
}
