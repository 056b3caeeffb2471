/*
 * Checks how a split view shows two images on either side of a movable line, and the model that
 * holds its rectangle, line position, zoom and on/off state. Setting one of these moves the two
 * clip rectangles, the slider, its line and its handle, which the tests read back from the scene
 * items. Mouse events are sent straight to the slider: a release after a move ends a drag, while a
 * release alone is a click and starts a sweep. Most sweep tests replace the timer with a stored
 * callback and set the animation's time by hand, so nothing waits on a real clock.
 */
#include "ImageItem.h"
#include "SplitView.h"
#include "SplitViewModel.h"
#include "SplitViewSlider.h"

#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPropertyAnimation>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Puts a split view with two images into a scene. The member initialisers create the items before
// the constructor body uses them, and the captured this stays valid because the destructor deletes
// the split view, and its slider with it, while the fixture's members still exist.
struct SplitFixture : ::testing::Test {
    SplitFixture()
    {
        scene.addItem(split);
        split->setViews(first, second);
        // The return sweep waits on this instead of a timer.
        split->slider()->setScheduler([this](int ms, QObject*, std::function<void()> step) {
            delays << ms;
            // The step is kept, not run: a test plays the end of the wait by calling pending()
            // itself.
            pending = std::move(step);
        });
    }
    ~SplitFixture() override
    {
        // The scene owns the items added to it; removing the split view hands it back, so that it
        // can be deleted here. The images go last because the split view releases them when it
        // dies.
        scene.removeItem(split);
        delete split;
        delete first;
        delete second;
    }
    QRectF left() const { return split->leftClipper()->boundingRect(); }
    QRectF right() const { return split->rightClipper()->boundingRect(); }
    // Plays the running sweep to its end, as the animation clock would.
    void finishSweep()
    {
        QPropertyAnimation* a = split->slider()->animation();
        ASSERT_EQ(a->state(), QAbstractAnimation::Running);
        // Reaching the full duration applies the end value and finishes the animation, which in
        // turn lets the slider ask for its return sweep.
        a->setCurrentTime(a->duration());
    }
    // sendEvent delivers to the slider without hit testing, so no view or matching mouse position
    // is needed. Whether this ends a drag or counts as a click depends on a move having come
    // before.
    void release()
    {
        QGraphicsSceneMouseEvent e(QEvent::GraphicsSceneMouseRelease);
        e.setButton(Qt::LeftButton);
        scene.sendEvent(split->slider(), &e);
    }

    QGraphicsScene scene;
    SplitView* split = new SplitView();
    ImageItem* first = new ImageItem();
    ImageItem* second = new ImageItem();
    QList<int> delays;
    std::function<void()> pending;
};

}  // namespace

TEST_F(SplitFixture, FirstRectanglePutsTheLineJustLeftOfIt)
{
    QSignalSpy moved(split, &SplitView::splitterPositionChanged);
    split->setSplitRect(QRectF(0, 0, 4000, 3000));
    // The line starts one unit left of the rectangle: 0 - 1 = -1. The clip edge is held inside, so
    // the left part has no width and the right one has it all.
    EXPECT_DOUBLE_EQ(split->sliderPosition(), -1.0);
    EXPECT_EQ(left(), QRectF(0, 0, 0, 3000));
    EXPECT_EQ(right(), QRectF(0, 0, 4000, 3000));
    EXPECT_FALSE(split->slider()->line()->isVisible());
    EXPECT_DOUBLE_EQ(split->slider()->pos().x(), -1.0);
    EXPECT_EQ(moved.count(), 0);  // it sat at -1 already
    SplitView other;
    QSignalSpy otherMoved(&other, &SplitView::splitterPositionChanged);
    // 500 - 1 = 499 differs from the starting -1, so this view does report its move, once.
    other.setSplitRect(QRectF(500, 0, 100, 100));
    ASSERT_EQ(otherMoved.count(), 1);
    EXPECT_DOUBLE_EQ(otherMoved.at(0).at(0).toDouble(), 499.0);
    // Each image hangs under its clipper, which is what cuts it off at the line.
    EXPECT_EQ(first->parentItem(), split->leftClipper());
    EXPECT_EQ(second->parentItem(), split->rightClipper());
}

