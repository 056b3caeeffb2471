// The camera profiler: its construction checks, its argument lists, and whole runs on a generated
// DNG of a catalogue on disk with the profiling programs replaced by a stand-in that records its
// arguments and can fail, hang or be missing.
#include "../../../testsupport/DngFixture.h"
#include "../../../testsupport/DngTestCamera.h"
#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Asset/tests/TestAssets.h"
#include "../../Globals/tests/XdgSandbox.h"
#include "../../Settings/tests/SettingsTestSupport.h"

#include "cameras/ArgyllCameraProfiler.h"
#include "Asset/AssetHub.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Pipe/ImagePipeline.h"
#include "Pipe/PipeFilter.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <lcms2.h>
#include <tiffio.h>

#include <cmath>

namespace {

// A Qt message handler is a plain function and cannot carry an object with it, so the collected
// messages live in a global.
QStringList g_log;
// Messages are kept and not passed on to the earlier handler, which is why the assertions below
// print g_log when they fail.
void collect(QtMsgType, const QMessageLogContext&, const QString& text) { g_log << text; }

// Collects log messages for as long as it lives. The destructor puts the earlier handler back even
// when an ASSERT leaves the test early. Creating one empties the shared log, so a second one
// inside the first would lose what had been gathered.
struct RunLog
{
    QtMessageHandler previous;
    RunLog() { g_log.clear(); previous = qInstallMessageHandler(collect); }
    ~RunLog() { qInstallMessageHandler(previous); }
    bool has(const QString& part) const
    {
        // The text must lie within one message; it is not matched across two.
        for (const QString& l : g_log)
            if (l.contains(part))
                return true;
        return false;
    }
};

// A program folder holding the stand-in as the named programs.
QString programFolder(const QString& root, const QStringList& programs)
{
    const QString bin = root + QStringLiteral("/bin");
    QDir().mkpath(bin);
    // QFile::copy() carries over the permissions, so the copies stay executable. It does not
    // replace an existing file, so a root folder serves for one set of programs.
    for (const QString& p : programs)
        QFile::copy(QStringLiteral(ARGYLL_STANDIN), bin + QLatin1Char('/') + p);
    return bin;
}

// The recorded runs: each the program's name followed by its arguments.
QList<QStringList> recordedRuns(const QString& logPath)
{
    QList<QStringList> runs;
    QFile f(logPath);
    // A missing log is the normal result when no program ran, and it reads as an empty list. Tests
    // count on this to show that nothing was started.
    if (!f.open(QIODevice::ReadOnly))
        return runs;
    // One line is one run, with tabs between the arguments. The line break at the end gives an
    // empty last piece, which is skipped, while an empty argument inside a line is kept.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty())
            runs << QString::fromLocal8Bit(line).split(QLatin1Char('\t'));
    return runs;
}

} // namespace

TEST(ArgyllConstruction, EachCheckFailsWithItsMessage)
{
    QTemporaryDir dir;
    const QString full = programFolder(dir.path() + "/full", {"scanin", "colprof"});
    const QString noScanin = programFolder(dir.path() + "/noscanin", {"colprof"});
    const QString noColprof = programFolder(dir.path() + "/nocolprof", {"scanin"});
    const QString notExec = programFolder(dir.path() + "/notexec", {"scanin", "colprof"});
    // The file stays in place and loses its execute permission, so this case reaches the second
    // half of "not found or not executable".
    QFile::setPermissions(notExec + "/colprof", QFile::ReadOwner | QFile::WriteOwner);
    const QString ref = dir.path() + "/ref";
    QDir().mkpath(ref);
    // The second case names an existing file where a folder is expected. The others break one
    // thing at a time, so the message shows which check answered.
    struct Case {
        QString bin, ref, message;
    } cases[] = {
        {dir.path() + "/missing", ref, "Invalid Argyll bin folder: " + dir.path() + "/missing"},
        {ref + "/../full/bin/scanin", ref, "Invalid Argyll bin folder: " + ref + "/../full/bin/scanin"},
        {noScanin, ref, "Argyll 'scanin' not found or not executable."},
        {noColprof, ref, "Argyll 'colprof' not found or not executable."},
        {notExec, ref, "Argyll 'colprof' not found or not executable."},
        {full, dir.path() + "/noref", "Invalid Argyll ref folder: " + dir.path() + "/noref"},
    };
    for (const Case& c : cases) {
        try {
            ArgyllCameraProfiler p(c.bin, c.ref);
            // Reached only when the constructor did not throw, which would otherwise let the case
            // pass without a check.
            ADD_FAILURE() << "no error for " << qPrintable(c.message);
        } catch (const IBError& e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.type(), IBError::ProfilerError);
            EXPECT_EQ(e.file(), QStringLiteral("src/cameras/ArgyllCameraProfiler"));
        }
    }
    ArgyllCameraProfiler ok(full, ref);
    // The default chart matters further down: the raw exposure test leaves it alone and expects
    // "ColorChecker SG" in the description.
    EXPECT_EQ(ok.chartType, ArgyllCameraProfiler::ColorCheckerSG);
}

