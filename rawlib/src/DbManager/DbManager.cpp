#include "DbManager/DbManager.h"

#include "Catalogue/AssetDB.h"
#include "Asset/AssetManager.h"
#include "Utilities/BError.h"
#include "Utilities/BUuid.h"
#include "Navigation/CacheReducer.h"
#include "Utilities/UserPrompt.h"
#include "Utilities/FileUtilities.h"
#include "Globals/Globals.h"
#include "Catalogue/InfoTable.h"

#include <QAtomicPointer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRecursiveMutex>

BSqlQueryBusyHandler DbManager::s_busy;
DbIndex DbManager::s_tmpDb = 0;
const DbSpec DbSpec::Invalid;

namespace {
QRecursiveMutex s_createLock;
QAtomicPointer<DbManager> s_manager;
QAtomicInt s_ready{0};
bool s_released = false;
} // namespace

namespace {
// A root database written before it held the catalogue registry has none to validate.
bool hasRegistry(DbConnection& root)
{
    BSqlQuery query(root, false);
    return AssetDB::runQuiet(query, QStringLiteral("select count(*) from DB"));
}
} // namespace

// ---------------------------------------------------------------- DbSpec

DbSpec::DbSpec(DbIndex i, unsigned long long rowId, BString local, BString displayName, QUuid id, BString folder)
    : index(i), id(rowId), localName(local), name(displayName), guid(id), url(folder)
{
}

bool DbSpec::operator==(const DbSpec& o) const
{
    return index == o.index && id == o.id && localName == o.localName && name == o.name && guid == o.guid &&
           url == o.url;
}

// ---------------------------------------------------------------- singleton

DbManager* DbManager::instance()
{
    if (s_ready.loadAcquire())
        return s_manager.loadAcquire();
    // Recursive: the start-up on this thread asks for the manager again.
    QMutexLocker lock(&s_createLock);
    if (s_released)
        return nullptr;
    DbManager* manager = s_manager.loadAcquire();
    if (!manager) {
        manager = new DbManager;
        s_manager.storeRelease(manager);
    }
    if (manager->slotCount() == 0) {
        manager->init();
        s_ready.storeRelease(1);
    }
    return manager;
}

void DbManager::release()
{
    QMutexLocker lock(&s_createLock);
    s_released = true;
    s_ready.storeRelease(0);
    delete s_manager.fetchAndStoreOrdered(nullptr);
}

DbManager::DbManager() : m_idleTimer(new QTimer)
{
    qRegisterMetaType<DbIndex>("DbIndex");
}

DbManager::~DbManager()
{
    delete m_idleTimer;
    for (DbConnection* c : qAsConst(m_connections))
        delete c;
}

