// The plug-in manager without bundles: nothing loaded, group and number look-ups, numbering of
// plug-ins that load and of one that fails, the folders, the version check, and the reader
// families it registers and releases.
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Globals/Globals.h"
#include "Options/OptionServices.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"
#include "Plugins/kit/PluginHub_0.h"

#include "../../Globals/tests/XdgSandbox.h"

#include <QStringList>

#include <memory>

namespace {

// Both homes point into the sandbox, so bundles installed for the real user cannot be picked up
// and the expected paths are known.
class PluginManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        globals = new Globals;
        globals->systemHome = sandboxPath("system");
        globals->userHome = sandboxPath("user");
    }
    void TearDown() override
    {
        delete globals;
        globals = nullptr;
    }
};

TEST_F(PluginManagerTest, WithoutBundlesNothingLoadsAndNoGroupIsKnown)
{
    PluginManager manager;
    // Even the built-in plug-in is absent after this call, so the list stays empty and the
    // numbering still stands at its start, 1.
    manager.init(true);
    EXPECT_TRUE(manager.libraries().isEmpty());
    EXPECT_EQ(manager.nextPluginNumber(), 1);
    EXPECT_FALSE(manager.slowTiles());
    EXPECT_NE(manager.receiver(), nullptr);
    EXPECT_EQ(manager.lib(1), nullptr);
    EXPECT_EQ(manager.lib(QStringLiteral("DorrinBuiltin")), nullptr);
    // The two look-ups report a miss differently: an unknown number gives an empty name, an
    // unknown name gives -1.
    EXPECT_EQ(manager.groupName(0), QString());
    EXPECT_EQ(manager.groupName(1), QString());
    EXPECT_EQ(manager.groupId(QString()), -1);
    EXPECT_EQ(manager.groupId(QStringLiteral("DorrinBuiltin")), -1);
    // The stages do not depend on plug-ins: init() fills the table although nothing was loaded.
    EXPECT_EQ(manager.pipeStages().size(), 18);
}

TEST_F(PluginManagerTest, NumbersAndGroupsFollowTheOrderOfLoading)
{
    PluginManager manager;
    // Walks through the manager's bookkeeping for one plug-in without touching the disk: enter()
    // hands out number and group, then admit() keeps the entry or withdraw() takes it back. The
    // bundle paths need not exist.
    auto load = [&](const QString& name, const QString& group, bool succeeds) {
        auto* library = new PluginLibrary(QStringLiteral("/bundles/") + name + QStringLiteral(".kvplugin"));
        manager.enter(library, name, QStringLiteral("id.") + name, group);
        if (succeeds) {
            manager.admit(library);
            return library;
        }
        // The entry is withdrawn before the library is deleted, so the manager is never left with
        // a pointer to a dead object.
        manager.withdraw(library, name, QStringLiteral("id.") + name);
        delete library;
        // The cast gives both returns the same type, which a lambda without a declared return type
        // requires.
        return static_cast<PluginLibrary*>(nullptr);
    };
    PluginLibrary* builtin = load(QStringLiteral("DorrinBuiltin"), QStringLiteral("DorrinBuiltin"), true);
    EXPECT_EQ(builtin->number, 1);
    EXPECT_EQ(builtin->groupId, 1);
    EXPECT_EQ(manager.groupName(1), QStringLiteral("DorrinBuiltin"));
    EXPECT_EQ(manager.groupId(QStringLiteral("DorrinBuiltin")), 1);

    // A plug-in that fails after its checks leaves no entry and its number to the next one.
    EXPECT_EQ(load(QStringLiteral("Broken"), QStringLiteral("BrokenGroup"), false), nullptr);
    EXPECT_EQ(manager.lib(2), nullptr);
    EXPECT_EQ(manager.lib(QStringLiteral("Broken")), nullptr);
    EXPECT_EQ(manager.groupId(QStringLiteral("BrokenGroup")), -1);
    EXPECT_EQ(manager.groupName(2), QString());

    // Broken had number 2 and gave it back, so Grain gets 2, and its group gets 2 as well.
    PluginLibrary* user = load(QStringLiteral("Grain"), QStringLiteral("Looks"), true);
    EXPECT_EQ(user->number, 2);
    EXPECT_EQ(user->groupId, 2);
    // Numbers go to plug-ins, while a group takes its id from its first member. Film is number 3
    // but joins Looks under id 2, so no group with id 3 exists.
    PluginLibrary* second = load(QStringLiteral("Film"), QStringLiteral("Looks"), true);
    EXPECT_EQ(second->number, 3);
    EXPECT_EQ(second->groupId, 2) << "the group keeps the id of its first plug-in";
    EXPECT_EQ(manager.groupName(3), QString());
    EXPECT_EQ(manager.lib(3), second);
    EXPECT_EQ(manager.lib(QStringLiteral("Grain")), user);
    EXPECT_EQ(manager.lib(QStringLiteral("grain")), nullptr) << "names compare case-sensitively";
    EXPECT_EQ(manager.libraries(), (QList<PluginLibrary*>{builtin, user, second}));
    EXPECT_EQ(manager.nextPluginNumber(), 4);

    // The option model reaches the groups through the globals' manager.
    PluginManager* held = globals->pluginManager;
    // The option functions take no manager as argument, so the local one is installed for these
    // calls and the former pointer put back before it goes out of scope.
    globals->pluginManager = &manager;
    EXPECT_EQ(optionPluginGroupId(QStringLiteral("Looks")), 2);
    EXPECT_EQ(optionPluginGroupName(1), QStringLiteral("DorrinBuiltin"));
    EXPECT_EQ(optionPluginGroupId(QStringLiteral("Nobody")), -1);
    globals->pluginManager = held;
}

