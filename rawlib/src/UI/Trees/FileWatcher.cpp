/*
 * Follows registered image files and their xmp sidecars on disk and turns changes into import
 * jobs. addItems registers files, fileChanged collects the changed paths, and a one-second timer
 * lets updateFiles group them by database and folder for importItems. The toolkit's watcher and
 * the timers are used on the object's own thread, so other threads reach them through onOwnThread,
 * while m_mutex guards the shared maps. ignoreXmp and noticeXmp bracket a period in which changes
 * to a sidecar are not reported.
 */
#include "UI/Trees/FileWatcher.h"

#include "Asset/AssetManager.h"
#include "Utilities/BUuid.h"
#include "DbManager/DbManager.h"
#include "Catalogue/ImportSettings.h"
#include "Utilities/UserPrompt.h"
#include "Utilities/SanitizerAnnotations.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>

namespace {
// Guards only the pointer below. The reference that instance() returns is used without this lock,
// so it must not be kept past destroy().
QMutex s_WatcherLock;
FileWatcher* s_pWatcher = nullptr;

// Work for the watcher's thread from another one. Made on the posting thread and deleted on the
// watcher's, whether it ran or was dropped with the watcher or the application: both sides tell
// the thread checker of the hand-over, which goes through the toolkit's uninstrumented queue.
class WorkEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(QEvent::User + 0x0F17);
    explicit WorkEvent(std::function<void()> work) : QEvent(kType), m_work(std::move(work)) {}
    ~WorkEvent() override { DORRIN_TSAN_ACQUIRE(this); }
    void run() const { m_work(); }

private:
    std::function<void()> m_work;
};
} // namespace

FileWatcher& FileWatcher::instance()
{
    QMutexLocker lock(&s_WatcherLock);
    if (!s_pWatcher)
        s_pWatcher = new FileWatcher;
    return *s_pWatcher;
}

void FileWatcher::destroy()
{
    QMutexLocker lock(&s_WatcherLock);
    delete s_pWatcher;
    s_pWatcher = nullptr;
}

FileWatcher::FileWatcher() : QObject(nullptr)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Stays false without an application object; onOwnThread then drops all work, and items are
    // registered but not watched.
    m_onApplication = true;
    // The first caller may be a task thread; notifications and timers belong to the main thread,
    // and are made there (only the making thread may move an object, and it has none yet).
    if (thread() != app->thread())
        moveToThread(app->thread());
    else
        makeParts();
}

FileWatcher::~FileWatcher()
{
    // Made without a parent, so it is deleted by hand. The timers are children of this object and
    // go with it.
    delete m_watcher;
}

// Can be called any number of times: it does nothing once the parts exist, or when called from
// another thread.
void FileWatcher::makeParts()
{
    if (m_watcher || !m_onApplication || QThread::currentThread() != thread())
        return;
    m_watcher = new QFileSystemWatcher;
    connect(m_watcher, SIGNAL(fileChanged(const QString&)), this, SLOT(fileChanged(const QString&)));
    m_updateTimer = new QTimer(this);
    m_updateTimer->setInterval(1000);
    m_updateTimer->setSingleShot(true);
    m_ignoreTimer = new QTimer(this);
    m_ignoreTimer->setInterval(1000);
    m_ignoreTimer->setSingleShot(true);
    connect(m_updateTimer, SIGNAL(timeout()), this, SLOT(updateFiles()));
    connect(m_ignoreTimer, SIGNAL(timeout()), this, SLOT(updateIgnoredFiles()));
}

// Runs work at once on the object's own thread and posts it otherwise, so a caller elsewhere
// cannot rely on its effect on return.
void FileWatcher::onOwnThread(std::function<void()> work)
{
    if (!m_onApplication)
        return;
    if (QThread::currentThread() == thread()) {
        makeParts();
        work();
        return;
    }
    auto* event = new WorkEvent(std::move(work));
    // Must come before postEvent, since the other thread may already have run and deleted the
    // event when that returns.
    DORRIN_TSAN_RELEASE(event);
    QCoreApplication::postEvent(this, event);
}

void FileWatcher::customEvent(QEvent* event)
{
    if (event->type() != WorkEvent::kType)
        return;
    DORRIN_TSAN_ACQUIRE(event);
    // The posted work uses the watcher and timers unchecked, so they have to exist before it runs.
    // After a start on a task thread, this may be where they are first made.
    makeParts();
    static_cast<WorkEvent*>(event)->run();
}

