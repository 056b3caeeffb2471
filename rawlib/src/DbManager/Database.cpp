#include "DbManager/Database.h"

#include "Asset/AssetHub.h"
#include "Utilities/BError.h"
#include "DbManager/DbConnection.h"
#include "DbManager/DbManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPair>
#include <QSqlError>

#include <atomic>

const char* const Database::kBegin = "BEGIN EXCLUSIVE TRANSACTION";

namespace {
// The attached files of a catalogue, under their schema names.
const struct {
    const char* file;
    const char* schema;
} kAttached[] = {{"meta", "metaDb"}, {"thumbs", "thumbDb"}, {"settings", "settingsDb"}};

QString connectionName(const void* handle) { return QString::number(quintptr(handle)); }

constexpr int kSqliteIoError = 10, kSqliteCorrupt = 11, kSqliteFull = 13, kSqliteCantOpen = 14, kSqliteNotADb = 26;

std::atomic<int> s_lastWriteFailure{0};
std::atomic<quint64> s_writeFailures{0};
QMutex s_damageLock;
QString s_damage;

// SQLite's primary result code of a failed statement, 0 when it gives none.
int primaryCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok ? code : 0;
}

bool isDamage(const QSqlError& error)
{
    const int code = primaryCode(error);
    return code == kSqliteCorrupt || code == kSqliteNotADb;
}
std::atomic<int> s_commitsBeforeFailure{-1};

// The tests' full disk: true when this outermost commit is to fail.
bool commitFailsNow()
{
    int left = s_commitsBeforeFailure.load();
    while (left > 0 && !s_commitsBeforeFailure.compare_exchange_weak(left, left - 1)) {
    }
    if (left != 0)
        return false;
    s_lastWriteFailure.store(kSqliteFull);
    ++s_writeFailures;
    return true;
}

// SQLite's primary result codes for a disk that is full, fails, or cannot take a file; noted as
// the last write failure.
bool isDiskError(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    const bool disk = ok && (code == kSqliteFull || code == kSqliteIoError || code == kSqliteCantOpen);
    if (disk) {
        s_lastWriteFailure.store(code);
        ++s_writeFailures;
    }
    return disk;
}
} // namespace

int Database::lastWriteFailure() { return s_lastWriteFailure.load(); }
quint64 Database::writeFailures() { return s_writeFailures.load(); }

void Database::failCommitsAfter(int commits) { s_commitsBeforeFailure.store(commits); }

QString Database::lastWriteFailureText()
{
    switch (lastWriteFailure()) {
    case kSqliteFull:
        return QCoreApplication::translate("Database", "the disk is full");
    case kSqliteCantOpen:
        return QCoreApplication::translate("Database", "a file of the catalogue could not be made on its disk");
    case kSqliteIoError:
        return QCoreApplication::translate("Database", "the disk could not be written (an input/output error, or a "
                                                       "file larger than this process may write)");
    case kSqliteCorrupt:
    case kSqliteNotADb:
        return damage();
    default:
        return QCoreApplication::translate("Database", "a write of it failed");
    }
}

QString Database::damage()
{
    QMutexLocker lock(&s_damageLock);
    return s_damage;
}

