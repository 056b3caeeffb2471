// Thousands of short assets across eight threads: shared named lookups, dependencies, waits,
// purges and releases. Run under ThreadSanitizer and AddressSanitizer builds as well.
#include "Asset/AssetRequestor.h"
#include "Asset/MemoryManager.h"
#include "Asset/NamedAllocators.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace {

class KeyedAsset : public ValueAsset
{
public:
    // The value is taken from the id, so a thread can check a shared asset without knowing who
    // created it: key 7 must give the result 14.
    KeyedAsset(Allocator* a, DbID id) : ValueAsset(a, BaseAssetPtr(), int(id.id)) { setDbId(id); }
};

class KeyedAllocator : public DbidNamedAllocator
{
public:
    KeyedAllocator() : DbidNamedAllocator(nullptr, 16, 8, 8, false, "Keyed") {}
    std::atomic<int> creates{0};
    Asset* create(DbID id) override
    {
        ++creates;
        return registerAssetNamed(new KeyedAsset(this, id));
    }
};

} // namespace

TEST(Stress, ThousandsOfShortAssetsOnEightThreads)
{
    ensureResources(4);
    MemoryManager::s_size = 1.0;
    MemoryManager::s_sizePreference = 1.0;
    MemoryManager::s_cachePreference = 1.0;
    AnonAllocator plain(nullptr, 32, false, "StressPlain");
    CachingAllocator caching(nullptr, 24, 12, 12, false, "StressCache");
    KeyedAllocator keyed;

    const int kThreads = 8;
    const int kPerThread = 1000;
    std::atomic<int> failures{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // A fixed seed for each thread repeats its sequence of kinds and keys from run to run;
            // only the interleaving of the threads varies.
            std::mt19937 rng(unsigned(t) * 7919u + 1u);
            for (int i = 0; i < kPerThread; ++i) {
                const int kind = int(rng() % 4);
                AutoUser user;
                if (kind == 0) {
                    // Shared by key across threads: one live asset per key.
                    BaseAssetPtr p = keyed.findAsset(DbID(1, 1 + rng() % 40));
                    // With 40 keys for eight threads, lookups of the same key often meet. The cast
                    // holds because this allocator creates nothing but KeyedAsset, which derives
                    // from ValueAsset.
                    auto* a = static_cast<ValueAsset*>(p.asset());
                    if (a->waitBlock(user) != 0 || a->result() != a->m_value * 2)
                        ++failures;
                } else if (kind == 1) {
                    // A chain: the outer run waits on the inner one from a worker.
                    AssetPtr<ValueAsset> inner(new ValueAsset(&caching, BaseAssetPtr(), i));
                    AssetPtr<ValueAsset> outer(new ValueAsset(&plain, inner));
                    // The body captures the inner pointer by value, so the inner asset lives as
                    // long as the body does. The failure counter may be captured by reference,
                    // since it is declared outside the threads and outlives their join.
                    outer->m_body = [inner, &failures](ValueAsset&) {
                        AutoUser u;
                        if (inner->waitBlock(u) != 0)
                            ++failures;
                    };
                    if (outer->waitBlock(user) != 0)
                        ++failures;
                } else if (kind == 2) {
                    // Fire and forget with a requestor; the asset dies when the run ends.
                    AssetPtr<ValueAsset> a(new ValueAsset(&plain, BaseAssetPtr(), i));
                    // The requestor is removed right after the start, so the removal can come
                    // before, during or after the run. The result is not looked at; the count of
                    // live assets at the end shows whether the asset went away.
                    BackgroundRequestor::instance()->addAsset(a, int(rng() % 100));
                    a->validate();
                    BackgroundRequestor::instance()->removeAsset(a);
                } else {
                    // Use, purge and touch.
                    AssetPtr<ValueAsset> a(new ValueAsset(&caching, BaseAssetPtr(), i));
                    if (a->waitBlock(user) != 0)
                        ++failures;
                    // This iteration's use is given up before the purge, so the purge does not
                    // meet a use held by its own thread.
                    user.clear();
                    a->doPurge();
                    a->touch();
                    a->tryRelease(a);
                }
                ++done;
            }
        });
    }
    // All threads must have ended before the counters are compared and the caches emptied, as they
    // use the allocators declared in this function.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(done.load(), kThreads * kPerThread);
    EXPECT_EQ(failures.load(), 0);
    // The caches are emptied before the wait for zero live assets. The wait itself is needed
    // because fire-and-forget runs may still be ending after the threads are joined.
    caching.derefAll();
    keyed.derefAll();
    EXPECT_TRUE(waitFor([] { return liveTestAssets().load() == 0; })) << liveTestAssets().load();
    EXPECT_EQ(keyed.namedCount(), 0);
    EXPECT_EQ(plain.count(), 0);
    // This prints something only when an asset is left over. The cast to ValueAsset is valid
    // because nothing else is made with this allocator.
    for (Asset* a : plain.listFromHead())
        ADD_FAILURE() << "left: refs " << a->refs() << " uses " << a->uses() << " active " << a->isActive()
                      << " requestors " << a->requestorCount() << " flags " << a->m_allocFlags.load()
                      << " runs " << static_cast<ValueAsset*>(a)->runs.load() << " prio " << a->priority()
                      << " queued " << ResourceManager::cpu()->isQueued(a) << " blocked " << a->isBlocked()
                      << " doomed " << a->isDoomed() << " uses " << a->uses() << " childRefs " << a->childRefs();
    EXPECT_EQ(caching.count(), 0);
}
