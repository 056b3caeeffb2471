#include "LMVMainWindow.h"
#include "lmv/Words.h"

#include "LmvSaveFilesTask.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "lmv/BoundedSetting.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

MainWindowOptions* standaloneWindowOptions(const QStringList& fileList)
{
    auto* options = new MainWindowOptions;
    options->fileList = fileList;
    options->defaultPresetName = QStringLiteral("Zentro '21");
    options->preloadImages = true;
    options->hasMenu = true;
    options->hasFileControls = true;
    options->showCropTool = true;
    options->hideToolRaw = false;
    options->preloadSizeRatio = MainWindowOptions::preloadSizeRatioSetting();
    return options;
}

LMVMainWindow::LMVMainWindow(QLMVPlatform* platform, QLMVParams* params, MainWindowOptions* options, QWidget* parent)
    : MainWindow(platform, params, options, parent)
{
    connect(this, &MainWindow::applyActivated, this, &LMVMainWindow::slotApplyActivated);
    connect(this, &MainWindow::requestSaveFiles, this, &LMVMainWindow::saveFiles);
    connect(this, &MainWindow::cancelActivated, this, &LMVMainWindow::slotCancelActivated);
    setAcceptDrops(true);
    configureControls();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_closeRequests = std::make_unique<CloseRequests>(this);
        qApp->installNativeEventFilter(m_closeRequests.get());
    }
}

LMVMainWindow::~LMVMainWindow()
{
    if (m_closeRequests)
        qApp->removeNativeEventFilter(m_closeRequests.get());
    m_openFileBuffer.clear();
    m_worker.reset();
}

// The shell's own captions: no cancel, "Save" on the apply button, the save-all button as the
// options say.
void LMVMainWindow::configureControls()
{
    form()->cancelButton->hide();
    form()->saveAllButton->setVisible(m_options->showSaveAllButton);
    form()->applyButton->setText(tr("Save"));
}

void LMVMainWindow::raiseWindow()
{
    if (isMinimized())
        showNormal();
    show();
    activateWindow();
    raise();
}

void LMVMainWindow::stopSaving()
{
    m_stopping = true;
    if (m_worker)
        m_worker->stop();
}

// A window manager's close request (WM_DELETE_WINDOW) for this window while the progress box
// blocks it: Qt drops it, so the window closes itself; the program then stops the saves not begun
// and waits for those under way before it ends, as when it is quit otherwise.
bool LMVMainWindow::CloseRequests::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->format != 32 || client->window != xcb_window_t(m_window->winId()) || !m_window->m_progress ||
        !m_window->m_progress->isVisible())
        return false;
    if (!m_atomsKnown) {
        // The server's own names for the two atoms, from a connection of our own.
        if (xcb_connection_t* c = xcb_connect(nullptr, nullptr)) {
            const auto atom = [c](const char* name) {
                xcb_intern_atom_reply_t* r =
                    xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr);
                const unsigned a = r ? r->atom : 0;
                std::free(r);
                return a;
            };
            if (!xcb_connection_has_error(c)) {
                m_protocols = atom("WM_PROTOCOLS");
                m_deleteWindow = atom("WM_DELETE_WINDOW");
                m_atomsKnown = true;
            }
            xcb_disconnect(c);
        }
    }
    if (m_atomsKnown && m_protocols && client->type == m_protocols && client->data.data32[0] == m_deleteWindow)
        QTimer::singleShot(0, m_window, [window = m_window] { window->close(); });
    return false;
}

void LMVMainWindow::closeEvent(QCloseEvent* event) { Q_UNUSED(event); }

void LMVMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void LMVMainWindow::dropEvent(QDropEvent* event)
{
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls())
        names << url.toLocalFile();
    raiseWindow();
    addFiles(names, true);
}

void LMVMainWindow::openFile(QString& fileName)
{
    if (!m_isOpenFileBuffering) {
        m_isOpenFileBuffering = true;
        QTimer::singleShot(100, this, [this] {
            addFiles(QStringList(m_openFileBuffer), true);
            m_isOpenFileBuffering = false;
            m_openFileBuffer.clear();
        });
    }
    m_openFileBuffer << fileName;
}

