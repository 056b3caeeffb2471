// The grid's image loader with every slot taken: a pass that finds four images loading and more
// items waiting ends, and the next item starts only when a slot frees.
#include "ThumbLoaderItems.h"

#include <QSemaphore>

using namespace browselib;

namespace {

using namespace thumbtests;

TEST(ImageSlots, APassWithEverySlotTakenEndsAndTheNextItemWaitsForAFreeSlot)
{
    widgets();
    ensureResources();
    MemoryManager::instance();
    reset();
    QList<HID> hids;
    for (quint64 h = 1; h <= 6; ++h)
        hids << HID(1, h);
    TestView t(hids);
    AssetPtr<ThumbThumbAsset> loader(new ThumbThumbAsset(&t.view));
    QList<AssetPtr<HeldImage>> images;
    QMutex imagesLock;
    // Item 1 never has a thumbnail to load, so it is a candidate in every pass.
    g_makeImage = [&](ThumbItem* item) {
        if (item->hid().hid == 1)
            return AssetPtr<ThumbQImageAsset>();
        auto* image = new HeldImage;
        QMutexLocker lock(&imagesLock);
        images << AssetPtr<HeldImage>(image);
        return AssetPtr<ThumbQImageAsset>(image);
    };
    Holder holder;
    holder.addAsset(loader, 30000);
    {
        QMutexLocker lock(&t.view.m_itemLock);
        loader->onScreen = t.visible({});
    }
    loader->restart();
    const bool ended = spinUntil([&] { return loader->valid(); });
    EXPECT_TRUE(ended) << "four loading: the pass ends with items still waiting";
    EXPECT_EQ(loader->inFlightCount(), 4);
    {
        QMutexLocker lock(&g_stateLock);
        EXPECT_EQ(g_started, (QList<HID>{HID(1, 2), HID(1, 3), HID(1, 4), HID(1, 5)}));
    }
    AssetPtr<HeldImage> first;
    {
        QMutexLocker lock(&imagesLock);
        ASSERT_FALSE(images.isEmpty());
        first = images.first();
    }
    first->finish(loader.get());
    EXPECT_TRUE(spinUntil([&] {
        QMutexLocker lock(&g_stateLock);
        return g_started.contains(HID(1, 6));
    })) << "a freed slot starts the next item";
    // Every image finishes, so that the loader's last run ends before the view goes.
    for (int round = 0; round < 8; ++round) {
        QList<AssetPtr<HeldImage>> open;
        {
            QMutexLocker lock(&imagesLock);
            for (const AssetPtr<HeldImage>& image : qAsConst(images))
                if (!image->done)
                    open << image;
        }
        if (open.isEmpty())
            break;
        for (const AssetPtr<HeldImage>& image : qAsConst(open))
            image->finish(loader.get());
        spinUntil([&] { return loader->valid(); });
    }
    EXPECT_TRUE(spinUntil([&] { return loader->valid() && !loader->isActive(); }));
    EXPECT_EQ(loader->inFlightCount(), 0);
    // What the grid's destructor does: a run still to come ends without reaching the view.
    loader->viewGone.store(true);
    loader->restart();
    EXPECT_TRUE(spinUntil([&] { return loader->valid() && !loader->isActive(); }));
    holder.removeAsset(loader);
    images.clear();
    g_makeImage = nullptr;
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A pass that waits to finish (its wait list taken by an image's notice) has let the grid's items
// go: painting and placing on the GUI thread are not held up by it.
TEST(ImageSlots, APassWaitingToFinishHoldsNoItemLock)
{
    widgets();
    ensureResources();
    MemoryManager::instance();
    reset();
    TestView t({HID(1, 1)});
    AssetPtr<ThumbThumbAsset> loader(new ThumbThumbAsset(&t.view));
    QSemaphore inPass, listTaken;
    std::atomic<int> calls{0};
    // Called in the pass, under the item lock; the item has no image to load.
    g_makeImage = [&](ThumbItem*) {
        if (calls++ == 0) {
            inPass.release();
            listTaken.tryAcquire(1, 10000);
        }
        return AssetPtr<ThumbQImageAsset>();
    };
    Holder holder;
    holder.addAsset(loader, 30000);
    {
        QMutexLocker lock(&t.view.m_itemLock);
        loader->onScreen = t.visible({});
    }
    loader->restart();
    inPass.acquire(1);  // the pass starts
    QMutex* list = loader->waitList()->lock();
    list->lock();
    listTaken.release();
    const bool itemsFree = t.view.m_itemLock.tryLock(2000);
    if (itemsFree)
        t.view.m_itemLock.unlock();
    list->unlock();
    EXPECT_TRUE(itemsFree) << "the pass held the item lock while it waited for its wait list";
    EXPECT_TRUE(spinUntil([&] { return loader->valid() && !loader->isActive(); }));
    loader->viewGone.store(true);
    loader->restart();
    EXPECT_TRUE(spinUntil([&] { return loader->valid() && !loader->isActive(); }));
    holder.removeAsset(loader);
    g_makeImage = nullptr;
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace
