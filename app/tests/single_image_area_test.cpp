/*
 * Drives a real SingleImageArea through its public calls, synthetic mouse and wheel events and
 * document signals, then reads back zoom, scene items, grabbed pixels and emitted signals. The
 * zoom and layer tests share a fixture that exposes the view before giving it a document, because
 * the fitting zoom depends on the view's size. The clipping and rendering tests load a generated
 * picture through a platform and compare pixels or image cache keys. The mask tests replace the
 * static mask computation with one held on semaphores, so requests, hides, unloads and deletions
 * land while a job is running; each of them must let the job go, wait for the thread pool and put
 * the computation back before it ends.
 */
#include "SingleImageArea.h"

#include "Environment.h"
#include "ImageItem.h"
#include "ImageModel.h"
#include "ImagePointSelectionLayer.h"
#include "ImagePointSelectionModel.h"
#include "LoaderTestHelpers.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "SFBFacesLayer.h"
#include "SFBFacesModel.h"
#include "SplitView.h"
#include "SplitViewModel.h"
#include "ViewTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>

namespace {

// Zoom steps as image pixels to device pixels, not view units. The lambdas in the step test scan
// the list from either end and take the first match, so it must stay in ascending order.
const QList<double> STEPS{0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// A shown 900 x 600 view of a 4000 x 3000 document (preview 1000 x 750): it fits at 595 / 3000.
struct ViewFixture : ::testing::Test {
    // The window is exposed at its final size before the document arrives, so the first fit is
    // computed for 900 x 600.
    void SetUp() override
    {
        view.resize(900, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setLmvImage(doc);
    }
    double ratio() const { return view.devicePixelRatioUsed(); }
    // The view leaves 5 pixels of each side free. Height is the tighter side: 595 / 3000 = 0.198
    // against 895 / 4000 = 0.224 for the width.
    static double fitting() { return 595.0 / 3000.0; }

    // Only the angle delta is filled; the pixel delta stays null. The event goes to the viewport,
    // which is where a QGraphicsView receives its mouse and wheel input.
    void wheel(QPoint at, QPoint angle)
    {
        QWheelEvent e(QPointF(at), QPointF(view.viewport()->mapToGlobal(at)), QPoint(), angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &e);
    }

    SingleImageArea view;
    SharedLmvImage doc = viewtest::document();
};

using Zoom = ViewFixture;

}  // namespace

TEST_F(Zoom, StartsFittedAndKeepsWithinItsLimits)
{
    EXPECT_EQ(view.zoomMode(), AbstractImageArea::Fit);
    EXPECT_NEAR(view.zoom(), fitting(), 1e-6);
    EXPECT_NEAR(view.minimumZoom(), fitting(), 1e-6);
    view.setZoom(10.0f);
    EXPECT_FLOAT_EQ(view.zoom(), 3.0f);
    EXPECT_EQ(view.zoomMode(), AbstractImageArea::Scaling);
    view.setZoom(0.01f);
    // The lower limit is the larger of the fitting zoom and 0.05, here 0.198, so a request for
    // 0.01 ends at the fit.
    EXPECT_NEAR(view.zoom(), std::max(fitting(), 0.05), 1e-6);
}

TEST_F(Zoom, FittingZoomBelowTheAbsoluteMinimumStopsAtIt)
{
    // 40000 x 30000 fits at 0.0198: the absolute minimum 0.05 holds then.
    view.setLmvImage(viewtest::document(QSize(40000, 30000), QSize(1000, 750)));
    view.setZoom(0.01f);
    EXPECT_FLOAT_EQ(view.zoom(), 0.05f);
    // Stepping obeys the same floor as setting a zoom: at 0.05 a step out changes nothing.
    view.zoomOut();
    EXPECT_FLOAT_EQ(view.zoom(), 0.05f);
}

TEST_F(Zoom, ATinyImageStaysAtItsFittingZoomAboveTheMaximum)
{
    view.setLmvImage(viewtest::document(QSize(100, 60), QSize(100, 60)));
    // min(8.95, 9.92) = 8.95, which is above the usual maximum of 3. The fitting zoom wins over
    // that maximum, so the request for 1.0 below is raised back to 8.95.
    const double fit = std::min(895.0 / 100.0, 595.0 / 60.0);
    EXPECT_NEAR(view.zoom(), fit, 1e-5);
    view.setZoom(1.0f);
    EXPECT_NEAR(view.zoom(), fit, 1e-5);
}

TEST_F(Zoom, StepsCompareZoomTimesTheDevicePixelRatio)
{
    const double r = ratio();
    // The expected step in: the first table value above the zoom in device pixels, converted back
    // to view units. The 1e-9 keeps rounding from taking the current value as the next one; past
    // the end the zoom stays.
    auto next = [r](double zoom) {
        for (double s : STEPS)
            if (s > zoom * r + 1e-9)
                return s / r;
        return zoom;
    };
    // The mirror of next: it scans from the top for the first value below the current one.
    auto previous = [r](double zoom) {
        for (auto it = STEPS.crbegin(); it != STEPS.crend(); ++it)
            if (*it < zoom * r - 1e-9)
                return *it / r;
        return zoom;
    };
    view.setZoom(0.5f);
    view.zoomIn();
    EXPECT_NEAR(view.zoom(), next(0.5), 1e-6);
    view.setZoom(0.5f);
    view.zoomOut();
    EXPECT_NEAR(view.zoom(), previous(0.5), 1e-6);
    // Fixed numbers for a ratio of 2, independent of the lambdas: 0.5 is 1.0 in device pixels,
    // whose neighbours 1.25 and 0.9 give 0.625 and 0.45.
    if (r == 2.0) {
        view.setZoom(0.5f);
        view.zoomIn();
        EXPECT_FLOAT_EQ(view.zoom(), 0.625f);
        view.setZoom(0.5f);
        view.zoomOut();
        EXPECT_FLOAT_EQ(view.zoom(), 0.45f);
    }
    // Already at the last table value, so a further step in must leave the zoom where it is.
    view.setZoom(float(3.0 / r));
    view.zoomIn();
    EXPECT_NEAR(view.zoom(), 3.0 / r, 1e-6);
}

TEST_F(Zoom, EveryStepUpAndDownLandsOnTheTable)
{
    // A step that lands a hair above a table value must not stop the way down.
    const double r = ratio();
    // At a ratio of 1 the start is 0.2, just above the fitting zoom of 0.198, so the climb begins
    // near the bottom of the reachable range.
    view.setZoom(float(0.2 / r) > view.minimumZoom() ? float(0.2 / r) : float(0.3 / r));
    QList<double> up;
    // The table has 17 values, so 20 rounds are enough to reach the end, and the bound keeps a
    // step that never settles from looping forever.
    for (int i = 0; i < 20; ++i) {
        const float before = view.zoom();
        view.zoomIn();
        // An exact comparison is meant: a step that finds no further value must leave the very
        // same float.
        if (view.zoom() == before)
            break;
        up << view.zoom() * r;
    }
    ASSERT_FALSE(up.isEmpty());
    EXPECT_NEAR(up.last(), 3.0, 1e-5);
    for (double z : up)
        EXPECT_TRUE(std::any_of(STEPS.begin(), STEPS.end(), [z](double s) { return std::abs(s - z) < 1e-5; })) << z;
    int downSteps = 0;
    for (int i = 0; i < 20; ++i) {
        const float before = view.zoom();
        view.zoomOut();
        if (view.zoom() == before)
            break;
        ++downSteps;
    }
    // From 0.2 at a ratio of 1 there are 14 steps up to 3.0. The way down may add one from the
    // start value to the slightly lower fitting zoom, hence at least and not equal.
    EXPECT_GE(downSteps, up.size());
}

TEST_F(Zoom, SettingTheSameZoomStillLeavesFit)
{
    QSignalSpy modes(&view, &SingleImageArea::zoomModeChanged);
    QSignalSpy zooms(&view, &SingleImageArea::zoomChanged);
    // The value does not change, so no zoomChanged may follow, but an explicit zoom still ends Fit
    // and that has to be announced.
    view.setZoom(view.zoom());
    ASSERT_EQ(modes.count(), 1);
    EXPECT_EQ(modes.at(0).at(0).value<AbstractImageArea::ZoomMode>(), AbstractImageArea::Scaling);
    EXPECT_EQ(zooms.count(), 0);
}

TEST_F(Zoom, AWheelEventIsOneStepWhateverItsSize)
{
    const double r = ratio();
    view.setZoom(float(1.0 / r));
    // 1200 is ten notches of a usual wheel, yet the zoom moves one table value, 1.0 to 1.25. The
    // opposite event of twice that size moves one value back.
    wheel(QPoint(450, 300), QPoint(0, 1200));
    EXPECT_NEAR(view.zoom() * r, 1.25, 1e-6);
    wheel(QPoint(450, 300), QPoint(0, -2400));
    EXPECT_NEAR(view.zoom() * r, 1.0, 1e-6);
    // The vertical part is 0, so there is no direction to zoom in.
    wheel(QPoint(450, 300), QPoint(240, 0));  // horizontal
    EXPECT_NEAR(view.zoom() * r, 1.0, 1e-6);
    view.enableWheelEvents(false);
    wheel(QPoint(450, 300), QPoint(0, 120));
    EXPECT_NEAR(view.zoom() * r, 1.0, 1e-6);
}

TEST_F(Zoom, AnAnchorKeepsItsScenePoint)
{
    view.setZoom(0.5f);
    view.setCenterOn(QPointF(2000, 1500));
    // Away from the view's centre at (450, 300), so a zoom about the centre would shift the scene
    // point under it and fail the check.
    const QPoint anchor(700, 150);
    const QPointF before = view.mapToScene(anchor);
    view.setZoom(1.5f, anchor);
    // One scene unit of tolerance, because the view scrolls by whole pixels.
    EXPECT_NEAR(view.mapToScene(anchor).x(), before.x(), 1.0);
    EXPECT_NEAR(view.mapToScene(anchor).y(), before.y(), 1.0);
    // An anchored zoom must leave the view's own anchor at the centre, or the plain zoom below
    // would hold some other point.
    EXPECT_EQ(view.transformationAnchor(), QGraphicsView::AnchorViewCenter);

    // Without an anchor the centre of the shown region stays.
    const QPointF centre = view.shownRegion().center();
    view.setZoom(1.0f);
    EXPECT_NEAR(view.shownRegion().center().x(), centre.x(), 1.0);
    EXPECT_NEAR(view.shownRegion().center().y(), centre.y(), 1.0);
}

TEST_F(Zoom, RegionOfAFaceIsLimitedTo300PercentInDevicePixels)
{
    const double r = ratio();
    // 150 x 100 device pixels of a 900 x 600 device-independent view: shown at 600 %.
    const int w = int(150 * r), h = int(100 * r);
    // The sides grow with the device pixel ratio, so the expected magnification is the same on
    // every screen.
    const QRect face(2000 - w / 2, 1500 - h / 2, w, h);
    const QRect limited = view.regionLimitedToMaxZoom(face);
    // 900 / 150 = 6 would be 600 %; halving that to the limit of 300 % needs a region twice as
    // wide and high, so 150 x 100 becomes 300 x 200 at a ratio of 1.
    EXPECT_EQ(limited.width(), 2 * w);
    EXPECT_EQ(limited.height(), 2 * h);
    // Doubling an integer rectangle about its centre can move that centre by one pixel.
    EXPECT_LE(std::abs(limited.center().x() - face.center().x()), 1);
    EXPECT_LE(std::abs(limited.center().y() - face.center().y()), 1);

    const QRect small(1700, 1300, int(600 * r), int(400 * r));  // 150 %: as given, up to rounding
    const QRect same = view.regionLimitedToMaxZoom(small);
    EXPECT_LE(std::abs(same.x() - small.x()), 1);
    EXPECT_EQ(same.size(), small.size());

    // Its right edge lies at 4050 in an image 4000 wide. It is small enough to be enlarged, but a
    // rectangle not inside the crop comes back unchanged.
    const QRect outside(3950, 100, 100, 80);  // reaches past the right edge
    EXPECT_EQ(view.regionLimitedToMaxZoom(outside), outside);

    // Near the edge the enlarged rectangle is clipped to the crop.
    const QRect corner(10, 10, w, h);
    // At a ratio of 1 the centre is near (85, 60), so a 300 x 200 rectangle around it would start
    // near (-65, -40) without the clipping.
    const QRect clipped = view.regionLimitedToMaxZoom(corner);
    EXPECT_GE(clipped.left(), 0);
    EXPECT_GE(clipped.top(), 0);
}

TEST_F(Zoom, RelativeRegionsRoundTripAlsoForACropNotAtTheOrigin)
{
    // Half of each side starting at a quarter: 4000 x 3000 becomes a 2000 x 1500 scene at (1000,
    // 750).
    doc->imageModel()->setCrop(QRectF(0.25, 0.25, 0.5, 0.5));
    ASSERT_EQ(view.sceneRect(), QRectF(1000, 750, 2000, 1500));
    const QRectF r(1200, 800, 300, 200);
    const QRectF rel = view.regionToRelativeCoordinates(r);
    // Relative values count from the crop's corner and in its size: (1200 - 1000) / 2000 = 0.1 and
    // 300 / 2000 = 0.15. Forgetting the origin would give 0.6.
    EXPECT_DOUBLE_EQ(rel.x(), 0.1);
    EXPECT_DOUBLE_EQ(rel.width(), 0.15);
    const QRectF back = view.regionFromRelativeCoordinates(rel);
    EXPECT_DOUBLE_EQ(back.x(), r.x());
    EXPECT_DOUBLE_EQ(back.y(), r.y());
    EXPECT_DOUBLE_EQ(back.width(), r.width());
    EXPECT_DOUBLE_EQ(back.height(), r.height());
    // A region with a side of 0 or less, either side, converts to the all-zero rectangle both ways.
    for (const QRectF& flat : {QRectF(), QRectF(1200, 800, 0, 200), QRectF(1200, 800, 300, 0),
                               QRectF(1200, 800, -300, 200), QRectF(1200, 800, 300, -200)}) {
        EXPECT_EQ(view.regionToRelativeCoordinates(flat), QRectF(0, 0, 0, 0)) << flat.width() << " x " << flat.height();
        // The same flat or negative sides expressed as fractions of the crop, to test the way back
        // with the matching input.
        const QRectF relative(0.1, 0.1, flat.width() / 2000, flat.height() / 1500);
        EXPECT_EQ(view.regionFromRelativeCoordinates(relative), QRectF(0, 0, 0, 0))
            << flat.width() << " x " << flat.height();
    }
}

TEST_F(Zoom, FullResolutionIsAskedForWhenAPreviewPixelCoversMoreThanAViewPixel)
{
    // Preview 1000 wide for 4000: needed above zoom 0.25.
    view.setZoom(0.3f);
    // One preview pixel stands for 4 image pixels, so at 0.3 it covers 1.2 view pixels and at 0.24
    // only 0.96.
    EXPECT_TRUE(doc->shouldComputeFullRes());
    view.setZoom(0.24f);
    EXPECT_FALSE(doc->shouldComputeFullRes());
}

TEST_F(Zoom, ShownRegionTakesImageCoordinatesAndLeavesFit)
{
    QSignalSpy modes(&view, &SingleImageArea::zoomModeChanged);
    QSignalSpy regions(&view, &SingleImageArea::shownRegionChanged);
    // The region has the view's own size, so the zoom that shows it is close to 1.
    view.setShownRegion(QRectF(1000, 1000, 900, 600));
    ASSERT_GE(modes.count(), 1);
    EXPECT_EQ(view.zoomMode(), AbstractImageArea::Scaling);
    // The reported zoom must follow the scale the view's transform really has after the region was
    // fitted.
    EXPECT_NEAR(view.zoom(), view.transform().m11(), 1e-6);
    EXPECT_GT(view.zoom(), 0.9);  // about one view pixel per image pixel, less Qt's margin
    ASSERT_GE(regions.count(), 1);
    const QRectF shown = regions.last().at(0).toRectF();
    // Checked with 10 pixels taken off each side, which leaves room for rounding and margins.
    EXPECT_TRUE(shown.contains(QRectF(1010, 1010, 880, 580)));

    view.setZoomMode(AbstractImageArea::Fill);
    view.setShownRegion(QRectF(1000, 1000, 900, 600));
    EXPECT_EQ(view.zoomMode(), AbstractImageArea::Fill);  // Fill is kept
}

TEST_F(Zoom, RotatedImagesShowTheirRegionInImageCoordinates)
{
    QTransform quarter;
    quarter.rotate(90);
    doc->imageModel()->setTransform(quarter);
    // A quarter turn swaps the sides of the scene, 4000 x 3000 to 3000 x 4000.
    EXPECT_EQ(view.sceneRect(), QRectF(0, 0, 3000, 4000));
    QSignalSpy regions(&view, &SingleImageArea::shownRegionChanged);
    view.setZoomMode(AbstractImageArea::Fit);
    // Leaving Fit for 1.0 changes the shown region after the spy is attached, so there is a signal
    // to read.
    view.setZoom(1.0f);
    ASSERT_GE(regions.count(), 1);
    const QRectF image = regions.last().at(0).toRectF();
    const QRectF scene = view.shownRegion();
    // The signal speaks in image coordinates and shownRegion() in scene coordinates, so under a
    // quarter turn the width of one is the height of the other.
    EXPECT_NEAR(image.width(), scene.height(), 1e-6);
    EXPECT_NEAR(image.height(), scene.width(), 1e-6);
}

TEST_F(Zoom, ANewSizeAlwaysEndsFittedAndSaysSo)
{
    QSignalSpy modes(&view, &SingleImageArea::zoomModeChanged);
    // The document's own size change has to reach the view as well, without a new setLmvImage().
    doc->setImageSizes(QSize(2000, 1000), QSize(1000, 500));
    ASSERT_GE(modes.count(), 1);
    EXPECT_EQ(modes.last().at(0).value<AbstractImageArea::ZoomMode>(), AbstractImageArea::Fit);
    // Leaves Fit first; otherwise the new document would find the view already fitted and the
    // return to Fit would go unseen.
    view.setZoom(1.0f);
    modes.clear();
    SharedLmvImage other = viewtest::document(QSize(3000, 3000), QSize(750, 750));
    view.setLmvImage(other);
    ASSERT_GE(modes.count(), 1);
    EXPECT_EQ(view.zoomMode(), AbstractImageArea::Fit);

    // The previous document no longer reaches the view.
    modes.clear();
    // The fixture still holds the old document, so it can change its size; a connection left in
    // place would show up as a mode signal.
    doc->setImageSizes(QSize(100, 100), QSize(100, 100));
    EXPECT_EQ(modes.count(), 0);
}

TEST_F(Zoom, WithoutAModelZoomRequestsDoNothing)
{
    view.setZoom(1.0f);
    // The model is deleted under the view on purpose. The view has to notice it, read null from
    // then on and keep the last zoom of 1.0.
    delete doc->imageModel();
    EXPECT_EQ(view.imageModel(), nullptr);
    view.setZoom(2.0f);
    view.zoomIn();
    EXPECT_FLOAT_EQ(view.zoom(), 1.0f);
    EXPECT_EQ(view.regionLimitedToMaxZoom(QRect(0, 0, 10, 10)), QRect());
}

TEST_F(Zoom, SliderOperationsActOnlyInTheSplitMode)
{
    view.centerPreviewSlider();
    const QRectF shown = view.shownRegion();
    // Slider positions are scene coordinates; the centre is half-way along the shown region, not
    // the image.
    EXPECT_NEAR(view.sliderPosition(), shown.x() + shown.width() * 0.5, 1e-6);
    view.setSliderPosition(1234.0);
    EXPECT_DOUBLE_EQ(view.sliderPosition(), 1234.0);
    view.resetPreviewSlider();
    // Reset parks the slider one unit left of the shown region, so the split line is out of sight.
    EXPECT_DOUBLE_EQ(view.sliderPosition(), shown.x() - 1.0);

    view.setDisplayMode(AbstractImageArea::OriginalImageOnly);
    // Outside the split mode there is no slider, which reads as -1.
    EXPECT_DOUBLE_EQ(view.sliderPosition(), -1.0);
    view.setZoom(1.0f);
    view.centerPreviewSlider();
    // setZoom() had just left Fit, so finding Fit here shows that centring the slider fits the
    // view again even in this mode.
    EXPECT_EQ(view.zoomMode(), AbstractImageArea::Fit);
}

// ---- display modes and layers -------------------------------------------------------------------

TEST_F(ViewFixture, TheSceneHoldsOnlyTheItemsOfTheDisplayMode)
{
    QGraphicsScene* scene = view.scene();
    // The view starts in the split mode: the split view is in the scene, and the clipper used by
    // the single-image modes is not.
    EXPECT_EQ(view.splitView()->scene(), scene);
    EXPECT_EQ(view.clipper()->scene(), nullptr);
    EXPECT_EQ(view.originalItem()->parentItem(), view.splitView()->leftClipper());
    view.setDisplayMode(AbstractImageArea::EditedImageOnly);
    // Switching modes moves the same items to another parent. An item without a place in the new
    // mode leaves the scene but still exists, so its accessor stays usable.
    EXPECT_EQ(view.splitView()->scene(), nullptr);
    EXPECT_EQ(view.originalItem()->scene(), nullptr);
    EXPECT_EQ(view.editedItem()->parentItem(), view.clipper());
    // The clipper must cover exactly what is visible, or the single image would be cut short.
    EXPECT_EQ(view.clipper()->boundingRect(), view.shownRegion());
    view.setDisplayMode(AbstractImageArea::OriginalImageOnly);
    EXPECT_EQ(view.editedItem()->scene(), nullptr);
    EXPECT_EQ(view.originalItem()->parentItem(), view.clipper());
    EXPECT_EQ(view.originalItem()->targetSize(), QSizeF(4000, 3000));
}

TEST_F(ViewFixture, LayersGoOverTheItemsOfTheModeAtTheirAdd)
{
    // The document is the QObject parent and so owns the model; the view reaches it through the
    // document.
    auto* faces = new SFBFacesModel(doc, doc.data());
    doc->setSFBFacesModel(faces);
    EXPECT_EQ(view.sfbFacesModel(), faces);
    view.setDisplayMode(AbstractImageArea::OriginalImageOnly);
    // Only the original is shown at this moment, so only it gets a layer. The later change to the
    // split mode keeps that layer and does not add the other.
    view.addSFBLayer();
    view.setDisplayMode(AbstractImageArea::PreviewSlider);
    ASSERT_NE(view.sfbLayer(true), nullptr);
    EXPECT_EQ(view.sfbLayer(false), nullptr);
    EXPECT_EQ(view.sfbLayer(true)->parentItem(), view.originalItem());
    EXPECT_EQ(view.sfbLayer(true)->model(), faces);
    EXPECT_EQ(view.sfbLayer(true)->targetSize(), QSizeF(4000, 3000));

    view.addSFBLayer();  // now over both
    ASSERT_NE(view.sfbLayer(false), nullptr);
    view.setZoom(2.0f);
    EXPECT_DOUBLE_EQ(view.sfbLayer(false)->zoom(), 2.0);

    // Lives on the test's stack, so the layers that point to it are removed further down, before
    // it goes out of scope.
    ImagePointSelectionModel points;
    view.addImagePointSelectionLayer(&points);
    ASSERT_NE(view.pointSelectionLayer(true), nullptr);
    EXPECT_EQ(view.pointSelectionLayer(true)->model(), &points);
    // The zoom was set before this layer existed, so a new layer has to take over the current zoom
    // as it is added.
    EXPECT_DOUBLE_EQ(view.pointSelectionLayer(true)->zoom(), 2.0);
    EXPECT_EQ(view.pointSelectionLayer(false)->targetSize(), QSizeF(4000, 3000));
    view.setZoom(1.0f);
    EXPECT_DOUBLE_EQ(view.pointSelectionLayer(false)->zoom(), 1.0);
    // A null model takes the point layers off both items.
    view.addImagePointSelectionLayer(nullptr);
    EXPECT_EQ(view.pointSelectionLayer(true), nullptr);
    EXPECT_EQ(view.pointSelectionLayer(false), nullptr);

    view.removeSFBLayer();
    EXPECT_EQ(view.sfbLayer(true), nullptr);
    // With both kinds of layer removed the item has no children, so nothing was merely hidden or
    // left behind.
    EXPECT_TRUE(view.originalItem()->childItems().isEmpty());

    view.addFDLayer();  // no platform: no layer
    EXPECT_EQ(view.fdLayer(true), nullptr);
}

// ---- clipping warnings --------------------------------------------------------------------------

TEST(ClippingWarnings, WhitesOn254And255AndBlacksOnExactBlack)
{
    struct Case {
        QRgb pixel;
        bool red;
        bool blue;
    };
    // One channel at 254 is enough for red, while 253 in all three is not. Blue needs all three at
    // 0: a single 1 in the blue channel already prevents it.
    const Case cases[] = {
        {qRgb(254, 10, 10), true, false}, {qRgb(10, 255, 10), true, false}, {qRgb(10, 10, 254), true, false},
        {qRgb(253, 253, 253), false, false}, {qRgb(0, 0, 1), false, false}, {qRgb(0, 0, 0), false, true},
        {qRgb(255, 255, 255), true, false},
    };
    // The formats differ in bytes per pixel. In RGB888 the 7 pixels take 21 bytes but a QImage row
    // is padded to 24, so code that ignores the row stride misreads the second row.
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888}) {
        QImage source(int(std::size(cases)), 2, QImage::Format_RGB32);
        for (int i = 0; i < int(std::size(cases)); ++i) {
            source.setPixel(i, 0, cases[i].pixel);
            source.setPixel(i, 1, cases[i].pixel);
        }
        source = source.convertToFormat(format);
        QImage whites, blacks;
        SingleImageArea::fillClippingWarnings(source, whites, blacks);
        ASSERT_EQ(whites.size(), source.size());
        EXPECT_EQ(whites.format(), QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < int(std::size(cases)); ++i) {
            SCOPED_TRACE(testing::Message() << "format " << format << " case " << i);
            // The second row is the one read, to cover the step between rows. Pixels without a
            // warning must be fully transparent, not black.
            EXPECT_EQ(whites.pixel(i, 1), cases[i].red ? 0xFFFF0000u : 0u);
            EXPECT_EQ(blacks.pixel(i, 1), cases[i].blue ? 0xFF0000FFu : 0u);
        }
    }
}

