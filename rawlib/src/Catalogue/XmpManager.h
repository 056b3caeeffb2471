#pragma once
// The sidecar writers of the two export queues: one manager for the standard sidecars
// (XmpExport) and one for the library's own sidecars (BXmpExport). Each writes one sidecar at a
// time: it takes the next master of its table, runs a sidecar writer for it, deletes the row
// when the writer completes (whatever its outcome) and takes the next.

#include "Asset/AssetRequestor.h"
#include "Batch/Workie.h"

#include <QMutex>
#include <QObject>

#include <atomic>

class XmpExportTable;
class XmpWriterAsset;

class XmpManager : public QObject, public AssetRequestor, public Workie
{
    Q_OBJECT
public:
    static XmpManager* instanceStandard();
    static XmpManager* instanceDorrin();

    static constexpr int kBasePriority = 120000;

    void init();
    void assetComplete(const BaseAssetPtr& asset, int code) override;

    QString name() override;
    QString description() override;
    QString currentJob() override;
    QString currentItem() override;
    int remaining() override;
    int completed() override;
    int totalJobs() override;
    bool isPaused() override { return false; }
    void setPaused(bool) override {}
    bool isIdle() override;
    bool isPausable() override { return false; }
    bool isCancelable() override;
    bool isComplete() override;
    bool isCancelled() override;
    // The standard manager drops its waiting rows; a writer already running finishes.
    void cancel() override;

    bool ownFormat() const { return m_ownFormat; }
    XmpExportTable* table() const { return m_table; }
    // The master whose sidecar is being written; 0:0 when none.
    DbID writing() const;

public slots:
    void itemAdded();

private:
    explicit XmpManager(bool ownFormat);
    ~XmpManager() override;
    // Starts the next writer when none runs, and reports the counts when they changed.
    void tryStartOne();

    mutable QMutex m_lock;
    AssetPtr<XmpWriterAsset> m_writer;
    DbID m_writerMaster;
    const bool m_ownFormat;
    XmpExportTable* m_table;
    // Read by the progress calls without the lock: the job hub calls them while it is held.
    std::atomic<int> m_remaining{0};
    std::atomic<int> m_completed{0};
    int m_reportedCompleted = 0;
    std::atomic<bool> m_complete{false};
    std::atomic<bool> m_cancelled{false};
};
