// The colour management page: the system or a chosen monitor profile, the default JPEG and TIFF
// profiles, the checks of chosen files and what a save stores and refreshes.
#include "PreferencesFixture.h"

#include "UI/Preferences/ColorPreferencesWidget.h"
#include "UI/Preferences/ProfileFileDialog.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// Puts a scripted file chooser in place of the real dialog and starts each test from known
// settings: monitor profile proof-b.icc by full path, JPEG default srgb.icm and TIFF default
// proof-a.icc by file name, system profile off.
struct ColorPage : PreferencesFixture {
    // Static because the chooser is installed as a plain function pointer and can't carry a
    // fixture instance. s_chosen is the answer it gives, s_dir the start folder it was last asked
    // for.
    static QString s_chosen;
    static QString s_dir;
    static QString chooser(QWidget*, const QString&, const QString& dir, const QString&)
    {
        s_dir = dir;
        return s_chosen;
    }
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        ProfileFileDialog::s_getOpenFileName = &chooser;
        // Only after the base SetUp, since opening the window reads and writes globals.
        setMainWindow(&window);
        globals->setUseSystemProfile(false);
        globals->setMonitorProfile(otherProfile("proof-b.icc"));
        globals->setDefaultJPEGProfile("srgb.icm");
        globals->setDefaultTIFFProfile("proof-a.icc");
    }
    void TearDown() override
    {
        // Removes the hook so that the chooser doesn't stay installed after the test. The base
        // TearDown then closes the window while the globals still exist; the member itself is
        // destroyed later and finds nothing left to close.
        ProfileFileDialog::s_getOpenFileName = nullptr;
        PreferencesFixture::TearDown();
    }
    void choose(QAbstractButton* button, const QString& path)
    {
        // Set before the click, because the click runs the chooser before it returns.
        s_chosen = path;
        button->click();
    }
    TestMainWindow window;
};
QString ColorPage::s_chosen;
QString ColorPage::s_dir;

TEST_F(ColorPage, LoadsTheStoredProfilesAndTheSystemDefaultSwitch)
{
    ColorPreferencesWidget page;
    page.loadSettings();
    EXPECT_FALSE(page.chkSystemDefault->isChecked());
    EXPECT_EQ(page.m_profileEdit->text(), QStringLiteral("proof-b.icc"));
    EXPECT_TRUE(page.m_selectButton->isEnabled());
    EXPECT_EQ(page.m_defaultTIFFProfileEdit->text(), QStringLiteral("proof-a.icc"));

    // Checking the box takes the system's display profile and disables the row; unchecking keeps it.
    page.chkSystemDefault->setChecked(true);
    // Asked for at run time, as the system's display profile depends on the machine running the
    // test.
    const QString system = ICCManager::getDefaultMonitorProfileName().toQString();
    EXPECT_EQ(page.monitorProfilePath(), system);
    EXPECT_EQ(page.m_profileEdit->text(), QFileInfo(system).fileName());
    for (QWidget* w : {static_cast<QWidget*>(page.m_profileEdit), static_cast<QWidget*>(page.m_selectButton),
                       static_cast<QWidget*>(page.m_resetButton)})
        EXPECT_FALSE(w->isEnabled());
    page.chkSystemDefault->setChecked(false);
    EXPECT_TRUE(page.m_selectButton->isEnabled());
    EXPECT_EQ(page.monitorProfilePath(), system);
}

TEST_F(ColorPage, AGoneMonitorProfileFallsBackToTheSystemOne)
{
    // The fixture never writes gone.icc, so the stored path points to no file when the page loads.
    globals->setMonitorProfile(otherProfile("gone.icc"));
    ColorPreferencesWidget page;
    page.loadSettings();
    const QString system = ICCManager::getDefaultMonitorProfileName().toQString();
    EXPECT_EQ(page.monitorProfilePath(), system);
    page.saveSettings();
    EXPECT_EQ(globals->settings.value("/Preferences/Display/monitorProfile").toString(), system);
    // The fallback counts as a change of the monitor profile: the stored path differed from the
    // system one, so saving refreshes the view once.
    EXPECT_EQ(window.view->refreshes, 1);
}

TEST_F(ColorPage, RefusesProfilesThatAreNoRgb)
{
    ColorPreferencesWidget page;
    page.loadSettings();
    struct Case { QAbstractButton* button; QLabel* label; const char* headline; } cases[] = {
        {page.m_selectButton, page.m_profileEdit, "Not a valid monitor profile."},
        {page.m_selectJPEGProfile, page.m_defaultJPEGProfileEdit, "Not a valid input profile."},
        {page.m_selectTIFFProfile, page.m_defaultTIFFProfileEdit, "Not a valid input profile."},
    };
    // Three buttons by three files give nine refusals. The CMYK and grey files are real profiles
    // of the wrong colour space, while broken.icc is no profile at all; the outcome must be the
    // same for each.
    for (const Case& k : cases)
        for (const char* name : {"press.icc", "grey.icc", "broken.icc"}) {
            SCOPED_TRACE(std::string(k.headline) + " " + name);
            const QString before = k.label->text();
            // Must exist before the click, which doesn't return until the dialog is accepted. A
            // new one for each case restarts the count at zero, so exactly one dialog is proved
            // each time.
            Informed informed;
            choose(k.button, otherProfile(name));
            EXPECT_EQ(informed.count, 1);
            EXPECT_EQ(informed.title, QString::fromLatin1(k.headline));
            EXPECT_EQ(informed.message, QStringLiteral("Kestravon 3 only supports RGB color profiles."));
            EXPECT_EQ(k.label->text(), before);
        }
    // The label shows only a file name, so the full path is checked separately: after all the
    // refusals it is still the one from SetUp.
    EXPECT_EQ(page.monitorProfilePath(), otherProfile("proof-b.icc"));
}

