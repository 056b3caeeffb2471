#include "CropOverlay.h"
#include "RectFrame.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QSvgRenderer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectRect(const QRectF& actual, const QRectF& expected, double tol = 1e-6)
{
    EXPECT_NEAR(actual.x(), expected.x(), tol) << "x";
    EXPECT_NEAR(actual.y(), expected.y(), tol) << "y";
    EXPECT_NEAR(actual.width(), expected.width(), tol) << "width";
    EXPECT_NEAR(actual.height(), expected.height(), tol) << "height";
}

void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void drag(QWidget* w, QPoint from, QPoint to, bool release = true)
{
    mouse(w, QEvent::MouseButtonPress, from);
    mouse(w, QEvent::MouseMove, to);
    if (release)
        mouse(w, QEvent::MouseButtonRelease, to);
}

bool wheel(QWidget* w, QPoint pos, int delta)
{
    QWheelEvent e(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

// An overlay over an 805 x 605 widget cropping a 6000 x 4000 image: the image frame is
// (2.5, 35.83, 800, 533.33).
struct Fixture {
    explicit Fixture(QSizeF image = QSizeF(6000, 4000))
    {
        parent.resize(805, 605);
        overlay = new CropOverlay(&parent);
        overlay->setMaxCropSize(image);
    }
    QWidget parent;
    CropOverlay* overlay = nullptr;
};

const QRectF kImage(2.5, 35.5 + 1.0 / 3.0, 800.0, 1600.0 / 3.0);

}  // namespace

TEST(RectFrame, HitBandsAroundTheEdges)
{
    const RectFrame f(QRectF(100, 100, 200, 100));
    struct Case {
        QPointF p;
        bool left, top, topLeft, click, side;
    };
    const Case cases[] = {
        {QPointF(85, 150), true, false, false, true, true},
        {QPointF(85, 85), true, true, true, true, true},
        {QPointF(200, 150), false, false, false, true, false},
        {QPointF(79, 150), false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x() << "," << c.p.y());
        EXPECT_EQ(f.isClickLeft(c.p), c.left);
        EXPECT_EQ(f.isClickTop(c.p), c.top);
        EXPECT_EQ(f.isClickTopLeft(c.p), c.topLeft);
        EXPECT_EQ(f.isClick(c.p), c.click);
        EXPECT_EQ(f.isClickSide(c.p), c.side);
        EXPECT_EQ(f.isClickCorner(c.p), c.topLeft);
    }
    const RectFrame small(QRectF(100, 100, 30, 30));
    EXPECT_TRUE(small.isClickLeft(QPointF(115, 115)));
    EXPECT_TRUE(small.isClickRight(QPointF(115, 115)));
}

TEST(RectFrame, EdgeMovesNormaliseAndScaleAboutAPoint)
{
    RectFrame f(QRectF(100, 100, 200, 100));
    f.expandLeft(250);
    expectRect(f.rect(), QRectF(300, 100, 50, 100));
    RectFrame g(QRectF(100, 100, 200, 100));
    g.expandBottom(-150);
    expectRect(g.rect(), QRectF(100, 50, 200, 50));
    RectFrame s(QRectF(100, 100, 200, 100));
    s.scale(2.0, QPointF(100, 100));
    expectRect(s.rect(), QRectF(100, 100, 400, 200));
    EXPECT_DOUBLE_EQ(RectFrame(QRectF(0, 0, 3, 0)).aspectRatio(), 0.0);
    expectRect(RectFrame(QRectF(0, 0, 500, 500)).bound(QRectF(400, -10, 200, 200)), QRectF(400, 0, 100, 190));
}

TEST(RectFrame, RelativeCoordinatesRoundTripAndEmptyFrames)
{
    const QRectF frame(10, 20, 200, 100);
    const RectFrame f(QRectF(30, 40, 100, 50));
    const QRectF rel = f.toRelativeCoordinates(frame);
    expectRect(rel, QRectF(0.1, 0.2, 0.5, 0.5));
    expectRect(RectFrame(rel).fromRelativeCoordinates(frame), f.rect());
    EXPECT_EQ(f.toRelativeCoordinates(QRectF(0, 0, 0, 10)), QRectF(0, 0, 0, 0));
    EXPECT_EQ(f.fromRelativeCoordinates(QRectF(0, 0, 10, -1)), QRectF(0, 0, 0, 0));
}

// A frame with no area either way maps every rectangle to the empty one, in both directions:
// a flat frame that still has a width or a height must not give a rectangle along that side.
TEST(RectFrame, AFrameWithoutAreaMapsEverythingToTheEmptyRectangle)
{
    const RectFrame pixels(QRectF(30, 40, 100, 50));
    const RectFrame relative(QRectF(0.1, 0.2, 0.5, 0.5));
    const QRectF frames[] = {QRectF(10, 20, 200, 0), QRectF(10, 20, 0, 100), QRectF(10, 20, 0, 0),
                             QRectF(10, 20, 200, -5), QRectF(10, 20, -5, 100)};
    for (const QRectF& frame : frames) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(QString::number(frame.width()), QString::number(frame.height()))
                         .toStdString());
        EXPECT_EQ(pixels.toRelativeCoordinates(frame), QRectF(0, 0, 0, 0));
        EXPECT_EQ(relative.fromRelativeCoordinates(frame), QRectF(0, 0, 0, 0));
    }
}