void LMVMainWindow::slotApplyActivated()
{
    saveFiles(QList<SharedLmvImage>{m_fileManager->currentImage()}, false);
}

void LMVMainWindow::slotCancelActivated() {}

void LMVMainWindow::saveFiles(QList<SharedLmvImage> images, bool forceDialog)
{
    images.removeAll(SharedLmvImage());
    if (images.isEmpty())
        return;
    const bool preserved = lmv::readFlag(QSettings(), QStringLiteral("bShouldUsePreservedSettings"), false);
    // With nothing that can be saved the dialog says so, whatever was remembered, and saves nothing.
    if (preserved && !forceDialog && !SaveFileDialog::nothingCanBeSaved(images)) {
        saveCorrectedImages(SaveFileDialog::loadOptionsFromSettings(), images);
        return;
    }
    SaveFileDialog dialog(images, this);
    connect(&dialog, &SaveFileDialog::requestSaveImages, this, &LMVMainWindow::saveCorrectedImages);
    dialog.exec();
}

void LMVMainWindow::saveCorrectedImages(SaveDialogOptions saveOptions, QList<SharedLmvImage> images)
{
    m_worker = LmvSaveFilesTask::create(images, saveOptions);
    connect(m_worker.data(), &SaveFilesTask::saveStarted, this, &LMVMainWindow::showProgress);
    connect(m_worker.data(), &SaveFilesTask::fileProcessed, this, &LMVMainWindow::updateProgress,
            Qt::BlockingQueuedConnection);
    connect(m_worker.data(), &SaveFilesTask::presetGenerated, this, &LMVMainWindow::onPresetGenerated);
    connect(m_worker.data(), &SaveFilesTask::saveFinished, this, &LMVMainWindow::closeProgress);
    m_worker->start();
}

void LMVMainWindow::showProgress(int filesCount)
{
    delete m_progress;
    m_progress = new QProgressDialog(tr("Processing files..."), tr("Cancel"), 0, filesCount, this);
    m_processed = 0;
    m_cancelled = false;
    if (m_worker)
        connect(m_progress, &QProgressDialog::canceled, m_worker.data(), &SaveFilesTask::stop);
    connect(m_progress, &QProgressDialog::canceled, this, &LMVMainWindow::showCancelling);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTitleHint);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setValue(0);
    m_progress->setMinimumWidth(300);
    m_progress->setMinimumHeight(100);
    m_progress->show();
}

void LMVMainWindow::updateProgress()
{
    ++m_processed;
    if (m_progress && m_progress->isVisible())
        m_progress->setValue(m_processed);
}

// A Cancel hides the box, but the photos already being saved still finish before the closing
// offer: the box stays, says so, and goes on counting them.
void LMVMainWindow::showCancelling()
{
    if (!m_progress)
        return;
    m_cancelled = true;
    m_progress->setLabelText(tr("Cancelling: finishing the photos already being saved..."));
    if (auto* button = m_progress->findChild<QPushButton*>())
        button->setEnabled(false);
    m_progress->show();
    m_progress->setValue(m_processed);
}

void LMVMainWindow::onPresetGenerated(QSharedPointer<Preset> preset, bool cropOn)
{
    appTxtEventTriggeredImageSaved(preset, cropOn);
}

void LMVMainWindow::closeProgress(QList<SharedLmvImage> savedImages, QList<QString> savedPaths, int failedCount)
{
    Q_UNUSED(savedPaths);
    // Photographs that a Cancel stopped before they began are neither saved nor counted as
    // failed by the task; the offer names them among those not saved.
    int notSaved = failedCount;
    if (m_progress) {
        m_progress->hide();
        notSaved = qMax(failedCount, m_progress->maximum() - int(savedImages.size()));
    }
    if (m_stopping)
        return;  // the program is ending: nobody is left to answer the offer
    QList<SaveFilesTask::NotSaved> reasons;
    if (auto* task = qobject_cast<SaveFilesTask*>(sender()))
        reasons = task->notSaved();
    showKeepOrCloseDialog(savedImages, notSaved, reasons);
}

