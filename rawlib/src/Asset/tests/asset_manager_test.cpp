/*
 * Checks how an asset manager hands out shared assets: by name, kind and id through a registry,
 * and by id alone through a list that keeps its entries alive. A small manager builds one of two
 * asset classes from the kind string and counts the builds, which tells a lookup that found an
 * asset from one that made it. The kind tests, registered once for the suite, let the base class
 * judge whether a found asset suits the kind asked for. After each test no test asset may be left
 * alive, so managers and pointers local to the test must have let go by then.
 */
#include "Asset/AssetManager.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class PathLike : public ValueAsset
{
public:
    PathLike(Allocator* a, DbID id) : ValueAsset(a) { setDbId(id); }
};
class MetaLike : public ValueAsset
{
public:
    MetaLike(Allocator* a, DbID id) : ValueAsset(a) { setDbId(id); }
};

// Both classes share their base and add no state, so only the dynamic type tells them apart.
bool isPathLike(Asset* a) { return dynamic_cast<PathLike*>(a) != nullptr; }
bool isMetaLike(Asset* a) { return dynamic_cast<MetaLike*>(a) != nullptr; }

class TestManager : public BaseAssetManager
{
public:
    explicit TestManager(Allocator* a) : m_alloc(a) {}
    std::atomic<int> creates{0};
    Asset* newAsset(const BString&, const char* kind, const DbID& id) override
    {
        // Counted before the kind is looked at, so a kind that gives null or throws counts as a
        // build too.
        ++creates;
        QByteArray k(kind);
        if (k == "path" || k == "folderimport")
            return new PathLike(m_alloc, id);
        if (k == "metadata")
            return new MetaLike(m_alloc, id);
        // The exception must end inside getAsset, whose caller is expected to get a null
        // reference.
        if (k == "throw")
            throw 1;
        return nullptr;
    }
    using BaseAssetManager::newAsset;
    Allocator* m_alloc;
};

struct ManagerTest : ::testing::Test
{
    AnonAllocator alloc{nullptr, 1000, false, "Manager"};
    static void SetUpTestSuite()
    {
        BaseAssetManager::registerKindTest("path", &isPathLike);
        BaseAssetManager::registerKindTest("metadata", &isMetaLike);
    }
    void TearDown() override { EXPECT_EQ(liveTestAssets().load(), 0); }
};

} // namespace

TEST_F(ManagerTest, NamedLookupSharesOneAssetPerKey)
{
    TestManager m(&alloc);
    AssetRef a = m.getAsset(BString("/photos"), "path", DbID(1, 5));
    AssetRef b = m.getAsset(BString("/photos"), "path", DbID(1, 5));
    AssetRef c = m.getAsset(BString("/other"), "path", DbID(1, 5));
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(m.creates.load(), 2);
    EXPECT_EQ(a->refs(), 3) << "two callers and the registry";
    EXPECT_TRUE(m.getAsset(BString("x"), "unknown", DbID(1, 5)).isNull());
    EXPECT_TRUE(m.getAsset(BString("x"), "throw", DbID(1, 5)).isNull());
}

TEST_F(ManagerTest, ConcurrentRequestsForOneKeyShareOneAsset)
{
    TestManager m(&alloc);
    std::vector<AssetRef> got(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { got[size_t(i)] = m.getAsset(BString("/same"), "path", DbID(2, 9)); });
    for (auto& t : threads)
        t.join();
    for (auto& g : got)
        EXPECT_EQ(g, got[0]);
    // One build for eight threads: a request that comes while the first is still building must end
    // up with that same asset.
    EXPECT_EQ(m.creates.load(), 1);
}

TEST_F(ManagerTest, FolderImportNeverRegistersAndWrongKindIsSuperseded)
{
    TestManager m(&alloc);
    AssetRef i1 = m.getAsset(BString("/in"), "folderimport", DbID(1, 1));
    AssetRef i2 = m.getAsset(BString("/in"), "folderimport", DbID(1, 1));
    EXPECT_NE(i1, i2);
    EXPECT_TRUE(m.registered(DbID(1, 1), BString("/in")).isNull());

    AssetRef path = m.getAsset(BString("n"), "path", DbID(1, 2));
    AssetRef meta = m.getAsset(BString("n"), "metadata", DbID(1, 2));
    EXPECT_NE(path, meta);
    EXPECT_EQ(m.registered(DbID(1, 2), BString("n")), meta);
    EXPECT_EQ(path->refs(), 1) << "the superseded registration let go";
}

TEST_F(ManagerTest, RekeyMovesTheRegistration)
{
    TestManager m(&alloc);
    AssetRef a = m.getAsset(BString("old"), "path", DbID(3, 1));
    // Moving a registration onto its own key has to succeed and must not drop the entry.
    EXPECT_TRUE(m.rekey(BString("old"), DbID(3, 1), a, BString("old"), DbID(3, 1)));
    EXPECT_EQ(m.registered(DbID(3, 1), BString("old")), a);
    EXPECT_TRUE(m.rekey(BString("old"), DbID(3, 1), a, BString("new"), DbID(3, 1)));
    EXPECT_TRUE(m.registered(DbID(3, 1), BString("old")).isNull());
    EXPECT_EQ(m.registered(DbID(3, 1), BString("new")), a);
    EXPECT_EQ(m.getAsset(BString("new"), "path", DbID(3, 1)), a);
}

TEST_F(ManagerTest, IdListHoldsItsAssets)
{
    TestManager m(&alloc);
    auto* raw = new PathLike(&alloc, DbID(4, 4));
    {
        AssetPtr<PathLike> p(raw);
        // The list has to take its own reference here, because p gives up the last other one when
        // the block closes; raw stays usable below only through the list.
        m.addToIDList(raw);
    }
    EXPECT_EQ(liveTestAssets().load(), 1);
    EXPECT_EQ(m.getAsset(DbID(4, 4), "", false).asset(), raw);
    EXPECT_EQ(m.getAsset(DbID(4, 4), nullptr, false).asset(), raw);
    EXPECT_EQ(m.getAsset(BaseAssetPtr(raw), "").asset(), raw);
    EXPECT_TRUE(m.getAsset(BaseAssetPtr(), "").isNull());
    EXPECT_EQ(m.idListSize(), 1);
}

TEST_F(ManagerTest, DisposingAMasterKeepsItForItsOtherHolders)
{
    AssetManager* am = AssetManager::instance();
    AssetPtr<PathLike> master(new PathLike(&alloc, DbID(9, 1)));
    am->addToIDList(master.get());
    EXPECT_EQ(am->getAsset(DbID(9, 1), "", false).asset(), master.get());
    am->dispposeImageAsset(master.get());
    EXPECT_TRUE(am->getAsset(DbID(9, 1), "", false).isNull());
    EXPECT_EQ(master->refs(), 1) << "still alive for its holder";
}
