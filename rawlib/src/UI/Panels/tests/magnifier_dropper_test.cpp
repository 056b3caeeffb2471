// The magnifier and the colour dropper: the stored size read back within its limits, size and zoom
// steps that stop at their limits and save nothing there, the image item built once per hovered
// version (again after the pointer left), the placement beside the pointer (a constant offset well
// inside the screen, a 3-degree turn through 0 degrees, the pointer exactly on the screen's
// centre), and the dropper's pick, cancel and swallowed release.
#include "../../../Commands/tests/VersionCommandFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include "Asset/AssetHub.h"
#include "UI/Panels/CAntKillerView.h"
#include "UI/Panels/CColorDropper.h"
#include "UI/Panels/CHudWidget.h"
#include "Globals/Globals.h"
#include "UI/Panels/HudPlacement.h"
#include "UI/Viewer/ImageItem.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "../../Kit/tests/UiDrain.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Everything posted delivered and no task left: the magnifier builds its picture from notices.
void settle() { drainUi(); }

void ensureGlobals()
{
    if (!globals)
        globals = new Globals;
}

const QString kSize = QStringLiteral("Magnifier/size");
const QString kZoom = QStringLiteral("Magnifier/zoomIdx");

// The magnifier's window as the main window makes it.
struct Magnifier {
    explicit Magnifier(bool round)
    {
        unsigned flags = CHudWidget::kNoTitleBar | CHudWidget::kFreeSize | (round ? CHudWidget::kRound : 0u);
        hud.reset(new CHudWidget(QStringLiteral("Magnifier"), QStringLiteral("antKillerTool"), nullptr, flags));
        hud->setAlpha(1.0);
        view = new CAntKillerView(hud.get());
        hud->setWidget(view);
    }
    std::unique_ptr<CHudWidget> hud;
    CAntKillerView* view = nullptr;
};

class MagnifierPrefs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureGlobals();
        globals->settings.remove(QStringLiteral("Magnifier"));
    }
    void TearDown() override { globals->settings.remove(QStringLiteral("Magnifier")); }
};