void FileWatcher::watch(const QString& path)
{
    onOwnThread([this, path] {
        // Avoids adding a path twice. The toolkit stops following a file that was removed or
        // replaced, so calling this again can be necessary.
        if (!m_watcher->files().contains(path))
            m_watcher->addPath(path);
    });
}

void FileWatcher::unwatch(const QString& path)
{
    onOwnThread([this, path] { m_watcher->removePath(path); });
}

bool FileWatcher::isSidecar(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("xmp"), Qt::CaseInsensitive) == 0;
}

// Strips only the last suffix: "/p/a.jpg.xmp" gives "/p/a.jpg", the key under which the image is
// registered.
QString FileWatcher::imagePathOf(const QString& xmpPath)
{
    const QFileInfo info(xmpPath);
    return info.dir().absoluteFilePath(info.completeBaseName());
}

void FileWatcher::addItems(const QMap<QString, PathData>& items)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        const PathData& record = it.value();
        // A hid that is already registered keeps its old record; to change its path, call
        // removeItem first.
        if (m_hidPaths.contains(record.hid))
            continue;
        m_paths.insert(it.key(), record);
        m_hidPaths.insert(record.hid, it.key());
        watch(it.key());
        if (!record.xmpPath.isEmpty())
            watch(record.xmpPath);
    }
}

void FileWatcher::removeItem(HID hid)
{
    QMutexLocker lock(&m_mutex);
    auto found = m_hidPaths.find(hid);
    if (found == m_hidPaths.end())
        return;
    // Path and record are copied before erasing, because the iterator is invalid afterwards.
    const QString path = found.value();
    const PathData record = m_paths.value(path);
    unwatch(path);
    if (!record.xmpPath.isEmpty())
        unwatch(record.xmpPath);
    m_hidPaths.erase(found);
    m_paths.remove(path);
}

// Call before writing a sidecar, and noticeXmp after it. The time stamp keeps late notifications
// suppressed even when the file is watched again.
void FileWatcher::ignoreXmp(const QString& xmpPath)
{
    if (!isSidecar(xmpPath))
        return;
    QMutexLocker lock(&m_mutex);
    m_ignored.insert(xmpPath, m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch());
    auto record = m_paths.constFind(imagePathOf(xmpPath));
    if (record != m_paths.constEnd() && !record->xmpPath.isEmpty())
        unwatch(xmpPath);
}

void FileWatcher::noticeXmp(const QString& xmpPath)
{
    if (!isSidecar(xmpPath))
        return;
    QMutexLocker lock(&m_mutex);
    // Starts the clean-up of m_ignored, which ignoreXmp itself does not do.
    onOwnThread([this] {
        if (!m_ignoreTimer->isActive())
            m_ignoreTimer->start();
    });
    auto record = m_paths.constFind(imagePathOf(xmpPath));
    if (record != m_paths.constEnd() && !record->xmpPath.isEmpty())
        watch(xmpPath);
}

void FileWatcher::updateIgnoredFiles()
{
    QMutexLocker lock(&m_mutex);
    const long long now = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    for (auto it = m_ignored.begin(); it != m_ignored.end();) {
        // An entry must be more than 1000 ms old. Stamped at 5000, it survives a check at 6000,
        // the timer is started again, and a check at 7000 removes it.
        if (now - it.value() > 1000)
            it = m_ignored.erase(it);
        else
            ++it;
    }
    if (!m_ignored.isEmpty() && m_ignoreTimer && !m_ignoreTimer->isActive())
        m_ignoreTimer->start();
}

void FileWatcher::fileChanged(const QString& reported)
{
    QString path = reported;
    if (isSidecar(path)) {
        QMutexLocker lock(&m_mutex);
        if (m_ignored.contains(path))
            return;
        // A sidecar change counts as a change of its image, so when both change within one round
        // the image is imported once.
        path = imagePathOf(path);
    }
    {
        QMutexLocker lock(&m_mutex);
        m_changed.insert(path);
    }
    makeParts();
    // A running timer is not restarted, so a steady stream of changes cannot postpone the import.
    if (m_updateTimer && !m_updateTimer->isActive())
        m_updateTimer->start();
}

