// Installing plug-in and camera-module packages, zipped at test time, with the dialogs answered
// by the installer's test hook: the decision tree, refusals, the stored choice, and that a
// failure during the swap or an entry leading out of the archive leaves the installation folder
// as it was.
#include "Catalogue/CFileOpener.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Plugins/CameraFileData.h"
#include "Globals/Globals.h"
#include "Plugins/PluginFileData.h"
#include "Plugins/PluginManager.h"

#include "../../Globals/tests/XdgSandbox.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>

#include <gtest/gtest.h>

namespace {

// Makes the QApplication once for the whole program, or leaves an existing one alone. Everything
// is static because QApplication keeps references to argc and argv, which must live as long as it
// does.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "plugin_packages_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

using Entries = QList<QPair<QString, QByteArray>>;

// Packs the entries in list order under exactly the names given, so a caller can also build odd
// archives: a loose file at the top, two top folders or a name starting with "../". False when the
// archive or an entry can't be opened, or when closing ends in an error.
bool zip(const QString& path, const Entries& entries)
{
    QuaZip archive(path);
    if (!archive.open(QuaZip::mdCreate))
        return false;
    for (const auto& e : entries) {
        QuaZipFile file(&archive);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(e.first)))
            return false;
        file.write(e.second);
        file.close();
    }
    // Closing writes the archive's central directory, so the error code is read only afterwards.
    archive.close();
    return archive.getZipError() == 0;
}

