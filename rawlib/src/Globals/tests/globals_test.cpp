// The library globals under temporary XDG folders: default folders, folder set-up, ordered
// tear-down, preferences with their defaults, translations and default user files.

#include "Batch/BatchQueue.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "ICCManager/ICCManager.h"
#include "Options/OptionList.h"
#include "Tasks/ResourceManager.h"
#include "Utilities/Image/TileSize.h"
#include "Utilities/UtilitiesServices.h"
#include "XdgSandbox.h"

#include <QComboBox>
#include <QLoggingCategory>
#include <QMap>
#include <QSet>
#include <QCoreApplication>
#include <QListView>
#include <QStyle>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QTranslator>
#include <functional>
#include <string>
#include <vector>

// ---- recording stand-ins for the services of other subsystems ----

namespace {
// One shared log for the fake services and the message handler of the tear-down test, so that
// calls and log lines can be compared as a single sequence. Tests clear it before the stage they
// look at.
std::vector<std::string> g_calls;
// Only the addresses of these slots are used. Each gives a distinct pointer that is not null, cast
// to a type that has no definition here, so nothing may dereference it. Slots 0 and 2 to 5 serve
// the fake services, 6 a window and 7 a print queue.
int g_fake[8];
// False makes opening the lens profiles fail, which leaves the globals without a lens database and
// brings up a message.
bool g_lensOpens = false;
QString g_message;
QStringList g_pluginLocales; // the translation files the loaded plug-ins bring
}

// Forward declarations are enough, because the fakes below only pass pointers on and compare them
// with null.
class LensDB;
class PluginManager;
class ModeSettings;
class BModulator;
class Rename;
class RenameFormats;

namespace GlobalsServices {
LensDB* createLensDB() { return reinterpret_cast<LensDB*>(&g_fake[0]); }
// The fakes that destroy something log only pointers that are not null. A missing entry therefore
// shows that the object was already gone, which the tear-down test relies on for the lens
// database.
void destroyLensDB(LensDB* p) { if (p) g_calls.push_back("lensDb"); }
bool initLensProfileDb(LensDB*) { return g_lensOpens; }
ModeSettings* createModes() { return reinterpret_cast<ModeSettings*>(&g_fake[2]); }
void destroyModes(ModeSettings* p) { if (p) g_calls.push_back("modes"); }
PluginManager* createPluginManager() { return reinterpret_cast<PluginManager*>(&g_fake[3]); }
// The flag is folded into the entry, so a test can tell a start with the application's plug-ins
// ("plugins+app") from one without ("plugins").
void initPluginManager(PluginManager*, bool load) { g_calls.push_back(load ? "plugins+app" : "plugins"); }
void cleanupPluginManager(PluginManager* p) { if (p) g_calls.push_back("pluginCleanup"); }
void destroyPluginManager(PluginManager* p) { if (p) g_calls.push_back("pluginManager"); }
bool pluginManagerForcesSlowTiles(PluginManager*) { return false; }
// Gives its list only for a manager that is not null, so the translation test switches plug-in
// files on and off through the pluginManager member.
QStringList pluginLocaleFiles(PluginManager* p) { return p ? g_pluginLocales : QStringList(); }
Rename* createRename() { return reinterpret_cast<Rename*>(&g_fake[4]); }
void destroyRename(Rename* p) { if (p) g_calls.push_back("rename"); }
RenameFormats* createRenameFormats() { return reinterpret_cast<RenameFormats*>(&g_fake[5]); }
void destroyRenameFormats(RenameFormats* p) { if (p) g_calls.push_back("renameFormats"); }
bool openClEnabled() { return true; }
// Keeps the latest text only; the number passed with it is dropped.
void showMessage(const QString& text, int) { g_message = text; }
}

