// The file opener and its snoop: sorting paths by kind, what the temporary catalogue already
// holds, one import job per folder, and gathering the files in "Opened Files".
#include "Catalogue/CFileOpener.h"

#include "Asset/AssetManager.h"
#include "Utilities/BError.h"
#include "Utilities/BUuid.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "Utilities/FileUtilities.h"
#include "Asset/FolderImportAsset.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportManager.h"
#include "Catalogue/ImportSettings.h"
#include "Utilities/LegacyFiles.h"
#include "Catalogue/MasterFileTable.h"
#include "Catalogue/MasterTable.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Plugins/PluginManager.h"
#include "Catalogue/ProgramArguments.h"
#include "Catalogue/SettledWait.h"
#include "Utilities/Product.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QKeySequence>
#include <QMap>
#include <QMessageBox>
#include <QTimer>

namespace {
// The constructor switches on the answer of extensionCategory with these values, so the numbers
// have to agree with what that function returns.
enum Kind { Unsupported = 0, PluginArchive = 1, CameraArchive = 2, WorkQueue = 3, Image = 4 };

// Runs from year to millisecond with fixed widths, so comparing two such texts as strings gives
// their order in time: month 09 sorts before month 10. queueImports relies on that.
const QString kDateForm = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// Keeps the order of first appearance, which a set would lose.
void appendOnce(QStringList& list, const QString& path)
{
    if (!list.contains(path))
        list.append(path);
}

void informUnsupported()
{
    const QString title = globals ? globals->dialogTitle() : QString();
    const QString text = QCoreApplication::translate("CFileOpener",
                                                     "The file format or color mode of one or more images is not "
                                                     "supported. %1 supports only RGB images saved as JPG, TIFF, or "
                                                     "RAW files.")
                             .arg(Product::applicationNameShortWithVersion());
    // Without widgets a message box cannot be shown, so the text goes to the log.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qDebug() << title << text;
        return;
    }
    QMessageBox::information(nullptr, title, text, QMessageBox::Ok);
}

// An invalid date becomes an empty text, which sorts before any real date. A file whose date
// cannot be read is therefore never newer than the stored one.
QString dateText(const QDateTime& date)
{
    return date.isValid() ? date.toString(kDateForm) : QString();
}

// The folder container of the temporary catalogue for an image folder, made as needed.
AssetPtr<ContainerAsset> targetContainer(const QString& folder, AutoUser& held)
{
    // Each step needs the one before: the folder in the temporary catalogue, its path asset, then
    // the container found through the id of that path. Both assets are waited for with the
    // caller's held, so the caller decides how long that lasts.
    const DbIndex tmp = DbManager::s_tmpDb;
    const QString path = QString(globals->getDBTmpDataHome()) + makeTmpDBPath(folder);
    const char* failure = nullptr;
    AssetPtr<ContainerAsset> container;
    // The cast gives null when there is no such allocator or it is of another type; that is
    // handled together with a folder that could not be made.
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    if (!FolderImportAsset::DBmkdirRecursive(BaseAssetPtr(), path, true, tmp, false) || !paths) {
        failure = "File Opener couldn't get target path asset";
    } else {
        AssetPtr<PathAsset> pathAsset(AssetRef(paths->findAsset(BString(path), tmp)));
        if (pathAsset.isNull()) {
            failure = "File Opener couldn't get target path asset";
        } else if (settledWait(pathAsset, held) != 0) {
            failure = "File Opener couldn't validate target path asset";
        } else {
            container = AssetPtr<ContainerAsset>(
                AssetManager::instance()->ioAssetManager()->getAsset(BString(), "container", pathAsset->dbId()));
            if (container.isNull())
                failure = "File Opener couldn't get target container asset";
            else if (settledWait(container, held) != 0)
                failure = "File Opener couldn't validate target container asset";
        }
    }
    // The single way out for failures: the step that failed is logged with the path, and the null
    // result makes the caller leave out this folder's files.
    if (failure) {
        qDebug() << failure << path;
        qDebug() << "Skipping opening files from that path";
        return AssetPtr<ContainerAsset>();
    }
    return container;
}
} // namespace

