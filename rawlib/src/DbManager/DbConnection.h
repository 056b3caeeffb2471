#pragma once
// The interface through which every catalogue database is used, and the connection the
// catalogue manager makes: one Database behind one recursive mutex.

#include "DbManager/Database.h"

#include <QRecursiveMutex>

#include <atomic>

class DbConnection
{
public:
    virtual ~DbConnection() = default;
    // Takes the connection for the calling thread for the life of a query; nests on one thread.
    // False when it could not be had in time: the caller must not use or release it.
    virtual bool aquire(bool exclusive) = 0;
    virtual void release() = 0;
    virtual Database* database() = 0;
    virtual void idle() = 0;
    virtual bool transaction(bool exclusive) = 0;
    virtual bool commit() = 0;
    virtual bool rollback() = 0;
    virtual bool exec(BSqlQuery& query, const QString& text) = 0;
    virtual bool exec(BSqlQuery& query) = 0;
    virtual void lockExclusive() {}
    virtual void unlockExclusive() {}
    virtual int blockedReaderCount() = 0;
};

class SimpleDbConnection : public DbConnection
{
public:
    // The root connection: no database until open().
    SimpleDbConnection() = default;
    // A catalogue connection; opens the catalogue's database at once.
    explicit SimpleDbConnection(DbIndex index, bool create = false);
    ~SimpleDbConnection() override;

    bool aquire(bool exclusive) override;
    void release() override;
    Database* database() override { return m_database; }
    void idle() override {}
    bool transaction(bool exclusive) override;
    bool commit() override;
    bool rollback() override;
    bool exec(BSqlQuery& query, const QString& text) override;
    bool exec(BSqlQuery& query) override;
    int blockedReaderCount() override { return 0; }

    bool open(const BString& path);
    void close();

    // How long a thread waits for the connection that another one holds. A holder that waits
    // for a task which needs the connection would otherwise wait with it for ever.
    static std::atomic<int> s_acquireTimeoutMs;

private:
    QRecursiveMutex m_mutex;
    Database* m_database = nullptr;
};
