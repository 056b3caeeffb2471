// Brings image documents into memory and out again, keeps their corrected renderings in step
// with their state, and reloads them after outside edits and RAW changes. Decoding, analysis
// and preview rendering run on the global thread pool, full-size rendering in the platform
// object's own worker; every table here is used on the GUI thread only. The loader owns none of
// the documents: it holds shared references in its tables and pending work.
#pragma once

#include "AsyncTaskManager.h"
#include "Continuation.h"
#include "LmvImage.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QString>

class PresetManager;
class QLMVParams;
class QLMVPlatform;

class ImageLoader : public QObject {
    Q_OBJECT
public:
    // One correction application in flight for one document and resolution.
    struct CorrectionsApplication {
        QFuture<void> future;            // what unloading waits for
        cont::Promise<void> completion;  // full resolution: finished when the application ends
        QLMVParams* params = nullptr;    // the stack it renders, owned
    };

    // Preview jobs of documents in view run ahead of page loads.
    static constexpr int PREVIEW_PRIORITY = 2000;
    static constexpr int PREVIEW_SIZE = 1200;

    explicit ImageLoader(bool lowRes, QObject* parent = nullptr);
    ~ImageLoader() override;

    void setPresetManager(PresetManager* manager) { m_presetManager = manager; }
    void setMaxPendingUndloads(unsigned int count) { m_maxPendingUnloads = count; }

    // Load and unload.
    QFuture<void> load(SharedLmvImage image);
    QFuture<void> unload(SharedLmvImage image, bool releasePlatform);
    void cleanImagePlatform(SharedLmvImage image);
    int numPendingLoads() const { return m_loadTasks.size(); }

    // Display loading and the preload cache.
    QFuture<void> loadForDisplay(SharedLmvImage image);
    QFuture<void> unloadForDisplay(SharedLmvImage image);
    void unloadLater(SharedLmvImage image);
    QList<SharedLmvImage> imagesInCache() const;
    int maxPendingPriority() const;
    void createImageModel(SharedLmvImage image);
    void createSfbFacesModel(SharedLmvImage image);
    void startImageModelSync(SharedLmvImage image);
    void removeModels(SharedLmvImage image);

    // Rendering.
    QFuture<void> applyLowResCorrections(SharedLmvImage image);
    void applyFullResCorrections(SharedLmvImage image);
    void onFullResProgress(SharedLmvImage image, int current, int total);

    // Synchronisation.
    void startRawSync(SharedLmvImage image);
    QFuture<void> startCorrectionsSync(SharedLmvImage image);

    // Reloading.
    QFuture<void> reload(SharedLmvImage image);
    QFuture<void> reloadRaw(SharedLmvImage image);

signals:
    void lowResApplicationCountChanged(int numPending);

private:
    friend struct ImageLoaderProbe;  // tests look into the tables
    struct Decoded;
    QFuture<void> loadSettled(SharedLmvImage image, const QFuture<int>& task, const QString& key,
                              const QSharedPointer<Decoded>& decoded);
    void applyDetectedClass(const SharedLmvImage& image, int detectedClass);
    QFuture<void> lowResCompletion(SharedLmvImage image);
    void dropFullResRecord(const SharedLmvImage& image);
    void dropProgressConnection(const SharedLmvImage& image);
    void onFullResWanted(SharedLmvImage image, bool wanted);
    QFuture<void> upgradeToFullRes(SharedLmvImage image);
    QFuture<void> displayReload(SharedLmvImage image, bool outsideEdit);
    void logClipart(const SharedLmvImage& image);

    QHash<SharedLmvImage, QMetaObject::Connection> m_rawSyncConnections;
    QMultiHash<SharedLmvImage, QMetaObject::Connection> m_correctionsSyncConnections;
    QHash<SharedLmvImage, CorrectionsApplication> m_fullResApplications;
    QHash<SharedLmvImage, CorrectionsApplication> m_lowResApplications;
    QHash<SharedLmvImage, QMetaObject::Connection> m_fullResProgressConnections;
    QSet<SharedLmvImage> m_displayedImages;
    QHash<SharedLmvImage, QMetaObject::Connection> m_imageModelSyncConnections;
    QHash<SharedLmvImage, QFuture<void>> m_displayLoads;
    QHash<SharedLmvImage, QFuture<void>> m_displayUnloads;
    QHash<SharedLmvImage, QFuture<void>> m_displayReloads;
    QList<SharedLmvImage> m_pendingUnloads;
    unsigned int m_maxPendingUnloads = 0;
    AsyncTaskManager<int> m_taskManager;
    QHash<SharedLmvImage, QString> m_loadTasks;
    bool m_lowRes;
    PresetManager* m_presetManager = nullptr;
};
