/*
 * Drives the image views through real, exposed windows: first the double view with its two linked
 * halves, then the area that swaps between a single and a double view, and last the area with a
 * loaded photograph. Input is sent straight to a half's viewport, and the other half is then read
 * to see whether it followed. Load progress is either set by hand on the document or produced by a
 * loader running on the staged engine. Switching modes replaces the inner view, so inner views
 * must be fetched again after a switch, while document, layers and clipping have to carry over.
 */
#include "ImageArea.h"

#include "DoubleImageArea.h"
#include "FDFacesLayer.h"
#include "LMVPlatform.h"
#include "ImageItem.h"
#include "ImageLoader.h"
#include "ImageModel.h"
#include "ImagePointSelectionLayer.h"
#include "ImagePointSelectionModel.h"
#include "LoaderTestHelpers.h"
#include "SFBFacesLayer.h"
#include "SFBFacesModel.h"
#include "SingleImageArea.h"
#include "ViewTestHelpers.h"
#include "waitingspinnerwidget.h"
#include "../../rawlib/src/UI/Kit/tests/ShotCheck.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsRectItem>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPen>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The delta is an angle in eighths of a degree, so 120 is one notch of an ordinary wheel.
// sendEvent delivers before it returns, which lets a test read the new zoom on the next line and
// lets the event live on the stack.
void wheel(QWidget* viewport, QPoint at, int delta)
{
    QWheelEvent e(QPointF(at), QPointF(viewport->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &e);
}

// held is the set of buttons down once the event has happened: the left one for press and move,
// none for release.
void mouse(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &e);
}

// GoogleTest builds a new fixture for each test, so zoom, layers and document start fresh. The
// window is sized and exposed before the document is set, so the first fit works with the real
// size of the halves.
struct DoubleFixture : ::testing::Test {
    void SetUp() override
    {
        area.resize(1200, 500);
        area.show();
        // A fatal failure in SetUp also keeps the test body from running, so no test goes on with
        // a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        area.setLmvImage(doc);
    }
    SingleImageArea* left() const { return area.leftView(); }
    SingleImageArea* right() const { return area.rightView(); }
    DoubleImageArea area;
    SharedLmvImage doc = viewtest::document();
};

}  // namespace

TEST_F(DoubleFixture, AWheelOverTheRightHalfZoomsBothAroundThePointer)
{
    area.setZoom(0.5f);
    EXPECT_FLOAT_EQ(right()->zoom(), 0.5f);
    // Well off the centre of a half about 600 wide and 500 high, so zooming around the centre
    // instead of the pointer would show up below.
    const QPoint p(150, 200);
    const QPointF under = right()->mapToScene(p);
    wheel(right()->viewport(), p, 120);
    const double r = left()->devicePixelRatioUsed();
    // The zoom steps count in device pixels. At ratio 1 the start is 0.5 and the next step 0.6; at
    // ratio 2 the same start is 1.0 in device pixels, the next step is 1.25, and dividing by 2
    // gives 0.625.
    const float expected = float((r == 2.0 ? 1.25 : 0.6) / r);
    EXPECT_FLOAT_EQ(left()->zoom(), expected);
    EXPECT_FLOAT_EQ(right()->zoom(), expected);
    // The tolerance is four view pixels turned into scene units: at a zoom of 0.6 that is about
    // 6.7.
    EXPECT_NEAR(right()->mapToScene(p).x(), under.x(), 4.0 / expected);
    EXPECT_NEAR(right()->mapToScene(p).y(), under.y(), 4.0 / expected);
    EXPECT_EQ(area.zoomMode(), AbstractImageArea::Scaling);
}

