// Saving and closing: the save actions request saves from the shell; in job mode the window saves
// by itself, all images with a progress dialog (Save All) or the current page in the background
// (close and save), then leaves the job's trigger file. Apply and Cancel end with a signal each.
#include "MainWindow.h"

#include "ImageLoader.h"
#include "JobSaveFilesTask.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "Preset.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Both ways of saving give their task this same priority, so neither is ranked ahead of the other.
const int kSavePriority = 100;
}

// Returns true only if this call created the file. An empty path, a file already there or a folder
// that cannot be written to gives false, so a second job with the same path fails until the first
// file is removed.
bool MainWindow::createTriggerFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Never onto something that is there already: a symbolic link would lead the write elsewhere.
    QFile file(path);
    // NewOnly makes the test and the creation one step, so nothing can appear at the path between
    // them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // Nothing is written: the file's existence is the whole message. removeTriggerFile accepts
    // only an empty file, so content added here would make it refuse to delete the file.
    file.close();
    return true;
}

// The host that started the job waits for the file: a failure to write it is the job's to say.
void MainWindow::signalJobFinished(const QString& path)
{
    // A file already at the path counts as a failure too, and is both logged and shown to the
    // user.
    if (createTriggerFile(path))
        return;
    qWarning().noquote() << "The job's finish file could not be written:" << path;
    warnNotStored(tr("The file that tells the job is done could not be written: %1").arg(path));
}