TEST_F(MagnifierPrefs, StoredSizeIsReadSquareAndWithinLimits)
{
    const struct {
        QSize stored, expected;
    } cases[] = {
        {{500, 300}, {450, 450}}, {{100, 400}, {150, 150}}, {{320, 200}, {320, 320}},
        {{451, 451}, {450, 450}}, {{149, 149}, {150, 150}}, {{150, 150}, {150, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1x%2").arg(c.stored.width()).arg(c.stored.height()).toStdString());
        globals->settings.setValue(kSize, c.stored);
        Magnifier m(true);
        EXPECT_EQ(m.hud->size(), c.expected);
        EXPECT_EQ(m.view->size(), c.expected);
    }
    globals->settings.remove(kSize);
    Magnifier fresh(true);
    EXPECT_EQ(fresh.hud->size(), QSize(300, 300));
    EXPECT_EQ(fresh.view->sizeHint(), QSize(300, 300));
}

// Only a shown magnifier follows the pointer: a move over any widget places its window, and a
// move over the magnifier itself goes no further; a hidden one lets every move through untouched.
TEST_F(MagnifierPrefs, OnlyAShownMagnifierFollowsThePointerAndKeepsItsOwnMoves)
{
    Magnifier m(true);
    QWidget other;
    other.resize(200, 200);
    other.show();
    for (const bool shown : {false, true}) {
        if (shown) {
            m.hud->show();
            settle();
        }
        const struct {
            const char* over;
            QObject* watched;
            bool kept;
        } targets[] = {{"the magnifier", m.view, true}, {"its viewport", m.view->viewport(), true}, {"another widget", &other, false}};
        for (const auto& t : targets) {
            SCOPED_TRACE(std::string(shown ? "shown, over " : "hidden, over ") + t.over);
            m.hud->move(QPoint(1, 1));
            QMouseEvent move(QEvent::MouseMove, QPointF(120, 90), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QObject* filter = m.view;
            EXPECT_EQ(filter->eventFilter(t.watched, &move), shown && t.kept);
            EXPECT_EQ(m.hud->pos() != QPoint(1, 1), shown);
        }
    }
}

TEST_F(MagnifierPrefs, SizeStepsStopAtTheLimitsAndSaveNothingThere)
{
    globals->settings.setValue(kSize, QSize(420, 420));
    Magnifier m(true);
    m.view->increaseSize();
    EXPECT_EQ(m.view->size(), QSize(450, 450));
    EXPECT_EQ(m.hud->size(), QSize(450, 450));
    EXPECT_EQ(globals->settings.value(kSize).toSize(), QSize(450, 450));

    globals->settings.setValue(kSize, QSize(999, 999)); // a marker: a save would overwrite it
    m.view->increaseSize();
    EXPECT_EQ(m.view->size(), QSize(450, 450));
    EXPECT_EQ(globals->settings.value(kSize).toSize(), QSize(999, 999));

    globals->settings.setValue(kSize, QSize(180, 180));
    Magnifier small(true);
    small.view->decreaseSize();
    EXPECT_EQ(small.view->size(), QSize(150, 150));
    EXPECT_EQ(globals->settings.value(kSize).toSize(), QSize(150, 150));
    globals->settings.setValue(kSize, QSize(999, 999));
    small.view->decreaseSize();
    EXPECT_EQ(small.view->size(), QSize(150, 150));
    EXPECT_EQ(globals->settings.value(kSize).toSize(), QSize(999, 999));

    // Steps of 50 in between.
    globals->settings.setValue(kSize, QSize(300, 300));
    Magnifier mid(true);
    mid.view->increaseSize();
    EXPECT_EQ(mid.view->size(), QSize(350, 350));
    mid.view->decreaseSize();
    mid.view->decreaseSize();
    EXPECT_EQ(mid.view->size(), QSize(250, 250));
}

// A step is 50 pixels and stops at the limits exactly: a size a step short of a limit reaches it,
// one a pixel short of that stays a pixel short, and a step past the limit ends on it.
TEST_F(MagnifierPrefs, EachSizeStepOnBothSidesOfTheLimits)
{
    const struct {
        int from;
        bool larger;
        int to;
    } cases[] = {
        {399, true, 449}, {400, true, 450}, {401, true, 450}, {449, true, 450}, {450, true, 450},
        {201, false, 151}, {200, false, 150}, {199, false, 150}, {151, false, 150}, {150, false, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.larger ? " larger" : " smaller"));
        globals->settings.setValue(kSize, QSize(c.from, c.from));
        Magnifier m(true);
        ASSERT_EQ(m.view->size(), QSize(c.from, c.from));
        if (c.larger)
            m.view->increaseSize();
        else
            m.view->decreaseSize();
        EXPECT_EQ(m.view->size(), QSize(c.to, c.to));
        EXPECT_EQ(m.hud->size(), QSize(c.to, c.to));
    }
}

TEST_F(MagnifierPrefs, ZoomStepsRunFromZeroToTheViewportsLargestAndSaveNothingBeyond)
{
    Magnifier m(false);
    ASSERT_EQ(m.view->zoomIndex(), 0);
    m.view->decreaseZoom();
    EXPECT_EQ(m.view->zoomIndex(), 0);
    EXPECT_FALSE(globals->settings.contains(kZoom));
    const int top = m.view->viewportItem()->maximumZoomIndex();
    ASSERT_EQ(top, 6);
    for (int i = 1; i <= top; ++i) {
        m.view->increaseZoom();
        EXPECT_EQ(m.view->zoomIndex(), i);
        EXPECT_EQ(globals->settings.value(kZoom).toInt(), i);
    }
    globals->settings.setValue(kZoom, 99);
    m.view->increaseZoom();
    EXPECT_EQ(m.view->zoomIndex(), top);
    EXPECT_EQ(globals->settings.value(kZoom).toInt(), 99);

    // The stored step is what a new magnifier starts from.
    globals->settings.setValue(kZoom, 4);
    Magnifier again(false);
    EXPECT_EQ(again.view->zoomIndex(), 4);
}

// ---- placement ----

TEST(HudPlacementRoutine, KeepsItsOffsetWellInsideTheScreen)
{
    const QRect area(0, 0, 1000, 800);
    HudPlacement::State s;
    const QSize size(150, 150);
    const QPoint first = HudPlacement::optimalDisplayPoint(QPoint(400, 300), false, area, size, true, 60, s);
    // Centre toward the screen's centre at 150 / 2 + 60 = 135 pixels.
    const QPointF centre = QPointF(first) + QPointF(75, 75);
    EXPECT_NEAR(QLineF(QPointF(400, 300), centre).length(), 135, 1.0);
    EXPECT_GT(centre.x(), 400);
    EXPECT_GT(centre.y(), 300);
    const QPoint offset = s.displayOffset;
    EXPECT_EQ(first - QPoint(400, 300), offset);
    for (const QPoint p : {QPoint(410, 305), QPoint(600, 500), QPoint(211, 211)})
        EXPECT_EQ(HudPlacement::optimalDisplayPoint(p, true, area, size, true, 60, s), p + offset);
    // Outside the inner area (R = 210 from every side) the window turns instead.
    HudPlacement::optimalDisplayPoint(QPoint(100, 100), true, area, size, true, 60, s);
    EXPECT_NE(s.displayOffset, offset);
}

TEST(HudPlacementRoutine, SquareWindowsCountTheirDiagonal)
{
    const QRect area(0, 0, 1000, 800);
    HudPlacement::State s;
    // 300 x 300: diagonal 424.26, R = 484.26, r = 272.13; pointer left of the centre on its row.
    const QPoint corner = HudPlacement::optimalDisplayPoint(QPoint(100, 400), false, area, QSize(300, 300), false, 60, s);
    EXPECT_EQ(corner, QPoint(100 + 272 - 150, 400 - 150));
    EXPECT_DOUBLE_EQ(s.displayAngle, 0.0);
}

TEST(HudPlacementRoutine, TurnsFrom350To10DegreesThroughZeroByThreeAMove)
{
    // A window too large for any inner area, so every move turns.
    const QRect area(0, 0, 1000, 1000);
    const QSize size(450, 450);
    const double r = 450 / 2.0 + 60;
    HudPlacement::State s;
    s.displayAngle = 350;
    // The pointer on the side from which the screen's centre lies at 10 degrees.
    const double rad = 10 * M_PI / 180;
    const QPoint pos(int(500 - 300 * std::cos(rad)), int(500 - 300 * std::sin(rad)));
    const double expected[] = {353, 356, 359, 2, 5, 8};
    for (double e : expected) {
        const QPoint corner = HudPlacement::optimalDisplayPoint(pos, true, area, size, true, 60, s);
        EXPECT_NEAR(s.displayAngle, e, 1e-9);
        const double a = s.displayAngle * M_PI / 180;
        EXPECT_EQ(corner, QPoint(int(pos.x() + std::cos(a) * r), int(pos.y() + std::sin(a) * r)) - QPoint(225, 225));
    }
    // The target's own angle, rounded through the integer step, is within a degree of 10.
    for (int i = 0; i < 3; ++i)
        HudPlacement::optimalDisplayPoint(pos, true, area, size, true, 60, s);
    EXPECT_NEAR(s.displayAngle, 10, 1.0);
    // And back the other way: from 10 toward 350 it goes down through 0.
    s.displayAngle = 10;
    const QPoint back(int(500 - 300 * std::cos(-rad)), int(500 - 300 * std::sin(-rad)));
    HudPlacement::optimalDisplayPoint(back, true, area, size, true, 60, s);
    EXPECT_NEAR(s.displayAngle, 7, 1e-9);
    for (int i = 0; i < 3; ++i)
        HudPlacement::optimalDisplayPoint(back, true, area, size, true, 60, s);
    EXPECT_NEAR(s.displayAngle, 358, 1e-9);
}

TEST(HudPlacementRoutine, APointerExactlyOnTheCentreKeepsTheLastDirection)
{
    const QRect area(0, 0, 1000, 800);
    const QPoint centre(500, 400);
    const QSize size(450, 450); // no inner area: the offset never applies
    for (double angle : {0.0, 90.0, 225.0}) {
        SCOPED_TRACE(angle);
        for (bool smooth : {false, true}) {
            HudPlacement::State s;
            s.displayAngle = angle;
            const QPoint corner = HudPlacement::optimalDisplayPoint(centre, smooth, area, size, true, 60, s);
            EXPECT_DOUBLE_EQ(s.displayAngle, angle);
            const QPointF windowCentre = QPointF(corner) + QPointF(225, 225);
            EXPECT_NEAR(QLineF(QPointF(centre), windowCentre).length(), 285, 1.5);
            const double a = angle * M_PI / 180;
            EXPECT_NEAR(windowCentre.x() - centre.x(), std::cos(a) * 285, 1.5);
            EXPECT_NEAR(windowCentre.y() - centre.y(), std::sin(a) * 285, 1.5);
        }
    }
}

TEST_F(MagnifierPrefs, ASizeStepRecomputesTheOffset)
{
    globals->settings.setValue(kSize, QSize(150, 150));
    Magnifier m(true);
    m.hud->show();
    const QRect area = HudPlacement::availableArea(QPoint(0, 0));
    const QPoint pos = area.center() + QPoint(-30, -20);
    QCursor::setPos(pos);
    m.hud->move(m.view->optimalDisplayPoint(pos, false));
    const QPoint before = m.view->placement().displayOffset;
    ASSERT_NE(before, QPoint(-1, -1));
    // Moves of the pointer well inside the screen keep the offset.
    QWidget target;
    target.resize(area.size());
    target.move(area.topLeft());
    target.show();
    for (QPoint p : {pos + QPoint(5, 3), pos + QPoint(-8, 6)}) {
        QMouseEvent move(QEvent::MouseMove, target.mapFromGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &move);
        EXPECT_EQ(m.hud->pos(), p + before);
    }
    m.view->increaseSize();
    const QPoint after = m.view->placement().displayOffset;
    EXPECT_NE(after, before);
    // Centre at 200 / 2 + 60 from the pointer now.
    const QPointF centre = QPointF(QCursor::pos() + after) + QPointF(100, 100);
    EXPECT_NEAR(QLineF(QPointF(QCursor::pos()), centre).length(), 160, 1.5);
    m.hud->hide();
}

// ---- hovering versions of a catalogue ----

class MagnifierHover : public VersionCommands
{
protected:
    void SetUp() override
    {
        AssetHub::instance();
        VersionCommands::SetUp();
        globals->settings.remove(QStringLiteral("Magnifier"));
    }
    void TearDown() override
    {
        settle();
        VersionCommands::TearDown();
    }
};

TEST_F(MagnifierHover, OneImageItemPerHoveredVersionUntilThePointerLeaves)
{
    Magnifier m(true);
    const SelectionRecord a = item(QStringLiteral("IMG_0002.jpg"));
    const SelectionRecord b = item(QStringLiteral("IMG_0003.tif"));
    ASSERT_TRUE(a.id.isValid());

    // Hidden: the report is only remembered.
    Commander::instance()->sendMouseHover(a.id, QPointF(10, 20));
    EXPECT_EQ(m.view->viewportItem()->imageItem(), nullptr);
    EXPECT_EQ(m.view->hoverVersion(), a.id);
    EXPECT_EQ(m.view->hoverPos(), QPointF(10, 20));

    // Showing builds the remembered version at once.
    m.hud->show();
    settle();
    ImageItem* first = m.view->viewportItem()->imageItem();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m.view->shownVersion(), a.id);
    EXPECT_EQ(first->version()->dbId(), a.id);

    Commander::instance()->sendMouseHover(a.id, QPointF(30, 40));
    Commander::instance()->sendMouseHover(a.id, QPointF(31, 41));
    EXPECT_EQ(m.view->viewportItem()->imageItem(), first);
    // The hovered point lies at the view's centre.
    const QPointF centre = m.view->viewportItem()->transform().map(QPointF(31, 41));
    EXPECT_NEAR(centre.x(), m.view->width() / 2.0, 1e-6);
    EXPECT_NEAR(centre.y(), m.view->height() / 2.0, 1e-6);

    Commander::instance()->sendMouseHoverLeave();
    EXPECT_TRUE(m.view->reloadPending());
    EXPECT_EQ(m.view->viewportItem()->imageItem(), first); // the picture stays
    Commander::instance()->sendMouseHover(a.id, QPointF(30, 40));
    ImageItem* second = m.view->viewportItem()->imageItem();
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(m.view->reloadPending());

    Commander::instance()->sendMouseHover(b.id, QPointF(5, 5));
    EXPECT_NE(m.view->viewportItem()->imageItem(), second);
    EXPECT_EQ(m.view->shownVersion(), b.id);

    // A version the asset manager cannot give leaves the picture.
    ImageItem* shown = m.view->viewportItem()->imageItem();
    Commander::instance()->sendMouseHover(DbID(a.id.db, 987654), QPointF(1, 1));
    EXPECT_EQ(m.view->viewportItem()->imageItem(), shown);
    EXPECT_EQ(m.view->shownVersion(), b.id);
    m.hud->hide();
}

// ---- colour dropper ----

class FlatWidget : public QWidget
{
public:
    explicit FlatWidget(QColor c)
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, c);
        setPalette(p);
        setAutoFillBackground(true);
        resize(120, 80);
    }
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

