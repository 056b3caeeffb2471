/*
 * Loads a skin retouch panel from an in-memory LMVParams stack with readParams, writes it back
 * with fillParams, and checks what reached the stack. Between the two calls the controls hold the
 * only copy of the edited values, so the tests move the controls after a read and before a write.
 * Strengths pass through the spin boxes, while area and type pass through drop-down indexes. The
 * remaining tests check default texts, enabled states, change flags, the shortcut and a grabbed
 * picture of the panel.
 */
#include "PanelTestHelpers.h"
#include "RetouchPanelTestHelpers.h"
#include "SkinWidget.h"
#include "SliderWrapper.h"
#include "VisualComboBox.h"
#include "ui_SkinWidget.h"

#include <QAction>
#include <QFile>
#include <QTest>

using paneltest::makeStack;
using paneltest::sameBlocks;
using paneltest::settle;

// Each case edits a record, reads it into a fresh panel and writes it straight back with no user
// action. Values a control can hold must return unchanged. Out-of-range values come back clamped
// if their feature is on and untouched if it is off.
TEST(SkinWidget, ReadThenFillGivesTheSameStackAndEmitsNothing)
{
    struct Case {
        std::string name;
        std::function<void(LMVParams*)> edit;
        std::function<void(LMVParams*)> expected;  // empty: the stack comes back unchanged
    };
    std::vector<Case> cases = {
        {"defaults", [](LMVParams*) {}, {}},
        {"every feature on",
         [](LMVParams* p) {
             p->bGroupSkin = p->fbSmoothOn = p->fbBlemishOn = p->skinToneCorrectionOn = p->fbDeflashOn = true;
             p->fbSmooth = 15;
             p->fbBlemish = 25;
             p->skinToneScale = 0.35f;
             p->fbDeflash = 45;
         },
         {}},
        {"infrared 1.5 written back as 1.0",
         [](LMVParams* p) { p->skinToneCorrectionOn = true, p->skinToneScale = 1.5f; },
         [](LMVParams* p) { p->skinToneScale = 1.0f; }},
        {"infrared below 0 written back as 0",
         [](LMVParams* p) { p->skinToneCorrectionOn = true, p->skinToneScale = -0.2f; },
         [](LMVParams* p) { p->skinToneScale = 0.0f; }},
        {"strengths clamped when on",
         [](LMVParams* p) {
             // Because both switches are on, the write takes the clamped control values: 101
             // becomes 100 and -1 becomes 0, even though nobody touched the panel.
             p->fbBlemishOn = p->fbDeflashOn = true;
             p->fbBlemish = 101;
             p->fbDeflash = -1;
         },
         [](LMVParams* p) {
             p->fbBlemish = 100;
             p->fbDeflash = 0;
         }},
        {"off keeps strength, area and type",
         [](LMVParams* p) {
             // With smoothing off, the strength of 200 has to survive although it is over the
             // limit of 100. Writing strengths regardless of the switch would break this.
             p->fbSmoothOn = false;
             p->fbSmooth = 200;
             p->fbSmoothMode = 0;
             p->fbSmoothType = 2;
             p->skinToneScale = 7.0f;
         },
         {}},
        {"blemish and shine off keep their strengths",
         [](LMVParams* p) {
             p->fbBlemishOn = p->fbDeflashOn = false;
             p->fbBlemish = 150;
             p->fbDeflash = -7;
         },
         {}},
        {"unknown area and type kept", [](LMVParams* p) { p->fbSmoothMode = 2, p->fbSmoothType = -1; }, {}},
    };
    // Two areas times three types add six more cases. The lambdas capture mode and type by value
    // because they run after these loops have ended.
    for (int mode = 0; mode <= 1; ++mode)
        for (int type = 0; type <= 2; ++type)
            cases.push_back({"area " + std::to_string(mode) + " type " + std::to_string(type),
                             [mode, type](LMVParams* p) {
                                 p->fbSmoothOn = true;
                                 p->fbSmoothMode = mode;
                                 p->fbSmoothType = type;
                             },
                             {}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkinWidget panel;
        QSignalSpy changed(&panel, SIGNAL(changed(bool)));
        QLMVParams in;
        makeStack(in, c.edit);
        panel.readParams(&in);
        // The write goes into a copy of the input, so a field the panel leaves alone still matches
        // in the full comparison below.
        QLMVParams out(&in);
        panel.fillParams(&out);
        settle();
        EXPECT_EQ(changed.count(), 0);
        QLMVParams expected(&in);
        // An empty std::function tests as false, so cases without an expected edit are compared
        // with the input itself.
        if (c.expected)
            c.expected(expected.params(0));
        EXPECT_TRUE(sameBlocks(out, expected));
    }
}

// Walks all 101 percentages through the float scale and back. The way back has to round: 0.29f is
// slightly below 0.29, so multiplying by 100 in double and truncating would give 28.
TEST(SkinWidget, EveryInfraredValueSurvivesAWriteAndARead)
{
    SkinWidget panel;
    Ui::SkinWidget* ui = panel.form();
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) { p->bGroupSkin = p->skinToneCorrectionOn = true; });
    panel.readParams(&stack);
    for (int v = 0; v <= 100; ++v) {
        ui->infraredSpinBox->setValue(v);
        panel.fillParams(&stack);
        EXPECT_FLOAT_EQ(stack.params(0)->skinToneScale, float(double(v) / 100.0));
        // Moves the spin box off v before the read, to 1 when v is 0 and to 0 otherwise. Without
        // this the check would pass even if readParams set nothing.
        ui->infraredSpinBox->setValue(v == 0 ? 1 : 0);
        panel.readParams(&stack);
        ASSERT_EQ(ui->infraredSpinBox->value(), v);
        ASSERT_EQ(ui->infraredSlider->value(), v);
    }
    // With the feature off only the switch is written.
    ui->infraredSpinBox->setValue(35);
    ui->infraredCheckBox->setChecked(false);
    // The stored 0.8 differs from the 35 in the spin box, so a strength written while the feature
    // is off would show up as 0.35.
    stack.params(0)->skinToneScale = 0.8f;
    panel.fillParams(&stack);
    EXPECT_FALSE(stack.params(0)->skinToneCorrectionOn);
    EXPECT_FLOAT_EQ(stack.params(0)->skinToneScale, 0.8f);
}

