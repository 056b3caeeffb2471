// The RAW editor's development panel and the main window's RAW panel: the mapping between the
// controls and the raw record, the value links, the custom white balance, reset, the supported
// state and the raw-open menu.
#include "QLMVPlatform.h"
#include "RAWAdjustmentsWidget.h"
#include "RAWAdjustmentsWidgetForm.h"
#include "RAWWidget.h"
#include "RAWWidgetForm.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives each call its own record, copied from LMV::DEFAULT_RAW_PARAMS, so a test can change it
// without touching the shared defaults. The edit runs after the odd values are set, so it can
// override them as well.
QSharedPointer<LMVRAWParams> record(const std::function<void(LMVRAWParams&)>& edit = {})
{
    auto p = QSharedPointer<LMVRAWParams>::create(*LMV::DEFAULT_RAW_PARAMS);
    // Fields no panel owns get odd values, so a write to them shows.
    p->dBlacks = 0.125;
    p->iContrast = 7;
    p->iCustomWBX = 11;
    p->iCustomWBY = 12;
    p->iProfile = 3;
    p->bPreview = true;
    // Calling an empty std::function throws std::bad_function_call, so the default argument must
    // be skipped here.
    if (edit)
        edit(*p);
    return p;
}

// Stands in for a user's move: the base class setValue emits valueChanged, which drives the links
// between controls. It emits nothing when the control already holds that value, so a test has to
// pass a different one to see a reaction.
void userSets(QSlider* s, int v) { static_cast<QAbstractSlider*>(s)->setValue(v); }
void userSets(QSpinBox* s, int v) { static_cast<QSpinBox*>(s)->setValue(v); }

// Fixture for the editor's panel; gtest builds a new one for each test, so no control state
// carries over. The ui pointer comes from panel.form(), so panel has to stay declared before it.
// SetUp tells the panel that the image is supported, which enables the group of controls.
struct RawPanel : ::testing::Test {
    RAWWidget panel;
    Ui_RAWWidget* ui = panel.form();
    void SetUp() override { panel.setRawProperties(true, QStringLiteral("Fakemaker FX-1"), QStringLiteral("50mm")); }
};

}  // namespace

