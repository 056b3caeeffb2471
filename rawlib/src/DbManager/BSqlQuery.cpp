// The statement object, the transaction helper and the busy counter of the statement layer.
#include "DbManager/Database.h"

#include "DbManager/DbConnection.h"
#include "DbManager/DbManager.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSqlError>

// ---------------------------------------------------------------- BSqlQuery

namespace {

// Stands in for a connection that could not be had: it has no database, so every statement,
// transaction and commit through it fails, and there is nothing to release.
class RefusedConnection : public DbConnection
{
public:
    void release() override {}
    Database* database() override { return nullptr; }
    void idle() override {}
    int blockedReaderCount() override { return 0; }

protected:
    bool doAquire(bool) override { return true; }
    bool doTransaction(bool) override { return false; }
    bool doCommit() override { return false; }
    bool doRollback() override { return false; }
    bool doExec(BSqlQuery&, const QString&) override { return false; }
    bool doExec(BSqlQuery&) override { return false; }
};

DbConnection& refusedConnection()
{
    static RefusedConnection refused;
    return refused;
}

} // namespace

BSqlQuery::BSqlQuery(DbIndex index, bool exclusive) : m_connection(nullptr)
{
    DbManager* manager = DbManager::instance();
    m_connection = manager ? manager->connection(index) : nullptr;
    if (!m_connection)
        statementLayerFailure(__LINE__);
    bind(exclusive);
}

BSqlQuery::BSqlQuery(DbConnection& connection, bool exclusive) : m_connection(&connection)
{
    bind(exclusive);
}

// The driver keeps a list of its statements, so a statement is made and finalised only while
// its connection is held.
void BSqlQuery::bind(bool exclusive)
{
    if (!m_connection->aquire(exclusive))
        m_connection = &refusedConnection();
    Database* db = m_connection->database();
    // On a damaged catalogue a statement run by itself (not through the connection) fails too.
    QSqlQuery::operator=(db && !db->isDamaged() ? QSqlQuery(db->handle()) : QSqlQuery(QSqlDatabase()));
}

BSqlQuery::~BSqlQuery()
{
    QSqlQuery::operator=(QSqlQuery(QSqlDatabase()));
    m_connection->release();
    DbManager::s_busy.wakeAll();
}

bool BSqlQuery::heldElsewhere() const
{
    if (m_connection == &refusedConnection())
        return true;
    const QSqlError error = lastError();
    if (error.type() == QSqlError::NoError)
        return false;
    // SQLite's SQLITE_BUSY and SQLITE_LOCKED, with their extended codes.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return (ok && (code == 5 || code == 6)) || error.text().contains(QLatin1String("locked"));
}

// ---------------------------------------------------------------- BSqlTransaction

BSqlTransaction::BSqlTransaction(DbIndex index, bool exclusive) : m_index(index), m_exclusive(exclusive) {}

BSqlTransaction::~BSqlTransaction()
{
    // A destructor has no one to answer: the handle logs a rollback it could not run.
    if (m_query)
        (void)rollback();
}

void BSqlTransaction::transaction()
{
    m_query = new BSqlQuery(m_index, m_exclusive);
    // A level that could not be opened is none to end: the commit then answers false.
    if (!m_query->connection().transaction(false)) {
        delete m_query;
        m_query = nullptr;
    }
}

bool BSqlTransaction::commit()
{
    if (!m_query)
        return false;
    BSqlQuery* query = m_query;
    m_query = nullptr;
    bool ok = false;
    try {
        ok = query->connection().commit();
    } catch (...) {
        delete query;
        throw;
    }
    delete query;
    return ok;
}

bool BSqlTransaction::rollback()
{
    if (!m_query)
        return false;
    const bool ok = m_query->connection().rollback();
    delete m_query;
    m_query = nullptr;
    return ok;
}

// ---------------------------------------------------------------- BSqlQueryBusyHandler

void BSqlQueryBusyHandler::active() { m_active.ref(); }

void BSqlQueryBusyHandler::inactive()
{
    QMutexLocker lock(&m_mutex);
    m_active.deref();
    if (m_waiting.loadAcquire() > 0)
        m_condition.wakeAll();
}

void BSqlQueryBusyHandler::wakeAll()
{
    QMutexLocker lock(&m_mutex);
    m_condition.wakeAll();
}

bool BSqlQueryBusyHandler::tryBlock()
{
    QMutexLocker lock(&m_mutex);
    if (m_active.loadAcquire() - m_waiting.loadAcquire() < 2) {
        m_condition.wakeAll();
        return true;
    }
    QElapsedTimer timer;
    timer.start();
    m_waiting.ref();
    const bool woken = m_condition.wait(&m_mutex, 5000);
    m_waiting.deref();
    qDebug("SleepTime: %d ms", int(timer.elapsed()));
    return woken;
}