// Serialises the manifest through a temporary file, which is gone again when the function returns.
// The bytes reflect the object at the time of the call, so every setter has to run first.
QByteArray manifestBytes(PluginFileData& m)
{
    QTemporaryDir dir;
    m.save(dir.path() + QStringLiteral("/Info.kvpxml"));
    QFile f(dir.path() + QStringLiteral("/Info.kvpxml"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QByteArray manifestBytes(CameraFileData& m)
{
    QTemporaryDir dir;
    m.save(dir.path() + QStringLiteral("/Info.kvpxml"));
    QFile f(dir.path() + QStringLiteral("/Info.kvpxml"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A plug-in package of one bundle "Foo.kvplugin" at the given version.
Entries pluginPackage(int major, int minor, int bugfix, int sdk = 8, bool withLib = true, const QByteArray& lib = "v")
{
    PluginFileData m;
    m.setName(QStringLiteral("Foo"));
    m.setIdentifier(QStringLiteral("org.foo"));
    m.setWebsite(QStringLiteral("https://foo.example"));
    m.setMajorVersion(major);
    m.setMinorVersion(minor);
    m.setBugfixVersion(bugfix);
    m.setSdkVersion(sdk);
    // Without a library, both the manifest entry and the file are left out. The manifest then
    // names nothing for Linux, which is how the "platform" case gets its refusal.
    if (withLib)
        m.setLinuxLibFile(QStringLiteral("lib/foo.so"));
    Entries e{{QStringLiteral("Foo.kvplugin/Info.kvpxml"), manifestBytes(m)}};
    if (withLib)
        e.append({QStringLiteral("Foo.kvplugin/lib/foo.so"), lib});
    return e;
}

// Names and contents of every file below a folder.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Folders and hidden entries count too, so an empty or hidden leftover of a failed install
    // makes two snapshots differ.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // A folder can't be opened as a file and gets the marker "<dir>". Keys are relative to the
        // folder and the map sorts them, so the order of iteration has no influence on a
        // comparison.
        files.insert(QDir(folder).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<dir>"));
    }
    return files;
}

// The texts of one dialog, copied while the hook has the dialog at hand, so that a test can check
// them after the installer has returned.
struct Shown
{
    QString id;
    QString heading;
    QString body;
};

// Runs the real installer with nobody at the screen. The installer calls the static hook with each
// dialog; the hook records it in `shown` and answers from `answers`. The manager is a member, so
// it is constructed before SetUp and destroyed after TearDown.
class Packages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook reads labels of a real dialog, and widgets need an application object first.
        ensureApplication();
        globals = new Globals;
        globals->systemHome = sandboxPath("system");
        globals->userHome = sandboxPath("user");
        // The installation folders are shared by all tests of the program. A plug-in left by an
        // earlier test would turn the expected "install" question into "upgrade" or "replace".
        QDir(PluginManager::getPluginInstallationPath()).removeRecursively();
        QDir(PluginManager::getCameraInstallationPath()).removeRecursively();
        // Forgets the questions hidden by an earlier test. A stored "don't ask again" would keep a
        // dialog out of `shown` and break the lists of ids expected here.
        CWarningDialog::store().remove(QStringLiteral("WarningDialog"));
        globals->settings.remove(QStringLiteral("camera/install/justInstalled"));
        // The hook is static but captures this fixture, so it must be cleared before the fixture
        // goes; TearDown does that.
        PluginManager::s_installDialogHook = [this](CWarningDialog& d) {
            shown.append({d.objectName(), d.lblText->text(), d.lblInfoText->text()});
            // The box is ticked before the answer is given, as a user would do it.
            if (tick)
                d.chkDontAsk->setChecked(true);
            // Each dialog shown takes one answer from the front, the success message included.
            // With an empty list the answer is yes, so a test lists only the answers up to its
            // last refusal.
            return answers.isEmpty() ? true : answers.takeFirst();
        };
    }
    void TearDown() override
    {
        PluginManager::s_installDialogHook = nullptr;
        // Cleared here too, so that a step hook left set by one test can't make the installs of
        // the next one fail.
        PluginManager::s_installStepHook = nullptr;
        delete globals;
        globals = nullptr;
    }
    // The file name matters to the tests: the error heading repeats it, and the file opener goes
    // by its extension. The archive lies in the fixture's temporary folder, apart from the
    // installation folders.
    QString package(const QString& name, const Entries& entries)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(zip(path, entries));
        return path;
    }
    // Ids of the dialogs in the order shown since `shown` was last cleared. Tests clear it before
    // an install to look at that install alone.
    QStringList ids() const
    {
        QStringList list;
        for (const Shown& s : shown)
            list.append(s.id);
        return list;
    }
    // Path of the Foo bundle, or of a file in it; nothing is checked for existence.
    QString installed(const QString& file = QString()) const
    {
        return PluginManager::getPluginInstallationPath() + QStringLiteral("/Foo.kvplugin") +
               (file.isEmpty() ? QString() : QLatin1Char('/') + file);
    }
    // Reads the manifest from disk on each call, so it tells what was really installed. -1 means
    // that no bundle could be loaded, which keeps a missing plug-in apart from minor version 0.
    int installedMinor() const
    {
        PluginFileData m;
        return m.loadBundle(installed()) ? m.minorVersion() : -1;
    }

    QTemporaryDir dir;
    PluginManager manager;
    QList<Shown> shown;
    // Answers for the coming dialogs, first one first; an empty list means yes.
    QList<bool> answers;
    // While set, every dialog shown gets its "don't ask again" box ticked.
    bool tick = false;
};

// The installs build on each other: 1.1.9, 1.2.0, 1.2.0, 1.2.1, 1.3.0 and 1.2.0 again. Each
// question depends on the version the previous step left behind, so the steps can't be reordered
// or dropped singly.
TEST_F(Packages, FreshInstallUpgradeAndReplace)
{
    manager.installPlugin(package(QStringLiteral("a.kvzplug"), pluginPackage(1, 1, 9)));
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("plugin.install.install"), QStringLiteral("plugin.install.success")}));
    EXPECT_EQ(shown.at(0).heading, QStringLiteral("Install plugin: Foo?"));
    EXPECT_EQ(shown.at(1).body, QStringLiteral("Plugin \"Foo\" was successfully installed.\n\nRestart the application to "
                                               "apply the plugin changes. Restart now?"));
    EXPECT_EQ(installedMinor(), 1);
    QFile keep(installed(QStringLiteral("resources/user.txt")));
    // Opening a file for writing doesn't create its folder, so the folder is made first. The file
    // stands for something in the bundle that no package lists.
    QDir().mkpath(installed(QStringLiteral("resources")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("mine");
    keep.close();

    shown.clear();
    manager.installPlugin(package(QStringLiteral("b.kvzplug"), pluginPackage(1, 2, 0, 8, true, "v2")));
    // From 1.1.9 to 1.2.0 the third number falls from 9 to 0, yet this is an upgrade: the higher
    // second number decides before the third is looked at.
    ASSERT_EQ(ids(), (QStringList{QStringLiteral("plugin.install.upgrade"), QStringLiteral("plugin.install.success")}));
    EXPECT_EQ(shown.at(0).heading, QStringLiteral("Upgrade existing plugin: Foo?"));
    EXPECT_EQ(shown.at(0).body, QStringLiteral("Would you like to upgrade the Foo plugin (1.1.9) to version 1.2.0?\n\n"
                                               "Website:\thttps://foo.example\nVersion:\t1.2.0\n"));
    EXPECT_EQ(installedMinor(), 2);
    EXPECT_EQ(snapshot(installed()).value(QStringLiteral("lib/foo.so")), QByteArray("v2"));
    EXPECT_EQ(snapshot(installed()).value(QStringLiteral("resources/user.txt")), QByteArray("mine")); // unlisted stays

    // 1.2.0 over 1.2.0, then over 1.3.0: a replacement both times.
    shown.clear();
    manager.installPlugin(package(QStringLiteral("c.kvzplug"), pluginPackage(1, 2, 0)));
    EXPECT_EQ(ids().value(0), QStringLiteral("plugin.install.replace"));
    EXPECT_EQ(shown.at(0).heading, QStringLiteral("Replace existing plugin: Foo?"));
    // A higher third number alone is an upgrade.
    shown.clear();
    manager.installPlugin(package(QStringLiteral("f.kvzplug"), pluginPackage(1, 2, 1)));
    EXPECT_EQ(ids().value(0), QStringLiteral("plugin.install.upgrade"));
    // Puts 1.3.0 in place for the next step; its own dialogs are cleared away unchecked.
    manager.installPlugin(package(QStringLiteral("d.kvzplug"), pluginPackage(1, 3, 0)));
    shown.clear();
    manager.installPlugin(package(QStringLiteral("e.kvzplug"), pluginPackage(1, 2, 0)));
    EXPECT_EQ(ids().value(0), QStringLiteral("plugin.install.replace"));
    EXPECT_TRUE(shown.at(0).body.startsWith(QStringLiteral("The same or newer version (1.3.0) of this plugin is already "
                                                           "installed. Do you want to replace the current version with "
                                                           "this one (1.2.0)?\n\n")));
    // Back from 3 to 2: an accepted replacement really puts the older version in.
    EXPECT_EQ(installedMinor(), 2);
}

TEST_F(Packages, DecliningChangesNothing)
{
    manager.installPlugin(package(QStringLiteral("a.kvzplug"), pluginPackage(1, 0, 0)));
    const auto before = snapshot(PluginManager::getPluginInstallationPath());
    shown.clear();
    // The one answer goes to the first dialog, the upgrade question. No success message may follow
    // it.
    answers = {false};
    manager.installPlugin(package(QStringLiteral("b.kvzplug"), pluginPackage(2, 0, 0)));
    EXPECT_EQ(ids(), QStringList{QStringLiteral("plugin.install.upgrade")});
    EXPECT_EQ(snapshot(PluginManager::getPluginInstallationPath()), before);
}

TEST_F(Packages, RefusedPackagesReportTheirReason)
{
    struct Case
    {
        const char* name;
        Entries entries;
        QString message;
    };
    // The extra entry brings a second top-level folder, Bar.kvplugin, beside the otherwise valid
    // Foo.kvplugin.
    Entries two = pluginPackage(1, 0, 0);
    two.append({QStringLiteral("Bar.kvplugin/readme.txt"), "x"});
    const QList<Case> cases = {
        {"two", two, QStringLiteral("Error: there are 2 folders inside the plugin archive. Only single-folder archives are supported.")},
        {"files", {{QStringLiteral("loose.txt"), "x"}}, QStringLiteral("Error: empty plugin archive.")},
        {"sdk", pluginPackage(1, 0, 0, 7), QStringLiteral("Plugin was packaged with an unsupported SDK: 7. The plugin should be "
                                                          "built and packaged with the current SDK.")},
        {"platform", pluginPackage(1, 0, 0, 8, false), QStringLiteral("The selected plugin is not supported on this platform.")},
        {"noManifest", {{QStringLiteral("Foo.kvplugin/lib/foo.so"), "x"}},
         QStringLiteral("Error reading plugin manifest file from archive.")},
    };
    for (const Case& c : cases) {
        shown.clear();
        manager.installPlugin(package(QString::fromLatin1(c.name) + QStringLiteral(".kvzplug"), c.entries));
        // The error is the only dialog: these packages are turned down before any question is
        // asked.
        ASSERT_EQ(ids(), QStringList{QStringLiteral("plugin.install.error")}) << c.name;
        EXPECT_TRUE(shown.at(0).body.contains(c.message)) << c.name << " " << shown.at(0).body.toStdString();
        EXPECT_EQ(shown.at(0).heading, QStringLiteral("There was an error installing %1. Please try again.")
                                           .arg(QString::fromLatin1(c.name) + QStringLiteral(".kvzplug")));
    }
    // `shown` still holds the last case, the package without a manifest, because it is cleared
    // only at the start of a round.
    EXPECT_TRUE(shown.at(0).body.endsWith(QStringLiteral("Please contact the plugin author."))); // no web site known
    EXPECT_FALSE(QFileInfo::exists(installed()));
}

TEST_F(Packages, AFailedSwapAndAnEntryLeadingOutLeaveTheInstallationAsItWas)
{
    manager.installPlugin(package(QStringLiteral("a.kvzplug"), pluginPackage(1, 0, 0)));
    const QString root = PluginManager::getPluginInstallationPath();
    const auto before = snapshot(root);
    for (const char* step : {"aside", "moveIn"}) {
        shown.clear();
        // Answers false for the step under test and true for any other, so the second round lets
        // "aside" pass and fails at "moveIn". In both rounds the old files must be back in place.
        PluginManager::s_installStepHook = [step](const QString& s) { return s != QLatin1String(step); };
        manager.installPlugin(package(QStringLiteral("b.kvzplug"), pluginPackage(1, 5, 0, 8, true, "new")));
        // The last id is checked, since the upgrade question comes before the failure.
        EXPECT_EQ(ids().last(), QStringLiteral("plugin.install.error")) << step;
        EXPECT_EQ(snapshot(root), before) << step;
    }
    // Removed before the next package, so that its refusal can come only from the entry leading
    // out.
    PluginManager::s_installStepHook = nullptr;

    Entries escaping = pluginPackage(1, 6, 0);
    escaping.append({QStringLiteral("../x"), "outside"});
    shown.clear();
    manager.installPlugin(package(QStringLiteral("c.kvzplug"), escaping));
    EXPECT_EQ(ids(), QStringList{QStringLiteral("plugin.install.error")});
    EXPECT_EQ(snapshot(root), before);
    // The snapshot covers only what lies below the root, so a file written beside it has to be
    // looked for separately.
    EXPECT_FALSE(QFileInfo::exists(QDir(root).absoluteFilePath(QStringLiteral("../x"))));
}

TEST_F(Packages, ADamagedPluginIsReplacedWhole)
{
    // A bundle folder with a library but no manifest is what counts as damaged here.
    QDir().mkpath(installed(QStringLiteral("lib")));
    QFile stale(installed(QStringLiteral("lib/stale.so")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    manager.installPlugin(package(QStringLiteral("a.kvzplug"), pluginPackage(1, 0, 0)));
    ASSERT_EQ(ids().value(0), QStringLiteral("plugin.install.replaceDamaged"));
    EXPECT_TRUE(shown.at(0).body.contains(QStringLiteral("All existing files will be deleted in ") + installed()));
    // Unlike an upgrade, which keeps files the package doesn't list, replacing a damaged plug-in
    // clears the folder first.
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("lib/stale.so"))));
    EXPECT_EQ(installedMinor(), 0);
}

