// Plug-in hosting with real bundles: manifests, loading (a plug-in built against the kit alone,
// failing bundles), the placement of its filters in a pipe, its options and the views.
#include "Utilities/Image/BImage.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Pipe/ImagePipeline.h"
#include "Options/OptionList.h"
#include "Options/OptionIds.h"
#include "Options/OptionTable.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/PipeSettings.h"
#include "Plugins/PluginFileData.h"
#include "Plugins/PluginHubImpl.h"
#include "Plugins/PluginImageImpl.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"
#include "Plugins/PluginOptionListImpl.h"
#include "Plugins/PluginPipeSettingsImpl.h"
#include "Pipe/TileMapper.h"

#include "../../Globals/tests/XdgSandbox.h"
#include "kit/KitTestState.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

namespace {

// Lays out a bundle: Info.kvpxml from the record, the library copied into lib/.
QString makeBundle(const QString& parent, const QString& folder, PluginFileData& manifest, const QString& library)
{
    // The record is changed in place: with a library given, its Linux path becomes "lib/" plus the
    // file name, relative to the bundle, before the manifest is written. With an empty library the
    // path already in the record stays, which lets a test name a file that does not exist.
    const QString bundle = parent + QLatin1Char('/') + folder;
    QDir().mkpath(bundle + QLatin1String("/lib"));
    if (!library.isEmpty()) {
        const QString target = bundle + QLatin1String("/lib/") + QFileInfo(library).fileName();
        // Each bundle gets a copy of its own, and so a path of its own. The probes that ask
        // whether a certain bundle's library is still mapped depend on that.
        QFile::copy(library, target);
        manifest.setLinuxLibFile(QLatin1String("lib/") + QFileInfo(library).fileName());
    }
    // A fatal ASSERT_ needs a function returning void, so a failed save is only recorded here and
    // the path is returned all the same.
    EXPECT_TRUE(manifest.save(bundle));
    return bundle;
}

// Sets the two fields without which isValid() reports a record as incomplete.
void named(PluginFileData& m, const QString& name, const QString& identifier)
{
    m.setName(name);
    m.setIdentifier(identifier);
}

// The counters of the copy a bundle loaded.
KitTestState* kitState(PluginLibrary* loaded)
{
    // A second QLibrary on the same file reaches the instance that is already loaded, so the
    // counters are the live ones. Its destructor does not unload, which keeps the returned pointer
    // good after this function ends. The library must export kitTestState, as the resolved address
    // is called at once.
    QLibrary library(loaded->fileName());
    return reinterpret_cast<KitTestState* (*)()>(library.resolve("kitTestState"))();
}

// Gives each test fresh globals whose system and user folders lie in the sandbox.
class PluginHosting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        globals = new Globals;
        globals->systemHome = sandboxPath("system");
        globals->userHome = sandboxPath("user");
        // The environment belongs to the whole process, so what one test sets would steer the
        // plug-in in the next. BundlesLoadAfterTheBuiltinAndFailuresLeaveNothingBehind leaves
        // KIT_TEST_NAME set and relies on this clearing.
        qunsetenv("KIT_TEST_VERSION");
        qunsetenv("KIT_TEST_FAIL_INIT");
        qunsetenv("KIT_TEST_NAME");
    }
    void TearDown() override
    {
        // Tests point this at a manager local to their body, which is gone by now, so the pointer
        // is dropped before the globals are deleted.
        globals->pluginManager = nullptr;
        delete globals;
        globals = nullptr;
    }
    // Created anew for each test object and removed with its contents when that object is
    // destroyed, which is after TearDown().
    QTemporaryDir dir;
};

