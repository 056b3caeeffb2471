// Heads-up windows and floating tool windows offscreen: fades driven through their time line,
// closing by fade, the stored position, dragging, masks, popups, and the floating tools'
// placements, attached and detached states and the animated revert.
#include "UI/Panels/CFloatingTool.h"
#include "UI/Panels/CHudWidget.h"
#include "UI/Panels/CIconButton.h"
#include "Globals/Globals.h"
#include "../../Kit/tests/KitApp.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

QRect screenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// Gives each test a fresh Globals without stored window positions, and helpers that drive fades
// and mouse input by hand, so that the tests need not wait for real time.
struct HudFixture : ::testing::Test {
    void SetUp() override
    {
        owned.reset(new Globals);
        globals = owned.get();
        // The two texts are joined by the compiler, so LMV_STAGE_DIR has to be defined as a string
        // literal.
        globals->systemHome = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        globals->settings.remove(QStringLiteral("HudWidget"));
    }
    void TearDown() override
    {
        // Cleared before the object goes, as the windows reach the settings through it.
        globals = nullptr;
        owned.reset();
    }
    // Runs the running fade to its end, as the time line would after 200 ms.
    static void finishFade(CHudWidget& hud)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(hud.fadeTimeLine().state(), QTimeLine::Running);
        // Jumping to the end applies the last step. If the line still runs afterwards, it is
        // stopped and fadeDone() is called by hand, since stop() does not report the line as
        // finished. Either way the work at the end of the fade is done.
        hud.fadeTimeLine().setCurrentTime(hud.fadeTimeLine().duration());
        if (hud.fadeTimeLine().state() == QTimeLine::Running) {
            hud.fadeTimeLine().stop();
            hud.fadeDone();
        }
    }
    // Takes the point in screen coordinates and converts it on each call, because a dragged window
    // moves between events and its local coordinates move with it. For a move, button is NoButton
    // and held tells what is pressed.
    static void mouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint screen)
    {
        QMouseEvent e(type, w.mapFromGlobal(screen), screen, button, held, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
    std::unique_ptr<Globals> owned;
};

TEST_F(HudFixture, ConstructionLaysOutTitleBarAndStartsTransparent)
{
    CHudWidget hud("History", "historyTool", nullptr, CHudWidget::kFreeSize);
    EXPECT_TRUE(hud.windowFlags() & Qt::Tool);
    EXPECT_TRUE(hud.windowFlags() & Qt::FramelessWindowHint);
    // Opacity and alpha both begin at 0 while the normal level is 1, so the first show has
    // something to fade in from.
    EXPECT_DOUBLE_EQ(hud.windowOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(hud.alpha(), 0.0);
    EXPECT_DOUBLE_EQ(hud.normalAlpha(), 1.0);
    EXPECT_FALSE(hud.doAlphaFades());
    EXPECT_EQ(hud.fadeTimeLine().duration(), 200);
    EXPECT_EQ(hud.fadeTimeLine().updateInterval(), 20);
    EXPECT_EQ(hud.lightTimer().interval(), 7000);
    EXPECT_TRUE(hud.lightTimer().isSingleShot());
    // Only kFreeSize leaves the layout without the fixed-size constraint.
    EXPECT_NE(hud.layout()->sizeConstraint(), QLayout::SetFixedSize);
    ASSERT_TRUE(hud.titleBar());
    EXPECT_EQ(hud.windowTitle(), "History");
    hud.setWindowTitle("Edits");
    EXPECT_EQ(hud.windowTitle(), "Edits");
    auto* bar = qobject_cast<CHudTitleBar*>(hud.titleBar());
    ASSERT_TRUE(bar && bar->closeButton());
    EXPECT_EQ(bar->closeButton()->toolTip(), "Close");
    EXPECT_FALSE(bar->closeButton()->icon().isNull());
    auto* row = qobject_cast<QHBoxLayout*>(bar->layout());
    ASSERT_TRUE(row);
    int left, top, right, bottom;
    row->getContentsMargins(&left, &top, &right, &bottom);
    EXPECT_EQ(QList<int>({left, top, right, bottom}), QList<int>({3, 1, 3, 0}));
    EXPECT_EQ(row->spacing(), 3);
    // close button, stretch, label, stretch, 13 x 13 spacer
    ASSERT_EQ(row->count(), 5);
    EXPECT_EQ(row->itemAt(0)->widget(), bar->closeButton());
    EXPECT_EQ(row->itemAt(2)->widget(), bar->label());
    ASSERT_TRUE(row->itemAt(4)->spacerItem());
    EXPECT_EQ(row->itemAt(4)->sizeHint(), QSize(13, 13));

    // On the stack although the window adopts it. It is declared after hud and so destroyed first,
    // which takes it out of the window's children before hud deletes those.
    QLabel content("content");
    hud.setWidget(&content);
    EXPECT_EQ(hud.widget(), &content);
    EXPECT_EQ(content.parentWidget(), &hud);
    EXPECT_EQ(hud.layout()->indexOf(bar), 0);
    EXPECT_EQ(hud.layout()->indexOf(&content), 1);
    // Null is ignored: the content that was set before stays.
    hud.setWidget(nullptr);
    EXPECT_EQ(hud.widget(), &content);
}

TEST_F(HudFixture, TitleBarVariants)
{
    CHudWidget fixed("T", "fixedTool", nullptr, 0);
    EXPECT_EQ(fixed.layout()->sizeConstraint(), QLayout::SetFixedSize);

    CHudWidget bare("Magnifier", "antKillerTool", nullptr, CHudWidget::kNoTitleBar);
    EXPECT_FALSE(bare.titleBar());
    // The title lives in the title bar, so without one the text is dropped and windowTitle() stays
    // empty.
    bare.setWindowTitle("ignored");
    EXPECT_EQ(bare.windowTitle(), QString());

    CHudWidget exif("", "dorrin.exifHud", nullptr, CHudWidget::kNoCloseButton);
    auto* bar = qobject_cast<CHudTitleBar*>(exif.titleBar());
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->closeButton());
    ASSERT_EQ(bar->layout()->count(), 3); // stretch, label, stretch: the label stays centred
    EXPECT_EQ(bar->layout()->itemAt(1)->widget(), bar->label());
}

TEST_F(HudFixture, ShowingFadesInAlsoWithoutAlphaFades)
{
    CHudWidget hud("T", "fadeIn", nullptr, 0);
    hud.show();
    EXPECT_TRUE(hud.isVisible());
    // Without kAlphaFades the window still fades in, but the timer that would dim it later is not
    // started.
    EXPECT_FALSE(hud.lightTimer().isActive());
    EXPECT_DOUBLE_EQ(hud.targetAlpha(), 1.0);
    // Applies one step by hand: halfway from 0 to 1 is 0.5.
    hud.fade(0.5);
    EXPECT_NEAR(hud.windowOpacity(), 0.5, 0.01);
    finishFade(hud);
    EXPECT_NEAR(hud.windowOpacity(), 1.0, 0.01);
    EXPECT_DOUBLE_EQ(hud.alpha(), 1.0);

    // Hidden without fades: at once, and the opacity stays for the next show.
    hud.setAlpha(0.8);
    // setAlpha() changes what is on the screen at once and leaves alpha() at 1.0. alpha() is where
    // the next fade starts, and it only catches up when a fade ends.
    EXPECT_NEAR(hud.windowOpacity(), 0.8, 0.01);
    EXPECT_DOUBLE_EQ(hud.alpha(), 1.0);
    hud.hide();
    EXPECT_FALSE(hud.isVisible());
    EXPECT_NEAR(hud.windowOpacity(), 0.8, 0.01);
    hud.show();
    hud.fade(0.0);
    EXPECT_NEAR(hud.windowOpacity(), 1.0, 0.01); // the next fade starts from alpha
    finishFade(hud);
    // The fade ran from 1.0 down to 0.8, so setAlpha() has also set the level that showing fades
    // to.
    EXPECT_NEAR(hud.windowOpacity(), 0.8, 0.01);
}

TEST_F(HudFixture, DimsAfterTheLightTimerAndComesBackOnEnter)
{
    CHudWidget hud("T", "dimmer", nullptr, CHudWidget::kAlphaFades);
    hud.show();
    EXPECT_TRUE(hud.lightTimer().isActive());
    finishFade(hud);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&hud, &leave);
    EXPECT_TRUE(hud.lightTimer().isActive());
    // Almost the full 7000 ms are left, so the window does not dim right after the pointer has
    // gone.
    EXPECT_EQ(hud.lightTimer().remainingTime() > 6000, true);
    hud.beginShowLight(); // what the timer's timeout does
    EXPECT_DOUBLE_EQ(hud.targetAlpha(), 0.25);
    finishFade(hud);
    EXPECT_NEAR(hud.windowOpacity(), 0.25, 0.01);
    // Dimming stops at 0.25 and does not close the window, unlike a fade to 0.
    EXPECT_TRUE(hud.isVisible());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&hud, &enter);
    // Entering has to stop the timer too, or the window would dim while the pointer is on it.
    EXPECT_FALSE(hud.lightTimer().isActive());
    EXPECT_DOUBLE_EQ(hud.targetAlpha(), 1.0);
    finishFade(hud);
    EXPECT_NEAR(hud.windowOpacity(), 1.0, 0.01);
}

