// A window manager's close request during a save, on a real X display (a virtual one of the test's
// own): the window-modal progress box blocks the window, and Qt drops a close request for a
// blocked window, so the save went on to its end and the window stayed. The window must close at
// the request; the program's ending then stops the photos not begun and waits for those under way.
#include "DialogTestHelpers.h"
#include "LMVMainWindow.h"
#include "LoaderTestHelpers.h"
#include "OpenFileManager.h"
#include "QLMVParams.h"
#include "../../../rawlib/testsupport/VirtualScreen.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace loadertest;

namespace {

struct CloseAtoms {
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t deleteWindow = XCB_ATOM_NONE;
};

// The server's atoms of a close request, from a connection of the test's own.
CloseAtoms closeAtoms()
{
    CloseAtoms atoms;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        const auto atom = [c](const char* name) {
            xcb_intern_atom_reply_t* r =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
            const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(r);
            return a;
        };
        atoms.protocols = atom("WM_PROTOCOLS");
        atoms.deleteWindow = atom("WM_DELETE_WINDOW");
    }
    xcb_disconnect(c);
    return atoms;
}

// A close request for `window` as the server delivers one that a window manager sent.
xcb_client_message_event_t closeRequestEvent(xcb_window_t window, const CloseAtoms& atoms)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE | 0x80;
    event.format = 32;
    event.window = window;
    event.type = atoms.protocols;
    event.data.data32[0] = atoms.deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    return event;
}

// Hands a native event to the application's filters, as the platform does, then lets a close it
// asked for (queued at once) come to pass.
void deliverNative(const QByteArray& type, void* message)
{
    long result = 0;
    EXPECT_FALSE(QAbstractEventDispatcher::instance()->filterNativeEvent(type, message, &result))
        << "the event was kept from Qt";
    bool passed = false;
    QTimer::singleShot(0, [&passed] { passed = true; });
    waitFor([&passed] { return passed; });
}

// Sends WM_DELETE_WINDOW to `window`, as a window manager does when its close box is pressed.
bool sendCloseRequest(xcb_window_t window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent =
        xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // Waits for the server's answer: the request is done before the connection goes.
    xcb_generic_error_t* error = xcb_request_check(c, sent);
    const bool ok = !error;
    std::free(error);
    xcb_disconnect(c);
    return ok;
}

// Eight copies of a photograph in a window of their own, not preloaded, saved one at a time.
class CloseRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useStagedEngine();
        Environment::setSupportedFileTypes({"JPEG", "TIF", "bmp", "png"});
        QSettings().clear();
        QStringList files;
        for (int i = 0; i < 8; ++i) {
            files << dir.filePath(QStringLiteral("p%1.jpg").arg(i));
            ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), files.last()));
        }
        threads = SaveFilesTask::savePool()->maxThreadCount();
        SaveFilesTask::savePool()->setMaxThreadCount(1);
        params = std::make_unique<QLMVParams>(4);
        auto* options = standaloneWindowOptions(files);
        options->preloadImages = false;
        w = new LMVMainWindow(nullptr, params.get(), options);
        ASSERT_TRUE(w->canShow());
    }

    // Stops the saves not begun and waits for those under way.
    void stopTheSaves()
    {
        w->stopSaving();
        while (!SaveFilesTask::savePool()->waitForDone(20))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
    }

    void closeTheWindow()
    {
        w->cancelPreloading();
        QThreadPool::globalInstance()->waitForDone();
        delete w;
        SaveFilesTask::savePool()->setMaxThreadCount(threads);
        QSettings().clear();
    }

    QTemporaryDir dir;
    std::unique_ptr<QLMVParams> params;
    int threads = 0;
    LMVMainWindow* w = nullptr;
};

}  // namespace

