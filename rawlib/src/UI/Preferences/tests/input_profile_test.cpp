// The camera input profile panel on DNG versions of a catalogue on disk: the folder's profiles,
// what the panel shows for a version, each change one undo step, the import of a profile file;
// and the correction-step dialog's remembered values and record.
#include "../../../../testsupport/DngFixture.h"
#include "../../../../testsupport/DngTestCamera.h"
#include "../../../Asset/tests/QtApp.h"
#include "../../../Asset/tests/TestAssets.h"
#include "../../../Catalogue/tests/CatalogueFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "../../../Settings/tests/SettingsTestSupport.h"
#include "TestProfiles.h"

#include "Asset/AssetHub.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Commands/Commander.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "UI/Preferences/InputProfileWidget.h"
#include "UI/Preferences/LumivantConfigDialog.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "../../Kit/tests/UiDrain.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {

// With LMV_SCREENSHOT_DIR set, the widget is shown and written there as "<name>.png".
void saveShot(QWidget& w, const char* name)
{
    // An unset variable and one set to an empty string both come back from qgetenv as an empty
    // array, so in either case the widget is not even shown.
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    w.show();
    // Showing only queues the layout and paint work. Up to 20 rounds of at most 10 ms each let it
    // run before the grab, so the picture shows a finished widget for a cost of about 200 ms at
    // worst.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    w.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Fixture for a catalogue in a temporary folder: "photos" holds the DNG files, "home" the user's
// profiles, "system" the application's files and "elsewhere" the files to import. SetUp builds the
// shared singletons, dngVersion() then adds versions as a test needs them, and TearDown lets go of
// them before the base class closes the catalogue.
class InputProfilePanel : public Catalogue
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
        // One Globals object is created for the process and reused by later tests, which is why
        // its settings are cleared on the next line. ImportingAProfileFile depends on that: it
        // expects no remembered start folder at first.
        if (!globals)
            globals = new Globals;
        globals->settings.clear();
        globals->userHome = BString(dir.path() + QStringLiteral("/home"));
        globals->systemHome = BString(dir.path() + QStringLiteral("/system"));
        QDir().mkpath(dir.path() + QStringLiteral("/system/images"));
        // QFile::copy does not create folders, so the images folder has to be made before this
        // line.
        QFile::copy(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/images/folder.svg"),
                    dir.path() + QStringLiteral("/system/images/folder.svg"));
        // A fatal assertion in SetUp makes GoogleTest skip the test body, but TearDown still runs.
        // It must therefore cope with an empty list of masters.
        ASSERT_TRUE(dngtestcamera::registerOnce());
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        QDir().mkpath(dir.path() + QStringLiteral("/elsewhere"));
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        folder->waitBlock(user);
        // The commander is a singleton that outlives a test, and the tests compare count() with
        // absolute numbers such as 1, 2 and 3. They are right only if the stack is empty here.
        Commander::instance()->clear();
    }

    void TearDown() override
    {
        // The hook is a static member, so one installed by a test would otherwise answer the file
        // chooser in the tests after it.
        InputProfileWidget::s_chooseFile = nullptr;
        Commander::instance()->setHotness(AssetPtr<VersionAsset>());
        Commander::instance()->hotVersion = AssetPtr<VersionAsset>();
        Commander::instance()->clear();
        // Each master and its camera reader must be idle before the references go. The reader may
        // be null, which the predicate counts as finished. The casts give both pointers one type,
        // as the braced list needs.
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            for (Asset* a : {static_cast<Asset*>(m.get()), static_cast<Asset*>(m->cameraReaderAsset().get())})
                uidrain::waitFor([a] { return !a || !a->isActive(); });
        // The references are dropped only after the wait above and before the base class takes
        // down the catalogue they belong to.
        masters.clear();
        Catalogue::TearDown();
    }

    // Writes a grey DNG into the photo folder, registers it as a master, and creates a version
    // with the given settings, or with plain ones when stored is null. The ids id and id + 1 are
    // both used up: 601 takes 601 and 602, so calls in one test need numbers at least two apart.
    // The settings stay the caller's to delete. Checks use EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    AssetPtr<VersionAsset> dngVersion(const QString& name, quint64 id, Settings* stored = nullptr)
    {
        DngFixture::Options o;
        QImage grey(64, 48, QImage::Format_RGB888);
        grey.fill(qRgb(120, 120, 120));
        o.photo = grey;
        DngFixture::Result r;
        EXPECT_TRUE(DngFixture::write(folderPath + "/" + name, o, r));
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        // The row is changed in a local variable, and updateItem() is what puts the reader name
        // and the crop size into the table.
        MasterTableItem row = m->row();
        row.camera = BString("DngReader");
        row.fileWidth = o.cropWidth;
        row.fileHeight = o.cropHeight;
        assets->masterTable.updateItem(row);
        // The first master was run before the row changed. It is dissociated, fetched again by
        // name and folder, and run a second time, so the master kept for the test has run with the
        // new row in place.
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        // Keeps the master referenced until TearDown has waited for it.
        masters.append(m);
        const DbID vid = m->createVersion(DbID(db, id), DbID(db, id + 1));
        QMultiMap<int, NewSettingsItem> rows;
        Settings plain(true);
        (stored ? stored : &plain)->toSettingsItems(rows, vid, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(vid)));
    }

    // Built from globals->userHome at each call, so SetUp must have set that first. The tests
    // create this folder themselves, before they build a panel.
    QString profiles() const { return QString(globals->userHome) + QStringLiteral("/User Profiles"); }

    // The panel once its folder is listed.
    static bool listed(InputProfileWidget& w, int entries)
    {
        // QFileSystemModel reads a folder on a background thread, so a row count taken right after
        // construction can still be 0. The count is polled until it equals entries, and the caller
        // asserts the result.
        QFileSystemModel* m = w.profilesModel();
        return spinUntil([&] { return m->rowCount(m->index(m->rootPath())) == entries; });
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    // Masters made by dngVersion(), held here so that TearDown can wait for them.
    QList<AssetPtr<ImageMasterAsset>> masters;
};