// One row per case: a record shown and filled back into a fresh record.
TEST_F(RawPanel, ReadThenFillRoundTrips)
{
    // The edit prepares the input record, shows checks the controls after the read, and writes
    // checks the record filled from those controls.
    struct Case {
        const char* name;
        std::function<void(LMVRAWParams&)> edit;
        std::function<void(Ui_RAWWidget*)> shows;
        std::function<void(const LMVRAWParams&)> writes;
    };
    const Case cases[] = {
        {"exposure truncated on the slider", [](LMVRAWParams& p) { p.bExposure = true; p.fExposure = 0.29f; },
         [](Ui_RAWWidget* u) {
             EXPECT_DOUBLE_EQ(u->RawExposureDoubleSpinBox->value(), 0.29);
             // The slider counts hundredths. In binary floating point 0.29 * 100 falls just below
             // 29, so truncation gives 28 where rounding would give 29. The record still gets 0.29
             // back, so the written value must come from the spin box and not from the slider.
             EXPECT_EQ(u->RawExposureSlider->value(), 28);
             EXPECT_TRUE(u->RawExposureSlider->isEnabled());
         },
         [](const LMVRAWParams& p) { EXPECT_FLOAT_EQ(p.fExposure, 0.29f); EXPECT_TRUE(p.bExposure); }},
        {"negative exposure", [](LMVRAWParams& p) { p.bExposure = false; p.fExposure = -1.5f; },
         [](Ui_RAWWidget* u) { EXPECT_EQ(u->RawExposureSlider->value(), -150); },
         [](const LMVRAWParams& p) { EXPECT_FLOAT_EQ(p.fExposure, -1.5f); EXPECT_FALSE(p.bExposure); }},
        {"fill light times 40", [](LMVRAWParams& p) { p.bFillLight = true; p.dFillLight = 0.9; },
         [](Ui_RAWWidget* u) { EXPECT_EQ(u->RawFillSlider->value(), 36); },
         [](const LMVRAWParams& p) { EXPECT_DOUBLE_EQ(p.dFillLight, 0.9); EXPECT_TRUE(p.bFillLight); }},
        {"highlights 100 beyond the slider", [](LMVRAWParams& p) { p.bHighlights = true; p.iHighlights = 100; },
         [](Ui_RAWWidget* u) {
             // The slider stops at 99 while the spin box reaches 100. The clamped slider must not
             // pull the spin box down, or a stored 100 would turn into 99 merely by being shown.
             EXPECT_EQ(u->RawHighlightsSlider->value(), 99);
             EXPECT_EQ(u->RawHighlightSpinBox->value(), 100);
         },
         [](const LMVRAWParams& p) { EXPECT_EQ(p.iHighlights, 100); }},
        {"custom pair", [](LMVRAWParams& p) { p.bWB = true; p.iWB = 129; p.iTint = 10; p.iTemperature = 4000; },
         [](Ui_RAWWidget* u) {
             EXPECT_EQ(u->RawWBComboBox->currentText(), "Custom");
             EXPECT_EQ(u->RawTintSpinBox->value(), 10);
             EXPECT_EQ(u->RawTempSlider->value(), 4000);
         },
         [](const LMVRAWParams& p) {
             EXPECT_EQ(p.iWB, 129);
             EXPECT_EQ(p.iTint, 10);
             EXPECT_EQ(p.iTemperature, 4000);
         }},
        {"picked point shows as custom", [](LMVRAWParams& p) { p.iWB = 128; },
         [](Ui_RAWWidget* u) { EXPECT_EQ(u->RawWBComboBox->currentIndex(), 7); },
         [](const LMVRAWParams& p) { EXPECT_EQ(p.iWB, 129); }},
        {"no row for a negative mode", [](LMVRAWParams& p) { p.iWB = -1; },
         [](Ui_RAWWidget* u) { EXPECT_EQ(u->RawWBComboBox->currentIndex(), -1); },
         [](const LMVRAWParams& p) { EXPECT_EQ(p.iWB, -1); }},
        {"switch held on and lens off", [](LMVRAWParams& p) { p.bUseParams = false; p.bLensCorrection = false; },
         [](Ui_RAWWidget* u) { EXPECT_TRUE(u->RawRadioButton->isChecked()); },
         [](const LMVRAWParams& p) { EXPECT_TRUE(p.bUseParams); EXPECT_FALSE(p.bLensCorrection); }},
    };
    // Modes 0 to 6 equal their row numbers in both directions; the special modes are covered by
    // the table.
    for (int mode = 0; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        panel.readParamsRaw(record([mode](LMVRAWParams& p) { p.iWB = mode; }));
        EXPECT_EQ(ui->RawWBComboBox->currentIndex(), mode);
        auto out = record();
        panel.fillParamsRaw(out);
        EXPECT_EQ(out->iWB, mode);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spy starts before the read, because showing a record moves many controls and none of
        // that may be reported as an edit.
        QSignalSpy changed(&panel, &RAWWidget::changed);
        const auto in = record(c.edit);
        panel.readParamsRaw(in);
        EXPECT_EQ(changed.size(), 0);
        c.shows(ui);
        // The target starts with values that differ from the cases' expected ones, so a field that
        // the fill leaves out cannot pass by accident.
        auto out = record([](LMVRAWParams& p) { p.fExposure = 9; p.iWB = 55; p.iTint = 99; });
        panel.fillParamsRaw(out);
        c.writes(*out);
        // Not the panel's: as they came.
        EXPECT_EQ(out->dBlacks, 0.125);
        EXPECT_EQ(out->iContrast, 7);
        EXPECT_EQ(out->iCustomWBX, 11);
        EXPECT_EQ(out->iProfile, 3);
        EXPECT_TRUE(out->bPreview);
    }
    // Mode 7 has no row of its own: it shows as the last row and is written back as 129.
    panel.readParamsRaw(record([](LMVRAWParams& p) { p.iWB = 7; }));
    EXPECT_EQ(ui->RawWBComboBox->currentText(), "Custom");
    {
        auto out = record();
        panel.fillParamsRaw(out);
        EXPECT_EQ(out->iWB, 129);
    }
    panel.fillParamsRaw(nullptr);  // ignored
    // A null record turns the switch off even for a supported image, unlike a record whose
    // bUseParams is false. The empty temperature is 5000, not 0.
    panel.readParamsRaw(nullptr);
    EXPECT_FALSE(ui->RawRadioButton->isChecked());
    EXPECT_EQ(ui->RawTempSpinBox->value(), 5000);
}