namespace {

// Empties the library's own store through a separate settings object. The sync puts the empty
// state on disk before a test creates its Globals, whose constructor already reads preferences.
void clearStore()
{
    BSettings2 store(Product::LibraryType);
    store.clear();
    store.sync();
}

// The fixture owns whatever the global pointer holds at the end of a test. A test that points it
// at an object on the stack must set it back to null itself, or TearDown would delete that object.
struct GlobalsTest : ::testing::Test {
    // g_pluginLocales is not reset here; the translation test, which fills it, clears it again.
    void SetUp() override
    {
        clearStore();
        g_calls.clear();
        g_message.clear();
        g_lensOpens = false;
    }
    void TearDown() override
    {
        // Deleting null does nothing, so tests that never set the pointer, or already freed the
        // object and nulled it, need no special case.
        delete globals;
        globals = nullptr;
    }
    // The order in which the exported initialisation drives the globals.
    void initialise(const QString& system, const QString& user, const QString& catalogue)
    {
        // The pointer is set before the remaining steps, so code that reaches the globals through
        // it already finds the object during set-up.
        globals = new Globals;
        globals->systemHome = system;
        // The user folder has to be in the store before setupPaths, which takes it from there;
        // without the key the folder becomes "nopath".
        globals->settings.setValue(globals->userFolderKey, user);
        // Writes the catalogue to the store, while the catalogFolder member keeps the default it
        // got at construction.
        globals->setDBHome(catalogue);
        globals->setupPaths(false);
        globals->lateInit();
        // The setter changes both the member and the stored preference.
        globals->setMakeImportPreviews(false);
    }
};

// A file that cannot be opened reads as an empty array, so comparing with text that is not empty
// also proves that the file exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Creates the parent folders first, as QFile does not. The ASSERT leaves only this helper, not the
// calling test, though the failure is still recorded. The file is closed, and so flushed, when f
// goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST_F(GlobalsTest, DefaultFoldersUnderTheSandbox)
{
    // A local object, with the global pointer left null: what is checked here comes from the
    // constructor alone, before setupPaths or lateInit has run.
    Globals g;
    EXPECT_EQ(QString(g.userHome), sandboxPath("data/Orvalis/Kestravon Pro 3"));
    EXPECT_EQ(QString(g.catalogFolder), sandboxPath("home/Pictures/Kestravon Pro Catalog 3"));
    EXPECT_EQ(g.settings.fileName(), sandboxPath("config/Orvalis/DorrinPro5SDK v3.conf"));
    EXPECT_EQ(g.batchFlight, ResourceManager::defaultBatchItems());
    EXPECT_TRUE(g.imagePlaneSwitch);
    EXPECT_EQ(g.generatedProfilesFolder(), QString(g.userHome) + "/Generated Profiles");
    EXPECT_EQ(g.userProfilesFolder(), QString(g.userHome) + "/User Profiles");
    // The asset folder is expressed under a root marker and not under a real catalogue path.
    EXPECT_EQ(QString(g.getDBTmpDataHome()), QString("__CATALOG_ROOT__/assets"));
    EXPECT_EQ(Globals::majorVersionStr() + Globals::minorVersionStr() + Globals::buildVersionStr()
                  + Globals::fixVersionStr(),
              QString("330249"));
}

TEST_F(GlobalsTest, FolderSetUpAfterInitialisation)
{
    const QString user = sandboxPath("user1");
    initialise(sandboxPath("system"), user, sandboxPath("cat"));
    EXPECT_EQ(QString(globals->userHome), user);
    EXPECT_EQ(QString(globals->cacheFolder), user + "/cache");
    // The defaults, common and welcome book folders end in a slash while the cache folder does
    // not, which matters to code that appends a file name.
    EXPECT_EQ(QString(globals->defaultsFolder), user + "/defaults/");
    EXPECT_EQ(globals->commonFolder, sandboxPath("shared/Orvalis/Veltro/Kestravon Pro 3/"));
    EXPECT_TRUE(QFileInfo(globals->commonFolder).isDir());
    // The welcome book lies beside the system folder, not in it: <sandbox>/system gives
    // <sandbox>/WelcomeBook/.
    EXPECT_EQ(globals->welcomeBookFolder, sandboxPath("WelcomeBook/"));
    // The member still names the default catalogue although the store, checked next, already holds
    // the new one.
    EXPECT_EQ(QString(globals->catalogFolder), sandboxPath("home/Pictures/Kestravon Pro Catalog 3"));
    EXPECT_EQ(globals->settings.value("/Preferences/General/CatalogFolder").toString(), sandboxPath("cat"));
    EXPECT_FALSE(globals->makeImportPreviews);
    EXPECT_FALSE(globals->settings.value("/Preferences/Cache/makeImportPreviews").toBool());
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "plugins"), g_calls.end());
}

TEST_F(GlobalsTest, UserFolderWithoutStoredKeyIsNopath)
{
    Globals g;
    // Replaces the default user folder from the constructor with what the store says, and derives
    // the cache folder from the result.
    g.setupPaths(false);
    EXPECT_EQ(QString(g.userHome), QString("nopath"));
    EXPECT_EQ(QString(g.cacheFolder), QString("nopath/cache"));
}

TEST_F(GlobalsTest, TearDownInOrder)
{
    initialise(sandboxPath("system"), sandboxPath("user2"), sandboxPath("cat"));
    // Drops the entries logged during initialisation, among them the destruction of the lens
    // database that failed to open.
    g_calls.clear();
    // The first half of the shutdown, run while the global pointer is still valid. It releases the
    // batch queues and directory views and nulls their pointers, but leaves the folder queues to
    // the destructor.
    globals->earlyCleanup();
    EXPECT_EQ(globals->batchQueues, nullptr);
    EXPECT_EQ(globals->directoryViews, nullptr);
    EXPECT_NE(globals->folderQueues, nullptr) << "deleted with the globals";
    // The log marks the stages of the tear-down, for a shutdown that hangs or crashes half way.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        // The handler has to be a lambda without captures to convert to Qt's function pointer,
        // hence the file-level log. Messages that do not begin with "delete " are swallowed while
        // it is installed.
        if (m.startsWith(QLatin1String("delete ")))
            g_calls.push_back(m.toStdString());
    });
    delete globals;
    // Nulled at once so that TearDown does not delete the object again.
    globals = nullptr;
    // Put back before the comparison, so that later messages reach the earlier handler and stay
    // out of the log.
    qInstallMessageHandler(previous);
    // The lens database could not be opened, so it was already gone.
    const std::vector<std::string> expected{"delete globals", "delete mid globals", "pluginCleanup",
                                            "renameFormats",  "rename",             "modes",
                                            "delete done globals", "pluginManager"};
    // The plug-in manager appears twice: it is cleaned up before the rename and mode objects go,
    // but destroyed last, after the line that marks the end of the globals.
    EXPECT_EQ(g_calls, expected);
}

TEST_F(GlobalsTest, WindowsCamerasAndStubs)
{
    Globals g;
    // The window is only an address to the list; findWindow and the other calls below must not
    // look inside it.
    auto* w = reinterpret_cast<UberWindow*>(&g_fake[6]);
    g.addWindow(w);
    EXPECT_TRUE(g.windowExists(w));
    EXPECT_TRUE(g.removeWindow(w));
    // The result tells whether the window was on the list, so a second removal answers false and
    // does no harm.
    EXPECT_FALSE(g.removeWindow(w));
    EXPECT_FALSE(g.windowExists(w));
    EXPECT_EQ(g.findWindow("x"), nullptr);
    EXPECT_EQ(g.shownDoc("x"), nullptr);
    EXPECT_FALSE(g.browserExists(nullptr));
    EXPECT_EQ(g.getTopWindow(), nullptr);
    EXPECT_EQ(g.getTopWindowHash(), nullptr);
    EXPECT_EQ(g.addCamera(), 0);
    EXPECT_EQ(g.cameraCount, -1);
    EXPECT_EQ(g.dropCamera(), 0);
}

