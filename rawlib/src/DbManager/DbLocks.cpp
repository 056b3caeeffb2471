// Catalogue locks and mounting. A station writes its identifier into "kestravon.lock" in every
// catalogue folder it opens; another station finding that file leaves the catalogue alone. A
// second line names the holding process (its id, host, boot and start time), so that the lock of
// a process that is gone, killed or crashed, is taken over instead of blocking every later run.
// Readers that know only the first line see the station identifier as before.
#include "DbManager/DbManager.h"

#include "Catalogue/AssetDB.h"
#include "Utilities/UserPrompt.h"
#include "Catalogue/InfoTable.h"
#include "MetaBrowser/MetaDataPathCache.h"
#include "Utilities/Product.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

const char* const DbManager::kLockFileName = "kestravon.lock";

namespace {
QString lockFileIn(const QString& folder) { return QDir(folder).absoluteFilePath(QLatin1String(DbManager::kLockFileName)); }

QByteArray firstLine(const QByteArray& text)
{
    const int end = text.indexOf('\n');
    return (end < 0 ? text : text.left(end)).trimmed();
}

QByteArray readLock(const QString& lockFile)
{
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(4096);
}

// A number a process of this host may have as its id.
bool isProcessId(qint64 pid) { return pid > 0 && pid <= std::numeric_limits<pid_t>::max(); }

QUuid readHolder(const QString& lockFile) { return QUuid(QString::fromUtf8(firstLine(readLock(lockFile)))); }

QByteArray bootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("-");
}

// The start time of a process in clock ticks since boot (field 22 of its stat line); empty when
// the process does not exist.
QByteArray startTime(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray line = file.readAll();
    // The command name in parentheses may hold blanks; the fields after it are counted from 3.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return QByteArray();
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

QByteArray hostName()
{
    const QByteArray host = QSysInfo::machineHostName().toUtf8().replace(' ', '_');
    return host.isEmpty() ? QByteArray("-") : host;
}

// "pid host boot start": the holding process as the second line of a lock.
QByteArray processLine()
{
    const qint64 pid = qint64(::getpid());
    const QByteArray start = startTime(pid);
    return QByteArray::number(pid) + ' ' + hostName() + ' ' + bootId() + ' ' + (start.isEmpty() ? "-" : start);
}

// True only when the lock names a process on this host that is certainly gone: this host was
// restarted since, or no process has its id, or the one that has it started at another time.
// A lock without a process line, or from another host, is never judged gone.
bool holderGone(const QByteArray& lockText)
{
    const int end = lockText.indexOf('\n');
    if (end < 0)
        return false;
    const QList<QByteArray> fields = lockText.mid(end + 1).trimmed().split(' ');
    if (fields.size() < 4)
        return false;
    bool ok = false;
    const qint64 pid = fields.at(0).toLongLong(&ok);
    // An id no process can have is no line this program writes; cut to a pid_t it would ask
    // about another process, or about a process group.
    if (!ok || !isProcessId(pid) || fields.at(1) != hostName())
        return false;
    if (fields.at(2) != "-" && fields.at(2) != bootId())
        return true;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    const QByteArray start = startTime(pid);
    return !start.isEmpty() && fields.at(3) != "-" && start != fields.at(3);
}

// Why a lock's process line is damaged: it names a process id that no process can have (no
// number, none above 0, or one beyond pid_t), which this program never writes. Empty for a sound
// line, and for a lock without one (written before locks named their process).
QString lockDamage(const QByteArray& lockText)
{
    const int end = lockText.indexOf('\n');
    if (end < 0)
        return QString();
    const QList<QByteArray> fields = lockText.mid(end + 1).trimmed().split(' ');
    if (fields.size() < 4)
        return QString();
    bool ok = false;
    const qint64 pid = fields.at(0).toLongLong(&ok);
    if (ok && isProcessId(pid))
        return QString();
    return QStringLiteral("it names the process id '%1', which no process can have")
        .arg(QString::fromUtf8(fields.at(0).left(40)));
}

// Which program holds a lock, for the refusal: its name and process id when it runs on this host,
// the host's name when it runs on another, the station alone for a lock without a process line.
QString holderDescription(const QByteArray& lockText, const QUuid& holder)
{
    const int end = lockText.indexOf('\n');
    const QList<QByteArray> fields =
        end < 0 ? QList<QByteArray>() : lockText.mid(end + 1).trimmed().split(' ');
    bool ok = false;
    const qint64 pid = fields.size() >= 2 ? fields.at(0).toLongLong(&ok) : 0;
    if (!ok || pid <= 0)
        return QStringLiteral("the station %1").arg(holder.toString());
    if (fields.at(1) != hostName())
        return QStringLiteral("process %1 on the computer '%2'").arg(QString::number(pid), QString::fromUtf8(fields.at(1)));
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    const QByteArray name = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
    return name.isEmpty() ? QStringLiteral("process %1").arg(pid)
                          : QStringLiteral("%1, process %2").arg(QString::fromUtf8(name), QString::number(pid));
}

// Serialises the lock's test and change between processes of this host: an advisory lock on the
// catalogue folder, held while the object lives.
class FolderGuard
{
public:
    explicit FolderGuard(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderGuard()
    {
        if (m_fd >= 0)
            (void)::close(m_fd);  // a lock or a folder handle: nothing was written through it
    }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;

private:
    int m_fd;
};

// Temporary locks of processes that were killed while they placed theirs.
void removeStaleTemporaryLocks(const QString& folder)
{
    const QString prefix = QLatin1String(DbManager::kLockFileName) + QLatin1Char('.');
    for (const QString& name : QDir(folder).entryList({prefix + QStringLiteral("*.part")}, QDir::Files | QDir::Hidden)) {
        bool ok = false;
        const qint64 pid = name.mid(prefix.size(), name.size() - prefix.size() - 5).toLongLong(&ok);
        if (ok && isProcessId(pid) && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            // Clean-up of a temporary or of a failed step: the answer already given stands.
            (void)QFile::remove(QDir(folder).absoluteFilePath(name));
    }
}

// The super-journal SQLite names after the main file: "-mj", six hex digits, "9", two more.
bool isSuperJournalName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^base-mj[0-9A-F]{6}9[0-9A-F]{2}$"));
    return pattern.match(name).hasMatch();
}

// Places the lock whole or not at all: written and flushed under a temporary name beside it, then
// linked in, which fails where a lock exists. A run killed meanwhile leaves no empty lock.
// False with errno in `error` when the lock cannot be made.
bool placeLock(const QString& lockFile, const QByteArray& text, int* error)
{
    const QString temp = QStringLiteral("%1.%2.part").arg(lockFile, QString::number(qint64(::getpid())));
    // Clean-up of a temporary or of a failed step: the answer already given stands.
    (void)QFile::remove(temp);
    const QByteArray name = QFile::encodeName(temp);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    if (!written)
        *error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        *error = errno;
    }
    const bool linked = written && ::link(name.constData(), QFile::encodeName(lockFile).constData()) == 0;
    if (written && !linked)
        *error = errno;
    // Clean-up of a temporary or of a failed step: the answer already given stands.
    (void)QFile::remove(temp);
    return linked;
}
} // namespace

