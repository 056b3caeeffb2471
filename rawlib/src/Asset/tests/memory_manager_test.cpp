// The manager is built once per process, so its construction has a program of its own.
#include "Asset/AnonAllocator.h"
#include "Asset/Asset.h"
#include "Asset/MemoryManager.h"

#include "Utilities/Image/BImagePool.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <cmath>
#include <gtest/gtest.h>

namespace {
// The cache is built with this variable's address, and the test expects to find there the same
// allocator that the manager returns by name.
Allocator* s_testSlot = nullptr;
Allocator* createTestCache() { return new CachingAllocator(&s_testSlot, 3, 6, 8, false, "TestCache"); }
Allocator* createTestPlain() { return new AnonAllocator(nullptr, 600, false, "TestPlain"); }
// Registered while the program's statics are set up, which is before any test can ask for the
// manager. Building the manager uses up the list, so a later registration would miss it.
const AllocatorRegistration s_reg1(&createTestCache);
const AllocatorRegistration s_reg2(&createTestPlain);
} // namespace

// Must be the first in this process to ask for the manager: the list of registrations and the
// environment are read when it is built.
TEST(MemoryManager, BuildsRegisteredAllocatorsWithTheBudget)
{
    qputenv("MEMORY", "4096");
    // Has to be set before instance(), which takes the size preference from it.
    qputenv("KSPMEMORY", "2");
    // The library's ("Asset", "Heavy Asset", "Path", "TileStack", "StackTile", "ImageMaster", "Version", "RawData",
    // "UncompressedRawData", "Histogram", "NoiseEngine", "NContainer", "BTiledImage", "BImageTile",
    // "RegionImageTile", "Lumivant" and "PluginData") and the test's two.
    EXPECT_EQ(MemoryManager::registrations().size(), 19);
    MemoryManager* mm = MemoryManager::instance();
    EXPECT_EQ(MemoryManager::s_size, 0.5) << "MEMORY changes no budget";
    EXPECT_EQ(MemoryManager::s_sizePreference, 2.0);
    // Building the allocators has emptied the list.
    EXPECT_TRUE(MemoryManager::registrations().isEmpty());

    Allocator* heavy = mm->getAllocatorByName("Heavy Asset");
    ASSERT_NE(heavy, nullptr);
    EXPECT_EQ(heavy, Asset::s_heavyAllocator);
    EXPECT_FALSE(heavy->lightweightAssets());
    // Names are compared with their case, and an unknown name gives null.
    EXPECT_EQ(mm->getAllocatorByName("heavy asset"), nullptr);
    ASSERT_NE(Asset::s_allocator, nullptr);
    EXPECT_TRUE(Asset::s_allocator->lightweightAssets());
    // The largest value of a 32-bit int, so in practice no limit.
    EXPECT_EQ(static_cast<AnonAllocator*>(heavy)->purgeLimit(), 2147483647);

    auto* plain = dynamic_cast<AnonAllocator*>(mm->getAllocatorByName("TestPlain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->purgeLimit(), 600) << "0.5 x 2 leaves the requested limit";
    auto* cache = dynamic_cast<CachingAllocator*>(mm->getAllocatorByName("TestCache"));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache, s_testSlot);
    // The budget of 0.5 and the preference of 2 cancel out for purge limits. The cache count is 8
    // as well, but without the preference taking part.
    EXPECT_EQ(cache->cacheCount(), 8) << "cache counts ignore the size preference";
    EXPECT_EQ(cache->purgeLimit(), 8);
    auto* samples = dynamic_cast<CachingAllocator*>(mm->getAllocatorByName("UncompressedRawData"));
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples->cacheCount(), cache->cacheCount()) << "the same factors as the test cache";
    EXPECT_EQ(samples->purgeLimit(), cache->purgeLimit());
    for (const char* name : {"ImageMaster", "Version", "RawData"}) {
        Allocator* a = mm->getAllocatorByName(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_FALSE(a->lightweightAssets()) << name;
    }

    auto* stacks = dynamic_cast<CachingAllocator*>(mm->getAllocatorByName("TileStack"));
    ASSERT_NE(stacks, nullptr);
    EXPECT_EQ(stacks->cacheCount(), 12);
    EXPECT_NE(dynamic_cast<StackTileAllocator*>(mm->getAllocatorByName("StackTile")), nullptr);

    // A preference set after the allocators were built leaves their counts as they are.
    mm->setCachePreference(0.5);
    EXPECT_EQ(cache->cacheCount(), 8);
    // The variable is read anew on each call, so the values below can be tried one after another.
    // Without it the answer is 2048, and a text that is no usable size, negative ones and NaN
    // included, gives 0.
    EXPECT_EQ(MemoryManager::detectMemorySize(), 4096.0);
    qunsetenv("MEMORY");
    EXPECT_EQ(MemoryManager::detectMemorySize(), 2048.0);
    for (const char* lots : {"lots", "nan", "-1", ""}) {
        qputenv("MEMORY", lots);
        EXPECT_EQ(MemoryManager::detectMemorySize(), 0.0) << lots;
    }
    qputenv("MEMORY", "1e300");
    // Huge values are held to 16777216, which is 2 to the power of 24.
    EXPECT_EQ(MemoryManager::detectMemorySize(), 16777216.0);
    // Taken back so that the child processes started further down do not inherit these values.
    qunsetenv("MEMORY");
    qunsetenv("KSPMEMORY");
}

TEST(MemoryManager, ScaledLimitTruncatesAndSaturates)
{
    // Half of 8388607 is 4194303.5, which is cut to 4194303, and 1.5 is cut to 1, not rounded to
    // 2. 2147483647 x 0.5 x 4 is 4294967294, too large for an int, and is held at 2147483647.
    EXPECT_EQ(MemoryManager::scaledLimit(8388607, 0.5, 1.0), 4194303);
    EXPECT_EQ(MemoryManager::scaledLimit(2147483647.0, 0.5, 4.0), 2147483647);
    EXPECT_EQ(MemoryManager::scaledLimit(3, 0.5, 1.0), 1);
}

// The child of the case below: the preference its environment gave the manager.
TEST(MemoryManager, PreferenceOfThisProcess)
{
    // In a normal run the variable is missing and the case is skipped. It has work to do just in
    // the child processes, where the manager has not been built yet.
    if (!qEnvironmentVariableIsSet("LMV_MEMORY_CHILD"))
        GTEST_SKIP() << "run by SizePreferenceFromTheEnvironmentIsHeldToWhatThePoolCanCount";
    MemoryManager::instance();
    // 17 significant digits bring a double back unchanged, so the parent can compare for equality.
    std::printf("PREFERENCE %.17g\n", MemoryManager::s_sizePreference);
}

// "KSPMEMORY" as the environment may hold it: a number outside [0, 25] is held to the nearer end,
// one that is no number (NaN, a word, nothing) gives 1. The image pool's budget, counted in 31 bits,
// then grows with the preference and never wraps round to a few buffers (or, for NaN, to any).
TEST(MemoryManager, SizePreferenceFromTheEnvironmentIsHeldToWhatThePoolCanCount)
{
    // The ends 0 and 25 are listed beside values just outside them, which shows that the ends
    // themselves are allowed.
    const struct {
        const char* stored;
        double preference;
    } cases[] = {{"-1", 0.0}, {"0", 0.0},   {"2", 2.0},   {"25", 25.0}, {"26", 25.0},
                 {"1e30", 25.0}, {"nan", 1.0}, {"text", 1.0}, {"", 1.0}};
    // plannedSize() fills the size too, but the test compares the counts alone. lastCount keeps
    // the count of a case held to 25 for the check after the loop.
    unsigned size = 0, lastCount = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        QProcess child;
        // The child gets the whole environment of this process, with the marker and the stored
        // preference added.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LMV_MEMORY_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("KSPMEMORY"), QString::fromLatin1(c.stored));
        // On Linux this path is the running program, so the child is this same test binary,
        // filtered to the one case.
        child.setProcessEnvironment(env);
        child.start(QStringLiteral("/proc/self/exe"),
                    {QStringLiteral("--gtest_filter=MemoryManager.PreferenceOfThisProcess")});
        ASSERT_TRUE(child.waitForFinished(-1));
        const QByteArray out = child.readAllStandardOutput();
        EXPECT_EQ(child.exitCode(), 0) << out.constData();
        // The test framework prints lines of its own around the result, so the marker is searched
        // for. It is 11 characters long with its blank, and the number runs to the end of the
        // line.
        const int at = out.indexOf("PREFERENCE ");
        ASSERT_GE(at, 0) << out.constData();
        const double preference = out.mid(at + 11).split('\n').first().toDouble();
        EXPECT_EQ(preference, c.preference);
        // The count for the child's preference may not fall below the count for preference 0, as
        // it would after an overflow.
        unsigned count = 0;
        BImagePool::plannedSize(0.5, preference, &size, &count);
        unsigned least = 0;
        BImagePool::plannedSize(0.5, 0.0, &size, &least);
        EXPECT_GE(count, least) << "the budget wrapped round";
        if (c.preference == 25.0)
            lastCount = count;
    }
    // A count that was merely cut off at a small value would pass the check in the loop, so 25
    // must also give more buffers than 2.
    unsigned two = 0;
    BImagePool::plannedSize(0.5, 2.0, &size, &two);
    EXPECT_GT(lastCount, two);
}