TEST_F(GlobalsTest, QueueListsAndScans)
{
    // Without globals the warning levels fall back to their defaults.
    ASSERT_EQ(globals, nullptr);
    // With a null pointer the levels come from the constants in UtilitiesServices, hence the
    // ASSERT above: a globals object left over from another test would make this check
    // meaningless.
    EXPECT_EQ(UtilitiesServices::shadowWarnLevel(), 1);
    EXPECT_EQ(UtilitiesServices::highlightWarnLevel(), 254);

    Globals g;
    auto* p = reinterpret_cast<PrintQueue*>(&g_fake[7]);
    // Removal must cope with a list that has not been created yet, as addPrintQueue has not been
    // called at this point.
    EXPECT_FALSE(g.removePrintQueue(p)) << "no list yet";
    g.addPrintQueue(p);
    EXPECT_EQ(g.printQueueList(), QList<PrintQueue*>{p});
    EXPECT_TRUE(g.removePrintQueue(p));
    EXPECT_FALSE(g.removePrintQueue(p)) << "only a queue on the list is removed";
    EXPECT_TRUE(g.printQueueList().isEmpty());

    // Adding a queue collects only finished temporary import queues: a user's queue stays.
    auto* mine = new BatchQueue(BString("Mine"));
    g.addBatchQueue(mine);
    auto* other = new BatchQueue(BString("Other"));
    g.addBatchQueue(other);
    // Null is ignored: the list still holds just the two queues, in the order they were added.
    g.addBatchQueue(nullptr);
    EXPECT_EQ(g.batchQueueList(), (QList<BatchQueue*>{mine, other}));
    // Taking a queue off the list does not free it. The test still owns both queues and deletes
    // them below, after they have left the list.
    EXPECT_TRUE(g.removeBatchQueue(mine));
    EXPECT_FALSE(g.removeBatchQueue(mine)) << "only a queue on the list is removed";
    EXPECT_TRUE(g.removeBatchQueue(other));
    EXPECT_TRUE(g.batchQueueList().isEmpty());
    delete mine;
    delete other;

    {
        // A scan holds the lists for reading: no one changes them under it.
        Globals::QueueScan scan(&g);
        // The try variant returns at once; a plain lockForWrite would wait for the scan's read
        // lock, which this same thread holds, and hang the test.
        const bool writable = g.queueListLock.tryLockForWrite();
        // Should the lock be granted after all, it is given back before the failure is reported,
        // so that the rest of the test can go on.
        if (writable)
            g.queueListLock.unlock();
        EXPECT_FALSE(writable);
    }
    // The scan gives up its read lock on leaving its scope, so a writer gets in now.
    EXPECT_TRUE(g.queueListLock.tryLockForWrite());
    g.queueListLock.unlock();
}

TEST_F(GlobalsTest, ComboListView)
{
    Globals g;
    QComboBox box;
    // The box's maximum count becomes its number of visible rows. With 12 of 12 rows shown at
    // once, no scroll bar is needed, and it is switched off.
    box.setMaxCount(12);
    QListView* view = g.getComboListView(&box);
    ASSERT_NE(view, nullptr);
    // The view is a child of the box and is deleted with it; the caller must not free it.
    EXPECT_EQ(view->parent(), &box);
    EXPECT_EQ(box.maxVisibleItems(), 12);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(box.styleSheet().contains("label-dropdown.svg"));
    // QWidget::setStyle does not take ownership of a style, so being a child of the box is what
    // frees it.
    EXPECT_NE(box.findChild<QStyle*>(), nullptr) << "the style goes with the box";
    EXPECT_EQ(g.getICCManager(), ICCManager::instance());
}

TEST_F(GlobalsTest, PreferencesDefaults)
{
    // SetUp emptied the store, so apart from the user folder, the catalogue and the import preview
    // switch the values below are the defaults.
    initialise(sandboxPath("system"), sandboxPath("user3"), sandboxPath("cat"));
    Globals& g = *globals;
    EXPECT_EQ(g.clicktoolsize, 0);
    EXPECT_EQ(g.hovertime, 500);
    EXPECT_TRUE(g.DoAllowCatalogXMPCreation);
    EXPECT_EQ(QString(g.defaultJPEGProfile), QString("srgb.icm"));
    EXPECT_EQ(g.maxMultiviewImages, 6);
    EXPECT_EQ(g.shadowWarn, 1);
    EXPECT_EQ(g.highlightWarn, 254);
    EXPECT_FALSE(g.multiView);
    EXPECT_TRUE(g.lockZoom);
    EXPECT_EQ(QString(g.monitorProfile), QString(ICCManager::getDefaultMonitorProfileName()));
    EXPECT_EQ(g.imageBackground, 0xFF000000u);
    EXPECT_EQ(QString(g.exifToolIptcDataSet), QString("Small"));
    EXPECT_EQ(QString(g.dateFormat), QString("yyyy-MM-dd h:mm:ss a"));
    EXPECT_TRUE(g.softProofingProfile.isEmpty()); // no profile in the system folder
    EXPECT_FLOAT_EQ(g.CropOpacity, 50.f);
    EXPECT_EQ(g.cropGridSize, 3);
    EXPECT_TRUE(g.resourceSettingsRead);
    ASSERT_NE(g.resourceManager, nullptr);
    ASSERT_NE(g.modulator, nullptr);
    ASSERT_NE(g.panelOptions, nullptr);
    ASSERT_NE(g.defaultOptions, nullptr);
    EXPECT_GT(g.panelOptions->count(), g.defaultOptions->count()); // metadata left out of one
    EXPECT_NE(g.batchQueues, nullptr);
    // The lens profiles did not open, so the database was dropped and its pointer nulled. The
    // start-up goes on and only shows the message checked next.
    EXPECT_EQ(g.lensDb, nullptr);
    EXPECT_EQ(g_message, QString("Problems opening lens profiles"));
    // The tile size is static and thus shared by the whole process, not kept per Globals. These
    // are the values when the plug-in manager does not force slow tiles.
    EXPECT_EQ(TileSize::s_width, 512);
    EXPECT_EQ(TileSize::s_height, 512);
    EXPECT_EQ(TileSize::s_pad, 4);
}

