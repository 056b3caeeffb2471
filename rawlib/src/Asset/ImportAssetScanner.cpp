/*
 * Walks the folder of one import job and records the files to import as rows of that job. run() is
 * a state machine kept in m_scanState: it waits for the folder's asset, lists the files into
 * m_files in one go, then lets scanBatch() turn that list into rows, giving way between batches,
 * and ends in finish(). m_files and m_next outlive a call, so a later run() carries on where the
 * last one stopped. The counts, the left-out paths and the valid flag are read through getters and
 * are guarded by dataLock.
 */
#include "Asset/ImportAssetScanner.h"

#include "Asset/AssetManager.h"
#include "DbManager/DbManager.h"
#include "Asset/FolderImportAsset.h"
#include "Globals/Globals.h"
#include "Asset/ImportFileTypes.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Catalogue/AssetDB.h"

#include <QDir>

#include <QDebug>
#include <QFile>
#include <QReadLocker>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

ImportAssetScanner::ImportAssetScanner(QUuid jobUid, DbID pathId, const ImportSettings& settings,
                                       const BaseAssetPtr& parent)
    : IoAsset(parent, Asset::s_allocator), m_recordId(pathId), m_jobUid(jobUid)
{
    m_settings = settings;
}

ImportAssetScanner::~ImportAssetScanner() { m_path.reset(); }

// Turns true only in finish(), so a run that ended with an error leaves the scanner not valid.
bool ImportAssetScanner::valid()
{
    QMutexLocker lock(dataLock());
    return m_valid;
}

// Stays 0 until a batch with rows has been written and counted.
int ImportAssetScanner::total()
{
    QMutexLocker lock(dataLock());
    return m_total;
}

int ImportAssetScanner::completed()
{
    QMutexLocker lock(dataLock());
    return m_completed;
}

int ImportAssetScanner::namesNotCarried()
{
    QMutexLocker lock(dataLock());
    return m_pathsNotCarried.size();
}

// Names whose bytes are no valid UTF-8 do not survive the way to text and back, so the folder
// walk never lists them: they would open another file or none. Each such file that the filter
// would take is reported, so that none is left out in silence. Hidden entries are never imported.
QList<QByteArray> ImportAssetScanner::pathsNotCarried()
{
    QMutexLocker lock(dataLock());
    return m_pathsNotCarried;
}

QStringList ImportAssetScanner::pathsNotWalked()
{
    QMutexLocker lock(dataLock());
    return m_pathsNotWalked;
}

// A failure ends the folder or entry it concerns, not the walk: it is handed to unwalkable and the
// rest goes on.
void ImportAssetScanner::walkEntries(const QByteArray& folder, bool recurse,
                                     const std::function<void(const QByteArray&, const struct stat&)>& visit,
                                     const std::function<void(const QByteArray&, const QString&)>& unwalkable)
{
    auto failed = [&unwalkable](const QByteArray& path, const char* what, int error) {
        unwalkable(path, QLatin1String(what) + AssetDB::fileErrorText(error));
    };
    DIR* d = ::opendir(folder.constData());
    if (!d) {
        failed(folder, "the folder cannot be read: ", errno);
        return;
    }
    // A folder that can be listed but not entered gives names and nothing of what they are.
    struct stat st;
    // The "/." matters: looking up a name inside the folder needs the right to enter it, while a
    // stat of the folder itself would succeed without that right.
    if (::stat((folder + "/.").constData(), &st) != 0) {
        failed(folder, "the folder cannot be entered: ", errno);
        ::closedir(d);
        return;
    }
    QList<QByteArray> below;
    for (;;) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end.
        // Without this reset an old errno would pass for a failed listing.
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            if (errno != 0)
                failed(folder, "the folder could not be read to its end: ", errno);
            break;
        }
        const QByteArray raw(e->d_name);
        // Drops "." and ".." along with the hidden entries; following those two would keep the
        // recursion from ending.
        if (raw.startsWith('.'))
            continue;
        const QByteArray path = folder + '/' + raw;
        // lstat looks at the entry itself, so a link to a folder is not taken for a folder here
        // and never gets into below. That keeps a link to a parent folder from sending the walk in
        // circles.
        if (::lstat(path.constData(), &st) != 0) {
            failed(path, "it cannot be looked at: ", errno);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (recurse)
                below.append(path);
            continue;
        }
        // A link is taken for what it names; one to a folder or to nothing is passed over.
        if (S_ISLNK(st.st_mode) && ::stat(path.constData(), &st) != 0) {
            // ENOENT means the link names nothing, which is passed over quietly. Other errors,
            // such as a loop of links, are reported.
            if (errno != ENOENT)
                failed(path, "the link cannot be followed: ", errno);
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            visit(path, st);
    }
    ::closedir(d);
    // The folders below wait until this one is closed, so one directory handle is open at a time
    // however deep the tree goes.
    for (const QByteArray& sub : qAsConst(below))
        walkEntries(sub, recurse, visit, unwalkable);
}