void sendMouse(QWidget* w, QEvent::Type type, QPoint at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(ColorDropper, PicksTheFlatColourAndSwallowsTheRelease)
{
    ensureGlobals();
    const QColor flat(12, 200, 77);
    FlatWidget target(flat);
    target.move(100, 100);
    target.show();
    CColorDropper dropper(nullptr);
    EXPECT_EQ(dropper.size(), QSize(35, 35));
    int closedCount = 0;
    QObject::connect(&dropper, &CColorDropper::closed, [&] { ++closedCount; });
    dropper.show();
    settle();
    sendMouse(&target, QEvent::MouseButtonPress, QPoint(40, 30));
    EXPECT_EQ(target.presses, 0);
    sendMouse(&target, QEvent::MouseMove, QPoint(40, 30));
    EXPECT_EQ(dropper.sourceWidget(), &target);
    EXPECT_EQ(dropper.pickPoint, QPoint(40, 30));
    dropper.repaint();
    ASSERT_FALSE(dropper.zoomImage.isNull());
    EXPECT_EQ(dropper.zoomImage.size(), QSize(35, 35));
    sendMouse(&target, QEvent::MouseButtonRelease, QPoint(40, 30));
    EXPECT_EQ(target.releases, 0);
    EXPECT_EQ(closedCount, 1);
    EXPECT_FALSE(dropper.isVisible());
    ASSERT_TRUE(dropper.pickedColor.isValid());
    EXPECT_EQ(dropper.pickedColor.rgb(), flat.rgb());
    // The centre pixel is the pick point's own: a marked pixel there shows exactly.
    EXPECT_EQ(dropper.zoomImage.pixelColor(17, 17).rgb(), flat.rgb());

    // Hidden again, events pass.
    sendMouse(&target, QEvent::MouseButtonRelease, QPoint(40, 30));
    EXPECT_EQ(target.releases, 1);
}

// The crosshair over the magnified pixels: thin black lines, each on a faint white halo that
// lightens what lies beneath it a little, and the centre pixel left as it is.
TEST(ColorDropper, TheCrosshairIsBlackOnAFaintWhiteHalo)
{
    ensureGlobals();
    const QColor flat(100, 100, 100);
    FlatWidget target(flat);
    target.show();
    CColorDropper dropper(nullptr);
    dropper.show();
    sendMouse(&target, QEvent::MouseMove, QPoint(40, 30));
    ASSERT_EQ(dropper.sourceWidget(), &target);
    const QImage shot = dropper.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(35, 35));
    // White at alpha 30 over grey 100: 100 + 155 * 30 / 255.
    const int halo = 100 + (155 * 30 + 127) / 255;
    auto grey = [&](int x, int y) { return qGray(shot.pixel(x, y)); };
    // Along each arm: black on the line, the halo on both sides of it, the flat grey past it.
    for (int along : {3, 8, 12, 23, 28, 32}) {
        SCOPED_TRACE(along);
        EXPECT_EQ(grey(along, 17), 0);
        EXPECT_EQ(grey(17, along), 0);
        for (int side : {16, 18}) {
            EXPECT_NEAR(grey(along, side), halo, 2);
            EXPECT_NEAR(grey(side, along), halo, 2);
        }
        for (int side : {14, 20}) {
            EXPECT_EQ(grey(along, side), 100);
            EXPECT_EQ(grey(side, along), 100);
        }
    }
    EXPECT_EQ(shot.pixel(17, 17), flat.rgb());
    dropper.hide();
}

