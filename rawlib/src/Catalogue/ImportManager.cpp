/*
 * Turns the rows of the job queue into running importers and clears up after them. init() and
 * jobAdded() emit fireJob, whose queued connection runs doJobAdded; that lists the stored jobs and
 * starts those not running, claimed, stopped or held back by the temporary limit. assetComplete
 * takes the job out of the maps, deletes its rows unless a catalogue write stopped it, and emits
 * the result. m_lock guards the maps, sets and counter, and is released before assetComplete
 * touches the database or emits.
 */
#include "Catalogue/ImportManager.h"

#include "Asset/AssetManager.h"
#include "Asset/FolderImportAsset.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportMasterTable.h"

#include <QDebug>

ImportManager* ImportManager::instance()
{
    // The thread of the first call becomes this QObject's thread, and needs an event loop for the
    // queued doJobAdded to run.
    static ImportManager s_instance;
    return &s_instance;
}

void ImportManager::init()
{
    setBasePriority(kBasePriority);
    connect(this, &ImportManager::fireJob, this, &ImportManager::doJobAdded, Qt::QueuedConnection);
    emit fireJob();
}

void ImportManager::jobAdded() { emit fireJob(); }

void ImportManager::claimJob(const QUuid& uid)
{
    QMutexLocker lock(&m_lock);
    m_claimed.insert(uid);
}

// Starts no listing itself, but if the job's row still exists the next listing will start it.
void ImportManager::releaseJob(const QUuid& uid)
{
    QMutexLocker lock(&m_lock);
    m_claimed.remove(uid);
}

void ImportManager::doJobAdded()
{
    // Held for the whole pass, so claims and cancels wait. QMutex is not recursive: startAsset
    // must not call assetComplete on this thread.
    QMutexLocker lock(&m_lock);
    const QList<ImportJobTable::ImportJob> jobs = AssetManager::instance()->importJobTable.jobs(-1);
    for (const ImportJobTable::ImportJob& job : jobs) {
        if (m_importers.contains(job.uid) || m_claimed.contains(job.uid) || m_stopped.contains(job.uid))
            continue;
        // With two temporary jobs running a third stays queued until assetComplete fires again.
        if (job.tmp && m_runningTemporary >= kMaxTemporaryJobs)
            continue;
        AssetPtr<FolderImportAsset> importer(new FolderImportAsset(job.uid));
        if (job.tmp) {
            ++m_runningTemporary;
            m_temporary.insert(job.uid);
        }
        // assetComplete finds the uid through m_jobs and ignores an asset missing there, so both
        // maps are filled before the start.
        m_importers.insert(job.uid, importer);
        m_jobs.insert(importer.get(), job.uid);
        addAsset(importer, 0);
        startAsset(importer);
        if (job.uid == m_topJob)
            setPriority(importer, kTopJobPriority);
    }
}

void ImportManager::setTopJob(QUuid uid)
{
    QMutexLocker lock(&m_lock);
    // The old top job is lowered first, so naming the same job again still leaves it raised. A job
    // not yet running is remembered, and doJobAdded raises it.
    if (!m_topJob.isNull() && m_importers.contains(m_topJob))
        setPriority(m_importers.value(m_topJob), 0);
    m_topJob = uid;
    if (m_importers.contains(uid))
        setPriority(m_importers.value(uid), kTopJobPriority);
}

void ImportManager::cancelJob(QUuid uid)
{
    QMutexLocker lock(&m_lock);
    const auto found = m_importers.constFind(uid);
    if (found != m_importers.constEnd())
        found.value()->setCancel();
}

void ImportManager::assetComplete(const BaseAssetPtr& asset, int error)
{
    QUuid uid;
    AssetPtr<FolderImportAsset> importer;
    bool temporary = false;
    {
        QMutexLocker lock(&m_lock);
        const auto found = m_jobs.find(asset.asset());
        if (found == m_jobs.end())
            return;
        uid = found.value();
        m_jobs.erase(found);
        importer = m_importers.take(uid);
        temporary = m_temporary.remove(uid);
        // Set under the same lock that drops the importer, so no listing in between restarts the
        // job from its kept row.
        if (error == FolderImportAsset::CatalogueNotWritten)
            m_stopped.insert(uid);
    }
    const QStringList notImported = importer.isNull() ? QStringList() : importer->notImported();
    if (error == FolderImportAsset::CatalogueNotWritten) {
        removeAsset(importer);
    } else {
        AssetManager* assets = AssetManager::instance();
        // The file rows first: the job row is what locates their catalogue.
        // Rows that stay are cleaned at the next start, when their job is found finished or gone.
        if (!assets->importMasterTable.removeMasters(uid))
            qDebug() << "The file rows of the finished import stay until the next start:" << uid;
        const ImportJobTable::ImportJob job = assets->importJobTable.job(uid);
        if (!assets->importJobTable.removeJob(job))
            qDebug() << "The finished import's job row stays until the next start:" << uid;
        removeAsset(importer);
    }
    emit importEnded(uid, notImported);
    if (error != 0)
        emit jobFailed(uid, error, FolderImportAsset::errorText(error));
    // Counted as the job was when it started: a row already gone must not keep its place.
    if (temporary) {
        {
            QMutexLocker lock(&m_lock);
            --m_runningTemporary;
        }
        emit fireJob();
    }
}

QList<QUuid> ImportManager::runningJobs() const
{
    QMutexLocker lock(&m_lock);
    return m_importers.keys();
}

QUuid ImportManager::topJob() const
{
    QMutexLocker lock(&m_lock);
    return m_topJob;
}

int ImportManager::jobPriority(const QUuid& uid)
{
    QMutexLocker lock(&m_lock);
    const auto found = m_importers.constFind(uid);
    if (found == m_importers.constEnd() || !holds(found.value().get()))
        return -1;
    // A priority of 121000 over the base of 120000 answers 1000, the top job's value.
    return priority(found.value().get()) - basePriority();
}
