// The event store: order, sessions, trimming at the limit, the client id row, a store that
// cannot open.
#include "Persister.h"
#include "StoreFixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool hasSession(Persister& store, const std::string& session)
{
    const auto events = store.getEvents();
    return std::any_of(events.begin(), events.end(),
                       [&](const std::string& e) { return e.rfind(session + "#", 0) == 0; });
}


// Runs each of `programs` in a process of its own on the store `db`, all starting at once (when
// the parent closes its end of a pipe), and answers how many ended with a failure. Each program
// answers how many of its steps failed.
int failedTogether(const std::string& db, const std::vector<std::function<int(Persister&)>>& programs)
{
    int go[2];
    if (pipe(go) != 0)
        return int(programs.size());
    std::vector<pid_t> children;
    for (const auto& program : programs) {
        const pid_t pid = fork();
        if (pid < 0)
            break;
        if (pid == 0) {
            close(go[1]);
            Persister store(db);
            char byte;
            if (read(go[0], &byte, 1) != 0)
                _exit(3);
            _exit(program(store) == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    int failed = int(programs.size() - children.size());
    for (pid_t pid : children) {
        int status = 0;
        failed += waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed;
}
}  // namespace

TEST(Persister, EventsComeBackInStoredOrderAfterReopening)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    {
        Persister store(db);
        EXPECT_TRUE(store.getEvents().empty());
        EXPECT_EQ(store.storeEvent("{\"n\":1}", "s1"), SQLITE_DONE);
        store.storeEvent("{\"n\":2}", "s2");
        store.storeEvent("it's \"quoted\"; DROP TABLE metrics;--", "s1");
    }
    Persister store(db);
    const std::vector<std::string> expected{"{\"n\":1}", "{\"n\":2}", "it's \"quoted\"; DROP TABLE metrics;--"};
    EXPECT_EQ(store.getEvents(), expected);
    EXPECT_EQ(store.countEvents(), 3);
}

TEST(Persister, RemovingSessions)
{
    TempFolder dir;
    Persister store(dir.file("metrics.db"));
    store.removeOldestSession();  // empty table: nothing happens
    EXPECT_EQ(store.countEvents(), 0);
    store.storeEvent("a#0", "a");
    store.storeEvent("b#0", "b");
    store.storeEvent("a#1", "a");
    store.removeSession("unknown");
    EXPECT_EQ(store.countEvents(), 3);
    store.removeOldestSession();  // "a" owns the oldest row: both of its events go
    EXPECT_EQ(store.getEvents(), std::vector<std::string>{"b#0"});
    store.removeSession("b");
    EXPECT_TRUE(store.getEvents().empty());
}

TEST(Persister, AFullFileLosesItsOldestSessionBeforeTheNextInsert)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    fillEvents(db, "old", 400);
    fillEvents(db, "newer", 600);
    Persister store(db);
    store.storeEvent("now#0", "now");
    EXPECT_EQ(store.countEvents(), 601);
    EXPECT_FALSE(hasSession(store, "old"));
    EXPECT_TRUE(hasSession(store, "newer"));
}

// After a trim the store counts again: the next events do not take the next session with them.
TEST(Persister, OneTrimIsRecountedAndTheNextSessionsStay)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    fillEvents(db, "old", 400);
    fillEvents(db, "newer", 600);
    Persister store(db);
    for (int i = 0; i < 3; ++i)
        store.storeEvent("now#" + std::to_string(i), "now");
    EXPECT_EQ(store.countEvents(), 603);
    EXPECT_FALSE(hasSession(store, "old"));
    EXPECT_TRUE(hasSession(store, "newer"));
}

TEST(Persister, EventsOfTheRunningStoreCountTowardsTheLimit)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    fillEvents(db, "old", 10);
    fillEvents(db, "newer", 989);
    Persister store(db);
    store.storeEvent("now#0", "now");  // 1000 stored: nothing trimmed yet
    EXPECT_EQ(store.countEvents(), 1000);
    EXPECT_TRUE(hasSession(store, "old"));
    store.storeEvent("now#1", "now");  // the limit was reached by this run's own insert
    EXPECT_EQ(store.countEvents(), 991);
    EXPECT_FALSE(hasSession(store, "old"));
}

TEST(Persister, ASessionAloneAboveTheLimitTrimsItself)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    fillEvents(db, "big", 1000);
    Persister store(db);
    store.storeEvent("big#last", "big");
    EXPECT_EQ(store.getEvents(), std::vector<std::string>{"big#last"});
}

TEST(Persister, ClientIdIsOneRow)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    {
        Persister store(db);
        EXPECT_EQ(store.getClientId(), "");
        EXPECT_TRUE(store.setClientId("first"));
        EXPECT_TRUE(store.setClientId("second"));
        EXPECT_EQ(store.getClientId(), "second");
    }
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM config;"), 1);
    EXPECT_EQ(Persister(db).getClientId(), "second");
}

