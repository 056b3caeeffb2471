#pragma once
// The statement layer under every catalogue table: one SQLite database file (with its attached
// files) reached through Qt SQL, nested transaction levels over one exclusive SQL transaction,
// the statement object that holds its connection for life, and the busy counter.

#include "Utilities/BString.h"
#include "Catalogue/DbID.h"

#include <QAtomicInt>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>

class DbConnection;
class QSqlError;

// One SQLite database through the driver "QSQLITE". A catalogue handle opens "base" in the
// catalogue folder and attaches "meta", "thumbs" and "settings"; a plain handle opens the given
// file, or a scratch database in memory for ":memory:".
class Database
{
public:
    // Catalogue handle of an index whose specification is stored. A missing "base" is created
    // only when `create` is set; otherwise the handle stays invalid.
    explicit Database(DbIndex index, bool create = false);
    // Plain handle: the root database file, or ":memory:".
    explicit Database(const BString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    [[nodiscard]] bool transaction(bool exclusive);
    [[nodiscard]] bool commit();
    // Ends one level and undoes the SQL transaction at once. True when nothing of it is left to
    // reach the file: the ROLLBACK ran, or no SQL transaction was open (an inner level's rollback
    // ended it, or the level only read). False with no level open, or when SQLite refused the
    // ROLLBACK (the transaction may still be open). With no level open it changes nothing.
    [[nodiscard]] bool rollback();
    [[nodiscard]] bool exec(QSqlQuery& query, const QString& text, bool exclusive);
    [[nodiscard]] bool exec(QSqlQuery& query, bool exclusive);

    QSqlDatabase& handle() { return m_db; }
    bool isOpen() const { return m_db.isOpen(); }
    int depth() const { return m_depth; }
    bool inExclusive() const { return m_exclusive; }
    // A write of the open transaction failed for want of room or through an I/O error: its
    // remaining statements are refused and its outermost commit rolls it back and answers false.
    bool writeFailed() const { return m_writeFailed; }
    // A statement of this handle met a damaged file (see damage()).
    bool isDamaged() const { return m_damaged; }
    // Records every SQL text sent (BEGIN, COMMIT, ROLLBACK and statements) while set.
    void setTrace(QStringList* trace) { m_trace = trace; }

    static const char* const kBegin;

    // SQLite's primary result code of the last catalogue write of this process that failed for
    // want of room or through an I/O error (13 a full disk), 0 when none has; and what it means to
    // the user ("the disk is full").
    static int lastWriteFailure();
    // How many such failures (and damage met) this process has noted so far.
    static quint64 writeFailures();
    static QString lastWriteFailureText();
    // The first damaged catalogue file a statement of this process met (SQLite found its pages
    // malformed, or no database where one was), as "its file '<path>' is damaged: <what SQLite
    // found>"; empty when none was met. From then on the handle that met it runs no statement
    // and commits nothing: its open transaction is rolled back, and lastWriteFailureText() says
    // this text.
    static QString damage();
    // Tests: after `commits` more outermost commits, each one fails as on a full disk (rolled
    // back, false) until this is called with -1.
    static void failCommitsAfter(int commits);
    // Tests: after `writes` more row writes (INSERT, UPDATE, DELETE, REPLACE) inside a
    // transaction of this handle, the next one is refused as a trigger refuses it (not run,
    // false), once; -1 turns it off. writeRefused() says whether one was refused since.
    void refuseWriteAfter(int writes);
    bool writeRefused() const { return m_writeRefused; }

private:
    void create();
    void setupFile(const QString& schema);
    [[nodiscard]] bool runRaw(const QString& text, QSqlError* error = nullptr);
    bool rollbackSql();
    [[nodiscard]] bool begin();
    void endExclusive();
    void record(const QString& text);
    bool refuseInFailedLevel(const QString& text);
    bool refuseForTest(const QString& text);
    bool noteResult(const QSqlQuery& query, bool ok);
    // True (the handle refuses from now on) when the error says a file is damaged.
    bool noteDamage(const QSqlError& error);
    QString damagedFile(const QSqlError& error);

    QSqlDatabase m_db;
    QString m_name;
    int m_depth = 0;
    bool m_exclusive = false;
    bool m_rolledBack = false;
    bool m_writeFailed = false;
    bool m_damaged = false;
    QStringList* m_trace = nullptr;
    std::atomic<int> m_writesBeforeRefusal{-1};
    bool m_writeRefused = false;
};

// A statement bound to one catalogue connection, which it holds acquired for its whole life.
class BSqlQuery : public QSqlQuery
{
public:
    BSqlQuery(DbIndex index, bool exclusive);
    BSqlQuery(DbConnection& connection, bool exclusive);
    ~BSqlQuery();
    BSqlQuery(const BSqlQuery&) = delete;
    BSqlQuery& operator=(const BSqlQuery&) = delete;

    DbConnection& connection() const { return *m_connection; }

    // The statement's own run, with an answer that no caller may drop.
    [[nodiscard]] bool exec(const QString& text) { return QSqlQuery::exec(text); }
    [[nodiscard]] bool exec() { return QSqlQuery::exec(); }

    // The last statement failed because the catalogue was held elsewhere: another connection
    // past the busy wait, or this connection past the wait for its holder. Such a failure says
    // nothing about the rows, so it is no answer to keep: the question is to be asked again.
    // Any other failure (a damaged file, a statement the catalogue cannot run) is its answer.
    bool heldElsewhere() const;

private:
    void bind(bool exclusive);
    DbConnection* m_connection;
};

// Opens one transaction level on a catalogue's connection and ends it. Destroyed while its
// level is open, it rolls the level back.
class BSqlTransaction
{
public:
    BSqlTransaction(DbIndex index, bool exclusive);
    virtual ~BSqlTransaction();
    BSqlTransaction(const BSqlTransaction&) = delete;
    BSqlTransaction& operator=(const BSqlTransaction&) = delete;

    void transaction();
    [[nodiscard]] bool commit();
    [[nodiscard]] bool rollback();

private:
    BSqlQuery* m_query = nullptr;
    DbIndex m_index;
    bool m_exclusive;
};

// How many statements run and how many threads wait for them (the one instance is
// DbManager::s_busy).
class BSqlQueryBusyHandler
{
public:
    void active();
    void inactive();
    void wakeAll();
    // False when it slept out its whole limit without being woken.
    bool tryBlock();
    int activeCount() const { return m_active.loadAcquire(); }
    int waitingCount() const { return m_waiting.loadAcquire(); }

private:
    QMutex m_mutex;
    QWaitCondition m_condition;
    QAtomicInt m_active{0};
    QAtomicInt m_waiting{0};
};

// The five failures of the statement layer: a disk error for the user interface, then BError 1044.
[[noreturn]] void statementLayerFailure(int line);