TEST_F(GlobalsTest, StoredPreferencesAreReadWithTheirRules)
{
    {
        // A separate settings object writes the values and syncs them before any Globals exists,
        // as a previous run of the program would have left them.
        BSettings2 store(Product::LibraryType);
        store.setValue("/Preferences/General/clicktoolsize", 7);
        // Set relative to the limit, so the value is too high by 5 whatever the limit is.
        store.setValue("/Preferences/Devel/batchFlight", ResourceManager::maxBatchItems() + 5);
        store.setValue("/Preferences/Display/monitorProfile", "stored.icc");
        // No file is ever written at this path, so the stored profile counts as missing.
        store.setValue("/Preferences/Display/softProofingProfile", sandboxPath("gone.icc"));
        store.setValue("/Preferences/Display/useSoftProofing", true);
        store.setValue("/Preferences/General/hovertime", "no number");
        store.setValue("/Preferences/browsetypes", QStringList{".CR2", ".NEF"});
        store.sync();
    }
    // Supplies the profile that soft proofing falls back on. The defaults test has no such file
    // and ends with an empty profile.
    writeFile(sandboxPath("system4/Profiles/srgb.icm"), "icc");
    initialise(sandboxPath("system4"), sandboxPath("user4"), sandboxPath("cat"));
    Globals& g = *globals;
    // The stored 7 is held to the upper end, 2.
    EXPECT_EQ(g.clicktoolsize, 2);
    EXPECT_EQ(g.hovertime, 500); // a text that is no number reads as the default
    EXPECT_EQ(g.batchFlight, ResourceManager::maxBatchItems());
    EXPECT_EQ(QString(g.monitorProfile), QString(ICCManager::getDefaultMonitorProfileName())); // system profile in use
    EXPECT_EQ(QString(g.softProofingProfile), sandboxPath("system4/Profiles/srgb.icm"));
    // When the stored profile is missing, the start-up takes srgb.icm and also turns soft proofing
    // off, so the user does not unknowingly proof against another profile. Both changes are
    // written back to the store.
    EXPECT_FALSE(g.useSoftProofing);
    EXPECT_FALSE(g.settings.value("/Preferences/Display/useSoftProofing").toBool());
    EXPECT_EQ(g.settings.value("/Preferences/Display/softProofingProfile").toString(),
              sandboxPath("system4/Profiles/srgb.icm"));
    EXPECT_EQ(g.browseTypes, QStringList({".CR2", ".NEF"}));
    QStringList more{".TIF"};
    // The new types are added to those already there: .CR2 and .NEF plus .TIF make three.
    g.setBrowserFileTypes(more);
    EXPECT_EQ(g.browseTypes.size(), 3);

    g.setClickSize(1);
    // The system profile has to be off for the name set next to survive the restart; while it is
    // on, a stored monitor profile is ignored.
    g.setUseSystemProfile(false);
    g.setMonitorProfile("mine.icc");
    g.setImageBackground(0xFF102030u);
    g.setCropOpacity(12.5f);
    g.settings.sync();
    // The reference g dangles from here on, so the checks below go through the pointer.
    delete globals;
    // A restart in miniature: the constructor and lateInit suffice to read the preferences back,
    // without setting up the paths again.
    globals = new Globals;
    globals->lateInit();
    EXPECT_EQ(globals->clicktoolsize, 1);
    EXPECT_EQ(QString(globals->monitorProfile), QString("mine.icc"));
    EXPECT_EQ(globals->imageBackground, 0xFF102030u);
    EXPECT_FLOAT_EQ(globals->CropOpacity, 12.5f);
}

TEST_F(GlobalsTest, ProfilerModeNeedsTheDeveloperAccessCode)
{
    {
        Globals g;
        // The store is empty, so there is no access code and the request is refused.
        g.setProfilerMode(true);
        EXPECT_FALSE(g.profilerMode);
        // The old boolean switch and a wrong code are not developer mode.
        g.settings.setValue(QStringLiteral("/Preferences/Devel/developer"), true);
        // One more than the right code, to show that the number must match exactly and not merely
        // be present.
        g.settings.setValue(Globals::developerModeKey(), Globals::kDeveloperAccessCode + 1);
        g.setProfilerMode(true);
        EXPECT_FALSE(g.profilerMode);
        // A refused request leaves nothing in the store that could take effect later, once a code
        // is there.
        EXPECT_FALSE(g.settings.contains(QStringLiteral("/Preferences/Devel/profilerMode")));
        // Read afresh: no restart needed.
        g.settings.setValue(Globals::developerModeKey(), Globals::kDeveloperAccessCode);
        // The setter reads the code at each call, so the same object that just refused now agrees.
        g.setProfilerMode(true);
        EXPECT_TRUE(g.profilerMode);
    }
    {
        Globals g;
        // The constructor alone restores the mode, and needs both the stored switch and the code
        // for it.
        EXPECT_TRUE(g.profilerMode);
        // Off at the next start once the code is gone, whatever is stored.
        g.settings.remove(Globals::developerModeKey());
    }
    // The stored switch is still on, as only the code was removed; the missing code is enough to
    // keep the mode off.
    Globals g;
    EXPECT_FALSE(g.profilerMode);
}

