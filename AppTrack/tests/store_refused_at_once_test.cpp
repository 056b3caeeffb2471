// The event store when SQLite refuses a write at once (two writers that would wait for each other:
// one is told "busy" without waiting, so that the other can finish). This program's sqlite3_step
// stands in front of the library's and answers busy, without stepping, to the first steps of the
// statements it is told to refuse; the store's retry must then do the write: no event or removal
// is lost, and one refused on every try is said so and stores nothing.
#include "Persister.h"
#include "StoreFixture.h"

#include <sqlite3.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {
// The statements whose text begins so are refused at once `refusals` times, then stepped.
std::string g_refusedPrefix;
int g_refusals = 0;
int g_refused = 0;
}  // namespace

extern "C" int sqlite3_step(sqlite3_stmt* statement)
{
    using Step = int (*)(sqlite3_stmt*);
    static const Step real = reinterpret_cast<Step>(dlsym(RTLD_NEXT, "sqlite3_step"));
    const char* sql = sqlite3_sql(statement);
    if (g_refusals > 0 && sql && !g_refusedPrefix.empty() &&
        std::strncmp(sql, g_refusedPrefix.c_str(), g_refusedPrefix.size()) == 0) {
        --g_refusals;
        ++g_refused;
        return SQLITE_BUSY;
    }
    return real(statement);
}

namespace {

void refuseAtOnce(const std::string& prefix, int times)
{
    g_refusedPrefix = prefix;
    g_refusals = times;
    g_refused = 0;
}

TEST(StoreRefusedAtOnce, ARemovalRefusedAtOnceIsDoneOnItsRetry)
{
    TempFolder dir;
    Persister store(dir.file("metrics.db"));
    ASSERT_EQ(store.storeEvent("a#0", "a"), SQLITE_DONE);
    ASSERT_EQ(store.storeEvent("b#0", "b"), SQLITE_DONE);
    refuseAtOnce("DELETE", 1);
    EXPECT_TRUE(store.removeSession("a"));
    EXPECT_EQ(g_refused, 1) << "the removal was refused once";
    refuseAtOnce("", 0);
    EXPECT_EQ(store.getEvents(), std::vector<std::string>{"b#0"});
    EXPECT_EQ(store.countEvents(), 1);
}

TEST(StoreRefusedAtOnce, AnInsertRefusedAtOnceIsStoredOnItsRetry)
{
    TempFolder dir;
    Persister store(dir.file("metrics.db"));
    refuseAtOnce("INSERT", 1);
    EXPECT_EQ(store.storeEvent("a#0", "a"), SQLITE_DONE);
    EXPECT_EQ(g_refused, 1);
    refuseAtOnce("", 0);
    EXPECT_EQ(store.getEvents(), std::vector<std::string>{"a#0"});
    EXPECT_EQ(store.countEvents(), 1);
}

// Refused more often than the store tries: the write is not done, and said so.
TEST(StoreRefusedAtOnce, AWriteRefusedOnEveryTryIsSaidSoAndStoresNothing)
{
    TempFolder dir;
    Persister store(dir.file("metrics.db"));
    ASSERT_EQ(store.storeEvent("a#0", "a"), SQLITE_DONE);
    refuseAtOnce("INSERT", 1000);
    EXPECT_EQ(store.storeEvent("a#1", "a"), SQLITE_BUSY);
    EXPECT_EQ(g_refused, 1 + Persister::BUSY_RETRIES);
    refuseAtOnce("DELETE", 1000);
    EXPECT_FALSE(store.removeSession("a"));
    EXPECT_EQ(g_refused, 1 + Persister::BUSY_RETRIES);
    refuseAtOnce("", 0);
    EXPECT_EQ(store.getEvents(), std::vector<std::string>{"a#0"});
    EXPECT_EQ(store.countEvents(), 1);
}

}  // namespace
