// The basic image view with fake controllers: its size hints, its delayed hiding, painting and
// resizing handed to the controller, and the slideshow's clicks and keys.
#include "UI/Viewer/CBasicImageView.h"
#include "UI/Slideshow/CSlideshowController.h"
#include "Asset/MemoryManager.h"

#include <QApplication>
#include "../../Kit/tests/UiDrain.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// These tests build a view around a controller, or around none, hand it Qt events, and then read
// what the controller noted: rectangles painted, a count of resizes and an ordered list of command
// words. Both controllers implement the same interface but only one is a slideshow controller, so
// sending one event to a view of each shows which reactions depend on that type. Each controller
// is declared before its view and so outlives it. The widgets need the QApplication that main
// creates before it runs the tests.
struct Renderer : IImageRenderer
{
    QList<QRect> painted;
    void paint(QPainter& p, const QRect& r) override
    {
        // Showing a view may paint it before the test grabs it, so every rectangle is kept and the
        // test looks at the last.
        painted << r;
        p.fillRect(r, Qt::green);
    }
};

class Controller : public CSlideshowController
{
public:
    // Negative until a test sets it, which the size hint treats as not known.
    QSize size{-1, -1};
    Renderer renderer;
    // When false, imageRenderer() returns null, so the view has to paint without a renderer.
    bool withRenderer = true;
    int resized = 0;
    // Kept in call order, so a test can tell leaving full screen and then stopping from the
    // reverse.
    QStringList calls;
    // Only the tests set these. The command methods record a word and leave both flags alone, so
    // the state an event meets stays fixed while it is handled.
    bool playing = false, fullScreen = false;

    AssetPtr<VersionAsset> versionAsset() override { return AssetPtr<VersionAsset>(); }
    CBasicImageView* imageView() override { return nullptr; }
    ViewImage* viewImage() override { return nullptr; }
    BaseAssetPtr viewImageAsset() override { return BaseAssetPtr(); }
    double zoom() override { return 1; }
    QSize imageSize() override { return size; }
    void viewResized() override { ++resized; }
    IImageRenderer* imageRenderer() override { return withRenderer ? &renderer : nullptr; }
    bool isPlaying() override { return playing; }
    void startShow() override { calls << "start"; }
    void stopShow() override { calls << "stop"; }
    bool isFullScreen() override { return fullScreen; }
    void setFullScreen(bool on) override { calls << (on ? "full on" : "full off"); }
    void nextImage() override { calls << "next"; }
    void prevImage() override { calls << "prev"; }
};

// The same interface without being the slideshow's controller.
class PlainController : public IImageController
{
public:
    int resized = 0;
    AssetPtr<VersionAsset> versionAsset() override { return AssetPtr<VersionAsset>(); }
    CBasicImageView* imageView() override { return nullptr; }
    ViewImage* viewImage() override { return nullptr; }
    BaseAssetPtr viewImageAsset() override { return BaseAssetPtr(); }
    double zoom() override { return 1; }
    QSize imageSize() override { return QSize(640, 480); }
    void viewResized() override { ++resized; }
    IImageRenderer* imageRenderer() override { return nullptr; }
};

// At file scope because Qt's message handler is a plain function pointer, which cannot carry
// captured state.
QStringList s_log;
void collect(QtMsgType, const QMessageLogContext&, const QString& text) { s_log << text; }

TEST(BasicImageView, SizeHints)
{
    Controller known, unknownWidth, unknownHeight;
    known.size = QSize(1024, 683);
    unknownWidth.size = QSize(-1, 683);
    unknownHeight.size = QSize(1024, -1);
    struct Case
    {
        IImageController* controller;
        QSize hint;
        const char* logged; // empty: nothing logged
    };
    // There are two fallbacks: 400 x 300 without a controller, and 800 x 600 when either dimension
    // is negative, so -1 x 683 does not keep its 683. Only the fallbacks log.
    const Case cases[] = {{nullptr, QSize(400, 300), "SizeHint = 400, 300"},
                          {&known, QSize(1024, 683), ""},
                          {&unknownWidth, QSize(800, 600), "SizeHint = 800, 600"},
                          {&unknownHeight, QSize(800, 600), "SizeHint = 800, 600"}};
    for (const Case& k : cases) {
        CBasicImageView view(nullptr, k.controller);
        s_log.clear();
        // Installed around the one call, so messages from building the view or from later checks
        // stay out of the log.
        QtMessageHandler previous = qInstallMessageHandler(collect);
        const QSize hint = view.sizeHint();
        qInstallMessageHandler(previous);
        EXPECT_EQ(hint, k.hint);
        // Joining with a bar makes a second message fail the comparison; an empty log joins to an
        // empty string.
        EXPECT_EQ(s_log.join('|'), QString::fromLatin1(k.logged));
    }
    CBasicImageView view(nullptr, nullptr);
    EXPECT_EQ(view.minimumSize(), QSize(400, 300));
    const QSizePolicy p = view.sizePolicy();
    EXPECT_EQ(p.horizontalPolicy(), QSizePolicy::MinimumExpanding);
    EXPECT_EQ(p.verticalPolicy(), QSizePolicy::MinimumExpanding);
    // 255 is the largest stretch a QSizePolicy can hold.
    EXPECT_EQ(p.horizontalStretch(), 255);
    EXPECT_EQ(p.verticalStretch(), 255);
    EXPECT_EQ(view.focusPolicy(), Qt::WheelFocus);
}

