// The GUI-thread event handler: splash and status messages, the dispatch table, held events and
// the disk-full question from several task threads.
#include "UI/Kit/BSplashScreen.h"
#include "UI/Kit/CEHandler.h"
#include "UI/Kit/CustomEvents.h"
#include "Globals/GlobalsServices.h"
#include "KitApp.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QStatusBar>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// Null until giveMainWindow() makes the window; TearDown() deletes it and sets it back to null.
QMainWindow* g_window = nullptr;
QList<DbID> g_shown;
QList<QPair<int, bool>> g_progress;
} // namespace

// The main and organise windows' side, as those windows give it.
namespace GlobalsServices {
// Ignores its argument and returns the test's plain QMainWindow, or null when the test made none.
QWidget* mainWindowWidget(DorrinMainWindow*) { return g_window; }
void showContainer(const DbID& id) { g_shown.append(id); }
void showCameraProgress(int progress, bool attached) { g_progress.append(qMakePair(progress, attached)); }
}

namespace {

QStringList g_log;
// A Qt message handler is a plain function pointer without a context, so the log it fills has to
// be a global.
void capture(QtMsgType, const QMessageLogContext&, const QString& text) { g_log.append(text); }

// Records the custom events that reach the handler, in order of delivery.
class Recorder : public QObject
{
public:
    // Installed on the handler, so it sees each event before the handler does. Returning false
    // lets the event go on to the handler; with true the tests would record it but nothing would
    // act on it.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() >= QEvent::User && e->type() < QEvent::MaxUser) {
            types.append(int(e->type()));
            // The fields are copied out, since Qt deletes a posted event once it has been
            // delivered.
            if (auto* s = dynamic_cast<StatusBarEvent*>(e))
                statuses.append({QString(s->text()), s->timeout(), s->clear()});
        }
        return false;
    }
    struct Status {
        QString text;
        int ms;
        bool clear;
    };
    QList<int> types;
    QList<Status> statuses;
};

// The member order matters: scope comes first, so the application and the globals object exist
// before SetUp() uses them and outlive the recorder. TearDown() runs before any member is
// destroyed, so the recorder is still there when the handler it filters is deleted.
struct Handler : ::testing::Test {
    void SetUp() override
    {
        g_log.clear();
        g_shown.clear();
        g_progress.clear();
        previous = qInstallMessageHandler(capture);
        handler = new CEHandler;
        globals->eventHandler = handler;
        handler->installEventFilter(&recorder);
    }
    // The pointers in globals are cleared before the objects go. A splash screen is a local of its
    // test and is already destroyed here, so its pointer is only reset, not deleted.
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        globals->eventHandler = nullptr;
        globals->splashScreen = nullptr;
        globals->mainWindow = nullptr;
        delete handler;
        delete g_window;
        g_window = nullptr;
    }
    // Delivers only what is posted to this handler. Events that are posted during the delivery
    // wait for the next flush.
    void flush() { QCoreApplication::sendPostedEvents(handler); }
    void giveMainWindow(bool visible)
    {
        g_window = new QMainWindow;
        g_window->setStatusBar(new QStatusBar);
        // The window is a plain QMainWindow: the cast value only marks that a main window is set,
        // and mainWindowWidget() above gives the real widget.
        globals->mainWindow = reinterpret_cast<DorrinMainWindow*>(g_window);
        if (visible) {
            g_window->show();
            spinUntil([] { return g_window->isVisible(); });
        }
    }

    ScopedGlobals scope;
    QtMessageHandler previous = nullptr;
    CEHandler* handler = nullptr;
    Recorder recorder;
};

// A main window exists but is hidden. The text must be on the splash before flush(), and the flush
// must then find no event, so the message took the direct way only.
TEST_F(Handler, MessageGoesToTheSplashWhileTheMainWindowIsHidden)
{
    giveMainWindow(false);
    QPixmap picture(600, 420);
    picture.fill(Qt::black);
    BSplashScreen splash(picture);
    splash.show();
    globals->splashScreen = &splash;
    handler->message(BString("Loading cameras"), 4000);
    EXPECT_EQ(splash.currentMessage(), QStringLiteral("Loading cameras"));
    EXPECT_EQ(splash.currentAlignment(), int(Qt::AlignLeft));
    EXPECT_EQ(splash.currentColor(), QColor(QStringLiteral("#808080")));
    flush();
    EXPECT_TRUE(recorder.types.isEmpty());
}