// A plug-in that writes each registration step into a shared log.
class LoggingPlugin : public Plugin_0
{
public:
    // The log is kept by reference and must outlive the object.
    LoggingPlugin(const QString& name, int priority, QStringList& log) : m_name(name), m_priority(priority), m_log(log) {}
    int priority() override { return m_priority; }
    QString name() override { return m_name; }
    QString group() override { return m_name; }
    // The steps that are not logged simply succeed, so that none of them stops the plug-in before
    // finish().
    bool init(PluginHub_0*, int, int, const QString&) override { return true; }
    bool registerFilters() override
    {
        m_log.append(QStringLiteral("filters ") + m_name);
        return true;
    }
    bool registerOptions() override { return true; }
    bool finish() override
    {
        m_log.append(QStringLiteral("finish ") + m_name);
        return true;
    }
    PluginDependency* createDependency(const QString&) override { return nullptr; }
    void toolWidgetCreated(QWidget*) override {}
    QList<QString> toolFiles() override { return {}; }
    QList<QWidget*> toolWidgets() override { return {}; }

private:
    QString m_name;
    int m_priority;
    QStringList& m_log;
};

// Every loaded plug-in registers its filters once, the first loaded as well as the last, in
// ascending priority, the later load first among equals; a library without a plug-in object
// (a function-table one) is passed over.
TEST_F(PluginManagerTest, EveryLoadedPluginRegistersItsFiltersOnceByPriority)
{
    struct Loaded
    {
        const char* name;
        int priority;
    };
    // The priorities repeat on purpose. Expected order: Lowest (-1), then Last before Low (both 0,
    // Last loaded later), then Again before First (both 5). The entry with the empty name gets no
    // plug-in object.
    const Loaded loads[] = {{"First", 5}, {"Low", 0}, {"", 0}, {"Again", 5}, {"Lowest", -1}, {"Last", 0}};
    static QStringList log; // the manager keeps its plug-ins' objects for the process's life
    // A static keeps its lines when the test is repeated in the same process, so it is emptied
    // first.
    log.clear();
    {
        PluginManager manager;
        for (const Loaded& l : loads) {
            const QString name = QString::fromLatin1(l.name);
            auto* library = new PluginLibrary(QStringLiteral("/bundles/") + name + QStringLiteral(".kvplugin"));
            if (!name.isEmpty())
                library->plugin = new LoggingPlugin(name, l.priority, log);
            // The nameless entry is still entered and admitted, as "Table", so the manager has to
            // skip it when it goes through its libraries.
            manager.enter(library, name.isEmpty() ? QStringLiteral("Table") : name, QStringLiteral("id.") + name,
                          QStringLiteral("G"));
            manager.admit(library);
        }
        manager.initializePlugins();
    }
    // Read after the manager is gone, so a step repeated during its destruction would show up too.
    // Each plug-in finishes before the next one registers its filters.
    EXPECT_EQ(log.join(QStringLiteral(", ")),
              QStringLiteral("filters Lowest, finish Lowest, filters Last, finish Last, filters Low, finish Low, "
                             "filters Again, finish Again, filters First, finish First"));
}

