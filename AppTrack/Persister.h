// The local store of usage events: one SQLite file with the events (session id and JSON text,
// in insertion order) and the installation's client id. Failures are never reported: a store
// that cannot open keeps nothing, reads return empty results.
#pragma once

#include <string>
#include <utility>
#include <vector>

class SessionClaims;
struct sqlite3;
struct sqlite3_stmt;

class Persister {
public:
    // Trimming starts once the store holds this many events: the oldest session goes first.
    static constexpr int MAX_EVENTS = 1000;
    // How long a statement waits for another connection's lock on the file before it fails.
    static constexpr int BUSY_WAIT_MS = 2000;
    static constexpr int BUSY_RETRIES = 2;

    static const char* const CREATE_TABLES_QUERY;
    static const char* const INSERT_STMT;
    static const char* const SELECT_STMT;
    static const char* const COUNT_STMT;
    static const char* const DELETE_SESSION_STMT;
    static const char* const SELECT_OLDEST_SESSIONID_STMT;
    static const char* const SELECT_CLIENT_ID_STMT;
    static const char* const INSERT_CLIENT_ID_STMT;
    static const char* const VACUUM_STMT;

    explicit Persister(std::string path);
    ~Persister();
    Persister(const Persister&) = delete;
    Persister& operator=(const Persister&) = delete;

    // The SQLite result of the insert (SQLITE_DONE when stored).
    int storeEvent(std::string eventData, std::string sessionId);
    std::vector<std::string> getEvents();
    // The session of each stored event beside its text, in the store's order.
    std::vector<std::pair<std::string, std::string>> getSessionEvents();
    // The sessions that have events, each once, by their first event.
    std::vector<std::string> getSessions();
    int countEvents();
    // False when the events could not be deleted (the file busy past the wait, not writable).
    bool removeSession(std::string sessionId);
    // The oldest session the trim may delete: with claims set, only one whose claim it can take,
    // never one that a running program holds (its own included).
    void removeOldestSession();
    void setClaims(SessionClaims* claims) { m_claims = claims; }
    // False when the id could not be stored (the file busy past the wait, not writable).
    [[nodiscard]] bool setClientId(std::string clientId);
    std::string getClientId();

private:
    int count();

    sqlite3* m_db = nullptr;
    std::string m_errorText;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_select = nullptr;
    sqlite3_stmt* m_count = nullptr;
    int m_cachedCount = 0;
    SessionClaims* m_claims = nullptr;
};