TEST_F(PluginHosting, ManifestSavesLoadsAndValidates)
{
    PluginFileData m;
    named(m, QStringLiteral("Kit"), QStringLiteral("org.kit"));
    m.setMajorVersion(2);
    m.setMinorVersion(10);
    m.setBugfixVersion(3);
    m.setUiFiles({QStringLiteral("ui/a.ui")});
    // No library is passed, so the Linux path stays empty, which is what the platform check
    // further down reports.
    const QString bundle = makeBundle(dir.path(), QStringLiteral("Kit.kvplugin"), m, QString());
    PluginFileData loaded;
    ASSERT_TRUE(loaded.loadBundle(bundle));
    EXPECT_EQ(loaded.bundlePath, bundle);
    EXPECT_EQ(loaded.name(), QStringLiteral("Kit"));
    EXPECT_EQ(loaded.info.displayableVersion(), QStringLiteral("2.10.3"));
    // The manifest keeps paths relative to the bundle; absoluteUiFiles() puts the bundle path in
    // front when asked.
    EXPECT_EQ(loaded.uiFiles(), QStringList{QStringLiteral("ui/a.ui")});
    EXPECT_EQ(loaded.absoluteUiFiles(), QStringList{bundle + QStringLiteral("/ui/a.ui")});
    QStringList errors;
    // makeBundle() creates only lib/, so the listed ui/a.ui is not there. The empty library path
    // is not among these errors: it is a matter for currentPlatformSupportError() alone.
    EXPECT_FALSE(loaded.isValid(errors));
    EXPECT_EQ(errors, QStringList{QStringLiteral("file missing: ui/a.ui")});
    EXPECT_EQ(loaded.currentPlatformSupportError(),
              QStringLiteral("The plugin is not supported on this platform because the corresponding lib file path is empty."));
    EXPECT_EQ(loaded.dialogInfoString(), QStringLiteral("Name:\tKit\nVersion:\t2.10.3\n"));

    // Asked again with the list it filled, each check still gives its own verdict (the list holds
    // every message already, so nothing is added).
    EXPECT_FALSE(loaded.isValid(errors));
    EXPECT_EQ(errors, QStringList{QStringLiteral("file missing: ui/a.ui")});

    PluginFileData empty;
    errors.clear();
    EXPECT_FALSE(empty.isValid(errors));
    // The messages come in a fixed order, name before identifier, and both are collected instead
    // of stopping at the first.
    EXPECT_EQ(errors, (QStringList{QStringLiteral("Plugin Name is empty."), QStringLiteral("Plugin Identifier is empty.")}));
    EXPECT_FALSE(empty.isValid(errors));
    EXPECT_EQ(errors.size(), 2);

    // A newer data version is refused and changes nothing.
    PluginFileData newer;
    named(newer, QStringLiteral("New"), QStringLiteral("org.new"));
    newer.setDataVersion(4);
    const QString newerBundle = makeBundle(dir.path(), QStringLiteral("New.kvplugin"), newer, QString());
    EXPECT_FALSE(loaded.loadBundle(newerBundle));
    EXPECT_EQ(loaded.name(), QStringLiteral("Kit"));
    EXPECT_EQ(loaded.bundlePath, bundle);
    // A folder without a manifest, and a file, are no bundles.
    EXPECT_FALSE(loaded.loadBundle(dir.path()));
    EXPECT_FALSE(loaded.loadBundle(bundle + QStringLiteral("/Info.kvpxml")));
}

