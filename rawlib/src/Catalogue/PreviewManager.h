#pragma once
// The preview builder: the batch queue "Preview", filled from the persistent ImportPreview
// queue a block at a time. Each queued version becomes a batch item that the batch controller
// renders into the version's catalogue preview (output format 5); the rows of finished
// versions are deleted in batches a few seconds later, so that a run killed in between builds
// them again at the next start.

#include "Batch/BatchQueue.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>

#include <atomic>

class PreviewManager : public QObject, public BatchQueue
{
    Q_OBJECT
public:
    static PreviewManager* instance();

    static constexpr int kBlock = 20;
    static constexpr int kRefillAt = 5;
    static constexpr int kRemoveDelayMs = 5000;
    static constexpr int kRetryMs = 100;

    // Processes the queue once.
    void init();

    // Called from doPreviewAdded, with the lock held.
    bool queueItem(BatchItem* item) override;
    // Called by the batch controller when an item's work is over.
    void removeItem(BatchItem* item) override;

    bool isOnHeap() override { return false; }
    QString name() override;
    QString description() override;
    QString currentJob() override;
    QString currentItem() override;
    int remaining() override;
    int completed() override;
    int totalJobs() override;
    bool isPaused() override;
    void setPaused(bool paused) override;
    bool isIdle() override;
    bool isPausable() override { return true; }
    bool isCancelable() override { return false; }

    // Versions finished whose rows wait for the timer.
    QList<DbID> doneList() const;
    bool removeTimerActive() const { return m_removeTimer.isActive(); }

signals:
    void startRemoveTimer();

public slots:
    void doPreviewAdded();
    void doRemoveCompleted();
    void doStartRemoveTimer();

private:
    PreviewManager();
    ~PreviewManager() override = default;

    mutable QMutex m_lock;
    QTimer m_removeTimer;
    QList<DbID> m_done;
    // Read by the progress calls without the lock: the job hub calls them while it is held.
    std::atomic<int> m_remaining{0};
    std::atomic<int> m_completed{0};
    int m_reportedCompleted = 0;
    std::atomic<bool> m_idle{false};
};