TEST_F(GlobalsTest, HighlightRecoveryStartsOnAndIsStored)
{
    {
        Globals g;
        EXPECT_TRUE(g.hrON);
        // The setter takes a number and stores it as a boolean, so 0 becomes false.
        g.sethrON(0);
        EXPECT_FALSE(g.hrON);
        EXPECT_EQ(g.settings.value(QStringLiteral("/Preferences/Devel/hrON")), QVariant(false));
    }
    Globals g;
    // Although false is stored, a new object starts with true: the constructor does not take this
    // value from the store.
    EXPECT_TRUE(g.hrON);
}

TEST(NoiseProfiles, FileNamesAndContent)
{
    // Block i is i + 1 bytes long, so mixed-up blocks or lengths show, and the data adds up to 1 +
    // 2 + 3 + 4 + 5 = 15 bytes.
    QByteArray blocks[5] = {"a", "bb", "ccc", "dddd", "eeeee"};
    NNProfile_tag profile;
    for (int i = 0; i < 5; ++i) {
        // The profile only borrows these buffers; blocks must stay alive and unchanged for as long
        // as it is saved from.
        profile.data[i] = reinterpret_cast<unsigned char*>(blocks[i].data());
        profile.size[i] = blocks[i].size();
    }
    const QString dir = sandboxPath("noise");
    QDir().mkpath(dir);
    struct Case {
        const char* given;
        // An extension after the last dot of the file name is replaced, or .bzp is added if there
        // is none. A leading dot starts no extension, so .hidden becomes .hidden.bzp, and a dot in
        // a folder name does not count.
        const char* written;
    } cases[] = {{"noise.dat", "noise.bzp"}, {"plain", "plain.bzp"}, {".hidden", ".hidden.bzp"}, {"keep.bzp", "keep.bzp"},
                   {"dotted.dir/file", "dotted.dir/file.bzp"}};
    QDir().mkpath(dir + "/dotted.dir");
    for (const Case& c : cases) {
        EXPECT_TRUE(saveNoiseNinjaProfiles(BString(dir + "/" + c.given), profile)) << c.given;
        EXPECT_TRUE(QFile::exists(dir + "/" + c.written)) << c.given;
    }
    // Saving also sets the profile's name to the file name without folder and extension. The last
    // case, dotted.dir/file, leaves "file".
    EXPECT_EQ(profile.name, QString("file"));
    const QByteArray bytes = readAll(dir + "/noise.bzp");
    // 4 bytes for the leading number, then for each of the five blocks 1 byte of index and 4 of
    // length, plus 15 bytes of data: 4 + 5 * 5 + 15 = 44.
    ASSERT_EQ(bytes.size(), 44);
    // Read with QDataStream's default big-endian byte order, which is therefore part of the file
    // format.
    QDataStream in(bytes);
    qint32 magic;
    qint8 index;
    quint32 length;
    in >> magic >> index >> length;
    EXPECT_EQ(magic, 20060209);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(length, 1u);

    // One empty block makes the whole save fail, and no incomplete file is left behind.
    profile.size[2] = 0;
    EXPECT_FALSE(saveNoiseNinjaProfiles(BString(dir + "/partial"), profile));
    EXPECT_FALSE(QFile::exists(dir + "/partial.bzp"));
}

TEST_F(GlobalsTest, TranslationsFollowTheLanguage)
{
    // A minimal compiled translation file: the format's magic number and no messages.
    const QByteArray qm = QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd");
    Globals g;
    g.systemHome = sandboxPath("tr/system");
    g.userHome = sandboxPath("tr/user");
    writeFile(sandboxPath("tr/system/locale/ui_B_de.qm"), qm);
    writeFile(sandboxPath("tr/system/locale/a_de.qm"), qm);
    // The language part matches without regard to case, so this file counts as German too.
    writeFile(sandboxPath("tr/system/locale/ui_DE.qm"), qm);
    writeFile(sandboxPath("tr/system/locale/ui_en.qm"), qm);
    // The name matches but the content does not load, so this file must not add to the count.
    writeFile(sandboxPath("tr/system/locale/broken_de.qm"), "not a translation");
    writeFile(sandboxPath("tr/user/locale/user_de.qm"), qm);
    CurrentLanguage::initFromSettings(g.settings);
    // The language change reaches the translators through the global pointer. It points at a stack
    // object here and must be null again before the fixture's TearDown.
    globals = &g;
    // Language 1 is de. The second argument is the system-only switch; false lets the user's and
    // the plug-ins' files in.
    CurrentLanguage::set(Language(1), false);
    EXPECT_EQ(g.translators.size(), 4); // a_de, ui_B_de, ui_DE and the user's file
    EXPECT_EQ(g.settings.value("/Preferences/General/Language").toInt(), 1);
    // The loaded plug-ins' files of the language come on top; the system files alone leave them out.
    writeFile(sandboxPath("tr/plugin/locale/kit_de.qm"), qm);
    writeFile(sandboxPath("tr/plugin/locale/kit_fr.qm"), qm);
    g_pluginLocales = QStringList{sandboxPath("tr/plugin/locale/kit_de.qm"), sandboxPath("tr/plugin/locale/kit_fr.qm")};
    // Any pointer that is not null will do, as the fake service then hands out g_pluginLocales.
    g.pluginManager = GlobalsServices::createPluginManager();
    CurrentLanguage::set(Language(1), false);
    EXPECT_EQ(g.translators.size(), 5) << "the plug-in's German file";
    CurrentLanguage::set(Language(1), true);
    // Only a_de, ui_B_de and ui_DE from the system folder remain. The earlier translators were
    // removed first, so repeated changes do not pile up.
    EXPECT_EQ(g.translators.size(), 3);
    g.pluginManager = nullptr;
    g_pluginLocales.clear();
    EXPECT_EQ(QString(g.getHelpLocation()), QString("/webhelp/de/index.html"));
    CurrentLanguage::set(Language(2), true);
    EXPECT_EQ(QString(g.getHelpLocation()), QString("/webhelp/ja/index.html"));
    // No file for ja exists in the system folder, so the German translators are gone and nothing
    // takes their place.
    EXPECT_TRUE(g.translators.isEmpty());
    // The current language outlives this Globals, so it is set back to 0 for the tests that
    // follow, while the pointer is still valid.
    CurrentLanguage::set(Language(0), true);
    globals = nullptr;
}

