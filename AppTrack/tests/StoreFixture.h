// Store files in a temporary folder, and a quick way to fill one with many events in one
// transaction (one insert per event through the store would sync the file each time).
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/apptrack-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~TempFolder()
    {
        if (!path.empty())
            std::filesystem::remove_all(path);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Appends `count` events of `session` (texts "<session>#<n>") to the file's metrics table,
// creating the tables when missing.
inline void fillEvents(const std::string& dbPath, const std::string& session, int count)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE IF NOT EXISTS metrics (id INTEGER PRIMARY KEY, session_id TEXT NOT NULL, "
                           "eventdata TEXT NOT NULL);"
                           "CREATE TABLE IF NOT EXISTS config (id INTEGER PRIMARY KEY, client_id TEXT NOT NULL);"
                           "BEGIN;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO metrics (session_id, eventdata) VALUES (?,?);", -1, &insert, nullptr);
    for (int i = 0; i < count; ++i) {
        const std::string text = session + "#" + std::to_string(i);
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, session.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, text.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    }
    sqlite3_finalize(insert);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

inline int countRows(const std::string& dbPath, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(dbPath.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}
