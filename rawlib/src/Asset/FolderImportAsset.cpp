// The folder import job's steps: set-up, the scanner, the adding passes (each file in one
// transaction with its metadata index), and the index step for masters whose versions came with
// their files (and rows left in that state by earlier jobs).
#include "Asset/FolderImportAsset.h"
#include "Asset/FolderImportServices.h"

#include "Asset/AssetManager.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Asset/DeportMaster.h"
#include "Asset/ExifAsset.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/ImportAssetScanner.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportPreviewTable.h"
#include "Asset/MemoryManager.h"
#include "MetaBrowser/MetaDataAsset.h"
#include "Asset/PathAsset.h"
#include "Catalogue/PreviewManager.h"
#include "Asset/VersionAsset.h"
#include "Batch/WorkieHub.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>
#include <QReadLocker>
#include <QThread>
#include <QWaitCondition>

namespace {

// A step that ends without ending the call: run goes on with the next step.
const int kGoOn = -1;

// Gives null when no allocator is registered under the name "Path" or when the registered one is
// of another type, so callers test the result before use.
PathAllocator* pathAllocator()
{
    return dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
}

} // namespace

// Reads the job's row once and rebuilds the settings from its data text. The source folder is
// looked up only when the settings name one and the job's catalogue has a nonzero index; otherwise
// m_sourcePath stays null, which run accepts.
FolderImportAsset::FolderImportAsset(const QUuid& jobUid) : IoAsset(BaseAssetPtr(), Asset::s_allocator), m_jobUid(jobUid)
{
    AssetManager* assets = AssetManager::instance();
    const ImportJobTable::ImportJob job = assets->importJobTable.job(jobUid);
    m_settings.fromString(QString(job.data));
    DbManager* manager = DbManager::instance();
    const unsigned long long db = manager ? manager->index(job.db) : 0;
    if (PathAllocator* paths = pathAllocator()) {
        if (!m_settings.importPath.isEmpty() && db != 0)
            m_sourcePath = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(m_settings.importPath), db)));
    }
    // The job takes the source folder's id as its own path id. The index steps later use
    // pathId().db as the catalogue to write to, and run starts a walk only when both parts of this
    // id are nonzero.
    if (!m_sourcePath.isNull())
        setPath(m_sourcePath->dbId());
}

FolderImportAsset::~FolderImportAsset()
{
    m_held.clear();
    m_currentMaster.reset();
    m_scanner.reset();
}

// Uses a mutex of its own, not the data lock, and hands out a copy, so the caller can read the
// list while the job still adds to it.
QStringList FolderImportAsset::notImported() const
{
    QMutexLocker lock(&m_notImportedLock);
    return m_notImported;
}

// True once the job has ended, however it ended: endJob sets the same flag after a failure or a
// cancel. The error on the wait list tells these apart.
bool FolderImportAsset::valid() { return m_complete.load(); }

void FolderImportAsset::queued()
{
    Asset::queued();
    WorkieHub::jobChanged(this);
}

// The test of s_tmpDb against 0 matters because a library without an open catalogue also has index
// 0. Without it, such a job would match an unset temporary catalogue and be called "Scan".
QString FolderImportAsset::name()
{
    DbManager* manager = DbManager::instance();
    const bool temporary =
        manager && DbManager::s_tmpDb != 0 && manager->index(QUuid(m_settings.libraryUuid)) == DbManager::s_tmpDb;
    return temporary ? QCoreApplication::translate("FolderImportAsset", "Scan")
                     : QCoreApplication::translate("FolderImportAsset", "Import");
}

QString FolderImportAsset::description() { return QString(m_description); }
QString FolderImportAsset::currentJob() { return QString(); }
QString FolderImportAsset::currentItem() { return QString(); }
int FolderImportAsset::remaining() { return int(m_total.load()) - int(m_completed.load()); }
int FolderImportAsset::completed() { return int(m_completed.load()); }
int FolderImportAsset::totalJobs() { return int(m_total.load()); }
bool FolderImportAsset::isPaused() { return false; }
void FolderImportAsset::setPaused(bool) {}
// Compares the two counts only, so 0 of 0 is idle as well. It does not say that the job has ended;
// isComplete does.
bool FolderImportAsset::isIdle() { return m_total.load() == m_completed.load(); }
bool FolderImportAsset::isComplete() { return m_complete.load(); }
bool FolderImportAsset::isCancelled() { return m_cancel.load(); }