// An option of the version's main layer as stored now (invalid when absent).
QVariant mainOption(const AssetPtr<VersionAsset>& v, const char* name)
{
    // Reads through the settings asset instead of the panel, so the tests check what was recorded
    // and not what is displayed. A missing asset, a failed wait, a missing layer or an absent key
    // gives an invalid QVariant. Its toBool() is false, so a false result covers both "stored as
    // off" and "absent".
    AssetPtr<SettingsAsset> sa = v->settingsAsset();
    AutoUser user;
    if (sa.isNull() || sa->waitBlock(user) != 0)
        return QVariant();
    // Held to the end of the function, because the layer and its options are read through raw
    // pointers into the asset's data. The locker releases the mutex on each return path.
    QMutexLocker lock(sa->dataLock());
    SettingsLayer* main = sa->settings.layerByID(0);
    if (!main || !main->options)
        return QVariant();
    bool found = false;
    // Only "inputProfile" is read as a string, and any other key is read as a bool. Another text
    // option would need its own case here.
    const QString key = QString::fromLatin1(name);
    QVariant value = key == QLatin1String("inputProfile") ? QVariant(QString(main->options->getString(key, 0, found)))
                                                           : QVariant(main->options->getBool(key, 0, found));
    return found ? value : QVariant();
}

// Makes settings whose layer 0 names the profile and switches it on or off. The caller owns the
// result: one test puts it in a unique_ptr, another deletes it at the end of its loop.
Settings* withProfile(const QString& name, bool on)
{
    auto* s = new Settings(true);
    s->curLayer = Settings::kMainLayerId;
    s->layerByID(0)->options->setString(QStringLiteral("inputProfile"), 0, BString(name));
    s->layerByID(0)->options->setBool(QStringLiteral("enableInputProfile"), 0, on);
    return s;
}

