// Job mode: a job is a source folder (or files under one common folder) with the rules of its
// batch. Starting one replaces the open images and applies the job's preset to every image.
#include "MainWindow.h"

#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

void MainWindow::openJobFolderDialog()
{
    const QString start = lmv::readText(QSettings(), QStringLiteral("LastOpenPath"),
                                        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    configureJob(QFileDialog::getExistingDirectory(this, tr("Select Source folder"), start,
                                                   QFileDialog::ShowDirsOnly));
}

void MainWindow::handleJobOpening(QStringList fileNames)
{
    if (fileNames.size() == 1 && QFileInfo(fileNames.first()).isDir())
        configureJob(fileNames.first());
    else
        configureJob(fileNames);
}

bool MainWindow::openJobDialog(QString sourceFolder, JobDialog::OpenType openType)
{
    if (sourceFolder.isEmpty())
        return false;
    if (!m_fileManager->images().isEmpty()) {
        QMessageBox ask(QMessageBox::Warning, QStringLiteral("Lumivant Omnis"),
                        tr("This will terminate your current session.\nAny unsaved changes will be lost."),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        ask.setObjectName(QStringLiteral("smallMessageBox"));
        if (ask.exec() != QMessageBox::Ok)
            return false;
    }
    QDir parent(sourceFolder);
    parent.cdUp();
    QSettings().setValue(QStringLiteral("LastOpenPath"), parent.absolutePath());
    JobDialog dialog(sourceFolder, m_presetManager, openType, m_options->hasBackgroundBalancing,
                     m_options->hasJobPrepress);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    m_jobConfiguration = dialog.configuration();
    JobPostprocessingWidget* panel = m_ui->jobPostprocessingWidget;
    if (m_options->hideToolJobPostprocess) {
        panel->hide();
        m_ui->verticalLayout_5->removeWidget(panel);
    } else {
        panel->setBGBalEnabled(!m_options->hasBackgroundBalancing ? 0 : m_jobConfiguration.bCalcAverageBG ? 1 : 2);
    }
    panel->readParams(nullptr);
    m_fileManager->removeAllImages();
    return true;
}

void MainWindow::applyJobPreset()
{
    if (!m_jobConfiguration.chosenPreset)
        return;
    for (const SharedLmvImage& image : m_fileManager->images())
        image->setPreset(m_jobConfiguration.chosenPreset, QString(), NONE);
}

void MainWindow::configureJob(QString sourceFolder)
{
    if (!openJobDialog(sourceFolder, JobDialog::OpenType::Folders))
        return;
    QStringList files = OpenFileManager::getFilesFromPath(sourceFolder);
    if (m_jobConfiguration.includeSubfolders) {
        const QDir folder(sourceFolder);
        for (const QFileInfo& sub : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
            if (sub.isReadable())
                files += OpenFileManager::getFilesFromPath(sub.absoluteFilePath());
    }
    addFiles(files, true);
    applyJobPreset();
}

QString MainWindow::jobFolderOf(const QStringList& paths)
{
    if (paths.isEmpty())
        return QString();
    const QString first = QFileInfo(paths.first()).absolutePath();
    QString folder = first;
    for (const QString& path : paths) {
        qDebug() << "Looking for common Job Folder:" << folder << path;
        // A plain text prefix, as the job folder has always been found.
        while (!folder.isEmpty() && !path.startsWith(folder)) {
            // The root has no parent ("/.." is no folder): a path under none of them stops there.
            const QString next = QDir::cleanPath(folder + QStringLiteral("/.."));  // exists or not
            folder = next == folder || QDir(folder).isRoot() ? QString() : next;
        }
    }
    return folder.isEmpty() ? first : folder;
}

void MainWindow::configureJob(QStringList sourceFiles)
{
    if (sourceFiles.isEmpty())
        return;
    const QString folder = jobFolderOf(sourceFiles);
    if (m_jobConfiguration.sourceFolder == QDir(folder)) {
        qInfo() << "Adding to current job " << folder;
    } else {
        qInfo() << "Opening new job " << folder;
        if (!openJobDialog(folder, JobDialog::OpenType::Files))
            return;
    }
    QStringList files;
    for (const QString& path : sourceFiles) {
        const QFileInfo info(path);
        if (info.isDir())
            files += OpenFileManager::getFilesFromPath(path);
        else if (info.isFile())
            files << path;
    }
    addFiles(files, true);
    applyJobPreset();
}

void MainWindow::configureJob(JobConfiguration jobFromManifest)
{
    const QString appName = QCoreApplication::applicationName();
    if (!m_fileManager->images().isEmpty()) {
        QMessageBox ask;
        ask.setObjectName(QStringLiteral("largeMessageBox"));
        ask.setText(tr("%1 was asked to start a new job.").arg(appName));
        ask.setInformativeText(tr("Should %1 close the current job and open the new job?").arg(appName));
        ask.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        if (ask.exec() != QMessageBox::Yes)
            return;
    }
    QString error;
    QSharedPointer<Preset> preset;
    PresetGroup* group = m_presetManager->findGroup(jobFromManifest.presetGroupName);
    if (!group) {
        error = tr("Preset group requested in job manifest does not exist. ");
    } else {
        preset = group->preset(jobFromManifest.presetName, QString());
        if (!preset)
            error = tr("Preset requested in job manifest does not exist. ");
    }
    auto parentWritable = [](const QString& folder) {
        QDir up(folder);
        up.cdUp();
        return JobDialog::folderIsWritable(up.absolutePath());
    };
    const bool outputOk = jobFromManifest.outputMode != JobConfiguration::OutputMode::Absolute ||
                          parentWritable(jobFromManifest.outputFolder);
    const bool backupOk = jobFromManifest.backupMode != JobConfiguration::BackupMode::Absolute ||
                          parentWritable(jobFromManifest.backupFolder);
    if (!outputOk)
        error = tr("Output folder requested in job manifest is not writable. ");
    else if (!backupOk)
        error = tr("Backup folder requested in job manifest is not writable. ");

    if (!error.isEmpty()) {
        QMessageBox failed;
        failed.setObjectName(QStringLiteral("largeMessageBox"));
        failed.setText(tr("Failed to load job manifest:"));
        failed.setInformativeText(error);
        failed.exec();
        return;
    }
    on_actionCloseAll_triggered();
    m_jobConfiguration = jobFromManifest;
    m_jobConfiguration.chosenPreset = preset;
    // A failure is of no consequence: a file left from an earlier run (or none) only says it ended.
    (void)removeTriggerFile(m_jobConfiguration.triggerFilePath);
    addFiles(m_jobConfiguration.sourceFiles, true);
    applyJobPreset();
    appEventTriggered("import", "manifest");
}
