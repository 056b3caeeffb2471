/*
 * Drives a DetailsWidget through its form and checks what passes between the controls and an
 * LMVParams block. readParams loads a stack into the controls, fillParams writes the controls back
 * into one, and postApply sets the noise controls from a detector's result. Programmatic loading
 * must stay silent on changed(bool), while typing must emit it. Where a spy's count is compared
 * with zero, settle() runs first.
 */
#include "DetailsWidget.h"
#include "PanelTestHelpers.h"
#include "SliderWrapper.h"
#include "VisualComboBox.h"
#include "ui_DetailsWidget.h"

#include <QTest>

using paneltest::makeStack;
using paneltest::sameBlocks;
using paneltest::settle;

TEST(DetailsWidget, ReadThenFillGivesTheSameStackAndEmitsNothing)
{
    struct Case {
        const char* name;
        std::function<void(LMVParams*)> edit;
        // Left empty when the output must equal the input; otherwise it edits a copy of the input
        // into what should come out.
        std::function<void(LMVParams*)> expected;
    } cases[] = {
        {"defaults", [](LMVParams*) {}, {}},
        {"every switch on, noise preset 3",
         [](LMVParams* p) {
             p->bGroupDetails = p->sharpenOn = p->noiseRemovalOn = true;
             p->shrp_scal_1 = 1.2f;
             p->presetNumber = 3;
             p->noiseStrength = -30;
             p->noiseDetail = 5;
         },
         {}},
        {"switches off keep their amounts",
         [](LMVParams* p) {
             p->sharpenOn = p->noiseRemovalOn = false;
             // 0.37 is 37 on the panel; the amount has to survive the round trip although its
             // switch is off.
             p->shrp_scal_1 = 0.37f;
             p->presetNumber = 4;
         },
         {}},
        {"out of range clamped",
         [](LMVParams* p) {
             p->sharpenOn = true;
             p->shrp_scal_1 = 2.5f;
             p->noiseStrength = 40;
             p->noiseDetail = -9;
         },
         [](LMVParams* p) {
             // Each value stops at the nearer limit: 2.5 becomes 2.0, 40 becomes 30 and -9 becomes
             // -5.
             p->shrp_scal_1 = 2.0f;
             p->noiseStrength = 30;
             p->noiseDetail = -5;
         }},
        {"unknown preset kept", [](LMVParams* p) { p->noiseRemovalOn = true, p->presetNumber = 9; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DetailsWidget panel;
        // The spy exists before readParams, so a signal sent while the controls are being loaded
        // counts as a failure.
        QSignalSpy changed(&panel, SIGNAL(changed(bool)));
        QLMVParams in;
        makeStack(in, c.edit);
        panel.readParams(&in);
        // Starting from a copy of the input, a field that fillParams leaves alone keeps its stored
        // value. Preset 9 lies beyond the combo box's entries 0 to 4 and must still be 9 at the
        // end.
        QLMVParams out(&in);
        panel.fillParams(&out);
        settle();
        EXPECT_EQ(changed.count(), 0);
        QLMVParams expected(&in);
        // Calling an empty std::function throws, hence the test first.
        if (c.expected)
            c.expected(expected.params(0));
        EXPECT_TRUE(sameBlocks(out, expected));
    }
}

// The sharpening is stored as a fraction in single precision; every whole value of the panel
// comes back as itself.
TEST(DetailsWidget, EverySharpeningComesBackAsItWasSet)
{
    DetailsWidget panel;
    Ui::DetailsWidget* ui = panel.form();
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) { p->bGroupDetails = p->sharpenOn = true; });
    panel.readParams(&stack);
    for (int value = ui->sharpeningSpinBox->minimum(); value <= ui->sharpeningSpinBox->maximum(); ++value) {
        // The qualified call runs QSpinBox's own setValue, passing over one that the control's
        // class may declare.
        ui->sharpeningSpinBox->QSpinBox::setValue(value);
        panel.fillParams(&stack);
        // A fresh panel can show the value only by reading it from the stack. The conversion has
        // to round: 29 is stored as a float slightly below 0.29, and a hundred times that in
        // double precision, cut to a whole number, would be 28.
        DetailsWidget reader;
        reader.readParams(&stack);
        EXPECT_EQ(reader.form()->sharpeningSpinBox->value(), value);
        EXPECT_EQ(reader.form()->sharpeningSlider->value(), value);
    }
}

TEST(DetailsWidget, TypedSharpeningMovesTheSliderAndIsWritten)
{
    DetailsWidget panel;
    Ui::DetailsWidget* ui = panel.form();
    panel.show();
    ui->detailsRadioButton->setChecked(true);
    ui->sharpeningCheckBox->setChecked(true);
    // Created after the radio button and check box are set, so the signals counted come from the
    // typing.
    QSignalSpy changed(&panel, SIGNAL(changed(bool)));
    // With the old text selected, the first key replaces it; otherwise the digits would be added
    // to the number already there.
    ui->sharpeningSpinBox->selectAll();
    QTest::keyClicks(ui->sharpeningSpinBox, QStringLiteral("120"));
    settle();
    EXPECT_EQ(ui->sharpeningSlider->value(), 120);
    ASSERT_FALSE(changed.isEmpty());
    // Typing may emit more than once on the way to 120, so only the last signal's argument is
    // checked.
    EXPECT_TRUE(changed.last().at(0).toBool());
    QLMVParams stack;
    panel.fillParams(&stack);
    EXPECT_FLOAT_EQ(stack.params(0)->shrp_scal_1, 1.2f);
    // Typing moves the slider's value but must leave its default at 50.
    EXPECT_EQ(ui->sharpeningSlider->defaultValue().toInt(), 50);

    ui->noiseCheckBox->setChecked(true);
    ui->noiseComboBox->setCurrentIndex(3);
    EXPECT_EQ(ui->noiseComboBox->currentText(), QStringLiteral("Camera Phone"));
    panel.fillParams(&stack);
    EXPECT_EQ(stack.params(0)->presetNumber, 3);
}

