// The grid's data and image loaders against a test view: the data loader over an imported
// catalogue serves on-screen items first and ends even for an item the catalogue never answers;
// the image loader starts on-screen images first and never has more than four loading.
#include "ThumbLoaderItems.h"
#include "Asset/AnonAllocator.h"

using namespace browselib;

namespace {

using namespace thumbtests;

class DataLoader : public Library
{
protected:
    void TearDown() override
    {
        reset();
        Library::TearDown();
    }
};

TEST_F(DataLoader, OnScreenItemsFirstAndTheLoaderEndsForAnItemNeverAnswered)
{
    reset();
    QList<HID> hids;
    for (const Photo& p : qAsConst(photos))
        hids << p.hid;
    const HID unknown(db, 987654321);
    hids << unknown;
    TestView t(hids);
    const QList<HID> on{photos[30].hid, photos[31].hid, photos[35].hid};
    int updates = 0;
    QObject::connect(&t.view, &ThumbView::doSceneUpdate, [&] { ++updates; });

    AssetPtr<ThumbDataAsset> loader(new ThumbDataAsset(&t.view));
    Holder holder;
    holder.addAsset(loader, 30000);
    {
        QMutexLocker lock(&t.view.m_itemLock);
        loader->onScreen = t.visible(on);
    }
    loader->restart();
    ASSERT_TRUE(spinUntil([&] { return loader->valid() && !loader->isActive(); })) << "the loader ends";
    QCoreApplication::processEvents();
    EXPECT_GE(updates, 2) << "one scene update per pass";

    QMutexLocker lock(&g_stateLock);
    ASSERT_EQ(g_dataOrder.size(), photos.size());
    EXPECT_EQ(QSet<HID>(g_dataOrder.begin(), g_dataOrder.begin() + 3), QSet<HID>(on.begin(), on.end()));
    for (int i = 0; i < photos.size(); ++i) {
        const ItemState& s = g_state[t.items[i]];
        SCOPED_TRACE(photos[i].file.toStdString());
        // The values the bulk changes of the library set, read through the version's settingID.
        EXPECT_EQ(s.settings.value(QStringLiteral("rating"), -1), photos[i].rating);
        EXPECT_EQ(s.settings.value(QStringLiteral("label"), -1), photos[i].label);
        EXPECT_EQ(s.settings.value(QStringLiteral("tag"), -1), photos[i].tag);
        EXPECT_TRUE(s.settings.contains(QStringLiteral("metaDirty")));
        EXPECT_EQ(s.name, photos[i].file);
        EXPECT_EQ(s.master.db, db);
    }
    EXPECT_FALSE(g_state[t.items.last()].hasData) << "nothing to give, but the loader still ends";
    // A master's own version is its master version: at least one item per master is.
    int own = 0;
    for (int i = 0; i < photos.size(); ++i)
        own += g_state[t.items[i]].master == photos[i].hid;
    EXPECT_GT(own, 0);
}

TEST(DataLoaderAlone, AViewWithoutItemsIsDoneAtOnce)
{
    widgets();
    ensureResources();
    MemoryManager::instance();
    reset();
    TestView t({});
    AssetPtr<ThumbDataAsset> data(new ThumbDataAsset(&t.view));
    AssetPtr<ThumbThumbAsset> thumbs(new ThumbThumbAsset(&t.view));
    Holder holder;
    holder.addAsset(data, 30000);
    holder.addAsset(thumbs, 30000);
    EXPECT_FALSE(data->valid());
    data->restart();
    thumbs->restart();
    EXPECT_TRUE(spinUntil([&] { return data->valid() && thumbs->valid() && !data->isActive() && !thumbs->isActive(); }));
}

// A version with nothing to draw ends its image at once; its slot must free, or the grid's
// loader stays at four in flight and never loads another thumbnail.
TEST(ImageLoader, AnImageWithNothingToDrawFreesItsSlot)
{
    widgets();
    ensureResources();
    MemoryManager::instance();
    reset();
    TestView t({HID(1, 1), HID(1, 2)});
    AssetPtr<ThumbThumbAsset> loader(new ThumbThumbAsset(&t.view));
    QList<AssetPtr<ThumbQImageAsset>> images;
    QMutex imagesLock;
    g_makeImage = [&](ThumbItem*) {
        AssetPtr<ThumbQImageAsset> image(new ThumbQImageAsset(AssetPtr<VersionAsset>()));
        QMutexLocker lock(&imagesLock);
        images << image;
        return image;
    };
    Holder holder;
    holder.addAsset(loader, 30000);
    {
        QMutexLocker lock(&t.view.m_itemLock);
        loader->onScreen = t.visible({});
    }
    loader->restart();
    ASSERT_TRUE(spinUntil([&] { return loader->valid(); }));
    ASSERT_EQ(loader->inFlightCount(), 2);
    {
        QMutexLocker lock(&imagesLock);
        for (const AssetPtr<ThumbQImageAsset>& image : qAsConst(images)) {
            holder.addAsset(image, 1000);
            holder.startAsset(image);
        }
    }
    EXPECT_TRUE(spinUntil([&] { return loader->inFlightCount() == 0; }))
        << "the images are still held, so only their finished runs can free the slots";
    g_makeImage = nullptr;
    EXPECT_TRUE(spinUntil([&] { return loader->valid() && !loader->isActive(); }));
    images.clear();
}

TEST(ImageLoader, OnScreenFirstAndNeverMoreThanFourLoading)
{
    widgets();
    ensureResources();
    MemoryManager::instance();
    reset();
    QList<HID> hids;
    for (quint64 h = 1; h <= 10; ++h)
        hids << HID(1, h);
    TestView t(hids);
    AssetPtr<ThumbThumbAsset> loader(new ThumbThumbAsset(&t.view));
    QList<AssetPtr<HeldImage>> images;
    std::atomic<int> loading{0}, most{0};
    QMutex imagesLock;
    // Item 3 has no thumbnail the first two times it is asked; item 9's image is ready at once.
    int askedThree = 0;
    g_makeImage = [&](ThumbItem* item) {
        if (item->hid().hid == 3 && ++askedThree <= 2)
            return AssetPtr<ThumbQImageAsset>();
        auto* image = new HeldImage;
        if (item->hid().hid == 9) {
            image->done = true;
        } else {
            const int now = ++loading;
            most = std::max(most.load(), now);
        }
        QMutexLocker lock(&imagesLock);
        images << AssetPtr<HeldImage>(image);
        return AssetPtr<ThumbQImageAsset>(image);
    };
    Holder holder;
    holder.addAsset(loader, 30000);
    const QList<HID> on{HID(1, 6), HID(1, 7), HID(1, 8)};
    {
        QMutexLocker lock(&t.view.m_itemLock);
        loader->onScreen = t.visible(on);
    }
    loader->restart();
    ASSERT_TRUE(spinUntil([&] { return loader->valid(); }));
    EXPECT_EQ(loader->inFlightCount(), 4);
    {
        QMutexLocker lock(&g_stateLock);
        ASSERT_GE(g_started.size(), 4);
        EXPECT_EQ(QSet<HID>(g_started.begin(), g_started.begin() + 3), QSet<HID>(on.begin(), on.end()));
        for (const HID& h : on)
            EXPECT_TRUE(g_state[t.view.m_items.value(h)].highRequest);
    }
    // Finish images one at a time: a slot frees, the next item starts, never more than four.
    for (int round = 0; round < 12; ++round) {
        AssetPtr<HeldImage> next;
        {
            QMutexLocker lock(&imagesLock);
            for (const AssetPtr<HeldImage>& image : qAsConst(images))
                if (!image->done) {
                    next = image;
                    break;
                }
        }
        if (next.isNull())
            break;
        --loading;
        next->finish(loader.get());
        ASSERT_TRUE(spinUntil([&] { return loader->valid(); }));
        EXPECT_LE(loader->inFlightCount(), 4);
    }
    EXPECT_LE(most.load(), 4);
    {
        QMutexLocker lock(&g_stateLock);
        EXPECT_EQ(g_started.size(), 10) << "every item got its image";
    }
    EXPECT_EQ(askedThree, 3) << "an item without a thumbnail is asked again in a later pass";
    EXPECT_EQ(loader->inFlightCount(), 0);
    // The view outlives its loaders' last runs.
    images.clear();
    g_makeImage = nullptr;
    EXPECT_TRUE(spinUntil([&] { return loader->valid() && !loader->isActive(); }));
    holder.removeAsset(loader);
}

} // namespace