TEST_F(PluginHosting, DeletingFilesStaysInsideTheBundle)
{
    QFile outside(dir.path() + QStringLiteral("/outside.so"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    PluginFileData m;
    named(m, QStringLiteral("Del"), QStringLiteral("org.del"));
    // The bundle is a direct child of the temporary folder, so "../outside.so" and the absolute
    // path set next name the same file, once by climbing out and once directly.
    m.setLinuxLibFile(QStringLiteral("../outside.so"));
    m.setWindowsLibFile(dir.path() + QStringLiteral("/outside.so"));
    const QString bundle = makeBundle(dir.path(), QStringLiteral("Del.kvplugin"), m, QString());
    PluginFileData loaded;
    ASSERT_TRUE(loaded.loadBundle(bundle));
    // Paths that lead out of the bundle are passed over without counting as a failure: the call
    // returns true, the manifest is gone and the outside file remains.
    EXPECT_TRUE(loaded.deleteFiles());
    EXPECT_FALSE(QFile::exists(bundle + QStringLiteral("/Info.kvpxml")));
    EXPECT_TRUE(outside.exists());
    // A record that was never loaded has no bundle path, and deleteFiles() then throws a QString.
    // The catch is written out because EXPECT_THROW would check the type but not the text.
    PluginFileData none;
    try {
        none.deleteFiles();
        FAIL() << "no throw";
    } catch (const QString& message) {
        EXPECT_EQ(message, QStringLiteral("Plugin bundle does not exist: "));
    }
}

TEST_F(PluginHosting, BundlesLoadAfterTheBuiltinAndFailuresLeaveNothingBehind)
{
    const QString folder = dir.path() + QStringLiteral("/plugins");
    PluginFileData good;
    named(good, QStringLiteral("Kit"), QStringLiteral("org.kit"));
    // The suffix is in capitals on purpose: the plug-in found below comes from this folder, so
    // suffixes are matched without regard to case.
    makeBundle(folder, QStringLiteral("Good.KVPLUGIN"), good, QStringLiteral(KIT_TEST_PLUGIN));
    PluginFileData bare;
    named(bare, QStringLiteral("Bare"), QStringLiteral("org.bare"));
    // This bundle has its library file in place, whereas the next one names a file that is not
    // there, so the two fail at different points.
    makeBundle(folder, QStringLiteral("Bare.kvplugin"), bare, QStringLiteral(KIT_NO_FACTORY));
    PluginFileData missing;
    named(missing, QStringLiteral("Missing"), QStringLiteral("org.missing"));
    missing.setLinuxLibFile(QStringLiteral("lib/none.so"));
    makeBundle(folder, QStringLiteral("Missing.kvplugin"), missing, QString());
    QFile plain(folder + QStringLiteral("/Plain.kvplugin"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly)); // a file with the suffix is no bundle
    plain.close();

    // Held by pointer so that the manager can be destroyed in the middle of the test, while the
    // globals and the folder still exist.
    auto owned = std::make_unique<PluginManager>();
    PluginManager& manager = *owned;
    globals->pluginManager = &manager;
    manager.loadPluginsInFolder(folder);
    // Of the four entries in the folder only Good.KVPLUGIN gets in. The other library is the
    // built-in plug-in, which is loaded first and so has number 1.
    ASSERT_EQ(manager.libraries().size(), 2);
    // A bundle that failed is unloaded at once.
    EXPECT_EQ(dlopen(QFile::encodeName(folder + QStringLiteral("/Bare.kvplugin/lib/") +
                                       QFileInfo(QStringLiteral(KIT_NO_FACTORY)).fileName()).constData(),
                     RTLD_LAZY | RTLD_NOLOAD),
              nullptr);
    EXPECT_EQ(manager.lib(1)->bundlePath, PluginLibrary::kBuiltinPath);
    EXPECT_EQ(manager.groupId(QStringLiteral("DorrinBuiltin")), 1);
    // Plug-ins are found by the name they report themselves, "KitTest", not by the "Kit" in the
    // manifest.
    PluginLibrary* kit = manager.lib(QStringLiteral("KitTest"));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->number, 2);
    EXPECT_EQ(kit->groupId, 2);
    EXPECT_EQ(manager.groupName(2), QStringLiteral("KitGroup"));
    // The plug-in's own record of its number and group must agree with the manager's, since it
    // uses them to address its options.
    EXPECT_EQ(kitState(kit)->number, 2);
    EXPECT_EQ(kitState(kit)->groupId, 2);
    EXPECT_EQ(manager.nextPluginNumber(), 3);
    EXPECT_TRUE(manager.slowTiles()); // KitTest is not on the white list

    // A second folder does not load the built-in plug-in again; the same identifier is refused.
    const QString second = dir.path() + QStringLiteral("/second");
    // The new name keeps the names from colliding, which leaves the identifier org.kit as the
    // reason for the refusal.
    qputenv("KIT_TEST_NAME", "KitOther");
    PluginFileData clash;
    named(clash, QStringLiteral("Kit"), QStringLiteral("org.kit"));
    makeBundle(second, QStringLiteral("Clash.kvplugin"), clash, QStringLiteral(KIT_TEST_PLUGIN));
    manager.loadPluginsInFolder(second);
    EXPECT_EQ(manager.libraries().size(), 2);
    EXPECT_EQ(manager.lib(QStringLiteral("KitOther")), nullptr);

    // A loaded plug-in stays mapped after the manager is gone: the main pipe keeps its filters.
    const QByteArray loaded = QFile::encodeName(kit->fileName());
    globals->pluginManager = nullptr;
    owned.reset();
    // A successful probe adds a reference to the library, which the dlclose() below gives back.
    void* still = dlopen(loaded.constData(), RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr);
    if (still)
        dlclose(still);
}

// The translations the globals load are the loaded plug-ins' locale files, in the bundles; without
// a manager there are none.
TEST_F(PluginHosting, TheLoadedPluginsLocaleFilesAreTheirBundles)
{
    const QString folder = dir.path() + QStringLiteral("/plugins");
    PluginFileData good;
    named(good, QStringLiteral("Kit"), QStringLiteral("org.kit"));
    good.setLocaleFiles({QStringLiteral("locale/kit_de.qm"), QStringLiteral("locale/kit_fr.qm")});
    const QString bundle = makeBundle(folder, QStringLiteral("Good.kvplugin"), good, QStringLiteral(KIT_TEST_PLUGIN));
    // makeBundle() creates only lib/, so the folder for the locale files is made here. Opening
    // them for writing is enough to create them, as only their paths are compared.
    QDir(bundle).mkpath(QStringLiteral("locale"));
    for (const QString& file : good.localeFiles()) {
        QFile f(QDir(bundle).absoluteFilePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    }
    PluginManager manager;
    globals->pluginManager = &manager;
    EXPECT_TRUE(GlobalsServices::pluginLocaleFiles(&manager).isEmpty()) << "nothing loaded";
    manager.loadPluginsInFolder(folder);
    ASSERT_NE(manager.lib(QStringLiteral("KitTest")), nullptr);
    const QString locale = QDir(bundle).absoluteFilePath(QStringLiteral("locale"));
    // The relative entries come back as absolute paths inside the bundle, in the order of the
    // manifest.
    EXPECT_EQ(GlobalsServices::pluginLocaleFiles(&manager),
              (QStringList{locale + QStringLiteral("/kit_de.qm"), locale + QStringLiteral("/kit_fr.qm")}));
    EXPECT_TRUE(GlobalsServices::pluginLocaleFiles(nullptr).isEmpty());
}

TEST_F(PluginHosting, APluginFailingItsChecksIsNotRegisteredAndItsNumberIsReused)
{
    struct Case
    {
        const char* variable;
        const char* value;
    };
    // Each round sets one variable to make the same test plug-in fail in a different way, and the
    // outcome for the manager must be the same.
    const Case cases[] = {{"KIT_TEST_VERSION", "2"}, {"KIT_TEST_FAIL_INIT", "1"}};
    for (const Case& c : cases) {
        // A new folder for each round gives the copied library a new path, so the probe at the end
        // cannot hit the copy of the round before.
        QTemporaryDir local;
        PluginFileData good;
    named(good, QStringLiteral("Kit"), QStringLiteral("org.kit"));
        makeBundle(local.path(), QStringLiteral("Good.kvplugin"), good, QStringLiteral(KIT_TEST_PLUGIN));
        qputenv(c.variable, c.value);
        PluginManager manager;
        globals->pluginManager = &manager;
        manager.loadPluginsInFolder(local.path());
        // Cleared as soon as loading is over, so that the second round runs with its own variable
        // alone.
        qunsetenv(c.variable);
        // The one library left is the built-in plug-in with number 1. The failed plug-in leaves
        // nothing under its name, number or group, and 2 is again the next number to be given.
        EXPECT_EQ(manager.libraries().size(), 1) << c.variable;
        EXPECT_EQ(manager.lib(QStringLiteral("KitTest")), nullptr) << c.variable;
        EXPECT_EQ(manager.lib(2), nullptr) << c.variable;
        EXPECT_EQ(manager.groupId(QStringLiteral("KitGroup")), -1) << c.variable;
        EXPECT_EQ(manager.nextPluginNumber(), 2) << c.variable;
        // Its object went and its library was unloaded.
        const QString copy = local.path() + QStringLiteral("/Good.kvplugin/lib/") +
                             QFileInfo(QStringLiteral(KIT_TEST_PLUGIN)).fileName();
        EXPECT_EQ(dlopen(QFile::encodeName(copy).constData(), RTLD_LAZY | RTLD_NOLOAD), nullptr) << c.variable;
        // The manager ends with this round while the globals live on, so the pointer must not
        // outlast it.
        globals->pluginManager = nullptr;
    }
}

TEST_F(PluginHosting, FiltersStandAtTheirPlacesAndOptionsCarryTheGroup)
{
    const QString folder = dir.path() + QStringLiteral("/plugins");
    PluginFileData good;
    named(good, QStringLiteral("Kit"), QStringLiteral("org.kit"));
    makeBundle(folder, QStringLiteral("Good.kvplugin"), good, QStringLiteral(KIT_TEST_PLUGIN));
    PluginManager manager;
    globals->pluginManager = &manager;
    manager.loadPluginsInFolder(folder);
    // The folder is loaded directly, without init(), so the table of stages has to be filled by
    // this call. It maps a position to a stage name, with "End" at 650.
    manager.initPipeStages();
    EXPECT_EQ(manager.pipeStages().size(), 18);
    EXPECT_EQ(manager.pipeStages().value(650), BString("End"));

    PluginLibrary* kit = manager.lib(QStringLiteral("KitTest"));
    ASSERT_NE(kit, nullptr);
    // The counter lives in the library and may already hold earlier additions, so only its growth
    // while the pipe is built is checked.
    const int before = kitState(kit)->filtersAdded.loadAcquire();
    Pipe pipe(false);
    EXPECT_EQ(kitState(kit)->filtersAdded.loadAcquire() - before, 2);
    ASSERT_TRUE(pipe.hasFilter(QStringLiteral("KitMark")));
    // The steps are compared with each other, not with fixed numbers. If KitMark stood at step 10,
    // KitLayer would have to be at 11 and Curves at 12: both filters sit directly in front of
    // Curves, with nothing between.
    const int mark = pipe.filter(QStringLiteral("KitMark"))->step();
    EXPECT_EQ(pipe.filter(QStringLiteral("Curves"))->step(), mark + 2);
    EXPECT_EQ(pipe.filter(QStringLiteral("KitLayer"))->step(), mark + 1);
    // Outside the pipe's construction no filter is taken.
    EXPECT_EQ(PluginHubImpl::instance()->pipe(), nullptr);

    // Building the defaults is what lets the plug-ins declare their options, so it must come
    // before any id is looked up and before the list is made.
    OptionList::buildFactoryDefaults();
    EXPECT_TRUE(kitState(kit)->optionAdded);
    // Option ids are kept per group: "kitstrength" has id 1 in group 2, and the same name is
    // unknown in group 0.
    EXPECT_EQ(PluginHubImpl::instance()->optionIdForName(QStringLiteral("kitstrength"), 2), 1);
    EXPECT_EQ(PluginHubImpl::instance()->optionIdForName(QStringLiteral("kitstrength"), 0), -1);
    OptionList list(true);
    // Starts as true so that the false checked after the first read must have been written by
    // getInt().
    bool found = true;
    // An option that is not set yields its default, 7, with found false. After setInt() the read
    // gives 9 with found true, and clear() takes the stored value away so that 7 shows again.
    EXPECT_EQ(list.proxy()->getInt(1, 2, found), 7);
    EXPECT_FALSE(found);
    EXPECT_TRUE(list.proxy()->setInt(1, 2, 9));
    EXPECT_EQ(list.proxy()->getInt(1, 2, found), 9);
    EXPECT_TRUE(found);
    EXPECT_TRUE(list.proxy()->clear(1, 2));
    EXPECT_EQ(list.proxy()->getInt(1, 2, found), 7);
    EXPECT_EQ(list.proxy()->getDescription(1, 2, found), QStringLiteral("How strong the mark is"));
    // The value was cleared just before, yet found is true: for a description it tells that the
    // option is known, not that a value is set.
    EXPECT_TRUE(found);
    // No option has id 99 in this group, so the write is refused instead of creating one.
    EXPECT_FALSE(list.proxy()->setInt(99, 2, 1));
    // A text set through the plug-in's view is the list's own value.
    EXPECT_TRUE(list.proxy()->setString(OptionId::kProfilemake, 0, QStringLiteral("Maker")));
    EXPECT_EQ(list.proxy()->getString(OptionId::kProfilemake, 0, found), QStringLiteral("Maker"));
    EXPECT_TRUE(found);
    // Outside option registration nothing is declared.
    EXPECT_FALSE(PluginHubImpl::instance()->addIntOption(2, QStringLiteral("late"), QString(), QString(), QString(), 0, 0, 0));
    // Tool files are asked for by the plug-in's identifier, not its name, and come back as
    // absolute paths inside the bundle.
    EXPECT_EQ(PluginHubImpl::instance()->toolFiles(QStringLiteral("org.kit")),
              QList<QString>{QDir(manager.lib(2)->bundlePath).absoluteFilePath(QStringLiteral("ui/kit.ui"))});
    EXPECT_TRUE(PluginHubImpl::instance()->toolWidgets(QStringLiteral("none")).isEmpty());
}

TEST(PluginViews, ImagesAndPipeSettings)
{
    // Ten pixels with a border of 2 on both sides give a padded width of 10 + 2 * 2 = 14. The
    // three channels are interleaved, so the next pixel is 3 samples on and the next channel one
    // 2-byte sample, which is one word.
    BImage interleaved(1, 10, 4, 3, 2, false, 2);
    PluginImage_0* view = interleaved.getProxy();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->nextPixel(), 3);
    EXPECT_EQ(view->planeBytes(), 2);
    EXPECT_EQ(view->planeWords(), 1);
    EXPECT_EQ(view->paddedWidth(), 14);
    EXPECT_EQ(view->rowWords(), view->rowBytes() / 2);
    // The same image stored plane by plane: the next pixel is the next sample, and the next
    // channel lies a whole padded plane further on.
    BImage planar(1, 10, 4, 3, 2, true, 2);
    EXPECT_EQ(planar.getProxy()->nextPixel(), 1);
    EXPECT_EQ(planar.getProxy()->planeBytes(), planar.getProxy()->paddedHeight() * planar.getProxy()->rowBytes());
    // The copy goes from the interleaved to the planar layout, so the views must rearrange
    // samples. A null source is answered with false.
    EXPECT_TRUE(planar.getProxy()->copy(interleaved.getProxy()));
    EXPECT_FALSE(planar.getProxy()->copy(nullptr));

    // A tile of 256 with a border of 16 on each side has a padded size of 256 + 2 * 16 = 288.
    PipeSettings settings(2, true, QSize(256, 256), 16, AssetPtr<VersionAsset>(), BString("GenericTiff"), nullptr);
    EXPECT_EQ(settings.proxy()->paddedWidth(), 288);
    EXPECT_EQ(settings.proxy()->fileType(), 1);
    EXPECT_EQ(settings.proxy()->mip(), 2);
    // Copying the settings must not share the view: each object has its own, with the same values.
    PipeSettings copy(settings);
    EXPECT_NE(copy.proxy(), settings.proxy());
    EXPECT_EQ(copy.proxy()->paddedHeight(), 288);

    // Over no prerequisites a run finds no tile (and must run again) and no data.
    TileMapper mapper(QList<BaseAssetPtr>(), 2);
    PluginPipeSettingsTileMapper during(&settings, mapper, QList<BaseAssetPtr>());
    EXPECT_TRUE(during.tilesIn(QRect(0, 0, 10, 10), -1, -1).isEmpty());
    // An empty answer from tilesIn() asks for no further run; the failed tileAt() below does. The
    // flag therefore has to be read once before that call and once after.
    EXPECT_FALSE(during.rerun());
    EXPECT_EQ(during.dependency(QStringLiteral("DorrinBuiltin:exiflist")), nullptr);
    EXPECT_EQ(during.tileAt(0, 0, 3, -1), nullptr);
    EXPECT_TRUE(during.rerun());
    // Values that do not depend on the run are passed through from the settings it wraps.
    EXPECT_EQ(during.paddedWidth(), 288);

    unsigned int a, b, c;
    QString revision;
    PluginHubImpl::parseVersion(QStringLiteral("9.0.2.17"), a, b, c, revision);
    EXPECT_EQ(a, 9u);
    EXPECT_EQ(c, 2u);
    EXPECT_TRUE(revision.isEmpty());
    // Numbers that are not given are set to zero, not left alone: c still holds 2 from the call
    // before and must become 0.
    PluginHubImpl::parseVersion(QStringLiteral("4.1-beta"), a, b, c, revision);
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(revision, QStringLiteral("beta"));
    // Only what stands before the first dash is numbers: a text that starts with one has none.
    PluginHubImpl::parseVersion(QStringLiteral("-1.2.3"), a, b, c, revision);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(revision, QStringLiteral("1.2.3"));
    // The text is split at the first dash only, so a later dash stays part of the revision:
    // "5.6.7" and "rc-2".
    PluginHubImpl::parseVersion(QStringLiteral("5.6.7-rc-2"), a, b, c, revision);
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 6u);
    EXPECT_EQ(c, 7u);
    EXPECT_EQ(revision, QStringLiteral("rc-2"));
}

} // namespace