// Without a record every control goes back to its empty state, whatever the record before it held.
TEST_F(RawPanel, ReadingNoRecordClearsEveryControl)
{
    // Each box is ticked and each value moved away from its empty state, so a control that the
    // null read skips will show.
    panel.readParamsRaw(record([](LMVRAWParams& p) {
        p.bUseParams = p.bExposure = p.bHighlights = p.bFillLight = p.bWB = p.bLensCorrection = true;
        p.fExposure = 1.5f;
        p.iHighlights = 40;
        p.dFillLight = 1.25;
        p.iWB = 3;
        p.iTint = 12;
        p.iTemperature = 6500;
    }));
    // Proves that the first read reached the controls; otherwise the zeros expected below could
    // simply be the starting state.
    ASSERT_EQ(ui->RawHighlightSpinBox->value(), 40);
    panel.readParamsRaw(nullptr);
    // The list type is spelled out because radio button and check box pointers differ, and
    // deduction needs a single type.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             ui->RawRadioButton, ui->RawExposureCheckBox, ui->RawHighlightsCheckBox, ui->RawFillCheckBox,
             ui->RawWBCheckBox, ui->RawLensCheckBox})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_EQ(ui->RawExposureSlider->value(), 0);
    EXPECT_EQ(ui->RawExposureDoubleSpinBox->value(), 0.0);
    EXPECT_EQ(ui->RawHighlightsSlider->value(), 0);
    EXPECT_EQ(ui->RawHighlightSpinBox->value(), 0);
    EXPECT_EQ(ui->RawFillSlider->value(), 0);
    EXPECT_EQ(ui->RawFillDoubleSpinBox->value(), 0.0);
    EXPECT_EQ(ui->RawWBComboBox->currentIndex(), -1);
    EXPECT_EQ(ui->RawTintSlider->value(), 0);
    EXPECT_EQ(ui->RawTintSpinBox->value(), 0);
    EXPECT_EQ(ui->RawTempSlider->value(), 5000);
    EXPECT_EQ(ui->RawTempSpinBox->value(), 5000);
}

TEST_F(RawPanel, SliderAndSpinBoxLinks)
{
    // The boxes are ticked before the spy exists, so their own signals are not counted.
    ui->RawExposureCheckBox->setChecked(true);
    ui->RawFillCheckBox->setChecked(true);
    QSignalSpy changed(&panel, &RAWWidget::changed);
    userSets(ui->RawExposureSlider, 150);
    EXPECT_DOUBLE_EQ(ui->RawExposureDoubleSpinBox->value(), 1.5);
    EXPECT_GE(changed.size(), 1);
    // setValue is called through the Qt base class, as in userSets, so the ordinary valueChanged
    // path is the one exercised.
    static_cast<QDoubleSpinBox*>(ui->RawExposureDoubleSpinBox)->setValue(2.5);
    EXPECT_EQ(ui->RawExposureSlider->value(), 250);
    static_cast<QDoubleSpinBox*>(ui->RawExposureDoubleSpinBox)->setValue(0.29);
    EXPECT_EQ(ui->RawExposureSlider->value(), 28);
    // The link runs both ways: 37 / 40 is 0.925, the spin box holds 0.9, and 0.9 * 40 moves the
    // slider back to 36.
    userSets(ui->RawFillSlider, 37);
    EXPECT_DOUBLE_EQ(ui->RawFillDoubleSpinBox->value(), 0.9);
    EXPECT_EQ(ui->RawFillSlider->value(), 36);
    changed.clear();
    // One edit gives one report, although the slider moves too and is clamped to 99. The fill
    // below still yields 100, from the spin box.
    userSets(ui->RawHighlightSpinBox, 100);
    EXPECT_EQ(ui->RawHighlightsSlider->value(), 99);
    EXPECT_EQ(changed.size(), 1);
    auto out = record();
    panel.fillParamsRaw(out);
    EXPECT_EQ(out->iHighlights, 100);
    userSets(ui->RawHighlightsSlider, 40);
    EXPECT_EQ(ui->RawHighlightSpinBox->value(), 40);
}