TEST_F(CloseRequest, DuringASaveTheWindowClosesAndTheSavesBegunFinish)
{
    w->resize(1280, 820);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, std::numeric_limits<int>::max()));
    ASSERT_TRUE(waitFor([&] { return w->fileManager()->images().size() == 8 && !w->pageLoading(); }));
    const xcb_window_t id = xcb_window_t(w->winId());
    const CloseAtoms atoms = closeAtoms();
    ASSERT_NE(atoms.protocols, xcb_atom_t(XCB_ATOM_NONE));
    ASSERT_NE(atoms.deleteWindow, xcb_atom_t(XCB_ATOM_NONE));
    // With no save under way the window's close is Qt's own: the filter leaves the request alone.
    {
        xcb_client_message_event_t event = closeRequestEvent(id, atoms);
        deliverNative("xcb_generic_event_t", &event);
        EXPECT_TRUE(w->isVisible()) << "closed by a request before any save";
    }
    const auto written = [&] { return QDir(dir.path()).entryList({"*_Lumivant.jpg"}, QDir::Files).size(); };

    // The save dialog's defaults; any later box (the closing offer) is turned away and counted.
    int offers = 0;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            if (box->isVisible()) {
                ++offers;
                box->reject();
            }
    });
    watch.start();
    bool closed = false;
    QObject::connect(w, &QObject::destroyed, [&] { closed = true; });
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    const auto save = [&](const QList<SharedLmvImage>& images) {
        dialogtest::onNextModal([](QDialog* dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
        });
        QMetaObject::invokeMethod(w, "saveFiles", Qt::QueuedConnection, Q_ARG(QList<SharedLmvImage>, images),
                                  Q_ARG(bool, false));
    };
    // Once a save has ended (its progress box hidden, its offer answered) the same holds.
    save(w->fileManager()->images().mid(0, 1));
    ASSERT_TRUE(waitFor([&] {
        auto* progress = w->findChild<QProgressDialog*>();
        return offers == 1 && progress && !progress->isVisible();
    }));
    {
        xcb_client_message_event_t event = closeRequestEvent(id, atoms);
        deliverNative("xcb_generic_event_t", &event);
        EXPECT_TRUE(w->isVisible()) << "closed by a request after a save had ended";
    }
    ASSERT_EQ(written(), 1);
    ASSERT_TRUE(QFile::remove(dir.filePath("p0_Lumivant.jpg")));
    offers = 0;
    save(w->fileManager()->images());
    ASSERT_TRUE(waitFor([&] {
        auto* progress = w->findChild<QProgressDialog*>();
        return progress && progress->isVisible() && written() >= 1;
    }));
    dialogtest::screenshot(w->findChild<QProgressDialog*>(), "close-request-progress");
    // During the save only a whole close request of the window manager for this window closes it:
    // none of these does, nor an event of another kind or none at all.
    {
        struct Case {
            const char* what;
            QByteArray type;
            std::function<void(xcb_client_message_event_t&)> change;
        };
        const Case cases[] = {
            {"an event of another platform", "windows_generic_MSG", [](xcb_client_message_event_t&) {}},
            {"another kind of event", "xcb_generic_event_t",
             [](xcb_client_message_event_t& e) { e.response_type = XCB_PROPERTY_NOTIFY; }},
            {"a message of 8-bit data", "xcb_generic_event_t", [](xcb_client_message_event_t& e) { e.format = 8; }},
            {"a message of 16-bit data", "xcb_generic_event_t", [](xcb_client_message_event_t& e) { e.format = 16; }},
            {"a message for another window", "xcb_generic_event_t",
             [](xcb_client_message_event_t& e) { e.window += 1; }},
            {"another message type", "xcb_generic_event_t",
             [&](xcb_client_message_event_t& e) { e.type = atoms.deleteWindow; }},
            {"another protocol", "xcb_generic_event_t",
             [&](xcb_client_message_event_t& e) { e.data.data32[0] = atoms.protocols; }},
        };
        for (const Case& c : cases) {
            xcb_client_message_event_t event = closeRequestEvent(id, atoms);
            c.change(event);
            deliverNative(c.type, &event);
            EXPECT_TRUE(w->isVisible()) << "closed by " << c.what;
        }
        deliverNative("xcb_generic_event_t", nullptr);
        EXPECT_TRUE(w->isVisible()) << "closed by no event";
    }
    ASSERT_TRUE(sendCloseRequest(xcb_window_t(w->winId())));
    EXPECT_TRUE(waitFor([&] { return !w->isVisible(); })) << "the close request was dropped";
    // What the program does once its window is closed: stop what has not begun, wait for the rest.
    stopTheSaves();
    spin(200);
    watch.stop();
    EXPECT_LT(written(), 8) << "the saves not begun went on";
    EXPECT_EQ(offers, 0) << "an offer after the window was closed";
    for (const QString& name : QDir(dir.path()).entryList({"*_Lumivant.jpg"}, QDir::Files))
        EXPECT_FALSE(QImage(dir.filePath(name)).isNull()) << name.toStdString() << " is not whole";
    EXPECT_TRUE(QDir(dir.path()).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty()) << "a temporary file was left";
    closeTheWindow();
}