// Leaving starts the timer that dims the window only for a window that fades and is not already
// out of sight: a window without fades, or one never faded in, stays as it is.
TEST_F(HudFixture, LeavingStartsTheDimmingOnlyForAFadingWindowInSight)
{
    struct Case {
        const char* name;
        int flags;
        bool shown, dims;
    };
    const Case cases[] = {{"fades, in sight", CHudWidget::kAlphaFades, true, true},
                          {"fades, never faded in", CHudWidget::kAlphaFades, false, false},
                          {"no fades, in sight", 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHudWidget hud("T", "leaver", nullptr, c.flags);
        // A window that was never shown keeps alpha 0; this is the case that counts as out of
        // sight.
        if (c.shown) {
            hud.show();
            finishFade(hud);
            ASSERT_DOUBLE_EQ(hud.alpha(), 1.0);
        }
        // Showing a fading window already starts the timer. It is stopped here so that a running
        // timer can only come from the leave event.
        hud.lightTimer().stop();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&hud, &leave);
        EXPECT_EQ(hud.lightTimer().isActive(), c.dims);
    }
}

TEST_F(HudFixture, FadedHideEndsInOneClose)
{
    CHudWidget hud("T", "fader", nullptr, CHudWidget::kAlphaFades);
    QSignalSpy closed(&hud, &CHudWidget::closed);
    hud.show();
    finishFade(hud);
    // With kAlphaFades, hide() only starts a fade to 0. The window stays visible and marked as
    // closing until the fade ends.
    hud.hide();
    EXPECT_TRUE(hud.isVisible());
    EXPECT_TRUE(hud.isClosing());
    EXPECT_FALSE(hud.lightTimer().isActive());
    // Once closing has begun, neither brightening nor dimming may change the target. If one did,
    // the fade would end above 0 and the window would stay.
    hud.beginShowNormal(); // ignored while closing
    EXPECT_DOUBLE_EQ(hud.targetAlpha(), 0.0);
    hud.beginShowLight();
    EXPECT_DOUBLE_EQ(hud.targetAlpha(), 0.0);
    EXPECT_EQ(closed.count(), 0);
    finishFade(hud);
    EXPECT_FALSE(hud.isVisible());
    EXPECT_FALSE(hud.isClosing());
    // The real close at the end of the fade reports once, although hide() was called earlier.
    EXPECT_EQ(closed.count(), 1);
    // Showing again works normally.
    hud.show();
    // The closing mark was cleared with the fade, so the request to show is not ignored this time.
    EXPECT_DOUBLE_EQ(hud.targetAlpha(), 1.0);
}

