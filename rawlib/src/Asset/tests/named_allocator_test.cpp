#include "Asset/MemoryManager.h"
#include "Asset/NamedAllocators.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

#include <QSet>
#include <thread>
#include <vector>

namespace {

class RowAsset : public ValueAsset
{
public:
    RowAsset(Allocator* a, DbID id) : ValueAsset(a) { setDbId(id); }
};

class RowAllocator : public DbidNamedAllocator
{
public:
    RowAllocator(unsigned cache) : DbidNamedAllocator(nullptr, 100, cache, 0, false, "Rows") {}
    std::atomic<int> creates{0};
    std::function<void()> beforeRegister;
    Asset* create(DbID id) override
    {
        ++creates;
        auto* a = new RowAsset(this, id);
        if (beforeRegister)
            beforeRegister();
        return registerAssetNamed(a);
    }
};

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
        MemoryManager::s_size = 1.0;
        MemoryManager::s_sizePreference = 1.0;
        MemoryManager::s_cachePreference = 1.0;
    }
    void TearDown() override { EXPECT_TRUE(waitFor([] { return liveTestAssets().load() == 0; })); }
};

} // namespace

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
    for (int round = 0; round < 50; ++round) {
        RowAllocator alloc(1);
        const DbID key(2, 1000 + quint64(round));
        std::vector<BaseAssetPtr> got(8);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] { got[size_t(i)] = alloc.findAsset(key); });
        for (auto& t : threads)
            t.join();
        for (auto& g : got)
            ASSERT_EQ(g, got[0]);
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

TEST_F(NamedTest, CachedAssetOutlivesItsHoldersAndIsFoundAgain)
{
    RowAllocator alloc(2);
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
    a.reset();
    b.reset();
    EXPECT_EQ(alloc.count(), 0);
}