TEST_F(GlobalsTest, DefaultFilesKeepUserEdits)
{
    Globals* g = new Globals;
    // createDefaultFiles takes its folders and its records from the global object, so the pointer
    // must be set first; TearDown frees the object.
    globals = g;
    g->systemHome = sandboxPath("df/system");
    g->userHome = sandboxPath("df/user");
    const QString defaults = sandboxPath("df/system/defaults/");
    writeFile(defaults + "keywords.xml", "k1");
    writeFile(defaults + "preset.xmp", "p1");
    writeFile(defaults + "myrename.txt", "r1");
    writeFile(defaults + "sub/inner.txt", "i1");
    const QString user = sandboxPath("df/user/");

    createDefaultFiles(); // first run: everything copied
    EXPECT_EQ(readAll(user + "keywords.xml"), QByteArray("k1"));
    EXPECT_EQ(readAll(user + "sub/inner.txt"), QByteArray("i1"));
    // Each copied file gets a record under /DefaultFiles/, named by its path relative to the
    // defaults folder. Later runs use it to tell an unedited copy from an edited one.
    EXPECT_TRUE(g->settings.contains("/DefaultFiles/sub/inner.txt"));
    EXPECT_TRUE(g->settings.contains("/DefaultFiles/preset.xmp"));

    // The user edits one copy, deletes two; the defaults change.
    writeFile(user + "preset.xmp", "mine");
    QFile::remove(user + "keywords.xml");
    QFile::remove(user + "myrename.txt");
    writeFile(defaults + "preset.xmp", "p2");
    writeFile(defaults + "sub/inner.txt", "i2");
    writeFile(defaults + "newfile.txt", "n1");
    createDefaultFiles();
    // The copy no longer matches its record, so it counts as the user's and the new default p2
    // does not replace it.
    EXPECT_EQ(readAll(user + "preset.xmp"), QByteArray("mine"));
    // This file and myrename.txt are on the list of files that are brought back when the user's
    // copy is missing, even though they were recorded as copied before.
    EXPECT_EQ(readAll(user + "keywords.xml"), QByteArray("k1"));
    EXPECT_EQ(readAll(user + "myrename.txt"), QByteArray("r1"));
    EXPECT_EQ(readAll(user + "sub/inner.txt"), QByteArray("i2")); // unedited copy follows
    EXPECT_EQ(readAll(user + "newfile.txt"), QByteArray("n1"));

    // A deleted file not on the list stays deleted.
    QFile::remove(user + "newfile.txt");
    // The record of newfile.txt is still there while the file is not, which is read as a deletion
    // by the user.
    createDefaultFiles();
    EXPECT_FALSE(QFile::exists(user + "newfile.txt"));

    // A user file that no record covers is kept.
    g->settings.remove("/DefaultFiles/preset.xmp");
    // Without a record nothing shows that the copy is unedited, so it is treated as the user's
    // own.
    createDefaultFiles();
    EXPECT_EQ(readAll(user + "preset.xmp"), QByteArray("mine"));
    // Copies are written under a .tmp name first; none may be left over.
    EXPECT_FALSE(QFile::exists(user + "preset.xmp.tmp"));
}

// A default that could not be copied is not recorded as copied: the next run brings it, both
// a new version over the user's unedited copy and a file the user never had.
TEST_F(GlobalsTest, DefaultFilesThatFailedToCopyArriveOnTheNextRun)
{
    Globals* g = new Globals;
    globals = g;
    g->systemHome = sandboxPath("dr/system");
    g->userHome = sandboxPath("dr/user");
    const QString defaults = sandboxPath("dr/system/defaults/");
    const QString user = sandboxPath("dr/user/");
    writeFile(defaults + "preset.xmp", "p1");
    createDefaultFiles();
    ASSERT_EQ(readAll(user + "preset.xmp"), QByteArray("p1"));

    // The temporary names are taken by folders, so neither copy can be written.
    writeFile(defaults + "preset.xmp", "p2");
    writeFile(defaults + "notes.txt", "n1");
    // A folder at the temporary name makes opening a file there fail, whatever rights the test
    // runs with.
    ASSERT_TRUE(QDir().mkpath(user + "preset.xmp.tmp"));
    ASSERT_TRUE(QDir().mkpath(user + "notes.txt.tmp"));
    createDefaultFiles();
    EXPECT_EQ(readAll(user + "preset.xmp"), QByteArray("p1")) << "a failed copy keeps the old one whole";
    EXPECT_FALSE(QFile::exists(user + "notes.txt"));

    ASSERT_TRUE(QDir(user + "preset.xmp.tmp").removeRecursively());
    ASSERT_TRUE(QDir(user + "notes.txt.tmp").removeRecursively());
    // The failed run left the record of preset.xmp at the p1 state, so the user's copy still
    // counts as unedited and p2 replaces it. notes.txt has no record and is copied as new.
    createDefaultFiles();
    EXPECT_EQ(readAll(user + "preset.xmp"), QByteArray("p2"));
    EXPECT_EQ(readAll(user + "notes.txt"), QByteArray("n1"));
}