TEST_F(HudFixture, CloseOfAnOpaqueWindowIsRefusedThenCompleted)
{
    CHudWidget hud("T", "closer", nullptr, 0);
    QSignalSpy closed(&hud, &CHudWidget::closed);
    hud.show();
    finishFade(hud);
    hud.move(40, 50);
    // close() returns false because the close event was refused while the window is still opaque.
    // This holds without kAlphaFades as well, whereas hide() on such a window takes effect at
    // once.
    EXPECT_FALSE(hud.close());
    EXPECT_TRUE(hud.isVisible());
    EXPECT_TRUE(hud.isClosing());
    EXPECT_EQ(closed.count(), 0);
    // The position is already stored at the refused close and does not wait for the fade.
    EXPECT_EQ(globals->settings.value("HudWidget/closer/pos").toPoint(), QPoint(40, 50));
    // The end of the fade closes the window for good, and the signal comes only now.
    finishFade(hud);
    EXPECT_FALSE(hud.isVisible());
    EXPECT_EQ(closed.count(), 1);

    // The title bar's close button starts the fade.
    CHudWidget other("T", "closer2", nullptr, 0);
    other.show();
    finishFade(other);
    qobject_cast<CHudTitleBar*>(other.titleBar())->closeButton()->click();
    EXPECT_TRUE(other.isClosing());
    EXPECT_DOUBLE_EQ(other.targetAlpha(), 0.0);
}

