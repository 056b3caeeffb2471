// One adding pass of the import job: the next files the scanner found are placed in their
// destination folders with their sidecars, become masters, and new masters get their first
// version and its metadata index, each file in a transaction of its own. Files are placed by
// verified copies and never replace a file.
#include "Asset/FolderImportAsset.h"

#include "Asset/AssetManager.h"
#include "Catalogue/AssetDB.h"
#include "CameraReader/CameraReader.h"
#include "cameras/DngReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Utilities/FileUtilities.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/ImportAssetScanner.h"
#include "Asset/ImportFilePlacement.h"
#include "Asset/MemoryManager.h"
#include "Metadata/BModulator.h"
#include "Globals/Globals.h"
#include "Asset/PathAsset.h"
#include "cameras/ImageDataCheck.h"
#include "Catalogue/PreviewManager.h"
#include "Rename/Rename.h"
#include "Batch/WorkieHub.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QReadLocker>
#include <QStorageInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

PathAllocator* paths()
{
    return dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
}

bool endsWithSeparator(const QString& s) { return s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\')); }
bool startsWithSeparator(const QString& s)
{
    return s.startsWith(QLatin1Char('/')) || s.startsWith(QLatin1Char('\\'));
}

// Why a file the reader took gives no image, for the user: the DNG reader's own reason where it
// has one.
QString unreadableReason(const QString& path)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("dng"), Qt::CaseInsensitive) == 0) {
        const QString why = DngReader::refusal(path);
        if (!why.isEmpty())
            return why;
    }
    return QStringLiteral("its image data cannot be read (a damaged or cut-off file?)");
}

// Why a file could not be placed, for the user: a disk without room for it says so.
QString placingFailure(const QString& from, const QString& to, const QString& error)
{
    const QStorageInfo disk(QFileInfo(to).absolutePath());
    if (disk.isValid() && disk.bytesAvailable() < QFileInfo(from).size())
        return QStringLiteral("the disk is full");
    return error.isEmpty() ? QStringLiteral("the file could not be read or written") : error;
}

// Why the raw size a reader reports is not one the catalogue takes (the size rule that the
// import and its check apply too); empty when it is. Readers of rendered files know no raw area
// before their pixels are decoded: an empty area is no size out of bounds.
QString clipRefusal(const QString& name, const QRect& clip)
{
    if (clip.isEmpty())
        return QString();
    return ImageDataCheck::sizeRefusal(name, qint64(clip.right()) - clip.left() + 1,
                                       qint64(clip.bottom()) - clip.top() + 1);
}

// New folders that mirror source folders refer to them: walking up both chains together, every
// folder container whose reference is still unset (1) takes its source folder as reference.
void linkFolders(AssetPtr<PathAsset> destination, const QString& sourceFolder, unsigned long long db, AutoUser& held)
{
    AssetManager* assets = AssetManager::instance();
    PathAllocator* allocator = paths();
    DbManager* manager = DbManager::instance();
    if (!allocator || !manager)
        return;
    AssetPtr<PathAsset> source(
        AssetRef(allocator->findAsset(manager->compressFilesystemPath(db, BString(sourceFolder)), db)));
    while (!destination.isNull() && !source.isNull()) {
        if (destination->waitBlock(held) != 0 || source->waitBlock(held) != 0)
            return;
        ContainerItem info;
        info.pathID = destination->dbId();
        if (!assets->containerInfoTable.getForLibPath(info, destination->dbId().db) || info.reference.id != 1)
            return;
        info.reference = source->dbId();
        if (!assets->containerInfoTable.updateRefereceID(info)) {
            qDebug() << "The imported folder keeps no reference to its source:" << sourceFolder;
            return;
        }
        AssetPtr<ContainerAsset> container(
            assets->ioAssetManager()->getAsset(BString(), "container", destination->dbId()));
        if (!container.isNull()) {
            QMutexLocker lock(container->dataLock());
            container->item.reference = source->dbId();
        }
        destination = destination->parentPath();
        source = source->parentPath();
    }
}

// A leading dot would hide the placed file or folder, and the import passes hidden files by.
QString unhidden(QString name)
{
    for (int i = 0; i < name.size() && name.at(i) == QLatin1Char('.'); ++i)
        name[i] = QLatin1Char('_');
    return name;
}

