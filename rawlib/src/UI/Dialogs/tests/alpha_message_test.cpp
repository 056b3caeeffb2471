// The fading message overlay: the seven positions with and without parent, a new message during
// the fade, and a request from a worker thread.
#include "UI/Dialogs/CAlphaMessage.h"
#include "../../Kit/tests/KitApp.h"
#include "UI/Kit/DorrinMainWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Computes the box's top-left corner independently of the overlay, relative to the area's own
// origin. Positions 3 to 5 start one box height below the upper edge, not at it.
QPoint expectedAt(int position, QSize area, QSize box)
{
    const int W = area.width(), H = area.height(), w = box.width(), h = box.height();
    switch (position) {
    case 0: return {W / 2 - w / 2, H - h};
    case 1: return {0, H - h};
    case 2: return {W - w, H - h};
    case 3: return {W / 2 - w / 2, h};
    case 4: return {0, h};
    case 5: return {W - w, h};
    // Each half is cut to an integer before subtracting: width 600 and box 101 give 300 - 50 =
    // 250, where (600 - 101) / 2 would give 249.
    default: return {W / 2 - w / 2, H / 2 - h / 2};
    }
}

TEST(AlphaMessage, PositionsWithAndWithoutParent)
{
    kitApp();
    QWidget parent;
    parent.setGeometry(100, 50, 601, 401);
    parent.show();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // The values -1, 7 and 42 lie outside the seven positions and must land in the centre, like 6.
    for (int position : {0, 1, 2, 3, 4, 5, 6, -1, 7, 42}) {
        SCOPED_TRACE(position);
        {
            CAlphaMessage box(&parent, QFont(), CAlphaMessage::msgPosition(position));
            box.doShowMessage("Saved", 10);
            // The box takes its size from the message, so its frame is read only after it has been
            // shown.
            const QPoint local = expectedAt(position, parent.size(), box.frameGeometry().size());
            EXPECT_EQ(box.pos(), parent.mapToGlobal(local));
        }
        {
            CAlphaMessage box(nullptr, QFont(), CAlphaMessage::msgPosition(position));
            box.doShowMessage("Saved", 10);
            EXPECT_EQ(box.pos(), expectedAt(position, screen, box.frameGeometry().size()));
        }
    }
}