// The start-up: the root database "rootdb" in the user data folder, then the cache catalogue
// "cachedb" in its folder "cache", reopened or made anew. Without a user data folder the root
// database is a scratch one and there is no cache catalogue.
void DbManager::init()
{
    {
        QMutexLocker lock(&m_specLock);
        m_slotCount = 1;
        m_specs.resize(1);
        m_connections.resize(1);
        m_remappings.resize(1);
    }
    const QString home = globals ? QString(globals->userHome) : QString();
    const bool resetRoot = globals && globals->freshRootDatabase;
    QString rootPath = QStringLiteral(":memory:");
    if (!home.isEmpty()) {
        // A folder that cannot be made fails the write into it, which says so.
        (void)QDir().mkpath(home);
        rootPath = home + QStringLiteral("/rootdb");
        if (resetRoot)
            // A root database that stays is opened as it is: the reset was asked for, not needed.
            (void)QFile::remove(rootPath);
    }
    const bool existed = rootPath != QLatin1String(":memory:") && QFile::exists(rootPath);
    m_root.open(rootPath);
    if ((!existed || !AssetDB::validateRootdb() || !hasRegistry(m_root)) && !AssetDB::initializeRootdb(m_root))
        qCritical().noquote() << "The root database could not be set up in" << rootPath
                              << "; catalogues opened now are not remembered";

    if (!home.isEmpty()) {
        // One more run towards the scheduled cleaning, counted before the cache catalogue opens.
        countCacheRun();
        InfoTable info;
        const quint64 cacheId = info.property(m_root, QStringLiteral("cachedbId")).toULongLong();
        s_tmpDb = 0;
        if (cacheId != 0 && !(globals && globals->clearCatalogueCache)) {
            s_tmpDb = open(cacheId);
            if (s_tmpDb == 0 && globals)
                globals->clearCatalogueCache = true;
        }
        if (s_tmpDb == 0) {
            const QString folder = home + QStringLiteral("/cache");
            if (resetRoot || (globals && globals->clearCatalogueCache)) {
                // Stops when a pass removes nothing: a folder that cannot go must not hold up the start.
                int left = QDir(folder).exists() ? QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                                          QDir::Hidden | QDir::System)
                                                       .size() + 1
                                                 : 0;
                while (QDir(folder).exists()) {
                    // What stays is counted below: the loop ends when a pass removes nothing.
                    (void)rmdirRecursive(folder, true);
                    const int now = QDir(folder).exists() ? QDir(folder).entryList(QDir::AllEntries |
                                                                                   QDir::NoDotAndDotDot |
                                                                                   QDir::Hidden | QDir::System)
                                                                    .size() + 1
                                                          : 0;
                    if (now >= left)
                        break;
                    left = now;
                }
            }
            // A folder that cannot be made fails the open below, which says so.
            (void)checkAndCreate(folder);
            s_tmpDb = open(BString("cachedb"), BString("cachedb"), BUuid::createUuid(), BString(folder), true, false,
                           true);
            qDebug().noquote() << tr("Created new cache database at: ") + folder;
            unmount(s_tmpDb);
            // Unremembered, the next start makes another cache catalogue: nothing is lost.
            if (!info.setProperty(m_root, QStringLiteral("cachedbId"), QString::number(spec(s_tmpDb).id)))
                qDebug("The cache catalogue could not be remembered");
        }
        if (s_tmpDb != 0)
            cleanCacheHistory();
        qDebug("  Finished cache cleanup");
    }
    m_idleTimer->setInterval(10000);
    m_idleTimer->setSingleShot(false);
    connect(m_idleTimer, &QTimer::timeout, this, &DbManager::idle);
    m_idleTimer->start();
}

// Each version whose settings have a history gets its current settings as its import settings,
// and all history goes; in one level, so that a crash leaves no version without import settings.
void DbManager::cleanCacheHistory()
{
    qDebug("  Starting cache cleanup");
    BSqlQuery query(s_tmpDb, true);
    TransactionLevel level(query);
    QVariantList ids;
    if (AssetDB::run(query, QStringLiteral("select id from version where settingid IN (select id from settings where "
                                           "currentHistory != -1)")))
        while (query.next())
            ids.append(query.value(0));
    bool ok = true;
    if (!ids.isEmpty()) {
        qDebug() << "  purging history for" << ids.size() << "versions";
        const int perStatement = AssetDB::idsPerStatement;
        QList<QPair<QVariant, QVariant>> rows;
        for (int from = 0; from < ids.size(); from += perStatement) {
            const QVariantList part = ids.mid(from, perStatement);
            const QString list = AssetDB::placeholders(part.size());
            ok = ok && AssetDB::run(query,
                         QStringLiteral("DELETE FROM newsettings WHERE settingsID in (select importsettingID from "
                                        "version where id in (%1))")
                             .arg(list),
                         part);
            ok = ok && AssetDB::run(query,
                         QStringLiteral("DELETE FROM id where id in (select importsettingid FROM version WHERE id in "
                                        "(%1))")
                             .arg(list),
                         part);
            if (AssetDB::run(query, QStringLiteral("SELECT id,settingid FROM version WHERE id in (%1)").arg(list), part))
                while (query.next())
                    rows.append(qMakePair(query.value(0), query.value(1)));
        }
        for (const auto& row : qAsConst(rows)) {
            BSqlQuery second(s_tmpDb, true);
            const DbID fresh = AssetManager::instance()->idTable.addID(IDTable::Settings, s_tmpDb, 0);
            ok = ok && !fresh.isNull() &&
                 AssetDB::run(second, QStringLiteral("UPDATE version SET importsettingid = ? Where id = ?"),
                              {AssetDB::key(fresh.id), row.first});
            ok = ok && AssetDB::run(second,
                         QStringLiteral("INSERT INTO newsettings (settingsid, layer, name, value, remove) SELECT ?, "
                                        "layer, name, value, remove FROM newsettings WHERE settingsid=?"),
                         {AssetDB::key(fresh.id), row.second});
        }
        ok = ok && AssetDB::run(query, QStringLiteral("UPDATE SETTINGS set currentHistory = -1 where currentHistory != -1"));
    }
    ok = ok && AssetDB::run(query, QStringLiteral("DELETE FROM Revision"));
    ok = ok && AssetDB::run(query, QStringLiteral("DELETE FROM History"));
    // All or none: a version whose history went without its settings copy would lose them.
    if (!ok || !level.commit())
        qDebug("  Cache cleanup failed: the cache keeps its history");
}