TEST_F(HudFixture, RoundFlagRebuildsTheMask)
{
    CHudWidget hud("T", "shape", nullptr, CHudWidget::kNoTitleBar | CHudWidget::kFreeSize);
    hud.resize(100, 80);
    hud.show();
    // The mask follows the window's size, so the resize has to be delivered first.
    QCoreApplication::processEvents();
    ASSERT_FALSE(hud.mask().isEmpty());
    // Rounded rectangle: the edges' middles are in, the very corner is out, (3, 3) is in.
    EXPECT_TRUE(hud.mask().contains(QPoint(50, 0)));
    EXPECT_TRUE(hud.mask().contains(QPoint(0, 40)));
    // The last column, at row 72: seven pixels above the bottom row, where the corner's rounding
    // no longer reaches.
    EXPECT_TRUE(hud.mask().contains(QPoint(99, 79 - 7)));
    EXPECT_FALSE(hud.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(hud.mask().contains(QPoint(4, 4)));
    // Column 100 is one past the last one, so the mask is not wider than the window.
    EXPECT_FALSE(hud.mask().contains(QPoint(100, 40)));
    // The new shape is there when setFlags() returns, without handling events.
    hud.setFlags(hud.flags() | CHudWidget::kRound);
    EXPECT_FALSE(hud.mask().contains(QPoint(4, 4)));
    // As in an ellipse that fills the 100 x 80 window: from the centre (50, 40) the point is 38 of
    // 50 across and 32 of 40 down, and 0.76² + 0.8² is about 1.22, more than 1 and so outside.
    EXPECT_FALSE(hud.mask().contains(QPoint(12, 8)));
    EXPECT_TRUE(hud.mask().contains(QPoint(50, 1)));
    EXPECT_TRUE(hud.mask().contains(QPoint(50, 40)));
    // Toggling the title bar flag afterwards changes neither mask nor title bar.
    const QRegion round = hud.mask();
    hud.setFlags(hud.flags() & ~unsigned(CHudWidget::kNoTitleBar));
    EXPECT_EQ(hud.mask(), round);
    // The title bar is decided in the constructor; clearing the flag later does not create one.
    EXPECT_FALSE(hud.titleBar());
    hud.setFlags(hud.flags() & ~unsigned(CHudWidget::kRound));
    EXPECT_TRUE(hud.mask().contains(QPoint(4, 4)));
}

TEST_F(HudFixture, OutlineAndTitleStrip)
{
    CHudWidget hud("Title", "painted", nullptr, CHudWidget::kFreeSize);
    hud.resize(160, 90);
    QImage image(hud.size(), QImage::Format_ARGB32);
    // A known ground: pixels the window does not paint stay black and cannot pass for the outline
    // by chance.
    image.fill(Qt::black);
    hud.render(&image);
    const QColor outline(0xA4, 0xA4, 0xA4);
    EXPECT_EQ(image.pixelColor(80, 0), outline);      // the window's top edge (and the strip's)
    EXPECT_EQ(image.pixelColor(0, 60), outline);      // its left edge
    EXPECT_EQ(image.pixelColor(159, 60), outline);    // its right edge
    const int strip = hud.titleBar()->height();
    // The strip has to be high enough for its middle row to lie clear of its edges.
    ASSERT_GT(strip, 6);
    // Column 30 is away from the middle of the window, where the title text stands and would give
    // another colour.
    EXPECT_EQ(image.pixelColor(30, strip / 2), QColor(0x18, 0x18, 0x18));
    EXPECT_NE(image.pixelColor(80, strip + 10), QColor(0x18, 0x18, 0x18));

    CHudWidget round("", "paintedRound", nullptr, CHudWidget::kNoTitleBar | CHudWidget::kRound | CHudWidget::kFreeSize);
    round.resize(160, 90);
    QImage plain(round.size(), QImage::Format_ARGB32);
    plain.fill(Qt::black);
    round.render(&plain);
    EXPECT_NE(plain.pixelColor(80, 0), outline);
}

TEST_F(HudFixture, PositionsOnScreenAndCentred)
{
    const QRect s = screenRect();
    EXPECT_FALSE(CHudWidget::isOnScreen(QPoint(-100, -100)));
    EXPECT_TRUE(CHudWidget::isOnScreen(s.center()));
    // Half sizes are rounded down: 101 / 2 is 50 and 51 / 2 is 25.
    EXPECT_EQ(CHudWidget::centerOnScreen(QSize(101, 51), -1),
              QPoint(s.left() + s.width() / 2 - 50, s.top() + s.height() / 2 - 25));
    // An index with no screen behind it gives the same place as screen 0.
    EXPECT_EQ(CHudWidget::centerOnScreen(QSize(101, 51), 7), CHudWidget::centerOnScreen(QSize(101, 51), 0));

    CHudWidget hud("T", "restorer", nullptr, CHudWidget::kNoTitleBar | CHudWidget::kFreeSize);
    hud.resize(120, 60);
    hud.restorePosition(); // nothing stored: (-100, -100) is on no screen
    // The fallback when the stored position is on no screen; otherwise the window could come up
    // out of reach.
    EXPECT_EQ(hud.pos(), CHudWidget::centerOnScreen(QSize(120, 60), -1));
    globals->settings.setValue("HudWidget/restorer/pos", QPoint(30, 40));
    hud.restorePosition();
    EXPECT_EQ(hud.pos(), QPoint(30, 40));
}

TEST_F(HudFixture, LeftButtonDragsRightButtonOnlyStores)
{
    CHudWidget hud("T", "dragger", nullptr, CHudWidget::kNoTitleBar | CHudWidget::kFreeSize);
    hud.resize(100, 60);
    hud.move(100, 100);
    hud.show();
    QCoreApplication::processEvents();
    // Taken after the window is shown, so the expected places do not depend on where it was put.
    const QPoint start = hud.frameGeometry().topLeft();

    mouse(hud, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, start + QPoint(10, 10));
    mouse(hud, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, start + QPoint(60, 40));
    EXPECT_EQ(hud.frameGeometry().topLeft(), start);
    EXPECT_FALSE(hud.isDragging());
    mouse(hud, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, start + QPoint(60, 40));
    // Any release writes the position, even one that ended no drag.
    EXPECT_EQ(globals->settings.value("HudWidget/dragger/pos").toPoint(), hud.pos());

    mouse(hud, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, start + QPoint(10, 10));
    EXPECT_TRUE(hud.isDragging());
    mouse(hud, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, start + QPoint(60, 40));
    // The press was 10, 10 into the window and the pointer is now at 60, 40, so the window moved
    // by the difference of 50, 30.
    EXPECT_EQ(hud.frameGeometry().topLeft(), start + QPoint(50, 30));
    // A move without the button held does not drag.
    mouse(hud, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, start + QPoint(90, 90));
    // Dragging is still on, since no release has come, but the move reports no held button and is
    // ignored.
    EXPECT_EQ(hud.frameGeometry().topLeft(), start + QPoint(50, 30));
    mouse(hud, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, start + QPoint(60, 40));
    EXPECT_FALSE(hud.isDragging());
    EXPECT_EQ(globals->settings.value("HudWidget/dragger/pos").toPoint(), start + QPoint(50, 30));
}

TEST_F(HudFixture, PopupHidesOnDeactivationAndEscape)
{
    CHudPopup popup("", "CircleContextHud", nullptr);
    // No flags were passed: the popup adds these two itself.
    EXPECT_TRUE(popup.flags() & CHudWidget::kNoTitleBar);
    EXPECT_TRUE(popup.flags() & CHudWidget::kHideOnDeactivate);
    EXPECT_FALSE(popup.titleBar());
    popup.show();
    QEvent deactivate(QEvent::WindowDeactivate);
    // The event is handled, not just passed on, and the popup is gone at once, without a fade to
    // finish.
    EXPECT_TRUE(QApplication::sendEvent(&popup, &deactivate));
    EXPECT_FALSE(popup.isVisible());

    popup.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&popup, &escape);
    EXPECT_FALSE(popup.isVisible());

    // Turns off only the reaction to losing focus; the same event now leaves the popup open.
    popup.setHideOnDeactivate(false);
    popup.show();
    QApplication::sendEvent(&popup, &deactivate);
    EXPECT_TRUE(popup.isVisible());

    // A plain heads-up window stays when deactivated.
    CHudWidget hud("T", "stays", nullptr, 0);
    hud.show();
    QApplication::sendEvent(&hud, &deactivate);
    EXPECT_TRUE(hud.isVisible());
}