// Each half names itself in its top left corner: "Before" over the original, "After" over the
// correction, legible over the photograph; the pointer goes through the name to the view.
TEST_F(DoubleFixture, EachHalfSaysWhetherItIsBeforeOrAfter)
{
    // Lets pending layout and paint events run, so the labels have their final places before the
    // picture is taken.
    QApplication::processEvents();
    const QImage shot = area.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (SingleImageArea* half : {left(), right()}) {
        const bool before = half->displayMode() == AbstractImageArea::OriginalImageOnly;
        SCOPED_TRACE(before ? "before" : "after");
        const QList<QLabel*> labels = half->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(labels.size(), 1);
        QLabel* label = labels.first();
        EXPECT_EQ(label->text(), before ? "Before" : "After");
        EXPECT_TRUE(label->isVisibleTo(&area));
        EXPECT_TRUE(half->rect().contains(label->geometry()));
        EXPECT_LT(label->x(), 20);
        EXPECT_LT(label->y(), 20);
        // The label's place in the whole area's coordinates, which both childAt and the grabbed
        // picture use.
        const QRect where(label->mapTo(&area, QPoint(0, 0)), label->size());
        // childAt passes over widgets that are transparent for mouse events, so getting the
        // viewport here proves the label lets the pointer through.
        EXPECT_EQ(area.childAt(where.center()), half->viewport());
        // Drawn over the view's picture: stacked above its viewport.
        EXPECT_GT(half->children().indexOf(label), half->children().indexOf(half->viewport()));
        const auto [ground, ink] = shotcheck::groundAndInk(shot, where);
        EXPECT_GE(shotcheck::contrast(ground, ink), 4.5) << ink.name().toStdString() << " on " << ground.name().toStdString();
    }
    // Kept for looking at; the result of the save is not checked, so a folder that cannot be
    // written does not fail the test.
    shot.save(QDir(shotcheck::folder()).filePath(QStringLiteral("dual-view.png")));
}

TEST_F(DoubleFixture, DraggingOneHalfMovesTheOther)
{
    // At zoom 1 one view pixel is one scene unit, so the drag from x = 300 to 100 should move the
    // shown region by 200. The centre is set away from the top left corner, where scrolling would
    // stop.
    area.setZoom(1.0f);
    area.setCenterOn(QPointF(2000, 1500));
    const QRectF before = left()->shownRegion();
    mouse(right()->viewport(), QEvent::MouseButtonPress, QPoint(300, 250), Qt::LeftButton);
    // Twenty moves of ten pixels, as a hand would make them, rather than one jump. The allowance
    // of 20 in the check below is two of these steps.
    for (int x = 290; x >= 100; x -= 10)
        mouse(right()->viewport(), QEvent::MouseMove, QPoint(x, 250), Qt::LeftButton);
    mouse(right()->viewport(), QEvent::MouseButtonRelease, QPoint(100, 250), Qt::NoButton);
    EXPECT_NEAR(right()->shownRegion().x() - before.x(), 200.0, 20.0);  // the content moved left
    EXPECT_NEAR(left()->shownRegion().x(), right()->shownRegion().x(), 3.0);
    EXPECT_NEAR(left()->shownRegion().y(), right()->shownRegion().y(), 3.0);
    EXPECT_FLOAT_EQ(left()->zoom(), right()->zoom());
}

TEST_F(DoubleFixture, HalvesTakeTheirOwnShareOfTheOperations)
{
    EXPECT_EQ(left()->displayMode(), AbstractImageArea::OriginalImageOnly);
    EXPECT_EQ(right()->displayMode(), AbstractImageArea::EditedImageOnly);
    EXPECT_EQ(left()->width(), right()->width());
    // The pair ignores this request: its halves have fixed roles, it goes on reporting
    // PreviewSlider, and -1 stands for having no slider position.
    area.setDisplayMode(AbstractImageArea::OriginalImageOnly);
    EXPECT_EQ(area.displayMode(), AbstractImageArea::PreviewSlider);
    EXPECT_DOUBLE_EQ(area.sliderPosition(), -1.0);

    area.setWhitesBlacksClipping(true, true);
    // Clipping marks go to the corrected half only; the original half stays unmarked.
    EXPECT_FALSE(left()->showsWhitesClipping());
    EXPECT_TRUE(right()->showsWhitesClipping());
    EXPECT_TRUE(right()->showsBlacksClipping());

    auto* faces = new SFBFacesModel(doc, doc.data());
    doc->setSFBFacesModel(faces);
    area.addSFBLayer();
    // The argument picks the rendering, true for the original. The SFB layer sits on the left half
    // alone, while the point selection layer below goes on both.
    EXPECT_NE(left()->sfbLayer(true), nullptr);
    EXPECT_EQ(right()->sfbLayer(false), nullptr);

    // The model stays with the test. As a local it is destroyed before the fixture's area, so the
    // layers have to cope with their model going first.
    ImagePointSelectionModel points;
    area.addImagePointSelectionLayer(&points);
    EXPECT_NE(left()->pointSelectionLayer(true), nullptr);
    EXPECT_NE(right()->pointSelectionLayer(false), nullptr);
    area.enableWheelEvents(false);
    EXPECT_FALSE(left()->wheelEventsEnabled());
    EXPECT_FALSE(right()->wheelEventsEnabled());
}