// In thumbnail mode only x changes, to the main window's left edge; y still follows the parent.
// The other modes keep the parent-relative place.
TEST(AlphaMessage, InTheThumbnailViewTheBoxLinesUpWithTheMainWindow)
{
    kitApp();
    if (!globals)
        globals = new Globals;
    // Published through globals, where the overlay looks up the main window and its view mode.
    auto* main = new DorrinMainWindow;
    main->setGeometry(37, 20, 900, 700);
    main->show();
    globals->mainWindow = main;
    QWidget parent;
    parent.setGeometry(300, 150, 401, 301);
    parent.show();
    struct Case {
        int mode;
        bool maximised;
    } cases[] = {{DorrinMainWindow::ThumbnailViewMode, false}, {DorrinMainWindow::ThumbnailViewMode, true},
                 {DorrinMainWindow::StandardViewMode, false}, {DorrinMainWindow::ImageViewMode, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        main->viewMode = c.mode;
        if (c.maximised)
            main->showMaximized();
        // Lets a change of window state take effect before geometry is read.
        QCoreApplication::processEvents();
        for (int position : {0, 2, 5, 6}) {
            CAlphaMessage box(&parent, QFont(), CAlphaMessage::msgPosition(position));
            box.doShowMessage("Saved", 10);
            // A maximised window is compared by its frame, a normal one by its client area; the
            // two differ by the width of the border.
            const int left = c.maximised ? main->frameGeometry().x() : main->geometry().x();
            const QPoint at = parent.mapToGlobal(expectedAt(position, parent.size(), box.frameGeometry().size()));
            EXPECT_EQ(box.pos().y(), at.y()) << position;
            EXPECT_EQ(box.pos().x(), c.mode == DorrinMainWindow::ThumbnailViewMode ? left : at.x()) << position;
        }
        // Undoes the maximising so that the next case starts from a normal window.
        main->showNormal();
    }
    // Without a parent the box keeps its place on the screen.
    main->viewMode = DorrinMainWindow::ThumbnailViewMode;
    CAlphaMessage box(nullptr, QFont(), CAlphaMessage::BottomRight);
    box.doShowMessage("Saved", 10);
    EXPECT_EQ(box.pos(), expectedAt(2, QGuiApplication::primaryScreen()->geometry().size(), box.frameGeometry().size()));
    // Cleared before the delete, so no later test finds a dangling main window; the globals object
    // itself stays.
    globals->mainWindow = nullptr;
    delete main;
}

TEST(AlphaMessage, ShowSizeMaskAndTimer)
{
    kitApp();
    CAlphaMessage box(nullptr, QFont(), CAlphaMessage::Center);
    EXPECT_EQ(box.message(), QString("Alpha Message"));
    EXPECT_FALSE(box.isVisible());
    // Qt stores window opacity in 8 bits, so 0.75 comes back as 191/255, about 0.749; the
    // tolerance is one such step.
    EXPECT_NEAR(box.windowOpacity(), 0.75, 1.0 / 255);
    box.doShowMessage("Copied 3 settings", 2.5);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.size(), box.messageSize() + QSize(20, 20));
    // The time is given in seconds and the timer counts milliseconds: 2.5 becomes 2500.
    EXPECT_EQ(box.hideTimer().interval(), 2500);
    EXPECT_TRUE(box.hideTimer().isSingleShot());
    EXPECT_EQ(box.fade().duration(), 750);
    EXPECT_EQ(box.fade().updateInterval(), 20);
    // Rounded corners: the corner pixel is outside the mask, the centre inside.
    EXPECT_FALSE(box.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(box.mask().contains(QPoint(box.width() / 2, box.height() / 2)));
}

// Any time a caller gives is a timer's interval: negative and NaN hide at once, a time past what a
// timer can wait waits that long.
TEST(AlphaMessage, AnyTimeGivesATimerInterval)
{
    kitApp();
    CAlphaMessage box(nullptr, QFont(), CAlphaMessage::Center);
    // The timer interval is an int of milliseconds: 2.2e6 seconds would be 2200000000 ms, above
    // the limit of 2147483647, and is capped there.
    const struct {
        double seconds;
        int ms;
    } cases[] = {{-1, 0}, {0, 0}, {double(NAN), 0}, {2.2e6, std::numeric_limits<int>::max()},
                 {1e300, std::numeric_limits<int>::max()}, {double(INFINITY), std::numeric_limits<int>::max()}};
    for (const auto& c : cases) {
        box.doShowMessage("Saved", c.seconds);
        EXPECT_EQ(box.hideTimer().interval(), c.ms) << c.seconds;
        // Even an interval of 0 must leave the timer running, since the hiding happens when it
        // fires. No events are processed in between, so it cannot have fired yet.
        EXPECT_TRUE(box.hideTimer().isActive()) << c.seconds;
    }
}

TEST(AlphaMessage, NewMessageDuringTheFadeRestoresOpacity)
{
    kitApp();
    CAlphaMessage box(nullptr, QFont(), CAlphaMessage::BottomCenter);
    // A time of 0 lets the fade begin as soon as events are processed.
    box.doShowMessage("First", 0);
    // Falling below 0.7 from the initial 0.75 proves that the fade is under way when the second
    // message arrives.
    ASSERT_TRUE(spinUntil([&] { return box.windowOpacity() < 0.7; }));
    EXPECT_EQ(box.fade().state(), QTimeLine::Running);
    // Five seconds keep the second message from starting its own fade during the checks that
    // follow.
    box.doShowMessage("Second, longer message", 5);
    EXPECT_EQ(box.fade().state(), QTimeLine::NotRunning);
    EXPECT_NEAR(box.windowOpacity(), 0.75, 1.0 / 255);
    EXPECT_EQ(box.message(), QString("Second, longer message"));
    EXPECT_TRUE(box.hideTimer().isActive());
    EXPECT_EQ(box.width(), box.messageSize().width() + 20);

    box.fadeOut(0.5);
    // The argument scales the normal opacity: 0.5 of 0.75 is 0.375.
    EXPECT_NEAR(box.windowOpacity(), 0.375, 1.0 / 255);
    // Starts the fade directly, without waiting for the five-second timer, and the box must end up
    // hidden.
    box.beginHide();
    ASSERT_TRUE(spinUntil([&] { return !box.isVisible(); }));
}

TEST(AlphaMessage, RequestFromWorkerShowsOnGuiThread)
{
    kitApp();
    CAlphaMessage box(nullptr, QFont(), CAlphaMessage::Center);
    QThread* shownOn = nullptr;
    // Notes which thread delivers the Show event. It returns false, so the box still handles the
    // event itself.
    struct Spy : QObject {
        QThread** seen;
        CAlphaMessage* box;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (o == box && e->type() == QEvent::Show)
                *seen = QThread::currentThread();
            return false;
        }
    } spy;
    spy.seen = &shownOn;
    spy.box = &box;
    box.installEventFilter(&spy);
    QThread* worker = QThread::create([&] { box.showMessage("From a worker", 5); });
    worker->start();
    // Blocks the GUI thread without running its event loop, so the worker's request is queued but
    // cannot be delivered before the next check.
    worker->wait();
    delete worker;
    EXPECT_FALSE(box.isVisible()) << "nothing happens before the GUI thread runs its queue";
    // Spinning the loop delivers the queued request; the filter then shows that the box appeared
    // on the application's thread.
    ASSERT_TRUE(spinUntil([&] { return box.isVisible(); }));
    EXPECT_EQ(shownOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(box.message(), QString("From a worker"));
}

} // namespace