void ImportAssetScanner::walk(const QByteArray& folder, const QStringList& filter, bool recurse, QStringList& files,
                              QList<QByteArray>& notCarried, QStringList& notWalked)
{
    auto visit = [&](const QByteArray& path, const struct stat& st) {
        if (!S_ISREG(st.st_mode))
            return;
        const QByteArray raw = path.mid(path.lastIndexOf('/') + 1);
        const QString name = QFile::decodeName(raw);
        // Tested before the name's bytes are, so a file the filter refuses is not reported as left
        // out.
        if (!filter.isEmpty() && !QDir::match(filter, name))
            return;
        // With UTF-8 file names a lone byte E9 decodes to the replacement character, which encodes
        // as EF BF BD: the bytes differ, and the path as text would not find the file.
        if (QFile::encodeName(name) != raw) {
            qWarning().noquote() << "Not imported, its name is not valid UTF-8:"
                                 << QString::fromLatin1(path.toPercentEncoding("/"));
            notCarried.append(path);
            return;
        }
        files.append(QFile::decodeName(path));
    };
    auto unwalkable = [&notWalked](const QByteArray& path, const QString& why) {
        const QString line = QFile::decodeName(path) + QStringLiteral(": ") + why;
        qWarning().noquote() << "Not imported:" << line;
        notWalked.append(line);
    };
    walkEntries(folder, recurse, visit, unwalkable);
}

bool ImportAssetScanner::legalFile(QFileInfo& file)
{
    if (file.isDir() || file.fileName().startsWith(QLatin1Char('.')))
        return false;
    // suffix() is the part after the last dot, so a sidecar such as IMG.jpg.xmp is refused here
    // whatever image it belongs to.
    const QString suffix = file.suffix().toUpper();
    if (suffix == QLatin1String("XMP") || suffix == QLatin1String("DOR"))
        return false;
    if (!ImportFileTypes::readableFile(file))
        return false;
    const int filter = globals ? globals->importFileTypes : 0;
    return ImportFileTypes::filterAdmits(file, filter, false);
}

