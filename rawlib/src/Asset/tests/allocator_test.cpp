#include "Asset/AnonAllocator.h"
#include "Asset/MemoryManager.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Assets held by plain pointers for the test (each keeps its construction reference).
struct Held
{
    std::vector<AssetPtr<ValueAsset>> ptrs;
    ValueAsset* add(Allocator* a)
    {
        ptrs.emplace_back(new ValueAsset(a));
        ptrs.back()->setValid(true);
        return ptrs.back().get();
    }
    ValueAsset* operator[](int i) { return ptrs[size_t(i)].get(); }
};

bool zoneBit(Asset* a) { return a->m_allocFlags.load() & Asset::PurgeZoneBit; }
bool cacheBit(Asset* a) { return a->m_allocFlags.load() & Asset::CacheBit; }

struct AllocatorTest : ::testing::Test
{
    void SetUp() override
    {
        MemoryManager::s_size = 1.0;
        MemoryManager::s_sizePreference = 1.0;
        MemoryManager::s_cachePreference = 1.0;
    }
};

} // namespace

TEST_F(AllocatorTest, NewAssetBeyondTheLimitStartsThePurgeZoneAndPurgesOnLastUse)
{
    AnonAllocator alloc(nullptr, 2, false, "Plain");
    Held h;
    h.add(&alloc);
    h.add(&alloc);
    ValueAsset* third = h.add(&alloc);
    EXPECT_EQ(alloc.purgeMark(), third);
    EXPECT_TRUE(zoneBit(third));
    EXPECT_EQ(alloc.purgeQueueSize(), 0) << "a new asset is not queued";
    EXPECT_TRUE(third->valid());
    // A use touches it to the head (out of the zone); the zone takes the asset before it.
    third->addUse();
    EXPECT_FALSE(zoneBit(third));
    EXPECT_TRUE(zoneBit(h[1]));
    EXPECT_FALSE(h[1]->valid()) << "idle asset entering the zone is purged by the touching thread";
    EXPECT_TRUE(h[0]->valid());
    third->removeUse();
    EXPECT_TRUE(third->valid());
}

TEST_F(AllocatorTest, ZoneDropsDataOfIdleAssetsInLeastRecentlyUsedOrder)
{
    AnonAllocator alloc(nullptr, 2, false, "Lru");
    Held h;
    for (int i = 0; i < 4; ++i)
        h.add(&alloc);
    // Use order: 0, 1, 2, 3 (3 most recent). 2 and 3 keep their data.
    for (int i = 0; i < 4; ++i) {
        h[i]->setValid(true);
        h[i]->addUse();
        h[i]->removeUse();
    }
    EXPECT_EQ(alloc.listFromHead(), (QList<Asset*>{h[3], h[2], h[1], h[0]}));
    EXPECT_TRUE(h[3]->valid());
    EXPECT_TRUE(h[2]->valid());
    EXPECT_FALSE(h[1]->valid());
    EXPECT_FALSE(h[0]->valid());
    // An asset in use keeps its data when it is pushed into the zone, and drops it when its
    // last use ends.
    for (int i = 0; i < 4; ++i)
        h[i]->setValid(true);
    h[1]->addUse(); // 1, 3 | 2, 0: 2 enters the zone idle and is purged
    EXPECT_EQ(alloc.listFromHead(), (QList<Asset*>{h[1], h[3], h[2], h[0]}));
    EXPECT_FALSE(h[2]->valid());
    EXPECT_TRUE(h[0]->valid()) << "0 was in the zone already and nobody used it since";
    h[0]->addUse(); // 0, 1 | 3, 2
    EXPECT_FALSE(h[3]->valid());
    h[2]->addUse(); // 2, 0 | 1, 3: 1 is in use and keeps its data
    EXPECT_TRUE(h[1]->valid());
    EXPECT_TRUE(zoneBit(h[1]));
    h[1]->removeUse();
    EXPECT_FALSE(h[1]->valid());
    h[0]->removeUse();
    h[2]->removeUse();
    EXPECT_TRUE(h[0]->valid());
}

