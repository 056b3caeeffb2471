// The slot controller's ranks: each started item ranks after those running, and an item that
// completes moves the later ones up by one, so their priorities keep their order. No worker
// pools run here: the items stay started, and their completions are told by hand.
#include "Batch/BatchAsset.h"
#include "Batch/BatchController.h"
#include "Batch/BatchItem.h"
#include "Batch/BatchQueue.h"
#include "BatchFixture.h"
#include "Asset/MemoryManager.h"
#include "Globals/GlobalsServices.h"
#include "Tasks/ResourceManager.h"

bool GlobalsServices::mainWindowClosing() { return false; }

TEST_F(BatchTest, ACompletedSlotMovesTheLaterRanksUpByOne)
{
    ASSERT_EQ(ResourceManager::cpu(), nullptr) << "the started items must not run";
    MemoryManager::instance(); // the default allocator of assets
    const int savedFlight = globals->batchFlight;
    globals->batchFlight = 4;
    BatchController c;
    auto* queue = new BatchQueue(BString("ranks"));
    globals->addBatchQueue(queue);
    for (int i = 0; i < 4; ++i)
        queue->queueItem(new BatchItem);
    for (int i = 0; i < 4; ++i)
        c.startOne();
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(c.slot(i).rank, i);

    // The second one completes: the two after it move up, the first keeps its place.
    c.assetComplete(c.slot(1).asset, 0);
    EXPECT_EQ(c.slot(0).rank, 0);
    EXPECT_EQ(c.slot(1).rank, -1) << "free";
    EXPECT_EQ(c.slot(2).rank, 1);
    EXPECT_EQ(c.slot(3).rank, 2);
    EXPECT_EQ(c.completedCount(), 1);

    globals->batchFlight = savedFlight;
    queue->doCancel();
}

// A flight lowered to none before a run starts nothing and loses no item: the next controller
// with a flight starts it in its first slot.
TEST_F(BatchTest, AFlightOfNoneStartsNothing)
{
    ASSERT_EQ(ResourceManager::cpu(), nullptr) << "the started items must not run";
    MemoryManager::instance();
    const int savedFlight = globals->batchFlight;
    globals->batchFlight = 2;
    BatchController c;
    auto* queue = new BatchQueue(BString("none"));
    globals->addBatchQueue(queue);
    queue->queueItem(new BatchItem);
    globals->batchFlight = 0;
    c.startOne();
    EXPECT_EQ(queue->activeCount(), 0);
    EXPECT_EQ(queue->runableCount(), 1) << "the item waits";

    globals->batchFlight = 2;
    BatchController next;
    next.startOne();
    EXPECT_EQ(queue->activeCount(), 1);
    EXPECT_EQ(next.slot(0).busy, 1);
    EXPECT_EQ(next.slot(0).queue, queue);

    globals->batchFlight = savedFlight;
    queue->doCancel();
}

LMV_XDG_SANDBOX_MAIN