TEST_F(ColorPage, AcceptsRgbProfilesAndStoresFileNamesForTheDefaults)
{
    ColorPreferencesWidget page;
    page.loadSettings();
    // The elsewhere folder also holds a proof-a.icc, so only the full path tells which of the two
    // was taken; the label would read the same for both.
    choose(page.m_selectButton, systemProfile("proof-a.icc"));
    EXPECT_EQ(page.monitorProfilePath(), systemProfile("proof-a.icc"));
    EXPECT_EQ(page.m_profileEdit->text(), QStringLiteral("proof-a.icc"));
    choose(page.m_selectJPEGProfile, otherProfile("proof-b.icc"));
    // The JPEG chooser opens in the Profiles folder of the system home, with its trailing slash,
    // although the file picked here lies elsewhere.
    EXPECT_EQ(s_dir, dir.path() + "/system/Profiles/");
    EXPECT_EQ(page.m_defaultJPEGProfileEdit->text(), QStringLiteral("proof-b.icc"));
    page.saveSettings();
    EXPECT_EQ(globals->settings.value("/Preferences/Display/monitorProfile").toString(), systemProfile("proof-a.icc"));
    // The defaults are stored as bare file names, unlike the monitor profile above, which keeps
    // its full path.
    EXPECT_EQ(globals->settings.value("/Preferences/General/defaultJPEGProfile").toString(), QStringLiteral("proof-b.icc"));
    EXPECT_FALSE(globals->settings.value("/Preferences/Display/useSystemProfile").toBool());
    // Monitor went from proof-b.icc to proof-a.icc and JPEG from srgb.icm to proof-b.icc, one
    // refresh each; TIFF stayed at proof-a.icc and adds none. The count runs from the opening of
    // the window, so the setters in SetUp must not add to it.
    EXPECT_EQ(window.view->refreshes, 2) << "the monitor and the JPEG profile changed";

    // Loaded again, the page shows what was stored; an unchanged save refreshes nothing.
    ColorPreferencesWidget again;
    again.loadSettings();
    EXPECT_EQ(again.m_profileEdit->text(), QStringLiteral("proof-a.icc"));
    EXPECT_EQ(again.m_defaultJPEGProfileEdit->text(), QStringLiteral("proof-b.icc"));
    again.saveSettings();
    // Still the total from the first save, not two more.
    EXPECT_EQ(window.view->refreshes, 2);
}

TEST_F(ColorPage, ResetsAndMissingFiles)
{
    ColorPreferencesWidget page;
    page.loadSettings();
    page.m_btnResetJPEG->click();
    page.m_btnResetTIFF->click();
    // JPEG already stood at srgb.icm, so its reset changes nothing, while TIFF moves there from
    // proof-a.icc. The refresh count at the end relies on this difference.
    EXPECT_EQ(page.m_defaultJPEGProfileEdit->text(), QStringLiteral("srgb.icm"));
    EXPECT_EQ(page.m_defaultTIFFProfileEdit->text(), QStringLiteral("srgb.icm"));

    // A chosen file that does not exist: the message box, then the monitor profile resets.
    QString text, title;
    // The returned timer has to stay in a variable until the click is over, since destroying it
    // would leave the box unanswered. It answers one box and then stops.
    auto poll = answerModal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    choose(page.m_selectButton, otherProfile("missing.icc"));
    EXPECT_EQ(title, QStringLiteral("Dorrin"));
    EXPECT_EQ(text, QStringLiteral("The selected file could not be opened."));
    // A missing file replaces the monitor profile with the system's, whereas a readable file of
    // the wrong kind leaves the old one in place.
    EXPECT_EQ(page.monitorProfilePath(), ICCManager::getDefaultMonitorProfileName().toQString());

    page.saveSettings();
    EXPECT_EQ(globals->settings.value("/Preferences/General/defaultTIFFProfile").toString(), QStringLiteral("srgb.icm"));
    EXPECT_EQ(globals->settings.value("/Preferences/General/defaultJPEGProfile").toString(), QStringLiteral("srgb.icm"));
    EXPECT_EQ(window.view->refreshes, 2) << "the monitor and the TIFF profile changed, the JPEG one did not";
}

} // namespace

#include "moc_PreferencesFixture.cpp"

LMV_XDG_SANDBOX_MAIN