TEST(ClippingWarnings, ImagesOfTheSameSizeAreRefilledInPlace)
{
    QImage a(4, 4, QImage::Format_RGB32);
    a.fill(qRgb(255, 0, 0));
    QImage whites, blacks;
    SingleImageArea::fillClippingWarnings(a, whites, blacks);
    // Taken after the first fill, to compare with the key after the second.
    const qint64 key = whites.cacheKey();
    a.fill(qRgb(0, 0, 0));
    SingleImageArea::fillClippingWarnings(a, whites, blacks);
    // The pixel was red after the first fill, so a refill must also write the pixels that no
    // longer clip.
    EXPECT_EQ(whites.pixel(0, 0), 0u);
    EXPECT_EQ(blacks.pixel(0, 0), 0xFF0000FFu);
    // The upper half of the key names the pixel buffer and the lower half counts its changes, so a
    // rewrite in place changes only the lower half.
    EXPECT_EQ(whites.cacheKey() >> 32, key >> 32);  // the same image, written again
    // 8 x 2 has as many pixels as 4 x 4, so comparing counts would wrongly keep the old images.
    // The contents are not set and not looked at.
    SingleImageArea::fillClippingWarnings(QImage(8, 2, QImage::Format_RGB32), whites, blacks);
    EXPECT_EQ(whites.size(), QSize(8, 2));
}

