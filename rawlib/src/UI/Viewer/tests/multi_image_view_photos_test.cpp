// The multi-image view over imported photographs: a press on another image makes it hot as one
// undoable step (not on the hot one, the overflow line or empty space); a version's zoom and
// centre come back with it; switching to one new image forgets them; and the kept zoom of the
// last image when switching, with its preference.
#include "PhotoCatalogue.h"

#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "UI/Viewer/ImageItem.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "UI/Viewer/MultiImageView.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>

using namespace photocatalogue;

namespace {

void widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_multi_image_view_photos_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    Q_UNUSED(app);
}

// The view with its layout animation in sight.
class TestView : public MultiImageView
{
public:
    TestView() : MultiImageView(nullptr, nullptr) {}
    bool animating() const { return m_timeLine.state() == QTimeLine::Running; }
};

class Photos : public PhotoCatalogue
{
protected:
    void SetUp() override
    {
        widgets();
        PhotoCatalogue::SetUp();
        saved = {globals->multiView, globals->lockZoom, globals->maintainZoomWhenSwitchingImages};
        globals->maxMultiviewImages = 6;
    }
    void TearDown() override
    {
        if (view)
            view->setSelectionList(nullptr);
        view.reset();
        globals->multiView = saved[0];
        globals->lockZoom = saved[1];
        globals->maintainZoomWhenSwitchingImages = saved[2];
        PhotoCatalogue::TearDown();
    }
    void make(bool multi, QSize size = QSize(1000, 500))
    {
        globals->multiView = multi;
        view.reset(new TestView);
        view->resize(size);
        view->show();
        ASSERT_TRUE(spinUntil([&] { return view->scene()->sceneRect() == QRectF(QPointF(0, 0), QSizeF(size)); }));
        view->setSelectionList(&list);
    }
    // The viewport showing photograph i, or null.
    ImageViewportItem* shown(int i) const
    {
        for (ImageViewportItem* v : view->viewportItems())
            if (v->imageItem() && !v->imageItem()->version().isNull() && v->imageItem()->version()->row().id == shot[i].version)
                return v;
        return nullptr;
    }
    void press(const QPointF& at)
    {
        QGraphicsSceneMouseEvent e(QEvent::GraphicsSceneMousePress);
        e.setScenePos(at);
        e.setButton(Qt::LeftButton);
        e.setButtons(Qt::LeftButton);
        QCoreApplication::sendEvent(view->scene(), &e);
        QGraphicsSceneMouseEvent up(QEvent::GraphicsSceneMouseRelease);
        up.setScenePos(at);
        up.setButton(Qt::LeftButton);
        QCoreApplication::sendEvent(view->scene(), &up);
    }
    // Waits until the layout has placed every viewport and its animation has ended.
    bool laidOut(int n)
    {
        const bool ok = spinUntil(
            [&] {
                if (view->viewportItems().size() != n || view->animating())
                    return false;
                for (ImageViewportItem* v : view->viewportItems())
                    if (!v->isVisible() || v->boundingRect().width() < 10)
                        return false;
                return true;
            });
        if (!ok) {
            for (ImageViewportItem* v : view->viewportItems())
                qWarning() << "viewport" << v->isVisible() << v->boundingRect() << v->pos();
            qWarning() << view->viewportItems().size() << "viewports, wanted" << n;
        }
        return ok;
    }
    // Zooms viewport v to 1:1 around the image point p (as a pan would leave it).
    static void zoomTo(ImageViewportItem* v, int index, const QPointF& p)
    {
        v->setFitToScreen(false);
        v->setZoomIndex(index, false);
        v->centerOn(p);
    }

    SelectionList list;
    std::unique_ptr<TestView> view;
    std::array<bool, 3> saved{};
};