BModulator& modulator()
{
    if (globals && globals->modulator)
        return *globals->modulator;
    static BModulator own;
    return own;
}

} // namespace

// Thrown out of the pass by a commit that failed: nothing more of the pass may run, since its
// statements would land outside any transaction and leave half a file behind.
struct CommitFailed {
};

// State of one pass: the open transaction and what waits to be written.
class FolderImportAsset::Pass
{
public:
    Pass(FolderImportAsset& job, unsigned long long db) : m_job(job), transaction(db, true) {}

    void begin()
    {
        transaction.transaction();
        open = true;
    }
    // A level that cannot be committed was rolled back whole (a write of it failed): the pass
    // ends with CommitFailed. (A commit that cannot reach the disk at all is the statement
    // layer's disk error, which holds this worker and closes the application.)
    void commit()
    {
        if (!open)
            return;
        open = false;
        if (!transaction.commit())
            throw CommitFailed();
        m_job.m_newVersions += madeVersions;
        madeVersions.clear();
    }
    // Writes the row updates and the new child items of the destination container; the caller
    // commits.
    void flush()
    {
        // A file whose state stays is looked at again by a resumed import, which finds its master.
        if (!rowUpdates.isEmpty() && !AssetManager::instance()->importMasterTable.updateMaster(rowUpdates))
            qDebug("The import could not note the state of its files");
        rowUpdates.clear();
        // Versions without their place in the folder would be lost from view: the pass fails.
        if (!newChildItems.isEmpty() && !m_job.m_destinationContainer.isNull() &&
            !m_job.m_destinationContainer->addChildren(newChildItems, true, true))
            throw CommitFailed();
        newChildItems.clear();
    }
    void flushAndCommit()
    {
        flush();
        commit();
    }

    FolderImportAsset& m_job;
    BSqlTransaction transaction;
    QList<ImportMasterTable::ImportMaster> rowUpdates;
    QList<ContainerChildItem> newChildItems;
    // Versions made since the last commit; they join the job's new versions once committed.
    QList<DbID> madeVersions;
    QString previousFolder;
    AutoUser held;
    bool open = false;
};

bool FolderImportAsset::addMastersVersions(TMReturnStatus& end)
{
    try {
        return addPass(end);
    } catch (const CommitFailed&) {
        // The file's rows went with its transaction: its row is still listed, so the run that
        // resumes the job imports it whole. Trying again now would only fail again.
        m_currentMaster.reset();
        qWarning() << "The import stopped: the catalogue could not be written";
        end = endJob(CatalogueNotWritten);
        return false;
    }
}