// ---- clipping warnings on a document's rendering ------------------------------------------------

namespace {

// A document whose renderings come from a platform that loaded `picture`.
struct Rendered {
    // Saves the picture, loads it through a platform and hands platform, sizes and model to the
    // document before its images are set. The outcome goes into `loaded` because a constructor
    // cannot use ASSERT; each test has to check it first.
    explicit Rendered(const QImage& picture)
    {
        Environment::setProductId("Lumivant Omnis v3");
        Environment::setBinDirectory(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant"));
        Environment::setWorkDirectory(QDir::tempPath());
        const QString path = dir.filePath("synthetic.png");
        EXPECT_TRUE(picture.save(path));
        // The deleter posts the deletion instead of running it, which the destructor has to
        // complete.
        image = SharedLmvImage(new LmvImage(path, nullptr), &QObject::deleteLater);
        auto* platform = new QLMVPlatform(QLMVPlatform::Modes(), image.data());
        LMVParams analysis;
        QLMVPlatform::initializeEmptyParams(&analysis);
        auto raw = QLMVPlatform::defaultRawParams();
        loaded = platform->loadImageFromFile(path, &analysis, 1200, nullptr, nullptr, raw.get(), {}) == 0;
        image->setPlatform(platform);
        // Full size and preview size are the same, so picture pixels and scene units match one to
        // one.
        image->setImageSizes(picture.size(), picture.size());
        auto* model = new ImageModel(image.data());
        model->setSize(picture.size(), picture.size());
        image->setImageModel(model);
        image->setAvailableImages(LmvImage::ORIGINAL_LOW_RES);
        image->setImages(LmvImage::ORIGINAL_LOW_RES);
    }
    ~Rendered()
    {
        // The document and its platform go now, not after the event loop has ended.
        image.reset();
        // Delivers the deletion that reset() posted. This runs before the members go, so document
        // and platform are gone when the temporary directory is removed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTemporaryDir dir;
    SharedLmvImage image;
    bool loaded = false;
};

}  // namespace

TEST(ClippingWarnings, AreDrawnOverTheTargetRendering)
{
    // Three bands: clipping red, mid grey, exact black.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(qRgb(128, 128, 128));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x) {
            // Fills the left band at x 0 to 99 and the right one at x 200 to 299; the middle keeps
            // the grey.
            picture.setPixel(x, y, qRgb(254, 10, 10));
            picture.setPixel(x + 200, y, qRgb(0, 0, 0));
        }
    Rendered doc(picture);
    ASSERT_TRUE(doc.loaded);
    // Guards the colour checks below: if the rendering altered the pixel, they would say nothing
    // about the warnings.
    ASSERT_EQ(doc.image->image(LmvImage::ORIGINAL_LOW_RES).pixel(5, 5), qRgb(254, 10, 10));