// The state checks follow one another without else: once the folder is ready, a single call can go
// from state 0 through the walk to the first batch.
TMReturnStatus ImportAssetScanner::run()
{
    if (m_scanState == 0) {
        if (m_path.isNull()) {
            if (auto* paths = dynamic_cast<PathAllocator*>(
                    MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path"))))
                m_path = AssetPtr<PathAsset>(AssetRef(paths->findAsset(m_recordId)));
        }
        if (m_path.isNull()) {
            // A record that is no folder of the catalogue: nothing to walk.
            qDebug() << "ImportAssetScanner::run() - no folder for" << m_recordId;
            return finish();
        }
        // A cancelled walk, or a folder whose load failed when this call was woken, ends here:
        // waiting again would load the folder again, and a folder that cannot load never ends.
        if (m_cancel.load())
            return finish();
        if (wakeError() != 0 && !m_path->valid()) {
            // Ends with an error and leaves the job unscanned: the job is told, and a later run
            // walks the folder again.
            qWarning() << "ImportAssetScanner::run() - the folder" << m_recordId << "could not be read";
            return finishRun(wakeError());
        }
        AutoUser user;
        user.record(m_path.get());
        TMWaitList* list = m_path->waitRedispatch();
        if (!m_path->valid())
            return TMReturnStatus(TMReturnStatus::Blocked, list);
        // Reached with the folder valid, so the list is not needed and its lock is given back
        // here. The blocked return above passes the list on without unlocking it.
        list->lock()->unlock();
        m_suffixes.clear();
        m_files.clear();
        m_next = 0;
        m_scanState = 1;
    }
    if (m_scanState == 1) {
        // Held for reading during the whole walk, so a writer of this lock waits until the listing
        // is done.
        QReadLocker hold(&PathAsset::s_rwlock);
        DbManager* manager = DbManager::instance();
        const QString folder =
            manager ? QString(manager->expandFilesystemPath(m_recordId.db, BString(m_settings.importPath)))
                    : m_settings.importPath;
        // Filled locally and copied under dataLock afterwards, so the getters need not wait for
        // the walk.
        QList<QByteArray> notCarried;
        QStringList notWalked;
        walk(QFile::encodeName(QDir(folder).absolutePath()), m_settings.folderFilter, m_settings.recurse, m_files,
             notCarried, notWalked);
        {
            QMutexLocker lock(dataLock());
            m_pathsNotCarried = notCarried;
            m_pathsNotWalked = notWalked;
        }
        m_scanState = 2;
    }
    if (m_scanState == 2)
        return scanBatch();
    if (m_scanState == 3)
        return finish();
    qDebug() << "ImportAssetScanner::run() - somehow we're in state" << m_scanState << "and we haven't returned yet";
    return finishRun(1);
}

TMReturnStatus ImportAssetScanner::scanBatch()
{
    QList<ImportMasterTable::ImportMaster> batch;
    // The limit counts accepted files, not those looked at. m_next moves past refused files as
    // well, so none is looked at again after a yield.
    while (batch.size() < kBatch && m_next < m_files.size() && !m_cancel.load()) {
        QFileInfo file(m_files.at(m_next++));
        const QString suffix = file.suffix().toUpper();
        // Once a file has passed legalFile, later files with the same suffix skip that check. A
        // refused suffix is not remembered, so its files are checked one by one.
        if (!m_suffixes.contains(suffix)) {
            if (!legalFile(file))
                continue;
            m_suffixes.append(suffix);
        }
        ImportMasterTable::ImportMaster row;
        row.jobUid = m_jobUid;
        row.path = BString(file.absoluteFilePath());
        batch.append(row);
    }
    if (!batch.isEmpty()) {
        AssetManager* assets = AssetManager::instance();
        if (!assets->importMasterTable.addMasters(batch))
            qWarning() << "Files found for the import could not all be recorded: those are not imported";
        const QPair<int, int> progress = assets->importMasterTable.getProgress(m_jobUid);
        {
            QMutexLocker lock(dataLock());
            m_completed = progress.first;
            m_total = progress.second;
        }
        // Called after dataLock is released, so the job is not entered while this scanner's lock
        // is held.
        if (auto* job = dynamic_cast<FolderImportAsset*>(parent().asset()))
            job->setProgress(progress.first, progress.second);
        // With 250 accepted files the batches are 100, 100 and 50: the first two yield and the
        // third goes on to finish(). A cancel also ends here, after the rows already gathered are
        // written.
        if (m_next < m_files.size() && !m_cancel.load())
            return TMReturnStatus(TMReturnStatus::Yield, nullptr);
    }
    m_scanState = 3;
    return finish();
}

TMReturnStatus ImportAssetScanner::finish()
{
    // Set here too because run() can come straight from state 0; another run() then returns to
    // finish() and does not walk again.
    m_scanState = 3;
    ImportJobTable& jobs = AssetManager::instance()->importJobTable;
    // A job left in its scanning state is scanned again at the next start, which adds nothing twice.
    if (!jobs.updateJobState(jobs.job(m_jobUid), 1))
        qDebug() << "The import job's scan could not be marked done:" << m_jobUid;
    {
        QMutexLocker lock(dataLock());
        // Set before finishRun, so whoever acts on the ended run finds the scanner valid.
        m_valid = true;
    }
    touch();
    return finishRun(0);
}