// The sockets this process holds open (an X connection is one).
int openSockets()
{
    int n = 0;
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char link[256] = {};
        const QByteArray path = "/proc/self/fd/" + fd.toLatin1();
        n += ::readlink(path.constData(), link, sizeof link - 1) > 0 && std::strncmp(link, "socket:", 7) == 0;
    }
    return n;
}

// The filter learns the server's atoms from a connection of its own when a request first comes
// during a save: that connection is closed again, and the window keeps no X connection but Qt's.
TEST_F(CloseRequest, LearningTheAtomsLeavesNoConnectionOpen)
{
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, std::numeric_limits<int>::max()));
    ASSERT_TRUE(waitFor([&] { return w->fileManager()->images().size() == 8 && !w->pageLoading(); }));
    const CloseAtoms atoms = closeAtoms();
    ASSERT_NE(atoms.protocols, xcb_atom_t(XCB_ATOM_NONE));
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            if (box->isVisible())
                box->reject();
    });
    watch.start();
    dialogtest::onNextModal([](QDialog* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    });
    QMetaObject::invokeMethod(w, "saveFiles", Qt::QueuedConnection,
                              Q_ARG(QList<SharedLmvImage>, w->fileManager()->images()), Q_ARG(bool, false));
    ASSERT_TRUE(waitFor([&] {
        auto* progress = w->findChild<QProgressDialog*>();
        return progress && progress->isVisible();
    }));
    const int before = openSockets();
    // A request of another protocol: the filter looks the atoms up, and the window stays.
    xcb_client_message_event_t event = closeRequestEvent(xcb_window_t(w->winId()), atoms);
    event.data.data32[0] = atoms.protocols;
    deliverNative("xcb_generic_event_t", &event);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(openSockets(), before) << "a connection to the X server was left open";
    stopTheSaves();
    watch.stop();
    closeTheWindow();
}

// A virtual X server of the program's own, then the application on it.
int main(int argc, char** argv)
{
    if (argc > 1 && std::strncmp(argv[1], "--gtest_list_tests", 18) == 0) {
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    pid_t server = -1;
    const QByteArray display =
        lmvtest::startVirtualScreen({QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1600x1000x24")},
                                    &server);
    int result = 2;
    if (!display.isEmpty()) {
        QTemporaryDir root;
        for (const char* name : {"config", "data", "cache"})
            QDir(root.path()).mkpath(name);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath("cache")));
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
        {
            QApplication app(argc, argv);
            QCoreApplication::setOrganizationName("Orvalis");
            QCoreApplication::setApplicationName("Lumivant Omnis");
            Environment::setLocale(QStringLiteral("en"));
            ::testing::InitGoogleTest(&argc, argv);
            result = RUN_ALL_TESTS();
            QThreadPool::globalInstance()->waitForDone();
        }
    } else {
        std::fprintf(stderr, "Xvfb did not start\n");
        return result;
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return result;
}