TEST(ColorDropper, TheCentrePixelIsThePickPoint)
{
    ensureGlobals();
    // A widget with one odd pixel: the pick over it gives that pixel, its neighbours do not.
    class Dotted : public QWidget
    {
    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.fillRect(rect(), Qt::white);
            p.fillRect(QRect(50, 20, 1, 1), QColor(255, 0, 0));
        }
    } target;
    target.resize(100, 60);
    target.show();
    CColorDropper dropper(nullptr);
    // Released at once after each move, before any repaint: the pick is still the new point's.
    for (const QPoint at : {QPoint(50, 20), QPoint(51, 20), QPoint(50, 21), QPoint(50, 20)}) {
        dropper.show();
        sendMouse(&target, QEvent::MouseMove, at);
        sendMouse(&target, QEvent::MouseButtonRelease, at);
        EXPECT_EQ(dropper.pickedColor.rgb(), (at == QPoint(50, 20) ? QColor(255, 0, 0) : QColor(Qt::white)).rgb());
    }
}

TEST(ColorDropper, ReleaseBeforeAnyMoveAndEscapeGiveNoColour)
{
    ensureGlobals();
    FlatWidget target(Qt::blue);
    target.show();
    CColorDropper dropper(nullptr);
    int closedCount = 0;
    QObject::connect(&dropper, &CColorDropper::closed, [&] { ++closedCount; });
    dropper.show();
    sendMouse(&target, QEvent::MouseButtonRelease, QPoint(5, 5));
    EXPECT_FALSE(dropper.pickedColor.isValid());
    EXPECT_EQ(closedCount, 1);
    EXPECT_EQ(target.releases, 0);

    dropper.show();
    sendMouse(&target, QEvent::MouseMove, QPoint(10, 10));
    dropper.repaint();
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&target, &other);
    EXPECT_TRUE(dropper.isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&target, &esc);
    EXPECT_FALSE(dropper.isVisible());
    EXPECT_FALSE(dropper.pickedColor.isValid());
    EXPECT_EQ(closedCount, 2);
}