TEST_F(PluginManagerTest, FoldersVersionsAndTheWhiteList)
{
    // A root passed in is used as given; without one the user's home is taken.
    EXPECT_EQ(PluginManager::getCameraInstallationPath(QStringLiteral("/x")), QStringLiteral("/x/Cameras (64-bit)"));
    EXPECT_EQ(PluginManager::getCameraInstallationPath(), sandboxPath("user") + QStringLiteral("/Cameras (64-bit)"));
    EXPECT_EQ(PluginManager::getPluginInstallationPath(), sandboxPath("user") + QStringLiteral("/Plugins (64-bit)"));
    EXPECT_TRUE(PluginManager::checkPluginVersion(7));
    // 3 and 8 are refused here although the two sets below accept them: those sets belong to other
    // checks. -7 shows that the sign counts.
    for (int other : {3, 6, 8, 0, -7})
        EXPECT_FALSE(PluginManager::checkPluginVersion(other)) << other;
    PluginManager manager;
    EXPECT_EQ(manager.acceptedPluginVersions(), QSet<int>{3});
    EXPECT_EQ(manager.acceptedSdkVersions(), QSet<int>{8});
    EXPECT_EQ(manager.whiteList().keys(), QStringList{QStringLiteral("DorrinBuiltin")});
    EXPECT_TRUE(manager.whiteList().contains(QStringLiteral("DorrinBuiltin")));
}

// The families stay after the clean-up: the readers of masters still cached point into them.
TEST_F(PluginManagerTest, TheReaderFamiliesComeWithTheManagerAndOutliveItsCleanUp)
{
    // Walks the linked list from its static head on each call, so the result is the state at that
    // moment.
    auto families = [] {
        int n = 0;
        for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next())
            ++n;
        return n;
    };
    int registered = 0;
    {
        PluginManager manager;
        // The number is taken from the first manager instead of being written down, so adding a
        // family does not break the test.
        registered = families();
        EXPECT_GT(registered, 0);
        EXPECT_TRUE(CameraReaderFactory::supportedExtension(BString("a.dng")));
        // A null version is a valid argument and leaves no hot version.
        manager.hotnessChanged(AssetPtr<VersionAsset>());
        EXPECT_TRUE(manager.hotVersion().isNull());
        // Both maps get an entry so that cleanup() has something to empty; the callback itself is
        // null, as it is not meant to be called.
        manager.buttonCallbacks.insert(qMakePair(qint64(1), BString("b")), nullptr);
        manager.settingsButtonValues.insert(qMakePair(qint64(1), BString("b")), 3);
        EXPECT_TRUE(manager.cleanup());
        EXPECT_TRUE(manager.buttonCallbacks.isEmpty());
        EXPECT_TRUE(manager.settingsButtonValues.isEmpty());
        // cleanup() empties the maps but leaves the registered families in place.
        EXPECT_EQ(families(), registered);
    }
    PluginManager again;
    EXPECT_EQ(families(), registered) << "registered once";
    // Emptied from outside, the registry is filled again by the next manager.
    CameraReaderFactory::release();
    PluginManager afterRelease;
    EXPECT_EQ(families(), registered);
    EXPECT_TRUE(CameraReaderFactory::supportedExtension(BString("a.dng")));
}

} // namespace

LMV_XDG_SANDBOX_MAIN