void FileWatcher::updateFiles()
{
    QMutexLocker lock(&m_mutex);
    ImportRequest request;
    for (const QString& path : qAsConst(m_changed)) {
        auto record = m_paths.constFind(path);
        // Paths unregistered since the change was noted are skipped.
        if (record == m_paths.constEnd())
            continue;
        const QFileInfo info(path);
        // Changes to "/p/a.jpg" and "/p/b.jpg" in one database share the key "/p" and so end up in
        // one job.
        request[record->hid.db].insert(info.absolutePath(), qMakePair(record->hid, info.fileName()));
    }
    m_changed.clear();
    // m_mutex is still held here and removeItem locks it again on the same thread, so it has to be
    // a recursive mutex.
    importItems(request);
}

void FileWatcher::importItems(const ImportRequest& request)
{
    for (auto it = request.constBegin(); it != request.constEnd(); ++it)
        importItems(it.key(), it.value());
}

void FileWatcher::importItems(unsigned long long db, const FolderItems& folders)
{
    AssetManager* assets = AssetManager::instance();
    for (const QString& folder : folders.uniqueKeys()) {
        ImportSettings settings;
        settings.moveCopy = 2;
        settings.importPath = folder;
        settings.libraryUuid = DbManager::instance()->guid(db).toString();
        settings.organize = 0;
        settings.recurse = false;
        settings.renameOn = false;
        bool missing = false;
        ContainerChildItem first;
        bool found = false;
        const QDir dir(folder);
        const QList<QPair<HID, QString>> items = folders.values(folder);
        for (const auto& item : qAsConst(items)) {
            ContainerChildItem child;
            child.hid = item.first;
            if (!assets->containerTable.getItemByHid(child) || child.id.db == 0 || child.id.id == 0)
                continue;
            if (dir.exists(item.second))
                settings.folderFilter.append(ImportSettings::literalFilterItem(item.second));
            else
                missing = true;
            // Ends the watch on this file; further changes to it are not imported until addItems
            // registers it again.
            FileWatcher::instance().removeItem(item.first);
            if (!found) {
                first = child;
                found = true;
            }
        }
        // In the temporary database one missing file clears the whole filter, including the names
        // of files that do exist.
        if (missing && db == DbManager::s_tmpDb)
            settings.folderFilter.clear();
        // Jobs for the temporary database point at the first item found, or 0 if there was none;
        // others use a fixed ID.
        if (db == DbManager::s_tmpDb)
            settings.libraryID = found ? first.id.id : 0;
        else
            settings.libraryID = 1;
        ImportJobTable::ImportJob job;
        job.state = 0;
        job.db = QUuid(settings.libraryUuid);
        job.tmp = false;
        job.data = settings.toString();
        // A null uid means that the job was not stored, so the user is told which folder was
        // affected.
        if (assets->importJobTable.createJob(job, BUuid::createUuid()).uid.isNull()) {
            UserPrompt::notStored(QObject::tr("The changed files of %1 could not be imported: the catalogue did not "
                                              "store their job").arg(settings.importPath));
        }
    }
}

QStringList FileWatcher::watchedPaths() const
{
    QMutexLocker lock(&m_mutex);
    return m_paths.keys();
}

bool FileWatcher::isIgnored(const QString& xmpPath) const
{
    QMutexLocker lock(&m_mutex);
    return m_ignored.contains(xmpPath);
}

bool FileWatcher::isRegistered(HID hid) const
{
    QMutexLocker lock(&m_mutex);
    return m_hidPaths.contains(hid);
}

// The clock must count in milliseconds and be set before sidecars are ignored, as old stamps are
// compared with it. An empty function brings back the system time.
void FileWatcher::setClock(std::function<qint64()> clock)
{
    QMutexLocker lock(&m_mutex);
    m_clock = std::move(clock);
}

QStringList FileWatcher::pendingChanges() const
{
    QMutexLocker lock(&m_mutex);
    QStringList changed = m_changed.values();
    changed.sort();
    return changed;
}

// Reads the toolkit's watcher without a lock, so call it on the object's own thread, as with the
// two timer queries below.
bool FileWatcher::followsFile(const QString& path) const
{
    return m_watcher && m_watcher->files().contains(path);
}

bool FileWatcher::updateArmed() const { return m_updateTimer && m_updateTimer->isActive(); }

bool FileWatcher::ignoreTimerArmed() const { return m_ignoreTimer && m_ignoreTimer->isActive(); }
