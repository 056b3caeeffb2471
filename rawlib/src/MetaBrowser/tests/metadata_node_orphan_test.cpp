// A metadata node whose parent row is gone: built with error 1, yet valid, with no parent asset.
#include "Asset/AssetHub.h"
#include "MetaBrowser/MetaDataAsset.h"
#include "Catalogue/MetaDataTable.h"

#include "../../Asset/tests/TestAssets.h"
#include "../../Catalogue/tests/CatalogueFixture.h"

namespace {
// The test's item is a child of this node by path alone; the parent id it is given below points
// elsewhere.
const QString kKeywords = QStringLiteral("Root of All Meta;Keywords");

// The asset hub is the monitor for the length of each test. It is set only after the base set-up
// and ensureResources() have run.
class OrphanNode : public Catalogue
{
protected:
    OrphanNode() { keepFixedRows = true; }
    void SetUp() override
    {
        Catalogue::SetUp();
        ensureResources();
        TMMangler::instance()->setMonitor(AssetHub::instance());
    }
    void TearDown() override
    {
        // Events still queued are delivered before the monitor is cleared, so their handlers still
        // find it.
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
    }
};
} // namespace

TEST_F(OrphanNode, ANodeWhoseParentRowIsGoneIsBuiltWithErrorOne)
{
    MetaTableItem item;
    item.path = BString(kKeywords + QStringLiteral(";Orphan"));
    item.type = BString("KW");
    item.parent = DbID(db, 987654);
    ASSERT_TRUE(assets->metaDataTable.addItem(item, db));
    AssetPtr<MetaDataAsset> n(assets->getAsset(BString(kKeywords + QStringLiteral(";Orphan")), "metadata", DbID(db, 0)));
    ASSERT_FALSE(n.isNull());
    AutoUser user;
    // The error and validity are separate answers: the missing parent sets the first without
    // clearing the second.
    EXPECT_EQ(n->waitBlock(user), 1);
    EXPECT_TRUE(n->valid()) << "its own row was read";
    EXPECT_EQ(n->item().id, item.id);
    EXPECT_TRUE(n->parentAsset().isNull());
}
