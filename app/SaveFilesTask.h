// Saves a list of opened images as corrected full-resolution files on the global thread pool:
// one closure per image, each with a platform object of its own. A subclass decides where each
// image goes (on the thread that calls start(), before any closure is posted), with which raw
// settings, save settings and watermark. Closures hold the task only weakly and end quietly when
// it is gone or stopped. The owner keeps the task in a QSharedPointer until saveFinished.
// Closures run on a pool of the saves' own with few threads, and enter the memory gate
// (SaveAdmission) before they load anything: the others wait not begun, and a Cancel stops them.
#pragma once

#include "LMVRecords.h"
#include "LmvImage.h"

#include <QAtomicInt>
#include <QEnableSharedFromThis>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QWeakPointer>

#include <atomic>

class Preset;
class QThreadPool;

class SaveFilesTask : public QObject, public QEnableSharedFromThis<SaveFilesTask> {
    Q_OBJECT
public:
    SaveFilesTask(QList<SharedLmvImage> images, bool rememberLastSaveFolder);
    ~SaveFilesTask() override;

    void start();
    void setPriority(int priority) { m_priority = priority; }
    int priority() const { return m_priority; }

    static bool checkFolderPermissions(const QString& path);
    static bool readTaskParams(QWeakPointer<SaveFilesTask> task, LMVImageTransfer*& watermark,
                               LMVSaveSettings& settings);
    static bool isStopped(const QWeakPointer<SaveFilesTask>& task);

    // The file the platform really writes for a destination (it turns unwritable types into
    // ".jpg"), as a clean absolute path: what two destinations are compared by.
    static QString writtenTarget(const QString& destination);

    // A photo of this save that was not written, and why, in words for the user.
    struct NotSaved {
        QString fromPath;
        QString reason;
        // The folder or the write refused it (the user may look at the folder); otherwise the
        // photograph was not read, the user declined, or a Cancel stopped it.
        bool writeFailed = false;
    };
    // The photos not saved so far: skipped, failed, or stopped by a Cancel before they began.
    QList<NotSaved> notSaved() const;
    // The reason given for a photo that a Cancel stopped.
    static QString cancelledReason();
    // A photo not saved as a summary names it: by its file name, said once (the readers' reasons
    // name the file by its path, "'/…/cut.jpg' is a truncated JPEG file"), and why.
    static QString summaryLine(const NotSaved& one);

    // Whether the window has opened the photograph (shown it, or let it go since): it passed the
    // window's loader, so its colour model needs no second look.
    static bool openedInWindow(const LmvImage& image);
    // Why a save must not write the photograph at `path`, by the colour-model rule of the window's
    // loader (`BitmapUtils::colourModelRefusal`); empty when it may be written. One the window has
    // opened is taken as it is; another PNG or TIFF is decoded to look.
    static QString windowRefusal(const QString& path, bool openedInWindow);

    // The pool the closures run on, and how many saves it runs at once.
    static QThreadPool* savePool();
    static int savesAtOnce();

public slots:
    void stop();

signals:
    void saveStarted(int filesCount);
    void fileProcessed(int status, QString fromPath, QString toPath);
    void presetGenerated(QSharedPointer<Preset> preset, bool cropOn);
    void saveFinished(QList<SharedLmvImage> savedImages, QList<QString> savedPaths, int failedCount);

protected:
    virtual QString getDestinationPath(QSharedPointer<LmvImage> image, int index) const = 0;
    virtual QSharedPointer<LMVRAWParams> getRawParams(QSharedPointer<LmvImage> image) const = 0;
    virtual LMVSaveSettings getLmvSaveSettings() const = 0;
    virtual LMVImageTransfer* getWatermark() = 0;

    // Files this save has planned to write (destinations, and what subclasses add, such as
    // backups), by writtenTarget(). Only the thread that runs start() touches them.
    bool isPlannedTarget(const QString& path) const { return m_plannedTargets.contains(writtenTarget(path)); }
    void planTarget(const QString& path) const { m_plannedTargets.insert(writtenTarget(path)); }
    // For getDestinationPath, before it answers an empty text: why the image is not saved, and
    // whether the folder is at fault (not so for a choice of the user's).
    void setSkipReason(const QString& reason, bool folderFault = true) const
    {
        m_skipReason = reason;
        m_skipIsFolderFault = folderFault;
    }

    mutable QMutex mutex;
    QList<SharedLmvImage> images;

private:
    static void runClosure(QWeakPointer<SaveFilesTask> weak, SharedLmvImage image, bool isLast, QString fromPath,
                           QString toPath, QSharedPointer<Preset> preset, LMVCropSettings crop, bool cropOn,
                           QSharedPointer<LMVRAWParams> raw, QList<LMV_FACE> faces, bool needsCategoryPreset,
                           PresetManager* presetManager, QSize knownSize, bool openedInWindow);
    void noteNotSaved(const QString& fromPath, const QString& reason, bool writeFailed = false);
    void noteWriteRefused(const QString& fromPath, const QString& reason);
    // Whether the platform's reason for a failed save names a failed write ("cannot save
    // 'FILE': why") rather than a photograph that could not be read or corrected.
    static bool isWriteFailure(const QString& platformReason);

    bool rememberLastSaveFolder;
    QAtomicInt failedCount{0};
    std::atomic<bool> stopped{false};
    int m_priority = 0;
    QList<SharedLmvImage> savedImages;
    QList<QString> savedPaths;
    mutable QSet<QString> m_plannedTargets;
    mutable QString m_skipReason;
    mutable bool m_skipIsFolderFault = true;
    QList<NotSaved> m_notSaved;  // under mutex
};