// A client id the file does not take (another writer holds it past the wait) is answered as not
// stored; once the file is free the same write stores it.
TEST(Persister, AClientIdTheFileDoesNotTakeIsNotStored)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    Persister store(db);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store.setClientId("held")) << "the other writer holds the file";
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(store.getClientId(), "");
    EXPECT_TRUE(store.setClientId("free"));
    EXPECT_EQ(store.getClientId(), "free");
}

TEST(Persister, AStoreThatCannotOpenKeepsNothing)
{
    TempFolder dir;
    for (const std::string& path : {dir.file("missing/folder/metrics.db"), dir.path /* a folder */}) {
        Persister store(path);
        EXPECT_NE(store.storeEvent("{}", "s"), SQLITE_DONE) << path;
        EXPECT_FALSE(store.setClientId("id")) << "nothing was stored";
        store.removeOldestSession();
        EXPECT_TRUE(store.getEvents().empty());
        EXPECT_EQ(store.countEvents(), 0);
        EXPECT_EQ(store.getClientId(), "");
    }
}

// Two stores open on one file (the export session's tracker and a window's): each keeps every
// event it stores, whatever the other has read, counted or removed in between.
TEST(Persister, TwoStoresOnOneFileEachKeepAllTheirEvents)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    Persister first(db);
    Persister second(db);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(first.storeEvent("a#" + std::to_string(i), "a"), SQLITE_DONE) << i;
        EXPECT_EQ(second.storeEvent("b#" + std::to_string(i), "b"), SQLITE_DONE) << i;
        EXPECT_EQ(first.countEvents(), 2 * i + 2);
        EXPECT_EQ(second.getEvents().size(), static_cast<size_t>(2 * i + 2));
    }
    first.removeSession("gone");
    second.removeOldestSession();  // "a" owns the oldest row
    EXPECT_EQ(first.storeEvent("a#late", "a"), SQLITE_DONE);
    EXPECT_EQ(second.storeEvent("b#late", "b"), SQLITE_DONE);
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM metrics WHERE session_id='b';"), 6);
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM metrics WHERE session_id='a';"), 1);
}

// Two programs storing at the same time: one waits for the other's write instead of losing
// its event.
TEST(Persister, TwoProgramsStoringAtOnceKeepEveryEvent)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    { Persister made(db); }
    constexpr int perProgram = 300;
    const auto storing = [](const char* session) {
        return [session](Persister& store) {
            int lost = 0;
            for (int i = 0; i < perProgram; ++i)
                if (store.storeEvent(std::string(session) + "#" + std::to_string(i), session) != SQLITE_DONE)
                    ++lost;
            return lost;
        };
    };
    EXPECT_EQ(failedTogether(db, {storing("p"), storing("q")}), 0) << "a program lost events";
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM metrics WHERE session_id='p';"), perProgram);
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM metrics WHERE session_id='q';"), perProgram);
}

// An insert the file refuses stores nothing and counts for nothing: the events stored since stay
// below the limit, and no session is trimmed early.
TEST(Persister, ARefusedInsertIsNotCountedAmongTheStoredEvents)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    fillEvents(db, "old", 500);
    fillEvents(db, "newer", 497);
    {
        sqlite3* file = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &file), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(file,
                               "CREATE TRIGGER refuse BEFORE INSERT ON metrics WHEN NEW.eventdata = 'refused' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(file);
    }
    Persister store(db);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(store.storeEvent("refused", "now"), SQLITE_DONE);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store.storeEvent("now#" + std::to_string(i), "now"), SQLITE_DONE);
    EXPECT_EQ(store.countEvents(), 1000);
    EXPECT_TRUE(hasSession(store, "old"));
    EXPECT_EQ(store.storeEvent("now#3", "now"), SQLITE_DONE);  // the limit reached by stored events
    EXPECT_FALSE(hasSession(store, "old"));
}

// A removal that meets another program's write waits for it as an insert does: one program stores
// while the other stores and removes its own sessions in turn, and every removal is done.
TEST(Persister, AProgramRemovingSessionsWhileAnotherStoresRemovesEveryOne)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    { Persister made(db); }
    constexpr int rounds = 100;
    const auto program = [](bool remover) {
        return [remover](Persister& store) {
            int failed = 0;
            for (int i = 0; i < rounds; ++i) {
                const std::string session = (remover ? "r" : "s") + std::to_string(i);
                if (store.storeEvent(session + "#0", session) != SQLITE_DONE)
                    ++failed;
                if (remover && !store.removeSession(session))
                    ++failed;
            }
            return failed;
        };
    };
    EXPECT_EQ(failedTogether(db, {program(false), program(true)}), 0) << "a store or a removal was lost";
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM metrics WHERE session_id LIKE 'r%';"), 0);
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM metrics WHERE session_id LIKE 's%';"), rounds);
}
