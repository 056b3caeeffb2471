// The metadata tree's rows at their edges: no index past the last row, and the name a row shows
// once its count has gone but the tree has not followed yet; a counter shut down no longer hears
// its container.
#include "MetaBrowser/MetaDataModel.h"

#include "Asset/AssetHub.h"
#include "Asset/MemoryManager.h"

#include "../../Asset/tests/QtApp.h"
#include "../../Asset/tests/TestAssets.h"

#include <gtest/gtest.h>

#include <memory>

// Places published results in a counting asset, as a completed run would.
struct MetaCountingTestAccess {
    static void publish(MetaCountingAsset* c, const QMap<QString, int>& counts, const QMap<QString, bool>& children)
    {
        QMutexLocker lock(&c->m_dataLock);
        c->m_counts = counts;
        c->m_hasChildren = children;
    }
};

namespace {

class TreeRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApp();
        ensureResources();
        MemoryManager::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        model.reset(new MetaDataModel);
        MetaCountingAsset* c = model->counter();
        ASSERT_TRUE(spinUntil([c] {
            return c->valid() && !c->restartPending() && !c->isActive() && c->pathIsActive(QString());
        }));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        model.reset();
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
    }
    std::unique_ptr<MetaDataModel> model;
};

TEST_F(TreeRows, NoIndexPastTheLastRow)
{
    MetaCountingTestAccess::publish(model->counter(), {{";EXIF", 5}, {";EXIF;Lens", 3}, {";EXIF;ISO", 2}},
                                    {{";EXIF", true}});
    model->updateTree();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_TRUE(model->index(0, 0).isValid());
    EXPECT_FALSE(model->index(1, 0).isValid()) << "one row at the top";
    const QModelIndex exif = model->index(0, 0);
    ASSERT_EQ(model->rowCount(exif), 2);
    EXPECT_TRUE(model->index(1, 0, exif).isValid());
    EXPECT_FALSE(model->index(2, 0, exif).isValid()) << "two rows below EXIF";
    EXPECT_FALSE(model->index(-1, 0, exif).isValid());
}

TEST_F(TreeRows, ARowWhoseCountHasGoneShowsItsNameAlone)
{
    MetaCountingTestAccess::publish(model->counter(), {{";EXIF", 5}, {";EXIF;Lens", 3}}, {{";EXIF", true}});
    model->updateTree();
    const QModelIndex lens = model->index(QStringLiteral(";EXIF;Lens"));
    ASSERT_TRUE(lens.isValid());
    EXPECT_EQ(lens.data().toString(), QStringLiteral("Lens (3)"));
    // A run has published that no version carries the value; the tree still holds the row.
    MetaCountingTestAccess::publish(model->counter(), {{";EXIF", 5}}, {{";EXIF", true}});
    EXPECT_EQ(lens.data().toString(), QStringLiteral("Lens"));
    model->updateTree();
    EXPECT_FALSE(model->index(QStringLiteral(";EXIF;Lens")).isValid());
}

TEST_F(TreeRows, AShutDownCounterNoLongerHearsItsContainer)
{
    MetaCountingAsset* c = model->counter();
    ASSERT_FALSE(c->restartPending());
    c->shutDown();
    emit model->container()->refinementsChanged();
    emit model->container()->containsTheWorldChanged(false);
    EXPECT_FALSE(c->restartPending());
    EXPECT_FALSE(c->quietTimer()->isActive());
    EXPECT_FALSE(c->retryTimer()->isActive());
}

} // namespace
