// The exported functions inside the library's own process: what they answer before the start-up
// and when the layers beneath throw, that a missing file makes no import, and that a handle's
// settings never reach the catalogue.
#include "../../../testsupport/DngFixture.h"

#include "../DorrinApi.h"
#include "../DorrinImageHandle.h"

#include "Asset/AssetHub.h"
#include "Asset/AssetManager.h"
#include "Globals/Globals.h"
#include "DbManager/DbManager.h"
#include "Options/OptionIds.h"
#include "Plugins/CameraFileData.h"
#include "Plugins/PluginManager.h"
#include "Options/OptionList.h"
#include "Catalogue/ImportSettings.h"
#include "Catalogue/MasterFileTable.h"
#include "Catalogue/PathTable.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"

#include "../../Globals/tests/XdgSandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>

#include <tiffio.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Drives the exported functions from inside the test process and compares their answers with the
// state beneath them: the globals, a handle's settings asset and the temporary catalogue. The
// guard and camera module cases start and terminate the library themselves, while the
// DorrinInProcess cases share one start-up made for the whole suite. Since they also share its
// catalogue, each case writes its files into a sandbox folder of its own. One case runs again in a
// child process, because it needs a process in which nothing has been started. The main function
// points the home and XDG folders into the sandbox before the first case runs.
std::wstring wide(const QString& text) { return text.toStdWString(); }

TEST(DorrinGuard, ExceptionsFromBelowBecomeTheFailureResult)
{
    // Before the start-up every guarded call answers with its failure result.
    EXPECT_EQ(dorrinapi::guarded("f", -2, [] { return 1; }), -2);
    EXPECT_FALSE(dorrinHandlesFileW(L"/x/a.dng"));
    EXPECT_EQ(dorrinOpenFileW(L"/x/a.dng"), nullptr);
    // Registering a callback only stores two values and does not depend on the start-up, so it
    // succeeds here.
    EXPECT_TRUE(dorrinSetCallBack(nullptr, nullptr));
    // Terminating with no global state is allowed: there is nothing to quiesce, and deleting a
    // null pointer does nothing.
    dorrinTerminateLibrary();

    const QString support = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
    const std::wstring s = wide(support), user = wide(sandboxPath("guard"));
    ASSERT_TRUE(dorrinInitLibraryExW(s.c_str(), user.c_str(), user.c_str(), nullptr));
    // The same lambda that gave -2 above now runs and gives 1, so the earlier failure came from
    // the library not being started.
    EXPECT_EQ(dorrinapi::guarded("f", -2, [] { return 1; }), 1);
    // Three kinds of exception are thrown in turn: the library's own BError, a standard exception
    // and a plain int, which neither of those types would catch.
    EXPECT_EQ(dorrinapi::guarded("f", -2, []() -> int { throw BError(QStringLiteral("below"), IBError::eType(1)); }), -2);
    EXPECT_EQ(dorrinapi::guarded("f", -2, []() -> int { throw std::runtime_error("below"); }), -2);
    EXPECT_EQ(dorrinapi::guarded("f", -2, []() -> int { throw 7; }), -2);
    dorrinTerminateLibrary();
    EXPECT_EQ(dorrinapi::guarded("f", -2, [] { return 1; }), -2) << "after the termination";

    // The two-text start-up keeps a global state it finds; the four-text one makes a new one.
    const std::wstring base = wide(sandboxPath("base"));
    // No global state is left after the termination, so even this keeping form has to make one.
    // The base folder serves as support, user and catalogue folder alike, which is why systemHome
    // equals it below.
    ASSERT_TRUE(dorrinInitLibraryW(base.c_str(), nullptr));
    Globals* kept = globals;
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(QString(kept->systemHome), sandboxPath("base"));
    // The second start-up comes without a termination between, through the Latin-1 form this time.
    // The pointer must stay the same, as a host may still hold things that hang on that state.
    ASSERT_TRUE(dorrinInitLibrary(sandboxPath("base").toLatin1().constData(), nullptr));
    EXPECT_EQ(globals, kept);
    dorrinTerminateLibrary();
    EXPECT_EQ(globals, nullptr);
}