TEST(ArgyllConstruction, TheChartTable)
{
    QTemporaryDir dir;
    ArgyllCameraProfiler p(programFolder(dir.path(), {"scanin", "colprof"}), dir.path());
    ASSERT_EQ(p.charts().size(), 5);
    // The rows stand in the order of the enum values 0 to 4, since the loop turns its index into
    // the chart type. The rotated and mini charts have recognition templates of their own but
    // share the reference values of the full charts.
    const char* rows[5][3] = {{"ColorChecker", "ColorChecker.cht", "ColorChecker.cie"},
                              {"ColorChecker SG", "ColorCheckerSG.cht", "ColorCheckerSG.cie"},
                              {"Mini ColorChecker", "MiniCC2.cht", "ColorChecker.cie"},
                              {"Rotated ColorCheckerSG", "Rotated_ColorCheckerSG.cht", "ColorCheckerSG.cie"},
                              {"Rotated Mini ColorChecker", "Rotated_MiniCC2.cht", "ColorChecker.cie"}};
    for (int i = 0; i < 5; ++i) {
        const ArgyllCameraProfiler::ChartData& c = p.charts()[ArgyllCameraProfiler::eChartType(i)];
        EXPECT_EQ(int(c.type), i);
        EXPECT_STREQ(c.name, rows[i][0]);
        EXPECT_STREQ(c.recognitionTemplate, rows[i][1]);
        EXPECT_STREQ(c.referenceValues, rows[i][2]);
    }
}

TEST(ArgyllImage, FourteenBitsBecomeSixteen)
{
    // The conversion multiplies by 4 and stops at 65535: 8191 gives 32764 and 16383 gives 65532,
    // while 16384 would give 65536 and is held at the limit.
    const int in[] = {0, 1, 8191, 16383, 16384, 16385, 65535};
    const int out[] = {0, 4, 32764, 65532, 65535, 65535, 65535};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(CameraProfiler::to16Bits(in[i]), out[i]) << in[i];
}

TEST(ArgyllArguments, Scanin)
{
    // The order counts as well as the content: options first, then the output after -O, then the
    // image, the chart template and the reference values.
    EXPECT_EQ(ArgyllCameraProfiler::scaninArguments("/p/a.ti3", "/p/a.tiff", "/r/x.cht", "/r/x.cie"),
              QStringList({"-p", "-dipn", "-G", "1.0", "-O", "/p/a.ti3", "/p/a.tiff", "/r/x.cht", "/r/x.cie"}));
}

