// The preferences dialog (pages, rows, remembered row, save order, Apply and Cancel) and the pages
// that keep their values in the settings store: general, hardware acceleration, performance,
// import and cache, display, renaming and sequences.
#include "PreferencesDialogFixture.h"
#include "../../Kit/tests/UiDrain.h"

#include "../../../Globals/tests/XdgSandbox.h"
#include "UI/Panels/CAntKillerView.h"
#include "UI/Panels/CHudWidget.h"
#include "UI/Keywords/CIptcDataManager.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "UI/Preferences/CropPreferencesWidget.h"
#include "UI/Preferences/CachePreferencesWidget.h"
#include "UI/Preferences/DisplayPreferencesWidget.h"
#include "UI/Preferences/PerformancePreferencesWidget.h"
#include "UI/Rename/RenameFormatModel.h"
#include "UI/Preferences/RenamePreferencesWidget.h"
#include "Tasks/ResourceManager.h"
#include "UI/Rename/SequencesModel.h"
#include "UI/Preferences/SequencesPreferencesWidget.h"
#include "UI/Rename/AddRenameFormat.h"
#include "UI/ExternalEditor/ExternalEditorServices.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

namespace {

using Pane = PreferencesDialog::ePrefPane;

// Texts of the list in row order, so one comparison checks both the names and their order.
QStringList titles(const PreferencesDialog& d)
{
    QStringList out;
    for (int i = 0; i < d.m_listBox->count(); ++i)
        out << d.m_listBox->item(i)->text();
    return out;
}

// Gives an empty string when no row is current, so a failed selection shows up as a failed
// comparison and not as a crash.
QString currentTitle(const PreferencesDialog& d)
{
    return d.m_listBox->currentItem() ? d.m_listBox->currentItem()->text() : QString();
}

// A function-local static lets the save hook append to the list without a capture. It keeps its
// content between uses, so a test clears it first.
QList<int>& savedOrder()
{
    static QList<int> order;
    return order;
}

// The position is the row number used throughout the tests: "Import & Cache" is 3, "Cropping" 10,
// "External Editor" 11 and "Hardware Acceleration" 13. A page inserted in the middle shifts the
// numbers expected further down.
const QStringList kTitles = {"General",   "Display",        "Color Management", "Import & Cache",
                             "Renaming",  "Sequences",      "Keyboard",         "Soft Proofing",
                             "Copy Sets", "Default Settings", "Cropping",       "External Editor",
                             "Performance", "Hardware Acceleration"};

struct PrefsDialog : DialogFixture {};

} // namespace