TEST_F(AllocatorTest, UntouchWithAnotherHolderChangesNothing)
{
    AnonAllocator alloc(nullptr, 1, false, "Untouch");
    Held h;
    ValueAsset* a = h.add(&alloc);
    ValueAsset* b = h.add(&alloc);
    a->addUse();
    a->removeUse();
    QList<Asset*> before = alloc.listFromHead();
    BaseAssetPtr second(a);
    a->tryRelease(second);
    EXPECT_EQ(alloc.listFromHead(), before);
    EXPECT_TRUE(second.isNull());
    // The only holder releasing it sends it to the tail and into the zone.
    BaseAssetPtr only(b);
    h.ptrs[1].reset();
    b->tryRelease(only);
    EXPECT_EQ(alloc.count(), 1);
}

// An asset its last holder lets go goes to the tail, first to be purged; the zone keeps its bound
// wherever the asset stood, so that assets pushed down later are still purged.
TEST_F(AllocatorTest, UntouchKeepsThePurgeZoneAtItsLimit)
{
    const struct {
        int assets;
        int position; // of the asset let go, counted from the head
    } cases[] = {{5, 2}, {5, 0}, {5, 3}, {5, 4}, {3, 0}, {3, 2}, {2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.assets << " assets, position " << c.position);
        AnonAllocator alloc(nullptr, 2, false, "Untouched");
        Held h;
        for (int i = 0; i < c.assets; ++i)
            h.add(&alloc);
        QList<Asset*> expected = alloc.listFromHead();
        Asset* let = expected.takeAt(c.position);
        expected.append(let);
        alloc.untouchAsset(let);
        const QList<Asset*> list = alloc.listFromHead();
        ASSERT_EQ(list, expected);
        EXPECT_EQ(alloc.purgeMark(), c.assets > 2 ? list[2] : nullptr);
        for (int i = 0; i < list.size(); ++i)
            EXPECT_EQ(zoneBit(list[i]), i >= 2) << "at " << i;
        // The zone still takes the asset that a touch pushes past the bound, and purges it.
        for (Asset* a : list)
            static_cast<ValueAsset*>(a)->setValid(true);
        list.last()->touch();
        if (c.assets > 2) {
            EXPECT_EQ(alloc.purgeMark(), list[1]);
            EXPECT_FALSE(static_cast<ValueAsset*>(list[1])->valid());
        }
    }
}

TEST_F(AllocatorTest, CachingAllocatorKeepsRecentAssetsAlive)
{
    CachingAllocator alloc(nullptr, 2, 2, 0, false, "Cache");
    EXPECT_EQ(alloc.cacheCount(), 2);
    auto* a = new ValueAsset(&alloc);
    auto* b = new ValueAsset(&alloc);
    auto* c = new ValueAsset(&alloc);
    EXPECT_TRUE(cacheBit(a));
    EXPECT_TRUE(cacheBit(b));
    EXPECT_FALSE(cacheBit(c));
    EXPECT_EQ(alloc.cacheMark(), b);
    EXPECT_EQ(a->refs(), 2) << "construction reference plus the cache's";
    // Pointers take over the construction references.
    AssetPtr<ValueAsset> pa(a), pb(b), pc(c);
    EXPECT_EQ(c->refs(), 1);
    c->touch(); // c joins the cache at the head; b leaves it
    EXPECT_TRUE(cacheBit(c));
    EXPECT_FALSE(cacheBit(b));
    EXPECT_EQ(c->refs(), 2);
    EXPECT_EQ(b->refs(), 1);
    EXPECT_EQ(alloc.derefQueueSize(), 0) << "released on the touching thread after the lock";
    // The cache keeps c alive when every outside holder has gone.
    int live = liveTestAssets().load();
    pc.reset();
    EXPECT_EQ(liveTestAssets().load(), live);
    pb.reset();
    EXPECT_EQ(liveTestAssets().load(), live - 1);
    // Unregistering a cached asset moves the mark on and caches the asset found there.
    auto* d = new ValueAsset(&alloc);
    AssetPtr<ValueAsset> pd(d);
    EXPECT_FALSE(cacheBit(d));
    pa.reset();
    alloc.derefAll();
    EXPECT_EQ(alloc.derefQueueSize(), 0);
    pd.reset();
    EXPECT_TRUE(waitFor([] { return liveTestAssets().load() == 0; }));
}