// The camera modules installed for the application (under the user folder the application's own
// settings name) load only when the host asks for them before the start-up.
TEST(DorrinCameraModules, TheApplicationsModulesLoadOnlyWhenTheHostAsks)
{
    const QString applicationUser = sandboxPath("application user");
    {
        // The scope ends the settings object after the sync, so that the user folder is stored
        // before the first start-up looks for it.
        BSettings2 application(Product::ApplicationType);
        application.setValue(QStringLiteral("/Preferences/General/UserFolder"), applicationUser);
        application.sync();
    }
    CameraFileData module;
    module.setModelNameProperty(QStringLiteral("ApiCam A1"));
    module.setMakerProperty(QStringLiteral("Apimaker"));
    module.setBlackProperty(QStringLiteral("100,512"));
    module.setWhiteProperty(QStringLiteral("100,16000"));
    module.setThresholdProperty(QStringLiteral("100,0"));
    module.setExposureBiasValuesProperty(QStringLiteral("100,0"));
    module.setCameraProfilesProperty(QStringLiteral("100,Api.icc"));
    module.setQualNameProperty(QStringLiteral("DngReader"));
    module.setExtensionProperty(QStringLiteral(".DNG"));
    module.setExtension1Property(QStringLiteral("NONE"));
    module.setHasBinaryProperty(false);
    // The bundle lies under the application's user folder, not under the folder given to the
    // start-up below. Finding it therefore shows that the application's own setting was followed.
    const QString bundle = PluginManager::getCameraInstallationPath(applicationUser) + QStringLiteral("/ApiCam.kvcamera");
    ASSERT_TRUE(QDir().mkpath(bundle));
    ASSERT_TRUE(module.save(bundle));

    const std::wstring support = wide(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
    const std::wstring user = wide(sandboxPath("modules"));
    // Makes one full start and termination and returns the number of camera modules in between. A
    // missing global state or plugin manager gives -1, which cannot be mistaken for a count of 0.
    auto modulesAtStart = [&] {
        // EXPECT is used because ASSERT returns without a value and so does not compile in a
        // lambda that returns an int.
        EXPECT_TRUE(dorrinInitLibraryExW(support.c_str(), user.c_str(), user.c_str(), nullptr));
        const int count = globals && globals->pluginManager ? globals->pluginManager->cameraModuleCount() : -1;
        dorrinTerminateLibrary();
        return count;
    };
    EXPECT_EQ(modulesAtStart(), 0) << "not asked for";
    // The switch is read during a start-up and a termination does not reset it, so it has to be
    // set before the next start.
    dorrinSetLoadingKestravonCameraModulesEnabled(true);
    EXPECT_EQ(modulesAtStart(), 1) << "asked for";
    // Switching it off again also leaves the later suites of this process without camera modules.
    dorrinSetLoadingKestravonCameraModulesEnabled(false);
    EXPECT_EQ(modulesAtStart(), 0) << "asked for no longer";
}

// The shared start-up and the helpers for the cases that work on opened files.
class DorrinInProcess : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const QString support = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        const std::wstring s = wide(support), user = wide(sandboxPath("raw"));
        ASSERT_TRUE(dorrinInitLibraryExW(s.c_str(), user.c_str(), user.c_str(), nullptr));
        // The start-up installed the log handler, which drops every message when no log file was
        // given. Qt's default handler is put back, so that messages show and a case can install
        // its own handler and return to this one.
        qInstallMessageHandler(nullptr);
    }
    static void TearDownTestSuite() { dorrinTerminateLibrary(); }

    // Writes a small DNG named a.dng into the folder, creating the folder first, and returns its
    // path. As the name is fixed, a second call for the same folder writes to the same path.
    static QString writeDng(const QString& folderPath)
    {
        QDir().mkpath(folderPath);
        DngFixture::Options o;
        o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
        o.model = QStringLiteral("X2");
        // The packet is well formed but its RDF element is empty, so it brings no settings into
        // the file.
        o.xmp = QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>");
        DngFixture::Result r;
        const QString path = folderPath + QStringLiteral("/a.dng");
        EXPECT_TRUE(DngFixture::write(path, o, r));
        return path;
    }
    // Tells whether the folder, not a particular file, is listed. The path is compressed for the
    // temporary catalogue before the lookup, and the item that the lookup fills is not used.
    static bool inTemporaryCatalogue(const QString& folderPath)
    {
        const DbIndex db = DbManager::s_tmpDb;
        PathTableItem item;
        return AssetManager::instance()->pathTable.doesPathExist(
            item, db, DbManager::instance()->compressFilesystemPath(db, BString(folderPath)));
    }
    static double exposureOf(DorrinImageHandle* h)
    {
        // The asset is fetched from the version at every call, so a reading after
        // clearSettingsAsset sees the newly loaded settings and not the dropped ones.
        AssetPtr<SettingsAsset> settings = h->version->settingsAsset();
        AutoUser user;
        settings->waitBlock(user);
        bool found = false;
        return settings->settings.layerByID(0)->options->getDouble(OptionId::kExposureval, 0, found);
    }
};

