#pragma once
// Globals with a user folder and a system folder of their own, the colour manager on the staged
// support files (its linear working space checks the profiles), a few test profiles, and a
// stand-in main window whose organize window may hold a multi-image view.

#include "CWarningDialog.h"
#include "Globals.h"
#include "GlobalsServices.h"
#include "ICCManager.h"
#include "MultiImageView.h"
#include "TestProfiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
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

// The main window's signal and actions, as the status bar and the menu look them up.
class FakeMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    FakeMainWindow()
    {
        organize = new QWidget(this);
        setCentralWidget(organize);
        view = new CountingImageView(organize);
    }
    QAction* addToggle(const QString& text, const QKeySequence& key = QKeySequence())
    {
        QAction* a = new QAction(text, this);
        a->setCheckable(true);
        a->setShortcut(key);
        addAction(a);
        return a;
    }
    QWidget* organize;
    CountingImageView* view;
Q_SIGNALS:
    void handleToggleSoftProofing(bool);
};

namespace testwindow {
inline FakeMainWindow*& current()
{
    static FakeMainWindow* w = nullptr;
    return w;
}
}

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

    // A main window for the globals (null: none).
    void setMainWindow(FakeMainWindow* w)
    {
        testwindow::current() = w;
        globals->mainWindow = w ? reinterpret_cast<DorrinMainWindow*>(w) : nullptr;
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

// The stand-in main window as the globals reach it.
namespace GlobalsServices {
QWidget* mainWindowWidget(DorrinMainWindow*) { return testwindow::current(); }
QWidget* topWindowOf(DorrinMainWindow*)
{
    FakeMainWindow* w = testwindow::current();
    return w ? w->organize : nullptr;
}
}