// ---------------------------------------------------------------- lookups

DbSpec DbManager::spec(DbIndex index) const
{
    QMutexLocker lock(&m_specLock);
    return index < DbIndex(m_specs.size()) ? m_specs.at(int(index)) : DbSpec::Invalid;
}

DbSpec DbManager::spec(const QUuid& guid) const
{
    QMutexLocker lock(&m_specLock);
    for (const DbSpec& s : m_specs)
        if (s.guid == guid)
            return s;
    return DbSpec::Invalid;
}

DbSpec DbManager::firstSpec() const
{
    QMutexLocker lock(&m_specLock);
    if (m_mounted.isEmpty())
        return DbSpec::Invalid;
    const DbIndex first = m_mounted.first();
    return first < DbIndex(m_specs.size()) ? m_specs.at(int(first)) : DbSpec::Invalid;
}

DbConnection* DbManager::connection(DbIndex index) const
{
    QMutexLocker lock(&m_specLock);
    return index < DbIndex(m_connections.size()) ? m_connections.at(int(index)) : nullptr;
}

DbIndex DbManager::slotCount() const
{
    QMutexLocker lock(&m_specLock);
    return m_slotCount;
}

QUuid DbManager::guid(DbIndex index) const
{
    QMutexLocker lock(&m_specLock);
    return m_indexToGuid.value(index);
}

DbIndex DbManager::index(const QUuid& guid) const
{
    QMutexLocker lock(&m_specLock);
    return m_guidToIndex.value(guid, 0);
}

DbIndex DbManager::workIndex(const QUuid& guid) const
{
    QMutexLocker lock(&m_specLock);
    const DbIndex found = m_guidToIndex.value(guid, 0);
    return found != 0 && (found == s_tmpDb || m_mounted.contains(found)) ? found : 0;
}

// ---------------------------------------------------------------- catalogues

