#include "DbManager/DbConnection.h"

#include <QtGlobal>

std::atomic<int> SimpleDbConnection::s_acquireTimeoutMs{60000};

SimpleDbConnection::SimpleDbConnection(DbIndex index, bool create) : m_database(new Database(index, create)) {}

SimpleDbConnection::~SimpleDbConnection() { delete m_database; }

bool SimpleDbConnection::doAquire(bool)
{
    const int limit = s_acquireTimeoutMs.load();
    if (m_mutex.tryLock(limit))
        return true;
    qCritical("The catalogue's connection was not free after %d ms: another thread holds it, perhaps while it "
              "waits for this task; the statement fails",
              limit);
    return false;
}

void SimpleDbConnection::release() { m_mutex.unlock(); }

bool SimpleDbConnection::doTransaction(bool exclusive) { return m_database && m_database->transaction(exclusive); }

bool SimpleDbConnection::doCommit() { return m_database && m_database->commit(); }

bool SimpleDbConnection::doRollback() { return m_database && m_database->rollback(); }

bool SimpleDbConnection::doExec(BSqlQuery& query, const QString& text) { return m_database && m_database->exec(query, text, true); }

bool SimpleDbConnection::doExec(BSqlQuery& query) { return m_database && m_database->exec(query, true); }

bool SimpleDbConnection::open(const BString& path)
{
    delete m_database;
    m_database = new Database(path);
    return true;
}

void SimpleDbConnection::close()
{
    delete m_database;
    m_database = nullptr;
}
