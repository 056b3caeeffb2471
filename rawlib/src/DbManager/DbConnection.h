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
    // The fallible calls are not virtual themselves, so that a dropped answer is seen whatever
    // the connection's type (a call through a virtual one goes unchecked by the compiler); each
    // connection does their work in the do* operations below.

    // Takes the connection for the calling thread for the life of a query; nests on one thread.
    // False when it could not be had in time: the caller must not use or release it.
    [[nodiscard]] bool aquire(bool exclusive) { return doAquire(exclusive); }
    virtual void release() = 0;
    virtual Database* database() = 0;
    virtual void idle() = 0;
    [[nodiscard]] bool transaction(bool exclusive) { return doTransaction(exclusive); }
    [[nodiscard]] bool commit() { return doCommit(); }
    // False when the level's work may not be undone: no level was open, or the ROLLBACK failed.
    [[nodiscard]] bool rollback() { return doRollback(); }
    [[nodiscard]] bool exec(BSqlQuery& query, const QString& text) { return doExec(query, text); }
    [[nodiscard]] bool exec(BSqlQuery& query) { return doExec(query); }
    virtual void lockExclusive() {}
    virtual void unlockExclusive() {}
    virtual int blockedReaderCount() = 0;

protected:
    virtual bool doAquire(bool exclusive) = 0;
    virtual bool doTransaction(bool exclusive) = 0;
    virtual bool doCommit() = 0;
    virtual bool doRollback() = 0;
    virtual bool doExec(BSqlQuery& query, const QString& text) = 0;
    virtual bool doExec(BSqlQuery& query) = 0;
};

class SimpleDbConnection : public DbConnection
{
public:
    // The root connection: no database until open().
    SimpleDbConnection() = default;
    // A catalogue connection; opens the catalogue's database at once.
    explicit SimpleDbConnection(DbIndex index, bool create = false);
    ~SimpleDbConnection() override;

    void release() override;
    Database* database() override { return m_database; }
    void idle() override {}
    int blockedReaderCount() override { return 0; }

    bool open(const BString& path);
    void close();

    // How long a thread waits for the connection that another one holds. A holder that waits
    // for a task which needs the connection would otherwise wait with it for ever.
    static std::atomic<int> s_acquireTimeoutMs;

protected:
    bool doAquire(bool exclusive) override;
    bool doTransaction(bool exclusive) override;
    bool doCommit() override;
    bool doRollback() override;
    bool doExec(BSqlQuery& query, const QString& text) override;
    bool doExec(BSqlQuery& query) override;

private:
    QRecursiveMutex m_mutex;
    Database* m_database = nullptr;
};