DbIndex DbManager::open(const BString& localName, const BString& name, const QUuid& guid, const BString& url,
                        bool registerCatalog, bool, bool createCatalog)
{
    QMutexLocker open(&m_openLock);
    AssetDB::noteOpenRefusal(QString());
    DbIndex n = 0;
    DbSpec opened;
    {
        QMutexLocker lock(&m_specLock);
        n = m_slotCount;
        m_specs.resize(int(n) + 1);
        m_connections.resize(int(n) + 1);
        m_remappings.resize(int(n) + 1);
        m_specs[int(n)] = opened = DbSpec(n, 0, localName, name, guid, url);
    }
    bool lockMade = false;
    const bool prepared = prepareCatalog(opened, &lockMade);
    {
        QMutexLocker lock(&m_specLock);
        m_specs[int(n)] = opened;
    }
    if (!prepared) {
        abandonOpen(n, lockMade);
        return 0;
    }
    const QStringList leftBehind = createCatalog ? catalogueFiles(QString(opened.url)) : QStringList();
    auto* connection = new SimpleDbConnection(n, createCatalog);
    {
        QMutexLocker lock(&m_specLock);
        m_connections[int(n)] = connection;
    }
    if (!connection->database() || !connection->database()->isOpen()) {
        const QString base = QString(opened.url) + QStringLiteral("/base");
        const QFileInfo file(base);
        AssetDB::noteOpenRefusal(!file.exists()     ? QStringLiteral("its file 'base' is missing")
                                 : !file.isReadable() ? QStringLiteral("its file 'base' could not be opened: permission denied")
                                                      : QStringLiteral("its file 'base' could not be opened as a database"));
        abandonOpen(n, lockMade);
        return 0;
    }
    if (!createCatalog && !AssetDB::validateDb(n)) {
        abandonOpen(n, lockMade);
        return 0;
    }
    if (!createCatalog)
        removeLeftSuperJournals(QString(opened.url), QDateTime::currentSecsSinceEpoch());
    unsigned long long rowId = 0, insertedRow = 0;
    if (registerCatalog) {
        BSqlQuery query(m_root, false);
        if (AssetDB::run(query, QStringLiteral("select id from DB where guid=?"), {guid.toString()}) && query.next()) {
            rowId = query.value(0).toULongLong();
        } else if (AssetDB::run(query,
                                QStringLiteral("insert into DB (localName, name, guid, url, mounted) values (?, ?, ?, "
                                               "?, 'true')"),
                                {QString(localName), QString(name), guid.toString(), QString(opened.url)})) {
            rowId = insertedRow = query.lastInsertId().toULongLong();
        }
    }
    {
        QMutexLocker lock(&m_specLock);
        m_specs[int(n)] = DbSpec(n, rowId, localName, name, guid, opened.url);
        m_indexToGuid.insert(n, guid);
        m_guidToIndex.insert(guid, n);
        m_slotCount = n + 1;
    }
    if (createCatalog && !createSchema(n, insertedRow, lockMade, leftBehind))
        return 0;
    loadPathRemappings(n);
    // A purge that fails keeps the removed rows, which stay hidden: the cache opens as it is.
    if (QString(localName) == QLatin1String("cachedb"))
        (void)purgeRemoved(spec(n));
    return n;
}

DbIndex DbManager::open(unsigned long long id)
{
    QMutexLocker open(&m_openLock);
    m_specLock.lock();
    for (DbIndex i = 1; i < m_slotCount; ++i)
        if (m_specs.at(int(i)).id == id) {
            m_specLock.unlock();
            return i;
        }
    DbSpec found;
    {
        BSqlQuery query(m_root, false);
        if (!AssetDB::run(query, QStringLiteral("select id, localName, name, guid, url from DB where id = ?"),
                          {AssetDB::key(id)}) ||
            !query.next()) {
            m_specLock.unlock();
            return 0;
        }
        found = DbSpec(m_slotCount, query.value(0).toULongLong(), query.value(1).toString(), query.value(2).toString(),
                       QUuid(query.value(3).toString()), query.value(4).toString());
    }
    const DbIndex n = m_slotCount;
    m_specs.resize(int(n) + 1);
    m_connections.resize(int(n) + 1);
    m_remappings.resize(int(n) + 1);
    m_specs[int(n)] = found;
    m_specLock.unlock();
    bool lockMade = false;
    if (!lockCatalog(found, &lockMade)) {
        abandonOpen(n, lockMade);
        return 0;
    }
    const bool updated = updateDbFileFormat(found);
    {
        QMutexLocker lock(&m_specLock);
        m_specs[int(n)] = found;
    }
    auto* connection = new SimpleDbConnection(n, false);
    {
        QMutexLocker lock(&m_specLock);
        m_connections[int(n)] = connection;
    }
    if (!updated || !connection->database() || !connection->database()->isOpen() || !AssetDB::validateDb(n)) {
        abandonOpen(n, lockMade);
        return 0;
    }
    removeLeftSuperJournals(QString(found.url), QDateTime::currentSecsSinceEpoch());
    const QUuid stored(InfoTable().property(n, QStringLiteral("guid")).toString());
    if (stored != found.guid) {
        if (QString(found.localName) != QLatin1String("cachedb"))
            showWarningBox(tr("Catalog Not Found"),
                           tr("The catalog named %1 (%2:%3 is different from the original catalog created in this "
                              "location. The catalog will not be used.  If you would like to use the new catalog, "
                              "please reopen it.")
                               .arg(QString(found.localName), QString(found.name), QString(found.url)),
                           QMessageBox::Ok, QMessageBox::Ok);
        BSqlQuery query(m_root, false);
        // A registration left behind is refused the same way at its next open (run() logs it).
        (void)AssetDB::run(query, QStringLiteral("delete from DB where id = ?"), {AssetDB::key(id)});
        abandonOpen(n, lockMade);
        return 0;
    }
    m_specLock.lock();
    const QString inUse = alreadyActiveLocked(found);
    if (!inUse.isEmpty()) {
        m_specLock.unlock();
        showAlreadyActive(inUse);
        abandonOpen(n, false);
        return 0;
    }
    m_indexToGuid.insert(n, found.guid);
    m_guidToIndex.insert(found.guid, n);
    m_slotCount = n + 1;
    m_specLock.unlock();
    loadPathRemappings(n);
    if (QString(found.localName) == QLatin1String("cachedb"))
        (void)purgeRemoved(found); // as above
    return n;
}