// A finishing image restarts its loader, which may then run after its grid has gone: such a run
// must end without reaching the grid.
TEST(Loaders, ARunAfterTheGridHasGoneEndsWithoutIt)
{
    widgets();
    ensureResources();
    MemoryManager::instance();
    reset();
    AssetPtr<ThumbDataAsset> data;
    AssetPtr<ThumbThumbAsset> thumbs;
    {
        TestView t({HID(1, 1), HID(1, 2)});
        data = AssetPtr<ThumbDataAsset>(new ThumbDataAsset(&t.view));
        thumbs = AssetPtr<ThumbThumbAsset>(new ThumbThumbAsset(&t.view));
    }
    // What the grid's destructor leaves: the flag raised, the pointer no longer valid.
    data->viewGone.store(true);
    thumbs->viewGone.store(true);
    data->view = nullptr;
    thumbs->view = nullptr;
    Holder holder;
    holder.addAsset(data, 30000);
    holder.addAsset(thumbs, 30000);
    data->restart();
    thumbs->restart();
    EXPECT_TRUE(spinUntil([&] { return data->valid() && !data->isActive(); }));
    EXPECT_TRUE(spinUntil([&] { return thumbs->valid() && !thumbs->isActive(); }));
    EXPECT_EQ(thumbs->inFlightCount(), 0);
}

