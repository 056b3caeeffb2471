#include "Persister.h"

#include "SessionClaims.h"

#include <sqlite3.h>

const char* const Persister::CREATE_TABLES_QUERY =
    "CREATE TABLE IF NOT EXISTS metrics (id INTEGER PRIMARY KEY, session_id TEXT NOT NULL, "
    "eventdata TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS config (id INTEGER PRIMARY KEY, client_id TEXT NOT NULL);";
const char* const Persister::INSERT_STMT = "INSERT INTO metrics (session_id, eventdata) VALUES (?,?);";
const char* const Persister::SELECT_STMT = "SELECT eventdata FROM metrics;";
const char* const Persister::COUNT_STMT = "SELECT COUNT(*) FROM metrics;";
const char* const Persister::DELETE_SESSION_STMT = "DELETE FROM metrics WHERE session_id=(?);";
const char* const Persister::SELECT_OLDEST_SESSIONID_STMT =
    "SELECT session_id FROM metrics ORDER BY ROWID ASC LIMIT 1;";
const char* const Persister::SELECT_CLIENT_ID_STMT = "SELECT client_id FROM config LIMIT 1;";
const char* const Persister::INSERT_CLIENT_ID_STMT = "INSERT OR REPLACE INTO config (id, client_id) VALUES (1,?);";
const char* const Persister::VACUUM_STMT = "VACUUM";

namespace {

void takeError(char* message, std::string& into)
{
    if (message) {
        into = message;
        sqlite3_free(message);
    }
}

std::string columnText(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, column))
                : std::string();
}

int bindText(sqlite3_stmt* stmt, int index, const std::string& text)
{
    return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// A statement prepared for one use, finalised when it goes out of scope.
struct OneShot {
    OneShot(sqlite3* db, const char* sql)
    {
        // One that cannot be prepared stays null, which every use checks.
        if (db)
            (void)sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    }
    ~OneShot() { sqlite3_finalize(stmt); }
    sqlite3_stmt* stmt = nullptr;
};

}  // namespace

Persister::Persister(std::string path)
{
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
        (void)sqlite3_close(m_db);  // the handle of a failed open holds nothing to lose
        m_db = nullptr;
        return;
    }
    // Another program's store may be writing the same file this moment: wait for it a little
    // rather than drop the event.
    (void)sqlite3_busy_timeout(m_db, BUSY_WAIT_MS);  // sets a wait on an open handle: it cannot fail
    // Tables that could not be made leave their error text kept and the statements below
    // unprepared (null), which every use checks: the store then keeps nothing and says so.
    char* message = nullptr;
    (void)sqlite3_exec(m_db, CREATE_TABLES_QUERY, nullptr, nullptr, &message);
    takeError(message, m_errorText);
    (void)sqlite3_prepare_v2(m_db, INSERT_STMT, -1, &m_insert, nullptr);
    (void)sqlite3_prepare_v2(m_db, SELECT_STMT, -1, &m_select, nullptr);
    (void)sqlite3_prepare_v2(m_db, COUNT_STMT, -1, &m_count, nullptr);
    m_cachedCount = count();
}

Persister::~Persister()
{
    sqlite3_finalize(m_insert);
    sqlite3_finalize(m_select);
    sqlite3_finalize(m_count);
    if (m_db) {
        char* message = nullptr;
        // Only shrinks the file: a failure loses no event, and its text is kept.
        (void)sqlite3_exec(m_db, VACUUM_STMT, nullptr, nullptr, &message);
        takeError(message, m_errorText);
        (void)sqlite3_close(m_db);  // its statements finalised above: nothing is pending
    }
}

int Persister::count()
{
    if (!m_count)
        return 0;
    sqlite3_reset(m_count);
    const int n = sqlite3_step(m_count) == SQLITE_ROW ? sqlite3_column_int(m_count, 0) : 0;
    // A statement left on its row keeps the file's read lock, and then no other store on the
    // file can write: every statement is reset after its last step.
    sqlite3_reset(m_count);
    return n;
}

int Persister::storeEvent(std::string eventData, std::string sessionId)
{
    if (!m_insert)
        return SQLITE_MISUSE;
    if (m_cachedCount >= MAX_EVENTS)
        removeOldestSession();
    sqlite3_reset(m_insert);
    bindText(m_insert, 1, sessionId);
    bindText(m_insert, 2, eventData);
    int result = sqlite3_step(m_insert);
    // When two writers meet, SQLite refuses one at once (no wait) so that the other can finish;
    // once reset it no longer stands in the way, and the retry waits for the other's write.
    for (int retry = 0; result == SQLITE_BUSY && retry < BUSY_RETRIES; ++retry) {
        sqlite3_reset(m_insert);
        result = sqlite3_step(m_insert);
    }
    sqlite3_reset(m_insert);
    sqlite3_clear_bindings(m_insert);
    // Counted here as well as after removals, so a long run is trimmed too, not only the next one.
    if (result == SQLITE_DONE)
        ++m_cachedCount;
    return result;
}

std::vector<std::string> Persister::getEvents()
{
    std::vector<std::string> events;
    if (!m_select)
        return events;
    sqlite3_reset(m_select);
    while (sqlite3_step(m_select) == SQLITE_ROW)
        events.push_back(columnText(m_select, 0));
    sqlite3_reset(m_select);
    return events;
}

std::vector<std::pair<std::string, std::string>> Persister::getSessionEvents()
{
    std::vector<std::pair<std::string, std::string>> events;
    OneShot select(m_db, "SELECT session_id, eventdata FROM metrics ORDER BY id;");
    while (select.stmt && sqlite3_step(select.stmt) == SQLITE_ROW)
        events.emplace_back(columnText(select.stmt, 0), columnText(select.stmt, 1));
    return events;
}

std::vector<std::string> Persister::getSessions()
{
    std::vector<std::string> sessions;
    OneShot select(m_db, "SELECT session_id FROM metrics GROUP BY session_id ORDER BY MIN(id);");
    while (select.stmt && sqlite3_step(select.stmt) == SQLITE_ROW)
        sessions.push_back(columnText(select.stmt, 0));
    return sessions;
}

int Persister::countEvents() { return count(); }

bool Persister::removeSession(std::string sessionId)
{
    OneShot del(m_db, DELETE_SESSION_STMT);
    if (!del.stmt)
        return false;
    bindText(del.stmt, 1, sessionId);
    int result = sqlite3_step(del.stmt);
    // As for an insert: refused at once when two writers meet, it waits for the other on the retry.
    for (int retry = 0; result == SQLITE_BUSY && retry < BUSY_RETRIES; ++retry) {
        sqlite3_reset(del.stmt);
        result = sqlite3_step(del.stmt);
    }
    m_cachedCount = count();
    return result == SQLITE_DONE;
}

void Persister::removeOldestSession()
{
    if (m_claims) {
        for (const std::string& session : getSessions()) {
            if (m_claims->holds(session) || !m_claims->claim(session))
                continue;
            m_claims->release(session, removeSession(session));
            return;
        }
        return;
    }
    std::string oldest;
    {
        OneShot select(m_db, SELECT_OLDEST_SESSIONID_STMT);
        if (!select.stmt)
            return;
        if (sqlite3_step(select.stmt) == SQLITE_ROW)
            oldest = columnText(select.stmt, 0);
    }
    removeSession(oldest);
}

bool Persister::setClientId(std::string clientId)
{
    OneShot insert(m_db, INSERT_CLIENT_ID_STMT);
    if (!insert.stmt)
        return false;
    bindText(insert.stmt, 1, clientId);
    int result = sqlite3_step(insert.stmt);
    // As for an event: refused at once when two writers meet, it waits for the other on the retry.
    for (int retry = 0; result == SQLITE_BUSY && retry < BUSY_RETRIES; ++retry) {
        sqlite3_reset(insert.stmt);
        result = sqlite3_step(insert.stmt);
    }
    return result == SQLITE_DONE;
}

std::string Persister::getClientId()
{
    std::string id;
    OneShot select(m_db, SELECT_CLIENT_ID_STMT);
    if (!select.stmt)
        return id;
    while (sqlite3_step(select.stmt) == SQLITE_ROW)
        id = columnText(select.stmt, 0);
    return id;
}