// The flag is set while the data lock is held, the same lock under which run tests it and creates
// the scanner. So either the scanner exists already and is cancelled here, or run sees the flag
// and starts no walk.
void FolderImportAsset::setCancel()
{
    QMutexLocker lock(dataLock());
    if (!m_scanner.isNull())
        m_scanner->setCancel();
    m_cancel.store(true);
}

bool FolderImportAsset::setup() { return true; }

void FolderImportAsset::setProgress(int completed, int total)
{
    m_completed.store(quint32(completed));
    m_total.store(quint32(total));
    WorkieHub::jobChanged(this);
}

// The counts come from the job's rows in the import table and not from a tally in memory, so a job
// that is started again reports from what the table holds.
void FolderImportAsset::updateStatus()
{
    const QPair<int, int> progress = AssetManager::instance()->importMasterTable.getProgress(m_jobUid);
    setProgress(progress.first, progress.second);
}

// Hands the versions of the current master to the queue chosen in the settings: type 2 prints,
// type 1 goes to a batch, and type 3 leaves at once. Type 0 posts nothing here; it is the type for
// which makesPreviews can be true.
void FolderImportAsset::addCurrentAssetToQueue()
{
    if (m_settings.queueType == 3 || m_currentMaster.isNull())
        return;
    AutoUser user;
    QList<DbID> ids;
    for (const DbID& id : m_currentMaster->versions()) {
        AssetRef version = AssetManager::instance()->getAsset(id, "", false);
        if (version.isNull()) {
            qDebug() << "FIXME: race";
            continue;
        }
        user.record(version.asset());
        ids.append(id);
    }
    QList<HID> hids;
    for (const ContainerChildItem& item : AssetManager::instance()->containerTable.getCCIsByID(ids))
        hids.append(item.hid);
    // Posted to the interface's thread, which hands the versions to the named queue.
    if (m_settings.queueType == 2)
        FolderImportServices::postToPrintQueue(hids, BString(m_settings.queueName));
    else if (m_settings.queueType == 1)
        FolderImportServices::postToBatchQueue(hids, BString(m_settings.queueName));
}

bool FolderImportAsset::deportImageMaster(AssetPtr<ImageMasterAsset> master) { return deportMaster(master); }

// The wait list comes back from waitRedispatch with its lock held. When the asset is not valid the
// list is returned still locked, and the caller must pass it straight on in a Blocked status. When
// the asset is valid the lock is released here and null means "carry on". The asset is recorded in
// user in both cases, before its state is tested.
TMWaitList* FolderImportAsset::waitOn(Asset* asset, AutoUser& user)
{
    user.record(asset);
    TMWaitList* list = asset->waitRedispatch();
    if (!asset->valid()) {
        m_lastWait = asset;
        return list;
    }
    list->lock()->unlock();
    return nullptr;
}

// Tells whether the wake that led to this call came from this very asset and brought an error. All
// the conditions are needed: an error from another asset, or an asset that became valid after all,
// must not count. A null asset gives false, so optional assets can be passed without a test.
bool FolderImportAsset::lastWaitFailed(Asset* asset) const
{
    return asset && m_lastWait == asset && wakeError() != 0 && !asset->valid();
}

// Null when there is no manager, when the library's catalogue is not open (index 0), or when the
// lookup finds no container. Each caller has to handle null, since the folder can disappear while
// the job waits to run.
AssetPtr<ContainerAsset> FolderImportAsset::libraryContainer()
{
    DbManager* manager = DbManager::instance();
    if (!manager)
        return AssetPtr<ContainerAsset>();
    const DbIndex db = manager->index(QUuid(m_settings.libraryUuid));
    if (db == 0)
        return AssetPtr<ContainerAsset>();
    return AssetPtr<ContainerAsset>(AssetManager::instance()->getAsset(DbID(db, m_settings.libraryID), "", false));
}

