// A second start of the standalone program hands its files to the running one and ends with 0;
// the running one opens them, named by absolute paths whatever folder the second ran in.
#include "../../rawlib/testsupport/DngFixture.h"  // first: it has a member named like a Qt keyword

#include "LoaderTestHelpers.h"
#include "../../rawlib/testsupport/VirtualScreen.h"
#include "lmv/DisplayReach.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <set>
#include <thread>
#include <vector>
#include <unistd.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

using namespace loadertest;
using lmvtest::VirtualScreen;

namespace {

QByteArray readLog(const QString& home)
{
    QFile f(home + "/data/Orvalis/Lumivant Shared/LumivantOmnisV3.log");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Asks every shown top-level window of process pid on the X display to close, as a window
// manager does when the user clicks its close box. Returns how many were asked.
int askWindowsToClose(const QByteArray& display, qint64 pid)
{
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return 0;
    }
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS"), deleteWindow = atom("WM_DELETE_WINDOW"),
                     wmPid = atom("_NET_WM_PID");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    int asked = 0;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* windows = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = windows[i];
            xcb_get_property_reply_t* prop =
                xcb_get_property_reply(c, xcb_get_property(c, 0, w, wmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool ours = prop && xcb_get_property_value_length(prop) == 4 &&
                              *static_cast<const uint32_t*>(xcb_get_property_value(prop)) == uint32_t(pid);
            std::free(prop);
            xcb_get_window_attributes_reply_t* attrs =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
            const bool shown = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attrs);
            if (!ours || !shown)
                continue;
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = w;
            event.type = protocols;
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            ++asked;
        }
        std::free(tree);
    }
    xcb_flush(c);
    xcb_disconnect(c);
    return asked;
}