TEST(SkinWidget, WritesOnlyItsOwnFields)
{
    // The list names the fields the panel may write. The switches are turned on because a feature
    // that is off leaves its strength unwritten, which would hide those writes.
    retouchtest::expectOnlyOwnFieldsWritten<SkinWidget>(
        {LMV_FIELD(bGroupSkin), LMV_FIELD(fbSmoothOn), LMV_FIELD(fbSmooth), LMV_FIELD(fbSmoothMode),
         LMV_FIELD(fbSmoothType), LMV_FIELD(fbBlemishOn), LMV_FIELD(fbBlemish), LMV_FIELD(skinToneCorrectionOn),
         LMV_FIELD(skinToneScale), LMV_FIELD(fbDeflashOn), LMV_FIELD(fbDeflash)},
        [](LMVParams* p) {
            p->bGroupSkin = p->fbSmoothOn = p->fbBlemishOn = p->skinToneCorrectionOn = p->fbDeflashOn = true;
        });
}

TEST(SkinWidget, DropDownsAndTheDefaultRecord)
{
    SkinWidget panel;
    Ui::SkinWidget* ui = panel.form();
    // These are the texts before any readParams call. The default record read further down selects
    // other entries, Full Body and Default.
    EXPECT_EQ(ui->areaComboBox->currentText(), QStringLiteral("Face Only"));
    EXPECT_EQ(ui->typeComboBox->currentText(), QStringLiteral("Subtle"));
    const QStringList types = {QStringLiteral("Subtle"), QStringLiteral("Default"), QStringLiteral("Super Smooth")};
    // The order matters as well as the count, since the index of an entry is the number stored in
    // fbSmoothType.
    ASSERT_EQ(ui->typeComboBox->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ui->typeComboBox->itemText(i), types[i]);
    for (const char* name : {"SKINTONINGAREA_Face", "SKINTONINGAREA_FullBody", "SKINSMOOTHINGTYPE_Default",
                             "SKINSMOOTHINGTYPE_Subtle", "SKINSMOOTHINGTYPE_Smooth"})
        for (bool active : {false, true})
            EXPECT_TRUE(QFile::exists(GenericToolWidget::dropDownPicture(QLatin1String(name), active))) << name;

    QLMVParams stack;
    makeStack(stack, [](LMVParams*) {});
    panel.readParams(&stack);
    EXPECT_TRUE(ui->smoothCheckBox->isChecked());
    EXPECT_EQ(ui->smoothSpinBox->value(), 50);
    EXPECT_EQ(ui->areaComboBox->currentText(), QStringLiteral("Full Body"));
    EXPECT_EQ(ui->typeComboBox->currentText(), QStringLiteral("Default"));
    EXPECT_FALSE(ui->blemishCheckBox->isChecked());
    EXPECT_EQ(ui->blemishSpinBox->value(), 50);
    EXPECT_EQ(ui->infraredSpinBox->value(), 100);
    EXPECT_EQ(ui->shineSpinBox->value(), 50);
    // This is the value a double click on the slider returns to, as the change test relies on.
    EXPECT_EQ(ui->infraredSlider->defaultValue().toInt(), 100);

    // Unticking smoothing disables its controls, labels and drop-downs.
    ui->skinRadioButton->setChecked(true);
    ui->smoothCheckBox->setChecked(false);
    // The element type is spelled out because the pointers have different widget classes, from
    // which no common type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->smoothSlider, ui->smoothSpinBox, ui->areaLabel,
                                                      ui->areaComboBox, ui->typeLabel, ui->typeComboBox})
        EXPECT_FALSE(w->isEnabled()) << qPrintable(w->objectName());
}