TEST_F(Handler, MessagePostsOneStatusEventOnceTheMainWindowIsVisible)
{
    giveMainWindow(true);
    QPixmap picture(600, 420);
    picture.fill(Qt::black);
    BSplashScreen splash(picture);
    globals->splashScreen = &splash;
    // The splash is registered but must stay empty: the visible main window decides the way, and
    // the text arrives only as an event at the flush.
    handler->message(BString("Opened"), 4000);
    EXPECT_TRUE(splash.currentMessage().isEmpty());
    flush();
    ASSERT_EQ(recorder.statuses.size(), 1);
    EXPECT_EQ(recorder.statuses[0].text, QStringLiteral("Opened"));
    EXPECT_EQ(recorder.statuses[0].ms, 4000);
    EXPECT_FALSE(recorder.statuses[0].clear);
    // The main window's status bar shows it; clear() takes it away.
    EXPECT_EQ(g_window->statusBar()->currentMessage(), QStringLiteral("Opened"));
    handler->clear();
    flush();
    ASSERT_EQ(recorder.statuses.size(), 2);
    EXPECT_TRUE(recorder.statuses[1].text.isEmpty());
    EXPECT_EQ(recorder.statuses[1].ms, -1);
    EXPECT_TRUE(recorder.statuses[1].clear);
    EXPECT_TRUE(g_window->statusBar()->currentMessage().isEmpty());
}

TEST_F(Handler, MessageWithoutHandlerOrSplashIsDropped)
{
    // The fixture keeps its own pointer to the handler, so flush() and the recorder can still show
    // that nothing was posted to it.
    globals->eventHandler = nullptr;
    GlobalsServices::showMessage(QStringLiteral("nobody"), 4000);
    CEHandler::message(nullptr, BString("nobody"), 4000);
    flush();
    EXPECT_TRUE(recorder.types.isEmpty());
}

// Posts bare QEvents that carry only a type number, so even the numbers that have an event class
// of their own arrive without its data. The numbers 1033, 1035 and 1043 are not in the table;
// tests below post them.
TEST_F(Handler, DispatchTableLogsOnlyWhereItSays)
{
    const struct {
        int type;
        bool logs;
    } cases[] = {{1024, false}, {1025, false}, {1026, true}, {1027, true}, {1028, true}, {1029, true},
                 {1030, false}, {1031, false}, {1032, true}, {1036, false}, {1037, false}, {1038, false},
                 {1039, true},  {1040, false}, {1044, true}, {1099, true}};
    for (const auto& c : cases) {
        // Without this, the line logged for 1026 would still be there when 1030 is checked and
        // would fail it.
        g_log.clear();
        QCoreApplication::postEvent(handler, new QEvent(QEvent::Type(c.type)));
        flush();
        EXPECT_EQ(g_log.contains(QStringLiteral("Unknown custom event")), c.logs) << c.type;
    }
    g_log.clear();
    handler->pipeDone(nullptr);
    handler->updatePreviewStatus();
    flush();
    EXPECT_EQ(g_log.count(QStringLiteral("Unknown custom event")), 2);
}

// Only the real ShowContainerEvent may reach showContainer(): the bare event numbered 1033 is
// ignored, so one id is recorded from two posts.
TEST_F(Handler, ShowContainerAndCameraProgressReachTheWindows)
{
    QCoreApplication::postEvent(handler, new ShowContainerEvent(DbID(3, 17)));
    QCoreApplication::postEvent(handler, new QEvent(QEvent::Type(1033))); // not a ShowContainerEvent
    globals->cameraCount = 0;
    QCoreApplication::postEvent(handler, new CameraEvent(-1));
    // The first camera event is delivered while cameraCount is still 0 and gives (-1, false); the
    // second one follows with a count of 1 and gives (40, true).
    flush();
    globals->cameraCount = 1;
    QCoreApplication::postEvent(handler, new CameraEvent(40));
    flush();
    ASSERT_EQ(g_shown.size(), 1);
    EXPECT_EQ(g_shown[0], DbID(3, 17));
    ASSERT_EQ(g_progress.size(), 2);
    EXPECT_EQ(g_progress[0], qMakePair(-1, false));
    EXPECT_EQ(g_progress[1], qMakePair(40, true));
}