TEST(DetailsWidget, NoiseSwitchFollowsTheAnalysis)
{
    DetailsWidget panel;
    Ui::DetailsWidget* ui = panel.form();
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) { p->bGroupDetails = p->noiseRemovalOn = true; });
    panel.readParams(&stack);
    QSignalSpy changed(&panel, SIGNAL(changed(bool)));
    // Value-initialised, so bNoiseDetected starts out false.
    LMVDetector detector{};
    panel.postApply(&stack, &detector);
    EXPECT_FALSE(ui->noiseCheckBox->isChecked());
    EXPECT_FALSE(ui->noiseCheckBox->isEnabled());
    EXPECT_FALSE(ui->groupBox->isEnabled());
    // A disabled Qt parent disables its children, so the combo box can stay enabled here only by
    // being outside groupBox.
    EXPECT_TRUE(ui->noiseComboBox->isEnabled());
    EXPECT_EQ(ui->noiseDetectedLabel->text(), QStringLiteral("No noise has been detected."));
    // Loading the stack again must not bring the tick back after an analysis without noise, and
    // fillParams then writes the switch as off.
    panel.readParams(&stack);
    EXPECT_FALSE(ui->noiseCheckBox->isChecked());
    panel.fillParams(&stack);
    EXPECT_FALSE(stack.params(0)->noiseRemovalOn);

    // fillParams has just cleared this flag; it is set again so that the tick can return once
    // noise is detected.
    stack.params(0)->noiseRemovalOn = true;
    detector.bNoiseDetected = true;
    panel.postApply(&stack, &detector);
    EXPECT_TRUE(ui->noiseCheckBox->isChecked());
    EXPECT_TRUE(ui->noiseCheckBox->isEnabled());
    EXPECT_EQ(ui->noiseDetectedLabel->text(), QStringLiteral("Noise has been detected."));
    settle();
    EXPECT_EQ(changed.count(), 0);
}

TEST(DetailsWidget, NoisePresetsWithTheirPictures)
{
    DetailsWidget panel;
    Ui::DetailsWidget* ui = panel.form();
    // The order matters as much as the words, since an entry's index is the number stored in
    // presetNumber.
    const char* texts[] = {"Default", "Portrait", "Night", "Camera Phone", "Strongest"};
    ASSERT_EQ(ui->noiseComboBox->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ui->noiseComboBox->itemText(i), QLatin1String(texts[i]));
    EXPECT_EQ(ui->noiseComboBox->currentIndex(), 0);
    // Only the exact text "2" selects the @2x name; a setting such as "2.0" would expect the plain
    // one.
    const bool doubled = qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2");
    EXPECT_EQ(GenericToolWidget::dropDownPicture(QStringLiteral("NOISE_Face"), true),
              doubled ? QStringLiteral(":/Style/Images/LmV_UIDropdown_Images_NOISE_Face__Active@2x.png")
                      : QStringLiteral(":/Style/Images/LmV_UIDropdown_Images_NOISE_Face__Active.png"));
}

TEST(DetailsWidget, Picture)
{
    DetailsWidget panel;
    QLMVParams stack;
    // No postApply follows, so the noise switch is pictured as the stack has it.
    makeStack(stack, [](LMVParams* p) { p->bGroupDetails = p->sharpenOn = p->noiseRemovalOn = true; });
    panel.readParams(&stack);
    Ui::DetailsWidget* ui = panel.form();
    paneltest::grab(panel, QStringLiteral("DetailsWidget"),
                    {{ui->detailsRadioButton, QStringLiteral("DETAILS"), 1},
                     {ui->sharpeningCheckBox, QStringLiteral("Sharpening"), 1},
                     {ui->noiseCheckBox, QStringLiteral("Noise"), 1},
                     {ui->strengthLabel, QStringLiteral("Strength")}});
}

// Whichever noise preset is picked, the first as well as the last, the stack gets it in place
// of the one it held.
TEST(DetailsWidget, EachPickedNoisePresetIsWrittenOverTheStoredOne)
{
    // One panel serves all the rounds, so each readParams must also replace the pick left by the
    // round before.
    DetailsWidget panel;
    Ui::DetailsWidget* ui = panel.form();
    const int entries = ui->noiseComboBox->count();
    ASSERT_GT(entries, 1);
    for (int picked = 0; picked < entries; ++picked) {
        SCOPED_TRACE(ui->noiseComboBox->itemText(picked).toStdString());
        // Always differs from the pick: with five entries, picks 0 to 3 start from 4, and pick 4
        // starts from 0. A single entry would leave nothing to differ, hence the check on the
        // count above.
        const int stored = picked == entries - 1 ? 0 : entries - 1;
        QLMVParams stack;
        makeStack(stack, [stored](LMVParams* p) {
            p->bGroupDetails = p->noiseRemovalOn = true;
            p->presetNumber = stored;
        });
        panel.readParams(&stack);
        // Proves the stored preset is showing, so that the next line is a real change of index.
        ASSERT_EQ(ui->noiseComboBox->currentIndex(), stored);
        ui->noiseComboBox->setCurrentIndex(picked);
        panel.fillParams(&stack);
        EXPECT_EQ(stack.params(0)->presetNumber, picked);
        EXPECT_TRUE(stack.params(0)->noiseRemovalOn);
    }
}
