#include "DbManager/DbConnection.h"

SimpleDbConnection::SimpleDbConnection(DbIndex index, bool create) : m_database(new Database(index, create)) {}

SimpleDbConnection::~SimpleDbConnection() { delete m_database; }

bool SimpleDbConnection::aquire(bool)
{
    m_mutex.lock();
    return true;
}

void SimpleDbConnection::release() { m_mutex.unlock(); }

bool SimpleDbConnection::transaction(bool exclusive) { return m_database && m_database->transaction(exclusive); }

bool SimpleDbConnection::commit() { return m_database && m_database->commit(); }

bool SimpleDbConnection::rollback() { return m_database && m_database->rollback(); }

bool SimpleDbConnection::exec(BSqlQuery& query, const QString& text) { return m_database && m_database->exec(query, text, true); }

bool SimpleDbConnection::exec(BSqlQuery& query) { return m_database && m_database->exec(query, true); }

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
