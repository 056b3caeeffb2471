/*
 * Plans a batch of saves on the calling thread and carries them out on a small pool. start() asks
 * the subclass for each destination and the raw settings, copies what a save needs and posts one
 * closure per image; when all have settled, saveFinished is emitted. Closures reach the task
 * through a weak reference, and stop() sets a flag they look at between steps. The result lists
 * are shared between threads under the mutex, while the planned targets and the skip reason belong
 * to the thread in start().
 */
#include "SaveFilesTask.h"

#include "BitmapUtils.h"
#include "Continuation.h"
#include "Environment.h"
#include "Executor.h"
#include "LMVPlatformImpl.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QLMVPlatform.h"
#include "SaveAdmission.h"
#include "TransformModel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QMutexLocker>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>

SaveFilesTask::SaveFilesTask(QList<SharedLmvImage> images, bool rememberLastSaveFolder)
    : images(std::move(images)), rememberLastSaveFolder(rememberLastSaveFolder)
{
    // Signals carrying these types are emitted from pool threads; a queued connection can copy its
    // arguments only when their types are registered by name.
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
    SaveAdmission::global().wake();  // saves waiting to begin end now
}

int SaveFilesTask::savesAtOnce()
{
    // The correction of one photo already spreads over the cores: more saves at once add little
    // speed, multiply the memory and leave a Cancel nothing to stop.
    return qBound(1, QThread::idealThreadCount() / 4, 4);
}

QThreadPool* SaveFilesTask::savePool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;  // lives as long as the process: saves may outlive every window
        p->setMaxThreadCount(savesAtOnce());
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}

QString SaveFilesTask::cancelledReason() { return tr("cancelled"); }

QString SaveFilesTask::summaryLine(const NotSaved& one)
{
    const QString name = QFileInfo(one.fromPath).fileName();
    // A reason may quote the path with native separators or with Qt's, so both spellings are
    // tried. "'/a/cut.jpg' is truncated" becomes "cut.jpg is truncated"; after a quoted path and a
    // colon, size + 2 skips the colon and the blank. A path quoted further inside the text is
    // replaced by the quoted file name, and a reason without the path gets the name put in front.
    for (const QString& path : {QDir::toNativeSeparators(one.fromPath), one.fromPath}) {
        const QString quoted = QLatin1Char('\'') + path + QLatin1Char('\'');
        if (one.reason.startsWith(quoted + QLatin1String(": ")))
            return tr("%1: %2").arg(name, one.reason.mid(quoted.size() + 2));
        if (one.reason.startsWith(quoted + QLatin1Char(' ')))
            return name + one.reason.mid(quoted.size());
        if (one.reason.contains(quoted)) {
            QString reason = one.reason;
            return reason.replace(quoted, QLatin1Char('\'') + name + QLatin1Char('\''));
        }
    }
    return tr("%1: %2").arg(name, one.reason);
}

bool SaveFilesTask::openedInWindow(const LmvImage& image)
{
    const LmvImage::LoadStatus status = image.loadStatus();
    return status == LmvImage::ORIGINAL_LOADED || status == LmvImage::EDITED_LOADED || status == LmvImage::UNLOADED;
}

QString SaveFilesTask::windowRefusal(const QString& path, bool openedInWindow)
{
    // The save's decoder alone would take a greyscale or CMYK picture that the window refuses.
    // For a large PNG the look is a decode as long as the save's own: it is spared where it can be.
    std::string refused;
    // The order matters: for a photo already opened, the short circuit skips the check and its
    // possible decode. `refused` is filled in by the check and stays empty when the check is not
    // run.
    if (openedInWindow ||
        BitmapUtils::saveKeepsTheWindowsColourModels(QFile::encodeName(QDir::toNativeSeparators(path)).toStdString(),
                                                     refused))
        return QString();
    return QString::fromStdString(refused);
}

QList<SaveFilesTask::NotSaved> SaveFilesTask::notSaved() const
{
    QMutexLocker lock(&mutex);
    return m_notSaved;
}

void SaveFilesTask::noteNotSaved(const QString& fromPath, const QString& reason, bool writeFailed)
{
    QMutexLocker lock(&mutex);
    m_notSaved.append({fromPath, reason, writeFailed});
}

void SaveFilesTask::noteWriteRefused(const QString& fromPath, const QString& reason)
{
    noteNotSaved(fromPath, reason, true);
}

bool SaveFilesTask::isWriteFailure(const QString& platformReason)
{
    // No reason at all says nothing of the file: the folder may be at fault.
    return platformReason.isEmpty() || platformReason.startsWith(QLatin1String("cannot save '"));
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
    // A task that no longer exists counts as stopped, so closures need only this one test.
    const QSharedPointer<SaveFilesTask> strong = task.toStrongRef();
    return !strong || strong->stopped.load();
}