// dropCamera() arrives as progress -1 and cameraProgress(55) as 55, in the order of the calls. The
// attached flag is not compared.
TEST_F(Handler, CameraEventsOfTheGlobalsArrive)
{
    globals->dropCamera();
    globals->cameraProgress(55);
    flush();
    ASSERT_EQ(g_progress.size(), 2);
    EXPECT_EQ(g_progress[0].first, -1);
    EXPECT_EQ(g_progress[1].first, 55);
}

// The QPointer turns null when its object is destroyed, which proves the delete. The event with a
// null object goes first and must not keep the next one from working.
TEST_F(Handler, DeleteEventDeletesTheObjectOnTheGuiThread)
{
    QPointer<QObject> object = new QObject;
    QCoreApplication::postEvent(handler, new DeleteQObjectEvent(nullptr));
    QCoreApplication::postEvent(handler, new DeleteQObjectEvent(object));
    flush();
    EXPECT_TRUE(object.isNull());
}

TEST_F(Handler, ExitEventEndsTheEventLoopWithOne)
{
    // The zero timer fires only once exec() below is running; an exit asked for before that would
    // have no effect on the loop.
    QTimer::singleShot(0, [this] { QCoreApplication::postEvent(handler, new QEvent(QEvent::Type(1035))); });
    QTimer fallback; // only if the event did nothing
    fallback.setSingleShot(true);
    // Exit code 7 differs from the expected 1, so an event that does nothing fails the comparison
    // after three seconds instead of hanging the program.
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    fallback.start(3000);
    EXPECT_EQ(QCoreApplication::exec(), 1);
    EXPECT_TRUE(g_log.contains(QStringLiteral("CEHandler::customEvent() exit")));
}

TEST_F(Handler, ReleaseRepostsHeldEventsInOrder)
{
    // A release with nothing held comes first: the recorder then holds just the release event
    // itself.
    QCoreApplication::postEvent(handler, new QEvent(QEvent::Type(1043)));
    flush();
    EXPECT_EQ(recorder.types, QList<int>{1043});
    recorder.types.clear();
    handler->hold(new StatusBarEvent(BString("one"), 1, false));
    handler->hold(new StatusBarEvent(BString("two"), 2, false));
    handler->hold(new StatusBarEvent(BString("three"), 3, false));
    QCoreApplication::postEvent(handler, new QEvent(QEvent::Type(1043)));
    flush();
    // The release has emptied the held list, but the events were only posted again, so it takes
    // another flush before the recorder has them.
    EXPECT_EQ(handler->heldCount(), 0);
    flush(); // the re-posted events
    ASSERT_EQ(recorder.statuses.size(), 3);
    EXPECT_EQ(recorder.statuses[0].text, QStringLiteral("one"));
    EXPECT_EQ(recorder.statuses[1].text, QStringLiteral("two"));
    EXPECT_EQ(recorder.statuses[2].text, QStringLiteral("three"));
}

// hold() passes ownership to the handler. A second handler is used so that it can be deleted
// inside the test, and each destroyed event raises the counter by one.
TEST_F(Handler, DestructorDeletesHeldEvents)
{
    struct Counted : QEvent {
        explicit Counted(int* n) : QEvent(QEvent::Type(1030)), count(n) {}
        ~Counted() override { ++*count; }
        int* count;
    };
    int deleted = 0;
    CEHandler* other = new CEHandler;
    other->hold(new Counted(&deleted));
    other->hold(new Counted(&deleted));
    delete other;
    EXPECT_EQ(deleted, 2);
}

