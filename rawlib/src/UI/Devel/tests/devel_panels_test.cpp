// The developer panel and its raw statistics tab: the tabs, the switches and where they go, and
// measurements of generated DNG versions of a catalogue on disk with known samples.
// With LMV_SCREENSHOT_DIR set, the panel is written there as PNG files.
#include "../../../../testsupport/DngFixture.h"
#include "../../../../testsupport/DngTestCamera.h"
#include "../../../Catalogue/tests/CatalogueFixture.h"
#include "../../../Asset/tests/TestAssets.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "DevelTestSupport.h"
#include "../../../Settings/tests/SettingsTestSupport.h"

#include "Asset/AssetHub.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "UI/Devel/CameraProfilingWidget.h"
#include "Commands/Commander.h"
#include "Asset/ExifAsset.h"
#include "UI/Devel/DSModel.h"
#include "Globals/Globals.h"
#include "UI/Devel/DevelPrefs.h"
#include <QComboBox>
#include <QAbstractButton>
#include "UI/Devel/DevelStats.h"
#include "UI/Devel/DeveloperWidget.h"
#include "Metadata/ExifList.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Settings/Settings.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileSystemModel>
#include <QListView>
#include <QSlider>
#include "UI/Panels/BLabel.h"
#include "Options/OptionList.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "../../Kit/tests/UiDrain.h"
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QThread>

using develtests::saveShot;
using develtests::setIso;

// A catalogue on disk with one photo folder, into which dngVersion puts generated DNGs. Globals
// and the singletons live on from test to test, so SetUp resets the settings and the three raw
// flags. It does not reset hrON, profilerMode or resourceUsage: a test that changes one of those
// has to put it back itself.
class DevelPanels : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        AssetHub::instance();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        CameraReaderFactory::initialize();
        // Created once and kept for later tests in the same process, which is why the lines below
        // reset its contents instead of relying on a new object.
        if (!globals)
            globals = new Globals;
        globals->settings.clear();
        globals->userHome = BString(dir.path() + QStringLiteral("/home"));
        globals->blackSub = globals->inputScale = globals->applyGains = true;
        ASSERT_TRUE(dngtestcamera::registerOnce());
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        // dngVersion uses the folder's id as the parent key of its masters, so the folder is
        // waited for before any test body runs.
        folder->waitBlock(user);
    }

    void TearDown() override
    {
        // Commander outlives the fixture, so its reference to a version of this catalogue is
        // dropped before the catalogue is torn down.
        Commander::instance()->hotVersion = AssetPtr<VersionAsset>();
        // Both the master and its camera reader must be idle before the references go. A master
        // without a reader gives a null pointer, which counts as idle.
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            for (Asset* a : {static_cast<Asset*>(m.get()), static_cast<Asset*>(m->cameraReaderAsset().get())})
                uidrain::waitFor([a] { return !a || !a->isActive(); });
        masters.clear();
        Catalogue::TearDown();
    }

    // Writes a DNG into the folder, loads its master, corrects the master's table row, loads the
    // master again and creates a version with stored settings. It uses up two ids, id and id + 1,
    // so callers space theirs: 401, 411, 421. The samples written to the file come back in r for
    // comparison.
    AssetPtr<VersionAsset> dngVersion(const QString& name, quint64 id, const DngFixture::Options& o,
                                      DngFixture::Result& r)
    {
        // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function that
        // returns void. Callers check the returned pointer for null instead.
        EXPECT_TRUE(DngFixture::write(folderPath + "/" + name, o, r));
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        // The row gets the reader's name and the crop size of the options, and goes back to the
        // table before the master is loaded a second time.
        MasterTableItem row = m->row();
        row.camera = BString("DngReader");
        row.fileWidth = o.cropWidth;
        row.fileHeight = o.cropHeight;
        assets->masterTable.updateItem(row);
        // The first master was loaded before the row changed. It is detached so that the lookup by
        // the same name and folder below can start over from the updated row.
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        masters.append(m);
        const DbID vid = m->createVersion(DbID(db, id), DbID(db, id + 1));
        // Stores a fresh Settings object as rows under the new version's id, so that the version
        // has settings in the table when it is looked up.
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        settings.toSettingsItems(rows, vid, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(vid)));
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    QList<AssetPtr<ImageMasterAsset>> masters;
};