TEST(CropOverlay, FitsTheImageIntoItsParent)
{
    Fixture fx;
    expectRect(fx.overlay->imageFrame(), kImage);
    // Free mode with a new image shape: the crop is the whole image.
    expectRect(fx.overlay->cropFrame(), kImage);
    expectRect(fx.overlay->getCropRect(), QRectF(0, 0, 1, 1));
    EXPECT_EQ(fx.overlay->size(), QSize(805, 605));
}

TEST(CropOverlay, InvalidImageSizeCollapsesTheImageFrame)
{
    Fixture fx;
    fx.overlay->setMaxCropSize(QSizeF(0, 0));
    expectRect(fx.overlay->imageFrame(), QRectF(402.5, 302.5, 0, 0));
    EXPECT_EQ(fx.overlay->getCropRect(), QRectF(0, 0, 0, 0));
}

TEST(CropOverlay, RelativeCropSurvivesAParentResize)
{
    Fixture fx;
    fx.overlay->setCropRect(RectFrame(QRectF(0.1, 0.2, 0.5, 0.5)));
    fx.parent.resize(1205, 405);
    fx.overlay->resize();
    expectRect(fx.overlay->imageFrame(), QRectF(302.5, 2.5, 600, 400));
    expectRect(fx.overlay->getCropRect(), QRectF(0.1, 0.2, 0.5, 0.5));
    // A new image shape resets it instead.
    fx.overlay->setMaxCropSize(QSizeF(4000, 4000));
    expectRect(fx.overlay->getCropRect(), QRectF(0, 0, 1, 1));
}

TEST(CropOverlay, AspectModeFitsOnlyACropOfAnotherRatio)
{
    Fixture fx;
    fx.overlay->setCropRect(RectFrame(QRectF(0.1, 0.1, 0.3, 0.3)));  // 240 x 160: already 3:2
    fx.overlay->setAspectRatioMode(1.5);
    EXPECT_TRUE(fx.overlay->isAspectResizeMode());
    expectRect(fx.overlay->getCropRect(), QRectF(0.1, 0.1, 0.3, 0.3));
    fx.overlay->setAspectRatioMode(1.0);  // square, as large as fits, centred
    expectRect(fx.overlay->cropFrame(), QRectF(2.5 + (800 - 1600.0 / 3) / 2, kImage.y(), 1600.0 / 3, 1600.0 / 3));
    // setCropRect adopts the new crop's own ratio.
    fx.overlay->setCropRect(RectFrame(QRectF(0, 0, 0.5, 0.25)));
    EXPECT_NEAR(fx.overlay->aspectRatio(), 3.0, 1e-9);
    fx.overlay->setFreeResizeMode();
    EXPECT_TRUE(fx.overlay->isFreeResizeMode());
    fx.overlay->resetCrop();
    EXPECT_TRUE(fx.overlay->isAspectResizeMode());
    EXPECT_NEAR(fx.overlay->aspectRatio(), 1.5, 1e-9);
    expectRect(fx.overlay->getCropRect(), QRectF(0, 0, 1, 1));
}

TEST(CropOverlay, GoldenSpiralTurnsUprightForTallFrames)
{
    QSvgRenderer spiral(QStringLiteral("://Style/Images/golden-ratio-spiral-outlined.svg"));
    ASSERT_TRUE(spiral.isValid());
    EXPECT_NEAR(spiral.viewBoxF().width(), 902.9, 1e-6);
    EXPECT_NEAR(spiral.viewBoxF().height(), 559.3, 1e-6);

    QWidget parent;
    parent.resize(1005, 1005);
    CropOverlay overlay(&parent);
    overlay.setMaxCropSize(QSizeF(1000, 1000));  // image frame (2.5, 2.5, 1000, 1000)
    overlay.setCropRect(RectFrame(QRectF(0, 0, 0.3, 0.4)));
    // The picture's long axis (its x) runs down the 300 x 400 frame.
    QTransform t = overlay.goldenSpiralTransform();
    QPointF axis = t.map(QPointF(0.5, 0)) - t.map(QPointF(0, 0));
    EXPECT_NEAR(axis.x(), 0.0, 1e-9);
    EXPECT_NEAR(std::abs(axis.y()), 200.0, 1e-9);
    expectRect(t.mapRect(QRectF(-0.5, -0.5, 1, 1)), overlay.cropFrame());
    overlay.setCropRect(RectFrame(QRectF(0, 0, 0.4, 0.3)));
    t = overlay.goldenSpiralTransform();
    axis = t.map(QPointF(0.5, 0)) - t.map(QPointF(0, 0));
    EXPECT_NEAR(axis.x(), 200.0, 1e-9);
    EXPECT_NEAR(axis.y(), 0.0, 1e-9);
}

