// A host of the staged UI library, as the filter plug-in is one: it loads the library from an
// install layout of its own, makes a platform object over a real photograph and calls the
// entries; a routine run when the entry makes its application object plays the user.
#include "UiDriver.h"

#include "LMVParamsDefaults.h"
#include "LMVPlatform.h"
#include "LMVRecords.h"
#include "LmvLibraryNames.h"
#include "UILibraryEntry.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

namespace {

const char* const kProduct = "Lumivant Omnis v3";

// The layout: lib/lumivant with the staged libraries (the UI library among them) and bin with
// the companion program's stand-in.
struct Install {
    QTemporaryDir root;
    void* library = nullptr;
    DoUIFunction doUI = nullptr;
    DoAboutFunction doAbout = nullptr;

    Install()
    {
        const QString lib = root.filePath("lib/lumivant");
        QDir().mkpath(lib);
        QDir().mkpath(root.filePath("bin"));
        const QDir staged(QStringLiteral(LMV_STAGE_DIR) + "/lib/lumivant");
        for (const QFileInfo& e : staged.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QFile::link(e.absoluteFilePath(), lib + "/" + e.fileName());
        const QByteArray path = QFile::encodeName(lib + "/" LMV_UI_LIB_NAME);
        library = dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            return;
        doUI = reinterpret_cast<DoUIFunction>(dlsym(library, "DoUI"));
        doAbout = reinterpret_cast<DoAboutFunction>(dlsym(library, "DoAbout"));
    }

    void companion(const QByteArray& script)
    {
        QFile f(root.filePath("bin/Hubwell"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n" + script);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

Install& install()
{
    static Install* i = new Install;  // the library stays loaded for the program's life
    return *i;
}

// The host's side: four layers as the plug-in passes them, and the platform with the photograph.
struct HostStack {
    LMVParams layers[4];
    LMVMask masks[4] = {};
    LMVCropSettings crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    LMVParamsStack stack{4, layers, masks, &crop, nullptr, 0};

    HostStack()
    {
        for (LMVParams& p : layers)
            initializeEmptyParams(&p);
        for (LMVMask& m : masks)
            m.centerX = m.centerY = 0.5f;
        masks[0].type = MASK_ALL;
    }
};

struct PlatformDeleter {
    void operator()(ILMVPlatform* p) const
    {
        if (p)
            p->Release();
    }
};
using Platform = std::unique_ptr<ILMVPlatform, PlatformDeleter>;

Platform photographPlatform(const char* name)
{
    const std::string bin = QFile::encodeName(install().root.filePath("lib/lumivant")).toStdString();
    Platform p(LmvPlatformCreate(kProduct, bin.c_str(), "/tmp", "", false, false));
    if (!p)
        return p;
    const std::string photo = std::string(LMV_TESTDATA_DIR) + "/photos/" + name;
    if (p->LoadImageFromPath(photo.c_str(), nullptr, 1200, nullptr, nullptr, nullptr, nullptr) != 0)
        p.reset();
    return p;
}

bool mainWindowReady(QWidget* w)
{
    auto* apply = w->findChild<QPushButton*>(QStringLiteral("applyButton"));
    return apply && apply->isEnabled();
}

class UILibraryHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(install().library) << dlerror();
        ASSERT_TRUE(install().doUI && install().doAbout);
        uidriver::install();
        uidriver::script() = uidriver::Script();
    }
    void TearDown() override { uidriver::script() = uidriver::Script(); }

    // One call of DoUI on rocket.jpg, the user doing what act does once the window is ready.
    bool runWindow(HostStack& host, bool readBack, std::function<void(QWidget*)> act, const QString& capture = {})
    {
        Platform platform = photographPlatform("rocket.jpg");
        EXPECT_TRUE(platform);
        if (!platform)
            return false;
        uidriver::Script& s = uidriver::script();
        s.window = QStringLiteral("MainWindow");
        s.ready = mainWindowReady;
        s.act = std::move(act);
        s.capture = capture;
        return install().doUI(kProduct, nullptr, nullptr, readBack, platform.get(), &host.stack, nullptr, 0);
    }

    static QString captureDir() { return qEnvironmentVariable("LMV_CAPTURE_DIR"); }
};

TEST_F(UILibraryHost, ApplyHandsTheImagesStackBackWithSwitchedOffFiltersMaskedOff)
{
    // A host's stack of four layers, and the smallest that holds both filter layers.
    for (int layers : {4, 3}) {
        SCOPED_TRACE(layers);
        HostStack host;
        host.stack.count = layers;
        host.masks[1].type = MASK_RADIAL;  // what a host may hold from an earlier run
        host.masks[2].type = MASK_TOP;
        const QString shot = captureDir().isEmpty() || layers != 4 ? QString() : captureDir() + "/plugin-window.png";
        EXPECT_TRUE(runWindow(host, false, [](QWidget* w) { uidriver::click(w, "applyButton"); }, shot));
        // The image started from the product's default preset, whose graduated filters are off.
        EXPECT_NE(host.layers[0].lvOpacity, -1);
        EXPECT_TRUE(host.layers[0].bGroupTone);
        EXPECT_EQ(host.masks[1].type, MASK_NONE);
        EXPECT_EQ(host.masks[2].type, MASK_NONE);
        EXPECT_EQ(host.masks[0].type, MASK_ALL);
    }
}

TEST_F(UILibraryHost, ApplyKeepsReplayedParametersAndTheirFilters)
{
    HostStack host;
    DefaultCorrectionStack defaults;
    host.layers[0] = defaults.params;
    host.layers[0].bHighlightPreservation = true;  // no preset of the catalogue holds these
    host.layers[0].iHighlightPreservation = 37;
    host.layers[0].lvOpacity = 100;
    host.masks[1].type = MASK_RADIAL;
    host.masks[1].radius = 0.25f;
    EXPECT_TRUE(runWindow(host, true, [](QWidget* w) { uidriver::click(w, "applyButton"); }));
    EXPECT_TRUE(host.layers[0].bHighlightPreservation);
    EXPECT_EQ(host.layers[0].iHighlightPreservation, 37);
    EXPECT_EQ(host.masks[1].type, MASK_RADIAL);
    EXPECT_FLOAT_EQ(host.masks[1].radius, 0.25f);
}

TEST_F(UILibraryHost, CancelAndTheCloseBoxReturnFalseAndLeaveTheStack)
{
    struct Case {
        const char* name;
        bool readBack;
        std::function<void(QWidget*)> act;
    } cases[] = {
        {"cancel, defaults", false, [](QWidget* w) { uidriver::click(w, "cancelButton"); }},
        {"cancel, replayed", true, [](QWidget* w) { uidriver::click(w, "cancelButton"); }},
        {"close box", true, [](QWidget* w) { w->close(); }},
        {"escape", true, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostStack host;
        host.layers[0].lvOpacity = 100;
        HostStack before = host;
        EXPECT_FALSE(runWindow(host, c.readBack, c.act));
        if (!c.readBack) {
            // The not-replayed marker stays; nothing else changed.
            EXPECT_EQ(host.layers[0].lvOpacity, -1);
            before.layers[0].lvOpacity = -1;
        }
        EXPECT_EQ(std::memcmp(host.layers, before.layers, sizeof host.layers), 0);
        EXPECT_EQ(std::memcmp(host.masks, before.masks, sizeof host.masks), 0);
    }
}

TEST_F(UILibraryHost, TheCloseBoxKeepsTheWindowsGeometryForLaterCalls)
{
    HostStack host;
    EXPECT_FALSE(runWindow(host, true, [](QWidget* w) {
        w->resize(1111, 777);
        quiet::drain();  // the window system's answer to the resize is delivered
        w->close();
    }));
    // A later call ended with Apply stores its size only under the base window's keys, which
    // are applied first: the close box's keys still win.
    QSize reopened, again;
    EXPECT_TRUE(runWindow(host, true, [&reopened](QWidget* w) {
        reopened = w->size();
        w->resize(900, 600);
        quiet::drain();
        uidriver::click(w, "applyButton");
    }));
    EXPECT_TRUE(runWindow(host, true, [&again](QWidget* w) {
        again = w->size();
        uidriver::click(w, "applyButton");
    }));
    EXPECT_EQ(reopened, QSize(1111, 777));
    EXPECT_EQ(again, QSize(1111, 777));
}

TEST_F(UILibraryHost, ANullPlatformReturnsFalseAtOnce)
{
    HostStack host;
    const HostStack before = host;
    uidriver::script().window = QStringLiteral("MainWindow");
    uidriver::script().timeoutMs = 0;
    EXPECT_FALSE(install().doUI(kProduct, nullptr, nullptr, false, nullptr, &host.stack, nullptr, 0));
    EXPECT_EQ(std::memcmp(host.layers, before.layers, sizeof host.layers), 0);
}

TEST_F(UILibraryHost, CtrlEqualsAndCtrlPlusZoomInOnceEachOtherKeysPassOn)
{
    int zooms = -1;
    HostStack host;
    EXPECT_FALSE(runWindow(host, false, [&zooms](QWidget* w) {
        auto* zoomIn = w->findChild<QAction*>(QStringLiteral("zoomInAction"));
        zooms = zoomIn ? 0 : -2;
        if (zoomIn)
            QObject::connect(zoomIn, &QAction::triggered, [&zooms]() { ++zooms; });
        QWidget* target = w->focusWidget() ? w->focusWidget() : w;
        QTest::keyClick(target, Qt::Key_Equal, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(target, Qt::Key_Minus, Qt::ControlModifier);  // zoom out: not ours
        QTest::keyClick(target, Qt::Key_Equal);  // no Ctrl: not ours
        uidriver::click(w, "cancelButton");
    }));
    EXPECT_EQ(zooms, 2);
}

TEST_F(UILibraryHost, TheAboutBoxNamesTheProductAndItsVersion)
{
    QString title, version, windowTitle;
    uidriver::Script& s = uidriver::script();
    s.window = QStringLiteral("AboutDialog");
    s.capture = captureDir().isEmpty() ? QString() : captureDir() + "/about-box.png";
    s.act = [&](QWidget* w) {
        title = w->findChild<QLabel*>(QStringLiteral("labelTitle"))->text();
        version = w->findChild<QLabel*>(QStringLiteral("labelVersion"))->text();
        windowTitle = w->windowTitle();
        w->close();
    };
    install().doAbout(kProduct, nullptr, nullptr, "9.8.7.6", nullptr, 0, 0, nullptr);
    EXPECT_EQ(title, "Lumivant Omnis v3");
    EXPECT_EQ(version, "Version 9.8.7.6");
    EXPECT_EQ(windowTitle, "About Lumivant Omnis v3");
}

TEST_F(UILibraryHost, AnotherProductIsItsOwnApplication)
{
    struct Case {
        const char* product;
        const char* application;
    } cases[] = {{"Lumivant Omnis v3", "Lumivant Omnis PS v3"}, {"Other Tool 2", "Other Tool 2"}};
    for (const Case& c : cases) {
        QString application, organisation;
        uidriver::Script& s = uidriver::script();
        s.window = QStringLiteral("AboutDialog");
        s.act = [&](QWidget* w) {
            application = QCoreApplication::applicationName();
            organisation = QCoreApplication::organizationName();
            w->close();
        };
        install().doAbout(c.product, nullptr, nullptr, "1", nullptr, 0, 0, nullptr);
        EXPECT_EQ(application, c.application);
        EXPECT_EQ(organisation, "Orvalis");
    }
}

TEST_F(UILibraryHost, ACompanionThatAnswersClosesTheAboutBoxASilentOneLeavesItOpen)
{
    struct Case {
        QByteArray script;
        bool closes;
    } cases[] = {{"echo \"$@\" > \"$0.args\"\necho shown\nsleep 1\n", true}, {"exit 0\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.constData());
        install().companion(c.script);
        QFile::remove(install().root.filePath("bin/Hubwell.args"));
        bool open = false;
        uidriver::Script& s = uidriver::script();
        s.window = QStringLiteral("AboutDialog");
        s.act = [&open](QWidget* w) {
            uidriver::click(w, "hwlButton2");
            open = w->isVisible();
            w->close();
        };
        install().doAbout(kProduct, nullptr, nullptr, "1", nullptr, 0, 0, nullptr);
        EXPECT_EQ(open, !c.closes);
        if (c.closes) {
            QFile args(install().root.filePath("bin/Hubwell.args"));
            ASSERT_TRUE(args.open(QIODevice::ReadOnly));
            EXPECT_EQ(args.readAll(), "-c show -p Lumivant Omnis v3\n");
        }
    }
}

TEST_F(UILibraryHost, ThePluginsFolderIsFoundBelowTheLibrarysOwnFolder)
{
    using Add = QString (*)();
    auto add = reinterpret_cast<Add>(dlsym(install().library, "addQtPluginsPathOrvalis"));
    ASSERT_NE(add, nullptr);
    const QString folder = install().root.filePath("lib/lumivant");
    QDir().mkpath(folder + "/plugins");
    EXPECT_EQ(add(), folder);  // where the library was loaded from, not where its file lies
    EXPECT_TRUE(QCoreApplication::libraryPaths().contains(folder + "/plugins"));
}

// Last: the application it makes lasts for the rest of the process (ctest runs each case in
// a process of its own).
TEST_F(UILibraryHost, StartQApplicationWinMakesOneLastingApplication)
{
    using Start = void (*)(const char*, const char*, const char*);
    auto start = reinterpret_cast<Start>(dlsym(install().library, "startQApplicationWin"));
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    const QString plugins = install().root.filePath("plugins"), elsewhere = install().root.filePath("elsewhere");
    QDir().mkpath(plugins);
    QDir().mkpath(elsewhere);
    start(QFile::encodeName(plugins).constData(), "/nowhere/lib", kProduct);
    QCoreApplication* first = QCoreApplication::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QCoreApplication::applicationName(), "Lumivant Omnis PS v3");
    EXPECT_TRUE(QCoreApplication::libraryPaths().contains(plugins));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    qApp->setStyleSheet(QString());
    start(QFile::encodeName(elsewhere).constData(), "/nowhere/lib", "Other Tool 2");
    EXPECT_EQ(QCoreApplication::instance(), first);  // none made the second time
    EXPECT_FALSE(QCoreApplication::libraryPaths().contains(elsewhere));
    EXPECT_EQ(QCoreApplication::applicationName(), "Other Tool 2");  // the identity is set again
    EXPECT_FALSE(qApp->styleSheet().isEmpty());  // and the style sheet applied again
}

}  // namespace

int main(int argc, char** argv)
{
    // Folders of the program's own: nothing touches the user's settings or presets.
    QTemporaryDir home;
    for (const char* name : {"config", "data", "cache"})
        QDir(home.path()).mkpath(name);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
