/*
 * Saves the images of a batch job: picks where a corrected file goes, copies the original to a
 * backup when the job asks for it, and removes the original once the corrected file exists.
 * getDestinationPath does the choosing and the backup before the write; the fileProcessed signal
 * leads to deleteOriginalFile after it. The two halves share m_backupFailed, the sources whose
 * copy failed, while m_backups lists copies already made so that later files avoid their names.
 */
#include "JobSaveFilesTask.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Does not resolve links and so works for files that do not exist yet. It gives one spelling for
// comparisons: /a/./b.jpg and /a/b.jpg both become /a/b.jpg.
QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool occupied(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();  // a dangling link still blocks the name
}

}  // namespace

// The copy step can be replaced through this pointer; a replacement must leave existing files
// alone, as QFile::copy does, and return false on failure.
bool (*JobSaveFilesTask::copyContents)(const QString&, const QString&) = [](const QString& from, const QString& to) {
    return QFile::copy(from, to);
};

QSharedPointer<JobSaveFilesTask> JobSaveFilesTask::create(QList<SharedLmvImage> images,
                                                          JobConfiguration configuration,
                                                          bool rememberLastSaveFolder)
{
    // The last reference calls deleteLater, not delete, so the task is destroyed by its thread's
    // event loop and not inside a handler that is still running.
    return QSharedPointer<JobSaveFilesTask>(
        new JobSaveFilesTask(std::move(images), std::move(configuration), rememberLastSaveFolder),
        &QObject::deleteLater);
}

JobSaveFilesTask::JobSaveFilesTask(QList<SharedLmvImage> images, JobConfiguration configuration,
                                   bool rememberLastSaveFolder)
    : SaveFilesTask(std::move(images), rememberLastSaveFolder), jobConfiguration(std::move(configuration))
{
    connect(this, &SaveFilesTask::fileProcessed, this,
            [this](int status, QString fromPath, QString toPath) { onFileProcessed(status, fromPath, toPath); });
}

void JobSaveFilesTask::onFileProcessed(int status, const QString& fromPath, const QString& toPath)
{
    const JobConfiguration configuration = jobConfiguration;
    deleteOriginalFile(configuration, status, fromPath, toPath, m_backupFailed.contains(fromPath));
}

// A relative name would depend on the program's working directory, so it is refused like a blank
// one; callers take the empty result as failure. An accepted /out/ comes back as /out.
QString JobSaveFilesTask::absoluteJobFolder(const QString& folder, const char* what)
{
    if (folder.trimmed().isEmpty() || QDir::isRelativePath(folder)) {
        qWarning().noquote() << QString("The job's %1 folder \"%2\" is not an absolute folder; nothing goes there")
                                    .arg(QLatin1String(what), folder);
        return QString();
    }
    return QDir::cleanPath(folder);
}

// With counter 2, /out/a.b.jpg gives /out/a.b_2.jpg: the number goes before the last suffix. Zero
// or less returns the path unchanged.
QString JobSaveFilesTask::numberedCandidate(const QString& path, int counter)
{
    if (counter <= 0)
        return path;
    const QFileInfo info(path);
    return QString("%1/%2_%3.%4")
        .arg(info.absolutePath(), info.completeBaseName(), QString::number(counter), info.suffix());
}

bool JobSaveFilesTask::isTaken(const QString& candidate, const QString& sourcePath) const
{
    const QString target = writtenTarget(candidate);
    if (isPlannedTarget(candidate) || m_backups.contains(target))
        return true;
    // The image's own file does not block its name, or an overwriting save would be moved to a
    // numbered one.
    return occupied(target) && target != cleanAbsolute(sourcePath);
}

// Does more than its const suggests: it makes the folder, copies the original and records the
// result, so a second call for the same image could make a second backup. An empty result means no
// usable output folder, and then no backup is made.
QString JobSaveFilesTask::getDestinationPath(QSharedPointer<LmvImage> image, int) const
{
    const QString fromPath = image->filePath();
    const QString fileName = QFileInfo(fromPath).fileName();
    const QDir& source = jobConfiguration.sourceFolder;
    QString destination;
    switch (jobConfiguration.outputMode) {
    case JobConfiguration::OutputMode::Absolute: {
        const QString folder = absoluteJobFolder(jobConfiguration.outputFolder, "output");
        if (folder.isEmpty())
            return QString();
        // A file list keeps only the file name. Otherwise subfolders are kept: /in/a/x.jpg with
        // source /in and output /out becomes /out/a/x.jpg.
        if (jobConfiguration.inputMode == JobConfiguration::InputMode::FileList)
            destination = folder + QDir::separator() + fileName;
        else
            destination = folder + QDir::separator() + source.relativeFilePath(fromPath);
        break;
    }
    case JobConfiguration::OutputMode::Relative:
        destination = source.absolutePath() + QDir::separator() + jobConfiguration.outputFolder +
                      QDir::separator() + fileName;
        break;
    case JobConfiguration::OutputMode::Overwrite:
        destination = fromPath;
        break;
    }
    destination = QDir::cleanPath(destination);
    // Another image of this save, a backup or a foreign file already holds the target.
    const QString wanted = destination;
    // Numbers go on the wanted name, so the second try ends in _2 and not in _1_2.
    for (int counter = 1; isTaken(destination, fromPath); ++counter)
        destination = numberedCandidate(wanted, counter);

    // A folder that cannot be made fails the write into it, which says so.
    (void)createDestinationDir(destination);

    // The backup must also avoid the name this image is about to be written to, which may not
    // exist on disk yet.
    QSet<QString> taken = m_backups;
    taken.insert(writtenTarget(destination));
    // An empty copy name is also the normal result when no backup is configured, so failure needs
    // its own flag. It does not stop the save, but it stops deleteOriginalFile from removing the
    // original.
    bool failed = false;
    const QString copy = backupOriginalFile(jobConfiguration, fromPath, taken, &failed);
    if (failed)
        m_backupFailed.insert(fromPath);
    else if (!copy.isEmpty())
        m_backups.insert(cleanAbsolute(copy));
    return destination;
}