// Handing a document to both halves fits each on its own: the right one does not follow the
// left one's fit while the left has the new document and it still has the old.
TEST_F(DoubleFixture, ANewDocumentFitsBothHalvesWithoutAFollowStep)
{
    // A zoom set by hand puts both halves in Scaling, so the return to Fit is a real change that
    // must be signalled. The spies are attached afterwards and miss this step.
    area.setZoom(0.5f);
    QSignalSpy rightModes(right(), &SingleImageArea::zoomModeChanged);
    QSignalSpy rightZooms(right(), &SingleImageArea::zoomChanged);
    // A portrait document with its own size, so its fit is worked out anew.
    SharedLmvImage other = viewtest::document(QSize(2000, 3000), QSize(500, 750));
    area.setLmvImage(other);
    // Exactly one mode change: a second one would mean the right half had also followed the left.
    // The assertion stops the test before first() could be called on an empty list.
    ASSERT_EQ(rightModes.count(), 1);
    EXPECT_EQ(rightModes.first().first().value<AbstractImageArea::ZoomMode>(), AbstractImageArea::Fit);
    EXPECT_EQ(right()->zoomMode(), AbstractImageArea::Fit);
    EXPECT_EQ(left()->zoomMode(), AbstractImageArea::Fit);
    EXPECT_FLOAT_EQ(right()->zoom(), left()->zoom());
    for (const QList<QVariant>& z : rightZooms)
        EXPECT_FLOAT_EQ(z.first().toFloat(), right()->zoom()) << "no zoom of the old document in between";
}

// A half that fits or fills by itself takes the other with it: the other does the same, rather
// than keep the zoom it had, whichever half leads.
TEST_F(DoubleFixture, AHalfThatFitsOrFillsTakesTheOtherWithIt)
{
    for (const bool leftLeads : {true, false})
        for (const auto mode : {AbstractImageArea::Fill, AbstractImageArea::Fit}) {
            SCOPED_TRACE(testing::Message() << (leftLeads ? "left" : "right") << " leads, mode " << int(mode));
            // Each of the four rounds starts with both halves at a zoom set by hand, so the
            // follower cannot pass by keeping the mode of the round before.
            area.setZoom(0.5f);
            ASSERT_EQ(left()->zoomMode(), AbstractImageArea::Scaling);
            ASSERT_EQ(right()->zoomMode(), AbstractImageArea::Scaling);
            SingleImageArea* leader = leftLeads ? left() : right();
            SingleImageArea* follower = leftLeads ? right() : left();
            leader->setZoomMode(mode);
            EXPECT_EQ(leader->zoomMode(), mode);
            EXPECT_EQ(follower->zoomMode(), mode);
            EXPECT_FLOAT_EQ(follower->zoom(), leader->zoom());
            // Guards against both halves agreeing because neither moved from the starting zoom.
            EXPECT_NE(follower->zoom(), 0.5f);
        }
}

TEST_F(DoubleFixture, SignalsComeFromTheLeftHalf)
{
    QSignalSpy zooms(&area, &DoubleImageArea::zoomChanged);
    QSignalSpy regions(&area, &DoubleImageArea::shownRegionChanged);
    QSignalSpy slider(&area, &DoubleImageArea::sliderPositionChanged);
    area.setZoom(1.0f);
    // At least one, not exactly one, as a single zoom may be signalled more than once. The pair
    // has no slider, so that signal must stay silent.
    EXPECT_GE(zooms.count(), 1);
    EXPECT_GE(regions.count(), 1);
    EXPECT_EQ(slider.count(), 0);
    EXPECT_EQ(imageAreaInterface(&area), static_cast<AbstractImageArea*>(&area));
}

