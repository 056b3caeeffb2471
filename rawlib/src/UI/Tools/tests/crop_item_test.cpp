// The crop item on a version of a real photograph in a temporary catalogue, with synthesised
// mouse and wheel events: grab zones, corner and edge flips, the aspect lock and Shift, the top
// stop, clamping, the wheel, the four kinds of click, what a settings notice refreshes, and that
// each gesture is one undoable "Adjust crop" change.
#include "ToolFixture.h"

#include "UI/Tools/CropToolWidget.h"
#include "UI/Tools/CroppingItem.h"
#include "UI/Tools/ToolAssets.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

using namespace toolfixture;
using namespace ToolAssets;

namespace {

class CropItem : public CropScene
{
protected:
    // Puts a crop on screen as if the version held it.
    void start(QRectF r, bool locked = false, int style = 0, double aw = 3, double ah = 2)
    {
        settle();  // the last gesture's notice first
        crop->m_cropOn = true;
        crop->m_cropRect = r;
        crop->m_lockAspect = locked;
        crop->m_cropStyle = style;
        crop->m_aspectWidth = aw;
        crop->m_aspectHeight = ah;
        crop->m_viewScale = 1;
        fresh(v);
    }
    // One gesture; true when it pushed exactly one "Adjust crop" command.
    bool gesture(QList<QPointF> path, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const int before = Commander::instance()->count();
        drag(crop, path, mods);
        return Commander::instance()->count() == before + 1 && lastCommand()->text == QStringLiteral("Adjust crop");
    }
    // The crop the last change describes, in image pixels (pixel crops carry their size, aspect
    // crops their aspect numbers times the pixels per unit).
    QRectF sentRect()
    {
        bool found = false;
        const OptionList* o = lastOptions();
        const bool pixels = o->getInt(kCropStyle, 0, found) == 1;
        const double dpi = pixels ? 1.0 : sent(kCropDpi);
        return QRectF(sent(kCropLeft) * 600, sent(kCropTop) * 400, sent(kCropWidth) * dpi, sent(kCropHeight) * dpi);
    }
    double sent(int id)
    {
        bool found = false;
        return lastOptions()->getDouble(id, 0, found);
    }
};

TEST_F(CropItem, GrabZonesNumberTheCornersEdgesInsideAndOutside)
{
    start(QRectF(100, 100, 200, 160));  // handle tolerance 5 pixels
    const struct {
        QPointF p;
        int zone;
    } cases[] = {{{100, 100}, 0}, {{303, 98}, 2}, {{300, 260}, 8}, {{104, 261}, 6}, {{200, 101}, 1},
                 {{200, 258}, 7}, {{299, 180}, 5}, {{102, 180}, 3}, {{200, 180}, 4}, {{50, 50}, 9},
                 {{100, 106}, 3}, {{107, 100}, 1}};
    for (const auto& c : cases) {
        crop->setGrabPt(c.p);
        EXPECT_EQ(crop->m_zone, c.zone) << c.p.x() << "," << c.p.y();
    }
    crop->m_viewScale = 0.5f;  // zoomed out: twice the image pixels
    crop->setGrabPt(QPointF(108, 100));
    EXPECT_EQ(crop->m_zone, 0);
}

TEST_F(CropItem, CornersFlipPastTheOppositeSides)
{
    const QRectF r(100, 100, 200, 150);  // right 300, bottom 250
    const struct {
        QPointF from, to;
        int zone;
        QRectF rect;
    } cases[] = {
        {{100, 100}, {350, 300}, 8, QRectF(300, 250, 50, 50)},   // top-left past bottom-right
        {{100, 250}, {350, 50}, 2, QRectF(300, 50, 50, 50)},     // bottom-left past top-right
        {{100, 250}, {150, 50}, 0, QRectF(150, 50, 150, 50)},    // bottom-left above the top
        {{300, 250}, {400, 300}, 8, QRectF(100, 100, 300, 200)}, // no flip
        {{300, 100}, {50, 150}, 0, QRectF(50, 150, 50, 100)},    // top-right past the left
    };
    for (const auto& c : cases) {
        start(r, false, 1, 200, 150);
        EXPECT_TRUE(gesture({c.from, (c.from + c.to) / 2, c.to}));
        EXPECT_EQ(crop->m_zone, c.zone) << c.to.x() << "," << c.to.y();
        EXPECT_EQ(sentRect(), c.rect) << c.to.x() << "," << c.to.y();
        settle();
        EXPECT_EQ(crop->m_cropRect, c.rect) << "the notice shows the version's crop, the same";
    }
}

TEST_F(CropItem, EdgesFlipAndOthersStayPut)
{
    start(QRectF(100, 100, 200, 150), false, 1, 200, 150);
    EXPECT_TRUE(gesture({{200, 100}, {200, 300}}));
    EXPECT_EQ(crop->m_zone, 7);
    EXPECT_EQ(sentRect(), QRectF(100, 250, 200, 50));
    start(QRectF(100, 100, 200, 150), false, 1, 200, 150);
    EXPECT_TRUE(gesture({{300, 150}, {50, 150}}));
    EXPECT_EQ(crop->m_zone, 3);
    EXPECT_EQ(sentRect(), QRectF(50, 100, 50, 150));
    // A locked top edge: the width follows the ratio about the centre.
    start(QRectF(100, 100, 300, 200), true);
    EXPECT_TRUE(gesture({{250, 100}, {250, 40}}));
    EXPECT_EQ(sentRect(), QRectF(55, 40, 390, 260));
}

TEST_F(CropItem, ALockedCornerKeepsTheRatioAndSetsPixelsPerUnitShiftDoesTheSame)
{
    start(QRectF(100, 100, 200, 150), true);
    EXPECT_TRUE(gesture({{300, 250}, {350, 300}, {400, 350}}));
    EXPECT_EQ(sentRect(), QRectF(100, 100, 300, 200));
    EXPECT_DOUBLE_EQ(sent(kCropDpi), 100) << "height / 2 for a landscape crop";
    EXPECT_DOUBLE_EQ(sent(kCropWidth), 3) << "style 0 writes the aspect numbers";
    EXPECT_DOUBLE_EQ(sent(kCropPercent), 300.0 / 600);
    settle();
    EXPECT_EQ(crop->m_cropRect, QRectF(100, 100, 300, 200));
    // Shift on an unlocked pixel crop keeps its own ratio.
    start(QRectF(100, 100, 300, 200), false, 1, 300, 200);
    EXPECT_TRUE(gesture({{400, 300}, {500, 390}}, Qt::ShiftModifier));
    const QRectF shifted = sentRect();
    EXPECT_EQ(shifted.topLeft(), QPointF(100, 100));
    EXPECT_EQ(shifted.width(), 400);
    EXPECT_NEAR(shifted.height(), 800.0 / 3, 1e-4);
}

TEST_F(CropItem, ALockedCornerStopsAtTheTopAndDerivesTheWidthFromTheHeight)
{
    start(QRectF(200, 100, 300, 200), true);  // right 500, bottom 300
    EXPECT_TRUE(gesture({{200, 100}, {100, 50}, {0, 10}}));
    EXPECT_EQ(sentRect(), QRectF(50, 0, 450, 300));
    EXPECT_DOUBLE_EQ(sent(kCropDpi), 150);
}

TEST_F(CropItem, APointerOutsideTheImageIsClampedToItsLastPixel)
{
    start(QRectF(100, 100, 200, 150), false, 1, 200, 150);
    EXPECT_TRUE(gesture({{300, 250}, {700, 500}}));
    EXPECT_EQ(sentRect(), QRectF(100, 100, 499, 299));
    start(QRectF(100, 100, 200, 150), false, 1, 200, 150);
    EXPECT_TRUE(gesture({{200, 200}, {-300, -300}}));  // a move stops at the image edge
    EXPECT_EQ(sentRect(), QRectF(0, 0, 200, 150));
}

TEST_F(CropItem, AWheelNotchGrowsTheCropAboutItsCentre)
{
    start(QRectF(100, 50, 400, 300), true, 0, 4, 3);
    const int before = Commander::instance()->count();
    wheel(crop, QPointF(300, 200), 120);
    ASSERT_EQ(Commander::instance()->count(), before + 1);
    EXPECT_EQ(lastCommand()->text, QStringLiteral("Adjust crop"));
    EXPECT_DOUBLE_EQ(sent(kCropLeft), 75.0 / 600);
    EXPECT_DOUBLE_EQ(sent(kCropTop), 25.0 / 400);
    EXPECT_DOUBLE_EQ(sent(kCropDpi), 450.0 / 4);
    start(QRectF(100, 50, 400, 300), false, 1, 400, 300);
    wheel(crop, QPointF(300, 200), 120);
    EXPECT_EQ(sentRect(), QRectF(75, 31.25, 450, 337.5)) << "pixels keep their ratio";
    start(QRectF(100, 50, 450, 350), true, 0, 4, 3);
    const int full = Commander::instance()->count();
    wheel(crop, QPointF(300, 200), 240);  // 550 x 450 would exceed the image
    EXPECT_EQ(Commander::instance()->count(), full);
    EXPECT_EQ(crop->m_cropRect, QRectF(100, 50, 450, 350));
    globals->settings.setValue(QStringLiteral("/Preferences/wheelUpZoomsIn"), false);
    wheel(crop, QPointF(300, 200), -120);  // the preference turns the direction round
    globals->settings.remove(QStringLiteral("/Preferences/wheelUpZoomsIn"));
    EXPECT_DOUBLE_EQ(sent(kCropLeft), 75.0 / 600);

    // With cropping off the wheel starts from the whole image, and cropon stays off.
    crop->m_cropOn = false;
    crop->m_cropRect = QRectF();
    fresh(v);
    wheel(crop, QPointF(300, 200), 120);
    EXPECT_EQ(crop->m_cropRect, QRectF(0, 0, 600, 400)) << "growing the whole image changes nothing";
    wheel(crop, QPointF(300, 200), -120);
    EXPECT_DOUBLE_EQ(sent(kCropLeft), 25.0 / 600);
    EXPECT_DOUBLE_EQ(sent(kCropTop), 25.0 / 400);
    bool found = false;
    EXPECT_FALSE(lastOptions()->getBool(kCropOn, 0, found));
}

// A notch that would shrink the crop to nothing or past it, in either direction, leaves it as it
// was and pushes nothing.
TEST_F(CropItem, AWheelNotchThatWouldShrinkTheCropToNothingChangesNothing)
{
    for (const QRectF r : {QRectF(200, 100, 50, 200), QRectF(200, 100, 40, 200), QRectF(150, 150, 200, 50),
                           QRectF(150, 150, 200, 30)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(QString::number(r.width()), QString::number(r.height())).toStdString());
        start(r, true, 0, 4, 3);
        const int before = Commander::instance()->count();
        wheel(crop, r.center(), -120);
        EXPECT_EQ(Commander::instance()->count(), before);
        EXPECT_EQ(crop->m_cropRect, r);
    }
}

TEST_F(CropItem, TheFourKindsOfClick)
{
    // Style 0 without the lock: the whole image.
    start(QRectF(), false);
    crop->m_cropOn = false;
    EXPECT_TRUE(gesture({{300, 200}, {301, 201}}));
    EXPECT_DOUBLE_EQ(sent(kCropLeft), 0);
    EXPECT_DOUBLE_EQ(sent(kCropPercent), 1);
    bool found = false;
    EXPECT_TRUE(lastOptions()->getBool(kCropOn, 0, found));

    // Style 1 with the lock: the version's pixel crop, centred on the press outside it.
    settle();
    change(v, [](OptionList& o) {
        o.setInt(kCropStyle, 0, 1, false);
        o.setDouble(kCropWidth, 0, 200, false);
        o.setDouble(kCropHeight, 0, 100, false);
        o.setDouble(kCropLeft, 0, 0.1, false);
        o.setDouble(kCropTop, 0, 0.1, false);
        o.setBool(kCropLocked, 0, true, false);
        o.setBool(kCropOn, 0, true, false);
    });
    settle();
    ASSERT_EQ(crop->m_cropRect, QRectF(60, 40, 200, 100));
    EXPECT_TRUE(gesture({{450, 300}, {450, 300}}));
    EXPECT_EQ(sentRect(), QRectF(350, 250, 200, 100));

    // Style 0 with the lock and style 1 without: the crop panel fits, and the item sends nothing.
    auto* panel = qobject_cast<CropToolWidget*>(bar.cropTool()->widget());
    ASSERT_NE(panel, nullptr);
    for (const auto& kind : {std::make_pair(0, true), std::make_pair(1, false)}) {
        start(QRectF(), kind.second, kind.first, 3, 2);
        crop->m_cropOn = false;
        const int before = Commander::instance()->count();
        drag(crop, {{300, 200}, {300, 200}});
        EXPECT_GE(Commander::instance()->count(), before + 1);
        EXPECT_EQ(lastCommand()->text, QStringLiteral("Fit Crop")) << kind.first;
    }

    // A click inside the crop is a gesture too.
    start(QRectF(100, 100, 200, 150), false, 1, 200, 150);
    EXPECT_TRUE(gesture({{200, 180}, {200, 180}}));
    EXPECT_EQ(sentRect(), QRectF(100, 100, 200, 150));
}

TEST_F(CropItem, ANewRectangleIsDrawnFromThePressAndUndoTakesItBack)
{
    start(QRectF(), false, 1, 50, 50);
    crop->m_cropOn = false;
    const double before = num(v, kCropLeft);
    EXPECT_TRUE(gesture({{400, 300}, {300, 250}, {200, 150}}));
    EXPECT_EQ(sentRect(), QRectF(200, 150, 200, 150));
    EXPECT_EQ(str(v, kRedeyeTrackCrop), QString()) << "rewritten, empty without spots";
    EXPECT_TRUE(lastOptions()->contains(kRedeyeTrackCrop, 0));
    settle();
    EXPECT_DOUBLE_EQ(num(v, kCropLeft), 200.0 / 600);
    EXPECT_EQ(crop->m_cropRect, QRectF(200, 150, 200, 150)) << "the notice shows the version's crop";
    Commander::instance()->undo();
    settle();
    EXPECT_DOUBLE_EQ(num(v, kCropLeft), before);
    bool found = false;
    EXPECT_FALSE(current(v)->getBool(kCropOn, 0, found));
    EXPECT_TRUE(crop->m_cropRect.isNull()) << "undo reaches the item through its notice";
}

TEST_F(CropItem, OnlyCropAndRotationOptionsRefreshTheRectangle)
{
    start(QRectF(1, 2, 3, 4));
    change(v, [](OptionList& o) { o.setInt(kRedeyeSize, 0, 30, false); });
    EXPECT_EQ(crop->m_cropRect, QRectF(1, 2, 3, 4));
    change(v, [](OptionList& o) { o.setDouble(kRotateAngle, 0, 0.0, false); });
    EXPECT_NE(crop->m_cropRect, QRectF(1, 2, 3, 4));
    EXPECT_EQ(crop->m_imageRect, QRectF(0, 0, 600, 400));
}

TEST_F(CropItem, AVersionThatIsNotHotTakesNoPress)
{
    Commander::instance()->setHotness(AssetPtr<VersionAsset>());
    start(QRectF(100, 100, 200, 150));
    const int before = Commander::instance()->count();
    EXPECT_FALSE(drag(crop, {{100, 100}, {50, 50}}));
    EXPECT_EQ(Commander::instance()->count(), before);
}

// The grid divides the crop into as many sections each way as its size says, both outer edges
// included, and shows always (mode 0), never (1) or only while dragging (2); a size of 0 draws
// none. Painted alone (no frame, labels, shade or marker) on white at a zoom of 1.
TEST_F(CropItem, TheGridDrawsEveryLineOfItsSectionsInItsModes)
{
    const QRectF r(100, 100, 200, 160);
    start(r);
    crop->m_imageRect = r;  // no shade outside
    crop->m_zone = 4;       // no handle marker
    globals->cropFrameOn = 1;
    globals->cropShowSize = 1;
    const auto paint = [&] {
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        crop->paint(&p, nullptr, nullptr);
        p.end();
        return image;
    };
    // Dark in the pixel of the line or the one before it (a one-pixel antialiased line at a whole
    // coordinate covers half of each).
    const auto darkAt = [](const QImage& image, int x, int y, bool vertical) {
        const QPoint a(vertical ? x - 1 : x, vertical ? y : y - 1);
        return qGray(image.pixel(QPoint(x, y))) < 200 || qGray(image.pixel(a)) < 200;
    };
    struct Case {
        int mode, size;
        bool dragging, shown;
    };
    const Case cases[] = {{0, 3, false, true}, {0, 4, false, true}, {0, 1, false, true}, {0, 0, false, false},
                          {1, 3, false, false}, {1, 3, true, false}, {2, 3, false, false}, {2, 4, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", size " << c.size << (c.dragging ? ", dragging" : ""));
        globals->cropGridOn = c.mode;
        globals->cropGridSize = c.size;
        crop->m_dragging = c.dragging;
        const QImage image = paint();
        const int n = std::max(c.size, 1);
        for (int i = 0; i <= n; ++i) {
            const int x = int(r.left() + i * r.width() / n), y = int(r.top() + i * r.height() / n);
            // Checked between the crossing lines, off every line of the other direction.
            const int alongY = int(r.top() + r.height() / (2 * n)), alongX = int(r.left() + r.width() / (2 * n));
            EXPECT_EQ(darkAt(image, x, alongY, true), c.shown) << "vertical line " << i;
            EXPECT_EQ(darkAt(image, alongX, y, false), c.shown) << "horizontal line " << i;
        }
        // Between the lines the crop stays white.
        EXPECT_GT(qGray(image.pixel(int(r.left() + r.width() / (2 * n)), int(r.top() + r.height() / (2 * n)))), 250);
    }
    crop->m_dragging = false;
}

TEST(CropLabels, TheLabelsFollowTheViewsRotation)
{
    const QRectF crop(150.4, 80, 330, 220.5);
    const QSizeF image(600, 400);
    const struct {
        int q;
        const char *pos, *size;
    } cases[] = {{0, " 150,80 ", " 330,221 "},
                 {90, " 100,150 ", " 221,330 "},
                 {-90, " 80,120 ", " 221,330 "},
                 {180, " 120,100 ", " 330,221 "}};
    for (const auto& c : cases) {
        QString pos, size;
        ASSERT_TRUE(CroppingItem::labelTexts(c.q, crop, image, pos, size)) << c.q;
        EXPECT_EQ(pos, QLatin1String(c.pos)) << c.q;
        EXPECT_EQ(size, QLatin1String(c.size)) << c.q;
    }
    QString pos, size;
    EXPECT_FALSE(CroppingItem::labelTexts(45, crop, image, pos, size));
}

// A gesture's change is marked as the user's ("optionchanged" true), whether it comes from a drag
// or the wheel; the item leaves "hasSettings" alone.
TEST_F(CropItem, EveryGestureMarksItsChangeAsTheUsers)
{
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "drag" : "wheel");
        start(QRectF(100, 50, 400, 300), false, 1, 400, 300);
        const int before = Commander::instance()->count();
        if (kind == 0)
            drag(crop, {{120, 70}, {140, 90}, {160, 110}});
        else
            wheel(crop, QPointF(300, 200), 120);
        ASSERT_EQ(Commander::instance()->count(), before + 1);
        ASSERT_NO_FATAL_FAILURE(expectUsersChangeWithoutSettings(lastOptions()));
    }
}

} // namespace

