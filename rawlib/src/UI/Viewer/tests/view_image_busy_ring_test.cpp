// When every frame of a view image's ring is still being rendered, a new region takes the frame
// next in turn (the one set up longest ago), and the ring goes on from the one after it.
#include "PhotoCatalogue.h"

#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "Globals/Globals.h"
#include "Tasks/ResourceManager.h"
#include "UI/Viewer/ViewFrame.h"
#include "UI/Viewer/ViewImage.h"
#include "UI/Viewer/ViewTile.h"
#include "UI/Viewer/ViewTileList.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>

#include <thread>

using namespace photocatalogue;

namespace {

void widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_view_image_busy_ring_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    Q_UNUSED(app);
}

class BusyRing : public PhotoCatalogue
{
protected:
    int shots() const override { return 1; }
    void SetUp() override
    {
        widgets();
        PhotoCatalogue::SetUp();
    }
};

TEST_F(BusyRing, ANewRegionTakesTheFrameSetUpLongestAgoWhenEveryFrameIsBusy)
{
    ASSERT_TRUE(waitForBackgroundWork());
    AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(shot[0].version)));
    ASSERT_FALSE(v.isNull());
    {
        AutoUser user;
        ASSERT_EQ(v->waitBlock(user), 0);
    }
    // Every worker slot taken: a frame started stays queued, busy, until they are given back.
    TMResource* cpu = ResourceManager::cpu();
    ASSERT_NE(cpu, nullptr);
    const int held = cpu->maxConcurrent();
    ASSERT_TRUE(cpu->slotSemaphore()->tryAcquire(held, 30000));
    auto giveBack = qScopeGuard([&] { cpu->slotSemaphore()->release(held); });

    auto* image = new ViewImage;
    image->setVersion(v);
    image->costLimit = 1e9;
    const QRect region(8, 8, 32, 32);
    // Zooms a little apart, all of one level: no frame set up for one serves another.
    auto zoom = [](int k) { return 0.5 - 0.01 * k; };
    QList<ViewFrame*> started;
    for (int k = 0; k < ViewImage::kFrames; ++k) {
        image->prepareFrame(region, zoom(k), false);
        ViewFrame* f = image->frames[(image->nextFrame + ViewImage::kFrames - 1) % ViewImage::kFrames].get();
        ASSERT_TRUE(f->isActive()) << k;
        ASSERT_FALSE(started.contains(f)) << k;
        ASSERT_FALSE(f->tiles.isEmpty()) << k << ": a frame with tiles to render";
        started << f;
    }
    // Taking a busy frame waits for it to end: the slots go back once its tiles are told to stop
    // (the list asks for them then), whichever frame that is.
    QList<ViewTile*> watched;
    for (ViewFrame* f : started)
        watched << f->tiles;
    QList<int> asked;
    for (ViewTile* t : watched)
        asked << t->requestorCount();
    std::thread giver([&] {
        for (bool told = false; !told;) {
            for (int i = 0; i < watched.size() && !told; ++i)
                told = watched[i]->requestorCount() != asked[i];
            if (!told)
                std::this_thread::yield();
        }
        cpu->slotSemaphore()->release(held);
        TMMangler::instance()->dispatchWorkers(cpu);
    });
    giveBack.dismiss();
    const int k = ViewImage::kFrames;
    AssetPtr<ViewFrame>& f = image->assignFrame(region, zoom(k), 99, false);
    giver.join();
    EXPECT_EQ(f.get(), started[0]) << "the frame set up longest ago is taken";
    ASSERT_NE(f->tileList, nullptr);
    EXPECT_DOUBLE_EQ(f->tileList->zoom, zoom(k));
    EXPECT_EQ(image->nextFrame, 1);
    // Frames still queued: the image goes the way the viewer lets one go, once they are done.
    QPointer<ViewImage> gone(image);
    image->delayedDelete();
    EXPECT_TRUE(spinUntil([&] { return gone.isNull(); }));
}

} // namespace