// ---- image area ---------------------------------------------------------------------------------

namespace {

// Unlike the double view's fixture this one sets no document, because several tests examine the
// area before or during a load.
struct AreaFixture : ::testing::Test {
    void SetUp() override
    {
        area.resize(900, 600);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    }
    // qobject_cast gives null when the other kind of view is current, so a non-null result also
    // proves the mode. Call it again after each switch rather than keep the pointer: the old view
    // is deleted.
    SingleImageArea* single() const { return qobject_cast<SingleImageArea*>(area.imageArea()); }
    DoubleImageArea* pair() const { return qobject_cast<DoubleImageArea*>(area.imageArea()); }
    ImageArea area;
    SharedLmvImage doc = viewtest::document();
};

}  // namespace

TEST_F(AreaFixture, SpinnerShowsWhileTheDocumentLoads)
{
    WaitingSpinnerWidget* spinner = area.spinner();
    ASSERT_NE(spinner, nullptr);
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_EQ(spinner->text(), QStringLiteral("Applying Lumivant"));
    EXPECT_EQ(spinner->color(), QColor(70, 210, 242));
    EXPECT_EQ(spinner->innerRadius(), 20);
    EXPECT_EQ(spinner->lineLength(), 20);
    EXPECT_EQ(spinner->lineWidth(), 4);
    EXPECT_EQ(spinner->textFont().family(), QStringLiteral("Open Sans"));
    EXPECT_EQ(spinner->textFont().pointSize(), 14);

    ASSERT_EQ(doc->loadStatus(), LmvImage::NOT_LOADED);
    area.setLmvImage(doc);
    EXPECT_TRUE(spinner->isSpinning());
    EXPECT_FALSE(area.isEnabled());
    // With the original alone the area is still waiting: it stays disabled until the corrected
    // rendering arrives as well.
    doc->setLoadStatus(LmvImage::ORIGINAL_LOADED);
    EXPECT_TRUE(spinner->isSpinning());
    doc->setLoadStatus(LmvImage::EDITED_LOADED);
    EXPECT_FALSE(spinner->isSpinning());
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_TRUE(area.isEnabled());

    // A failed load ends it too, and a rendered document hides a spinner left by the previous one.
    SharedLmvImage failing = viewtest::document();
    area.setLmvImage(failing);
    EXPECT_TRUE(spinner->isSpinning());
    failing->setLoadStatus(LmvImage::LOAD_FAILED);
    EXPECT_FALSE(spinner->isSpinning());
    SharedLmvImage loading = viewtest::document();
    area.setLmvImage(loading);
    EXPECT_TRUE(spinner->isSpinning());
    // doc was finished earlier in this test, so no further status change will come from it;
    // setting it must stop the spinner by itself.
    area.setLmvImage(doc);
    EXPECT_FALSE(spinner->isSpinning());
    loading->setLoadStatus(LmvImage::ORIGINAL_LOADED);  // no longer followed
    EXPECT_FALSE(spinner->isSpinning());
}

// A view switch does not end a load: the spinner comes back over the new view until the
// document is shown. Setting no document stops a spinner that nothing else would end.
TEST_F(AreaFixture, TheSpinnerFollowsTheLoadAcrossASwitchAndStopsWithNoDocument)
{
    ASSERT_EQ(doc->loadStatus(), LmvImage::NOT_LOADED);
    area.setLmvImage(doc);
    ASSERT_TRUE(area.spinner()->isSpinning());
    // Goes to Double and back, so the spinner has to return over a newly built view each time.
    for (ImageArea::ViewMode mode : {ImageArea::Double, ImageArea::Single}) {
        area.setViewMode(mode);
        EXPECT_TRUE(area.spinner()->isSpinning());
        EXPECT_TRUE(area.spinner()->isVisible());
        EXPECT_FALSE(area.isEnabled());
    }
    doc->setLoadStatus(LmvImage::EDITED_LOADED);
    EXPECT_FALSE(area.spinner()->isSpinning());
    EXPECT_TRUE(area.isEnabled());

    SharedLmvImage loading = viewtest::document();
    area.setLmvImage(loading);
    ASSERT_TRUE(area.spinner()->isSpinning());
    // With no document there is no status change left to wait for, so this call itself must stop
    // the spinner and enable the area again. The switch that follows must not bring the spinner
    // back.
    area.setLmvImage(SharedLmvImage());
    EXPECT_FALSE(area.spinner()->isSpinning());
    EXPECT_FALSE(area.spinner()->isVisible());
    EXPECT_TRUE(area.isEnabled());
    area.setViewMode(ImageArea::Double);
    EXPECT_FALSE(area.spinner()->isSpinning());
    EXPECT_TRUE(area.isEnabled());
}