bool FolderImportAsset::addPass(TMReturnStatus& end)
{
    AssetManager* assets = AssetManager::instance();
    // Every file the pass gives up is named with why: a run never leaves one out unsaid.
    auto noteNotImported = [this](const QString& file, const QString& why) {
        QMutexLocker noted(&m_notImportedLock);
        m_notImported.append(QStringLiteral("%1: %2").arg(file, why));
    };
    ImportMasterTable& rows = assets->importMasterTable;
    if (m_cancel.load()) {
        end = endJob(0);
        return false;
    }
    const unsigned long long db = pathId().db;
    // However the pass ends (a failed commit included), what it committed is queued for previews.
    struct QueueCommitted {
        FolderImportAsset& job;
        ~QueueCommitted()
        {
            if (!job.m_newVersions.isEmpty() && job.makesPreviews() && job.queueNewVersions())
                PreviewManager::instance()->doPreviewAdded();
            job.m_newVersions.clear();
        }
    } queueCommitted{*this};
    Pass pass(*this, db);
    QList<ImportMasterTable::ImportMaster> batch = rows.getMasters(m_jobUid, ImportMasterTable::Listed, kRowsPerPass);
    if (batch.isEmpty() && !m_scanner.isNull()) {
        AutoUser user;
        if (lastWaitFailed(m_scanner.get()) || scannerFailed()) {
            qDebug() << "FolderImportAsset::run() - scanner isn't valid";
            end = endJob(1);
            return false;
        }
        if (TMWaitList* list = waitOn(m_scanner.get(), user)) {
            end = TMReturnStatus(TMReturnStatus::Blocked, list);
            return false;
        }
        m_lastWait = nullptr;
        batch = rows.getMasters(m_jobUid, ImportMasterTable::Listed, kRowsPerPass);
    }
    DbManager* manager = DbManager::instance();

    for (ImportMasterTable::ImportMaster& row : batch) {
        // One transaction per file: its master, version, settings, container row, metadata index
        // and job row are committed together before the next file begins, so a run killed at any
        // point leaves each file whole in the catalogue or not in it.
        pass.flushAndCommit();
        pass.begin();
        const QFileInfo source(QString(row.path));
        qDebug().noquote() << "Scanning file " << QStringLiteral("\"%1\"").arg(source.filePath());
        QString newName = source.fileName();
        QString templateFolder;
        bool nameChanged = false;
        if (!m_fileTemplate.isEmpty() || !m_folderTemplate.isEmpty()) {
            pass.flushAndCommit();
            const bool named = namesFromTemplates(source, newName, templateFolder, pass.held);
            pass.begin();
            if (!named) {
                qDebug() << "addMastersVersions() couldn't get meta data to do the renaming";
                noteNotImported(source.filePath(), QStringLiteral("its metadata, which names it, could not be read"));
                (void)rows.removeMaster(row); // a row that stays is tried again by a resumed import
                continue;
            }
            nameChanged = true;
        }

        // Destination folder.
        QString destination;
        bool link = false;
        {
            QReadLocker hold(&PathAsset::s_rwlock);
            // In the catalogue's stored form: a job resumed after the catalogue moved places its
            // files in the catalogue, never where the catalogue lay.
            const QString base = destinationBase(QString(m_destinationPath->getPath()));
            const QString sourceRoot = m_sourcePath.isNull() ? QString() : QString(m_sourcePath->getPath());
            QString sub;
            if (!templateFolder.isEmpty()) {
                sub = templateFolder;
            } else if (m_destinationPath->dbId().db == DbManager::s_tmpDb && DbManager::s_tmpDb != 0) {
                link = true;
                if (m_settings.queueType != 0) {
                    sub = source.path();
                    sub.remove(sourceRoot);
                }
            } else if (sourceRoot == QLatin1String("empty")) {
            } else if (!m_whereTheyLie) {
                const QString root = manager ? QString(manager->expandFilesystemPath(pathId().db, BString(sourceRoot)))
                                             : sourceRoot;
                sub = source.path().mid(root.lastIndexOf(QLatin1Char('/')) + 1);
            } else {
                sub = makeTmpDBPath(source.path());
                link = true;
            }
            if (!m_flat) {
                destination = base;
                if (!sub.isEmpty()) {
                    if (!endsWithSeparator(base) && !startsWithSeparator(sub))
                        destination += QLatin1Char('/');
                    destination += sub;
                }
            } else {
                destination = base;
                AssetPtr<ContainerAsset> library = libraryContainer();
                if (!library.isNull() && library->valid() && destinationBase(QString(library->pathName())) == base &&
                    library->dbId().id == 1)
                    destination += QStringLiteral("/Flat Import");
            }
            if (!endsWithSeparator(destination))
                destination += QLatin1Char('/');
            destination += newName;
        }
        const QString destinationFolder = QFileInfo(destination).path();
        if (destinationFolder != pass.previousFolder) {
            pass.flushAndCommit();
            if (!DBmkdirRecursive(BaseAssetPtr(this), destinationFolder, false, db, link))
                qDebug() << "FolderImportAsset: could not make the folder" << destinationFolder;
            AssetPtr<PathAsset> folder;
            if (PathAllocator* allocator = paths())
                folder = AssetPtr<PathAsset>(AssetRef(allocator->findAsset(BString(destinationFolder), db)));
            if (link && !folder.isNull() && folder->waitBlock(pass.held) == 0)
                linkFolders(folder, source.path(), db, pass.held);
            AssetPtr<ContainerAsset> container;
            if (!folder.isNull() && folder->waitBlock(pass.held) == 0)
                container = AssetPtr<ContainerAsset>(
                    assets->ioAssetManager()->getAsset(BString(), "container", folder->dbId()));
            if (container.isNull() || container->waitBlock(pass.held) != 0) {
                qDebug() << "FolderImportAsset::run() - unable to get container";
                pass.flushAndCommit();
                // Ended for good: a waiter on the job sees it end rather than run it again.
                end = endJob(1);
                return false;
            }
            m_destinationContainer = container;
            pass.previousFolder = destinationFolder;
            pass.begin();
        }

        // Placing the file. What this row placed is taken back if the file is refused: a file
        // that is not imported leaves nothing in the library.
        QFileInfo placed;
        QList<QPair<QString, QString>> placedFiles; // source and placed name, in placing order
        auto unplace = [&] {
            for (int i = placedFiles.size() - 1; i >= 0; --i) {
                const QString& from = placedFiles.at(i).first;
                const QString& to = placedFiles.at(i).second;
                QString error;
                // A moved file goes back where it was (a name taken there meanwhile keeps it
                // in the library); a copy goes.
                const bool ok = m_move ? !QFileInfo::exists(from) && ImportFilePlacement::moveVerified(to, from, error)
                                       : QFile::remove(to);
                if (!ok)
                    qWarning().noquote() << "FolderImportAsset: the refused file" << to << "could not be taken back"
                                         << error;
            }
            placedFiles.clear();
        };
        if (m_inPlace) {
            placed = QFileInfo(source.filePath());
        } else {
            pass.flushAndCommit();
            const QString target = manager ? QString(manager->expandFilesystemPath(
                                                 m_destinationContainer->dbId().db, BString(destination)))
                                           : destination;
            const QFileInfo targetInfo(target);
            const QString targetFolder = targetInfo.absolutePath();
            if (!m_sweptFolders.contains(targetFolder)) {
                ImportFilePlacement::removeStaleTemporaries(targetFolder);
                m_sweptFolders.insert(targetFolder);
            }
            QString stem = targetFolder + QLatin1Char('/') + targetInfo.completeBaseName();
            // A template may change the suffix or drop it: the file and its sidecars are looked
            // up under the source's own name and placed under the new one.
            const QString suffix = targetInfo.suffix().isEmpty() ? QString() : QLatin1Char('.') + targetInfo.suffix();
            const QString sourceSuffix = source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
            const QStringList extensions = {suffix, suffix + QStringLiteral(".xmp"), QStringLiteral(".xmp"),
                                            QStringLiteral(".thm"), QStringLiteral(".wav"), QStringLiteral(".dor")};
            const QStringList sourceExtensions = {sourceSuffix, sourceSuffix + QStringLiteral(".xmp"),
                                                  QStringLiteral(".xmp"), QStringLiteral(".thm"),
                                                  QStringLiteral(".wav"), QStringLiteral(".dor")};
            pass.begin();
            bool aborted = false;
            bool filePlaced = false;
            QString placeError; // why the file itself could not be placed
            for (int e = 0; e < extensions.size() && !aborted; ++e) {
                const QString& extension = extensions.at(e);
                if (e == 1 && sourceSuffix.isEmpty())
                    continue; // would be the plain ".xmp" sidecar, placed next
                const QString from = e == 0 ? source.filePath()
                                            : source.path() + QLatin1Char('/') + source.completeBaseName() +
                                                  sourceExtensions.at(e);
                if (!QFileInfo::exists(from)) {
                    // The file itself gone or out of reach since the walk: said with why.
                    struct stat st;
                    if (e == 0 && ::stat(QFile::encodeName(from).constData(), &st) != 0)
                        placeError = errno == ENOENT ? QStringLiteral("it is no longer there")
                                                     : AssetDB::fileErrorText(errno);
                    continue;
                }
                for (;;) {
                    QString to = stem + extension;
                    // A name that already holds these very bytes (placed by an earlier import of
                    // this file that did not finish) is taken over, so a file is imported once.
                    bool adopted = false;
                    for (int n = 1; QFileInfo::exists(to) || QFileInfo(to).isSymLink(); ++n) {
                        if (!QFileInfo(to).isSymLink() && ImportFilePlacement::sameContent(from, to)) {
                            adopted = true;
                            break;
                        }
                        to = QStringLiteral("%1_%2%3").arg(stem, QString::number(n), extension);
                    }
                    if (to != stem + extension)
                        nameChanged = true;
                    QString error;
                    bool ok;
                    if (adopted)
                        ok = !m_move || QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath() ||
                             QFile::remove(from);
                    else
                        ok = m_move ? ImportFilePlacement::moveVerified(from, to, error)
                                    : ImportFilePlacement::copyVerified(from, to, error);
                    if (adopted && !ok)
                        error = QStringLiteral("cannot remove ") + from;
                    // An adopted name holds an earlier import's copy: a copy stays, the only
                    // bytes of a moved file go back.
                    if (ok && (!adopted || m_move))
                        placedFiles.append(qMakePair(from, to));
                    if (ok) {
                        if (e == 0) {
                            placed = QFileInfo(to);
                            filePlaced = true;
                            stem = to.left(to.size() - extension.size());
                        }
                        break;
                    }
                    // A name taken meanwhile: look for the next free one.
                    if (!adopted && QFileInfo::exists(to))
                        continue;
                    qDebug() << "FolderImportAsset: placing" << from << "failed:" << error;
                    if (e == 0)
                        placeError = placingFailure(from, to, error);
                    const QString title =
                        QCoreApplication::translate("FolderImportAsset", "Importing folder: ") + description();
                    const QString text = (m_move ? QCoreApplication::translate("FolderImportAsset",
                                                                               "Unable to move file to Library.\n")
                                                 : QCoreApplication::translate("FolderImportAsset",
                                                                               "Unable to copy file to Library.\n")) +
                                         from;
                    // The catalogue is not held while the user thinks: the GUI may need it meanwhile.
                    pass.commit();
                    ImportProblemMessage question(BaseAssetPtr(this), title, text);
                    const int answer = question.exec();
                    pass.begin();
                    if (answer == ImportProblemMessage::Retry)
                        continue;
                    if (answer == ImportProblemMessage::Abort)
                        aborted = true;
                    break;
                }
                if (e == 0 && !filePlaced)
                    break; // the file itself stays where it is; its sidecars stay with it
            }
            if (!filePlaced) {
                // A row left in state 0 would head every later pass: the file is given up, and
                // said so with why.
                qDebug() << "FolderImportAsset: file not placed, dropped from the import:" << source.filePath();
                noteNotImported(source.filePath(),
                                (m_move ? QStringLiteral("it could not be moved into the library: ")
                                        : QStringLiteral("it could not be copied into the library: ")) +
                                    placeError);
                (void)rows.removeMaster(row); // a row that stays is tried again by a resumed import
                continue;
            }
        }

        // The master.
        bool skip = false;
        m_currentMaster = makeImageMaster(placed, m_destinationPath->dbId().db, skip);
        if (m_currentMaster.isNull() || skip) {
            noteNotImported(source.filePath(), skip ? QStringLiteral("files of its kind are not imported")
                                                    : QStringLiteral("no master could be made for it"));
            (void)rows.removeMaster(row); // a row that stays is tried again by a resumed import
            m_currentMaster.reset();
            unplace();
            continue;
        }
        // A file whose image data does not lie within it (cut short, damaged) gets no master.
        const QString damaged = ImageDataCheck::refusal(placed.filePath());
        if (!damaged.isEmpty()) {
            {
                QMutexLocker noted(&m_notImportedLock);
                m_notImported.append(QStringLiteral("%1: %2").arg(source.filePath(), damaged));
            }
            (void)rows.removeMaster(row); // a row that stays is tried again by a resumed import
            m_currentMaster.reset();
            unplace();
            continue;
        }
        AssetPtr<PathAsset> masterFolder = m_currentMaster->pathAsset();
        if (!masterFolder.isNull() && !masterFolder->valid()) {
            pass.flushAndCommit();
            masterFolder->waitBlock(pass.held);
            pass.begin();
        }
        m_currentMaster->runInline();
        bool isNew = m_currentMaster->row().isNew;
        if (!isNew && m_currentMaster->isStale(false)) {
            qDebug().noquote() << "**** Found an old file in the import" << QStringLiteral("\"%1\"").arg(placed.filePath());
            if (db == DbManager::s_tmpDb) {
                pass.flushAndCommit();
                deportImageMaster(m_currentMaster);
                pass.begin();
                m_currentMaster = makeImageMaster(placed, m_destinationPath->dbId().db, skip);
                if (m_currentMaster.isNull() || skip) {
                    noteNotImported(source.filePath(), QStringLiteral("no master could be made for it"));
                    (void)rows.removeMaster(row); // a row that stays is tried again by a resumed import
                    m_currentMaster.reset();
                    continue;
                }
                m_currentMaster->runInline();
                isNew = m_currentMaster->row().isNew;
            } else {
                // The user's versions stay; the master takes the file's present state.
                m_currentMaster->updateProperties();
                m_currentMaster->update(false);
            }
        }
        // A master without any version is the part of a file that an earlier import committed
        // before a later commit of it failed: the file is imported now as a new one.
        if (!isNew && m_currentMaster->versions().isEmpty()) {
            qDebug().noquote() << "Completing an incomplete import of" << QStringLiteral("\"%1\"").arg(placed.filePath());
            isNew = true;
        }
        if (!isNew) {
            row.id = m_currentMaster->dbId().id;
            row.state = ImportMasterTable::Done;
            addMissingContainerRows(pass.newChildItems);
            if (m_settings.queueType != 0 && !m_settings.queueOnlyNewFiles)
                addCurrentAssetToQueue();
            pass.rowUpdates.append(row);
            continue;
        }

        qDebug().noquote() << "Importing:" << QStringLiteral("\"%1\"").arg(placed.filePath());
        if (m_inPlace)
            m_currentMaster->setReference(true);
        m_currentMaster->clearAdded();
        m_currentMaster->update(false);
        bool keep = true;
        QString why, exifDamage;
        AssetPtr<CameraReaderAsset> reader = m_currentMaster->cameraReaderAsset();
        // A reader loaded before (a viewer opened the file, an earlier pass stopped short of the
        // version) answers "already exists": the file still has its reader.
        if (!reader.isNull() && !reader->cameraReader())
            reader->runInline();
        if (reader.isNull() || !reader->cameraReader()) {
            keep = false;
            why = QStringLiteral("no reader takes the file");
        } else {
            AssetPtr<ExifAsset> exif = m_currentMaster->exifAsset();
            bool exifOk = !exif.isNull();
            if (exifOk) {
                exif->runInline();
                exifDamage = exif->damage();
                exifOk = exif->exifList != nullptr && exifDamage.isEmpty();
            }
            QString size;
            {
                QMutexLocker lock(&reader->readerLock);
                size = clipRefusal(placed.fileName(),
                                   static_cast<const CameraReader*>(reader->cameraReader())->rawClipRect());
            }
            if (!exifOk || !size.isEmpty()) {
                qDebug() << "\tLoading EXIF failed";
                keep = false;
                // A valid photograph of a size the catalogue does not take is not called damaged.
                why = exifOk ? size : !exifDamage.isEmpty() ? exifDamage : unreadableReason(placed.filePath());
            }
        }
        if (!keep) {
            {
                QMutexLocker noted(&m_notImportedLock);
                m_notImported.append(QStringLiteral("%1: %2").arg(source.filePath(), why));
            }
            (void)rows.removeMaster(row); // a row that stays is tried again by a resumed import
            // Its master, new and without a version, goes, and a placed file with it; a file
            // imported in place stays where it is, but without a master of the catalogue.
            pass.flushAndCommit();
            deportImageMaster(m_currentMaster);
            pass.begin();
            if (!placedFiles.isEmpty())
                unplace();
        } else {
            QHash<QString, MetaVersionList> index;
            const bool made = makeVersion(placed, source, nameChanged, pass.newChildItems, index);
            if (made) {
                pass.madeVersions += m_currentMaster->versions();
                AssetPtr<ExifAsset> exif = m_currentMaster->exifAsset();
                if (!exif.isNull() && exif->valid() && !exif->appendEXIF(index))
                    qDebug() << "Append EXIF failed for " << m_currentMaster->filePathName();
                if (!writeIndex(index, db))
                    qDebug() << "The metadata index of" << m_currentMaster->filePathName() << "is incomplete";
            }
            row.id = m_currentMaster->dbId().id;
            row.state = made ? ImportMasterTable::Done : ImportMasterTable::MasterMade;
            if (m_settings.queueType != 0)
                addCurrentAssetToQueue();
            pass.rowUpdates.append(row);
        }
    }

    pass.flushAndCommit();
    m_currentMaster.reset();
    if (!batch.isEmpty())
        updateStatus();
    m_progressFlag = true;
    if (!rows.getMasters(m_jobUid, ImportMasterTable::MasterMade, 1).isEmpty() ||
        rows.getMasters(m_jobUid, ImportMasterTable::Listed, 1).isEmpty()) {
        m_importStep = StepIndex;
        m_fetchMarker = -1;
        return true;
    }
    end = TMReturnStatus(TMReturnStatus::Yield, nullptr);
    return false;
}