    SingleImageArea view;
    view.resize(300, 200);
    view.setDisplayMode(AbstractImageArea::OriginalImageOnly);
    view.setOverlayTarget(AbstractImageArea::OriginalImage);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setLmvImage(doc.image);
    ASSERT_FALSE(view.whitesWarning().isNull());

    // mapFromScene() answers in device-independent pixels while the capture has device pixels,
    // hence the factor. Without it the wrong band could be read on a scaled screen.
    auto at = [&view](QImage shot, double x, double y) {  // scene point to capture pixel
        const QPoint p = view.mapFromScene(QPointF(x, y));
        return shot.pixel(int(p.x() * shot.devicePixelRatio()), int(p.y() * shot.devicePixelRatio()));
    };
    // Taken before the warnings are switched on: they are computed already but must not be drawn.
    QImage plain = view.grab().toImage();
    EXPECT_EQ(at(plain, 150, 100), qRgb(128, 128, 128));
    EXPECT_EQ(at(plain, 250, 100), qRgb(0, 0, 0));

    view.setWhitesBlacksClipping(true, true);
    QImage warned = view.grab().toImage();
    EXPECT_EQ(at(warned, 50, 100), qRgb(255, 0, 0));
    EXPECT_EQ(at(warned, 250, 100), qRgb(0, 0, 255));
    EXPECT_EQ(at(warned, 150, 100), qRgb(128, 128, 128));