// A file that cannot be decoded ends the spinner and says, where the photograph would be, which
// file it is and the reader's reason; in either view, and gone for a document that loads.
TEST_F(AreaFixture, ABrokenFileSaysWhyWhereItWouldBeShown)
{
    // Comes before the loader and the documents, because a platform object finds the staged engine
    // only if it is set before construction.
    loadertest::useStagedEngine();
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.jpg");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One repeated byte instead of the marker that begins a JPEG, so the name says JPEG and the
    // decoder has to refuse the content.
    f.write(QByteArray(4000, '\x5a'));
    f.close();
    ImageLoader loader(false);
    const SharedLmvImage bad = loadertest::document(broken);
    area.setLmvImage(bad);
    EXPECT_TRUE(area.spinner()->isSpinning());
    EXPECT_FALSE(area.failureLabel()->isVisible());
    ASSERT_TRUE(loadertest::settle(loader.loadForDisplay(bad)));
    ASSERT_EQ(bad->loadStatus(), LmvImage::LOAD_FAILED);
    EXPECT_FALSE(area.spinner()->isSpinning());
    EXPECT_TRUE(area.failureLabel()->isVisible());
    const QString text = area.failureLabel()->text();
    EXPECT_TRUE(text.startsWith("\"broken.jpg\" could not be opened:\n")) << text.toStdString();
    // The reader names the file by its path; the text names it once, by its name above.
    EXPECT_TRUE(bad->loadFailure().startsWith("'" + broken + "' ")) << bad->loadFailure().toStdString();
    // The reason begins with the quoted path, and mid() drops the path and its two quotes. For
    // '/d/broken.jpg' followed by a reason, the path has 13 characters, so the text is taken from
    // index 15, the space before the reason, and "it" takes the path's place.
    EXPECT_EQ(text, "\"broken.jpg\" could not be opened:\nit" + bad->loadFailure().mid(broken.size() + 2));
    EXPECT_FALSE(text.contains(dir.path())) << text.toStdString();
    EXPECT_TRUE(area.rect().contains(area.failureLabel()->geometry()));
    // The message has to outlive the view it was first shown over, with its text unchanged.
    area.setViewMode(ImageArea::Double);
    EXPECT_TRUE(area.failureLabel()->isVisible());
    EXPECT_EQ(area.failureLabel()->text(), text);

    const SharedLmvImage good = loadertest::document(loadertest::photo("rocket.jpg"));
    // Loaded before the area gets it, so the message must go when the document is set, without
    // help from a status change.
    ASSERT_TRUE(loadertest::settle(loader.loadForDisplay(good)));
    area.setLmvImage(good);
    EXPECT_FALSE(area.failureLabel()->isVisible());
    EXPECT_TRUE(good->loadFailure().isEmpty());
}

