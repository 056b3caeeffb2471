#include "LRMainWindow.h"

#include "Environment.h"
#include "ExportSession.h"
#include "LMVPlatform.h"
#include "LMVPlatformImpl.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "QLMVPlatform.h"
#include "SaveFilesTask.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QXmlStreamWriter>

#include "lmv/PrintableText.h"
#include "lmv/Words.h"

#include <cstdio>

LRMainWindow::LRMainWindow(QLMVPlatform* platform, QLMVParams* params, MainWindowOptions* options, QWidget* parent)
    : MainWindow(platform, params, options, parent)
{
    connect(this, &MainWindow::applyActivated, this, &LRMainWindow::slotApplyActivated);
    connect(this, &MainWindow::cancelActivated, this, &LRMainWindow::slotCancelActivated);
    m_fJpegQuality = options->jpegQuality;
    fitTopBar();
}

// On a small screen the top bar's preset strip had room for a preset and a half, and the preset the
// list applied was often past it: the strip takes the room the bar kept free, and it scrolls to
// the lit preset whenever one lights or the window's width changes.
void LRMainWindow::fitTopBar()
{
    QWidget* carousel = form()->presetCarousel;
    if (QLayout* bar = carousel->parentWidget() ? carousel->parentWidget()->layout() : nullptr) {
        for (int i = 0; i < bar->count(); ++i)
            if (QSpacerItem* gap = bar->itemAt(i)->spacerItem())
                gap->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        if (auto* row = qobject_cast<QBoxLayout*>(bar))
            row->setStretchFactor(carousel, 1);
        bar->invalidate();
    }
    if (QWidget* buttons = carousel->findChild<QWidget*>(QStringLiteral("presetButtonsWidget")))
        buttons->installEventFilter(this);
}

bool LRMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Each preset button as it is made (the strip is built anew with each group).
    if (event->type() == QEvent::ChildPolished)
        if (auto* button = qobject_cast<QToolButton*>(static_cast<QChildEvent*>(event)->child()))
            connect(button, &QToolButton::toggled, this, &LRMainWindow::showLitPreset, Qt::UniqueConnection);
    return MainWindow::eventFilter(watched, event);
}

void LRMainWindow::resizeEvent(QResizeEvent* event)
{
    MainWindow::resizeEvent(event);
    QTimer::singleShot(0, this, &LRMainWindow::showLitPreset);
}

void LRMainWindow::showLitPreset()
{
    auto* area = form()->presetCarousel->findChild<QScrollArea*>();
    if (!area || !area->widget())
        return;
    for (QToolButton* button : area->widget()->findChildren<QToolButton*>())
        if (button->isChecked()) {
            area->ensureWidgetVisible(button, 0, 0);
            return;
        }
}

void LRMainWindow::openFile(QString& fileName) { addFiles(QStringList{fileName}, true); }

void LRMainWindow::openFiles(const QStringList& fileNames)
{
    const bool wasEmpty = m_fileManager->images().isEmpty();
    addFiles(fileNames, wasEmpty);
}

void LRMainWindow::slotCancelActivated() { QCoreApplication::exit(0); }

