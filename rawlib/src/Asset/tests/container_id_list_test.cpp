// A folder container, once run, is the one its (I/O) asset manager hands out by its id: the
// manager keeps it, so a caller that let it go gets it back valid, without reading it again.
#include "Asset/AssetHub.h"
#include "Asset/AssetRequestor.h"
#include "Asset/ContainerAsset.h"
#include "Asset/MemoryManager.h"
#include "TestAssets.h"
#include "../../Catalogue/tests/CatalogueFixture.h"

#include <gtest/gtest.h>

namespace {

// Runs a new folder container to its end through a requestor, drops the last local reference, then
// asks the manager for the container by id and expects the same object back. runToEnd starts the
// container and spins until the listener's map has a completion code for that asset's address. The
// map is the only link between the completion callback and the waiting test.
struct Listener : AssetRequestor
{
    Listener() { setBasePriority(1); }
    QMap<Asset*, int> errors;
    void assetComplete(const BaseAssetPtr& a, int error) override { errors[a.asset()] = error; }
};

class ContainerIdList : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        ensureResources();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
    }
    void TearDown() override
    {
        // Handles events still queued while the hub is still the monitor; only then is the monitor
        // taken away.
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
    }
    int runToEnd(const AssetPtr<ContainerAsset>& c)
    {
        // A code left from an earlier run of the same asset would end the wait at once.
        listener.errors.remove(c.get());
        listener.addAsset(c, 0);
        listener.startAsset(c);
        // On giving up the answer is -1, which can't pass for the 0 the test asks for.
        if (!spinUntil([&] { return listener.errors.contains(c.get()); }))
            return -1;
        listener.removeAsset(c);
        return listener.errors.value(c.get());
    }
    PathAllocator* paths = nullptr;
    Listener listener;
};

TEST_F(ContainerIdList, ARunFolderIsKeptAndFoundByItsId)
{
    BaseAssetManager* manager = AssetManager::instance()->ioAssetManager();
    // Taken before the path lookup, so the later before + 1 also requires that the lookup leaves
    // no extra entry in the list.
    const int before = manager->idListSize();
    const DbID pathId = AssetRef(paths->findAsset(BString("/kept"), db))->dbId();
    Asset* made = nullptr;
    DbID id;
    {
        AssetPtr<ContainerAsset> c(new ContainerAsset(BString("/kept"), AssetPtr<ContainerAsset>(), pathId));
        c->createIfMissing = true;
        ASSERT_EQ(runToEnd(c), 0);
        id = c->item.id;
        ASSERT_TRUE(id.isValid());
        // Just an address, holding no reference: once the block ends it serves for comparison and
        // is not followed.
        made = c.get();
    }
    EXPECT_EQ(manager->idListSize(), before + 1) << "the run entered the folder under its id";
    AssetPtr<ContainerAsset> again(manager->getAsset(id, "", false));
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again.get(), made);
    EXPECT_TRUE(again->valid()) << "the kept folder needs no second run";
    EXPECT_EQ(again->item.id, id);
}

} // namespace
