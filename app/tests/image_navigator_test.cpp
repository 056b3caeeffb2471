/*
 * Checks the navigator widget against a real loaded photograph: what it paints, how it maps
 * between widget and image pixels, and how it trades visible regions with an image area. Painting
 * is observed through grab(), which also sets the mapping that pointer positions are translated
 * with, so a grab precedes the mouse steps. Clicks on the navigator move the area, the area
 * answers with shownRegionChanged, and the navigator takes its own region from that notice. Signal
 * spies count the notices, so a test can tell a real move from silence.
 */
#include "ImageNavigator.h"

#include "ImageArea.h"
#include "ImageModel.h"
#include "LoaderTestHelpers.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

// Delivers the event synchronously, so its effects can be checked on return. A move carries
// NoButton as its cause and `button` as held; a release reports nothing held.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void expectRect(const QRectF& actual, const QRectF& expected, double tol)
{
    EXPECT_NEAR(actual.x(), expected.x(), tol) << "x";
    EXPECT_NEAR(actual.y(), expected.y(), tol) << "y";
    EXPECT_NEAR(actual.width(), expected.width(), tol) << "width";
    EXPECT_NEAR(actual.height(), expected.height(), tol) << "height";
}

// Thresholds rather than equality let a slightly blended line pass: (230, 40, 40) counts as red,
// (255, 128, 128) does not.
bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

// A 600 x 400 photograph loaded and corrected for display, shown in an image area.
class ImageNavigatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useStagedEngine(); }
    void SetUp() override
    {
        doc = document(photo("coffee.png"));
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(settle(loader.loadForDisplay(doc)));
        ASSERT_EQ(doc->loadStatus(), LmvImage::EDITED_LOADED);
        ASSERT_FALSE(doc->image(LmvImage::EDITED_LOW_RES).isNull());
        ASSERT_NE(doc->imageModel(), nullptr);
        area.resize(600, 400);
        area.setLmvImage(doc);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        // The navigator is never shown; grab() renders it off screen. The pixel positions in the
        // tests assume this 200 x 200 size.
        navigator.resize(200, 200);
    }
    void TearDown() override
    {
        // Both widgets let go of the document before its display data is unloaded.
        area.setLmvImage(SharedLmvImage());
        navigator.setLmvImage(SharedLmvImage());
        settle(loader.unloadForDisplay(doc));
    }

    ImageLoader loader{true};
    SharedLmvImage doc;
    ImageArea area;
    ImageNavigator navigator;
};

}  // namespace

TEST_F(ImageNavigatorTest, PaintsNothingWithoutADocument)
{
    // A model alone is not enough to paint; the picture appears only once the document is set
    // below.
    navigator.setImageModel(doc->imageModel());
    const QImage blank = navigator.grab().toImage();
    const QRgb background = blank.pixel(100, 100);
    for (QPoint p : {QPoint(1, 1), QPoint(100, 100), QPoint(198, 150)})
        EXPECT_EQ(blank.pixel(p), background);
    navigator.setLmvImage(doc);
    EXPECT_NE(navigator.grab().toImage().pixel(100, 100), background);
}

TEST_F(ImageNavigatorTest, FourByThreeCropFillsTheWidthCentredWithTheRegionOutline)
{
    // The crop is given in fractions of the image: x starts at 600 / 18 = 33.3 and the width is
    // 600 * 8 / 9 = 533.3, leaving 33.3 on each side.
    doc->imageModel()->setCrop(QRectF(1.0 / 18, 0.0, 8.0 / 9, 1.0));  // 533.3 x 400 of 600 x 400
    navigator.setLmvImage(doc);
    const QRectF crop = doc->imageModel()->cropRectFullRes();
    // The region equals the whole crop, so its outline must coincide with the picture's edges.
    navigator.regionShownChanged(crop);
    const QImage shot = navigator.grab().toImage();
    if (qEnvironmentVariableIsSet("LMV_CAPTURE_DIR"))
        shot.save(qEnvironmentVariable("LMV_CAPTURE_DIR") + QStringLiteral("/navigator-4x3.png"));
    // Read after the grab, since painting sets the mapping. The scale is 200 / 533.3 = 0.375,
    // giving a height of 400 * 0.375 = 150 and edges at rows 24 and 174.
    const QRectF drawn = navigator.imageToWidget().mapRect(crop);
    // centred on the widget's middle pixel, (200 - 1) / 2 = 99 in whole numbers, to the pixel
    expectRect(drawn, QRectF(-1, 24, 200, 150), 1e-9);
    const QRgb background = shot.pixel(100, 5);
    EXPECT_EQ(shot.pixel(100, 195), background);
    EXPECT_NE(shot.pixel(100, 100), background);
    // The region's outline lies on the picture's edges, clipped to the widget.
    auto redNear = [&shot](int x, int y) {
        // Two rows of slack either side allow for pen width and rounding.
        for (int d = -2; d <= 2; ++d)
            if (isRed(shot.pixel(x, y + d)))
                return true;
        return false;
    };
    EXPECT_TRUE(redNear(100, 24));
    EXPECT_TRUE(redNear(100, 174));
    EXPECT_FALSE(isRed(shot.pixel(100, 100)));
}