// A stage of this test's own, so that the program's single-instance key is the test's alone.
struct Stage {
    QTemporaryDir dir{QStringLiteral(LMV_STAGE_DIR "/../handover-XXXXXX")};
    QString program, home, photos;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Stage()
    {
        QDir root(dir.path());
        for (const char* sub : {"bin", "lib", "share", "home/config", "home/data", "home/cache", "tmp", "photos"})
            root.mkpath(sub);
        program = root.filePath("bin/LumivantOmnis");
        if (::link(LMV_STANDALONE_PROGRAM, QFile::encodeName(program).constData()) != 0)
            QFile::copy(LMV_STANDALONE_PROGRAM, program);
        QFile::link(LMV_STAGE_DIR "/lib/lumivant", root.filePath("lib/lumivant"));
        QFile::link(LMV_STAGE_DIR "/share/lumivant", root.filePath("share/lumivant"));
        photos = root.filePath("photos");
        home = root.filePath("home");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("TMPDIR", root.filePath("tmp"));
        env.remove("XDG_RUNTIME_DIR");  // the channel and its lock in this sandbox's temporary folder
        if (!env.contains("QT_QPA_PLATFORM"))
            env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    // Whether the log says every one of `paths` opened, now.
    bool isOpened(const QStringList& paths) const
    {
        const QByteArray log = readLog(home);
        for (const QString& path : paths)
            if (!log.contains(QFile::encodeName(path + "' detected")))
                return false;
        return true;
    }
    // Once the log says so; false when `opener` ended first.
    bool opened(const QStringList& paths, const QProcess& opener) const
    {
        waitFor([&] { return isOpened(paths) || opener.state() == QProcess::NotRunning; });
        return isOpened(paths);
    }
};

// Two folders and a file in one command line, at the first start and in a second start's
// hand-off: every photograph directly in the folders opens, beside the file.
TEST(StandaloneStart, TwoFoldersAndAFileOpenAtStartAndInAHandOff)
{
    Stage stage;
    QDir photos(stage.photos);
    for (const char* sub : {"f1/sub", "f2", "f3", "f4"})
        ASSERT_TRUE(photos.mkpath(sub));
    const QStringList first = {photos.filePath("f1/a.jpg"), photos.filePath("f1/b.png"), photos.filePath("f2/c.png"),
                               photos.filePath("e.png")};
    const QStringList second = {photos.filePath("f3/g.jpg"), photos.filePath("f4/h.png"), photos.filePath("f4/i.png"),
                                photos.filePath("j.jpg")};
    const char* firstSources[] = {"rocket.jpg", "coffee.png", "chelsea.png", "coffee.png"};
    const char* secondSources[] = {"rocket.jpg", "chelsea.png", "coffee.png", "rocket.jpg"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(QFile::copy(photo(firstSources[i]), first[i]));
        ASSERT_TRUE(QFile::copy(photo(secondSources[i]), second[i]));
    }
    ASSERT_TRUE(QFile::copy(photo("chelsea.png"), photos.filePath("f1/sub/not-opened.png")));

    QProcess running;
    running.setProcessEnvironment(stage.env);
    running.start(stage.program, {photos.filePath("f1"), photos.filePath("e.png"), photos.filePath("f2")});
    ASSERT_TRUE(running.waitForStarted(-1));
    EXPECT_TRUE(stage.opened(first, running));

    QProcess later;
    later.setProcessEnvironment(stage.env);
    later.setWorkingDirectory(stage.photos);  // relative names, meant in this folder
    later.start(stage.program, {"f3", "f4", "j.jpg"});
    ASSERT_TRUE(later.waitForFinished(-1));
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_TRUE(stage.opened(second, running));
    EXPECT_FALSE(readLog(stage.home).contains("not-opened.png"));
    EXPECT_EQ(running.state(), QProcess::Running);
    running.terminate();
    ASSERT_TRUE(running.waitForFinished(-1));
}

TEST(StandaloneStart, SecondStartHandsItsFileToTheFirst)
{
    // A stage of this test's own: the program's single-instance key is this test's alone.
    QTemporaryDir dir(QStringLiteral(LMV_STAGE_DIR "/../handover-XXXXXX"));
    QDir root(dir.path());
    for (const char* sub : {"bin", "lib", "share", "home/config", "home/data", "home/cache", "tmp", "photos"})
        root.mkpath(sub);
    const QString program = root.filePath("bin/LumivantOmnis");
    if (::link(LMV_STANDALONE_PROGRAM, QFile::encodeName(program).constData()) != 0)
        QFile::copy(LMV_STANDALONE_PROGRAM, program);
    QFile::link(LMV_STAGE_DIR "/lib/lumivant", root.filePath("lib/lumivant"));
    QFile::link(LMV_STAGE_DIR "/share/lumivant", root.filePath("share/lumivant"));
    const QString photos = root.filePath("photos");
    QFile::copy(photo("rocket.jpg"), photos + "/rocket.jpg");
    QFile::copy(photo("coffee.png"), photos + "/coffee.png");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = root.filePath("home");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("TMPDIR", root.filePath("tmp"));
    env.remove("XDG_RUNTIME_DIR");
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(dir.path());
    first.start(program, {photos + "/rocket.jpg"});
    ASSERT_TRUE(first.waitForStarted(-1));
    waitFor([&] { return readLog(home).contains("rocket.jpg' detected") || first.state() != QProcess::Running; });
    ASSERT_EQ(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(photos);  // a relative name, meant in this folder
    second.start(program, {"coffee.png"});
    ASSERT_TRUE(second.waitForFinished(-1));
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray wanted = QFile::encodeName(photos + "/coffee.png' detected");
    waitFor([&] { return readLog(home).contains(wanted) || first.state() != QProcess::Running; });
    EXPECT_TRUE(readLog(home).contains(wanted));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(-1));
    EXPECT_EQ(first.exitCode(), 128 + 15);
}

// With no display at all, a first start has nowhere to show its window: it says so in one line and
// ends with 1 (it died of SIGABRT without a word), leaving the role free. A later start only hands
// its files over and needs none.
TEST(StandaloneStart, WithoutADisplayTheFirstStartSaysSoAndALaterOneHandsItsFilesOver)
{
    Stage stage;
    QProcessEnvironment bare = stage.env;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        bare.remove(name);
    const QString shot = stage.photos + "/rocket.jpg";
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), shot));

    QProcess alone;
    alone.setProcessEnvironment(bare);
    alone.start(stage.program, {shot});
    ASSERT_TRUE(alone.waitForFinished(-1));
    EXPECT_EQ(alone.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(alone.exitCode(), 1);
    const QList<QByteArray> lines = alone.readAllStandardError().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "LumivantOmnis: there is no display to show the window on (DISPLAY is not set)");
    EXPECT_FALSE(readLog(stage.home).contains("' detected")) << "it opened the photograph";

    // A display that no server holds is none either (the toolkit aborted the process on it), nor is
    // one that a desktop's usual platform list ends at, past a compositor that is not there.
    const QString nowhere = lmvtest::unreachableDisplay();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    for (const char* platform : {"", "wayland;xcb"}) {
        SCOPED_TRACE(platform);
        QProcessEnvironment unreachable = bare;
        unreachable.insert("DISPLAY", nowhere);
        if (*platform) {
            unreachable.insert("QT_QPA_PLATFORM", platform);
            unreachable.insert("XDG_RUNTIME_DIR", runtime.path());
            unreachable.insert("WAYLAND_DISPLAY", "wayland-lmv-none");
        }
        QProcess lost;
        lost.setProcessEnvironment(unreachable);
        lost.start(stage.program, {shot});
        ASSERT_TRUE(lost.waitForFinished(-1));
        EXPECT_EQ(lost.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(lost.exitCode(), 1);
        const QList<QByteArray> lostLines = lost.readAllStandardError().trimmed().split('\n');
        ASSERT_EQ(lostLines.size(), 1) << lostLines.join('|').toStdString();
        EXPECT_EQ(lostLines[0], "LumivantOmnis: there is no display to show the window on (the display '" +
                                    nowhere.toLatin1() + "' cannot be reached)");
    }
    // Platform lists that cannot start here without a graphics device or a compositor (the toolkit
    // aborted on each): one line with why, and status 1.
    const bool devices = ::access("/dev/fb0", F_OK) == 0 || ::access("/dev/dri", F_OK) == 0;
    const struct {
        const char* platform;
        const char* why;
    } lists[] = {
        {"eglfs;xcb", "(QT_QPA_PLATFORM is 'eglfs;xcb': eglfs finds no graphics device)"},
        {"linuxfb;xcb", "(QT_QPA_PLATFORM is 'linuxfb;xcb': linuxfb finds no frame buffer)"},
        {"wayland", "(QT_QPA_PLATFORM is 'wayland': none of its platforms can start here)"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.platform);
        if (devices && std::strcmp(list.platform, "wayland") != 0)
            continue;
        QProcessEnvironment env = bare;
        env.insert("DISPLAY", nowhere);
        env.insert("QT_QPA_PLATFORM", list.platform);
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("WAYLAND_DISPLAY", "wayland-lmv-none");
        QProcess lost;
        lost.setProcessEnvironment(env);
        lost.start(stage.program, {shot});
        ASSERT_TRUE(lost.waitForFinished(-1));
        EXPECT_EQ(lost.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(lost.exitCode(), 1);
        const QList<QByteArray> lostLines = lost.readAllStandardError().trimmed().split('\n');
        ASSERT_EQ(lostLines.size(), 1) << lostLines.join('|').toStdString();
        EXPECT_EQ(lostLines[0], QByteArray("LumivantOmnis: there is no display to show the window on ") + list.why);
    }

    QProcess running;  // on a display (here the offscreen one)
    running.setProcessEnvironment(stage.env);
    running.start(stage.program, {shot});
    ASSERT_TRUE(running.waitForStarted(-1));
    EXPECT_TRUE(stage.opened({shot}, running));
    // A later start hands its files over under any platform list, one that cannot start included.
    int handed = 0;
    for (const char* platform : {"", "eglfs;xcb", "linuxfb;xcb", "wayland"}) {
        SCOPED_TRACE(platform);
        const QString other = stage.photos + QStringLiteral("/coffee%1.png").arg(++handed);
        // The stage's runtime folder stays: the running instance's channel lies there, and no
        // compositor listens in it under that name.
        QProcessEnvironment env = bare;
        if (*platform) {
            env.insert("QT_QPA_PLATFORM", platform);
            env.insert("WAYLAND_DISPLAY", "wayland-lmv-none");
        }
        ASSERT_TRUE(QFile::copy(photo("coffee.png"), other));
        QProcess later;
        later.setProcessEnvironment(env);
        later.start(stage.program, {other});
        ASSERT_TRUE(later.waitForFinished(-1));
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
        EXPECT_TRUE(stage.opened({other}, running));
    }
    EXPECT_EQ(running.state(), QProcess::Running);
    running.terminate();
    ASSERT_TRUE(running.waitForFinished(-1));
}

// The sockets this process holds open.
int openSockets()
{
    int n = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return -1;
    while (const dirent* e = ::readdir(fds)) {
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::strncmp(target, "socket:", 7) == 0)
            ++n;
    }
    ::closedir(fds);
    return n;
}