TEST(ArgyllArguments, ColprofDescriptionFollowsTheRawExposure)
{
    const QString c = QString::fromLatin1(ArgyllCameraProfiler::copyrightText());
    // An exposure enters the description only when it is in use and not zero, with its sign and up
    // to six significant digits, so a third becomes +0.333333. In the last case the model already
    // starts with the make in other letter case, so the make is not repeated; runs of spaces are
    // reduced to one.
    struct Case {
        const char* make;
        const char* model;
        bool use;
        double ev;
        const char* camera;
        const char* description;
    } cases[] = {
        {"Acme", "X100", false, 0.5, "Acme X100", "Acme X100 Linear (shot, ColorChecker)"},
        {"Acme", "X100", true, 0, "Acme X100", "Acme X100 Linear (shot, ColorChecker)"},
        {"Acme", "X100", true, 0.5, "Acme X100", "Acme X100 Linear (shot, +0.5, ColorChecker)"},
        {"Acme", "X100", true, -0.25, "Acme X100", "Acme X100 Linear (shot, -0.25, ColorChecker)"},
        {"Acme", "X100", true, 1.0 / 3, "Acme X100", "Acme X100 Linear (shot, +0.333333, ColorChecker)"},
        {"  NIKON   CORPORATION ", "Nikon Corporation  D800", false, 0, "NIKON CORPORATION D800",
         "NIKON CORPORATION D800 Linear (shot, ColorChecker)"},
    };
    for (const Case& k : cases) {
        const QStringList args = ArgyllCameraProfiler::colprofArguments(
            true, k.make, k.model, "shot", k.use, k.ev, "ColorChecker", "/g/a.icc", "a");
        // The make is passed with its spaces reduced too, so the raw text of the case cannot be
        // compared directly.
        const QString make = QString::fromLatin1(k.make).simplified();
        EXPECT_EQ(args, QStringList({"-v", "-A", make, "-M", k.camera, "-D", k.description, "-C", c, "-U", "1.3",
                                     "-q", "h", "-a", "m", "-O", "/g/a.icc", "a"}))
            << k.description;
    }
    // Without a camera reader nothing names the camera.
    EXPECT_EQ(ArgyllCameraProfiler::colprofArguments(false, "", "", "shot", false, 0, "ColorChecker", "/g/a.icc", "a"),
              QStringList({"-v", "-C", c, "-U", "1.3", "-q", "h", "-a", "m", "-O", "/g/a.icc", "a"}));
}

// Whole runs on a generated DNG of a catalogue on disk.
class ArgyllRun : public Catalogue
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the steps below use the folder and database it
        // provides.
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        AssetHub::instance();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        CameraReaderFactory::initialize();
        // The globals outlive a single test: they are made once and reused, so what a test changes
        // in them has to be put back in TearDown().
        if (!globals)
            globals = new Globals;
        // Profiles are made in profiler mode only, whose main pipe holds the equalizer step.
        globals->profilerMode = true;
        ASSERT_TRUE(dngtestcamera::registerOnce());
        // The user's home is kept before it is pointed into the temporary folder, where the
        // generated profiles and images then land.
        savedHome = globals->userHome;
        home = dir.path() + QStringLiteral("/home");
        QDir().mkpath(home);
        globals->userHome = BString(home);
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        // The folder has to be ready before dngVersion() asks it for its database id.
        folder->waitBlock(user);
        ref = dir.path() + QStringLiteral("/ref");
        QDir().mkpath(ref);
        bin = programFolder(dir.path(), {"scanin", "colprof"});
        logPath = dir.path() + QStringLiteral("/runs.log");
        qputenv("LMV_ARGYLL_LOG", QFile::encodeName(logPath));
        // Environment variables last for the whole process, so a failure mode left by an earlier
        // test is cleared before this one starts.
        qunsetenv("LMV_ARGYLL_SCANIN");
        qunsetenv("LMV_ARGYLL_COLPROF");
    }

    void TearDown() override
    {
        // The masters and their camera readers may still be at work in other threads. They are
        // waited for before the references are dropped and the catalogue is taken down.
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            for (Asset* a : {static_cast<Asset*>(m.get()), static_cast<Asset*>(m->cameraReaderAsset().get())})
                while (a && a->isActive())
                    QThread::msleep(1);
        masters.clear();
        globals->userHome = savedHome;
        // The wait is a static member that two tests change, to 500 ms and to 120000 ms, so it
        // goes back to five minutes for the next test.
        ArgyllCameraProfiler::s_scaninWaitMs = 5 * 60 * 1000;
        Catalogue::TearDown();
    }

    AssetPtr<VersionAsset> dngVersion(const QString& name, quint64 id, int grey = 128)
    {
        DngFixture::Options o;
        QImage photo(64, 48, QImage::Format_RGB888);
        photo.fill(qRgb(grey, grey, grey));
        // One row runs from red towards yellow, so that the picture is not flat grey. At the last
        // column the green value is 63 * 4 = 252, which still fits a byte.
        for (int x = 0; x < 64; ++x)
            photo.setPixel(x, 10, qRgb(255, x * 4, 0));
        o.photo = photo;
        return dngVersion(name, id, o);
    }

    // Takes a DNG from file to usable version: writes it, loads its master, corrects the master's
    // row, loads the master again, and then creates the version with its settings. Failures here
    // are reported with EXPECT and the work goes on, so some callers check the result for null.
    AssetPtr<VersionAsset> dngVersion(const QString& name, quint64 id, DngFixture::Options o)
    {
        DngFixture::Result r;
        EXPECT_TRUE(DngFixture::write(folderPath + "/" + name, o, r));
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        // The row names the reader and the cropped size, not the full sensor size, as this is the
        // picture that comes out.
        row.camera = BString("DngReader");
        row.fileWidth = o.cropWidth;
        row.fileHeight = o.cropHeight;
        assets->masterTable.updateItem(row);
        // The table was changed behind the loaded master. It is therefore dropped and asked for
        // again, and the second load works from the changed row.
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        // Kept so that TearDown() can wait for this master to become idle.
        masters.append(m);
        const DbID vid = m->createVersion(DbID(db, id), DbID(db, id + 1));
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        // A new version is given a full set of default settings in the database, which the tests
        // can then load and alter.
        settings.toSettingsItems(rows, vid, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(vid)));
    }

    QString home, folderPath, ref, bin, logPath;
    BString savedHome;
    AssetPtr<PathAsset> folder;
    // The masters made by dngVersion(), held until TearDown() has seen them come to rest.
    QList<AssetPtr<ImageMasterAsset>> masters;
};