TEST_F(DevelPanels, OneTabOutsideProfilerMode)
{
    // Must be set before the panel is built, since the constructor decides on the second tab and
    // does not look at the flag again.
    globals->profilerMode = false;
    DeveloperWidget w;
    ASSERT_EQ(w.tabs()->count(), 1);
    EXPECT_EQ(w.tabs()->tabText(0), QStringLiteral("RAW Stats"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Developer"));
    EXPECT_NE(w.statsPage(), nullptr);
}

TEST_F(DevelPanels, SwitchesGoToTheGlobalsAndTheStore)
{
    // Gains and processCenter are turned off while blackSub stays on from SetUp. The boxes
    // therefore have to differ, and a box that ignored its source would show.
    globals->applyGains = false;
    globals->settings.setValue("/DevelSettings/processCenter", false);
    DevelStats s;
    auto* black = s.findChild<QCheckBox*>("blackSub");
    auto* gains = s.findChild<QCheckBox*>("applyGains");
    auto* center = s.findChild<QCheckBox*>("processCenter");
    auto* hr = s.findChild<QCheckBox*>("chkHighlightRecovery");
    ASSERT_TRUE(black && gains && center && hr);
    // Loading set the boxes and wrote nothing.
    EXPECT_TRUE(black->isChecked());
    EXPECT_FALSE(gains->isChecked());
    EXPECT_FALSE(center->isChecked());
    // SetUp cleared the settings, so a key found here could only come from a write during loading.
    EXPECT_FALSE(globals->settings.contains("/Preferences/Devel/hrON"));
    EXPECT_TRUE(s.findChild<QLabel*>("lblSeries")->text().isEmpty());
    black->setChecked(false);
    // The three kinds of switch differ in where they go: blackSub changes the global alone,
    // processCenter goes to the store, and highlight recovery goes to both.
    EXPECT_FALSE(globals->blackSub);
    EXPECT_FALSE(globals->settings.contains("/Preferences/Devel/blackSub"));
    center->setChecked(true);
    EXPECT_TRUE(globals->settings.value("/DevelSettings/processCenter").toBool());
    // Inverts whatever the box shows, because setChecked with the current state emits no signal
    // and would test nothing.
    hr->setChecked(!hr->isChecked());
    EXPECT_EQ(globals->settings.value("/Preferences/Devel/hrON").toBool(), hr->isChecked());
    EXPECT_EQ(globals->hrON, hr->isChecked());
    // Copy before any series: an empty text.
    QApplication::clipboard()->setText("old");
    // Calls the slot by name through the meta-object, without a real click. The old clipboard text
    // shows that an empty series still replaces what was there.
    QMetaObject::invokeMethod(&s, "on_btnCopy_clicked");
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
    // SetUp does not reset hrON, so the test turns it back on for those that follow.
    globals->sethrON(1);
}

TEST_F(DevelPanels, TheProfilerModeNeedsDeveloperMode)
{
    globals->profilerMode = false;
    globals->setProfilerMode(true);
    EXPECT_FALSE(globals->profilerMode);
    // A refused request leaves no trace in the store either, so it cannot take effect at a later
    // start.
    EXPECT_FALSE(globals->settings.contains("/Preferences/Devel/profilerMode"));
    // A stored value that is off by one is refused: having the key is not enough, its value must
    // match.
    globals->settings.setValue(Globals::developerModeKey(), Globals::kDeveloperAccessCode + 1);
    globals->setProfilerMode(true);
    EXPECT_FALSE(globals->profilerMode);
    // Read afresh by every check.
    globals->settings.setValue(Globals::developerModeKey(), Globals::kDeveloperAccessCode);
    globals->setProfilerMode(true);
    EXPECT_TRUE(globals->profilerMode);
    EXPECT_TRUE(globals->settings.value("/Preferences/Devel/profilerMode").toBool());
    // Assigned directly, since SetUp leaves this flag alone and a later panel would otherwise get
    // a second tab.
    globals->profilerMode = false;
}

TEST_F(DevelPanels, AMeasurementOfAGeneratedDng)
{
    // Each of the six rows against the samples the file holds, whole frame and centre, for two
    // storages; the raw steps are off, so the decoder hands the stored values on.
    // The decoded depth follows the white level: 14 bits for 16000, 12 bits for 4000.
    struct Case {
        DngFixture::Storage storage;
        int redPosition;
        quint64 id;
        int whiteLevel;
        int bits;
    } cases[] = {{DngFixture::Storage::Uncompressed16, 0, 401, 16000, 14},
                 {DngFixture::Storage::Packed14, 1, 411, 16000, 14},
                 {DngFixture::Storage::Packed12Curve, 3, 421, 16000, 14},
                 {DngFixture::Storage::Uncompressed16, 2, 431, 4000, 12}};
    for (const Case& k : cases) {
        DngFixture::Options o;
        QImage photo(64, 48, QImage::Format_RGB888);
        // Red runs from 0 to 252 across, green from 0 to 235 down, and blue follows the product of
        // both. The channels differ from each other, so a row that took the wrong cell position
        // would give other statistics.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                photo.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
        o.photo = photo;
        o.storage = k.storage;
        o.redPosition = k.redPosition;
        o.whiteLevel = k.whiteLevel;
        // Black levels are scaled down with the white level, 16000 / 4 = 4000, so that black keeps
        // its place in the smaller range.
        if (k.whiteLevel < 4096)
            for (int& b : o.black)
                b /= 4;
        DngFixture::Result r;
        AssetPtr<VersionAsset> v = dngVersion(QStringLiteral("stats%1.dng").arg(k.id), k.id, o, r);
        ASSERT_FALSE(v.isNull());
        for (bool center : {false, true}) {
            // The flags are off just for the measurement. If the ASSERT below ends the test in
            // between, SetUp turns them on again for the next one.
            globals->blackSub = globals->inputScale = globals->applyGains = false;
            DSModel m;
            m.setVersion(v);
            ASSERT_TRUE(m.calculate(center, DbID(), nullptr, 0));
            globals->blackSub = globals->inputScale = globals->applyGains = true;
            EXPECT_EQ(m.bitDepth(), k.bits) << "storage " << int(k.storage);
            // The statistics are the file's own values at its depth: the stored samples unshifted.
            DSModel expected;
            // At 14 bits the model shows samples as they are. At 12 it would shift them right by
            // two and show a stored 40 as 10, so the expected side stays at 14 even for the 12-bit
            // case.
            expected.setBitDepth(14);
            // Uses the same window and green position as the file itself. The sets come in row
            // order, so one index serves both the set and the table row.
            const auto sets = DSModel::gather(r.linear.data(), qint64(r.linear.size()), r.rawWidth,
                                              DSModel::window(r.rawWidth, r.rawHeight, center), r.grx, r.gry);
            for (int row = 0; row < DSModel::kRows; ++row) {
                expected.calculate(sets[row], row);
                for (int c = 0; c < DSModel::kColumns; ++c)
                    EXPECT_EQ(m.value(row, c), expected.value(row, c))
                        << "storage " << int(k.storage) << " centre " << center << " row " << row << " column " << c
                        << " at " << m.bitDepth() << " bits";
            }
        }
    }
}


namespace {
// An option of the version's main layer as it is stored now.
QVariant mainOption(const AssetPtr<VersionAsset>& v, const char* name)
{
    // Reads the asset's current settings and not the panel's widgets, so the tests can tell a
    // stored value from one that is merely displayed. Every failure gives an invalid QVariant,
    // which the callers' conversions turn into 0.0, false or an empty string.
    AssetPtr<SettingsAsset> sa = v->settingsAsset();
    AutoUser user;
    if (sa.isNull() || sa->waitBlock(user) != 0)
        return QVariant();
    // Held until the function returns, because the layer and its options are read through plain
    // pointers into the asset's data.
    QMutexLocker lock(sa->dataLock());
    SettingsLayer* main = sa->settings.layerByID(0);
    if (!main || !main->options)
        return QVariant();
    bool found = false;
    const QString key = QString::fromLatin1(name);
    QVariant value;
    // The getter depends on the option's type. Any key other than these two is read as a bool, so
    // a new option of another type needs its own branch.
    if (key == "rawExposure")
        value = main->options->getDouble(key, 0, found);
    else if (key == "inputProfile")
        value = QString(main->options->getString(key, 0, found));
    else
        value = main->options->getBool(key, 0, found);
    return found ? value : QVariant();
}
} // namespace

TEST_F(DevelPanels, ProfilingControlsAreOneUndoStepEach)
{
    DngFixture::Options o;
    QImage grey(64, 48, QImage::Format_RGB888);
    grey.fill(qRgb(120, 120, 120));
    o.photo = grey;
    DngFixture::Result r;
    AssetPtr<VersionAsset> v = dngVersion("profiling.dng", 501, o, r);
    ASSERT_FALSE(v.isNull());
    Commander* c = Commander::instance();
    // The command stack is shared by the whole process, and the counts below are absolute, so it
    // has to start empty.
    c->clear();
    // Set before the panel is built. No hotnessChanged call follows, yet the edits below have to
    // reach this version.
    c->hotVersion = v;
    CameraProfilingWidget w;
    auto* slider = w.findChild<QSlider*>("sldrExposure");
    auto* spin = w.findChild<QDoubleSpinBox*>("spinExposure");
    auto* equalizer = w.findChild<QCheckBox*>("chkEqualizer");
    auto* input = w.findChild<QCheckBox*>("chkInputProfile");
    ASSERT_TRUE(slider && spin && equalizer && input);
    EXPECT_EQ(c->count(), 0) << "building the panel posted a command";

    // The slider counts in hundredths, so 150 is stored as 1.5.
    slider->setValue(150);
    ASSERT_EQ(c->count(), 1);
    EXPECT_EQ(c->undoText(), QStringLiteral("RAW Exposure"));
    EXPECT_DOUBLE_EQ(mainOption(v, "rawExposure").toDouble(), 1.5);
    // The spin box is refreshed from the event loop after the command has run, so its value has to
    // be waited for. The count is checked again afterwards because the refresh changes a control
    // and must not be taken for an edit.
    ASSERT_TRUE(spinUntil([&] { return std::abs(spin->value() - 1.5) < 1e-9; }));
    EXPECT_EQ(spin->text(), QStringLiteral("1.50"));
    EXPECT_EQ(c->count(), 1) << "the refresh posted a command";

    // Another option between them: successive edits of one option make one step, as a drag does.
    equalizer->setChecked(true);
    ASSERT_EQ(c->count(), 2);
    EXPECT_EQ(c->undoText(), QStringLiteral("Enable Equalizer"));
    // Beyond the slider's end: the slider goes to 300, which stands for 3.00, while the stored
    // option and the spin box keep 5.0. The slider's position must not be written back as a new
    // exposure.
    spin->setValue(5.0);
    ASSERT_EQ(c->count(), 3);
    EXPECT_DOUBLE_EQ(mainOption(v, "rawExposure").toDouble(), 5.0);
    ASSERT_TRUE(spinUntil([&] { return slider->value() == 300; }));
    EXPECT_EQ(spin->text(), QStringLiteral("5.00"));
    EXPECT_EQ(c->count(), 3);

    // -0.255 shows the slider at -25, truncated toward zero.
    auto* change = new Settings(true);
    change->layerByID(0)->options->setDouble(QStringLiteral("rawExposure"), 0, -0.255);
    w.postSettings(change, QStringLiteral("RAW Exposure"));
    ASSERT_TRUE(spinUntil([&] { return slider->value() == -25; })) << slider->value();

    // Separates the two exposure edits. Without a step of another option between them the reset
    // below would join the -0.255 edit, and the undo would not come back to that value.
    equalizer->setChecked(false);
    ASSERT_EQ(c->undoText(), QStringLiteral("Disable Equalizer"));
    // A double click on the label resets the exposure to zero as a step of its own, which the
    // single undo below takes back.
    QMetaObject::invokeMethod(w.findChild<BLabel*>("lblRawExposure"), "doubleClicked");
    EXPECT_EQ(c->undoText(), QStringLiteral("RAW Exposure"));
    EXPECT_DOUBLE_EQ(mainOption(v, "rawExposure").toDouble(), 0.0);
    c->undo();
    EXPECT_DOUBLE_EQ(mainOption(v, "rawExposure").toDouble(), -0.255);
    ASSERT_TRUE(spinUntil([&] { return slider->value() == -25; }));

    // The position is compared and not the count: the undone step is still counted here, so two
    // pushes would raise count() by one only.
    const int before = c->index(); // the undone step is dropped by the next push
    equalizer->setChecked(true);
    EXPECT_EQ(c->undoText(), QStringLiteral("Enable Equalizer"));
    // The equalizer box is stored under the option enableRawExposure, so the two names have to be
    // matched by hand.
    EXPECT_TRUE(mainOption(v, "enableRawExposure").toBool());
    input->setChecked(true);
    EXPECT_EQ(c->undoText(), QStringLiteral("Enable Input Profile"));
    EXPECT_TRUE(mainOption(v, "enableInputProfile").toBool());
    EXPECT_EQ(c->index(), before + 2);

    // A generated profile becomes the input profile.
    const QString profiles = QString(globals->userHome) + "/Generated Profiles";
    QDir().mkpath(profiles);
    QFile icc(profiles + "/made.icc");
    ASSERT_TRUE(icc.open(QIODevice::WriteOnly));
    // The content is no real profile. What the test follows is the path, from the selection in the
    // list to the stored option.
    icc.write("profile");
    icc.close();
    QFileSystemModel* model = w.profilesModel();
    model->setRootPath(profiles);
    w.findChild<QListView*>("lstGeneratedProfiles")->setRootIndex(model->index(profiles));
    // QFileSystemModel reads folders in the background, so the index of a new file becomes valid
    // only after some turns of the event loop. Selecting earlier would select nothing.
    ASSERT_TRUE(spinUntil([&] { return model->index(profiles + "/made.icc").isValid(); }));
    w.findChild<QListView*>("lstGeneratedProfiles")->selectionModel()->select(model->index(profiles + "/made.icc"),
                                                                              QItemSelectionModel::Select);
    EXPECT_EQ(c->undoText(), QStringLiteral("Input Profile"));
    // The option holds the absolute path, while the text field further down shows just the file
    // name.
    EXPECT_EQ(mainOption(v, "inputProfile").toString(), QFileInfo(icc).absoluteFilePath());
    EXPECT_TRUE(mainOption(v, "enableInputProfile").toBool());
    ASSERT_TRUE(spinUntil([&] { return w.findChild<QLineEdit*>("txtInputProfile")->text() == "made.icc"; }));

    // Without a version nothing is posted and the box stays as toggled.
    w.hotnessChanged(AssetPtr<VersionAsset>());
    const int count = c->count();
    equalizer->setChecked(false);
    EXPECT_EQ(c->count(), count);
    EXPECT_FALSE(equalizer->isChecked());
    c->clear();
}

TEST_F(DevelPanels, TwoTabsInProfilerMode)
{
    // On only while the panel is built. Clearing it right away keeps a failed ASSERT from handing
    // profiler mode to the next test.
    globals->profilerMode = true;
    DeveloperWidget w;
    globals->profilerMode = false;
    ASSERT_EQ(w.tabs()->count(), 2);
    EXPECT_EQ(w.tabs()->tabText(0), QStringLiteral("RAW Stats"));
    EXPECT_EQ(w.tabs()->tabText(1), QStringLiteral("Camera Profiling"));
    EXPECT_NE(w.profilingPage(), nullptr);
}



TEST_F(DevelPanels, ASeriesOverThreeIsosRestoresTheRawFlags)
{
    QList<DbID> ids;
    QList<AssetPtr<VersionAsset>> versions;
    const int isos[] = {400, 100, 200}; // not in ISO order
    const int greys[] = {200, 60, 120};
    for (int i = 0; i < 3; ++i) {
        DngFixture::Options o;
        QImage grey(64, 48, QImage::Format_RGB888);
        grey.fill(qRgb(greys[i], greys[i], greys[i]));
        o.photo = grey;
        DngFixture::Result r;
        // Ids 601, 611 and 621, each with its successor taken as well by dngVersion.
        AssetPtr<VersionAsset> v = dngVersion(QStringLiteral("iso%1.dng").arg(isos[i]), 601 + 10 * i, o, r);
        ASSERT_FALSE(v.isNull());
        ASSERT_TRUE(setIso(v, isos[i]));
        versions << v;
        ids << v->dbId();
    }
    // The medians of green with the raw steps off, one version at a time.
    QMap<int, int> medians;
    globals->blackSub = globals->inputScale = globals->applyGains = false;
    for (int i = 0; i < 3; ++i) {
        DSModel m;
        m.setVersion(versions[i]);
        ASSERT_TRUE(m.calculate(true, DbID(), nullptr, 0));
        medians[isos[i]] = m.value(DSModel::GStar, DSModel::Med);
    }
    // A mixed pattern on purpose for the check after the series: turning all three flags on, or
    // leaving them all off, would fail it. The flags have to come back one by one as they were.
    globals->blackSub = true;
    globals->inputScale = false;
    globals->applyGains = true;
    globals->sethrON(1);
    // The greys rise with the ISO, 60, 120 and 200, so three different medians are expected and a
    // pair with the wrong ISO would show in the text.
    EXPECT_LT(medians[100], medians[200]);
    EXPECT_LT(medians[200], medians[400]);

    globals->profilerMode = true;
    DeveloperWidget w;
    globals->profilerMode = false;
    w.resize(640, 460);
    // The hot version is ISO 400 and the last id of the series is ISO 200. The checks below use
    // this to tell the label, which stays with the hot version, from the table, which keeps the
    // last measurement.
    Commander::instance()->hotVersion = versions[0];
    w.statsPage()->hotnessChanged(versions[0]);
    const QString text = w.statsPage()->calcSeries(ids);
    EXPECT_EQ(text, QStringLiteral("\"100,%1 200,%2 400,%3 \"").arg(medians[100]).arg(medians[200]).arg(medians[400]));
    EXPECT_EQ(w.statsPage()->seriesText(), text);
    EXPECT_TRUE(globals->blackSub);
    EXPECT_FALSE(globals->inputScale);
    EXPECT_TRUE(globals->applyGains);
    EXPECT_TRUE(globals->hrON);
    EXPECT_TRUE(globals->settings.value("/Preferences/Devel/hrON").toBool());
    // The table holds the last version's statistics.
    EXPECT_EQ(w.statsPage()->model()->value(DSModel::GStar, DSModel::Med), medians[200]);
    EXPECT_EQ(w.statsPage()->findChild<QLabel*>("isoLabel")->text(), QStringLiteral("Iso: 400"));
    // An empty list gives the two quote characters with nothing between them.
    EXPECT_EQ(w.statsPage()->calcSeries({}), QStringLiteral("\"\""));
    // Run again so that the screenshot is taken after a full series and not after the empty one.
    w.statsPage()->calcSeries(ids);
    saveShot(w, "developer_raw_stats");
    w.tabs()->setCurrentIndex(1);
    saveShot(w, "developer_camera_profiling");
    globals->inputScale = true;
}


namespace {
// The folder that the replaced chooser returns. An empty string plays the part of a cancelled
// dialog.
QString g_answer;
QString answerFolder(QWidget*, const QString&) { return g_answer; }
} // namespace

// Loading the page shows each raw switch and the resource choice as the globals hold them, on
// and off alike.
TEST_F(DevelPanels, TheDeveloperPreferencesPageShowsWhatTheGlobalsHold)
{
    // The restore at the end goes by index, so the order here and there must stay the same.
    const bool saved[] = {globals->blackSub, globals->inputScale, globals->applyGains, globals->hrON,
                          globals->profilerMode};
    const int savedUsage = globals->resourceUsage;
    // Both states are tried, because a box that loading never touched would still match one of
    // them by its default. The page is built anew in each pass.
    for (const bool on : {true, false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        globals->blackSub = globals->inputScale = globals->applyGains = globals->profilerMode = on;
        // Assigned directly and not through sethrON, which also writes to the store.
        globals->hrON = on;
        globals->resourceUsage = on ? 1 : 0;
        DevelPrefs page;
        page.loadSettings();
        for (const char* name : {"blackSub", "inputScale", "applyGains", "hr_checkbox", "chkProfilerMode"}) {
            auto* box = page.findChild<QCheckBox*>(name);
            ASSERT_NE(box, nullptr) << name;
            EXPECT_EQ(box->isChecked(), on) << name;
        }
        EXPECT_EQ(page.findChild<QComboBox*>("resource_combo")->currentIndex(), on ? 1 : 0);
    }
    globals->blackSub = saved[0];
    globals->inputScale = saved[1];
    globals->applyGains = saved[2];
    globals->hrON = saved[3];
    globals->profilerMode = saved[4];
    globals->resourceUsage = savedUsage;
}

TEST_F(DevelPanels, DeveloperPreferencesPage)
{
    DevelPrefs page;
    page.loadSettings();
    auto box = [&](const char* name) { return page.findChild<QCheckBox*>(name); };
    // Nothing stored: wheel-up zoom on, advanced controls off, folders empty, GPU saving on.
    EXPECT_TRUE(box("chkWheelUpZoomsIn")->isChecked());
    EXPECT_FALSE(box("chkAdvancedColorCorrection")->isChecked());
    EXPECT_TRUE(box("m_lowMemCheck")->isChecked());
    EXPECT_TRUE(page.findChild<QLineEdit*>("txtBin")->text().isEmpty());
    // The immediate switches are stored at once; the raw switches wait for the save.
    box("chkWheelUpZoomsIn")->setChecked(false);
    EXPECT_FALSE(globals->settings.value("/Preferences/wheelUpZoomsIn", true).toBool());
    box("chkAdvancedColorCorrection")->setChecked(true);
    EXPECT_TRUE(globals->settings.value("/Preferences/SelectiveColorWidget/showAdvancedControls").toBool());
    box("blackSub")->setChecked(false);
    EXPECT_TRUE(globals->blackSub);
    // The folder chooser: a missing folder or a cancel changes nothing.
    DevelPrefs::s_chooseFolder = answerFolder;
    g_answer = dir.path();
    page.findChild<QAbstractButton*>("btnBin")->click();
    EXPECT_EQ(page.binFolder(), dir.path());
    // The page still shows the earlier folder after this pick, so a path that does not exist is
    // dropped instead of clearing the field.
    g_answer = dir.path() + "/missing";
    page.findChild<QAbstractButton*>("btnBin")->click();
    g_answer.clear();
    page.findChild<QAbstractButton*>("btnRef")->click();
    EXPECT_EQ(page.binFolder(), dir.path());
    EXPECT_TRUE(page.refFolder().isEmpty());
    EXPECT_EQ(page.findChild<QLineEdit*>("txtBin")->text(), dir.path());
    // A chosen folder stays in the page until saveSettings, unlike the immediate switches above.
    EXPECT_FALSE(globals->settings.contains("ArgyllCms/binPath"));

    page.findChild<QComboBox*>("resource_combo")->setCurrentIndex(1);
    box("hr_checkbox")->setChecked(false);
    // The box is checked, but no developer code is stored after SetUp cleared the settings. The
    // save therefore has to leave the flag off and write no key.
    box("chkProfilerMode")->setChecked(true);
    globals->profilerMode = false;
    page.saveSettings();
    EXPECT_FALSE(globals->blackSub);
    EXPECT_EQ(globals->settings.value("/Preferences/Devel/resourceUsage").toInt(), 1);
    EXPECT_EQ(globals->settings.value("ArgyllCms/binPath").toString(), dir.path());
    EXPECT_TRUE(globals->settings.contains("ArgyllCms/refPath")) << "an empty folder is stored too";
    EXPECT_FALSE(globals->settings.value("/Preferences/Devel/hrON").toBool());
    EXPECT_FALSE(globals->hrON);
    // The test never touched this box, so the save also writes values that were merely loaded as
    // defaults.
    EXPECT_TRUE(globals->settings.value("/Preferences/OpenCL/LowMem").toBool());
    EXPECT_FALSE(globals->profilerMode) << "outside developer mode";
    EXPECT_FALSE(globals->settings.contains("/Preferences/Devel/profilerMode"));
    // Puts back what the save changed in the globals. SetUp would restore blackSub, but not
    // highlight recovery or the resource choice.
    globals->sethrON(1);
    globals->blackSub = true;
    globals->setResourceUsage(0);
}

LMV_XDG_SANDBOX_MAIN
