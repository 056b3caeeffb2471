#include "DbManager.h"

#include "Globals.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QDir>
#include <QFile>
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

// Until catalogues open here, the start-up only reserves index 0 and opens the root database:
// the file "rootdb" in the user data folder, or a scratch database without one.
void DbManager::init()
{
    {
        QMutexLocker lock(&m_specLock);
        m_slotCount = 1;
    }
    QString path = QStringLiteral(":memory:");
    if (globals && !globals->userHome.isEmpty()) {
        const QString home = globals->userHome;
        QDir().mkpath(home);
        path = home + QStringLiteral("/rootdb");
        if (globals->freshRootDatabase)
            QFile::remove(path);
    }
    m_root.open(path);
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

// ---------------------------------------------------------------- catalogues

DbIndex DbManager::addCatalogue(const DbSpec& description, bool create)
{
    QMutexLocker open(&m_openLock);
    DbIndex n;
    {
        QMutexLocker lock(&m_specLock);
        n = m_slotCount;
        const int size = int(n) + 1;
        m_specs.resize(size);
        m_connections.resize(size);
        m_remappings.resize(size);
        if (m_specs.size() > 0 && n > 0)
            m_specs[0] = DbSpec();
        m_specs[int(n)] = DbSpec(n, description.id, description.localName, description.name, description.guid,
                                 description.url);
    }
    auto* connection = new SimpleDbConnection(n, create);
    QMutexLocker lock(&m_specLock);
    if (!connection->database() || !connection->database()->isOpen()) {
        delete connection;
        m_specs.resize(int(n));
        m_connections.resize(int(n));
        m_remappings.resize(int(n));
        return 0;
    }
    m_connections[int(n)] = connection;
    m_indexToGuid.insert(n, description.guid);
    m_guidToIndex.insert(description.guid, n);
    m_slotCount = n + 1;
    return n;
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