TEST_F(Packages, AHiddenQuestionCountsAsAccepted)
{
    manager.installPlugin(package(QStringLiteral("a.kvzplug"), pluginPackage(1, 0, 0)));
    // Both dialogs of the next install get the tick, the upgrade question and the success message.
    tick = true;
    shown.clear();
    manager.installPlugin(package(QStringLiteral("b.kvzplug"), pluginPackage(1, 1, 0)));
    tick = false;
    shown.clear();
    manager.installPlugin(package(QStringLiteral("c.kvzplug"), pluginPackage(1, 2, 0)));
    // The upgrade question is skipped and taken as yes, while the success message still appears
    // although it was ticked as well.
    EXPECT_EQ(ids(), QStringList{QStringLiteral("plugin.install.success")});
    EXPECT_EQ(installedMinor(), 2);
}

TEST_F(Packages, SeveralPackagesGoOnAfterAFailure)
{
    PluginFileData bar;
    bar.setName(QStringLiteral("Bar"));
    bar.setIdentifier(QStringLiteral("org.bar"));
    bar.setLinuxLibFile(QStringLiteral("lib/bar.so"));
    const QString first = package(QStringLiteral("1.kvzplug"), pluginPackage(1, 0, 0));
    // A lone file without a folder is refused as an empty archive. It stands in the middle, so the
    // third package shows that the run went on.
    const QString second = package(QStringLiteral("2.kvzplug"), {{QStringLiteral("x.txt"), "x"}});
    const QString third = package(QStringLiteral("3.kvzplug"), {{QStringLiteral("Bar.kvplugin/Info.kvpxml"), manifestBytes(bar)},
                                                                 {QStringLiteral("Bar.kvplugin/lib/bar.so"), "b"}});
    manager.installPlugins({first, second, third});
    EXPECT_EQ(ids().count(QStringLiteral("plugin.install.error")), 1);
    EXPECT_TRUE(QFileInfo::exists(installed()));
    EXPECT_TRUE(QFileInfo::exists(PluginManager::getPluginInstallationPath() + QStringLiteral("/Bar.kvplugin/Info.kvpxml")));
}

