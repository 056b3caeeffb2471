// Ways out of the window: the about box, the web pages, the companion program and the partner's
// caller, printing the current image, and bringing the window to the front.
#include "MainWindow.h"

#include "AboutDialog.h"
#include "Environment.h"
#include "ImageArea.h"
#include "Launch.h"
#include "ImageModel.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "PrintLayout.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>


void MainWindow::showAboutBox()
{
    qDebug() << "clicking about";
    AboutDialog* box = m_options->hasPartnerHelpButton
                           ? new AboutDialog(QCoreApplication::applicationName(),
                                             QCoreApplication::applicationVersion(), m_options.get(), this)
                           : new AboutDialog(QCoreApplication::applicationName(),
                                             QCoreApplication::applicationVersion(), this);
    box->setModal(true);
    box->exec();
    delete box;
}

void MainWindow::on_aboutButton_clicked() { showAboutBox(); }

void MainWindow::on_actionAbout_triggered() { showAboutBox(); }

void MainWindow::on_learnButton_clicked()
{
    if (m_options->hasPartnerHelpButton && !m_options->callerPath.isEmpty()) {
        QStringList arguments;
        const QString lastSaved = Environment::getLastSaveFolder();
        if (!lastSaved.isEmpty())
            arguments << QStringLiteral("-last-used-photo-path:%1").arg(lastSaved);
        else if (!m_fileManager->files().isEmpty())
            arguments << QStringLiteral("-last-used-photo-path:%1")
                             .arg(QDir::toNativeSeparators(QFileInfo(m_fileManager->currentFile()).absolutePath()));
        // Detached: the caller lives on after this program ends.
        if (FileServices::startDetached(m_options->callerPath, arguments))
            QCoreApplication::exit(1);
        return;
    }
    QDesktopServices::openUrl(Environment::learnMoreUrl());
}

void MainWindow::on_actionUserManual_triggered() { QDesktopServices::openUrl(Environment::userManualUrl()); }

void MainWindow::on_actionGetSupport_triggered() { QDesktopServices::openUrl(Environment::supportUrl()); }

void MainWindow::on_hwlButtonMainwindow_clicked()
{
    const QStringList arguments = {QStringLiteral("-c"), QStringLiteral("show"), QStringLiteral("-p"),
                                   Environment::getLMVProductID()};
    FileServices::startDetached(Environment::getHWLPath(), arguments);  // the companion lives on by itself
    qDebug() << "HWL" << Environment::getHWLPath() << arguments;
}

void MainWindow::processRaiseMainWindow()
{
    if (windowState() == Qt::WindowMinimized)
        showNormal();
    setVisible(true);
    activateWindow();
    raise();
}

void MainWindow::on_actionPrint_triggered()
{
    const SharedLmvImage image = m_currentImage;
    if (!image || (image->loadStatus() != LmvImage::ORIGINAL_LOADED && image->loadStatus() != LmvImage::EDITED_LOADED))
        return;
    if (image->availableImages().testFlag(LmvImage::ORIGINAL_FULL_RES)) {
        printCurrentImage();
        return;
    }
    auto* context = new QObject(this);
    connect(
        image.data(), &LmvImage::requestImageReadyForPrint, context,
        [this, context, image]() {
            disconnect(image.data(), &LmvImage::requestImageReadyForPrint, context, nullptr);
            printCurrentImage();
            context->deleteLater();
        },
        Qt::QueuedConnection);
    image->setShouldComputeFullRes(true);
}

void MainWindow::printCurrentImage()
{
    if (!m_currentImage || !m_currentImage->preset() || !m_currentImage->platform())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    QImage corrected;
    QLMVPlatform* platform = m_currentImage->platform();
    if (platform->applyCorrection(m_currentImage->preset()->paramsStack(), m_currentImage->detector(), true) == 0 &&
        platform->getImage(corrected, false, true) == 0)
        drawImageForPrinting(painter, corrected);
    painter.end();
}

void MainWindow::drawImageForPrinting(QPainter& painter, QImage& image)
{
    ImageArea* area = activeImageArea();
    ImageModel* model = area ? area->imageModel() : nullptr;
    if (!model)
        return;
    ::drawImageForPrinting(painter, image, model->viewTransform(), model->cropRectFullRes());
}