TEST_F(RawPanel, TemperatureSelectsCustomOnceAndTheLastPairComesBack)
{
    ui->RawWBCheckBox->setChecked(true);
    ui->RawWBComboBox->setCurrentIndex(0);
    // This tint becomes half of the remembered custom pair; the temperature set next supplies the
    // other half.
    userSets(ui->RawTintSpinBox, -12);
    QSignalSpy changed(&panel, &RAWWidget::changed);
    userSets(ui->RawTempSlider, 4000);
    // Moving the slider also updates the spin box and the combo box, yet the user made one edit
    // and one report is expected.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(ui->RawWBComboBox->currentIndex(), RAWWidget::CUSTOM_ROW);
    EXPECT_EQ(ui->RawTempSpinBox->value(), 4000);
    EXPECT_EQ(panel.customTemperature(), 4000);
    EXPECT_EQ(panel.customTint(), -12);
    ui->RawWBComboBox->setCurrentIndex(3);  // Sunny
    EXPECT_EQ(panel.mapWBfromCombo(), 3);
    // The developed values of a preset replace what the controls show, but must not overwrite the
    // remembered pair of 4000 and -12.
    panel.postApplyRaw(record([](LMVRAWParams& p) { p.iWB = 3; p.iTint = 5; p.iTemperature = 5500; }));
    EXPECT_EQ(ui->RawTempSpinBox->value(), 5500);
    // Going back to the Custom row brings the remembered pair back, replacing the 5500 and 5 shown
    // for the preset.
    ui->RawWBComboBox->setCurrentIndex(RAWWidget::CUSTOM_ROW);
    EXPECT_EQ(ui->RawTempSpinBox->value(), 4000);
    EXPECT_EQ(ui->RawTempSlider->value(), 4000);
    EXPECT_EQ(ui->RawTintSlider->value(), -12);
    EXPECT_EQ(panel.mapWBfromCombo(), 129);
    // A tint edit does the same.
    ui->RawWBComboBox->setCurrentIndex(5);
    // Choosing a row can report a change of its own, so the count restarts before the tint edit.
    changed.clear();
    userSets(ui->RawTintSpinBox, 33);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(ui->RawWBComboBox->currentIndex(), RAWWidget::CUSTOM_ROW);
    EXPECT_EQ(ui->RawTintSlider->value(), 33);
    EXPECT_EQ(panel.customTint(), 33);
    // A tint edit replaces only the tint in the pair; the temperature stays at 4000.
    EXPECT_EQ(panel.customTemperature(), 4000);
}

TEST_F(RawPanel, PostApplyShowsTheDevelopedPairSilently)
{
    ui->RawWBComboBox->setCurrentIndex(3);
    QSignalSpy changed(&panel, &RAWWidget::changed);
    // For a preset the developed pair is shown without the switch to Custom that a user's edit of
    // the same controls would cause.
    panel.postApplyRaw(record([](LMVRAWParams& p) { p.iWB = 3; p.iTint = 5; p.iTemperature = 5500; }));
    EXPECT_EQ(ui->RawTintSpinBox->value(), 5);
    EXPECT_EQ(ui->RawTempSlider->value(), 5500);
    EXPECT_EQ(ui->RawWBComboBox->currentIndex(), 3);
    // A record in custom mode is not shown: the controls keep 5 and 5500 rather than taking 50 and
    // 9000. A null record changes nothing either.
    panel.postApplyRaw(record([](LMVRAWParams& p) { p.iWB = 129; p.iTint = 50; p.iTemperature = 9000; }));
    panel.postApplyRaw(nullptr);
    EXPECT_EQ(ui->RawTempSpinBox->value(), 5500);
    EXPECT_EQ(changed.size(), 0);
}