// A corner dropped on the opposite corner's column or row, past it, spans from that corner to
// the pointer (at least a pixel across, grown on the pointer's side): the opposite corner stays
// where it was.
TEST_F(CropItem, ACornerOnTheOppositeCornersLineStillSpansFromThatCorner)
{
    const QRectF r(100, 100, 200, 150);  // right 300, bottom 250
    const struct {
        QPointF from, to;
        QRectF rect;
    } cases[] = {
        {{100, 100}, {300, 300}, QRectF(299, 250, 1, 50)},  // top-left straight below bottom-right
        {{100, 100}, {350, 250}, QRectF(300, 249, 50, 1)},  // top-left straight right of it
        {{100, 100}, {300, 250}, QRectF(299, 250, 1, 1)},   // top-left onto bottom-right
        {{300, 100}, {100, 300}, QRectF(100, 250, 1, 50)},  // top-right straight below bottom-left
        {{300, 100}, {50, 250}, QRectF(50, 249, 50, 1)},    // top-right straight left of it
        {{100, 250}, {300, 50}, QRectF(299, 50, 1, 50)},    // bottom-left straight above top-right
        {{100, 250}, {350, 100}, QRectF(300, 100, 50, 1)},  // bottom-left straight right of it
        {{300, 250}, {100, 50}, QRectF(100, 50, 1, 50)},    // bottom-right straight above top-left
        {{300, 250}, {50, 100}, QRectF(50, 99, 50, 1)},    // bottom-right straight left of it
    };
    for (const auto& c : cases) {
        start(r, false, 1, 200, 150);
        EXPECT_TRUE(gesture({c.from, c.to}));
        EXPECT_EQ(sentRect(), c.rect) << c.from.x() << "," << c.from.y() << " to " << c.to.x() << "," << c.to.y();
    }
}

LMV_TOOL_TEST_MAIN