// Turns an absolute folder into the form the catalogue stores. The folder is returned unchanged
// when it is not absolute, when there is no manager, or when compressing gives an empty or still
// absolute path. A compressed result such as "M//a/b" is split and joined again to "M/a/b".
QString FolderImportAsset::storedFolder(unsigned long long db, const QString& folder)
{
    DbManager* manager = DbManager::instance();
    if (!manager || !folder.startsWith(QLatin1Char('/')))
        return folder;
    const QString stored = QString(manager->compressFilesystemPath(db, BString(folder)));
    if (stored.isEmpty() || stored.startsWith(QLatin1Char('/')))
        return folder;
    // The marker keeps the rest's leading "/": the Paths rows take no empty level.
    return stored.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// Handles a destination recorded under the catalogue's former place. With "/old/Cat" registered,
// the catalogue now at "/new/Cat" and a base of "/old/Cat/2020" that does not compress, the first
// 8 characters are replaced and "/new/Cat/2020" is compressed instead. The test of the character
// after the prefix keeps "/old/Cat2" from matching.
QString FolderImportAsset::destinationBase(const QString& base) const
{
    const unsigned long long db = m_destinationRecord.db;
    const QString stored = storedFolder(db, base);
    if (stored != base || m_registeredLocation.isEmpty() || !base.startsWith(m_registeredLocation) ||
        (base.size() > m_registeredLocation.size() && base.at(m_registeredLocation.size()) != QLatin1Char('/')))
        return stored;
    DbManager* manager = DbManager::instance();
    const QString here = manager ? QString(manager->spec(db).url) : QString();
    return here.isEmpty() ? stored : storedFolder(db, here + base.mid(m_registeredLocation.size()));
}

// The reason for a failed write is fetched from Database when the text is built, not kept with the
// job. Error 1, used for several kinds of failure in run, gets the general text with its number.
QString FolderImportAsset::errorText(int error)
{
    switch (error) {
    case 0:
        return QString();
    case NoLibraryContainer:
        return QCoreApplication::translate("FolderImportAsset", "The library folder of the import no longer exists.");
    case CatalogueNotWritten:
        return QCoreApplication::translate("FolderImportAsset", "The catalogue could not be written: %1. The import "
                                                                "stopped; the files imported before are kept, and the "
                                                                "import goes on when it is started again.")
            .arg(Database::lastWriteFailureText());
    default:
        return QCoreApplication::translate("FolderImportAsset", "The import stopped (error %1).").arg(error);
    }
}

// Filled by endJob from the scanner, so a caller gets the walk's list only after the job has
// ended.
QList<QByteArray> FolderImportAsset::namesNotCarried()
{
    QMutexLocker lock(dataLock());
    return m_namesNotCarried;
}

// The common way out for success, cancel and failure. Both lists are taken from the scanner before
// it is let go, since they cannot be asked for afterwards. The names not carried replace the
// earlier list, while the paths not walked are added to files the job has already noted.
TMReturnStatus FolderImportAsset::endJob(int error)
{
    if (!m_scanner.isNull()) {
        // A job that ends stops its walk: nobody reads the rows of a walk left running.
        m_scanner->setCancel();
        {
            // Asked for before the data lock is taken, so the call into the scanner does not run
            // under this job's lock.
            const QList<QByteArray> left = m_scanner->pathsNotCarried();
            QMutexLocker lock(dataLock());
            m_namesNotCarried = left;
        }
        {
            // What its walk could not open or look at is named with the files the job left out.
            const QStringList notWalked = m_scanner->pathsNotWalked();
            QMutexLocker noted(&m_notImportedLock);
            m_notImported += notWalked;
        }
        // Undoes the addDependent made in run when the scanner was started.
        m_scanner->removeDependent(this);
        m_scanner.reset();
    }
    // From here on, a further call of run finishes at once without touching the catalogue.
    m_importStep = StepEnded;
    // The result is in place before the job shows as complete: whoever sees it complete reads it.
    waitList()->setError(error);
    m_complete.store(true);
    WorkieHub::jobChanged(this);
    m_held.clear();
    m_currentMaster.reset();
    touch();
    return finishRun(error);
}

// A walk that is still active, or that stopped with error 0, does not count as failed.
bool FolderImportAsset::scannerFailed() const
{
    // Ended without becoming valid: waiting on it would only run it again.
    return !m_scanner.isNull() && !m_scanner->valid() && !m_scanner->isActive() &&
           m_scanner->waitList()->error() != 0;
}

// Called when no rows are left to index. The job may end only if there is no scanner or its walk
// is done, because a running walk can still add rows.
TMReturnStatus FolderImportAsset::finishJob()
{
    if (!m_scanner.isNull() && !m_scanner->valid()) {
        // Tested before the failure of the walk, so a cancelled job ends with error 0 even if its
        // scanner stopped with an error.
        if (m_cancel.load())
            return endJob(0);
        if (scannerFailed())
            return endJob(1);
        // Blocked on the walk, not polling it: the adding pass looks at the rows it added.
        m_importStep = StepAdd;
        AutoUser user;
        if (TMWaitList* list = waitOn(m_scanner.get(), user))
            return TMReturnStatus(TMReturnStatus::Blocked, list);
        // The walk became valid between the test above and the wait. The job yields instead of
        // ending, so that the adding pass looks once more for rows written in that gap.
        m_lastWait = nullptr;
        return TMReturnStatus(TMReturnStatus::Yield, nullptr);
    }
    return endJob(0);
}

// A state machine that is entered again from the top after each Blocked or Yield, with
// m_importStep telling where to go on. Index, paths and commit can follow one another in a single
// call; the commit then returns to the adding step for the next batch. The destination and source
// checks in the middle are repeated on each call until the job has ended.
TMReturnStatus FolderImportAsset::run()
{
    if (m_importStep == StepEnded) {
        touch();
        return finishRun(0);
    }
    AutoUser user;
    if (m_importStep == StepStart) {
        qDebug().noquote() << "Starting import with settings :" << m_settings.toString();
        // Files that stay where they lie are not sorted into folders. This has to come before
        // m_flat and the folder template are derived from organize below.
        if (m_settings.moveCopy == 2)
            m_settings.organize = 0;
        AssetPtr<ContainerAsset> container = libraryContainer();
        if (container.isNull()) {
            DbManager* manager = DbManager::instance();
            qDebug() << "Bad container id "
                     << DbID(manager ? manager->index(QUuid(m_settings.libraryUuid)) : 0, m_settings.libraryID);
            return endJob(NoLibraryContainer);
        }
        // The step is still StepStart while the container loads, so the wake runs this block again
        // from its beginning. A container that woke the job with an error ends it here instead of
        // being waited on again.
        if (lastWaitFailed(container.get())) {
            qDebug() << "FolderImportAsset::run() - no container";
            return endJob(1);
        }
        if (TMWaitList* list = waitOn(container.get(), user))
            return TMReturnStatus(TMReturnStatus::Blocked, list);
        {
            // The path lock is taken before the container's data lock. Code that needs both should
            // keep this order, since taking them the other way round elsewhere could deadlock.
            QReadLocker hold(&PathAsset::s_rwlock);
            QMutexLocker lock(container->dataLock());
            m_destinationRecord = container->item.pathID;
        }
        // Where the catalogue was registered, for a destination that an earlier build recorded
        // by absolute path before the catalogue was moved.
        if (DbManager* manager = DbManager::instance()) {
            const DbSpec spec = manager->spec(m_destinationRecord.db);
            BSqlQuery query(manager->rootConnection(), false);
            QString registered;
            if (AssetDB::run(query, QStringLiteral("select url from DB where guid = ?"), {spec.guid.toString()}) &&
                query.next())
                registered = query.value(0).toString();
            // Trailing slashes go because destinationBase looks for a "/" directly after this
            // prefix: "/old/Cat/" becomes "/old/Cat". The size test leaves a lone "/" whole.
            while (registered.size() > 1 && registered.endsWith(QLatin1Char('/')))
                registered.chop(1);
            QString here = QString(spec.url);
            while (here.size() > 1 && here.endsWith(QLatin1Char('/')))
                here.chop(1);
            // Left empty when the catalogue has not moved, or when the registered place is not
            // absolute or is just "/". The root would be a prefix of each absolute path, so it
            // cannot serve as a former place.
            m_registeredLocation = registered.startsWith(QLatin1Char('/')) && registered != here && registered != QLatin1String("/")
                                       ? registered
                                       : QString();
        }
        // A moveCopy of 0 sets m_move; 2 sets both m_inPlace and m_whereTheyLie; 3 sets m_inPlace
        // alone; 1 sets none of them. The file template is used for 0 and 1 only, so files left in
        // place keep their names.
        m_inPlace = m_settings.moveCopy > 1;
        m_whereTheyLie = m_settings.moveCopy == 2;
        m_move = m_settings.moveCopy == 0;
        m_recurse = m_settings.recurse;
        if (m_settings.renameOn && m_settings.moveCopy <= 1)
            m_fileTemplate = BString(m_settings.fileTemplate);
        if (m_settings.organize == 2 && m_settings.moveCopy != 2)
            m_folderTemplate = BString(m_settings.folderTemplate);
        m_flat = m_settings.organize == 1;

        const ImportJobTable::ImportJob job = AssetManager::instance()->importJobTable.job(m_jobUid);
        {
            // Held from the test of m_cancel until the scanner is stored and queued, so setCancel
            // cannot slip in between. A job whose state is not 0 gets no scanner and works only
            // through the rows it already has; finishJob then ends it without waiting.
            QMutexLocker lock(dataLock());
            const DbID own = pathId();
            if (!m_cancel.load() && own.db != 0 && own.id != 0 && job.state == 0) {
                m_scanner = AssetPtr<ImportAssetScanner>(
                    new ImportAssetScanner(m_jobUid, own, m_settings, BaseAssetPtr(this)));
                m_scanner->addDependent(this, 1);
                TMMangler::instance()->run(m_scanner.get(), true);
            }
        }
        m_importStep = StepSetUp;
    }

    // Looked up once and kept in the member, so later calls of run go on with the same asset.
    if (m_destinationPath.isNull()) {
        if (PathAllocator* paths = pathAllocator())
            m_destinationPath = AssetPtr<PathAsset>(AssetRef(paths->findAsset(m_destinationRecord)));
        if (m_destinationPath.isNull()) {
            qDebug() << "FolderImportAsset::run() - no db path";
            return endJob(1);
        }
    }
    // Both assets are tested before either is waited on, because waitOn overwrites m_lastWait and
    // the cause of this wake would be lost. A null source passes both this test and the wait
    // below.
    if (lastWaitFailed(m_destinationPath.get()) || lastWaitFailed(m_sourcePath.get())) {
        qDebug() << "FolderImportAsset::run() - no db path";
        return endJob(1);
    }
    if (TMWaitList* list = waitOn(m_destinationPath.get(), user))
        return TMReturnStatus(TMReturnStatus::Blocked, list);
    if (!m_sourcePath.isNull()) {
        if (TMWaitList* list = waitOn(m_sourcePath.get(), user))
            return TMReturnStatus(TMReturnStatus::Blocked, list);
    }
    if (m_destinationContainer.isNull()) {
        m_destinationContainer = libraryContainer();
        if (m_destinationContainer.isNull()) {
            qDebug() << "FolderImportAsset::run() - no container";
            return endJob(1);
        }
    }
    if (lastWaitFailed(m_destinationContainer.get())) {
        qDebug() << "FolderImportAsset::run() - no container";
        return endJob(1);
    }
    if (TMWaitList* list = waitOn(m_destinationContainer.get(), user))
        return TMReturnStatus(TMReturnStatus::Blocked, list);
    m_lastWait = nullptr;

    if (m_importStep == StepSetUp)
        m_importStep = StepAdd;
    if (m_importStep == StepAdd) {
        qDebug() << "Adding master versions";
        TMReturnStatus end;
        if (!addMastersVersions(end))
            return end;
    }
    if (m_importStep == StepIndex) {
        TMReturnStatus end = indexBatch();
        if (end.status != kGoOn)
            return end;
    }
    if (m_importStep == StepPaths) {
        TMReturnStatus end = makeMetadataPaths();
        if (end.status != kGoOn)
            return end;
    }
    if (m_importStep == StepCommit)
        return commitBatch();
    touch();
    return finishRun(0);
}

// Works in two passes over at most kIndexBatch rows. The first loads and holds each master with
// its EXIF and versions, and may block many times; the second reads them all into m_metaMap
// without waiting. Nothing is written to the catalogue here: the new row states are only collected
// for commitBatch.
TMReturnStatus FolderImportAsset::indexBatch()
{
    AssetManager* assets = AssetManager::instance();
    const unsigned long long db = pathId().db;
    // A marker of -1 means that no batch has been fetched. It is 0 after the fetch, so a call that
    // resumes after a block works on the same rows and does not ask the table again.
    if (m_fetchMarker == -1) {
        m_pendingRows = assets->importMasterTable.getMasters(m_jobUid, ImportMasterTable::MasterMade, kIndexBatch);
        if (m_pendingRows.isEmpty())
            return finishJob();
        m_fetchMarker = 0;
    }
    m_finishedRows.clear();

    // Everything gathered stays held, so that a call that blocked resumes where it stopped.
    for (int i = 0; i < m_pendingRows.size();) {
        AssetPtr<ImageMasterAsset> master(assets->getAsset(DbID(db, m_pendingRows[i].id), "", false));
        AssetPtr<ExifAsset> exif = master.isNull() ? AssetPtr<ExifAsset>() : master->exifAsset();
        if (master.isNull() || lastWaitFailed(master.get()) || lastWaitFailed(exif.get())) {
            ImportMasterTable::ImportMaster row = m_pendingRows.takeAt(i);
            row.state = ImportMasterTable::MetadataAdded;
            m_finishedRows.append(row);
            continue;
        }
        // waitOn records the asset before it blocks, so on the resumed call the count is no longer
        // 0 and the same asset is not waited on twice. This also means that a held asset need not
        // be valid, which is why the second pass tests the EXIF again.
        if (m_held.count(master.get()) == 0) {
            if (TMWaitList* list = waitOn(master.get(), m_held))
                return TMReturnStatus(TMReturnStatus::Blocked, list);
        }
        if (!exif.isNull() && m_held.count(exif.get()) == 0) {
            if (TMWaitList* list = waitOn(exif.get(), m_held))
                return TMReturnStatus(TMReturnStatus::Blocked, list);
        }
        for (const DbID& id : master->versions()) {
            AssetRef version = assets->getAsset(id, "", false);
            if (version.isNull()) {
                qDebug() << "FIXME: race";
                continue;
            }
            if (lastWaitFailed(version.asset()) || m_held.count(version.asset()) != 0)
                continue;
            if (TMWaitList* list = waitOn(version.asset(), m_held))
                return TMReturnStatus(TMReturnStatus::Blocked, list);
        }
        ++i;
    }
    m_lastWait = nullptr;

    // Both results are rebuilt from empty, and this pass does not block, so a version is not
    // gathered twice by a resumed call.
    m_newVersions.clear();
    m_metaMap.clear();
    for (const ImportMasterTable::ImportMaster& pending : qAsConst(m_pendingRows)) {
        ImportMasterTable::ImportMaster row = pending;
        AssetPtr<ImageMasterAsset> master(assets->getAsset(DbID(db, row.id), "", false));
        AssetPtr<ExifAsset> exif = master.isNull() ? AssetPtr<ExifAsset>() : master->exifAsset();
        if (!master.isNull() && !exif.isNull() && exif->valid()) {
            if (!exif->appendEXIF(m_metaMap)) {
                qDebug() << "Append EXIF failed for " << master->filePathName();
                qDebug() << "\t the EXIF for this image won't show up in the Browse View";
            }
        }
        if (!master.isNull()) {
            for (const DbID& id : master->versions()) {
                AssetPtr<VersionAsset> version(assets->getAsset(id, "", false));
                if (version.isNull()) {
                    qDebug() << "FIXME: race";
                    continue;
                }
                if (!version->appendMetadata(m_metaMap)) {
                    qDebug() << "Append Metadata failed for " << master->filePathName();
                    qDebug() << "\t the metadata for this image won't show up in the Browse View";
                }
                // Listed even when its metadata could not be appended: the list feeds the preview
                // queue, which should still get the version.
                m_newVersions.append(id);
            }
        }
        // The row moves on even if its EXIF or a version gave nothing. Left at MasterMade it would
        // be fetched again with the next batch.
        row.state = ImportMasterTable::MetadataAdded;
        m_finishedRows.append(row);
    }
    m_held.clear();
    // The keys are copied to a list so that m_metaPosition keeps its meaning across calls of
    // makeMetadataPaths that block and resume.
    m_metaKeys = m_metaMap.keys();
    m_metaPosition = 0;
    m_importStep = StepPaths;
    return TMReturnStatus(kGoOn, nullptr);
}

// Makes sure that each path of the batch has a row, and gets its node and the node's parent
// loaded. This happens before the transaction because commitBatch does not wait for nodes: it
// passes over those that are not valid. The position moves on only when a path is finished, so
// after a block the same path is looked at again and its row is simply found.
TMReturnStatus FolderImportAsset::makeMetadataPaths()
{
    AssetManager* assets = AssetManager::instance();
    const unsigned long long db = pathId().db;
    AutoUser user;
    while (m_metaPosition < m_metaKeys.size()) {
        const QString path = m_metaKeys.at(m_metaPosition);
        if (!addMetadataPath(path, m_metaMap.value(path).metaItem, db).isValid()) {
            ++m_metaPosition;
            continue;
        }
        AssetPtr<MetaDataAsset> node(assets->getAsset(BString(path), "metadata", DbID(db, 0)));
        if (!node.isNull() && !lastWaitFailed(node.get())) {
            if (TMWaitList* list = waitOn(node.get(), user))
                return TMReturnStatus(TMReturnStatus::Blocked, list);
            AssetPtr<MetaDataAsset> parentNode = node->parentAsset();
            if (parentNode.isNull())
                qDebug() << "FolderImportAsset: mda->parent() is NULL, mda: " << node->dbId();
            else if (!lastWaitFailed(parentNode.get())) {
                if (TMWaitList* list = waitOn(parentNode.get(), user))
                    return TMReturnStatus(TMReturnStatus::Blocked, list);
            }
        }
        ++m_metaPosition;
    }
    m_lastWait = nullptr;
    m_importStep = StepCommit;
    return TMReturnStatus(kGoOn, nullptr);
}

// Finds the node for a path and creates the levels that are lacking, from the top down. For
// "a;b;c" with only "a" present, "a" is found, "a;b" is added with the id of "a" as parent, then
// "a;b;c" under "a;b". An invalid id means failure; levels added before the failure are not
// removed here.
DbID FolderImportAsset::addMetadataPath(const QString& path, const MetaTableItem& leaf, unsigned long long db)
{
    MetaDataTable& table = AssetManager::instance()->metaDataTable;
    DbID id = table.getIDForPath(BString(path), db);
    if (id.isValid())
        return id;
    DbID parent(0, 0);
    QString prefix;
    for (const QString& level : path.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        prefix = prefix.isEmpty() ? level : prefix + QLatin1Char(';') + level;
        id = table.getIDForPath(BString(prefix), db);
        if (!id.isValid()) {
            // A new level takes over the leaf's other fields, but not its path, parent, id or
            // children. The id is cleared so that a valid one after addItem shows that the row was
            // really given one.
            MetaTableItem node = leaf;
            node.path = BString(prefix);
            node.parent = parent;
            node.id = DbID();
            node.children.clear();
            if (!table.addItem(node, db) || !node.id.isValid()) {
                qDebug() << "Problem adding path" << prefix << "in importer";
                return DbID();
            }
            id = node.id;
        }
        parent = id;
    }
    return id;
}

// Runs inside the caller's transaction. An entry that fails does not stop the loop, but the result
// stays false, so the caller can refuse the whole index.
bool FolderImportAsset::writeIndex(const QHash<QString, MetaVersionList>& index, unsigned long long db)
{
    AssetManager* assets = AssetManager::instance();
    bool ok = true;
    for (auto it = index.constBegin(); it != index.constEnd(); ++it) {
        const DbID node = addMetadataPath(it.key(), it.value().metaItem, db);
        if (!node.isValid()) {
            ok = false;
            continue;
        }
        QList<BrowseTableItem> items = it.value().browseItems;
        // A node that is not loaded reads its versions from these rows when it loads; waiting for
        // it here would wait for a task that needs the connection this transaction holds.
        AssetPtr<MetaDataAsset> asset(assets->getAsset(BString(it.key()), "metadata", DbID(db, 0)));
        // In both branches the call stands to the left of "&& ok", so it is made even after an
        // earlier entry failed. Turned round, the first failure would skip all later writes.
        if (!asset.isNull() && asset->valid())
            ok = asset->addVersions(items, true, nullptr) && ok;
        else
            ok = assets->browseTable.addVersions(node, items, true) && ok;
    }
    return ok;
}

// Previews are made only when no queue is chosen (type 0) and the global setting asks for them;
// without globals the answer is no.
bool FolderImportAsset::makesPreviews() const
{
    return m_settings.queueType == 0 && globals && globals->makeImportPreviews;
}

// The caller ignores the result: a preview that cannot be queued is logged but does not undo the
// import of its file.
bool FolderImportAsset::queueNewVersions()
{
    const unsigned long long db = pathId().db;
    const bool temporary = db != 0 && db == DbManager::s_tmpDb;
    if (AssetManager::instance()->importPreviewTable.addVersions(m_newVersions, temporary))
        return true;
    qDebug() << "FolderImportAsset: the previews of" << m_newVersions.size() << "new versions could not be queued";
    return false;
}

// Writes the batch gathered by the two steps before it. The links between nodes and versions, the
// MetadataAdded states and the preview rows share one transaction, so no row can claim to be
// indexed without its links. The states become Done in a second update after the commit.
TMReturnStatus FolderImportAsset::commitBatch()
{
    AssetManager* assets = AssetManager::instance();
    const unsigned long long db = pathId().db;
    {
        // The block sets the transaction's lifetime: it is over before the preview manager is told
        // and before the second update of the states.
        BSqlTransaction transaction(db, true);
        transaction.transaction();
        bool written = true;
        for (auto it = m_metaMap.begin(); it != m_metaMap.end(); ++it) {
            AssetPtr<MetaDataAsset> node(assets->getAsset(BString(it.key()), "metadata", DbID(db, 0)));
            if (node.isNull() || !node->valid())
                continue;
            written = node->addVersions(it.value().browseItems, true, nullptr) && written;
        }
        written = assets->importMasterTable.updateMaster(m_finishedRows) && written;
        if (makesPreviews())
            queueNewVersions();
        // A link or a state the catalogue refused fails the whole index, as a refused commit does.
        if (!written || !transaction.commit()) {
            // Rolled back whole: the rows keep their state, and a later run indexes them again.
            qWarning() << "The import stopped: the metadata index could not be written";
            return endJob(CatalogueNotWritten);
        }
    }
    // Told only after the commit, when the queued preview rows can be seen by other connections.
    if (makesPreviews())
        PreviewManager::instance()->doPreviewAdded();
    for (ImportMasterTable::ImportMaster& row : m_finishedRows)
        row.state = ImportMasterTable::Done;
    // Files not marked done are indexed again by a resumed import, which changes nothing.
    if (!assets->importMasterTable.updateMaster(m_finishedRows))
        qDebug("The import could not mark its indexed files done");
    m_finishedRows.clear();
    if (m_progressFlag) {
        m_progressFlag = false;
        updateStatus();
    }
    // Back to the adding step with the batch's lists emptied. The Yield lets other tasks run
    // before the next batch.
    m_importStep = StepAdd;
    m_newVersions.clear();
    m_pendingRows.clear();
    m_metaMap.clear();
    m_metaKeys.clear();
    return TMReturnStatus(TMReturnStatus::Yield, nullptr);
}

// ---------------------------------------------------------------- the question to the user

std::atomic<int>* ImportProblemMessage::s_presetAnswer = nullptr;

namespace {
// One lock and one condition serve all questions. A wake may therefore be meant for another
// message, and each waiter has to check its own m_answered.
QMutex s_answerLock;
QWaitCondition s_answered;
} // namespace

// The asker's own object is marked by m_source pointing to itself. The copy made from it points
// back to the asker's object instead, and run and the destructor use this to tell the two apart.
ImportProblemMessage::ImportProblemMessage(const BaseAssetPtr& asker, const QString& title, const QString& text)
    : m_asker(asker), m_title(title), m_text(text), m_source(this)
{
}

ImportProblemMessage::ImportProblemMessage(ImportProblemMessage* source)
    : m_asker(source->m_asker), m_title(source->m_title), m_text(source->m_text), m_source(source)
{
    // In a copy, 0 means not answered yet; the destructor looks for it to decide whether the asker
    // still has to be released.
    m_answer.store(0);
}

ImportProblemMessage::~ImportProblemMessage()
{
    // A copy that is dropped unshown (the hub stopped) answers Abort, so the task never hangs.
    if (m_source != this && m_answer.load() == 0) {
        QMutexLocker lock(&s_answerLock);
        m_source->m_answer.store(Abort);
        m_source->m_answered = true;
        s_answered.wakeAll();
    }
}

// Blocks the calling task until the copy sent to the hub has been answered or dropped. The asker's
// object stays alive during that time, which is what lets the copy write through m_source. A
// preset answer is returned at once, without a window or a wait.
int ImportProblemMessage::exec()
{
    if (s_presetAnswer) {
        m_answer.store(s_presetAnswer->load());
        return m_answer.load();
    }
    // Without a window there is nobody to ask: the file is given up, never waited on forever.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        m_answer.store(Abort);
        return Abort;
    }
    {
        // Cleared before the copy is sent. Done afterwards, it could wipe out an answer that had
        // already come, and the loop below would wait without end.
        QMutexLocker lock(&s_answerLock);
        m_answered = false;
    }
    AssetHub::instance()->send(new ImportProblemMessage(this));
    QMutexLocker lock(&s_answerLock);
    // The condition is tested in a loop because wakeAll also wakes the askers of other questions,
    // and a wait can return without a wake.
    while (!m_answered)
        s_answered.wait(&s_answerLock);
    return m_answer.load();
}