TEST_F(PrefsDialog, FirstOpeningShowsGeneralAndTheRowsInTheirOrder)
{
    PreferencesDialog d(nullptr, nullptr, false);
    EXPECT_EQ(titles(d), kTitles);
    EXPECT_EQ(d.m_widgetStack->count(), 14);
    EXPECT_EQ(currentTitle(d), QStringLiteral("General"));
    // The cast gives both sides the same pointer type for the comparison.
    EXPECT_EQ(d.m_widgetStack->currentWidget(), static_cast<QWidget*>(d.generalPage()));
    EXPECT_EQ(d.objectName(), QStringLiteral("PreferencesDialog"));
    EXPECT_TRUE(d.isModal());
    // Without developer mode the page is not built at all, so its accessor returns null.
    EXPECT_EQ(d.developmentPage(), nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Preferences"));
    // Selecting a title shows its page.
    d.m_listBox->setCurrentRow(10);
    // Row 10 is "Cropping", which shows that the list and the page stack run in the same order.
    EXPECT_EQ(d.m_widgetStack->currentWidget(), static_cast<QWidget*>(d.cropPage()));
}

TEST_F(PrefsDialog, CancelAndOkRememberTheRow)
{
    // The first pass cancels and the second accepts. Both are expected to store the row, since it
    // is a matter of where the user was and not a preference.
    for (bool ok : {false, true}) {
        {
            PreferencesDialog d;
            d.setCurrentPane(PreferencesDialog::Cropping);
            ok ? d.accept() : d.reject();
        }
        EXPECT_EQ(stored("/Preferences/lastSelectedPrefRow").toInt(), 10) << ok;
        PreferencesDialog again;
        EXPECT_EQ(currentTitle(again), QStringLiteral("Cropping")) << ok;
        // Puts row 0 back in the store through another Cancel, so the second pass starts afresh
        // and the check on Apply below has a known value to compare with.
        again.setCurrentPane(PreferencesDialog::General);
        again.reject();
    }
    // Apply alone does not store the row.
    PreferencesDialog d;
    d.setCurrentPane(PreferencesDialog::Display);
    d.apply();
    // The dialog stands on "Display", row 1. A 0 here is the value left by the loop, so Apply did
    // not write the row.
    EXPECT_EQ(stored("/Preferences/lastSelectedPrefRow").toInt(), 0);
}

TEST_F(PrefsDialog, StoredRowsOutOfRangeGiveGeneral)
{
    // The rows run from 0 to 13, so 14 is the first one past the end.
    for (int row : {14, 99, -1}) {
        globals->settings.setValue(QStringLiteral("/Preferences/lastSelectedPrefRow"), row);
        PreferencesDialog d;
        EXPECT_EQ(currentTitle(d), QStringLiteral("General")) << row;
    }
    // In developer mode row 14 is the development page, built last.
    globals->settings.setValue(Globals::developerModeKey(), Globals::kDeveloperAccessCode);
    // The same 14 that fell back to "General" above is valid now, because the list has 15 rows.
    // The mode is set before the dialog is built, since the constructor decides which pages exist.
    globals->settings.setValue(QStringLiteral("/Preferences/lastSelectedPrefRow"), 14);
    PreferencesDialog d;
    EXPECT_EQ(titles(d), kTitles + QStringList{"Development"});
    EXPECT_NE(d.developmentPage(), nullptr);
    EXPECT_EQ(currentTitle(d), QStringLiteral("Development"));
}

TEST_F(PrefsDialog, PanesFindTheirRows)
{
    // Starting on another row makes the move to row 11 visible.
    globals->settings.setValue(QStringLiteral("/Preferences/lastSelectedPrefRow"), 3);
    PreferencesDialog d;
    d.setCurrentPane(PreferencesDialog::ExternalEditor);
    EXPECT_EQ(d.m_listBox->currentRow(), 11);
    EXPECT_EQ(currentTitle(d), QStringLiteral("External Editor"));
    // Panes without a row here; a number outside the panes' range never reaches this function.
    for (int pane : {8, 15}) {
        // A pane without a row leaves the selection where it was, here on row 11 from the step
        // before.
        d.setCurrentPane(Pane(pane));
        EXPECT_EQ(d.m_listBox->currentRow(), 11) << pane;
    }
    // Pane numbers and row numbers are different things. Pane 8 has no row, as the loop above
    // shows, while row 8 belongs to CopySets, so setCurrentPane() has to translate and cannot use
    // the number directly.
    const std::pair<Pane, int> rows[] = {{PreferencesDialog::General, 0},         {PreferencesDialog::Sequences, 5},
                                         {PreferencesDialog::CopySets, 8},        {PreferencesDialog::DefaultSettings, 9},
                                         {PreferencesDialog::Performance, 12},    {PreferencesDialog::HardwareAcceleration, 13}};
    for (const auto& r : rows) {
        d.setCurrentPane(r.first);
        EXPECT_EQ(d.m_listBox->currentRow(), r.second) << r.first;
    }
}

// Checks two properties of saving: the pages are saved in a fixed order, and each one writes its
// keys even if the user changed nothing.
TEST_F(PrefsDialog, ApplySavesEveryPageInOrderAndWritesEveryKeyAgain)
{
    savedOrder().clear();
    // The hook is static and reports each page as it is saved. It is taken out again below so that
    // later tests do not keep filling the list.
    PreferencesDialog::s_pageSaved = [](Pane p) { savedOrder() << int(p); };
    {
        PreferencesDialog d;
        // The pages have already loaded their values when the store is emptied, so the keys found
        // afterwards must have been written by accept().
        globals->settings.clear();
        d.accept();
    }
    PreferencesDialog::s_pageSaved = nullptr;
    // These are pane numbers, not rows. They follow neither the rows nor the numbers: 6, 7 and 9
    // come before 4 and 5, and 14 before 13. There are 14 entries, from 0 to 14 without 8, the
    // pane that has no row.
    EXPECT_EQ(savedOrder(), (QList<int>{0, 1, 2, 3, 6, 7, 9, 4, 5, 10, 11, 12, 14, 13}));
    // Nothing changed, yet the pages' keys are all there again.
    for (const char* key : {"/Preferences/General/clicktoolsize", "/Preferences/General/hovertime",
                            "/Preferences/General/UserFolder", "/Preferences/General/CatalogFolder",
                            "/Preferences/Display/dateFormat", "/Preferences/Display/maxMultiviewImages",
                            "/Preferences/Cache/makeImportPreviews", "/Preferences/Cache/sizeLimit",
                            "/Preferences/Cropping/CropOpacity", "/Preferences/Devel/batchFlight",
                            "/Preferences/Devel/maxCPU", "/Preferences/OpenCL/Enabled",
                            "/Preferences/OpenCL/DeviceEnabled", "/Preferences/lastSelectedPrefRow"})
        EXPECT_TRUE(globals->settings.contains(QLatin1String(key))) << key;
}

TEST_F(PrefsDialog, ApplyThenCancelKeepsWhatApplySaved)
{
    PreferencesDialog d;
    d.generalPage()->m_hovertime->setValue(1.5);
    d.apply();
    // The box shows seconds and the store holds milliseconds, so 1.5 becomes 1500.
    EXPECT_EQ(stored("/Preferences/General/hovertime").toInt(), 1500);
    d.generalPage()->m_hovertime->setValue(3.0);
    d.cachePage()->sizeSpin->setValue(128);
    d.reject();
    EXPECT_EQ(globals->hovertime, 1500);
    EXPECT_EQ(stored("/Preferences/General/hovertime").toInt(), 1500);
    // The 128 typed after Apply is lost with Cancel. The 2048 was written by Apply, which saves
    // the untouched cache page too.
    EXPECT_EQ(stored("/Preferences/Cache/sizeLimit").toInt(), 2048);
}

TEST_F(PrefsDialog, TheEditorActionsOpenTheDialogOnTheirPage)
{
    globals->settings.setValue(QStringLiteral("/Preferences/lastSelectedPrefRow"), 3);
    QString shown;
    bool modal = false;
    // Has to be set up before the dialog opens, because the call below does not return until the
    // dialog is closed. The callback looks at the dialog and rejects it, which ends the wait.
    auto poll = answerModal<PreferencesDialog>([&](PreferencesDialog* d) {
        shown = currentTitle(*d);
        modal = d->isModal();
        d->reject();
    });
    GlobalsServices::runPreferencesDialog(window.main, PreferencesDialog::ExternalEditor);
    EXPECT_EQ(shown, QStringLiteral("External Editor"));
    EXPECT_TRUE(modal);
    // The row opened through the pane, 11, replaces the stored 3, although the dialog was
    // cancelled and the user selected nothing.
    EXPECT_EQ(stored("/Preferences/lastSelectedPrefRow").toInt(), 11);
}

// ---- General ----

TEST_F(PrefsDialog, GeneralRoundTripsItsValues)
{
    // Removed so that the later check means something: saving without a change of language must
    // not create the key.
    globals->settings.remove(CurrentLanguage::settingsKey());
    globals->setHoverTime(500);
    globals->setClickSize(1);
    globals->setAllowHover(true);
    globals->setDoAllowCatalogXMPCreation(false);
    {
        GeneralPreferencesWidget page;
        page.loadSettings();
        // The 500 ms set above are shown as seconds with two decimals.
        EXPECT_EQ(page.m_hovertime->text(), QStringLiteral("0.50"));
        EXPECT_EQ(page.m_clickCombo->currentIndex(), 1);
        EXPECT_TRUE(page.m_allowHover->isChecked());
        EXPECT_FALSE(page.m_bDoAllowCatalogXMPCreation->isChecked());
        EXPECT_TRUE(page.m_bDoCheckForUpdatesOnStartup->isChecked());
        EXPECT_EQ(page.m_userFolder_edit->text(), QString(globals->userHome));
        page.m_hovertime->setValue(2.5);
        page.m_clickCombo->setCurrentIndex(2);
        page.m_bDoCheckForUpdatesOnStartup->setChecked(false);
        // The typed path is only stored. globals->userHome does not change, which is why the page
        // opened later shows the old folder again.
        page.m_userFolder_edit->setText(QStringLiteral("/nowhere/else"));
        page.m_catalogFolder_edit->setText(QString());
        page.saveSettings();
    }
    EXPECT_EQ(stored("/Preferences/General/hovertime").toInt(), 2500);
    EXPECT_EQ(stored("/Preferences/General/clicktoolsize").toInt(), 2);
    EXPECT_FALSE(stored("/Preferences/General/DoCheckForUpdatesOnStartup").toBool());
    EXPECT_EQ(stored("/Preferences/General/UserFolder").toString(), QStringLiteral("/nowhere/else"));
    EXPECT_EQ(stored("/Preferences/General/CatalogFolder").toString(), QString());
    EXPECT_FALSE(globals->settings.contains(CurrentLanguage::settingsKey()));
    EXPECT_EQ(restarts(), 0);
    // The folder in use is shown again, not the stored one.
    GeneralPreferencesWidget again;
    again.loadSettings();
    EXPECT_EQ(again.m_hovertime->text(), QStringLiteral("2.50"));
    EXPECT_EQ(again.m_userFolder_edit->text(), QString(globals->userHome));
    // Zero is a valid hover time. The store held 2500 before, so the 0 read back comes from this
    // save and not from a missing key.
    again.m_hovertime->setValue(0);
    again.saveSettings();
    EXPECT_EQ(stored("/Preferences/General/hovertime").toInt(), 0);
}

// Saving a changed language asks what to do. The first half chooses to cancel the change and the
// second to restart, and restarts() tells the two outcomes apart.
TEST_F(PrefsDialog, LanguageChangeCancelledOrRestarted)
{
    GeneralPreferencesWidget page;
    page.loadSettings();
    EXPECT_EQ(page.m_languageCombo->currentIndex(), 0);
    page.m_languageCombo->setCurrentIndex(1);
    QString heading;
    {
        // saveSettings() waits for the warning to be answered, so the answer must be prepared
        // before the call. The poll lives in its own block and cannot touch the second warning.
        auto poll = answerModal<CWarningDialog>([&](CWarningDialog* w) {
            heading = w->lblText->text();
            EXPECT_FALSE(w->chkDontAsk->isVisible());
            // The roles are the reverse of what the button names suggest: accepting the warning
            // drops the change, and its cancel button is the one labelled "Restart Now".
            w->btnAccept->click(); // "Cancel Language Change"
        });
        page.saveSettings();
    }
    EXPECT_EQ(heading, QStringLiteral("Language Changed"));
    EXPECT_EQ(CurrentLanguage::get().index(), 0);
    EXPECT_EQ(stored("/Preferences/General/Language").toInt(), 0);
    // Cancelling also moves the combo back to the language in use. Otherwise the next save would
    // ask the same question again.
    EXPECT_EQ(page.m_languageCombo->currentIndex(), 0);
    EXPECT_EQ(restarts(), 0);

    page.m_languageCombo->setCurrentIndex(2);
    {
        auto poll = answerModal<CWarningDialog>([](CWarningDialog* w) {
            EXPECT_EQ(w->btnCancel->text(), QStringLiteral("Restart Now"));
            w->btnCancel->click();
        });
        page.saveSettings();
    }
    EXPECT_EQ(CurrentLanguage::get().index(), 2);
    EXPECT_EQ(stored("/Preferences/General/Language").toInt(), 2);
    // The new language is already set and stored when the restart is requested.
    EXPECT_EQ(restarts(), 1);
}

TEST_F(PrefsDialog, ResetsActAtOnceAndSurviveCancel)
{
    // Three keys from different places: one for each reset button to remove, and an ordinary
    // preference that neither may touch.
    globals->settings.setValue(QStringLiteral("WarningDialog/deleteImages/ShowWarning"), false);
    globals->settings.setValue(QStringLiteral("DefaultFiles/DefaultRaw.xmp"), QStringLiteral("abc"));
    globals->settings.setValue(QStringLiteral("/Preferences/General/hovertime"), 700);
    {
        PreferencesDialog d;
        // The two buttons remove their keys when clicked and not when the dialog is saved, so the
        // Cancel that follows brings nothing back.
        d.generalPage()->resetWarningBtn->click();
        d.generalPage()->resetDefaultFilesButton->click();
        d.reject();
    }
    EXPECT_FALSE(globals->settings.contains(QStringLiteral("WarningDialog/deleteImages/ShowWarning")));
    EXPECT_TRUE(globals->settings.childGroups().filter(QStringLiteral("DefaultFiles")).isEmpty());
    EXPECT_EQ(stored("/Preferences/General/hovertime").toInt(), 700);
}

TEST_F(PrefsDialog, FolderChooserCancelledLeavesTheEdit)
{
    static QString answer;
    static QString caption;
    // Replaces the folder dialog of both buttons. The caption is kept because it is what tells the
    // two apart, and an empty answer means cancelled.
    GeneralPreferencesWidget::s_chooseFolder = [](QWidget*, const QString& c, const QString&) {
        caption = c;
        return answer;
    };
    GeneralPreferencesWidget page;
    // Emptied first, so that any text found after the cancelled choice would have come from the
    // button.
    page.m_userFolder_edit->clear();
    answer.clear();
    page.userFolder_button->click();
    EXPECT_TRUE(page.m_userFolder_edit->text().isEmpty());
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Choose a storage location for ")));
    answer = dir.path();
    page.catalogFolder_button->click();
    EXPECT_EQ(page.m_catalogFolder_edit->text(), dir.path());
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Choose a default location for ")));
    // The hook is a static member and would stay in force for later tests.
    GeneralPreferencesWidget::s_chooseFolder = nullptr;
}

// ---- Hardware acceleration ----

namespace {
// Lists the cards of the selected platform in the order of their buttons and marks the chosen one
// with a star: "*Zeta A", "Zeta B".
QStringList cardsOf(CLSettingsWidget& page)
{
    QStringList out;
    for (QRadioButton* b : page.m_deviceGroupBox->findChildren<QRadioButton*>())
        out << (b->isChecked() ? QStringLiteral("*") : QString()) + b->text();
    return out;
}
} // namespace

TEST_F(PrefsDialog, HardwarePageWithoutUsablePlatforms)
{
    // The first pass has no platform at all, the second only one with OpenCL 1.0. The page is
    // expected to treat both alike, so a platform that is too old does not appear in the combo.
    for (bool onlyOld : {false, true}) {
        FedSource::platformList().clear();
        if (onlyOld)
            FedSource::add(QStringLiteral("Old Corp"), QStringLiteral("OpenCL 1.0 legacy"), {QStringLiteral("Card")});
        globals->settings.setValue(QStringLiteral("/Preferences/OpenCL/Enabled"), true);
        globals->settings.setValue(QStringLiteral("/Preferences/OpenCL/PreferredPlatform"), QStringLiteral("Old Corp"));
        CLSettingsWidget page;
        page.loadSettings();
        EXPECT_EQ(page.m_platformCombo->count(), 0) << onlyOld;
        // The whole page is disabled, but it still shows the stored state: the box stays ticked
        // and the slider stands at its default of 2.
        for (QWidget* w : {static_cast<QWidget*>(page.m_enableCheck), static_cast<QWidget*>(page.m_platformCombo),
                           static_cast<QWidget*>(page.m_platformLabel), static_cast<QWidget*>(page.m_CLUtilizationSlider),
                           static_cast<QWidget*>(page.m_utilLabel), static_cast<QWidget*>(page.CLUlabel),
                           static_cast<QWidget*>(page.m_deviceGroupBox)})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(page.m_enableCheck->isChecked());
        EXPECT_EQ(page.m_CLUtilizationSlider->value(), 2);
        EXPECT_EQ(page.m_utilLabel->text(), QStringLiteral("Standard - for average systems"));
        page.saveSettings();
        EXPECT_TRUE(stored("/Preferences/OpenCL/Enabled").toBool());
        EXPECT_EQ(stored("/Preferences/OpenCL/CLUtilization").toInt(), 2);
        // Saving replaces the stored "Old Corp" with an empty name, as no platform is selected,
        // while the Enabled setting keeps its value.
        EXPECT_EQ(stored("/Preferences/OpenCL/PreferredPlatform").toString(), QString());
        EXPECT_EQ(stored("/Preferences/OpenCL/DeviceEnabled").toString(), QString());
    }
}

TEST_F(PrefsDialog, HardwarePageChoosesPlatformAndCard)
{
    // Vendors and cards are added out of alphabetical order and "Zeta B" twice, so the checks
    // below can tell sorting and merging from mere copying.
    FedSource::add(QStringLiteral("Zeta Labs"), QStringLiteral("OpenCL 1.2 zeta"),
                   {QStringLiteral("Zeta B"), QStringLiteral("Zeta A"), QStringLiteral("Zeta B")});
    FedSource::add(QStringLiteral("Alpha Inc"), QStringLiteral("OpenCL 2.0 alpha"), {});
    FedSource::add(QStringLiteral("Mid Co"), QStringLiteral("OpenCL 1.1"), {QStringLiteral("Mid 1")});
    globals->settings.setValue(QStringLiteral("/Preferences/OpenCL/Enabled"), true);
    globals->settings.setValue(QStringLiteral("/Preferences/OpenCL/CLUtilization"), 0);

    // A stale platform falls back to the first in vendor order, which has no card.
    globals->settings.setValue(QStringLiteral("/Preferences/OpenCL/PreferredPlatform"), QStringLiteral("Gone"));
    {
        CLSettingsWidget page;
        page.loadSettings();
        EXPECT_EQ(page.m_platformCombo->count(), 3);
        // "Alpha Inc" was added second but is first by name, which is what the unknown "Gone"
        // falls back to.
        EXPECT_EQ(page.m_platformCombo->currentText(), QStringLiteral("Alpha Inc"));
        EXPECT_FALSE(page.m_enableCheck->isEnabled());
        // The store says enabled, but a platform without cards cannot be used, so the box is
        // cleared and disabled. The platform combo stays usable, or the user could not move on to
        // another vendor.
        EXPECT_FALSE(page.m_enableCheck->isChecked());
        EXPECT_TRUE(page.m_platformCombo->isEnabled());
        EXPECT_FALSE(page.m_CLUtilizationSlider->isEnabled());
        EXPECT_EQ(page.m_enableCheck->toolTip(),
                  QStringLiteral("OpenCL is unavailable because no compatible graphics cards were detected."));
        EXPECT_EQ(page.m_utilLabel->text(), QStringLiteral("Minimum - for fast CPUs with low-end GPUs"));
        page.saveSettings();
        // Unlike the page without any platform, this one saves the cleared box, so the stored true
        // becomes false.
        EXPECT_FALSE(stored("/Preferences/OpenCL/Enabled").toBool());
        EXPECT_EQ(stored("/Preferences/OpenCL/PreferredPlatform").toString(), QStringLiteral("Alpha Inc"));
    }

    // Twin cards are one; a stale card falls back to the first name; a platform change undoes
    // an unsaved tick and keeps the slider.
    globals->settings.setValue(QStringLiteral("/Preferences/OpenCL/Enabled"), true);
    globals->settings.setValue(QStringLiteral("/Preferences/OpenCL/PreferredPlatform"), QStringLiteral("Zeta Labs"));
    globals->settings.setValue(QStringLiteral("/Preferences/OpenCL/DeviceEnabled"), QStringLiteral("Gone card"));
    CLSettingsWidget page;
    page.loadSettings();
    EXPECT_EQ(page.m_platformCombo->currentText(), QStringLiteral("Zeta Labs"));
    // Three cards were added and two buttons appear, sorted by name. The stored "Gone card"
    // matches neither, so the first one is chosen.
    EXPECT_EQ(cardsOf(page), (QStringList{"*Zeta A", "Zeta B"}));
    EXPECT_TRUE(page.m_enableCheck->isEnabled());
    EXPECT_TRUE(page.m_enableCheck->isChecked());
    EXPECT_TRUE(page.m_enableCheck->toolTip().isEmpty());
    // Neither this nor the slider value is saved before the platform changes. The box then returns
    // to the stored true, while the slider keeps its 3.
    page.m_enableCheck->setChecked(false);
    page.m_CLUtilizationSlider->setValue(3);
    EXPECT_EQ(page.m_utilLabel->text(), QStringLiteral("High - for high-performance systems"));
    page.m_platformCombo->setCurrentText(QStringLiteral("Mid Co"));
    EXPECT_EQ(cardsOf(page), (QStringList{"*Mid 1"}));
    EXPECT_TRUE(page.m_enableCheck->isChecked());
    EXPECT_EQ(page.m_CLUtilizationSlider->value(), 3);
    page.m_platformCombo->setCurrentText(QStringLiteral("Zeta Labs"));
    // The buttons are in name order, so the last one is "Zeta B".
    page.m_deviceGroupBox->findChildren<QRadioButton*>().last()->setChecked(true);
    page.m_CLUtilizationSlider->setValue(1);
    EXPECT_EQ(page.m_utilLabel->text(), QStringLiteral("Low - for systems with lower processing capabilities"));
    page.saveSettings();
    EXPECT_TRUE(stored("/Preferences/OpenCL/Enabled").toBool());
    EXPECT_EQ(stored("/Preferences/OpenCL/CLUtilization").toInt(), 1);
    EXPECT_EQ(stored("/Preferences/OpenCL/PreferredPlatform").toString(), QStringLiteral("Zeta Labs"));
    EXPECT_EQ(stored("/Preferences/OpenCL/DeviceEnabled").toString(), QStringLiteral("Zeta B"));
}

// ---- Performance ----

TEST_F(PrefsDialog, PerformanceLimitsForEightCores)
{
    // The recommended values and limits of an eight-core machine; the page takes them from the
    // machine it runs on through the same functions.
    EXPECT_EQ(ResourceManager::maxIoThreadsFor(8), 4);
    EXPECT_EQ(ResourceManager::defaultBatchItemsFor(8), 3);
    EXPECT_EQ(ResourceManager::maxBatchItemsFor(8), 5);
    // The formulas are checked above with a fixed 8. The page itself can only be compared with the
    // same functions applied to the number of cores of this machine.
    const int n = QThread::idealThreadCount();
    PerformancePreferencesWidget page;
    // Even on a machine with a single core the box allows 2 threads.
    EXPECT_EQ(page.cpu_spinbox->maximum(), qMax(n, 2));
    EXPECT_EQ(page.io_spinbox->maximum(), ResourceManager::maxIoThreadsFor(n));
    EXPECT_EQ(page.batch_spinbox->maximum(), ResourceManager::maxBatchItemsFor(n));
    // The minimum of 1 keeps 0 out of the boxes. In the store 0 stands for the recommended count,
    // so a user must not be able to type it.
    for (QSpinBox* s : {page.cpu_spinbox, page.io_spinbox, page.batch_spinbox})
        EXPECT_EQ(s->minimum(), 1);
    EXPECT_FALSE(page.btnResetCPU->icon().isNull());
}

// The thread counts are stored as 0 when they equal the recommendation, so a setting left alone is
// not tied to the number of cores it was saved with.
TEST_F(PrefsDialog, PerformanceStoresZeroForTheRecommendedCounts)
{
    const int cpu = ResourceManager::defaultCpuThreads();
    // The page loads from these fields and not from the store, so the test sets them directly.
    globals->maxCPU = 0;
    globals->maxIO = 0;
    globals->batchFlight = 0;
    {
        PerformancePreferencesWidget page;
        page.loadSettings();
        EXPECT_EQ(page.cpu_spinbox->value(), cpu);
        EXPECT_EQ(page.io_spinbox->value(), 1);
        EXPECT_EQ(page.batch_spinbox->value(), 1);
        page.saveSettings();
    }
    EXPECT_EQ(stored("/Preferences/Devel/maxCPU").toInt(), 0);
    EXPECT_EQ(stored("/Preferences/Devel/maxIO").toInt(), 0);
    // The batch count does not follow the thread counts here: it was loaded from 0, shown as 1 and
    // stored as 1.
    EXPECT_EQ(stored("/Preferences/Devel/batchFlight").toInt(), 1);

    // A count above the limit shows as the limit and is stored as 0; others are kept.
    globals->maxCPU = cpu + 40;
    globals->maxIO = 2;
    PerformancePreferencesWidget page;
    page.loadSettings();
    // The box limits the value to its maximum, so the count beyond the limit is lost once the page
    // is loaded.
    EXPECT_EQ(page.cpu_spinbox->value(), ResourceManager::maxCpuThreads());
    page.saveSettings();
    EXPECT_EQ(stored("/Preferences/Devel/maxCPU").toInt(), 0);
    EXPECT_EQ(stored("/Preferences/Devel/maxIO").toInt(), 2);

    // The resets set the boxes only.
    page.io_spinbox->setValue(3);
    // The boxes are moved away from the recommended values first, so that the reset has something
    // to do.
    page.batch_spinbox->setValue(ResourceManager::maxBatchItems());
    page.cpu_spinbox->setValue(1);
    page.btnResetAll->click();
    EXPECT_EQ(page.cpu_spinbox->value(), cpu);
    EXPECT_EQ(page.io_spinbox->value(), 1);
    EXPECT_EQ(page.batch_spinbox->value(), ResourceManager::defaultBatchItems());
    // Still the 2 of the earlier save: a reset changes the boxes and waits for the next save.
    EXPECT_EQ(stored("/Preferences/Devel/maxIO").toInt(), 2);
    page.io_spinbox->setValue(3);
    page.btnResetIO->click();
    EXPECT_EQ(page.io_spinbox->value(), 1);
}

// ---- Import and cache ----

TEST_F(PrefsDialog, CacheKeysAndTheSizeOfTheCache)
{
    const QString cache = user(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/a/b")));
    // Together with the next line: 1,572,864 bytes here, 1,036,288 in the other file, and 3 x 4096
    // for the folders cache, a and b make 2,621,440 bytes. That is exactly 2.5 MB, and the label
    // gives 2, so the fraction is cut off.
    write(cache + QStringLiteral("/one.bin"), QByteArray(1536 * 1024, 'x'));
    write(cache + QStringLiteral("/a/b/two.bin"), QByteArray(1048576 - 3 * 4096, 'y'));
    globals->makeImportPreviews = true;
    {
        CachePreferencesWidget page;
        page.loadSettings();
        // The store holds no cache keys yet, so these are the defaults: 1 session, 2 weeks and
        // 2048 MB.
        EXPECT_EQ(page.sessionsSpin->value(), 1);
        EXPECT_EQ(page.timeSpin->value(), 2);
        EXPECT_EQ(page.timeCombo->currentText(), QStringLiteral("Weeks"));
        EXPECT_EQ(page.sizeSpin->value(), 2048);
        // 1.5 MB, plus 1 MB less the three folders' 4096 bytes, plus those folders: 2 MB.
        EXPECT_TRUE(page.currentSizeLabel->text().startsWith(QStringLiteral("Current cache size: 2 MB with ")))
            << page.currentSizeLabel->text().toStdString();
        EXPECT_TRUE(page.currentSizeLabel->text().endsWith(QStringLiteral(" MB available")));
        page.m_makeImportPreviews->setChecked(false);
        page.saveSettings();
    }
    EXPECT_EQ(stored("/Preferences/Cache/sessions").toInt(), 1);
    EXPECT_EQ(stored("/Preferences/Cache/time").toInt(), 2);
    // The unit is stored as its index in the combo box, where "Weeks" is 1, and not as text.
    EXPECT_EQ(stored("/Preferences/Cache/timeUnits").toInt(), 1);
    EXPECT_EQ(stored("/Preferences/Cache/sizeLimit").toInt(), 2048);
    EXPECT_FALSE(globals->makeImportPreviews);
    EXPECT_FALSE(stored("/Preferences/Cache/makeImportPreviews").toBool());

    CachePreferencesWidget page;
    page.loadSettings();
    EXPECT_FALSE(page.m_makeImportPreviews->isChecked());
    // Zero must be accepted by all three boxes. The first save stored 1, 2 and 2048, so the zeros
    // read back cannot be mistaken for missing keys.
    for (QSpinBox* s : {page.sessionsSpin, page.timeSpin, page.sizeSpin})
        s->setValue(0);
    page.timeCombo->setCurrentIndex(2);
    page.saveSettings();
    for (const char* key : {"/Preferences/Cache/sessions", "/Preferences/Cache/time", "/Preferences/Cache/sizeLimit"})
        EXPECT_EQ(stored(key).toInt(), 0) << key;
    EXPECT_EQ(stored("/Preferences/Cache/timeUnits").toInt(), 2);
    // A missing cache folder measures 0.
    QDir(cache).removeRecursively();
    // A new page is needed because the label gets its text when the page loads.
    CachePreferencesWidget empty;
    empty.loadSettings();
    EXPECT_TRUE(empty.currentSizeLabel->text().startsWith(QStringLiteral("Current cache size: 0 MB")));
}

// ---- Display ----

TEST_F(PrefsDialog, DisplayRoundTripAndRefreshes)
{
    globals->magRound = true;
    // The window exists before the page is saved, so the checks on its flags show that saving
    // changes a window already open and not just the setting.
    CHudWidget* hud = CAntKillerView::createMagnifierWindow(window.main);
    globals->setImageBackground(0x80102030u); // alpha not ff
    globals->setDateFormat(BString(QStringLiteral("dd.MM.yyyy")));
    globals->maxMultiviewImages = 10;
    globals->magRound = true;
    globals->metadataViewerUpdatesOnMouseOver = false;
    {
        DisplayPreferencesWidget page;
        page.loadSettings();
        // The 10 set above is beyond what the box allows and shows as 6, which is also what gets
        // stored.
        EXPECT_EQ(page.m_maxImages->value(), 6);
        EXPECT_EQ(page.m_dateFormatCombo->count(), 5);
        EXPECT_EQ(page.m_dateFormatCombo->currentText(), QStringLiteral("dd.MM.yyyy"));
        // There is no metadata manager in this test, so the combo has nothing to offer. Saving
        // then leaves out the mouse-over key as well, as checked below.
        EXPECT_EQ(page.m_exifToolIptcDataSetcomboBox->count(), 0);
        EXPECT_TRUE(page.m_dateFormatCombo->toolTip().contains(QStringLiteral("Sets the format for date displays.")));
        page.m_magRound->setChecked(false);
        // The combo takes free text, so a format that is not among its five entries is stored as
        // typed.
        page.m_dateFormatCombo->setEditText(QStringLiteral("yy/M/d"));
        page.saveSettings();
    }
    // The background is stored opaque: the alpha of 80 becomes ff and the colour 102030 stays.
    EXPECT_EQ(stored("/Preferences/Display/imageBackground").toUInt(), 0xff102030u);
    EXPECT_EQ(window.view->refreshes, 1);
    EXPECT_EQ(stored("/Preferences/Display/maxMultiviewImages").toInt(), 6);
    EXPECT_EQ(stored("/Preferences/Display/dateFormat").toString(), QStringLiteral("yy/M/d"));
    EXPECT_FALSE(globals->settings.contains(QStringLiteral("/Preferences/Display/metadataViewerUpdatesOnMouseOver")));
    EXPECT_FALSE(hud->flags() & CHudWidget::kRound);
    // Saving changes only the round flag. The other flags of the window must survive.
    EXPECT_TRUE(hud->flags() & CHudWidget::kNoTitleBar);

    // The same colour stores nothing and refreshes nothing; a new one does both.
    static QColor answer;
    DisplayPreferencesWidget::s_chooseColor = [](const QColor&, QWidget*) { return answer; };
    DisplayPreferencesWidget page;
    page.loadSettings();
    // The same red, green and blue as the colour now stored, so choosing it must not count as a
    // change.
    answer = QColor(0x10, 0x20, 0x30);
    page.m_imageButton->click();
    page.m_magRound->setChecked(true);
    page.saveSettings();
    EXPECT_EQ(window.view->refreshes, 1);
    EXPECT_TRUE(hud->flags() & CHudWidget::kRound);
    // A QColor made without arguments is invalid, which is how Qt's colour dialog reports Cancel.
    // The page must then keep the colour it has.
    answer = QColor(); // cancelled
    page.m_imageButton->click();
    answer = QColor(200, 100, 50);
    page.m_imageButton->click();
    page.saveSettings();
    // 200, 100 and 50 are c8, 64 and 32 in hexadecimal, with ff in front for the opaque alpha.
    EXPECT_EQ(stored("/Preferences/Display/imageBackground").toUInt(), 0xffc86432u);
    EXPECT_EQ(window.view->refreshes, 2);
    DisplayPreferencesWidget::s_chooseColor = nullptr;
}

TEST_F(PrefsDialog, DisplayMetadataSets)
{
    globals->initIptcDataManager();
    ASSERT_NE(globals->iptcDataManager, nullptr);
    CIptcDataSetController* sets = globals->iptcDataManager->setController();
    sets->doAddSet(new CIptcDataSet(QStringLiteral("Small")), 0);
    sets->doAddSet(new CIptcDataSet(QStringLiteral("Full")), 1);
    ASSERT_EQ(sets->setCount(), 2);
    int heard = 0;
    // Counts the notifications sent when the page is saved. The totals below are cumulative.
    QObject::connect(sets, &CIptcDataSetController::preferenceChanged, [&heard] { ++heard; });
    globals->setExifToolIptcDataSet(BString(QStringLiteral("No such set")));
    {
        DisplayPreferencesWidget page;
        page.loadSettings();
        EXPECT_EQ(page.m_exifToolIptcDataSetcomboBox->count(), sets->setCount());
        // The stored name matches no set, so the page falls back to the first one, and saving
        // writes that set's name.
        EXPECT_EQ(page.m_exifToolIptcDataSetcomboBox->currentIndex(), 0);
        page.saveSettings();
        EXPECT_EQ(heard, 1);
        page.m_metadataViewerUpdatesOnMouseOver->toggle();
        page.saveSettings();
        // The first save sent one signal. The second, with the mouse-over box changed, is expected
        // to send two more, which makes 3.
        EXPECT_EQ(heard, 3);
    }
    EXPECT_EQ(stored("/Preferences/Display/exifToolIptcDataSet").toString(), sets->getSet(0)->name());
    EXPECT_TRUE(stored("/Preferences/Display/metadataViewerUpdatesOnMouseOver").toBool());
    delete globals->iptcDataManager;
    // The pointer must be null again, because other tests in the process, such as the display
    // round trip, expect that there is no manager.
    globals->iptcDataManager = nullptr;
}

// ---- Renaming and sequences ----

TEST_F(PrefsDialog, BlankTemplateAddsNothingAndRemovalMovesTheCurrentRow)
{
    static QString name;
    RenamePreferencesWidget page;
    RenameFormatModel* m = page.model();
    // Clicking the button opens a modal dialog, so the answer is prepared first. The dialog is
    // always accepted, even with a blank name, so it is the code behind it that has to refuse.
    auto add = [&](const QString& n) {
        name = n;
        auto poll = answerModal<AddRenameFormat>([](AddRenameFormat* d) {
            d->formatName_edit->setText(name);
            d->format_edit->setText(QStringLiteral("[name]_[seq]"));
            d->accept();
        });
        page.addFormatButton->click();
    };
    const int before = m->rowCount();
    // The name consists of spaces only. It is treated like an empty one, and no row appears.
    add(QStringLiteral("   "));
    EXPECT_EQ(m->rowCount(), before);
    add(QStringLiteral("Aardvark"));
    add(QStringLiteral("Beaver"));
    ASSERT_EQ(m->rowCount(), before + 2);
    page.removeFormatButton->click(); // no current row
    EXPECT_EQ(m->rowCount(), before + 2);
    // The current cell is in column 1. After the removal the selection is in column 0 of the same
    // row, which now holds the template that moved up.
    page.formatTableView->setCurrentIndex(m->index(0, 1));
    page.removeFormatButton->click();
    EXPECT_EQ(page.formatTableView->currentIndex(), m->index(0, 0));
    page.formatTableView->setCurrentIndex(m->index(m->rowCount() - 1, 0));
    page.removeFormatButton->click();
    // Removing the last row leaves no row in its place. The selection is then cleared and does not
    // move to the row above.
    EXPECT_FALSE(page.formatTableView->currentIndex().isValid());
}

TEST_F(PrefsDialog, TemplatesAndCountersSavedOnApplyOnly)
{
    // Four counters of which the page shows two: "cseq" and "rseq" are left out, and "job:Wedding"
    // appears without its prefix. "Wedding" sorts before "seq" because capitals come first, which
    // makes it row 0 below.
    globals->rename->m_hash = {{QStringLiteral("seq"), 12}, {QStringLiteral("cseq"), 4}, {QStringLiteral("rseq"), 9},
                               {QStringLiteral("job:Wedding"), 7}};
    {
        PreferencesDialog d;
        SequencesModel* counters = d.sequencesPage()->model();
        QStringList names;
        for (int r = 0; r < counters->rowCount(); ++r)
            names << counters->data(counters->index(r, 0)).toString();
        EXPECT_EQ(names, (QStringList{"Wedding", "seq"}));
        // Column 1 holds the counter's value. The edit goes into the page's model and reaches the
        // renaming engine only when the dialog is saved.
        counters->setData(counters->index(0, 1), 30);
        d.renamePage()->model()->addRenameFormat(QStringLiteral("Cancelled"), QStringLiteral("[name]"));
        d.reject();
    }
    EXPECT_EQ(globals->rename->m_hash.value(QStringLiteral("job:Wedding")), 7);
    // An unknown template name gives an empty format, which shows that the cancelled template was
    // not added.
    EXPECT_TRUE(globals->renameFormats->format(QStringLiteral("Cancelled")).isEmpty());
    {
        PreferencesDialog d;
        SequencesModel* counters = d.sequencesPage()->model();
        counters->setData(counters->index(0, 1), 30);
        d.renamePage()->model()->addRenameFormat(QStringLiteral("Kept"), QStringLiteral("[name]_[3seq]"));
        d.accept();
    }
    EXPECT_EQ(globals->rename->m_hash.value(QStringLiteral("job:Wedding")), 30);
    EXPECT_EQ(globals->renameFormats->format(QStringLiteral("Kept")), QStringLiteral("[name]_[3seq]"));
    // Accepting writes the counters to disk too, one as "key|||value", and with the full key
    // including the prefix that the page hides.
    EXPECT_TRUE(read(user(QStringLiteral("sequences.txt"))).contains("job:Wedding|||30"));
    // The renaming session was closed again.
    ASSERT_TRUE(globals->rename->sessionStart(false, false));
    // The session was opened only to show that a new one can start after the dialog is done. It is
    // ended here so that it does not stay open for the next test.
    globals->rename->sessionEnd();
}

// ---- What the user sees ----

// With LMV_SCREENSHOT_DIR set, every page of the dialog (the development page included) is
// written there as "preferences_<row>.png"; without it the pages are only shown.
TEST_F(PrefsDialog, EveryPageCanBeShown)
{
    // Has to be stored before the dialog is built, or the development page would be missing and
    // the list would have 14 rows instead of 15.
    globals->settings.setValue(Globals::developerModeKey(), Globals::kDeveloperAccessCode);
    // This and the lines up to the dialog give the pages something to show: two cards, crop sizes,
    // a cache of 3 MB, counters and a template. They come first because the pages read such data
    // when they are created or loaded.
    FedSource::add(QStringLiteral("Example Vendor"), QStringLiteral("OpenCL 1.2"),
                   {QStringLiteral("Example GPU 8 GB"), QStringLiteral("Example GPU 4 GB")});
    write(user(QStringLiteral("locale/en/cropsize.txt")), "4 : 3;4;3;300;Aspect\n16 : 9;16;9;300;Aspect\n1024x768;1024;768;300;Size\n");
    const QString cache = user(QStringLiteral("cache"));
    QDir().mkpath(cache);
    write(cache + QStringLiteral("/preview.bin"), QByteArray(3 * 1048576, 'p'));
    globals->rename->m_hash = {{QStringLiteral("seq"), 12}, {QStringLiteral("job:Wedding"), 7}};
    PreferencesDialog d;
    d.renamePage()->model()->addRenameFormat(QStringLiteral("Dated"), QStringLiteral("[yyyy][mm][dd]_[name]"));
    const QByteArray out = qgetenv("LMV_SCREENSHOT_DIR");
    d.show();
    ASSERT_EQ(d.m_listBox->count(), 15);
    for (int row = 0; row < d.m_listBox->count(); ++row) {
        d.m_listBox->setCurrentRow(row);
        // Selecting a row can post layout and show events. They are delivered before the check and
        // the grab, so the picture shows the new page.
        uidrain::deliverPosted();
        EXPECT_TRUE(d.m_widgetStack->currentWidget()->isVisible()) << row;
        // The row is padded to two digits, so the files run from preferences_00.png to
        // preferences_14.png and sort in row order.
        if (!out.isEmpty())
            d.grab().save(QString::fromLocal8Bit(out) + QStringLiteral("/preferences_%1.png").arg(row, 2, 10, QLatin1Char('0')));
    }
    d.reject();
}

// TEST_F registers a test during static initialisation, so the one further down runs like the
// others although it stands below this macro.
LMV_XDG_SANDBOX_MAIN
#include "moc_PreferencesFixture.cpp"

namespace {

// The sequences page lists the counters the renaming engine holds, and its Remove button takes out
// the counter of the table's current row.
TEST_F(PrefsDialog, TheSequencesTableListsTheCountersAndRemovesTheCurrentOne)
{
    globals->rename->m_hash = {{QStringLiteral("seq"), 12}, {QStringLiteral("job:Beach"), 3},
                               {QStringLiteral("job:Wedding"), 7}};
    SequencesPreferencesWidget page;
    QAbstractItemModel* table = page.sequencesTableView->model();
    ASSERT_NE(table, nullptr);
    // A map makes the comparison independent of the table's row order.
    QMap<QString, int> shown;
    for (int r = 0; r < table->rowCount(); ++r)
        shown.insert(table->index(r, 0).data().toString(), table->index(r, 1).data().toInt());
    EXPECT_EQ(shown, (QMap<QString, int>{{"Beach", 3}, {"Wedding", 7}, {"seq", 12}}));

    // Nothing is selected yet, so the button must do nothing, and in particular must not fall back
    // to the first row.
    page.removeSeqButton->click(); // no current row
    EXPECT_EQ(table->rowCount(), 3);
    // The name is kept before the removal, because afterwards row 0 belongs to another counter.
    const QString first = table->index(0, 0).data().toString();
    // The cell is in the value column on purpose: the button goes by the row, whichever column is
    // current.
    page.sequencesTableView->setCurrentIndex(table->index(0, 1));
    page.removeSeqButton->click();
    ASSERT_EQ(table->rowCount(), 2);
    for (int r = 0; r < table->rowCount(); ++r)
        EXPECT_NE(table->index(r, 0).data().toString(), first);
    // The selection stays on row 0, now the counter that moved up, so pressing the button again
    // would remove that one.
    EXPECT_EQ(page.sequencesTableView->currentIndex().row(), 0);
}

} // namespace