// The display check keeps its connection to a display it reached: closing it, the last client of
// a server that resets when its last client goes, set the server resetting as the toolkit came
// to connect, and the toolkit aborted. One that cannot be reached is let go.
TEST(DisplayReach, AReachedDisplayKeepsItsConnectionAndAnUnreachableOneLetsGo)
{
    VirtualScreen screen;
    if (!screen.start())
        GTEST_SKIP() << "no Xvfb";
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM"), display = qgetenv("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "xcb");
    const auto holdsAfterCheck = [](const QString& on, std::string* why) {
        qputenv("DISPLAY", on.toLatin1());
        const int before = openSockets();
        *why = lmv::missingDisplay();
        return openSockets() - before;
    };
    std::string why;
    EXPECT_EQ(holdsAfterCheck(screen.display, &why), 1);
    EXPECT_EQ(why, "");
    EXPECT_EQ(holdsAfterCheck(lmvtest::unreachableDisplay(), &why), 0);
    EXPECT_NE(why.find("cannot be reached"), std::string::npos) << why;
    // The EGL platforms also draw on an X display they reach, without a graphics card of their own.
    qputenv("DISPLAY", screen.display.toLatin1());
    for (const char* platform : {"eglfs;xcb", "minimalegl"}) {
        qputenv("QT_QPA_PLATFORM", platform);
        EXPECT_EQ(lmv::missingDisplay(), "") << platform;
    }
    qputenv("QT_QPA_PLATFORM", platform);
    qputenv("DISPLAY", display);
}