TEST_F(AreaFixture, SwitchingViewsKeepsDocumentClippingTargetAndLayers)
{
    // Marks the document as finished first, so no spinner should cover the views built below.
    doc->setLoadStatus(LmvImage::EDITED_LOADED);
    auto* faces = new SFBFacesModel(doc, doc.data());
    doc->setSFBFacesModel(faces);
    area.setLmvImage(doc);
    // Whites on and blacks off: unequal values reveal a switch that swaps the two or copies one
    // into both.
    area.setWhitesBlacksClipping(true, false);
    area.setOverlayTarget(AbstractImageArea::OriginalImage);
    area.addSFBLayer();
    ImagePointSelectionModel points;
    area.addImagePointSelectionLayer(&points);

    area.setViewMode(ImageArea::Double);
    ASSERT_NE(pair(), nullptr);
    EXPECT_EQ(area.viewMode(), ImageArea::Double);
    EXPECT_EQ(pair()->leftView()->lmvImage(), doc);
    EXPECT_EQ(pair()->rightView()->lmvImage(), doc);
    EXPECT_TRUE(pair()->rightView()->showsWhitesClipping());
    EXPECT_FALSE(pair()->rightView()->showsBlacksClipping());
    EXPECT_EQ(pair()->leftView()->overlayTarget(), AbstractImageArea::OriginalImage);
    EXPECT_EQ(pair()->rightView()->overlayTarget(), AbstractImageArea::OriginalImage);
    EXPECT_NE(pair()->leftView()->sfbLayer(true), nullptr);
    EXPECT_NE(pair()->leftView()->pointSelectionLayer(true), nullptr);
    EXPECT_EQ(pair()->leftView()->imageModel(), doc->imageModel());
    EXPECT_DOUBLE_EQ(area.sliderPosition(), -1.0);
    // The double view has no slider, so the position is not taken and -1 still comes back.
    area.setSliderPosition(10.0);
    EXPECT_DOUBLE_EQ(area.sliderPosition(), -1.0);
    EXPECT_FALSE(area.spinner()->isVisible());

    // The way back matters as well: the double view shows the SFB layer on one half only, yet the
    // single view must get it on both renderings again.
    area.setViewMode(ImageArea::Single);
    ASSERT_NE(single(), nullptr);
    EXPECT_EQ(single()->lmvImage(), doc);
    EXPECT_TRUE(single()->showsWhitesClipping());
    EXPECT_EQ(single()->overlayTarget(), AbstractImageArea::OriginalImage);
    EXPECT_NE(single()->sfbLayer(true), nullptr);
    EXPECT_NE(single()->sfbLayer(false), nullptr);
    EXPECT_EQ(single()->pointSelectionLayer(false)->model(), &points);
    EXPECT_EQ(single()->sfbFacesModel(), faces);
    EXPECT_EQ(single()->displayMode(), AbstractImageArea::PreviewSlider);
}

TEST_F(AreaFixture, GridAndTheSameModeChangeNothing)
{
    area.setLmvImage(doc);
    // Comparing this pointer later shows that the inner view was not rebuilt, which equal settings
    // alone would not prove.
    QWidget* inner = area.imageArea();
    area.setViewMode(ImageArea::Single);
    EXPECT_EQ(area.imageArea(), inner);
    area.setViewMode(ImageArea::Grid);
    EXPECT_EQ(area.imageArea(), inner);
    EXPECT_EQ(area.viewMode(), ImageArea::Single);
    ASSERT_NE(single(), nullptr);
    EXPECT_EQ(single()->lmvImage(), doc);
}

TEST_F(AreaFixture, AZoomByHandSurvivesASwitchOnceTheEventLoopRan)
{
    area.setLmvImage(doc);
    area.setZoom(1.0f);
    area.setCenterOn(QPointF(1000, 700));
    // Read back from the view instead of reusing (1000, 700), since scrolling in whole pixels may
    // land slightly beside the requested point.
    const QPointF centre = single()->shownRegion().center();
    area.setViewMode(ImageArea::Double);
    // The zoom and centre are restored in the new view only after the event loop has run, so
    // checking earlier would see the wrong values.
    viewtest::drain();
    EXPECT_FLOAT_EQ(area.zoom(), 1.0f);
    EXPECT_NEAR(pair()->leftView()->shownRegion().center().x(), centre.x(), 2.0);
    EXPECT_NEAR(pair()->leftView()->shownRegion().center().y(), centre.y(), 2.0);

    // Fill is not carried over as a zoom set by hand is: after the switch the new view fits.
    area.setZoomMode(AbstractImageArea::Fill);
    area.setViewMode(ImageArea::Single);
    viewtest::drain();
    EXPECT_EQ(area.zoomMode(), AbstractImageArea::Fit);
}