// Not modal: a failure found by a save that runs on does not stop the window.
void MainWindow::warnNotStored(const QString& text)
{
    // On the heap because show() returns at once. The box deletes itself when closed, and as a
    // child of the window it goes with the window if that comes first.
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Not saved"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("notStoredMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

// Deletes only what createTriggerFile could have left, a regular file of size 0. Anything else at
// the path stays, and the result is false.
bool MainWindow::removeTriggerFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat looks at a symbolic link itself and not at its target, so a link fails the regular
    // file test and is left alone. A file with a single byte in it is left as well.
    if (lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
        return false;
    return unlink(native.constData()) == 0;
}

void MainWindow::on_actionSave_triggered()
{
    emit requestSaveFiles({m_fileManager->currentImage()}, false);
}

void MainWindow::on_actionSaveAs_triggered()
{
    // The flag is the one difference from the plain save, which passes false.
    emit requestSaveFiles({m_fileManager->currentImage()}, true);
}

void MainWindow::on_actionSaveAll_triggered()
{
    // With jobs the window runs the save itself, using the job's settings, and closes what was
    // saved. Otherwise the whole list goes out as a request and nothing is closed here.
    if (m_options->hasJobs)
        saveAndCloseImagesWithProgress(m_fileManager->images(), m_jobConfiguration);
    else
        emit requestSaveFiles(m_fileManager->images(), false);
}

// Last step of both job saves, called from their saveFinished handlers. The save with a progress
// dialog passes true for unload, the background one false.
void MainWindow::finishSavedImages(const QList<QSharedPointer<LmvImage>>& savedImages, bool unload)
{
    int balanced = 0;
    for (const SharedLmvImage& image : savedImages) {
        const QSharedPointer<Preset> preset = image->preset();
        // An image without a preset or parameters is not counted here but is still reported below.
        // With five images saved and two of them enabled, one event with the number 2 goes out;
        // with none enabled, no event does.
        if (preset && preset->params(0) && preset->params(0)->bgm_bEnabled)
            ++balanced;
        appTxtEventTriggeredImageSaved(preset, false);
        if (unload)
            m_imageLoader->unloadForDisplay(image);
    }
    if (balanced != 0)
        appNumEventTriggered("BGBal", "images_saved", balanced);
}

// Saves in the background and keeps m_pendingSaves in step: the whole list is added at the start,
// each processed file takes one off and the finish takes off the rest. The images should already
// be out of the file manager's list, as on_closeAndSaveButton_clicked sees to, since nothing here
// removes them.
void MainWindow::saveImages(const QList<QSharedPointer<LmvImage>>& images, const JobConfiguration& job)
{
    if (images.isEmpty())
        return;
    QSharedPointer<SaveFilesTask> task = JobSaveFilesTask::create(images, job, m_options->hasPartnerHelpButton);
    task->setPriority(kSavePriority);
    const int count = images.size();
    // Added before the task starts, so warnIfPendingSaves sees these images even if the task has
    // not begun.
    m_pendingSaves.fetchAndAddOrdered(count);
    // Images the task skips (no destination) or drops when stopped report nothing: what is
    // left of this save's share of the count is settled when it finishes.
    auto reported = std::make_shared<int>(0);
    SaveFilesTask* raw = task.data();
    // The captured shared pointer keeps the task alive after this method returns; the other
    // handlers do not hold it.
    connect(raw, &SaveFilesTask::saveStarted, this, [this, task](int) { updateProgressIndicatorSaving(false); });
    // This handler and the finish handler both run in the window's thread, their context object's,
    // so a plain int is enough for the share. The test against count stops surplus reports from
    // eating into another save's share.
    connect(raw, &SaveFilesTask::fileProcessed, this, [this, reported, count](int, QString, QString) {
        if (*reported >= count)
            return;
        ++*reported;
        m_pendingSaves.fetchAndAddOrdered(-1);
        updateProgressIndicatorSaving(false);
    });
    connect(raw, &SaveFilesTask::saveFinished, this,
            [this, job, reported, count](QList<SharedLmvImage> savedImages, QList<QString> savedPaths, int) {
                // With 5 images and 3 reports, 2 are taken off here. Setting the share to count
                // then makes any later report a no-op.
                if (*reported < count) {
                    m_pendingSaves.fetchAndAddOrdered(-(count - *reported));
                    *reported = count;
                }
                updateProgressIndicatorSaving(false);
                finishSavedImages(savedImages, false);
                // The page left the list before its save began, so an empty list means no page is
                // left open in the window.
                if (m_fileManager->images().isEmpty() && job.inputMode == JobConfiguration::InputMode::FileList &&
                    !job.triggerFilePath.isEmpty())
                    signalJobFinished(job.triggerFilePath);
                // The trigger file has been dealt with by now, so it says nothing about whether
                // the upload worked.
                if (job.bUploadHalcyne)
                    emit requestUploadHalcyne(savedPaths, job.uploadHalcyneConfiguration, false);
            });
    task->start();
}

// Unlike saveImages, this leaves the images in the list while they are saved and does not touch
// m_pendingSaves: progress has its own counter, shared by the handlers.
void MainWindow::saveAndCloseImagesWithProgress(const QList<QSharedPointer<LmvImage>>& images,
                                                const JobConfiguration& job)
{
    if (images.isEmpty())
        return;
    QSharedPointer<SaveFilesTask> task = JobSaveFilesTask::create(images, job, m_options->hasPartnerHelpButton);
    task->setPriority(kSavePriority);
    SaveFilesTask* raw = task.data();
    auto processed = std::make_shared<int>(0);
    // The dialog is built only now because its maximum, the number of files, arrives with this
    // signal.
    connect(raw, &SaveFilesTask::saveStarted, this, [this, task, processed](int filesCount) {
        // The dialog of an earlier save was only hidden when it ended; it is freed here before its
        // pointer is reused.
        delete m_saveDialog;
        m_saveDialog = new QProgressDialog(tr("Saving images..."), tr("Cancel"), 0, filesCount, this);
        connect(m_saveDialog, &QProgressDialog::canceled, task.data(), &SaveFilesTask::stop);
        // A Cancel hides the box, but the images already being saved still finish: it stays up,
        // says so and goes on counting them.
        QProgressDialog* box = m_saveDialog;
        // QProgressDialog connects canceled to its own cancel slot when constructed, so that slot
        // has already hidden and reset the box when this one runs. That is why the box is shown
        // again and its value restored: a Cancel after 3 of 10 files goes back to 3.
        connect(box, &QProgressDialog::canceled, box, [box, processed] {
            box->setLabelText(tr("Cancelling: finishing the images already being saved..."));
            if (auto* button = box->findChild<QPushButton*>())
                button->setEnabled(false);
            box->show();
            box->setValue(*processed);
        });
        // Otherwise the box would close itself on reaching the maximum, before saveFinished has
        // arrived to hide it.
        m_saveDialog->setAutoClose(false);
        m_saveDialog->setWindowFlags((Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTitleHint) &
                                     ~Qt::WindowContextHelpButtonHint);
        m_saveDialog->setWindowModality(Qt::WindowModal);
        m_saveDialog->setValue(0);
        m_saveDialog->setMinimumWidth(300);
        m_saveDialog->setMinimumHeight(100);
        m_saveDialog->show();
    });
    // The blocking connection makes the saving thread wait until the window has counted the file.
    // The signal must therefore come from another thread: emitted in the window's own, it would
    // deadlock.
    connect(
        raw, &SaveFilesTask::fileProcessed, this,
        [this, processed](int, QString, QString) {
            ++*processed;
            if (m_saveDialog && m_saveDialog->isVisible())
                m_saveDialog->setValue(*processed);
        },
        Qt::BlockingQueuedConnection);
    connect(raw, &SaveFilesTask::saveFinished, this,
            [this, job](QList<SharedLmvImage> savedImages, QList<QString> savedPaths, int) {
                if (m_saveDialog)
                    m_saveDialog->hide();
                // Must come before the test for an empty list. Only saved images are removed, so a
                // skipped or stopped one stays open and holds back the trigger file.
                m_fileManager->removeImages(savedImages);
                if (m_fileManager->images().isEmpty() && job.inputMode == JobConfiguration::InputMode::FileList &&
                    !job.triggerFilePath.isEmpty())
                    signalJobFinished(job.triggerFilePath);
                finishSavedImages(savedImages, true);
                if (job.bUploadHalcyne)
                    emit requestUploadHalcyne(savedPaths, job.uploadHalcyneConfiguration, true);
            });
    task->start();
}

void MainWindow::on_closeAndSaveButton_clicked()
{
    // Taken before the removal below, after which the current page is a different one.
    const QList<SharedLmvImage> page = m_fileManager->imagesOnCurrentPage();
    // Exists only to carry a connection that is used once: disconnecting it leaves the window's
    // other pageLoaded connections alone.
    auto* context = new QObject(this);
    connect(
        this, &MainWindow::pageLoaded, context,
        [this, context, page](QList<QSharedPointer<LmvImage>>) {
            // Without this, each later page load would save the same page again.
            disconnect(this, &MainWindow::pageLoaded, context, nullptr);
            saveImages(page, m_jobConfiguration);
            // Not a plain delete, because the context object is still in use by the call that is
            // running.
            context->deleteLater();
        },
        Qt::QueuedConnection);
    // Last, so that the connection is in place before the removal can lead to a page load.
    m_fileManager->removeImages(page);
}

void MainWindow::updateProgressIndicatorSaving(bool uploading)
{
    // The number covers all background saves together; the flag changes only the wording.
    const int pending = m_pendingSaves.loadAcquire();
    if (pending > 0)
        m_ui->progressLabel->setText((uploading ? tr("Uploading: %1") : tr("Saving: %1")).arg(pending));
    else
        m_ui->progressLabel->clear();
    // The maximum is the number pending when the dialog opened: with 5 then and 2 now, the bar
    // stands at 3. At none pending it reaches the maximum, which closes the dialog and lets exec()
    // in warnIfPendingSaves return.
    if (m_pendingSavesDialog)
        m_pendingSavesDialog->setValue(m_pendingSavesDialog->maximum() - pending);
}

// Holds the caller until the background saves are done, and returns at once if there are none.
void MainWindow::warnIfPendingSaves()
{
    const int pending = m_pendingSaves.loadAcquire();
    if (pending < 1)
        return;
    m_pendingSavesDialog = new QProgressDialog(QCoreApplication::applicationName() + QStringLiteral(": ") +
                                                   tr("Saving images..."),
                                               tr("Cancel"), 0, pending, this);
    // No Cancel button, since nothing here is connected to stop the saves.
    m_pendingSavesDialog->setCancelButton(nullptr);
    m_pendingSavesDialog->setMinimumWidth(400);
    m_pendingSavesDialog->setMinimumHeight(100);
    // exec() runs an event loop of its own, so the save handlers go on lowering the count and
    // moving the bar meanwhile.
    m_pendingSavesDialog->exec();
}

void MainWindow::mainApplyClicked()
{
    // Reported before the signal, while the current image is sure to be the one applied.
    if (m_bIsPhotoshopPlugin && m_currentImage)
        appTxtEventTriggeredImageSaved(m_currentImage->preset(), false);
    emit applyActivated();
}

void MainWindow::mainCancelClicked() { emit cancelActivated(); }

void MainWindow::configureLmvControls()
{
    m_ui->cancelButton->hide();
    m_ui->saveAllButton->setVisible(m_options->showSaveAllButton);
    m_ui->applyButton->setText(tr("Save"));
}