TEST_F(SplitFixture, NewRectangleKeepsTheLineAtItsRelativePlace)
{
    split->setSplitRect(QRectF(0, 0, 4000, 3000));
    split->setSliderAtPosition(1000);
    EXPECT_EQ(left(), QRectF(0, 0, 1000, 3000));
    EXPECT_EQ(right(), QRectF(1000, 0, 3000, 3000));
    // The line stood at 1000 of 4000, a quarter of the width, so it goes to 1000 + 0.25 * 2000 =
    // 1500.
    split->setSplitRect(QRectF(1000, 0, 2000, 1500));
    EXPECT_DOUBLE_EQ(split->sliderPosition(), 1500.0);
    EXPECT_EQ(left(), QRectF(1000, 0, 500, 1500));
    EXPECT_EQ(right(), QRectF(1500, 0, 1500, 1500));
    EXPECT_TRUE(split->slider()->line()->isVisible());
}

TEST_F(SplitFixture, SplitOffShowsTheFirstViewWhole)
{
    split->setSplitRect(QRectF(0, 0, 4000, 3000));
    split->setSliderAtPosition(1000);
    split->setHasSplit(false);
    EXPECT_EQ(left(), QRectF(0, 0, 4000, 3000));
    // The right part keeps its height but shrinks to no width at the right edge.
    EXPECT_EQ(right(), QRectF(4000, 0, 0, 3000));
    EXPECT_FALSE(split->slider()->isVisible());
    // The line position outlives the off state, so the clip at 1000 returns without being set
    // again.
    split->setHasSplit(true);
    EXPECT_EQ(left(), QRectF(0, 0, 1000, 3000));
    EXPECT_TRUE(split->slider()->isVisible());
}

TEST_F(SplitFixture, ALineBeyondTheRectangleClipsAtItsEdge)
{
    split->setSplitRect(QRectF(100, 0, 400, 300));
    for (double x : {-50.0, 900.0}) {
        SCOPED_TRACE(x);
        split->setSliderAtPosition(x);
        // The clip edge is the nearer side of the rectangle: -50 gives 100, so the left part is 0
        // wide and the right 400; 900 gives 500 and the reverse.
        const double edge = x < 100 ? 100 : 500;
        EXPECT_EQ(left(), QRectF(100, 0, edge - 100, 300));
        EXPECT_EQ(right(), QRectF(edge, 0, 500 - edge, 300));
        // The slider itself stops one unit outside the rectangle, at 99 or 501, however far away
        // the requested position is.
        EXPECT_DOUBLE_EQ(split->slider()->pos().x(), x < 100 ? 99.0 : 501.0);
        EXPECT_FALSE(split->slider()->line()->isVisible());
    }
}