// The platform list read as the toolkit reads it: each platform tried in turn, one that cannot
// start giving way to the next, and a frame buffer or EGL platform without its device taking the
// process and aborting it. A list that cannot start says why; X is never reachable here, a Wayland
// platform starts only where a compositor listens, an empty or unknown name never.
TEST(DisplayReach, APlatformListSaysWhyNoneOfItCanStart)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const char* saved[] = {"QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY",
                           "QT_QPA_PLATFORM_PLUGIN_PATH"};
    std::vector<QByteArray> was;
    for (const char* name : saved)
        was.push_back(qgetenv(name));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // The toolkit's Wayland plug-ins, where it is told to look (the machine may have none).
    QTemporaryDir plugins;
    ASSERT_TRUE(plugins.isValid());
    for (const char* file : {"/libqwayland-generic.so", "/libqwayland-egl.so"}) {
        QFile plugin(plugins.path() + file);
        ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    }
    qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", QFile::encodeName(plugins.path()));
    qputenv("WAYLAND_DISPLAY", "wayland-lmv-test");
    qunsetenv("WAYLAND_SOCKET");
    const QByteArray unreachable = lmvtest::unreachableDisplay().toLatin1();
    qputenv("DISPLAY", unreachable);
    // Where a frame buffer or a graphics card exists, the platforms that need one may start.
    bool devices = ::access("/dev/fb0", F_OK) == 0;
    for (int card = 0; card < 16; ++card)
        devices = devices || ::access(("/dev/dri/card" + std::to_string(card)).c_str(), F_OK) == 0;
    const std::string x = "(the display '" + unreachable.toStdString() + "' cannot be reached)";
    const struct {
        const char* platform;
        bool compositor;  // one listens where the list's Wayland platform looks
        bool needsNoDevice;
        std::string why;  // empty: the list starts
    } cases[] = {
        {"", false, false, x},
        {"xcb", false, false, x},
        {"XCB:dpi=96", false, false, x},
        {"wayland;xcb", false, false, x},
        {"wayland-egl;xcb", false, false, x},
        {"wayland;;xcb", false, false, x},
        {"wayland;xcb", true, false, ""},
        {"xcb;wayland", true, false, ""},
        {"wayland-egl", true, false, ""},
        {"wayland-xcomposite-glx;xcb", true, false, x},
        {"offscreen", false, false, ""},
        {"offscreen;xcb", false, false, ""},
        {"xcb;offscreen", false, false, ""},
        {"wayland;offscreen;xcb", false, false, ""},
        {"nosuch-platform;minimal", false, false, ""},
        {"wayland", false, false, "(QT_QPA_PLATFORM is 'wayland': none of its platforms can start here)"},
        {"nosuch-platform", false, false,
         "(QT_QPA_PLATFORM is 'nosuch-platform': none of its platforms can start here)"},
        {"eglfs;xcb", false, true, "(QT_QPA_PLATFORM is 'eglfs;xcb': eglfs finds no graphics device)"},
        {"EGLFS;offscreen", false, true, "(QT_QPA_PLATFORM is 'EGLFS;offscreen': eglfs finds no graphics device)"},
        {"linuxfb;xcb", false, true, "(QT_QPA_PLATFORM is 'linuxfb;xcb': linuxfb finds no frame buffer)"},
        {"linuxfb:fb=/dev/null;offscreen", false, false,
         "(QT_QPA_PLATFORM is 'linuxfb:fb=/dev/null;offscreen': linuxfb finds no frame buffer)"},
        {"minimalegl", false, true, "(QT_QPA_PLATFORM is 'minimalegl': minimalegl finds no graphics device)"},
    };
    int listener = -1;
    const auto listen = [&](bool on) {
        const QByteArray path = QFile::encodeName(runtime.path()) + "/wayland-lmv-test";
        if (listener >= 0)
            ::close(listener);
        ::unlink(path.constData());
        listener = -1;
        if (!on)
            return;
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 4), 0);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + (c.compositor ? " (a compositor listens)" : ""));
        if (c.needsNoDevice && devices)
            continue;
        listen(c.compositor);
        qputenv("QT_QPA_PLATFORM", c.platform);
        EXPECT_EQ(lmv::missingDisplay(), c.why);
    }
    listen(false);
    for (size_t i = 0; i < was.size(); ++i) {
        if (was[i].isNull())
            qunsetenv(saved[i]);
        else
            qputenv(saved[i], was[i]);
    }
}

// Virtual screens started at the same moment each get a display of their own that takes clients:
// picking a free number by hand, they took one number and one server failed.
TEST(VirtualScreens, StartedAtOnceEachHaveTheirOwnDisplay)
{
    if (!lmvtest::haveVirtualScreens())
        GTEST_SKIP() << "no Xvfb";
    constexpr int count = 4;
    std::promise<void> checked;
    const std::shared_future<void> done = checked.get_future().share();
    std::promise<QString> said[count];
    std::vector<std::thread> starters;
    for (int i = 0; i < count; ++i)
        starters.emplace_back([&, i] {
            VirtualScreen screen;  // its server ends with this thread
            said[i].set_value(screen.start() ? screen.display : QString());
            done.wait();
        });
    std::set<QString> displays;
    for (auto& s : said) {
        const QString display = s.get_future().get();
        EXPECT_FALSE(display.isEmpty());
        displays.insert(display);
        xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
        EXPECT_FALSE(xcb_connection_has_error(c)) << display.toStdString();
        xcb_disconnect(c);
    }
    EXPECT_EQ(displays.size(), size_t(count));
    checked.set_value();
    for (auto& t : starters)
        t.join();
}