TEST_F(AllocatorTest, UnregisteringACachedAssetRefillsTheZone)
{
    CachingAllocator alloc(nullptr, 10, 2, 0, false, "Refill");
    auto* a = new ValueAsset(&alloc);
    auto* b = new ValueAsset(&alloc);
    auto* c = new ValueAsset(&alloc);
    AssetPtr<ValueAsset> pa(a), pb(b), pc(c);
    EXPECT_EQ(alloc.cacheMark(), b);
    // a drops its cache reference by hand and dies: the zone takes c.
    a->m_allocFlags.fetch_or(Asset::CacheBit);
    pa.reset();
    a->removeReference();
    EXPECT_EQ(alloc.cacheMark(), c);
    EXPECT_TRUE(cacheBit(c));
    EXPECT_EQ(c->refs(), 2);
    alloc.derefAll();
    pb.reset();
    pc.reset();
    EXPECT_EQ(liveTestAssets().load(), 0);
}

TEST_F(AllocatorTest, LimitsFromTheBudget)
{
    MemoryManager::s_size = 0.5;
    MemoryManager::s_sizePreference = 1.0;
    MemoryManager::s_cachePreference = 0.5;
    struct Row { unsigned purge, cache, minimum; int expPurge, expCache; };
    for (Row r : {Row{8, 8, 12, 12, 12}, Row{3, 6, 8, 8, 8}, Row{2, 2, 4, 4, 4}, Row{200, 200, 50, 100, 50},
                  Row{2147483647u, 2147483647u, 2147483647u, 2147483647, 2147483647}}) {
        CachingAllocator c(nullptr, r.purge, r.cache, r.minimum, false, "Budget");
        EXPECT_EQ(c.purgeLimit(), r.expPurge) << r.purge;
        EXPECT_EQ(c.cacheCount(), r.expCache) << r.cache;
    }
    AnonAllocator big(nullptr, 2147483647u, false, "Big");
    EXPECT_EQ(big.purgeLimit(), 1073741823);
    MemoryManager::s_sizePreference = 4.0;
    AnonAllocator saturated(nullptr, 2147483647u, false, "Saturated");
    EXPECT_EQ(saturated.purgeLimit(), 2147483647);
    MemoryManager::s_sizePreference = 0.0;
    CachingAllocator noBudget(nullptr, 8, 8, 12, false, "Zero");
    EXPECT_EQ(noBudget.purgeLimit(), 12) << "the cache count still bounds the purge limit";
}

TEST_F(AllocatorTest, StatusLines)
{
    CachingAllocator alloc(nullptr, 4, 4, 0, false, "Status");
    std::vector<AssetPtr<ValueAsset>> keep;
    for (int i = 0; i < 5; ++i)
        keep.emplace_back(new ValueAsset(&alloc));
    EXPECT_EQ(alloc.status(), QString("5 assets, 4 cached (100%), 1 purged (125%)"));
    AnonAllocator plain(nullptr, 4, false, "Plain");
    EXPECT_EQ(plain.status(), QString("0 ass, 1 res, 1 max (100%)"));
    alloc.derefAll();
}

TEST_F(AllocatorTest, PinningLowersTheTileLimitDownTo600)
{
    StackTileAllocator small(nullptr, 500, false, "StackTile", 100000);
    small.pin(100);
    EXPECT_EQ(small.purgeLimit(), 500);
    EXPECT_EQ(small.reserved(), 0);
    small.unpin(100);

    StackTileAllocator fallback(nullptr, 1000, false, "StackTile", 224);
    EXPECT_EQ(fallback.purgeLimit(), 448) << "never more than twice the pool's blocks";

    StackTileAllocator alloc(nullptr, 1000, false, "StackTile", 100000);
    std::vector<AssetPtr<ValueAsset>> tiles;
    for (int i = 0; i < 1200; ++i)
        tiles.emplace_back(new ValueAsset(&alloc));
    auto zoneSize = [&] {
        int n = 0;
        for (auto& t : tiles)
            n += zoneBit(t.get());
        return n;
    };
    EXPECT_EQ(zoneSize(), 200);
    alloc.pin(100);
    EXPECT_EQ(alloc.purgeLimit(), 900);
    EXPECT_EQ(zoneSize(), 300);
    alloc.pin(400);
    EXPECT_EQ(alloc.purgeLimit(), 600) << "lowered only down to 600";
    EXPECT_EQ(alloc.reserved(), 400);
    alloc.unpin(400);
    EXPECT_EQ(alloc.purgeLimit(), 900);
    alloc.unpin(100);
    EXPECT_EQ(alloc.purgeLimit(), 1000);
    EXPECT_EQ(zoneSize(), 200);
}