TEST_F(HudFixture, UnpinnedWindowShowsItsContentOnlyUnderThePointer)
{
    CHudWidget hud("T", "pinner", nullptr, CHudWidget::kFreeSize);
    QLabel content("x");
    hud.setWidget(&content);
    hud.show();
    finishFade(hud);
    EXPECT_TRUE(hud.isPinned());
    // Unpinning alone hides nothing. The content goes on the next leave and comes back on enter.
    hud.togglePinState(false);
    QEvent leave(QEvent::Leave), enter(QEvent::Enter);
    QApplication::sendEvent(&hud, &leave);
    EXPECT_TRUE(content.isHidden());
    QApplication::sendEvent(&hud, &enter);
    EXPECT_FALSE(content.isHidden());
}

// ---- floating tools ----

struct FloatingFixture : HudFixture {
    void SetUp() override
    {
        HudFixture::SetUp();
        host.reset(new QWidget);
        // The host covers the screen, so positions given to the button inside it match positions
        // on the screen. At row 180 the button is in the upper half and clear of the edges.
        host->setGeometry(screenRect());
        target = new QPushButton("Crop", host.get());
        target->setGeometry(200, 180, 60, 24);
        host->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Also deletes the button, which is its child, so target must not be used afterwards. It
        // goes before the base takes Globals away.
        host.reset();
        HudFixture::TearDown();
    }
    std::unique_ptr<CFloatingTool> tool(const char* name, unsigned flags = 0)
    {
        std::unique_ptr<CFloatingTool> t(new CFloatingTool("Cropping", name, nullptr, flags));
        auto* content = new QWidget;
        // A fixed content size gives the tool a known frame. adjustSize() applies it here, because
        // the tests work out positions from the frame before the tool is shown.
        content->setFixedSize(150, 80);
        t->setWidget(content);
        t->adjustSize();
        return t;
    }
    // Handles events until the animator is idle. Callers assert the result, so an animation that
    // never ends fails there and not in a later comparison.
    static bool settle(CFloatingTool& t)
    {
        return spinUntil([&] { return !t.animator().animating(); });
    }
    std::unique_ptr<QWidget> host;
    QPushButton* target = nullptr;
};