// The spiral is drawn over the crop frame, corner to corner, not at the widget's origin.
TEST(CropOverlay, GoldenSpiralIsDrawnAcrossTheCrop)
{
    QWidget parent;
    parent.resize(1005, 1005);
    parent.setAutoFillBackground(true);
    QPalette white = parent.palette();
    white.setColor(QPalette::Window, Qt::white);
    parent.setPalette(white);
    CropOverlay overlay(&parent);
    overlay.setMaxCropSize(QSizeF(1000, 1000));
    overlay.setCropRect(RectFrame(QRectF(0.2, 0.3, 0.5, 0.3)));
    overlay.setFrameStyle(CropOverlay::GoldenSpiral);
    parent.show();
    QApplication::processEvents();
    const QImage shot = parent.grab().toImage();
    // The ink inside the frame, away from its outline and handles.
    const QRect inner = overlay.cropFrame().toAlignedRect().adjusted(12, 12, -12, -12);
    const QRect middle = inner.adjusted(inner.width() / 4, inner.height() / 4, -inner.width() / 4, -inner.height() / 4);
    QRect ink;
    int inMiddle = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 200) {
                ink |= QRect(x, y, 1, 1);
                inMiddle += middle.contains(x, y);
            }
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(inMiddle, 0);
    EXPECT_GE(ink.width(), inner.width() * 9 / 10);
    EXPECT_GE(ink.height(), inner.height() * 9 / 10);
}

// The grid's lines run straight across the whole crop, half an inch of the screen apart, from the
// crop's centre outwards on each side alike.
TEST(CropOverlay, GridLinesCrossTheCropEvenlyFromItsCentre)
{
    QWidget parent;
    parent.resize(1005, 1005);
    parent.setAutoFillBackground(true);
    QPalette white = parent.palette();
    white.setColor(QPalette::Window, Qt::white);
    parent.setPalette(white);
    CropOverlay overlay(&parent);
    overlay.setMaxCropSize(QSizeF(1000, 1000));
    overlay.setCropRect(RectFrame(QRectF(0.1, 0.2, 0.7, 0.5)));
    overlay.setFrameStyle(CropOverlay::Grid);
    parent.show();
    QApplication::processEvents();
    const QImage shot = parent.grab().toImage();
    const int spacing = overlay.physicalDpiX() / 2;
    ASSERT_GT(spacing, 4);
    const QRectF frame = overlay.cropFrame();
    const QRect inner = frame.toAlignedRect().adjusted(12, 12, -12, -12);
    // The columns (rows) dark over almost all of the inner frame: the grid's lines.
    const auto lines = [&](bool vertical) {
        QList<int> at;
        const int across = vertical ? inner.height() : inner.width();
        for (int i = vertical ? inner.left() : inner.top(); i <= (vertical ? inner.right() : inner.bottom()); ++i) {
            int dark = 0;
            for (int j = 0; j < across; ++j) {
                const QPoint p = vertical ? QPoint(i, inner.top() + j) : QPoint(inner.left() + j, i);
                dark += qGray(shot.pixel(p)) < 128;
            }
            if (dark >= across * 9 / 10)
                at << i;
        }
        return at;
    };
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical lines" : "horizontal lines");
        const QList<int> at = lines(vertical);
        const double centre = vertical ? frame.center().x() : frame.center().y();
        const double half = (vertical ? frame.width() : frame.height()) / 2;
        // k = 0, and k = 1.. on each side (those in the margin left out of the look are not counted)
        int perSide = 0;
        while ((perSide + 1) * spacing < half - 12)
            ++perSide;
        const int expected = 2 * perSide + 1;
        ASSERT_EQ(at.size(), expected) << "spacing " << spacing << " half " << half;
        for (int n = 0; n < at.size(); ++n) {
            const double offset = at[n] - centre;
            const int k = n - at.size() / 2;
            EXPECT_NEAR(offset, k * spacing, 1.0) << "line " << n;
        }
    }
}

