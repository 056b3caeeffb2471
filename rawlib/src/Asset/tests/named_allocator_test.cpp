/*
 * Checks that allocators which find assets by database id keep one live asset for a key, also when
 * several threads ask at once. A lookup that finds nothing calls create(), which builds a row and
 * registers it; registration answers with the asset that holds the key, which may be one that got
 * there first. Hooks in the cached test allocator run code just before and just after that
 * registration. Tests on it drop their pointers and then call derefAll() to empty the cache, and
 * the fixture finally waits until no test asset is alive.
 */
#include "Asset/MemoryManager.h"
#include "Asset/NamedAllocators.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

#include <QSet>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The id is set in the constructor because registration is handed nothing but the asset and has to
// find the key in it.
class RowAsset : public ValueAsset
{
public:
    RowAsset(Allocator* a, DbID id) : ValueAsset(a) { setDbId(id); }
};

class RowAllocator : public DbidNamedAllocator
{
public:
    RowAllocator(unsigned cache) : DbidNamedAllocator(nullptr, 100, cache, 0, false, "Rows") {}
    // Counts the rows built, including one that loses its registration. Atomic, because racing
    // lookups call create() from several threads.
    std::atomic<int> creates{0};
    std::function<void()> beforeRegister;
    std::function<void()> afterRegister; // between the registration and the lookup's own pointer
    Asset* create(DbID id) override
    {
        ++creates;
        auto* a = new RowAsset(this, id);
        // The hook is taken out before it runs, so it fires once. A lookup made inside it comes
        // back into create() for the same key and would otherwise run the hook again without end.
        if (auto before = std::exchange(beforeRegister, nullptr))
            before();
        // May be a different asset from `a` when another lookup registered the key first, so `a`
        // is not used after this line.
        Asset* registered = registerAssetNamed(a);
        if (auto after = std::exchange(afterRegister, nullptr))
            after();
        return registered;
    }
};

// Without a cache an asset lives just as long as its holders, so no derefAll() is needed to get
// rid of it.
class UncachedRows : public UncachedDbidNamedAllocator
{
public:
    UncachedRows() : UncachedDbidNamedAllocator(nullptr, 100, false, "URows") {}
    Asset* create(DbID id) override { return registerAssetNamed(new RowAsset(this, id)); }
};

struct NamedTest : ::testing::Test
{
    void SetUp() override
    {
        // These factors are static and shared by the process. At 1 they leave the requested
        // numbers unscaled, so RowAllocator(1) really caches one row.
        MemoryManager::s_size = 1.0;
        MemoryManager::s_sizePreference = 1.0;
        MemoryManager::s_cachePreference = 1.0;
    }
    void TearDown() override { EXPECT_TRUE(waitFor([] { return liveTestAssets().load() == 0; })); }
};

} // namespace

// Three lookups, two keys: the second finds what the first built, so two rows are created and
// counted.
TEST_F(NamedTest, TwoLookupsOfOneKeyShareOneAsset)
{
    RowAllocator alloc(1);
    BaseAssetPtr a = alloc.findAsset(DbID(1, 7));
    BaseAssetPtr b = alloc.findAsset(DbID(1, 7));
    BaseAssetPtr c = alloc.findAsset(DbID(1, 8));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(alloc.creates.load(), 2);
    EXPECT_EQ(alloc.count(), 2);
    alloc.derefAll();
}

TEST_F(NamedTest, RacingLookupsLeaveOneSurvivor)
{
    // A race does not show itself each time, so it is tried fifty times, each with a fresh
    // allocator and a key not used before.
    for (int round = 0; round < 50; ++round) {
        RowAllocator alloc(1);
        const DbID key(2, 1000 + quint64(round));
        // Sized before the threads start: each writes to its own element and the vector never
        // moves.
        std::vector<BaseAssetPtr> got(8);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] { got[size_t(i)] = alloc.findAsset(key); });
        for (auto& t : threads)
            t.join();
        for (auto& g : got)
            ASSERT_EQ(g, got[0]);
        // Up to eight rows may have been built, but the losers must be gone from the counts and
        // from memory once the threads are joined.
        EXPECT_EQ(alloc.count(), 1);
        EXPECT_EQ(alloc.namedCount(), 1);
        EXPECT_EQ(liveTestAssets().load(), 1);
        got.clear();
        EXPECT_EQ(liveTestAssets().load(), 1) << "held by the cache";
        alloc.derefAll();
        EXPECT_EQ(liveTestAssets().load(), 0);
        EXPECT_EQ(alloc.namedCount(), 0);
        EXPECT_EQ(alloc.count(), 0);
    }
}