// ---- the snoop ----

CFileOpenerSnoop::CFileOpenerSnoop(CFileOpener* owner) : m_owner(owner)
{
    // The owner is used without a check once the last file has arrived, so a snoop without one is
    // refused here.
    if (!owner) {
        qDebug() << "CFileOpenerSnoop must have a parent";
        throw BError(QStringLiteral("CFileOpenerSnoop must have a parent"), IBError::Unspecified);
    }
}

CFileOpenerSnoop::~CFileOpenerSnoop() = default;

// m_waiting is shared between the code that queues files and the notices of added children, so it
// is read under m_mutex. The callers do not hold that mutex when they call.
int CFileOpenerSnoop::waitingCount()
{
    QMutexLocker lock(&m_mutex);
    return m_waiting.size();
}

// Prepares the container that lists the opened files, and empties it first when replace is set. 0
// means ready; 404 stands for something that could not be found or recorded, 412 for a container
// that did not validate. m_container is set only at the end, so a failure leaves it unset.
int CFileOpenerSnoop::initializeContainer(bool replace)
{
    const DbIndex tmp = DbManager::s_tmpDb;
    AssetManager* assets = AssetManager::instance();
    AutoUser held;
    // Container 1 is the root that AssetDB::checkSetup puts into a catalogue.
    const DbID topId(tmp, 1);
    AssetPtr<ContainerAsset> top(assets->getAsset(topId, "", false));
    if (top.isNull()) {
        qDebug() << "FileOpener can't get the top of the db " << topId;
        return 404;
    }
    if (settledWait(top, held) != 0) {
        qDebug() << "FileOpener can't validate " << topId;
        return 412;
    }

    const BString stored = CFileOpener::openedFilesPath();
    PathTableItem row;
    // Found or newly added, the row must carry its id, since the container is fetched by it.
    if (!assets->pathTable.doesPathExist(row, tmp, stored) && !assets->pathTable.addItems(row, tmp, stored)) {
        qDebug() << "FileOpener can't record the folder of the opened files";
        return 404;
    }

    AssetPtr<ContainerAsset> container(assets->ioAssetManager()->getAsset(BString(), "container", row.id));
    if (container.isNull()) {
        qDebug() << "FileOpener can't get a container to use";
        return 404;
    }
    // A first failure is taken to mean that the container does not exist yet. It is given the top
    // container as parent, told to create itself and set back to stage 0, and then waited for once
    // more.
    if (settledWait(container, held) != 0) {
        {
            // The lock ends with this block. It must be free before the second wait, during which
            // the container's data may be worked on.
            QMutexLocker lock(container->dataLock());
            container->parent = top;
            container->item.parentID = top->dbId();
            container->createIfMissing = true;
            container->stage = 0;
        }
        if (settledWait(container, held) != 0) {
            qDebug() << "FileOpener can't validate " << container->dbId();
            return 412;
        }
    }
    // Just the test is made under the lock; removeAllChildren is called after its release.
    bool hasChildren = false;
    {
        QMutexLocker lock(container->dataLock());
        hasChildren = !container->item.childMap.isEmpty();
    }
    // A failure here is logged and no more: the new files can still be opened beside the old rows.
    if (replace && hasChildren && !container->removeAllChildren(false))
        qDebug() << "FileOpener: rows of earlier opened files that could not be removed come back with the folder";
    m_container = container;
    if (globals && globals->eventHandler)
        GlobalsServices::postShowContainer(globals->eventHandler, container->dbId());
    return 0;
}

// Must be called before the import job of the file exists, or its arrival could be reported while
// nobody waits for it. One container can have many names waiting.
void CFileOpenerSnoop::addWaitingFile(const DbID& container, const QString& fileName)
{
    QMutexLocker lock(&m_mutex);
    m_waiting.insert(container, fileName);
    qDebug() << "FileOpener waiting on " << fileName << " with ID " << container;
}

// Scans the children listed now, under the container's data lock. Without a container nothing
// counts as opened.
bool CFileOpenerSnoop::isAlreadyOpened(const DbID& child)
{
    if (m_container.isNull()) {
        qDebug() << "File opener container isn't initialized";
        return false;
    }
    QMutexLocker lock(m_container->dataLock());
    for (const ContainerChildItem& item : m_container->item.childMap)
        if (item.childID == child)
            return true;
    return false;
}

