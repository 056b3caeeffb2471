// The settings entry of a batch queue: the download batch asks for its source folder first, the
// batch settings dialog edits the queue, and an accepted dialog is saved and told to the views.
#include "Batch/BatchQueue.h"

#include "Batch/QueueServices.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Batch/FileExportBatch.h"
#include "Globals/Globals.h"
#include "UI/Queues/NewBatchSettingsDialog.h"
#include "UI/Queues/QueueWidget.h"
#include "UI/Organize/UberWindow.h"
#include "UI/Organize/TopWindowServices.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace {
const char* const kDownloadKey = "/LastPrompt/downloadSrcDirName";

QWidget* dialogParent() { return globals ? globals->dialogParent() : nullptr; }
UberWindow* topWindow() { return topOrganizeWindow(); }
} // namespace

// Loads this queue into the modal settings dialog and writes the settings back only for result 1,
// which is QDialog::Accepted. The result is passed on so that runDialog() can stop after a cancel.
int BatchQueue::showDialog()
{
    NewBatchSettingsDialog dialog(dialogParent());
    dialog.setConfig(*this);
    const int result = dialog.exec();
    if (result == 1)
        dialog.saveConfig(*this);
    return result;
}

// The order is source folder, settings, save, hand-over of the work, then the views. Leaving at
// the folder or the settings step skips all that follows.
void BatchQueue::runDialog()
{
    auto* download = dynamic_cast<FileDownloadBatch*>(this);
    if (download) {
        // The chooser opens at the folder picked last time, or at the catalogue folder when none
        // is remembered.
        QString start = globals ? lmv::readText(globals->settings, QLatin1String(kDownloadKey)) : QString();
        if (start.isEmpty() && globals)
            start = globals->catalogFolder.toQString();
        const QString folder = QFileDialog::getExistingDirectory(
            dialogParent(), QCoreApplication::translate("QObject", "Select a directory to download from"), start,
            QFileDialog::ShowDirsOnly);
        // getExistingDirectory() returns an empty string when the user cancels; srcdir and the
        // remembered folder are then left alone.
        if (folder.isEmpty()) {
            CWarningDialog warning(QCoreApplication::translate("QObject", "The batch was not processed."),
                                   QStringLiteral("batchNoDestDir"), dialogParent(),
                                   QCoreApplication::translate("QObject", "Please set a source directory for the batch."),
                                   QString(), QString());
            warning.runInform();
            return;
        }
        if (globals)
            globals->settings.setValue(QLatin1String(kDownloadKey), folder);
        // Set before showDialog(), so the settings dialog is loaded from a queue that already has
        // the new folder.
        srcdir = BString(folder);
    }
    if (showDialog() != 1)
        return;
    QueueServices::save(this);
    // An export queue receives the organize window's selection, the download queue the folder
    // chosen above. Other kinds are only saved and announced.
    if (dynamic_cast<FileExportBatch*>(this)) {
        if (UberWindow* top = topWindow())
            top->batchSelected(this);
    } else if (download) {
        if (UberWindow* top = topWindow())
            top->sendFolderToBatchQueue(srcdir.toQString(), this, UberWindow::FolderQueueFlags());
    }
    QueueWidget::staticItemUpdated(this);
}