// Accepts every information dialog while it lives and keeps their headings.
struct Informed {
    // In the order in which the dialogs appeared.
    QStringList headings;
    QTimer poll;
    Informed()
    {
        // A modal dialog blocks the click that opened it, but its nested event loop still fires
        // timers, so this one can close it from inside. The timer is a member, so the connection
        // ends together with the captured this pointer.
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<CWarningDialog*>(QApplication::activeModalWidget());
            // A dialog that is not on screen is skipped, so one already accepted and hidden is not
            // counted again at the next tick.
            if (!dialog || !dialog->isVisible())
                return;
            headings << dialog->lblText->text();
            dialog->accept();
        });
        poll.start(5);
    }
};

} // namespace

// Follows one version through showing, switching off, choosing another profile, undo, redo and a
// second panel. The step count is checked along the way, because a panel that recorded its own
// refreshes would spoil the undo history.
TEST_F(InputProfilePanel, ShowsTheVersionsProfileAndRecordsEachChange)
{
    QDir().mkpath(profiles());
    ASSERT_TRUE(testprofiles::writeRgb(profiles() + "/Studio.icc"));
    ASSERT_TRUE(testprofiles::writeRgb(profiles() + "/Daylight.ICM", 1.8));
    {
        QFile f(profiles() + "/notes.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The stored name differs from the file "Studio.icc" in case only. The panel is expected to
    // find the file all the same and show its spelling, while the stored text stays "studio.ICC",
    // as the check after undo confirms.
    std::unique_ptr<Settings> stored(withProfile(QStringLiteral("studio.ICC"), true));
    AssetPtr<VersionAsset> v = dngVersion("profiled.dng", 601, stored.get());
    ASSERT_FALSE(v.isNull());
    Commander* c = Commander::instance();

    InputProfileWidget w;
    // The count is 3 because notes.txt is a row of the model too. Waiting for the list also gives
    // the next check its meaning: index -1 is then a missing selection and not a list still empty.
    ASSERT_TRUE(listed(w, 3));
    // Nothing is shown or recorded before a version is hot.
    EXPECT_EQ(w.cbbProfiles->currentIndex(), -1);
    EXPECT_TRUE(w.chkInputProfile->isEnabled());
    // The panel follows the hot version with a delay, hence the wait on the next line instead of a
    // direct check.
    c->setHotness(v);
    ASSERT_TRUE(spinUntil([&] { return w.cbbProfiles->currentText() == QStringLiteral("Studio.icc"); }));
    EXPECT_TRUE(w.chkInputProfile->isChecked());
    EXPECT_TRUE(w.chkInputProfile->isEnabled() && w.cbbProfiles->isEnabled() && w.btnChoose->isEnabled());
    // Setting a check box or combo box from code emits the same change signals as a user's action,
    // so the panel has to tell its own refresh from an edit.
    EXPECT_EQ(c->count(), 0) << "showing the version recorded a change";
    w.resize(260, 62);
    saveShot(w, "input_profile_panel");

    // Changing the state emits the box's signal just as a click would, and the undo step is
    // expected as soon as the call returns.
    w.chkInputProfile->setChecked(false);
    ASSERT_EQ(c->count(), 1);
    EXPECT_EQ(c->undoText(), QStringLiteral("Disable Camera Profile"));
    EXPECT_FALSE(mainOption(v, "enableInputProfile").toBool());

    // Choosing a profile also switches it on. The option was off after step 1, is on after step 2,
    // and both changes sit in the single new step.
    w.cbbProfiles->setCurrentIndex(w.cbbProfiles->findText(QStringLiteral("Daylight.ICM")));
    ASSERT_EQ(c->count(), 2);
    EXPECT_EQ(c->undoText(), QStringLiteral("Set Camera Profile :Daylight.ICM"));
    EXPECT_EQ(mainOption(v, "inputProfile").toString(), QStringLiteral("Daylight.ICM"));
    EXPECT_TRUE(mainOption(v, "enableInputProfile").toBool());
    ASSERT_TRUE(spinUntil([&] { return w.chkInputProfile->isChecked(); }));

    w.chkInputProfile->setChecked(false);
    ASSERT_EQ(c->count(), 3);
    w.chkInputProfile->setChecked(true);
    EXPECT_EQ(c->undoText(), QStringLiteral("Enable Camera Profile"));
    // Ticking the box again may end with 3 or 4 steps, and the test allows both. That is why the
    // undo loop below looks for a step's text instead of undoing a fixed number.
    EXPECT_LE(c->count(), 4);

    // Undo gives the old values back one step at a time, and the panel follows.
    while (c->undoText() != QStringLiteral("Set Camera Profile :Daylight.ICM"))
        c->undo();
    // One undo takes back both halves of the choice: the name returns to "studio.ICC" and the
    // option to off, its state after step 1.
    c->undo();
    EXPECT_EQ(mainOption(v, "inputProfile").toString(), QStringLiteral("studio.ICC"));
    EXPECT_FALSE(mainOption(v, "enableInputProfile").toBool());
    ASSERT_TRUE(spinUntil([&] { return w.cbbProfiles->currentText() == QStringLiteral("Studio.icc"); }));
    ASSERT_TRUE(spinUntil([&] { return !w.chkInputProfile->isChecked(); }));
    // Undoes step 1, the switching off, which brings back the state the version was created with.
    c->undo();
    EXPECT_TRUE(mainOption(v, "enableInputProfile").toBool());
    ASSERT_TRUE(spinUntil([&] { return w.chkInputProfile->isChecked(); }));
    // Taken with all steps undone and compared after all are redone, so count() has to include
    // undone steps.
    const int steps = c->count();
    while (c->canRedo())
        c->redo();
    EXPECT_EQ(mainOption(v, "inputProfile").toString(), QStringLiteral("Daylight.ICM"));
    EXPECT_TRUE(mainOption(v, "enableInputProfile").toBool());
    EXPECT_EQ(c->count(), steps) << "following the undo recorded a change";

    // A panel built afterwards reads the stored options again.
    InputProfileWidget again;
    ASSERT_TRUE(listed(again, 3));
    // The version is already hot, so the new panel is told directly instead of through the
    // commander.
    again.hotnessChanged(v);
    ASSERT_TRUE(spinUntil([&] { return again.cbbProfiles->currentText() == QStringLiteral("Daylight.ICM"); }));
    EXPECT_TRUE(again.chkInputProfile->isChecked());
    EXPECT_EQ(c->count(), steps);
}

TEST_F(InputProfilePanel, WhatTheControlsShowForEachKindOfVersion)
{
    QDir().mkpath(profiles());
    ASSERT_TRUE(testprofiles::writeRgb(profiles() + "/Studio.icc"));
    InputProfileWidget w;
    ASSERT_TRUE(listed(w, 1));
    // One row of the table. The layer becomes the settings' current layer, entry is the expected
    // combo index with -1 for no selection, and othersEnabled covers both the combo and the choose
    // button.
    struct Case {
        const char* what;
        Settings* settings;
        int layer;
        int entry;
        bool checked, checkEnabled, othersEnabled;
    };
    Settings* plain = new Settings(true);
    // A profile whose file is missing selects nothing but leaves the box ticked and usable, so it
    // can be switched off. With layer 3 current, the controls still show the values of layer 0,
    // where withProfile() wrote them, but are disabled. Null settings clear and disable
    // everything.
    Case cases[] = {
        {"no custom profile", plain, 0, -1, false, false, true},
        {"missing file", withProfile(QStringLiteral("Gone.icc"), true), 0, -1, true, true, true},
        {"off but named", withProfile(QStringLiteral("Studio.icc"), false), 0, 0, false, true, true},
        {"another layer", withProfile(QStringLiteral("Studio.icc"), true), 3, 0, true, false, false},
        {"no version", nullptr, 0, -1, false, false, false},
    };
    for (Case& k : cases) {
        if (k.settings)
            k.settings->curLayer = k.layer;
        // Called directly with settings and without a hot version, so only the display logic is
        // tested. The settings are deleted at the end of the pass, and deleting the null of the
        // last case does nothing.
        w.updateUi(k.settings);
        EXPECT_EQ(w.cbbProfiles->currentIndex(), k.entry) << k.what;
        EXPECT_EQ(w.chkInputProfile->isChecked(), k.checked) << k.what;
        EXPECT_EQ(w.chkInputProfile->isEnabled(), k.checkEnabled) << k.what;
        EXPECT_EQ(w.cbbProfiles->isEnabled(), k.othersEnabled) << k.what;
        EXPECT_EQ(w.btnChoose->isEnabled(), k.othersEnabled) << k.what;
        delete k.settings;
    }
    EXPECT_EQ(Commander::instance()->count(), 0);
    // Without a version the user's actions are dropped.
    w.chkInputProfile->setEnabled(true);
    // The last case left the box unticked, so this is a real change that emits its signal. No
    // version is hot in this test, and no step may appear.
    w.chkInputProfile->setChecked(true);
    EXPECT_EQ(Commander::instance()->count(), 0);
}

// Runs the import four times with one panel: cancelled, with a file that is no profile, with a
// name already taken, and with a file from the profile folder itself. Each run relies on what the
// previous one left in the settings, the folder and the undo stack.
TEST_F(InputProfilePanel, ImportingAProfileFile)
{
    // Static, so the hook below can use both strings without a capture.
    static QString answer;
    static QString start;
    // Stands in for the file dialog: it notes the folder offered and returns the prepared answer.
    // An empty answer means the user cancelled.
    InputProfileWidget::s_chooseFile = [](QWidget*, const QString& caption, const QString& from, const QString& filter) {
        EXPECT_EQ(caption, QStringLiteral("Select a Profile"));
        EXPECT_EQ(filter, QStringLiteral("Color Profiles (*.icc *.icm)"));
        start = from;
        return answer;
    };
    QDir().mkpath(profiles());
    ASSERT_TRUE(testprofiles::writeRgb(profiles() + "/Camera.icc", 1.8));
    // The bytes are read before any import, so the later comparison can show that the name clash
    // did not overwrite this file.
    const QByteArray existing = [&] {
        QFile f(profiles() + "/Camera.icc");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Has the same file name as the profile already in the folder, which forces the clash tested
    // below.
    const QString outside = dir.path() + QStringLiteral("/elsewhere/Camera.icc");
    ASSERT_TRUE(testprofiles::writeRgb(outside, 2.4));
    const QString junk = dir.path() + QStringLiteral("/elsewhere/junk.icc");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a profile at all");
    }
    AssetPtr<VersionAsset> v = dngVersion("import.dng", 611);
    Commander* c = Commander::instance();
    InputProfileWidget w;
    ASSERT_TRUE(listed(w, 1));
    c->setHotness(v);
    // A version with plain settings names no profile, so its box is disabled. The box of a panel
    // without a version starts enabled, so this change shows that the version has arrived.
    ASSERT_TRUE(spinUntil([&] { return !w.chkInputProfile->isEnabled(); }));

    // Cancelled: nothing stored, the start is the system folder's camera profiles.
    answer.clear();
    w.btnChoose->click();
    EXPECT_EQ(start, QString(globals->systemHome) + QStringLiteral("/Profiles/Cameras"));
    EXPECT_FALSE(globals->settings.contains(QStringLiteral("/LastPrompt/lastIccProfileDialogDir")));

    // Not a profile: the warning, no change, but the start is remembered.
    {
        // The scope limits the automatic answering to this one click.
        Informed informed;
        answer = junk;
        w.btnChoose->click();
        EXPECT_EQ(informed.headings, QStringList{"Invalid ICC Profile."});
    }
    EXPECT_EQ(c->count(), 0);
    // The whole path of the chosen file is remembered, not just its folder, and it comes back as
    // the start of the next dialog.
    EXPECT_EQ(globals->settings.value(QStringLiteral("/LastPrompt/lastIccProfileDialogDir")).toString(), junk);

    // A name already taken gets a unique variant; the existing file is left alone.
    answer = outside;
    w.btnChoose->click();
    EXPECT_EQ(start, junk);
    ASSERT_EQ(c->count(), 1);
    // The new name is read from the stored option because the test fixes only its beginning and
    // its ending.
    const QString given = mainOption(v, "inputProfile").toString();
    EXPECT_NE(given, QStringLiteral("Camera.icc"));
    EXPECT_TRUE(given.startsWith(QStringLiteral("Camera")) && given.endsWith(QStringLiteral(".icc"))) << given.toStdString();
    EXPECT_TRUE(QFile::exists(profiles() + "/" + given));
    EXPECT_EQ(c->undoText(), QStringLiteral("Set Camera Profile :%1").arg(given));
    EXPECT_TRUE(mainOption(v, "enableInputProfile").toBool());
    {
        QFile f(profiles() + "/Camera.icc");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), existing);
    }
    ASSERT_TRUE(listed(w, 2));
    // The copy exists as soon as the click returns, but the combo can select it only after the
    // folder model has listed it, so this has to wait.
    ASSERT_TRUE(spinUntil([&] { return w.cbbProfiles->currentText() == given; }));
    EXPECT_EQ(c->count(), 1) << "the folder's new entry recorded a change";

    // A file of the folder itself is copied once more.
    w.chkInputProfile->setChecked(false);
    // Unticking is step 2, which makes the import that follows step 3.
    ASSERT_EQ(c->count(), 2);
    answer = profiles() + "/Camera.icc";
    w.btnChoose->click();
    ASSERT_EQ(c->count(), 3);
    // The file is not used in place: the version gets a name other than the first copy's, and the
    // folder grows from two files to three.
    EXPECT_NE(mainOption(v, "inputProfile").toString(), given);
    ASSERT_TRUE(listed(w, 3));
}