// Defaults offered to a folder that is not there are neither copied nor recorded, so they arrive
// once it exists; without the globals (no store for the records) nothing is copied at all.
TEST_F(GlobalsTest, DefaultFilesWaitForTheirFolder)
{
    Globals* g = new Globals;
    globals = g;
    g->systemHome = sandboxPath("dw/system");
    const QString defaults = sandboxPath("dw/system/defaults");
    writeFile(defaults + "/notes.txt", "n1");
    writeFile(defaults + "/sub/inner.txt", "i1");

    const QString later = sandboxPath("dw/later");
    // The target folder itself is not created. A record made now would later look like a file the
    // user deleted, and the default would never arrive.
    copyFiles(defaults, later, false);
    EXPECT_FALSE(QFileInfo::exists(later));
    EXPECT_FALSE(g->settings.contains("/DefaultFiles/notes.txt"));
    EXPECT_FALSE(g->settings.contains("/DefaultFiles/sub/inner.txt"));
    ASSERT_TRUE(QDir().mkpath(later));
    copyFiles(defaults, later, false);
    EXPECT_EQ(readAll(later + "/notes.txt"), QByteArray("n1"));
    // Unlike the target folder, a subfolder such as sub is created by the copy.
    EXPECT_EQ(readAll(later + "/sub/inner.txt"), QByteArray("i1"));
    EXPECT_TRUE(g->settings.contains("/DefaultFiles/notes.txt"));

    const QString alone = sandboxPath("dw/alone");
    ASSERT_TRUE(QDir().mkpath(alone));
    // Taken away only for this one call; the local g keeps the object, and the pointer is restored
    // below so that TearDown can free it.
    globals = nullptr;
    copyFiles(defaults, alone, true);
    globals = g;
    EXPECT_TRUE(QDir(alone).isEmpty());
}