namespace {
// The two moments of a lookup race, played in order on one thread. The asset a lookup hands back
// is alive and registered, and every count comes back to zero.
void winnerLetGoBeforeTheLoserHeldIt()
{
    RowAllocator alloc(1);
    BaseAssetPtr filler = alloc.findAsset(DbID(1, 1)); // fills the cache: the rows below are not cached
    BaseAssetPtr winner;
    // The outer lookup has built its row when this hook runs. The inner lookup builds and
    // registers a second one, so the outer registration loses and is answered with the winner's
    // row. The second hook is set after the inner lookup has returned, so it fires in the outer
    // create() and drops the winner's only pointer.
    alloc.beforeRegister = [&] {
        winner = alloc.findAsset(DbID(1, 2));
        alloc.afterRegister = [&] { winner.reset(); };
    };
    BaseAssetPtr got = alloc.findAsset(DbID(1, 2));
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(liveTestAssets().load(), 2) << "the filler and the asset handed back";
    // The caller's pointer is the single reference; the cache is taken up by the filler.
    EXPECT_EQ(got->refs(), 1);
    EXPECT_EQ(alloc.findAsset(DbID(1, 2)), got) << "what was handed back is the registered asset";
    got.reset();
    filler.reset();
    alloc.derefAll();
    EXPECT_EQ(liveTestAssets().load(), 0);
}

void passingLookupLetGoBeforeTheCreatorHeldIt()
{
    RowAllocator alloc(1);
    BaseAssetPtr filler = alloc.findAsset(DbID(1, 1));
    // This lookup finds the row just registered and drops it at the closing brace. The count goes
    // from 1 back to 0 before the creator has taken its own pointer.
    alloc.afterRegister = [&] { BaseAssetPtr passing = alloc.findAsset(DbID(1, 3)); };
    BaseAssetPtr got = alloc.findAsset(DbID(1, 3));
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(liveTestAssets().load(), 2);
    EXPECT_EQ(got->refs(), 1);
    // The filler and one row for id 3: the passing lookup shared the row and built none.
    EXPECT_EQ(alloc.creates.load(), 2);
    got.reset();
    EXPECT_EQ(liveTestAssets().load(), 1) << "its last holder let it go";
    filler.reset();
    alloc.derefAll();
    EXPECT_EQ(liveTestAssets().load(), 0);
}

using NamedDeathTest = NamedTest;
} // namespace

// Each case runs in a process of its own: a freed asset handed back crashes the lookup itself.
TEST_F(NamedDeathTest, ALookupNeverHandsBackAnAssetThatWentMeanwhile)
{
    // In this style the child starts the test program afresh instead of going on from a fork, so
    // threads of the parent do not matter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failed expectations inside the child are not counted by the parent, so they are turned into
    // the exit code. A crash gives no exit code 0 either.
    EXPECT_EXIT(
        {
            winnerLetGoBeforeTheLoserHeldIt();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "")
        << "a lost registration whose winner's only holder let go before the loser held it";
    EXPECT_EXIT(
        {
            passingLookupLetGoBeforeTheCreatorHeldIt();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "")
        << "another lookup took the fresh asset up and let it go before its creator held it";
}

TEST_F(NamedTest, CachedAssetOutlivesItsHoldersAndIsFoundAgain)
{
    RowAllocator alloc(2);
    // A plain pointer, kept for its address and never followed: it does not hold the asset alive,
    // so the cache has to.
    Asset* first;
    {
        BaseAssetPtr a = alloc.findAsset(DbID(1, 1));
        first = a.asset();
    }
    EXPECT_EQ(liveTestAssets().load(), 1);
    BaseAssetPtr again = alloc.findAsset(DbID(1, 1));
    EXPECT_EQ(again.asset(), first);
    EXPECT_EQ(alloc.creates.load(), 1);
    again.reset();
    alloc.derefAll();
    EXPECT_EQ(liveTestAssets().load(), 0);
    BaseAssetPtr fresh = alloc.findAsset(DbID(1, 1));
    EXPECT_EQ(alloc.creates.load(), 2) << "after the deletion was agreed a lookup builds anew";
    fresh.reset();
    alloc.derefAll();
}

// Refusal must leave the asset registered, so that the next lookup still finds it and does not
// build a second one.
TEST_F(NamedTest, PreDeleteRefusesWhenTakenUpAgain)
{
    RowAllocator alloc(1);
    BaseAssetPtr a = alloc.findAsset(DbID(3, 3));
    EXPECT_FALSE(alloc.preDelete(a.asset())) << "a holder remains";
    EXPECT_EQ(alloc.namedCount(), 1);
    a.reset();
    alloc.derefAll();
}

TEST_F(NamedTest, UncachedLookupAndNeverEnteredAsset)
{
    UncachedRows alloc;
    BaseAssetPtr a = alloc.findAsset(DbID(4, 2));
    BaseAssetPtr b = alloc.findAsset(DbID(4, 2));
    EXPECT_EQ(a, b);
    EXPECT_EQ(alloc.count(), 1);
    {
        // Built but never entered: its death leaves the books alone.
        BaseAssetPtr loose(new RowAsset(&alloc, DbID(4, 9)));
    }
    EXPECT_EQ(alloc.count(), 1);
    // Two pointers share the one asset, so the count falls to 0 when the second is dropped.
    a.reset();
    b.reset();
    EXPECT_EQ(alloc.count(), 0);
}