TEST_F(FloatingFixture, TitleBarWithCloseAndRevert)
{
    auto t = tool("cropping.tool");
    auto* bar = qobject_cast<CFloatingTitleBar*>(t->titleBar());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->closeButton()->toolTip(), "Close");
    EXPECT_EQ(bar->revertButton()->toolTip(), "Revert to default position");
    EXPECT_EQ(bar->revertButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(bar->layout()->itemAt(0)->widget(), bar->closeButton());
    EXPECT_EQ(bar->layout()->itemAt(4)->widget(), bar->revertButton());
    EXPECT_EQ(t->windowTitle(), "Cropping");
    EXPECT_EQ(t->layout()->indexOf(bar), 0);
    // Only the floating title bar is left.
    EXPECT_EQ(t->findChildren<CHudTitleBar*>().size(), 0);

    auto red = tool("removeRedeye.tool", CHudWidget::kNoTitleBar);
    EXPECT_FALSE(red->titleBar());
    EXPECT_TRUE(red->findChildren<CFloatingTitleBar*>().isEmpty());
}

TEST_F(FloatingFixture, PlacementsByScreenHalf)
{
    auto t = tool("placed.tool");
    const QRect frame = t->frameGeometry();
    const QPoint origin = target->mapToGlobal(QPoint(0, 0));
    // The gap is 2 pixels when the tool goes below or to the right, and the frame plus 3 when it
    // goes above or to the left. With the 60 x 24 button at (200, 180), placement 0 gives (200,
    // 206) and placement 3 gives (262, 180).
    struct Case {
        int placement;
        QPoint expected;
    } upper[] = {
        {0, origin + QPoint(0, target->height() + 2)},
        {1, origin + QPoint(0, target->height() + 2)},
        {2, origin + QPoint(-(frame.width() + 3), 0)},
        {3, origin + QPoint(target->width() + 2, 0)},
        {7, origin + QPoint(0, -(frame.height() + 3))},
    };
    for (const Case& c : upper) {
        t->setFloatingTarget(target, c.placement);
        EXPECT_EQ(t->getDefaultPosition(), c.expected) << c.placement;
    }
    // In the lower half of the screen, 0 and 1 go above the target.
    target->move(200, screenRect().height() - 150);
    // Read again, because the button has moved since origin was taken.
    const QPoint low = target->mapToGlobal(QPoint(0, 0));
    for (int placement : {0, 1}) {
        t->setFloatingTarget(target, placement);
        EXPECT_EQ(t->getDefaultPosition(), low + QPoint(0, -(frame.height() + 3))) << placement;
    }
    // Without a target there is nothing to attach to, and the default position is the origin.
    t->setFloatingTarget(nullptr, 0);
    EXPECT_EQ(t->getDefaultPosition(), QPoint(0, 0));
}