void LMVMainWindow::showKeepOrCloseDialog(QList<SharedLmvImage> savedImages, int failedCount,
                                          const QList<SaveFilesTask::NotSaved>& notSaved)
{
    const int n = savedImages.size();
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("largeMessageBox"));
    // Counts in words that fit them: "1 photo", "0 photos".
    const auto photos = [](int count) { return lmv::counted(count, "photo", "photos"); };
    QString text = tr("Corrections complete, %1 saved.").arg(photos(n));
    // The button that keeps every photo of the save open, named in the words that point to it.
    const QString leave = n + failedCount == 1 ? tr("Leave photo open") : tr("Leave photos open");
    if (m_cancelled) {
        // After a Cancel the save did not complete: what was saved, what the Cancel stopped, and
        // what failed on its own. Photos stopped before they began may carry no reason.
        int cancelled = qMax(0, failedCount - int(notSaved.size()));
        for (const SaveFilesTask::NotSaved& one : notSaved)
            cancelled += one.reason == SaveFilesTask::cancelledReason();
        const int failed = failedCount - cancelled;
        text = tr("Saving cancelled: %1 saved.").arg(photos(n));
        if (cancelled > 0)
            text += '\n' + (cancelled == 1 ? tr("1 photo cancelled before it was saved.")
                                            : tr("%1 cancelled before they were saved.").arg(photos(cancelled)));
        if (failed > 0)
            text += '\n' + tr("%1 not saved.").arg(photos(failed));
    }
    QString info = (n == 1 ? tr("Click below to close the photo you just saved, or click 'Done' to leave it open in %1.")
                           : tr("Click below to close the photos you just saved, or click 'Done' to leave them open "
                                "in %1."))
                       .arg(QCoreApplication::applicationName());
    if (failedCount > 0) {
        if (!m_cancelled)
            text += '\n' + tr("%1 not saved.").arg(photos(failedCount));
        // The folder is worth a look only when a write failed there. Photos without a reason
        // (after a Cancel, those stopped before they began) may have failed anywhere.
        int writeFailures = m_cancelled ? 0 : qMax(0, failedCount - int(notSaved.size()));
        for (const SaveFilesTask::NotSaved& one : notSaved)
            writeFailures += one.writeFailed;
        if (writeFailures > 0) {
            info = tr("Warning: %1 could not be saved.  Click '%2' and save again - and "
                      "verify the folder where the images will be saved.")
                       .arg(photos(failedCount), leave);
        } else {
            // The count stands in the text above: this says what became of them.
            info = failedCount == 1 ? tr("Nothing was written for it, for the reason given.")
                                    : tr("Nothing was written for them, for the reason given with each.");
        }
        if (!notSaved.isEmpty()) {
            // Each photo with its own reason below the warning: an unreadable file, a refusal of
            // the writer and a Cancel call for different remedies.
            QStringList lines;
            for (const SaveFilesTask::NotSaved& one : notSaved)
                lines << SaveFilesTask::summaryLine(one);
            const int shown = qMin(int(lines.size()), kNotSavedLinesShown);
            QStringList listed = lines.mid(0, shown);
            if (lines.size() > shown)
                listed << tr("and %n more (Show Details...)", nullptr, int(lines.size()) - shown);
            info += "\n\n" + listed.join('\n');
            if (lines.size() > shown)
                box.setDetailedText(lines.join('\n'));
        }
        if (writeFailures == 0 && n > 0)
            info += "\n\n" + (n == 1 ? tr("Click below to close the photo you just saved, or click '%2' to keep "
                                          "every photo open in %1.")
                                     : tr("Click below to close the photos you just saved, or click '%2' to keep "
                                          "every photo open in %1."))
                                  .arg(QCoreApplication::applicationName(), leave);
        box.addButton(leave, QMessageBox::RejectRole);
    } else {
        box.addButton(tr("Done"), QMessageBox::RejectRole);
    }
    box.setText(text);
    box.setInformativeText(info);
    // Nothing saved, nothing to close: only the button that leaves the photos open is offered.
    QPushButton* close = nullptr;
    if (n > 0) {
        close = box.addButton(n == 1 ? tr("Close photo") : tr("Close photos"), QMessageBox::AcceptRole);
        box.setDefaultButton(close);
    }
    box.exec();
    if (close && box.clickedButton() == close)
        m_fileManager->removeImages(savedImages);
}
