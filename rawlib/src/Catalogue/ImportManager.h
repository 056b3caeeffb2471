#pragma once
// The runner of the import queue: started by init(), it gives every queued import job an
// importer of its own as a task of its requestor, lets one job (the top job) run ahead, runs at
// most two jobs of the temporary catalogue at a time, and deletes each job with its file rows
// once its importer completes (a job stopped by a catalogue write keeps them, for the next start
// to resume it, and is reported through jobFailed). A caller that runs a job's importer itself claims the job first,
// so that the manager never imports it a second time.

#include "Asset/AssetRequestor.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

class FolderImportAsset;

class ImportManager : public QObject, public AssetRequestor
{
    Q_OBJECT
public:
    static ImportManager* instance();

    static constexpr int kBasePriority = 120000;
    static constexpr int kTopJobPriority = 1000;
    static constexpr int kMaxTemporaryJobs = 2;

    // Connects the notification and starts the jobs already queued. Once.
    void init();
    void jobAdded();
    void setTopJob(QUuid uid);
    void cancelJob(QUuid uid);
    void assetComplete(const BaseAssetPtr& asset, int code) override;

    // Called before the job's row is inserted by a caller that runs its importer itself, and
    // again once that caller has deleted the row.
    void claimJob(const QUuid& uid);
    void releaseJob(const QUuid& uid);

    // The jobs whose importer this manager runs now, and the top job.
    QList<QUuid> runningJobs() const;
    QUuid topJob() const;
    // The relative priority of a running job's importer; -1 when it has none.
    int jobPriority(const QUuid& uid);

signals:
    void fireJob();
    // A job's importer completed; `notImported` names each file it left out as "path: reason".
    // Sent from the thread that completed it.
    void importEnded(const QUuid& uid, const QStringList& notImported);
    // A job stopped with an error (FolderImportAsset's codes); `text` is the sentence for the
    // user (FolderImportAsset::errorText). Emitted from the thread that saw the job end.
    void jobFailed(QUuid uid, int error, QString text);

public slots:
    void doJobAdded();

private:
    ImportManager() = default;
    ~ImportManager() override = default;

    mutable QMutex m_lock;
    int m_runningTemporary = 0;
    QMap<QUuid, AssetPtr<FolderImportAsset>> m_importers;
    QMap<const Asset*, QUuid> m_jobs;
    QUuid m_topJob;
    QSet<QUuid> m_claimed;
    QSet<QUuid> m_temporary;
    // Jobs stopped by a catalogue write: they keep their rows for the next start, and are not
    // run again meanwhile (each try would fail the same way).
    QSet<QUuid> m_stopped;
};
