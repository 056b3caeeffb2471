#pragma once
// The one batch controller: it takes runnable items from the batch queues in turn, stages an
// item asset for each (its preparation starts at once), renders at most the batch flight of them
// at a time and retires them when they report done. Every change wakes it; its run does the
// bookkeeping on a processing thread and shows the end-of-batch summary.

#include "Asset/Asset.h"
#include "Asset/AssetRequestor.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

class BatchAsset;
class BatchQueue;

class BatchControllerAsset : public Asset, public AssetRequestor
{
public:
    // The controller, made on first use and kept for the life of the library.
    static AssetPtr<BatchControllerAsset> instance();

    void queueChanged();
    void assetAlmostDone(AssetPtr<BatchAsset> item);
    void assetDone(AssetPtr<BatchAsset> item);
    void setActiveCount(int n);
    void setInflight(int n);
    void restart();

    TMReturnStatus run() override;
    bool valid() override { return false; }

    void resetPriorities();
    bool tryStageOne();
    bool tryActivateOne();

    // The summary's time text and whole message.
    static QString timeText(qint64 elapsedMs);
    static QString reportText(const QString& batchName, int finished, int failed, qint64 elapsedMs);

    // What a view or a test may read, each under the controller mutex.
    struct Snapshot {
        int stagingLimit = 0;
        int activeLimit = 0;
        int staged = 0;
        int active = 0;
        int almostDone = 0;
        int finishing = 0;
        int done = 0;
        int preview = 0;
        int finished = 0;
        int failed = 0;
        bool running = false;
        QString lastReport;
        bool lastReportFailed = false;
        // The queue name of each staged item, in priority order.
        QStringList stagedQueues;
        // Since the current (or last) run started: the most items staged and rendering at once, and
        // whether an item started rendering while an earlier one still finished its outputs.
        int peakStaged = 0;
        int peakActive = 0;
        bool overlapped = false;
    };
    Snapshot snapshot();
    // How many staged items use the preparatory asset; 0 when it is not registered.
    int preflightUses(const BaseAssetPtr& preflight);

private:
    BatchControllerAsset();
    // Queues the controller's run unless it is queued; the caller holds the wait-list lock.
    void wakeLocked();
    void retire(const AssetPtr<BatchAsset>& item);
    void report();

    TMRequestor m_self;
    int m_stagingLimit;
    int m_activeLimit;
    BatchQueue* m_lastQueue = nullptr;
    QMutex m_mutex;
    QList<AssetPtr<BatchAsset>> m_staged;
    QList<AssetPtr<BatchAsset>> m_active;
    QList<AssetPtr<BatchAsset>> m_almostDone;
    QList<AssetPtr<BatchAsset>> m_finishing;
    QList<AssetPtr<BatchAsset>> m_done;
    QList<AssetPtr<BatchAsset>> m_preview;
    // Both keyed by the asset's address.
    QMap<BatchAsset*, BaseAssetPtr> m_preflight;
    QMap<Asset*, int> m_preflightUses;
    QElapsedTimer m_timer;
    int m_finished = 0;
    int m_failed = 0;
    bool m_running = false;
    int m_peakStaged = 0;
    int m_peakActive = 0;
    bool m_overlapped = false;
    QString m_batchName;
    QString m_lastReport;
    bool m_lastReportFailed = false;
};