TEST_F(Packages, ACameraModuleInstallsAndMarksTheInstallation)
{
    CameraFileData m;
    m.setModelNameProperty(QStringLiteral("KitCam"));
    m.setMakerProperty(QStringLiteral("Kitmaker"));
    m.setBlackProperty(QStringLiteral("100,512"));
    m.setWhiteProperty(QStringLiteral("100,16000"));
    m.setThresholdProperty(QStringLiteral("100,0"));
    m.setExposureBiasValuesProperty(QStringLiteral("100,0"));
    m.setCameraProfilesProperty(QStringLiteral("100,Kit.icc"));
    // The module has no binary, so its package needs nothing but the manifest.
    m.setHasBinaryProperty(false);
    manager.installCamera(package(QStringLiteral("k.kvzcam"), {{QStringLiteral("Kit.kvcamera/Info.kvpxml"), manifestBytes(m)}}));
    ASSERT_EQ(ids(), (QStringList{QStringLiteral("camera.install.install"), QStringLiteral("camera.install.success")}));
    EXPECT_EQ(shown.at(0).heading, QStringLiteral("Install camera: Kitmaker KitCam?"));
    EXPECT_TRUE(globals->settings.value(QStringLiteral("camera/install/justInstalled")).toBool());
    EXPECT_TRUE(QFileInfo::exists(PluginManager::getCameraInstallationPath() + QStringLiteral("/Kit.kvcamera/Info.kvpxml")));

    // A newer version replaces the whole folder: files the package lacks are gone.
    QFile extra(PluginManager::getCameraInstallationPath() + QStringLiteral("/Kit.kvcamera/extra.txt"));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();
    m.info.minorVersion = 1;
    shown.clear();
    manager.installCamera(package(QStringLiteral("k2.kvzcam"), {{QStringLiteral("Kit.kvcamera/Info.kvpxml"), manifestBytes(m)}}));
    EXPECT_EQ(ids().value(0), QStringLiteral("camera.install.upgrade"));
    // The check asks the disk again. A camera module differs from a plug-in here, whose upgrade
    // leaves unlisted files alone.
    EXPECT_FALSE(extra.exists());

    // Only the model name is emptied in the manifest that was accepted before, so the refusal
    // comes from that one property.
    m.setModelNameProperty(QString());
    shown.clear();
    manager.installCamera(package(QStringLiteral("bad.kvzcam"), {{QStringLiteral("Bad.kvcamera/Info.kvpxml"), manifestBytes(m)}}));
    ASSERT_EQ(ids(), QStringList{QStringLiteral("camera.install.error")});
    EXPECT_TRUE(shown.at(0).body.contains(QStringLiteral("The selected camera is invalid.\nError details are in the application log.")));
}