QSharedPointer<LMVRAWParams> JobSaveFilesTask::getRawParams(QSharedPointer<LmvImage> image) const
{
    return image->rawParams();
}

LMVSaveSettings JobSaveFilesTask::getLmvSaveSettings() const
{
    const LMVSaveSettings& prepress = jobConfiguration.prepressSettings;
    // Starts zeroed; apart from resizing and sharpening, the job's save settings are not taken
    // over.
    LMVSaveSettings settings{};
    settings.bResize = prepress.bResize;
    settings.iResizeMode = prepress.iResizeMode;
    settings.iCustomW = prepress.iCustomW;
    settings.iCustomH = prepress.iCustomH;
    settings.bSharpen = prepress.bSharpen;
    settings.bAutoShapren = prepress.bAutoShapren;
    settings.iSharpen = prepress.iSharpen;
    settings.fJpegQuality = 0.93f;
    settings.iColorSpace = 3;  // the image's own colour space when it has one, else sRGB
    return settings;
}

bool JobSaveFilesTask::createDestinationDir(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        qWarning().noquote() << "Can't create directory for file " + path;
        return false;
    }
    return true;
}

QString JobSaveFilesTask::backupOriginalFile(const JobConfiguration& configuration, const QString& path,
                                             const QSet<QString>& taken, bool* failed)
{
    if (failed)
        *failed = false;
    const QString fileName = QFileInfo(path).fileName();
    QString target;
    switch (configuration.backupMode) {
    case JobConfiguration::BackupMode::Absolute: {
        const QString folder = absoluteJobFolder(configuration.backupFolder, "backup");
        if (folder.isEmpty()) {
            if (failed)
                *failed = true;
            return QString();
        }
        if (configuration.inputMode == JobConfiguration::InputMode::FileList)
            target = folder + QDir::separator() + fileName;
        else
            target = folder + QDir::separator() + configuration.sourceFolder.relativeFilePath(path);
        break;
    }
    case JobConfiguration::BackupMode::Relative:
        target = configuration.sourceFolder.absolutePath() + QDir::separator() + configuration.backupFolder +
                 QDir::separator() + fileName;
        break;
    // Neither mode keeps a copy, so the empty result goes with failed left at false, and in Delete
    // mode the original may still be removed later.
    case JobConfiguration::BackupMode::Delete:
    case JobConfiguration::BackupMode::Leave:
        return QString();
    }
    const QString copy = copyFileCreateDirectoriesIfNeeded(path, target, taken);
    if (copy.isEmpty() && failed)
        *failed = true;
    return copy;
}

QString JobSaveFilesTask::copyFileCreateDirectoriesIfNeeded(QString fromPath, QString toPath,
                                                            const QSet<QString>& taken)
{
    const QString folder = QFileInfo(toPath).absolutePath();
    if (!QDir().mkpath(folder)) {
        qWarning().noquote() << "Can't create directory for file " + toPath;
        return QString();
    }
    // Whether a name is free is asked of the file system (and of the save's own plans), never
    // read from the copy's error text, which a translation changes.
    QString candidate = QDir::cleanPath(QFileInfo(toPath).absoluteFilePath());
    for (int counter = 1; occupied(candidate) || taken.contains(candidate); ++counter)
        candidate = numberedCandidate(toPath, counter);
    const qint64 size = QFileInfo(fromPath).size();
    // QFile::copy writes a temporary file in the target's folder and renames it, never over an
    // existing file; a copy of the wrong size is not kept.
    bool copied = copyContents(fromPath, candidate);
    if (copied && QFileInfo(candidate).size() != size) {
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)QFile::remove(candidate);
        copied = false;
    }
    if (!copied) {
        qWarning().noquote() << "Can't copy file " + fromPath + " to " + folder;
        return QString();
    }
    return candidate;
}

void JobSaveFilesTask::deleteOriginalFile(const JobConfiguration& configuration, int status, const QString& fromPath,
                                          const QString& toPath, bool backupMissing)
{
    // Apart from Leave, the backup modes remove the original after a successful save (status 0);
    // with Absolute or Relative the backup copy is then what remains of it. Overwrite is left out
    // because the result is meant to stand at the source path.
    if (configuration.backupMode == JobConfiguration::BackupMode::Leave || status != 0 ||
        configuration.outputMode == JobConfiguration::OutputMode::Overwrite)
        return;
    if (backupMissing) {
        qWarning().noquote() << "Original kept, its backup copy was not made: " + fromPath;
        return;
    }
    if (!QFileInfo::exists(toPath))
        return;
    // The corrected file took the original's place: removing "the original" would remove it.
    const QString from = QFileInfo(fromPath).canonicalFilePath();
    // Canonical paths resolve links, so a target reached through a linked folder is still
    // recognised as the source; an empty one means the source is already gone.
    if (from.isEmpty() || from == QFileInfo(toPath).canonicalFilePath())
        return;
    QFile original(fromPath);
    if (!original.remove())
        qWarning().noquote() << "Can't delete original file " + fromPath + " (" + original.errorString() + ")";
}