void DbManager::removeLock(const QString& folder, const QUuid& holder)
{
    const QString lockFile = lockFileIn(folder);
    const FolderGuard guard(folder);
    if (!QFile::exists(lockFile))
        return;
    if (!holder.isNull() && readHolder(lockFile) != holder)
        return;
    qDebug().noquote() << "Unlocking catalog: " << folder;
    // A lock that stays names this process, which is gone by the next open: it takes it over.
    if (!QFile::remove(lockFile))
        qWarning().noquote() << "The catalogue's lock could not be removed:" << lockFile;
}

QUuid DbManager::stationId()
{
    return QUuid(InfoTable().property(m_root, QStringLiteral("StationID")).toString());
}

bool DbManager::lockCatalog(const DbSpec& spec) { return lockCatalog(spec, nullptr); }

bool DbManager::lockCatalog(const DbSpec& spec, bool* created)
{
    if (created)
        *created = false;
    const QUuid station = stationId();
    qDebug().noquote() << "Locking catalog: " << QString(spec.url);
    qDebug().noquote() << "Locking for station: " << station.toString();
    const QFileInfo url(QString(spec.url));
    if (!url.exists()) {
        AssetDB::noteOpenRefusal(QStringLiteral("its folder '%1' is missing").arg(QString(spec.url)));
        return false;
    }
    const QString folder = url.isDir() ? url.absoluteFilePath() : url.absolutePath();
    const QString lockFile = lockFileIn(folder);
    const QString what = QString(spec.localName);
    const FolderGuard guard(folder);
    removeStaleTemporaryLocks(folder);
    if (QFile::exists(lockFile)) {
        const QByteArray text = readLock(lockFile);
        const QUuid holder(QString::fromUtf8(firstLine(text)));
        qDebug().noquote() << lockFile << "Previous lock: " << holder.toString();
        if (holder == station)
            return true;
        // Kept: a damaged lock may still be another program's, which only its user can tell.
        const QString damage = lockDamage(text);
        if (!damage.isEmpty()) {
            AssetDB::noteOpenRefusal(QStringLiteral("its lock file '%1' is damaged: %2; remove it if no other program "
                                                    "uses the catalogue")
                                         .arg(lockFile, damage));
            showWarningBox(QObject::tr("Catalog Lock Damaged"),
                           QObject::tr("The catalog: %1 (%2:%3) cannot be opened: its lock file is damaged (%4). If "
                                       "you know that no other program uses this catalog, you can remove the "
                                       "following lock file:\n%5.")
                               .arg(what, QString(spec.name), QString(spec.url), damage, lockFile),
                           QMessageBox::Ok, QMessageBox::Ok);
            return false;
        }
        if (!holderGone(text)) {
            AssetDB::noteOpenRefusal(QStringLiteral("it is in use by another program (%1), which holds its lock file "
                                                    "'%2'")
                                         .arg(holderDescription(text, holder), lockFile));
            showWarningBox(QObject::tr("Catalog in Use"),
                           QObject::tr("The catalog: %1 (%2:%3) is currently being used by another copy of %4 %5 and "
                                       "cannot be opened.  If you know that the other station no longer requires this "
                                       "catalog, you can manually remove the following lock file:\n%6.")
                               .arg(what, QString(spec.name), QString(spec.url),
                                    Product::applicationNameShortWithVersion(), holder.toString(), lockFile),
                           QMessageBox::Ok, QMessageBox::Ok);
            return false;
        }
        qWarning().noquote() << "Taking over the lock of a process that is gone:" << lockFile
                             << QString::fromUtf8(text.mid(text.indexOf('\n') + 1).trimmed());
        // A lock that stays is refused by the lock placed next, which says so.
        (void)QFile::remove(lockFile);
    }
    int error = 0;
    if (placeLock(lockFile, station.toString().toUtf8() + '\n' + processLine(), &error)) {
        if (created)
            *created = true;
        return true;
    }
    AssetDB::noteOpenRefusal(QStringLiteral("its lock file '%1' could not be made: %2")
                                 .arg(lockFile, AssetDB::fileErrorText(error)));
    showWarningBox(QObject::tr("Catalog Unavailable"),
                   QObject::tr("The catalog: %1 (%2:%3) cannot be locked and will not be opened.")
                       .arg(what, QString(spec.name), QString(spec.url)),
                   QMessageBox::Ok, QMessageBox::Ok);
    return false;
}