// The program's window is dressed by its style sheet: on a display of its own (a virtual X server
// that keeps its screen in a file), the tool panel's groups show the sheet's #2B2B2B background
// (without the sheet hardly a pixel has it).
TEST(StandaloneStart, TheWindowWearsTheStyleSheet)
{
    Stage stage;
    const QString screenDir = stage.dir.filePath("screen");
    ASSERT_TRUE(QDir().mkpath(screenDir));
    VirtualScreen x;
    if (!x.start({"-screen", "0", "1280x1024x24", "-fbdir", screenDir}))
        GTEST_SKIP() << "no Xvfb";
    const QString screenFile = screenDir + "/Xvfb_screen0";
    QProcessEnvironment env = stage.env;
    env.insert("DISPLAY", x.display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    const QString shot = stage.photos + "/rocket.jpg";
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), shot));
    QProcess running;
    running.setProcessEnvironment(env);
    running.start(stage.program, {shot});
    ASSERT_TRUE(running.waitForStarted(-1));
    EXPECT_TRUE(stage.opened({shot}, running));

    // The screen file is in X window dump form: a header of big-endian words, the colour map,
    // then the rows; 32 bits a pixel, blue first.
    auto sheetPixels = [&] {
        QFile f(screenFile);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray d = f.readAll();
        if (d.size() < 100)
            return 0;
        auto word = [&](int i) {
            const uchar* p = reinterpret_cast<const uchar*>(d.constData()) + 4 * i;
            return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
        };
        const quint32 header = word(0), width = word(4), height = word(5), bits = word(11), line = word(12),
                      colours = word(19);
        if (bits != 32 || qint64(header + colours * 12 + quint64(line) * height) > d.size())
            return 0;
        const uchar* rows = reinterpret_cast<const uchar*>(d.constData()) + header + colours * 12;
        int n = 0;
        for (quint32 y = 0; y < height; ++y)
            for (quint32 x = 0; x < width; ++x) {
                const uchar* p = rows + size_t(y) * line + 4 * x;
                n += p[0] == 0x2B && p[1] == 0x2B && p[2] == 0x2B;
            }
        return n;
    };
    int seen = 0;
    waitFor([&] { return (seen = sheetPixels()) > 10000 || running.state() != QProcess::Running; });
    EXPECT_GT(seen, 10000) << running.readAllStandardError().toStdString();
    running.terminate();
    ASSERT_TRUE(running.waitForFinished(-1));
}

// Closing the window while a large camera raw is still being developed ends the program by
// itself, with 0, and the next start runs as the only instance.
TEST(StandaloneStart, ClosingTheWindowDuringALoadEndsTheProgramCleanly)
{
    VirtualScreen screen;
    if (!screen.start())
        GTEST_SKIP() << "no Xvfb";
    Stage stage;
    stage.env.insert("DISPLAY", screen.display);
    stage.env.insert("QT_QPA_PLATFORM", "xcb");
    // A camera raw, developed by the raw library, large enough to be still in work when the window closes.
    const QString large = stage.photos + "/large.dng";
    {
        DngFixture::Options o;
        o.width = 4000;
        o.height = 3000;
        o.cropX = o.cropY = 0;
        o.cropWidth = o.width;
        o.cropHeight = o.height;
        o.photo = QImage(o.width, o.height, QImage::Format_RGB888);
        for (int y = 0; y < o.height; ++y) {
            uchar* row = o.photo.scanLine(y);
            for (int x = 0; x < o.width * 3; ++x)
                row[x] = uchar(96 + ((x * 7 + y * 13) & 127));
        }
        o.model = QStringLiteral("M (Typ 240)");  // a model the built-in table knows
        o.reference = false;
        DngFixture::Result r;
        ASSERT_TRUE(DngFixture::write(large, o, r));
    }

    // The user's remembered answer to the raw question: open with default settings.
    QSettings(stage.home + "/config/Orvalis/Lumivant Omnis v3.conf", QSettings::IniFormat)
        .setValue("AlwaysOpenRawEditor", 1);

    QProcess running;
    running.setProcessEnvironment(stage.env);
    running.start(stage.program, {large});
    ASSERT_TRUE(running.waitForStarted(-1));
    waitFor([&] { return readLog(stage.home).contains("Deliver start") || running.state() != QProcess::Running; });
    ASSERT_EQ(running.state(), QProcess::Running) << "the program ended before its load began";
    EXPECT_FALSE(stage.isOpened({large})) << "the load ended before the window closed";
    ASSERT_GT(askWindowsToClose(screen.display.toLatin1(), running.processId()), 0);
    const bool ended = running.waitForFinished(-1);
    if (!ended)
        running.kill();
    ASSERT_TRUE(ended) << "the program did not end after its window closed";
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running.exitCode(), 0);

    // As the only instance the next start opens the photograph itself; handing it on, it would end.
    const int logged = readLog(stage.home).size();
    const QByteArray detected = QFile::encodeName(large + "' detected");
    QProcess next;
    next.setProcessEnvironment(stage.env);
    next.start(stage.program, {large});
    ASSERT_TRUE(next.waitForStarted(-1));
    waitFor([&] { return readLog(stage.home).mid(logged).contains(detected) || next.state() != QProcess::Running; });
    EXPECT_EQ(next.state(), QProcess::Running) << "the next start did not run as the only instance: "
                                               << next.readAllStandardError().toStdString();
    next.terminate();
    ASSERT_TRUE(next.waitForFinished(-1));
}

