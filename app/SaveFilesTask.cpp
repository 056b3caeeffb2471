#include "SaveFilesTask.h"

#include "Continuation.h"
#include "Environment.h"
#include "Executor.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QLMVPlatform.h"
#include "TransformModel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QMutexLocker>
#include <QTemporaryFile>

SaveFilesTask::SaveFilesTask(QList<SharedLmvImage> images, bool rememberLastSaveFolder)
    : images(std::move(images)), rememberLastSaveFolder(rememberLastSaveFolder)
{
    qRegisterMetaType<SharedLmvImage>("SharedLmvImage");
    qRegisterMetaType<QList<SharedLmvImage>>("QList<SharedLmvImage>");
    qRegisterMetaType<QList<QString>>("QList<QString>");
    qRegisterMetaType<QSharedPointer<Preset>>("QSharedPointer<Preset>");
}

SaveFilesTask::~SaveFilesTask()
{
    stopped.exchange(true);
}

void SaveFilesTask::stop()
{
    stopped.exchange(true);
}

QString SaveFilesTask::writtenTarget(const QString& destination)
{
    if (destination.isEmpty())
        return QString();
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(QLMVPlatform::outputFileName(destination)))
                               .absoluteFilePath());
}

bool SaveFilesTask::isStopped(const QWeakPointer<SaveFilesTask>& task)
{
    const QSharedPointer<SaveFilesTask> strong = task.toStrongRef();
    return !strong || strong->stopped.load();
}

bool SaveFilesTask::readTaskParams(QWeakPointer<SaveFilesTask> task, LMVImageTransfer*& watermark,
                                   LMVSaveSettings& settings)
{
    const QSharedPointer<SaveFilesTask> strong = task.toStrongRef();
    if (!strong || strong->stopped.load())
        return false;
    watermark = strong->getWatermark();
    settings = strong->getLmvSaveSettings();
    return true;
}

bool SaveFilesTask::checkFolderPermissions(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isWritable()) {
        qDebug() << "Failed to save to unwritable folder" << folder;
        return false;
    }
    QTemporaryFile probe(path);  // removed again when the check ends
    if (!probe.open()) {
        qDebug() << "Failed to save to unwritable" << folder;
        return false;
    }
    qDebug() << "OPENED" << probe.fileName();
    qDebug() << "saving" << path << "and" << QDir(folder).absolutePath();
    if (path.isEmpty()) {
        qDebug() << "Failed to save to empty path";
        return false;
    }
    return true;
}

void SaveFilesTask::start()
{
    if (images.isEmpty())
        return;
    emit saveStarted(images.size());
    const QWeakPointer<SaveFilesTask> weak = sharedFromThis().toWeakRef();
    QList<QFuture<void>> futures;
    for (int index = 0; index < images.size(); ++index) {
        const SharedLmvImage image = images.at(index);
        const QString destination = getDestinationPath(image, index);
        if (destination.isEmpty()) {
            failedCount.fetchAndAddOrdered(1);
            continue;
        }
        planTarget(destination);
        const QSharedPointer<LMVRAWParams> raw = getRawParams(image);
        const CropSettings crop = image->cropSettings();
        // The image may change after start(): the save works on a copy of its preset.
        QSharedPointer<Preset> preset(new Preset(), &QObject::deleteLater);
        preset->copyValues(image->preset());
        const bool isLast = index == images.size() - 1;
        const QString fromPath = image->filePath();
        const LMVCropSettings lmvCrop = crop.toLMVSettings();
        const bool cropOn = crop.enabled;
        const QList<LMV_FACE> faces = image->sfbFaces();
        const bool needsCategory = image->needsCategoryPreset();
        PresetManager* manager = image->presetManager();
        futures.append(Executor::run<void>(m_priority, [=] {
            runClosure(weak, image, isLast, fromPath, destination, preset, lmvCrop, cropOn, raw, faces,
                       needsCategory, manager);
        }));
    }
    if (futures.isEmpty()) {
        // Nothing was posted, so no closure will end the save: it ends here.
        emit saveFinished(savedImages, savedPaths, failedCount.loadAcquire());
        return;
    }
    cont::then(QCoreApplication::instance(), cont::allSettled(futures), [weak](const QFuture<void>&) {
        const QSharedPointer<SaveFilesTask> task = weak.toStrongRef();
        if (!task)
            return;
        QList<SharedLmvImage> images;
        QList<QString> paths;
        {
            QMutexLocker lock(&task->mutex);
            images = task->savedImages;
            paths = task->savedPaths;
        }
        emit task->saveFinished(images, paths, task->failedCount.loadAcquire());
    });
}

void SaveFilesTask::runClosure(QWeakPointer<SaveFilesTask> weak, SharedLmvImage image, bool isLast,
                               QString fromPath, QString toPath, QSharedPointer<Preset> preset,
                               LMVCropSettings crop, bool cropOn, QSharedPointer<LMVRAWParams> raw,
                               QList<LMV_FACE> faces, bool needsCategoryPreset, PresetManager* presetManager)
{
    LMVSaveSettings settings{};
    LMVImageTransfer* watermark = nullptr;
    if (!readTaskParams(weak, watermark, settings)) {
        qDebug().noquote() << "Task interrupted for " + toPath;
        return;
    }
    if (!checkFolderPermissions(toPath)) {
        if (const QSharedPointer<SaveFilesTask> task = weak.toStrongRef()) {
            task->failedCount.fetchAndAddOrdered(1);
            emit task->fileProcessed(-1, fromPath, toPath);
        }
        return;
    }
    const QString comment = QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion();
    if (isStopped(weak)) {
        qDebug().noquote() << "Task interrupted for " + toPath;
        return;
    }
    const QString source = QDir::toNativeSeparators(fromPath);
    const QString destination = QDir::toNativeSeparators(toPath);
    QLMVPlatform platform;
    if (needsCategoryPreset) {
        const int loaded = platform.loadImageFromFile(source, nullptr, 1200, nullptr, Environment::rawLibHandle(),
                                                      raw.data(), faces);
        if (loaded == 0) {
            if (const QSharedPointer<SaveFilesTask> task = weak.toStrongRef()) {
                QMutexLocker lock(&task->mutex);
                if (presetManager)
                    preset->copyValues(presetManager->presetForCategory(platform.detectClass()));
            }
        }
    }
    const int status = platform.processImageFromPath(source, destination, preset->paramsStack(), true, &settings,
                                                     &crop, true, comment, watermark, 0, 0,
                                                     Environment::rawLibHandle(), raw.data(), faces);
    const QSharedPointer<SaveFilesTask> task = weak.toStrongRef();
    if (!task)
        return;
    emit task->fileProcessed(status, fromPath, toPath);
    if (status != 0) {
        task->failedCount.fetchAndAddOrdered(1);
        return;
    }
    {
        QMutexLocker lock(&task->mutex);
        task->savedImages.append(image);
        task->savedPaths.append(toPath);
    }
    emit task->presetGenerated(preset, cropOn);
    if (isLast && task->rememberLastSaveFolder)
        Environment::saveLastSaveFolder(QDir::toNativeSeparators(QFileInfo(toPath).absolutePath()));
}