TEST_F(ImageNavigatorTest, LeftPressAndDragCentreTheAreaRightButtonDoesNothing)
{
    area.setZoom(4.0f);
    navigator.setImageArea(&area, false);
    navigator.setLmvImage(doc);
    navigator.grab();  // paints, which sets the mapping
    QSignalSpy regions(&area, &ImageArea::shownRegionChanged);

    mouse(&navigator, QEvent::MouseButtonPress, QPoint(60, 80), Qt::RightButton);
    mouse(&navigator, QEvent::MouseMove, QPoint(120, 90), Qt::RightButton);
    mouse(&navigator, QEvent::MouseButtonRelease, QPoint(120, 90), Qt::RightButton);
    EXPECT_EQ(regions.count(), 0);

    mouse(&navigator, QEvent::MouseButtonPress, QPoint(60, 80), Qt::LeftButton);
    ASSERT_GE(regions.count(), 1);
    QRectF region = regions.last().at(0).toRectF();
    // mapToImage gives whole pixels, hence the tolerance of 2 in the comparisons.
    const QPoint target = navigator.mapToImage(QPoint(60, 80));
    EXPECT_NEAR(region.center().x(), target.x(), 2.0);
    EXPECT_NEAR(region.center().y(), target.y(), 2.0);
    // The navigator follows the area's notices.
    expectRect(navigator.shownRegion(), region, 1e-9);

    mouse(&navigator, QEvent::MouseMove, QPoint(120, 110), Qt::LeftButton);
    region = regions.last().at(0).toRectF();
    EXPECT_NEAR(region.center().x(), navigator.mapToImage(QPoint(120, 110)).x(), 2.0);

    // Leaving ends the drag even with the button held.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&navigator, &leave);
    // Counted after the leave event, so only notices caused by the next move could change it.
    const int before = regions.count();
    mouse(&navigator, QEvent::MouseMove, QPoint(150, 150), Qt::LeftButton);
    EXPECT_EQ(regions.count(), before);
}

// A release ends the drag; once another area is active, the old one's notices move nothing and
// the new one's are followed.
TEST_F(ImageNavigatorTest, ReleaseEndsTheDragAndOnlyTheActiveAreaIsFollowed)
{
    area.setZoom(4.0f);
    navigator.setImageArea(&area, false);
    navigator.setLmvImage(doc);
    navigator.grab();
    QSignalSpy regions(&area, &ImageArea::shownRegionChanged);
    mouse(&navigator, QEvent::MouseButtonPress, QPoint(60, 80), Qt::LeftButton);
    mouse(&navigator, QEvent::MouseButtonRelease, QPoint(60, 80), Qt::LeftButton);
    const int before = regions.count();
    ASSERT_GE(before, 1);
    // The event still claims the left button is held, so the navigator must remember the release
    // itself rather than trust the event's buttons.
    mouse(&navigator, QEvent::MouseMove, QPoint(150, 150), Qt::LeftButton);
    EXPECT_EQ(regions.count(), before);

    ImageArea other;
    other.resize(600, 400);
    other.setLmvImage(doc);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.setZoom(2.0f);
    navigator.activeImageAreaChanged(&other, &area);
    const QRectF shown = navigator.shownRegion();
    area.setZoom(8.0f);
    // Proves the old area did send a notice, and the next check that its region differs; otherwise
    // an unchanged navigator would prove nothing.
    ASSERT_GT(regions.count(), before);
    EXPECT_NE(regions.last().at(0).toRectF(), shown);
    expectRect(navigator.shownRegion(), shown, 1e-9);
    QSignalSpy otherRegions(&other, &ImageArea::shownRegionChanged);
    other.setZoom(3.0f);
    ASSERT_GE(otherRegions.count(), 1);
    expectRect(navigator.shownRegion(), otherRegions.last().at(0).toRectF(), 1e-9);
    // The navigator is a fixture member and outlives the local `other`, so it is switched back
    // first.
    navigator.setImageArea(&area, true);  // before `other` goes
    other.setLmvImage(SharedLmvImage());
}

TEST_F(ImageNavigatorTest, FirstRegionOfARotatedImageIsInImageCoordinates)
{
    area.setZoom(2.0f);
    QSignalSpy regions(&area, &ImageArea::shownRegionChanged);
    QTransform quarter;
    quarter.rotate(90);
    doc->imageModel()->setTransform(quarter);
    // Changing the zoom after the rotation makes the area send a notice, which serves as the
    // expected value.
    area.setZoom(1.5f);
    ASSERT_GE(regions.count(), 1);
    const QRectF notice = regions.last().at(0).toRectF();
    ASSERT_NE(area.shownRegion(), notice);  // the area's own region is in scene coordinates

    // Attached after that notice went out, the navigator has to obtain the current region on its
    // own, in the same coordinates as the signal.
    navigator.setImageArea(&area, false);
    expectRect(navigator.shownRegion(), notice, 1e-6);
    // Repaints follow the model: the crop or the rotation changing reaches the navigator.
    EXPECT_EQ(navigator.imageModel(), nullptr);
    // Attaching an area left the model null; activating it is what hands over the document's
    // model. There is no previous area, hence the null.
    navigator.activeImageAreaChanged(&area, nullptr);
    EXPECT_EQ(navigator.imageModel(), doc->imageModel());
}
