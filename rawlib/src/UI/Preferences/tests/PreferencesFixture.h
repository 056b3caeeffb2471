#pragma once
// Globals with a user folder and a system folder of their own, the colour manager on the staged
// support files (its linear working space checks the profiles), a few test profiles, and the
// library's main window whose organize window holds a multi-image view.

#include "UI/Dialogs/CWarningDialog.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "ICCManager/ICCManager.h"
#include "UI/Viewer/MultiImageView.h"
#include "TestProfiles.h"
#include "UI/Organize/UberWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Counts the refreshes the pages and the menu ask of the image view.
class CountingImageView : public MultiImageView
{
    Q_OBJECT
public:
    explicit CountingImageView(QWidget* parent) : MultiImageView(parent, nullptr) {}
    int refreshes = 0;
public Q_SLOTS:
    void guiSettingsChanged() { ++refreshes; }
};

class TestMainWindow;
namespace testwindow {
// The window the fixture last handed to the globals.
inline TestMainWindow*& current()
{
    static TestMainWindow* w = nullptr;
    return w;
}
}

// The library's main window, built by its own constructor once the globals exist, with an
// organize window whose image view counts the refreshes asked of it.
class TestMainWindow
{
public:
    TestMainWindow() = default;
    TestMainWindow(const TestMainWindow&) = delete;
    TestMainWindow& operator=(const TestMainWindow&) = delete;
    ~TestMainWindow()
    {
        close();
        if (testwindow::current() == this)
            testwindow::current() = nullptr;
    }

    void open()
    {
        if (main)
            return;
        // The window loads its icons from the staged support files, wherever the test's system
        // folder is.
        const BString system = globals->systemHome;
        globals->systemHome = BString(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        main = new DorrinMainWindow;
        globals->systemHome = system;
        organize = new UberWindow(UberWindow::Bare);
        view = new CountingImageView(organize);
        organize->m_viewer = view;
        main->m_topWindow = organize;
    }
    // The main window goes first: it leaves the globals and may still reach its organize window.
    void close()
    {
        delete main.data();
        main = nullptr;
        delete organize;
        organize = nullptr;
        view = nullptr;
    }

    QPointer<DorrinMainWindow> main;
    UberWindow* organize = nullptr;
    CountingImageView* view = nullptr;
};

struct PreferencesFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("user"));
        QDir(dir.path()).mkpath(QStringLiteral("system/Profiles"));
        QDir(dir.path()).mkpath(QStringLiteral("elsewhere"));
        owned.reset(new Globals);
        globals = owned.get();
        globals->userHome = dir.path() + QStringLiteral("/user");
        globals->systemHome = dir.path() + QStringLiteral("/system");
        ICCManager::setSystemHomeFolder(BString(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles")));
        ASSERT_TRUE(testprofiles::writeRgb(systemProfile("srgb.icm")));
        ASSERT_TRUE(testprofiles::writeRgb(systemProfile("proof-a.icc"), 1.8));
        ASSERT_TRUE(testprofiles::writeRgb(otherProfile("proof-b.icc"), 2.4));
        ASSERT_TRUE(testprofiles::writeRgb(otherProfile("proof-a.icc"), 2.0));
        ASSERT_TRUE(testprofiles::writeCmyk(otherProfile("press.icc")));
        ASSERT_TRUE(testprofiles::writeGrey(otherProfile("grey.icc")));
        ASSERT_TRUE(testprofiles::writeBroken(otherProfile("broken.icc")));
    }
    void TearDown() override
    {
        setMainWindow(nullptr);
        globals = nullptr;
        owned.reset();
    }

    QString systemProfile(const char* name) const { return dir.path() + "/system/Profiles/" + name; }
    QString otherProfile(const char* name) const { return dir.path() + "/elsewhere/" + name; }
    QString listFile() const { return dir.path() + "/user/softProofProfiles.xml"; }

    // The main window of the globals (null: none). A window set before is closed; one that
    // lives in a test's scope is closed by the test's end, before this fixture's teardown.
    void setMainWindow(TestMainWindow* w)
    {
        if (testwindow::current() && testwindow::current() != w)
            testwindow::current()->close();
        testwindow::current() = w;
        if (w)
            w->open();
        globals->mainWindow = w ? w->main.data() : nullptr;
    }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QTemporaryDir dir;
    std::unique_ptr<Globals> owned;
};

// Answers the next modal dialog of type D while the returned poll lives.
template <class D>
std::unique_ptr<QTimer> answerModal(const std::function<void(D*)>& act)
{
    std::unique_ptr<QTimer> poll(new QTimer);
    QTimer* timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        act(dialog);
    });
    timer->start(5);
    return poll;
}

// Reads and accepts every information dialog of the pages while it lives: the last headline and
// message, and how many were shown.
struct Informed {
    QString title, message;
    int count = 0;
    QTimer poll;
    Informed()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<CWarningDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            title = dialog->lblText->text();
            message = dialog->lblInfoText->text();
            ++count;
            dialog->accept();
        });
        poll.start(5);
    }
};