// Answers each disk-full box a while after it opens, the first with Cancel and the others with
// Ok, noting what it saw.
struct BoxCloser {
    // The timer runs on the GUI thread and keeps firing while a message box is open, because the
    // box runs an event loop of its own. That is how a box can be answered while the code that
    // opened it is blocked.
    explicit BoxCloser(std::function<void()> beforeClose = {}) : before(std::move(beforeClose))
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            int open = 0;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                ++open;
                // Ticks count only while a box is visible and are never reset: with one box at a
                // time, the first is answered at tick 30, about 150 ms after it opens, and the
                // second at tick 60.
                if (++ticks % 30 != 0)
                    continue; // leave it open a while, so that other questions arrive meanwhile
                titles.append(box->windowTitle());
                texts.append(box->text());
                buttons.append(box->buttons().size());
                // Runs before the click, while the asking caller must still be waiting for its
                // answer.
                if (before)
                    before();
                // The text of this box has already been appended, so a size of 1 means that it is
                // the first.
                box->button(texts.size() == 1 && cancelFirst ? QMessageBox::Cancel : QMessageBox::Ok)->click();
            }
            maxOpen = qMax(maxOpen, open);
        });
        timer.start(5);
    }
    std::function<void()> before;
    bool cancelFirst = true;
    QTimer timer;
    int ticks = 0;
    int maxOpen = 0;
    QStringList titles;
    QStringList texts;
    QList<int> buttons;
};

TEST_F(Handler, DiskFullFromTwoThreadsAsksInTurnAndEachWaitsForItsOwnBox)
{
    std::atomic<int> finished{0};
    QList<int> finishedBeforeClose; // callers done when each box is about to close
    BoxCloser closer([&] { finishedBeforeClose.append(finished.load()); });
    bool answers[2] = {true, true};
    QString paths[2] = {QStringLiteral("/data/first.tif"), QStringLiteral("/data/second.tif")};
    std::thread callers[2];
    // Each thread writes only its own answer, and the answers are read after the join, so they
    // need no lock; the counter is shared by both threads and is atomic.
    for (int i = 0; i < 2; ++i)
        callers[i] = std::thread([&, i] {
            answers[i] = handler->diskIsFull(paths[i]);
            ++finished;
        });
    // The GUI thread has to run its event loop here, since the boxes are shown and answered on it.
    // Joining straight away would block it while the callers wait for their boxes.
    EXPECT_TRUE(spinUntil([&] { return finished.load() == 2; }));
    for (auto& t : callers)
        t.join();
    ASSERT_EQ(closer.texts.size(), 2);
    // One box at a time, and the second caller still waited while its own box was open.
    EXPECT_EQ(closer.maxOpen, 1);
    // No caller had returned when the first box was about to close, and just one when the second
    // was.
    EXPECT_EQ(finishedBeforeClose, (QList<int>{0, 1}));
    EXPECT_EQ(closer.titles[0], QStringLiteral("Disk Full"));
    EXPECT_EQ(closer.buttons[0], 2); // Ok, and Cancel as the default
    // Which thread asks first is not fixed, so it is read from the first box. If that names
    // /data/second.tif, first is 1 and the other caller is 1 - 1 = 0.
    const int first = closer.texts[0].contains(paths[0]) ? 0 : 1;
    EXPECT_EQ(closer.texts[0], QStringLiteral("Disk full:\n%1\n\nPlease free some disk space and click \"Ok\"")
                                   .arg(paths[first]));
    EXPECT_TRUE(closer.texts[1].contains(paths[1 - first]));
    // Each caller gets the answer of its own box: Cancel is true, Ok false.
    EXPECT_TRUE(answers[first]);
    EXPECT_FALSE(answers[1 - first]);
    EXPECT_EQ(handler->heldCount(), 0);
}

// The call blocks in the test body until the box is answered, so the closer has to be running
// before it. With cancelFirst off even the first box gets Ok, hence the answer false.
TEST_F(Handler, DiskFullOnTheGuiThreadAsksDirectly)
{
    BoxCloser closer;
    closer.cancelFirst = false;
    EXPECT_FALSE(handler->diskIsFull(QStringLiteral("/data/here.tif")));
    ASSERT_EQ(closer.texts.size(), 1);
    EXPECT_TRUE(closer.texts[0].contains(QStringLiteral("/data/here.tif")));
}

} // namespace