// ---- The correction-step dialog ----

namespace {
// Fixture for the dialog alone, without a catalogue. It needs the application object before any
// widget exists, and it removes the dialog's settings group so that each test opens with the
// defaults.
struct CorrectionStepDialog : ::testing::Test {
    void SetUp() override
    {
        testApp();
        if (!globals)
            globals = new Globals;
        globals->settings.remove(QLatin1String(LumivantConfigDialog::settingsGroup()));
    }
    // Gives an invalid QVariant for a key that was not written, which the last loop of the first
    // test uses to tell "stored" from "absent".
    QVariant stored(const char* key) const
    {
        return globals->settings.value(QLatin1String(LumivantConfigDialog::settingsGroup()) + "/" + key);
    }
};
} // namespace

TEST_F(CorrectionStepDialog, OpensWithTheDefaultsAndRemembersAcceptedValues)
{
    {
        LumivantConfigDialog d;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configure Lumivant"));
        EXPECT_FALSE(d.tint_checkbox->isChecked());
        // With nothing stored the dialog opens on "Tint Min", whereas reset() selects index 0,
        // "Tint Max". The opening state and the reset state are therefore checked separately.
        EXPECT_EQ(d.tint_comboBox->currentText(), QStringLiteral("Tint Min"));
        EXPECT_EQ(d.tintscale_doubleSpinBox->text(), QStringLiteral("1.00"));
        EXPECT_TRUE(d.vibrancy_checkBox->isChecked());
        EXPECT_EQ(d.vibrancy_spinBox->value(), 5);
        EXPECT_TRUE(d.autostr_checkBox->isChecked());
        EXPECT_EQ(d.strength_combo->currentText(), QStringLiteral("B"));
        EXPECT_EQ(d.autostrceil_spinBox->value(), 65);
        EXPECT_TRUE(d.contrast_checkBox->isChecked());
        EXPECT_EQ(d.contrast_doubleSpinBox->text(), QStringLiteral("0.95"));
        EXPECT_FALSE(d.sharpen_checkBox->isChecked());
        EXPECT_EQ(d.blackenhance_spinBox->value(), 12);
        // Cancel writes nothing and leaves the record's defaults.
        d.reset();
        d.buttonBox->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(d.result(), int(QDialog::Rejected));
        // reset() moved only the controls. The record is filled when the dialog is accepted, so
        // after Cancel it still equals a new one.
        EXPECT_TRUE(d.m_variables == LumivantVariables());
    }
    EXPECT_TRUE(globals->settings.childKeys().filter(QStringLiteral("LumivantConfig")).isEmpty());
    EXPECT_FALSE(globals->settings.contains(QLatin1String(LumivantConfigDialog::settingsGroup()) + "/tinton"));

    LumivantVariables record;
    {
        LumivantConfigDialog d;
        d.tint_checkbox->setChecked(true);
        d.tint_comboBox->setCurrentIndex(1);
        d.tintscale_doubleSpinBox->setValue(0.35);
        d.vibrancy_spinBox->setValue(17);
        d.strength_combo->setCurrentIndex(2);
        d.autostrceil_spinBox->setValue(120);
        d.contrast_checkBox->setChecked(false);
        d.sharpen_checkBox->setChecked(true);
        d.blackenhance_spinBox->setValue(20);
        d.buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
        // Copied out because the dialog that owns the record ends with this block.
        record = d.m_variables;
    }
    EXPECT_TRUE(record.tintOn);
    EXPECT_EQ(record.tintType, 1);
    EXPECT_FLOAT_EQ(record.tintScale, 0.35f);
    EXPECT_EQ(record.vibrancyLevel, 17);
    EXPECT_EQ(record.autoStrengthTarget, 2);
    EXPECT_EQ(record.autoStrengthCeiling, 120);
    EXPECT_FALSE(record.contrastOn);
    EXPECT_FLOAT_EQ(record.contrastDegree, 0.95f);
    EXPECT_TRUE(record.sharpenOn);
    EXPECT_EQ(record.blackEnhance, 20);
    EXPECT_EQ(record.sharpenScale, LumivantVariables().sharpenScale);
    // The number passes through a float on its way to the store, so it equals double(0.95f), about
    // 0.94999999, and not the double 0.95.
    EXPECT_EQ(stored("contrastdeg").toDouble(), double(0.95f));
    EXPECT_EQ(stored("tinttype").toInt(), 1);

    LumivantConfigDialog d;
    saveShot(d, "correction_step_dialog");
    EXPECT_TRUE(d.tint_checkbox->isChecked());
    EXPECT_EQ(d.tint_comboBox->currentText(), QStringLiteral("Tint Std"));
    EXPECT_EQ(d.tintscale_doubleSpinBox->text(), QStringLiteral("0.35"));
    // The stored 0.94999999 shows as 0.95 because the box displays two decimals.
    EXPECT_EQ(d.contrast_doubleSpinBox->text(), QStringLiteral("0.95"));
    EXPECT_EQ(d.autostrceil_spinBox->value(), 120);
    EXPECT_EQ(d.strength_combo->currentText(), QStringLiteral("C"));
    // Reset picks "Tint Max"; accepting stores 0 and every key again.
    d.reset();
    EXPECT_EQ(d.tint_comboBox->currentIndex(), 0);
    // Emptying the group first means that the keys found below can only come from this OK.
    globals->settings.remove(QLatin1String(LumivantConfigDialog::settingsGroup()));
    d.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(stored("tinttype").toInt(), 0);
    for (const char* key : {"tinton", "tinttype", "tintscale", "aggressiveness", "autostrceil", "autostr", "contrast",
                            "contrastdeg", "sharpen", "vibrancy", "vibrancyval", "blackenhance"})
        EXPECT_TRUE(stored(key).isValid()) << key;
}