// The program takes no options: one given ends it with 1 and Qt's line before any window or
// role; a help asked for gets the usage too. Nothing opens.
TEST(StandaloneStart, AnOptionEndsTheStartWithOneAndAHelpGetsTheUsage)
{
    Stage stage;
    const QByteArray usage = "usage: LumivantOmnis [FILE|FOLDER ...] (the files and the photographs of the folders "
                             "open in the correction window; no options)\n";
    const struct {
        QStringList args;
        QByteArray says;
    } cases[] = {
        {{"--help"}, "Unknown option 'help'.\n" + usage},
        {{"-h"}, "Unknown option 'h'.\n" + usage},
        {{"-x"}, "Unknown option 'x'.\n"},
        {{"--frobnicate", stage.photos}, "Unknown option 'frobnicate'.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        p.setProcessEnvironment(stage.env);
        p.start(stage.program, c.args);
        ASSERT_TRUE(p.waitForFinished(-1));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_EQ(p.readAllStandardError(), c.says);
    }
    EXPECT_FALSE(readLog(stage.home).contains("' detected")) << "it opened a photograph";
    // The role was never taken: the next start is the only instance and opens its photograph.
    const QString shot = stage.photos + "/rocket.jpg";
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), shot));
    QProcess next;
    next.setProcessEnvironment(stage.env);
    next.start(stage.program, {shot});
    ASSERT_TRUE(next.waitForStarted(-1));
    EXPECT_TRUE(stage.opened({shot}, next));
    EXPECT_EQ(next.state(), QProcess::Running);
    next.terminate();
    ASSERT_TRUE(next.waitForFinished(-1));
}

// A start with no private folder for its lock and channel (its cache folder open to others)
// ends at once with -1, saying why; it opens nothing and takes no role.
TEST(StandaloneStart, AStartWithoutAPrivateFolderEndsWithMinusOneSayingWhy)
{
    Stage stage;
    const QString cache = stage.home + "/cache";
    ASSERT_EQ(::chmod(QFile::encodeName(cache).constData(), 0777), 0);
    const QString shot = stage.photos + "/rocket.jpg";
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), shot));
    QProcess p;
    p.setProcessEnvironment(stage.env);
    p.start(stage.program, {shot});
    ASSERT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 255);
    EXPECT_EQ(p.readAllStandardError(), "LumivantOmnis: the cache folder '" + QFile::encodeName(cache) +
                                            "' can be written by other users (permissions 0777), so the program cannot keep "
                                            "its private folder there\n");
    EXPECT_FALSE(readLog(stage.home).contains("' detected")) << "it opened a photograph";
    ASSERT_EQ(::chmod(QFile::encodeName(cache).constData(), 0700), 0);
    QProcess next;
    next.setProcessEnvironment(stage.env);
    next.start(stage.program, {shot});
    ASSERT_TRUE(next.waitForStarted(-1));
    EXPECT_TRUE(stage.opened({shot}, next));
    next.terminate();
    ASSERT_TRUE(next.waitForFinished(-1));
}

// Closing the window during a save ends the program only once the save under way is done: its
// ending waits for the saves while it delivers the events they report through, even when no load
// is running any more. The photograph's corrected copy is whole and no temporary is left.
TEST(StandaloneStart, ClosingTheWindowDuringASaveEndsTheProgramOnlyOnceTheSaveIsDone)
{
    Stage stage;
    const QString shot = stage.photos + "/rocket.jpg";
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), shot));
    const QString go = stage.dir.filePath("go"), held = stage.dir.filePath("held");
    stage.env.insert("LD_PRELOAD", LMV_SAVE_THEN_CLOSE);
    stage.env.insert("LMV_TEST_SAVE_GO", go);
    stage.env.insert("LMV_TEST_SAVE_HOLD_INTO", stage.photos);
    stage.env.insert("LMV_TEST_SAVE_MARKER", held);
    QProcess running;
    running.setProcessEnvironment(stage.env);
    running.start(stage.program, {shot});
    ASSERT_TRUE(running.waitForStarted(-1));
    ASSERT_TRUE(stage.opened({shot}, running));
    QFile(go).open(QIODevice::WriteOnly);
    EXPECT_TRUE(waitFor([&] { return QFile::exists(held) || running.state() != QProcess::Running; }));
    EXPECT_TRUE(QFile::exists(held)) << "the save never came to its rename";
    const bool ended = running.waitForFinished(-1);
    if (!ended)
        running.kill();
    ASSERT_TRUE(ended) << "the program did not end after its window closed";
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running.exitCode(), 0) << running.readAllStandardError().toStdString();
    const QStringList written = QDir(stage.photos).entryList({"*_Lumivant.jpg"}, QDir::Files);
    ASSERT_EQ(written.size(), 1) << "the save under way was not waited for";
    const QImage corrected(stage.photos + "/" + written.first());
    EXPECT_EQ(corrected.size(), QImage(shot).size()) << "the corrected copy is not whole";
    QStringList left = QDir(stage.photos).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll(written.first());
    EXPECT_EQ(left, QStringList{"rocket.jpg"}) << "a temporary was left: " << left.join(' ').toStdString();
}

}  // namespace