// Swaps a file that lies in a stack for the stack itself, so that the stack is listed and not its
// member. It goes from the entry's container to that container's own row, and replaces the entry
// only if the row is a stack. In any other case, also when a lookup fails, entry stays as it was.
void CFileOpenerSnoop::replaceByStack(ContainerChildItem& entry)
{
    if (entry.id.id == 0)
        return;
    ContainerItem info;
    info.id = entry.id;
    if (!AssetManager::instance()->containerInfoTable.getItem(info))
        return;
    ContainerChildItem standing;
    standing.hid = info.hid;
    if (info.hid.isValid() && AssetManager::instance()->containerTable.getItemByHid(standing) && standing.isStack)
        entry = standing;
}

// Does nothing for an empty list or without a container, so the callers need not check either.
void CFileOpenerSnoop::addToOpenedFiles(QList<ContainerChildItem>& entries)
{
    if (!entries.isEmpty() && !m_container.isNull() && !m_container->addChildren(entries, false, true))
        qDebug() << "FileOpener could not list" << entries.size() << "opened files";
}

// Lists files that the temporary catalogue already holds and that need no import. hids name their
// existing rows.
void CFileOpenerSnoop::addHIDsToContainer(QList<HID>& entries)
{
    if (entries.isEmpty())
        return;
    if (m_container.isNull()) {
        qDebug() << "File Opener doesn't have a container, and it needs one";
        return;
    }
    AutoUser held;
    // The container must be ready before its children are compared, and a container without a
    // valid id cannot take any.
    m_container->waitBlock(held);
    if (!m_container->dbId().isValid())
        return;
    QList<ContainerChildItem> collected;
    for (const HID& hid : entries) {
        ContainerChildItem entry;
        entry.hid = hid;
        if (!AssetManager::instance()->containerTable.getItemByHid(entry) || entry.childID.id == 0)
            continue;
        // Done before the tests for duplicates: two files of one stack both turn into that stack,
        // and the second is then dropped.
        replaceByStack(entry);
        if (isAlreadyOpened(entry.childID))
            continue;
        bool twice = false;
        for (const ContainerChildItem& c : collected)
            twice = twice || c.childID == entry.childID;
        if (twice)
            continue;
        // The entry was read from its row in another container. Clearing the hid makes it a new
        // child of the opened files and not a reference to the old row.
        entry.hid = HID();
        collected << entry;
        qDebug() << "FileOpener adding existing file IDs" << entry.childID;
    }
    addToOpenedFiles(collected);
}

// Receives the news that children were added to some container and picks out the files being
// waited for. A first pass matches the children by name; a second looks inside the stacks among
// them, since a file may have arrived as a member. When no name is left, the opener is told to
// finish.
void CFileOpenerSnoop::snoopedContainerChildrenAdded(const AssetPtr<ContainerAsset>& container,
                                                     const QList<ContainerChildItem>& items)
{
    if (!listening || container.isNull())
        return;
    const DbID id = container->dbId();
    {
        // Notices come for containers that have nothing to do with the opener; they are dropped
        // before any table is read.
        QMutexLocker lock(&m_mutex);
        if (!m_waiting.contains(id))
            return;
    }
    QList<ContainerChildItem> collected;
    QList<QPair<ContainerChildItem, ContainerItem>> stacks;
    // Both passes add through this, so an entry already listed or already collected from this
    // notice is not added twice.
    auto collect = [&](ContainerChildItem entry) {
        if (isAlreadyOpened(entry.childID))
            return;
        for (const ContainerChildItem& c : collected)
            if (c.childID == entry.childID)
                return;
        entry.hid = HID();
        collected << entry;
    };
    for (ContainerChildItem child : items) {
        // Put aside for the second pass. The stack's own name is still tested below like that of
        // any other child.
        if (child.isStack) {
            ContainerItem stack;
            stack.id = child.childID;
            if (AssetManager::instance()->containerTable.getItem(stack))
                stacks << qMakePair(child, stack);
        }
        bool hit = false;
        {
            QMutexLocker lock(&m_mutex);
            // remove gives the number of names taken out. Test and removal happen under one lock,
            // so the same file cannot be counted as arrived by two notices.
            hit = m_waiting.remove(id, QString(child.name)) > 0;
        }
        if (!hit)
            continue;
        qDebug() << "Done waiting on " << QString(child.name) << " with ID " << child.childID;
        replaceByStack(child);
        collect(child);
    }
    for (const auto& stack : stacks) {
        ContainerItem members = stack.second;
        for (const ContainerChildItem& member : members.childItemMap()) {
            bool hit = false;
            {
                QMutexLocker lock(&m_mutex);
                hit = m_waiting.remove(id, QString(member.name)) > 0;
            }
            if (!hit)
                continue;
            qDebug() << "Done waiting on " << QString(member.name) << " with ID " << member.childID;
            // The stack is listed in place of its member, and one awaited member is enough for
            // that.
            collect(stack.first);
            break;
        }
    }
    addToOpenedFiles(collected);
    // The snoop belongs to the opener, but deletion is merely scheduled by finishAndDelete, so
    // this method can still return normally.
    if (waitingCount() == 0) {
        listening = false;
        m_owner->finishAndDelete();
    }
}