TEST_F(RawPanel, ResetTicksZeroesAndLeavesTemperatureDisabled)
{
    // Moves the panel away from neutral first, with a preset whose temperature controls are
    // enabled, so that each effect of the reset can be seen.
    panel.readParamsRaw(record([](LMVRAWParams& p) {
        p.bWB = true;
        p.iWB = 4;
        p.fExposure = 1.2f;
        p.iHighlights = 30;
        p.dFillLight = 1.0;
        p.bLensCorrection = false;
    }));
    // Without this, the disabled controls expected after the reset could have been disabled all
    // along.
    ASSERT_TRUE(ui->RawTempSlider->isEnabled());
    QSignalSpy changed(&panel, &RAWWidget::changed);
    ui->resetRawButton->click();
    EXPECT_GE(changed.size(), 1);
    // Reset ticks these boxes rather than clearing them; the neutral result comes from zero
    // values, not from switched-off adjustments.
    for (QCheckBox* box : {ui->RawExposureCheckBox, ui->RawHighlightsCheckBox, ui->RawFillCheckBox, ui->RawLensCheckBox})
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_EQ(ui->RawExposureSlider->value(), 0);
    EXPECT_EQ(ui->RawHighlightSpinBox->value(), 0);
    EXPECT_EQ(ui->RawFillDoubleSpinBox->value(), 0.0);
    EXPECT_EQ(ui->RawWBComboBox->currentIndex(), 0);
    EXPECT_TRUE(ui->RawWBCheckBox->isChecked());
    // Row 0 disables temperature and tint even though the white balance box is ticked. The casts
    // give the list one common pointer type.
    for (QWidget* w : {static_cast<QWidget*>(ui->RawTempSlider), static_cast<QWidget*>(ui->RawTempSpinBox),
                       static_cast<QWidget*>(ui->RawTintSlider), static_cast<QWidget*>(ui->RawTintSpinBox)})
        EXPECT_FALSE(w->isEnabled());
    // and the settings the panel then gives are the neutral ones, every control agreeing
    const QSharedPointer<LMVRAWParams> out = record();
    panel.fillParamsRaw(out);
    EXPECT_TRUE(out->bExposure);
    EXPECT_EQ(out->fExposure, 0.0f);
    EXPECT_TRUE(out->bHighlights);
    EXPECT_EQ(out->iHighlights, 0);
    EXPECT_TRUE(out->bFillLight);
    EXPECT_EQ(out->dFillLight, 0.0);
    EXPECT_TRUE(out->bLensCorrection);
    EXPECT_EQ(out->iWB, 0);
    EXPECT_EQ(ui->RawExposureDoubleSpinBox->value(), 0.0);
    EXPECT_EQ(ui->RawFillSlider->value(), 0);
    EXPECT_EQ(ui->RawHighlightsSlider->value(), 0);
}