TEST(SkinWidget, ChangesAreReportedWithTheirFlags)
{
    SkinWidget panel;
    Ui::SkinWidget* ui = panel.form();
    panel.show();
    ui->skinRadioButton->setChecked(true);
    ui->infraredCheckBox->setChecked(true);
    // Slider and spin box are set separately because SliderWrapper::setValue emits nothing that
    // could carry 30 to its partner. The start must also differ from the default of 100, or the
    // double click would reset nothing.
    ui->infraredSlider->setValue(30);
    ui->infraredSpinBox->setValue(30);
    // One double click gives two reports in this order, false first and then true, and the spin
    // box follows the slider to 100.
    EXPECT_EQ(retouchtest::recordChanges(panel, [&] { retouchtest::doubleClick(ui->infraredSlider); }),
              (QList<bool>{false, true}));
    EXPECT_EQ(ui->infraredSpinBox->value(), 100);
    EXPECT_EQ(retouchtest::recordChanges(panel, [&] { ui->typeComboBox->setCurrentIndex(2); }), QList<bool>{false});
    EXPECT_EQ(panel.showAction()->shortcut(), QKeySequence(Qt::Key_S));
}

TEST(SkinWidget, Picture)
{
    SkinWidget panel;
    QLMVParams stack;
    // Smoothing needs no edit here because the record makeStack starts from already has it on.
    makeStack(stack, [](LMVParams* p) { p->bGroupSkin = p->fbBlemishOn = true; });
    panel.readParams(&stack);
    Ui::SkinWidget* ui = panel.form();
    paneltest::grab(panel, QStringLiteral("SkinWidget"),
                    {{ui->skinRadioButton, QStringLiteral("SKIN"), 1},
                     {ui->blemishCheckBox, QStringLiteral("Blemish Removal"), 1},
                     {ui->smoothCheckBox, QStringLiteral("Silkora"), 1},
                     {ui->infraredCheckBox, QStringLiteral("Infrared Removal"), 0}});
}

// Whichever smoothing area and type are picked, the first entries as well as the last, the
// stack gets them in place of the ones it held.
TEST(SkinWidget, EachPickedSmoothingAreaAndTypeIsWrittenOverTheStoredOnes)
{
    SkinWidget panel;
    Ui::SkinWidget* ui = panel.form();
    const int areas = ui->areaComboBox->count();
    const int types = ui->typeComboBox->count();
    // Both lists need at least two entries, otherwise no stored value could differ from the picked
    // one.
    ASSERT_GT(areas, 1);
    ASSERT_GT(types, 1);
    // Runs as long as the longer list, while the shorter one stays on its last entry. With 2 areas
    // and 3 types the picks are (0,0), (1,1) and (1,2).
    for (int picked = 0; picked < std::max(areas, types); ++picked) {
        const int area = std::min(picked, areas - 1);
        const int type = std::min(picked, types - 1);
        SCOPED_TRACE(ui->areaComboBox->itemText(area).toStdString() + ", " +
                     ui->typeComboBox->itemText(type).toStdString());
        // Stores the last entry, or the first when the last is being picked, so stored and picked
        // always differ. For three types, picks 0, 1 and 2 start from 2, 2 and 0.
        const int storedArea = area == areas - 1 ? 0 : areas - 1;
        const int storedType = type == types - 1 ? 0 : types - 1;
        QLMVParams stack;
        makeStack(stack, [&](LMVParams* p) {
            p->bGroupSkin = p->fbSmoothOn = true;
            p->fbSmoothMode = storedArea;
            p->fbSmoothType = storedType;
        });
        panel.readParams(&stack);
        // Confirms that the panel took over the stored entries, replacing the previous pass's
        // picks, before new ones are made.
        ASSERT_EQ(ui->areaComboBox->currentIndex(), storedArea);
        ASSERT_EQ(ui->typeComboBox->currentIndex(), storedType);
        ui->areaComboBox->setCurrentIndex(area);
        ui->typeComboBox->setCurrentIndex(type);
        panel.fillParams(&stack);
        EXPECT_EQ(stack.params(0)->fbSmoothMode, area);
        EXPECT_EQ(stack.params(0)->fbSmoothType, type);
    }
}