// Which file of the handle holds the damage: the first whose own check finds something, with
// what it found; the error's text alone when none does.
QString Database::damagedFile(const QSqlError& error)
{
    QList<QPair<QString, QString>> files;
    {
        QSqlQuery list(m_db);
        if (list.exec(QStringLiteral("PRAGMA database_list")))
            while (list.next())
                files << qMakePair(list.value(1).toString(), list.value(2).toString());
    }
    for (const auto& f : qAsConst(files)) {
        if (f.second.isEmpty())
            continue;
        QSqlQuery check(m_db);
        QString found;
        if (!check.exec(QStringLiteral("PRAGMA \"%1\".quick_check(1)").arg(f.first))) {
            found = check.lastError().databaseText();
        } else if (check.next() && check.value(0).toString() != QLatin1String("ok")) {
            // "*** in database <schema> ***" and the finding, a line each.
            for (const QString& line : check.value(0).toString().split(QLatin1Char('\n')))
                if (!line.startsWith(QLatin1String("*** in database")) && !line.trimmed().isEmpty()) {
                    found = line.simplified();
                    break;
                }
        }
        if (found.isEmpty() && check.lastError().type() != QSqlError::NoError)
            found = check.lastError().databaseText();
        if (!found.isEmpty())
            return QCoreApplication::translate("Database", "its file '%1' is damaged: %2").arg(f.second, found);
    }
    const QString folder = files.isEmpty() ? QString() : QFileInfo(files.first().second).path();
    return QCoreApplication::translate("Database", "a file of the catalogue in '%1' is damaged: %2")
        .arg(folder, error.databaseText());
}

bool Database::noteDamage(const QSqlError& error)
{
    if (m_damaged || !isDamage(error))
        return m_damaged;
    m_damaged = true;
    const QString text = damagedFile(error);
    {
        QMutexLocker lock(&s_damageLock);
        if (s_damage.isEmpty())
            s_damage = text;
    }
    s_lastWriteFailure.store(primaryCode(error));
    ++s_writeFailures;
    qWarning().noquote() << "The catalogue is damaged; nothing more is run on it:" << text;
    return true;
}

void statementLayerFailure(int line)
{
    AssetHub::instance()->diskError();
    throw BError(QStringLiteral("No connection in BSqlQuery constructor"), IBError::NoDbConnection,
                 QStringLiteral("src/DbManager"), line);
}

// ---------------------------------------------------------------- Database

void Database::create()
{
    m_name = connectionName(this);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
}

Database::Database(DbIndex index, bool createFiles)
{
    create();
    const DbManager* manager = DbManager::instance();
    const DbSpec spec = manager ? manager->spec(index) : DbSpec::Invalid;
    const QString folder = spec.url;
    const QString base = folder + QStringLiteral("/base");
    qDebug().noquote() << "Opening DB" << folder;
    if (folder.isEmpty() || (!createFiles && !QFile::exists(base))) {
        qDebug().noquote() << "No catalogue database in" << folder;
        m_db = QSqlDatabase();
        return;
    }
    if (createFiles)
        // A folder that cannot be made fails the write into it, which says so.
        (void)QDir().mkpath(folder);
    m_db.setDatabaseName(base);
    if (!m_db.open()) {
        qDebug().noquote() << m_db.lastError().text();
        m_db = QSqlDatabase();
        return;
    }
    DbManager::s_busy.active();
    // The encoding of a file made before stays its own; runRaw logs a refusal.
    (void)runRaw(QStringLiteral("PRAGMA encoding = \"UTF-16le\";"));
    setupFile(QStringLiteral("main"));
    for (const auto& a : kAttached) {
        QSqlQuery attach(m_db);
        attach.prepare(QStringLiteral("attach database ? as '%1';").arg(QLatin1String(a.schema)));
        attach.addBindValue(folder + QLatin1Char('/') + QLatin1String(a.file));
        if (!attach.exec())
            qDebug().noquote() << attach.lastError().text();
        else
            setupFile(QLatin1String(a.schema));
    }
    DbManager::s_busy.inactive();
}

Database::Database(const BString& path)
{
    create();
    const QString name = path;
    const bool scratch = name == QLatin1String(":memory:");
    m_db.setDatabaseName(name);
    if (!m_db.open()) {
        qDebug().noquote() << m_db.lastError().text();
        m_db = QSqlDatabase();
        return;
    }
    if (scratch)
        (void)runRaw(QStringLiteral("PRAGMA encoding = \"UTF-16le\";")); // as above
    else
        setupFile(QStringLiteral("main"));
}

Database::~Database()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