    // Over the edited rendering, which this view does not show: the original is plain again.
    view.setOverlayTarget(AbstractImageArea::EditedImage);
    QImage moved = view.grab().toImage();
    EXPECT_EQ(at(moved, 50, 100), qRgb(254, 10, 10));

    // Taking the document away must also drop what was derived from it, the warning images and the
    // item's picture.
    view.setLmvImage(SharedLmvImage());
    EXPECT_TRUE(view.whitesWarning().isNull());
    EXPECT_TRUE(view.originalItem()->image().isNull());
}

// While a full-resolution rendering is due, a low-resolution update leaves it on the item.
TEST(Renderings, ALowResolutionUpdateKeepsTheDueFullResolution)
{
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(qRgb(90, 120, 150));
    Rendered doc(picture);
    ASSERT_TRUE(doc.loaded);
    SingleImageArea view;
    view.resize(300, 200);
    view.setDisplayMode(AbstractImageArea::OriginalImageOnly);
    view.setLmvImage(doc.image);
    const QImage low = doc.image->image(LmvImage::ORIGINAL_LOW_RES);
    ASSERT_FALSE(low.isNull());
    // Equal cache keys mean that the item shares the document's image instead of holding a
    // converted copy.
    EXPECT_EQ(view.originalItem()->image().cacheKey(), low.cacheKey());

    // The rendering is marked as due and available before it is set, since the view reads both
    // when the update reaches it.
    doc.image->setShouldComputeFullRes(true);
    doc.image->setAvailableImages(LmvImage::ORIGINAL_LOW_RES | LmvImage::ORIGINAL_FULL_RES);
    doc.image->setImages(LmvImage::ORIGINAL_FULL_RES);
    const qint64 full = doc.image->image(LmvImage::ORIGINAL_FULL_RES).cacheKey();
    // If the two renderings shared a key, the checks that follow could not tell which one is on
    // the item.
    ASSERT_NE(full, doc.image->image(LmvImage::ORIGINAL_LOW_RES).cacheKey());
    EXPECT_EQ(view.originalItem()->image().cacheKey(), full);
    doc.image->setImages(LmvImage::ORIGINAL_LOW_RES);
    EXPECT_EQ(view.originalItem()->image().cacheKey(), full) << "the low one does not replace it";

    // No longer due: the low-resolution rendering comes back with its next update.
    doc.image->setShouldComputeFullRes(false);
    // Clearing the flag alone is not relied on; the update after it is what brings the low one
    // back.
    doc.image->setImages(LmvImage::ORIGINAL_LOW_RES);
    EXPECT_EQ(view.originalItem()->image().cacheKey(), doc.image->image(LmvImage::ORIGINAL_LOW_RES).cacheKey());
}

// ---- masks --------------------------------------------------------------------------------------

namespace {

// A mask computation that waits for the test's word and counts its calls.
struct MaskGate {
    // Gets one permit as each computation begins, so acquiring it proves that a job is running and
    // held.
    QSemaphore started;
    // Each computation takes one permit before it returns. Spare permits let further computations
    // run through, so an unwanted one is counted and does not hang.
    QSemaphore go;
    // Atomic because jobs add to it on pool threads while the test reads it.
    std::atomic<int> calls{0};
};

struct Masks : ViewFixture {
    void SetUp() override
    {
        ViewFixture::SetUp();
        view.setDisplayMode(AbstractImageArea::EditedImageOnly);
        // The function captures the gate, not the fixture, so a job still running shares ownership
        // of what it waits on.
        std::shared_ptr<MaskGate> g = gate;
        // The computation is static and so shared by every view, which is why TearDown puts the
        // default back.
        SingleImageArea::setMaskComputation([g](QLMVPlatform*, QSize, QLMVParams*) {
            ++g->calls;
            g->started.release();
            g->go.acquire();
            QImage green(8, 8, QImage::Format_ARGB32_Premultiplied);
            green.fill(0xFF00FF00);
            return QList<QImage>{green, QImage()};
        });
    }
    void TearDown() override
    {
        // More permits than a test can need: a job still held would otherwise make the wait for
        // the pool below hang.
        gate->go.release(100);
        QThreadPool::globalInstance()->waitForDone();
        // Comes last, when no job can be running the replaced function any more.
        SingleImageArea::setMaskComputation(nullptr);
    }
    // Samples the pixel at the centre of the shown region. One is enough because the test mask is
    // opaque green all over.
    bool showsGreen()
    {
        const QImage shot = view.grab().toImage();
        const QPoint c = view.mapFromScene(view.shownRegion().center());
        return shot.pixel(int(c.x() * shot.devicePixelRatio()), int(c.y() * shot.devicePixelRatio())) ==
               qRgb(0, 255, 0);
    }
    std::shared_ptr<MaskGate> gate = std::make_shared<MaskGate>();
};

}  // namespace

TEST_F(Masks, RequestsDuringAComputationGiveExactlyOneMore)
{
    emit doc->showMask();
    // Waiting for the start ensures the ten requests below arrive during the computation and not
    // before it.
    gate->started.acquire(1);
    for (int i = 0; i < 10; ++i)
        emit doc->showMask();
    gate->go.release();
    // Polls instead of blocking on the semaphore, because a blocked GUI thread could hold back the
    // step that starts the second computation.
    ASSERT_TRUE(viewtest::waitFor([this] { return gate->started.tryAcquire(1, 0); }));
    gate->go.release(10);  // a further computation would run, and be counted
    viewtest::drain();
    // The first request and one for all ten that followed.
    EXPECT_EQ(gate->calls.load(), 2);
    EXPECT_TRUE(showsGreen());
}

TEST_F(Masks, ShowThenHideDrawsNothingAndTheNextShowOnlyResets)
{
    emit doc->showMask();
    // The hide must meet a computation in progress; before its start this would be a different
    // case.
    gate->started.acquire(1);
    emit doc->hideMask();
    viewtest::drainEvents();  // the deferred hide (the computation is held)
    gate->go.release(10);  // a further computation would run, and be seen
    viewtest::drain();
    EXPECT_FALSE(showsGreen());

    emit doc->showMask();  // resets the cancelled chain only
    viewtest::drain();
    // Still the first computation: the hide cancelled its result, and the show after it clears
    // that state without computing.
    EXPECT_EQ(gate->calls.load(), 1);
    emit doc->showMask();
    gate->started.acquire(1);
    gate->go.release();
    ASSERT_TRUE(viewtest::waitFor([this] { return showsGreen(); }));
    EXPECT_EQ(gate->calls.load(), 2);
}

TEST_F(Masks, WithoutAPlatformAnEarlierMaskIsClearedNotKept)
{
    emit doc->showMask();
    gate->started.acquire(1);
    gate->go.release();
    // The mask has to be visible first, or its absence at the end would prove nothing.
    ASSERT_TRUE(viewtest::waitFor([this] { return showsGreen(); }));
    SingleImageArea::setMaskComputation(nullptr);  // the platform's: this document has none
    viewtest::drain();
    emit doc->showMask();
    EXPECT_TRUE(viewtest::waitFor([this] { return !showsGreen(); }));
}

// A request still pending when the view's document went is computed without one: no parameters
// and no size, rather than a document's that is no longer there.
TEST(MaskDisplay, ARequestLeftWhenTheDocumentWentIsComputedWithoutIt)
{
    // Both flags start as true, so reading false later means that a computation really ran without
    // the document.
    struct Seen {
        MaskGate gate;
        std::atomic<bool> lastHadParams{true};
        std::atomic<bool> lastHadSize{true};
    };
    auto seen = std::make_shared<Seen>();
    SingleImageArea::setMaskComputation([seen](QLMVPlatform*, QSize size, QLMVParams* params) {
        // Each call overwrites the flags: after the first they describe the document, after the
        // second its absence.
        seen->lastHadParams = params != nullptr;
        seen->lastHadSize = !size.isEmpty();
        ++seen->gate.calls;
        seen->gate.started.release();
        seen->gate.go.acquire();
        return QList<QImage>{QImage(), QImage()};
    });
    {
        // The inner scope destroys the view and its document before the default computation is put
        // back.
        SingleImageArea view;
        view.resize(300, 200);
        SharedLmvImage doc = viewtest::document();
        view.setLmvImage(doc);
        emit doc->showMask();
        seen->gate.started.acquire(1);
        EXPECT_TRUE(seen->lastHadParams.load());
        EXPECT_TRUE(seen->lastHadSize.load());
        emit doc->showMask();  // waits for the running one
        // The document goes while one job is held and one request waits, so the waiting request is
        // the one that runs without it.
        view.setLmvImage(SharedLmvImage());
        seen->gate.go.release();
        EXPECT_TRUE(viewtest::waitFor([&] { return seen->gate.started.tryAcquire(1, 0); }));
        seen->gate.go.release(10);
        QThreadPool::globalInstance()->waitForDone();
        viewtest::drain();
        EXPECT_EQ(seen->gate.calls.load(), 2);
        EXPECT_FALSE(seen->lastHadParams.load());
        EXPECT_FALSE(seen->lastHadSize.load());
    }
    SingleImageArea::setMaskComputation(nullptr);
}

TEST(MaskDisplay, AViewDestroyedDuringItsComputationIsNotTouched)
{
    auto gate = std::make_shared<MaskGate>();
    SingleImageArea::setMaskComputation([gate](QLMVPlatform*, QSize, QLMVParams*) {
        gate->started.release();
        gate->go.acquire();
        return QList<QImage>{QImage(4, 4, QImage::Format_ARGB32_Premultiplied), QImage()};
    });
    SharedLmvImage doc = viewtest::document();
    // A plain pointer, so the test decides the moment of destruction: with one job running, one
    // request pending and one hide deferred.
    auto* view = new SingleImageArea();
    view->setLmvImage(doc);
    emit doc->showMask();
    gate->started.acquire(1);
    emit doc->showMask();  // pending
    emit doc->hideMask();  // deferred
    delete view;
    gate->go.release(10);
    QThreadPool::globalInstance()->waitForDone();
    viewtest::drain();  // continuations and deferred steps of the dead view are dropped
    SingleImageArea::setMaskComputation(nullptr);
    // The one permit of the first job was acquired above; a second computation would have left
    // another.
    EXPECT_EQ(gate->started.available(), 0);  // and no further computation started
}

namespace {

// A shown document the loader loaded for display from a copy of a test photograph.
struct LoadedDocument : ::testing::Test {
    static void SetUpTestSuite() { loadertest::useStagedEngine(); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("chelsea.png");
        // The loader works on a copy in the temporary directory, not on the shared test
        // photograph.
        ASSERT_TRUE(QFile::copy(loadertest::photo("chelsea.png"), path));
        doc = loadertest::document(path);
        ASSERT_TRUE(loadertest::settle(loader.loadForDisplay(doc)));
        ASSERT_EQ(doc->loadStatus(), LmvImage::EDITED_LOADED);
        ASSERT_TRUE(doc->platform());
        ASSERT_TRUE(doc->preset());
    }
    // As for the other mask fixture: free the held jobs, wait for them, then restore the default.
    void TearDown() override
    {
        gate->go.release(100);
        QThreadPool::globalInstance()->waitForDone();
        SingleImageArea::setMaskComputation(nullptr);
    }
    // Declared first and so destroyed last, after the loader and the document that use the file in
    // it.
    QTemporaryDir dir;
    ImageLoader loader{true};
    SharedLmvImage doc;
    std::shared_ptr<MaskGate> gate = std::make_shared<MaskGate>();
};

using MaskPlatform = LoadedDocument;

}  // namespace

// An unload frees the document's platform while a mask job waits for its thread; the job makes
// its masks all the same, on an object nothing else frees.
TEST_F(MaskPlatform, AMaskJobNeverWorksOnAReleasedPlatform)
{
    // The QPointer turns null when the platform is deleted. The plain pointer beside it keeps the
    // address for comparison and is not dereferenced.
    QPointer<QLMVPlatform> documents(doc->platform());
    QLMVPlatform* const freed = documents.data();
    struct Seen {
        std::atomic<QLMVPlatform*> platform{nullptr};
        std::atomic<int> status{-1};
        // Not atomic, unlike the others: the job writes it and the test reads it after waiting for
        // the pool to finish.
        QSize size;
    };
    auto seen = std::make_shared<Seen>();
    std::shared_ptr<MaskGate> g = gate;
    SingleImageArea::setMaskComputation([g, seen, freed](QLMVPlatform* platform, QSize size, QLMVParams* params) {
        g->started.release();
        g->go.acquire();
        seen->platform = platform;
        if (!platform || platform == freed)
            return QList<QImage>{QImage(), QImage()};  // never touch a freed object, even to fail
        QImage first, second;
        // The status starts at -1, so 0 at the end means that this call was reached and succeeded.
        seen->status = platform->getMask(first, second, 1, 2, size, params);
        seen->size = first.size();
        return QList<QImage>{first, second};
    });
    SingleImageArea view;
    view.setLmvImage(doc);
    emit doc->showMask();
    g->started.acquire(1);
    // The job is already parked on the gate, so the document's platform is freed between the start
    // of the job and its use of a platform.
    ASSERT_TRUE(loadertest::settle(loader.unload(doc, true)));
    ASSERT_TRUE(viewtest::waitFor([&] { return documents.isNull(); })) << "the unload frees it";
    g->go.release();
    QThreadPool::globalInstance()->waitForDone();
    viewtest::drain();
    EXPECT_NE(seen->platform.load(), nullptr);
    EXPECT_NE(seen->platform.load(), freed);
    EXPECT_EQ(seen->status.load(), 0);
    EXPECT_FALSE(seen->size.isEmpty());
}

// The view's mask platform goes with its last holder: at once when that is the view, on the GUI
// thread; through the GUI thread's event loop when it is a job ending on a pool thread, which
// must not delete an object of another thread.
TEST_F(MaskPlatform, TheViewsMaskPlatformGoesWithItsLastHolderOnItsOwnThread)
{
    for (const bool viewLast : {true, false}) {
        SCOPED_TRACE(viewLast ? "the view holds it last" : "a job holds it last");
        // Both values are shared with the function because the job and the view may each outlive
        // the other here.
        auto used = std::make_shared<QPointer<QLMVPlatform>>();
        auto gone = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<MaskGate> g = gate;
        SingleImageArea::setMaskComputation([g, used, gone](QLMVPlatform* platform, QSize, QLMVParams*) {
            *used = platform;
            // Without a receiver object the lambda runs directly in whichever thread deletes the
            // platform, so the flag is set at the moment of deletion.
            if (platform)
                QObject::connect(platform, &QObject::destroyed, [gone] { *gone = true; });
            g->started.release();
            g->go.acquire();
            return QList<QImage>{QImage(), QImage()};
        });
        auto* view = new SingleImageArea();
        view->setLmvImage(doc);
        emit doc->showMask();
        g->started.acquire(1);
        ASSERT_FALSE(used->isNull());
        if (viewLast) {
            g->go.release();
            QThreadPool::globalInstance()->waitForDone();
            viewtest::drain();
            // The job has ended but the view is alive and keeps its platform for later masks.
            ASSERT_FALSE(gone->load());
            delete view;
            EXPECT_TRUE(gone->load()) << "deleted with the view, not later";
        } else {
            delete view;
            EXPECT_FALSE(gone->load()) << "the job still holds it";
            g->go.release();
            QThreadPool::globalInstance()->waitForDone();
            // The job's hold ended on the pool thread, where the deletion may only be posted. The
            // GUI thread has not handled events since, so the platform must still exist.
            EXPECT_FALSE(gone->load()) << "not deleted on the pool thread";
            // (as a running event loop would: a deletion posted from another thread waits for one)
            EXPECT_TRUE(viewtest::waitFor(
                [&] {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    return gone->load();
                }))
                << "but by the GUI thread";
        }
    }
}

// The view may make the masks on any platform object because they come from the parameters and
// the picture's proportions only: a platform that holds the photograph and one that holds nothing
// give the same pixels, and a moved mask gives other pixels.
TEST_F(MaskPlatform, MasksDependOnTheParametersOnly)
{
    QLMVParams params(doc->preset()->paramsStack());
    params.setGradFiltersEnabled(true);
    // An explicit shape for the first of the two masks asked for, so there is something to move
    // later.
    params.mask(1)->type = MASK_RADIAL;
    params.mask(1)->width = params.mask(1)->height = 0.4f;
    const QSize size = doc->sizeFullRes();
    QImage loadedA, loadedB, emptyA, emptyB;
    ASSERT_EQ(doc->platform()->getMask(loadedA, loadedB, 1, 2, size, &params), 0);
    // Has no photograph loaded, yet it receives the same size and parameters as the document's
    // platform.
    QLMVPlatform empty(QLMVPlatform::LOWRES_ONLY);
    ASSERT_EQ(empty.getMask(emptyA, emptyB, 1, 2, size, &params), 0);
    // Two null images would also compare equal, so the equality below needs this.
    ASSERT_FALSE(loadedA.isNull());
    EXPECT_EQ(loadedA, emptyA);
    EXPECT_EQ(loadedB, emptyB);

    // The counter-check: without it, a getMask() that ignored its parameters would pass the
    // comparisons above.
    params.mask(1)->centerX = 0.2f;
    QImage movedA, movedB;
    ASSERT_EQ(empty.getMask(movedA, movedB, 1, 2, size, &params), 0);
    EXPECT_NE(movedA, emptyA);
}

TEST_F(ViewFixture, APressOnTheImageShowsTheOriginalWholeUntilRelease)
{
    auto* faces = new SFBFacesModel(doc, doc.data());
    doc->setSFBFacesModel(faces);
    // Puts the split inside the visible image, so there is one for the press to take away.
    view.centerPreviewSlider();
    QSignalSpy selected(&view, &SingleImageArea::imageAreaSelected);
    const QPoint onImage = view.mapFromScene(QPointF(1000, 1000));
    // `held` is the button state after the event, as Qt reports it: the left button on a press and
    // none on a release.
    auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), QPointF(view.viewport()->mapToGlobal(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &e);
    };
    send(QEvent::MouseButtonPress, onImage, Qt::LeftButton);
    // The selection is reported on the press, without waiting for the release.
    EXPECT_EQ(selected.count(), 1);
    EXPECT_FALSE(view.splitView()->model()->hasSplit());
    send(QEvent::MouseButtonRelease, onImage, Qt::NoButton);
    EXPECT_TRUE(view.splitView()->model()->hasSplit());

    faces->startFaceCreation();  // while a face is being added the split stays
    send(QEvent::MouseButtonPress, onImage, Qt::LeftButton);
    EXPECT_TRUE(view.splitView()->model()->hasSplit());
    // Ends the press, so the view is not left with a button held when the fixture goes.
    send(QEvent::MouseButtonRelease, onImage, Qt::NoButton);
}