// ---- the opener ----

CFileOpener::CFileOpener(const QStringList& paths, bool replace) : QObject(nullptr)
{
    // The paths are sorted into three lists, each without doubles. A path given directly and again
    // through a work queue is thus opened once.
    QStringList files;
    QStringList plugins;
    QStringList cameras;
    bool unsupported = false;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        switch (extensionCategory(info)) {
        case PluginArchive:
            appendOnce(plugins, path);
            break;
        case CameraArchive:
            appendOnce(cameras, path);
            break;
        case WorkQueue: {
            QStringList listed;
            QString name;
            QKeySequence key;
            // A work queue is replaced by the files it lists. One that cannot be read adds nothing
            // and does not count as unsupported.
            if (readD4WorkQueue(path, listed, name, key))
                for (const QString& file : listed)
                    appendOnce(files, file);
            break;
        }
        case Image:
            appendOnce(files, path);
            break;
        default:
            unsupported = true;
            break;
        }
    }
    // One notice for the whole call, however many paths were refused; the supported ones go on.
    if (unsupported)
        informUnsupported();
    if (files.isEmpty() && plugins.isEmpty() && cameras.isEmpty()) {
        finishAndDelete();
        return;
    }

    if (!files.isEmpty()) {
        // A snoop exists only when there are images to open, which is why the other methods test
        // m_snoop before they use it.
        m_snoop = new CFileOpenerSnoop(this);
        m_error = m_snoop->initializeContainer(replace);
        if (m_error != 0) {
            // Nothing is opened or installed.
            finishAndDelete();
            return;
        }
        queueImports(files);
    }

    // The packages first: their dialogs run event loops, which would carry out a deletion already
    // scheduled while this constructor still runs.
    PluginManager* manager = globals ? globals->pluginManager : nullptr;
    if (manager && !plugins.isEmpty())
        manager->installPlugins(plugins);
    if (manager && !cameras.isEmpty())
        manager->installCameras(cameras);

    // The count is 0 when the files were all in the temporary catalogue, or when they arrived
    // during the dialogs above. There is then nothing to watch.
    const bool awaiting = m_snoop && m_snoop->waitingCount() > 0;
    if (awaiting)
        watchJobs();
    else
        finishAndDelete();
}

// The snoop stops listening before it is deleted.
CFileOpener::~CFileOpener()
{
    if (m_snoop) {
        m_snoop->listening = false;
        delete m_snoop;
    }
}