// A rollback journal keeps commits across the attached files atomic (a write-ahead log does
// not), and every commit reaches the disk before it returns.
void Database::setupFile(const QString& schema)
{
    // A file that refuses them (a damaged one, noted by runRaw) is refused by its first statement.
    (void)runRaw(QStringLiteral("PRAGMA %1.journal_mode = DELETE;").arg(schema));
    (void)runRaw(QStringLiteral("PRAGMA %1.synchronous = FULL;").arg(schema));
}

// Ends the SQL transaction: false when SQLite refused the ROLLBACK with a transaction open (one
// that had none, an inner level's rollback or SQLite itself having ended it, has nothing to undo).
// runRaw logs the refusal; inside commit the caller's answer is a failure already.
bool Database::rollbackSql()
{
    QSqlError error;
    if (runRaw(QStringLiteral("ROLLBACK"), &error))
        return true;
    return error.databaseText().contains(QLatin1String("no transaction is active"));
}

bool Database::runRaw(const QString& text, QSqlError* error)
{
    record(text);
    QSqlQuery q(m_db);
    const bool ok = q.exec(text);
    if (!ok) {
        qDebug().noquote() << text << q.lastError().text();
        noteDamage(q.lastError());
        if (error)
            *error = q.lastError();
    }
    return ok;
}

void Database::record(const QString& text)
{
    if (m_trace)
        m_trace->append(text);
}

bool Database::begin()
{
    if (m_damaged) {
        qDebug() << "Not begun: the catalogue is damaged";
        return false;
    }
    // A level of this transaction was rolled back: its unit of work has failed, and its further
    // statements are refused, so there is nothing to begin.
    if (m_rolledBack)
        return true;
    m_exclusive = true;
    DbManager::s_busy.active();
    QSqlError error;
    const bool ok = runRaw(QLatin1String(kBegin), &error);
    if (!ok)
        isDiskError(error);
    return ok;
}

void Database::endExclusive()
{
    if (m_exclusive)
        DbManager::s_busy.inactive();
    m_exclusive = false;
    m_rolledBack = false;
    m_writeFailed = false;
}

// After a failed write the transaction is lost: a further statement could land on its own (SQLite
// may have ended the transaction) and leave half of a unit of work behind.
bool Database::refuseInFailedLevel(const QString& text)
{
    if (m_damaged) {
        qDebug().noquote() << "Not run on a damaged catalogue:" << text;
        return true;
    }
    if (m_depth <= 0)
        return false;
    if (m_writeFailed) {
        qDebug().noquote() << "Not run after a failed write of this transaction:" << text;
        return true;
    }
    // An inner level's rollback ended the SQL transaction: what the outer levels still ran would
    // go to the file on its own, while their commit answers that the unit of work failed.
    if (m_rolledBack) {
        qDebug().noquote() << "Not run after an inner level of this transaction was rolled back:" << text;
        return true;
    }
    return false;
}

void Database::refuseWriteAfter(int writes)
{
    m_writeRefused = false;
    m_writesBeforeRefusal.store(writes);
}

bool Database::refuseForTest(const QString& text)
{
    if (m_depth <= 0 || m_writesBeforeRefusal.load() < 0)
        return false;
    const QString verb = text.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    if (verb != QLatin1String("INSERT") && verb != QLatin1String("UPDATE") && verb != QLatin1String("DELETE") &&
        verb != QLatin1String("REPLACE"))
        return false;
    if (m_writesBeforeRefusal.fetch_sub(1) != 0)
        return false;
    m_writeRefused = true;
    qDebug().noquote() << "Refused for the test:" << text;
    return true;
}

bool Database::noteResult(const QSqlQuery& query, bool ok)
{
    // What a damaged file gave is never kept: the transaction it was part of goes.
    if (!ok && noteDamage(query.lastError())) {
        if (m_depth > 0)
            m_writeFailed = true;
        return false;
    }
    if (!ok && m_depth > 0 && !m_writeFailed && isDiskError(query.lastError())) {
        m_writeFailed = true;
        qWarning().noquote() << "A catalogue write failed, its transaction will be rolled back:"
                             << query.lastError().text();
    }
    return ok;
}