TEST_F(RawPanel, UnsupportedImageIgnoresTheSwitch)
{
    EXPECT_TRUE(ui->groupBox->isEnabled());
    EXPECT_EQ(ui->RawCameraLabel->text(), "Fakemaker FX-1");
    panel.setRawProperties(false, QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_FALSE(ui->groupBox->isEnabled());
    // isHidden reads the widget's own hidden flag, so it works although the panel was never shown;
    // isVisible would be false for every child here.
    EXPECT_FALSE(ui->RawNotSupportedLabel->isHidden());
    EXPECT_TRUE(ui->resetRawButton->isHidden());
    // The camera name passed with an unsupported image is dropped, not displayed.
    EXPECT_TRUE(ui->RawCameraLabel->text().isEmpty());
    QSignalSpy changed(&panel, &RAWWidget::changed);
    // Working the switch must neither enable the group nor report a change while the image is
    // unsupported.
    ui->RawRadioButton->setChecked(false);
    ui->RawRadioButton->setChecked(true);
    EXPECT_FALSE(ui->groupBox->isEnabled());
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FALSE(panel.acceptClicksOnDisabled());
}

TEST_F(RawPanel, DoubleClickOnTemperatureRestoresTheDefaultAsCustom)
{
    // Showing the panel runs its layout, so the simulated double click lands on a slider with a
    // real size and position.
    panel.show();
    ui->RawWBCheckBox->setChecked(true);
    userSets(ui->RawTempSlider, 3000);
    // Row 0 disables the temperature slider, as the reset test shows, so the double click arrives
    // on a disabled control and has to work there.
    ui->RawWBComboBox->setCurrentIndex(0);
    QSignalSpy changed(&panel, &RAWWidget::changed);
    QTest::mouseDClick(ui->RawTempSlider, Qt::LeftButton);
    // The default is 6500: neither the 3000 set above nor the 5000 shown when there is no record.
    EXPECT_EQ(ui->RawTempSlider->value(), 6500);
    EXPECT_EQ(ui->RawTempSpinBox->value(), 6500);
    EXPECT_EQ(ui->RawWBComboBox->currentIndex(), RAWWidget::CUSTOM_ROW);
    EXPECT_GE(changed.size(), 1);
}

TEST_F(RawPanel, CollapsingWritesTheSettingButTheNextPanelStartsExpanded)
{
    panel.showAction()->toggle();
    // A separate QSettings object sees the value at once, because objects for the same store share
    // their data within a process.
    EXPECT_FALSE(QSettings().value(QStringLiteral("ShowRawTool")).toBool());
    EXPECT_EQ(ui->showButton->arrowType(), Qt::LeftArrow);
    RAWWidget next;
    EXPECT_TRUE(next.form()->showButton->isChecked());
    // Settings outlive the panel. The main window's panel reads the same key when it is built, so
    // a value left here would start it collapsed in later tests.
    QSettings().remove(QStringLiteral("ShowRawTool"));
}

// ---- the main window's RAW panel -----------------------------------------------------------------

TEST(RawAdjustmentsPanel, SupportedImageHoldsTheSwitchOn)
{
    RAWAdjustmentsWidget panel;
    auto* ui = panel.form();
    // Until it is told about a photograph, the panel starts in the unsupported state.
    EXPECT_FALSE(ui->RawNotSupportedLabel->isHidden());
    panel.setRawProperties(true, QStringLiteral("Fakemaker FX-1"), QStringLiteral("50mm F1.8"));
    EXPECT_TRUE(ui->RawRadioButton->isChecked());
    EXPECT_FALSE(ui->reprocessAllButton->isHidden());
    EXPECT_EQ(ui->RawLensLabel->text(), "50mm F1.8");
    QSignalSpy changed(&panel, &RAWAdjustmentsWidget::changed);
    ui->RawRadioButton->setChecked(false);
    EXPECT_TRUE(ui->RawRadioButton->isChecked());
    // Two reports, because the switch really goes off and is then turned on again, and each turn
    // is signalled.
    EXPECT_EQ(changed.size(), 2);
    auto p = record([](LMVRAWParams& r) { r.bUseParams = false; });
    panel.fillParamsRaw(p);
    EXPECT_TRUE(p->bUseParams);
    changed.clear();
    // Reading a record may not turn the switch off either, and unlike the user's attempt above it
    // stays silent.
    panel.readParamsRaw(record([](LMVRAWParams& r) { r.bUseParams = false; r.bLensCorrection = false; }));
    EXPECT_TRUE(ui->RawRadioButton->isChecked());
    EXPECT_FALSE(ui->RawLensCheckBox->isChecked());
    EXPECT_EQ(changed.size(), 0);
    QSignalSpy editor(&panel, &RAWAdjustmentsWidget::requestEditor);
    ui->reprocessAllButton->click();
    ui->reprocessButton->click();
    // ASSERT rather than EXPECT, since the at() calls below would index past the end of a shorter
    // list.
    ASSERT_EQ(editor.size(), 2);
    EXPECT_EQ(editor.at(0).at(0).value<RAWAdjustmentsWidget::EditorMode>(), RAWAdjustmentsWidget::AllFiles);
    EXPECT_EQ(editor.at(1).at(0).value<RAWAdjustmentsWidget::EditorMode>(), RAWAdjustmentsWidget::SingleFile);
}

TEST(RawAdjustmentsPanel, UnsupportedImageTogglesFreely)
{
    RAWAdjustmentsWidget panel;
    auto* ui = panel.form();
    panel.setRawProperties(false, QString(), QString());
    QSignalSpy changed(&panel, &RAWAdjustmentsWidget::changed);
    ui->RawRadioButton->setChecked(true);
    // One report instead of the two seen with a supported image, because nothing turns the switch
    // back.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(ui->groupBox->isEnabled());
    auto p = record([](LMVRAWParams& r) { r.bUseParams = false; });
    panel.fillParamsRaw(p);
    // The fill takes bUseParams from the switch, even while the rest of the group is disabled.
    EXPECT_TRUE(p->bUseParams);
    EXPECT_TRUE(ui->reprocessButton->isHidden());
    EXPECT_FALSE(panel.acceptClicksOnDisabled());
}

TEST(RawAdjustmentsPanel, MenuMarksTheStoredChoiceAndWritesTheChosenOne)
{
    const QString key = QStringLiteral("AlwaysOpenRawEditor");
    struct Case {
        QVariant stored;
        int marked;  // 0 editor, 1 main window, 2 ask, -1 none
    };
    // With nothing stored the panel falls back to asking, and an unknown number such as 5 marks no
    // action at all. A marked value of -1 never equals an index, so all three are then expected to
    // be unchecked.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{QVariant(), 2}, Case{5, -1}}) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // The setting has to be in place before the panel is built below, since no later call
        // tells the panel to read it.
        if (c.stored.isValid())
            QSettings().setValue(key, c.stored);
        else
            QSettings().remove(key);
        RAWAdjustmentsWidget panel;
        const QList<QAction*> actions = {panel.openInRawEditorAction(), panel.openInMainWindowAction(),
                                         panel.askOnOpenAction()};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(actions[i]->isChecked(), i == c.marked) << i;
        EXPECT_EQ(panel.rawMenu()->actions().size(), 4);
        // The editor action comes second in the menu, after one entry that is not among the three
        // choices.
        EXPECT_EQ(panel.rawMenu()->actions().at(1), panel.openInRawEditorAction());
    }
    // Pairs of action index and stored number. No two neighbours are equal, so each new panel
    // starts with another action marked and the trigger has to change the stored value.
    const QList<QPair<int, int>> picks = {{1, 1}, {0, 0}, {2, 2}};
    for (const auto& pick : picks) {
        RAWAdjustmentsWidget panel;
        const QList<QAction*> actions = {panel.openInRawEditorAction(), panel.openInMainWindowAction(),
                                         panel.askOnOpenAction()};
        actions[pick.first]->trigger();
        EXPECT_EQ(QSettings().value(key).toInt(), pick.second);
        // A second panel built from the settings shows that the choice was kept, not just marked
        // in the first one.
        RAWAdjustmentsWidget after;
        EXPECT_TRUE((QList<QAction*>{after.openInRawEditorAction(), after.openInMainWindowAction(),
                                     after.askOnOpenAction()})[pick.first]
                        ->isChecked());
    }
    QSettings().remove(key);
}