TEST_F(DorrinInProcess, AMissingFileImportsNothing)
{
    const QString empty = sandboxPath("nothing-here");
    QDir().mkpath(empty);
    // The folder exists and only the file is missing. The folder's absence from the catalogue
    // afterwards shows that no import took place.
    EXPECT_EQ(dorrinOpenFileW(wide(empty + QStringLiteral("/gone.dng")).c_str()), nullptr);
    EXPECT_FALSE(inTemporaryCatalogue(empty));

    const QString dng = writeDng(sandboxPath("present"));
    DorrinImageHandle* h = dorrinOpenFileW(wide(dng).c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(inTemporaryCatalogue(QFileInfo(dng).absolutePath()));
    // Opening alone prepares no image; that is left to a later call.
    EXPECT_TRUE(h->prepared.isNull());
    dorrinCloseFile(h);
    // Still listed, and opened again.
    EXPECT_TRUE(inTemporaryCatalogue(QFileInfo(dng).absolutePath()));
    h = dorrinOpenFileW(wide(dng).c_str());
    EXPECT_NE(h, nullptr);
    dorrinCloseFile(h);
}

// A version removed from the temporary catalogue is not opened again through its file.
TEST_F(DorrinInProcess, AFileWhoseVersionWasRemovedOpensNothing)
{
    const QString dng = writeDng(sandboxPath("removed"));
    DorrinImageHandle* h = dorrinOpenFileW(wide(dng).c_str());
    ASSERT_NE(h, nullptr);
    // The id is copied out while the handle is still open, because the version is reached through
    // it.
    const DbID id = h->version->row().id;
    dorrinCloseFile(h);
    {
        // Only the row's remove mark is set, directly in the database. The file stays on disk, so
        // a refusal to open it must come from the mark.
        BSqlQuery q(DbManager::s_tmpDb, false);
        ASSERT_TRUE(q.exec(QStringLiteral("update Version set remove = 1 where id = %1").arg(id.id)));
    }
    h = dorrinOpenFileW(wide(dng).c_str());
    EXPECT_EQ(h, nullptr);
    // Closes the handle if the expectation above has failed, so that it does not stay open for the
    // later cases.
    if (h)
        dorrinCloseFile(h);
}

// What the importer reports it runs with, from its own log line.
QMutex s_importsLock;
// Filled by keepImports on whichever thread logs the line, hence the lock there. The cases clear
// the list before they install the handler and read it after they have removed it.
QStringList s_imports;
void keepImports(QtMsgType, const QMessageLogContext&, const QString& message)
{
    static const QString prefix = QStringLiteral("Starting import with settings : ");
    // Only the text behind the prefix is kept. It is the settings in written form, which
    // ImportSettings::fromString can read back.
    if (message.startsWith(prefix)) {
        QMutexLocker hold(&s_importsLock);
        s_imports << message.mid(prefix.size());
    }
}

// Without a temporary catalogue (its file could not be opened) a file opens nothing and is
// imported into no other catalogue.
TEST_F(DorrinInProcess, WithoutTheTemporaryCatalogueAFileOpensNothing)
{
    const QString dng = writeDng(sandboxPath("no-catalogue"));
    const DbIndex temporary = DbManager::s_tmpDb;
    // A catalogue must exist to begin with, or setting the index to 0 below would change nothing
    // and the case would prove nothing.
    ASSERT_NE(temporary, 0u);
    s_imports.clear();
    qInstallMessageHandler(keepImports);
    // An index of 0 stands for no temporary catalogue. It is in force for the one open call only.
    DbManager::s_tmpDb = 0;
    DorrinImageHandle* h = dorrinOpenFileW(wide(dng).c_str());
    // Restored before the first expectation, so that a failure cannot leave the later cases
    // without a catalogue. The lookup at the end needs the real index too.
    DbManager::s_tmpDb = temporary;
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(h, nullptr);
    if (h)
        dorrinCloseFile(h);
    EXPECT_TRUE(s_imports.isEmpty()) << "no import was started";
    EXPECT_FALSE(inTemporaryCatalogue(QFileInfo(dng).absolutePath()));
}

// Opening catalogues the one file where it lies, in the temporary catalogue: nothing is moved,
// copied, renamed or sorted into folders, and no other file of its folder is taken.
TEST_F(DorrinInProcess, OpeningImportsTheOneFileInPlace)
{
    const QString folderPath = sandboxPath("in-place");
    const QString dng = writeDng(folderPath);
    // A second, equally readable file beside the first: an import of the whole folder would take
    // it as well.
    QFile::copy(dng, folderPath + QStringLiteral("/b.dng"));
    // Hidden files are listed too, so that anything the import might leave in the folder shows up
    // in the comparison.
    const QStringList before = QDir(folderPath).entryList(QDir::Files | QDir::Hidden);
    s_imports.clear();
    qInstallMessageHandler(keepImports);
    DorrinImageHandle* h = dorrinOpenFileW(wide(dng).c_str());
    qInstallMessageHandler(nullptr);
    ASSERT_NE(h, nullptr);
    dorrinCloseFile(h);
    EXPECT_EQ(QDir(folderPath).entryList(QDir::Files | QDir::Hidden), before);
    const DbIndex db = DbManager::s_tmpDb;
    PathTableItem folder;
    ASSERT_TRUE(AssetManager::instance()->pathTable.doesPathExist(
        folder, db, DbManager::instance()->compressFilesystemPath(db, BString(QFileInfo(dng).absolutePath()))));
    for (const char* name : {"a.dng", "b.dng"}) {
        MasterFileTableItem file;
        file.setPathID(folder.id, false);
        file.setFilename(QString::fromLatin1(name));
        // The lookup must succeed for a.dng and fail for b.dng, so the result is compared with
        // whether the name is the opened one.
        EXPECT_EQ(AssetManager::instance()->masterFileTable.getItem(file), name == std::string("a.dng")) << name;
    }

    // One job; its run logs again when it resumes from a wait.
    s_imports.removeDuplicates();
    ASSERT_EQ(s_imports.size(), 1);
    // The logged text is parsed back into settings, so the checks below look at what the import
    // ran with and not at what was asked for.
    ImportSettings ran;
    ran.fromString(s_imports.first());
    EXPECT_EQ(ran.moveCopy, 2) << "catalogued where it lies";
    EXPECT_EQ(ran.libraryID, 1u);
    // The library's id alone does not tell which catalogue was meant, so its identifier is
    // compared with that of the temporary one.
    EXPECT_EQ(QUuid(ran.libraryUuid), DbManager::instance()->spec(DbManager::s_tmpDb).guid);
    EXPECT_EQ(ran.organize, 0);
    EXPECT_FALSE(ran.recurse);
    EXPECT_FALSE(ran.renameOn);
    EXPECT_EQ(ran.importPath, QFileInfo(dng).absolutePath());
    // The import path is the whole folder; this filter, holding the literal file name, is what
    // narrows the import to one file.
    EXPECT_EQ(ran.folderFilter, QStringList{ImportSettings::literalFilterItem(QStringLiteral("a.dng"))});
}

TEST_F(DorrinInProcess, AHandlesSettingsStayInMemory)
{
    const QString dng = writeDng(sandboxPath("memory"));
    DorrinImageHandle* a = dorrinOpenFileW(wide(dng).c_str());
    ASSERT_NE(a, nullptr);
    // Read before the setter runs: this is the value that the second handle and the reloaded
    // settings are compared with.
    const double stored = exposureOf(a);
    // 0.5 is exact as a float and as a double, so the value read back can be compared closely.
    ASSERT_TRUE(dorrinSetExposure(a, 0.5f));
    EXPECT_DOUBLE_EQ(exposureOf(a), 0.5);
    // Both write calls are made after a change, when there would be something to store, and both
    // must report that nothing was written.
    EXPECT_FALSE(a->version->settingsAsset()->write()) << "stores nothing";
    EXPECT_EQ(a->version->write(), 0);

    // Opened after the change and the write attempts, so it would show the new exposure if that
    // had reached the catalogue.
    DorrinImageHandle* b = dorrinOpenFileW(wide(dng).c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(exposureOf(b), stored) << "a second handle reads what the catalogue holds";

    // Dropping the settings reads them from the catalogue again.
    a->version->clearSettingsAsset();
    EXPECT_DOUBLE_EQ(exposureOf(a), stored);
    dorrinCloseFile(a);
    dorrinCloseFile(b);
}

// The setters of the settings road each put their value into the handle's own settings: read
// back from its base layer, and not seen by another handle of the same file.
TEST_F(DorrinInProcess, EachSetterPutsItsValueIntoTheHandlesSettings)
{
    const QString dng = writeDng(sandboxPath("setters"));
    DorrinImageHandle* a = dorrinOpenFileW(wide(dng).c_str());
    DorrinImageHandle* b = dorrinOpenFileW(wide(dng).c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Selects the getter used to read a value back, because each option has to be read by its own
    // type.
    enum Kind { Int, Double, Bool };
    // Each row pairs a setter with the option it must change. The expected value is a double for
    // all three kinds, so a flag that is on is written as 1.
    const struct
    {
        const char* what;
        std::function<bool(DorrinImageHandle*)> set;
        int id;
        Kind kind;
        double value;
    } cases[] = {
        {"blacks", [](DorrinImageHandle* h) { return dorrinSetBlacks(h, 0.03); }, OptionId::kBlackPoint, Double, 0.03},
        {"highlights", [](DorrinImageHandle* h) { return dorrinSetHighlights(h, 40); }, OptionId::kHighlightrecval, Int, 40},
        {"highlight range", [](DorrinImageHandle* h) { return dorrinSetHighlightRange(h, 7); }, OptionId::kHighlightrange,
         Int, 7},
        {"fill light", [](DorrinImageHandle* h) { return dorrinSetFillLight(h, 0.25); }, OptionId::kFillamount, Double,
         0.25},
        {"fill range", [](DorrinImageHandle* h) { return dorrinSetFillRange(h, 30.0); }, OptionId::kFillrange, Double, 30},
        {"contrast", [](DorrinImageHandle* h) { return dorrinSetContrast(h, 25); }, OptionId::kCont, Int, 25},
        {"lens correction", [](DorrinImageHandle* h) { return dorrinSetLensCorrectionEnabled(h, true); },
         OptionId::kWarpon, Bool, 1},
    };
    // Reads one option from the handle's base layer and converts it to double, so that a single
    // comparison serves integers, reals and flags.
    auto read = [](DorrinImageHandle* h, int id, Kind kind) {
        AssetPtr<SettingsAsset> settings = h->version->settingsAsset();
        AutoUser user;
        settings->waitBlock(user);
        const OptionList* o = settings->settings.layerByID(0)->options;
        bool found = false;
        return kind == Int ? double(o->getInt(id, 0, found))
               : kind == Double ? o->getDouble(id, 0, found)
                                : double(o->getBool(id, 0, found));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken from the handle that is never changed; it serves as the starting value and as what
        // that handle must still hold afterwards.
        const double before = read(b, c.id, c.kind);
        // If the option already had the target value, a setter that does nothing would pass.
        ASSERT_NE(before, c.value) << "the fixture already holds the value";
        EXPECT_TRUE(c.set(a));
        EXPECT_DOUBLE_EQ(read(a, c.id, c.kind), c.value);
        EXPECT_DOUBLE_EQ(read(b, c.id, c.kind), before) << "another handle keeps its own";
        // A null handle must be refused with false by every setter in the table.
        EXPECT_FALSE(c.set(nullptr));
    }
    dorrinCloseFile(a);
    dorrinCloseFile(b);
}

#ifdef LMV_DEVELOP
// One rendering: the final image the exported functions deliver (as the application's RAW
// editor takes it) is, for the same DNG and the same working space, the image lmv-develop
// writes, to within 2 levels.
TEST_F(DorrinInProcess, DeliveredFinalImageIsWhatLmvDevelopWrites)
{
    const QString folder = sandboxPath("same");
    QDir().mkpath(folder);
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket_sky.png"));
    o.width = 320;
    o.height = 200;
    // The crop covers the full 320 by 200 frame, so no border is cut away on either road.
    o.cropX = o.cropY = 0;
    o.cropWidth = 320;
    o.cropHeight = 200;
    o.model = QStringLiteral("Outside Model 11");
    o.preview = false;
    DngFixture::Result r;
    const QString dng = folder + QStringLiteral("/same.dng");
    ASSERT_TRUE(DngFixture::write(dng, o, r));

    QProcess develop;
    develop.start(QStringLiteral(LMV_DEVELOP), {dng, folder + QStringLiteral("/same.tif")});
    // Waits without a time limit, since developing may take long on a slow machine.
    ASSERT_TRUE(develop.waitForFinished(-1));
    ASSERT_EQ(develop.exitCode(), 0) << develop.readAllStandardError().toStdString();
    TIFF* t = TIFFOpen(QFile::encodeName(folder + QStringLiteral("/same.tif")).constData(), "r");
    ASSERT_NE(t, nullptr);
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    // Three 16-bit samples for each pixel: 320 by 200 pixels make 192000 values.
    std::vector<uint16_t> written(size_t(w) * h * 3);
    for (uint32_t y = 0; y < h; ++y)
        TIFFReadScanline(t, written.data() + size_t(y) * w * 3, y, 0);
    TIFFClose(t);

    DorrinImageHandle* handle = dorrinOpenFileW(wide(dng).c_str());
    ASSERT_NE(handle, nullptr);
    AssetPtr<SettingsAsset> settings = handle->version->settingsAsset();
    {
        AutoUser user;
        settings->waitBlock(user);
    }
    bool found = false;
    const int space = settings->settings.layerByID(0)->options->getInt(OptionId::kWorkingspace, 0, found);
    // Both images must be in the same working space to be comparable. The space comes from the
    // handle's own settings, with 2 as the fallback when the option is absent.
    ASSERT_TRUE(dorrinSetProfile(handle, found ? space : 2));
    ASSERT_TRUE(dorrinPrepareFinalImage(handle));
    // The sizes are asserted before the transfer because the buffer below is sized from the TIFF;
    // a larger image would be written past its end.
    ASSERT_EQ(dorrinGetImageWidth(handle), int(w));
    ASSERT_EQ(dorrinGetImageHeight(handle), int(h));
    std::vector<uint16_t> delivered(written.size());
    DorrinRowTransfer rows{};
    // Strides are in bytes: three samples of two bytes make 6 for a pixel, and a row of 320 pixels
    // takes 1920.
    rows.rowStride = int32_t(w * 6);
    rows.pixelStride = 6;
    rows.firstRow = 0;
    rows.rowCount = int32_t(h);
    // The three channel pointers start two bytes apart in one buffer. With a pixel stride of 6
    // this interleaves the samples in the order of the TIFF's scanlines, so both vectors can be
    // compared index by index.
    rows.red = reinterpret_cast<unsigned char*>(delivered.data());
    rows.green = rows.red + 2;
    rows.blue = rows.red + 4;
    rows.bitsPerSample = 16;
    ASSERT_TRUE(dorrinDeliverImage(handle, &rows));
    dorrinCloseFile(handle);
    double worst = 0, mean = 0;
    for (size_t i = 0; i < written.size(); ++i) {
        // Dividing by 257 turns a 16-bit difference into 8-bit levels, as 65535 / 255 = 257. The
        // limit of 2 levels is thus a difference of 514.
        const double d = std::fabs(double(written[i]) - double(delivered[i])) / 257.0;
        worst = std::max(worst, d);
        mean += d;
    }
    mean /= double(written.size());
    // The mean is printed for information; only the worst sample decides the result.
    std::printf("delivered against lmv-develop: mean %.3f, worst %.2f levels\n", mean, worst);
    EXPECT_LE(worst, 2.0);
}
#endif

TEST_F(DorrinInProcess, IptcEntriesAndTheirEnds)
{
    const QString dng = writeDng(sandboxPath("iptc"));
    DorrinImageHandle* h = dorrinOpenFileW(wide(dng).c_str());
    ASSERT_NE(h, nullptr);
    const int count = dorrinGetIPTCCount(h);
    EXPECT_GT(count, 0);
    DorrinTagItem item{};
    // Without an item, or with a negative index, the answer is -2 and not the -1 that marks the
    // end of a walk.
    EXPECT_EQ(dorrinGetIPTC(h, 0, nullptr), -2);
    EXPECT_EQ(dorrinGetIPTC(h, -1, &item), -2);
    int index = dorrinGetFirstIPTCIndex(h), seen = 0;
    ASSERT_GE(index, 0);
    while (index >= 0) {
        DorrinTagItem entry{};
        const int next = dorrinGetIPTC(h, index, &entry);
        ASSERT_NE(next, -2) << index;
        // Each step must move forward or end the walk, which also keeps this loop from running for
        // ever.
        EXPECT_TRUE(next == -1 || next > index);
        dorrinReleaseTagItem(&entry);
        ++seen;
        index = next;
    }
    // Following the indices must visit exactly as many entries as the count function reports, so
    // neither may skip or repeat one.
    EXPECT_EQ(seen, count);
    dorrinReleaseTagItem(nullptr);
    dorrinCloseFile(h);
}

// A notice queued for the hub before the first start-up is let go away from the host's thread:
// when the start-up's temporary application goes, a notice still queued there would be deleted
// under the toolkit's posting lock, and one whose release posts again would wait on it for ever.
// Run in a fresh process of its own, which a hang cannot take down with the others.
TEST(DorrinFreshStart, ANoticeQueuedBeforeTheStartUpDoesNotHoldItUp)
{
    // Without the variable this is the ordinary run, which only starts the child and judges its
    // output. The child finds the variable set and goes on to the real case below.
    if (!qEnvironmentVariableIsSet("DORRIN_FRESH_START")) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DORRIN_FRESH_START"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // Both output channels are merged, so that the test report and any error text can be read
        // together afterwards.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same executable with a filter that leaves only this suite.
        child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                    {QStringLiteral("--gtest_filter=DorrinFreshStart.*")});
        ASSERT_TRUE(child.waitForStarted());
        const bool finished = child.waitForFinished(-1);
        if (!finished) {
            child.kill();
            child.waitForFinished();
        }
        const QByteArray output = child.readAll();
        ASSERT_TRUE(finished) << "the start-up hangs";
        EXPECT_EQ(child.exitCode(), 0) << output.right(2000).toStdString();
        // A filter that matches nothing also exits with 0, so the report itself must say that one
        // test passed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << "the fresh process ran the case";
        return;
    }
    // The case is about a host without a Qt application; with one present, the start-up would make
    // no temporary application and no pump.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    // Its run does nothing; what matters is the destructor, which posts an event to an object on
    // the host's thread and so needs that thread's posting lock.
    struct PostsWhenReleased : AssetNotification {
        explicit PostsWhenReleased(QObject* r) : receiver(r) {}
        ~PostsWhenReleased() override { QCoreApplication::postEvent(receiver, new QEvent(QEvent::User)); }
        void run() override {}
        QObject* receiver;
    };
    // The pump lets the notice go on its own time, as late as the process's exit: its receiver
    // outlives this body.
    static QObject* const onTheHostsThread = new QObject;
    // Sent before the start-up, so the notice is already waiting when the hub moves to the pump's
    // thread. Qt moves an object's pending events along with it.
    AssetHub::instance()->send(new PostsWhenReleased(onTheHostsThread));
    const QString support = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
    const std::wstring s = wide(support), user = wide(sandboxPath("fresh"));
    // Returning at all is the main result here: a start-up that deleted the notice under the lock
    // would not come back.
    ASSERT_TRUE(dorrinInitLibraryExW(s.c_str(), user.c_str(), user.c_str(), nullptr));
    dorrinTerminateLibrary();
}

// The suite's pool: four threads open, develop and close files at once, two of them the same file.
TEST_F(DorrinInProcess, FourThreadsAtOnce)
{
    // Threads 0 and 1 open the first file and threads 2 and 3 the second, so handles of one file
    // and of different files are in use together.
    const QString first = writeDng(sandboxPath("pool1")), second = writeDng(sandboxPath("pool2"));
    std::atomic<int> delivered{0};
    std::vector<std::thread> pool;
    // The thread number is captured by value because the loop goes on changing it. The other
    // captures are references, which hold because all threads are joined before the body ends.
    for (int i = 0; i < 4; ++i)
        pool.emplace_back([&, i] {
            DorrinImageHandle* h = dorrinOpenFileW(wide(i < 2 ? first : second).c_str());
            if (!h)
                return;
            // Each thread uses its own values, sharpening 0 to 3 and white balance 1 to 4, so the
            // handles of one file carry different settings.
            dorrinSetSharpen(h, i);
            dorrinSetWB(h, i + 1);
            if (dorrinPrepareFinalImage(h)) {
                const int w = dorrinGetImageWidth(h), ht = dorrinGetImageHeight(h);
                // Eight-bit output this time: one byte a sample and three a pixel, so the row
                // stride is w * 3 and the channel pointers lie one byte apart.
                std::vector<unsigned char> buffer(size_t(w) * size_t(ht) * 3);
                DorrinRowTransfer t{w * 3, 3, 0, ht, buffer.data(), buffer.data() + 1, buffer.data() + 2, 8};
                if (w > 0 && dorrinDeliverImage(h, &t))
                    ++delivered;
            }
            DorrinTagItem item{};
            // Only -2 means that nothing was read. A result of -1 still comes with a filled item,
            // the last one, whose texts must be released.
            if (dorrinGetExif(h, 0, &item) != -2)
                dorrinReleaseTagItem(&item);
            dorrinCloseFile(h);
        });
    for (std::thread& t : pool)
        t.join();
    // A thread that could not open, prepare or deliver ends without counting, so any such failure
    // shows as a number below 4.
    EXPECT_EQ(delivered.load(), 4);
}

} // namespace

// As the suite's pool hosts: no Qt application object.
int main(int argc, char** argv)
{
    const QByteArray root = sandbox().path().toUtf8();
    // The folders are created before the variables name them, so that they exist when they are
    // first looked up.
    for (const char* sub : {"home", "config", "data", "cache"})
        QDir(sandbox().path()).mkpath(QString::fromLatin1(sub));
    // The last argument makes setenv replace a value that is already set, which keeps the user's
    // real settings and data out of the run.
    setenv("HOME", (root + "/home").constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    // No application object is made before this, so the start-ups in the cases take the road with
    // a temporary application and the notice pump.
    return RUN_ALL_TESTS();
}