bool SaveFilesTask::readTaskParams(QWeakPointer<SaveFilesTask> task, LMVImageTransfer*& watermark,
                                   LMVSaveSettings& settings)
{
    // The strong reference keeps the task alive while its virtual methods run. On false,
    // `watermark` and `settings` are left untouched.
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
    // isWritable() only reports permissions, so a file is really created. QTemporaryFile adds a
    // random suffix to the given path, which puts the probe beside the target without touching a
    // file already there.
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
    // An empty list emits neither saveStarted nor saveFinished.
    if (images.isEmpty())
        return;
    emit saveStarted(images.size());
    // Needs a QSharedPointer that already owns the task; without one the reference is null and
    // every closure would take the task for gone.
    const QWeakPointer<SaveFilesTask> weak = sharedFromThis().toWeakRef();
    QList<QFuture<void>> futures;
    for (int index = 0; index < images.size(); ++index) {
        const SharedLmvImage image = images.at(index);
        // Cleared for each image, so that a reason set for one is not reported for the next. The
        // folder counts as at fault unless getDestinationPath() says otherwise.
        m_skipReason.clear();
        m_skipIsFolderFault = true;
        const QString destination = getDestinationPath(image, index);
        if (destination.isEmpty()) {
            // A skipped image counts as failed and is listed in notSaved(), but no fileProcessed
            // is emitted for it.
            failedCount.fetchAndAddOrdered(1);
            noteNotSaved(image->filePath(),
                         m_skipReason.isEmpty() ? tr("it was given no place to be saved") : m_skipReason,
                         m_skipIsFolderFault);
            continue;
        }
        // Recorded before the next image is asked about, so getDestinationPath() can see through
        // isPlannedTarget() the names that earlier images of this batch have taken, though no file
        // exists yet.
        planTarget(destination);
        const QSharedPointer<LMVRAWParams> raw = getRawParams(image);
        const CropSettings crop = image->cropSettings();
        // The image may change after start(): the save works on a copy of its preset.
        QSharedPointer<Preset> preset(new Preset(), &QObject::deleteLater);
        // The last reference to this copy may be dropped on a pool thread. Its deleter,
        // deleteLater, leaves the destruction to the thread the object belongs to.
        preset->copyValues(image->preset());
        // Goes by the place in the list, not by which save finishes last.
        const bool isLast = index == images.size() - 1;
        const QString fromPath = image->filePath();
        const LMVCropSettings lmvCrop = crop.toLMVSettings();
        const bool cropOn = crop.enabled;
        const QList<LMV_FACE> faces = image->sfbFaces();
        const bool needsCategory = image->needsCategoryPreset();
        PresetManager* manager = image->presetManager();
        const QSize knownSize = image->sizeFullRes();
        const bool opened = openedInWindow(*image);
        // The lambda captures by value: everything read from the image above is fixed now, and
        // `weak` does not keep the task alive while the closure waits in the pool.
        futures.append(Executor::run<void>(savePool(), m_priority, CancellationToken(), [=] {
            runClosure(weak, image, isLast, fromPath, destination, preset, lmvCrop, cropOn, raw, faces,
                       needsCategory, manager, knownSize, opened);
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
            // The lists are copied under the lock and the signal is emitted after it is released:
            // a directly connected slot may call notSaved(), which takes the same non-recursive
            // mutex and would deadlock.
            QMutexLocker lock(&task->mutex);
            images = task->savedImages;
            paths = task->savedPaths;
        }
        emit task->saveFinished(images, paths, task->failedCount.loadAcquire());
    });
}

// Runs on a pool thread: tests the folder, waits for memory, applies the colour-model rule, picks
// the category preset if one is wanted, then lets the platform write the file. The task is locked
// into a strong reference only for short stretches, so it may vanish between any two steps. Each
// step that waits or takes long is followed by a look at the stop flag before the final save
// begins.
void SaveFilesTask::runClosure(QWeakPointer<SaveFilesTask> weak, SharedLmvImage image, bool isLast,
                               QString fromPath, QString toPath, QSharedPointer<Preset> preset,
                               LMVCropSettings crop, bool cropOn, QSharedPointer<LMVRAWParams> raw,
                               QList<LMV_FACE> faces, bool needsCategoryPreset, PresetManager* presetManager,
                               QSize knownSize, bool openedInWindow)
{
    // A stopped save is neither counted nor signalled; the summary still names it.
    const auto interrupted = [&] {
        qDebug().noquote() << "Task interrupted for " + toPath;
        if (const QSharedPointer<SaveFilesTask> task = weak.toStrongRef())
            task->noteNotSaved(fromPath, cancelledReason());
    };
    LMVSaveSettings settings{};
    LMVImageTransfer* watermark = nullptr;
    if (!readTaskParams(weak, watermark, settings)) {
        interrupted();
        return;
    }
    // Tested before the gate, so an unwritable folder is reported without waiting for memory.
    if (!checkFolderPermissions(toPath)) {
        if (const QSharedPointer<SaveFilesTask> task = weak.toStrongRef()) {
            task->failedCount.fetchAndAddOrdered(1);
            task->noteWriteRefused(fromPath, tr("the folder %1 does not accept new files")
                                             .arg(QDir::toNativeSeparators(QFileInfo(toPath).absolutePath())));
            // Status -1 marks a photo given up before the platform's save was called; later the
            // platform's own status is passed on.
            emit task->fileProcessed(-1, fromPath, toPath);
        }
        return;
    }
    const QString comment = QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion();
    if (isStopped(weak)) {
        interrupted();
        return;
    }
    // Nothing is loaded before the memory for it is there; a Cancel meanwhile ends the wait.
    SaveAdmission& gate = SaveAdmission::global();
    const quint64 peak = SaveAdmission::estimatePeak(fromPath, knownSize);
    if (!gate.enter(peak, [&weak] { return isStopped(weak); })) {
        interrupted();
        return;
    }
    // Gives the bytes back on every return below. It is declared before `platform`, and locals are
    // destroyed in reverse order, so the platform's memory is released before the next save is let
    // in.
    struct Leave {
        SaveAdmission& gate;
        quint64 bytes;
        ~Leave() { gate.leave(bytes); }
    } leave{gate, peak};
    const QString source = QDir::toNativeSeparators(fromPath);
    const QString destination = QDir::toNativeSeparators(toPath);
    // A photograph the window cannot open is not saved either.
    const QString refused = windowRefusal(fromPath, openedInWindow);
    if (!refused.isEmpty()) {
        if (const QSharedPointer<SaveFilesTask> task = weak.toStrongRef()) {
            task->failedCount.fetchAndAddOrdered(1);
            task->noteNotSaved(fromPath, refused);
            emit task->fileProcessed(-1, fromPath, toPath);
        }
        return;
    }
    QLMVPlatform platform;
    if (needsCategoryPreset) {
        // This load serves only to let detectClass() choose a preset. If it fails, the copy made
        // in start() stays as it is and the save goes on, to report its own reason.
        const int loaded = platform.loadImageFromFile(source, nullptr, 1200, nullptr, Environment::rawLibHandle(),
                                                      raw.data(), faces);
        if (loaded == 0) {
            if (const QSharedPointer<SaveFilesTask> task = weak.toStrongRef()) {
                // The preset manager may be shared by the images of a batch, so closures of one
                // task look presets up one at a time. Only the private copy is overwritten, not
                // the image's preset.
                QMutexLocker lock(&task->mutex);
                if (presetManager)
                    preset->copyValues(presetManager->presetForCategory(platform.detectClass()));
            }
        }
    }
    // The last point at which a Cancel can stop this save: the platform's save takes no
    // progress callback, so once it runs it completes (writing atomically: no partial file).
    if (isStopped(weak)) {
        interrupted();
        return;
    }
    const int status = platform.processImageFromPath(source, destination, preset->paramsStack(), true, &settings,
                                                     &crop, true, comment, watermark, 0, 0,
                                                     Environment::rawLibHandle(), raw.data(), faces);
    // Taken only after the save: if the task has gone meanwhile, the file may be written but
    // nothing is recorded or signalled.
    const QSharedPointer<SaveFilesTask> task = weak.toStrongRef();
    if (!task)
        return;
    if (status != 0) {
        // The reader's or the writer's own reason: an unreadable file is not said to be unwritable.
        QString reason;
        if (const auto* own = dynamic_cast<const LMVPlatformImpl*>(platform.platform()))
            reason = QString::fromStdString(own->lastFailure());
        // Must be decided before the fallback text is put in. An empty reason counts as a write
        // failure, whereas "it could not be saved (code 3)" would not.
        const bool writeFailed = isWriteFailure(reason);
        if (reason.isEmpty())
            reason = tr("it could not be saved (code %1)").arg(status);
        // Noted before fileProcessed is emitted, so a slot that reads notSaved() already finds
        // this photo.
        task->noteNotSaved(fromPath, reason, writeFailed);
    }
    emit task->fileProcessed(status, fromPath, toPath);
    if (status != 0) {
        task->failedCount.fetchAndAddOrdered(1);
        return;
    }
    {
        // Both lists grow under one lock, so equal indexes belong to the same photo. Their order
        // is that of finishing, not that of the input list.
        QMutexLocker lock(&task->mutex);
        task->savedImages.append(image);
        task->savedPaths.append(toPath);
    }
    emit task->presetGenerated(preset, cropOn);
    if (isLast && task->rememberLastSaveFolder)
        Environment::saveLastSaveFolder(QDir::toNativeSeparators(QFileInfo(toPath).absolutePath()));
}