TEST(CropOverlayEditing, CornerDragSidewaysGrowsAlongTheDiagonal)
{
    Fixture fx;
    fx.overlay->resetCrop();
    fx.overlay->setCropRect(RectFrame(QRectF(0.1, 0.3, 0.3, 0.3)));  // (82.5, 195.83, 240, 160)
    const QRectF start = fx.overlay->cropFrame();
    const QPointF anchor = start.topLeft();
    const QPoint corner = start.bottomRight().toPoint();
    mouse(fx.overlay, QEvent::MouseButtonPress, corner);
    const QPoint sideways(corner.x() + 150, corner.y());
    mouse(fx.overlay, QEvent::MouseMove, sideways);
    QRectF crop = fx.overlay->cropFrame();
    EXPECT_NEAR(crop.width() / crop.height(), 1.5, 1e-9);
    expectRect(QRectF(crop.topLeft(), QSizeF()), QRectF(anchor, QSizeF()));
    EXPECT_GT(crop.height(), start.height());
    // The new corner is the foot of the mouse position on the diagonal.
    const QPointF target = crop.bottomRight();
    const QPointF along = target - anchor, off = QPointF(sideways) - target;
    EXPECT_NEAR(along.x() * off.x() + along.y() * off.y(), 0.0, 1e-6);

    // Far outside: the diagonal stops on the image frame's bottom edge.
    mouse(fx.overlay, QEvent::MouseMove, QPoint(2000, 900));
    expectRect(fx.overlay->cropFrame(), QRectF(anchor.x(), anchor.y(), 560, kImage.bottom() - anchor.y()));
    mouse(fx.overlay, QEvent::MouseButtonRelease, QPoint(2000, 900));
    expectRect(fx.overlay->getCropRect(), QRectF(0.1, 0.3, 0.7, 0.7));
}

TEST(CropOverlayEditing, CornerDragPastTheAnchorFlipsAtTheSameRatio)
{
    Fixture fx;
    fx.overlay->setAspectRatioMode(1.5);
    fx.overlay->setCropRect(RectFrame(QRectF(0.4, 0.4, 0.3, 0.3)));
    const QRectF start = fx.overlay->cropFrame();
    drag(fx.overlay, start.bottomRight().toPoint(), QPoint(100, 100));
    const QRectF crop = fx.overlay->cropFrame();
    EXPECT_NEAR(crop.width() / crop.height(), 1.5, 1e-9);
    EXPECT_NEAR(crop.right(), start.left(), 1e-6);
    EXPECT_NEAR(crop.bottom(), start.top(), 1e-6);
}

// A side dragged at a fixed ratio moves to the pointer; the opposite side stays, and the frame
// grows evenly about its middle across the drag, whichever of the four sides is held.
TEST(CropOverlayEditing, SideDragAtARatioKeepsTheOppositeSideAndTheMiddle)
{
    const struct {
        const char* name;
        Qt::Edge side;
    } sides[] = {{"left", Qt::LeftEdge}, {"right", Qt::RightEdge}, {"top", Qt::TopEdge}, {"bottom", Qt::BottomEdge}};
    for (const auto& c : sides) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        fx.overlay->setAspectRatioMode(1.5);
        fx.overlay->setCropRect(RectFrame(QRectF(0.3, 0.3, 0.3, 0.3)));
        const QRectF start = fx.overlay->cropFrame();
        ASSERT_NEAR(start.width() / start.height(), 1.5, 1e-9);
        const bool horizontal = c.side == Qt::LeftEdge || c.side == Qt::RightEdge;
        const QPoint grip = c.side == Qt::LeftEdge    ? QPoint(qRound(start.left()), qRound(start.center().y()))
                            : c.side == Qt::RightEdge ? QPoint(qRound(start.right()), qRound(start.center().y()))
                            : c.side == Qt::TopEdge   ? QPoint(qRound(start.center().x()), qRound(start.top()))
                                                      : QPoint(qRound(start.center().x()), qRound(start.bottom()));
        const QPoint out = c.side == Qt::LeftEdge    ? QPoint(-30, 0)
                           : c.side == Qt::RightEdge ? QPoint(30, 0)
                           : c.side == Qt::TopEdge   ? QPoint(0, -30)
                                                     : QPoint(0, 30);
        drag(fx.overlay, grip, grip + out);
        QRectF expected = start;
        if (c.side == Qt::LeftEdge)
            expected.setLeft(grip.x() - 30);
        else if (c.side == Qt::RightEdge)
            expected.setRight(grip.x() + 30);
        else if (c.side == Qt::TopEdge)
            expected.setTop(grip.y() - 30);
        else
            expected.setBottom(grip.y() + 30);
        if (horizontal) {
            const double h = expected.width() / 1.5;
            expected.setTop(start.center().y() - h / 2);
            expected.setHeight(h);
        } else {
            const double w = expected.height() * 1.5;
            expected.setLeft(start.center().x() - w / 2);
            expected.setWidth(w);
        }
        expectRect(fx.overlay->cropFrame(), expected, 1e-6);
    }
}