TEST_F(FloatingFixture, KeptOnScreenWithAThreePixelMargin)
{
    auto t = tool("edge.tool");
    const QRect s = screenRect();
    const QSize frame = t->frameGeometry().size();
    target->move(s.width() - 70, 100); // the window would stick out at the right
    t->setFloatingTarget(target, 0);
    // right() is the last column, not the width. With a last column of 799 and a frame 156 wide,
    // the tool would start at 799 - 156 - 3 = 640.
    EXPECT_EQ(t->getDefaultPosition().x(), s.right() - frame.width() - 3);
    target->move(s.width() - 70, 100);
    t->setFloatingTarget(target, 3);
    // Placement 3 would start right of the button and is pulled back by the same rule, even though
    // the tool then covers the button.
    EXPECT_EQ(t->getDefaultPosition().x(), s.right() - frame.width() - 3);
    target->move(10, 100);
    t->setFloatingTarget(target, 2); // left of the screen's first column
    // Placing it to the left would give 10 - (width + 3), which is negative, so the left margin
    // applies instead.
    EXPECT_EQ(t->getDefaultPosition().x(), s.left() + 3);
    target->move(200, 10);
    t->setFloatingTarget(target, 7); // above the screen's top
    EXPECT_EQ(t->getDefaultPosition().y(), s.top() + 3);
    target->move(200, s.height() - 30);
    t->setFloatingTarget(target, 2); // below the screen's last row
    EXPECT_EQ(t->getDefaultPosition().y(), s.bottom() - frame.height() - 3);
}

TEST_F(FloatingFixture, DragRestartAndRevert)
{
    {
        // The block destroys the first tool, so what the second one knows can only come from the
        // settings.
        auto t = tool("filter.tool");
        EXPECT_TRUE(t->atDefaultPos());
        t->setFloatingTarget(target, 1);
        t->show();
        QCoreApplication::processEvents();
        const QPoint attached = t->getDefaultPosition();
        EXPECT_EQ(t->frameGeometry().topLeft(), attached);
        EXPECT_TRUE(t->atDefaultPos());
        EXPECT_FALSE(t->movingByProgram());

        // A point in the upper part of the tool. Only its distance to the later points counts: the
        // tool moves by exactly 120, 90.
        const QPoint grab = t->frameGeometry().topLeft() + QPoint(30, 8);
        mouse(*t, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, grab);
        mouse(*t, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, grab + QPoint(120, 90));
        mouse(*t, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, grab + QPoint(120, 90));
        // Dragging detaches the tool, and both the flag and the position are stored under its
        // name.
        EXPECT_FALSE(t->atDefaultPos());
        EXPECT_EQ(t->storedPos(), attached + QPoint(120, 90));
        EXPECT_FALSE(globals->settings.value("HudWidget/filter.tool/DefaultPos").toBool());
        EXPECT_EQ(globals->settings.value("HudWidget/filter.tool/pos").toPoint(), attached + QPoint(120, 90));
    }
    // The default is true here, so false means the value was really written and is not just
    // missing.
    EXPECT_FALSE(globals->settings.value("HudWidget/filter.tool/DefaultPos", true).toBool());

    auto again = tool("filter.tool");
    EXPECT_FALSE(again->atDefaultPos());
    // Giving a detached tool a target does not attach it: on show it goes to its stored place.
    again->setFloatingTarget(target, 1);
    again->show();
    QCoreApplication::processEvents();
    const QPoint attached = again->getDefaultPosition();
    EXPECT_EQ(again->frameGeometry().topLeft(), attached + QPoint(120, 90));

    qobject_cast<CFloatingTitleBar*>(again->titleBar())->revertButton()->click();
    // Attached again, and stored as such, at the click, while the tool is still on its way back.
    EXPECT_TRUE(again->atDefaultPos());
    EXPECT_TRUE(globals->settings.value("HudWidget/filter.tool/DefaultPos").toBool());
    ASSERT_TRUE(again->animator().animating(again.get()));
    // This mark tells the animation's moves from the user's. Without it the first step would
    // detach the tool again.
    EXPECT_TRUE(again->movingByProgram());
    ASSERT_TRUE(settle(*again));
    EXPECT_EQ(again->frameGeometry().topLeft(), attached);
    EXPECT_TRUE(again->atDefaultPos()); // the animation's own moves did not detach it
    EXPECT_FALSE(again->movingByProgram());

    // Attached again: the next show follows the target.
    again->hide();
    // The button moves while the tool is hidden, so the show has to work out the position anew and
    // cannot reuse the old one.
    target->move(300, 120);
    again->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again->frameGeometry().topLeft(), again->getDefaultPosition());
}

