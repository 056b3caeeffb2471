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

    // The item's own answer for each row: the rows' items, and none past either end.
    const BrowseItem* item = static_cast<const BrowseItem*>(exif.internalPointer());
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->childCount(), 2);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const BrowseItem* child = item->child(row);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child, model->index(row, 0, exif).internalPointer());
        EXPECT_EQ(child->parent(), item);
        EXPECT_EQ(child->row(), row);
    }
    for (const int row : {2, 3, -1})
        EXPECT_EQ(item->child(row), nullptr) << row;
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

// A burst of requests: each one restarts the single-shot quiet time (20 ms) and the retry
// (200 ms); the quiet end schedules the count and stops the retry, so nothing is left armed once
// the counter is valid again.
TEST_F(TreeRows, ABurstOfRequestsWaitsForTheQuietTimeThenCounts)
{
    MetaCountingAsset* c = model->counter();
    for (int i = 0; i < 5; ++i)
        c->restartAsset();
    EXPECT_TRUE(c->restartPending());
    for (QTimer* t : {c->quietTimer(), c->retryTimer()}) {
        EXPECT_TRUE(t->isActive());
        EXPECT_TRUE(t->isSingleShot());
    }
    EXPECT_EQ(c->quietTimer()->interval(), 20);
    EXPECT_EQ(c->retryTimer()->interval(), 200);
    ASSERT_TRUE(spinUntil([c] { return !c->restartPending() && c->valid() && !c->isActive(); }));
    EXPECT_FALSE(c->quietTimer()->isActive());
    EXPECT_FALSE(c->retryTimer()->isActive());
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
