// The noise engines' allocator: purge 50, cache 50 and a cache of at least 50 whatever the
// memory budget scales them to.
#include "Asset/MemoryManager.h"
#include "Asset/NoiseEngineAsset.h"

#include <gtest/gtest.h>

namespace {

struct Budget
{
    double size = MemoryManager::s_size, sizePreference = MemoryManager::s_sizePreference,
           cachePreference = MemoryManager::s_cachePreference;
    ~Budget()
    {
        MemoryManager::s_size = size;
        MemoryManager::s_sizePreference = sizePreference;
        MemoryManager::s_cachePreference = cachePreference;
    }
};

TEST(NoiseEngineAllocatorLimits, CacheOfFiftyAtLeastAndPurgeNeverBelowIt)
{
    Budget keep;
    struct Case
    {
        double size, sizePreference, cachePreference;
        int cache, purge;
    };
    const Case cases[] = {
        {0.5, 1.0, 0.5, 50, 50}, // scaled to 12 and 25: both raised to the minimum
        {1.0, 1.0, 1.0, 50, 50}, // exactly the requested figures
        {4.0, 1.0, 2.0, 400, 400},
        {4.0, 2.0, 0.25, 50, 400},
    };
    for (const Case& c : cases) {
        MemoryManager::s_size = c.size;
        MemoryManager::s_sizePreference = c.sizePreference;
        MemoryManager::s_cachePreference = c.cachePreference;
        Allocator* slot = nullptr;
        NoiseEngineAllocator a(&slot);
        EXPECT_EQ(slot, &a);
        EXPECT_EQ(a.cacheCount(), c.cache) << c.size << " " << c.cachePreference;
        EXPECT_EQ(a.purgeLimit(), c.purge) << c.size << " " << c.sizePreference;
    }
}

} // namespace
