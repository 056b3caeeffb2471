// The image item's camera-profiling menu: shown only in profiler mode, each profile entry sets
// its chart type before the profile is made and logs where it went, the profiling image logs
// its failure, and a dismissed menu or a missing profiler leaves the event to the default
// handling.
#include "../../../Catalogue/tests/CatalogueFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include "cameras/ArgyllCameraProfiler.h"
#include "Globals/Globals.h"
#include "UI/Viewer/ImageItem.h"

#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

namespace {

// Program and reference folders the profiler accepts: both programs present and executable.
struct ArgyllFolders
{
    ArgyllFolders()
    {
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        QDir(dir.path()).mkpath(QStringLiteral("ref"));
        for (const char* program : {"scanin", "colprof"}) {
            QFile f(bin() + QLatin1Char('/') + QLatin1String(program));
            if (f.open(QIODevice::WriteOnly)) {
                f.write("#!/bin/sh\nexit 1\n");
                f.close();
            }
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    QString bin() const { return dir.path() + QStringLiteral("/bin"); }
    QString ref() const { return dir.path() + QStringLiteral("/ref"); }
    QTemporaryDir dir;
};

// Records the chart type each profile was asked with.
class RecordingProfiler : public ArgyllCameraProfiler
{
public:
    RecordingProfiler(const ArgyllFolders& f, QString result)
        : ArgyllCameraProfiler(f.bin(), f.ref()), m_result(std::move(result))
    {
    }
    QString createProfile(const AssetPtr<VersionAsset>&) override
    {
        charts << int(chartType);
        return m_result;
    }
    QList<int> charts;

private:
    QString m_result;
};

// The log lines the item wrote: the offscreen platform's own notices about popups left out.
std::string itemLines(const LogCapture& log)
{
    QStringList out;
    for (const QString& l : log.lines())
        if (!l.startsWith(QLatin1String("This plugin does not support")))
            out << l;
    return out.join(QLatin1Char('|')).toStdString();
}

class ProfilingMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        globals->settings.setValue(QStringLiteral("ArgyllCms/binPath"), folders.bin());
        globals->settings.setValue(QStringLiteral("ArgyllCms/refPath"), folders.ref());
    }
    void TearDown() override
    {
        if (item) {
            scene.removeItem(item);
            delete item;
        }
        globals->profilerMode = false;
    }

    void makeItem(bool profilerMode)
    {
        globals->profilerMode = profilerMode;
        item = new ImageItem;
        scene.addItem(item);
    }

    // Right-clicks the item; `choice` is the entry to pick from the menu that opens, empty to
    // dismiss it. Tells whether the item took the event and whether a menu opened.
    bool rightClick(const QString& choice, bool* menuShown = nullptr)
    {
        bool shown = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll.stop();
            shown = true;
            entries.clear();
            QAction* pick = nullptr;
            for (QAction* a : menu->actions()) {
                entries << a->text();
                if (!choice.isEmpty() && a->text() == choice)
                    pick = a;
            }
            if (pick)
                menu->setActiveAction(pick);
            QKeyEvent key(QEvent::KeyPress, pick ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(menu, &key);
        });
        poll.start(5);
        QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
        event.setScreenPos(QPoint(40, 40));
        event.setReason(QGraphicsSceneContextMenuEvent::Mouse);
        event.ignore();
        scene.sendEvent(item, &event);
        if (menuShown)
            *menuShown = shown;
        return event.isAccepted();
    }

    ArgyllFolders folders;
    QGraphicsScene scene;
    ImageItem* item = nullptr;
    QStringList entries;
};

TEST_F(ProfilingMenu, OutsideProfilerModeTheItemHasNoProfilerAndShowsNoMenu)
{
    makeItem(false);
    EXPECT_EQ(item->profiler(), nullptr);
    bool shown = true;
    EXPECT_FALSE(rightClick(QString(), &shown));
    EXPECT_FALSE(shown);
}

TEST_F(ProfilingMenu, ProfilerModeMakesTheProfilerFromTheArgyllFolders)
{
    makeItem(true);
    EXPECT_NE(item->profiler(), nullptr);
    bool shown = false;
    EXPECT_FALSE(rightClick(QString(), &shown)) << "a dismissed menu goes to the default handling";
    EXPECT_TRUE(shown);
    EXPECT_EQ(entries, QStringList({"Profile ColorChecker", "Profile ColorChecker SG", "Profile MiniColorChecker",
                                    "Profile Rotated ColorChecker SG", "Profile Rotated MiniColorChecker",
                                    "Save Profile Image"}));
}

TEST_F(ProfilingMenu, EachProfileEntrySetsItsChartAndLogsThePath)
{
    struct Case {
        const char* entry;
        int chart;
        const char* logged;
    } cases[] = {
        {"Profile ColorChecker", 0, "Color-checker Profile saved to: "},
        {"Profile ColorChecker SG", 1, "Color-checkerSG Profile saved to: "},
        {"Profile MiniColorChecker", 2, "Mini Color-Checker Profile saved to: "},
        {"Profile Rotated ColorChecker SG", 3, "Rotated Color-checkerSG Profile saved to: "},
        {"Profile Rotated MiniColorChecker", 4, "Rotated Mini Color-Checker Profile saved to: "},
    };
    makeItem(true);
    for (const Case& c : cases) {
        auto* profiler = new RecordingProfiler(folders, QStringLiteral("/profiles/cam.icc"));
        // The constructor's chart is 1: start elsewhere so that every entry must set its own.
        profiler->chartType = c.chart == 1 ? ArgyllCameraProfiler::ColorChecker : ArgyllCameraProfiler::ColorCheckerSG;
        item->setProfiler(profiler);
        LogCapture log;
        EXPECT_TRUE(rightClick(QString::fromLatin1(c.entry))) << c.entry;
        EXPECT_EQ(profiler->charts, QList<int>({c.chart})) << c.entry;
        EXPECT_EQ(itemLines(log), std::string(c.logged) + "/profiles/cam.icc")
            << c.entry;
    }
}

TEST_F(ProfilingMenu, AProfileNotWrittenIsNotLogged)
{
    makeItem(true);
    auto* profiler = new RecordingProfiler(folders, QString());
    item->setProfiler(profiler);
    LogCapture log;
    EXPECT_TRUE(rightClick(QStringLiteral("Profile Rotated MiniColorChecker")));
    EXPECT_EQ(profiler->charts, QList<int>({4}));
    EXPECT_EQ(itemLines(log), "");
}

TEST_F(ProfilingMenu, AProfilingImageThatCannotBeMadeIsLoggedAsAnError)
{
    makeItem(true);
    LogCapture log;
    // The item shows no version: there is no image to save.
    EXPECT_TRUE(rightClick(QStringLiteral("Save Profile Image")));
    EXPECT_EQ(itemLines(log), "Error saving profile image.");
}

TEST_F(ProfilingMenu, WithoutAProfilerEveryChoiceGoesToTheDefaultHandling)
{
    makeItem(true);
    item->setProfiler(nullptr);
    for (const char* entry : {"Profile ColorChecker", "Save Profile Image"}) {
        LogCapture log;
        bool shown = false;
        EXPECT_FALSE(rightClick(QString::fromLatin1(entry), &shown)) << entry;
        EXPECT_TRUE(shown);
    EXPECT_EQ(itemLines(log), "");
    }
}

}

LMV_XDG_SANDBOX_MAIN