TEST_F(Photos, APressOnAnotherImageMakesItHotAsOneStep)
{
    put(list, records({0, 1, 2, 3, 4, 5, 6, 7}, 0)); // eight: six shown and the overflow line
    make(true);
    ASSERT_TRUE(laidOut(6));
    ASSERT_TRUE(view->overflowLabel()->isVisible());
    Commander* commander = Commander::instance();
    commander->clear();
    const HID hot = list.hotness().hid;
    ASSERT_EQ(hot, shot[0].hid);
    ASSERT_TRUE(shown(0));
    // The hot image, the overflow line and the space between the viewports change nothing.
    press(shown(0)->sceneBoundingRect().center());
    press(view->overflowLabel()->sceneBoundingRect().center());
    press(QPointF(0.5, 0.5));
    EXPECT_EQ(commander->count(), 0);
    EXPECT_EQ(list.hotness().hid, hot);

    ImageViewportItem* other = shown(5);
    ASSERT_TRUE(other);
    press(other->sceneBoundingRect().center());
    EXPECT_EQ(commander->count(), 1);
    EXPECT_EQ(commander->undoText(), "Selection");
    EXPECT_EQ(list.hotness().hid, shot[5].hid);
    EXPECT_EQ(list.visibleRecords().size(), 8) << "only the hot record changes";
    commander->undo();
    EXPECT_EQ(list.hotness().hid, hot);
}

TEST_F(Photos, AVersionComesBackAtItsZoomAndCentreOrInFit)
{
    globals->lockZoom = false;
    put(list, records({0, 1, 2}, 0));
    make(true);
    ASSERT_TRUE(laidOut(3));
    ImageViewportItem* a = shown(0);
    ASSERT_TRUE(a);
    ASSERT_TRUE(shown(1)->fitToScreen());
    const QPointF p(300, 200);
    zoomTo(a, 0, p);
    ASSERT_EQ(a->zoomIndex(), 0);
    const QPointF centre = a->center();
    EXPECT_LT(QLineF(centre, p).length(), 2) << "the 640-pixel photograph is larger than its viewport at 1:1";
    ASSERT_TRUE(view->savedPositions().contains(shot[0].version));
    EXPECT_EQ(view->savedPositions().value(shot[0].version).first, 0);

    put(list, records({1, 2, 3}, 0)); // the zoomed one leaves
    ASSERT_TRUE(laidOut(3));
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(shown(3)->fitToScreen()) << "unlocked, a new image starts in fit";
    put(list, records({0, 1, 2}, 0)); // and comes back
    ASSERT_TRUE(laidOut(3));
    a = shown(0);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->fitToScreen());
    EXPECT_EQ(a->zoomIndex(), 0);
    EXPECT_LT(QLineF(a->center(), centre).length(), 2);
    EXPECT_FALSE(view->savedPositions().contains(shot[3].version)) << "a viewport left in fit keeps no position";

    // One left in fit comes back in fit.
    put(list, records({0, 2}, 0));
    ASSERT_TRUE(laidOut(2));
    put(list, records({0, 1, 2}, 0));
    ASSERT_TRUE(laidOut(3));
    EXPECT_TRUE(shown(1)->fitToScreen());
    EXPECT_EQ(shown(0)->zoomIndex(), 0);
}

TEST_F(Photos, LockedViewportsShareTheLastPositionUntilOneNewImageIsShown)
{
    globals->lockZoom = true;
    put(list, records({0, 1, 2}, 0));
    make(true);
    ASSERT_TRUE(laidOut(3));
    const QPointF p(300, 200);
    zoomTo(shown(0), 0, p);
    ASSERT_EQ(view->savedPositions().value(DbID()).first, 0);
    // Beside the others, a new image takes the shared zoom; the zoomed one leaves with its own.
    put(list, records({1, 2, 3}, 0));
    ASSERT_TRUE(laidOut(3));
    ASSERT_TRUE(shown(3));
    EXPECT_FALSE(shown(3)->fitToScreen());
    EXPECT_EQ(shown(3)->zoomIndex(), 0);
    ASSERT_TRUE(view->savedPositions().contains(shot[0].version));
    // Alone, a new image forgets every position and starts in fit (the 512-pixel square one is
    // taller than the 496-pixel viewport).
    put(list, records({5}, 0));
    ASSERT_TRUE(laidOut(1));
    ASSERT_TRUE(shown(5));
    EXPECT_TRUE(shown(5)->fitToScreen());
    EXPECT_FALSE(view->savedPositions().contains(shot[0].version)) << "forgotten";
}