TEST_F(AreaFixture, OnlyTheCurrentInnerViewsSignalsArrive)
{
    area.setLmvImage(doc);
    QSignalSpy zooms(&area, &ImageArea::zoomChanged);
    QSignalSpy modes(&area, &ImageArea::zoomModeChanged);
    single()->setZoom(1.0f);
    EXPECT_GE(zooms.count(), 1);
    EXPECT_GE(modes.count(), 1);
    // A QPointer turns null when its object is destroyed. It is checked right after the switch
    // with no event loop in between, so the old view must be gone at once, not merely scheduled
    // for deletion.
    QPointer<SingleImageArea> old = single();
    area.setViewMode(ImageArea::Double);
    EXPECT_TRUE(old.isNull());
    // Forgets what the switch itself signalled, so the count below can only come from the new left
    // half.
    zooms.clear();
    pair()->leftView()->setZoom(2.0f);
    EXPECT_GE(zooms.count(), 1);
    EXPECT_EQ(imageAreaInterface(area.imageArea()), static_cast<AbstractImageArea*>(pair()));
}

TEST_F(AreaFixture, ADestroyedPointModelIsNotAddedAgain)
{
    area.setLmvImage(doc);
    auto* points = new ImagePointSelectionModel();
    area.addImagePointSelectionLayer(points);
    // Deleted while the area still has its layer. The next switch adds the remembered layers again
    // and must notice that this model no longer exists.
    delete points;
    area.setViewMode(ImageArea::Double);
    EXPECT_EQ(pair()->leftView()->pointSelectionLayer(true), nullptr);
    EXPECT_EQ(pair()->rightView()->pointSelectionLayer(false), nullptr);
}

// ---- a real photograph --------------------------------------------------------------------------

namespace {

// Whether a capture shows more than one colour (a photograph, not an empty or black window).
bool showsSomething(const QImage& shot)
{
    // A null image has no pixel (0, 0) to compare with.
    if (shot.isNull())
        return false;
    const QRgb first = shot.pixel(0, 0);
    int differing = 0;
    // Samples every seventh pixel both ways, enough for a yes or no: a 1000 by 700 capture gives
    // 143 * 100 = 14300 samples, of which more than 100 must differ from the corner.
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            differing += shot.pixel(x, y) != first;
    return differing > 100;
}

// The window as the screen shows it (QScreen::grabWindow) where the platform can, else the widget.
QImage capture(QWidget& window)
{
    QCoreApplication::processEvents();
    QImage shot;
    // The offscreen platform has no real screen to grab, so the picture stays null and the widget
    // is rendered instead. A screen grab that comes back blank takes the same way out.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        shot = window.screen()->grabWindow(window.winId()).toImage();
    if (showsSomething(shot)) {
        // Stored in the image as a text entry, so a saved picture can tell which of the two ways
        // it was made.
        shot.setText(QStringLiteral("Source"), QStringLiteral("screen"));
        return shot;
    }
    shot = window.grab().toImage();
    shot.setText(QStringLiteral("Source"), QStringLiteral("widget"));
    return shot;
}

// Does nothing unless the variable names a folder. Once it does, a picture that cannot be written
// fails the test.
void keep(const QImage& shot, const char* name)
{
    const QByteArray dir = qgetenv("LMV_VIEW_CAPTURE_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shot.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name))));
    }
}

}  // namespace