TEST_F(FloatingFixture, NoDetachingDuringTheAnimation)
{
    auto t = tool("layers.tool");
    t->setFloatingTarget(target, 0);
    t->show();
    QCoreApplication::processEvents();
    t->move(t->pos() + QPoint(200, 150)); // a move the program did not make detaches
    EXPECT_FALSE(t->atDefaultPos());
    t->revertToDefaultPosition();
    ASSERT_TRUE(t->animator().animating(t.get()));
    // Even a move from outside does not detach while the animation runs. The same move after it
    // has ended does, as the last lines show.
    t->move(t->pos() + QPoint(5, 5));
    EXPECT_TRUE(t->atDefaultPos());
    ASSERT_TRUE(settle(*t));
    t->move(t->pos() + QPoint(5, 5));
    EXPECT_FALSE(t->atDefaultPos());
}

TEST_F(FloatingFixture, ResizeReattachesOnlyWhenAttached)
{
    auto t = tool("developer.tool");
    t->setFloatingTarget(target, 0);
    t->show();
    QCoreApplication::processEvents();
    // The tool is not told that its target moved. It is the resize that makes it look up its
    // default position again.
    target->move(260, 140);
    t->widget()->setFixedSize(170, 90);
    t->adjustSize();
    QCoreApplication::processEvents();
    ASSERT_TRUE(settle(*t));
    EXPECT_EQ(t->frameGeometry().topLeft(), t->getDefaultPosition());

    // Moved by hand and so detached; from here on a resize must neither start an animation nor
    // shift the window.
    t->move(t->pos() + QPoint(100, 100));
    const QPoint detached = t->pos();
    ASSERT_FALSE(t->atDefaultPos());
    t->widget()->setFixedSize(150, 80);
    t->adjustSize();
    QCoreApplication::processEvents();
    EXPECT_FALSE(t->animator().animating(t.get()));
    EXPECT_EQ(t->pos(), detached);
}

TEST_F(FloatingFixture, StoredPositionOnNoScreenAttachesAgain)
{
    // The settings have to be written before the tool is built, because its constructor already
    // decides whether it is attached.
    globals->settings.setValue("HudWidget/lost.tool/DefaultPos", false);
    globals->settings.setValue("HudWidget/lost.tool/pos", QPoint(-5000, -5000));
    auto t = tool("lost.tool");
    EXPECT_TRUE(t->atDefaultPos());
    globals->settings.setValue("HudWidget/kept.tool/DefaultPos", false);
    // The same stored state, but at a point on the screen, so the tool stays detached there.
    globals->settings.setValue("HudWidget/kept.tool/pos", QPoint(50, 60));
    auto k = tool("kept.tool");
    EXPECT_FALSE(k->atDefaultPos());
    EXPECT_EQ(k->storedPos(), QPoint(50, 60));
}

} // namespace

LMV_XDG_SANDBOX_MAIN