TEST(ColorDropper, FollowsThePointerAtItsMargin)
{
    ensureGlobals();
    FlatWidget target(Qt::gray);
    target.resize(400, 300);
    target.move(0, 0);
    target.show();
    CColorDropper dropper(nullptr);
    dropper.show();
    const QPoint at(60, 50);
    sendMouse(&target, QEvent::MouseMove, at);
    // The dropper's centre stands 35 / 2 + 20 = 37.5 pixels from the pointer.
    const QPointF centre = QPointF(dropper.pos()) + QPointF(17, 17);
    EXPECT_NEAR(QLineF(QPointF(target.mapToGlobal(at)), centre).length(), 37.5, 2.0);
    EXPECT_EQ(dropper.pos() - target.mapToGlobal(at), dropper.placement().displayOffset);
    dropper.hide();
}

} // namespace

namespace {
// At every size the magnifier takes, its scene and the picture's viewport reach 4 pixels past the
// view on all four sides, so the picture is never cut short on the right or at the bottom.
TEST_F(MagnifierPrefs, ThePictureCoversTheViewWithFourPixelsToSpareAtEverySize)
{
    Magnifier m(false);
    m.hud->show();
    const auto check = [&] {
        const QSize v = m.view->size();
        SCOPED_TRACE(testing::Message() << v.width() << "x" << v.height());
        const QRectF want(-4, -4, v.width() + 8, v.height() + 8);
        EXPECT_EQ(m.view->sceneRect(), want);
        EXPECT_EQ(m.view->viewportItem()->sceneBoundingRect(), want);
    };
    check();
    m.view->increaseSize();
    check();
    m.view->decreaseSize();
    m.view->decreaseSize();
    check();
    m.view->resize(210, 170);
    check();
}
} // namespace

LMV_XDG_SANDBOX_MAIN

// Shown again, the magnifier builds the hovered version's picture afresh, though the pointer
// never left it: the version may have changed while the magnifier was hidden.
TEST_F(MagnifierHover, ShownAgainItBuildsTheHoveredVersionAfresh)
{
    Magnifier m(true);
    const SelectionRecord a = item(QStringLiteral("IMG_0002.jpg"));
    ASSERT_TRUE(a.id.isValid());
    Commander::instance()->sendMouseHover(a.id, QPointF(10, 20));
    m.hud->show();
    settle();
    ImageItem* first = m.view->viewportItem()->imageItem();
    ASSERT_NE(first, nullptr);
    m.hud->hide();
    settle();
    EXPECT_EQ(m.view->viewportItem()->imageItem(), first) << "hidden, the picture stays";
    m.hud->show();
    settle();
    ImageItem* again = m.view->viewportItem()->imageItem();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    EXPECT_EQ(again->version()->dbId(), a.id);
    EXPECT_EQ(m.view->shownVersion(), a.id);
    EXPECT_FALSE(m.view->reloadPending());
    m.hud->hide();
}