// Only the copy does anything here. It shows the question through the asker's object, so the
// answer is stored there before the asker is woken.
void ImportProblemMessage::run()
{
    if (m_source == this)
        return;
    m_source->ask();
    // The copy notes the answer before it wakes the asker. After the wake exec can return and the
    // asker's object may be destroyed, so the copy's destructor must see an answer and leave
    // m_source alone.
    m_answer.store(m_source->m_answer.load());
    // Taken only after the dialog has closed. Held during the dialog, it would stop other askers
    // and answers for as long as the user thinks.
    QMutexLocker lock(&s_answerLock);
    m_source->m_answered = true;
    s_answered.wakeAll();
}

// The dialog gets the active window as parent, or none if there is no such window. A result other
// than Ignore or Abort counts as Retry, which is also the default button.
void ImportProblemMessage::ask()
{
    QWidget* window = nullptr;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        window = app->activeWindow();
    const int button = QMessageBox::critical(window, m_title, m_text,
                                             QMessageBox::Retry | QMessageBox::Ignore | QMessageBox::Abort,
                                             QMessageBox::Retry);
    int answer = Retry;
    if (button == QMessageBox::Ignore)
        answer = Ignore;
    else if (button == QMessageBox::Abort)
        answer = Abort;
    m_answer.store(answer);
}