bool Database::transaction(bool exclusive)
{
    const int before = m_depth++;
    if (before >= 0 && exclusive && !m_exclusive && !begin())
        statementLayerFailure(__LINE__);
    return true;
}

bool Database::commit()
{
    // Whatever a level on a damaged catalogue did goes: its statements were refused or met the
    // damage, and a commit would keep a part of its work.
    if (m_damaged) {
        if (m_depth <= 1 && m_exclusive)
            (void)rollbackSql(); // the commit answers false
        if (--m_depth <= 0) {
            m_depth = 0;
            endExclusive();
        }
        return false;
    }
    if (m_writeFailed && m_depth <= 1) {
        (void)rollbackSql(); // the commit answers false
        qWarning("The catalogue transaction was rolled back: a write of it failed");
        --m_depth;
        endExclusive();
        return false;
    }
    if (m_writeFailed) {
        --m_depth;
        return false;
    }
    if (m_rolledBack) {
        (void)rollbackSql(); // the commit answers false
        if (--m_depth == 0)
            endExclusive();
        return false;
    }
    if (m_depth == 1 && m_exclusive && commitFailsNow()) {
        (void)rollbackSql(); // the commit answers false
        --m_depth;
        endExclusive();
        return false;
    }
    if (--m_depth == 0 && m_exclusive) {
        QSqlError error;
        if (!runRaw(QStringLiteral("COMMIT"), &error)) {
            isDiskError(error);
            // SQLite ends a transaction by itself after some failures (a full disk); the level
            // then counts as rolled back rather than as a failed commit.
            if (error.databaseText().contains(QLatin1String("no transaction is active"))) {
                endExclusive();
                return false;
            }
            // A commit that cannot reach the disk keeps the transaction open: end it, so that the
            // files hold what they held before and the connection takes work again.
            (void)rollbackSql(); // the commit answers false
            qWarning().noquote() << "The catalogue transaction was rolled back:" << error.text();
            endExclusive();
            statementLayerFailure(__LINE__);
        }
        endExclusive();
    }
    return true;
}

bool Database::rollback()
{
    // A rollback with no level open (a commit already ended it) ends nothing: moving the depth
    // below 0 would leave every later transaction of the handle without its BEGIN and COMMIT.
    if (m_depth <= 0) {
        qDebug("A catalogue rollback with no transaction level open was ignored");
        return false;
    }
    const bool undone = rollbackSql();
    if (!undone)
        qWarning("A catalogue transaction could not be rolled back");
    m_rolledBack = true;
    if (--m_depth == 0)
        endExclusive();
    return undone;
}

bool Database::exec(QSqlQuery& query, const QString& text, bool exclusive)
{
    if (exclusive && m_depth > 0 && !m_exclusive && !begin())
        statementLayerFailure(__LINE__);
    if (refuseInFailedLevel(text) || refuseForTest(text))
        return false;
    record(text);
    if (m_exclusive)
        return noteResult(query, query.exec(text));
    DbManager::s_busy.active();
    const bool ok = query.exec(text);
    DbManager::s_busy.inactive();
    return noteResult(query, ok);
}

bool Database::exec(QSqlQuery& query, bool exclusive)
{
    if (exclusive && m_depth > 0 && !m_exclusive && !begin())
        statementLayerFailure(__LINE__);
    if (refuseInFailedLevel(query.lastQuery()) || refuseForTest(query.lastQuery()))
        return false;
    record(query.lastQuery());
    if (m_exclusive)
        return noteResult(query, query.exec());
    DbManager::s_busy.active();
    const bool ok = query.exec();
    DbManager::s_busy.inactive();
    return noteResult(query, ok);
}