TEST_F(Photos, SwitchingTheHotImageKeepsTheLastZoomOnlyWithThePreference)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        globals->maintainZoomWhenSwitchingImages = keep;
        put(list, records({0, 1}, 0));
        make(false, QSize(400, 300)); // both photographs fit at less than 1:1
        ASSERT_TRUE(laidOut(1));
        ASSERT_TRUE(shown(0)) << "single mode shows the hot version";
        const QPointF p(300, 200);
        zoomTo(shown(0), 0, p);
        const QPointF centre = shown(0)->center();
        put(list, records({0, 1}, 1));
        ASSERT_TRUE(spinUntil([&] { return shown(1) != nullptr && !shown(0); }));
        ASSERT_TRUE(laidOut(1));
        if (keep) {
            EXPECT_FALSE(shown(1)->fitToScreen());
            EXPECT_EQ(shown(1)->zoomIndex(), 0);
            EXPECT_LT(QLineF(shown(1)->center(), centre).length(), 2);
        } else {
            EXPECT_TRUE(shown(1)->fitToScreen());
        }
        view->setSelectionList(nullptr);
        view.reset();
    }
}

} // namespace

namespace {

// Counts the starts of the layout animation, which a loaded machine may have finished before a
// test looks.
class StartCountingView : public TestView
{
public:
    StartCountingView()
    {
        QObject::connect(&m_timeLine, &QTimeLine::stateChanged, [this](QTimeLine::State s) {
            if (s == QTimeLine::Running)
                ++starts;
        });
    }
    int starts = 0;
};

// A layout that leaves every viewport where and as large as it is starts no animation; one that
// changes a viewport's place or size, even its height alone, animates.
TEST_F(Photos, ALayoutAnimatesOnlyWhenAViewportMovesOrChangesSize)
{
    put(list, records({0, 1}, 0));
    globals->multiView = true;
    auto* v = new StartCountingView;
    view.reset(v);
    v->resize(1000, 500);
    v->show();
    ASSERT_TRUE(spinUntil([&] { return v->scene()->sceneRect() == QRectF(0, 0, 1000, 500); }));
    v->setSelectionList(&list);
    ASSERT_TRUE(laidOut(2));
    int starts = v->starts;
    v->positionItems();
    EXPECT_EQ(v->starts, starts) << "nothing moved";

    struct Case { const char* name; QSize size; bool onlyHeight; } cases[] = {
        {"taller", {1000, 560}, true}, // the two side-by-side cells grow in height alone
        {"wider", {1100, 560}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageViewportItem* first = v->viewportItems().first();
        const QRectF was(first->pos(), first->boundingRect().size());
        starts = v->starts;
        v->resize(c.size);
        ASSERT_TRUE(spinUntil([&] { return v->scene()->sceneRect().size() == QSizeF(c.size); }));
        ASSERT_TRUE(laidOut(2));
        ASSERT_EQ(v->viewportItems().first(), first);
        const QRectF now(first->pos(), first->boundingRect().size());
        if (c.onlyHeight) {
            ASSERT_EQ(now.topLeft(), was.topLeft());
            ASSERT_EQ(now.width(), was.width());
            ASSERT_NE(now.height(), was.height());
        }
        EXPECT_EQ(v->starts - starts, now != was ? 1 : 0);
    }
}

// With several images shown a paint first only prepares every image's frame, then draws them all
// waiting for their frames; the paint after it waits again.
TEST_F(Photos, WithSeveralImagesEachPaintDrawsEveryImage)
{
    put(list, records({0, 1}, 0));
    make(true);
    ASSERT_TRUE(laidOut(2));
    for (int paint = 0; paint < 2; ++paint) {
        SCOPED_TRACE(paint);
        view->grab();
        for (ImageViewportItem* v : view->viewportItems()) {
            ASSERT_TRUE(v->imageItem());
            EXPECT_TRUE(v->imageItem()->paintedSinceChange()) << "drawn, not only prepared";
            EXPECT_FALSE(v->noWaitPaint) << "the next paint waits for its frames";
        }
    }
}

} // namespace