namespace {

TEST(PluginBundles, MakingABundleCopiesWhatExistsAndListsOnlyThat)
{
    QTemporaryDir dir;
    const QString loose = dir.path() + QStringLiteral("/loose");
    QDir().mkpath(loose + QStringLiteral("/res/sub"));
    // Creates a file with one byte in it; the folder must exist already.
    auto touch = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    touch(loose + QStringLiteral("/a.ui"));
    touch(loose + QStringLiteral("/lib.so"));
    touch(loose + QStringLiteral("/res/sub/r.txt"));
    // The record starts out with absolute paths to loose files, and createBundle() is to turn
    // those it copied into paths relative to the bundle.
    PluginFileData m;
    m.setName(QStringLiteral("Made"));
    m.setIdentifier(QStringLiteral("org.made"));
    m.setUiFiles({loose + QStringLiteral("/a.ui"), loose + QStringLiteral("/missing.ui")});
    m.setLinuxLibFile(loose + QStringLiteral("/lib.so"));
    m.setWindowsLibFile(loose + QStringLiteral("/none.dll"));
    m.setResourcesPath(loose + QStringLiteral("/res"));
    const QString parent = dir.path() + QStringLiteral("/out");
    QDir().mkpath(parent);
    // The caller owns the returned record, and null means failure. The folder is named after the
    // plug-in, "Made" plus the suffix.
    std::unique_ptr<PluginFileData> made(m.createBundle(parent));
    ASSERT_TRUE(made);
    const QString bundle = parent + QStringLiteral("/Made.kvplugin");
    EXPECT_EQ(made->bundlePath, bundle);
    // A missing UI file is dropped from the list, whereas a missing library further down keeps its
    // path unchanged.
    EXPECT_EQ(made->uiFiles(), QStringList{QStringLiteral("ui/a.ui")});
    EXPECT_EQ(made->linuxLibFile(), QStringLiteral("lib/lib.so"));
    EXPECT_EQ(made->windowsLibFile(), loose + QStringLiteral("/none.dll")); // kept as it was
    EXPECT_EQ(made->resourcesPath(), QStringLiteral("resources"));
    // The file lies one folder down, which shows that resources are copied with their subfolders.
    EXPECT_TRUE(QFileInfo::exists(bundle + QStringLiteral("/resources/sub/r.txt")));
    // Read back from disk to show that the new relative paths were saved, not only set in the
    // returned record.
    PluginFileData reread;
    ASSERT_TRUE(reread.loadBundle(bundle));
    EXPECT_EQ(reread.uiFiles(), QStringList{QStringLiteral("ui/a.ui")});
    QStringList errors;
    // The Windows path still names a file that does not exist, so it is emptied before the rest of
    // the bundle is checked.
    reread.setWindowsLibFile(QString());
    EXPECT_TRUE(reread.isValid(errors)) << errors.join(QLatin1Char('|')).toStdString();

    // A resources path that names a file: no bundle, only its empty folder stays.
    PluginFileData bad;
    bad.setName(QStringLiteral("Bad"));
    bad.setResourcesPath(loose + QStringLiteral("/a.ui"));
    EXPECT_EQ(bad.createBundle(parent), nullptr);
    EXPECT_TRUE(QFileInfo(parent + QStringLiteral("/Bad.kvplugin")).isDir());
    EXPECT_TRUE(QDir(parent + QStringLiteral("/Bad.kvplugin")).isEmpty());
    // The parent folder must exist beforehand: createBundle() does not create it and returns null.
    EXPECT_EQ(bad.createBundle(dir.path() + QStringLiteral("/nowhere")), nullptr);
}

TEST(PluginHubDetails, NoiseStageIsReanchoredAndTheWindowCloses)
{
    PluginHubImpl* hub = PluginHubImpl::instance();
    // The least a plug-in filter needs to be placed. Only name() matters here, as nothing in this
    // test is run.
    struct Named : PluginFilter_0
    {
        QString n;
        explicit Named(const QString& name) : n(name) {}
        QString name() const override { return n; }
        bool needsToRun(const PluginImageSettings_0&, const PluginPipeSettings_0&) const override { return false; }
        bool isSlow(const PluginImageSettings_0&, const PluginPipeSettings_0&) const override { return false; }
        bool isLargeRadius(const PluginImageSettings_0&, const PluginPipeSettings_0&) const override { return false; }
        bool isPixelSource(const PluginImageSettings_0&, const PluginPipeSettings_0&) const override { return false; }
        QTransform transform(const PluginImageSettings_0&, const PluginPipeSettings_0&, const QSize&) const override
        {
            return {};
        }
        QSize size(const PluginImageSettings_0&, const PluginPipeSettings_0&, const QSize& s) const override { return s; }
        QList<PluginDependency*> prerequisites(const PluginImageSettings_0&, const PluginPipeSettings_0&,
                                               PluginTile_0&) const override
        {
            return {};
        }
        bool run(const PluginImageSettings_0&, const PluginPipeSettings_0&, PluginTile_0&) const override { return true; }
    };
    // Two objects share the name N2 to provoke the clash of names. All four are passed to the hub
    // by address and are declared before the pipe, so they are destroyed after it.
    Named before(QStringLiteral("N1")), other(QStringLiteral("N2")), twice(QStringLiteral("N2"));
    Named first(QStringLiteral("N0"));
    ImagePipeline pipe;
    // Stands in for a filter of the program itself, to build a pipe with known names around the
    // stage in question.
    struct Plain : PipeFilter
    {
        QString n;
        explicit Plain(const QString& name) : n(name) {}
        QString name() const override { return n; }
        void run(const ProcessingSettings&, const PipeSettings&, StackTile&) override {}
    };
    for (const char* n : {"Highlights", "X", "SpatialDistortion"})
        pipe.addFilter(new Plain(QString::fromLatin1(n)), ImagePipeline::Last);
    EXPECT_FALSE(hub->addFilter(&before, PluginHub_0::Before, QStringLiteral("NoiseNinja"))); // window closed
    hub->setPipe(&pipe);
    // The pipe has no filter named NoiseNinja, so the place is found through its neighbours:
    // Before puts N1 right behind Highlights, and Append puts N2 right in front of
    // SpatialDistortion. X stays between them, which shows that these are two different places.
    EXPECT_TRUE(hub->addFilter(&before, PluginHub_0::Before, QStringLiteral("NoiseNinja")));
    EXPECT_TRUE(hub->addFilter(&other, PluginHub_0::Append, QStringLiteral("NoiseNinja")));
    EXPECT_FALSE(hub->addFilter(&twice, PluginHub_0::Append, QString())); // the name is taken
    EXPECT_FALSE(hub->addFilter(&twice, PluginHub_0::Placement(7), QString()));
    // Without an anchor, Prepend means the head of the pipe, so N0 comes out first although it was
    // added last.
    EXPECT_TRUE(hub->addFilter(&first, PluginHub_0::Prepend, QString()));
    // The hub is shared by the whole process and the pipe is local, so the hub must let go of it
    // before the test ends.
    hub->setPipe(nullptr);
    QStringList names;
    for (PipeFilter* f : pipe.filters())
        names.append(f->name());
    EXPECT_EQ(names, (QStringList{QStringLiteral("N0"), QStringLiteral("Highlights"), QStringLiteral("N1"), QStringLiteral("X"),
                                  QStringLiteral("N2"), QStringLiteral("SpatialDistortion")}));
    EXPECT_TRUE(hub->pluginStorageHomeProperty().endsWith(QStringLiteral("/PluginData")));
    EXPECT_EQ(hub->property("dorrinMajorVersion").toUInt(), 9u);
}

TEST(PluginHubDetails, AToolWidgetWithoutAPluginManagerGoesToNoPlugin)
{
    // Before the manager exists (or after it went) a plug-in's widget must not reach for it.
    Globals* held = globals;
    // This test has no fixture, so it puts in globals of its own and restores the former pointer
    // at the end.
    globals = new Globals;
    globals->pluginManager = nullptr;
    QWidget widget;
    // The name gives the hub a reason to look for the plug-in, which is the step that would need
    // the manager.
    widget.setProperty("DORRIN_PLUGIN_NAME", QStringLiteral("KitTest"));
    PluginHubImpl::instance()->settingWidgetCreated(&widget);
    // A null widget has to be accepted too. There is nothing to compare: the test passes if both
    // calls return.
    PluginHubImpl::instance()->settingWidgetCreated(nullptr);
    delete globals;
    globals = held;
}

} // namespace

// Settings and installation folders live in a sandbox of the program's own.
LMV_XDG_SANDBOX_MAIN