// However its run ends (the work done, or the grid gone), a loader is marked as used at its
// allocator, as any asset is that has just done its work.
TEST(Loaders, ARunThatEndsMarksItsLoaderAsUsed)
{
    widgets();
    ensureResources();
    MemoryManager::instance();
    reset();
    auto* allocator = dynamic_cast<AnonAllocator*>(Asset::s_allocator);
    ASSERT_NE(allocator, nullptr);
    // Whether `a` was used after `b` (other assets may be used meanwhile, in any order).
    auto usedLater = [&](Asset* a, Asset* b) {
        const QList<Asset*> used = allocator->listFromHead();
        const int ia = used.indexOf(a), ib = used.indexOf(b);
        return ia >= 0 && ib >= 0 && ia < ib;
    };
    // The data loader over a grid without items needs no catalogue; the image loader's items have
    // no thumbnail to load, so its pass walks them and ends.
    TestView empty({});
    TestView items({HID(1, 1), HID(1, 2)});
    auto check = [&](auto loader, TestView& t, bool gone) {
        Holder holder;
        holder.addAsset(loader, 30000);
        loader->viewGone.store(gone);
        {
            QMutexLocker lock(&t.view.m_itemLock);
            loader->onScreen = t.visible({});
        }
        AssetPtr<ThumbDataAsset> other(new ThumbDataAsset(&t.view));
        other->touch();
        ASSERT_TRUE(usedLater(other.get(), loader.get())) << "another asset was used after the loader was made";
        loader->restart();
        ASSERT_TRUE(spinUntil([&] { return loader->valid() && !loader->isActive(); }));
        EXPECT_TRUE(usedLater(loader.get(), other.get()));
        holder.removeAsset(loader);
    };
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "the grid has gone" : "the grid is there");
        {
            SCOPED_TRACE("data loader");
            check(AssetPtr<ThumbDataAsset>(new ThumbDataAsset(&empty.view)), empty, gone);
        }
        {
            SCOPED_TRACE("image loader");
            check(AssetPtr<ThumbThumbAsset>(new ThumbThumbAsset(&items.view)), items, gone);
        }
    }
}