TEST(RawAdjustmentsPanel, CollapsedStateIsStoredAndRestored)
{
    {
        // The inner scope destroys this panel before the next one is built, so only the stored
        // setting can carry the collapsed state over. The editor's panel differs: it writes the
        // same key but starts expanded.
        RAWAdjustmentsWidget panel;
        panel.form()->showButton->click();
        EXPECT_FALSE(QSettings().value(QStringLiteral("ShowRawTool")).toBool());
    }
    RAWAdjustmentsWidget next;
    EXPECT_FALSE(next.form()->showButton->isChecked());
    EXPECT_EQ(next.form()->showButton->arrowType(), Qt::LeftArrow);
    QSettings().remove(QStringLiteral("ShowRawTool"));
}

namespace {
// Each photograph told to the panel after its switch was put the other way, so that the
// switch turns (and would report) on every call.
template <typename Panel>
void expectPropertiesReportNoChange()
{
    Panel panel;
    // The template keyword is needed because Panel is a dependent type; without it the < would be
    // parsed as a comparison.
    auto* raw = panel.template findChild<QRadioButton*>(QStringLiteral("RawRadioButton"));
    ASSERT_NE(raw, nullptr);
    QSignalSpy changed(&panel, &Panel::changed);
    const struct {
        bool isRaw;
        const char* camera;
    } photos[] = {{true, "Fakemaker FX-1"}, {false, ""}, {true, "Fakemaker FX-2"}, {false, ""}};
    for (const auto& p : photos) {
        SCOPED_TRACE(p.camera);
        // The panel is first put in the unsupported state, because a supported image holds the
        // switch on and it could not be turned off for the raw cases.
        panel.setRawProperties(false, QString(), QString());
        raw->setChecked(!p.isRaw);
        // Delivers queued signals before the spy is cleared, so a late report from the setup is
        // not blamed on the call under test. The second processEvents catches reports that this
        // call might queue.
        QApplication::processEvents();
        changed.clear();
        panel.setRawProperties(p.isRaw, QString::fromUtf8(p.camera), QStringLiteral("50mm"));
        QApplication::processEvents();
        EXPECT_EQ(changed.size(), 0);
        if (p.isRaw) {
            EXPECT_TRUE(raw->isChecked());
        }
    }
}
}  // namespace