bool DbManager::checkAlreadyActive(const DbSpec& spec)
{
    QString inUse;
    {
        QMutexLocker lock(&m_specLock);
        inUse = alreadyActiveLocked(spec);
    }
    showAlreadyActive(inUse);
    return !inUse.isEmpty();
}

// The caller holds the lock of the catalogue descriptions.
QString DbManager::alreadyActiveLocked(const DbSpec& spec) const
{
    auto found = m_guidToIndex.constFind(spec.guid);
    if (found == m_guidToIndex.constEnd())
        return QString();
    const DbIndex k = found.value();
    const DbSpec other = k < DbIndex(m_specs.size()) ? m_specs.at(int(k)) : DbSpec::Invalid;
    return tr("The catalog, %1 (%2:%3) is already in use as %4 (%5:%6).")
        .arg(QString(spec.localName), QString(spec.name), QString(spec.url), QString(other.localName),
             QString(other.name), QString(other.url));
}

void DbManager::showAlreadyActive(const QString& text)
{
    if (!text.isEmpty())
        showWarningBox(tr("Catalog in Use"), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool DbManager::prepareCatalog(DbSpec& spec, bool* lockMade)
{
    return lockCatalog(spec, lockMade) && updateDbFileFormat(spec);
}

void DbManager::unlockAllCatalogs()
{
    const QUuid station = stationId();
    const DbIndex count = slotCount();
    for (DbIndex i = 1; i < count; ++i)
        if (!station.isNull())
            removeLock(QString(spec(i).url), station);
}

void DbManager::mount(DbIndex index)
{
    if (index == 0)
        return;
    {
        BSqlQuery query(m_root, false);
        // The registry's mark only tells the next start what was mounted (run() logs a failure).
        (void)AssetDB::run(query, QStringLiteral("update DB set mounted = 'true' where id = ?"),
                     {AssetDB::key(spec(index).id)});
    }
    bool appended = false;
    {
        QMutexLocker lock(&m_specLock);
        if (!m_mounted.contains(index)) {
            m_mounted.append(index);
            appended = true;
        }
    }
    if (appended) {
        MetaDataPathCache::dbMounted(index);
        emit databaseMounted(index);
    }
}

void DbManager::unmount(DbIndex index)
{
    const DbSpec described = spec(index);
    {
        BSqlQuery query(m_root, false);
        (void)AssetDB::run(query, QStringLiteral("update DB set mounted = 'false' where id = ?"), // as above
                     {AssetDB::key(described.id)});
    }
    bool removed = false;
    {
        QMutexLocker lock(&m_specLock);
        removed = m_mounted.removeAll(index) > 0;
    }
    if (!removed)
        return;
    const QUuid station = stationId();
    if (!station.isNull())
        removeLock(QString(described.url), station);
    emit databaseUnmounted(index);
}

QList<DbIndex> DbManager::mounted() const
{
    // A copy that shares no data: a shared one released on another thread leaves mount's
    // in-place append ordered against it only by a relaxed reference-count read.
    QMutexLocker lock(&m_specLock);
    return QList<DbIndex>(m_mounted.cbegin(), m_mounted.cend());
}

int DbManager::removeLeftSuperJournals(const QString& folder, qint64 now)
{
    constexpr qint64 kStaleAge = 24 * 60 * 60;
    const QDir dir(folder);
    if (!dir.entryList({QStringLiteral("*-journal")}, QDir::Files | QDir::Hidden).isEmpty())
        return 0;
    int removed = 0;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!isSuperJournalName(file.fileName()) || file.isSymLink())
            continue;
        if (now - file.lastModified().toSecsSinceEpoch() > kStaleAge && QFile::remove(file.absoluteFilePath()))
            ++removed;
    }
    return removed;
}