bool FolderImportAsset::namesFromTemplates(const QFileInfo& source, QString& newName, QString& templateFolder,
                                           AutoUser& held)
{
    DbManager* manager = DbManager::instance();
    PathAllocator* allocator = paths();
    const unsigned long long tmpDb = DbManager::s_tmpDb;
    if (!manager || !allocator || tmpDb == 0)
        return false;
    AssetManager* assets = AssetManager::instance();
    const BString folderPath = manager->compressFilesystemPath(tmpDb, BString(source.absolutePath()));
    PathTableItem folderRow;
    if (!assets->pathTable.getItemOrAdd(folderRow, tmpDb, folderPath))
        return false;
    AssetPtr<PathAsset> folder(AssetRef(allocator->findAsset(folderPath, tmpDb)));
    if (folder.isNull() || folder->waitBlock(held) != 0)
        return false;
    const BString fileName(source.fileName());
    bool existed = false;
    if (auto* masters = dynamic_cast<PathNamedAllocator*>(
            MemoryManager::instance()->getAllocatorByName(QStringLiteral("ImageMaster"))))
        existed = masters->assetExists(fileName, folder->dbId());
    AssetPtr<ImageMasterAsset> master(assets->getAsset(fileName, "Master", folder->dbId()));
    if (master.isNull())
        return false;
    master->runInline();
    // The EXIF asset reads through the file's camera reader.
    AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
    if (!reader.isNull())
        reader->runInline();
    AssetPtr<ExifAsset> exif = master->exifAsset();
    if (!exif.isNull())
        exif->runInline();
    Rename* renamer = globals ? globals->rename : nullptr;
    const bool named = renamer && !exif.isNull() && exif->exifList != nullptr;

    if (named) {
        renamer->m_jobName = m_settings.jobName;
        renamer->sessionStart(false, false);
        if (!m_fileTemplate.isEmpty()) {
            QString tmpl = QString(m_fileTemplate);
            // Metadata is outside input: the result must stay one name inside the folder.
            const QString name = QString(
                modulator().quoteForFileName(BString(renamer->tokenize(master, nullptr, false, nullptr, 0, nullptr,
                                                                       &tmpl, nullptr))));
            if (!name.isEmpty())
                newName = unhidden(name);
        }
        if (!m_folderTemplate.isEmpty()) {
            QString tmpl = QString(m_folderTemplate);
            const QString folders = QString(modulator().quoteForDirectoryName(
                BString(renamer->tokenize(master, nullptr, true, nullptr, 0, nullptr, &tmpl, nullptr))));
            QStringList parts = folders.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            for (QString& part : parts)
                part = unhidden(part);
            templateFolder = parts.join(QLatin1Char('/'));
        }
        renamer->sessionEnd();
    }
    if (!existed) {
        MasterFileTableItem fileRow = assets->masterFileTable.getItem(master->dbId());
        if (fileRow.id.isValid() && !assets->masterFileTable.setRemoveItem(fileRow, 1))
            qDebug() << "The file row of a master made for nothing stays:" << master->dbId();
    }
    return named;
}

void FolderImportAsset::addMissingContainerRows(QList<ContainerChildItem>& childItems)
{
    if (m_currentMaster.isNull() || m_destinationContainer.isNull())
        return;
    ContainerTable& containers = AssetManager::instance()->containerTable;
    for (const DbID& version : m_currentMaster->versions()) {
        if (!containers.getCCIsByID(version).isEmpty())
            continue;
        ContainerItem target;
        {
            QMutexLocker lock(m_destinationContainer->dataLock());
            target.id = m_destinationContainer->item.id;
        }
        ContainerChildItem child;
        child.type = 2;
        child.master = m_currentMaster->dbId();
        child.childID = version;
        child.name = m_currentMaster->fileName();
        if (containers.addChildItem(target, child, true))
            childItems.append(child);
    }
}