// Telling a raw panel what the shown photograph is (raw or not, its camera and lens) is no edit
// of the user's: the panel switches itself as the photograph asks and reports nothing.
TEST(RawPanelProperties, ThePhotographsPropertiesReportNoChange)
{
    {
        // Each trace sits in its own block, so a failure inside the shared template names only the
        // panel it ran for.
        SCOPED_TRACE("the raw panel");
        expectPropertiesReportNoChange<RAWWidget>();
    }
    {
        SCOPED_TRACE("the main window's raw panel");
        expectPropertiesReportNoChange<RAWAdjustmentsWidget>();
    }
}

// A click on a switched-off control switches the panel on for a raw photograph only: the panel
// follows the photograph shown last, also when a photograph that is not raw came before it.
template <typename P>
void expectClicksFollowTheLastPhotograph()
{
    // Each sequence runs on a new panel, and only its last entry decides the result: raw, other,
    // raw must accept clicks, while raw, other must not. Repeats and returns are included so that
    // state left by an earlier photograph would show.
    const std::vector<std::vector<bool>> sequences = {
        {true}, {false}, {false, true}, {true, false}, {true, false, true}, {false, false, true}};
    for (const auto& sequence : sequences) {
        P panel;
        std::string trace;
        for (bool isRaw : sequence) {
            trace += isRaw ? "raw " : "other ";
            panel.setRawProperties(isRaw, isRaw ? QStringLiteral("Fakemaker FX-1") : QString(), QString());
        }
        // Placed after the loop because the trace text is captured here, once the whole sequence
        // has been written to it.
        SCOPED_TRACE(trace);
        EXPECT_EQ(panel.acceptClicksOnDisabled(), sequence.back());
        // The label is hidden exactly when the last photograph is raw, so the notice and the click
        // rule have to agree.
        EXPECT_EQ(panel.form()->RawNotSupportedLabel->isHidden(), sequence.back());
    }
}

TEST(RawPanelProperties, ClicksOnSwitchedOffControlsFollowTheLastPhotograph)
{
    {
        SCOPED_TRACE("raw panel");
        expectClicksFollowTheLastPhotograph<RAWWidget>();
    }
    {
        SCOPED_TRACE("raw adjustments panel");
        expectClicksFollowTheLastPhotograph<RAWAdjustmentsWidget>();
    }
}