// Sorts the files into those to import, those already held and those to leave out, then stores one
// job per folder and lists the held ones. m_snoop must exist and have its container by now.
void CFileOpener::queueImports(const QStringList& files)
{
    const DbIndex tmp = DbManager::s_tmpDb;
    AssetManager* assets = AssetManager::instance();
    DbManager* manager = DbManager::instance();
    const DbSpec spec = manager->spec(tmp);

    // Keyed by folder, because a job covers one import path: a.jpg and b.jpg in one folder share a
    // job, c.jpg in another gets its own.
    QMap<QString, QStringList> toImport;
    QList<HID> kept;
    for (const QString& file : files) {
        const QFileInfo info(file);
        const QString folder = info.absolutePath();
        const QString name = info.fileName();
        PathTableItem pathRow;
        // Paths are stored in compressed form, so the folder is compressed before the lookup. An
        // unknown folder cannot hold known files, and the file goes straight to import.
        if (!assets->pathTable.doesPathExist(pathRow, tmp, manager->compressFilesystemPath(tmp, BString(folder)))) {
            toImport[folder] << name;
            continue;
        }
        qDebug() << "FileOpener found path in the cache " << folder;
        MasterFileTableItem row(BString(name), pathRow.id, BString(folder));
        // 0 means the file is unknown and is imported; 2 means it was removed, and it is neither
        // imported nor listed. Other answers go on to the comparison of dates.
        const int exists = assets->masterFileTable.getFileExist(row);
        if (exists == 0) {
            toImport[folder] << name;
            continue;
        }
        if (exists == 2) {
            qDebug() << "Trying to open a file that has already been removed " << info.absoluteFilePath();
            continue;
        }
        // A row that cannot be read is imported again, as a stale one is.
        if (!assets->masterFileTable.getItem(row)) {
            toImport[folder] << name;
            continue;
        }
        const BString onDisk = manager->expandFilesystemPath(tmp, BString(info.absoluteFilePath()));
        const QString fileDate = dateText(MasterFileTable::readFileDate(onDisk));
        const QString xmpDate = dateText(MasterFileTable::readXmpDate(onDisk));
        const QString storedFile = QString(row.fileDate);
        const QString storedXmp = QString(row.xmpDate);
        // Stale if the file or its sidecar is newer than recorded, or if a recorded sidecar is
        // gone. A stored time ending in 10:00:00.000 against 10:00:00.250 on disk is stale; an
        // empty stored sidecar date against an existing sidecar is too, as the empty text sorts
        // first.
        const bool stale =
            storedFile < fileDate || storedXmp < xmpDate || (xmpDate.isEmpty() && !storedXmp.isEmpty());
        if (stale) {
            qDebug() << "File Opener found stale file " << info.absoluteFilePath();
            // The blank date drops the record of the sidecar last read. The import goes ahead even
            // if this cannot be stored.
            row.setXmpDate(QDateTime());
            if (!assets->masterFileTable.updateItem(row))
                qDebug() << "File Opener could not mark the sidecar of" << info.absoluteFilePath() << "as unread";
            toImport[folder] << name;
            continue;
        }
        const MasterTableItem master = assets->masterTable.getItem(row.id);
        // A file that is held but has no master version is not listed, since there is no row to
        // show.
        if (master.masterVersionHID.db != 0 && master.masterVersionHID.hid != 0)
            kept << master.masterVersionHID;
    }

    // One object serves all folders: the values set here are common, while path, filter and
    // library id are replaced for each folder. The job list takes copies, so changing it later
    // does not touch jobs already gathered.
    ImportSettings settings;
    settings.moveCopy = 2;
    settings.organize = 0;
    settings.recurse = false;
    settings.renameOn = false;
    settings.libraryUuid = spec.guid.toString();
    QList<QPair<QUuid, ImportSettings>> jobs;
    QUuid uid;
    for (auto it = toImport.constBegin(); it != toImport.constEnd(); ++it) {
        AutoUser held;
        AssetPtr<ContainerAsset> container;
        for (const QString& name : it.value()) {
            if (container.isNull()) {
                // Made with the first name and reused for the rest. If it cannot be had, the names
                // of this folder add no filter item and no waiting entry, and no job follows.
                container = targetContainer(it.key(), held);
                if (container.isNull())
                    continue;
                uid = BUuid::createUuid();
                settings.importPath = it.key();
                settings.folderFilter.clear();
                // Held to the end of this block, while the id is read from the container.
                QMutexLocker lock(container->dataLock());
                settings.libraryID = container->item.id.id;
            }
            settings.folderFilter << ImportSettings::literalFilterItem(name);
            // Registered while the job is still unwritten, so that even a very quick import finds
            // its name waiting.
            m_snoop->addWaitingFile(container->dbId(), name);
        }
        if (!settings.folderFilter.isEmpty())
            jobs << qMakePair(uid, settings);
        // Emptied so that a next folder without a container does not pass the test above with
        // these names.
        settings.folderFilter.clear();
    }

    if (!jobs.isEmpty()) {
        // Set after all names are registered and before the first job is stored, so no arrival is
        // missed and none ends the wait too early.
        m_snoop->listening = true;
        for (const auto& job : jobs) {
            ImportJobTable::ImportJob row;
            row.db = QUuid(job.second.libraryUuid);
            row.state = 0;
            row.tmp = true;
            row.data = BString(job.second.toString());
            // A null uid means the job was not stored. It is left out of m_jobs, so checkJobs does
            // not wait for it; its names stay registered until doneListening ends the wait.
            if (assets->importJobTable.createJob(row, job.first).uid.isNull()) {
                qWarning().noquote() << "The opened files of" << job.second.importPath
                                     << "were not imported: the catalogue did not store their job";
                continue;
            }
            m_jobs << job.first;
            // Told after the row is stored, so the manager can find the job.
            ImportManager::instance()->jobAdded();
        }
    }
    // These need no import and are listed at once.
    m_snoop->addHIDsToContainer(kept);
}