namespace {

// A file whose name is not valid UTF-8, which the window cannot carry as text (it said the file
// did not exist): the start says so in one line, ends with 1 and opens nothing.
TEST(StandaloneStart, AFileWhoseNameIsNotUtf8IsSaidSo)
{
    Stage stage;
    const QByteArray name = QFile::encodeName(stage.photos) + "/caf\xe9.jpg";
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), stage.photos + "/plain.jpg"));
    ASSERT_EQ(::rename(QFile::encodeName(stage.photos + "/plain.jpg").constData(), name.constData()), 0);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const QByteArray exe = QFile::encodeName(stage.program);
    QList<QByteArray> envBytes;
    for (const QString& e : stage.env.toStringList())
        envBytes << QFile::encodeName(e);
    std::vector<char*> envp;
    for (const QByteArray& e : envBytes)
        envp.push_back(const_cast<char*>(e.constData()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(exe.constData()), const_cast<char*>(name.constData()), nullptr};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(err[1], 2);
        ::execve(exe.constData(), argv, envp.data());
        _exit(127);
    }
    ::close(err[1]);
    QByteArray said;
    char buffer[4096];
    // Until the program ends, however long it takes (one that opened its window instead runs on
    // until the test command's limit ends this test).
    for (;;) {
        const ssize_t n = ::read(err[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        said.append(buffer, int(n));
    }
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << said.toStdString();
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(said, "LumivantOmnis: '" + QFile::encodeName(stage.photos) +
                        "/caf\\xe9.jpg': its name is not valid UTF-8, which the window cannot carry; rename it\n");
    EXPECT_FALSE(readLog(stage.home).contains("' detected")) << "it opened a photograph";
    ::unlink(name.constData());  // the temporary folder goes by decoded names
}

// What the refusal above must leave alone: a file and a folder named in UTF-8 beyond ASCII open, at
// the first start and handed to it by a later one.
TEST(StandaloneStart, NamesInUtf8BeyondAsciiOpen)
{
    Stage stage;
    QDir photos(stage.photos);
    ASSERT_TRUE(photos.mkpath(QStringLiteral("Z\u00fcrich")));
    const QString first = photos.filePath(QStringLiteral("caf\u00e9 \u5199\u771f.jpg"));
    const QString second = photos.filePath(QStringLiteral("Z\u00fcrich/Stra\u00dfe.png"));
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), first));
    ASSERT_TRUE(QFile::copy(photo("coffee.png"), second));
    QProcess running;
    running.setProcessEnvironment(stage.env);
    running.start(stage.program, {first});
    ASSERT_TRUE(running.waitForStarted(-1));
    EXPECT_TRUE(stage.opened({first}, running));
    QProcess later;
    later.setProcessEnvironment(stage.env);
    later.start(stage.program, {photos.filePath(QStringLiteral("Z\u00fcrich"))});
    ASSERT_TRUE(later.waitForFinished(-1));
    EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    EXPECT_TRUE(stage.opened({second}, running));
    running.terminate();
    ASSERT_TRUE(running.waitForFinished(-1));
}

// A later start that finds the running instance's role held but nobody listening (here the test
// holds the role of an instance that has ended) says its files were not opened, and ends with 1.
TEST(StandaloneStart, ALaterStartThatCannotReachTheRunningInstanceSaysSo)
{
    Stage stage;
    const QString shot = stage.photos + "/rocket.jpg", other = stage.photos + "/other.jpg";
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), shot));
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), other));
    QProcess first;
    first.setProcessEnvironment(stage.env);
    first.start(stage.program, {shot});
    ASSERT_TRUE(first.waitForStarted(-1));
    ASSERT_TRUE(stage.opened({shot}, first));
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(-1));
    const QString channel = stage.home + "/cache/" + QStringLiteral("lumivant-%1").arg(::geteuid());
    QStringList locks = QDir(channel).entryList({"*.lock"}, QDir::Files);
    locks.removeAll("LumivantOmnisStandalone.lock");
    ASSERT_EQ(locks.size(), 1) << locks.join(' ').toStdString();
    const int fd = ::open(QFile::encodeName(channel + "/" + locks[0]).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock role {};
    role.l_type = F_WRLCK;
    role.l_whence = SEEK_SET;
    role.l_start = 1;  // the byte whose lock is the running instance's role
    role.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &role), 0);
    QProcess later;
    later.setProcessEnvironment(stage.env);
    later.start(stage.program, {shot, other});
    ASSERT_TRUE(later.waitForFinished(-1));
    ::close(fd);
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 1);
    EXPECT_EQ(later.readAllStandardError(),
              "LumivantOmnis: the running instance could not be reached; 2 files not opened\n");
}

