#pragma once
// The base of every catalogue table class: the table's name, soft deletion through the
// `remove` column, the schema upgrade slot, and the one way each operation runs a statement.
// Every value goes into a statement as a bound parameter; only table names and fixed texts
// are part of the SQL text.

#include "Utilities/BString.h"
#include "DbManager/Database.h"
#include "DbManager/DbConnection.h"

#include <QVariant>
#include <QVariantList>

struct DbSpec;

class QSqlError;

class AssetDB
{
public:
    explicit AssetDB(const char* name);
    virtual ~AssetDB();
    AssetDB(const AssetDB&) = delete;
    AssetDB& operator=(const AssetDB&) = delete;

    // The row's removed mark set or cleared. Not virtual themselves, so that a dropped answer is
    // seen whatever the table's type (a call through a virtual one goes unchecked by the
    // compiler); the tables whose rows go with others' override markRemoved.
    [[nodiscard]] bool removeID(DbID id) { return markRemoved(id, true); }
    [[nodiscard]] bool unRemoveID(DbID id) { return markRemoved(id, false); }
    virtual bool isRootDbTable() const { return false; }
    [[nodiscard]] virtual bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) = 0;

    const BString& tableName() const { return m_name; }

    // Set once unfinished imports are to be discarded rather than resumed; never cleared.
    static bool s_removeImports;

    // Schema set-up and checks of catalogues and of the root database.
    [[nodiscard]] static bool initializeDb(unsigned long long db, const DbSpec& spec);
    [[nodiscard]] static bool checkSetup(unsigned long long db);
    [[nodiscard]] static bool validateDb(unsigned long long db);
    // The side files of an opened catalogue, each checked before anything is written: false for
    // one that is damaged, with lastOpenRefusal() naming it and saying why.
    [[nodiscard]] static bool checkSideFiles(unsigned long long db);
    // Notes why the main file of an opened catalogue cannot serve it, from the error of its first read.
    static void noteMainFileRefusal(unsigned long long db, const QSqlError& error);
    // Why the last open of a catalogue was refused, in one line; empty when it was not.
    static QString lastOpenRefusal();
    static void noteOpenRefusal(const QString& text);
    // What a failed file operation's errno means to the user ("the disk is full").
    static QString fileErrorText(int error);
    // SQLite's own check of each database file of the catalogue in `folder` (base, meta, thumbs,
    // settings), each file by itself and before the catalogue is opened: `full` runs the whole
    // check (integrity_check), otherwise the one without the index cross-checks (quick_check).
    // Each damaged file with what the check found first and how many findings there were; a
    // file that is missing or empty is left to the opening. A journal that a killed run left is
    // rolled back first, as any opening of the file does. A file another program holds locked
    // past the wait is not damaged: it comes back `busy`, with SQLite's text in `found`.
    struct FileDamage
    {
        QString path;
        QString found;
        int findings = 0;
        bool busy = false;
    };
    static QList<FileDamage> checkFiles(const QString& folder, bool full);
    [[nodiscard]] static bool initializeRootdb(DbConnection& connection);
    [[nodiscard]] static bool validateRootdb();

    // Runs one statement through the query's connection with the values bound in order; a
    // failure is logged as the statement and the database's error text.
    [[nodiscard]] static bool run(BSqlQuery& query, const QString& sql, const QVariantList& values = QVariantList());
    // The same without the failure log.
    [[nodiscard]] static bool runQuiet(BSqlQuery& query, const QString& sql, const QVariantList& values = QVariantList());
    static void logFailure(const BSqlQuery& query);
    // "?,?,…" for a list bound one variable each. A statement takes only so many variables
    // (SQLite's limit), so long lists go in parts of idsPerStatement.
    static QString placeholders(int count);
    static constexpr int idsPerStatement = 500;
    // One statement whose only value is the row id: a write, true when it ran; a read, true when a row answers.
    // A null id is refused without touching the database.
    [[nodiscard]] static bool writeForID(DbID id, const QString& sql);
    [[nodiscard]] static bool rowForID(DbID id, const QString& sql);
    // A row id as the database stores it.
    static QVariant key(quint64 value) { return QVariant(qlonglong(value)); }

protected:
    virtual bool markRemoved(DbID id, bool removed);
    // "upgrade <table> on DB <db> to version <v> was <true|false>".
    void logUpgrade(unsigned int version, unsigned long long db, bool ok) const;
    [[nodiscard]] bool setRemove(DbID id, int value);

    BString m_name;
};

// One transaction level on a query's connection, nested in whatever level the caller holds.
// A level not committed is rolled back when the guard goes, so a failure or an exception
// between the statements of one operation leaves none of them behind.
class TransactionLevel
{
public:
    explicit TransactionLevel(BSqlQuery& query, bool beginNow = false);
    ~TransactionLevel();
    TransactionLevel(const TransactionLevel&) = delete;
    TransactionLevel& operator=(const TransactionLevel&) = delete;

    [[nodiscard]] bool commit();
    // False when the level was no longer open or its work could not be undone.
    [[nodiscard]] bool rollback();

private:
    DbConnection& m_connection;
    bool m_open = true;
};