// Gives the folder in the compressed form that the path table holds, ready for lookup. The slash
// is added only when missing: "/tmp/cat" and "/tmp/cat/" both lead to "/tmp/cat/Opened Files".
BString CFileOpener::openedFilesPath()
{
    const DbIndex tmp = DbManager::s_tmpDb;
    QString folder = QString(DbManager::instance()->spec(tmp).url);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return DbManager::instance()->compressFilesystemPath(tmp, BString(folder + "Opened Files"));
}

// Gives null when no files were named at the start. Otherwise the list of earlier opened files is
// replaced. The opener deletes itself, perhaps as soon as the event loop runs, so the caller must
// not delete it or keep the pointer.
CFileOpener* CFileOpener::openProgramArguments()
{
    if (!globals || !globals->programArguments)
        return nullptr;
    const QStringList files = globals->programArguments->filenamesList();
    if (files.isEmpty())
        return nullptr;
    return new CFileOpener(files, true);
}

void CFileOpener::watchJobs()
{
    // A child of the opener, so it goes with it and cannot fire afterwards.
    m_jobTimer = new QTimer(this);
    m_jobTimer->setInterval(kJobPollMs);
    connect(m_jobTimer, &QTimer::timeout, this, &CFileOpener::checkJobs);
    m_jobTimer->start();
}

// A job counts as ended once its row can no longer be found, whatever its outcome. The first one
// still there ends the check until the next tick; with an empty m_jobs the first tick already
// finishes.
void CFileOpener::checkJobs()
{
    for (const QUuid& uid : m_jobs)
        if (!AssetManager::instance()->importJobTable.job(uid).uid.isNull())
            return;
    // Every job has ended. Notices of children its jobs added may still wait in the event queue:
    // a queued call comes after them.
    m_jobTimer->stop();
    // Called by name, so doneListening must stay a slot or otherwise invokable; a renamed method
    // would be noticed only at run time.
    QMetaObject::invokeMethod(this, "doneListening", Qt::QueuedConnection);
}

// Can be reached from the constructor, the snoop and the job timer; the flag makes the later calls
// do nothing. deleteLater leaves the object alive until control is back in the event loop, so
// callers further up the stack can finish.
void CFileOpener::finishAndDelete()
{
    if (m_deleting)
        return;
    m_deleting = true;
    deleteLater();
}

// Ends the wait even if names are left, as for files that an import did not take. Without it the
// opener would stay alive for arrivals that no longer come.
void CFileOpener::doneListening()
{
    if (m_snoop)
        m_snoop->listening = false;
    finishAndDelete();
}