// A first start that ends before its window (a name that is not UTF-8, an option) has listened as
// the running instance: it gives up that role before its start-up lock. A later start that takes
// the lock meanwhile (here while the first is held just after letting go of it) is then the first
// instance itself and opens its file, rather than handing it to a process that is ending.
TEST(StandaloneStart, AFirstStartEndingEarlyGivesUpItsRoleBeforeItsLock)
{
    const struct {
        const char* name;
        QByteArray argument;
    } cases[] = {
        {"a name that is not UTF-8", "caf\xe9.jpg"},
        {"an option", "--bogus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        const QString shot = stage.photos + "/rocket.jpg";
        ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), shot));
        const QString held = stage.dir.filePath("unlock-held"), go = stage.dir.filePath("unlock-go");
        QProcessEnvironment first = stage.env;
        first.insert("LD_PRELOAD", LMV_HOLD_UNLOCK);
        first.insert("LMV_TEST_UNLOCK_HELD", held);
        first.insert("LMV_TEST_UNLOCK_GO", go);
        const QByteArray exe = QFile::encodeName(stage.program);
        QList<QByteArray> envBytes;
        for (const QString& e : first.toStringList())
            envBytes << QFile::encodeName(e);
        std::vector<char*> envp;
        for (const QByteArray& e : envBytes)
            envp.push_back(const_cast<char*>(e.constData()));
        envp.push_back(nullptr);
        QByteArray argument = c.argument;
        char* argv[] = {const_cast<char*>(exe.constData()), argument.data(), nullptr};
        const QByteArray errPath = QFile::encodeName(stage.dir.filePath("first.err"));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err >= 0)
                ::dup2(err, 2);
            ::execve(exe.constData(), argv, envp.data());
            _exit(127);
        }
        const bool wasHeld = waitFor([&] { return QFile::exists(held); });
        QProcess later;
        if (wasHeld) {
            later.setProcessEnvironment(stage.env);
            later.start(stage.program, {shot});
            EXPECT_TRUE(later.waitForStarted(-1));
            // Until it opens the photograph, or ends (having handed the photograph over).
            waitFor([&] { return later.state() != QProcess::Running || stage.isOpened({shot}); });
            EXPECT_EQ(later.state(), QProcess::Running) << "it handed its file to the ending start and ended with "
                                                        << later.exitCode();
            EXPECT_TRUE(stage.isOpened({shot}));
        }
        QFile(go).open(QIODevice::WriteOnly);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(wasHeld) << "the first start never let go of its lock";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        if (later.state() == QProcess::Running) {
            later.terminate();
            EXPECT_TRUE(later.waitForFinished(-1));
        }
    }
}

}  // namespace

// A start-up lock that cannot be made at all (here its name is longer than a path may be) ends
// the start with -1 and says which lock, opening nothing.
TEST(StandaloneStart, AStartUpLockThatCannotBeMadeEndsWithMinusOneSayingWhy)
{
    Stage stage;
    // A private runtime folder whose path leaves no room for the lock's name after it.
    QString runtime = QDir(stage.dir.path()).filePath("run");
    while (runtime.size() < 4080)
        runtime += "/" + QString(qMin(200, 4080 - runtime.size() - 1), 'r');
    ASSERT_TRUE(QDir().mkpath(runtime));
    QByteArray part;
    for (const QString& step : runtime.mid(stage.dir.path().size() + 1).split('/')) {
        part += (part.isEmpty() ? "" : "/") + QFile::encodeName(step);
        ASSERT_EQ(::chmod((QFile::encodeName(stage.dir.path()) + "/" + part).constData(), 0700), 0);
    }
    QProcessEnvironment env = stage.env;
    env.insert("XDG_RUNTIME_DIR", runtime);
    const QString shot = stage.photos + "/rocket.jpg";
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), shot));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(stage.program, {shot});
    ASSERT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 255);
    const QByteArray said = p.readAllStandardError();
    EXPECT_TRUE(said.endsWith("LumivantOmnis: the start-up lock '" + QFile::encodeName(runtime) +
                              "/LumivantOmnisStandalone.lock' cannot be made\n"))
        << said.constData();
    EXPECT_FALSE(readLog(stage.home).contains("' detected")) << "it opened a photograph";
}
