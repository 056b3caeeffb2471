// Renders preview thumbnails of one image under many parameter stacks (one per look or preset)
// in the background, one after the other, on a low-resolution platform object of its own, and
// hands each back by a queued signal keyed by the caller's uid and the source path. Always owned
// by a QSharedPointer (deleteLater); pool work holds only weak references and ends quietly once
// the owner is gone or stopped.
#pragma once

#include <QEnableSharedFromThis>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

class QLMVParams;
class QLMVPlatform;

struct ThumbnailInfo {
    QVariant uid;                        // the caller's key, handed back with the result
    QSharedPointer<QLMVParams> params;  // the stack to render
};

Q_DECLARE_METATYPE(ThumbnailInfo)
Q_DECLARE_METATYPE(QList<ThumbnailInfo>)

class ThumbnailProcessor : public QObject, public QEnableSharedFromThis<ThumbnailProcessor> {
    Q_OBJECT
public:
    // The only way processors are made. `parent` (may be null) is the platform whose loaded
    // image a run with an empty path uses; it is not owned.
    static QSharedPointer<ThumbnailProcessor> makeThumbnailProcessor(QLMVPlatform* parent);

    explicit ThumbnailProcessor(QLMVPlatform* parent);
    ~ThumbnailProcessor() override;

    // Begins a run: loads `path` at preview size (an empty path: copies the parent's image)
    // on the pool, then asks imageLoaded for the items to render; after a failed load they
    // come back at once with null pictures.
    void start(const QString& path);
    // Renders once the run's load has ended; items queued before then wait for it.
    void enqueue(const QList<ThumbnailInfo>& items);
    // Clears the queue and ends the run; with `wait`, returns once the load and the render loop
    // have finished.
    void stop(bool wait);

    QString thumbnailFilePath() const { return m_filePath; }
    // Released before each setThumbnailAsync: receivers acquire it (SanitizerHandoff.h), as the
    // race detector cannot see the lock of Qt's queued delivery.
    static const void* thumbnailHandoff();
    QImage originalThumbnail() const { return m_originalThumbnail; }

signals:
    // From a pool thread; `loadingIndicator` is always false here.
    void setThumbnailAsync(QVariant uid, QImage thumbnail, QString filePath, bool loadingIndicator);
    // On the main thread once the image is loaded; the connected slot answers what to render.
    QList<ThumbnailInfo> imageLoaded();

private:
    QFuture<void> applyCorrectionsThumbnails();
    void loaded(int status, const QSharedPointer<QLMVPlatform>& platform);

    QString m_filePath;
    QFuture<int> m_loadFuture;
    QFuture<void> m_renderFuture;
    QImage m_originalThumbnail;
    QLMVPlatform* m_parentPlatform = nullptr;
    QSharedPointer<QLMVPlatform> m_workingPlatform;
    QMutex m_lock;  // the queue and the flags; never held while the platform works
    QQueue<ThumbnailInfo> m_queue;
    bool m_stopped = false;
    bool m_running = false;
    bool m_loadEnded = false;  // the run's load has ended: rendering may start
    bool m_hasPicture = false;  // and gave a picture to render on
};