// Opened files whose extension names a package ("kvzplug", "kvzcam", any letter case) are installed
// through the globals' plug-in manager, the way the library opens files from the desktop.
TEST_F(Packages, TheFileOpenerInstallsOpenedPackages)
{
    CameraFileData m;
    m.setModelNameProperty(QStringLiteral("KitCam"));
    m.setMakerProperty(QStringLiteral("Kitmaker"));
    m.setBlackProperty(QStringLiteral("100,512"));
    m.setWhiteProperty(QStringLiteral("100,16000"));
    m.setThresholdProperty(QStringLiteral("100,0"));
    m.setExposureBiasValuesProperty(QStringLiteral("100,0"));
    m.setCameraProfilesProperty(QStringLiteral("100,Kit.icc"));
    m.setHasBinaryProperty(false);
    // The upper-case extension checks that letter case is ignored.
    const QString plugin = package(QStringLiteral("p.KVZPLUG"), pluginPackage(1, 0, 0));
    const QString camera = package(QStringLiteral("c.kvzcam"), {{QStringLiteral("Kit.kvcamera/Info.kvpxml"), manifestBytes(m)}});
    // The opener goes through the globals, so the fixture's manager is lent to them for the length
    // of the test.
    globals->pluginManager = &manager;
    // The opener deletes itself when done; the QPointer turns null at that moment and so shows it
    // without touching freed memory.
    QPointer<CFileOpener> opener(new CFileOpener({plugin, camera}, false));
    // Its deleteLater runs in an event loop.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (opener.isNull())
            loop.quit();
    });
    poll.start(5);
    if (!opener.isNull())
        loop.exec();
    // The manager belongs to the fixture, so the globals must not keep pointing at it when
    // TearDown deletes them.
    globals->pluginManager = nullptr;
    EXPECT_TRUE(opener.isNull()) << "released once it handed the packages on";
    EXPECT_TRUE(ids().contains(QStringLiteral("plugin.install.success"))) << ids().join(' ').toStdString();
    EXPECT_TRUE(ids().contains(QStringLiteral("camera.install.success"))) << ids().join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("Info.kvpxml"))));
    EXPECT_TRUE(QFileInfo::exists(PluginManager::getCameraInstallationPath() + QStringLiteral("/Kit.kvcamera/Info.kvpxml")));
}

} // namespace

// Settings and installation folders live in a sandbox of the program's own.
LMV_XDG_SANDBOX_MAIN