// The line shows while it lies on the rectangle, both edges included, and not a pixel beyond.
TEST_F(SplitFixture, TheLineShowsOnTheRectanglesEdgesToo)
{
    split->setSplitRect(QRectF(100, 0, 400, 300));
    const struct {
        double x;
        bool shown;
    } cases[] = {{100, true}, {500, true}, {300, true}, {99.5, false}, {500.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        split->setSliderAtPosition(c.x);
        EXPECT_EQ(split->slider()->line()->isVisible(), c.shown);
    }
}

TEST_F(SplitFixture, HandleKeepsItsScreenSize)
{
    split->setSplitRect(QRectF(0, 0, 4000, 3000));
    split->setZoom(2.0);
    // The scale is 1 / (7.5 * zoom), so at zoom 2 the 150 pixel picture covers 10 scene units,
    // which is 20 pixels on screen at any zoom.
    EXPECT_DOUBLE_EQ(split->slider()->handle()->scale(), 1.0 / 15.0);
    // 40 screen pixels above the bottom are 40 / 2 = 20 scene units at this zoom.
    EXPECT_DOUBLE_EQ(split->slider()->handle()->pos().y(), 3000.0 - 20.0);
    EXPECT_EQ(split->slider()->handle()->pixmap().size(), QSize(150, 150));
    // Half the picture's size as negative offset centres it on the item's origin, so scaling does
    // not shift it off the line.
    EXPECT_EQ(split->slider()->handle()->offset(), QPointF(-75, -75));
    // The handle picture is the resource, not an empty pixmap.
    const QImage picture = split->slider()->handle()->pixmap().toImage();
    EXPECT_GT(qAlpha(picture.pixel(75, 75)), 200);
    EXPECT_EQ(qAlpha(picture.pixel(1, 1)), 0);
}

TEST_F(SplitFixture, ClickAtTheLeftRestSweepsRightAndReturnsLater)
{
    split->setSplitRect(QRectF(0, 0, 4000, 3000));
    release();
    QPropertyAnimation* a = split->slider()->animation();
    EXPECT_EQ(a->duration(), 1000);
    // The sweep ends one unit past the right edge, the mirror image of the rest at -1, so the
    // right view is fully covered.
    EXPECT_EQ(a->endValue().toDouble(), 4001.0);
    a->setCurrentTime(500);
    // Half the time is half the way: -1 + 0.5 * 4002 = 2000.
    EXPECT_NEAR(split->sliderPosition(), 2000.0, 1e-9);  // linear
    finishSweep();
    EXPECT_DOUBLE_EQ(split->sliderPosition(), 4001.0);
    EXPECT_EQ(right().width(), 0.0);
    // The wait is requested once, after the first sweep ends. The assertion also guards the next
    // call, since an empty std::function throws.
    ASSERT_EQ(delays, QList<int>{2500});
    pending();
    EXPECT_EQ(a->endValue().toDouble(), -1.0);
    finishSweep();
    EXPECT_DOUBLE_EQ(split->sliderPosition(), -1.0);
}

TEST_F(SplitFixture, ClickElsewhereReturnsLeftAndADragDoesNotAnimate)
{
    split->setSplitRect(QRectF(0, 0, 4000, 3000));
    QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
    move.setPos(QPointF(1200, 50));
    move.setButtons(Qt::LeftButton);
    scene.sendEvent(split->slider(), &move);
    EXPECT_TRUE(split->sliderIsMoving());
    // The event position is in the slider's own coordinates, so 1200 from a slider at -1 is 1199
    // in the view.
    EXPECT_DOUBLE_EQ(split->sliderPosition(), 1199.0);  // the slider sat at -1
    release();
    EXPECT_FALSE(split->sliderIsMoving());
    EXPECT_NE(split->slider()->animation()->state(), QAbstractAnimation::Running);

    release();  // a click now
    // The line is at 1199, away from its left rest, so a click sends it straight back there.
    EXPECT_EQ(split->slider()->animation()->endValue().toDouble(), -1.0);
    finishSweep();
    EXPECT_DOUBLE_EQ(split->sliderPosition(), -1.0);
    // The sweep to the left is the last one; no return is scheduled after it.
    EXPECT_TRUE(delays.isEmpty());
}

// Uses no fixture because the slider has to keep its real timer, and the split view must die while
// the sweep and the wait are under way.
TEST(SplitView, DyingSliderDropsThePendingReturnAndTheViewsSurvive)
{
    QGraphicsScene scene;
    auto* split = new SplitView();
    auto* first = new ImageItem();
    auto* second = new ImageItem();
    scene.addItem(split);
    split->setViews(first, second);
    split->setSplitRect(QRectF(0, 0, 100, 100));
    QGraphicsSceneMouseEvent e(QEvent::GraphicsSceneMouseRelease);
    scene.sendEvent(split->slider(), &e);  // starts the sweep and the 2.5 s timer
    scene.removeItem(split);
    delete split;
    // A graphics item deletes its children when it is destroyed, so the images must be detached by
    // then; otherwise the deletes below would hit freed objects.
    EXPECT_EQ(first->parentItem(), nullptr);
    EXPECT_EQ(second->parentItem(), nullptr);
    QCoreApplication::processEvents();
    delete first;
    delete second;
}

// A new rectangle keeps the line at its relative place in the old one; after a rectangle without
// width or without height the line starts just left of the new one.
TEST(SplitViewModel, ANewRectangleKeepsTheLinesRelativePlace)
{
    SplitViewModel model;
    QSignalSpy rects(&model, &SplitViewModel::requestRectChange);
    // The steps build on one another, so their order matters. The second sets 50 but gets 10 - 1 =
    // 9, because the old rectangle has no height. The fourth has 100 of 400, a quarter, giving 100
    // + 0.25 * 800 = 300. The fifth keeps that quarter, but of no width, so 0. The sixth follows a
    // rectangle without width: 5 - 1 = 4.
    struct Step {
        double pos;  // set before the rectangle; NAN: left as it is
        QRectF rect;
        double expected;
    } const steps[] = {
        {NAN, QRectF(0, 0, 100, 0), -1.0},    {50.0, QRectF(10, 0, 200, 0), 9.0},
        {NAN, QRectF(0, 0, 400, 300), -1.0},  {100.0, QRectF(100, 0, 800, 600), 300.0},
        {NAN, QRectF(0, 0, 0, 10), 0.0},      {NAN, QRectF(5, 0, 50, 50), 4.0},
        {20.0, QRectF(-5, 0, 100, 100), 25.0},  // -5 + (20 - 5) * 100 / 50
    };
    int n = 0;
    for (const Step& step : steps) {
        // NAN is unequal even to itself, so the marker has to be tested with isnan.
        if (!std::isnan(step.pos))
            model.setSplitterPos(step.pos);
        model.setSplitRect(step.rect);
        EXPECT_DOUBLE_EQ(model.splitterPos(), step.expected) << step.rect.x() << " " << step.rect.width();
        // Each new rectangle is reported exactly once, even when the line moves with it.
        EXPECT_EQ(rects.count(), ++n);
        EXPECT_EQ(model.splitRect(), step.rect);
    }
    QSignalSpy pos(&model, &SplitViewModel::requestPosChange);
    model.setSplitRect(QRectF(-5, 0, 100, 100));  // the same again: nothing
    EXPECT_EQ(rects.count(), n);
    EXPECT_EQ(pos.count(), 0);
}

TEST(SplitViewModel, SettersReportOnlyChanges)
{
    SplitViewModel model;
    QSignalSpy pos(&model, &SplitViewModel::requestPosChange);
    QSignalSpy zoom(&model, &SplitViewModel::requestZoomChange);
    QSignalSpy split(&model, &SplitViewModel::requestHasSplitChange);
    // These three calls repeat the starting state: line at -1, zoom 1, split on.
    model.setSplitterPos(-1.0);
    // The sum is a different double from 1.0, so this passes only with a comparison that tolerates
    // tiny differences.
    model.setZoom(1.0 + 1e-14);
    model.setHasSplit(true);
    EXPECT_EQ(pos.count() + zoom.count() + split.count(), 0);
    model.setSplitterPos(5.0);
    model.setZoom(2.0);
    model.setHasSplit(false);
    EXPECT_EQ(pos.count(), 1);
    EXPECT_EQ(zoom.count(), 1);
    EXPECT_EQ(split.count(), 1);
}

// A new rectangle at any zoom: the line spans it from top to bottom and the handle sits 40 screen
// pixels above its bottom, as after a zoom change.
TEST_F(SplitFixture, ANewRectangleMovesTheLineAndTheHandleWithIt)
{
    const struct {
        double zoom;
        QRectF rect;
    } cases[] = {{1.0, QRectF(0, 0, 400, 300)}, {2.0, QRectF(100, 250, 2000, 1500)},
                 {0.5, QRectF(0, 40, 800, 600)}, {4.0, QRectF(-50, -30, 200, 100)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        // Every case starts from the same rectangle, and the zoom is set before the new one, so
        // the rectangle change alone has to place the handle for a zoom already in force.
        split->setSplitRect(QRectF(0, 0, 4000, 3000));
        split->setZoom(c.zoom);
        split->setSplitRect(c.rect);
        const QLineF line = split->slider()->line()->line();
        EXPECT_DOUBLE_EQ(line.y1(), c.rect.top());
        EXPECT_DOUBLE_EQ(line.y2(), c.rect.bottom());
        // The line stays at x = 0 in the slider's coordinates, since the slider item itself
        // carries the horizontal position.
        EXPECT_DOUBLE_EQ(line.x1(), 0.0);
        EXPECT_DOUBLE_EQ(line.x2(), 0.0);
        // For zoom 2 and a bottom at 1750 this is 1750 - 20 = 1730; for zoom 0.5 and a bottom at
        // 640 it is 640 - 80 = 560.
        EXPECT_DOUBLE_EQ(split->slider()->handle()->pos().y(), c.rect.bottom() - 40.0 / c.zoom);
        EXPECT_DOUBLE_EQ(split->slider()->handle()->pos().x(), 0.0);
        EXPECT_DOUBLE_EQ(split->slider()->handle()->scale(), 1.0 / (7.5 * c.zoom));
    }
}