TEST(ImageAreaOnAPhotograph, ShowsSingleDoubleAndClippingOfALoadedDocument)
{
    loadertest::useStagedEngine();
    ImageLoader loader(true);
    SharedLmvImage doc = loadertest::document(loadertest::photo("astronaut.png"));
    ImageArea area;
    area.resize(1000, 700);
    area.setWindowTitle(QStringLiteral("image area"));
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // Set before the load starts, so the spinner can be seen and captured while the document is
    // still unfinished.
    area.setLmvImage(doc);
    EXPECT_TRUE(area.spinner()->isSpinning());
    keep(capture(area), "area-loading.png");
    ASSERT_TRUE(loadertest::settle(loader.loadForDisplay(doc)));
    ASSERT_EQ(doc->loadStatus(), LmvImage::EDITED_LOADED);
    EXPECT_FALSE(area.spinner()->isSpinning());
    auto* view = qobject_cast<SingleImageArea*>(area.imageArea());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->imageModel(), doc->imageModel());
    EXPECT_FALSE(view->originalItem()->image().isNull());
    EXPECT_FALSE(view->editedItem()->image().isNull());

    area.centerPreviewSlider();
    const QRectF shown = view->shownRegion();
    // The slider position is in scene coordinates, so the middle is the left edge of the shown
    // region plus half its width, not half the widget's width.
    EXPECT_NEAR(area.sliderPosition(), shown.x() + shown.width() * 0.5, 1e-6);
    const QImage single = capture(area);
    EXPECT_TRUE(showsSomething(single));
    keep(single, "area-single-slider.png");

    // The detected faces of the photograph, drawn from the platform's detector list.
    area.addFDLayer();
    LMV_FACE_FD* records = nullptr;
    int count = 0;
    ASSERT_EQ(doc->platform()->getFaceListFD(&records, &count), 0);
    // Without a face the loop over the rectangles would check nothing and still pass.
    ASSERT_GT(count, 0);  // the astronaut's face
    FDFacesLayer* fd = view->fdLayer(true);
    ASSERT_NE(fd, nullptr);
    ASSERT_NE(view->fdLayer(false), nullptr);  // both renderings in the split mode
    const QList<QGraphicsItem*> rects = fd->childItems();
    // Each face adds three rectangles in a row, the face and then its two eyes, so those of face i
    // start at index 3 * i: face 1 has 3, 4 and 5.
    ASSERT_EQ(rects.size(), 3 * count);
    for (int i = 0; i < count; ++i) {
        const bool blink = records[i].flag1, smile = records[i].flag2;
        // A smile turns the face green and a blink turns both eyes red. A smiling face with closed
        // eyes is therefore expected as green, red, red.
        const QColor faceColour = smile ? Qt::green : Qt::red, eyeColour = blink ? Qt::red : Qt::green;
        const QColor expected[3] = {faceColour, eyeColour, eyeColour};
        for (int k = 0; k < 3; ++k) {
            auto* rect = dynamic_cast<QGraphicsRectItem*>(rects[3 * i + k]);
            ASSERT_NE(rect, nullptr);
            // A cosmetic pen keeps its width on screen at any zoom, so the outline stays visible
            // when a large photograph is fitted.
            EXPECT_TRUE(rect->pen().isCosmetic());
            EXPECT_EQ(rect->pen().color(), expected[k]);
            EXPECT_EQ(rect->brush().style(), Qt::NoBrush);
        }
        EXPECT_GT(rects[3 * i]->boundingRect().width(), 0.0);
    }
    area.addSFBLayer();
    keep(capture(area), "area-single-faces.png");
    area.removeFDLayer();

    area.setViewMode(ImageArea::Double);
    // The view built for a new mode carries the face layer only while it is wanted.
    auto* doubleView = qobject_cast<DoubleImageArea*>(area.imageArea());
    ASSERT_NE(doubleView, nullptr);
    for (SingleImageArea* half : {doubleView->leftView(), doubleView->rightView()})
        for (bool original : {true, false})
            EXPECT_EQ(half->fdLayer(original), nullptr) << "removed before the mode changed";
    viewtest::drain();
    const QImage pair = capture(area);
    EXPECT_TRUE(showsSomething(pair));
    keep(pair, "area-double.png");
    area.addFDLayer();
    area.setViewMode(ImageArea::Single);
    // Fetched again because the earlier pointer named the view that the switch to Double
    // destroyed.
    view = qobject_cast<SingleImageArea*>(area.imageArea());
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->fdLayer(true), nullptr) << "added before the mode changed";
    area.removeFDLayer();

    area.setViewMode(ImageArea::Single);
    area.removeSFBLayer();
    area.setWhitesBlacksClipping(true, true);
    viewtest::drain();
    const QImage clipped = capture(area);
    EXPECT_TRUE(showsSomething(clipped));
    keep(clipped, "area-clipping.png");

    // The area lets go of the document before it is unloaded, so no view is still showing it while
    // its contents go away.
    area.setLmvImage(SharedLmvImage());
    ASSERT_TRUE(loadertest::settle(loader.unloadForDisplay(doc)));
}