TEST(CropOverlayEditing, SideDragTooLargeShrinksToTheLargestCentredFrame)
{
    struct Case {
        const char* name;
        QSizeF image;
        double ratio;
        QRectF rel;
        bool horizontal;
        QRectF expected;
    };
    const QRectF portrait(177.5, 2.5, 450, 600);  // 3000 x 4000 in 805 x 605
    const Case cases[] = {
        {"right side, sticks out at the top", QSizeF(6000, 4000), 1.5, QRectF(0.05, 0.1, 0.2, 0.2), true,
         QRectF(42.5, kImage.y(), 320, 640.0 / 3)},
        {"bottom side, sticks out on the left", QSizeF(6000, 4000), 1.5, QRectF(0.1, 0.05, 0.2, 0.2), false,
         QRectF(2.5, kImage.y() + 80.0 / 3, 320, 640.0 / 3)},
        {"right side, taller than the image", QSizeF(3000, 4000), 0.5, QRectF(0.2, 0.35, 0.2, 0.3), true,
         QRectF(portrait.x() + 90, 2.5, 300, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx(c.image);
        fx.overlay->setAspectRatioMode(c.ratio);
        fx.overlay->setCropRect(RectFrame(c.rel));
        const QRectF start = fx.overlay->cropFrame();
        ASSERT_NEAR(start.width() / start.height(), c.ratio, 1e-9);
        const QPoint grip = c.horizontal ? QPoint(qRound(start.right()), qRound(start.center().y()))
                                         : QPoint(qRound(start.center().x()), qRound(start.bottom()));
        const QPoint far = c.horizontal ? QPoint(3000, grip.y()) : QPoint(grip.x(), 3000);
        drag(fx.overlay, grip, far);
        expectRect(fx.overlay->cropFrame(), c.expected, 1e-6);
    }
}

TEST(CropOverlayEditing, WheelScalesOnlyInsideTheImage)
{
    Fixture fx;
    fx.overlay->resetCrop();  // the whole image
    const QRectF whole = fx.overlay->cropFrame();
    EXPECT_TRUE(wheel(fx.overlay, QPoint(400, 300), 120));  // would grow past the image: nothing
    expectRect(fx.overlay->cropFrame(), whole);

    wheel(fx.overlay, QPoint(400, 300), -120);
    QRectF crop = fx.overlay->cropFrame();
    EXPECT_NEAR(crop.height(), whole.height() * (1.0 - 120 / 1553.28), 1e-6);
    EXPECT_NEAR(crop.width() / crop.height(), 1.5, 1e-9);
    const QRectF shrunk = crop;
    wheel(fx.overlay, QPoint(1, 1), -120);  // outside the crop: nothing
    expectRect(fx.overlay->cropFrame(), shrunk);
}

TEST(CropOverlayEditing, FreePressOutsideStartsANewFrameThatFlips)
{
    Fixture fx;
    fx.overlay->setCropRect(RectFrame(QRectF(0.4, 0.4, 0.2, 0.2)));
    drag(fx.overlay, QPoint(200, 150), QPoint(100, 60));
    expectRect(fx.overlay->cropFrame(), QRectF(100, 60, 100, 90));
    // An edge dragged beyond the image frame is clipped to it.
    const QRectF c = fx.overlay->cropFrame();
    drag(fx.overlay, QPoint(qRound(c.right()), qRound(c.center().y())), QPoint(3000, qRound(c.center().y())));
    EXPECT_NEAR(fx.overlay->cropFrame().right(), kImage.right(), 1e-9);
    EXPECT_NEAR(fx.overlay->cropFrame().left(), 100, 1e-9);
}

// A press in the margin beside the picture acts at the nearest point of the picture's border, so
// the frame's edge there is taken, not replaced by a new frame.
TEST(CropOverlayEditing, APressInTheMarginTakesTheFramesEdge)
{
    Fixture fx;
    fx.overlay->setCropRect(RectFrame(QRectF(0, 0, 1, 1)));
    drag(fx.overlay, QPoint(400, 5), QPoint(400, 105));  // 30 pixels above the picture
    expectRect(fx.overlay->cropFrame(), QRectF(kImage.left(), 105, kImage.width(), kImage.bottom() - 105));
}

TEST(CropOverlayEditing, MovingStopsAtTheImageEdge)
{
    Fixture fx;
    fx.overlay->setCropRect(RectFrame(QRectF(0.25, 0.25, 0.5, 0.5)));
    const QRectF start = fx.overlay->cropFrame();
    drag(fx.overlay, start.center().toPoint(), start.center().toPoint() + QPoint(-1000, -1000));
    const QRectF moved = fx.overlay->cropFrame();
    EXPECT_NEAR(moved.left(), kImage.left(), 1e-6);
    EXPECT_NEAR(moved.top(), kImage.top(), 1e-6);
    EXPECT_NEAR(moved.width(), start.width(), 1e-9);
    // Moves after the release do nothing.
    mouse(fx.overlay, QEvent::MouseMove, QPoint(600, 500));
    expectRect(fx.overlay->cropFrame(), moved);
}

TEST(CropOverlayEditing, NarrowFreeFramePressedInTheMiddleDragsRightAndBottom)
{
    Fixture fx;
    fx.overlay->setCropRect(RectFrame(QRectF(0.5, 0.5, 0.025, 0.0375)));  // 20 x 20 pixels
    const QRectF start = fx.overlay->cropFrame();
    const QPoint middle = start.center().toPoint();
    drag(fx.overlay, middle, middle + QPoint(30, 40));
    const QRectF crop = fx.overlay->cropFrame();
    EXPECT_NEAR(crop.left(), start.left(), 1e-9);
    EXPECT_NEAR(crop.top(), start.top(), 1e-9);
    EXPECT_NEAR(crop.right(), start.right() + 30, 1e-9);
    EXPECT_NEAR(crop.bottom(), start.bottom() + 40, 1e-9);
}

TEST(CropOverlayEditing, AspectPressOutsideStartsANewFrameOfTheRatio)
{
    Fixture fx;
    fx.overlay->setAspectRatioMode(1.5);
    fx.overlay->setCropRect(RectFrame(QRectF(0.6, 0.6, 0.3, 0.3)));
    drag(fx.overlay, QPoint(100, 100), QPoint(400, 220));
    const QRectF crop = fx.overlay->cropFrame();
    EXPECT_NEAR(crop.width() / crop.height(), 1.5, 1e-6);
    EXPECT_NEAR(crop.left(), 100.0, 0.2);
    EXPECT_NEAR(crop.top(), 100.0, 0.2);
    EXPECT_GT(crop.width(), 250.0);

    // A click without a drag leaves the seed frame, which the release gives the ratio too.
    mouse(fx.overlay, QEvent::MouseButtonPress, QPoint(30, 500));
    mouse(fx.overlay, QEvent::MouseButtonRelease, QPoint(30, 500));
    const QRectF seed = fx.overlay->cropFrame();
    ASSERT_GT(seed.height(), 0.0);
    EXPECT_NEAR(seed.width() / seed.height(), 1.5, 1e-6);
}

// The crop's outline on every side: a light line on the crop's edge with a black line right
// outside it, so the edge shows over light and dark pictures alike.
TEST(CropOverlay, OutlineIsALightLineWithABlackOneRightOutside)
{
    QWidget parent;
    parent.resize(1005, 1005);
    parent.setAutoFillBackground(true);
    QPalette white = parent.palette();
    white.setColor(QPalette::Window, Qt::white);
    parent.setPalette(white);
    CropOverlay overlay(&parent);
    overlay.setMaxCropSize(QSizeF(1000, 1000));
    overlay.setCropRect(RectFrame(QRectF(0.2, 0.3, 0.5, 0.3)));
    parent.show();
    QApplication::processEvents();
    const QImage shot = parent.grab().toImage();
    const QRect crop = overlay.cropFrame().toAlignedRect();
    struct Side {
        const char* name;
        QPoint edge;     // a point of the edge, a quarter along it (away from the handles)
        QPoint outward;  // one pixel further out
    };
    const Side sides[] = {
        {"left", QPoint(crop.left(), crop.top() + crop.height() / 4), QPoint(-1, 0)},
        {"right", QPoint(crop.right(), crop.top() + crop.height() / 4), QPoint(1, 0)},
        {"top", QPoint(crop.left() + crop.width() / 4, crop.top()), QPoint(0, -1)},
        {"bottom", QPoint(crop.left() + crop.width() / 4, crop.bottom()), QPoint(0, 1)},
    };
    for (const Side& s : sides) {
        SCOPED_TRACE(s.name);
        // From four pixels inside to four outside: white, the light line, the black line, the dimmed margin.
        QString profile;
        int light = -100, black = -100, lights = 0, blacks = 0;
        for (int i = -4; i <= 4; ++i) {
            const QRgb px = shot.pixel(s.edge + i * s.outward);
            profile += QString::number(qGray(px)) + ' ';
            if (px == qRgb(240, 240, 240))
                light = i, ++lights;
            if (px == qRgb(0, 0, 0))
                black = i, ++blacks;
        }
        EXPECT_EQ(lights, 1) << profile.toStdString();
        EXPECT_EQ(blacks, 1) << profile.toStdString();
        EXPECT_EQ(black, light + 1) << profile.toStdString();
        EXPECT_EQ(qGray(shot.pixel(s.edge + (light - 1) * s.outward)), 255) << profile.toStdString();
        EXPECT_LT(qGray(shot.pixel(s.edge + (black + 1) * s.outward)), 200) << profile.toStdString();
    }
}

// Every handle is a white mark with a black border: a black pen 3 pixels wide under a white one of
// 2, the bar 18 and 16 long, the corner's arms 11 and 10. Counted in a 25-pixel box round each
// handle's point (the crop's outline passes through the boxes too): a white pen as wide as the
// black hides the border, a longer or shorter stroke changes the counts.
TEST(CropOverlay, EachHandleIsAWhiteMarkWithABlackBorder)
{
    QWidget parent;
    parent.resize(1005, 1005);
    parent.setAutoFillBackground(true);
    QPalette grey = parent.palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    parent.setPalette(grey);
    CropOverlay overlay(&parent);
    overlay.setMaxCropSize(QSizeF(1000, 1000));
    overlay.setCropRect(RectFrame(QRectF(0.2, 0.3, 0.5, 0.4)));
    overlay.setFrameStyle(CropOverlay::Thirds);
    parent.show();
    QApplication::processEvents();
    const QImage shot = parent.grab().toImage();
    const QRectF r = overlay.cropFrame().adjusted(-1, -1, 1, 1);
    const struct {
        const char* name;
        QPointF at;
        int black, white;
    } handles[] = {
        {"top", QPointF(r.center().x(), r.top()), 29, 39},
        {"right", QPointF(r.right(), r.center().y()), 29, 39},
        {"bottom", QPointF(r.center().x(), r.bottom()), 29, 39},
        {"left", QPointF(r.left(), r.center().y()), 29, 39},
        {"top left", r.topLeft(), 33, 44},
        {"top right", r.topRight(), 29, 43},
        {"bottom right", r.bottomRight(), 25, 42},
        {"bottom left", r.bottomLeft(), 29, 43},
    };
    for (const auto& h : handles) {
        SCOPED_TRACE(h.name);
        int black = 0, white = 0;
        for (int y = -12; y <= 12; ++y)
            for (int x = -12; x <= 12; ++x) {
                const int g = qGray(shot.pixel((h.at + QPointF(x, y)).toPoint()));
                black += g <= 20;
                white += g >= 235;
            }
        EXPECT_EQ(black, h.black);
        EXPECT_EQ(white, h.white);
    }
}

// A side dragged far out at a ratio stops at the image's edge nearer the frame's middle, on the
// right and at the bottom as on the left and at the top: the frame stays centred on the middle
// of the side across the drag, and inside the image.
TEST(CropOverlayEditing, SideDragOutNearTheRightOrBottomStopsAtThatEdge)
{
    const double nearBottom = kImage.y() + 0.85 * kImage.height();  // the middle of a frame at 0.75
    const struct {
        const char* name;
        QRectF rel;
        Qt::Edge side;
        QRectF expected;
    } cases[] = {
        {"bottom side", QRectF(0.7, 0.05, 0.2, 0.2), Qt::BottomEdge,
         QRectF(482.5, kImage.y() + 80.0 / 3, 320, 640.0 / 3)},
        {"top side", QRectF(0.7, 0.75, 0.2, 0.2), Qt::TopEdge,
         QRectF(482.5, kImage.y() + 0.95 * kImage.height() - 640.0 / 3, 320, 640.0 / 3)},
        {"bottom side, the middle right of centre", QRectF(0.45, 0.05, 0.2, 0.2), Qt::BottomEdge,
         QRectF(82.5, kImage.y() + 80.0 / 3, 720, 480)},
        {"right side", QRectF(0.05, 0.75, 0.2, 0.2), Qt::RightEdge, QRectF(42.5, nearBottom - 80, 240, 160)},
        {"left side", QRectF(0.75, 0.75, 0.2, 0.2), Qt::LeftEdge, QRectF(522.5, nearBottom - 80, 240, 160)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        fx.overlay->setAspectRatioMode(1.5);
        fx.overlay->setCropRect(RectFrame(c.rel));
        const QRectF s = fx.overlay->cropFrame();
        const QPoint grip = c.side == Qt::LeftEdge    ? QPoint(qRound(s.left()), qRound(s.center().y()))
                            : c.side == Qt::RightEdge ? QPoint(qRound(s.right()), qRound(s.center().y()))
                            : c.side == Qt::TopEdge   ? QPoint(qRound(s.center().x()), qRound(s.top()))
                                                      : QPoint(qRound(s.center().x()), qRound(s.bottom()));
        const QPoint far = c.side == Qt::LeftEdge    ? QPoint(-3000, grip.y())
                           : c.side == Qt::RightEdge ? QPoint(3000, grip.y())
                           : c.side == Qt::TopEdge   ? QPoint(grip.x(), -3000)
                                                     : QPoint(grip.x(), 3000);
        drag(fx.overlay, grip, far);
        const QRectF crop = fx.overlay->cropFrame();
        expectRect(crop, c.expected, 1e-6);
        EXPECT_TRUE(kImage.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(crop));
    }
}

// An image without area on either side (a failed load, an unknown size) gives no image frame
// and no crop, whichever side is missing.
TEST(CropOverlay, AnImageSizeWithoutAreaOnEitherSideCollapsesTheImageFrame)
{
    const QSizeF withoutArea[] = {QSizeF(0, 4000), QSizeF(6000, 0), QSizeF(-6000, 4000), QSizeF(6000, -4000),
                                  QSizeF(0, 0)};
    for (const QSizeF& size : withoutArea) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        Fixture fx;
        fx.overlay->setMaxCropSize(size);
        expectRect(fx.overlay->imageFrame(), QRectF(402.5, 302.5, 0, 0));
        EXPECT_EQ(fx.overlay->getCropRect(), QRectF(0, 0, 0, 0));
        // The next real image takes the whole frame again.
        fx.overlay->setMaxCropSize(QSizeF(6000, 4000));
        expectRect(fx.overlay->imageFrame(), kImage);
        expectRect(fx.overlay->getCropRect(), QRectF(0, 0, 1, 1));
    }
}

// A release ends the gesture even while another button is still held: the move after it leaves
// the frame where it is, whichever drag the second press started.
TEST(CropOverlayEditing, MovesAfterAReleaseWithAnotherButtonHeldDoNothing)
{
    const auto send = [](QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(pos), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    const struct {
        const char* second;
        bool aspect;
        QPoint (*at)(const QRectF&);
    } cases[] = {
        {"a side, free", false, [](const QRectF& f) { return QPointF(f.right(), f.center().y()).toPoint(); }},
        {"a corner, free", false, [](const QRectF& f) { return f.bottomRight().toPoint(); }},
        {"a side, at a ratio", true, [](const QRectF& f) { return QPointF(f.right(), f.center().y()).toPoint(); }},
        {"a corner, at a ratio", true, [](const QRectF& f) { return f.bottomRight().toPoint(); }},
        {"outside the frame", false, [](const QRectF& f) { return (f.topLeft() - QPointF(60, 60)).toPoint(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        Fixture fx;
        if (c.aspect)
            fx.overlay->setAspectRatioMode(1.5);
        fx.overlay->setCropRect(RectFrame(QRectF(0.25, 0.25, 0.5, 0.5)));
        const QRectF start = fx.overlay->cropFrame();
        const QPoint middle = start.center().toPoint();
        send(fx.overlay, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
        send(fx.overlay, QEvent::MouseButtonPress, c.at(start), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
        send(fx.overlay, QEvent::MouseButtonRelease, c.at(start), Qt::RightButton, Qt::LeftButton);
        const QRectF released = fx.overlay->cropFrame();
        send(fx.overlay, QEvent::MouseMove, QPoint(700, 520), Qt::NoButton, Qt::LeftButton);
        expectRect(fx.overlay->cropFrame(), released);
        send(fx.overlay, QEvent::MouseButtonRelease, QPoint(700, 520), Qt::LeftButton, Qt::NoButton);
        expectRect(fx.overlay->cropFrame(), released);
        // and the next drag moves the frame as ever
        fx.overlay->setCropRect(RectFrame(QRectF(0.25, 0.25, 0.5, 0.5)));
        const QRectF again = fx.overlay->cropFrame();
        drag(fx.overlay, middle, middle + QPoint(-10, -10));
        expectRect(fx.overlay->cropFrame(), again.translated(-10, -10));
    }
}

// Each edge takes presses up to 20 pixels either side of it and no farther, inside the frame as
// well as outside: a press deeper inside moves the whole frame instead.
TEST(RectFrame, EachEdgesBandEndsTwentyPixelsEitherSideOfIt)
{
    const RectFrame f(QRectF(100, 100, 200, 100));  // edges at x 100 and 300, y 100 and 200
    struct Case {
        QPointF p;
        bool left, right, top, bottom;
    };
    const Case cases[] = {
        {QPointF(79, 150), false, false, false, false},  {QPointF(81, 150), true, false, false, false},
        {QPointF(119, 150), true, false, false, false},  {QPointF(121, 150), false, false, false, false},
        {QPointF(279, 150), false, false, false, false}, {QPointF(281, 150), false, true, false, false},
        {QPointF(319, 150), false, true, false, false},  {QPointF(321, 150), false, false, false, false},
        {QPointF(200, 79), false, false, false, false},  {QPointF(200, 81), false, false, true, false},
        {QPointF(200, 119), false, false, true, false},  {QPointF(200, 121), false, false, false, false},
        {QPointF(200, 179), false, false, false, false}, {QPointF(200, 181), false, false, false, true},
        {QPointF(200, 219), false, false, false, true},  {QPointF(200, 221), false, false, false, false},
        // the bands end as far along each edge as they reach across it
        {QPointF(81, 79), false, false, false, false},   {QPointF(81, 221), false, false, false, false},
        {QPointF(79, 81), false, false, false, false},   {QPointF(321, 81), false, false, false, false},
        {QPointF(119, 119), true, false, true, false},   {QPointF(281, 181), false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x() << "," << c.p.y());
        EXPECT_EQ(f.isClickLeft(c.p), c.left);
        EXPECT_EQ(f.isClickRight(c.p), c.right);
        EXPECT_EQ(f.isClickTop(c.p), c.top);
        EXPECT_EQ(f.isClickBottom(c.p), c.bottom);
        EXPECT_EQ(f.isClickSide(c.p), c.left || c.right || c.top || c.bottom);
    }
}