TEST_F(ArgyllRun, AProfileRunsBothProgramsWithTheirArguments)
{
    AssetPtr<VersionAsset> v = dngVersion("chart.dng", 301);
    ASSERT_FALSE(v.isNull());
    ArgyllCameraProfiler p(bin, ref);
    p.chartType = ArgyllCameraProfiler::ColorChecker;
    RunLog log;
    const QString icc = p.createProfile(v);
    ASSERT_FALSE(icc.isEmpty()) << qPrintable(g_log.join('\n'));
    EXPECT_TRUE(QFileInfo::exists(icc));
    EXPECT_TRUE(icc.startsWith(home + "/Generated Profiles/")) << qPrintable(icc);
    // The name contains dots from its time stamp, so completeBaseName() is needed: it removes just
    // the last suffix, where baseName() would cut at the first dot.
    const QString base = QFileInfo(icc).completeBaseName();
    EXPECT_TRUE(QRegularExpression("\\.\\d{4}-\\d\\d-\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d$").match(base).hasMatch())
        << qPrintable(base);
    const QString images = home + "/Profile Images/";
    EXPECT_TRUE(QFileInfo::exists(images + base + ".tiff"));
    const QList<QStringList> runs = recordedRuns(logPath);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0], QStringList({"scanin", "-p", "-dipn", "-G", "1.0", "-O", images + base + ".ti3",
                                    images + base + ".tiff", ref + "/ColorChecker.cht", ref + "/ColorChecker.cie"}));
    // Guards the element and the slice taken below from a run with too few arguments.
    ASSERT_GE(runs[1].size(), 8);
    EXPECT_EQ(runs[1][0], "colprof");
    // colprof gets the full path of the profile but the bare base name of the measurements, with
    // neither folder nor suffix.
    EXPECT_EQ(runs[1].mid(runs[1].size() - 3), QStringList({"-O", icc, base}));
    EXPECT_TRUE(log.has("--- scanin ----"));
    EXPECT_TRUE(log.has("scanin: stand-in done"));
    EXPECT_TRUE(log.has("--- colprof ----"));

    // The TIFF holds the step's samples in 16 bits.
    TIFF* tif = TIFFOpen(QFile::encodeName(images + base + ".tiff").constData(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, spp = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(spp, 3);
    AssetPtr<TileStack> s = v->tileStack(0);
    AutoUser users;
    ASSERT_EQ(s->waitBlock(users), 0);
    // The expected pixels are taken from the pipeline itself, at the step of the equalizer, so the
    // test compares the file with the real intermediate result and not with fixed numbers.
    const int step = s->pipe().filter("Equalizer_Builtin")->step();
    EXPECT_EQ(QSize(int(w), int(h)), s->sizeAt(step));
    // A one-pixel rectangle in the corner fetches the first tile. The positions checked below, up
    // to x = 30 and y = 20, are read from that one tile.
    AssetPtr<StackTile> t = s->tilesIn(QRect(0, 0, 1, 1), step).value(0);
    ASSERT_FALSE(t.isNull());
    ASSERT_EQ(t->waitBlock(users), 0);
    // The file interleaves its three channels while the tile keeps them in planes. For x = 5 and
    // channel 2 the file's value is at 17 and the tile's at 5 + 2 * planeWords().
    std::vector<uint16_t> line(size_t(w) * 3);
    for (int y : {0, 8, 20}) {
        ASSERT_EQ(TIFFReadScanline(tif, line.data(), uint32_t(y), 0), 1);
        for (int x : {0, 5, 30})
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(line[size_t(x) * 3 + c],
                          CameraProfiler::to16Bits(t->image()->row16(y)[x + c * t->image()->planeWords()]))
                    << x << "," << y << " plane " << c;
    }
    TIFFClose(tif);
}

TEST_F(ArgyllRun, AnUnknownChartWritesTheImageAndRunsNothing)
{
    AssetPtr<VersionAsset> v = dngVersion("seven.dng", 311);
    ArgyllCameraProfiler p(bin, ref);
    // The chart types run from 0 to 4, so 7 has no entry in the table.
    p.chartType = ArgyllCameraProfiler::eChartType(7);
    RunLog log;
    EXPECT_TRUE(p.createProfile(v).isEmpty());
    EXPECT_TRUE(log.has("Unknown chart type: 7"));
    EXPECT_TRUE(recordedRuns(logPath).isEmpty());
    // The image is written before the chart is looked up, so one TIFF remains although no profile
    // was made.
    EXPECT_EQ(QDir(home + "/Profile Images").entryList({"*.tiff"}, QDir::Files).size(), 1);
}

TEST_F(ArgyllRun, FailingHangingAndMissingProgramsGiveNoProfile)
{
    AssetPtr<VersionAsset> v = dngVersion("fail.dng", 321);
    ArgyllCameraProfiler p(bin, ref);
    {
        qputenv("LMV_ARGYLL_SCANIN", "fail");
        RunLog log;
        EXPECT_TRUE(p.createProfile(v).isEmpty());
        EXPECT_TRUE(log.has("Error running scanin: 1"));
        EXPECT_EQ(recordedRuns(logPath).size(), 1) << "colprof ran after scanin failed";
        qunsetenv("LMV_ARGYLL_SCANIN");
    }
    // Runs are added to the end of the log, so it is removed between blocks; otherwise the counts
    // would include earlier runs.
    QFile::remove(logPath);
    {
        qputenv("LMV_ARGYLL_COLPROF", "fail");
        RunLog log;
        EXPECT_TRUE(p.createProfile(v).isEmpty());
        EXPECT_TRUE(log.has("Error running colprof: 1"));
        // Two runs are recorded because scanin succeeded and colprof noted its arguments before it
        // failed.
        EXPECT_EQ(recordedRuns(logPath).size(), 2);
        qunsetenv("LMV_ARGYLL_COLPROF");
    }
    QFile::remove(logPath);
    {
        // A hanging scanin is ended once its wait runs out, and the run fails (one that waited
        // for the stand-in's hour holds the test until its own limit ends it).
        ArgyllCameraProfiler::s_scaninWaitMs = 500;
        qputenv("LMV_ARGYLL_SCANIN", "hang");
        RunLog log;
        EXPECT_TRUE(p.createProfile(v).isEmpty());
        EXPECT_TRUE(log.has("Error running scanin: no result after 500 ms"));
        EXPECT_EQ(recordedRuns(logPath).size(), 1);
        qunsetenv("LMV_ARGYLL_SCANIN");
    }
    {
        // A program removed after construction cannot start: the run fails.
        QFile::remove(bin + "/colprof");
        // The profiler was built while both programs existed, so its construction checks had
        // passed. scanin still runs here, and the failure belongs to colprof.
        RunLog log;
        EXPECT_TRUE(p.createProfile(v).isEmpty());
        EXPECT_TRUE(log.has("Error running colprof: the program could not be started"));
    }
}

// The profile's description names the version's raw exposure when the version uses one: the
// exposure switched on and not zero, whatever value a switched-off exposure keeps.
TEST_F(ArgyllRun, TheDescriptionCarriesTheVersionsRawExposure)
{
    const struct
    {
        const char* name;
        bool enabled;
        double value;
        const char* exposure; // between the version's name and the chart's
    } cases[] = {
        {"switched on, raised", true, 0.5, "+0.5, "},
        {"switched on, lowered", true, -0.25, "-0.25, "},
        {"switched on at zero", true, 0.0, ""},
        {"switched off, raised", false, 0.5, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reads exactly two runs, so the record of the case before must go first.
        QFile::remove(logPath);
        AssetPtr<VersionAsset> v = dngVersion(QStringLiteral("ev%1.dng").arg(QString::number(n)), quint64(331 + n));
        ++n;
        AssetPtr<SettingsAsset> sa = v->settingsAsset();
        AutoUser user;
        // The settings have to be loaded before they are changed, or there might be no layer to
        // change.
        ASSERT_EQ(sa->waitBlock(user), 0);
        {
            // The lock covers just the change of the two options. The block ends before
            // createProfile() is called, so the profiler does not run while this thread holds the
            // lock.
            QMutexLocker lock(sa->dataLock());
            SettingsLayer* main = sa->settings.layerByID(0);
            ASSERT_NE(main, nullptr);
            main->options->setBool(QStringLiteral("enableRawExposure"), 0, c.enabled);
            main->options->setDouble(QStringLiteral("rawExposure"), 0, c.value);
        }
        ArgyllCameraProfiler p(bin, ref);
        ASSERT_FALSE(p.createProfile(v).isEmpty());
        const QList<QStringList> runs = recordedRuns(logPath);
        ASSERT_EQ(runs.size(), 2);
        const int d = runs[1].indexOf("-D");
        // Position 0 is the program's name, so a real option stands later; a missing one gives -1
        // and fails here, before its neighbour is read.
        ASSERT_GT(d, 0);
        // With an exposure of 0.5 in use the ending is "(name, +0.5, ColorChecker SG)"; switched
        // off or at zero it is "(name, ColorChecker SG)". Only the ending is compared, which
        // leaves the camera's name out of this test.
        const QString ending = QStringLiteral("(") + QString(v->row().name) + QStringLiteral(", ") +
                               QLatin1String(c.exposure) + QStringLiteral("ColorChecker SG)");
        EXPECT_TRUE(runs[1][d + 1].endsWith(ending)) << qPrintable(runs[1][d + 1]) << " vs " << qPrintable(ending);
    }
}

TEST_F(ArgyllRun, NoVersionGivesNoImage)
{
    ArgyllCameraProfiler p(bin, ref);
    // A null version is an accepted input that yields an empty name or a null image, with no
    // program started.
    EXPECT_TRUE(p.createProfile(AssetPtr<VersionAsset>()).isEmpty());
    EXPECT_EQ(p.createProfileImage(AssetPtr<VersionAsset>()), nullptr);
    EXPECT_TRUE(p.profileNameWithTimestamp(nullptr).isEmpty());
    EXPECT_TRUE(recordedRuns(logPath).isEmpty());
}

// The real profiling programs on a drawn colour target: the profile they make must map the
// target's camera values back to its reference colours.
namespace {

// One measured field of the target, pairing the colour it should have with what the camera
// recorded for it.
struct Patch
{
    QString id;
    double xyz[3];
    double rgb[3];
};

// The patches scanin measured: reference XYZ and device RGB, both on a 0..100 scale.
QList<Patch> readTi3(const QString& path)
{
    QList<Patch> patches;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return patches;
    // The column names come from the file's format section, which precedes the data, so the order
    // of the columns may vary.
    QStringList fields;
    bool inFormat = false, inData = false;
    for (const QString& raw : QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'))) {
        const QStringList w = raw.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.isEmpty())
            continue;
        // The markers are compared as whole words, so BEGIN_DATA_FORMAT is not taken for
        // BEGIN_DATA. Text outside the two sections, such as the header, matches no branch and is
        // passed over.
        if (w[0] == "BEGIN_DATA_FORMAT") {
            inFormat = true;
        } else if (w[0] == "END_DATA_FORMAT") {
            inFormat = false;
        } else if (inFormat) {
            fields << w;
        } else if (w[0] == "BEGIN_DATA") {
            inData = true;
        } else if (w[0] == "END_DATA") {
            inData = false;
        } else if (inData && w.size() == fields.size()) {
            Patch p;
            // The format section must name SAMPLE_ID and the six colour columns, since a name's
            // position there picks the word here.
            p.id = w[fields.indexOf("SAMPLE_ID")];
            const char* xyz[3] = {"XYZ_X", "XYZ_Y", "XYZ_Z"};
            const char* rgb[3] = {"RGB_R", "RGB_G", "RGB_B"};
            for (int c = 0; c < 3; ++c) {
                p.xyz[c] = w[fields.indexOf(xyz[c])].toDouble();
                p.rgb[c] = w[fields.indexOf(rgb[c])].toDouble();
            }
            patches << p;
        }
    }
    return patches;
}

} // namespace

TEST_F(ArgyllRun, TheRealProgramsProfileADrawnColourTarget)
{
    const QString realBin = QStringLiteral("/usr/bin");
    const QString realRef = QStringLiteral("/usr/share/color/argyll/ref");
    // The test needs programs and reference files from the system. Where they are absent it counts
    // as skipped and not as failed.
    if (!QFileInfo(realBin + "/scanin").isExecutable() || !QFileInfo(realBin + "/colprof").isExecutable() ||
        !QFileInfo::exists(realRef + "/ColorChecker.cht"))
        GTEST_SKIP() << "the profiling programs and their reference files are not installed";
    DngFixture::Options o;
    ASSERT_TRUE(o.photo.load(QStringLiteral(ARGYLL_CHART_PNG)));
    // Clearing the lowest bit rounds each side down to an even number, so 641 would become 640.
    o.width = o.photo.width() & ~1;
    o.height = o.photo.height() & ~1;
    // The crop covers the whole picture, so that no part of the target is cut away before scanin
    // looks for it.
    o.cropX = o.cropY = 0;
    o.cropWidth = o.width;
    o.cropHeight = o.height;
    AssetPtr<VersionAsset> v = dngVersion("target.dng", 341, o);
    ASSERT_FALSE(v.isNull());
    // The real programs get up to two minutes, in milliseconds; TearDown() restores the usual
    // wait.
    ArgyllCameraProfiler::s_scaninWaitMs = 120000;
    ArgyllCameraProfiler p(realBin, realRef);
    p.chartType = ArgyllCameraProfiler::ColorChecker;
    RunLog log;
    const QString icc = p.createProfile(v);
    ASSERT_FALSE(icc.isEmpty()) << qPrintable(g_log.join('\n'));
    ASSERT_TRUE(QFileInfo::exists(icc)) << qPrintable(g_log.join('\n'));

    cmsHPROFILE in = cmsOpenProfileFromFile(QFile::encodeName(icc).constData(), "r");
    ASSERT_NE(in, nullptr);
    // The result has to be an input profile for RGB, the kind that describes a camera, and not
    // merely a file that opens.
    EXPECT_EQ(cmsGetColorSpace(in), cmsSigRgbData);
    EXPECT_EQ(cmsGetDeviceClass(in), cmsSigInputClass);
    // The reference values are measured colours (their white is the target's paper, not the
    // perfect diffuser), so the profile is read colorimetrically as it stands.
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    ASSERT_NE(t, nullptr);

    // The measurements lie beside the profile image under the same base name, so the patches
    // compared are the ones this profile was made from.
    const QList<Patch> patches =
        readTi3(home + "/Profile Images/" + QFileInfo(icc).completeBaseName() + ".ti3");
    ASSERT_EQ(patches.size(), 24);
    // The D50 white on the 0..100 scale of the file, the white that profile colours refer to; the
    // wanted Lab values have to use the same one.
    const double white[3] = {96.42, 100.0, 82.49};
    double sum = 0;
    for (const Patch& patch : patches) {
        // The double format of lcms2 takes RGB from 0 to 1, so the percentages are divided by 100.
        const double rgb[3] = {patch.rgb[0] / 100, patch.rgb[1] / 100, patch.rgb[2] / 100};
        cmsCIELab got;
        cmsDoTransform(t, rgb, &got, 1);
        double f[3];
        for (int c = 0; c < 3; ++c) {
            // The standard XYZ to Lab conversion, with a cube root above about 0.008856 and a
            // straight line below it. A ratio of 0.18 gives f = 0.565 and a lightness near 49.5; a
            // ratio of 0 gives 16 / 116 and so a lightness of 0.
            const double r = patch.xyz[c] / white[c];
            f[c] = r > 216.0 / 24389 ? std::cbrt(r) : (24389.0 / 27 * r + 16) / 116;
        }
        const double want[3] = {116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
        // The colour difference is the plain distance between the two Lab points.
        const double dE = std::sqrt((got.L - want[0]) * (got.L - want[0]) + (got.a - want[1]) * (got.a - want[1]) +
                                    (got.b - want[2]) * (got.b - want[2]));
        sum += dE;
        // The single differences go into the test report, so a bad patch can be found even though
        // the limit applies to the mean.
        RecordProperty(qPrintable("dE_" + patch.id), qPrintable(QString::number(dE, 'f', 2)));
    }
    const double mean = sum / patches.size();
    RecordProperty("mean_dE", qPrintable(QString::number(mean, 'f', 2)));
    // The mean allows for some patches that fit less well. The division is sound because the count
    // of 24 was asserted above.
    EXPECT_LT(mean, 5.0);
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(in);
}

// The debug log names each program run with its whole argument list, before the program's output,
// and names it too when the program cannot be started.
TEST_F(ArgyllRun, TheLogNamesEachProgramWithItsArgumentsBeforeItsOutput)
{
    AssetPtr<VersionAsset> v = dngVersion("named.dng", 331);
    ArgyllCameraProfiler p(bin, ref);
    p.chartType = ArgyllCameraProfiler::ColorChecker;
    {
        RunLog log;
        ASSERT_FALSE(p.createProfile(v).isEmpty()) << qPrintable(g_log.join('\n'));
        const QList<QStringList> runs = recordedRuns(logPath);
        ASSERT_EQ(runs.size(), 2);
        for (const QStringList& run : runs) {
            SCOPED_TRACE(qPrintable(run[0]));
            // The record begins with the bare program name, so putting the folder in front
            // rebuilds the whole command with its arguments separated by spaces.
            const QString line = bin + QLatin1Char('/') + run.join(QLatin1Char(' '));
            // indexOf() compares whole messages here, not parts of them. Missing output gives -1,
            // and the comparison below then fails too, since the command's position is at least 0.
            const int named = g_log.indexOf(line), output = g_log.indexOf("--- " + run[0] + " ----");
            ASSERT_GE(named, 0) << qPrintable(g_log.join('\n'));
            EXPECT_LT(named, output);
        }
    }
    QFile::remove(logPath);
    // The profiler already exists and keeps its folder, so the missing program is met only when it
    // is to be started.
    QFile::remove(bin + "/scanin");
    RunLog log;
    EXPECT_TRUE(p.createProfile(v).isEmpty());
    EXPECT_TRUE(log.has("Error running scanin: the program could not be started"));
    bool named = false;
    // The file names carry a time stamp and cannot be predicted for a run that recorded nothing,
    // so only the fixed start of the command is compared.
    for (const QString& l : g_log)
        named = named || l.startsWith(bin + "/scanin -p -dipn ");
    EXPECT_TRUE(named) << qPrintable(g_log.join('\n'));
}

LMV_XDG_SANDBOX_MAIN
