/*
 * Turns the save dialog's options into a target path for each image of a save. The index-based
 * getDestinationPath leads the way: it makes the folder, builds the name, then moves the result
 * off names that are taken. Each step works on the previous step's result, and an empty string
 * means that the image gets no path. Names are checked both against the disk and against the
 * targets already planned by this save, since a planned file may not be on the disk yet.
 */
#include "LmvSaveFilesTask.h"

#include "QLMVPlatform.h"
#include "SaveFileCollisionDialog.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

// The deleter is deleteLater, so dropping the last reference leaves the deletion to the event loop
// of the thread the task lives in, whichever thread let go of it.
QSharedPointer<LmvSaveFilesTask> LmvSaveFilesTask::create(QList<SharedLmvImage> images, SaveDialogOptions options)
{
    return QSharedPointer<LmvSaveFilesTask>(new LmvSaveFilesTask(std::move(images), std::move(options)),
                                            &QObject::deleteLater);
}

LmvSaveFilesTask::LmvSaveFilesTask(QList<SharedLmvImage> images, SaveDialogOptions options)
    : SaveFilesTask(std::move(images), false), m_options(std::move(options))
{
}

LmvSaveFilesTask::~LmvSaveFilesTask() = default;

QString LmvSaveFilesTask::getDestinationPath(QSharedPointer<LmvImage> image, int index) const
{
    const QString source = QDir::toNativeSeparators(image->filePath());
    const QString folder = getDestinationPath(m_options, source);
    if (folder.isEmpty())
        return QString();
    // The index counts from 0 and the names from 1: the first image of a save gets counter 1.
    const QString name = getNewFileName(m_options, source, index + 1);
    return getFilePathAfterResolvingConflicts(m_options, folder + name);
}

// Returns the folder with a closing slash, ready for the name to be appended, and creates it on
// the way.
QString LmvSaveFilesTask::getDestinationPath(SaveDialogOptions options, QString sourcePath) const
{
    QString folder;
    if (options.saveLocationOption == 0) {
        folder = QFileInfo(sourcePath).absolutePath();
    } else if (options.saveLocationOption == 1) {
        // An empty or relative folder would resolve against the file-system root or the
        // working directory: no place the user chose.
        if (options.customSaveLocation.isEmpty() || QDir::isRelativePath(options.customSaveLocation)) {
            qWarning().noquote() << "The custom save folder is not an absolute folder:" << options.customSaveLocation;
            setSkipReason(tr("the save folder \"%1\" is not a full folder path").arg(options.customSaveLocation));
            return QString();
        }
        folder = options.customSaveLocation;
    } else {
        qWarning() << "Unknown save location option" << options.saveLocationOption;
        return QString();
    }
    folder += "/";
    // mkpath makes missing parents too and succeeds when the folder is already there.
    if (!QDir(folder).mkpath(".")) {
        setSkipReason(tr("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder)));
        return QString();
    }
    if (options.putInSubFolder) {
        // A folder that cannot be made fails the write into it, which says so.
        (void)QDir(folder).mkdir(options.subfolderName);
        folder += options.subfolderName + "/";
    }
    return folder;
}

// The counter matters just for option 1: "Trip" and the third image give "Trip3". The
// three-argument arg() fills all places in one pass, so a "%1" inside a photo's name is left
// alone.
QString LmvSaveFilesTask::getNewFileName(SaveDialogOptions options, QString sourcePath, int counter) const
{
    const QFileInfo source(sourcePath);
    const QString suffix = SaveFileDialog::getSuffixFor(source.suffix(), options.saveTypeOption);
    if (options.fileNameOption == 1)
        return QString("%1%2.%3").arg(options.customFileName, QString::number(counter), suffix);
    if (options.fileNameOption == 2)
        return QString("%1%2.%3").arg(source.completeBaseName(), options.customFileName, suffix);
    return QString("%1_%2.%3").arg(source.completeBaseName(), SaveFileDialog::getDefaultSuffix(), suffix);
}

QString LmvSaveFilesTask::getFilePathAfterResolvingConflicts(SaveDialogOptions options, QString path) const
{
    // An earlier image of this save writes here: replacing it would lose that image.
    if (isPlannedTarget(path))
        return addCounterToFileName(path);
    if (!SaveFileCollisionDialog::nameIsTaken(path))
        return path;
    switch (options.overwriteMode) {
    case 1:
        return addCounterToFileName(path);
    case 2: {
        // Starts as the clashing path, which is the answer for Overwrite; Change name replaces it
        // before exec() returns.
        QString held = path;
        SaveFileCollisionDialog dialog(path, nullptr);
        QObject::connect(&dialog, &SaveFileCollisionDialog::requestChangeName,
                         [&held](const QString& newPath) { held = newPath; });
        const int result = dialog.exec();
        return handleCollisionDialogResult(result, held);
    }
    default:
        return path;
    }
}

QString LmvSaveFilesTask::handleCollisionDialogResult(int result, QString path) const
{
    // 0 is also what Escape or closing the window gives, so both skip the image.
    if (result == 0) {
        setSkipReason(tr("cancelled when its name was taken"), false);
        return QString();
    }
    if (result == 1)
        return addCounterToFileName(path);
    if (isPlannedTarget(path))  // a new name that an earlier image of this save writes
        return addCounterToFileName(path);
    return path;
}

// With "/p/a.jpg" wanted and "/p/a-1.jpg" on the disk or planned, the result is "/p/a-2.jpg".
QString LmvSaveFilesTask::addCounterToFileName(QString path) const
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString stem = info.completeBaseName() + "-";
    const QString extension = "." + info.suffix();
    for (int counter = 1;; ++counter) {
        const QString candidate = folder + "/" + stem + QString::number(counter) + extension;
        if (!SaveFileCollisionDialog::nameIsTaken(candidate) && !isPlannedTarget(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
}

QSharedPointer<LMVRAWParams> LmvSaveFilesTask::getRawParams(QSharedPointer<LmvImage> image) const
{
    // A copy: the 16-bit request belongs to this save, not to the image's record.
    QSharedPointer<LMVRAWParams> params(new LMVRAWParams(*image->rawParams()));
    // 2 and 4 are the two 16-bit TIFF entries of the dialog's type list.
    if (m_options.saveTypeOption == 2 || m_options.saveTypeOption == 4)
        params->iBitDepth = 1;
    return params;
}

LMVSaveSettings LmvSaveFilesTask::getLmvSaveSettings() const
{
    QMutexLocker lock(&mutex);
    return m_options.lmvSaveSettings;
}

LMVImageTransfer* LmvSaveFilesTask::getWatermark()
{
    QMutexLocker lock(&mutex);
    return nullptr;
}