TEST(BasicImageView, HidesAfterTheDelayWhichASecondCallRestarts)
{
    CBasicImageView view(nullptr, nullptr);
    int shown = 0, hidden = 0;
    QObject::connect(&view, &CBasicImageView::visible, [&] { ++shown; });
    QObject::connect(&view, &CBasicImageView::hidden, [&] { ++hidden; });
    view.show();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(view.hideTimer().interval(), 1500);
    EXPECT_TRUE(view.hideTimer().isSingleShot());
    view.TimeOut_HideWin();
    ASSERT_TRUE(view.hideTimer().isActive());
    // A second call starts the wait again: the stretched wait is the view's own once more.
    view.hideTimer().setInterval(24 * 3600 * 1000);
    view.TimeOut_HideWin();
    EXPECT_TRUE(view.hideTimer().isActive());
    // Had the second call merely restarted the timer, the interval would still read 86400000, the
    // day set above.
    EXPECT_EQ(view.hideTimer().interval(), 1500) << "the second call did not start the wait again";
    uidrain::deliverPosted();
    EXPECT_TRUE(view.isVisible()) << "hidden before the wait ended";
    EXPECT_EQ(hidden, 0);
    // The wait ends (made due now): the view hides, once.
    view.hideTimer().setInterval(0);
    // A new interval also applies to a timer already running, so zero makes it due on the next
    // pass of the event loop.
    while (view.isVisible())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Anything still queued is delivered before counting, so that a second hidden signal would
    // show up.
    uidrain::deliverPosted();
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(view.hideTimer().isActive());
}

TEST(BasicImageView, PaintingAndResizingGoToTheController)
{
    Controller c;
    CBasicImageView view(nullptr, &c);
    view.resize(420, 310);
    view.show();
    QCoreApplication::processEvents();
    // At least one, since how many resize events showing a window brings is up to the platform.
    EXPECT_GE(c.resized, 1);
    const QImage shot = view.grab().toImage();
    ASSERT_FALSE(c.renderer.painted.isEmpty());
    EXPECT_EQ(c.renderer.painted.last(), QRect(0, 0, 420, 310));
    EXPECT_EQ(shot.pixel(200, 150), qRgb(0, 255, 0));
    // The same view now gets null from imageRenderer(): the list staying empty shows that it asks
    // again at each paint and does not keep the earlier renderer.
    c.withRenderer = false;
    c.renderer.painted.clear();
    view.grab();
    EXPECT_TRUE(c.renderer.painted.isEmpty());

    PlainController plain;
    CBasicImageView other(nullptr, &plain);
    other.resize(500, 400);
    other.show();
    QCoreApplication::processEvents();
    EXPECT_GE(plain.resized, 1);
}

struct Input
{
    const char* name;
    QEvent::Type type;
    int key; // 0 for a mouse event
    bool playing, fullScreen;
    const char* slideshowCalls;
    bool slideshowAccepts, plainAccepts;
};

TEST(BasicImageView, ClicksAndKeysCommandOnlyTheSlideshow)
{
    // Escape while playing in full screen must give "full off,stop", in that order. When stopped
    // and not in full screen it commands nothing, yet the slideshow view still accepts it. A
    // double click is accepted by the plain view too, though there is nothing there to command.
    const Input inputs[] = {
        {"press while stopped", QEvent::MouseButtonPress, 0, false, false, "start", true, false},
        {"press while playing", QEvent::MouseButtonPress, 0, true, false, "stop", true, false},
        {"double click", QEvent::MouseButtonDblClick, 0, false, false, "full on", true, true},
        {"double click in full screen", QEvent::MouseButtonDblClick, 0, false, true, "full off", true, true},
        {"escape in full screen, playing", QEvent::KeyPress, Qt::Key_Escape, true, true, "full off,stop", true, false},
        {"escape, stopped", QEvent::KeyPress, Qt::Key_Escape, false, false, "", true, false},
        {"right", QEvent::KeyPress, Qt::Key_Right, false, false, "next", true, false},
        {"left", QEvent::KeyPress, Qt::Key_Left, false, false, "prev", true, false},
        {"other key", QEvent::KeyPress, Qt::Key_Space, false, false, "", false, false},
    };
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.name);
        auto send = [&](CBasicImageView& view) {
            if (in.key) {
                QKeyEvent e(in.type, in.key, Qt::NoModifier);
                // A new event starts out accepted; clearing that first means a true result can
                // only come from its handling.
                e.setAccepted(false);
                QCoreApplication::sendEvent(&view, &e);
                return e.isAccepted();
            }
            QMouseEvent e(in.type, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            e.setAccepted(false);
            QCoreApplication::sendEvent(&view, &e);
            return e.isAccepted();
        };
        Controller show;
        show.playing = in.playing;
        show.fullScreen = in.fullScreen;
        CBasicImageView slideshowView(nullptr, &show);
        // sendEvent returns after the handlers have run, so the recorded calls are complete
        // without an event loop, and the view need not be shown.
        EXPECT_EQ(send(slideshowView), in.slideshowAccepts);
        EXPECT_EQ(show.calls.join(','), QString::fromLatin1(in.slideshowCalls));

        PlainController plain;
        CBasicImageView plainView(nullptr, &plain);
        EXPECT_EQ(send(plainView), in.plainAccepts);
    }
}

}

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the QApplication is constructed, so this has to come
    // first; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The slideshow's controller keeps two view images, which are assets.
    MemoryManager::instance();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