// The start-up rules and the write-through setters, each case on a fresh store and a restart.
TEST_F(GlobalsTest, PreferenceEdgeCases)
{
    // One row of the table. The stored and act functions may be null, which skips that stage;
    // check is always called. The lambdas capture display by reference, so it must outlive the
    // table.
    struct Case {
        const char* name;
        std::function<void(BSettings2&)> stored;       // store contents before start
        std::function<void(Globals&)> act;             // after the first start
        std::function<void(Globals&)> check;           // after act (and a restart when asked)
        bool restart;
    };
    const QString display = "/Preferences/Display/";
    const std::vector<Case> cases = {
        {"multiview clamped low", nullptr, [](Globals& g) { g.setMaxMultiviewImages(1); },
         [&](Globals& g) {
             // 1 is raised to 2, and the next line shows that the store receives the limited value
             // and not the one asked for.
             EXPECT_EQ(g.maxMultiviewImages, 2);
             EXPECT_EQ(g.settings.value(display + "maxMultiviewImages").toInt(), 2);
         }, false},
        {"multiview clamped high", nullptr, [](Globals& g) { g.setMaxMultiviewImages(9); },
         [&](Globals& g) {
             // The upper end is 6, so 9 is lowered in the member and in the store alike.
             EXPECT_EQ(g.maxMultiviewImages, 6);
             EXPECT_EQ(g.settings.value(display + "maxMultiviewImages").toInt(), 6);
         }, false},
        {"stored multiview held to the page's range",
         [&](BSettings2& s) { s.setValue(display + "maxMultiviewImages", 10); },
         nullptr, [](Globals& g) { EXPECT_EQ(g.maxMultiviewImages, 6); }, false},
        {"click size capped", [](BSettings2& s) { s.setValue("/Preferences/General/clicktoolsize", 7); }, nullptr,
         [](Globals& g) { EXPECT_EQ(g.clicktoolsize, 2); }, false},
        {"negative click size read as large", [](BSettings2& s) { s.setValue("/Preferences/General/clicktoolsize",
                                                                             -1); },
         nullptr, [](Globals& g) { EXPECT_EQ(g.clicktoolsize, 0); }, false},
        {"monitor profile ignored with system profile",
         [&](BSettings2& s) {
             s.setValue(display + "useSystemProfile", true);
             s.setValue(display + "monitorProfile", "stored.icc");
         },
         nullptr,
         [&](Globals& g) {
             EXPECT_EQ(QString(g.monitorProfile), QString(ICCManager::getDefaultMonitorProfileName()));
             // Ignoring the stored name does not erase it, so it is there again when the system
             // profile is turned off.
             EXPECT_EQ(g.settings.value(display + "monitorProfile").toString(), QString("stored.icc"));
         }, false},
        {"empty soft-proofing profile kept",
         [&](BSettings2& s) {
             s.setValue(display + "softProofingProfile", QString(""));
             s.setValue(display + "useSoftProofing", true);
         },
         nullptr,
         [&](Globals& g) {
             EXPECT_TRUE(g.softProofingProfile.isEmpty());
             // An empty profile is not a missing one: unlike a path to a file that is gone, it
             // leaves soft proofing on.
             EXPECT_TRUE(g.useSoftProofing);
             EXPECT_TRUE(g.settings.value(display + "useSoftProofing").toBool());
         }, false},
        {"batch flight lowered in the member only",
         [](BSettings2& s) { s.setValue("/Preferences/Devel/batchFlight", ResourceManager::maxBatchItems() + 3); },
         nullptr,
         [](Globals& g) {
             EXPECT_EQ(g.batchFlight, ResourceManager::maxBatchItems());
             // Start-up limits the working value but leaves the store alone, so the stored 3 above
             // the limit is still there.
             EXPECT_EQ(g.settings.value("/Preferences/Devel/batchFlight").toInt(), ResourceManager::maxBatchItems() + 3);
         }, false},
        {"background bit for bit", nullptr, [](Globals& g) { g.setImageBackground(0xff123456u); },
         [](Globals& g) { EXPECT_EQ(g.imageBackground, 0xff123456u); }, true},
        {"unchanged value still written", nullptr,
         [&](Globals& g) {
             // The key is removed first, so finding it afterwards proves that the setter writes
             // even when the value stays the same.
             g.settings.remove(display + "shadowWarn");
             g.setShadowWarn(g.shadowWarn);
         },
         [&](Globals& g) { EXPECT_TRUE(g.settings.contains(display + "shadowWarn")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each row has to clear the store itself, or it
        // would see what the row before left.
        clearStore();
        if (c.stored) {
            // This object is closed before the Globals below opens the same store.
            BSettings2 store(Product::LibraryType);
            c.stored(store);
            store.sync();
        }
        initialise(sandboxPath("system5"), sandboxPath("user5"), sandboxPath("cat"));
        if (c.act)
            c.act(*globals);
        if (c.restart) {
            globals->settings.sync();
            delete globals;
            globals = new Globals;
            // Only preferences are checked after a restart, so the folder set-up is not repeated.
            globals->lateInit();
        }
        c.check(*globals);
        // Each row frees its own object; initialise would otherwise overwrite the pointer and leak
        // it.
        delete globals;
        globals = nullptr;
    }
}

// ---- every preference the start-up reads, over what a file edited by hand may hold ----

namespace {

// The reads the bounded reader traced: file, key, kind, low, high, value.
QList<QStringList> g_reads;
// The trace is split at tabs and the leading marker dropped, which leaves the file at 0, key at 1,
// kind at 2, low at 3, high at 4 and value at 5. Other messages are discarded while this handler
// is installed.
void traceReads(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (qstrcmp(context.category, "lmv.settings.reads") == 0 && message.startsWith(QLatin1String("settings-read\t")))
        g_reads << message.split(QLatin1Char('\t')).mid(1);
}

// Whether the value handed out lies in the range the read named.
bool inRange(const QStringList& r)
{
    const QString& kind = r.at(2);
    if (kind == QLatin1String("whole") || kind == QLatin1String("real")) {
        bool ok1 = false, ok2 = false, ok3 = false;
        const double low = r.at(3).toDouble(&ok1), high = r.at(4).toDouble(&ok2), v = r.at(5).toDouble(&ok3);
        // A NaN parses as a number but fails both comparisons, so it counts as out of range.
        return ok1 && ok2 && ok3 && v >= low && v <= high;
    }
    if (kind == QLatin1String("flag"))
        return r.at(5) == QLatin1String("true") || r.at(5) == QLatin1String("false");
    // Other kinds, such as texts and lists, carry no numeric range to check.
    return true;
}

} // namespace

// The keys come from the reads themselves: a key a later change reads at start-up joins by itself.
TEST_F(GlobalsTest, EveryPreferenceReadAtStartUpStaysInItsRange)
{
    // The trace category has to be switched on before the first start, or no read would be
    // recorded.
    QLoggingCategory::setFilterRules(QStringLiteral("lmv.settings.reads.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(traceReads);
    g_reads.clear();
    // A first start on an empty store serves only to collect the keys.
    initialise(sandboxPath("system6"), sandboxPath("user6"), sandboxPath("cat"));
    delete globals;
    globals = nullptr;
    QMap<QString, QStringList> keys;  // key: the first read of it
    for (const QStringList& r : g_reads)
        keys.insert(r.at(1), r);
    // The table of Preferences reads: every group of the page keys is there.
    for (const char* key : {"Preferences/Devel/batchFlight", "Preferences/General/clicktoolsize",
                            "Preferences/Cropping/cropGridSize", "Preferences/Cropping/CropOpacity",
                            "Preferences/Display/imageBackground", "Preferences/browsetypes"})
        EXPECT_TRUE(keys.contains(QLatin1String(key))) << key;
    // Guards the loops below, which would pass without checking anything if the trace were empty.
    EXPECT_GT(keys.size(), 40);

    for (const char* poison : {"-1", "0", "99999999999", "1e300", "nan", "text"}) {
        SCOPED_TRACE(poison);
        clearStore();
        {
            BSettings2 store(Product::LibraryType);
            // Every key gets the same text whatever its kind, so numbers, flags, colours and lists
            // all meet values that do not suit them.
            for (const QString& key : keys.keys())
                store.setValue(key, QString::fromLatin1(poison));
            store.sync();
        }
        // Forgets the earlier reads, so what follows describes this start alone.
        g_reads.clear();
        initialise(sandboxPath("system6"), sandboxPath("user6"), sandboxPath("cat"));
        QSet<QString> read;
        for (const QStringList& r : g_reads) {
            read.insert(r.at(1));
            EXPECT_TRUE(inRange(r)) << r.join(QLatin1Char(' ')).toStdString();
        }
        for (const QString& key : keys.keys()) {
            if (key != QLatin1String("Preferences/Display/monitorProfile")) {  // read only without the system's
                // Each key must be read again: a bad value under one key must not make the
                // start-up skip the others.
                EXPECT_TRUE(read.contains(key)) << key.toStdString();
            }
        }
        // What the library builds from them: a batch of at least one, a square inside the image.
        EXPECT_GE(globals->batchFlight, 1);
        EXPECT_LE(globals->batchFlight, ResourceManager::maxBatchItems());
        EXPECT_GE(globals->clicktoolsize, 0);
        EXPECT_LE(globals->clicktoolsize, 2);
        EXPECT_GE(globals->cropGridSize, 1);
        EXPECT_LE(globals->cropGridSize, 10);
        EXPECT_GE(globals->CropOpacity, 0.0f);
        EXPECT_LE(globals->CropOpacity, 100.0f);
        EXPECT_GE(globals->hovertime, 0);
        EXPECT_LE(globals->hovertime, 10000);
        // Freed within the loop, so that the next round starts from a cleared store with no live
        // Globals.
        delete globals;
        globals = nullptr;
    }
    // The handler and the filter rules belong to the whole process and would otherwise carry over
    // into other tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
}

// Expands to this program's main, so no other main may be linked in.
LMV_XDG_SANDBOX_MAIN