// The database files of a catalogue folder that exist now (with their journals).
QStringList DbManager::catalogueFiles(const QString& folder)
{
    QStringList found;
    for (const char* name : {"base", "meta", "thumbs", "settings"})
        for (const char* suffix : {"", "-journal"}) {
            const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QLatin1String(suffix);
            if (QFileInfo::exists(path))
                found << path;
        }
    return found;
}

// The schema of a new catalogue, in one transaction. When it cannot be written (a full disk) the
// open is undone and the files this open made go again: a catalogue that could never be opened
// must not stay behind under the folder's name.
bool DbManager::createSchema(DbIndex n, unsigned long long rowId, bool lockMade, const QStringList& leftBehind)
{
    bool created = false;
    try {
        created = AssetDB::initializeDb(n, spec(n));
    } catch (const BError& e) {
        qWarning().noquote() << e.message();
    }
    if (created)
        return true;
    const QString folder = QString(spec(n).url);
    qWarning().noquote() << "The catalogue in" << folder << "could not be created; its files are removed";
    {
        QMutexLocker lock(&m_specLock);
        m_indexToGuid.remove(n);
        m_guidToIndex.remove(m_specs.at(int(n)).guid);
        m_slotCount = n;
    }
    if (rowId != 0) {
        BSqlQuery query(m_root, false);
        // A registration left behind names a folder without its catalogue: its next open fails
        // the same way and tries again to drop it (run() logs it).
        (void)AssetDB::run(query, QStringLiteral("delete from DB where id = ?"), {AssetDB::key(rowId)});
    }
    abandonOpen(n, lockMade);
    for (const QString& file : catalogueFiles(folder))
        if (!leftBehind.contains(file))
            // Clean-up of a temporary or of a failed step: the answer already given stands.
            (void)QFile::remove(file);
    (void)QDir(folder).rmdir(QStringLiteral("assets"));
    return false;
}

// Called with the open lock held and the lock of the catalogue descriptions free.
void DbManager::abandonOpen(DbIndex n, bool removeLock)
{
    unmount(n);
    QString lockFolder;
    QMutexLocker lock(&m_specLock);
    if (removeLock && int(n) < m_specs.size()) {
        const QFileInfo url(QString(m_specs.at(int(n)).url));
        lockFolder = url.isDir() ? url.absoluteFilePath() : url.absolutePath();
    }
    if (int(n) < m_connections.size()) {
        delete m_connections.at(int(n));
        m_connections[int(n)] = nullptr;
    }
    m_specs.resize(int(n));
    m_connections.resize(int(n));
    m_remappings.resize(int(n));
    // The lock this open made goes with it; another station may take the catalogue now.
    if (!lockFolder.isEmpty())
        DbManager::removeLock(lockFolder, QUuid());
}

int DbManager::busyCallback(void*, int)
{
    qDebug("LAMENESS");
    s_busy.tryBlock();
    return 1;
}

int DbManager::commitCallback(void*) { return 0; }

void DbManager::idle()
{
    if (!m_openLock.tryLock())
        return;
    QVector<DbConnection*> connections;
    {
        QMutexLocker lock(&m_specLock);
        connections = m_connections;
    }
    for (int i = 1; i < connections.size(); ++i)
        if (connections.at(i))
            connections.at(i)->idle();
    m_openLock.unlock();
}