void LRMainWindow::slotApplyActivated()
{
    const QList<SharedLmvImage> images = m_fileManager->images();
    if (images.isEmpty()) {
        QCoreApplication::exit(0);
        return;
    }
    QFile last(Environment::getLastPresetFilePath());
    const SharedLmvImage current = m_fileManager->currentImage();
    if (current && current->preset() && last.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        QXmlStreamWriter writer(&last);
        writer.writeStartDocument();
        current->preset()->toXml(writer, false);
        writer.writeEndDocument();
    }

    QProgressDialog progress(tr("Correcting the photographs..."), tr("Cancel"), 0, images.size(), this);
    progress.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTitleHint);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);  // its first picture reads 0 %, not an empty bar
    progress.show();
    // The export runs on this thread, so the box is painted only where events are processed.
    // The dialog processes them at each new value only once its own show timer (started by the
    // first value) has run, which an export never let happen before its third value: the box
    // is put on the screen here, showing 0, before the first photograph starts.
    QElapsedTimer mapping;
    mapping.start();
    do
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    while (progress.windowHandle() && !progress.windowHandle()->isExposed() && mapping.elapsed() < 500);

    LMVSaveSettings save{};
    save.fJpegQuality = m_fJpegQuality;
    save.iColorSpace = 3;
    m_failedPaths.clear();
    QStringList reasons;
    for (int i = 0; i < images.size(); ++i) {
        // A modal box takes its Cancel as it is given a new value: the photograph being written
        // is finished (its write is atomic), and none after it is begun. The box hides itself
        // then and is given no value again, which would show it anew.
        if (!progress.wasCanceled())
            progress.setValue(i);
        const SharedLmvImage& image = images[i];
        const QString path = image->filePath();
        if (progress.wasCanceled()) {
            m_failedPaths << path;
            reasons << SaveFilesTask::cancelledReason();
            continue;
        }
        QSharedPointer<Preset> preset = image->preset();
        LMVCropSettings crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
        int status = LMVSTATUS_FAIL;
        QString why;
        if (!preset) {
            why = tr("it has no correction");
        } else if (outputReplacesAnotherFile(path)) {
            why = tr("its corrected copy %1 would replace another file")
                      .arg(QFileInfo(QDir::fromNativeSeparators(QLMVPlatform::outputFileName(path))).fileName());
        } else if (!(why = SaveFilesTask::windowRefusal(path, SaveFilesTask::openedInWindow(*image))).isEmpty()) {
            // What the window showed it could not open is not written over: the save's own
            // decoder would take a greyscale or CMYK picture.
        } else {
            QLMVPlatform platform;
            status = platform.processImageFromPath(path, path, preset->paramsStack(), true, &save, &crop, false,
                                                   QStringLiteral("Lumivant Omnis v3"), nullptr, 0, 0, nullptr,
                                                   nullptr, image->sfbFaces());
            // The reader's or the writer's own reason: a file that cannot be read is not said to
            // be unwritable.
            if (status != LMVSTATUS_OK)
                if (const auto* own = dynamic_cast<const LMVPlatformImpl*>(platform.platform()))
                    why = QString::fromStdString(own->lastFailure());
            if (status != LMVSTATUS_OK && why.isEmpty())
                why = tr("it could not be corrected (code %1)").arg(status);
        }
        if (status == LMVSTATUS_OK) {
            appTxtEventTriggeredImageSaved(preset, false);
        } else {
            m_failedPaths << path;
            reasons << why;
        }
    }
    if (!progress.wasCanceled())
        progress.setValue(images.size());

    if (m_failedPaths.isEmpty()) {
        m_savedAll = true;
        QCoreApplication::exit(0);
        return;
    }
    // The caller takes the files back as they are: it must hear which ones were not corrected.
    QStringList names;
    for (int i = 0; i < m_failedPaths.size(); ++i) {
        const QString& p = m_failedPaths[i];
        const QString said = lmv::reasonNamingPath(p, reasons[i]) + QStringLiteral("; it was not corrected");
        fprintf(stderr, "LumivantOmnisLR: %s\n", lmv::printableText(said.toUtf8()).constData());
        names << SaveFilesTask::summaryLine({p, reasons[i]});
    }
    // Named before its button is made: the style's dark buttons go by the box's name, and a
    // button polished before it stays light.
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QCoreApplication::applicationName());
    // After a Cancel the photographs not begun are among them, each named as cancelled.
    const QString count = m_failedPaths.size() == 1
                              ? tr("1 photograph was not corrected and stays as it was:")
                              : tr("%1 were not corrected and stay as they were:")
                                    .arg(lmv::counted(m_failedPaths.size(), "photograph", "photographs"));
    box.setText(progress.wasCanceled() ? tr("Correcting cancelled: %1").arg(count) : count);
    box.setStandardButtons(QMessageBox::Ok);
    box.setInformativeText(names.join('\n'));
    box.exec();
    QCoreApplication::exit(LRStatus::WriteFailed);
}