// Reset puts every control back to its default from whatever was stored, each one on its own: a
// control reset to the wrong value, or left out, shows in the accepted record.
TEST_F(CorrectionStepDialog, ResetPutsEveryControlBackToItsDefault)
{
    const QString group = QLatin1String(LumivantConfigDialog::settingsGroup());
    // Each value differs from the one expected after the reset, for example 90 against 65 or 3
    // against 12, so a control that reset leaves out cannot pass by chance.
    const std::pair<const char*, QVariant> away[] = {
        {"tinton", true},        {"tinttype", 2},     {"tintscale", 0.4}, {"aggressiveness", 2},
        {"autostrceil", 90},     {"autostr", false},  {"contrast", false}, {"contrastdeg", 0.8},
        {"sharpen", true},       {"vibrancy", false}, {"vibrancyval", 9},  {"blackenhance", 3}};
    for (const auto& kv : away)
        globals->settings.setValue(group + "/" + kv.first, kv.second);
    LumivantConfigDialog d;
    // Shows that the stored values really reached the controls. Without this, a dialog that
    // ignored the store would pass the checks after the reset.
    ASSERT_TRUE(d.sharpen_checkBox->isChecked());
    ASSERT_FALSE(d.vibrancy_checkBox->isChecked());
    d.buttonBox->button(QDialogButtonBox::Reset)->click();
    d.buttonBox->button(QDialogButtonBox::Ok)->click();
    const LumivantVariables& v = d.m_variables;
    EXPECT_FALSE(v.tintOn);
    EXPECT_EQ(v.tintType, 0);
    EXPECT_FLOAT_EQ(v.tintScale, 1.0f);
    EXPECT_EQ(v.autoStrengthTarget, 1);
    EXPECT_EQ(v.autoStrengthCeiling, 65);
    EXPECT_TRUE(v.autoStrengthOn);
    EXPECT_TRUE(v.contrastOn);
    EXPECT_FLOAT_EQ(v.contrastDegree, 0.95f);
    EXPECT_FALSE(v.sharpenOn);
    EXPECT_TRUE(v.vibrancyOn);
    EXPECT_EQ(v.vibrancyLevel, 5);
    EXPECT_EQ(v.blackEnhance, 12);
}

TEST_F(CorrectionStepDialog, StoredValuesOutOfRange)
{
    const QString group = QLatin1String(LumivantConfigDialog::settingsGroup());
    globals->settings.setValue(group + "/autostrceil", 200);
    globals->settings.setValue(group + "/tinttype", 7);
    globals->settings.setValue(group + "/aggressiveness", -3);
    LumivantConfigDialog d;
    // The spin box limits 200 to its maximum of 150. The combo boxes do not limit: an index
    // outside their list, 7 or -3, leaves them with no selection, which reads as -1.
    EXPECT_EQ(d.autostrceil_spinBox->value(), 150);
    EXPECT_EQ(d.tint_comboBox->currentIndex(), -1);
    EXPECT_EQ(d.strength_combo->currentIndex(), -1);
    d.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(globals->settings.value(group + "/autostrceil").toInt(), 150);
    EXPECT_EQ(globals->settings.value(group + "/tinttype").toInt(), -1);
    // The missing selection goes into the record as well as the store, so code that reads these
    // two fields can meet -1.
    EXPECT_EQ(d.m_variables.tintType, -1);
    EXPECT_EQ(d.m_variables.autoStrengthTarget, -1);
}

LMV_XDG_SANDBOX_MAIN
