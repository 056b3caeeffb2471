// Catalogue locks and mounting. A station writes its identifier into "kestravon.lock" in every
// catalogue folder it opens; another station finding that file leaves the catalogue alone.
#include "DbManager.h"

#include "AssetDB.h"
#include "CWarningDialog.h"
#include "InfoTable.h"
#include "MetaDataPathCache.h"
#include "Product.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

const char* const DbManager::kLockFileName = "kestravon.lock";

namespace {
QUuid readHolder(const QString& lockFile)
{
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QUuid();
    return QUuid(QString::fromUtf8(file.readLine()).trimmed());
}

QString lockFileIn(const QString& folder) { return QDir(folder).absoluteFilePath(QLatin1String(DbManager::kLockFileName)); }
} // namespace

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
    if (!url.exists())
        return false;
    const QString lockFile = lockFileIn(url.isDir() ? url.absoluteFilePath() : url.absolutePath());
    const QString what = QString(spec.localName);
    // Two tries: a lock that appears between the test and the exclusive creation is read again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (QFile::exists(lockFile)) {
            const QUuid holder = readHolder(lockFile);
            qDebug().noquote() << lockFile << "Previous lock: " << holder.toString();
            if (holder == station)
                return true;
            showWarningBox(QObject::tr("Catalog in Use"),
                           QObject::tr("The catalog: %1 (%2:%3) is currently being used by another copy of %4 %5 and "
                                       "cannot be opened.  If you know that the other station no longer requires this "
                                       "catalog, you can manually remove the following lock file:\n%6.")
                               .arg(what, QString(spec.name), QString(spec.url),
                                    Product::applicationNameShortWithVersion(), holder.toString(), lockFile),
                           QMessageBox::Ok, QMessageBox::Ok);
            return false;
        }
        QFile file(lockFile);
        if (file.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
            const QByteArray text = station.toString().toUtf8();
            const bool written = file.write(text) == text.size() && file.flush();
            file.close();
            if (written) {
                if (created)
                    *created = true;
                return true;
            }
            QFile::remove(lockFile);
            break;
        }
        if (!QFile::exists(lockFile))
            break;
    }
    showWarningBox(QObject::tr("Catalog Unavailable"),
                   QObject::tr("The catalog: %1 (%2:%3) cannot be locked and will not be opened.")
                       .arg(what, QString(spec.name), QString(spec.url)),
                   QMessageBox::Ok, QMessageBox::Ok);
    return false;
}

bool DbManager::checkAlreadyActive(const DbSpec& spec)
{
    QMutexLocker lock(&m_specLock);
    return alreadyActiveLocked(spec);
}

// The caller holds the lock of the catalogue descriptions.
bool DbManager::alreadyActiveLocked(const DbSpec& spec)
{
    auto found = m_guidToIndex.constFind(spec.guid);
    if (found == m_guidToIndex.constEnd())
        return false;
    const DbIndex k = found.value();
    const DbSpec other = k < DbIndex(m_specs.size()) ? m_specs.at(int(k)) : DbSpec::Invalid;
    showWarningBox(tr("Catalog in Use"),
                   tr("The catalog, %1 (%2:%3) is already in use as %4 (%5:%6).")
                       .arg(QString(spec.localName), QString(spec.name), QString(spec.url), QString(other.localName),
                            QString(other.name), QString(other.url)),
                   QMessageBox::Ok, QMessageBox::Ok);
    return true;
}

void DbManager::unlockAllCatalogs()
{
    const QString station = stationId().toString();
    const DbIndex count = slotCount();
    for (DbIndex i = 1; i < count; ++i) {
        const QString url = spec(i).url;
        const QString lockFile = lockFileIn(url);
        if (!QFile::exists(lockFile))
            continue;
        QFile file(lockFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString line = QString::fromUtf8(file.readLine());
        file.close();
        if (line == station) {
            qDebug().noquote() << "Unlocking catalog: " << url;
            QFile::remove(lockFile);
        }
    }
}

void DbManager::mount(DbIndex index)
{
    if (index == 0)
        return;
    {
        BSqlQuery query(m_root, false);
        AssetDB::run(query, QStringLiteral("update DB set mounted = 'true' where id = ?"),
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
        AssetDB::run(query, QStringLiteral("update DB set mounted = 'false' where id = ?"),
                     {AssetDB::key(described.id)});
    }
    bool removed = false;
    {
        QMutexLocker lock(&m_specLock);
        removed = m_mounted.removeAll(index) > 0;
    }
    if (!removed)
        return;
    const QString lockFile = lockFileIn(described.url);
    if (QFile::exists(lockFile) && readHolder(lockFile) == stationId()) {
        qDebug().noquote() << "Unlocking catalog: " << QString(described.url);
        QFile::remove(lockFile);
    }
    emit databaseUnmounted(index);
}

QList<DbIndex> DbManager::mounted() const
{
    // A copy that shares no data: a shared one released on another thread leaves mount's
    // in-place append ordered against it only by a relaxed reference-count read.
    QMutexLocker lock(&m_specLock);
    return QList<DbIndex>(m_mounted.cbegin(), m_mounted.cend());
}
